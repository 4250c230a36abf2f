/* Demo data for a fresh Tavomera database; loaded by scripts/make-demo-db with
   SET NAMES UTF8 (this file is UTF-8). Keys are posted as 0 so the triggers number
   the rows. The folders in config are set by the script, which knows where the
   demo lives. Bookings are placed on the working days from today on. */

/* ---- staff: the administrator (password 625) and the agenda's professionals ---- */

INSERT INTO UTILIZADOR (COD_UTILIZADOR, NOME, PASSWORD_UTILIZADOR, CONTACTO, FUNCAO,
    INSERIR_DADOS, EDITAR_DADOS, ELIMINAR_DADOS, ADMINISTRADOR, ALERTA,
    VER_NEWSLETTER, VER_SMS, VER_HISTORICO, AGENDA, ACTIVO, TODOS_PACIENTES)
VALUES (0, 'Administrador', '625', '210 000 000', 'Administrador',
    1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1);

INSERT INTO UTILIZADOR (COD_UTILIZADOR, NOME, PASSWORD_UTILIZADOR, CONTACTO, FUNCAO,
    INSERIR_DADOS, EDITAR_DADOS, ELIMINAR_DADOS, ADMINISTRADOR, ALERTA,
    VER_NEWSLETTER, VER_SMS, VER_HISTORICO, AGENDA, ACTIVO, TODOS_PACIENTES, COD_RELOGIO,
    SEG_ENTRADA, SEG_SAIDA, SEG_ENTRADA2, SEG_SAIDA2,
    TER_ENTRADA, TER_SAIDA, TER_ENTRADA2, TER_SAIDA2,
    QUA_ENTRADA, QUA_SAIDA, QUA_ENTRADA2, QUA_SAIDA2,
    QUI_ENTRADA, QUI_SAIDA, QUI_ENTRADA2, QUI_SAIDA2,
    SEX_ENTRADA, SEX_SAIDA, SEX_ENTRADA2, SEX_SAIDA2,
    SAB_ENTRADA, SAB_SAIDA, VALOR)
VALUES (0, 'Dra. Marta Seixas', '1111', '912 345 001', 'Fisioterapeuta',
    1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, '1001',
    '09:00', '13:00', '14:00', '19:00',
    '09:00', '13:00', '14:00', '19:00',
    '09:00', '13:00', '14:00', '19:00',
    '09:00', '13:00', '14:00', '19:00',
    '09:00', '13:00', '14:00', '19:00',
    '09:00', '13:00', 2500.00);

INSERT INTO UTILIZADOR (COD_UTILIZADOR, NOME, PASSWORD_UTILIZADOR, CONTACTO, FUNCAO,
    INSERIR_DADOS, EDITAR_DADOS, ELIMINAR_DADOS, ADMINISTRADOR, ALERTA,
    VER_NEWSLETTER, VER_SMS, VER_HISTORICO, AGENDA, ACTIVO, TODOS_PACIENTES, COD_RELOGIO,
    SEG_ENTRADA, SEG_SAIDA, SEG_ENTRADA2, SEG_SAIDA2,
    TER_ENTRADA, TER_SAIDA, TER_ENTRADA2, TER_SAIDA2,
    QUA_ENTRADA, QUA_SAIDA, QUA_ENTRADA2, QUA_SAIDA2,
    QUI_ENTRADA, QUI_SAIDA, QUI_ENTRADA2, QUI_SAIDA2,
    SEX_ENTRADA, SEX_SAIDA, SEX_ENTRADA2, SEX_SAIDA2, VALOR)
VALUES (0, 'Dr. Nuno Carvalhão', '2222', '913 345 002', 'Osteopata',
    1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, '1002',
    '09:00', '13:00', '14:00', '19:00',
    '09:00', '13:00', '14:00', '19:00',
    '09:00', '13:00', '14:00', '19:00',
    '09:00', '13:00', '14:00', '19:00',
    '09:00', '13:00', '14:00', '19:00', 2000.00);

