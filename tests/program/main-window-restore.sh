#!/usr/bin/env bash
# A built program under a window manager starts with its main window maximised; restored, as its
# title bar's button does, the window and its frame come to lie on the screen (1280 x 1024, no
# panel): the title bar is not above the screen's top and no edge is beyond the screen's.
#
#   main-window-restore.sh <path of the program> <driver plugin folder>
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

make_database
start_window_manager
start_program "$1" "$2" restore
id=$(main_windows 1)
maximised "$id" || fail "the window manager does not hold the window maximised"
touch "$work/restore"
wait_for_restored_on_screen "$id"
