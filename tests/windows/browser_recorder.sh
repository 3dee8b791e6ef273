#!/bin/sh
# The web browser of the tests' Wine prefix: writes the URL it was given to the
# file named in BROWSER_RECORDING, when a test set one.
[ -n "${BROWSER_RECORDING:-}" ] || exit 0
printf '%s' "$1" >"$BROWSER_RECORDING.part" && mv "$BROWSER_RECORDING.part" "$BROWSER_RECORDING"
