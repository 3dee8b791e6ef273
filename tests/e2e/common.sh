# What the Linux and the Windows end-to-end helpers share: the checks, and the
# clean-up of a scenario's folder ($WORK) and of a launcher left running
# ($LAUNCHER_PID) or of a helper serving it ($HELPER_PID). Sourced once both
# are set.

cleanup() {
  [ -n "$LAUNCHER_PID" ] && kill "$LAUNCHER_PID" 2>/dev/null || true
  [ -n "${HELPER_PID-}" ] && kill "$HELPER_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

expect_eq() {  # what, expected, actual
  [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
}
