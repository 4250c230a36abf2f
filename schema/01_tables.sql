/* Tables of the Tavomera database (Firebird 3, dialect 3, default character set WIN1252).
   Column order matters: windows open "select *" and reports list the columns as stored.
   Links between tables are plain integers or names; the programs keep their own rules,
   so no foreign keys or checks are declared. Every table has an INTEGER primary key that
   the BEFORE INSERT triggers of 02_generators_triggers.sql fill when it is posted as 0. */

/* ---- staff and settings ---- */

CREATE TABLE UTILIZADOR (
    COD_UTILIZADOR          INTEGER NOT NULL,
    NOME                    VARCHAR(120),
    PASSWORD_UTILIZADOR     VARCHAR(50),
    CONTACTO                VARCHAR(50),
    INSERIR_DADOS           INTEGER,
    EDITAR_DADOS            INTEGER,
    ELIMINAR_DADOS          INTEGER,
    FUNCAO                  VARCHAR(120),
    ADMINISTRADOR           INTEGER,
    ALERTA                  INTEGER,
    VINHETA                 INTEGER,
    IMAGEM_VINHETA          BLOB SUB_TYPE 0,
    VER_ALTERACAO_REGISTO   INTEGER,
    VER_NEWSLETTER          INTEGER,
    CONTROLO_SESSOES        INTEGER,
    AGENDA                  INTEGER,
    ACTIVO                  INTEGER,
    COD_RELOGIO             VARCHAR(10),
    SEG_ENTRADA             TIME,
    SEG_SAIDA               TIME,
    SEG_ENTRADA2            TIME,
    SEG_SAIDA2              TIME,
    TER_ENTRADA             TIME,
    TER_SAIDA               TIME,
    TER_ENTRADA2            TIME,
    TER_SAIDA2              TIME,
    QUA_ENTRADA             TIME,
    QUA_SAIDA               TIME,
    QUA_ENTRADA2            TIME,
    QUA_SAIDA2              TIME,
    QUI_ENTRADA             TIME,
    QUI_SAIDA               TIME,
    QUI_ENTRADA2            TIME,
    QUI_SAIDA2              TIME,
    SEX_ENTRADA             TIME,
    SEX_SAIDA               TIME,
    SEX_ENTRADA2            TIME,
    SEX_SAIDA2              TIME,
    SAB_ENTRADA             TIME,
    SAB_SAIDA               TIME,
    SAB_ENTRADA2            TIME,
    SAB_SAIDA2              TIME,
    DOM_ENTRADA             TIME,
    DOM_SAIDA               TIME,
    DOM_ENTRADA2            TIME,
    DOM_SAIDA2              TIME,
    VALOR                   NUMERIC(18,2),
    TODOS_PACIENTES         INTEGER,
    VER_SMS                 INTEGER,
    VER_HISTORICO           INTEGER,
    CONSTRAINT PK_UTILIZADOR PRIMARY KEY (COD_UTILIZADOR)
);

CREATE TABLE EMAIL_UTILIZADOR (
    ID                      INTEGER NOT NULL,
    COD_UTILIZADOR          INTEGER,
    EMAIL                   VARCHAR(120),
    HOST                    VARCHAR(120),
    PASSWORD_MAIL           VARCHAR(25),
    PORTA_SMTP              INTEGER,
    CABECALHO_MAIL          VARCHAR(120),
    SITE_EMPRESA            VARCHAR(120),
    CONTACTO                VARCHAR(25),
    EMPRESA                 INTEGER,
    RODAPE_MAIL             VARCHAR(120),
    LARGURA_MAIL            INTEGER,
    MOSTRA_DADOS_UTILIZADOR INTEGER,
    USER_EMAIL              VARCHAR(120),
    SSL                     INTEGER,
    CONSTRAINT PK_EMAIL_UTILIZADOR PRIMARY KEY (ID)
);

