-- Pagamentos: cadastro local dos intermediadores de pagamento (banco,
-- adquirente ou plataforma que recebe pela loja). Revisao otimista: cada
-- gravacao confere a revisao lida e soma 1; nada e apagado (desativar
-- aposenta o cadastro).

CREATE TABLE TB_PDV_INTERMEDIADOR (
  CODIGO       VARCHAR(10) NOT NULL,
  NOME         VARCHAR(100) NOT NULL,
  CNPJ         VARCHAR(14) NOT NULL,
  IDENT_ESTAB  VARCHAR(100) NOT NULL,
  ATIVO        SMALLINT DEFAULT 1 NOT NULL,
  REVISAO      INTEGER DEFAULT 1 NOT NULL,
  CONSTRAINT PK_PDV_INTERMEDIADOR PRIMARY KEY (CODIGO),
  CONSTRAINT CK_PDV_INTERMEDIADOR_CODIGO CHECK (TRIM(CODIGO) <> ''),
  CONSTRAINT CK_PDV_INTERMEDIADOR_CNPJ CHECK (CHAR_LENGTH(CNPJ) = 14),
  CONSTRAINT CK_PDV_INTERMEDIADOR_REVISAO CHECK (REVISAO >= 1)
);
COMMIT;

UPDATE TB_CONTROLE SET VERSAO_BANCO = 2020;
COMMIT;
