#!/usr/bin/env bash
# End-to-end scenarios of the built Windows launcher under Wine, in real
# windows; each is one CTest entry.
# Usage: scenarios.sh NAME, with LAUNCHER_EXE, WINE_SH, WINE_ARCH and
# WINE_PREFIX set and a display in DISPLAY.

source "$(dirname "$0")/driver.sh"
source "$(dirname "$0")/../../e2e/shared_scenarios.sh"

# A page that does not exist is reported, as the shell refuses it, where
# Linux hands it to the program its name implies.
scenario_start_page_that_does_not_exist_is_reported() {
  make_study
  write_settings "$SETTINGS_DIR/missing-page.txt" 'start page,missing.htm'
  start_launcher missing-page.txt
  wait_window "Couldn't open the start page: " >/dev/null
  xdotool key Return
  wait_exit 1
  nothing_recorded
}

# A lab locks the settings folder and leaves its three files writable to the
# study account: Windows refuses a new file there, so the files are written
# in place. The kernel's immutable flag on the folder refuses it here, as
# Wine maps no Windows permissions; it needs root on a file system that has it.
scenario_locked_settings_folder_with_writable_files() {
  make_study
  printf 'var studyRun = {};' >"$SETTINGS_DIR/StudyRun.js"
  if ! chattr +i "$SETTINGS_DIR" 2>"$WORK/chattr"; then
    echo "skipped: the settings folder cannot be locked here: $(cat "$WORK/chattr")"
    exit 77
  fi
  at_cleanup chattr -i "$SETTINGS_DIR"
  start_launcher demo.txt
  wait_exit 0
  expect_eq "Settings.zv3" demo.txt "$(hand_off Settings.zv3)"
  expect_eq "StudyRun.js" $'\xEF\xBB\xBF''var studyRun = {"settings": "demo.txt", "subject": "S-earlier"};' \
    "$(hand_off StudyRun.js)"
  expect_eq "opened" "$(page_url intro.htm)" "$(recorded_url)"
  expect_eq "files in the settings folder" $'Settings.zv3\nStudyRun.js\nSubject.zv3\ndemo.txt' "$(ls -A "$SETTINGS_DIR")"
}

# Settings files and names in the system code page, which a lab's Windows may
# have unlike the user's formats (a Western code page with Polish formats),
# with two bytes a character (932, whose second byte can be the backslash's),
# or as UTF-8 (65001); and settings files saved as UTF-8, with or without the
# byte-order mark. Names given on the command line reach the hand-off file as
# bytes: typing letters outside the keyboard map into Wine is unreliable.
scenario_settings_and_names_in_the_system_code_page() {
  make_study
  # system locale | user's formats | argument | settings file | page | Settings.zv3
  local cases=(
    "en_US.UTF-8|pl_PL.UTF-8|Łódź-ñ.txt|start page,Espa\xf1a.htm\r\n|España.htm|3f f3 64 3f 2d f1 2e 74 78 74"
    "ja_JP.UTF-8|en_US.UTF-8|表ソ.txt|start page,\x95\x5c\x83\x5c.htm\r\n|表ソ.htm|95 5c 83 5c 2e 74 78 74"
    "hi_IN.UTF-8|hi_IN.UTF-8|grün.txt|start page,gr\xc3\xbcn.htm\r\n|grün.htm|67 72 c3 bc 6e 2e 74 78 74"
    "||marked.txt|\xef\xbb\xbfstart page,intro.htm\r\n|intro.htm|6d 61 72 6b 65 64 2e 74 78 74"
    "||utf8.txt|start page,M\xc3\xbcller.htm\r\n|Müller.htm|75 74 66 38 2e 74 78 74"
  )
  local row system user argument settings page bytes
  for row in "${cases[@]}"; do
    IFS='|' read -r system user argument settings page bytes <<<"$row"
    printf %b "$settings" >"$SETTINGS_DIR/$argument"
    write_page "$page"
    rm -f "$RECORDED"
    WINE_SYSTEM_LOCALE=$system WINE_USER_LOCALE=$user start_launcher "$argument"
    wait_exit 0
    expect_eq "Settings.zv3 for $argument" "$bytes" "$(od -An -tx1 "$SETTINGS_DIR/Settings.zv3" | xargs)"
    expect_eq "opened for $argument" "$(page_url "$page")" "$(recorded_url)"
  done
}