/* The live settings are the row with the highest ID. */
CREATE TABLE CONFIG (
    ID                        INTEGER NOT NULL,
    ENVIAR_SMS_APOS_MARCACAO  INTEGER,
    TEXTO_SMS                 VARCHAR(160),
    ANTECEDENCIA_SMS          TIME,
    USER_SMS                  VARCHAR(50),
    PASS_SMS                  VARCHAR(50),
    REMETENTE_SMS             VARCHAR(50),
    VISTA_AGENDA              VARCHAR(120),
    ESCALA_TEMPO              VARCHAR(25),
    HORARIO_INICIO            TIME,
    HORARIO_FIM               TIME,
    CAMINHO_ANEXOS            VARCHAR(250),
    NUM_MAX_MARCACOES         INTEGER,
    TEXTO_RODAPE              VARCHAR(250),
    FONT                      VARCHAR(120),
    TAMANHO_FONTE             INTEGER,
    ANEXOS_REMOTOS            VARCHAR(250),
    TEMPO_ESPERA_ENTRE_EMAILS INTEGER,
    CAMINHO_REPORTS           VARCHAR(250),
    TEXTO_RGPD                VARCHAR(2500),
    COR_FERIADO               VARCHAR(50),
    CONSTRAINT PK_CONFIG PRIMARY KEY (ID)
);

CREATE TABLE ESPECIALIDADE (
    ID                      INTEGER NOT NULL,
    DESCRICAO               VARCHAR(120),
    COR                     VARCHAR(50),
    MULTI_ITEM              INTEGER,
    TEXTO_SMS               VARCHAR(160),
    ENVIA_SMS               INTEGER,
    CONSTRAINT PK_ESPECIALIDADE PRIMARY KEY (ID)
);

CREATE TABLE GRUPO (
    ID                      INTEGER NOT NULL,
    DESCRICAO               VARCHAR(120),
    CONSTRAINT PK_GRUPO PRIMARY KEY (ID)
);

CREATE TABLE LESAO (
    ID                      INTEGER NOT NULL,
    DESCRICAO               VARCHAR(120),
    UTILIZADOR              VARCHAR(120),
    CONSTRAINT PK_LESAO PRIMARY KEY (ID)
);

CREATE TABLE GRUPO_LESAO (
    ID                      INTEGER NOT NULL,
    DESCRICAO               VARCHAR(120),
    ALERTA_3_SESSAO         INTEGER,
    ALERTA_ULT_5_SESSAO     INTEGER,
    ALERTA_ZERO_SESSAO      INTEGER,
    ALERTAS                 INTEGER,
    CONSTRAINT PK_GRUPO_LESAO PRIMARY KEY (ID)
);

CREATE TABLE FERIADOS (
    ID                      INTEGER NOT NULL,
    DESCRICAO               VARCHAR(120),
    DATA                    DATE,
    CONSTRAINT PK_FERIADOS PRIMARY KEY (ID)
);

/* Filled by a time-clock device or another program; the main program only shows it. */
CREATE TABLE RELOGIO_PONTO (
    ID                      INTEGER NOT NULL,
    UTILIZADOR              VARCHAR(120),
    ENTRADA                 INTEGER,
    SAIDA                   INTEGER,
    DATA_HORA               TIMESTAMP,
    INVALIDO                INTEGER,
    CONSTRAINT PK_RELOGIO_PONTO PRIMARY KEY (ID)
);

/* ---- lookup lists of the contact-targeting scheme (declared, not used) ---- */

CREATE TABLE ESTADO_CLIENTE (
    ID                      INTEGER NOT NULL,
    DESCRICAO               VARCHAR(120),
    ACTIVAR_TAB_PERDIDOS    INTEGER,
    ACTIVAR_TAB_ADJUDICADOS INTEGER,
    CONSTRAINT PK_ESTADO_CLIENTE PRIMARY KEY (ID)
);

CREATE TABLE TIPO_CLIENTE (
    ID                      INTEGER NOT NULL,
    DESCRICAO               VARCHAR(120),
    CONSTRAINT PK_TIPO_CLIENTE PRIMARY KEY (ID)
);

CREATE TABLE NIVEL_POTENCIAL (
    ID                      INTEGER NOT NULL,
    DESCRICAO               VARCHAR(120),
    CONSTRAINT PK_NIVEL_POTENCIAL PRIMARY KEY (ID)
);

