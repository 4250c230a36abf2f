#!/usr/bin/env bash
# The built main program under a window manager keeps its main window when the newsletter's
# preview first shows a web page in it: the same X window, still maximised, its frame on the
# screen (1280 x 1024, no panel).
#
#   newsletter-window.sh <path of Tavomera> <driver plugin folder>
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

make_newsletter_database
start_window_manager
start_program "$1" "$2" newsletter-window
ids=$(main_windows 2)
before=${ids%%$'\n'*} after=${ids##*$'\n'}
echo "the main window: $before before the page, $after after it"
[[ $after == "$before" ]] || fail "the main window was made anew ($before, then $after)"
maximised "$after" || fail "the main window is no longer maximised"
frame_on_screen "$after" maximised
