#!/usr/bin/env bash
# Creates a database from schema/ in a temporary folder and checks what the programs
# rely on: the 28 tables and their columns, one INTEGER primary key each, keys assigned
# by the triggers, the server-side functions, the character set and the indexes.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
make_db create-db

# --- database settings -------------------------------------------------------

check "default character set" "WIN1252" "$(sql1 'select trim(rdb$character_set_name) from rdb$database;')"
check "dialect and page size" "3 8192" "$(sql1 'select mon$sql_dialect, mon$page_size from mon$database;')"

# --- tables, keys ------------------------------------------------------------

# table:key for all 28 tables
expected_keys="AGENDA:ID AGENDAMENTOS_ANULADOS:ID ANEXOS_PACIENTE:ID CONFIG:ID CONHECIMENTO:ID
EMAIL_UTILIZADOR:ID EMPRESA:ID ESPECIALIDADE:ID ESTADO_CLIENTE:ID FERIADOS:ID
FUNCAO_CONTACTO_QUADRO:ID GRUPO:ID GRUPO_LESAO:ID HISTORICO_PACIENTE:ID LANCAMENTO_SESSOES:ID
LESAO:ID LOG_CLIENTE:ID NEWSLETTER:ID NIVEL_POTENCIAL:ID PACIENTE:NUM_PACIENTE
RELOGIO_PONTO:ID SALA_ESPERA:ID SECTOR_ACTIVIDADE:ID SMS:ID TIPO_CLIENTE:ID TIPO_PRODUTO:ID
UTILIZADOR:COD_UTILIZADOR ZONA:ID"
expected_keys=$(echo $expected_keys)

check "28 user tables" "28" "$(sql1 'select count(*) from rdb$relations where coalesce(rdb$system_flag, 0) = 0;')"