# A subject id the person pastes, as their keyboard may not type it, is
# written in the system code page, not in that of the user's formats.
scenario_subject_in_the_system_code_page() {
  make_study
  hold_clipboard 'Łódź-ñ'
  WINE_SYSTEM_LOCALE=en_US.UTF-8 WINE_USER_LOCALE=pl_PL.UTF-8 start_launcher
  choose_file "$WORK/elsewhere/demo.txt"
  wait_window "Subject ID" >/dev/null
  xdotool key ctrl+v
  sleep 0.5
  xdotool key Return
  wait_exit 0
  expect_eq "Subject.zv3 in code page 1252" "3f f3 64 3f 2d f1" "$(od -An -tx1 "$SETTINGS_DIR/Subject.zv3" | xargs)"
}

# Characters beyond 16 bits, pasted as a person whose keyboard cannot type
# them does: Windows keeps each as two UTF-16 units, yet the field stops at 50
# characters and never inside one, and OK takes 50. Where the system code page
# is UTF-8, Subject.zv3 holds them whole.
scenario_pasted_characters_of_two_units_stop_whole_at_fifty() {
  make_study
  # The chooser opens in Settings under the working folder: a bare name picks it.
  mkdir "$WORK/Settings"
  cp "$WORK/elsewhere/demo.txt" "$WORK/Settings/demo.txt"
  local emoji=$'\xf0\x9f\x98\x80' letters
  letters=$(printf 'a%.0s' {1..49})
  # what | pasted | Subject.zv3
  local cases=(
    "60 emoji|$(printf "$emoji%.0s" {1..60})|$(printf "$emoji%.0s" {1..50})"
    "49 letters and 2 emoji|$letters$emoji$emoji|$letters$emoji"
  )
  local row what pasted expected
  for row in "${cases[@]}"; do
    IFS='|' read -r what pasted expected <<<"$row"
    hold_clipboard "$pasted"
    WINE_SYSTEM_LOCALE=hi_IN.UTF-8 start_launcher
    choose_file demo.txt
    wait_window "Subject ID" >/dev/null
    xdotool key ctrl+v
    sleep 0.5
    xdotool key Return
    wait_exit 0
    expect_eq "Subject.zv3 after pasting $what" "$expected" "$(hand_off Subject.zv3)"
    stop_helpers
  done
}

# A page with a query or a fragment goes whole to the program that opens its
# type, else to the one for web addresses. On Windows that program is the
# browser itself; Wine's own hands its browser the file without them, so
# here the recorder takes its place in the commands, in the forms commands
# are written in. With no program for any of them, the run fails rather than
# open the page without its query or fragment.
scenario_page_with_query_or_fragment_arrives_whole() {
  make_study
  use_own_prefix
  # start page | page | query or fragment | the one key with an open command | the command
  local cases=(
    "intro.htm?lang=de#part2|intro.htm|?lang=de#part2|htmlfile|$RECORDER_COMMAND \"%1\""
    "intro.xyz#part2|intro.xyz|#part2|https|$RECORDER_COMMAND"
    "intro.xyz?lang=de|intro.xyz|?lang=de|http|$RECORDER_COMMAND %L"
  )
  local row value page rest type command key
  for row in "${cases[@]}"; do
    IFS='|' read -r value page rest type command <<<"$row"
    for key in htmlfile https http; do
      registry delete "HKCR\\$key\\shell\\open\\command" || true  # gone after the first row
    done
    registry add "HKCR\\$type\\shell\\open\\command" /ve /d "$command"
    printf 'start page,%s\r\n' "$value" >"$SETTINGS_DIR/query.txt"
    write_page "$page"
    rm -f "$RECORDED"
    start_launcher query.txt
    wait_exit 0
    expect_eq "opened by the $type command" "$(windows_page_url "$page")$rest" "$(recorded_url)"
  done

  registry delete 'HKCR\http\shell\open\command'
  printf 'start page,intro.htm?lang=de\r\n' >"$SETTINGS_DIR/query.txt"
  rm -f "$RECORDED"
  start_launcher query.txt
  wait_window "Couldn't open the start page: " >/dev/null
  xdotool key Return
  wait_exit 1
  nothing_recorded
}

