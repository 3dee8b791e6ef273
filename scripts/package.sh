#!/usr/bin/env bash
# Makes the downloads a lab uses, into dist/: the Windows study folder as a
# .zip (the 32-bit program, which runs on every Windows) and the Linux one as a
# .tar.gz, each named with the version, and checks what each holds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
cmake --build build-release -j"$(nproc)"
cmake --preset windows
cmake --build --preset windows -j"$(nproc)"

mkdir -p dist
(cd build-release && cpack -B "$PWD/../dist")
(cd build-windows && cpack -B "$PWD/../dist")
rm -rf dist/_CPack_Packages

version=$(sed -n 's/^project(study_launcher VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
check() {  # archive, program
  local archive=$1 folder entries entry
  folder=$(basename "$archive" | sed 's/\.zip$//; s/\.tar\.gz$//')
  entries=$(cmake -E tar tf "$archive")
  for entry in "$2" READ-ME-FIRST.txt ZVData/intro.htm ZVData/settings/demo.txt; do
    grep -qx "$folder/$entry" <<<"$entries" || { echo "$archive lacks $folder/$entry" >&2; exit 1; }
  done
  echo "$archive: a study folder with $2, the demo study and READ-ME-FIRST.txt"
}
check "dist/study-launcher-$version-windows.zip" study-launcher.exe
check "dist/study-launcher-$version-linux-$(uname -m).tar.gz" study-launcher