CREATE TABLE EMPRESA (
    ID                      INTEGER NOT NULL,
    NOME_EMPRESA            VARCHAR(120),
    MORADA_EMPRESA          VARCHAR(250),
    COD_POSTAL              VARCHAR(25),
    DESIG_POSTAL            VARCHAR(120),
    LOCALIDADE              VARCHAR(120),
    CONSTRAINT PK_EMPRESA PRIMARY KEY (ID)
);

CREATE TABLE CONHECIMENTO (
    ID                      INTEGER NOT NULL,
    DESCRICAO               VARCHAR(120),
    CONSTRAINT PK_CONHECIMENTO PRIMARY KEY (ID)
);

CREATE TABLE TIPO_PRODUTO (
    ID                      INTEGER NOT NULL,
    DESCRICAO               VARCHAR(120),
    CONSTRAINT PK_TIPO_PRODUTO PRIMARY KEY (ID)
);

CREATE TABLE ZONA (
    ID                      INTEGER NOT NULL,
    DESCRICAO               VARCHAR(120),
    CONSTRAINT PK_ZONA PRIMARY KEY (ID)
);

CREATE TABLE FUNCAO_CONTACTO_QUADRO (
    ID                      INTEGER NOT NULL,
    DESCRICAO               VARCHAR(120),
    CONSTRAINT PK_FUNCAO_CONTACTO_QUADRO PRIMARY KEY (ID)
);

CREATE TABLE SECTOR_ACTIVIDADE (
    ID                      INTEGER NOT NULL,
    DESCRICAO               VARCHAR(120),
    CONSTRAINT PK_SECTOR_ACTIVIDADE PRIMARY KEY (ID)
);

/* ---- patients and clinical records ---- */

/* NUM_PACIENTE is also the patient number staff and patients know. */
CREATE TABLE PACIENTE (
    NUM_PACIENTE            INTEGER NOT NULL,
    NOME                    VARCHAR(120),
    MORADA                  VARCHAR(250),
    LOCALIDADE              VARCHAR(120),
    COD_POSTAL              VARCHAR(120),
    NATURALIDADE            VARCHAR(120),
    PROFISSAO               VARCHAR(120),
    EMAIL                   VARCHAR(120),
    DATA_NASCIMENTO         DATE,
    CONTACTO1               VARCHAR(50),
    CONTACTO2               VARCHAR(50),
    SEXO                    INTEGER,
    TIPO_SANGUE             VARCHAR(50),
    NOTAS                   VARCHAR(7500),
    FOTO                    VARCHAR(250),
    FOTO_PACIENTE           BLOB SUB_TYPE 0,
    IDADE                   INTEGER,
    CONTRIBUINTE            VARCHAR(25),
    CARTAO_UTENTE           VARCHAR(80),
    NUM_BI                  VARCHAR(25),
    COD_GRUPO               INTEGER,
    VALOR                   NUMERIC(18,2),
    UTILIZADOR_ORIGEM       VARCHAR(120),
    UTILIZADOR              VARCHAR(120),
    RECEBER_NEWSLETTER      INTEGER,
    ULTIMA_NOTA             DATE,
    ULTIMO_CONTACTO         VARCHAR(120),
    VALOR_PRIMEIRA_SESSAO   NUMERIC(18,2),
    PACIENTE_WEB            INTEGER,
    PASS_WEB                VARCHAR(25),
    RESPONSAVEL             INTEGER,
    NUM_PROCESSO            INTEGER,
    SUBSISTEMA              VARCHAR(120),
    NUM_BENEFICIARIO        VARCHAR(120),
    ENCAMINHADO_POR         VARCHAR(120),
    DATA_REGISTO            DATE,
    REGRA                   INTEGER,
    FAMILIAR                VARCHAR(120),
    CONTACTO_FAMILIAR       VARCHAR(80),
    CONSTRAINT PK_PACIENTE PRIMARY KEY (NUM_PACIENTE)
);

