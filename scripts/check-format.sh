#!/usr/bin/env bash
# The C++ sources are laid out as .clang-format says: prints the files that are off and fails. Fix them
# with clang-format -i.
set -euo pipefail
cd "$(dirname "$0")/.."
# Tracked files and new ones not yet added, never the build folders.
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
    'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
    'tools/*.cpp' 'tools/*.h' 'fuzz/*.cpp' 'fuzz/*.h' | sort -u)
# A file deleted in the working tree and not yet in the index is left out.
existing=()
for file in "${files[@]}"; do
    if [[ -f $file ]]; then existing+=("$file"); fi
done
files=("${existing[@]}")
# One clang-format for all of them: it names each file that is off in its complaints.
report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1 >/dev/null) && exit_status=0 || exit_status=$?
if [ "$exit_status" -ne 0 ]; then
    echo "Not formatted as .clang-format says (run clang-format -i on them):" >&2
    offenders=$(grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u || true)
    if [ -n "$offenders" ]; then
        sed 's/^/  /' <<<"$offenders" >&2
    else
        echo "$report" >&2 # not a layout complaint: show what clang-format said
    fi
    exit 1
fi
echo "Format check: ${#files[@]} C++ files formatted."
