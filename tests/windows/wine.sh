#!/usr/bin/env bash
# Runs a Windows program under Wine in the test suites' own prefix, which is
# made on first use: Wine's optional runtimes switched off (nothing can be
# downloaded), web pages handed to browser_recorder.sh, and a Wine server that
# stays up until it is ended, so that each program starts quickly and none
# comes in while the server goes.
# Usage: wine.sh win64|win32 PREFIX [PROGRAM [ARGUMENT...]]
#   without a program, makes the prefix and starts its server
#        wine.sh win64|win32 PREFIX --made | --server-up | --server-down
#   only makes the prefix, leaving no server; ends the prefix's server and
#   starts a new one; ends it
# WINELOADER and WINESERVER name Wine's loader for that size of program and
# its server (the build gives them).
# WINE_SYSTEM_LOCALE and WINE_USER_LOCALE (Unix locale names) set the system
# code page and the user's formats apart, as a lab machine may have them.
set -euo pipefail

arch=$1 prefix=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)

case $arch in
  win64 | win32) ;;
  *) echo "wine.sh: unknown architecture $arch" >&2; exit 2 ;;
esac
loader=${WINELOADER:?Wine\'s loader for $arch programs} server=${WINESERVER:?the Wine server}
export WINEARCH=$arch WINEPREFIX=$prefix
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

# A server of an earlier run would keep that run's display and environment.
case ${1:-} in
  --server-up | --server-down)
    "$server" -k 2>/dev/null || true
    "$server" -w
    [ "$1" == --server-up ] || exit 0
    shift ;;
esac

(
  flock 9
  if [ ! -f "$prefix/.made-for-tests" ]; then
    rm -rf "$prefix"
    mkdir -p "$prefix"
    # A server the loader starts itself ends the moment its last program does
    # (Debian's starts it so), and the next step would come in as it goes.
    "$server" -p 9>&-
    "$loader" wineboot --init >/dev/null 2>&1 9>&- || true
    # A machine with a browser: web pages open with it, and the browser Wine
    # hands URLs to is the recorder.
    regedit 'HKCR\.htm' /ve /d htmlfile
    regedit 'HKCR\.html' /ve /d htmlfile
    regedit 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$here/browser_recorder.sh"
    # Ended, the server writes the registry out.
    "$server" -k
    "$server" -w
    touch "$prefix/.made-for-tests"
  fi
  [ "${1:-}" != --made ] || exit 0
  # The server stays up until ended (-p without a time): one that ended by
  # itself, a while after its last program, would take along a program that
  # came in as it went. The processes Wine starts with a new server (its
  # services) keep the output they started with open, so a program of no
  # interest starts them, rather than a test.
  if "$server" -p >/dev/null 2>&1 9>&-; then
    "$loader" cmd /c exit >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.lock"

[ $# -gt 0 ] && [ "$1" != --made ] || exit 0
exec "$loader" "$@"
