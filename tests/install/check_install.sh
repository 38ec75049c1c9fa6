#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks it as a user meets it: the install
# tree, the desktop entry and AppStream metadata (validators), the manual pages, the installed
# pellaro-cli (in English and in German), and offscreen starts of the installed pellaro in English, in German and with
# LANGUAGE=C, each writing a picture of its main window (which needs the pictures from
# share/pellaro; the build tree is not looked at, as nothing lies beside the installed program).
# Usage: check_install.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d /tmp/pellaro-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

id=com.marbeck.Pellaro
expected=(
    bin/pellaro bin/pellaro-cli
    libexec/pellaro/FileCopy
    share/pellaro/Pellaro.html share/pellaro/translations/pellaro_de.qm
    share/applications/$id.desktop share/metainfo/$id.metainfo.xml
    share/icons/hicolor/scalable/apps/$id.svg
    share/man/man1/pellaro.1.gz share/man/man1/pellaro-cli.1.gz
    share/doc/pellaro/copyright share/doc/pellaro/changelog.gz
)
for name in btnnormal btnover btnclick btnnormalrec btnoverrec btnclickrec; do
    expected+=("share/pellaro/$name.png" "share/pellaro/$name@2x.png")
done
for size in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for f in "${expected[@]}"; do
    [ -f "$prefix/$f" ] || fail "missing $f"
done
# bin/ holds the two commands only; every installed file is listed above.
[ "$(ls "$prefix/bin" | tr '\n' ' ')" = "pellaro pellaro-cli " ] || fail "bin/ holds: $(ls "$prefix/bin")"
extra=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$extra" ] || fail "unexpected files installed: $extra"
for f in "${expected[@]}"; do
    perms=$(stat -c %a "$prefix/$f")
    case "$f" in bin/*|libexec/*) want=755 ;; *) want=644 ;; esac
    [ "$perms" = "$want" ] || fail "$f has mode $perms, not $want"
done

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/as.log" 2>&1 ||
    { cat "$work/as.log"; fail "appstreamcli validate"; }
if command -v man >/dev/null; then
    for page in pellaro pellaro-cli; do
        MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" >/dev/null 2>"$work/man.log"
        [ ! -s "$work/man.log" ] || { cat "$work/man.log"; fail "man page $page has warnings"; }
    done
fi

export XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=offscreen
[ "$("$prefix/bin/pellaro-cli" --version)" = "pellaro-cli $version" ] || fail "pellaro-cli --version"
"$prefix/bin/pellaro-cli" show >/dev/null || fail "pellaro-cli show"
# The installed pellaro-cli finds the installed translation, as the window program does.
cli_usage() { env -u LC_MESSAGES LC_ALL= "$@" "$prefix/bin/pellaro-cli" --help | head -n 1 | cut -d' ' -f1; }
[ "$(cli_usage LANG=de_DE.UTF-8 LANGUAGE=)" = "Aufruf:" ] || fail "pellaro-cli --help in a German locale"
[ "$(cli_usage LANG=de_DE.UTF-8 LANGUAGE=C)" = "Usage:" ] || fail "pellaro-cli --help with LANGUAGE=C"
# --version and --help need no window system.
[ "$(env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY LANGUAGE= LC_ALL= LANG=C.UTF-8 "$prefix/bin/pellaro" --version)" = \
    "Pellaro $version" ] || fail "pellaro --version"
env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/pellaro" --help | grep -q -- --screenshot ||
    fail "pellaro --help"

shot() { # locale settings, picture
    env -u LC_MESSAGES LC_ALL= "$@" >"$work/shot.log" 2>&1 || { cat "$work/shot.log"; fail "pellaro --screenshot ($1 $2)"; }
}
shot LANG=C.UTF-8 LANGUAGE= "$prefix/bin/pellaro" --screenshot "$work/en.png"
shot LANG=de_DE.UTF-8 LANGUAGE= "$prefix/bin/pellaro" --screenshot "$work/de.png"
shot LANG=de_DE.UTF-8 LANGUAGE=C "$prefix/bin/pellaro" --screenshot "$work/c.png"
for p in en de c; do
    [ "$(head -c 8 "$work/$p.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$p.png is no PNG"
done
cmp -s "$work/en.png" "$work/c.png" || fail "LANGUAGE=C does not show the English window"
! cmp -s "$work/en.png" "$work/de.png" || fail "a German locale shows the English window"
if [ -n "${PELLARO_INSTALL_SHOTS:-}" ]; then
    mkdir -p "$PELLARO_INSTALL_SHOTS" && cp "$work"/*.png "$PELLARO_INSTALL_SHOTS"/
fi
echo "install check passed ($prefix)"
