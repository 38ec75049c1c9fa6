#!/usr/bin/env bash
# Formats every C++ file of the project with clang-format (.clang-format).
#   scripts/format.sh          rewrites the files that differ
#   scripts/format.sh --check  lists them and fails when there is any
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
    differ=()
    for f in "${files[@]}"; do
        clang-format --style=file "$f" | cmp -s - "$f" || differ+=("$f")
    done
    if [ ${#differ[@]} -gt 0 ]; then
        printf 'not formatted (scripts/format.sh fixes them):\n'; printf '  %s\n' "${differ[@]}"
        exit 1
    fi
    exit 0
fi
clang-format --style=file -i "${files[@]}"
