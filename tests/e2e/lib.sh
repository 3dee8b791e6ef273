# Helpers for driving the built launcher as a person would: a study folder of
# its own, a desktop whose default HTML handler is a recorder, and xdotool.

set -euo pipefail

LAUNCHER_BINARY=${LAUNCHER_BINARY:?the built study-launcher}
WORK=$(cd "$(mktemp -d)" && pwd -P)
PROGRAM_DIR="$WORK/lab study"           # a space, which a file URI must escape
SETTINGS_DIR="$PROGRAM_DIR/ZVData/settings"
RECORDED="$WORK/recorded-url"
LAUNCHER_PID=

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The study as it lies on a lab machine, with an earlier run's hand-off files.
make_study() {
  mkdir -p "$SETTINGS_DIR" "$WORK/elsewhere" "$WORK/home" "$WORK/config" "$WORK/data/applications"
  cp "$LAUNCHER_BINARY" "$PROGRAM_DIR/study-launcher"
  printf 'title,Demo\nstart page,intro.htm\n' >"$SETTINGS_DIR/demo.txt"
  printf '<p>intro</p>\n' >"$PROGRAM_DIR/ZVData/intro.htm"
  printf 'earlier.txt' >"$SETTINGS_DIR/Settings.zv3"
  printf 'S-earlier' >"$SETTINGS_DIR/Subject.zv3"

  # The desktop's default handler for HTML writes down what it was given. Its
  # entry asks GLib for URLs as they are, never a path in their place, so that
  # it shows the URL itself.
  cat >"$WORK/recorder" <<SCRIPT
#!/bin/sh
printf '%s' "\$1" >"$RECORDED.part" && mv "$RECORDED.part" "$RECORDED"
SCRIPT
  chmod +x "$WORK/recorder"
  cat >"$WORK/data/applications/recorder.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Recorder
Exec=$WORK/recorder %u
MimeType=text/html;
X-GIO-NoFuse=true
DESKTOP
  printf '[Default Applications]\ntext/html=recorder.desktop\n' >"$WORK/config/mimeapps.list"

  export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
  export XDG_CACHE_HOME="$WORK/home/.cache"
  # Keep the toolkit from looking for desktop services a test machine lacks.
  export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
}

hand_off() { cat "$SETTINGS_DIR/$1"; }

# Runs the script hand-off file as a page in another character set would and
# compares studyRun with the hand-off files' text. A browser decodes a script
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
      const same = page.studyRun.settings === text("Settings.zv3") && page.studyRun.subject === text("Subject.zv3");
      process.stdout.write(same ? "same" : JSON.stringify(page.studyRun));
    }
  ' "$SETTINGS_DIR")
  expect_eq "studyRun against the hand-off files" same "$verdict"
}

# The URL of a page below the study's data folder, as the handler receives it.
page_url() { printf 'file://%s/ZVData/%s' "${PROGRAM_DIR// /%20}" "$1"; }

# No program on this desktop shows web pages, or anything else.
remove_handlers() {
  rm "$WORK/data/applications/recorder.desktop" "$WORK/config/mimeapps.list"
  mkdir -p "$WORK/no-system-data"
  export XDG_DATA_DIRS="$WORK/no-system-data"
}

# Programs the desktop may pick for the page, each started from an entry of
# its own and writing down, with "|" between: its name, the argument it got,
# its entry as GLib passes it (%k and GIO_LAUNCHED_DESKTOP_FILE), its working
# folder (the entry's Path) and its session bus. No entry claims a content
# type; only the defaults in mimeapps.list lead to them.
add_programs() {  # name:field-code[:bus] ..., "bus" for an entry started over the bus
  cat >"$WORK/program" <<SCRIPT
#!/bin/sh
printf '%s|%s|%s|%s|%s|%s' "\$1" "\$3" "\$2" "\${GIO_LAUNCHED_DESKTOP_FILE-}" "\$PWD" \\
  "\${DBUS_SESSION_BUS_ADDRESS-}" >"$RECORDED.part" && mv "$RECORDED.part" "$RECORDED"
SCRIPT
  chmod +x "$WORK/program"
  local program name code bus
  for program in "$@"; do
    IFS=: read -r name code bus <<<"$program"
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s %s %%k %%%s\nPath=%s\n' \
      "$name" "$WORK/program" "$name" "$code" "$WORK/elsewhere" >"$WORK/data/applications/$name.desktop"
    [ -z "$bus" ] || printf 'DBusActivatable=true\n' >>"$WORK/data/applications/$name.desktop"
  done
}

# What the program NAME writes down when given ARGUMENT, on this session bus.
program_record() {  # name, argument
  local entry="$WORK/data/applications/$1.desktop"
  printf '%s|%s|%s|%s|%s|%s' "$1" "$2" "$entry" "$entry" "$WORK/elsewhere" "${DBUS_SESSION_BUS_ADDRESS-}"
}

# The desktop's defaults: content type=program name ...
set_defaults() {
  printf '[Default Applications]\n' >"$WORK/config/mimeapps.list"
  local default
  for default in "$@"; do printf '%s.desktop\n' "$default" >>"$WORK/config/mimeapps.list"; done
}

# Starts the launcher in the background from the study's parent folder, by a
# relative path, as someone in a terminal would.
start_launcher() {
  (cd "$WORK" && exec "./lab study/study-launcher" "$@") >"$WORK/stdout" 2>"$WORK/stderr" &
  LAUNCHER_PID=$!
}

# Runs to the end with no display to show anything on; stderr is kept in
# $WORK/stderr, the exit status in RUN_STATUS.
run_without_display() {
  RUN_STATUS=0
  (cd "$WORK" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "./lab study/study-launcher" "$@") \
    >"$WORK/stdout" 2>"$WORK/stderr" || RUN_STATUS=$?
}

wait_exit() {  # expected exit status
  local waited=0 status=0
  while kill -0 "$LAUNCHER_PID" 2>/dev/null; do
    [ $waited -lt 200 ] || fail "the launcher did not end"
    sleep 0.1
    waited=$((waited + 1))
  done
  wait "$LAUNCHER_PID" || status=$?
  LAUNCHER_PID=
  expect_eq "exit status" "$1" "$status"
}

# The id of the launcher's visible window with exactly this title.
wait_window() {
  local title=$1 id waited=0
  while :; do
    for id in $(xdotool search --onlyvisible --pid "$LAUNCHER_PID" --name '' 2>/dev/null); do
      if [ "$(xdotool getwindowname "$id")" == "$title" ]; then
        xdotool windowfocus --sync "$id" 2>/dev/null || continue  # not mapped yet
        sleep 0.3  # let the toolkit take the focus before keys arrive
        echo "$id"
        return
      fi
    done
    [ $waited -lt 200 ] || fail "no window titled [$title]"
    sleep 0.1
    waited=$((waited + 1))
  done
}

recorded_url() {
  local waited=0
  while [ ! -f "$RECORDED" ]; do
    [ $waited -lt 100 ] || fail "nothing reached the desktop's HTML handler"
    sleep 0.1
    waited=$((waited + 1))
  done
  cat "$RECORDED"
}

nothing_recorded() {
  sleep 1
  [ ! -f "$RECORDED" ] || fail "the desktop was asked to open $(cat "$RECORDED")"
}

# Picks a file in the open file chooser by typing its path.
choose_file() {
  wait_window "Select Settings File" >/dev/null
  xdotool key ctrl+l
  sleep 0.3
  xdotool type --delay 10 "$1"
  sleep 0.3
  xdotool key Return
}
