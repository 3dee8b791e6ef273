# What the end-to-end runs on Linux and on Windows share: the scenario's
# scratch folder ($WORK) and study, the checks, and the waits for the
# launcher's windows, its end and what it handed on, all with one set of
# bounds. A system's driver sets, before it sources this file:
#   STUDY_NAME, LAUNCHER_FILE  the study folder's name, the program's in it
#   LAUNCHER_BUILT             the built program
#   LINE_END, CHARSET          how the system's editors end a line, and the
#                              system's character set (iconv's name)
#   NAME_FIELD_KEYS            the keys that open the file chooser's name field
#   TYPABLE_LETTERS            an array of letters beyond ASCII that xdotool
#                              types into the system's windows, as
#                              Subject.zv3 then holds them
# and defines:
#   make_desktop               a desktop whose browser writes the URL it is
#                              given into $RECORDED
#   exec_launcher ARGUMENT...  becomes the launcher, started the system's way
#                              from the working folder
#   run_to_end ARGUMENT...     a command-line run to its end, its exit status
#                              in RUN_STATUS and its output in $WORK/stdout, stderr
#   chooser_path PATH          a path as the file chooser takes it

set -euo pipefail

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WINDOW_WAIT=30     # for a window to show
EXIT_WAIT=30       # for the launcher to end
RECORDING_WAIT=15  # for what a browser writes down
RUNS_END_WAIT=15   # for everything a run started to end

WORK=$(cd "$(mktemp -d)" && pwd -P)
# The suite's list of scenarios under way, for one ended before its clean-up
# could run (see tests/e2e/leftovers.sh).
if [ -n "${E2E_RUNS:-}" ]; then
  mkdir -p "$E2E_RUNS"
  ln -s "$WORK" "$E2E_RUNS/${WORK##*/}"
fi
PROGRAM_DIR="$WORK/$STUDY_NAME"
SETTINGS_DIR="$PROGRAM_DIR/ZVData/settings"
RECORDED="$WORK/recorded-url"
LAUNCHER_PID=
HELPERS=()        # processes serving the scenario, ended with it
CLEANUP_STEPS=()  # commands that undo what a scenario changed outside $WORK

# Every process a run starts carries this in its environment, and so do the
# programs it hands the page to (GLib and Wine pass the environment on), the
# browser that writes into $WORK among them: the scenario knows the hand-on
# is over, or never happened, once none is left.
RUN_MARK="E2E_SCENARIO_RUN=$WORK"
marked() { env "$RUN_MARK" "$@"; }
# How to find a process by its environment is the test machine's kernel's.
source "$E2E_DIR/processes_$(uname -s | tr '[:upper:]' '[:lower:]').sh"
runs_processes() { processes_marked "$RUN_MARK"; }
runs_ended() { [ -z "$(runs_processes)" ]; }
describe_runs_processes() {
  local pid
  for pid in $(runs_processes); do process_command_line "$pid"; done | paste -sd '|'
}

