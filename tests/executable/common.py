"""What every scenario uses: the program's windows on the X display (found
by title, closed with the close box, keys pressed with xdotool), waiting on
what can be observed, the test catalogs, processes read from /proc, and a copy
of the program with an installation record of its own (Install)."""

import os
import shutil
import subprocess
import sys
import time

from Xlib import X, display, error, protocol

SCRIPT_LIB = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                          "script", "lib.sh")


TITLE = "Merge Po file"
GERMAN_TITLE = "Po-Datei zusammenführen"
SUFFIX = "/Client/Vantorel/language/zz_UD/"


def check(condition, message):
    if not condition:
        print("FAIL:", message)
        sys.exit(1)


def poll_for(probe, timeout):
    """What 'probe' gives once it gives something, or None after 'timeout'."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result or time.monotonic() >= deadline:
            return result
        time.sleep(0.005)


def wait_for(probe, message, timeout=30.0):
    result = poll_for(probe, timeout)
    check(result, message)
    return result


def adopt_orphans():
    """Makes this process the one a child of the program's comes to when the
    program ends before it (a subreaper), so that all_it_started_ended can wait
    for it."""
    import ctypes
    pr_set_child_subreaper = 36
    check(ctypes.CDLL(None).prctl(pr_set_child_subreaper, 1, 0, 0, 0) == 0,
          "cannot take in the program's orphans")


def all_it_started_ended(proc, message, timeout=30.0):
    """Waits for the program to end, then for every process it left behind
    (this process their subreaper, see adopt_orphans): then nothing it did can
    still show."""
    proc.wait(timeout=timeout)

    def none_left():
        try:
            os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return True
        return False
    wait_for(none_left, message, timeout)


def press_until(key, done, message, every=2.0, timeout=20.0, window=None):
    """Presses 'key' until 'done' says it took effect. A key that comes before
    the toolkit takes keys is lost, and pressed again; one that takes effect
    is given 'every' seconds to show it before that. With a 'window', each
    press goes to it: Wine may hand the focus back to another of its windows
    (the dialog, as the progress window closes) after it went to the box. A
    window that has closed since takes no press, and 'done' says so."""
    deadline = time.monotonic() + timeout
    while True:
        if window is None:
            subprocess.run(["xdotool", "key", key], check=True)
        else:
            subprocess.run(["xdotool", "windowfocus", str(window.id), "key", key],
                           stderr=subprocess.DEVNULL)
        result = poll_for(done, every)
        if result:
            return result
        check(time.monotonic() < deadline, message)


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


def wait_for_window(disp, match, timeout=90.0):
    """The first visible window whose name 'match' takes, with its name. A
    program's first start in a fresh Wine prefix on a loaded machine took
    more than half a minute to show its window."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for name, win in visible_windows(disp):
            if match(name):
                return name, win
        time.sleep(0.1)
    return None, None


def another_window(disp):
    """Whether a window other than the dialog (a box, the progress window) is
    up."""
    return wait_for_window(disp, lambda n: n != TITLE, 0.1)[0] is not None


