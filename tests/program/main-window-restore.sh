#!/usr/bin/env bash
# A built program under a window manager starts with its main window maximised; restored, as its
# title bar's button does, the window and its frame lie on the screen (1280 x 1024, no panel): the
# title bar is not above the screen's top and no edge is beyond the screen's.
#
#   main-window-restore.sh <path of the program> <driver plugin folder>
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

make_database
start_window_manager
start_program "$1" "$2" restore
wait_for_driver "maximised"
wait_for_driver "restored"
id=$(sed -n 's/^driver: window \(0x[0-9a-f]*\)$/\1/p' "$log")
export DISPLAY=":$(head -n 1 "$work/display")"
! xprop -id "$id" _NET_WM_STATE | grep -q MAXIMIZED || fail "the window is still maximised"
info=$(xwininfo -id "$id")
x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
width=$(sed -n 's/^ *Width: *//p' <<<"$info")
height=$(sed -n 's/^ *Height: *//p' <<<"$info")
# left, right, top, bottom
read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ,)
((top > 0)) || fail "the window manager drew no title bar ($left, $right, $top, $bottom)"
frame="$((x - left)),$((y - top)) $((width + left + right))x$((height + top + bottom))"
echo "restored: the window at $x,$y ${width}x${height}, its frame at $frame"
((x - left >= 0 && y - top >= 0 && x + width + right <= 1280 && y + height + bottom <= 1024)) ||
    fail "the restored window's frame ($frame) is not inside the screen"
