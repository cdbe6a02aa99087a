"""The scenarios that read the program as a screen reader does, over the
accessibility bus (AT-SPI, python3-pyatspi), under a session bus of their own
(dbus-run-session): its names, the boxes after a merge announced with their
text, the Finished box's details and Open, and the program under a Wayland
compositor."""

import contextlib
import os
import re
import shutil
import socket
import subprocess

from .common import (TITLE, adopt_orphans, all_it_started_ended, by_keyboard, check,
                     folder_contents, press_until, session_in, wait_for, whole_lines,
                     write_catalogs)
from .wine import open_merged_on_windows


def on_own_bus():
    """The accessibility bus, as a desktop session has it (the scenarios that
    need it run under a session bus of their own, and with the toolkit's
    bridge to it)."""
    import pyatspi
    return pyatspi.Registry.getDesktop(0)


def bridged(env, **more):
    """The environment 'env' (and 'more') for a program that the scenario
    reads over the bus: with the toolkit's bridge to it."""
    env = dict(env, **more)
    env.pop("NO_AT_BRIDGE", None)
    return env


def accessible_app(desktop, timeout=30.0):
    def find():
        for app in desktop:
            if app is not None and app.name == "Quillmere" and app.childCount > 0:
                return app
        return None
    return wait_for(find, "the program is not on the accessibility bus", timeout)


def accessible_descendants(node):
    """The nodes under 'node'; those of a window that closes meanwhile are
    gone from the bus mid-walk, and left out."""
    from gi.repository import GLib
    try:
        children = [child for child in node if child is not None]
    except GLib.GError:
        return
    for child in children:
        yield child
        yield from accessible_descendants(child)


def named(node, start):
    """Whether the node's name begins with 'start' (not, if it is gone)."""
    from gi.repository import GLib
    try:
        return node.name.startswith(start)
    except GLib.GError:
        return False


def accessibility(install):
    """What a screen reader finds: each path field named after the label of
    its own row (and related to it), each "..." button named for its row."""
    desktop = on_own_bus()
    env = bridged(install.env)
    proc = subprocess.Popen(install.command(), env=env)
    try:
        app = accessible_app(desktop)
        nodes = list(accessible_descendants(app))
        roles = [(n.getRoleName(), n.name) for n in nodes]
        for label, button in (("Old .po file :", "Choose the old catalog"),
                              ("New .po file :", "Choose the new catalog"),
                              ("Output .po File:", "Choose the output catalog")):
            row = roles.index(("label", label))
            field = nodes[row + 1]
            check(field.getRoleName() == "text" and field.name == label,
                  f"the field after {label!r} is {roles[row + 1]}")
            related = [r.getTarget(0).name for r in field.getRelationSet()
                       if r.getRelationType().value_nick == "labelled-by"]
            check(related == [label], f"the field of {label!r} is labelled by {related}")
            check(roles[row + 2] == ("push button", button),
                  f"the button of {label!r} is {roles[row + 2]}")
        check(("push button", "Merge") in roles and ("push button", "Exit") in roles,
              f"no Merge or Exit button among {roles}")
    finally:
        proc.kill()
        proc.wait()


def right_to_left(install):
    """In Arabic, written right to left, the dialog is mirrored as the desktop
    mirrors its own: read through the accessibility bus, each row's label is
    at the right of its field and its "..." button at the left, and Merge is
    at the right of Exit."""
    import pyatspi
    root = os.path.dirname(install.dir)
    # The program's catalogs beside it, where the build has them beside the
    # program.
    shutil.copytree(os.path.join(os.path.dirname(install.source), "locale"),
                    os.path.join(install.dir, "locale"))
    desktop = on_own_bus()
    env = bridged(install.env, **session_in(root, "ar_EG"))
    proc = subprocess.Popen(install.command(), env=env)

    def left(node):
        return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).x

    def laid_out():
        nodes = list(accessible_descendants(accessible_app(desktop)))
        shown = all(n.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width > 0
                    for n in nodes if n.getRoleName() in ("label", "text", "push button"))
        return nodes if shown else None

    try:
        nodes = wait_for(laid_out, "the dialog was not laid out")
        fields = [i for i, n in enumerate(nodes) if n.getRoleName() == "text"]
        check(len(fields) == 3, f"{len(fields)} fields")
        for i in fields:
            label, field, button = nodes[i - 1], nodes[i], nodes[i + 1]
            check(left(label) > left(field) > left(button),
                  f"row {label.name!r}: label at {left(label)}, field at {left(field)}, "
                  f"button at {left(button)}")
        buttons = {n.name: n for n in nodes if n.getRoleName() == "push button"}
        check("دمج" in buttons and "خروج" in buttons, f"no Merge or Exit among {list(buttons)}")
        check(left(buttons["دمج"]) > left(buttons["خروج"]), "Merge is not at the right of Exit")
    finally:
        proc.kill()
        proc.wait()


