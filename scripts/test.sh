#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# unit test, then builds the fuzz targets with clang and gives each a short run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXLOR_SANITIZE=ON -DVEXLOR_BENCH=OFF >/dev/null
cmake --build build-asan --parallel "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 600

if [ -d fuzz ] && ls fuzz/*.cmake >/dev/null 2>&1; then
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DVEXLOR_FUZZ=ON -DVEXLOR_SANITIZE=ON -DVEXLOR_TESTS=OFF -DVEXLOR_BENCH=OFF -DVEXLOR_DESKTOP=OFF \
        -DVEXLOR_FUZZ_SECONDS="${VEXLOR_FUZZ_SECONDS:-20}" >/dev/null
    fuzz_targets=$(basename -s .cpp fuzz/fuzz_*.cpp)
    # shellcheck disable=SC2086
    cmake --build build-fuzz --parallel "$jobs" --target $fuzz_targets
    ctest --test-dir build-fuzz --output-on-failure
fi