INSERT INTO UTILIZADOR (COD_UTILIZADOR, NOME, PASSWORD_UTILIZADOR, CONTACTO, FUNCAO,
    INSERIR_DADOS, EDITAR_DADOS, ELIMINAR_DADOS, ADMINISTRADOR, ALERTA,
    VER_NEWSLETTER, VER_SMS, VER_HISTORICO, AGENDA, ACTIVO, TODOS_PACIENTES, COD_RELOGIO,
    SEG_ENTRADA, SEG_SAIDA, SEG_ENTRADA2, SEG_SAIDA2,
    TER_ENTRADA, TER_SAIDA, TER_ENTRADA2, TER_SAIDA2,
    QUA_ENTRADA, QUA_SAIDA, QUA_ENTRADA2, QUA_SAIDA2,
    QUI_ENTRADA, QUI_SAIDA, QUI_ENTRADA2, QUI_SAIDA2,
    SEX_ENTRADA, SEX_SAIDA, SEX_ENTRADA2, SEX_SAIDA2, VALOR)
VALUES (0, 'Dra. Inês Magalhães', '3333', '914 345 003', 'Nutricionista',
    1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, '1003',
    '09:00', '13:00', '14:00', '19:00',
    '09:00', '13:00', '14:00', '19:00',
    '09:00', '13:00', '14:00', '19:00',
    '09:00', '13:00', '14:00', '19:00',
    '09:00', '13:00', '14:00', '19:00', 1500.00);

/* Front desk: may add and change, not delete; no clinical records. */
INSERT INTO UTILIZADOR (COD_UTILIZADOR, NOME, PASSWORD_UTILIZADOR, CONTACTO, FUNCAO,
    INSERIR_DADOS, EDITAR_DADOS, ELIMINAR_DADOS, ADMINISTRADOR, ALERTA,
    VER_NEWSLETTER, VER_SMS, VER_HISTORICO, AGENDA, ACTIVO, TODOS_PACIENTES, COD_RELOGIO)
VALUES (0, 'Sofia Araújo', '4444', '915 345 004', 'Rececionista',
    1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, '1004');

INSERT INTO EMAIL_UTILIZADOR (ID, COD_UTILIZADOR, EMAIL, HOST, PASSWORD_MAIL, PORTA_SMTP,
    CABECALHO_MAIL, SITE_EMPRESA, CONTACTO, RODAPE_MAIL, LARGURA_MAIL,
    MOSTRA_DADOS_UTILIZADOR, USER_EMAIL, SSL)
SELECT 0, COD_UTILIZADOR, 'clinica@tavomera.example', 'localhost', 'demo', 25,
    '', 'https://tavomera.example', '210 000 000', '', 600,
    1, 'clinica@tavomera.example', 0
FROM UTILIZADOR WHERE NOME = 'Administrador';

/* ---- settings (one live row) ---- */

INSERT INTO CONFIG (ID, ENVIAR_SMS_APOS_MARCACAO, TEXTO_SMS, ANTECEDENCIA_SMS,
    USER_SMS, PASS_SMS, REMETENTE_SMS, VISTA_AGENDA, ESCALA_TEMPO,
    HORARIO_INICIO, HORARIO_FIM, CAMINHO_ANEXOS, NUM_MAX_MARCACOES,
    TEXTO_RODAPE, FONT, TAMANHO_FONTE, ANEXOS_REMOTOS, TEMPO_ESPERA_ENTRE_EMAILS,
    CAMINHO_REPORTS, TEXTO_RGPD, COR_FERIADO)
VALUES (0, 0, 'Clínica Tavomera: lembramos a sua consulta.', '02:00:00',
    'demo', 'demo', 'Tavomera', 'Vista Diária', '15',
    '08:00:00', '20:00:00', '', 5,
    'Bem-vindo à Clínica Tavomera. Por favor, indique o seu número de paciente para fazer o check-in.',
    'DejaVu Sans', 28, '', 1000,
    '',
    'Declaro que autorizo a Clínica Tavomera a tratar os meus dados pessoais e de saúde para a prestação dos cuidados clínicos, a gestão das marcações e o envio de lembretes, nos termos do Regulamento Geral sobre a Proteção de Dados (RGPD). Posso retirar este consentimento a qualquer momento.',
    '13158655');

