"""Starts the real program as a user would, finds its window by its title,
closes it with the close box and checks the exit status, with and without
command-line arguments."""

import subprocess
import sys
import time

from Xlib import X, Xatom, display, protocol

TITLE = "Merge Po file"


def find_window(disp, title, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for win in disp.screen().root.query_tree().children:
            name = win.get_full_property(disp.intern_atom("_NET_WM_NAME"), 0)
            if name is not None and name.value.decode("utf-8") == title:
                attrs = win.get_attributes()
                if attrs.map_state == X.IsViewable:
                    return win
        time.sleep(0.1)
    return None


def close_box(disp, win):
    """Sends WM_DELETE_WINDOW, what a window manager does for the close box."""
    wm_protocols = disp.intern_atom("WM_PROTOCOLS")
    wm_delete = disp.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(
        window=win, client_type=wm_protocols, data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
    win.send_event(event)
    disp.flush()


def run(exe, args):
    proc = subprocess.Popen([exe] + args)
    try:
        disp = display.Display()
        win = find_window(disp, TITLE)
        if win is None:
            print(f"FAIL {args}: no window titled {TITLE!r}")
            return False
        close_box(disp, win)
        status = proc.wait(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
    if status != 255:
        print(f"FAIL {args}: exit status {status}, expected 255")
        return False
    print(f"ok {args}: exit status {status}")
    return True


def main():
    exe = sys.argv[1]
    results = [run(exe, []), run(exe, ["--help", "-x", "some file.po"])]
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    main()
