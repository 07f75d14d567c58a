#!/usr/bin/env bash
# Refreshes the README's screenshots from the demo disc, under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
export QTWEBENGINE_DISABLE_SANDBOX=1
disc=build/release/demo-disc
program=build/release/app/discfront
out=docs/screenshots
mkdir -p "$out"
shot() { xvfb-run -a -s "-screen 0 1024x768x24" "$program" --disc "$disc" "$@" >/dev/null 2>&1; }
shot --screenshot "$out/main-menu.png"
shot --screenshot "$out/archive-browser.png" --open EBOOK
shot --screenshot "$out/games.png" --open GAME
shot --gallery --screenshot "$out/gallery.png"
echo "screenshots written to $out"