/* ---- lookup tables ---- */

/* Colours are decimal text with red in the low byte. */
INSERT INTO ESPECIALIDADE (ID, DESCRICAO, COR, MULTI_ITEM, TEXTO_SMS, ENVIA_SMS)
VALUES (0, 'Fisioterapia', '15128749', 0,
    'Clínica Tavomera: a sua consulta de [especialidade] está marcada para [data] às [hora]. Até breve!', 1);
INSERT INTO ESPECIALIDADE (ID, DESCRICAO, COR, MULTI_ITEM, TEXTO_SMS, ENVIA_SMS)
VALUES (0, 'Osteopatia', '9498256', 0,
    'Clínica Tavomera: consulta de [especialidade] no dia [data] às [hora].', 1);
INSERT INTO ESPECIALIDADE (ID, DESCRICAO, COR, MULTI_ITEM, TEXTO_SMS, ENVIA_SMS)
VALUES (0, 'Nutrição', '12180223', 0,
    'Lembrete: [especialidade], [data] às [hora]. Traga as suas análises. Clínica Tavomera', 1);
INSERT INTO ESPECIALIDADE (ID, DESCRICAO, COR, MULTI_ITEM, TEXTO_SMS, ENVIA_SMS)
VALUES (0, 'Hidroterapia', '14524637', 1,
    'Clínica Tavomera: sessão de [especialidade] em [data] às [hora]. Traga touca e toalha.', 0);
INSERT INTO ESPECIALIDADE (ID, DESCRICAO, COR, MULTI_ITEM, TEXTO_SMS, ENVIA_SMS)
VALUES (0, 'Avaliação Inicial', '10092543', 0,
    'Clínica Tavomera: a sua [especialidade] está marcada para [data] às [hora].', 1);

INSERT INTO GRUPO (ID, DESCRICAO) VALUES (0, 'Particular');
INSERT INTO GRUPO (ID, DESCRICAO) VALUES (0, 'Seguro de Saúde');
INSERT INTO GRUPO (ID, DESCRICAO) VALUES (0, 'ADSE');
INSERT INTO GRUPO (ID, DESCRICAO) VALUES (0, 'Desportistas');

INSERT INTO GRUPO_LESAO (ID, DESCRICAO, ALERTAS) VALUES (0, 'Coluna', 1);
INSERT INTO GRUPO_LESAO (ID, DESCRICAO, ALERTAS) VALUES (0, 'Joelho', 1);
INSERT INTO GRUPO_LESAO (ID, DESCRICAO, ALERTAS) VALUES (0, 'Ombro', 0);

INSERT INTO LESAO (ID, DESCRICAO) VALUES (0, 'Lombalgia');
INSERT INTO LESAO (ID, DESCRICAO) VALUES (0, 'Cervicalgia');
INSERT INTO LESAO (ID, DESCRICAO) VALUES (0, 'Entorse do tornozelo');
INSERT INTO LESAO (ID, DESCRICAO) VALUES (0, 'Tendinite do ombro');
INSERT INTO LESAO (ID, DESCRICAO) VALUES (0, 'Rotura do ligamento cruzado');

/* ---- patients ---- */

INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'João Gonçalves', 'Rua Augusta, 120, 2.º Esq.', 'Lisboa', '1100-053', 'Lisboa', 'Engenheiro civil',
    'joao.goncalves@exemplo.pt', '1978-03-14', '912 345 678', '213 456 789', 1, '123456789', '145678901', '11223344',
    1, 'Administrador', 'Administrador', 1, 1001, '', '2023-01-10', 1);
INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'Maria da Conceição Antunes', 'Avenida da Liberdade, 45', 'Lisboa', '1250-140', 'Santarém', 'Professora',
    'conceicao.antunes@exemplo.pt', '1965-11-02', '936 112 233', NULL, 2, '234567890', '156789012', '22334455',
    3, 'Administrador', 'Administrador', 1, 1002, 'ADSE', '2023-02-03', 1);
INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'José D''Almeida', 'Rua de Santa Catarina, 312', 'Porto', '4000-442', 'Porto', 'Comerciante',
    'jose.dalmeida@exemplo.pt', '1952-07-21', '961 223 344', '222 333 444', 1, '345678901', '167890123', '33445566',
    1, 'Administrador', 'Administrador', 1, 1003, '', '2023-02-17', 1);
INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'Ana Luísa Fernandes', 'Praça da República, 8', 'Coimbra', '3000-343', 'Coimbra', 'Estudante',
    'analuisa.f@exemplo.pt', '2001-05-30', '917 334 455', NULL, 2, '456789012', '178901234', '44556677',
    4, 'Administrador', 'Administrador', 1, 1004, '', '2023-03-05', 1);
INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'António Simões', 'Rua do Souto, 17', 'Braga', '4700-329', 'Guimarães', 'Reformado',
    NULL, '1944-12-08', '253 112 233', '965 445 566', 1, '567890123', '189012345', '55667788',
    3, 'Administrador', 'Administrador', 1, 1005, 'ADSE', '2023-03-22', 0);
INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'Beatriz Araújo', 'Rua Direita, 56', 'Viseu', '3500-116', 'Viseu', 'Enfermeira',
    'beatriz.araujo@exemplo.pt', '1989-09-12', '926 556 677', NULL, 2, '678901234', '190123456', '66778899',
    2, 'Administrador', 'Administrador', 1, 1006, 'Médis', '2023-04-11', 1);
INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'Rui Falcão', 'Avenida 5 de Outubro, 201', 'Faro', '8000-076', 'Loulé', 'Pescador',
    NULL, '1970-01-25', '968 667 788', NULL, 1, '789012345', '201234567', '77889900',
    1, 'Administrador', 'Administrador', 0, 1007, '', '2023-05-02', 0);
INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'Sónia Brandão', 'Rua Serpa Pinto, 9', 'Évora', '7000-537', 'Évora', 'Advogada',
    'sonia.brandao@exemplo.pt', '1983-06-18', '914 778 899', '266 778 899', 2, '890123456', '212345678', '88990011',
    2, 'Administrador', 'Administrador', 1, 1008, 'Multicare', '2023-05-19', 1);
INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'Luís Gonçalves Pereira', 'Rua da Sofia, 77', 'Coimbra', '3000-389', 'Figueira da Foz', 'Motorista',
    'luis.pereira@exemplo.pt', '1975-10-03', '934 889 900', NULL, 1, '901234567', '223456789', '99001122',
    1, 'Administrador', 'Administrador', 1, 1009, '', '2023-06-07', 1);
INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'Francisca Lourenço', 'Travessa do Carmo, 3', 'Lisboa', '1200-095', 'Setúbal', 'Designer',
    'francisca.lourenco@exemplo.pt', '1995-02-27', '911 990 011', NULL, 2, '102345678', '234567890', '10111213',
    4, 'Administrador', 'Administrador', 1, 1010, '', '2023-06-30', 1);
INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'Tomás Ribeiro', 'Rua Ferreira Borges, 64', 'Porto', '4050-253', 'Matosinhos', 'Futebolista',
    'tomas.ribeiro@exemplo.pt', '2004-08-15', '927 001 122', NULL, 1, '113456789', '245678901', '12131415',
    4, 'Administrador', 'Administrador', 1, 1011, '', '2023-07-14', 1);
INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'Conceição Paixão', 'Largo do Chafariz, 2', 'Óbidos', '2510-086', 'Caldas da Rainha', 'Doméstica',
    NULL, '1949-04-09', '262 112 233', '963 112 244', 2, '124567890', '256789012', '13141516',
    3, 'Administrador', 'Administrador', 1, 1012, 'ADSE', '2023-08-01', 0);
INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'Manuel Estêvão', 'Rua Cândido dos Reis, 40', 'Aveiro', '3800-146', 'Ílhavo', 'Carpinteiro',
    'manuel.estevao@exemplo.pt', '1960-12-30', '919 223 355', NULL, 1, '135678901', '267890123', '14151617',
    1, 'Administrador', 'Administrador', 1, 1013, '', '2023-09-12', 1);
INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'Leonor Castelo-Branco', 'Avenida de Roma, 98, 5.º Dto.', 'Lisboa', '1700-352', 'Lisboa', 'Arquiteta',
    'leonor.cb@exemplo.pt', '1987-03-03', '916 334 466', NULL, 2, '146789012', '278901234', '15161718',
    2, 'Administrador', 'Administrador', 1, 1014, 'Médis', '2023-10-05', 1);
INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'André Sá', 'Rua de Cedofeita, 150', 'Porto', '4050-180', 'Vila Nova de Gaia', 'Cozinheiro',
    'andre.sa@exemplo.pt', '1992-11-19', '935 445 577', NULL, 1, '157890123', '289012345', '16171819',
    1, 'Administrador', 'Administrador', 1, 1015, '', '2023-11-20', 1);
INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'Márcia Gusmão', 'Rua Dr. António José de Almeida, 11', 'Setúbal', '2900-213', 'Setúbal', 'Farmacêutica',
    'marcia.gusmao@exemplo.pt', '1980-07-07', '918 556 688', NULL, 2, '168901234', '290123456', '17181920',
    2, 'Administrador', 'Administrador', 1, 1016, 'Multicare', '2024-01-08', 1);
INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'Gonçalo Mendonça', 'Rua de Camões, 23', 'Guimarães', '4810-432', 'Braga', 'Informático',
    'goncalo.mendonca@exemplo.pt', '1998-04-22', '962 667 799', NULL, 1, '179012345', '301234567', '18192021',
    4, 'Administrador', 'Administrador', 1, 1017, '', '2024-02-14', 1);
INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'Helena D''Orey', 'Rua do Alecrim, 31', 'Cascais', '2750-319', 'Lisboa', 'Jornalista',
    'helena.dorey@exemplo.pt', '1972-09-29', '913 778 800', '214 778 800', 2, '180123456', '312345678', '19202122',
    1, 'Administrador', 'Administrador', 1, 1018, '', '2024-03-18', 1);
INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'Vítor Hugo Caldeira', 'Rua 25 de Abril, 5', 'Évora', '7005-145', 'Beja', 'Agricultor',
    NULL, '1958-02-11', '966 889 911', NULL, 1, '191234567', '323456789', '20212223',
    1, 'Administrador', 'Administrador', 0, 1019, '', '2024-04-23', 0);
INSERT INTO PACIENTE (NUM_PACIENTE, NOME, MORADA, LOCALIDADE, COD_POSTAL, NATURALIDADE, PROFISSAO,
    EMAIL, DATA_NASCIMENTO, CONTACTO1, CONTACTO2, SEXO, CONTRIBUINTE, CARTAO_UTENTE, NUM_BI,
    COD_GRUPO, UTILIZADOR_ORIGEM, UTILIZADOR, RECEBER_NEWSLETTER, NUM_PROCESSO, SUBSISTEMA,
    DATA_REGISTO, REGRA)
VALUES (0, 'Íris Valadão', 'Rua da Misericórdia, 14', 'Faro', '8000-269', 'Tavira', 'Bióloga',
    'iris.valadao@exemplo.pt', '1991-12-01', '924 990 022', NULL, 2, '202345678', '334567890', '21222324',
    2, 'Administrador', 'Administrador', 1, 1020, 'Médis', '2024-05-30', 1);

/* ---- clinical records and a session pack ---- */

