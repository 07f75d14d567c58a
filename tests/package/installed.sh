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

# Disc image files. Their types are the database's own (ISO images, cue sheets)
# or the package's (the rest), which shared-mime-info's trigger has added to
# the database: file managers go by GIO, xdg-open outside a known desktop by
# the cache desktop-file-utils' trigger writes.
for type in application/x-cd-image application/x-cue application/x-raw-cd-image application/x-nrg \
  application/x-mdf application/x-mds application/x-ccd; do
  handlers=$(gio mime "$type" 2>/dev/null || true)
  grep -q -F net.discfront.discfront.desktop <<<"$handlers" || fail "discfront is not among GIO's applications for $type"
  grep -q "^$type=.*net\.discfront\.discfront\.desktop" /usr/share/applications/mimeinfo.cache \
    || fail "discfront is not in the desktop database for $type"
done
# What a file is called, by xdg-mime (File::MimeInfo outside a known desktop)
# and by GIO; both must say the same. An .nrg is known by its name alone (its
# signature is at the end), an .mds by its first bytes, raw sectors by the
# sync field at the start of each, under any name; a .bin or .img of anything
# else must not become a CD image.
types_of() {
  { xdg-mime query filetype "$1" 2>/dev/null || true
    gio info -a standard::content-type "$1" 2>/dev/null | sed -n 's/^ *standard::content-type: //p' || true
  } | sort -u
}
{ head -c 8192 /dev/zero; printf 'NER5\x00\x00\x00\x00\x00\x00\x20\x00'; } >"$work/image.nrg"
{ printf 'MEDIA DESCRIPTOR\x01\x05'; head -c 86 /dev/zero; } >"$work/image.mds"
# A Mode 1 sector at 00:02:00: the sync field, then its address and mode.
{ printf '\x00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x00\x00\x02\x00\x01'; head -c 2336 /dev/zero; } >"$work/track.bin"
cp "$work/track.bin" "$work/track.img"
head -c 2352 /dev/zero >"$work/other.bin"
head -c 2352 /dev/zero >"$work/other.img"
for check in image.nrg:application/x-nrg image.mds:application/x-mds \
  track.bin:application/x-raw-cd-image track.img:application/x-raw-cd-image; do
  got=$(types_of "$work/${check%%:*}")
  [ "$got" = "${check#*:}" ] || fail "${check%%:*} is '${got//$'\n'/, }', not ${check#*:}"
done
for name in other.bin other.img; do
  got=$(types_of "$work/$name")
  ! grep -q -x application/x-raw-cd-image <<<"$got" || fail "$name without the sync field is a raw CD image"
done

version=$(/usr/bin/discfront --version)
[[ $version == "discfront "* ]] || fail "discfront --version printed '$version'"
/usr/bin/disctool brf /usr/share/discfront/demo-disc/pubcd/2002.brf | grep -q '"command": "EBOOK"' \
  || fail "disctool brf on the demo disc"

export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -m 700 "$XDG_RUNTIME_DIR"
# A run that crashes leaves its core in $work (where the kernel writes cores
# to the working folder), and its threads' stacks are shown.
ulimit -c unlimited 2>/dev/null || true
cd "$work"
stacks() {
  local core
  for core in "$work"/core*; do
    [ -f "$core" ] && command -v gdb >/dev/null || continue
    gdb -q -batch -ex "thread apply all bt 30" /usr/bin/discfront "$core" 2>&1 | grep -v '^\[New LWP' >&2 || true
  done
}
QT_LOGGING_RULES="qt.multimedia.*=false" xvfb-run -a -s "-screen 0 800x600x24" \
  /usr/bin/discfront --disc /usr/share/discfront/demo-disc --screenshot "$work/shot.png" >/dev/null 2>"$work/run.log" \
  || { cat "$work/run.log" >&2; stacks; fail "discfront --screenshot on the installed demo disc"; }
[ -s "$work/shot.png" ] || fail "no screenshot"
# The music, whose sound is a module loaded from the package once the menu is up.
! grep -q "music module" "$work/run.log" || { cat "$work/run.log" >&2; fail "the music module was not loaded"; }
# The archive browser, whose web engine is a module loaded from the package.
QT_LOGGING_RULES="qt.multimedia.*=false" xvfb-run -a -s "-screen 0 800x600x24" \
  /usr/bin/discfront --disc /usr/share/discfront/demo-disc --screenshot "$work/ebook.png" --open EBOOK >/dev/null \
  2>"$work/ebook.log" || { cat "$work/ebook.log" >&2; stacks; fail "discfront --open EBOOK on the installed demo disc"; }
! grep -q "web view module" "$work/ebook.log" || { cat "$work/ebook.log" >&2; fail "the web view module was not loaded"; }
[ -s "$work/ebook.png" ] || fail "no screenshot of the archive browser"
echo "package test: $version installed from $deb and working"
