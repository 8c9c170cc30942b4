#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program: the desktop program when a display is present,
# else the command-line demonstration.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec build/src/desktop/smsvexlor
fi
echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running the command-line demonstration instead of the desktop program."
exec scripts/demo.sh