/* Descriptions are rich text, as the consultation dialog stores them. */
INSERT INTO HISTORICO_PACIENTE (ID, NUM_PACIENTE, DATA, HORA, PESO, ALTURA, TENSAO_ARTERIAL, PULSO,
    DESCRICAO_CONSULTA, EXAMES_CLINICOS, EXAMES_IMAGEM, DIAGNOSTICO, TRATAMENTO, OBSERVACOES,
    UTILIZADOR, MEDICO, DESCRICAO, COD_LESAO, COD_GRUPO_LESAO, PRIMEIRA_CONSULTA)
SELECT 0, p.NUM_PACIENTE, CURRENT_DATE - 14, '10:00:00', 82.50, 1.78, '130/85', '72',
    '{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0 Arial;}}\f0\fs20 Dor lombar h\''e1 tr\''eas semanas, agravada ao levantar pesos.\par}',
    ' ', 'Ressonância magnética lombar', 'Lombalgia mecânica', '10 sessões de fisioterapia', ' ',
    u.NOME, u.COD_UTILIZADOR, 'Primeira consulta', l.ID, g.ID, 1
FROM PACIENTE p, UTILIZADOR u, LESAO l, GRUPO_LESAO g
WHERE p.NOME = 'João Gonçalves' AND u.NOME = 'Dra. Marta Seixas'
  AND l.DESCRICAO = 'Lombalgia' AND g.DESCRICAO = 'Coluna';

INSERT INTO HISTORICO_PACIENTE (ID, NUM_PACIENTE, DATA, HORA, DESCRICAO_CONSULTA, EXAMES_CLINICOS,
    EXAMES_IMAGEM, DIAGNOSTICO, TRATAMENTO, OBSERVACOES, UTILIZADOR, MEDICO, COD_LESAO,
    COD_GRUPO_LESAO, PRIMEIRA_CONSULTA)
SELECT 0, p.NUM_PACIENTE, CURRENT_DATE - 7, '15:30:00',
    '{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0 Arial;}}\f0\fs20 Melhoria evidente; mant\''e9m exerc\''edcios em casa.\par}',
    ' ', ' ', 'Lombalgia mecânica', 'Continuar plano', ' ',
    u.NOME, u.COD_UTILIZADOR, l.ID, g.ID, 0
FROM PACIENTE p, UTILIZADOR u, LESAO l, GRUPO_LESAO g
WHERE p.NOME = 'João Gonçalves' AND u.NOME = 'Dra. Marta Seixas'
  AND l.DESCRICAO = 'Lombalgia' AND g.DESCRICAO = 'Coluna';

INSERT INTO HISTORICO_PACIENTE (ID, NUM_PACIENTE, DATA, HORA, DESCRICAO_CONSULTA, EXAMES_CLINICOS,
    EXAMES_IMAGEM, DIAGNOSTICO, TRATAMENTO, OBSERVACOES, UTILIZADOR, MEDICO, COD_LESAO,
    COD_GRUPO_LESAO, PRIMEIRA_CONSULTA)
SELECT 0, p.NUM_PACIENTE, CURRENT_DATE - 10, '11:00:00',
    '{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0 Arial;}}\f0\fs20 Entorse no treino; edema ligeiro.\par}',
    ' ', 'Ecografia do tornozelo', 'Entorse grau I', 'Gelo, repouso e 6 sessões', ' ',
    u.NOME, u.COD_UTILIZADOR, l.ID, g.ID, 1
FROM PACIENTE p, UTILIZADOR u, LESAO l, GRUPO_LESAO g
WHERE p.NOME = 'Tomás Ribeiro' AND u.NOME = 'Dr. Nuno Carvalhão'
  AND l.DESCRICAO = 'Entorse do tornozelo' AND g.DESCRICAO = 'Joelho';

INSERT INTO LANCAMENTO_SESSOES (ID, NUM_PACIENTE, NOME, NUM_SESSOES, UTILIZADOR_ORIGEM, UTILIZADOR,
    GRUPO, SESSOES_UTILIZADAS, VALIDADO, ALTA, PEDIDO_ALTA)
SELECT 0, p.NUM_PACIENTE, p.NOME, 10, 'Administrador', 'Administrador', g.ID, 2, 1, 0, 0
FROM PACIENTE p, GRUPO_LESAO g
WHERE p.NOME = 'João Gonçalves' AND g.DESCRICAO = 'Coluna';

