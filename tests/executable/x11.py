"""The scenarios that drive the program through its X window and keyboard
(xdotool), and signals: its exit status, its settings file, a symbolic link to
it, an unwritable folder, killed mid-merge, the packaged program."""

import os
import shutil
import signal
import subprocess

from Xlib import display

from .common import (GERMAN_TITLE, SUFFIX, TITLE, another_window, by_keyboard, check, children,
                     close_box, folder_contents, german_session, lock, pending_bytes, press_until,
                     running, stored_form, unlock, wait_for, wait_for_window, write_catalogs)


def exit_status(install):
    status = install.run()
    check(status == 255, f"exit status {status}, expected 255")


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
    dialog sits there or a box is open; while msgmerge runs, or the question
    before most translations become obsolete is open, leaving the output as
    it was; and while the merged catalog is being written into an
    output that is written in place (it has a second hard link, as a backup
    made with cp -l has), only once it is all there. strace slows each read
    of the pending file, which only that write makes, to hold it open."""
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
                      ("msgmerge", signal.SIGHUP), ("question", signal.SIGTERM),
                      ("in place", signal.SIGINT)):
        data = os.path.join(root, case.replace(" ", "-"))
        os.makedirs(data)
        write_catalogs(data, 3000)
        if case == "question":
            # Another product's template: every translation would become obsolete.
            with open(os.path.join(data, "new.po"), "w", encoding="utf-8") as f:
                f.write('msgid "Another product"\nmsgstr ""\n')
        reference = subprocess.run(["msgmerge", "--no-fuzzy-matching", "old.po", "new.po"],
                                   cwd=data, capture_output=True, check=True).stdout
        os.link(os.path.join(data, "out.po"), os.path.join(data, "backup.po"))
        before = folder_contents(data)
        env = dict(install.env)
        if case == "msgmerge":
            env["PATH"] = stalled + ":" + os.environ["PATH"]
        command = install.command()
        if case == "in place":
            command = ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=pread64",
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
            elif case in ("box", "question"):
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
        elif case == "question":
            check(after == before, "question: the folder changed")
        elif case == "msgmerge":
            check(after == before, "msgmerge: the folder changed")
            wait_for(lambda: not running(tool), "msgmerge still runs", timeout=2.0)
        else:
            check(after["out.po"] == reference and after["backup.po"] == reference,
                  f"{case}: the output is not the whole merged catalog "
                  f"({len(after['out.po'])} bytes, {len(reference)} expected)")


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


def installed(deb, root):
    """The packaged program, unpacked where its user may not write: the
    settings go to the user's own folder, with no error, and the new and
    output catalogs default to the user's documents, and in a German session
    it reads German, its command line too; a copy of it in a folder the user may write keeps its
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
    session = german_session(root)
    status = run(program, GERMAN_TITLE, session)
    check(status == 255, f"exit status {status} in German")
    # Its command line too, with no display, and its manual page in German.
    command_env = {k: v for k, v in dict(env, **session).items() if k != "DISPLAY"}
    shown = subprocess.run([*user, program, "--help"], env=command_env, capture_output=True,
                           text=True)
    check(shown.returncode == 0 and shown.stdout.startswith("Aufruf:\n  quillmere merge"),
          f"quillmere --help in German: {shown.returncode} {shown.stdout[:80]!r}")
    check(os.path.exists(os.path.join(tree, "usr/share/man/de/man1/quillmere.1.gz")),
          "no German manual page")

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