def close_box(disp, win):
    wm_protocols = disp.intern_atom("WM_PROTOCOLS")
    wm_delete = disp.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(
        window=win, client_type=wm_protocols, data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
    win.send_event(event)
    disp.flush()


def windows_path(unix_path):
    """The path under Wine's drive Z:, which is the Linux root."""
    return "Z:" + unix_path.replace("/", "\\")


def stored_form(value):
    """A value as the settings file holds it: backslashes doubled."""
    return value.replace("\\", "\\\\")


def session_in(root, locale):
    """What a program needs to run in a session of 'locale' (as "de_DE"): that
    locale, in UTF-8, of our own (the system may have none), made in 'root'."""
    locales = os.path.join(root, "locales")
    os.makedirs(locales)
    subprocess.run(["localedef", "-i", locale, "-f", "UTF-8",
                    os.path.join(locales, locale + ".UTF-8")], check=True)
    return {"LOCPATH": locales, "LC_ALL": locale + ".UTF-8"}


def german_session(root):
    return session_in(root, "de_DE")


def boot_wine(wine, env):
    """Makes the fresh Wine prefix in env as the scripts make theirs
    (boot_wine_prefix in script/lib.sh: as Windows 10)."""
    subprocess.run(["bash", "-c", 'source "$0" && boot_wine_prefix "$1"', SCRIPT_LIB, wine],
                   env=env, check=True)


class Install:
    """A copy of the program in a directory of its own, and an installation
    record."""

    def __init__(self, program, root, wine=None):
        self.root = root
        self.source = program
        self.wine = wine
        self.dir = os.path.join(root, "app")
        os.makedirs(self.dir)
        self.exe = os.path.join(self.dir, "Quillmere.exe" if wine else "Quillmere")
        shutil.copy2(program, self.exe)
        self.ini = os.path.join(self.dir, "Quillmere.ini")
        if wine:
            # The stand-in msgmerge.exe is on the PATH, never beside the program.
            standin = os.path.join(os.path.dirname(os.path.dirname(program)), "standin")
            self.env = dict(os.environ, WINEPREFIX=os.path.join(root, "wine"),
                            WINEPATH=windows_path(standin), WINEDEBUG="-all",
                            WINEDLLOVERRIDES="mscoree,mshtml=")
            boot_wine(wine, self.env)
            # Where the product's 32-bit installer writes it.
            subprocess.run([wine, "reg", "add", r"HKLM\Software\Norvex", "/v", "INSTALL_PATH",
                            "/d", r"C:\Norvex", "/f", "/reg:32"], env=self.env, check=True,
                           stdout=subprocess.DEVNULL)
        else:
            xdg = os.path.join(root, "xdg")
            os.makedirs(xdg)
            with open(os.path.join(xdg, "Norvex.conf"), "w") as f:
                f.write("INSTALL_PATH=/opt/Norvex\n")
            self.env = dict(os.environ, XDG_CONFIG_DIRS=xdg)

    def command(self, exe=None):
        return ([self.wine] if self.wine else []) + [exe or self.exe]

    def path(self, unix_path):
        """A path as the program sees it."""
        return windows_path(unix_path) if self.wine else unix_path

    def close(self):
        if self.wine:
            subprocess.run(["wineserver", "-k"], env=self.env)

    def run(self, args=(), exe=None, after_dialog=None):
        """Starts the program, closes its dialog, hands any window that follows
        to after_dialog, and returns the exit status."""
        proc = subprocess.Popen([*self.command(exe), *args], env=self.env)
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
        with open(self.ini, encoding="utf-8", newline="") as f:
            return f.read()

    def store(self, text):
        with open(self.ini, "w", encoding="utf-8", newline="") as f:
            f.write(text)


def by_keyboard(install, data, env=None, ready=None, merging=None, stderr=None, command=None):
    """Starts the program on the catalogs in 'data' and presses Return in the
    first path field, until the merge has begun; returns the process.
    'ready' (the process) waits until the dialog is up; by default, its
    window, which then gets the keyboard. 'merging' (the process) says that
    the merge has begun; by default, another window is up (a box, the
    progress window) or the program has ended."""
    install.store("".join(f"{key}={stored_form(install.path(data + '/' + name))}\n" for key, name in
                          (("OldPath", "old.po"), ("NewPath", "new.po"), ("SavePath", "out.po"))))
    proc = subprocess.Popen(command or install.command(), env=env or install.env, stderr=stderr)
    if ready:
        ready(proc)
    else:
        disp = display.Display()
        _, win = wait_for_window(disp, lambda name: name == TITLE)
        check(win is not None, f"no window titled {TITLE!r}")
        subprocess.run(["xdotool", "windowfocus", "--sync", str(win.id)], check=True)
    if not merging:
        disp = display.Display()
        merging = lambda proc: proc.poll() is not None or another_window(disp)
    press_until("Return", lambda: merging(proc), "Return in the path field did not merge")
    return proc


def write_catalogs(folder, messages):
    header = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n'
    old, new = [header], [header]
    for i in range(messages):
        old.append(f'msgid "Message {i}"\nmsgstr "Nachricht {i}"\n\n')
        new.append(f'msgid "Message {i}{" changed" if i % 10 == 7 else ""}"\nmsgstr ""\n\n')
    for name, parts in (("old.po", old), ("new.po", new), ("out.po", ["an earlier merge\n"])):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write("".join(parts))


def whole_lines(path):
    """The text of a file once it ends with a line end (a writer that makes
    the file before it writes, as a shell's redirection does, is done with
    the line by then), or None."""
    try:
        with open(path, errors="replace") as f:
            text = f.read()
    except FileNotFoundError:
        return None
    return text if text.endswith("\n") else None


def folder_contents(folder):
    contents = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            contents[name] = f.read()
    return contents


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
        if (pid is None or int(fields[1]) == pid) and comm == name and fields[0] != "Z":
            found.append(int(entry))
    return found


def pending_bytes(pid, folder):
    """Size of the files other than the catalogs themselves that the program
    has open in the folder (Linux: nameless until complete) or, with no pid,
    that are in the folder."""
    if pid is None:
        paths = [os.path.join(folder, n) for n in os.listdir(folder) if not n.endswith(".po")]
    else:
        fds = f"/proc/{pid}/fd"
        paths = []
        for fd in os.listdir(fds):
            try:
                target = os.readlink(os.path.join(fds, fd))
            except OSError:
                continue
            if target.startswith(folder + "/") and not target.endswith(".po"):
                paths.append(os.path.join(fds, fd))
    size = 0
    for path in paths:
        try:
            size += os.stat(path).st_size
        except OSError:
            pass
    return size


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