UPDATE PACIENTE SET ULTIMA_NOTA = CURRENT_DATE - 7 WHERE NOME = 'João Gonçalves';
UPDATE PACIENTE SET ULTIMA_NOTA = CURRENT_DATE - 10 WHERE NOME = 'Tomás Ribeiro';

/* ---- campaigns ---- */

INSERT INTO SMS (ID, NOME_CAMPANHA, DATAHORA_ENVIO, LOCALIDADE, SEXO, DA_IDADE, A_IDADE, TEXTO_SMS,
    AGENDAR_SMS, DATA_ENVIO, HORA_ENVIO)
VALUES (0, 'Rastreio postural', CURRENT_TIMESTAMP, 'Lisboa', 2, 30, 65,
    'Clínica Tavomera: este mês o rastreio postural é gratuito. Marque já pelo 210 000 000.',
    0, NULL, NULL);

INSERT INTO NEWSLETTER (ID, ASSUNTO, IMAGEM_FUNDO, COR_FUNDO, LINK_IMAGEM, EMAIL_ENVIO, CAIXA_TEXTO,
    TIPO_LETRA, COR_LETRA, TAMANHO_LETRA, LARGURA_CAIXA, VALOR_LEFT, VALOR_TOP, TRANSPARENCIA_CAIXA,
    TITULO_TEXTO, TEXTO, ALTURA_CAIXA, COR_CAIXA_TEXTO, ALINHAR_IMAGEM, REMOVER_DA_LISTA,
    INICIAR_CLIENTE_N, TIPO_ENVIO, DA_IDADE, A_IDADE, SEXO, LOCALIDADE, NATURALIDADE, GRUPO,
    AO_CLIENTE_N)
VALUES (0, 'Novidades da Clínica Tavomera', '', 16777215, 'https://tavomera.example',
    'clinica@tavomera.example', 0, 'Arial', '0', 10, 500, 20, 20, 0,
    'Hidroterapia', '{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0 Arial;}}\f0\fs20 Abrimos as novas sess\''f5es de {\b hidroterapia}. Marque a sua avalia\''e7\''e3o inicial!\par}',
    200, '16777215', 'Centro', 1,
    1, 'TEXTO FORMATADO', NULL, NULL, 3, '', '', '',
    NULL);

/* ---- holidays of this year and the next ---- */

SET TERM ^ ;

EXECUTE BLOCK AS
    DECLARE y INTEGER;
    DECLARE k INTEGER = 0;
BEGIN
    y = EXTRACT(YEAR FROM CURRENT_DATE);
    WHILE (k < 2) DO
    BEGIN
        INSERT INTO FERIADOS (ID, DESCRICAO, DATA) VALUES (0, 'Ano Novo', CAST(:y || '-01-01' AS DATE));
        INSERT INTO FERIADOS (ID, DESCRICAO, DATA) VALUES (0, 'Dia da Liberdade', CAST(:y || '-04-25' AS DATE));
        INSERT INTO FERIADOS (ID, DESCRICAO, DATA) VALUES (0, 'Dia do Trabalhador', CAST(:y || '-05-01' AS DATE));
        INSERT INTO FERIADOS (ID, DESCRICAO, DATA) VALUES (0, 'Dia de Portugal', CAST(:y || '-06-10' AS DATE));
        INSERT INTO FERIADOS (ID, DESCRICAO, DATA) VALUES (0, 'Assunção de Nossa Senhora', CAST(:y || '-08-15' AS DATE));
        INSERT INTO FERIADOS (ID, DESCRICAO, DATA) VALUES (0, 'Implantação da República', CAST(:y || '-10-05' AS DATE));
        INSERT INTO FERIADOS (ID, DESCRICAO, DATA) VALUES (0, 'Dia de Todos os Santos', CAST(:y || '-11-01' AS DATE));
        INSERT INTO FERIADOS (ID, DESCRICAO, DATA) VALUES (0, 'Restauração da Independência', CAST(:y || '-12-01' AS DATE));
        INSERT INTO FERIADOS (ID, DESCRICAO, DATA) VALUES (0, 'Imaculada Conceição', CAST(:y || '-12-08' AS DATE));
        INSERT INTO FERIADOS (ID, DESCRICAO, DATA) VALUES (0, 'Natal', CAST(:y || '-12-25' AS DATE));
        y = y + 1;
        k = k + 1;
    END
