-- Ultimo script de formato antigo: leva a base de referencia a 2209, a versao
-- de onde parte o primeiro passo protegido deste executavel.

UPDATE TB_CONTROLE SET VERSAO_BANCO = 2209;
COMMIT;
