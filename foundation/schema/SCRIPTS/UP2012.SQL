-- Gateway fiscal e configuracao NFC-e do terminal: o marcador da base
-- sintetica de validacao (os transportes simulados so agem numa base que o
-- traz) e a aliquota ad rem do ICMS dos combustiveis monofasicos por codigo
-- ANP (GLP ja tributado, CST 61).

CREATE TABLE TB_PDV_VALIDACAO (
  REGISTRO     SMALLINT NOT NULL,
  TIPO         VARCHAR(20) NOT NULL,
  ID_EXECUCAO  VARCHAR(36) NOT NULL,
  CONSTRAINT PK_PDV_VALIDACAO PRIMARY KEY (REGISTRO)
);

CREATE TABLE TB_COMBUSTIVEIS_MONOFASICA (
  CPRODANP   INTEGER NOT NULL,
  ADREMICMS  NUMERIC(18,4),
  CONSTRAINT PK_COMBUSTIVEIS_MONOFASICA PRIMARY KEY (CPRODANP)
);

COMMIT;

UPDATE TB_CONTROLE SET VERSAO_BANCO = 2012;
COMMIT;
