"""The scenarios run_executable.py runs, by name, and which apply where."""

from .bus import accessibility, details, open_merged, right_to_left, wayland
from .command_line import command_line, update, update_stopped
from .several import several_catalogs
from .wine import real_catalogs, windows_installer, windows_wizard, windows_zip
from .x11 import exit_status, keyboard, killed, settings, signals, symlink, unwritable

SCENARIOS = {f.__name__: f for f in (exit_status, settings, symlink, unwritable, killed, real_catalogs,
                                      signals, command_line, update, update_stopped,
                                      keyboard, accessibility, right_to_left, details, open_merged,
                                      several_catalogs, wayland)}
# Run under a session bus of their own.
BUS_SCENARIOS = ("accessibility", "right_to_left", "details", "open_merged", "wayland",
                 "several_catalogs")
# Symbolic links and permission bits are the POSIX file system's.
WINDOWS_SCENARIOS = ("exit_status", "settings", "killed", "real_catalogs", "open_merged",
                     "command_line", "update", "several_catalogs")
# What only Windows calls for.
LINUX_SCENARIOS = tuple(name for name in SCENARIOS if name != "real_catalogs")
# The Windows downloads, each with the Wine loader to run it.
DOWNLOAD_SCENARIOS = {f.__name__: f for f in (windows_installer, windows_wizard, windows_zip)}
