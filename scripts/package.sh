#!/usr/bin/env bash
# Makes the downloads a lab uses, into dist/: the Windows study folder as a
# .zip (the 32-bit program, which runs on every Windows) and the Linux one as a
# .tar.gz, each named by CPack with the version, and SHA256SUMS beside them.
# One commit gives the same bytes wherever and whenever it is packed: every
# time in them is the commit's (SOURCE_DATE_EPOCH), and nothing of the
# building account, its umask or its folders gets in.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
rm -rf dist
mkdir dist
cpack_output=$(mktemp)
trap 'rm -f "$cpack_output"' EXIT

# The Linux program is built in a Debian 11 root with its GCC 10 and CMake
# 3.18, so that it runs where that release's glibc and GTK are, or later ones
# (Ubuntu 20.04 among them), not only where this machine's are. Its first run
# makes the root, which takes minutes. The root's command starts with an
# environment of its own.
scripts/in-debian-11.sh build env SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" sh -c '
  cmake -S . -B build-debian-11 -DCMAKE_BUILD_TYPE=Release &&
  cmake --build build-debian-11 -j"$(nproc)" && cd build-debian-11 && cpack -B "$PWD/../dist"' | tee "$cpack_output"

cmake --preset windows
cmake --build --preset windows -j"$(nproc)"
(cd build-windows && cpack -B "$PWD/../dist") | tee -a "$cpack_output"
rm -rf dist/_CPack_Packages

# The downloads' names are CPack's, as it reports each one made.
mapfile -t downloads < <(sed -n 's|^CPack: - package: .*/\([^/]*\) generated\.$|\1|p' "$cpack_output")
[ ${#downloads[@]} -eq 2 ] || { echo "package.sh: CPack reported ${#downloads[@]} downloads, not 2" >&2; exit 1; }

# CPack gives every entry the commit's time and the gzip header none, but
# puts the entries in the order the file system lists them and, in the
# .tar.gz, the building account as owner, by number and name. So each
# archive is packed again from its files: in name order, owner and group 0
# without names, the commit's time, and the modes a download gives.
repack() {  # download
  local archive=$PWD/dist/$1 tree folder
  tree=$(mktemp -d)
  (cd "$tree" && cmake -E tar xf "$archive")
  folder=$(ls "$tree")
  chmod -R u=rwX,go=rX "$tree/$folder"
  find "$tree/$folder" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  rm "$archive"
  case $archive in
    *.tar.gz)
      LC_ALL=C tar -C "$tree" --create --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" \
        --owner=0 --group=0 --numeric-owner "$folder" | gzip -9n >"$archive" ;;
    # A zip holds local times, here the commit's in UTC, and with -X no owner.
    *.zip)
      (cd "$tree" && find "$folder" | LC_ALL=C sort | TZ=UTC zip -q -X -9 -@ "$archive") ;;
  esac
  rm -rf "$tree"
}

# Each a study folder of its own, with the program, the demo and the text.
check() {  # download, program
  local entries folder entry
  entries=$(cmake -E tar tf "dist/$1")
  folder=$(cut -d/ -f1 <<<"$entries" | sort -u)
  [ "$(wc -l <<<"$folder")" -eq 1 ] || { echo "$1 holds more than one folder: $folder" >&2; exit 1; }
  for entry in "$2" READ-ME-FIRST.txt ZVData/intro.htm ZVData/settings/demo.txt; do
    grep -qx "$folder/$entry" <<<"$entries" || { echo "$1 lacks $folder/$entry" >&2; exit 1; }
  done
  echo "dist/$1: the study folder $folder with $2, the demo study and READ-ME-FIRST.txt"
}

# The Windows program goes out as built, so that what the Windows tests read
# back out of the build (tests/windows/program_check.cpp) holds for it too.
as_built() {  # download, program in it, the built program
  local archive=$PWD/dist/$1 tree
  tree=$(mktemp -d)
  (cd "$tree" && cmake -E tar xf "$archive")
  cmp -s "$tree"/*/"$2" "$3" || { echo "$1 holds another $2 than $3" >&2; exit 1; }
  rm -rf "$tree"
}

for download in "${downloads[@]}"; do
  repack "$download"
  case $download in
    *.zip)
      check "$download" study-launcher.exe
      as_built "$download" study-launcher.exe build-windows/study-launcher.exe ;;
    *) check "$download" study-launcher ;;
  esac
done
(cd dist && sha256sum "${downloads[@]}" >SHA256SUMS)
cat dist/SHA256SUMS
