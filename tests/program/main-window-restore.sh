#!/usr/bin/env bash
# A built program under a window manager starts with its main window maximised; restored, as its
# title bar's button does, the window and its frame come to lie on the screen (1280 x 1024, no
# panel): the title bar is not above the screen's top and no edge is beyond the screen's. With
# "slow", the window manager answers the restore seconds late, as one on a busy machine does.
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
