#!/usr/bin/env bash
# Unpacks the Debian package into a temporary root and checks what a user gets: the programs start from
# there, the menu entry, icons, manual and metainfo are in place and valid, the dependencies are Debian's,
# the programs are stripped and hardened, and lintian finds no error (its warnings are shown, not fatal).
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
upstream=${version%-*} # the programs print the version without the Debian revision
depends=$(dpkg-deb -f "$deb" Depends)
doc=$root/usr/share/doc/smsvexlor
desktop=$root/usr/share/applications/smsvexlor.desktop
metainfo=$root/usr/share/metainfo/io.github.smsvexlor.SmsVexlor.metainfo.xml

check "smsvexlor-cli --version prints $upstream" \
    bash -c "'$root/usr/bin/smsvexlor-cli' --version | grep -F 'smsvexlor-cli $upstream '"
check "smsvexlor --version prints $upstream" \
    bash -c "QT_QPA_PLATFORM=offscreen '$root/usr/bin/smsvexlor' --version | grep -F 'smsvexlor $upstream '"
check "the simulator starts" "$root/usr/bin/smsvexlor-modem-sim" --help
check "desktop entry" grep -q '^Exec=smsvexlor$' "$desktop"
# Any hint counts: desktop-file-validate only hints at a second main category.
check "desktop entry is valid, without hints" bash -c "out=\$(desktop-file-validate '$desktop' 2>&1) && [ -z \"\$out\" ]"
check "desktop action starts without a modem" bash -c "grep -qx 'Actions=simulated-modem;' '$desktop' &&
    sed -n '/^\[Desktop Action simulated-modem\]/,\$p' '$desktop' | grep -qx 'Exec=smsvexlor --simulated-modem' &&
    sed -n '/^\[Desktop Action simulated-modem\]/,\$p' '$desktop' | grep -qx 'Name=Попробовать без модема'"
check "scalable icon" test -s "$root/usr/share/icons/hicolor/scalable/apps/smsvexlor.svg"
check "48 px icon" test -s "$root/usr/share/icons/hicolor/48x48/apps/smsvexlor.png"
check "manual in /usr/share/doc/smsvexlor" test -s "$doc/Help SMS Vexlor.html"
pictures=$( (grep -o 'src="images/[^"]*"' "$doc/Help SMS Vexlor.html" || true) | sed 's/^src="//; s/"$//' | sort -u)
check "the manual has its pictures" test -n "$pictures"
for picture in $pictures; do
    check "manual picture $picture" test -s "$doc/$picture"
done
check "machine-readable copyright" grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright"
check "changelog.Debian.gz names $version" bash -c "zcat '$doc/changelog.Debian.gz' | head -n 1 | grep -q '^smsvexlor ($version) '"
check "metainfo validates" appstreamcli validate --no-net "$metainfo"
check "metainfo has screenshots" grep -q '<screenshot' "$metainfo"
check "metainfo has a release $upstream" grep -q "<release version=\"$upstream\"" "$metainfo"
check "metainfo describes in Russian" grep -q '<p xml:lang="ru">' "$metainfo"
check "maintainer has a real address" bash -c "dpkg-deb -f '$deb' Maintainer | grep -q '<[^@>]*@[^@>]*\\.[a-z]*>' &&
    ! dpkg-deb -f '$deb' Maintainer | grep -q '@localhost'"
check "long description" test "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3
for package in libqt6widgets6 libqt6charts6 libsqlite3-0 zlib1g libcanberra0; do
    check "depends on $package" grep -q "$package" <<<"$depends"
done
# Every library the programs load must come from a package the .deb depends on (or from libc/libstdc++).
for program in smsvexlor smsvexlor-cli smsvexlor-modem-sim; do
    missing=$(ldd "$root/usr/bin/$program" | grep -c 'not found' || true)
    check "$program finds all its libraries" test "$missing" -eq 0
    check "$program has a manual page" bash -c "zcat '$root/usr/share/man/man1/$program.1.gz' | grep -q '^\.TH '"
    binary=$root/usr/bin/$program
    check "$program is stripped" bash -c "! readelf -S --wide '$binary' | grep -qF ' .symtab '"
    check "$program is PIE" bash -c "readelf -h '$binary' | grep -q 'Type:[[:space:]]*DYN' &&
        readelf -d '$binary' | grep -q 'FLAGS_1.*PIE'"
    check "$program has relro" bash -c "readelf -l --wide '$binary' | grep -q GNU_RELRO"
    check "$program binds now" bash -c "readelf -d '$binary' | grep -qE 'BIND_NOW|FLAGS.*[[:space:]]NOW'"
    check "$program has the stack protector" bash -c "readelf --dyn-syms --wide '$binary' | grep -q __stack_chk_fail"
done

completion=$root/usr/share/bash-completion/completions/smsvexlor-cli
check "bash completion for smsvexlor-cli" bash -n "$completion"
check "bash completion completes the commands" bash -c "source /usr/share/bash-completion/bash_completion 2>/dev/null;
    source '$completion'; COMP_WORDS=(smsvexlor-cli co); COMP_CWORD=1; COMP_LINE='smsvexlor-cli co';
    COMP_POINT=\${#COMP_LINE}; _smsvexlor_cli; [ \"\${COMPREPLY[*]}\" = config ]"

# Lintian on the package: an error fails the check (lintian then ends with 2, and with 1 when it could
# not check at all); warnings and the rest are shown for the record.
lintian_status=0
lintian_output=$(lintian --fail-on error --display-info --tag-display-limit 0 "$deb" 2>&1) || lintian_status=$?
[ -n "$lintian_output" ] && printf 'lintian:\n%s\n' "$lintian_output"
lintian_errors=$(grep -c '^E: ' <<<"$lintian_output" || true)
check "lintian checked the package" test "$lintian_status" -ne 1
check "lintian finds no error ($lintian_errors)" test "$lintian_status" -eq 0 -a "$lintian_errors" -eq 0

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
