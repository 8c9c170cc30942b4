#!/usr/bin/env bash
# Configures and builds the programs (release with debug information) in build/. Benchmarks are built
# on demand in the same folder: cmake --build build --target PduBench.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build build --parallel "$(nproc)" --target smsvexlor-cli smsvexlor-modem-sim smsvexlor