END^

/* ---- bookings: each professional has three a day on the next five working days
   (today included), holidays skipped, inside the professional's shifts ---- */

EXECUTE BLOCK AS
    DECLARE d DATE;
    DECLARE days INTEGER = 0;
    DECLARE npac INTEGER;
    DECLARE prof INTEGER;
    DECLARE slot INTEGER;
    DECLARE seq INTEGER = 0;
    DECLARE k INTEGER;
    DECLARE nome_prof VARCHAR(120);
    DECLARE esp INTEGER;
    DECLARE cor INTEGER;
    DECLARE p_num INTEGER;
    DECLARE p_nome VARCHAR(120);
    DECLARE p_contacto VARCHAR(50);
    DECLARE inicio TIMESTAMP;
    DECLARE esp_nome VARCHAR(120);
BEGIN
    SELECT COUNT(*) FROM PACIENTE INTO :npac;
    d = CURRENT_DATE;
    WHILE (days < 5) DO
    BEGIN
        IF (EXTRACT(WEEKDAY FROM d) BETWEEN 1 AND 5
            AND NOT EXISTS (SELECT 1 FROM FERIADOS f WHERE f.DATA = :d)) THEN
        BEGIN
            prof = 0;
            FOR SELECT NOME FROM UTILIZADOR WHERE AGENDA = 1 ORDER BY COD_UTILIZADOR INTO :nome_prof DO
            BEGIN
                esp_nome = DECODE(prof, 0, 'Fisioterapia', 1, 'Osteopatia', 'Nutrição');
                SELECT ID, CAST(COR AS INTEGER) FROM ESPECIALIDADE WHERE DESCRICAO = :esp_nome
                    INTO :esp, :cor;
                slot = 0;
                WHILE (slot < 3) DO
                BEGIN
                    /* 09:00, 11:00 and 15:00, one hour each */
                    inicio = DATEADD(DECODE(slot, 0, 9, 1, 11, 15) HOUR TO CAST(d AS TIMESTAMP));
                    /* walk the patients by a step of 7: all of them, none twice at one hour */
                    k = MOD(seq * 7, npac) + 1;
                    SELECT NUM_PACIENTE, NOME, CONTACTO1 FROM PACIENTE
                        ORDER BY NUM_PACIENTE ROWS :k TO :k
                        INTO :p_num, :p_nome, :p_contacto;
                    INSERT INTO AGENDA (ID, DATAHORA_INICIO, DATAHORA_FIM, TITULO, TEXTO, EVENT_TYPE,
                        COR, OPTIONS, STATE, UTILIZADOR, RESOURCE_ID, NUM_PACIENTE, COD_ESPECIALIDADE,
                        CONSULTA_CONCLUIDA, VALOR_MARCACAO, SMS)
                    VALUES (0, :inicio, DATEADD(1 HOUR TO :inicio),
                        :esp_nome || ' [' || :p_num || ' - ' || :p_nome || ' - ' || COALESCE(:p_contacto, '') || ']',
                        '', 0, :cor, 2, 0, 'Administrador', :nome_prof, :p_num, :esp, 0,
                        DECODE(:prof, 0, 35.00, 1, 45.00, 40.00), 0);
                    UPDATE PACIENTE SET ULTIMA_NOTA = CURRENT_DATE WHERE NUM_PACIENTE = :p_num;
                    seq = seq + 1;
                    slot = slot + 1;
                END
                prof = prof + 1;
            END
            days = days + 1;
        END
        d = d + 1;
    END
END^

SET TERM ; ^

COMMIT;
