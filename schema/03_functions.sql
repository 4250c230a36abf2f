/* Server-side functions called from the programs' SQL.
   This file is UTF-8 and must be run with SET NAMES UTF8 so that the accented
   literals below reach the WIN1252 database as the right letters. */

SET TERM ^ ;

/* Accent folding for accent-blind searches:
     TRATAACENTOS(nome) CONTAINING TRATAACENTOS('joão')
   Each accented letter becomes its plain letter, keeping its case; CONTAINING then
   adds case-insensitivity. NULL gives NULL. Texts up to 8191 characters (the longest
   whose UTF-8 form still fits a Firebird string). Nested REPLACE calls are markedly
   faster in PSQL than a chain of assignments or a loop over the characters. */
CREATE FUNCTION TRATAACENTOS (TEXTO VARCHAR(8191))
RETURNS VARCHAR(8191)
DETERMINISTIC
AS
BEGIN
  IF (TEXTO IS NULL) THEN
    RETURN NULL;
  /* Plain ASCII has nothing to fold: a text whose UTF-8 form is no longer than
     itself skips the 54 replacements (most of the cost of a whole-table search). */
  IF (OCTET_LENGTH(CAST(TEXTO AS VARCHAR(8191) CHARACTER SET UTF8)) = OCTET_LENGTH(TEXTO)) THEN
    RETURN TEXTO;
  RETURN
    REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(
    REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(
    REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(
    REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(
    REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(
    REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(
    REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(
    REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(
    REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(TEXTO,
    'á', 'a'), 'à', 'a'), 'â', 'a'), 'ã', 'a'), 'ä', 'a'), 'å', 'a'),
    'Á', 'A'), 'À', 'A'), 'Â', 'A'), 'Ã', 'A'), 'Ä', 'A'), 'Å', 'A'),
    'ç', 'c'), 'Ç', 'C'), 'é', 'e'), 'è', 'e'), 'ê', 'e'), 'ë', 'e'),
    'É', 'E'), 'È', 'E'), 'Ê', 'E'), 'Ë', 'E'), 'í', 'i'), 'ì', 'i'),
    'î', 'i'), 'ï', 'i'), 'Í', 'I'), 'Ì', 'I'), 'Î', 'I'), 'Ï', 'I'),
    'ó', 'o'), 'ò', 'o'), 'ô', 'o'), 'õ', 'o'), 'ö', 'o'), 'Ó', 'O'),
    'Ò', 'O'), 'Ô', 'O'), 'Õ', 'O'), 'Ö', 'O'), 'ú', 'u'), 'ù', 'u'),
    'û', 'u'), 'ü', 'u'), 'Ú', 'U'), 'Ù', 'U'), 'Û', 'U'), 'Ü', 'U'),
    'ñ', 'n'), 'Ñ', 'N'), 'ý', 'y'), 'ÿ', 'y'), 'Ý', 'Y'), 'Ÿ', 'Y');
END^

/* Year of a DATE or TIMESTAMP (a DATE is widened to midnight). */
CREATE FUNCTION F_YEAR (D TIMESTAMP)
RETURNS INTEGER
DETERMINISTIC
AS
BEGIN
  RETURN EXTRACT(YEAR FROM D);
END^

/* Month, 1 to 12, of a DATE or TIMESTAMP. */
CREATE FUNCTION F_MONTH (D TIMESTAMP)
RETURNS INTEGER
DETERMINISTIC
AS
BEGIN
  RETURN EXTRACT(MONTH FROM D);
END^

SET TERM ; ^

COMMIT;
