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
       run_executable.py --list linux|windows   (the scenarios that apply)

The scenarios are in executable/: common.py (windows, waiting, files,
processes, Install), x11.py (the X window, keyboard and signals), bus.py (the
accessibility bus and Wayland) and wine.py (the Windows program and
downloads)."""

import os
import sys
import tempfile

from executable import (BUS_SCENARIOS, DOWNLOAD_SCENARIOS, LINUX_SCENARIOS, SCENARIOS,
                        WINDOWS_SCENARIOS)
from executable.common import Install
from executable.x11 import installed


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
    if scenario in DOWNLOAD_SCENARIOS:
        with tempfile.TemporaryDirectory(prefix="quillmere-download-") as root:
            DOWNLOAD_SCENARIOS[scenario](program, sys.argv[3], root)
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
