#!/usr/bin/env bash
# End-to-end scenarios of the built launcher in real windows; each is one CTest entry.
# Usage: scenarios.sh NAME, with LAUNCHER_BINARY set and a display in DISPLAY.

source "$(dirname "$0")/linux.sh"
source "$(dirname "$0")/shared_scenarios.sh"
source "$(dirname "$0")/wayland.sh"

# The start page is data: no shell may ever read it as a command.
scenario_start_page_reaches_the_opener_verbatim() {
  make_study
  local value='odd $(touch INJECTED) `touch INJECTED`;touch INJECTED & "x".htm#$(touch INJECTED)'
  printf 'start page,%s\n' "$value" >"$SETTINGS_DIR/odd.txt"
  run_without_display odd.txt
  expect_eq "exit status" 0 "$RUN_STATUS"
  expect_eq "opened" \
    "$(page_url 'odd%20$(touch%20INJECTED)%20%60touch%20INJECTED%60;touch%20INJECTED%20&%20%22x%22.htm#$(touch%20INJECTED)')" \
    "$(recorded_url)"
  [ ! -e "$WORK/INJECTED" ] && [ ! -e "$PROGRAM_DIR/INJECTED" ] || fail "a shell ran part of the start page"
}

# A browser's desktop entry takes a URL (%u); the page's query and fragment
# reach it, with a query alone as well, so the URL must not become a path.
scenario_query_and_fragment_reach_the_browser() {
  make_study
  local value
  for value in 'intro.htm?lang=de#part2' 'intro.htm?lang=de' 'intro.htm#part2' 'pages\intro.htm' 'pages/intro.htm'; do
    printf 'start page,%s\n' "$value" >"$SETTINGS_DIR/run.txt"
    rm -f "$RECORDED"
    run_without_display run.txt
    expect_eq "exit status for $value" 0 "$RUN_STATUS"
    expect_eq "opened for $value" "$(page_url "${value//\\//}")" "$(recorded_url)"
  done
}

# Started as ../lab study/study-launcher from a working folder that is a
# symbolic link: ".." leads where the system takes it, which is where the
# hand-off files go, and the page opened must be that copy's.
scenario_symlinked_working_folder_opens_the_written_copy() {
  make_study
  mkdir -p "$WORK/elsewhere/inside"
  cp -r "$PROGRAM_DIR" "$WORK/elsewhere/"
  ln -s "$WORK/elsewhere/inside" "$WORK/link"
  run_without_display --from "$WORK/link" --as "../lab study/study-launcher" demo.txt
  expect_eq "exit status" 0 "$RUN_STATUS"
  expect_eq "Settings.zv3 of the copy" "demo.txt" "$(cat "$WORK/elsewhere/lab study/ZVData/settings/Settings.zv3")"
  expect_eq "Settings.zv3 left alone" "earlier.txt" "$(hand_off Settings.zv3)"
  expect_eq "opened" "file://$WORK/elsewhere/lab%20study/ZVData/intro.htm" "$(recorded_url)"
}

# Nothing can show the page: the run says so and ends with status 1.
scenario_no_program_for_the_page_is_reported() {
  make_study
  remove_handlers
  run_without_display demo.txt
  expect_eq "exit status" 1 "$RUN_STATUS"
  expect_eq "message" "Couldn't open the start page: "$'\n'"$(page_url intro.htm)"$'\n'x "$(cat "$WORK/stderr"; printf x)"

  start_launcher demo.txt
  wait_window "Couldn't open the start page: " >/dev/null
  xdotool key Return
  wait_exit 1
}

# A page too long for any program's command line cannot be handed on either.
scenario_start_page_too_long_to_hand_on_is_reported() {
  make_study
  printf 'start page,%s.htm\n' "$(head -c 300000 /dev/zero | tr '\0' a)" >"$SETTINGS_DIR/long.txt"
  run_without_display long.txt
  expect_eq "exit status" 1 "$RUN_STATUS"
  expect_eq "caption" "Couldn't open the start page: " "$(head -n 1 "$WORK/stderr")"
  nothing_recorded
}

# Some desktops start the browser through the session bus; the request must be
# delivered before the launcher ends.
scenario_bus_started_handler_receives_the_page() {
  make_study
  local name=org.example.StudyRecorder
  add_bus_recorder "$name"
  set_defaults "text/html=$name"
  run_without_display --through dbus-run-session -- demo.txt
  expect_eq "exit status" 0 "$RUN_STATUS"
  expect_eq "opened" "$(page_url intro.htm)" "$(recorded_url)"
}

# The page goes to the program the desktop picks, started from its own entry.
# A page without query or fragment reaches it as `gio open` hands it over; one
# with either reaches, whole, a program that takes URLs: the page's program if
# its command line takes them, else the web browser. There is no session bus,
# so an entry meant to be started over the bus runs its Exec line.
scenario_program_is_the_one_the_desktop_picks() {
  make_study
  rm "$WORK/data/applications/recorder.desktop"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-bus"
  add_programs file-u:u file-F:F html-u:u html-f:f web-https:u web-http:U org.example.PageOverBus:u:bus
  local cases=(  # defaults | start page | program | how the page reaches it
    "x-scheme-handler/file=file-u|intro.htm|file-u|as gio open"
    "x-scheme-handler/file=file-u text/html=html-u|intro.htm|file-u|as gio open"
    "text/html=html-u|intro.htm|html-u|as gio open"
    "text/html=html-f|intro.htm|html-f|as gio open"
    "text/html=html-u|intro.htm?lang=de|html-u|whole"
    "text/html=html-u|intro.htm#part2|html-u|whole"
    "text/html=html-u|intro.htm?lang=de#part2|html-u|whole"
    "text/html=org.example.PageOverBus|intro.htm?lang=de|org.example.PageOverBus|whole"
    "text/html=html-f x-scheme-handler/https=web-https x-scheme-handler/http=web-http|intro.htm?lang=de|web-https|whole"
    "x-scheme-handler/file=file-F x-scheme-handler/http=web-http|intro.htm#part2|web-http|whole"
    "text/html=html-f|intro.htm?lang=de||not at all"
  )
  local row defaults value program how expected
  for row in "${cases[@]}"; do
    IFS='|' read -r defaults value program how <<<"$row"
    # shellcheck disable=SC2086  # one default a word
    set_defaults $defaults
    printf 'start page,%s\n' "$value" >"$SETTINGS_DIR/run.txt"
    rm -f "$RECORDED"
    case $how in
      "as gio open")
        marked gio open "$(page_url "$value")"
        expected=$(recorded_url)
        expect_eq "program gio open starts for [$row]" "$program" "${expected%%|*}"
        rm "$RECORDED" ;;
      whole) expected=$(program_record "$program" "$(page_url "$value")") ;;
    esac
    run_without_display run.txt
    if [ "$how" == "not at all" ]; then
      expect_eq "exit status for [$row]" 1 "$RUN_STATUS"
      expect_eq "message for [$row]" "Couldn't open the start page: "$'\n'"$(page_url "$value")"$'\n'x \
        "$(cat "$WORK/stderr"; printf x)"
      nothing_recorded
    else
      expect_eq "exit status for [$row]" 0 "$RUN_STATUS"
      expect_eq "opened for [$row]" "$expected" "$(recorded_url)"
    fi
  done
}

