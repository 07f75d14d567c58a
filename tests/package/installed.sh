#!/usr/bin/env bash
# Installs the Debian package in build/package as a user would (apt-get, so
# its dependencies come too) and runs the installed programs.
set -euo pipefail
cd "$(dirname "$0")/../.."
deb=$(ls build/package/discfront_*.deb | head -1)
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
fail() { echo "package test: $*" >&2; exit 1; }

echo "package test: checking $deb"
# lintian refuses nothing here: no errors and no warnings.
lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || fail "lintian found errors or warnings"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log" >&2; fail "apt-get install"; }
desktop-file-validate /usr/share/applications/net.discfront.discfront.desktop || fail "desktop entry"
appstreamcli validate --no-net --pedantic /usr/share/metainfo/net.discfront.discfront.metainfo.xml >/dev/null \
  || fail "AppStream metadata"
man -l /usr/share/man/man1/discfront.1.gz >/dev/null 2>&1 || fail "manual page"

version=$(/usr/bin/discfront --version)
[[ $version == "discfront "* ]] || fail "discfront --version printed '$version'"
/usr/bin/disctool brf /usr/share/discfront/demo-disc/pubcd/2002.brf | grep -q '"command": "EBOOK"' \
  || fail "disctool brf on the demo disc"

export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$XDG_RUNTIME_DIR"
QT_LOGGING_RULES="qt.multimedia.*=false" xvfb-run -a -s "-screen 0 800x600x24" \
  /usr/bin/discfront --disc /usr/share/discfront/demo-disc --screenshot "$work/shot.png" >/dev/null 2>"$work/run.log" \
  || { cat "$work/run.log" >&2; fail "discfront --screenshot on the installed demo disc"; }
[ -s "$work/shot.png" ] || fail "no screenshot"
# The music, whose sound is a module loaded from the package once the menu is up.
! grep -q "music module" "$work/run.log" || { cat "$work/run.log" >&2; fail "the music module was not loaded"; }
# The archive browser, whose web engine is a module loaded from the package.
QT_LOGGING_RULES="qt.multimedia.*=false" xvfb-run -a -s "-screen 0 800x600x24" \
  /usr/bin/discfront --disc /usr/share/discfront/demo-disc --screenshot "$work/ebook.png" --open EBOOK >/dev/null \
  2>"$work/ebook.log" || { cat "$work/ebook.log" >&2; fail "discfront --open EBOOK on the installed demo disc"; }
! grep -q "web view module" "$work/ebook.log" || { cat "$work/ebook.log" >&2; fail "the web view module was not loaded"; }
[ -s "$work/ebook.png" ] || fail "no screenshot of the archive browser"
echo "package test: $version installed from $deb and working"
