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
# under emulation, with Xvfb and the Wine server inside the same namespace.
# Where neither works, the 32-bit program is only read, not run. The build
# says where Wine's 32-bit loader is.
cmake --preset windows -DBUILD_TESTING=ON >/dev/null
in_32_bit=(env "WINELOADER=$(cmake -N -L build-windows | sed -n 's/^WINE_LOADER:FILEPATH=//p')"
  tests/windows/with-32-bit.sh)
if how=$("${in_32_bit[@]}" --check 2>&1); then
  runs_32_bit=ON
  echo "The Windows suites run against the 64-bit and the 32-bit program; 32-bit programs run $how."
else
  runs_32_bit=OFF
  in_32_bit=()
  echo "The Windows suites run against the 64-bit program only; the 32-bit program's resources and imports" \
    "are checked without running it: $how"
fi

if step "the 64-bit Windows build" sh -c 'cmake --preset windows-x64 -DBUILD_TESTING=ON &&
    cmake --build --preset windows-x64 -j"$(nproc)"'; then
  suite "the 64-bit Windows suite" build-windows-x64 tests/with-display.sh ctest --preset windows-x64 -j2
fi
# Building the 32-bit program's tests makes their Wine prefix, so it builds
# where they run.
if step "the 32-bit Windows build" "${in_32_bit[@]}" sh -c \
    "cmake --preset windows -DBUILD_TESTING=ON -DSTUDY_LAUNCHER_WINDOWS_SUITES_UNDER_WINE=$runs_32_bit &&
    cmake --build --preset windows -j\"\$(nproc)\""; then
  suite "the 32-bit Windows suite" build-windows "${in_32_bit[@]}" tests/with-display.sh ctest --preset windows -j2
fi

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
