#!/usr/bin/env bash
# Creates the demo database in a temporary folder and checks that it holds a clinic's data:
# plain-text columns hold plain text (accents as letters, no RTF escapes); only the columns the
# programs read as rich text hold RTF.
set -uo pipefail
# Accented texts pass through the shell and isql-fb: a UTF-8 locale whatever the caller has.
[[ $(locale charmap 2>/dev/null) == UTF-8 ]] || export LC_ALL=C.UTF-8

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/demo.fdb"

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
sql() {
    { echo "SET HEADING OFF;"; echo "$1"; } |
        isql-fb -q -ch UTF8 -user SYSDBA "$db" 2>&1 |
        sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' | grep -v '^$'
    return 0
}

if ! "$root/scripts/make-demo-db" "$db" >"$work/make.log" 2>&1; then
    cat "$work/make.log"
    echo "0 passed, 1 failed"
    exit 1
fi

# The columns the programs read as rich text.
rich="HISTORICO_PACIENTE.DESCRICAO_CONSULTA NEWSLETTER.TEXTO"

# Every other text column that holds RTF or one of its escapes, by name.
columns=$(sql "select trim(rf.rdb\$relation_name) || '.' || trim(rf.rdb\$field_name)
    from rdb\$relation_fields rf join rdb\$fields f on f.rdb\$field_name = rf.rdb\$field_source
    join rdb\$relations r on r.rdb\$relation_name = rf.rdb\$relation_name
    where coalesce(r.rdb\$system_flag, 0) = 0 and f.rdb\$field_type in (14, 37) order by 1;")
query=""
for tc in $columns; do
    [[ " $rich " == *" $tc "* ]] && continue
    t=${tc%%.*} c=${tc#*.}
    query+="select '$tc' from rdb\$database where exists (select 1 from $t where $c containing '\\''' or $c containing '{\\rtf');"$'\n'
done
check "plain-text columns hold no RTF" "" "$(sql "$query" | paste -sd' ' -)"

# What the check looks for is there in the rich-text columns, so it would be seen elsewhere.
check "the consultations' descriptions are RTF, escapes included" "3 yes" "$(sql "select count(*),
    iif(sum(iif(descricao_consulta containing '\\''', 1, 0)) > 0, 'yes', 'no')
    from historico_paciente where descricao_consulta starting with '{\\rtf';" | tr -s ' ')"
check "accents as letters" "Lombalgia mecânica|Lombalgia mecânica|Entorse grau I" \
    "$(sql "select diagnostico from historico_paciente order by id;" | paste -sd'|' -)"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
