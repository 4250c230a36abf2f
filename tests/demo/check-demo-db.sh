#!/usr/bin/env bash
# Creates the demo database in a temporary folder and checks that it holds a clinic's data:
# plain-text columns hold plain text (accents as letters, no RTF escapes); only the columns the
# programs read as rich text hold RTF.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
make_db make-demo-db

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
check "the consultations' descriptions are RTF, escapes included" "3 yes" "$(sql1 "select count(*),
    iif(sum(iif(descricao_consulta containing '\\''', 1, 0)) > 0, 'yes', 'no')
    from historico_paciente where descricao_consulta starting with '{\\rtf';")"
check "accents as letters" "Lombalgia mecânica|Lombalgia mecânica|Entorse grau I" \
    "$(sql "select diagnostico from historico_paciente order by id;" | paste -sd'|' -)"

finish
