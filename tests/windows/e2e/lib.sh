# Helpers for driving the built Windows launcher under Wine as a person would:
# a study folder of its own, a Wine prefix whose web browser is a recorder,
# and xdotool on the program's windows.

set -euo pipefail

LAUNCHER_EXE=${LAUNCHER_EXE:?the built study-launcher.exe}
START_AS_EXE=${START_AS_EXE:?the built start_as.exe}
ARGUMENT_RECORDER_EXE=${ARGUMENT_RECORDER_EXE:?the built argument_recorder.exe}
WINE_SH=${WINE_SH:?tests/windows/wine.sh}
WINE_ARCH=${WINE_ARCH:?win64 or win32}
WINE_PREFIX=${WINE_PREFIX:?the tests\' Wine prefix}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

WORK=$(mktemp -d)
# A blank, "#" and "%", which a URL must escape, and a letter that no Western
# code page has, which only the wide-character calls reach.
PROGRAM_DIR="$WORK/lab study #1 100% Ωmega"
SETTINGS_DIR="$PROGRAM_DIR/ZVData/settings"
export BROWSER_RECORDING="$WORK/recorded-url"
LAUNCHER_PID=

source "$HERE/../../e2e/common.sh"

# What a scenario may leave running besides the launcher.
OWN_PREFIX='' CLIPBOARD_PID=''
windows_cleanup() {
  [ -z "$CLIPBOARD_PID" ] || kill "$CLIPBOARD_PID" 2>/dev/null || true
  [ -z "$OWN_PREFIX" ] || WINEPREFIX=$WINE_PREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
  cleanup
}
trap windows_cleanup EXIT

# The study as it lies on a lab machine, with an earlier run's hand-off files.
# A Windows editor wrote the settings file: CR LF line ends.
make_study() {
  mkdir -p "$SETTINGS_DIR" "$WORK/elsewhere"
  cp "$LAUNCHER_EXE" "$PROGRAM_DIR/study-launcher.exe"
  printf 'title,Demo\r\nstart page,intro.htm\r\n' >"$SETTINGS_DIR/demo.txt"
  printf '<p>intro</p>\r\n' >"$PROGRAM_DIR/ZVData/intro.htm"
  printf 'earlier.txt' >"$SETTINGS_DIR/Settings.zv3"
  printf 'S-earlier' >"$SETTINGS_DIR/Subject.zv3"
  # The same settings file where a path to it can be typed: xdotool cannot
  # type a letter outside the keyboard map into Wine reliably.
  cp "$SETTINGS_DIR/demo.txt" "$WORK/elsewhere/demo.txt"
}

hand_off() { cat "$SETTINGS_DIR/$1"; }

# The page's URL as the browser receives it: the folder's path, escaped.
page_url() {
  /usr/bin/python3 -c 'import sys, urllib.parse; print("file://" + urllib.parse.quote(sys.argv[1]), end="")' \
    "$PROGRAM_DIR/ZVData/$1"
}

# A Unix path as Windows programs name it.
windows_path() { "$WINE_SH" "$WINE_ARCH" "$WINE_PREFIX" winepath -w "$1" 2>/dev/null | tr -d '\r\n'; }

# The URL the launcher makes of a page, before the system turns it into a
# file name: the Windows path, escaped.
windows_page_url() {
  /usr/bin/python3 -c 'import sys, urllib.parse; print("file:///" + urllib.parse.quote(sys.argv[1].replace("\\", "/"), safe="!$&\x27()*+,;=:@/"), end="")' \
    "$(windows_path "$PROGRAM_DIR/ZVData/$1")"
}

# A prefix of the scenario's own, for what a lab machine may have otherwise
# (its registry, its shares): a copy of the tests' prefix, as Wine writes into
# the registry files in place. Its Wine server ends with the scenario.
use_own_prefix() {
  cp -a "$WINE_PREFIX" "$WORK/prefix"
  WINE_PREFIX=$WORK/prefix
  OWN_PREFIX=yes
}

# A registry command that starts the recorder, a Unix program, with the
# arguments that follow it whole ("?" and "#" included).
RECORDER_COMMAND="start.exe /unix \"$(cd "$HERE/.." && pwd)/browser_recorder.sh\""

# A Windows program's folder under a folder a variable names (%ProgramFiles%)
# in the scenario's own prefix, with the recorder as its browser.exe: prints
# the folder's Unix path.
install_argument_recorder() {  # variable, folder name
  local root
  root=$("$WINE_SH" "$WINE_ARCH" "$WINE_PREFIX" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r\n')
  root=$("$WINE_SH" "$WINE_ARCH" "$WINE_PREFIX" winepath -u "$root" 2>/dev/null | tr -d '\n')
  [ -d "$root" ] || fail "%$1% is no folder: [$root]"
  mkdir -p "$root/$2"
  cp "$ARGUMENT_RECORDER_EXE" "$root/$2/browser.exe"
  echo "$root/$2"
}

# What the recorder in a folder wrote down under a tag (line, split, runtime).
recorded_arguments() {  # folder, tag
  wait_for_file "$1/recorded-arguments.txt" "nothing reached the browser in $1"
  sed -n "s/^$2\t//p" "$1/recorded-arguments.txt"
}

# Changes the registry of the scenario's own prefix: reg's arguments.
registry() { "$WINE_SH" "$WINE_ARCH" "$WINE_PREFIX" reg "$@" /f >/dev/null 2>&1; }

# Starts the launcher in the background from the study's parent folder. Its
# output goes to files, which Wine's own helper processes may keep open.
start_launcher() {
  (cd "$WORK" && exec "$WINE_SH" "$WINE_ARCH" "$WINE_PREFIX" "$PROGRAM_DIR/study-launcher.exe" "$@") \
    >"$WORK/stdout" 2>"$WORK/stderr" &
  LAUNCHER_PID=$!
}

# Starts the launcher from a folder by exactly this command line, as Explorer
# or a console does; Wine would rewrite the program's path.
start_launcher_as() {  # folder, command line
  (cd "$1" && exec "$WINE_SH" "$WINE_ARCH" "$WINE_PREFIX" "$START_AS_EXE" "$2") >"$WORK/stdout" 2>"$WORK/stderr" &
  LAUNCHER_PID=$!
}

# Waits for the launcher to end with the given exit status.
wait_exit() {
  local expected=$1 waited=0 status=0
  while kill -0 "$LAUNCHER_PID" 2>/dev/null; do
    [ $waited -lt 300 ] || fail "the launcher did not end; visible: [$(visible_titles | paste -sd '|')]"
    sleep 0.1
    waited=$((waited + 1))
  done
  wait "$LAUNCHER_PID" || status=$?
  LAUNCHER_PID=
  expect_eq "exit status" "$expected" "$status"
}

# The id of the visible window with exactly this title, focused.
wait_window() {
  local title=$1 id waited=0
  while :; do
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
      if [ "$(xdotool getwindowname "$id" 2>/dev/null)" == "$title" ]; then
        xdotool windowfocus --sync "$id" 2>/dev/null || continue  # not mapped yet
        sleep 0.3  # let Wine take the focus before keys arrive
        echo "$id"
        return
      fi
    done
    [ $waited -lt 300 ] || fail "no window titled [$title]; visible: [$(visible_titles | paste -sd '|')]"
    sleep 0.1
    waited=$((waited + 1))
  done
}

# The titles of all visible windows but the desktop's, one a line.
visible_titles() {
  local id
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    xdotool getwindowname "$id" 2>/dev/null || true
  done | grep -v '^$' || true
}

# What a window manager does when the window's close box is clicked.
click_close_box() { "$HERE/close_box.py" "$1"; }

# Waits up to 15 s for a file a browser writes, else fails with the message.
wait_for_file() {  # file, message
  local waited=0
  while [ ! -f "$1" ]; do
    [ $waited -lt 150 ] || fail "$2"
    sleep 0.1
    waited=$((waited + 1))
  done
}

recorded_url() {
  wait_for_file "$BROWSER_RECORDING" "nothing reached the browser"
  cat "$BROWSER_RECORDING"
}

nothing_recorded() {
  sleep 1
  [ ! -f "$BROWSER_RECORDING" ] || fail "the browser was given $(cat "$BROWSER_RECORDING")"
}

# Puts text on the clipboard until the scenario ends.
hold_clipboard() {
  local waited=0
  "$HERE/clipboard.py" "$1" >"$WORK/clipboard" &
  CLIPBOARD_PID=$!
  until grep -q ready "$WORK/clipboard"; do
    [ $waited -lt 50 ] || fail "nothing holds the clipboard"
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Picks a file in the open file chooser by typing its name and Enter; the
# name field has the focus when the chooser opens.
choose_file() {
  wait_window "Select Settings File" >/dev/null
  xdotool type --delay 10 "$1"
  sleep 0.3
  xdotool key Return
}
