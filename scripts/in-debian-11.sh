#!/usr/bin/env bash
# Runs a command in a minimal Debian 11 root, the oldest system the Linux
# download supports: "build" holds GCC 10, CMake 3.18 and GTK 3's headers,
# "run" holds GTK 3, Xvfb and what the download's test drives it with. Each
# root is made once with debootstrap from the Debian archive this machine
# already uses and kept in ~/.cache/study-launcher/. The repository is seen
# inside at its own path, and the command starts there; in the build root it
# runs as the repository's owner, so that what it builds stays theirs.
# Usage: in-debian-11.sh build|run COMMAND [ARGUMENT...]
set -euo pipefail
# What the script makes as root (the root's files, its marker, the folders on
# the way to the repository) is read by the account that packs, whatever its
# umask; sudo keeps the caller's.
umask 022

[ $# -gt 1 ] && [[ $1 == @(build|run) ]] || { echo "usage: in-debian-11.sh build|run COMMAND [ARGUMENT...]" >&2; exit 2; }
kind=$1
shift
repo=$(cd "$(dirname "$0")/.." && pwd -P)
. "$repo/scripts/lib.sh"
cache=$study_launcher_cache
root=$cache/debian-11-$kind
suite=bullseye

# Each root holds these and what they depend on, nothing they only recommend.
case $kind in
  build) packages=(g++ make cmake pkg-config libgtk-3-dev) ;;
  # A desktop's file types, so that a page finds its program; bash, python3
  # and xdotool for the end-to-end helpers.
  run) packages=(libgtk-3-0 shared-mime-info xvfb xdotool python3-minimal) ;;
esac

# The mirror this machine's apt uses for its own release serves Debian 11 as
# long as Debian does; after that, the archive does.
debian_mirror() {
  local uri
  uri=$(machine_debian_archive)
  for uri in ${uri:+"$uri"} http://deb.debian.org/debian http://archive.debian.org/debian; do
    wget -q --spider "$uri/dists/$suite/Release" && { echo "$uri"; return; }
  done
  fail "no Debian mirror serves $suite"
}

# In a mount namespace of its own, so that nothing mounted for the root
# outlives the command: the kernel's /proc, the machine's devices, an empty
# /tmp, and the repository.
enter() {  # root, user:group, command...
  local root=$1 user=$2
  shift 2
  "${as_root[@]}" unshare --mount --propagation private -- bash -c '
    set -e
    root=$1 repo=$2 user=$3
    shift 3
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    mkdir -p "$root$repo"
    # The folders on the way as the machine has them, so that the account
    # reaches the repository, also in a root an earlier run left them closed in.
    dir=$repo
    while dir=$(dirname "$dir") && [ "$dir" != / ]; do chmod --reference="$dir" "$root$dir"; done
    mount --bind "$repo" "$root$repo"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    exec chroot --userspec="$user" "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp \
      LANG=C.UTF-8 TERM="${TERM:-dumb}" bash -c "cd \"\$0\" && exec \"\$@\"" "$repo" "$@"' \
    bash "$root" "$repo" "$user" "$@"
}

# Made beside its final place and moved there once complete, so that an
# interrupted run leaves no half-made root behind.
make_root() {
  local mirror new=$root.new
  mirror=$(debian_mirror)
  [ ! -d "$new" ] || "${as_root[@]}" rm -rf --one-file-system "$new"
  echo "Making a Debian 11 root ($kind) from $mirror in $root, once" >&2
  "${as_root[@]}" debootstrap --variant=minbase "$suite" "$new" "$mirror" >&2 ||
    fail "debootstrap of $suite from $mirror failed"
  enter "$new" 0:0 sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "$@" && apt-get clean' sh "${packages[@]}" >&2 ||
    fail "could not install ${packages[*]} in the Debian 11 root"
  printf '%s\n' "${packages[@]}" | "${as_root[@]}" tee "$new/.study-launcher-packages" >/dev/null
  [ ! -d "$root" ] || "${as_root[@]}" rm -rf --one-file-system "$root"
  "${as_root[@]}" mv "$new" "$root"
}

# A root made for another list of packages is made anew, by one run at a
# time and not while another uses it.
mkdir -p "$cache"
# Opened for reading, so that an account that shares another's roots may
# take the lock too.
[ -e "$root.lock" ] || : >"$root.lock"
exec {lock}<"$root.lock"
flock "$lock"
[ "$(cat "$root/.study-launcher-packages" 2>/dev/null)" == "$(printf '%s\n' "${packages[@]}")" ] || make_root
flock -s "$lock"

if [ "$kind" == build ]; then
  enter "$root" "$(stat -c %u:%g "$repo")" "$@"
else
  enter "$root" 0:0 "$@"
fi
