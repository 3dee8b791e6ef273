#!/usr/bin/env bash
# The Linux download in a Debian 11 root (scripts/in-debian-11.sh run): its
# study folder, unpacked and renamed as a lab would copy it, on a desktop of
# the scenario's own whose HTML handler is a recorder.
# Usage: debian_11_scenarios.sh NAME DOWNLOAD

scenario=$1
download=$(realpath "$2")
# The program comes out of the download, not out of a build.
LAUNCHER_BINARY=$download
source "$(dirname "$0")/../e2e/linux.sh"
TYPABLE_LETTERS=()  # typed here: ASCII alone, which every keyboard map has

unpack_download() {
  mkdir "$WORK/unpacked"
  tar -xzf "$download" -C "$WORK/unpacked"
  mv "$WORK/unpacked"/* "$PROGRAM_DIR"
  mkdir -p "$WORK/elsewhere"
  make_desktop
}

expect_hand_offs() {  # subject, or nothing for the demo's own
  expect_eq "Settings.zv3" demo.txt "$(hand_off Settings.zv3)"
  if [ $# -eq 0 ]; then
    [ ! -e "$SETTINGS_DIR/Subject.zv3" ] || fail "a command-line run wrote Subject.zv3"
    expect_eq "StudyRun.js" $'\xEF\xBB\xBF''var studyRun = {"settings": "demo.txt", "subject": null};' "$(hand_off StudyRun.js)"
  else
    expect_eq "Subject.zv3" "$1" "$(hand_off Subject.zv3)"
    expect_eq "StudyRun.js" $'\xEF\xBB\xBF''var studyRun = {"settings": "demo.txt", "subject": "'"$1"'"};' \
      "$(hand_off StudyRun.js)"
  fi
  expect_eq "opened" "$(page_url intro.htm)" "$(recorded_url)"
}

scenario_command_line_opens_the_demo() {
  unpack_download
  run_to_end demo.txt
  expect_eq "exit status" 0 "$RUN_STATUS"
  expect_eq "stderr" "" "$(cat "$WORK/stderr")"
  expect_hand_offs
}

# Without a display a failure's message is its caption and its text, each on
# a line, and nothing of the toolkit's: as a lab meets it in a study unpacked
# by root, where the account running studies may not write, and with a
# settings file that is not there.
scenario_command_line_failures_without_display() {
  unpack_download
  chmod 755 "$WORK"  # so that the other account reaches the study
  local nobody=(--through setpriv --reuid=65534 --regid=65534 --clear-groups --)
  local cases=(
    "another account|unwritable_settings_folder"
    "root|unreadable_settings_file"
  )
  local row account failure as
  for row in "${cases[@]}"; do
    IFS='|' read -r account failure <<<"$row"
    read_failure "$failure"
    as=()
    [ "$account" == root ] || as=("${nobody[@]}")
    run_without_display "${as[@]}" "$ARGUMENT"
    expect_eq "exit status for $ARGUMENT as $account" 1 "$RUN_STATUS"
    expect_failure_on_stderr "standard error for $ARGUMENT as $account"
  done
  nothing_recorded
}

# On the X server tests/with-display.sh starts in the root.
scenario_interactive_run_opens_the_demo() {
  [ -n "${DISPLAY:-}" ] || fail "no display: run it through tests/with-display.sh"
  unpack_download
  start_launcher
  choose_file "$SETTINGS_DIR/demo.txt"
  local dialog width height
  dialog=$(wait_window "Subject ID")
  # Into the field, wherever the dialog put the focus: its middle, in dialog
  # units of the 228 x 94 dialog (res/resources.cpp).
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  width=$WIDTH height=$HEIGHT
  xdotool mousemove --window "$dialog" $((width * 116 / 228)) $((height * 67 / 94)) click 1
  xdotool type --delay 10 "S-11"
  xdotool key Return
  wait_exit 0
  expect_hand_offs S-11
}

"scenario_$scenario"