# Until the command succeeds, for at most that many seconds; fails if it never did.
wait_until() {  # seconds, command...
  local deadline=$((${EPOCHREALTIME/[.,]/} + $1 * 1000000))
  shift
  until "$@"; do
    [ "${EPOCHREALTIME/[.,]/}" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Until the command succeeds, for as long as the process that is to make it
# succeed runs, however long a busy machine takes over it; fails if that
# process ended without.
wait_on() {  # process, command...
  local process=$1
  shift
  until "$@"; do
    kill -0 "$process" 2>/dev/null || "$@" || return 1
    sleep 0.1
  done
}

# Ends what the scenario left running, waits for what its runs started, so
# that nothing writes into $WORK while it goes, and removes it. A scenario
# that failed ends its runs' processes at once; one that passed fails if they
# outlive the bound.
cleanup() {
  local status=$? command=$BASH_COMMAND step
  set +e
  # A command that failed ended the scenario: say which.
  [ "$status" -eq 0 ] || [[ $command == exit* ]] || echo "FAIL: [$command] ended with status $status" >&2
  [ -z "$LAUNCHER_PID" ] || kill "$LAUNCHER_PID" 2>/dev/null
  stop_helpers
  if [ "$status" -ne 0 ] && [ -s "$WORK/stderr" ]; then
    echo "the last run's stderr:" >&2
    cat "$WORK/stderr" >&2
  fi
  [ "$status" -eq 0 ] || runs_processes | xargs -r kill 2>/dev/null
  if ! wait_until "$RUNS_END_WAIT" runs_ended; then
    echo "FAIL: still running after the scenario: $(describe_runs_processes)" >&2
    runs_processes | xargs -r kill -KILL 2>/dev/null
    wait_until 5 runs_ended
    [ "$status" -ne 0 ] || status=1
  fi
  for step in "${CLEANUP_STEPS[@]}"; do eval "$step"; done
  rm -rf "$WORK" || status=1
  [ -z "${E2E_RUNS:-}" ] || rm -f "$E2E_RUNS/${WORK##*/}"
  exit "$status"
}
trap cleanup EXIT

stop_helpers() {
  local helper
  for helper in "${HELPERS[@]}"; do kill "$helper" 2>/dev/null || true; done
  HELPERS=()
}

# Runs a command when the scenario ends, before $WORK is removed.
at_cleanup() { CLEANUP_STEPS+=("$(printf '%q ' "$@")"); }

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

expect_eq() {  # what, expected, actual
  [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
}

# A settings file as the system's editors save it: path, line...
write_settings() {
  local file=$1
  shift
  local line
  for line; do printf '%s%s' "$line" "$LINE_END"; done | iconv -f UTF-8 -t "$CHARSET" >"$file"
}

# A page below the study's data folder.
write_page() {
  mkdir -p "$(dirname "$PROGRAM_DIR/ZVData/$1")"
  printf '<p>page</p>%s' "$LINE_END" >"$PROGRAM_DIR/ZVData/$1"
}

# The study as it lies on a lab machine, with an earlier run's hand-off files,
# on a desktop whose browser writes down what it is given.
make_study() {
  mkdir -p "$SETTINGS_DIR" "$WORK/elsewhere"
  cp "$LAUNCHER_BUILT" "$PROGRAM_DIR/$LAUNCHER_FILE"
  write_settings "$SETTINGS_DIR/demo.txt" 'title,Demo' 'start page,intro.htm'
  write_page intro.htm
  printf 'earlier.txt' >"$SETTINGS_DIR/Settings.zv3"
  printf 'S-earlier' >"$SETTINGS_DIR/Subject.zv3"
  # The same settings file where a path to it can be typed: xdotool cannot
  # type every letter a study folder's name may hold.
  cp "$SETTINGS_DIR/demo.txt" "$WORK/elsewhere/demo.txt"
  make_desktop
}

# The failures of a command-line run that the scenarios make, one a row: the
# failure, the settings file the run is given, and the box it shows, caption
# then text; without a display, standard error holds the two, a line each. A
# study make_study laid out, with write_failing_settings, has what each needs
# but an unwritable settings folder, which each scenario makes as it can. An
# empty text is what the failure names: the settings file's path, or the URL.
COMMAND_LINE_FAILURES=(
  "no_start_page|nokey.txt|Couldn't find the start page in the settings file |Error: "
  "unreadable_settings_file|missing.txt|Couldn't open settings file for reading: |"
  "unopened_start_page|unknown.txt|Couldn't open the start page: |"
  "unwritable_settings_folder|demo.txt|Error|Couldn't open Output Settings file"
)

# Sets ARGUMENT, CAPTION and TEXT to the failure's row.
read_failure() {  # failure
  local row
  for row in "${COMMAND_LINE_FAILURES[@]}"; do
    if [ "${row%%|*}" == "$1" ]; then
      IFS='|' read -r _ ARGUMENT CAPTION TEXT <<<"$row"
      return
    fi
  done
  fail "no failure $1 among COMMAND_LINE_FAILURES"
}

# The settings files the failures' rows name beside the demo's.
write_failing_settings() {
  write_settings "$SETTINGS_DIR/nokey.txt" 'title,Demo'
  write_settings "$SETTINGS_DIR/unknown.txt" 'start page,intro.xyz'  # no program opens such a page
}

# A hand-off file's bytes; the script's without the run's mark that ends it,
# when the mark has its form (a UTC time to the millisecond, a version 4
# UUID), so that it compares with a script of the two texts alone.
RUN_MARK_FORM=', "started": "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z", '
RUN_MARK_FORM+='"runId": "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"'
hand_off() {
  if [ "$1" == StudyRun.js ]; then
    LC_ALL=C sed -E "s/$RUN_MARK_FORM\};\$/};/" "$SETTINGS_DIR/$1"
  else
    cat "$SETTINGS_DIR/$1"
  fi
}

# The run's mark in the script: its time and its identifier, on two lines.
run_mark() {
  LC_ALL=C sed -nE "s/^.*, \"started\": \"([^\"]*)\", \"runId\": \"([^\"]*)\"\};\$/\1\n\2/p" "$SETTINGS_DIR/StudyRun.js"
}

# The time now as the run's mark writes it.
utc_now() { date -u +%Y-%m-%dT%H:%M:%S.%3NZ; }

# Runs the script hand-off file as a page in another character set would and
# compares studyRun with the hand-off files' text, followed by the run's time,
# which a page's clock reads back as written, and its identifier. A browser decodes a script
# that starts with a UTF-8 byte-order mark as UTF-8 whatever the page says;
# after the mark, reading it as Latin-1 shows that only ASCII follows.
expect_study_run_matches_hand_offs() {
  local verdict
  verdict=$(node -e '
    const fs = require("fs"), vm = require("vm"), folder = process.argv[1];
    const page = {}, script = fs.readFileSync(folder + "/StudyRun.js");
    const text = (name) => fs.existsSync(folder + "/" + name) ? fs.readFileSync(folder + "/" + name, "utf8") : null;
    if (script.subarray(0, 3).toString("hex") !== "efbbbf") {
      process.stdout.write("no UTF-8 byte-order mark");
    } else {
      vm.runInNewContext(script.subarray(3).toString("latin1"), page);
      const run = page.studyRun;
      const same = run.settings === text("Settings.zv3") && run.subject === text("Subject.zv3") &&
        new Date(run.started).toISOString() === run.started &&
        /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(run.runId) &&
        Object.keys(run).join() === "settings,subject,started,runId";
      process.stdout.write(same ? "same" : JSON.stringify(run));
    }
  ' "$SETTINGS_DIR")
  expect_eq "studyRun against the hand-off files" same "$verdict"
}

# The pages' script as an earlier run left it, beside make_study's hand-off
# files, and as a command-line run of demo.txt that fails nothing leaves it.
OLD_SCRIPT=$'\xEF\xBB\xBF''var studyRun = {"settings": "earlier.txt", "subject": "S-earlier"};'$'\n'
NEW_SCRIPT=$'\xEF\xBB\xBF''var studyRun = {"settings": "demo.txt", "subject": "S-earlier"};'$'\n'

# The URL of a page below the study's data folder, as the browser receives
# it: the folder's path escaped, the page's link as written (escapes, query
# and fragment kept), letters beyond ASCII escaped.
page_url() {
  /usr/bin/python3 -c '
import sys, urllib.parse
folder, link = sys.argv[1], sys.argv[2]
cut = min((i for i in (link.find("?"), link.find("#")) if i >= 0), default=len(link))
print("file://" + urllib.parse.quote(folder) + urllib.parse.quote(link[:cut], safe="/%!$&\x27()*+,;=:@") + link[cut:], end="")
' "$PROGRAM_DIR/ZVData/" "$1"
}

# Starts a run of the launcher in the background from a folder: the command
# replaces the shell (exec_launcher, or a system's own). Its output goes to
# files, which a system's helper processes may keep open.
start_in() {  # folder, command...
  local folder=$1
  shift
  # shellcheck disable=SC2163  # the mark is NAME=VALUE
  (cd "$folder" && export "$RUN_MARK" && "$@") >"$WORK/stdout" 2>"$WORK/stderr" &
  LAUNCHER_PID=$!
}

# Starts the launcher from the study's parent folder.
start_launcher() { start_in "$WORK" exec_launcher "$@"; }

launcher_ended() { ! kill -0 "$LAUNCHER_PID" 2>/dev/null; }

# Waits for the launcher to end; its exit status in RUN_STATUS.
wait_end() {  # [the case, for messages]
  wait_until "$EXIT_WAIT" launcher_ended ||
    fail "the launcher did not end${1:+ $1}; visible: [$(visible_titles | paste -sd '|')]"
  RUN_STATUS=0
  wait "$LAUNCHER_PID" || RUN_STATUS=$?
  LAUNCHER_PID=
}

wait_exit() {  # expected exit status[, the case, for messages]
  wait_end "${2-}"
  expect_eq "exit status${2:+ $2}" "$1" "$RUN_STATUS"
}

# The titles of all visible windows but the desktop's, one a line.
visible_titles() {
  local id
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    xdotool getwindowname "$id" 2>/dev/null || true
  done | grep -v '^$' || true
}

# Whether a visible window has exactly this title and took the focus; its id
# in WINDOW_ID.
window_focused() {  # title
  local id
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    if [ "$(xdotool getwindowname "$id" 2>/dev/null)" == "$1" ]; then
      xdotool windowfocus --sync "$id" 2>/dev/null || continue  # not mapped yet
      WINDOW_ID=$id
      return 0
    fi
  done
  return 1
}

# The id of the visible window with exactly this title, focused.
wait_window() {
  wait_until "$WINDOW_WAIT" window_focused "$1" ||
    fail "no window titled [$1]; visible: [$(visible_titles | paste -sd '|')]"
  sleep 0.3  # let the toolkit take the focus before keys arrive
  echo "$WINDOW_ID"
}

# What a window manager does when the window's close box is clicked.
click_close_box() { "$E2E_DIR/close_box.py" "$1"; }

# Picks a file in the open file chooser by typing its name, a bare one for a
# file in the folder the chooser shows first, and Enter.
choose_file() {
  wait_window "Select Settings File" >/dev/null
  if [ -n "$NAME_FIELD_KEYS" ]; then
    # shellcheck disable=SC2086  # one key a word
    xdotool key $NAME_FIELD_KEYS
    sleep 0.3
  fi
  if [[ $1 == /* ]]; then
    xdotool type --delay 10 "$(chooser_path "$1")"
  else
    xdotool type --delay 10 "$1"
  fi
  sleep 0.3
  xdotool key Return
}

file_exists() { [ -f "$1" ]; }

# Waits for a file a browser writes, else fails with the message. A browser
# writes it whole, last.
wait_for_file() {  # file, message
  wait_until "$RECORDING_WAIT" file_exists "$1" || fail "$2"
}

recorded_url() {
  wait_for_file "$RECORDED" "nothing reached the browser"
  cat "$RECORDED"
}

# Nothing was handed on, for certain: once every process the runs started has
# ended, nothing can still write down a page.
nothing_recorded() {
  wait_until "$RUNS_END_WAIT" runs_ended || fail "still running after the runs: $(describe_runs_processes)"
  [ ! -f "$RECORDED" ] || fail "the browser was given $(cat "$RECORDED")"
}
