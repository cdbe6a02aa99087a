#!/bin/sh
# Chooses a path in the file dialog titled $1 as a user would: Ctrl+L, the
# path, Return. Tries again if the keys came too early for the dialog; if it
# is still open after that, cancels it with Escape and fails, so that the
# test fails instead of hanging.
title=$1 path=$2

open() { xdotool search --onlyvisible --name "^$title\$" >/dev/null; }
gone_within() { # tenths of a second
    for _ in $(seq "$1"); do
        open || return 0
        sleep 0.1
    done
    return 1
}

xdotool search --sync --onlyvisible --name "^$title\$" >/dev/null
for attempt in 1 2 3; do
    sleep 1
    win=$(xdotool search --onlyvisible --name "^$title\$" | tail -n 1)
    [ -n "$win" ] || exit 0
    xdotool windowfocus --sync "$win"
    echo "attempt $attempt: window $win, focus $(xdotool getwindowfocus)" >&2
    xdotool key --window "$win" ctrl+l
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 15 "$path"
    sleep 0.3
    xdotool key Return
    gone_within 30 && exit 0
done
xdotool key Escape
exit 1
