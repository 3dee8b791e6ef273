#!/usr/bin/env bash
# End-to-end scenarios of the built Windows launcher under Wine, in real
# windows; each is one CTest entry.
# Usage: scenarios.sh NAME, with LAUNCHER_EXE, WINE_SH, WINE_ARCH and
# WINE_PREFIX set and a display in DISPLAY.

source "$(dirname "$0")/lib.sh"

# A settings file name with a blank, given as two arguments; and a name the
# hand-off file holds in the code page's bytes, in which a Windows editor also
# wrote the settings file.
scenario_command_line_opens_the_start_page() {
  make_study
  printf 'start page,my.htm\r\n' >"$SETTINGS_DIR/my study.txt"
  printf '<p>my</p>\r\n' >"$PROGRAM_DIR/ZVData/my.htm"
  start_launcher my study.txt
  wait_exit 0
  expect_eq "Settings.zv3" "my study.txt" "$(hand_off Settings.zv3)"
  expect_eq "Subject.zv3 of the earlier run" "S-earlier" "$(hand_off Subject.zv3)"
  expect_eq "opened" "$(page_url my.htm)" "$(recorded_url)"

  printf 'start page,pages\\M\xfcller.htm\r\n' >"$SETTINGS_DIR/Müller.txt"
  mkdir "$PROGRAM_DIR/ZVData/pages"
  printf '<p>Müller</p>\r\n' >"$PROGRAM_DIR/ZVData/pages/Müller.htm"
  rm "$BROWSER_RECORDING"
  start_launcher Müller.txt
  wait_exit 0
  expect_eq "Settings.zv3 in code page 1252" "4d fc 6c 6c 65 72 2e 74 78 74" "$(od -An -tx1 "$SETTINGS_DIR/Settings.zv3" | xargs)"
  expect_eq "StudyRun.js" $'\xEF\xBB\xBF''var studyRun = {"settings": "M\u00FCller.txt", "subject": "S-earlier"};' \
    "$(hand_off StudyRun.js)"
  expect_eq "opened" "$(page_url pages/Müller.htm)" "$(recorded_url)"
}

# Each failure shows one box, captioned as the study staff know it, and the
# program ends with status 1 when it is closed.
scenario_command_line_failures_show_their_box() {
  make_study
  printf 'title,Demo\r\n' >"$SETTINGS_DIR/nokey.txt"
  printf 'start page,intro.xyz\r\n' >"$SETTINGS_DIR/unknown.txt"  # no program opens such a page
  printf 'start page,missing.htm\r\n' >"$SETTINGS_DIR/missing-page.txt"
  local cases=(
    "nokey.txt|Couldn't find the start page in the settings file "
    "missing.txt|Couldn't open settings file for reading: "
    "unknown.txt|Couldn't open the start page: "
    "missing-page.txt|Couldn't open the start page: "
  )
  local row argument caption
  for row in "${cases[@]}"; do
    IFS='|' read -r argument caption <<<"$row"
    start_launcher "$argument"
    wait_window "$caption" >/dev/null
    expect_eq "Settings.zv3 for $argument" "$argument" "$(hand_off Settings.zv3)"
    xdotool key Return
    wait_exit 1
  done
  rm -r "$SETTINGS_DIR"
  start_launcher demo.txt
  wait_window "Error" >/dev/null
  xdotool key Return
  wait_exit 1
  nothing_recorded
}

scenario_interactive_run_writes_both_and_opens() {
  make_study
  printf 'start page, pilot\\intro.htm\r\n' >"$WORK/elsewhere/pilot.txt"
  mkdir "$PROGRAM_DIR/ZVData/pilot"
  printf '<p>pilot</p>\r\n' >"$PROGRAM_DIR/ZVData/pilot/intro.htm"
  start_launcher
  choose_file "$(windows_path "$WORK/elsewhere/pilot.txt")"
  wait_window "Subject ID" >/dev/null
  xdotool key Tab Tab  # OK, Cancel, then the field
  xdotool type --delay 10 "S-42 a"
  xdotool key Return
  wait_exit 0
  expect_eq "Settings.zv3" "pilot.txt" "$(hand_off Settings.zv3)"
  expect_eq "Subject.zv3" "S-42 a" "$(hand_off Subject.zv3)"
  expect_eq "opened" "$(page_url pilot/intro.htm)" "$(recorded_url)"
}

# The chooser opens in the folder "Settings" under the working folder, so a
# bare name typed into it means a file there. F1 in the dialog does nothing.
scenario_chooser_starts_in_the_settings_folder() {
  make_study
  mkdir "$WORK/Settings"
  printf 'start page,intro.htm\r\n' >"$WORK/Settings/local.txt"
  start_launcher
  choose_file "local.txt"
  wait_window "Subject ID" >/dev/null
  xdotool key F1
  sleep 1
  expect_eq "windows after F1" "Subject ID" "$(visible_titles)"
  xdotool key Return  # the focus is on OK
  wait_exit 0
  expect_eq "Settings.zv3" "local.txt" "$(hand_off Settings.zv3)"
  expect_eq "Subject.zv3" "" "$(hand_off Subject.zv3)"
  expect_eq "opened" "$(page_url intro.htm)" "$(recorded_url)"
}

scenario_field_stops_at_fifty_characters() {
  make_study
  start_launcher
  choose_file "$(windows_path "$WORK/elsewhere/demo.txt")"
  wait_window "Subject ID" >/dev/null
  xdotool key shift+Tab  # backwards from OK wraps to the field
  xdotool type --delay 10 "12345678901234567890123456789012345678901234567890XYZ"
  xdotool key Return
  wait_exit 0
  expect_eq "Subject.zv3" "12345678901234567890123456789012345678901234567890" "$(hand_off Subject.zv3)"
}

# Escape in the chooser and in the dialog, the Cancel button and the close box
# end the run silently, with status 2, and write nothing.
scenario_cancels_end_silently() {
  make_study
  local how dialog
  for how in chooser-escape dialog-escape dialog-cancel-button dialog-close-box; do
    start_launcher
    if [ "$how" == chooser-escape ]; then
      wait_window "Select Settings File" >/dev/null
      xdotool key Escape
    else
      choose_file "$(windows_path "$WORK/elsewhere/demo.txt")"
      dialog=$(wait_window "Subject ID")
      xdotool key Tab Tab
      xdotool type --delay 10 "S-99"
      case $how in
        dialog-escape) xdotool key Escape ;;
        dialog-cancel-button) xdotool key shift+Tab Return ;;  # back from the field to Cancel
        dialog-close-box) click_close_box "$dialog" ;;
      esac
    fi
    wait_exit 2
    expect_eq "Settings.zv3 after $how" "earlier.txt" "$(hand_off Settings.zv3)"
    expect_eq "Subject.zv3 after $how" "S-earlier" "$(hand_off Subject.zv3)"
  done
  nothing_recorded
}

scenario_failure_after_the_dialog_shows_one_box() {
  make_study
  rm "$SETTINGS_DIR/Subject.zv3"
  mkdir "$SETTINGS_DIR/Subject.zv3"
  start_launcher
  choose_file "$(windows_path "$WORK/elsewhere/demo.txt")"
  wait_window "Subject ID" >/dev/null
  xdotool key Return
  wait_window "Couldn't open subject file for writing: " >/dev/null
  expect_eq "Settings.zv3" "demo.txt" "$(hand_off Settings.zv3)"
  expect_eq "windows" "Couldn't open subject file for writing: " "$(visible_titles)"
  xdotool key Return
  wait_exit 1
  nothing_recorded
}

"scenario_$1"
