-- Gateway fiscal e configuracao NFC-e do terminal: o marcador da base
-- sintetica de validacao (os transportes simulados so agem numa base que o
-- traz).

CREATE TABLE TB_PDV_VALIDACAO (
  REGISTRO     SMALLINT NOT NULL,
  TIPO         VARCHAR(20) NOT NULL,
  ID_EXECUCAO  VARCHAR(36) NOT NULL,
  CONSTRAINT PK_PDV_VALIDACAO PRIMARY KEY (REGISTRO)
);

COMMIT;

UPDATE TB_CONTROLE SET VERSAO_BANCO = 2012;
COMMIT;
