"""Walks the running program's accessibility tree over AT-SPI, as a screen
reader would, and drives it by the buttons' Press actions alone: the main
menu's buttons are named by their captions (the disc's hints describe them),
every window is named after its screen and no hidden one is shown, the
archive browser's article is text with a caret (the Text interface holds its
sentences), each key moves the focus to one object only, the find count and
other words are said as notices, and the exit screen's button ends the
program."""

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


def windows(app):
    """The program's top-level windows, as a screen reader lists them."""
    found = []
    for i in range(app.childCount):
        try:
            window = app.getChildAtIndex(i)
            found.append((window.name or "", window.getRoleName()))
        except Exception:  # gone as it was asked
            pass
    return found


def check_windows(app, where, screen=None):
    """Every window is named after its screen (`screen`, the one in front,
    among them); none is a hidden one of the program's own (the web engine's
    'Offscreen' frame)."""
    listed = windows(app)
    print("windows at %s:" % where, listed)
    assert all(name.strip() for name, _ in listed), ("an unnamed window", where, listed)
    assert not any(name == "Offscreen" for name, _ in listed), ("'Offscreen' in the tree", where, listed)
    if screen:
        assert any(name.startswith(screen) for name, _ in listed), ("no window named " + screen, where, listed)


def focus_per_key(app, keys):
    """Sends each key (xdotool's names) once the events of the one before
    have come, and returns, for each, the objects that said they took the
    keys (a screen reader speaks every one of them) and the notices the
    program gave."""
    dialog = next(n for n in nodes(app) if n.getRole() == pyatspi.ROLE_DIALOG and n.getState().contains(pyatspi.STATE_SHOWING))
    box = dialog.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + 150), str(box.y + 30)], check=True)
    heard, said, failure = [], threading.Event(), []
    focused, notices = [], []

    def on_focus(event):
        if event.detail1:
            try:
                focused.append("%s (%s)" % (event.source.name or "", event.source.getRoleName()))
            except Exception:  # gone as it was asked
                focused.append("(gone)")
            said.set()

    def on_showing(event):
        try:
            if event.detail1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
                notices.append(event.source.name)
                said.set()
        except Exception:
            pass

    def send():
        try:
            for key in keys:
                said.clear()
                focused.clear()
                notices.clear()
                subprocess.run(["xdotool", "key", key], check=True)
                if not said.wait(10):
                    failure.append("nothing said it had the keys, nor a notice, after " + key)
                    break
                # Whatever else the same key moves comes within a moment;
                # there is no event for "no more".
                time.sleep(0.8)
                heard.append((key, list(focused), list(notices)))
        finally:
            GLib.idle_add(pyatspi.Registry.stop)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    threading.Thread(target=send, daemon=True).start()
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    pyatspi.Registry.deregisterEventListener(on_showing, "object:state-changed:showing")
    assert not failure, (failure, heard)
    return heard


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
                    failure.append("no stop nor link said it had the keys after %d Tabs" % (_ + 1))
                    break
                time.sleep(0.2)  # the other events of the same stop (a list and its row)
        finally:
            GLib.idle_add(pyatspi.Registry.stop)

    def on_link(event):
        # Tab within the article goes to its next link, which is selected in
        # its text: the keys stay where they were.
        said.set()

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    pyatspi.Registry.registerEventListener(on_link, "object:text-selection-changed")
    threading.Thread(target=keys, daemon=True).start()
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    pyatspi.Registry.deregisterEventListener(on_link, "object:text-selection-changed")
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
        check_windows(app, "the main menu", "主菜单")

        press(menu[0])
        year = wait_for("the archive browser's years", lambda: button(app, "2002"))
        wait_for("2002 checked", lambda: year.getState().contains(pyatspi.STATE_CHECKED) or None)
        for name in ("返回", "GO", "1998"):
            assert button(app, name), name

        def article():
            # The article as text with a caret: what say-all and caret
            # reading go through.
            for n in nodes(app):
                try:
                    text = n.queryText()
                except NotImplementedError:
                    continue
                whole = text.getText(0, -1)
                if "先了解基本概念，再动手实践" in whole:
                    return n, text, whole
            return None

        node, text, whole = wait_for("the article's sentences through the Text interface", article)
        print("article (%s, %d characters): %s" % (node.getRoleName(), text.characterCount, whole[:60].replace("\n", " ")))
        assert text.characterCount == len(whole), (text.characterCount, len(whole))
        # A text to move through, not a label read once; not to be typed in.
        assert node.getRole() == pyatspi.ROLE_TEXT, node.getRoleName()
        assert not node.getState().contains(pyatspi.STATE_EDITABLE), "the article is editable"
        assert node.getState().contains(pyatspi.STATE_MULTI_LINE), "the article is one line"
        start = whole.index("先了解")
        assert text.setCaretOffset(start), "no caret"
        assert text.caretOffset == start, text.caretOffset
        check_windows(app, "the archive browser", "电子期刊")

        # The keys, as a reader without a pointer uses them: each stop Tab
        # reaches says what it is.
        stops = tab_walk(app, 18)
        print("stops:", stops)
        unnamed = [role for name, role in stops if not name.strip()]
        assert not unnamed, ("stops without a name", unnamed)
        for name in ("查找", "GO", "全文", "最近阅读", "收藏", "返回", "1998", "2002"):
            assert any(n == name for n, _ in stops), (name, stops)

        # One object says it has the keys after each key that moves them:
        # Enter in the search box keeps them there (what it found is said),
        # Down goes on to the list and its rows, Tab to the article and on.
        search = next(n for n in nodes(app) if n.name == "查找" and n.getRole() != pyatspi.ROLE_PUSH_BUTTON)
        search.queryComponent().grabFocus()
        wait_for("the search box focused", lambda: search.getState().contains(pyatspi.STATE_FOCUSED) or None)
        search.queryEditableText().setTextContents("L")
        keys = focus_per_key(app, ["Return", "Down", "Down", "Up", "Tab"])
        print("focus per key:", keys)
        enter = keys[0]
        assert not enter[1] and any(n.startswith("查找结果") for n in enter[2]), ("Enter in the search box", enter)
        more = [(key, focused) for key, focused, _ in keys[1:] if len(focused) != 1]
        assert not more, ("not one focus per key", more)
        check_windows(app, "the archive browser's search")

        # Find in the page: its count is said as it changes, and so is
        # Ctrl+D's word; the keys go to the find box and back.
        keys = focus_per_key(app, ["ctrl+f", "a", "Return", "Escape", "ctrl+d"])
        print("find and keep:", keys)
        assert [len(focused) for _, focused, _ in keys] == [1, 0, 0, 1, 0], keys
        assert keys[1][2] and keys[1][2][-1].startswith("第 1 个，共 "), keys[1]
        assert keys[2][2] and keys[2][2][-1].startswith("第 2 个，共 "), keys[2]
        assert keys[4][2] and keys[4][2][-1].startswith("已收藏："), keys[4]

        press(button(app, "返回"))
        wait_for("the main menu again", lambda: button(app, captions[5]) if not button(app, "2002") else None)

        def dialog(name):
            for i in range(app.childCount):
                window = app.getChildAtIndex(i)
                if window is not None and window.getRole() == pyatspi.ROLE_DIALOG and window.name == name:
                    return window
            return None

        # The games and partner screens: named dialogs, left by their own
        # way back.
        def question_answered_no():
            # The partner screen asks first whether to install a PDF reader
            # where none is installed (an alert named 警告): no.
            for i in range(app.childCount):
                window = app.getChildAtIndex(i)
                if window is not None and window.getRole() == pyatspi.ROLE_ALERT and window.name == "警告":
                    no = button(window, "否")
                    if no:
                        press(no)
            return None

        for caption, screen, back in (("游戏天地", "游戏天地", "返回"), ("合作伙伴", "合作伙伴", "返回主菜单")):
            press(button(app, caption))
            window = wait_for("the %s screen" % screen, lambda: dialog(screen) or question_answered_no())
            way_back = wait_for("its %s" % back, lambda: button(window, back))
            check_windows(app, "the %s screen" % screen, screen)
            press(way_back)
            wait_for("the main menu again", lambda: None if dialog(screen) else True)
        press(button(app, captions[5]))

        def exit_button():
            # The exit screen's own, not the menu's button of the same caption.
            window = dialog("退出")
            return button(window, "退出") if window else None

        end = wait_for("the exit screen's button", exit_button)
        check_windows(app, "the exit screen", "退出")
        press(end)
        PROGRAM = None
        assert proc.wait(timeout=30) == 0
        print("ended by the exit screen's button")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


if __name__ == "__main__":
    main()
