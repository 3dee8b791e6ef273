# The Windows side of the end-to-end runs: the built launcher under Wine, in
# a prefix whose web browser is a recorder (tests/windows/wine.sh makes it),
# with xdotool on the program's windows. See tests/e2e/lib.sh for what a
# driver provides.

LAUNCHER_BUILT=${LAUNCHER_EXE:?the built study-launcher.exe}
START_AS_EXE=${START_AS_EXE:?the built start_as.exe}
ARGUMENT_RECORDER_EXE=${ARGUMENT_RECORDER_EXE:?the built argument_recorder.exe}
WINE_SH=${WINE_SH:?tests/windows/wine.sh}
WINE_ARCH=${WINE_ARCH:?win64 or win32}
WINE_PREFIX=${WINE_PREFIX:?the tests\' Wine prefix}
: "${WINESERVER:?the Wine server}"
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# A blank, "#" and "%", which a URL must escape, and a letter that no Western
# code page has, which only the wide-character calls reach.
STUDY_NAME="lab study #1 100% Ωmega"
LAUNCHER_FILE=study-launcher.exe
LINE_END=$'\r\n'
CHARSET=CP1252  # the code page tests/windows/wine.sh gives Windows programs
NAME_FIELD_KEYS=  # the name field has the focus when the chooser opens
# Wine takes no letter outside the keyboard map from xdotool reliably, and
# Subject.zv3 would hold it in the code page; pasted ones are tested instead.
TYPABLE_LETTERS=()

source "$HERE/../../e2e/lib.sh"

# Runs a Windows program in the prefix.
wine_run() { "$WINE_SH" "$WINE_ARCH" "$WINE_PREFIX" "$@"; }
exec_wine() { exec "$WINE_SH" "$WINE_ARCH" "$WINE_PREFIX" "$@"; }

# The Wine server and its services start before any run and outside it: they
# outlive every run, which waits for what it started.
start_wine_server() { "$WINE_SH" "$WINE_ARCH" "$WINE_PREFIX"; }

# The prefix is the desktop, and its browser writes into the file
# BROWSER_RECORDING names. Its server is up before the first run.
make_desktop() {
  export BROWSER_RECORDING=$RECORDED
  start_wine_server
}

exec_launcher() { exec_wine "$PROGRAM_DIR/$LAUNCHER_FILE" "$@"; }

# Wine's windows show on this display: a command-line run shows its boxes.
run_to_end() {
  start_launcher "$@"
  wait_end
}

# A Unix path as Windows programs name it.
windows_path() { wine_run winepath -w "$1" 2>/dev/null | tr -d '\r\n'; }
chooser_path() { windows_path "$1"; }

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
  at_cleanup "$WINE_SH" "$WINE_ARCH" "$WINE_PREFIX" --server-down
  start_wine_server
}

# A registry command that starts the recorder, a Unix program, with the
# arguments that follow it whole ("?" and "#" included).
RECORDER_COMMAND="start.exe /unix \"$(cd "$HERE/.." && pwd)/browser_recorder.sh\""

# A Windows program's folder under a folder a variable names (%ProgramFiles%)
# in the scenario's own prefix, with the recorder as its browser.exe: prints
# the folder's Unix path.
install_argument_recorder() {  # variable, folder name
  local root
  root=$(wine_run cmd /c echo "%$1%" 2>/dev/null | tr -d '\r\n')
  root=$(wine_run winepath -u "$root" 2>/dev/null | tr -d '\n')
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
registry() { wine_run reg "$@" /f >/dev/null 2>&1; }

# Starts the launcher from a folder by exactly this command line, as Explorer
# or a console does; Wine would rewrite the program's path.
start_launcher_as() {  # folder, command line
  start_in "$1" exec_wine "$START_AS_EXE" "$2"
}

# Puts text on the clipboard until the scenario ends, or stop_helpers.
hold_clipboard() {
  "$HERE/clipboard.py" "$1" >"$WORK/clipboard" &
  HELPERS+=("$!")
  wait_on "$!" grep -q ready "$WORK/clipboard" || fail "nothing holds the clipboard"
}
