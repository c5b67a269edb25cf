// The outcome rules of an integrated sale's fiscal closing, one row per
// processing result, over a flow that records what was asked of it.
#include <gtest/gtest.h>

#include "foundation/core/Excecao.h"
#include "webservice/VendaIntegrada.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::IntegracaoWS;
using enum TDesfechoFechamentoIntegrado;

namespace {

// Situacao to Cancelamento set how the fake flow behaves; Desfecho to Passos are what the closing
// must give back. Passos lists the calls in order: C concludes, P processes, E delivers, X cancels
// and R reopens, the last three with their argument after a colon.
struct TCaso {
    const char* Nome;
    TSituacaoProcessamentoNFCe Situacao;
    const char* Acao;
    const char* Documento;
    bool ProcessarFalha, EntregarFalha, EncerrarFalha;
    const char* Cancelamento; // answer of CancelarAutorizada ("!" raises)
    TDesfechoFechamentoIntegrado Desfecho;
    int Status;
    const char* Estado;
    const char* Mensagem;
    const char* Passos;
};

} // namespace

TEST(FechamentoIntegrado, CadaResultadoFiscalTemSeuDesfecho) {
    // Two rows differ only in the cancellation's answer: delivery raises "impressora", then an
    // empty answer means cancelled (CANCELADA), while "pendente" gives CANCELAMENTO_PENDENTE and
    // ends the message. An authorised result with no document id is neither delivered nor
    // cancelled, as both calls need the id.
    const TCaso casos[] = {
        {"entregue", pnAutorizada, "ENVIAR", "D1", false, false, false, "", fiEntregue, 200, "AUTORIZADA", "ok",
         "C P E:D1"},
        {"falha na entrega", pnAutorizada, "ENVIAR", "D1", false, true, false, "", fiFalha, 502, "CANCELADA",
         "Falha ao entregar a NFC-e autorizada: impressora. NFC-e cancelada.", "C P E:D1 X:D1"},
        {"cancelamento pendente", pnAutorizada, "ENVIAR", "D1", false, true, false, "pendente", fiFalha, 502,
         "CANCELAMENTO_PENDENTE", "Falha ao entregar a NFC-e autorizada: impressora. pendente", "C P E:D1 X:D1"},
        // Its own send's answer lost, found by the query: delivered, never cancelled.
        {"so na consulta", pnAutorizada, "CONSULTAR", "D1", false, false, false, "!", fiEntregue, 200, "AUTORIZADA",
         "ok", "C P E:D1"},
        {"sem documento", pnAutorizada, "ENVIAR", "", false, false, false, "", fiFalha, 502, "INTERVENCAO",
         "Resultado fiscal sem documento persistido identificado", "C P"},
        {"contingencia", pnContingenciaPreparada, "", "D1", false, false, false, "", fiFalha, 502, "INTERVENCAO",
         "Contingencia indisponivel para vendas REST.", "C P"},
        {"aguardando", pnAguardandoConsulta, "", "D1", false, false, false, "", fiFalha, 502, "AGUARDANDO_CONSULTA",
         "ok Consulte a venda antes de repetir o pedido.", "C P"},
        {"ocupada", pnOcupada, "", "", false, false, false, "", fiFalha, 502, "PENDENTE", "ok", "C P"},
        {"intervencao encerrada", pnIntervencao, "", "D1", false, false, false, "", fiConflito, 409, "CANCELADA", "ok",
         "C P R:ok"},
        {"intervencao sem encerrar", pnIntervencao, "", "D1", false, false, true, "", fiIntervencao, 422, "INTERVENCAO",
         "ok; reabertura recusada", "C P R:ok"},
        {"processamento falhou", pnOcupada, "", "", true, false, false, "", fiConflito, 409, "CANCELADA",
         "sem certificado", "C P R:sem certificado"},
        {"processamento falhou sem encerrar", pnOcupada, "", "", true, false, true, "", fiFalha, 502, "PENDENTE",
         "sem certificado; reabertura recusada", "C P R:sem certificado"},
    };
    // Steps and flow are built anew for each row; the lambdas hold references to both the row and
    // the list, so they must run within this iteration.
    for (const TCaso& c : casos) {
        QStringList passos;
        TFluxoFechamentoIntegrado fluxo;
        fluxo.Concluir = [&] { passos << QStringLiteral("C"); };
        fluxo.Processar = [&] {
            passos << QStringLiteral("P");
            // Raised before a result exists, so the Situacao in such a row plays no part. The text
            // must turn up both in the R step and in the final message.
            if (c.ProcessarFalha) throw EInvalidOpException(QStringLiteral("sem certificado"));
            TResultadoProcessamentoNFCe r;
            r.Situacao = c.Situacao;
            r.Acao = QString::fromUtf8(c.Acao);
            r.IDDocumento = QString::fromUtf8(c.Documento);
            // The same text in every row, so the expected messages show where the closing passes
            // it on, extends it or replaces it.
            r.Mensagem = QStringLiteral("ok");
            return r;
        };
        fluxo.Entregar = [&](const QString& d) {
            // Noted before the failure is raised, here and in the other steps, so a call that
            // fails still counts in Passos.
            passos << QStringLiteral("E:") + d;
            if (c.EntregarFalha) throw EInvalidOpException(QStringLiteral("impressora"));
        };
        fluxo.CancelarAutorizada = [&](const QString& d) {
            passos << QStringLiteral("X:") + d;
            // The one row with "!" delivers without trouble, so this raise is reached only if the
            // closing wrongly asks for a cancellation.
            if (QByteArray(c.Cancelamento) == "!") throw EInvalidOpException(QStringLiteral("recusado"));
            return QString::fromUtf8(c.Cancelamento);
        };
        fluxo.ReabrirAntesEnvio = [&](const QString& m) {
            passos << QStringLiteral("R:") + m;
            // A refused reopening changes the outcome: after pnIntervencao 409 becomes 422, after
            // a failed processing 409 becomes 502 with PENDENTE. Its text is joined to the first
            // message with "; ".
            if (c.EncerrarFalha) throw EInvalidOpException(QStringLiteral("reabertura recusada"));
        };
        const TResultadoFechamentoIntegrado r = ExecutarFechamentoIntegrado(QStringLiteral("V1"), fluxo);
        EXPECT_EQ(r.Desfecho, c.Desfecho) << c.Nome;
        EXPECT_EQ(StatusDesfecho(r.Desfecho), c.Status) << c.Nome;
        EXPECT_EQ(r.Estado, QString::fromUtf8(c.Estado)) << c.Nome;
        EXPECT_EQ(r.Mensagem, QString::fromUtf8(c.Mensagem)) << c.Nome;
        // Compared as one string, such as "C P E:D1 X:D1", so an extra, missing or reordered call
        // fails the row even when the outcome is right.
        EXPECT_EQ(passos.join(u' '), QString::fromUtf8(c.Passos)) << c.Nome;
        EXPECT_EQ(r.Venda, QStringLiteral("V1")) << c.Nome;
    }
}
