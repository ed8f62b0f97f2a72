#!/usr/bin/python3
"""The viewer's accessibility tree as a screen reader reads it over AT-SPI.

Starts Xvfb, a D-Bus session (the accessibility bus comes up on demand) and the
built viewer on a sample note file, then reads the tree: the note view's name
and description after each key, the overview's items, the toolbar's buttons.

Usage: atspi_tree_test.py VIEWER MAKE_SAMPLE
Exit 0: passed; 1: failed; 77: skipped (AT-SPI cannot start here).
Run it inside dbus-run-session (the ctest entry does).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def skip(why):
    print("SKIP: " + why)
    sys.exit(SKIP)


try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
except (ImportError, ValueError) as error:
    skip("no AT-SPI bindings for Python (gir1.2-atspi-2.0): %s" % error)

failures = []


def check(condition, what):
    if condition:
        print("ok: " + what)
    else:
        print("FAIL: " + what)
        failures.append(what)


def wait_for(probe, seconds=20.0, step=0.1):
    """Polls probe() until it gives something true, or the deadline; returns its last answer."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            value = probe()
        except Exception:  # the tree changes under us while the window builds
            value = None
        if value or time.monotonic() > deadline:
            return value
        time.sleep(step)


def walk(node, depth=0, limit=12):
    if node is None or depth > limit:
        return
    yield node
    try:
        count = node.get_child_count()
    except Exception:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except Exception:
            continue
        yield from walk(child, depth + 1, limit)


def role(node):
    return node.get_role_name()


def states(node):
    return node.get_state_set()


def find_app():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() in ("vobix-viewer", "Vobix! Viewer"):
            return app
    return None


def find(app, predicate):
    for node in walk(app):
        try:
            if predicate(node):
                return node
        except Exception:
            continue
    return None


NOTE_NAME = re.compile(r"^Note (\d+) Of (\d+)$")


def note_view(app):
    return find(app, lambda n: NOTE_NAME.match(n.get_name() or "") is not None and n.get_child_count() == 0)


def key(display, name):
    subprocess.run(["xdotool", "key", "--clearmodifiers", name], env=dict(os.environ, DISPLAY=display), check=True)


def main():
    viewer, make_sample = sys.argv[1], sys.argv[2]
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            skip(tool + " is not installed")
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        skip("no D-Bus session (run inside dbus-run-session)")

    work = tempfile.mkdtemp(prefix="vobix-atspi-")
    notes = os.path.join(work, "Sample Notes.dat")
    subprocess.run([make_sample, notes, "--notes", "6"], check=True)

    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        xvfb.kill()
        skip("Xvfb did not start")
    display = ":" + number.decode().strip()

    env = dict(os.environ, DISPLAY=display, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
               VOBIX_REGISTRY_FILE=os.path.join(work, "none.reg"), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QT_ACCESSIBILITY="1", QT_QPA_PLATFORM="xcb", NO_AT_BRIDGE="0")
    env.pop("WAYLAND_DISPLAY", None)
    viewer_process = subprocess.Popen([viewer, notes], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        try:
            Atspi.init()
            Atspi.get_desktop(0).get_child_count()
        except Exception as error:
            skip("the accessibility bus does not start here: %s" % error)
        app = wait_for(find_app, 30)
        if app is None:
            if viewer_process.poll() is not None:
                print(viewer_process.stderr.read().decode(errors="replace"))
                check(False, "the viewer is running")
                return 1
            skip("the viewer did not show up on the accessibility bus")

        view = wait_for(lambda: note_view(app), 20)
        check(view is not None, "the note view is in the tree with a name")
        if view is None:
            return 1
        check(view.get_name() == "Note 1 Of 6", "the view is named Note 1 Of 6: %r" % view.get_name())
        description = view.get_description() or ""
        check("Sample Notes.dat" in description, "its description names the note file: %r" % description)

        # After each key the name says where the view is.
        wait_for(lambda: states(view).contains(Atspi.StateType.FOCUSED), 10)
        for k, expected in (("Right", "Note 2 Of 6"), ("End", "Note 6 Of 6"), ("Left", "Note 5 Of 6"),
                            ("Home", "Note 1 Of 6")):
            key(display, k)
            name = wait_for(lambda: view.get_name() == expected and view.get_name(), 10)
            check(name == expected, "after %s the view is named %s: %r" % (k, expected, view.get_name()))

        # The toolbar's buttons: named as their commands, their keys apart.
        buttons = [n for n in walk(app) if role(n) in ("push button", "toggle button")]
        names = [b.get_name() for b in buttons]
        check(not any("\t" in (n or "") for n in names), "no button name carries a key: %r" % names)
        save = next((b for b in buttons if b.get_name() == "Save As"), None)
        check(save is not None, "a button is named Save As: %r" % names)
        if save is not None:
            keys = [save.get_key_binding(i) for i in range(save.get_n_actions())]
            check("Ctrl+S" in keys, "Save As has the shortcut Ctrl+S: %r" % keys)

        # The overview: a list of "Note n" items, the marked one selected and focused.
        key(display, "Right")
        key(display, "Right")
        key(display, "g")
        listing = wait_for(lambda: find(app, lambda n: role(n) in ("list", "table", "tree table")
                                         and n.get_child_count() == 6
                                         and states(n).contains(Atspi.StateType.SHOWING)), 15)
        check(listing is not None, "the overview is a list of the six notes")
        if listing is not None:
            items = [listing.get_child_at_index(i) for i in range(listing.get_child_count())]
            check([i.get_name() for i in items] == ["Note %d" % n for n in range(1, 7)],
                  "its items are named Note 1 to Note 6: %r" % [i.get_name() for i in items])
            marked = [i.get_name() for i in items if states(i).contains(Atspi.StateType.SELECTED)]
            check(marked == ["Note 3"], "the marked note is the selected item: %r" % marked)
            focused = wait_for(lambda: states(items[2]).contains(Atspi.StateType.FOCUSED), 10)
            check(bool(focused), "the marked note is the focused item")
            key(display, "Right")
            moved = wait_for(lambda: states(items[3]).contains(Atspi.StateType.SELECTED)
                             and not states(items[2]).contains(Atspi.StateType.SELECTED), 10)
            check(bool(moved), "the selection follows the mark")
    finally:
        viewer_process.kill()
        viewer_process.wait()
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    code = main()
    print("%d failed" % len(failures))
    sys.exit(code)
