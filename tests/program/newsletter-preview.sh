#!/usr/bin/env bash
# The built main program, started as a user starts it and run as this user (root on the CI
# machines), opens the newsletter window and its preview: the page shows, and the program is
# still running afterwards. A print preview opened and closed after it ("Sala Espera" ›
# "Imprimir") leaves the main window reaching the screen: a text then put on its status bar is on
# the X server's screen as the bar draws it, and no drawing context failed.
#
#   newsletter-preview.sh <path of Tavomera> <driver plugin folder>
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

make_newsletter_database

start_program "$1" "$2" newsletter-print
wait_for_driver "rendered"
# The program goes on working after the page: it opens the waiting room next.
wait_for_driver "waiting room shown"
echo "the preview showed the page; the program is still running"

wait_for_driver "status bar changed"
# The driver says what the screen shows just after that line.
await "the driver's comparison of the screen" grep -sqE '^driver: screen (shows|differs)' "$log"
grep -qxF "driver: screen shows the change" "$log" || fail "the status bar's change did not reach the screen"
! grep -E "makeCurrent\(\) called with non-opengl surface|Failed to make context current" "$log" ||
    fail "a drawing context failed"
echo "after the print preview the main window still reaches the screen"
