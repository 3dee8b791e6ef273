#!/usr/bin/env bash
# Makes the downloads a lab uses, into dist/: the Windows study folder as a
# .zip (the 32-bit program, which runs on every Windows) and the Linux one as a
# .tar.gz, each named with the version, and checks what each holds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
mkdir -p dist

# The Linux program is built in a Debian 11 root with its GCC 10 and CMake
# 3.18, so that it runs where that release's glibc and GTK are, or later ones
# (Ubuntu 20.04 among them), not only where this machine's are. Its first run
# makes the root, which takes minutes.
scripts/in-debian-11.sh build sh -c 'cmake -S . -B build-debian-11 -DCMAKE_BUILD_TYPE=Release &&
  cmake --build build-debian-11 -j"$(nproc)" && cd build-debian-11 && cpack -B "$PWD/../dist"'

cmake --preset windows
cmake --build --preset windows -j"$(nproc)"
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
