#!/usr/bin/env bash
# Both built programs on one database where Qt can make no OpenGL context: under the offscreen
# platform with no display at all ("offscreen"), or on the private X server with GLX and EGL
# refused to Qt ("no-gl"). The kiosk logs in and shows its waiting room; the main program logs
# in, opens every window of its side bar and previews the newsletter, whose page shows. Neither
# ends on its own meanwhile.
#
#   without-opengl.sh <path of Tavomera> <path of waitroom> <driver plugin folder> offscreen|no-gl
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
case $4 in
offscreen) platform=QT_QPA_PLATFORM=offscreen ;;
no-gl) platform=QT_XCB_GL_INTEGRATION=none ;;
*) fail "unknown display $4" ;;
esac

# A patient, for the medical record's card.
make_newsletter_database "INSERT INTO PACIENTE (NUM_PACIENTE, NOME) VALUES (0, 'Ana Sousa');"

start_program "$2" "$3" waiting-room "$platform"
wait_for_driver "Fsala_espera shown"
stop_program
echo "the kiosk showed its waiting room"

start_program "$1" "$3" every-window "$platform"
wait_for_driver "rendered"
stop_program
echo "the main program opened every window and showed the newsletter's page"
if [[ $4 == no-gl ]]; then
    grep -q "neither GLX nor EGL are enabled" "$log" || fail "Qt was not refused OpenGL"
fi
