#!/usr/bin/env bash
# The built main program, started as a user starts it and run as this user (root on the CI
# machines), opens the newsletter window and its preview: the page shows, and the program is
# still running afterwards. A print preview opened and closed after it ("Sala Espera" ›
# "Imprimir") leaves the main window reaching the screen: a text then put on its status bar is on
# the X server's screen as the bar draws it, and no drawing context failed.
#
#   newsletter-preview.sh <path of Tavomera> <driver plugin folder>
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

# The newsletter shows a red picture, so the driver can tell a drawn page from an empty view.
make_database "INSERT INTO NEWSLETTER (ID, ASSUNTO, TIPO_ENVIO, IMAGEM_FUNDO, LINK_IMAGEM)
VALUES (0, 'Novidades', 'IMAGEM', 'marca.svg', '');"
cat >"$work/marca.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="240" height="160"><rect width="240" height="160" fill="#ff0000"/></svg>
SVG

start_program "$1" "$2" newsletter-print
wait_for_driver "rendered"
sleep 3
kill -0 "$program_pid" 2>/dev/null || fail "the program ended after showing the preview"
echo "the preview showed the page; the program is still running"

wait_for_driver "status bar changed"
grep -qxF "driver: screen shows the change" "$log" || fail "the status bar's change did not reach the screen"
! grep -E "makeCurrent\(\) called with non-opengl surface|Failed to make context current" "$log" ||
    fail "a drawing context failed"
echo "after the print preview the main window still reaches the screen"
