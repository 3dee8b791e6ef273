#!/usr/bin/env bash
# Runs a command where 32-bit x86 programs run, Wine's 32-bit loader among
# them. Where the kernel refuses 32-bit code, the command runs in a user
# namespace of its own whose binfmt_misc (one per namespace since Linux 6.7)
# hands them to qemu-i386, so nothing changes outside it. Xvfb, the Wine
# server and every Wine process of one run belong inside the one command.
# Usage: with-32-bit.sh COMMAND [ARGUMENT...]
#        with-32-bit.sh --check   says how 32-bit programs run here, or why they cannot
# with WINELOADER naming Wine's 32-bit loader, as the 32-bit build found it
# (its WINE_LOADER).
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: with-32-bit.sh COMMAND [ARGUMENT...] | --check" >&2; exit 2; }
probe=("${WINELOADER:?Wine\'s 32-bit loader}" --version)
. "$(dirname "$0")/../../scripts/lib.sh"
cache=$study_launcher_cache/qemu-user
emulator=usr/bin/qemu-i386
# The programs the emulator's own package registers it for.
programs=usr/share/qemu/binfmt.d/qemu-i386.conf

# qemu-user from the backports suite of the Debian archive this machine
# already uses. Its qemu-i386 is static: it runs from where it is unpacked.
fetch_qemu() {
  local codename uri
  codename=$(debian_codename)
  [ -n "$codename" ] || fail "/etc/os-release names no Debian release to take qemu-user from"
  mkdir -p "$(dirname "$cache")"
  work=$(mktemp -d "$cache.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  local own_sources=(-qq -o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/none"
    -o "APT::Architectures=$(dpkg --print-architecture)" -o Acquire::Languages=none)
  uri=$(machine_debian_archive)
  [ -n "$uri" ] || fail "no apt source of this machine serves $codename"
  echo "deb $uri $codename-backports main" >"$work/sources.list"
  (apt_get_apart "$work" "${own_sources[@]}" update &&
    cd "$work" && apt_get_apart "$work" "${own_sources[@]}" download qemu-user) >&2 ||
    fail "could not fetch qemu-user from $codename-backports at $uri"
  mkdir "$work/root"
  dpkg-deb --fsys-tarfile "$work"/qemu-user_*.deb | tar -x -C "$work/root" "./$emulator" "./$programs"
  rm -rf "$cache"
  mv "$work/root" "$cache"
  rm -rf "$work"
  trap - EXIT
}

# Where the kernel runs 32-bit code itself, the command runs as it is.
if "${probe[@]}" >/dev/null 2>&1; then
  [ "$1" != --check ] || { echo "natively"; exit 0; }
  exec "$@"
fi
[ "$1" != --check ] || [ -x "${probe[0]}" ] || fail "${probe[0]}, Wine's 32-bit loader (package wine32:i386), is missing"

[ -x "$cache/$emulator" ] && [ -f "$cache/$programs" ] || fetch_qemu
# qemu 7 places Wine's fixed-address reservations elsewhere and crashes.
version=$("$cache/$emulator" --version | sed -n 's/^qemu-i386 version \([0-9.]*\).*/\1/p')
[ "${version%%.*}" -ge 8 ] 2>/dev/null || fail "$cache/$emulator is qemu ${version:-of unknown version}; Wine needs 8 or later"
[[ $cache != *:* ]] || fail "binfmt_misc cannot take the colon in $cache"
# The F flag opens the emulator at registration, whatever the programs see later.
registration=$(sed "s|:[^:]*:[^:]*\$|:$cache/$emulator:F|" "$cache/$programs")

inside='
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || {
    echo "with-32-bit.sh: Linux $(uname -r) gives a user namespace no binfmt_misc of its own (6.7 and later do)" >&2
    exit 1
  }
  echo "$1" >/proc/sys/fs/binfmt_misc/register
  shift
  exec "$@"'
in_namespace=(unshare --user --map-root-user --mount bash -c "$inside" bash "$registration")
if [ "$1" == --check ]; then
  "${in_namespace[@]}" "${probe[@]}" >/dev/null || fail "32-bit programs run neither natively nor under qemu-i386 $version"
  echo "under emulation (qemu-i386 $version, in a user namespace of its own)"
  exit 0
fi
exec "${in_namespace[@]}" "$@"
