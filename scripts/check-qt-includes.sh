#!/usr/bin/env bash
# The core, the command line and the tools are free of Qt: only the desktop program and the settings
# store may include a Qt header (and their tests, with the window tests' support in tests/support/desktop).
set -euo pipefail
cd "$(dirname "$0")/.."
offenders=$(git grep -n -E '^\s*#\s*include\s*[<"]Q[A-Za-z]*(/|>|")' -- \
    ':(exclude)src/desktop/' ':(exclude)src/settings/' ':(exclude)tests/desktop/' ':(exclude)tests/settings/' \
    ':(exclude)tests/support/desktop/' ':(exclude)bench/desktop/' || true)
if [ -n "$offenders" ]; then
    echo "Qt headers outside the desktop program and the settings store:" >&2
    echo "$offenders" >&2
    exit 1
fi
echo "Qt include check: only src/desktop and src/settings (and their tests) include Qt."
