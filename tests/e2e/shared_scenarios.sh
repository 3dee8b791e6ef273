# End-to-end scenarios that hold on Linux and on Windows alike, sourced by
# each system's scenarios.sh after its driver; each is one CTest entry per
# system.

# A settings file name with a blank, given as two arguments; and a name the
# hand-off file holds in the system's character set, in which the system's
# editors also wrote the settings file.
scenario_command_line_opens_the_start_page() {
  make_study
  write_settings "$SETTINGS_DIR/my study.txt" 'start page,my.htm'
  write_page my.htm
  run_to_end my study.txt
  expect_eq "exit status" 0 "$RUN_STATUS"
  expect_eq "Settings.zv3" "my study.txt" "$(hand_off Settings.zv3)"
  expect_eq "Subject.zv3 of the earlier run" "S-earlier" "$(hand_off Subject.zv3)"
  expect_eq "opened" "$(page_url my.htm)" "$(recorded_url)"
  expect_eq "stderr" "" "$(cat "$WORK/stderr")"
  expect_study_run_matches_hand_offs

  write_settings "$SETTINGS_DIR/Müller.txt" 'start page,pages\Müller.htm'
  write_page pages/Müller.htm
  rm "$RECORDED"
  run_to_end Müller.txt
  expect_eq "exit status for Müller.txt" 0 "$RUN_STATUS"
  expect_eq "Settings.zv3 in $CHARSET" "$(printf 'Müller.txt' | iconv -f UTF-8 -t "$CHARSET" | od -An -tx1 | xargs)" \
    "$(od -An -tx1 "$SETTINGS_DIR/Settings.zv3" | xargs)"
  expect_eq "StudyRun.js" $'\xEF\xBB\xBF''var studyRun = {"settings": "M\u00FCller.txt", "subject": "S-earlier"};' \
    "$(hand_off StudyRun.js)"
  expect_eq "opened for Müller.txt" "$(page_url pages/Müller.htm)" "$(recorded_url)"
}

# Every run gives the pages a time within the run and an identifier no other
# run gave, the same settings and subject though: each run draws it anew from
# the system, not from a generator that starts alike in every process.
scenario_each_run_gives_the_pages_a_mark_of_its_own() {
  make_study
  local run before after mark started id ids=()
  for run in 1 2 3; do
    before=$(utc_now)
    run_to_end demo.txt
    after=$(utc_now)
    expect_eq "exit status of run $run" 0 "$RUN_STATUS"
    expect_study_run_matches_hand_offs
    mark=$(run_mark)
    { read -r started; read -r id; } <<<"$mark"
    [[ ! $started < $before && ! $started > $after ]] || fail "run $run started $started, not between $before and $after"
    [[ " ${ids[*]} " != *" $id "* ]] || fail "run $run has the identifier of an earlier run: $id"
    ids+=("$id")
  done
}

# The command line asks nothing, but each of its failures shows one box,
# captioned as the study staff know it, and the run ends with status 1 when
# it is closed. (A Subject.zv3 it cannot read would be one: the pages get its
# text.)
scenario_command_line_failures_show_their_box() {
  make_study
  write_failing_settings
  local failure
  for failure in no_start_page unreadable_settings_file unopened_start_page; do
    read_failure "$failure"
    start_launcher "$ARGUMENT"
    wait_window "$CAPTION" >/dev/null
    expect_eq "Settings.zv3 for $ARGUMENT" "$ARGUMENT" "$(hand_off Settings.zv3)"
    xdotool key Return
    wait_exit 1 "for $ARGUMENT"
  done
  rm -r "$SETTINGS_DIR"
  read_failure unwritable_settings_folder
  start_launcher "$ARGUMENT"
  wait_window "$CAPTION" >/dev/null
  xdotool key Return
  wait_exit 1
  nothing_recorded
}

# The settings file lies anywhere; its start page is in a subfolder, named
# with a backslash as on Windows. What is typed as soon as the dialog shows is
# the identifier, and reaches the pages' script as data.
scenario_interactive_run_writes_both_and_opens() {
  make_study
  write_settings "$WORK/elsewhere/pilot.txt" 'start page, pilot\intro.htm'
  write_page pilot/intro.htm
  local subject="S-42 ${TYPABLE_LETTERS[0]:+${TYPABLE_LETTERS[0]} }\"</script>"
  start_launcher
  choose_file "$WORK/elsewhere/pilot.txt"
  wait_window "Subject ID" >/dev/null
  xdotool type --delay 10 "$subject"
  xdotool key Return
  wait_exit 0
  expect_eq "Settings.zv3" "pilot.txt" "$(hand_off Settings.zv3)"
  expect_eq "Subject.zv3" "$subject" "$(hand_off Subject.zv3)"
  expect_eq "opened" "$(page_url pilot/intro.htm)" "$(recorded_url)"
  expect_study_run_matches_hand_offs
}

