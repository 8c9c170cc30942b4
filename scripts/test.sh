#!/usr/bin/env bash
# Installs what is missing, checks that Qt stays in the desktop layer and that the sources are formatted,
# builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test, builds the plain Release
# configuration users build, then builds the fuzz targets with clang and gives each a short run. Warnings are errors here.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-qt-includes.sh
scripts/check-format.sh
jobs=$(nproc)
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Paths relative to the checkout, so that another clone of the project reuses the compiled files.
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
fi

# The configurations are the presets of CMakePresets.json, so that a developer builds the same ones.
cmake --preset release "${launcher[@]}" >/dev/null
cmake --build build-release --parallel "$jobs"
# The Debian package of that build, unpacked into a temporary root and checked.
deb=$(scripts/package.sh build-release | tail -n 1)
tests/package/check-deb.sh "$deb"

# A throw-away PostgreSQL server for the tests of the server engine, stopped whatever happens. It starts
# before the build: for its first 45 seconds the program takes a free slot of a copy that had mailed for a
# copy coming back from the server's restart, so the tests begin only once the server is older than that.
pg_folder=$(mktemp -d /tmp/vexlor-pg.XXXXXX)
trap 'scripts/pg-test-server.sh stop "$pg_folder"' EXIT
SMSVEXLOR_TEST_POSTGRESQL=$(scripts/pg-test-server.sh start "$pg_folder")
export SMSVEXLOR_TEST_POSTGRESQL
pg_started=$SECONDS

cmake --preset asan "${launcher[@]}" >/dev/null
cmake --build build-asan --parallel "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
server_age=$((SECONDS - pg_started))
if [ "$server_age" -lt 50 ]; then
    sleep $((50 - server_age))
fi
ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 600

cmake --preset fuzz -DVEXLOR_FUZZ_SECONDS="${VEXLOR_FUZZ_SECONDS:-20}" "${launcher[@]}" >/dev/null
fuzz_targets=$(basename -s .cpp fuzz/fuzz_*.cpp)
# shellcheck disable=SC2086
cmake --build build-fuzz --parallel "$jobs" --target $fuzz_targets
ctest --test-dir build-fuzz --output-on-failure
