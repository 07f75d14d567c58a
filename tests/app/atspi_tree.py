"""Walks the running program's accessibility tree over AT-SPI, as a screen
reader would, and drives it by the buttons' Press actions alone: the main
menu's buttons are named by their captions (the disc's hints describe them),
the archive browser's page is
text (the web engine built its accessibility), and the exit screen's button
ends the program."""

import os
import subprocess
import sys
import threading
import time

from gi.repository import GLib

import pyatspi


PROGRAM = None  # the program's process, which must not end meanwhile


def wait_for(what, find, timeout=60.0):
    """Polls the tree until find() returns something (the tree changes as
    the program's screens come and go: there is no event worth trusting for
    a whole screen being built)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if PROGRAM is not None and PROGRAM.poll() is not None:
            raise AssertionError("the program ended (status %d) while waiting for %s" % (PROGRAM.returncode, what))
        try:
            found = find()
        except Exception:  # a node went away while it was read
            found = None
        if found:
            return found
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def nodes(root, depth=0):
    if root is None or depth > 40:
        return
    yield root
    for i in range(root.childCount):
        try:
            child = root.getChildAtIndex(i)
        except Exception:
            continue
        yield from nodes(child, depth + 1)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "discfront":
            return app
    return None


def buttons(app):
    roles = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON)
    return [n for n in nodes(app) if n.getRole() in roles and n.getState().contains(pyatspi.STATE_SHOWING)]


def button(app, name):
    return next((b for b in buttons(app) if b.name == name), None)


def press(node):
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    assert "Press" in names, (node.name, names)
    actions.doAction(names.index("Press"))


def tab_walk(app, count):
    """Presses Tab `count` times in the program's window, each once the
    stop before has said it has the keys, and returns the name and role of
    every node that said so, as a screen reader hears them."""
    # The keys go to the window under the pointer when no window manager
    # gives them to one: the pointer is put over the screen's title.
    dialog = next(n for n in nodes(app) if n.getRole() == pyatspi.ROLE_DIALOG and n.getState().contains(pyatspi.STATE_SHOWING))
    box = dialog.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + 150), str(box.y + 30)], check=True)
    heard, said, failure = [], threading.Event(), []

    def on_focus(event):
        if event.detail1:
            try:
                heard.append((event.source.name or "", event.source.getRoleName()))
            except Exception:  # gone as it was asked
                heard.append(("", "gone"))
            said.set()

    def keys():
        try:
            for _ in range(count):
                said.clear()
                subprocess.run(["xdotool", "key", "Tab"], check=True)
                if not said.wait(10):
                    failure.append("no stop said it had the keys after %d Tabs" % (_ + 1))
                    break
                time.sleep(0.2)  # the other events of the same stop (a list and its row)
        finally:
            GLib.idle_add(pyatspi.Registry.stop)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    threading.Thread(target=keys, daemon=True).start()
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    assert not failure, (failure, heard)
    return heard


def main():
    program, disc = sys.argv[1], sys.argv[2]
    # The accessibility bus, started and told that a screen reader is on, as
    # Orca does; the program then gives its web engine the flag by itself.
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                    "string:ScreenReaderEnabled", "variant:boolean:true"], check=True, stdout=subprocess.DEVNULL)
    env = dict(os.environ)
    env.pop("QTWEBENGINE_CHROMIUM_FLAGS", None)
    env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
    global PROGRAM
    proc = PROGRAM = subprocess.Popen([program, "--disc", disc], env=env)
    try:
        app = wait_for("the program on the bus", application)
        captions = ["电子期刊", "游戏天地", "合作伙伴", "使用说明", "访问网站", "退出"]
        menu = wait_for("the main menu's buttons", lambda: [button(app, c) for c in captions]
                        if all(button(app, c) for c in captions) else None)
        print("main menu:", [(b.name, b.description) for b in menu])
        assert menu[0].description == "阅读1998—2002年全部文章", menu[0].description

        press(menu[0])
        year = wait_for("the archive browser's years", lambda: button(app, "2002"))
        wait_for("2002 checked", lambda: year.getState().contains(pyatspi.STATE_CHECKED) or None)
        for name in ("返回", "GO", "1998"):
            assert button(app, name), name

        def page_text():
            # Without the engine's accessibility the page is an empty
            # document; with it, its headings and paragraphs are there.
            for n in nodes(app):
                if n.getRole() == pyatspi.ROLE_DOCUMENT_WEB:
                    inside = list(nodes(n))
                    if any(m.getRole() == pyatspi.ROLE_HEADING for m in inside):
                        return " / ".join(m.name for m in inside if m.name)
            return None

        text = wait_for("the article page as text", page_text)
        print("page text:", text[:60].replace("\n", " "))

        # The keys, as a reader without a pointer uses them: each stop Tab
        # reaches says what it is.
        stops = tab_walk(app, 18)
        print("stops:", stops)
        unnamed = [role for name, role in stops if not name.strip()]
        assert not unnamed, ("stops without a name", unnamed)
        for name in ("查找", "GO", "全文", "最近阅读", "收藏", "返回", "1998", "2002"):
            assert any(n == name for n, _ in stops), (name, stops)

        press(button(app, "返回"))
        wait_for("the main menu again", lambda: button(app, captions[5]) if not button(app, "2002") else None)
        press(button(app, captions[5]))

        def exit_button():
            # The exit screen's own, not the menu's button of the same caption.
            for i in range(app.childCount):
                window = app.getChildAtIndex(i)
                if window is not None and window.getRole() == pyatspi.ROLE_DIALOG and window.name == "退出":
                    return button(window, "退出")
            return None

        press(wait_for("the exit screen's button", exit_button))
        PROGRAM = None
        assert proc.wait(timeout=30) == 0
        print("ended by the exit screen's button")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


if __name__ == "__main__":
    main()
