#!/bin/sh
# Types a path into the file dialog titled $1 as a user would (Ctrl+L, the
# path, Return). If the dialog is still open afterwards, cancels it with
# Escape so that the test fails instead of hanging.
title=$1 path=$2
win=$(xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
sleep 0.5
xdotool windowfocus --sync "$win" key ctrl+l
sleep 0.3
xdotool type --delay 15 "$path"
sleep 0.5
xdotool key Return
for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^$title\$" >/dev/null || exit 0
    sleep 0.1
done
xdotool windowfocus "$win" key Escape
exit 1
