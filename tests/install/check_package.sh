#!/usr/bin/env bash
# Builds the Debian package from the build folder (cpack) into a temporary folder and checks
# it: its name, its control fields, its file list (the same files as a "cmake --install",
# under /usr) and lintian, which must report no error and no warning.
# Usage: check_package.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d /tmp/pellaro-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb=$work/pellaro_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb") (found: $(ls "$work"))"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = pellaro ] || fail "package name"
[ "$(field Version)" = "$version" ] || fail "version"
field Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt libraries: $(field Depends)"

# The package holds what an install to /usr holds, file for file.
cmake --install "$build" --prefix "$work/usr" >/dev/null
diff <(cd "$work" && find usr -type f | sort) <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort) ||
    fail "the package's files differ from the install tree"

if command -v lintian >/dev/null; then
    status=0
    lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || status=$?
    grep -v 'running with root privileges' "$work/lintian.log" || true
    [ $status = 0 ] || fail "lintian"
fi
echo "package check passed ($(basename "$deb"))"
