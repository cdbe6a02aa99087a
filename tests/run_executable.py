"""Runs the real program as a user would, under the current X display: finds
its window by title, closes it with the close box (WM_DELETE_WINDOW, what a
window manager sends) and checks what the process leaves behind.

Each scenario runs a copy of the program in a fresh directory, so that its
settings file lands there, with an installation record of its own: a
Norvex.conf on Linux; under Wine a registry value in a fresh Wine prefix.

Usage: run_executable.py PROGRAM SCENARIO [WINE_LOADER]
       run_executable.py PACKAGE.deb installed
       run_executable.py SETUP.exe windows_installer WINE_LOADER
       run_executable.py PORTABLE.zip windows_zip WINE_LOADER
       run_executable.py --list linux|windows   (the scenarios that apply)"""

import contextlib
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, error, protocol

TITLE = "Merge Po file"
GERMAN_TITLE = "Po-Datei zusammenführen"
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


def german_session(root):
    """What a program needs to run in a German session: a German locale of
    our own (the system may have none), made in 'root'."""
    locales = os.path.join(root, "locales")
    os.makedirs(locales)
    subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", os.path.join(locales, "de_DE.UTF-8")],
                   check=True)
    return {"LOCPATH": locales, "LC_ALL": "de_DE.UTF-8"}