# The chooser opens in the folder "Settings" under the working folder, so a
# bare name typed into it means a file there. F1 in the dialog does nothing;
# Enter at once takes an empty identifier.
scenario_chooser_starts_in_the_settings_folder() {
  make_study
  mkdir "$WORK/Settings"
  write_settings "$WORK/Settings/local.txt" 'start page,from-settings.htm'
  write_page from-settings.htm
  start_launcher
  choose_file local.txt
  wait_window "Subject ID" >/dev/null
  xdotool key F1
  sleep 1  # time for a help window to show, if one did
  expect_eq "windows after F1" "Subject ID" "$(visible_titles)"
  xdotool key Return  # in the empty field, Enter is OK
  wait_exit 0
  expect_eq "Settings.zv3" "local.txt" "$(hand_off Settings.zv3)"
  expect_eq "Subject.zv3" "" "$(hand_off Subject.zv3)"
  expect_eq "opened" "$(page_url from-settings.htm)" "$(recorded_url)"
}

# The field has the focus, and Tab goes round it, OK and Cancel in that order.
scenario_tab_goes_from_the_field_to_ok_and_cancel() {
  make_study
  start_launcher
  choose_file "$WORK/elsewhere/demo.txt"
  wait_window "Subject ID" >/dev/null
  xdotool type --delay 10 "P-017"
  # Tabbing into a field selects its text, on both systems.
  xdotool key Tab Tab Tab End  # OK, Cancel, back in the field
  xdotool type --delay 10 "b"
  xdotool key Tab Return  # on OK
  wait_exit 0
  expect_eq "Subject.zv3" "P-017b" "$(hand_off Subject.zv3)"
  expect_eq "opened" "$(page_url intro.htm)" "$(recorded_url)"
}

# Characters, not bytes: letters of two bytes count as one each.
scenario_field_stops_at_fifty_characters() {
  make_study
  local digits=12345678901234567890123456789012345678901234567890 kept
  kept=${digits:0:$((50 - ${#TYPABLE_LETTERS[@]}))}$(printf '%s' "${TYPABLE_LETTERS[@]}")
  start_launcher
  choose_file "$WORK/elsewhere/demo.txt"
  wait_window "Subject ID" >/dev/null
  xdotool type --delay 10 "${kept}XYZ"
  xdotool key Return
  wait_exit 0
  expect_eq "Subject.zv3" "$kept" "$(hand_off Subject.zv3)"
  expect_eq "opened" "$(page_url intro.htm)" "$(recorded_url)"
}

# Escape in the chooser and in the dialog, the Cancel button and the close box
# end the run silently, with status 2, and write nothing of what was typed.
scenario_cancels_end_silently() {
  make_study
  local how dialog
  for how in chooser-escape dialog-escape dialog-cancel-button dialog-close-box; do
    start_launcher
    if [ "$how" == chooser-escape ]; then
      wait_window "Select Settings File" >/dev/null
      xdotool key Escape
    else
      choose_file "$WORK/elsewhere/demo.txt"
      dialog=$(wait_window "Subject ID")
      xdotool type --delay 10 "S-99"
      case $how in
        dialog-escape) xdotool key Escape ;;
        dialog-cancel-button) xdotool key shift+Tab Return ;;  # the tab order is OK, Cancel, the field
        dialog-close-box) click_close_box "$dialog" ;;
      esac
    fi
    wait_exit 2 "after $how"
    expect_eq "Settings.zv3 after $how" "earlier.txt" "$(hand_off Settings.zv3)"
    expect_eq "Subject.zv3 after $how" "S-earlier" "$(hand_off Subject.zv3)"
  done
  nothing_recorded
}

# The dialog's failure shows one box, the dialog gone, and the run ends with
# status 1 when it is closed, with what it wrote before left written.
scenario_failure_after_the_dialog_shows_one_box() {
  make_study
  rm "$SETTINGS_DIR/Subject.zv3"
  mkdir "$SETTINGS_DIR/Subject.zv3"
  start_launcher
  choose_file "$WORK/elsewhere/demo.txt"
  wait_window "Subject ID" >/dev/null
  xdotool key Return
  wait_window "Couldn't open subject file for writing: " >/dev/null
  expect_eq "Settings.zv3" "demo.txt" "$(hand_off Settings.zv3)"
  expect_eq "windows" "Couldn't open subject file for writing: " "$(visible_titles)"
  xdotool key Return
  wait_exit 1
  nothing_recorded
}
