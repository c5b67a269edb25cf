-- Venda: a venda como foi concluida, guardada antes da primeira mudanca de
-- um pagamento depois da conclusao (o estorno de um cartao SiTef para o
-- cancelamento da NFC-e), para que a origem comercial do cancelamento seja
-- a venda concluida, com o cartao ainda aprovado.

CREATE TABLE TB_PDV_VENDA_CONCLUSAO (
  ID_VENDA     VARCHAR(36) NOT NULL,
  TERMINAL     INTEGER NOT NULL,
  REVISAO      INTEGER NOT NULL,
  DADOS        BLOB SUB_TYPE TEXT NOT NULL,
  DADOS_HASH   VARCHAR(64) NOT NULL,
  GUARDADA_EM  TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  CONSTRAINT PK_PDV_VENDA_CONCLUSAO PRIMARY KEY (ID_VENDA),
  CONSTRAINT FK_PDV_VENDA_CONCLUSAO_VENDA FOREIGN KEY (ID_VENDA) REFERENCES TB_PDV_VENDA (ID)
);
COMMIT;

UPDATE TB_CONTROLE SET VERSAO_BANCO = 2009;
COMMIT;
