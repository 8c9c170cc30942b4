#!/usr/bin/env bash
# Checks the desktop windows through the accessibility interface (AT-SPI): runs smsvexlor with its
# simulated modem on a virtual X server inside a private session bus, over a fresh data directory, and
# lets tests/accessibility/check_windows.py read and drive it. Run by hand, not by ctest:
#   scripts/check-accessibility.sh [build-dir]
# Without a build dir it builds build-a11y (Release). Installs what it needs with apt-get when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

packages=(xvfb xauth at-spi2-core dbus dbus-x11 python3-pyatspi xdotool)
missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
    echo "Installing ${missing[*]}"
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

build=${1:-}
if [[ -z $build ]]; then
    build=build-a11y
    export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXLOR_TESTS=OFF -DVEXLOR_BENCH=OFF \
        "${launcher[@]}" >/dev/null
    cmake --build "$build" --parallel "$(nproc)" --target smsvexlor smsvexlor-cli smsvexlor-modem-sim
fi
build=$(cd "$build" && pwd)
program=$build/src/desktop/smsvexlor
cli=$build/src/cli/smsvexlor-cli
# --simulated-modem starts the simulator program of the same build.
for file in "$program" "$cli" "$build/tools/modem-sim/smsvexlor-modem-sim"; do
    [[ -x $file ]] || { echo "Not built: $file" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SMSVEXLOR_DATA_DIR=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$SMSVEXLOR_DATA_DIR" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=0
# A stored list, for the mailing when typing into the grid is not possible on this X server.
printf '+79161234501;\r\n+79161234502;\r\n+79161234503;' >"$work/spare.csv"
"$cli" list import "$work/spare.csv" --name "Запасной" --text "Проверка связи" >/dev/null

# Debian's python3-pyatspi lives in the system interpreter's packages.
python=/usr/bin/python3
# The bus and registry daemons' start-up chatter is left out; the exit status is the check's.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    dbus-run-session -- "$python" "$root/tests/accessibility/check_windows.py" "$program" 2> >(
        grep -v -e 'Failed to set fd limit' -e 'Activating service' -e 'Successfully activated' >&2) |
    grep -v '^SpiRegistry daemon is running'