# The launcher waits on the session bus for a few seconds at most: a program
# started over the bus that got the page but never answers, and a bus that
# takes connections but never answers. A request that went out was handed on.
# What is timed is the wait alone, from what the launcher waits on taking
# its part (the program getting the page, the bus taking the connection) to
# the run going on (its end, the page reaching a program), not the start of
# the launcher, the bus or the program, which a loaded machine may take long
# over. The bound is the README's few seconds with room for a loaded machine,
# far below the 25 s GLib waits on a call of its own accord.
scenario_waits_on_the_bus_are_bounded() {
  make_study
  rm "$WORK/data/applications/recorder.desktop"
  printf 'start page,intro.htm?lang=de\n' >"$SETTINGS_DIR/run.txt"
  local name=org.example.MuteRecorder bound=10 ended
  add_bus_recorder "$name" mute
  set_defaults "text/html=$name"
  run_without_display --through dbus-run-session -- run.txt
  ended=$(now_ms)
  expect_eq "exit status when the program does not answer" 0 "$RUN_STATUS"
  expect_eq "opened over the bus" "$(page_url 'intro.htm?lang=de')" "$(recorded_url)"
  waited_at_most "$bound" "for the program's answer" "$(modified_ms "$RECORDED")" "$ended"

  python3 -c 'import socket, sys
bus = socket.socket(socket.AF_UNIX)
bus.bind(sys.argv[1])
bus.listen(8)
open(sys.argv[2], "w").close()
held = []
while True:
    held.append(bus.accept())
    if len(held) == 1:
        open(sys.argv[3], "w").close()' "$WORK/mute-bus" "$WORK/mute-bus-listening" "$WORK/mute-bus-connected" &
  HELPERS+=("$!")
  # A bus that is not listening yet would be one that refuses, not a mute one.
  wait_on "$!" test -e "$WORK/mute-bus-listening" || fail "no bus that does not answer"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/mute-bus"
  add_programs html-u:u
  set_defaults text/html=html-u
  rm -f "$RECORDED"
  run_without_display run.txt
  expect_eq "exit status on a bus that does not answer" 0 "$RUN_STATUS"
  expect_eq "opened without the bus" "$(program_record html-u "$(page_url 'intro.htm?lang=de')")" "$(recorded_url)"
  [ -f "$WORK/mute-bus-connected" ] || fail "the launcher never asked the bus that does not answer"
  waited_at_most "$bound" "on the bus" "$(modified_ms "$WORK/mute-bus-connected")" "$(modified_ms "$RECORDED")"
}
now_ms() { echo $((${EPOCHREALTIME/[.,]/} / 1000)); }
modified_ms() { local at; at=$(stat -c %.3Y "$1"); echo "${at/[.,]/}"; }
waited_at_most() {  # seconds, what for, from (ms), to (ms)
  local waited=$(($4 - $3))
  echo "waited $waited ms $2"
  [ "$waited" -le $(($1 * 1000)) ] || fail "waited $waited ms $2, more than $1 s"
}

