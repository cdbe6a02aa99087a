"""The scenarios of the Windows program under Wine: merges compared with
Linux's msgmerge, Open through a file association, and the downloads (the
installer, its wizard, the portable zip), each in a fresh Wine prefix."""

import os
import pwd
import shutil
import subprocess
import unicodedata

from Xlib import display

from .common import (GERMAN_TITLE, TITLE, boot_wine, check, children, close_box, german_session,
                     lock, press_until, stored_form, unlock, visible_windows, wait_for,
                     wait_for_window, whole_lines, windows_path, write_catalogs)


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
    press_until("Return", lambda: not any(name == "Message" for name, _ in visible_windows(disp)),
                "the box stays", every=5.0, timeout=60.0, window=box)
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


def in_charset(catalog, charset):
    """A UTF-8 catalog converted, as glibc's iconv converts it (spelling out
    what the charset lacks), into a legacy charset, which its header then
    names."""
    text = catalog.replace(b"charset=UTF-8", b"charset=" + charset.encode())
    return subprocess.run(["iconv", "-f", "UTF-8", "-t", charset + "//TRANSLIT"], input=text,
                          capture_output=True, check=True).stdout


def real_catalogs(install):
    """Real catalogs: coreutils' (from Debian's package) in eight
    languages, one saved with CRLF line ends as Windows editors save it, and
    five in the legacy charsets of old products (Japanese in EUC-JP and
    Shift_JIS, Chinese in GB18030 and Big5, Polish in Windows-1250; in
    Shift_JIS and Big5 many characters end in the byte of a backslash), each
    merged with the template through GNU msgmerge.exe beside the program,
    proven (a refused merge writes nothing): byte for byte what msgmerge
    writes on Linux."""
    source = os.environ["QUILLMERE_REAL_CATALOGS"]
    shutil.copy(os.path.join(os.environ["QUILLMERE_MSGMERGE_DIR"], "msgmerge.exe"), install.dir)
    with open(os.path.join(source, "coreutils.pot"), "rb") as f:
        template = f.read()
    catalogs = {}
    for lang in ("ja", "ru", "pl", "de", "fr", "uk", "zh_CN", "zh_TW"):
        with open(os.path.join(source, f"{lang}.po"), "rb") as f:
            catalogs[lang] = f.read()
    catalogs["de with CRLF"] = catalogs["de"].replace(b"\n", b"\r\n")
    for lang, charset in (("ja", "EUC-JP"), ("ja", "SHIFT_JIS"), ("zh_CN", "GB18030"),
                          ("zh_TW", "BIG5"), ("pl", "CP1250")):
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
            press_until(key, lambda: all(w.id != box.id for _, w in visible_windows(disp)),
                        f"{case}: {key} did not close the box", every=5.0, timeout=60.0,
                        window=box)
            if case == "Open":
                # cmd makes the file before echo writes into it.
                opened = wait_for(lambda: whole_lines(record), f"{case}: nothing was opened",
                                  timeout=30).strip()
                check(opened.strip('"') == windows_path(os.path.join(data, "out.po")),
                      f"{case}: the association got {opened!r}")
            elif case == "Open, no application":
                _, why = wait_for_window(disp, lambda name: name == "Message", timeout=10)
                check(why is not None, f"{case}: no box saying why")
                press_until("Return", lambda: all(w.id != why.id for _, w in visible_windows(disp)),
                            f"{case}: Return did not close the box saying why", every=5.0,
                            timeout=60.0, window=why)
            close_box(disp, win)
            check(proc.wait(timeout=30) == 255, f"{case}: exit status {proc.returncode}")
            if case == "OK":
                # The Wine server ends once every Windows process of the prefix has.
                subprocess.run(["wineserver", "-w"], env=install.env, timeout=60, check=True)
                check(not os.path.exists(record), f"{case}: Return opened the catalog")
        finally:
            if proc.poll() is None:
                proc.kill()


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


def linguas():
    """The languages po/LINGUAS lists."""
    path = os.path.join(os.path.dirname(__file__), "..", "..", "po", "LINGUAS")
    with open(path) as f:
        return [line.strip() for line in f if line.strip() and line[0] != "#"]


def windows_zip(archive, wine, root):
    """The portable zip: unpacked into a folder of the user's, the program
    merges through the msgmerge.exe beside it, ahead of another one on the
    PATH (the tests' stand-in, from QUILLMERE_STANDIN_DIR, which writes
    another catalog), and keeps its settings beside itself; it brings the
    readme in every language."""
    env = wine_env(root)
    env["WINEPATH"] = windows_path(os.environ["QUILLMERE_STANDIN_DIR"])
    boot_wine(wine, env)
    subprocess.run(["unzip", "-q", archive, "-d", root], check=True)
    folder = os.path.join(root, "Quillmere")
    readmes = sorted(name for name in os.listdir(folder) if name.startswith("README."))
    check(readmes == sorted(["README.txt"] + [f"README.{lang}.txt" for lang in linguas()]),
          f"the readme's languages: {readmes}")
    # Each in lines that Notepad shows whole, a wide character taking two columns.
    for name in readmes:
        with open(os.path.join(folder, name), encoding="utf-8", newline="") as f:
            lines = f.read().split("\r\n")
        widest = max(sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)
                     for line in lines)
        check(widest <= 78 and not any("\n" in line for line in lines),
              f"{name}: lines of up to {widest} columns, or not CRLF")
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
    # Every language of po/LINGUAS, with the framework's own catalog where
    # wxMSW has one (German and French at least), and the readme in each.
    languages = sorted(linguas())
    files = sorted(["COPYING.txt", "NOTICE.txt", "Quillmere.com", "Quillmere.exe", "README.txt",
                    "THIRD-PARTY.txt",
                    "Uninstall.exe", "build-msgmerge.zip", "locale", "msgmerge.exe"]
                   + [f"README.{lang}.txt" for lang in languages])

    check(wine_run(setup, "/S").returncode == 0, "the silent install failed")
    check(sorted(os.listdir(folder)) == files, f"installed: {sorted(os.listdir(folder))}")
    installed_catalogs = {lang: sorted(os.listdir(os.path.join(folder, "locale", lang)))
                          for lang in os.listdir(os.path.join(folder, "locale"))}
    check(sorted(installed_catalogs) == languages
          and all("quillmere.mo" in files for files in installed_catalogs.values())
          and all("wxstd-3.2.mo" in installed_catalogs[lang] for lang in ("de", "fr")),
          f"installed catalogs: {installed_catalogs}")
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
    # The uninstaller runs on from a copy of itself, and removes the
    # Apps & Features entry last.
    wait_for(lambda: wine_run("reg", "query", UNINSTALL_KEY).returncode != 0,
             "the Apps & Features entry stays", timeout=30)
    check(not os.path.exists(folder), "the program's folder stays")
    check(not os.path.exists(shortcut), "the shortcut stays")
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
