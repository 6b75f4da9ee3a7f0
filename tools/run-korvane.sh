#!/usr/bin/env bash
# Builds Korvane and the OrvitexLIB engine and starts the program. Installs its Debian packages first (root).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_BENCH=OFF
cmake --build build/release -j "$(nproc)"
exec build/release/bin/korvane "$@"
