# Sourced by the scripts of this folder: a built program started as a clinic starts it, in a
# folder of its own whose ini.ini names a fresh database (a first user, Administrador with
# password 625, and a settings row), on a private X server (or with no display at all), with the
# driver of Driver.cpp.
#
#   make_newsletter_database [SQL]  as make_database, with a newsletter that shows a red picture
#   start_window_manager       a window manager (openbox) on the X server, before start_program
#   start_program <program> <driver plugin folder> <scenario> [VAR=value...]
#                              the variables are the environment the user gives the program; with
#                              QT_QPA_PLATFORM=offscreen among them it runs with no display at all
#   wait_for_driver <line>     waits for "driver: <line>" (the program must stay alive meanwhile)
#   main_windows <count>       waits until the driver has listed the main window <count> times
#                              ("driver: main window <X id>") and prints the X ids
#   stop_program               stops the program, failing if it has ended already
#   frame_on_screen <X id> <what>  fails unless the window and the frame the window manager drew
#                              around it lie on the screen (1280 x 1024, no panel)
#   maximised <X id>           whether the window manager holds the window maximised
#   wait_for_restored_on_screen <X id>  waits until the window is no longer maximised and lies on
#                              the screen with its frame
#
# Nothing of the caller's environment reaches the program's browser engine: only what the
# program sets itself.
set -euo pipefail
# Accented texts pass through the shell and isql-fb: a UTF-8 locale whatever the caller has.
[[ $(locale charmap 2>/dev/null) == UTF-8 ]] || export LC_ALL=C.UTF-8

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tavomera-program-XXXXXX")
xvfb_pid=
wm_pid=
program_pid=
log="$work/program.log"

