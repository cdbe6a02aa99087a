"""Several old catalogs in the dialog, as a translator updates a release's
languages by hand: real catalogs chosen in the toolkit's own file chooser,
merged side by side, the box read by keyboard and screen reader, its Open
opening the output folder, the list
read back at the next start; on Windows, the names typed into Wine's file
dialog as its users type several."""

import os
import shutil
import subprocess

from Xlib import display

from .bus import (accessible_app, accessible_descendants, bridged, check_alert, finished,
                  on_own_bus, read_details, recording_desktop)
from .command_line import proves, real_catalog_folder, reference, translations
from .common import (TITLE, check, close_box, press_until, stored_form, visible_windows, wait_for,
                     wait_for_window, whole_lines, windows_path)
from .wine import in_charset

CHOSEN = ("de", "ja", "ru")


def several_catalogs(install):
    """Linux, over the accessibility bus: three of four real catalogs chosen
    in GTK's chooser (clicked, then Ctrl+clicked); the old row names them;
    Merge by keyboard updates each in place into msgmerge's bytes; the box
    is read with a line per catalog and its details, Alt+O opens the folder;
    the settings file keeps the list and the next start shows it."""
    if install.wine:
        return several_catalogs_on_windows(install)
    import pyatspi
    from gi.repository import GLib
    root = os.path.dirname(install.dir)
    folder, template = real_catalog_folder(root, ("de", "fr", "ja", "ru"))
    olds = [os.path.join(folder, lang + ".po") for lang in CHOSEN]
    references = [reference(old, template) for old in olds]
    counts = [translations(old) for old in olds]
    with open(os.path.join(folder, "fr.po"), "rb") as f:
        french = f.read()
    install.store(f"OldPath={olds[0]}\nNewPath={template}\nSavePath={root}/out.po\n")
    desktop = on_own_bus()
    registered, record = recording_desktop(root, "inode/directory")
    env = bridged(install.env, XDG_DATA_HOME=registered)

    proc = subprocess.Popen(install.command(), env=env)
    try:
        app = accessible_app(desktop)

        def focused(name):
            return any(n.name == name and n.getState().contains(pyatspi.STATE_FOCUSED)
                       for n in accessible_descendants(app))

        def cells():
            # The chooser's nodes come and go as it fills its list and closes.
            try:
                named = {n.name: n for n in accessible_descendants(app)
                         if n.getRoleName() == "table cell" and n.name.endswith(".po")}
            except GLib.Error:
                return None
            return named if len(named) == 4 else None

        disp = display.Display()
        _, win = wait_for_window(disp, lambda name: name == TITLE)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(win.id)], check=True)
        # A button that opens a modal chooser is pressed by keyboard: one
        # pressed over the accessibility bus would hold the bus until it closed.
        press_until("Tab", lambda: focused("Choose the old catalog"),
                    "Tab does not reach the old row's button", every=0.5)
        press_until("space", cells, "the chooser does not list the catalogs", every=3.0)
        # With no window manager, the chooser has the keyboard (and takes Ctrl
        # with a click) once given it.
        _, chooser = wait_for_window(disp, lambda name: name == "Select the old po file")
        subprocess.run(["xdotool", "windowfocus", "--sync", str(chooser.id)], check=True)
        # Clicked, then Ctrl+clicked, as a user picks several; Return opens them.
        for i, lang in enumerate(CHOSEN):
            box = cells()[lang + ".po"].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2),
                            str(box.y + box.height // 2), *(["keydown", "ctrl"] if i else []),
                            "click", "1", *(["keyup", "ctrl"] if i else [])], check=True)
        press_until("Return", lambda: not [w for w in app if w is not None and
                                           w.name == "Select the old po file"],
                    "Return does not close the chooser")
        shown = old_row(app)
        check(shown == ("3 catalogs: de.po, ja.po, ru.po", "\n".join(olds)),
              f"the old row shows and is described as {shown}")

        press_until("Tab", lambda: focused("Merge"), "Tab does not reach Merge", every=0.5)
        subprocess.run(["xdotool", "key", "space"], check=True)
        said = check_alert(app, "Finished")
        lines = said.split("\n")
        check(lines[:2] == ["Finished", ""] and len(lines) == 2 + len(CHOSEN),
              f"the box says {said!r}")
        for lang, count, line in zip(CHOSEN, counts, lines[2:]):
            check(line.startswith(f"{lang}.po: ") and proves(line, count),
                  f"{lang}'s line: {line!r}")
        details = read_details(app)
        for lang in CHOSEN:
            check(f"{lang}.po\n" in details, f"the details lack {lang}.po: {details[:300]!r}")
        # Open opens the output folder, in the desktop's application for folders.
        press_until("alt+o", lambda: not finished(app), "Alt+O did not close the box")
        opened = wait_for(lambda: whole_lines(record), "Open opened nothing", timeout=10)
        check(opened == folder + "\n", f"Open opened {opened!r}")
        press_until("Escape", lambda: proc.poll() is not None,
                    "Escape after the box did not end the program")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()

    # Each catalog updated in place, its folder the output's default.
    for old, merged in zip(olds, references):
        with open(old, "rb") as f:
            check(f.read() == merged, f"{old}: not msgmerge's bytes")
    with open(os.path.join(folder, "fr.po"), "rb") as f:
        check(f.read() == french, "fr.po, not chosen, changed")
    stored = install.stored()
    check(sorted(stored.splitlines()) ==
          sorted([f"OldPath={olds[0]}", f"OldPath2={olds[1]}", f"OldPath3={olds[2]}",
                  f"NewPath={template}", f"SavePath={folder}"]),
          f"the settings file holds {stored!r}")

    # The next start shows the list again.
    proc = subprocess.Popen(install.command(), env=env)
    try:
        app = accessible_app(desktop)
        shown = wait_for(lambda: old_row(app), "no old row")
        check(shown[0] == "3 catalogs: de.po, ja.po, ru.po",
              f"at the next start the old row shows {shown[0]!r}")
    finally:
        proc.kill()
        proc.wait()