CREATE TABLE HISTORICO_PACIENTE (
    ID                      INTEGER NOT NULL,
    NUM_PACIENTE            INTEGER,
    DATA                    DATE,
    HORA                    TIME,
    PESO                    NUMERIC(18,2),
    ALTURA                  NUMERIC(18,2),
    TENSAO_ARTERIAL         VARCHAR(50),
    PULSO                   VARCHAR(50),
    DESCRICAO_CONSULTA      VARCHAR(7500),
    EXAMES_CLINICOS         VARCHAR(7500),
    EXAMES_IMAGEM           VARCHAR(7500),
    DIAGNOSTICO             VARCHAR(7500),
    TRATAMENTO              VARCHAR(7500),
    OBSERVACOES             VARCHAR(7500),
    UTILIZADOR              VARCHAR(120),
    ANEXO                   VARCHAR(250),
    MEDICO                  INTEGER,
    DESCRICAO               VARCHAR(250),
    COD_LESAO               INTEGER,
    COD_GRUPO_LESAO         INTEGER,
    COD_SUBLESAO            INTEGER,
    PRIMEIRA_CONSULTA       INTEGER,
    CONSTRAINT PK_HISTORICO_PACIENTE PRIMARY KEY (ID)
);

CREATE TABLE ANEXOS_PACIENTE (
    ID                      INTEGER NOT NULL,
    NUM_PACIENTE            INTEGER,
    NOME_ANEXO              VARCHAR(120),
    CAMINHO                 VARCHAR(250),
    DATA_ANEXO              DATE,
    UTILIZADOR              VARCHAR(120),
    CONSTRAINT PK_ANEXOS_PACIENTE PRIMARY KEY (ID)
);

CREATE TABLE LANCAMENTO_SESSOES (
    ID                      INTEGER NOT NULL,
    NUM_PACIENTE            INTEGER,
    NOME                    VARCHAR(120),
    NUM_SESSOES             INTEGER,
    UTILIZADOR_ORIGEM       VARCHAR(120),
    UTILIZADOR              VARCHAR(120),
    GRUPO                   INTEGER,
    SESSOES_UTILIZADAS      INTEGER,
    VALIDADO                INTEGER,
    ALTA                    INTEGER,
    PEDIDO_ALTA             INTEGER,
    CONSTRAINT PK_LANCAMENTO_SESSOES PRIMARY KEY (ID)
);

/* Insert-only log of access to and changes of patient data. */
CREATE TABLE LOG_CLIENTE (
    ID                      INTEGER NOT NULL,
    NUM_CLIENTE             INTEGER,
    DESCRICAO               VARCHAR(30000),
    UTILIZADOR              VARCHAR(120),
    DATAHORA                TIMESTAMP,
    ORIGEM                  VARCHAR(120),
    CONSTRAINT PK_LOG_CLIENTE PRIMARY KEY (ID)
);

/* ---- bookings, waiting room and campaigns ---- */

CREATE TABLE AGENDA (
    ID                      INTEGER NOT NULL,
    DATAHORA_INICIO         TIMESTAMP,
    DATAHORA_FIM            TIMESTAMP,
    TITULO                  VARCHAR(120),
    TEXTO                   VARCHAR(2500),
    EVENT_TYPE              INTEGER,
    COR                     INTEGER,
    REPRESENTANTE_EMPRESA   VARCHAR(120),
    REPRESENTANTE_VISITADO  VARCHAR(120),
    OPTIONS                 INTEGER,
    STATE                   INTEGER,
    UTILIZADOR              VARCHAR(120),
    LOCAL_REUNIAO           VARCHAR(120),
    RESOURCE_ID             VARCHAR(120),
    NUM_PACIENTE            INTEGER,
    COD_ESPECIALIDADE       INTEGER,
    CONSULTA_CONCLUIDA      INTEGER,
    HORA_FIM_CONSULTA       TIME,
    GRUPO_LESAO             INTEGER,
    VALOR_MARCACAO          NUMERIC(18,2),
    SMS                     INTEGER,
    CONSTRAINT PK_AGENDA PRIMARY KEY (ID)
);

/* Copy of a booking taken just before it is deleted. */
CREATE TABLE AGENDAMENTOS_ANULADOS (
    ID                      INTEGER NOT NULL,
    DATAHORA_INICIO         TIMESTAMP,
    DATAHORA_FIM            TIMESTAMP,
    TITULO                  VARCHAR(120),
    TEXTO                   VARCHAR(2500),
    RESOURCE_ID             VARCHAR(120),
    NUM_PACIENTE            INTEGER,
    NOME_PACIENTE           VARCHAR(120),
    UTILIZADOR              VARCHAR(120),
    CONSTRAINT PK_AGENDAMENTOS_ANULADOS PRIMARY KEY (ID)
);

