#!/usr/bin/env bash
# Configures and builds the program (release with debug information) in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXLOR_TESTS=OFF >/dev/null
cmake --build build --parallel "$(nproc)"