# A plain page is handed to the shell, which is not long-path aware:
# Windows's refuses a file URL of 260 characters (MAX_PATH) or more, which
# tests/windows/shell_names_test.cpp holds, as Wine's takes it; Wine's refuses
# a file's path past 254 characters, a URL's too once it has made it a path.
# The page opens on each side of each boundary, its blanks making the URL far
# longer than the path: a URL of 259 or 260 characters, and a path of 259 or
# 260, which goes by its short form.
scenario_plain_page_whose_url_passes_max_path_opens() {
  make_study
  local base
  base=$(windows_path "$PROGRAM_DIR/ZVData")
  # The page, below folders of blanks and letters, whose URL (as the shell is
  # given it: letters beyond ASCII as themselves) or path is that long.
  page_of_length() {  # url or path, length
    /usr/bin/python3 - "$base" "$1" "$2" <<'PY'
import sys, urllib.parse
base, which, length = sys.argv[1], sys.argv[2], int(sys.argv[3])
def url(path):
    return "file:///" + path.replace("\\", "/").translate({ord(c): urllib.parse.quote(c) for c in "%# "})
def measure(link):
    path = base + "\\" + link.replace("/", "\\")
    return len(url(path) if which == "url" else path)
def folder(blanks, letters):
    return "a" + " a" * blanks + "b" * letters
folders = [folder(40, 0)] if which == "url" else [folder(60, 0), "c"]
link = "/".join(folders) + "/p.htm"
short = length - measure(link)
assert short >= 0, "the study folder is too long for %s %d" % (which, length)
folders[-1] += "b" * short
link = "/".join(folders) + "/p.htm"
assert measure(link) == length
print(link)
PY
  }
  local which length page
  for which in url:259 url:260 path:259 path:260; do
    length=${which#*:}
    which=${which%:*}
    page=$(page_of_length "$which" "$length") || fail "no page whose $which is $length characters"
    write_page "$page"
    printf 'start page,%s\r\n' "$page" >"$SETTINGS_DIR/long.txt"
    rm -f "$RECORDED"
    start_launcher long.txt
    wait_exit 0
    expect_eq "opened, its $which $length characters" "$(page_url "$page")" "$(recorded_url)"
  done
}

# Open commands as installers and Windows's own file types store them: as
# REG_EXPAND_SZ, naming the browser's folder by a variable (one beginning
# with L is no "%L"), with the placeholder quoted or not. The browser is a
# Windows program, which splits its own command line as every browser does: a
# query or fragment that ends in a backslash reaches it whole, one argument.
scenario_expandable_open_command_reaches_a_windows_browser() {
  make_study
  use_own_prefix
  # variable naming the browser's folder | start page | placeholder | after the page's URL
  local cases=(
    'ProgramFiles|intro.htm?x=a\|"%1"|?x=a\'
    'LOCALAPPDATA|intro.htm#sec\\|%L|#sec\\'
  )
  local row variable value placeholder rest folder
  for row in "${cases[@]}"; do
    IFS='|' read -r variable value placeholder rest <<<"$row"
    folder=$(install_argument_recorder "$variable" "Lab Browser")
    registry add 'HKCR\htmlfile\shell\open\command' /ve /t REG_EXPAND_SZ \
      /d "\"%$variable%\\Lab Browser\\browser.exe\" $placeholder"
    printf 'start page,%s\r\n' "$value" >"$SETTINGS_DIR/query.txt"
    start_launcher query.txt
    wait_exit 0
    expect_eq "arguments split as Windows does, %$variable%" "$(windows_page_url intro.htm)$rest" \
      "$(recorded_arguments "$folder" split)"
    expect_eq "arguments split by the C runtime, %$variable%" "$(windows_page_url intro.htm)$rest" \
      "$(recorded_arguments "$folder" runtime)"
  done
}

# However the program was started, it writes into and opens from the study it
# lies in: from a network share (as Explorer starts it there, or by the
# share's device path "\\.\UNC\"), by a "\\?\" path, by forward slashes or
# mixed ones, from another folder or from inside another study's folder.
scenario_started_by_any_path_uses_its_own_study() {
  make_study
  use_own_prefix
  # The share \\labserver\studies holds the scenario's folder: Wine maps a
  # share to a folder under the prefix's dosdevices/unc. Its browser bridge
  # hands the browser a page there as "file://" and the file name the shell
  # made of the URL.
  mkdir -p "$WINE_PREFIX/dosdevices/unc/labserver"
  ln -s "$WORK" "$WINE_PREFIX/dosdevices/unc/labserver/studies"
  mkdir -p "$WORK/other/ZVData/settings"
  printf 'start page,other.htm\r\n' >"$WORK/other/ZVData/settings/demo.txt"
  printf 'other-earlier.txt' >"$WORK/other/ZVData/settings/Settings.zv3"
  local name folder slashed share device
  name=$(basename "$PROGRAM_DIR")
  folder=$(windows_path "$PROGRAM_DIR")
  slashed=${folder//\\//}
  share="\\\\labserver\\studies\\$name"
  device="\\\\.\\UNC\\labserver\\studies\\$name"
  # working folder | command line | what the browser gets
  local cases=(
    "elsewhere|\"$share\\study-launcher.exe\" demo.txt|file://$share\\ZVData\\intro.htm"
    "elsewhere|\"$device\\study-launcher.exe\" demo.txt|file://$share\\ZVData\\intro.htm"
    "elsewhere|\"\\\\?\\$folder\\study-launcher.exe\" demo.txt|$(page_url intro.htm)"
    "elsewhere|\"$slashed/study-launcher.exe\" demo.txt|$(page_url intro.htm)"
    "other|\"$slashed/study-launcher.exe\" demo.txt|$(page_url intro.htm)"
    "other|\"$folder/study-launcher.exe\" demo.txt|$(page_url intro.htm)"
  )
  local row from commandLine url
  for row in "${cases[@]}"; do
    IFS='|' read -r from commandLine url <<<"$row"
    printf 'earlier.txt' >"$SETTINGS_DIR/Settings.zv3"
    rm -f "$RECORDED"
    start_launcher_as "$WORK/$from" "$commandLine"
    wait_exit 0
    expect_eq "Settings.zv3 started as $commandLine" "demo.txt" "$(hand_off Settings.zv3)"
    expect_eq "the other study's Settings.zv3" "other-earlier.txt" "$(cat "$WORK/other/ZVData/settings/Settings.zv3")"
    expect_eq "opened, started as $commandLine" "$url" "$(recorded_url)"
  done

  # The URL itself, which the browser gets whole when the page has a query.
  registry add 'HKCR\htmlfile\shell\open\command' /ve /d "$RECORDER_COMMAND \"%1\""
  printf 'start page,intro.htm?from=share\r\n' >"$SETTINGS_DIR/query.txt"
  local program
  for program in "$share\\study-launcher.exe" "$device\\study-launcher.exe"; do
    rm -f "$RECORDED"
    start_launcher_as "$WORK/elsewhere" "\"$program\" query.txt"
    wait_exit 0
    expect_eq "opened from the share, started as $program" \
      "file://labserver/studies/lab%20study%20%231%20100%25%20%CE%A9mega/ZVData/intro.htm?from=share" "$(recorded_url)"
  done
}

# Started by a relative path in the study folder, as from a console there,
# the run still writes into and opens from that study after the file chooser
# has shown another folder.
scenario_interactive_run_started_by_a_relative_path() {
  make_study
  local commandLine
  for commandLine in '.\study-launcher.exe' 'study-launcher'; do
    printf 'earlier.txt' >"$SETTINGS_DIR/Settings.zv3"
    rm -f "$RECORDED"
    start_launcher_as "$PROGRAM_DIR" "$commandLine"
    choose_file "$WORK/elsewhere/demo.txt"
    wait_window "Subject ID" >/dev/null
    xdotool type --delay 10 "S-7"
    xdotool key Return
    wait_exit 0
    expect_eq "Settings.zv3 started as $commandLine" "demo.txt" "$(hand_off Settings.zv3)"
    expect_eq "Subject.zv3 started as $commandLine" "S-7" "$(hand_off Subject.zv3)"
    expect_eq "opened, started as $commandLine" "$(page_url intro.htm)" "$(recorded_url)"
  done
}

"scenario_$1"