def old_row(app):
    """What the old row's field shows, and its description (its tooltip), as
    a screen reader reads them."""
    for n in accessible_descendants(app):
        if n.getRoleName() == "text" and n.name == "Old .po file :":
            return n.queryText().getText(0, -1), n.description
    return None


def several_catalogs_on_windows(install):
    """Wine: the old row's chooser given the names as its users type several
    ("de.po" "ja.po" "ru.po"); real catalogs, Japanese in Shift_JIS, merged
    into the output folder by GNU msgmerge.exe beside the program, each
    Linux msgmerge's bytes; the next start merges the same list again."""
    root = os.path.dirname(install.dir)
    folder, template = real_catalog_folder(root, ("de", "ja", "ru"))
    japanese = os.path.join(folder, "ja.po")
    with open(japanese, "rb") as f:
        shift_jis = in_charset(f.read(), "SHIFT_JIS")
    with open(japanese, "wb") as f:
        f.write(shift_jis)
    shutil.copy(os.path.join(os.environ["QUILLMERE_MSGMERGE_DIR"], "msgmerge.exe"), install.dir)
    out = os.path.join(root, "out")
    os.makedirs(out)
    olds = [os.path.join(folder, lang + ".po") for lang in CHOSEN]
    references = [reference(old, template) for old in olds]
    stored_path = lambda path: stored_form(windows_path(path))
    install.store(f"OldPath={stored_path(olds[0])}\r\nNewPath={stored_path(template)}\r\n"
                  f"SavePath={stored_path(out)}\r\n")
    disp = display.Display()

    def merge(choose):
        proc = subprocess.Popen(install.command(), env=install.env)
        try:
            _, win = wait_for_window(disp, lambda name: name == TITLE)
            check(win is not None, f"no window titled {TITLE!r}")
            subprocess.run(["xdotool", "windowfocus", "--sync", str(win.id)], check=True)
            if choose:
                # The first "..." button has the focus.
                subprocess.run(["xdotool", "key", "space"], check=True)
                _, chooser = wait_for_window(disp, lambda n: n == "Select the old po file")
                check(chooser is not None, "the old row's chooser did not open")
                subprocess.run(["xdotool", "windowfocus", "--sync", str(chooser.id), "type",
                                " ".join(f'"{lang}.po"' for lang in CHOSEN)], check=True)
                press_until("Return", lambda: all(w.id != chooser.id
                                                  for _, w in visible_windows(disp)),
                            "Return did not close the chooser", every=5.0, window=chooser)
                subprocess.run(["xdotool", "windowfocus", "--sync", str(win.id)], check=True)
            subprocess.run(["xdotool", "key", "Tab", "Tab", "Tab", "space"], check=True)
            _, box = wait_for_window(disp, lambda name: name == "Message", timeout=120)
            check(box is not None, "no box after the merge")
            press_until("Return", lambda: all(w.id != box.id for _, w in visible_windows(disp)),
                        "the box stays", every=5.0, timeout=60.0, window=box)
            close_box(disp, win)
            check(proc.wait(timeout=30) == 255, "exit status")
        finally:
            if proc.poll() is None:
                proc.kill()
        for old, merged in zip(olds, references):
            path = os.path.join(out, os.path.basename(old))
            check(os.path.exists(path), f"{path} was not made")
            with open(path, "rb") as f:
                check(f.read() == merged, f"{path}: not Linux msgmerge's bytes")
            os.remove(path)

    merge(choose=True)
    stored = install.stored()
    check(sorted(stored.split("\r\n")) ==
          sorted(["", *(f"OldPath{n}={stored_path(old)}" for n, old in zip(("", 2, 3), olds)),
                  f"NewPath={stored_path(template)}", f"SavePath={stored_path(out)}"]),
          f"the settings file holds {stored!r}")
    merge(choose=False)