def dropping_msgmerge(root):
    """A folder holding a msgmerge that merges as GNU's does but leaves the
    translation of "Message 0" out."""
    dropping = os.path.join(root, "dropping")
    os.makedirs(dropping)
    with open(os.path.join(dropping, "msgmerge"), "w") as f:
        f.write('#!/bin/sh\n/usr/bin/msgmerge "$@" | '
                "sed '/^msgid \"Message 0\"$/{n;s/^msgstr .*/msgstr \"\"/;}'\n")
    os.chmod(os.path.join(dropping, "msgmerge"), 0o755)
    return dropping


def boxes_saying(app, text):
    return [w for w in app if w is not None and
            any(text in n.name for n in accessible_descendants(w))]


def check_alert(app, text):
    """The box that shows 'text' is announced as the toolkit's own message
    boxes are: an alert, with the whole of what it says (in lines of its
    own) as its description, which this returns."""
    box = wait_for(lambda: boxes_saying(app, text), f"no box saying {text!r}", timeout=15)[0]
    check(box.getRoleName() == "alert", f"the box saying {text!r} is a {box.getRoleName()!r}")
    said = box.description
    lines = [n.name for n in accessible_descendants(box) if n.getRoleName() == "label"]
    check(said.split() == " ".join(lines).split(),
          f"the box saying {text!r} is described as {said!r}, but shows {lines}")
    return said


def finished(app):
    """The nodes whose name begins with "Finished" (the box saying so)."""
    return [n for n in accessible_descendants(app) if named(n, "Finished")]


def read_details(app):
    """The text of the open box's details, as a keyboard user reaches it:
    Tab to "Details", Space unfolds it, Tab goes on into the field that holds
    them, which is named "Details"."""
    import pyatspi

    def nodes():
        return list(accessible_descendants(app))

    def focused():
        return [n for n in nodes() if n.getState().contains(pyatspi.STATE_FOCUSED)]

    press_until("Tab", lambda: any(n.name == "Details" for n in focused()),
                "Tab does not reach Details", every=0.5)
    press_until("space", lambda: any(n.getRoleName() == "text" and n.name == "Details" and
                                     n.getState().contains(pyatspi.STATE_SHOWING)
                                     for n in nodes()),
                "Space does not unfold the details", every=1.0)
    press_until("Tab", lambda: any(n.getRoleName() == "text" for n in focused()),
                "Tab does not reach the lists", every=0.5)
    field = [n for n in focused() if n.getRoleName() == "text"][0]
    check(field.name == "Details", f"the lists' field is named {field.name!r}")
    return field.queryText().getText(0, -1)


def details(install):
    """The Finished box's lists, by keyboard and screen reader: the box is
    announced with its text, Tab reaches "Details", Space unfolds it, Tab
    goes on into a field named "Details" that holds the lists; Escape closes
    the box, and then ends the program. The box that refuses a merge in
    which msgmerge left a translation out is announced with its text too."""
    root = os.path.dirname(install.dir)
    desktop = on_own_bus()
    data = os.path.join(root, "data")
    os.makedirs(data)
    write_catalogs(data, 30)
    env = bridged(install.env)
    proc = by_keyboard(install, data, env)
    try:
        app = accessible_app(desktop)
        said = check_alert(app, "Finished")
        check(said.startswith("Finished\n\n30 messages: "),
              f"the Finished box is described as {said!r}")
        text = read_details(app)
        for line in ("New messages, to translate (3):", "    Message 27 changed",
                     "Messages gone, kept as obsolete entries (3):", "    Message 17"):
            check(line + "\n" in text, f"the details lack {line!r}: {text!r}")
        press_until("Escape", lambda: not finished(app), "Escape did not close the box")
        press_until("Escape", lambda: proc.poll() is not None,
                    "Escape after the box did not end the program")
        check(proc.wait(timeout=10) == 255, "exit status")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()

    refusal(install, desktop, dict(env, PATH=dropping_msgmerge(root) + ":" + os.environ["PATH"]))