# Without a display each message box is written to stderr, caption then text.
scenario_command_line_failures_without_display() {
  make_study
  write_failing_settings
  local failure
  for failure in unreadable_settings_file no_start_page; do
    read_failure "$failure"
    run_without_display "$ARGUMENT"
    expect_eq "exit status for $ARGUMENT" 1 "$RUN_STATUS"
    expect_failure_on_stderr "message for $ARGUMENT"
    expect_eq "Settings.zv3" "$ARGUMENT" "$(hand_off Settings.zv3)"
  done
  rm -r "$SETTINGS_DIR"
  read_failure unwritable_settings_folder
  run_without_display "$ARGUMENT"
  expect_eq "exit status without a settings folder" 1 "$RUN_STATUS"
  expect_failure_on_stderr "message without a settings folder"
  nothing_recorded
}

# A folder the lab locked against new files, with an earlier run's values in
# its hand-off files, left writable. Root writes any folder: there the run is
# another account's.
lay_out_locked_hand_offs() {
  printf 'earlier.txt' >"$SETTINGS_DIR/Settings.zv3"
  printf '%s' "$OLD_SCRIPT" >"$SETTINGS_DIR/StudyRun.js"
  [ "$(id -u)" -ne 0 ] || chown -R 64001:64100 "$WORK"
  chmod a-w "$SETTINGS_DIR"
  rm -f "$RECORDED"
}

# The accounts of a shared lab machine: the study account that runs the
# launcher, another member of the lab group, and an account outside it.
AS_STUDY_ACCOUNT=(setpriv --reuid=64001 --regid=64100 --clear-groups)
AS_LAB_MEMBER=(setpriv --reuid=64000 --regid=64100 --clear-groups)
AS_OUTSIDER=(setpriv --reuid=64002 --regid=64002 --clear-groups)
# Only root may run as them; elsewhere the scenario is reported skipped
# (CTest's SKIP_RETURN_CODE).
needs_other_accounts() {
  [ "$(id -u)" -eq 0 ] || { echo "skipped: needs root, to run as other accounts"; exit 77; }
}

# The study as the study account has it, in a settings folder of the lab
# group's, with a private file of its own that no other account may read.
make_shared_study() {
  needs_other_accounts
  make_study
  mkdir -p "$WORK/shared" "$WORK/private"
  printf 'private' >"$WORK/private/notes"
  chown -R 64001:64100 "$WORK"
  chmod 0755 "$WORK"
  chmod 0700 "$WORK/private"
  chmod 0600 "$WORK/private/notes"
  chown root:64100 "$SETTINGS_DIR" "$WORK/shared"
  chmod 2775 "$SETTINGS_DIR" "$WORK/shared"
  rm -f "$RECORDED"
}

# A run is held as it enters a call (strace's delay_enter), for as long as a
# run may last, until the scenario has done what it does meanwhile and lets
# it go: strace traces it from a process apart (-D), which lets go of it as
# it ends, and the held call goes ahead. A run held a fixed while would go on
# before a busy machine had done what the scenario does, and an idle one
# would wait the while out. The held run's processes carry HELD_MARK.
HELD_MARK="E2E_HELD_RUN=$WORK"
HOLD=(strace -D --interruptible=anywhere)
HOLD_ENTER="delay_enter=$((EXIT_WAIT * 1000000))"
let_the_held_run_go() {
  local process tracer
  for process in $(processes_marked "$HELD_MARK"); do
    tracer=$(sed -n 's/^TracerPid:\s*//p' "/proc/$process/status" 2>/dev/null) || continue
    [ "${tracer:-0}" -eq 0 ] || kill "$tracer" 2>/dev/null || true
  done
}

# A command-line run of demo.txt as the study account, started in the
# background and held as it enters the first of the calls named, among those
# on the hand-off file named where one is; this returns once the run is held
# there, at a call that names what is given. wait_held_run lets it go and
# waits for its end.
start_held_run() {  # calls, hand-off file or "", what the held call names
  local calls=$1 only=()
  [ -z "$2" ] || only=(-P "$SETTINGS_DIR/$2" -P "./$STUDY_NAME/ZVData/settings/$2")
  rm -f "$WORK/held"
  (cd "$WORK" && umask 022 && marked env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS "$HELD_MARK" \
    timeout "$EXIT_WAIT" "${HOLD[@]}" -qq -y -o "$WORK/held" "${only[@]}" -e trace="$calls" \
    -e inject="$calls:$HOLD_ENTER:when=1" \
    "${AS_STUDY_ACCOUNT[@]}" "./$STUDY_NAME/$LAUNCHER_FILE" demo.txt) >"$WORK/held-stdout" 2>"$WORK/held-stderr" &
  HELD_RUN=$!
  wait_on "$HELD_RUN" grep -qs . "$WORK/held" || fail "the run was never held at $calls: $(cat "$WORK/held-stderr")"
  [[ "$(head -1 "$WORK/held")" == *"$3"* ]] || fail "the run was held elsewhere than at [$3]: $(head -1 "$WORK/held")"
}
wait_held_run() {  # what, the exit status expected
  local status=0
  let_the_held_run_go
  wait "$HELD_RUN" || status=$?
  expect_eq "$1: exit status of the held run, which wrote [$(cat "$WORK/held-stderr")]" "$2" "$status"
}

