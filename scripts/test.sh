#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, the windowed ones on
# an X server of each suite's own: the Linux program, then the 64-bit and the
# 32-bit Windows programs, cross-built with mingw-w64 and run under Wine, then
# the downloads. Every step runs to its end whatever failed before it; the
# command fails at the end, naming each step and each test that failed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows

failed=()
# Runs a step; one that fails is named at the end.
step() {  # name, command...
  local name=$1
  shift
  echo "== $name"
  "$@" && return 0
  failed+=("$name")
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
  failed+=("$name")
  while read -r test; do failed+=("$name: $test"); done < <(tests/failed_tests.py "$report" "$gtest_reports")
}

if step "the Linux build" scripts/build.sh -DBUILD_TESTING=ON; then
  suite "the Linux suite" build tests/with-display.sh ctest --preset linux -j2
fi

# Wine's 64-bit loader runs 64-bit programs wherever Wine runs. Some machines
# refuse all 32-bit code ("Exec format error"): there Wine's 32-bit loader runs
# under emulation, with Xvfb and the Wine server inside the same namespace,
# and so does the build, as building the tests makes their Wine prefix. Where
# neither works, the 32-bit program is only read, not run.
windows() {  # 64-bit or 32-bit, preset, build folder
  local size=$1 preset=$2 build=$3 under_wine=() in_32_bit=() how
  [ "$size" == 64-bit ] || under_wine=(-DSTUDY_LAUNCHER_WINDOWS_SUITES_UNDER_WINE=ON)
  step "the $size Windows build" cmake --preset "$preset" -DBUILD_TESTING=ON "${under_wine[@]}" || return 0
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
        return 0
    fi
  fi
  step "the $size Windows build" "${in_32_bit[@]}" cmake --build --preset "$preset" -j"$(nproc)" || return 0
  suite "the $size Windows suite" "$build" "${in_32_bit[@]}" tests/with-display.sh ctest --preset "$preset" -j2
}
windows 64-bit windows-x64 build-windows-x64
windows 32-bit windows build-windows

# The downloads a lab uses build, and each holds a ready study folder; the
# commit packs to the same bytes from a clone elsewhere; the Linux program is
# hardened; and the Linux download runs on the oldest system it names, in a
# Debian 11 root.
if step "the downloads" scripts/package.sh; then
  step "the downloads packed again from a clone elsewhere" tests/download/reproducible.sh || true
  step "the Linux program's hardening" tests/download/hardening.sh || true
  step "the Linux download on Debian 11" tests/download/on-debian-11.sh || true
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "Every test passed."
