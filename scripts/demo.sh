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
exec build/study-launcher "${@:-demo.txt}"