stop_pid() {
    local pid=$1 n
    kill -0 "$pid" 2>/dev/null || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for ((n = 0; n < 100; n++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

finish() {
    # A window manager stopped to act slow goes on, so that it can be stopped.
    if [[ -n $wm_pid ]]; then kill -CONT "$wm_pid" 2>/dev/null || true; fi
    [[ -n $program_pid ]] && stop_pid "$program_pid"
    [[ -n $wm_pid ]] && stop_pid "$wm_pid"
    [[ -n $xvfb_pid ]] && stop_pid "$xvfb_pid"
    rm -rf -- "$work"
}
trap finish EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "---- the program's output:" >&2
    cat "$log" >&2 2>/dev/null || true
    exit 1
}

# extra SQL (after the user and the settings row) in $1
make_database() {
    "$root/scripts/create-db" "$work/tavomera.fdb" >/dev/null
    {
        echo "SET NAMES UTF8;"
        echo "CONNECT '$work/tavomera.fdb' USER 'SYSDBA';"
        echo "INSERT INTO UTILIZADOR (COD_UTILIZADOR, NOME, PASSWORD_UTILIZADOR, INSERIR_DADOS, EDITAR_DADOS,"
        echo "    ELIMINAR_DADOS, ADMINISTRADOR, ALERTA, VER_NEWSLETTER, VER_SMS, AGENDA, ACTIVO, TODOS_PACIENTES)"
        echo "VALUES (0, 'Administrador', '625', 1, 1, 1, 1, 0, 1, 1, 0, 1, 1);"
        echo "INSERT INTO CONFIG (ID, CAMINHO_ANEXOS, ANEXOS_REMOTOS, CAMINHO_REPORTS)"
        echo "VALUES (0, '$work/', '$work/', '$root/demo/reports/');"
        echo "${1:-}"
        echo "COMMIT;"
    } >"$work/load.sql"
    # As create-db does: a user other than root keeps the engine's lock files in a folder of its own
    # (for this step only; the program finds its own).
    (
        if [[ -z ${FIREBIRD_LOCK:-} && $(id -u) -ne 0 ]]; then
            export FIREBIRD_LOCK="${TMPDIR:-/tmp}/tavomera-fblock-$(id -u)"
            mkdir -p "$FIREBIRD_LOCK"
        fi
        isql-fb -q -bail -m -i "$work/load.sql" >"$work/isql.txt" 2>&1
    ) || { cat "$work/isql.txt" >&2; exit 1; }
    printf 'CAMINHO_BD\r\n%s\r\n' "$work/tavomera.fdb" >"$work/ini.ini"
}

make_newsletter_database() {
    # A red picture, so the driver can tell a drawn page from an empty view.
    make_database "INSERT INTO NEWSLETTER (ID, ASSUNTO, TIPO_ENVIO, IMAGEM_FUNDO, LINK_IMAGEM)
VALUES (0, 'Novidades', 'IMAGEM', 'marca.svg', '');
${1:-}"
    cat >"$work/marca.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="240" height="160"><rect width="240" height="160" fill="#ff0000"/></svg>
SVG
}

start_x_server() {
    [[ -z $xvfb_pid ]] || return 0
    # A private X server on a display number it finds free itself.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    until [[ -s $work/display ]]; do
        kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "the X server did not start"; }
        sleep 0.1
    done
}

start_window_manager() {
    start_x_server
    local display=":$(head -n 1 "$work/display")" n attempt
    # Its settings and caches in the work folder, none of the user's.
    mkdir -p "$work/home"
    # Started again when it ends at once: with many X servers starting together, it now and then
    # fails to open a display that other clients open.
    for ((attempt = 0; attempt < 5; attempt++)); do
        HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" DISPLAY=$display \
            openbox --sm-disable >"$work/wm.log" 2>&1 &
        wm_pid=$!
        for ((n = 0; n < 100; n++)); do
            DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
            kill -0 "$wm_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$wm_pid" 2>/dev/null && break
        wait "$wm_pid" || true
    done
    cat "$work/wm.log" "$work/xvfb.log" >&2
    fail "the window manager did not start"
}

start_program() {
    local program=$1 plugins=$2 scenario=$3 display=
    shift 3
    if [[ " $* " != *" QT_QPA_PLATFORM=offscreen "* ]]; then
        start_x_server
        display=":$(head -n 1 "$work/display")"
    fi
    (
        cd "$work"
        unset QT_QPA_PLATFORM QTWEBENGINE_CHROMIUM_FLAGS QTWEBENGINE_DISABLE_SANDBOX XDG_RUNTIME_DIR XDG_CACHE_HOME \
            DISPLAY WAYLAND_DISPLAY QT_QUICK_BACKEND QT_XCB_GL_INTEGRATION
        [[ -z $display ]] || export DISPLAY=$display
        (($# == 0)) || export "$@"
        QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS="tavomeradriver:$scenario" exec "$program"
    ) >"$log" 2>&1 &
    program_pid=$!
}

# Fails, after the description $1, when the program has ended.
alive() {
    local status
    kill -0 "$program_pid" 2>/dev/null && return 0
    wait "$program_pid" && status=0 || status=$?
    program_pid=
    fail "the program ended (exit status $status) before $1"
}

stop_program() {
    alive "it was stopped"
    stop_pid "$program_pid"
    program_pid=
}

# Runs the command (after the description $1) until it succeeds, while the program stays alive,
# for at most 120 s.
await() {
    local what=$1 deadline=$((SECONDS + 120))
    shift
    until "$@"; do
        alive "$what"
        ((SECONDS < deadline)) || fail "no $what within 120 s"
        sleep 0.2
    done
}

wait_for_driver() {
    await "\"driver: $1\"" grep -sqxF -- "driver: $1" "$log"
}

# The X ids the driver listed as "driver: main window <X id>", once there are $1 of them.
main_windows() {
    await "$1 \"driver: main window\" lines" listed_main_windows "$1"
    sed -n 's/^driver: main window \(0x[0-9a-f]*\)$/\1/p' "$log"
}

listed_main_windows() {
    (($(grep -sc '^driver: main window 0x[0-9a-f]*$' "$log") >= $1))
}

# Reads where the X window $1 and the frame the window manager drew around it lie: sets frame (a
# text), frame_at (the frame's top left, "x,y") and on_screen (1 when all of it lies on the
# screen, 1280 x 1024 with no panel).
read_frame() {
    local id=$1 info x y width height left right top bottom
    local -x DISPLAY=":$(head -n 1 "$work/display")"
    info=$(xwininfo -id "$id")
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    width=$(sed -n 's/^ *Width: *//p' <<<"$info")
    height=$(sed -n 's/^ *Height: *//p' <<<"$info")
    # left, right, top, bottom
    read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ,)
    ((top > 0)) || fail "the window manager drew no title bar ($left, $right, $top, $bottom)"
    frame_at="$((x - left)),$((y - top))"
    frame="the window at $x,$y ${width}x${height}, its frame at $frame_at $((width + left + right))x$((height + top + bottom))"
    on_screen=0
    ((x - left >= 0 && y - top >= 0 && x + width + right <= 1280 && y + height + bottom <= 1024)) && on_screen=1
    return 0
}

frame_on_screen() {
    read_frame "$1"
    echo "$2: $frame"
    ((on_screen)) || fail "the $2 window's frame is not inside the screen"
}

# Whether the window manager holds the X window $1 maximised, both ways.
maximised() {
    local state
    state=$(DISPLAY=":$(head -n 1 "$work/display")" xprop -id "$1" _NET_WM_STATE)
    grep -q _NET_WM_STATE_MAXIMIZED_VERT <<<"$state" && grep -q _NET_WM_STATE_MAXIMIZED_HORZ <<<"$state"
}

restored_on_screen() {
    local last=$frame
    DISPLAY=":$(head -n 1 "$work/display")" xprop -id "$1" _NET_WM_STATE | grep -q MAXIMIZED && return 1
    read_frame "$1"
    [[ $frame == "$last" ]] || echo "now $frame"
    ((on_screen))
}

# Whether the frame of the X window $1 lies elsewhere than at $2 ("x,y").
moved_away() {
    read_frame "$1"
    [[ $frame_at != "$2" ]]
}

wait_for_restored_on_screen() {
    frame=
    await "restored window with its frame on the screen" restored_on_screen "$1"
}
