#!/usr/bin/env bash
# Runs a Windows program under Wine in the test suites' own prefix, which is
# made on first use: Wine's optional runtimes switched off (nothing can be
# downloaded), web pages handed to browser_recorder.sh, and a Wine server that
# stays up between the tests so that each program starts quickly.
# Usage: wine.sh win64|win32 PREFIX [PROGRAM [ARGUMENT...]]
#   without a program, only makes the prefix
# WINE_SYSTEM_LOCALE and WINE_USER_LOCALE (Unix locale names) set the system
# code page and the user's formats apart, as a lab machine may have them.
set -euo pipefail

arch=$1 prefix=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)

# The 64-bit loader runs 64-bit programs even where 32-bit code cannot run at
# all; /usr/bin/wine would pick the 32-bit loader first.
case $arch in
  win64) loader=/usr/lib/wine/wine64 ;;
  win32) loader=/usr/lib/wine/wine ;;
  *) echo "wine.sh: unknown architecture $arch" >&2; exit 2 ;;
esac
export WINEARCH=$arch WINELOADER=$loader WINEPREFIX=$prefix
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes the system code page from LC_CTYPE and the user's formats from
# LC_MESSAGES. A test that models a lab's Windows names both; otherwise Unix
# text is UTF-8, and Windows programs see code page 1252.
if [ -n "${WINE_SYSTEM_LOCALE:-}" ]; then
  unset LC_ALL LANG LANGUAGE
  export LC_CTYPE=$WINE_SYSTEM_LOCALE LC_MESSAGES=${WINE_USER_LOCALE:-$WINE_SYSTEM_LOCALE}
else
  export LC_ALL=C.UTF-8
fi

# Whatever starts here closes the lock, or the Wine server would hold it.
regedit() { "$loader" reg add "$@" /f >/dev/null 2>&1 9>&-; }

(
  flock 9
  if [ ! -f "$prefix/.made-for-tests" ]; then
    rm -rf "$prefix"
    "$loader" wineboot --init >/dev/null 2>&1 9>&- || true
    # A machine with a browser: web pages open with it, and the browser Wine
    # hands URLs to is the recorder.
    regedit 'HKCR\.htm' /ve /d htmlfile
    regedit 'HKCR\.html' /ve /d htmlfile
    regedit 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$here/browser_recorder.sh"
    touch "$prefix/.made-for-tests"
  fi
  # A server that stays up between the tests. The processes Wine starts with
  # a new server (its services) keep the output they started with open, so a
  # program of no interest starts them, rather than a test.
  if "$(dirname "$loader")/wineserver" -p60 >/dev/null 2>&1 9>&-; then
    "$loader" cmd /c exit >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.lock"

[ $# -gt 0 ] || exit 0
exec "$loader" "$@"
