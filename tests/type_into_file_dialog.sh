#!/bin/sh
# Chooses a path in the file dialog titled $1 as a user would: Ctrl+L, the
# path $2, Return, once the test has made the file $3, which says that the
# dialog takes keys. Return may only close the completion the path brought up:
# pressed again, in that dialog, while it stays open. Should it still be open
# after that, cancels it with Escape and fails, so that the test fails instead
# of hanging.
title=$1 path=$2 ready=$3

within() { # tenths of a second for the condition to hold
    tenths=$1
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
closed() { ! xdotool search --onlyvisible --name "^$title\$" >/dev/null; }

within 300 test -e "$ready" || exit 1
win=$(xdotool search --onlyvisible --name "^$title\$" | tail -n 1)
[ -n "$win" ] || exit 1
xdotool windowfocus --sync "$win"
xdotool key ctrl+l ctrl+a
xdotool type --delay 15 "$path"
for press in 1 2 3; do
    xdotool key --window "$win" Return 2>/dev/null
    within 30 closed && exit 0
    echo "Return $press left the dialog open" >&2
done
xdotool key --window "$win" Escape
exit 1
