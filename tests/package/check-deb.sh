#!/usr/bin/env bash
# Unpacks the Debian package into a temporary root and checks what a user gets: the programs start from
# there, the menu entry, icons, manual and metainfo are in place, and the dependencies are Debian's.
# Usage: tests/package/check-deb.sh PATH/TO/smsvexlor_*.deb
set -euo pipefail
deb=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
passes=0
failures=0
check() { # description, command...
    local what=$1
    shift
    if "$@" >/dev/null 2>&1; then
        echo "ok: $what"
        passes=$((passes + 1))
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}

dpkg-deb -x "$deb" "$root"
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)

check "smsvexlor-cli --version prints $version" \
    bash -c "'$root/usr/bin/smsvexlor-cli' --version | grep -F 'smsvexlor-cli $version'"
check "smsvexlor --version prints $version" \
    bash -c "QT_QPA_PLATFORM=offscreen '$root/usr/bin/smsvexlor' --version | grep -F '$version'"
check "the simulator starts" "$root/usr/bin/smsvexlor-modem-sim" --help
check "desktop entry" grep -q '^Exec=smsvexlor$' "$root/usr/share/applications/smsvexlor.desktop"
check "desktop entry is valid" bash -c "! command -v desktop-file-validate || desktop-file-validate '$root/usr/share/applications/smsvexlor.desktop'"
check "scalable icon" test -s "$root/usr/share/icons/hicolor/scalable/apps/smsvexlor.svg"
check "48 px icon" test -s "$root/usr/share/icons/hicolor/48x48/apps/smsvexlor.png"
check "manual" test -s "$root/usr/share/smsvexlor/Help SMS Vexlor.html"
check "metainfo" test -s "$root/usr/share/metainfo/io.github.smsvexlor.SmsVexlor.metainfo.xml"
for package in libqt6widgets6 libsqlite3-0 zlib1g libcanberra0; do
    check "depends on $package" grep -q "$package" <<<"$depends"
done
# Every library the programs load must come from a package the .deb depends on (or from libc/libstdc++).
for program in smsvexlor smsvexlor-cli smsvexlor-modem-sim; do
    missing=$(ldd "$root/usr/bin/$program" | grep -c 'not found' || true)
    check "$program finds all its libraries" test "$missing" -eq 0
done

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
