-- Arquivos fiscais: controle de inclusao e exclusao das tabelas fiscais.
-- Uma linha por tabela vigiada: TABELA e REG sao o MD5 do nome e da
-- contagem de linhas esperada seguidos da chave desta instalacao (arquivo
-- de credenciais); CONTAGEM e a contagem em claro, que so o programa sabe
-- transformar num REG que confere. O arquivo de registros do PAF-NFC-e
-- marca o U1 quando uma tabela nao confere.

CREATE TABLE TB_CONTROLE_IE (
  TABELA    VARCHAR(32) NOT NULL,
  REG       VARCHAR(32) NOT NULL,
  CONTAGEM  BIGINT,
  CONSTRAINT PK_CONTROLE_IE PRIMARY KEY (TABELA)
);
COMMIT;

UPDATE TB_CONTROLE SET VERSAO_BANCO = 2061;
COMMIT;
