// The order of the emission steps of one queue run and the follow-ups of a
// 562 or 704 rejection, over steps that record what ran.
#include <gtest/gtest.h>

#include "nfce/queue/ProcessarEmissaoFila.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

// One row of the scenario table. The rows are positional aggregates, so the field order here is
// the order of the values in each row; neighbouring booleans that are swapped still compile and
// silently describe another scenario.
struct TCenario {
    const char* Nome;
    bool Q, S, C, T;
    // What the steps answer.
    TSituacaoProcessamentoNFCe Primeira = pnAguardandoConsulta;
    // The recording step says yes to this status alone, and 0 stands for a document that was not
    // rejected.
    int StatusRejeicao = 0; // status of the document the first emission names
    bool Conflito = false;
    bool Limite = false;
    bool DataTratada = false;
    // What must come out.
    QStringList Passos;
    // No default here: each row has to state how the run ends, while an omitted Encaminhamento
    // would mean efNenhum.
    TSituacaoProcessamentoNFCe Situacao;
    QString Mensagem;
    TEncaminhamentoFiscal Encaminhamento = efNenhum;
};

// Runs ProcessarEmissaoFila over lambdas that note their name and arguments in a list and answer
// from the scenario. What is checked is therefore the sequencing alone: no database or gateway
// takes part.
TEST(ProcessarEmissaoFila, OrdemDasEtapas) {
    const QString limite = QStringLiteral("Limite de tentativas automaticas atingido. Consulte a manutencao de NFC-e.");
    const QString semProgresso =
        QStringLiteral("Rejeicao 704 sem progresso na regularizacao. Confira a data fiscal na manutencao de NFC-e.");
    // Two rows trace the 704 road. Both record totais, conflito(0), emitir(0,0), rejeitado(704)
    // and limite(DOC). With the limit reached the run stops there with efNenhum; otherwise the
    // date step runs as well, and since it leaves the case untreated, the run ends in
    // efIntervencao with the no-progress text. The last row sets a conflict on purpose: a plain
    // emission never asks about it, so the result is untouched.
    const TCenario cenarios[] = {
        {"consulta ocupada com conflito", true, false, false, false, pnOcupada, 0, true, false, false,
         {"emitir(1,0)", "conflito(1)", "diagnostico()"}, pnIntervencao, QStringLiteral("diag:"), efIntervencao},
        {"consulta ocupada, transporte simulado", true, false, false, true, pnOcupada, 0, true, false, false,
         {"emitir(1,0)"}, pnOcupada, QStringLiteral("emitida"), efNenhum},
        {"regularizacao 562 sem conflito emite de novo", true, true, false, false, pnIntervencao, 562, false, false,
         false, {"data", "emitir(1,1)", "rejeitado(562)", "conflito(0)", "emitir(0,0)"}, pnIntervencao,
         QStringLiteral("emitida"), efNenhum},
        {"regularizacao 562 com conflito", true, true, false, false, pnIntervencao, 562, true, false, false,
         {"data", "emitir(1,1)", "rejeitado(562)", "conflito(0)", "diagnostico(DOC)"}, pnIntervencao,
         QStringLiteral("diag:DOC"), efNenhum},
        {"regularizacao com data tratada", true, true, false, false, pnIntervencao, 0, false, false, true, {"data"},
         pnAutorizada, QStringLiteral("data"), efImprimir},
        {"correcao 704 no limite", false, false, true, false, pnIntervencao, 704, false, true, false,
         {"totais", "conflito(0)", "emitir(0,0)", "rejeitado(704)", "limite(DOC)"}, pnIntervencao, limite, efNenhum},
        {"correcao 704 sem progresso", false, false, true, false, pnIntervencao, 704, false, false, false,
         {"totais", "conflito(0)", "emitir(0,0)", "rejeitado(704)", "limite(DOC)", "data"}, pnIntervencao,
         semProgresso, efIntervencao},
        {"correcao com conflito antes de emitir", false, false, true, false, pnIntervencao, 0, true, false, false,
         {"totais", "conflito(0)"}, pnIntervencao, QString(), efNenhum},
        {"emissao simples", false, false, false, false, pnAutorizada, 0, true, false, false, {"emitir(0,0)"},
         pnAutorizada, QStringLiteral("emitida"), efNenhum},
    };
    for (const TCenario& c : cenarios) {
        SCOPED_TRACE(c.Nome);
        QStringList passos;
        // Declared inside the loop, like the list of steps, so that no scenario inherits the count
        // of the one before.
        int emissoes = 0;
        TOperacoesEmissaoFila o;
        o.RegularizarData = [&] {
            passos << QStringLiteral("data");
            TResultadoEtapaEmissaoFila r;
            // The result below is filled in even when the step did not treat the case. Only with
            // Tratada set may it come out; the 562 rows would otherwise end as pnAutorizada with
            // efImprimir.
            r.Tratada = c.DataTratada;
            r.Resultado.Situacao = pnAutorizada;
            r.Resultado.Encaminhamento = efImprimir;
            r.Resultado.Mensagem = QStringLiteral("data");
            return r;
        };
        o.RecalcularTotais = [&] {
            passos << QStringLiteral("totais");
            return TResultadoEtapaEmissaoFila{};
        };
        // The flag is recorded because the two uses differ: conflito(1) follows a query that found
        // the row busy, conflito(0) precedes a fresh emission.
        o.ConferirConflito = [&](bool consulta) {
            passos << QStringLiteral("conflito(%1)").arg(int(consulta));
            return c.Conflito;
        };
        o.Emitir = [&](bool q, bool s) {
            passos << QStringLiteral("emitir(%1,%2)").arg(int(q)).arg(int(s));
            TResultadoProcessamentoNFCe r;
            // Only the first emission takes its answer from the scenario. In the 562 row without
            // conflict, emitir(1,1) gets Primeira and the second call, emitir(0,0), gets
            // pnIntervencao.
            r.Situacao = emissoes++ == 0 ? c.Primeira : pnIntervencao;
            r.IDDocumento = QStringLiteral("DOC");
            r.Mensagem = QStringLiteral("emitida");
            return r;
        };
        o.DocumentoRejeitado = [&](const QString& d, int status) {
            passos << QStringLiteral("rejeitado(%1)").arg(status);
            // Checking the identifier too proves that the document named by the emission is the
            // one asked about.
            return d == u"DOC" && status == c.StatusRejeicao;
        };
        o.LerDiagnosticoConflito = [&](const QString& d) {
            passos << QStringLiteral("diagnostico(%1)").arg(d);
            // Echoing the identifier shows which document was asked for: the busy query gives
            // "diag:" with nothing after it, the 562 conflict gives "diag:DOC".
            return QStringLiteral("diag:") + d;
        };
        o.AtingiuLimiteAutomatico = [&](const QString& d) {
            passos << QStringLiteral("limite(%1)").arg(d);
            return c.Limite;
        };
        const TResultadoProcessamentoNFCe r = ProcessarEmissaoFila(c.Q, c.S, c.C, c.T, o);
        // Comparing the whole list makes a missing, extra or reordered step fail, not just a wrong
        // outcome.
        EXPECT_EQ(passos, c.Passos);
        EXPECT_EQ(r.Situacao, c.Situacao);
        EXPECT_EQ(r.Mensagem, c.Mensagem);
        EXPECT_EQ(r.Encaminhamento, c.Encaminhamento);
    }
    // An empty set of operations is refused by exception, even with all four flags false.
    EXPECT_RECUSA((void)ProcessarEmissaoFila(false, false, false, false, {}), EArgumentNilException,
                  "Operacoes da emissao da fila");
}

} // namespace
} // namespace Kestro::PDV::Fiscal
