# Shared by the shell checks (sourced): a temporary folder removed on exit, `db` a database
# file inside it, `check` to compare and count, `sql`/`sql1` to query `db` over UTF8, and
# `finish` to print the counts and give the exit status.

# Accented texts pass through the shell and isql-fb: a UTF-8 locale whatever the caller has.
[[ $(locale charmap 2>/dev/null) == UTF-8 ]] || export LC_ALL=C.UTF-8

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/check.fdb"

if [[ -z ${FIREBIRD_LOCK:-} && $(id -u) -ne 0 ]]; then
    export FIREBIRD_LOCK="$work/lock"
    mkdir -p "$FIREBIRD_LOCK"
fi

passed=0
failed=0

check() { # name expected actual
    if [[ $2 == "$3" ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
    fi
}

# Runs SQL over a UTF8 connection; prints result rows one per line, trimmed, with
# the padding between columns squeezed to one space. Errors are printed too.
sql() {
    { echo "SET HEADING OFF;"; echo "$1"; } |
        isql-fb -q -ch UTF8 -user SYSDBA "$db" 2>&1 |
        sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' -e 's/   */ /g' | grep -v '^$'
    return 0
}
# Same, joined into one line with single spaces.
sql1() { sql "$1" | paste -sd' ' -; }

# Makes `db` with a script of scripts/ (create-db, make-demo-db); on failure shows its output
# and ends the check.
make_db() {
    if ! "$root/scripts/$1" "$db" >"$work/make.log" 2>&1; then
        cat "$work/make.log"
        echo "0 passed, 1 failed"
        exit 1
    fi
}

finish() {
    echo "$passed passed, $failed failed"
    [[ $failed -eq 0 ]]
}
