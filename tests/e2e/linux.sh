# The Linux side of the end-to-end runs: the built launcher under Xvfb, on a
# desktop of the scenario's own (a temporary HOME and XDG folders) whose
# default HTML handler is a recorder. See lib.sh for what a driver provides.

LAUNCHER_BUILT=${LAUNCHER_BINARY:?the built study-launcher}
STUDY_NAME="lab study"  # a space, which a file URI must escape
LAUNCHER_FILE=study-launcher
LINE_END=$'\n'
CHARSET=UTF-8
NAME_FIELD_KEYS=ctrl+l  # GTK's chooser takes a typed path in its location field
TYPABLE_LETTERS=(ü ä ö é)

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Only folders of the scenario's own say which programs the desktop has, so
# that none installed on the machine takes part. Of the system's shared data
# the programs need what names no program: the MIME database (GLib finds it
# as XDG_DATA_DIRS/mime), the settings schemas the file chooser requires, and
# icons.
make_desktop() {
  mkdir -p "$WORK/home" "$WORK/config" "$WORK/data/applications" "$WORK/system-data/glib-2.0" "$WORK/system-config"
  ln -s /usr/share/mime "$WORK/system-data/mime"
  ln -s /usr/share/glib-2.0/schemas "$WORK/system-data/glib-2.0/schemas"
  ln -s /usr/share/icons "$WORK/system-data/icons"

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
  export XDG_DATA_DIRS="$WORK/system-data" XDG_CONFIG_DIRS="$WORK/system-config"
  export XDG_CACHE_HOME="$WORK/home/.cache"
  # Keep the toolkit from looking for desktop services a test machine lacks.
  export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
}

# Started by a relative path, as someone in a terminal would.
# The letters a scenario types are on keys of their own before the launcher
# starts, so that its windows know them when xdotool presses them.
exec_launcher() {
  [ -z "${DISPLAY:-}" ] || [ ${#TYPABLE_LETTERS[@]} -eq 0 ] ||
    /usr/bin/python3 "$E2E_DIR/keys_of_their_own.py" "${TYPABLE_LETTERS[@]}"
  exec "./$STUDY_NAME/$LAUNCHER_FILE" "$@"
}

# GTK's chooser takes the path as it is.
chooser_path() { printf '%s' "$1"; }

# Runs to the end with no display to show anything on, its exit status in
# RUN_STATUS and its output in $WORK/stdout and stderr: from the study's
# parent folder by a relative path, or from FOLDER by PATH, and through a
# command that starts the launcher in its turn (dbus-run-session --, strace).
run_without_display() {  # [--from FOLDER] [--as PATH] [--through COMMAND... --] ARGUMENT...
  local from=$WORK program="./$STUDY_NAME/$LAUNCHER_FILE" through=()
  while true; do
    case ${1-} in
      --from) from=$2; shift 2 ;;
      --as) program=$2; shift 2 ;;
      --through)
        shift
        while [ "$1" != -- ]; do through+=("$1"); shift; done
        shift ;;
      *) break ;;
    esac
  done
  RUN_STATUS=0
  (cd "$from" && marked env -u DISPLAY -u WAYLAND_DISPLAY timeout "$EXIT_WAIT" "${through[@]}" "$program" "$@") \
    >"$WORK/stdout" 2>"$WORK/stderr" || RUN_STATUS=$?
}

# A command-line run needs no display here.
run_to_end() { run_without_display "$@"; }

# Standard error holds the failure read last, as a run without a display
# writes its box: caption, then text, a line each; a text the failure names
# is the settings file's path as a run from the study's parent folder has it.
expect_failure_on_stderr() {  # what
  expect_eq "$1" "$CAPTION"$'\n'"${TEXT:-./$STUDY_NAME/ZVData/settings/$ARGUMENT}"$'\n'x "$(cat "$WORK/stderr"; printf x)"
}

# No program on this desktop shows web pages, or anything else.
remove_handlers() {
  rm "$WORK/data/applications/recorder.desktop" "$WORK/config/mimeapps.list"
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

# A program started over the session bus as NAME, and its desktop entry,
# which says so: it writes down the URL it is asked to open, and with "mute"
# never answers the request.
add_bus_recorder() {  # name [mute]
  mkdir -p "$WORK/data/dbus-1/services"
  printf '[D-BUS Service]\nName=%s\nExec=%s %s %s %s\n' "$1" "$E2E_DIR/dbus_recorder.py" "$RECORDED" "$1" "${2-}" \
    >"$WORK/data/dbus-1/services/$1.service"
  printf '[Desktop Entry]\nType=Application\nName=Bus recorder\nExec=false %%u\nDBusActivatable=true\n' \
    >"$WORK/data/applications/$1.desktop"
}

# The desktop's defaults: content type=program name ...
set_defaults() {
  printf '[Default Applications]\n' >"$WORK/config/mimeapps.list"
  local default
  for default in "$@"; do printf '%s.desktop\n' "$default" >>"$WORK/config/mimeapps.list"; done
}
