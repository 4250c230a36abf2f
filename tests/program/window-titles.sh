#!/usr/bin/env bash
# The title bars of a built program's windows, as the X server holds them: the main window and a
# message box (a wrong password on the login panel) read the program's Portuguese name.
#
#   window-titles.sh <path of the program> <driver plugin folder> <expected title>
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
expected=$3

make_database
start_program "$1" "$2" login-box
wait_for_driver "windows listed"
ids=$(sed -n 's/^driver: window \(0x[0-9a-f]*\)$/\1/p' "$log")
[[ $(wc -w <<<"$ids") -ge 2 ]] || fail "expected the main window and the box, got: $ids"
for id in $ids; do
    title=$(DISPLAY=":$(head -n 1 "$work/display")" xprop -id "$id" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')
    echo "window $id: \"$title\""
    [[ $title == "$expected" ]] || fail "window $id is titled \"$title\", not \"$expected\""
done