actual_keys=$(sql1 "select trim(rc.rdb\$relation_name) || ':' || trim(s.rdb\$field_name)
  from rdb\$relation_constraints rc
  join rdb\$index_segments s on s.rdb\$index_name = rc.rdb\$index_name
  where rc.rdb\$constraint_type = 'PRIMARY KEY'
  order by 1;")
check "one-column primary key of every table" "$expected_keys" "$actual_keys"

check "every key is INTEGER" "0" "$(sql1 "select count(*)
  from rdb\$relation_constraints rc
  join rdb\$index_segments s on s.rdb\$index_name = rc.rdb\$index_name
  join rdb\$relation_fields rf on rf.rdb\$relation_name = rc.rdb\$relation_name
                             and rf.rdb\$field_name = s.rdb\$field_name
  join rdb\$fields f on f.rdb\$field_name = rf.rdb\$field_source
  where rc.rdb\$constraint_type = 'PRIMARY KEY' and f.rdb\$field_type <> 8;")"

check "no foreign keys or checks" "0" "$(sql1 "select count(*) from rdb\$relation_constraints
  where rdb\$constraint_type in ('FOREIGN KEY', 'CHECK');")"

# --- columns -----------------------------------------------------------------

columns() { # table -> comma-separated columns in table order
    sql "select trim(rdb\$field_name) from rdb\$relation_fields
         where rdb\$relation_name = '$1' order by rdb\$field_position;" | paste -sd, -
}
count_columns() { columns "$1" | tr ',' '\n' | grep -c .; }

check "utilizador column order" "COD_UTILIZADOR,NOME,PASSWORD_UTILIZADOR,CONTACTO,INSERIR_DADOS,EDITAR_DADOS,ELIMINAR_DADOS,FUNCAO,ADMINISTRADOR,ALERTA,VINHETA,IMAGEM_VINHETA,VER_ALTERACAO_REGISTO,VER_NEWSLETTER,CONTROLO_SESSOES,AGENDA,ACTIVO,COD_RELOGIO,SEG_ENTRADA,SEG_SAIDA,SEG_ENTRADA2,SEG_SAIDA2,TER_ENTRADA,TER_SAIDA,TER_ENTRADA2,TER_SAIDA2,QUA_ENTRADA,QUA_SAIDA,QUA_ENTRADA2,QUA_SAIDA2,QUI_ENTRADA,QUI_SAIDA,QUI_ENTRADA2,QUI_SAIDA2,SEX_ENTRADA,SEX_SAIDA,SEX_ENTRADA2,SEX_SAIDA2,SAB_ENTRADA,SAB_SAIDA,SAB_ENTRADA2,SAB_SAIDA2,DOM_ENTRADA,DOM_SAIDA,DOM_ENTRADA2,DOM_SAIDA2,VALOR,TODOS_PACIENTES,VER_SMS,VER_HISTORICO" "$(columns UTILIZADOR)"
check "agenda column order" "ID,DATAHORA_INICIO,DATAHORA_FIM,TITULO,TEXTO,EVENT_TYPE,COR,REPRESENTANTE_EMPRESA,REPRESENTANTE_VISITADO,OPTIONS,STATE,UTILIZADOR,LOCAL_REUNIAO,RESOURCE_ID,NUM_PACIENTE,COD_ESPECIALIDADE,CONSULTA_CONCLUIDA,HORA_FIM_CONSULTA,GRUPO_LESAO,VALOR_MARCACAO,SMS" "$(columns AGENDA)"
check "config column order" "ID,ENVIAR_SMS_APOS_MARCACAO,TEXTO_SMS,ANTECEDENCIA_SMS,USER_SMS,PASS_SMS,REMETENTE_SMS,VISTA_AGENDA,ESCALA_TEMPO,HORARIO_INICIO,HORARIO_FIM,CAMINHO_ANEXOS,NUM_MAX_MARCACOES,TEXTO_RODAPE,FONT,TAMANHO_FONTE,ANEXOS_REMOTOS,TEMPO_ESPERA_ENTRE_EMAILS,CAMINHO_REPORTS,TEXTO_RGPD,COR_FERIADO" "$(columns CONFIG)"
check "sala_espera column order" "ID,DATA,HORA,NUM_PACIENTE,ENTRADA,SAIDA,MEDICO" "$(columns SALA_ESPERA)"

for tc in UTILIZADOR:50 PACIENTE:39 HISTORICO_PACIENTE:22 NEWSLETTER:46 EMAIL_UTILIZADOR:15 \
          LANCAMENTO_SESSOES:11 AGENDAMENTOS_ANULADOS:9 SMS:11 ESPECIALIDADE:6 GRUPO_LESAO:6 \
          EMPRESA:6 ESTADO_CLIENTE:4 LOG_CLIENTE:6 ANEXOS_PACIENTE:6 RELOGIO_PONTO:6; do
    check "${tc%%:*} column count" "${tc##*:}" "$(count_columns "${tc%%:*}")"
done

# type of a column as "TYPE(len)" from the system tables
coltype() { # table column
    sql1 "select case f.rdb\$field_type
        when 8 then 'INTEGER'
        when 37 then 'VARCHAR(' || f.rdb\$character_length || ')'
        when 12 then 'DATE' when 13 then 'TIME' when 35 then 'TIMESTAMP'
        when 16 then decode(f.rdb\$field_sub_type, 1, 'NUMERIC', 2, 'DECIMAL', 'BIGINT')
                     || iif(f.rdb\$field_sub_type > 0, '(' || f.rdb\$field_precision || ','
                            || (-f.rdb\$field_scale) || ')', '')
        when 261 then 'BLOB SUB_TYPE ' || f.rdb\$field_sub_type
        else 'type ' || f.rdb\$field_type end
      from rdb\$relation_fields rf join rdb\$fields f on f.rdb\$field_name = rf.rdb\$field_source
      where rf.rdb\$relation_name = '$1' and rf.rdb\$field_name = '$2';"
}
while read -r t c ty; do
    check "type of $t.$c" "$ty" "$(coltype "$t" "$c")"
done <<'EOF'
UTILIZADOR IMAGEM_VINHETA BLOB SUB_TYPE 0
UTILIZADOR VALOR NUMERIC(18,2)
UTILIZADOR DOM_SAIDA2 TIME
UTILIZADOR COD_RELOGIO VARCHAR(10)
PACIENTE FOTO_PACIENTE BLOB SUB_TYPE 0
PACIENTE NOTAS VARCHAR(7500)
PACIENTE DATA_NASCIMENTO DATE
HISTORICO_PACIENTE DESCRICAO_CONSULTA VARCHAR(7500)
LOG_CLIENTE DESCRICAO VARCHAR(30000)
LOG_CLIENTE DATAHORA TIMESTAMP
NEWSLETTER TEXTO_HTML VARCHAR(30000)
NEWSLETTER GRUPO VARCHAR(750)
CONFIG TEXTO_RGPD VARCHAR(2500)
CONFIG ANTECEDENCIA_SMS TIME
AGENDA TEXTO VARCHAR(2500)
AGENDA VALOR_MARCACAO NUMERIC(18,2)
ESPECIALIDADE COR VARCHAR(50)
EOF

# --- keys from the generators ------------------------------------------------

for tk in $expected_keys; do
    t=${tk%%:*} k=${tk##*:}
    keys=$(sql1 "insert into $t ($k) values (0);
                 insert into $t ($k) values (null);
                 insert into $t ($k) values (0);
                 select $k from $t order by $k;
                 rollback;")
    # Generators are not rolled back, so only the order and distinctness matter.
    ok=yes
    read -r a b c extra <<<"$keys"
    if ! [[ $a =~ ^[0-9]+$ && $b =~ ^[0-9]+$ && $c =~ ^[0-9]+$ && -z $extra ]] || ((a < 1 || b <= a || c <= b)); then
        ok="no: $keys"
    fi
    check "$t: keys posted 0/NULL/0 get growing generator values" "yes" "$ok"
done

# An explicit key moves the generator past it: the next posted 0 must not collide.
check "explicit key then key 0" "500 501" \
    "$(sql1 "insert into grupo (id, descricao) values (500, 'x');
             insert into grupo (id, descricao) values (0, 'y');
             select id from grupo order by id; rollback;")"
gen=$(sql1 "select gen_id(gen_grupo, 0) from rdb\$database;")
check "explicit key below the generator: kept, generator goes on" "3 $((gen + 1))" \
    "$(sql1 "insert into grupo (id, descricao) values (3, 'b');
             insert into grupo (id, descricao) values (0, 'a');
             select id from grupo order by id; rollback;")"

# --- server-side functions ---------------------------------------------------

fold() { sql1 "select coalesce(trataacentos($1), '<NULL>') from rdb\$database;"; }
check "TRATAACENTOS lower case" "aaaaa c eeee iiii ooooo uuuu" "$(fold "'áàâãä ç éèêë íìîï óòôõö úùûü'")"
check "TRATAACENTOS upper case" "AAAAA C EEEE IIII OOOOO UUUU" "$(fold "'ÁÀÂÃÄ Ç ÉÈÊË ÍÌÎÏ ÓÒÔÕÖ ÚÙÛÜ'")"
check "TRATAACENTOS keeps the rest" "Joao Conceicao D'Almeida, 12 - n.º 3" "$(fold "'João Conceição D''Almeida, 12 - n.º 3'")"
check "TRATAACENTOS plain text unchanged" "Maria Silva" "$(fold "'Maria Silva'")"
check "TRATAACENTOS empty text" "[]" "$(sql1 "select '[' || trataacentos('') || ']' from rdb\$database;")"
check "TRATAACENTOS of NULL" "<NULL>" "$(fold "null")"

check "accent-blind search" "JOAO|João|João Gonçalves|joao" "$(sql "
    insert into paciente (num_paciente, nome) values (0, 'JOAO');
    insert into paciente (num_paciente, nome) values (0, 'João');
    insert into paciente (num_paciente, nome) values (0, 'Maria');
    insert into paciente (num_paciente, nome) values (0, 'João Gonçalves');
    insert into paciente (num_paciente, nome) values (0, 'joao');
    insert into paciente (num_paciente, nome) values (0, 'Joana');
    select nome from paciente where TRATAACENTOS(nome) containing TRATAACENTOS('joão') order by num_paciente;
    rollback;" | paste -sd'|' -)"
check "accented search text without accents" "Conceição Paixão" "$(sql1 "
    insert into paciente (num_paciente, nome) values (0, 'Conceição Paixão');
    insert into paciente (num_paciente, nome) values (0, 'Consolata');
    select nome from paciente where trataacentos(nome) containing trataacentos('CONCEICAO');
    rollback;")"

check "f_year/f_month of a DATE" "2024 2" "$(sql1 "select f_year(date '2024-02-29'), f_month(date '2024-02-29') from rdb\$database;")"
check "f_year/f_month of a TIMESTAMP ignore the time" "1999 12" \
    "$(sql1 "select f_year(timestamp '1999-12-31 23:59:59'), f_month(timestamp '1999-12-31 23:59:59') from rdb\$database;")"
check "f_year of current_date" "$(date +%Y)" "$(sql1 "select f_year(current_date) from rdb\$database;")"
check "f_year/f_month of NULL" "<N> <N>" "$(sql1 "select coalesce(f_year(null), '<N>'), coalesce(f_month(null), '<N>') from rdb\$database;")"
check "age filter form" "1" "$(sql1 "
    insert into paciente (num_paciente, nome, data_nascimento) values (0, 'Velho', dateadd(-70 year to current_date));
    insert into paciente (num_paciente, nome, data_nascimento) values (0, 'Novo', dateadd(-10 year to current_date));
    select count(*) from paciente where (f_year(data_nascimento)<=f_year(current_date)-65);
    rollback;")"

# --- text storage ------------------------------------------------------------

name="Conceição D'Almeida Gonçalves Ñoño Ângela Zoë"
check "accented name round-trips" "$name" "$(sql1 "
    insert into paciente (num_paciente, nome) values (0, '${name//\'/\'\'}');
    select nome from paciente; rollback;")"
check "stored one byte per character" "1" "$(sql1 "
    insert into paciente (num_paciente, nome) values (0, 'Conceição');
    select iif(octet_length(nome) = char_length(nome), 1, 0) from paciente; rollback;")"
out=$(sql "insert into paciente (num_paciente, nome) values (0, 'Łódź'); rollback;")
check "a character outside WIN1252 is refused, not stored as '?'" "yes" \
    "$([[ $out == *'Cannot transliterate'* ]] && echo yes || echo "no: $out")"

# The widest rows fit only at one byte per character. The texts are built on the
# server in WIN1252: a UTF8 literal of 30000 accented letters would exceed the
# 32765-byte string limit before it reached the table.
w() { echo "rpad(cast('' as varchar(1) character set win1252), $1, cast('$2' as varchar(1) character set win1252))"; }
check "widest rows fit (newsletter, historico_paciente, log_cliente)" "30000 30000 7500 30000" "$(sql1 "
    insert into newsletter (id, texto, texto_html) values (0, $(w 30000 é), $(w 30000 ç));
    insert into historico_paciente (id, descricao_consulta, exames_clinicos, exames_imagem, diagnostico,
        tratamento, observacoes) values (0, $(w 7500 ã), $(w 7500 á), $(w 7500 é), $(w 7500 í), $(w 7500 ó), $(w 7500 õ));
    insert into log_cliente (id, num_cliente, descricao, datahora) values (0, -1, $(w 30000 ê), current_timestamp);
    select char_length(texto), char_length(texto_html) from newsletter;
    select char_length(observacoes) from historico_paciente;
    select char_length(descricao) from log_cliente;
    rollback;")"

# --- indexes -----------------------------------------------------------------

check "indexes" "AGENDA:DATAHORA_FIM AGENDA:DATAHORA_INICIO AGENDA:NUM_PACIENTE AGENDA:RESOURCE_ID ANEXOS_PACIENTE:NUM_PACIENTE FERIADOS:DATA HISTORICO_PACIENTE:NUM_PACIENTE LANCAMENTO_SESSOES:NUM_PACIENTE LOG_CLIENTE:NUM_CLIENTE SALA_ESPERA:DATA SALA_ESPERA:NUM_PACIENTE" \
    "$(sql1 "select trim(i.rdb\$relation_name) || ':' || trim(s.rdb\$field_name)
      from rdb\$indices i join rdb\$index_segments s on s.rdb\$index_name = i.rdb\$index_name
      where coalesce(i.rdb\$system_flag, 0) = 0
        and not exists (select 1 from rdb\$relation_constraints rc where rc.rdb\$index_name = i.rdb\$index_name)
      order by 1;")"

finish
