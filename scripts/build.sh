#!/usr/bin/env bash
# Configures and builds into build/ (the linux preset), with the demo study
# laid beside the program.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux "$@"
cmake --build --preset linux -j"$(nproc)"
