#!/usr/bin/env bash
# Takes docs/subject-id-dialog.png: the Subject ID dialog as the demo shows it,
# under Xvfb, picked and typed into with xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != --on-display ]; then
  scripts/install-deps.sh
  scripts/build.sh
  exec tests/with-display.sh "$0" --on-display
fi

export LAUNCHER_BINARY="$PWD/build/study-launcher"
source tests/e2e/linux.sh
make_study
start_launcher
choose_file "$SETTINGS_DIR/demo.txt"
window=$(wait_window "Subject ID")
xdotool type --delay 20 "S-01"
sleep 0.5
xwd -id "$window" -silent | xwdtopnm 2>/dev/null | pnmtopng >docs/subject-id-dialog.png
xdotool key Escape
wait_exit 2
echo "wrote docs/subject-id-dialog.png"