/* Check-in / check-out events of the kiosk. The key may be posted NULL or 0; the
   trigger fills it either way (a Firebird primary key column is always NOT NULL). */
CREATE TABLE SALA_ESPERA (
    ID                      INTEGER NOT NULL,
    DATA                    DATE,
    HORA                    TIME,
    NUM_PACIENTE            INTEGER,
    ENTRADA                 INTEGER,
    SAIDA                   INTEGER,
    MEDICO                  VARCHAR(120),
    CONSTRAINT PK_SALA_ESPERA PRIMARY KEY (ID)
);

CREATE TABLE SMS (
    ID                      INTEGER NOT NULL,
    NOME_CAMPANHA           VARCHAR(120),
    DATAHORA_ENVIO          TIMESTAMP,
    LOCALIDADE              VARCHAR(120),
    SEXO                    INTEGER,
    DA_IDADE                INTEGER,
    A_IDADE                 INTEGER,
    TEXTO_SMS               VARCHAR(160),
    AGENDAR_SMS             INTEGER,
    DATA_ENVIO              DATE,
    HORA_ENVIO              TIME,
    CONSTRAINT PK_SMS PRIMARY KEY (ID)
);

CREATE TABLE NEWSLETTER (
    ID                            INTEGER NOT NULL,
    ASSUNTO                       VARCHAR(120),
    IMAGEM_FUNDO                  VARCHAR(250),
    COR_FUNDO                     INTEGER,
    TIPO_CLIENTE                  VARCHAR(250),
    ESTADO_CLIENTE                VARCHAR(250),
    NIVEL_POTENCIAL               VARCHAR(250),
    EMPRESA                       VARCHAR(250),
    LINK_IMAGEM                   VARCHAR(120),
    EMAIL_ENVIO                   VARCHAR(120),
    CONHECIMENTO                  VARCHAR(250),
    TIPO_PRODUTO                  VARCHAR(250),
    CAIXA_TEXTO                   INTEGER,
    TIPO_LETRA                    VARCHAR(80),
    COR_LETRA                     VARCHAR(25),
    TAMANHO_LETRA                 INTEGER,
    LARGURA_CAIXA                 INTEGER,
    VALOR_LEFT                    INTEGER,
    VALOR_TOP                     INTEGER,
    TRANSPARENCIA_CAIXA           INTEGER,
    TITULO_TEXTO                  VARCHAR(120),
    TEXTO                         VARCHAR(30000),
    ALTURA_CAIXA                  INTEGER,
    COR_CAIXA_TEXTO               VARCHAR(25),
    ALINHAR_IMAGEM                VARCHAR(80),
    ZONA                          VARCHAR(250),
    FUNCAO                        VARCHAR(250),
    REMOVER_DA_LISTA              INTEGER,
    SECTOR                        VARCHAR(250),
    INICIAR_CLIENTE_N             INTEGER,
    ACTIVAR_MENSAGEM_VISUALIZACAO INTEGER,
    LINK_MENSAGEM_VISUALIZACAO    VARCHAR(120),
    NOME_ENVIO                    VARCHAR(120),
    FINALIZAR_CLIENTE_N           INTEGER,
    ENVIAR_TODA_BD                INTEGER,
    TIPO_ENVIO                    VARCHAR(120),
    TEXTO_HTML                    VARCHAR(30000),
    FICHEIRO_ANEXO                VARCHAR(250),
    INCLUIR_CONTACTOS_QUADROS     INTEGER,
    DA_IDADE                      INTEGER,
    A_IDADE                       INTEGER,
    SEXO                          INTEGER,
    LOCALIDADE                    VARCHAR(120),
    NATURALIDADE                  VARCHAR(120),
    GRUPO                         VARCHAR(750),
    AO_CLIENTE_N                  INTEGER,
    CONSTRAINT PK_NEWSLETTER PRIMARY KEY (ID)
);

COMMIT;