# A lab's link, judged as the run holds it: another member of the lab group
# swaps its own link, aimed at the study account's private file, in its
# place while the run reads the lab's link. The run goes on to the file the
# lab's link points at, whether it writes there (Settings.zv3) or passes the
# text on to the pages (Subject.zv3).
scenario_a_link_swapped_while_a_run_reads_it_is_not_followed() {
  make_shared_study
  local name
  for name in Settings.zv3 Subject.zv3; do
    printf 'shared' >"$WORK/shared/file"
    chown root:64100 "$WORK/shared/file"
    chmod 0664 "$WORK/shared/file"
    ln -sfT "$WORK/shared/file" "$SETTINGS_DIR/$name"
    chown -h root:root "$SETTINGS_DIR/$name"
    start_held_run readlink,readlinkat "$name" "settings/$name"
    "${AS_LAB_MEMBER[@]}" sh -c 'ln -s "$1" "$2.planted" && mv -fT "$2.planted" "$2"' sh \
      "$WORK/private/notes" "$SETTINGS_DIR/$name"
    wait_held_run "$name" 0
    expect_eq "$name: the private file" private "$(cat "$WORK/private/notes")"
    case $name in
      Settings.zv3) expect_eq "the lab's file" demo.txt "$(cat "$WORK/shared/file")" ;;
      Subject.zv3) grep -qF '"subject": "shared"' "$SETTINGS_DIR/StudyRun.js" ||
        fail "StudyRun.js does not pass the lab's file on: $(cat "$SETTINGS_DIR/StudyRun.js")" ;;
    esac
    rm "$SETTINGS_DIR/$name"
    printf 'earlier.txt' >"$SETTINGS_DIR/$name"
    chown 64001:64100 "$SETTINGS_DIR/$name"
  done
}

