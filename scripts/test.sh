#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, the windowed ones under
# Xvfb: the Linux program, then the 64-bit and the 32-bit Windows programs,
# cross-built with mingw-w64 and run under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
scripts/build.sh -DBUILD_TESTING=ON
# The tests come and go one after another; a server that reset itself each
# time its last client left would refuse whichever came in during the reset.
screen=(-s "-screen 0 1280x1024x24 -noreset")
xvfb-run -a "${screen[@]}" ctest --preset linux -j2

# Wine's 64-bit loader runs 64-bit programs wherever Wine runs. Some machines
# refuse all 32-bit code ("Exec format error"): there Wine's 32-bit loader runs
# under emulation, with Xvfb and the Wine server inside the same namespace.
# Where neither works, the 32-bit program is only read, not run.
in_32_bit=(tests/windows/with-32-bit.sh)
if how=$("${in_32_bit[@]}" --check 2>&1); then
  runs_32_bit=ON
  echo "The Windows suites run against the 64-bit and the 32-bit program; 32-bit programs run $how."
else
  runs_32_bit=OFF
  in_32_bit=()
  echo "The Windows suites run against the 64-bit program only; the 32-bit program's resources and imports" \
    "are checked without running it: $how"
fi

cmake --preset windows-x64 -DBUILD_TESTING=ON
cmake --build --preset windows-x64 -j"$(nproc)"
cmake --preset windows -DBUILD_TESTING=ON -DSTUDY_LAUNCHER_WINDOWS_SUITES_UNDER_WINE=$runs_32_bit

# The Wine servers the suites leave up for each other end with the run.
stop_wine() {
  WINEPREFIX="$PWD/build-windows-x64/wine-prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  WINEPREFIX="$PWD/build-windows/wine-prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap stop_wine EXIT
# Now and then Wine fails to start a program at all: it ends at once and
# prints nothing, not even GoogleTest's first line. So a test under Wine that
# fails runs once more, and fails the suite only if it fails again.
xvfb-run -a "${screen[@]}" ctest --preset windows-x64 -j2 --repeat until-pass:2
# Building the 32-bit program's tests makes their Wine prefix, so it builds
# where they run.
"${in_32_bit[@]}" bash -c 'cmake --build --preset windows -j"$(nproc)" && xvfb-run -a "$@" ctest --preset windows -j2 --repeat until-pass:2' \
  bash "${screen[@]}"

# The downloads a lab uses build, and each holds a ready study folder; the
# commit packs to the same bytes from a clone elsewhere; the Linux program is
# hardened; and the Linux download runs on the oldest system it names, in a
# Debian 11 root.
scripts/package.sh
tests/download/reproducible.sh
tests/download/hardening.sh
tests/download/on-debian-11.sh
