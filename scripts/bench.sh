#!/usr/bin/env bash
# Builds in release mode and runs every comparison side by side; writes
# docs/performance.md and docs/performance.png. Arguments go to bench/compare.py.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSTUDY_LAUNCHER_BUILD_BENCHMARKS=ON
cmake --build build-release -j"$(nproc)"
tests/with-display.sh python3 bench/compare.py "$@"
