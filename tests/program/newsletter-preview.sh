#!/usr/bin/env bash
# The built main program, started as a user starts it and run as this user (root on the CI
# machines), opens the newsletter window and its preview: the page shows, and the program is
# still running afterwards.
#
#   newsletter-preview.sh <path of Tavomera> <driver plugin folder>
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

# The newsletter shows a red picture, so the driver can tell a drawn page from an empty view.
make_database "INSERT INTO NEWSLETTER (ID, ASSUNTO, TIPO_ENVIO, IMAGEM_FUNDO, LINK_IMAGEM)
VALUES (0, 'Novidades', 'IMAGEM', 'marca.svg', '');"
cat >"$work/marca.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="240" height="160"><rect width="240" height="160" fill="#ff0000"/></svg>
SVG

start_program "$1" "$2" newsletter
wait_for_driver "rendered"
sleep 3
kill -0 "$program_pid" 2>/dev/null || fail "the program ended after showing the preview"
echo "the preview showed the page; the program is still running"