def close_box(disp, win):
    wm_protocols = disp.intern_atom("WM_PROTOCOLS")
    wm_delete = disp.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(
        window=win, client_type=wm_protocols, data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
    win.send_event(event)
    disp.flush()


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
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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


def boot_wine(wine, env):
    """Makes the fresh Wine prefix in env, as Windows 10 (Wine's own default is
    Windows 7), which the program's users have."""
    for args in (["wineboot", "-i"],
                 ["reg", "add", r"HKCU\Software\Wine", "/v", "Version", "/d", "win10", "/f"]):
        subprocess.run([wine, *args], env=env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


def windows_path(unix_path):
    """The path under Wine's drive Z:, which is the Linux root."""
    return "Z:" + unix_path.replace("/", "\\")


def check(condition, message):
    if not condition:
        print("FAIL:", message)
        sys.exit(1)


def exit_status(install):
    for args in ([], ["--help", "-x", "some file.po"]):
        status = install.run(args)
        check(status == 255, f"exit status {status} with arguments {args}, expected 255")


def settings(install):
    # First run: the defaults, stored with the three entries in order, in the
    # platform's line ends.
    install.run()
    beside = install.path(install.dir + "/UIStrings.po")
    if install.wine:
        old = r"C:\Norvex\Client\Vantorel\language\zz_UD\UIStrings.po"
        eol = "\r\n"
    else:
        old = f"/opt/Norvex{SUFFIX}UIStrings.po"
        eol = "\n"
    first = f"OldPath={stored_form(old)}{eol}NewPath={stored_form(beside)}{eol}" \
            f"SavePath={stored_form(beside)}{eol}"
    check(install.stored() == first, f"after the first run the settings file holds\n{install.stored()!r}")

    # Second run: the stored paths are what the dialog shows, so closing it
    # leaves the file as it was (were the defaults shown, they would be
    # stored). The file has Linux line ends: Windows reads it all the same.
    paths = ([r"C:\po\de alt.po", r"C:\po\neu.po", r"\\server\po\aus.po"] if install.wine
             else ["/po/de alt.po", "/po/neu.po", "/po/aus.po"])
    stored = "".join(f"{key}={stored_form(value)}\n"
                     for key, value in zip(("OldPath", "NewPath", "SavePath"), paths))
    install.store(stored)
    install.run()
    check(install.stored() == stored, f"after the second run the settings file holds\n{install.stored()!r}")


def stored_form(value):
    """A value as the settings file holds it: backslashes doubled."""
    return value.replace("\\", "\\\\")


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
    install.store("OldPath=/po/old.po\n")
    seen = {}

    def error_box(disp):
        name, win = wait_for_window(disp, lambda n: n != TITLE)
        seen["box"] = name
        if win is not None:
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
    write_catalogs(data, 2000 if install.wine else 100000)
    install.store("".join(f"{key}={stored_form(install.path(data + '/' + name))}\n" for key, name in
                          (("OldPath", "old.po"), ("NewPath", "new.po"), ("SavePath", "out.po"))))
    before = folder_contents(data)
    # The stand-in is slow on purpose, as a big merge is.
    env = dict(install.env, QUILLMERE_STANDIN_DELAY="3000")
    tool_name = "msgmerge.exe" if install.wine else "msgmerge"

    # As msgmerge starts, long before it has merged anything, it must die with
    # the program rather than run on; mid-write, nothing may stay behind.
    for moment in ("start", "write"):
        proc = subprocess.Popen(install.command(), env=env)
        try:
            disp = display.Display()
            _, win = wait_for_window(disp, lambda name: name == TITLE)
            check(win is not None, f"no window titled {TITLE!r}")
            # Merge is six Tab presses on from the old path field where focus
            # starts; on Windows, where read-only fields are no Tab stops,
            # three from the first "..." button.
            subprocess.run(["xdotool", "windowfocus", "--sync", str(win.id)], check=True)
            subprocess.run(["xdotool", "key", *["Tab"] * (3 if install.wine else 6), "space"],
                           check=True)
            # Wine starts a program's children from its own server, not as
            # children of the program's Linux process.
            parent = None if install.wine else proc.pid
            tool = wait_for(lambda: children(parent, tool_name), "msgmerge did not start")[0]
            if moment == "write":
                wait_for(lambda: pending_bytes(parent, data), "no output in a pending file")
            proc.kill()
            proc.wait(timeout=10)
        finally:
            if proc.poll() is None:
                proc.kill()
        # Wine's server ends the job and closes the files of a killed process
        # a moment later than Linux does.
        wait_for(lambda: not running(tool), f"msgmerge still runs after the program died ({moment})",
                 timeout=2.0 if install.wine else 0.25)
        wait_for(lambda: folder_contents(data) == before, f"the folder changed ({moment})",
                 timeout=2.0 if install.wine else 0.0)


def stalled_msgmerge(root):
    """A folder holding a msgmerge that reports half of its progress and
    stalls for half a minute (as one reading from a hung network mount does),
    in the end as the process 'sleep'."""
    stalled = os.path.join(root, "stalled")
    os.makedirs(stalled)
    with open(os.path.join(stalled, "msgmerge"), "w") as f:
        f.write("#!/bin/sh\nprintf ..... >&2\nexec sleep 30\n")
    os.chmod(os.path.join(stalled, "msgmerge"), 0o755)
    return stalled


def signals(install):
    """SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) end
    the program as Exit does, with the paths saved and status 255: while the
    dialog sits there or a box is open; while msgmerge runs, leaving the
    output as it was; and while the merged catalog is being written into an
    output that is written in place (it has a second hard link, as a backup
    made with cp -l has), only once it is all there. strace slows each read
    of the pending file, which only that write makes, to hold it open."""
    import signal
    root = os.path.dirname(install.dir)
    stalled = stalled_msgmerge(root)

    def dialog_up(proc):
        disp = display.Display()
        _, win = wait_for_window(disp, lambda name: name == TITLE)
        check(win is not None, f"no window titled {TITLE!r}")

    def box_up(proc):
        # Not the progress window, which a loaded machine may show first.
        disp = display.Display()
        name, _ = wait_for_window(disp, lambda n: n not in (TITLE, "Merging"), timeout=30)
        check(name is not None, "no box after the merge")

    def msgmerge_runs(proc):
        return wait_for(lambda: children(proc.pid, "sleep"), "msgmerge did not start")[0]

    for case, sig in (("idle", signal.SIGTERM), ("box", signal.SIGTERM),
                      ("msgmerge", signal.SIGHUP), ("in place", signal.SIGINT)):
        data = os.path.join(root, case.replace(" ", "-"))
        os.makedirs(data)
        write_catalogs(data, 3000)
        reference = subprocess.run(["msgmerge", "--no-fuzzy-matching", "old.po", "new.po"],
                                   cwd=data, capture_output=True, check=True).stdout
        os.link(os.path.join(data, "out.po"), os.path.join(data, "backup.po"))
        before = folder_contents(data)
        env = dict(install.env)
        if case == "msgmerge":
            env["PATH"] = stalled + ":" + os.environ["PATH"]
        command = install.command()
        if case == "in place":
            command = ["strace", "-qq", "-o", "/dev/null", "-e", "trace=pread64",
                       "-e", "inject=pread64:delay_exit=300000", *command]
        if case == "idle":
            # Only OldPath is stored: Exit would add the other two.
            install.store("OldPath=/po/old.po\n")
            proc = subprocess.Popen(command, env=env)
            dialog_up(proc)
        else:
            # Written into in place, the output changes before any window shows.
            merging = None
            if case == "in place":
                merging = lambda proc: folder_contents(data)["out.po"] != before["out.po"]
            proc = by_keyboard(install, data, env, merging=merging, command=command)
        try:
            pid = proc.pid
            if case == "in place":
                # The program, not strace.
                pid = wait_for(lambda: children(proc.pid, "Quillmere"), "no program")[0]
                wait_for(lambda: folder_contents(data)["out.po"] != before["out.po"],
                         "the output was not written into", timeout=60)
                check(folder_contents(data)["out.po"] != reference, "the write was over already")
            elif case == "box":
                box_up(proc)
            elif case == "msgmerge":
                tool = msgmerge_runs(proc)
            os.kill(pid, sig)
            status = proc.wait(timeout=30)
        finally:
            if proc.poll() is None:
                proc.kill()
        check(status == 255, f"{case}: exit status {status} after {sig.name}")
        after = folder_contents(data)
        if case == "idle":
            check(install.stored() == "OldPath=/po/old.po\nNewPath=\nSavePath=\n",
                  f"idle: the settings file holds {install.stored()!r}")
        elif case == "msgmerge":
            check(after == before, "msgmerge: the folder changed")
            wait_for(lambda: not running(tool), "msgmerge still runs", timeout=2.0)
        else:
            check(after["out.po"] == reference and after["backup.po"] == reference,
                  f"{case}: the output is not the whole merged catalog "
                  f"({len(after['out.po'])} bytes, {len(reference)} expected)")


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


def press_until(key, done, message, every=2.0, timeout=20.0):
    """Presses 'key' until 'done' says it took effect. A key that comes before
    the toolkit takes keys is lost, and pressed again; one that takes effect
    is given 'every' seconds to show it before that."""
    deadline = time.monotonic() + timeout
    while True:
        subprocess.run(["xdotool", "key", key], check=True)
        result = poll_for(done, every)
        if result:
            return result
        check(time.monotonic() < deadline, message)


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


def installed(deb, root):
    """The packaged program, unpacked where its user may not write: the
    settings go to the user's own folder, with no error, and the new and
    output catalogs default to the user's documents, and in a German session
    it reads German; a copy of it in a folder the user may write keeps its
    settings and catalogs beside itself."""
    tree = os.path.join(root, "tree")
    subprocess.run(["dpkg-deb", "-x", deb, tree], check=True)
    program = os.path.join(tree, "usr/bin/quillmere")
    home = os.path.join(root, "home")
    # The user's documents folder, named as xdg-user-dirs names it.
    documents = os.path.join(home, "Dokumente")
    os.makedirs(documents)
    os.makedirs(os.path.join(home, ".config"))
    with open(os.path.join(home, ".config/user-dirs.dirs"), "w") as f:
        f.write('XDG_DOCUMENTS_DIR="$HOME/Dokumente"\n')
    xdg = os.path.join(root, "xdg")
    os.makedirs(xdg)
    with open(os.path.join(xdg, "Norvex.conf"), "w") as f:
        f.write("INSTALL_PATH=/opt/Norvex\n")
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "DISPLAY": os.environ["DISPLAY"],
           "XDG_CONFIG_DIRS": xdg, "NO_AT_BRIDGE": "1", "GSETTINGS_BACKEND": "memory"}
    # A user of its own, as an installed program has: root may write anywhere.
    user = []
    if os.geteuid() == 0:
        user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
        if os.environ.get("XAUTHORITY"):
            env["XAUTHORITY"] = os.path.join(home, ".Xauthority")
            shutil.copy(os.environ["XAUTHORITY"], env["XAUTHORITY"])
        subprocess.run(["chown", "-R", "nobody:nogroup", home], check=True)
        os.chmod(root, 0o755)
    else:
        subprocess.run(["chmod", "-R", "a-w", tree], check=True)
        env["XAUTHORITY"] = os.environ.get("XAUTHORITY", "")

    def run(exe, title=TITLE, extra_env=None, as_user=True):
        proc = subprocess.Popen([*(user if as_user else []), exe],
                                env=dict(env, **(extra_env or {})))
        try:
            disp = display.Display()
            _, win = wait_for_window(disp, lambda name: name == title)
            check(win is not None, f"no window titled {title!r}")
            close_box(disp, win)
            # An error box would be the only other window.
            name, _ = wait_for_window(disp, lambda n: n != title, timeout=1.5)
            check(name is None, f"a window {name!r} appeared on closing")
            return proc.wait(timeout=30)
        finally:
            if proc.poll() is None:
                proc.kill()

    def defaults(folder):
        beside = folder + "/UIStrings.po"
        return f"OldPath=/opt/Norvex{SUFFIX}UIStrings.po\nNewPath={beside}\nSavePath={beside}\n"

    bin_before = sorted(os.listdir(os.path.dirname(program)))

    # An administrator's run (sudo quillmere): it may write beside the
    # program, and still keeps its settings in its own folder.
    admin_home = os.path.join(root, "admin")
    os.makedirs(admin_home)
    status = run(program, extra_env={"HOME": admin_home,
                                     "XAUTHORITY": os.environ.get("XAUTHORITY", "")}, as_user=False)
    check(status == 255, f"exit status {status} of the administrator's run")
    check(sorted(os.listdir(os.path.dirname(program))) == bin_before,
          "the administrator's run wrote beside the installed program")
    check(os.path.exists(os.path.join(admin_home, ".config/Quillmere/Quillmere.ini")),
          "no settings in the administrator's folder")

    status = run(program)
    check(status == 255, f"exit status {status}")
    user_file = os.path.join(home, ".config/Quillmere/Quillmere.ini")
    check(os.path.exists(user_file), "no settings in the user's folder")
    with open(user_file, encoding="utf-8") as f:
        stored = f.read()
    check(stored == defaults(documents), f"the user's settings hold\n{stored}")
    check(sorted(os.listdir(os.path.dirname(program))) == bin_before,
          "something was written beside the installed program")

    # The package's German catalog, found from the program's own place.
    status = run(program, GERMAN_TITLE, german_session(root))
    check(status == 255, f"exit status {status} in German")

    portable = os.path.join(home, "portable")
    os.makedirs(portable)
    shutil.copy2(program, portable)
    if user:
        subprocess.run(["chown", "-R", "nobody:nogroup", portable], check=True)
    status = run(os.path.join(portable, "quillmere"))
    check(status == 255, f"exit status {status} of the copy")
    beside = os.path.join(portable, "Quillmere.ini")
    check(os.path.exists(beside), "the copy kept no settings beside itself")
    with open(beside, encoding="utf-8") as f:
        check(f.read() == defaults(portable), "the copy's catalogs are not beside it")
    with open(user_file, encoding="utf-8") as f:
        check(f.read() == stored, "the copy changed the user's settings")


def another_window(disp):
    """Whether a window other than the dialog (a box, the progress window) is
    up."""
    return wait_for_window(disp, lambda n: n != TITLE, 0.1)[0] is not None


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


def keyboard(install):
    """By keyboard alone: Return in a path field merges; after the box that
    follows (closed with Return), or after Cancel (Escape) in the progress
    window, the focus is back where it was, so Escape ends the program at
    once."""
    root = os.path.dirname(install.dir)
    stalled = stalled_msgmerge(root)

    for case, env, key in (
            ("finished", install.env, "Return"),
            ("failure", install.env, "Return"),
            ("cancel", dict(install.env, PATH=stalled + ":" + os.environ["PATH"]), "Escape")):
        data = os.path.join(root, case)
        os.makedirs(data)
        write_catalogs(data, 100)
        if case == "failure":
            os.remove(os.path.join(data, "old.po"))
        before = folder_contents(data)
        proc = by_keyboard(install, data, env)
        try:
            disp = display.Display()
            # The box (untitled on GTK) or the progress window, which has
            # the focus.
            name, _ = wait_for_window(disp, lambda n: n != TITLE, timeout=10)
            check(name is not None, f"{case}: no box")
            press_until(key, lambda: not another_window(disp), f"{case}: {key} did not close {name!r}")
            press_until("Escape", lambda: proc.poll() is not None,
                        f"{case}: Escape after {name!r} did not end the program")
            status = proc.wait(timeout=10)
            check(status == 255, f"{case}: exit status {status}")
        finally:
            if proc.poll() is None:
                proc.kill()
        after = folder_contents(data)
        check((after["out.po"] != before["out.po"]) == (case == "finished"),
              f"{case}: the output is {'un' if case == 'finished' else ''}changed")


def on_own_bus():
    """The accessibility bus, as a desktop session has it (the scenarios that
    need it run under a session bus of their own, and with the toolkit's
    bridge to it)."""
    import pyatspi
    return pyatspi.Registry.getDesktop(0)


def accessible_app(desktop, timeout=30.0):
    def find():
        for app in desktop:
            if app is not None and app.name == "Quillmere" and app.childCount > 0:
                return app
        return None
    return wait_for(find, "the program is not on the accessibility bus", timeout)


def accessible_descendants(node):
    for child in node:
        if child is not None:
            yield child
            yield from accessible_descendants(child)


def accessibility(install):
    """What a screen reader finds: each path field named after the label of
    its own row (and related to it), each "..." button named for its row."""
    desktop = on_own_bus()
    env = dict(install.env)
    env.pop("NO_AT_BRIDGE", None)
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


def details(install):
    """The Finished box's lists, by keyboard and screen reader: Tab reaches
    "Details", Space unfolds it, Tab goes on into a field named "Details"
    that holds the lists; Escape closes the box, and then ends the program."""
    import pyatspi
    root = os.path.dirname(install.dir)
    desktop = on_own_bus()
    data = os.path.join(root, "data")
    os.makedirs(data)
    write_catalogs(data, 30)
    env = dict(install.env)
    env.pop("NO_AT_BRIDGE", None)
    proc = by_keyboard(install, data, env)
    try:
        app = accessible_app(desktop)

        def nodes():
            return list(accessible_descendants(app))

        def focused():
            return [n for n in nodes() if n.getState().contains(pyatspi.STATE_FOCUSED)]

        def finished():
            return [n for n in nodes() if n.name.startswith("Finished")]

        wait_for(finished, "no box saying Finished", timeout=15)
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
        text = field.queryText().getText(0, -1)
        for line in ("New messages, to translate (3):", "    Message 27 changed",
                     "Messages gone, kept as obsolete entries (3):", "    Message 17"):
            check(line + "\n" in text, f"the details lack {line!r}: {text!r}")
        press_until("Escape", lambda: not finished(), "Escape did not close the box")
        press_until("Escape", lambda: proc.poll() is not None,
                    "Escape after the box did not end the program")
        check(proc.wait(timeout=10) == 255, "exit status")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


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
    record = os.path.join(root, "opened.txt")
    recorder = os.path.join(root, "recorder")
    with open(recorder, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{record}"\n')
    os.chmod(recorder, 0o755)
    registered = os.path.join(root, "registered")
    os.makedirs(os.path.join(registered, "applications"))
    with open(os.path.join(registered, "applications", "recorder.desktop"), "w") as f:
        f.write(f"[Desktop Entry]\nType=Application\nName=Recorder\nExec={recorder} %f\n"
                "MimeType=text/x-gettext-translation;\n")
    with open(os.path.join(registered, "applications", "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\ntext/x-gettext-translation=recorder.desktop\n")
    nothing = os.path.join(root, "nothing")
    os.makedirs(nothing)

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
        env = dict(install.env, **data_env)
        env.pop("NO_AT_BRIDGE", None)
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
                # The shell makes the file before printf writes into it: read
                # once a whole line is there.
                got = wait_for(lambda: os.path.exists(record) and
                               (lambda t: t if t.endswith("\n") else None)(open(record).read()),
                               f"{case}: nothing was opened", timeout=10)
                check(got == out + "\n", f"{case}: the recorder got {got!r}")
                os.remove(record)
            elif case == "OK":
                time.sleep(1)  # nothing may happen: give it the time it would take
                check(not os.path.exists(record), f"{case}: Return opened the catalog")
            else:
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
        finally:
            if proc.poll() is None:
                proc.kill()


def open_merged_on_windows(install):
    """Open as on Linux, through the file association: first with none for
    .po files (a second box), then with one of the test's own in the prefix,
    a command that records what it is given."""
    root = os.path.dirname(install.dir)
    record = os.path.join(root, "opened.txt")
    disp = display.Display()

    def associate():
        for key, value in ((r"HKCR\.po", "QuillmereTest.po"),
                           (r"HKCR\QuillmereTest.po\shell\open\command",
                            rf'C:\windows\system32\cmd.exe /c echo %1> {windows_path(record)}')):
            subprocess.run([install.wine, "reg", "add", key, "/ve", "/d", value, "/f"],
                           env=install.env, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)

    for case, key in (("Open, no application", "alt+o"), ("OK", "Return"), ("Open", "alt+o")):
        if case == "OK":
            associate()
        data = os.path.join(root, case.replace(" ", "").replace(",", "-"))
        os.makedirs(data)
        write_catalogs(data, 10)
        install.store("".join(f"{k}={stored_form(windows_path(data + '/' + n))}\r\n"
                              for k, n in (("OldPath", "old.po"), ("NewPath", "new.po"),
                                           ("SavePath", "out.po"))))
        proc = subprocess.Popen(install.command(), env=install.env)
        try:
            _, win = wait_for_window(disp, lambda name: name == TITLE)
            check(win is not None, f"{case}: no window titled {TITLE!r}")
            subprocess.run(["xdotool", "windowfocus", "--sync", str(win.id)], check=True)
            subprocess.run(["xdotool", "key", "Tab", "Tab", "Tab", "space"], check=True)
            _, box = wait_for_window(disp, lambda name: name == "Message", timeout=60)
            check(box is not None, f"{case}: no box after the merge")
            # A key that reaches a box before it takes keys is lost: pressed
            # until the box is gone, as a user would, with time to close.
            subprocess.run(["xdotool", "windowfocus", "--sync", str(box.id)], check=True)
            press_until(key, lambda: all(w.id != box.id for _, w in visible_windows(disp)),
                        f"{case}: {key} did not close the box", every=5.0, timeout=60.0)
            if case == "Open":
                wait_for(lambda: os.path.exists(record) and os.path.getsize(record) > 0,
                         f"{case}: nothing was opened", timeout=30)
                with open(record, errors="replace") as f:
                    opened = f.read().strip()
                check(opened.strip('"') == windows_path(os.path.join(data, "out.po")),
                      f"{case}: the association got {opened!r}")
            elif case == "OK":
                time.sleep(2)  # nothing may happen: give it the time it would take
                check(not os.path.exists(record), f"{case}: Return opened the catalog")
            else:
                _, why = wait_for_window(disp, lambda name: name == "Message", timeout=10)
                check(why is not None, f"{case}: no box saying why")
                subprocess.run(["xdotool", "windowfocus", "--sync", str(why.id)], check=True)
                press_until("Return", lambda: all(w.id != why.id for _, w in visible_windows(disp)),
                            f"{case}: Return did not close the box saying why", every=5.0,
                            timeout=60.0)
            close_box(disp, win)
            check(proc.wait(timeout=30) == 255, f"{case}: exit status {proc.returncode}")
        finally:
            if proc.poll() is None:
                proc.kill()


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
        wait_for(lambda: os.path.exists(os.path.join(runtime, "quillmere")),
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
        env = dict(install.env, WAYLAND_DEBUG="client", **wayland_env)
        env.pop("NO_AT_BRIDGE", None)
        protocol_log = os.path.join(root, "protocol.log")

        def finished_box():
            app = accessible_app(desktop)
            return [n.name for n in accessible_descendants(app) if n.name.startswith("Finished")]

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


def in_charset(catalog, charset):
    """A UTF-8 catalog converted, as glibc's iconv converts it, into a legacy
    charset, which its header then names."""
    text = catalog.replace(b"charset=UTF-8", b"charset=" + charset.encode())
    return subprocess.run(["iconv", "-f", "UTF-8", "-t", charset], input=text,
                          capture_output=True, check=True).stdout


def real_catalogs(install):
    """Real catalogs: coreutils' (from Debian's source package) in seven
    languages, one saved with CRLF line ends as Windows editors save it, and
    three in the legacy charsets of old products (Japanese in EUC-JP, Chinese
    in GB18030, Polish in Windows-1250), each merged with the template through
    GNU msgmerge.exe beside the program: byte for byte what msgmerge writes
    on Linux."""
    source = os.environ["QUILLMERE_REAL_CATALOGS"]
    shutil.copy(os.path.join(os.environ["QUILLMERE_MSGMERGE_DIR"], "msgmerge.exe"), install.dir)
    with open(os.path.join(source, "coreutils.pot"), "rb") as f:
        template = f.read()
    catalogs = {}
    for lang in ("ja", "ru", "pl", "de", "fr", "uk", "zh_CN"):
        with open(os.path.join(source, f"{lang}.po"), "rb") as f:
            catalogs[lang] = f.read()
    catalogs["de with CRLF"] = catalogs["de"].replace(b"\n", b"\r\n")
    for lang, charset in (("ja", "EUC-JP"), ("zh_CN", "GB18030"), ("pl", "CP1250")):
        catalogs[f"{lang} in {charset}"] = in_charset(catalogs[lang], charset)
    root = os.path.dirname(install.dir)
    for name, catalog in catalogs.items():
        print("catalog:", name)
        data = os.path.join(root, name.replace(" ", "-"))
        os.makedirs(data)
        for file, text in (("old.po", catalog), ("new.po", template)):
            with open(os.path.join(data, file), "wb") as f:
                f.write(text)
        reference = subprocess.run(["msgmerge", "--no-fuzzy-matching", "old.po", "new.po"],
                                   cwd=data, capture_output=True, check=True).stdout
        merge_on_windows(install.command(), install.env, install.ini, data, reference)


SCENARIOS = {f.__name__: f for f in (exit_status, settings, symlink, unwritable, killed, real_catalogs,
                                      signals,
                                      keyboard, accessibility, details, open_merged, wayland)}
# Run under a session bus of their own.
BUS_SCENARIOS = ("accessibility", "details", "open_merged", "wayland")
# Symbolic links and permission bits are the POSIX file system's.
WINDOWS_SCENARIOS = ("exit_status", "settings", "killed", "real_catalogs", "open_merged")
# What only Windows calls for.
LINUX_SCENARIOS = tuple(name for name in SCENARIOS if name != "real_catalogs")


UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmere"


def merge_on_windows(program, env, settings, data, reference):
    """Merges data/old.po and data/new.po into data/out.po with the Windows
    program, through its keyboard (three Tab presses from the first "..."
    button to Merge), and compares the output with Linux's."""
    with open(settings, "w", encoding="utf-8", newline="") as f:
        f.write("".join(f"{key}={stored_form(windows_path(data + '/' + name))}\r\n"
                        for key, name in (("OldPath", "old.po"), ("NewPath", "new.po"),
                                          ("SavePath", "out.po"))))
    proc = subprocess.Popen(program, env=env)
    disp = display.Display()
    _, win = wait_for_window(disp, lambda name: name == TITLE)
    check(win is not None, f"no window titled {TITLE!r}")
    subprocess.run(["xdotool", "windowfocus", "--sync", str(win.id)], check=True)
    subprocess.run(["xdotool", "key", "Tab", "Tab", "Tab", "space"], check=True)
    _, box = wait_for_window(disp, lambda name: name == "Message", timeout=60)
    check(box is not None, "no box after the merge")
    subprocess.run(["xdotool", "windowfocus", "--sync", str(box.id), "key", "Return"], check=True)
    wait_for(lambda: not any(name == "Message" for name, _ in visible_windows(disp)),
             "the box stays")
    close_box(disp, win)
    check(proc.wait(timeout=30) == 255, "exit status")
    with open(os.path.join(data, "out.po"), "rb") as f:
        output = f.read()
    if output != reference:
        differing = [i for i, (a, b) in enumerate(zip(output.split(b"\n"), reference.split(b"\n")))
                     if a != b]
        check(False, f"the output is not what msgmerge writes on Linux: {len(output)} bytes, "
                     f"{len(reference)} expected, first differing line {differing[:1]}")


def windows_catalogs(root):
    """Test catalogs in root/data, and what msgmerge makes of them on Linux."""
    data = os.path.join(root, "data")
    os.makedirs(data)
    write_catalogs(data, 2000)
    reference = subprocess.run(["msgmerge", "--no-fuzzy-matching", "old.po", "new.po"], cwd=data,
                               capture_output=True, check=True).stdout
    return data, reference


def user_settings_folder(root):
    """%APPDATA%\\Quillmere in the Wine prefix under root."""
    return os.path.join(root, "wine", "drive_c", "users", pwd.getpwuid(os.getuid()).pw_name,
                        "AppData", "Roaming", "Quillmere")


def wine_env(root):
    """A fresh Wine prefix, without the tests' msgmerge.exe on the PATH."""
    env = dict(os.environ, WINEPREFIX=os.path.join(root, "wine"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("WINEPATH", None)
    return env


def windows_zip(archive, wine, root):
    """The portable zip: unpacked into a folder of the user's, the program
    merges through the msgmerge.exe beside it, ahead of another one on the
    PATH (the tests' stand-in, from QUILLMERE_STANDIN_DIR, which writes
    another catalog), and keeps its settings beside itself."""
    env = wine_env(root)
    env["WINEPATH"] = windows_path(os.environ["QUILLMERE_STANDIN_DIR"])
    boot_wine(wine, env)
    subprocess.run(["unzip", "-q", archive, "-d", root], check=True)
    folder = os.path.join(root, "Quillmere")
    data, reference = windows_catalogs(root)
    merge_on_windows([wine, os.path.join(folder, "Quillmere.exe")], env,
                     os.path.join(folder, "Quillmere.ini"), data, reference)
    check(not os.path.exists(user_settings_folder(root)), "the copy made settings in the user's folder")
    subprocess.run(["wineserver", "-k"], env=env)


def windows_installer(setup, wine, root):
    """The Windows installer, in a fresh Wine prefix: installs silently with
    its files, shortcut and Apps & Features entry; the installed program keeps
    its settings in the user's folder, also when it may write in its own (run
    as administrator); in a folder its user may not write, it reads German for
    a German user and merges through the msgmerge.exe it brought to an output
    identical to Linux's; the silent uninstaller leaves nothing but those
    settings."""
    env = wine_env(root)
    wine_run = lambda *args: subprocess.run([wine, *args], env=env, capture_output=True,
                                            text=True, errors="replace")
    boot_wine(wine, env)
    drive_c = os.path.join(root, "wine", "drive_c")
    folder = os.path.join(drive_c, "Program Files", "Quillmere")
    shortcut = os.path.join(drive_c, "ProgramData", "Microsoft", "Windows", "Start Menu",
                            "Programs", "Quillmere.lnk")
    files = ["COPYING.txt", "NOTICE.txt", "Quillmere.exe", "README.txt", "THIRD-PARTY.txt",
             "Uninstall.exe", "build-msgmerge.zip", "locale", "msgmerge.exe"]
    catalogs = {lang: ["quillmere.mo", "wxstd-3.2.mo"] for lang in ("de", "fr")}

    check(wine_run(setup, "/S").returncode == 0, "the silent install failed")
    check(sorted(os.listdir(folder)) == files, f"installed: {sorted(os.listdir(folder))}")
    installed_catalogs = {lang: sorted(os.listdir(os.path.join(folder, "locale", lang)))
                          for lang in os.listdir(os.path.join(folder, "locale"))}
    check(installed_catalogs == catalogs, f"installed catalogs: {installed_catalogs}")
    check(os.path.exists(shortcut), "no Start menu shortcut")
    entry = wine_run("reg", "query", UNINSTALL_KEY).stdout
    for value in ("DisplayName    REG_SZ    Quillmere", "Publisher", "DisplayIcon",
                  "DisplayVersion", "EstimatedSize", r'"C:\Program Files\Quillmere\Uninstall.exe" /S'):
        check(value in entry, f"the Apps & Features entry lacks {value!r}:\n{entry}")

    data, reference = windows_catalogs(root)
    settings = os.path.join(user_settings_folder(root), "Quillmere.ini")
    program = [wine, r"C:\Program Files\Quillmere\Quillmere.exe"]
    # First run, with the program's folder writable, as for an administrator
    # (Run as administrator): its settings are made in the user's folder.
    proc = subprocess.Popen(program, env=env)
    disp = display.Display()
    _, win = wait_for_window(disp, lambda name: name == TITLE)
    check(win is not None, f"no window titled {TITLE!r}")
    close_box(disp, win)
    proc.wait(timeout=30)
    check(os.path.exists(settings), f"no settings in {settings}")
    check(sorted(os.listdir(folder)) == files, "the program wrote into its folder")

    immutable = lock(folder)
    try:
        # A user whose Windows speaks German reads German.
        proc = subprocess.Popen(program, env=dict(env, **german_session(root)))
        _, win = wait_for_window(disp, lambda name: name == GERMAN_TITLE)
        check(win is not None, f"no window titled {GERMAN_TITLE!r}")
        close_box(disp, win)
        proc.wait(timeout=30)

        merge_on_windows(program, env, settings, data, reference)
        check(sorted(os.listdir(folder)) == files, "the program wrote into its folder")
    finally:
        unlock(folder, immutable)

    check(wine_run(r"C:\Program Files\Quillmere\Uninstall.exe", "/S").returncode == 0,
          "the silent uninstall failed")
    # The uninstaller runs on from a copy of itself.
    wait_for(lambda: not os.path.exists(folder), "the program's folder stays", timeout=30)
    check(not os.path.exists(shortcut), "the shortcut stays")
    check(wine_run("reg", "query", UNINSTALL_KEY).returncode != 0, "the Apps & Features entry stays")
    check(os.path.exists(settings), "the user's settings went with the program")
    subprocess.run(["wineserver", "-k"], env=env)


def windows_processes(wine, env):
    """Name, parent's id and id of each Windows process in env's prefix."""
    out = subprocess.run([wine, "wmic", "process", "get", "Name,ParentProcessId,ProcessId"],
                         env=env, capture_output=True).stdout
    text = out.decode("utf-16") if out[:2] == b"\xff\xfe" else out.decode(errors="replace")
    rows = [line.split() for line in text.splitlines()[1:]]
    return [(r[0], int(r[1]), int(r[2])) for r in rows if len(r) == 3 and r[2].isdigit()]


def windows_wizard(setup, wine, root):
    """The installer's wizard for a German user, by keyboard: German pages
    (their window's title), the program installed, and "Quillmere starten" on
    the finish page starting it through Explorer, so as the user rather than
    with the installer's rights (in German too); then the uninstaller's
    wizard, in German, removing it."""
    env = dict(wine_env(root), **german_session(root))
    boot_wine(wine, env)
    folder = os.path.join(root, "wine", "drive_c", "Program Files", "Quillmere")
    disp = display.Display()

    installer = subprocess.Popen([wine, setup], env=env)
    name, win = wait_for_window(disp, lambda n: "Quillmere" in n)
    check(name is not None and name.startswith("Installation von Quillmere"),
          f"the installer's window is {name!r}")
    subprocess.run(["xdotool", "windowfocus", "--sync", str(win.id)], check=True)
    # Welcome, then the folder: Return goes on, then installs.
    press_until("Return", lambda: os.path.exists(os.path.join(folder, "Uninstall.exe")),
                "the wizard did not install", every=5.0, timeout=60)
    installers = [pid for name, _, pid in windows_processes(wine, env)
                  if name == os.path.basename(setup)]
    check(installers, "the installer is not running on its finish page")
    # The finish page, with "Quillmere starten" ticked.
    press_until("Return", lambda: wait_for_window(disp, lambda n: n == GERMAN_TITLE, 0.1)[1],
                "the finish page did not start Quillmere", every=5.0, timeout=60)
    check(installer.wait(timeout=30) == 0, "the installer failed")
    started_by = [parent for name, parent, _ in windows_processes(wine, env)
                  if name == "Quillmere.exe"]
    check(started_by and started_by[0] not in installers,
          "Quillmere was started by the installer itself, with its rights")
    _, dialog = wait_for_window(disp, lambda n: n == GERMAN_TITLE)
    close_box(disp, dialog)
    wait_for(lambda: not children(None, "Quillmere.exe"), "Quillmere does not end")

    subprocess.Popen([wine, r"C:\Program Files\Quillmere\Uninstall.exe"], env=env)
    name, win = wait_for_window(disp, lambda n: "Quillmere" in n and n != GERMAN_TITLE)
    check(name is not None and name.startswith("Deinstallation von Quillmere"),
          f"the uninstaller's window is {name!r}")
    subprocess.run(["xdotool", "windowfocus", "--sync", str(win.id)], check=True)
    press_until("Return", lambda: not os.path.exists(os.path.join(folder, "Quillmere.exe")),
                "the uninstaller's wizard did not uninstall", every=5.0, timeout=60)
    # Its last page, closed.
    press_until("Return", lambda: wait_for_window(disp, lambda n: n == name, 0.1)[1] is None,
                "the uninstaller's wizard stays", every=5.0, timeout=60)
    subprocess.run(["wineserver", "-k"], env=env)


def main():
    if sys.argv[1] == "--list":
        print(" ".join(WINDOWS_SCENARIOS if sys.argv[2] == "windows" else LINUX_SCENARIOS))
        return
    program, scenario = sys.argv[1], sys.argv[2]
    if scenario == "installed":
        with tempfile.TemporaryDirectory(prefix="quillmere-installed-") as root:
            installed(program, root)
        print("ok", scenario)
        return
    if scenario in ("windows_installer", "windows_wizard", "windows_zip"):
        with tempfile.TemporaryDirectory(prefix="quillmere-download-") as root:
            globals()[scenario](program, sys.argv[3], root)
        print("ok", scenario)
        return
    if scenario in BUS_SCENARIOS and not os.environ.get("QUILLMERE_OWN_BUS"):
        os.environ["QUILLMERE_OWN_BUS"] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])
    wine = sys.argv[3] if len(sys.argv) > 3 else None
    with tempfile.TemporaryDirectory(prefix="quillmere-run-") as root:
        install = Install(program, root, wine)
        try:
            SCENARIOS[scenario](install)
        finally:
            install.close()
    print("ok", scenario)


if __name__ == "__main__":
    main()
