"""Runs the real program as a user would, under the current X display: finds
its window by title, closes it with the close box (WM_DELETE_WINDOW, what a
window manager sends) and checks what the process leaves behind.

Each scenario runs a copy of the program in a fresh directory, so that its
settings file lands there, with a Norvex.conf installation record of its own.

Usage: run_executable.py PROGRAM SCENARIO"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, error, protocol

TITLE = "Merge Po file"
SUFFIX = "/Client/Vantorel/language/zz_UD/"


def visible_windows(disp):
    names = []
    for win in disp.screen().root.query_tree().children:
        try:
            prop = win.get_full_property(disp.intern_atom("_NET_WM_NAME"), 0)
            if prop is not None and win.get_attributes().map_state == X.IsViewable:
                names.append((prop.value.decode("utf-8"), win))
        except error.XError:
            pass  # closed since the tree was read
    return names


def wait_for_window(disp, match, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for name, win in visible_windows(disp):
            if match(name):
                return name, win
        time.sleep(0.1)
    return None, None


def close_box(disp, win):
    wm_protocols = disp.intern_atom("WM_PROTOCOLS")
    wm_delete = disp.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(
        window=win, client_type=wm_protocols, data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
    win.send_event(event)
    disp.flush()


class Install:
    """A copy of the program in a directory of its own, and an XDG record."""

    def __init__(self, program, root):
        self.dir = os.path.join(root, "app")
        os.makedirs(self.dir)
        self.exe = os.path.join(self.dir, "Quillmere")
        shutil.copy2(program, self.exe)
        xdg = os.path.join(root, "xdg")
        os.makedirs(xdg)
        with open(os.path.join(xdg, "Norvex.conf"), "w") as f:
            f.write("INSTALL_PATH=/opt/Norvex\n")
        self.env = dict(os.environ, XDG_CONFIG_DIRS=xdg)
        self.ini = os.path.join(self.dir, "Quillmere.ini")

    def run(self, args=(), exe=None, after_dialog=None):
        """Starts the program, closes its dialog, hands any window that follows
        to after_dialog, and returns the exit status."""
        proc = subprocess.Popen([exe or self.exe, *args], env=self.env)
        try:
            disp = display.Display()
            _, win = wait_for_window(disp, lambda name: name == TITLE)
            check(win is not None, f"no window titled {TITLE!r}")
            close_box(disp, win)
            if after_dialog:
                after_dialog(disp)
            return proc.wait(timeout=30)
        finally:
            if proc.poll() is None:
                proc.kill()

    def stored(self):
        with open(self.ini, encoding="utf-8") as f:
            return f.read()


def check(condition, message):
    if not condition:
        print("FAIL:", message)
        sys.exit(1)


def exit_status(install):
    for args in ([], ["--help", "-x", "some file.po"]):
        status = install.run(args)
        check(status == 255, f"exit status {status} with arguments {args}, expected 255")


def settings(install):
    # First run: the defaults, stored with the three entries in order.
    install.run()
    beside = install.dir + "/UIStrings.po"
    first = f"OldPath=/opt/Norvex{SUFFIX}UIStrings.po\nNewPath={beside}\nSavePath={beside}\n"
    check(install.stored() == first, f"after the first run the settings file holds\n{install.stored()}")

    # Second run: the stored paths are what the dialog shows, so closing it
    # stores them unchanged (were the defaults shown, they would be stored).
    stored = "OldPath=/po/de alt.po\nNewPath=/po/neu.po\nSavePath=/po/aus.po\n"
    with open(install.ini, "w", encoding="utf-8") as f:
        f.write(stored)
    install.run()
    check(install.stored() == stored, f"after the second run the settings file holds\n{install.stored()}")


def symlink(install):
    links = os.path.join(os.path.dirname(install.dir), "links")
    os.makedirs(links)
    link = os.path.join(links, "Quillmere")
    os.symlink(install.exe, link)
    status = install.run(exe=link)
    check(status == 255, f"exit status {status}")
    check(os.path.exists(install.ini), "no settings file beside the real executable")
    check(not os.path.exists(os.path.join(links, "Quillmere.ini")), "settings file beside the link")


def unwritable(install):
    # Only OldPath is stored, so closing the dialog has two entries to add.
    with open(install.ini, "w", encoding="utf-8") as f:
        f.write("OldPath=/po/old.po\n")
    seen = {}

    def error_box(disp):
        name, win = wait_for_window(disp, lambda n: n != TITLE)
        seen["box"] = name
        if win is not None:
            time.sleep(0.5)
            close_box(disp, win)

    locked_file = lock(install.ini)
    locked = lock(install.dir)
    try:
        status = install.run(after_dialog=error_box)
    finally:
        unlock(install.dir, locked)
        unlock(install.ini, locked_file)
    check(seen.get("box") is not None, "no error was shown when the settings could not be saved")
    print("error window:", seen["box"])
    check(status == 255, f"exit status {status}")
    check(install.stored() == "OldPath=/po/old.po\n", "the previous settings file changed")


def killed(install):
    """Killed mid-merge, the program leaves the folder as it was and no
    msgmerge running."""
    data = os.path.join(os.path.dirname(install.dir), "data")
    os.makedirs(data)
    write_catalogs(data, 100000)
    with open(install.ini, "w", encoding="utf-8") as f:
        f.write(f"OldPath={data}/old.po\nNewPath={data}/new.po\nSavePath={data}/out.po\n")
    before = folder_contents(data)

    # As msgmerge starts, long before it has merged anything, it must die with
    # the program rather than run on; mid-write, nothing may stay behind.
    for moment in ("start", "write"):
        proc = subprocess.Popen([install.exe], env=install.env)
        try:
            disp = display.Display()
            _, win = wait_for_window(disp, lambda name: name == TITLE)
            check(win is not None, f"no window titled {TITLE!r}")
            # Focus starts in the old path field; Merge is six Tab presses on.
            subprocess.run(["xdotool", "windowfocus", "--sync", str(win.id)], check=True)
            subprocess.run(["xdotool", "key", *["Tab"] * 6, "space"], check=True)
            tool = wait_for(lambda: children(proc.pid, "msgmerge"), "msgmerge did not start")[0]
            if moment == "write":
                wait_for(lambda: pending_bytes(proc.pid, data) > 0, "no output in a pending file")
            proc.kill()
            proc.wait(timeout=10)
        finally:
            if proc.poll() is None:
                proc.kill()
        wait_for(lambda: not running(tool), f"msgmerge still runs after the program died ({moment})",
                 timeout=0.25)
        check(folder_contents(data) == before, f"the folder changed ({moment})")


def write_catalogs(folder, messages):
    header = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n'
    old, new = [header], [header]
    for i in range(messages):
        old.append(f'msgid "Message {i}"\nmsgstr "Nachricht {i}"\n\n')
        new.append(f'msgid "Message {i}{" changed" if i % 10 == 7 else ""}"\nmsgstr ""\n\n')
    for name, parts in (("old.po", old), ("new.po", new), ("out.po", ["an earlier merge\n"])):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write("".join(parts))


def folder_contents(folder):
    contents = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            contents[name] = f.read()
    return contents


def wait_for(probe, message, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = probe()
        if result:
            return result
        time.sleep(0.005)
    check(False, message)


def children(pid, name):
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/comm") as f:
                comm = f.read().strip()
        except (OSError, IndexError):
            continue
        if int(fields[1]) == pid and comm == name:
            found.append(int(entry))
    return found


def pending_bytes(pid, folder):
    """Size of a file the program has open in the folder, other than the
    catalogs themselves."""
    fds = f"/proc/{pid}/fd"
    for fd in os.listdir(fds):
        try:
            target = os.readlink(os.path.join(fds, fd))
            if target.startswith(folder + "/") and not target.endswith(".po"):
                return os.stat(os.path.join(fds, fd)).st_size
        except OSError:
            pass
    return 0


def running(pid):
    """True while the process exists and is not a zombie."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def lock(path):
    """Makes a file or directory unwritable, also for root."""
    os.chmod(path, 0o555)
    if os.geteuid() == 0:
        subprocess.run(["chattr", "+i", path], check=True)
        return True
    return False


def unlock(path, immutable):
    if immutable:
        subprocess.run(["chattr", "-i", path], check=True)
    os.chmod(path, 0o755)


SCENARIOS = {f.__name__: f for f in (exit_status, settings, symlink, unwritable, killed)}


def main():
    program, scenario = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="quillmere-run-") as root:
        SCENARIOS[scenario](Install(program, root))
    print("ok", scenario)


if __name__ == "__main__":
    main()
