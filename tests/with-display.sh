#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb), which ends with it. The
# server picks its display number itself (-displayfd): the first whose lock
# file and sockets are free, the abstract socket included. That socket is one
# for the whole machine, whatever /tmp a mount namespace sees, so a number
# picked by looking at /tmp may belong to another namespace's server.
# Usage: with-display.sh COMMAND [ARGUMENT...]
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: with-display.sh COMMAND [ARGUMENT...]" >&2; exit 2; }
log=$(mktemp)
# The tests come and go one after another; a server that reset itself each
# time its last client left would refuse whichever came in during the reset.
coproc xvfb { exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -noreset -nolisten tcp 2>"$log"; }
server=$xvfb_PID
stop_server() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -f "$log"
}
trap stop_server EXIT
# Xvfb writes the number once it takes connections.
read -r number <&"${xvfb[0]}" || { echo "with-display.sh: Xvfb did not start: $(cat "$log")" >&2; exit 1; }
status=0
DISPLAY=:$number "$@" || status=$?
exit "$status"
