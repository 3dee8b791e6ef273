#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, the windowed ones on
# an X server of each suite's own: the Linux program, the 64-bit and the
# 32-bit Windows programs, cross-built with mingw-w64 and run under Wine, and
# the downloads. Every step runs to its end whatever failed before it; the
# command fails at the end, naming each step and each test that failed.
#
# The suites mostly wait, on windows and on Wine, and each has its own X
# server, Wine prefix and Wine server, so they run beside one another and
# beside the builds. The 32-bit build and suite, the longest by far where
# the programs run under emulation, go first and at once; the Linux build
# and suite beside them; the 64-bit build, and later the downloads, at a
# lower priority, as nothing waits on them. What runs in the background is
# shown whole once it ends.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows

jobs=$(mktemp -d)
trap 'rm -rf "$jobs"' EXIT
failed=$jobs/failed
: >"$failed"

# Runs a step; one that fails is named at the end.
step() {  # name, command...
  local name=$1
  shift
  echo "== $name"
  "$@" && return 0
  echo "$name" >>"$failed"
  return 1
}
# Runs a suite's ctest (the command that runs it, ending in ctest's
# arguments) in a build folder; each test that failed is named at the end, as
# CTest's JUnit report has it, and within a test that runs a whole GoogleTest
# program, each failed case.
suite() {  # name, build folder, command...
  local name=$1 report=$PWD/$2/ctest-results.xml gtest_reports=$2/gtest-results test
  shift 2
  echo "== $name"
  rm -rf "$report" "$gtest_reports"
  "$@" --output-junit "$report" && return 0
  echo "$name" >>"$failed"
  while read -r test; do echo "$name: $test"; done < <(tests/failed_tests.py "$report" "$gtest_reports") >>"$failed"
}

# Work that no other step waits on gives way to what runs beside it.
computing=(nice -n 10)

# Runs a command in the background, its output kept until finish shows it.
declare -A started
start() {  # name, command...
  local name=$1
  shift
  "$@" >"$jobs/$name.log" 2>&1 &
  started[$name]=$!
}
# A shell starts what runs in the background deaf to the terminal's Ctrl-C:
# interrupted, the command ends it.
end_tree() {  # process
  local child
  for child in $(ps -o pid= --ppid "$1"); do end_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
end_jobs() {
  local job
  for job in "${started[@]}"; do end_tree "$job"; done
  exit 130
}
trap end_jobs INT TERM
# Waits for what start ran, shows its output, and returns its status.
finish() {  # name
  local status=0
  wait "${started[$1]}" || status=$?
  cat "$jobs/$1.log"
  return "$status"
}

# Wine's 64-bit loader runs 64-bit programs wherever Wine runs. Some machines
# refuse all 32-bit code ("Exec format error"): there Wine's 32-bit loader runs
# under emulation, with Xvfb and the Wine server inside the same namespace,
# and so does the build, as building the tests makes their Wine prefix. Where
# neither works, the 32-bit program is only read, not run. Says whether the
# suite can run; in_32_bit is what it runs in.
in_32_bit=()
windows_build() {  # 64-bit or 32-bit, preset, build folder[, command the build runs under...]
  local size=$1 preset=$2 build=$3 under=("${@:4}") under_wine=() how
  [ "$size" == 64-bit ] || under_wine=(-DSTUDY_LAUNCHER_WINDOWS_SUITES_UNDER_WINE=ON)
  step "the $size Windows build" cmake --preset "$preset" -DBUILD_TESTING=ON "${under_wine[@]}" || return 1
  if [ "$size" == 32-bit ]; then
    # Asked of the loader the build runs the tests under.
    in_32_bit=(env "WINELOADER=$(sed -n 's/^WINE_LOADER:FILEPATH=//p' "$build/CMakeCache.txt")"
      tests/windows/with-32-bit.sh)
    if how=$("${in_32_bit[@]}" --check 2>&1); then
      echo "The 32-bit Windows suite runs its programs $how."
    else
      echo "The 32-bit Windows program's resources and imports are checked without running it: $how"
      in_32_bit=()
      step "the $size Windows build" cmake --preset "$preset" -DSTUDY_LAUNCHER_WINDOWS_SUITES_UNDER_WINE=OFF ||
        return 1
    fi
  fi
  step "the $size Windows build" "${under[@]}" "${in_32_bit[@]}" cmake --build --preset "$preset" -j"$(nproc)"
}
windows_suite() {  # 64-bit or 32-bit, preset, build folder
  suite "the $1 Windows suite" "$3" "${in_32_bit[@]}" tests/with-display.sh ctest --preset "$2" -j2
}
# The 32-bit build, then its suite; the file named is touched once the build
# is over.
windows_32_bit() {  # file
  local built=0
  windows_build 32-bit windows build-windows || built=$?
  touch "$1"
  [ "$built" -ne 0 ] || windows_suite 32-bit windows build-windows
}

# The downloads pack the 32-bit program as its build left it, so they start
# once the build is over (it touches the file named), whatever became of it.
downloads() {  # the file the 32-bit build touches
  until [ -e "$1" ]; do sleep 1; done
  # The downloads a lab uses build, and each holds a ready study folder; the
  # commit packs to the same bytes from a clone elsewhere; the Linux program
  # is hardened; and the Linux download runs on the oldest system it names,
  # in a Debian 11 root.
  step "the downloads" "${computing[@]}" scripts/package.sh || return 0
  step "the downloads packed again from a clone elsewhere" "${computing[@]}" tests/download/reproducible.sh || true
  step "the Linux program's hardening" tests/download/hardening.sh || true
  step "the Linux download on Debian 11" tests/download/on-debian-11.sh || true
}

built_32=$jobs/32-bit-built
start 32-bit windows_32_bit "$built_32"
linux_built=false
step "the Linux build" scripts/build.sh -DBUILD_TESTING=ON && linux_built=true
start 64-bit-build windows_build 64-bit windows-x64 build-windows-x64 "${computing[@]}"
if "$linux_built"; then
  suite "the Linux suite" build tests/with-display.sh ctest --preset linux -j2
fi
start downloads downloads "$built_32"
if finish 64-bit-build; then
  windows_suite 64-bit windows-x64 build-windows-x64
fi
finish 32-bit || true
finish downloads || true

if [ -s "$failed" ]; then
  echo "FAILED:" >&2
  sed 's/^/  /' "$failed" >&2
  exit 1
fi
echo "Every test passed."