# The study as root lays it out for a lab group: the program where only
# root may replace it, a data folder and a settings folder that the group's
# members may write, and the study account's private file, with a second
# name (a backup), so that a run that followed a link to it would write it
# in place, and its login script.
make_group_study() {
  make_shared_study
  ln "$WORK/private/notes" "$WORK/private/notes.kept"
  printf 'PATH=/usr/bin\n' >"$WORK/private/.profile"
  chown 64001:64100 "$WORK/private/.profile"
  cp -a "$SETTINGS_DIR" "$WORK/settings as laid out"
  lay_out_for_the_group
}
# The study as make_group_study lays it out, whatever a case changed.
lay_out_for_the_group() {
  rm -rf "$SETTINGS_DIR" "$SETTINGS_DIR.lab" "$WORK/shared" "$WORK/via"
  cp -a "$WORK/settings as laid out" "$SETTINGS_DIR"
  chown root:root "$PROGRAM_DIR" "$PROGRAM_DIR/$LAUNCHER_FILE"
  chown -R root:64100 "$PROGRAM_DIR/ZVData"
  chmod 2775 "$PROGRAM_DIR/ZVData" "$SETTINGS_DIR"
  chmod 0664 "$SETTINGS_DIR"/*
  rm -f "$RECORDED"
}

# What another member of the lab group does to have the study account's run
# write its private file and login script, or pass the private file on to
# the pages: its links put in the place of the hand-off files, then a
# settings folder of its own, holding such links and the settings file, put
# in the place of the lab's. Run as that member.
MEMBERS_PLANT='
  for folder in "$1" "$1.members"; do
    mkdir -p -m 2775 "$folder"
    ln -sfT "$2/notes" "$folder/Settings.zv3"
    ln -sfT "$2/notes" "$folder/Subject.zv3"
    ln -sfT "$2/.profile" "$folder/StudyRun.js"
  done
  cp "$1/demo.txt" "$1.members/"
  mv -T "$1" "$1.lab" && mv -T "$1.members" "$1"'
plant_members_folder() { "${AS_LAB_MEMBER[@]}" sh -c "$MEMBERS_PLANT" sh "$SETTINGS_DIR" "$WORK/private"; }

# Nothing of the study account's was written: its private file and login
# script, and what the member put in place, are as they were.
expect_nothing_redirected() {  # what
  expect_eq "$1: the private file" private "$(cat "$WORK/private/notes")"
  expect_eq "$1: the login script" 'PATH=/usr/bin' "$(cat "$WORK/private/.profile")"
  local file
  for file in Settings.zv3 Subject.zv3 StudyRun.js; do
    [ -L "$SETTINGS_DIR/$file" ] || fail "$1: $file in the member's folder is no longer the member's link"
  done
  expect_eq "$1: the member's folder" $'Settings.zv3\nStudyRun.js\nSubject.zv3\ndemo.txt' "$(ls -A "$SETTINGS_DIR")"
}

# A member of the lab group redirects no run of the study account: neither
# its folder put in the place of the lab's settings folder, nor that folder
# mounted there, nor its links to the account's private file and login
# script in the lab's folder. The run ends with the file's message.
scenario_a_members_folder_or_link_redirects_no_run() {
  make_group_study
  local member_folder="$WORK/mounted"
  plant_members_folder
  run_without_display --through "${AS_STUDY_ACCOUNT[@]}" -- demo.txt
  expect_eq "the member's folder: exit status" 1 "$RUN_STATUS"
  expect_eq "the member's folder: message" $'Error\nCouldn\'t open Output Settings file\nx' "$(cat "$WORK/stderr"; printf x)"
  expect_nothing_redirected "the member's folder"

  # Only root mounts; the member's folder is its own all the same.
  mv -T "$SETTINGS_DIR" "$member_folder"
  mv -T "$SETTINGS_DIR.lab" "$SETTINGS_DIR"
  run_without_display --through unshare -m --propagation private \
    sh -c 'mount --bind "$0" "$1" && shift && exec "$@"' "$member_folder" "$SETTINGS_DIR" "${AS_STUDY_ACCOUNT[@]}" -- demo.txt
  expect_eq "the member's folder mounted: exit status" 1 "$RUN_STATUS"
  expect_eq "the member's folder mounted: private file" private "$(cat "$WORK/private/notes")"
  expect_eq "the member's folder mounted: its files" $'Settings.zv3\nStudyRun.js\nSubject.zv3\ndemo.txt' \
    "$(ls -A "$member_folder")"

  # Its links alone, in the lab's folder.
  "${AS_LAB_MEMBER[@]}" sh -c 'for file in Settings.zv3 Subject.zv3; do ln -sfT "$2/notes" "$1/$file"; done
    ln -sfT "$2/.profile" "$1/StudyRun.js"' sh "$SETTINGS_DIR" "$WORK/private"
  run_without_display --through "${AS_STUDY_ACCOUNT[@]}" -- demo.txt
  expect_eq "the member's links: exit status" 1 "$RUN_STATUS"
  expect_nothing_redirected "the member's links"
  nothing_recorded
}

# The same member's folder and links, put in place while the run is held at
# each call that opens a name in the study's data folder, so that each is
# met at the very moment the run opens it: at its walk, where it opens the
# old file to write it, where it makes the file beside, and where it reads.
# The run may end either way, but writes nothing of the account's.
scenario_a_member_redirects_no_run_at_any_name_it_opens() {
  make_group_study
  # The same command as the held runs', without its hold: the opens in the
  # folders on the way to the hand-off files, as strace picks them out by
  # the folder each acts in, and so counts them in every run alike.
  run_without_display --through strace -qq -y -o "$WORK/trace" "${IN_THE_DATA_FOLDERS[@]}" -e trace=openat \
    "${AS_STUDY_ACCOUNT[@]}" -- demo.txt
  expect_eq "exit status of the run held nowhere" 0 "$RUN_STATUS"
  local numbers
  numbers=$(seq "$(wc -l <"$WORK/trace")")
  [ "$(wc -l <<<"$numbers")" -ge 15 ] || fail "too few opens in the data folder to hold: $(cat "$WORK/trace")"

  local number held statuses=
  for number in $numbers; do
    lay_out_for_the_group
    held=$(sed -n "${number}p" "$WORK/trace")
    rm -f "$WORK/held"
    run_held_at_open "$number" &
    wait_on "$!" held_at_open "$number" || fail "the run was never held at open $number: $held"
    plant_members_folder
    held_at_open "$number" || fail "the member's folder came after the run held at open $number went on: $held"
    let_the_held_run_go
    wait $! || true
    RUN_STATUS=$(cat "$WORK/status")
    [[ $RUN_STATUS == [01] ]] || fail "held at $held: exit status $RUN_STATUS: $(cat "$WORK/stderr")"
    expect_nothing_redirected "held at $held"
    statuses+=" $number=$RUN_STATUS"
  done
  echo "opens held, each with the run's exit status:$statuses"
}

# A held run: the study account's command-line run of demo.txt, held as it
# enters its given open. Whether it is still held there.
IN_THE_DATA_FOLDERS=(-e signal=none -P "$PROGRAM_DIR" -P "$PROGRAM_DIR/ZVData" -P "$SETTINGS_DIR")
run_held_at_open() {  # number
  run_without_display --through env "$HELD_MARK" "${HOLD[@]}" -qq -y -o "$WORK/held" "${IN_THE_DATA_FOLDERS[@]}" \
    -e trace=openat -e inject="openat:$HOLD_ENTER:when=$1" "${AS_STUDY_ACCOUNT[@]}" -- demo.txt
  echo "$RUN_STATUS" >"$WORK/status"
}
held_at_open() {  # number
  local lines
  lines=$(wc -l 2>/dev/null <"$WORK/held") && [ "$lines" -eq $(($1 - 1)) ] && [ -n "$(tail -c 1 "$WORK/held")" ]
}

# The layouts labs use, with every member of the lab group writing pages,
# still work: a study one member made and another runs; the lab's own link
# to a shared settings folder; data and settings folders the group may
# write that are sticky, so that no member may replace the lab's; and the
# program started by a path through another member's link above its folder.
scenario_layouts_labs_use_still_work() {
  make_group_study
  local layout
  for layout in made_by_a_member link_to_shared_settings sticky_group_folders path_through_a_members_link; do
    lay_out_for_the_group
    local program="./$STUDY_NAME/$LAUNCHER_FILE" written_in=$SETTINGS_DIR
    case $layout in
      made_by_a_member) chown -R 64000:64100 "$PROGRAM_DIR" ;;
      link_to_shared_settings)
        mv -T "$SETTINGS_DIR" "$WORK/shared"
        ln -s "$WORK/shared" "$SETTINGS_DIR"
        written_in=$WORK/shared
        ;;
      sticky_group_folders)
        chmod 3775 "$PROGRAM_DIR/ZVData" "$SETTINGS_DIR"
        ! "${AS_LAB_MEMBER[@]}" mv -T "$SETTINGS_DIR" "$SETTINGS_DIR.lab" 2>/dev/null ||
          fail "a member replaced the lab's settings folder in a sticky data folder"
        ;;
      path_through_a_members_link)
        ln -s "$WORK" "$WORK/via"
        chown -h 64000:64100 "$WORK/via"
        program="$WORK/via/$STUDY_NAME/$LAUNCHER_FILE"
        ;;
    esac
    run_without_display --as "$program" --through "${AS_STUDY_ACCOUNT[@]}" -- demo.txt
    expect_eq "$layout: exit status, with [$(cat "$WORK/stderr")]" 0 "$RUN_STATUS"
    expect_eq "$layout: Settings.zv3" demo.txt "$(cat "$written_in/Settings.zv3")"
    grep -qF '"settings": "demo.txt"' "$written_in/StudyRun.js" || fail "$layout: StudyRun.js: $(cat "$written_in/StudyRun.js")"
    recorded_url >/dev/null
  done
}

# The file beside a private hand-off file is the study account's alone until
# its very last step, which gives it the old file's mode: an account that may
# not read the old file, opening every new file as it appears, opens none.
scenario_a_file_beside_is_private_until_it_takes_the_old_files_mode() {
  make_shared_study
  chmod 0600 "$SETTINGS_DIR/Settings.zv3"
  start_held_run fchmod "" "settings/.Settings.zv3."
  local opened
  opened=$("${AS_OUTSIDER[@]}" sh -c 'for file in "$1"/.*.tmp; do cat "$file" >/dev/null 2>&1 && echo "$file"; done; true' \
    sh "$SETTINGS_DIR")
  expect_eq "files beside that the outsider opened" "" "$opened"
  wait_held_run "a private file" 0
  expect_eq "Settings.zv3" demo.txt "$(hand_off Settings.zv3)"
  expect_eq "its mode" 600 "$(stat -c %a "$SETTINGS_DIR/Settings.zv3")"
}

# Two runs at once in a folder the lab locked, both writing in place: one is
# held between reading the old text's size and reading the text, while the
# other writes; the second waits for the first's lock, which the first lets
# go of once it goes on, and both work.
scenario_runs_writing_in_place_at_once_take_turns() {
  needs_other_accounts
  make_study
  at_cleanup chmod u+w "$SETTINGS_DIR"
  lay_out_locked_hand_offs
  start_held_run pread64 Settings.zv3 "settings/Settings.zv3"
  (run_without_display --through strace -qq -y -o "$WORK/second" -e signal=none -e trace=fcntl \
    "${AS_STUDY_ACCOUNT[@]}" -- demo.txt && echo "$RUN_STATUS" >"$WORK/second-status") &
  local second=$!
  wait_on "$second" grep -qsE 'Settings\.zv3>, F_(OFD_)?SETLK, .* = -1 E(AGAIN|ACCES)' "$WORK/second" ||
    fail "the second run never found the first's lock: $(cat "$WORK/second")"
  wait_held_run "a locked folder" 0
  wait "$second"
  expect_eq "exit status of the run that waited its turn" 0 "$(cat "$WORK/second-status")"
  expect_eq "Settings.zv3" demo.txt "$(hand_off Settings.zv3)"
  expect_eq "StudyRun.js" "${NEW_SCRIPT}x" "$(hand_off StudyRun.js; printf x)"
}

# A run's file beside bears a time two hours back (a file server whose
# clock is behind) while the run is held before putting it in place; a
# second run's clean-up leaves it, as the first run holds its lock, and both
# runs work.
scenario_a_file_beside_that_a_run_is_writing_is_no_leftover() {
  make_shared_study
  start_held_run rename,renameat,renameat2 "" ".Settings.zv3."
  local beside
  beside=$(ls -A "$SETTINGS_DIR" | grep -E '^\.Settings\.zv3\.[0-9]+-[0-9]+\.tmp$') || fail "no file beside Settings.zv3"
  touch -d '2 hours ago' "$SETTINGS_DIR/$beside"
  run_without_display --through "${AS_STUDY_ACCOUNT[@]}" -- demo.txt
  expect_eq "exit status of the second run" 0 "$RUN_STATUS"
  [ -e "$SETTINGS_DIR/$beside" ] || fail "the second run removed the first run's file beside"
  wait_held_run "an old file beside" 0
  expect_eq "Settings.zv3" demo.txt "$(hand_off Settings.zv3)"
  expect_eq "files in the settings folder" $'Settings.zv3\nStudyRun.js\nSubject.zv3\ndemo.txt' "$(ls -A "$SETTINGS_DIR")"
}

scenario_interactive_without_display_says_so() {
  make_study
  run_without_display
  expect_eq "exit status" 1 "$RUN_STATUS"
  grep -q "display" "$WORK/stderr" || fail "stderr does not mention the display: $(cat "$WORK/stderr")"
  expect_eq "Settings.zv3" "earlier.txt" "$(hand_off Settings.zv3)"
  nothing_recorded
}

# A page's program whose entry takes part in startup notification gets the
# launcher's display's startup ID once the launcher has shown its windows, so
# that the desktop brings the page to the front; a command-line run shows
# nothing and hands on the ID the launcher was started with, if any.
scenario_page_program_gets_a_startup_id_in_an_interactive_run() {
  make_study
  cat >"$WORK/recorder" <<SCRIPT
#!/bin/sh
printf '%s' "\${DESKTOP_STARTUP_ID-none}" >"$RECORDED.part" && mv "$RECORDED.part" "$RECORDED"
SCRIPT
  printf 'StartupNotify=true\n' >>"$WORK/data/applications/recorder.desktop"
  local id
  start_in "$WORK" env DESKTOP_STARTUP_ID=from-the-desktop "./$STUDY_NAME/$LAUNCHER_FILE"
  choose_file "$SETTINGS_DIR/demo.txt"
  wait_window "Subject ID" >/dev/null
  xdotool key Return
  wait_exit 0
  id=$(recorded_url)
  [ -n "$id" ] && [ "$id" != none ] && [ "$id" != from-the-desktop ] ||
    fail "the page's program got [$id] as DESKTOP_STARTUP_ID, not one of the launcher's display"

  local started_with
  for started_with in from-the-desktop ''; do
    rm "$RECORDED"
    run_without_display --through env ${started_with:+DESKTOP_STARTUP_ID=$started_with} -- demo.txt
    expect_eq "exit status of a command-line run" 0 "$RUN_STATUS"
    expect_eq "DESKTOP_STARTUP_ID in a command-line run" "${started_with:-none}" "$(recorded_url)"
  done
}

# The page's program writes messages and leaves a process that holds its
# output open long after, as a browser does. A lab script that captures a
# command-line run's messages, msg=$(study-launcher demo.txt 2>&1), gets them
# when the launcher ends, and only the launcher's; in either mode the
# launcher's output holds none of the program's.
scenario_page_program_gets_streams_of_its_own() {
  make_study
  cat >"$WORK/recorder" <<SCRIPT
#!/bin/sh
echo "the browser's own messages"
echo "the browser's own warnings" >&2
sleep 90 &
echo \$! >"$WORK/holder"
printf '%s' "\$1" >"$RECORDED.part" && mv "$RECORDED.part" "$RECORDED"
SCRIPT
  local messages holder
  RUN_STATUS=0
  messages=$(cd "$WORK" && marked env -u DISPLAY -u WAYLAND_DISPLAY timeout "$EXIT_WAIT" "./$STUDY_NAME/$LAUNCHER_FILE" demo.txt 2>&1) ||
    RUN_STATUS=$?
  expect_eq "opened" "$(page_url intro.htm)" "$(recorded_url)"
  holder=$(cat "$WORK/holder")
  HELPERS+=("$holder")
  kill -0 "$holder" 2>/dev/null ||
    fail "the captured run returned only once the page's program let go of its output"
  expect_eq "exit status of a captured command-line run" 0 "$RUN_STATUS"
  expect_eq "messages of a captured command-line run" "" "$messages"
  stop_helpers

  rm "$RECORDED"
  start_launcher
  choose_file "$SETTINGS_DIR/demo.txt"
  wait_window "Subject ID" >/dev/null
  xdotool key Return
  wait_exit 0
  expect_eq "opened by an interactive run" "$(page_url intro.htm)" "$(recorded_url)"
  HELPERS+=("$(cat "$WORK/holder")")
  expect_eq "the launcher's output in an interactive run" "" "$(cat "$WORK/stdout" "$WORK/stderr")"
}

# The files the study authors' guide gives whole, each after a line
# "<!-- file: PATH -->", laid out below the study folder as it names them.
lay_out_the_guides_files() {
  /usr/bin/python3 - "$E2E_DIR/../../docs/study-authors-guide.md" "$PROGRAM_DIR" <<'PYTHON'
import os, re, sys
guide, folder = sys.argv[1], sys.argv[2]
found = re.findall(r"^<!-- file: (\S+) -->\n```[a-z]*\n(.*?)^```$", open(guide, encoding="utf-8").read(), re.M | re.S)
assert found, "the guide gives no file whole"
for name, text in found:
    os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
    with open(os.path.join(folder, name), "w", encoding="utf-8", newline="") as file:
        file.write(text)
PYTHON
}

# What a page showed at a load, by the path into browser.js's answer.
page_shows() {  # answer, path...
  node -e 'const shown = JSON.parse(process.argv[1]);
    for (const path of process.argv.slice(2)) console.log(path.split(".").reduce((at, key) => at[key], shown));' "$@"
}

# The guide's settings file and page, copied as a study author copies them,
# in a real browser: the page shows the run's values, the identifier as text
# where it builds HTML from it, and the condition from the start page's
# query. Its tab, reloaded after a later run, says it belongs to an earlier
# run; opened before any run, the page asks for the launcher.
scenario_the_guides_page_tells_its_run_from_a_later_one_in_a_browser() {
  make_study
  lay_out_the_guides_files
  local subject='<b>S-7</b> "Zürich" & \ </script><script>x()</script>' answer first_id later_id
  printf '%s' "$subject" >"$SETTINGS_DIR/Subject.zv3"
  run_to_end pilot.txt
  expect_eq "exit status" 0 "$RUN_STATUS"
  first_id=$(run_mark | tail -n 1)
  answer=$(cd "$WORK" && node "$E2E_DIR/browser.js" "$(recorded_url)" env "$RUN_MARK" "./$STUDY_NAME/$LAUNCHER_FILE" pilot.txt)
  later_id=$(run_mark | tail -n 1)
  [ "$later_id" != "$first_id" ] || fail "the later run has the first run's identifier"
  expect_eq "the first load" "false|Welcome, $subject|1|B|pilot.txt|$first_id" "$(page_shows "$answer" \
    first.warning.shown first.greeting.text first.greeting.elements first.condition.text first.settings.text \
    first.run.text | paste -sd '|')"
  expect_eq "the tab reloaded after a later run" "true|false" \
    "$(page_shows "$answer" reloaded.warning.shown reloaded.study.shown | paste -sd '|')"
  grep -q "earlier run" <<<"$(page_shows "$answer" reloaded.warning.text)" ||
    fail "the reloaded tab says [$(page_shows "$answer" reloaded.warning.text)]"

  rm "$SETTINGS_DIR/StudyRun.js"
  answer=$(cd "$WORK" && node "$E2E_DIR/browser.js" "$(page_url exp/index.html)" true)
  expect_eq "the page opened before any run" "true|false|Start this study with the launcher." \
    "$(page_shows "$answer" first.warning.shown first.study.shown first.warning.text | paste -sd '|')"
}

# The same run in a Wayland session with no X at all: the chooser, the
# dialog and its 50-character limit, the hand-off files, and the page, whose
# program gets an activation token from the compositor (GIO passes it as
# DESKTOP_STARTUP_ID, and newer GIO as XDG_ACTIVATION_TOKEN too).
scenario_interactive_run_on_wayland() {
  make_study
  cat >"$WORK/recorder" <<SCRIPT
#!/bin/sh
printf '%s|%s' "\${DESKTOP_STARTUP_ID-}" "\${XDG_ACTIVATION_TOKEN-}" >"$WORK/tokens"
printf '%s' "\$1" >"$RECORDED.part" && mv "$RECORDED.part" "$RECORDED"
SCRIPT
  printf 'StartupNotify=true\n' >>"$WORK/data/applications/recorder.desktop"
  start_wayland_session
  local typed=S-12345678901234567890123456789012345678901234567890123 tokens startup_id token
  start_in "$WORK" exec_launcher_in_session
  choose_file_on_wayland "$SETTINGS_DIR/demo.txt"
  accessible focus "Subject ID" text
  in_session wtype -d 10 "$typed"
  expect_eq "the field" "${typed:0:50}" "$(accessible text "Subject ID" text)"
  accessible press "Subject ID" OK
  wait_exit 0
  expect_eq "Settings.zv3" demo.txt "$(hand_off Settings.zv3)"
  expect_eq "Subject.zv3" "${typed:0:50}" "$(hand_off Subject.zv3)"
  expect_study_run_matches_hand_offs
  expect_eq "opened" "$(page_url intro.htm)" "$(recorded_url)"
  IFS='|' read -r startup_id token <"$WORK/tokens" || true
  [ -n "$startup_id" ] || fail "the page's program got no activation token"
  [ -z "$token" ] || expect_eq "XDG_ACTIVATION_TOKEN" "$startup_id" "$token"
}

"scenario_$1"
