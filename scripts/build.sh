#!/usr/bin/env bash
# Configures and builds into build/, with the demo study laid beside the program.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build "$@"
cmake --build build -j"$(nproc)"
