#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when missing;
# with the argument windows, also what building and testing the Windows programs
# need; with bench, what the benchmarks need; with package, only what packing
# the downloads needs.
set -euo pipefail

# Packing builds the Linux program in a Debian 11 root of its own and
# cross-builds the Windows one: no test tool, no Wine.
if [ "${1:-}" == package ]; then
  packages=(
    cmake make g++ g++-mingw-w64-i686-posix  # the Windows program, and the tools built to build it
    zip                                      # packs the Windows download with the commit's times
    debootstrap wget ca-certificates         # the Debian 11 root, from a mirror that serves it
  )
else
packages=(
  build-essential cmake pkg-config libgtk-3-dev  # the program
  libgtest-dev                                   # unit tests
  clang libclang-rt-14-dev                       # the lookup fuzzer
  xvfb xdotool x11-apps netpbm                   # real windows under test, screenshots
  shared-mime-info fonts-dejavu-core             # what a desktop has: file types, a font
  dbus-daemon python3-gi gir1.2-glib-2.0         # a handler the session bus starts
  python3-xlib                                   # clicks a window's close box
  libglib2.0-bin                                 # gio open, which the desktop tests compare with
  nodejs                                         # runs the pages' script hand-off file
  chromium chromium-driver                       # a real browser, driven over WebDriver, for the guide's page
  strace                                         # fails the launcher's calls one by one
  acl attr                                       # a lab's ACL and attributes on a hand-off file
  sway wtype at-spi2-core gir1.2-atspi-2.0       # a headless Wayland session, its keys and windows
  debootstrap                                    # the Debian 11 roots the Linux download is built and run in
)
fi

# The Windows programs: cross compilers, GoogleTest's sources to build for
# Windows, and Wine to run them in both sizes.
if [ "${1:-}" == windows ]; then
  packages+=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest wine wine64 wine32:i386)
  packages+=(locales)  # the system code pages and user formats the Windows tests model
  packages+=(zip)      # packs the Windows download with the commit's times
  packages+=(sudo)     # packs as another account, as a lab's IT person does
fi

# What the benchmarks compare against, and the tools that measure and plot.
if [ "${1:-}" == bench ]; then
  packages+=(grep sed zenity xdg-utils file time valgrind gnuplot-nox python3)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
. "$(dirname "$0")/lib.sh"
if [ ${#missing[@]} -gt 0 ]; then
  # The 32-bit Windows program runs under Wine's 32-bit loader, an i386 package.
  if [ "${1:-}" == windows ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  "${as_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Wine gives Windows programs the code page of the Unix locale they start in:
# 1252 (Western), 1250 (Polish formats), 932 (Japanese), 65001 (Hindi).
if [ "${1:-}" == windows ]; then
  for locale in en_US pl_PL ja_JP hi_IN; do
    locale -a 2>/dev/null | grep -qix "$locale.utf-\?8" || "${as_root[@]}" localedef -i "$locale" -f UTF-8 "$locale.UTF-8"
  done
fi
