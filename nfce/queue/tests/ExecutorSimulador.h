/*
 * Builds an executor whose runs each look up the sale's queue row and revision, fill a processing
 * request and pass it to the NFC-e processing. The gateway is created once and shared by the
 * factory and the run closures, while the store is created anew for each run over the connection
 * the executor hands in. The options are copied into the closures, so the caller may let its own
 * copy go.
 */
#pragma once
// The queue executor as the PDV builds it, over the test gateway that talks
// to the SEFAZ simulator: one gateway (one NF-e component) per executor, the
// run's own connection, queue runs allowed to transmit a confirmed offline
// document.
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/database/Transacao.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/ExecutorFila.h"
#include "nfce/queue/ProcessarNFCe.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/GatewayNFCeSimulador.h"

namespace Kestro::PDV::Fiscal::Teste {

struct TOpcoesExecutorSimulador {
    Kestro::Teste::TOpcoesGatewaySimulador Gateway;
    // Seconds, copied into each request; a test can lower it to reach the next query sooner.
    int IntervaloReconsulta = 30;
    // Called with each run's outcome (any thread).
    std::function<void(const QString& venda, const TResultadoProcessamentoNFCe&)> AposExecucao;
};

// Must receive its final options: changes made to the caller's object after this call do not reach
// the executor.
inline std::shared_ptr<TExecutorFila> ExecutorSimulador(TOpcoesExecutorSimulador opcoes) {
    auto gateway = std::make_shared<Kestro::Teste::TGatewayNFCeSimulador>(opcoes.Gateway);
    return std::make_shared<TExecutorFila>(
        [gateway, opcoes](const std::shared_ptr<BancoDados::TConexao>& conexao) {
            TExecucaoFila x;
            x.Emitir = [gateway, opcoes, conexao](const QString& venda, const QString& trabalhador,
                                                  bool somenteConsulta, bool regularizarSelecionada,
                                                  bool recomporXMLAusente, const TPrepararReassinaturaNFCe&) {
                TPedidoProcessamentoNFCe p;
                {
                    // A short read that is undone before the processing takes over the same
                    // connection. It also ends before the missing row is reported, so that error
                    // leaves no read open.
                    BancoDados::TTransacao tx = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
                    const auto r = tx.ConsultarRegistro(
                        QStringLiteral("select P.ID, V.REVISAO from TB_PDV_FISCAL_PENDENCIA P join TB_PDV_VENDA V on "
                                       "V.ID = P.ID_VENDA where P.ID_VENDA = :V"),
                        {{"V", venda}});
                    tx.Desfazer();
                    if (!r)
                        throw EDocumentoFiscal(QStringLiteral("venda sem pendencia"));
                    p.IDPendencia = r->Texto("ID");
                    // The document request carries the sale's current revision, read together with
                    // the row's id in one query.
                    p.NovoDocumento = Kestro::Teste::NovoDocumentoTeste(r->Inteiro("REVISAO"));
                }
                p.Trabalhador = trabalhador;
                p.UF = QStringLiteral("SP");
                p.PermitirTransmissaoOffline = true;
                p.SomenteConsulta = somenteConsulta;
                p.RegularizarSelecionada = regularizarSelecionada;
                // The run has no separate flag for automatic work, so the worker's name prefix
                // decides: "AUTOREG-X" sets it, "FILA-1" does not.
                p.RegularizacaoAutomatica = trabalhador.startsWith(u"AUTOREG-");
                p.RecomporXMLAusente = recomporXMLAusente;
                p.IntervaloReconsulta = opcoes.IntervaloReconsulta;
                const TResultadoProcessamentoNFCe r =
                    TProcessarNFCe(std::make_shared<TArmazenamentoFiscalFireDAC>(conexao), gateway,
                                   NovoIdentificadorFiscal)
                        .Executar(p);
                // Reached on a normal return only; when the processing raises an exception, the
                // callback is skipped and the exception goes on to the executor.
                if (opcoes.AposExecucao)
                    opcoes.AposExecucao(venda, r);
                return r;
            };
            return x;
        },
        true);
}

} // namespace Kestro::PDV::Fiscal::Teste