def refusal(install, desktop, env):
    """The box refusing a merge in which msgmerge (the one on env's PATH)
    left a translation out is announced with its text; Escape closes it, and
    then ends the program."""
    refused = os.path.join(os.path.dirname(install.dir), "refused")
    os.makedirs(refused)
    write_catalogs(refused, 30)
    proc = by_keyboard(install, refused, env)
    try:
        app = accessible_app(desktop)
        said = check_alert(app, "left out")
        check("left out 1 translation" in said, f"the refusal box is described as {said!r}")
        press_until("Escape", lambda: not boxes_saying(app, "left out"),
                    "Escape did not close the refusal box")
        press_until("Escape", lambda: proc.poll() is not None,
                    "Escape after the refusal box did not end the program")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def recording_desktop(root, mime_type):
    """A desktop's data folder (for XDG_DATA_HOME) whose application for
    'mime_type' is a desktop entry of the test's own, the default in its
    mimeapps.list, that records the paths it is given in a file. Gives the
    folder and the file."""
    record = os.path.join(root, "opened.txt")
    recorder = os.path.join(root, "recorder")
    with open(recorder, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{record}"\n')
    os.chmod(recorder, 0o755)
    registered = os.path.join(root, "registered")
    os.makedirs(os.path.join(registered, "applications"))
    with open(os.path.join(registered, "applications", "recorder.desktop"), "w") as f:
        f.write(f"[Desktop Entry]\nType=Application\nName=Recorder\nExec={recorder} %f\n"
                f"MimeType={mime_type};\n")
    with open(os.path.join(registered, "applications", "mimeapps.list"), "w") as f:
        f.write(f"[Default Applications]\n{mime_type}=recorder.desktop\n")
    return registered, record


def open_merged(install):
    """The Finished box's Open hands the merged catalog to the desktop's
    application for .po files (here a desktop entry of the test's own, the
    default in its mimeapps.list, that records what it is given); Return
    closes the box without opening anything; with no application set up,
    a box says so."""
    if install.wine:
        return open_merged_on_windows(install)
    root = os.path.dirname(install.dir)
    desktop = on_own_bus()
    registered, record = recording_desktop(root, "text/x-gettext-translation")
    nothing = os.path.join(root, "nothing")
    os.makedirs(nothing)
    adopt_orphans()

    def texts(proc):
        return [n.name for n in accessible_descendants(accessible_app(desktop))]

    def click_open():
        buttons = [n for n in accessible_descendants(accessible_app(desktop))
                   if n.getRoleName() == "push button" and n.name == "Open"]
        check(buttons, "the Finished box has no Open button")
        buttons[0].queryAction().doAction(0)

    for case, key, data_env in (("OK", "Return", {"XDG_DATA_HOME": registered}),
                                ("Open", None, {"XDG_DATA_HOME": registered}),
                                ("Open, no application", None,
                                 {"XDG_DATA_HOME": nothing, "XDG_DATA_DIRS": nothing})):
        data = os.path.join(root, case.replace(" ", "").replace(",", "-"))
        os.makedirs(data)
        write_catalogs(data, 10)
        env = bridged(install.env, **data_env)
        proc = by_keyboard(install, data, env)
        try:
            wait_for(lambda: any(t.startswith("Finished") for t in texts(proc)),
                     f"{case}: no box saying Finished", timeout=15)
            if key:
                press_until(key, lambda: not any(t.startswith("Finished") for t in texts(proc)),
                            f"{case}: {key} did not close the box")
            else:
                click_open()
            out = os.path.join(data, "out.po")
            if case == "Open":
                # The shell makes the file before printf writes into it.
                got = wait_for(lambda: whole_lines(record), f"{case}: nothing was opened",
                               timeout=10)
                check(got == out + "\n", f"{case}: the recorder got {got!r}")
                os.remove(record)
            elif case == "Open, no application":
                said = wait_for(lambda: [t for t in texts(proc) if "could not be opened" in t],
                                f"{case}: no box saying why", timeout=10)[0]
                check(said == f'The merged catalog "{out}" could not be opened: no application '
                      "on this computer is set up to open catalogs (.po files).",
                      f"{case}: the box says {said!r}")
                press_until("Return", lambda: not [t for t in texts(proc)
                                                   if "could not be opened" in t],
                            f"{case}: Return did not close the box")
            press_until("Escape", lambda: proc.poll() is not None,
                        f"{case}: Escape did not end the program")
            check(proc.wait(timeout=10) == 255, f"{case}: exit status {proc.returncode}")
            if case == "OK":
                all_it_started_ended(proc, f"{case}: what the program started did not end")
                check(not os.path.exists(record), f"{case}: Return opened the catalog")
        finally:
            if proc.poll() is None:
                proc.kill()


def listening(path):
    """Whether a program takes connections on the Unix socket at 'path', which
    exists from its bind, a moment before it listens."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
        try:
            probe.connect(path)
            return True
        except OSError:
            return False


@contextlib.contextmanager
def weston(root, backend):
    """A Wayland compositor for the program, for the life of the block:
    weston in a window of the X display ("x11"), or one with no keyboard or
    pointer ("headless"). Gives what a program needs to use it."""
    runtime = os.path.join(root, f"runtime-{backend}")
    os.makedirs(runtime, mode=0o700)
    args = ["weston", f"--backend={backend}-backend.so", "--socket=quillmere", "--idle-time=0"]
    if backend == "x11":
        args += ["--width=1280", "--height=1024"]
    with open(os.path.join(root, f"weston-{backend}.log"), "w") as log:
        proc = subprocess.Popen(args, env=dict(os.environ, XDG_RUNTIME_DIR=runtime),
                                stdout=log, stderr=subprocess.STDOUT)
    try:
        wait_for(lambda: listening(os.path.join(runtime, "quillmere")),
                 f"weston ({backend}) did not start", timeout=10)
        yield {"XDG_RUNTIME_DIR": runtime, "WAYLAND_DISPLAY": "quillmere", "GDK_BACKEND": "wayland"}
    finally:
        proc.terminate()
        proc.wait()


def wayland(install):
    """Under a Wayland compositor: the dialog's tests pass (it opens wide
    enough for its paths); the program merges by keyboard and says
    "Finished" in a box that is the dialog's child (which a compositor
    centres on it); Escape then ends it with 255. A compositor without
    input devices gets a message and status 1, not a crash."""
    root = os.path.dirname(install.dir)
    desktop = on_own_bus()
    with weston(root, "x11") as wayland_env:
        tests = os.path.join(os.path.dirname(install.source), "QuillmereTests")
        result = subprocess.run([tests, "--gtest_filter=Dialog.*", "--gtest_brief=1"],
                                env=dict(os.environ, **wayland_env), cwd=root)
        check(result.returncode == 0, "the dialog's tests failed under Wayland")

        data = os.path.join(root, "data")
        os.makedirs(data)
        write_catalogs(data, 100)
        before = folder_contents(data)
        env = bridged(install.env, WAYLAND_DEBUG="client", **wayland_env)
        protocol_log = os.path.join(root, "protocol.log")

        def finished_box():
            app = accessible_app(desktop)
            return [n.name for n in finished(app)]

        def ready(proc):
            app = accessible_app(desktop)
            wait_for(lambda: any(n.name == TITLE for n in app), "no dialog on the bus")

        def merging(proc):
            app = accessible_app(desktop)
            return proc.poll() is not None or any(n.name != TITLE for n in app)

        with open(protocol_log, "w") as log:
            proc = by_keyboard(install, data, env, ready, merging, stderr=log)
        try:
            box = wait_for(finished_box, "no box saying Finished", timeout=15)
            check(folder_contents(data)["out.po"] != before["out.po"], "out.po is unchanged")
            with open(protocol_log, encoding="utf-8", errors="replace") as f:
                parents = re.findall(r"xdg_toplevel@\d+\.set_parent\(xdg_toplevel@\d+\)",
                                     f.read())
            check(parents, f"the box {box[0]!r} is not the dialog's child")
            press_until("Return", lambda: not finished_box(), "Return did not close the box")
            press_until("Escape", lambda: proc.poll() is not None,
                        "Escape after the box did not end the program")
            status = proc.wait(timeout=10)
            check(status == 255, f"exit status {status}")
        finally:
            if proc.poll() is None:
                proc.kill()

    with weston(root, "headless") as wayland_env:
        env = dict(install.env, **wayland_env)
        env.pop("DISPLAY", None)
        result = subprocess.run(install.command(), env=env, capture_output=True, text=True,
                                timeout=30)
        check(result.returncode == 1 and "no keyboard or pointer" in result.stderr,
              f"without input devices: status {result.returncode}, {result.stderr!r}")
