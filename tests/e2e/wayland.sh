# A Wayland session of the scenario's own, for the Linux scenarios: sway on
# its headless backend (drawing in memory, no screen, no X), a session bus,
# and on it the accessibility bus through which accessible.py reads and works
# the windows, which no X tool reaches; wtype types into them. sway refuses to
# run as root, so a root runner runs the session, the launcher and the tools
# as an account of the tests' own, made once, which then owns $WORK.

WAYLAND_ACCOUNT=study-launcher-e2e
IN_SESSION=()  # the command prefix that runs as the session's account
SESSION_MARK="E2E_WAYLAND_SESSION=$WORK"

# Starts the session and points the toolkit at it alone.
start_wayland_session() {
  cp "$E2E_DIR/accessible.py" "$WORK/accessible.py"
  mkdir -m 700 "$WORK/runtime"
  # The accessibility bus is started on the session bus's demand.
  mkdir -p "$WORK/system-data/dbus-1/services"
  ln -s /usr/share/dbus-1/services/org.a11y.Bus.service "$WORK/system-data/dbus-1/services/"
  printf 'xwayland disable\noutput HEADLESS-1 resolution 1280x1024\n' >"$WORK/sway.conf"
  if [ "$(id -u)" -eq 0 ]; then
    id "$WAYLAND_ACCOUNT" >/dev/null 2>&1 ||
      useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
        "$WAYLAND_ACCOUNT" 2>/dev/null || id "$WAYLAND_ACCOUNT" >/dev/null  # or another run made it meanwhile
    chown -R "$WAYLAND_ACCOUNT:$WAYLAND_ACCOUNT" "$WORK"
    IN_SESSION=(setpriv --reuid="$WAYLAND_ACCOUNT" --regid="$WAYLAND_ACCOUNT" --clear-groups)
  fi
  at_cleanup end_wayland_session
  unset DISPLAY NO_AT_BRIDGE
  export XDG_RUNTIME_DIR="$WORK/runtime" GDK_BACKEND=wayland

  env "$SESSION_MARK" "${IN_SESSION[@]}" dbus-daemon --session --nofork --print-address=3 \
    3>"$WORK/bus-address" 2>"$WORK/bus.log" &
  HELPERS+=("$!")
  wait_until 10 test -s "$WORK/bus-address" || fail "no session bus: $(cat "$WORK/bus.log")"
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/bus-address")
  export DBUS_SESSION_BUS_ADDRESS

  env "$SESSION_MARK" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${IN_SESSION[@]}" sway -c "$WORK/sway.conf" >"$WORK/sway.log" 2>&1 &
  HELPERS+=("$!")
  wait_until 10 compgen -G "$WORK/runtime/wayland-[0-9]" >/dev/null || fail "sway did not start: $(cat "$WORK/sway.log")"
  WAYLAND_DISPLAY=$(basename "$(compgen -G "$WORK/runtime/wayland-[0-9]")")
  export WAYLAND_DISPLAY

  # The headless seat has no keyboard, and without one no window ever has the
  # keyboard focus: a virtual keyboard that stays for the session is one.
  env "$SESSION_MARK" "${IN_SESSION[@]}" wtype -s 3600000 &
  HELPERS+=("$!")
}

# What the session started besides its helpers (the accessibility bus and
# registry) ends with them.
session_processes() { grep -lsxzF "$SESSION_MARK" /proc/[0-9]*/environ | cut -d/ -f3; }
session_ended() { [ -z "$(session_processes)" ]; }
end_wayland_session() {
  wait_until 5 session_ended || session_processes | xargs -r kill 2>/dev/null
  wait_until 5 session_ended || echo "FAIL: the Wayland session outlived the scenario" >&2
}

in_session() { "${IN_SESSION[@]}" "$@"; }

# Becomes the launcher, as the session's account, from the working folder.
exec_launcher_in_session() { exec "${IN_SESSION[@]}" "./$STUDY_NAME/$LAUNCHER_FILE" "$@"; }

accessible() { in_session /usr/bin/python3 "$WORK/accessible.py" "$@"; }

# Picks a file in the open file chooser: its location field takes the path;
# Open is pressed, as Return typed through wtype may not reach GTK.
choose_file_on_wayland() {
  accessible wait "Select Settings File"
  in_session wtype -M ctrl l -m ctrl
  sleep 0.3
  in_session wtype -d 10 "$1"
  sleep 0.3
  expect_eq "the chooser's location field" "$1" "$(accessible text "Select Settings File" text)"
  accessible press "Select Settings File" Open
}
