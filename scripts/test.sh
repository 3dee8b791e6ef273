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
xvfb-run -a "${screen[@]}" ctest --test-dir build --output-on-failure -j2

# Wine's 64-bit loader runs 64-bit programs wherever Wine runs. Some machines
# refuse all 32-bit code ("Exec format error"), and there Wine's 32-bit loader
# cannot start: the 32-bit program is then only read, not run.
if probe=$(/usr/lib/wine/wine --version 2>&1); then
  runs_32_bit=ON
  echo "This machine runs 32-bit programs: the Windows suites run against the 64-bit and the 32-bit program."
else
  runs_32_bit=OFF
  echo "This machine cannot run 32-bit programs (${probe:-/usr/lib/wine/wine failed}): the Windows suites run" \
    "against the 64-bit program only; the 32-bit program's resources and imports are checked without running it."
fi

cmake --preset windows-x64 -DBUILD_TESTING=ON
cmake --build --preset windows-x64 -j"$(nproc)"
cmake --preset windows -DBUILD_TESTING=ON -DWINDOWS_SUITES_UNDER_WINE=$runs_32_bit
cmake --build --preset windows -j"$(nproc)"

# The Wine servers the suites leave up for each other end with the run.
stop_wine() {
  WINEPREFIX="$PWD/build-windows-x64/wine-prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  WINEPREFIX="$PWD/build-windows/wine-prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap stop_wine EXIT
xvfb-run -a "${screen[@]}" ctest --preset windows-x64 -j2
xvfb-run -a "${screen[@]}" ctest --preset windows -j2

# The downloads a lab uses build, and each holds a ready study folder.
scripts/package.sh
