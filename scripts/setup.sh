#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent: installs only what is missing.
#   scripts/setup.sh run   what building and running the programs needs (packages-build.txt,
#                          packages-run.txt)
#   scripts/setup.sh       all of that and what the tests need (packages-test.txt)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
case "${1:-all}" in
    run) lists=("$here/packages-build.txt" "$here/packages-run.txt") ;;
    all) lists=("$here/packages-build.txt" "$here/packages-run.txt" "$here/packages-test.txt") ;;
    *) echo "usage: $0 [run|all]" >&2; exit 2 ;;
esac
mapfile -t wanted < <(cat "${lists[@]}" | grep -v '^\s*#' | sed '/^\s*$/d')
missing=()
for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
