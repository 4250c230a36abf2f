#!/usr/bin/env bash
# A built program under a window manager starts with its main window maximised; restored, as its
# title bar's button does, the window and its frame come to lie on the screen (1280 x 1024, no
# panel): the title bar is not above the screen's top and no edge is beyond the screen's. With
# "slow", the window manager answers the restore seconds late, as one on a busy machine does.
# Moved then through the window manager partly past the screen's edge, it stays there.
#
#   main-window-restore.sh <path of the program> <driver plugin folder> [slow]
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

make_database
start_window_manager
start_program "$1" "$2" restore
id=$(main_windows 1)
maximised "$id" || fail "the window manager does not hold the window maximised"
if [[ ${3:-} == slow ]]; then
    kill -STOP "$wm_pid"
    touch "$work/restore"
    wait_for_driver "restore asked"
    # The stopped window manager's delay, not a wait for anything.
    sleep 3
    kill -CONT "$wm_pid"
else
    touch "$work/restore"
fi
wait_for_restored_on_screen "$id"

# The user has the window manager move the restored window partly past the screen's left edge:
# it stays there.
restored_at=$frame_at
DISPLAY=":$(head -n 1 "$work/display")" wmctrl -i -r "$id" -e 0,-300,100,-1,-1
await "window left where the window manager moved it" moved_away "$id" "$restored_at"
moved_at=$frame_at
echo "moved: $frame"
((${moved_at%,*} < 0)) || fail "the window manager did not move the window past the screen's left edge"
# The program has seen the move once it holds the frame there; then it has answered it.
wait_for_driver "frame at $moved_at"
touch "$work/moved"
wait_for_driver "moved"
held=$(grep '^driver: frame at ' "$log" | tail -n 1)
[[ $held == "driver: frame at $moved_at" ]] || fail "the program moved the window back (${held#driver: })"
read_frame "$id"
[[ $frame_at == "$moved_at" ]] || fail "the window is no longer where it was moved: $frame"
