#!/usr/bin/env bash
# The running program as a screen reader sees it over AT-SPI: on a D-Bus
# session of its own, with the accessibility bus saying a screen reader is
# on, atspi_tree.py walks the program's tree and presses its buttons.
# Usage: atspi_tree.sh DISCFRONT DISC (on an X server: DISPLAY set).
set -euo pipefail
program=$1
disc=$2
here=$(cd "$(dirname "$0")" && pwd)
# Debian's python3-pyatspi is for the system's Python, whatever else is first
# on the path.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
if ! "$python" -c 'import pyatspi' 2>/dev/null; then
    echo "python3-pyatspi is not installed: skipped" >&2
    exit 77
fi
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
# Nothing read before: the archive browser opens on its first page.
XDG_DATA_HOME=$(mktemp -d)
export XDG_DATA_HOME
trap 'rm -rf "$XDG_DATA_HOME"' EXIT
dbus-run-session -- "$python" "$here/atspi_tree.py" "$program" "$disc"
