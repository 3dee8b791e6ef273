#!/usr/bin/env bash
# Installs what is missing, builds, and starts the launcher on the demo study.
# With no arguments it uses the demo settings file; pass --pick to choose it
# in the file chooser and type a subject identifier instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ "${1:-}" == "--pick" ]; then
  exec build/study-launcher
fi
# Without a display a failure's message comes on stderr, caption then text.
messages=$(mktemp)
trap 'rm -f "$messages"' EXIT
status=0
build/study-launcher "${@:-demo.txt}" 2>"$messages" || status=$?
cat "$messages" >&2
if grep -qxF "Couldn't open the start page: " "$messages"; then
  echo "No program on this machine took the page (no desktop or web browser here); to look at it anyway, paste the URL above into a browser." >&2
fi
exit "$status"
