-- Impressao da NFC-e: indice das reservas de impressao por estado, para a
-- lista do temporizador de impressao (pendentes vencidas) e a expiracao das
-- impressoes interrompidas, sem percorrer as reservas ja concluidas.

CREATE INDEX IX_PDV_FISCAL_IMPRESSAO_PEND ON TB_PDV_FISCAL_IMPRESSAO (ESTADO, PROXIMA_EXECUCAO);
COMMIT;

UPDATE TB_CONTROLE SET VERSAO_BANCO = 2013;
COMMIT;
