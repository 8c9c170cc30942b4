#!/usr/bin/env bash
# Checks the desktop windows through the accessibility interface (AT-SPI): runs smsvexlor with its
# simulated modem on a virtual X server inside a private session bus, over a fresh data directory, and
# lets tests/accessibility/check_windows.py read and drive it. Run by hand, not by ctest:
#   scripts/check-accessibility.sh [build-dir]
# Without a build dir it builds build-a11y (Release; CMAKE_BUILD_PARALLEL_LEVEL caps the jobs). The
# program runs in a Russian session (ru_RU.UTF-8), made with locale-gen when the machine lacks it.
# Installs what it needs with apt-get when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# locales makes the Russian locale the program runs in when the machine lacks it.
packages=(xvfb xauth at-spi2-core dbus dbus-x11 python3-pyatspi xdotool locales)
missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
if ((${#missing[@]})); then
    echo "Installing ${missing[*]}"
    "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The windows are checked as a Russian user sees them: Qt's own texts, dates and numbers follow the
# locale. locale -a spells it ru_RU.utf8.
russian=ru_RU.UTF-8
if ! locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; then
    echo "Making the locale $russian"
    if grep -q '^[# ]*ru_RU\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        "${sudo[@]}" sed -i 's/^[# ]*ru_RU\.UTF-8 UTF-8.*/ru_RU.UTF-8 UTF-8/' /etc/locale.gen
    else
        echo 'ru_RU.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    fi
    "${sudo[@]}" locale-gen
    locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8' || { echo "Не удалось создать локаль $russian" >&2; exit 2; }
fi

build=${1:-}
if [[ -z $build ]]; then
    build=build-a11y
    export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXLOR_TESTS=OFF -DVEXLOR_BENCH=OFF \
        "${launcher[@]}" >/dev/null
    cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
        --target smsvexlor smsvexlor-cli smsvexlor-modem-sim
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
export LANG=$russian LC_ALL=$russian LANGUAGE=ru
echo "Locale: LANG=$LANG LC_ALL=$LC_ALL LANGUAGE=$LANGUAGE ($(LC_ALL=$russian locale charmap))"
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
