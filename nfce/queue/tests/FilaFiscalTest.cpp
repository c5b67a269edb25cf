// Which queue rows of a terminal the background queue takes, and in which order.
#include "testsupport/fiscal/FixtureFiscal.h"

#include "nfce/queue/FilaFiscal.h"
#include "testsupport/fiscal/CenarioSubstituicao.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

class FilaFiscal : public FixtureFiscal {
protected:
    // Keeps the order of the selection, though the tests that use it check membership and count.
    QStringList Selecionadas() {
        QStringList ids;
        for (const TEntradaFilaFiscal& e : SelecionarEntradasFila(*FConexao, Kestro::Teste::TerminalFiscalTeste))
            ids << e.ID;
        return ids;
    }
};

// Covers one reason for admission or refusal per row. Fresh sales are held back for a while: at 10
// seconds the row stays out, at 31 it is taken.
TEST_F(FilaFiscal, AdmissaoDasLinhas) {
    const TVendaFiscalTeste recente = Linha(10);
    const TVendaFiscalTeste antiga = Linha(31);
    Kestro::Teste::TOpcoesVendaFiscal integracao;
    integracao.Integracao = true;
    const TVendaFiscalTeste rest = Linha(120, integracao);
    Kestro::Teste::TOpcoesVendaFiscal outroTerminal;
    outroTerminal.Terminal = 4;
    (void)Linha(120, outroTerminal);
    const TVendaFiscalTeste expirada = Linha(120);
    // The lease ran out a second ago while the next run is an hour ahead. The row must still be
    // taken, so for a PROCESSANDO row the end of the lease decides and a dead worker cannot hold
    // it for that hour.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'PROCESSANDO', RESERVADA_POR = 'MORTO', "
                               "RESERVADA_ATE = dateadd(-1 second to current_timestamp), PROXIMA_EXECUCAO = "
                               "dateadd(1 hour to current_timestamp) where ID = :P"),
                {{"P", expirada.Pendencia}});
    const TVendaFiscalTeste futura = Linha(120);
    // Old enough by its creation time, but its next run is still ahead, so age alone does not
    // admit a row.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'AGUARDANDO', PROXIMA_EXECUCAO = "
                               "dateadd(1 second to current_timestamp) where ID = :P"),
                {{"P", futura.Pendencia}});
    const QStringList ids = Selecionadas();
    EXPECT_TRUE(ids.contains(antiga.Pendencia));
    EXPECT_TRUE(ids.contains(expirada.Pendencia));
    EXPECT_FALSE(ids.contains(recente.Pendencia));
    EXPECT_FALSE(ids.contains(rest.Pendencia));
    EXPECT_FALSE(ids.contains(futura.Pendencia));
    // The count also covers the row of terminal 4, whose id was not kept above.
    EXPECT_EQ(ids.size(), 2);
}

// Started after a dead copy of the program: the sale it concluded a moment
// ago and the row it held are the queue's now; another terminal's rows and a
// sale of the integration service are left as they were.
TEST_F(FilaFiscal, PartidaRetomaOQueAInstanciaAnteriorDeixou) {
    // Five seconds old, so the normal selection still holds it back as too fresh.
    const TVendaFiscalTeste concluida = Linha(5);
    const TVendaFiscalTeste reservada = Linha(5);
    // Unlike the expired lease in the test above, this one has 200 seconds left. Only the start-up
    // step may take it away, on the ground that its holder belonged to the earlier instance.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'PROCESSANDO', RESERVADA_POR = 'MORTO', "
                               "RESERVADA_ATE = dateadd(200 second to current_timestamp) where ID = :P"),
                {{"P", reservada.Pendencia}});
    Kestro::Teste::TOpcoesVendaFiscal integracao;
    integracao.Integracao = true;
    const TVendaFiscalTeste rest = Linha(5, integracao);
    Kestro::Teste::TOpcoesVendaFiscal outroTerminal;
    outroTerminal.Terminal = 4;
    const TVendaFiscalTeste outra = Linha(5, outroTerminal);
    // Proves that none of the four rows is selectable beforehand, so what is found later comes
    // from the start-up step.
    EXPECT_TRUE(Selecionadas().isEmpty());

    // Returns the number of rows changed: the fresh sale and the leased one. Neither the
    // integration sale nor the row of terminal 4 is counted.
    EXPECT_EQ(ExpirarReservasFilaInstanciaAnterior(*FConexao, Kestro::Teste::TerminalFiscalTeste), 2);
    const QStringList ids = Selecionadas();
    EXPECT_EQ(ids.size(), 2);
    EXPECT_TRUE(ids.contains(concluida.Pendencia));
    EXPECT_TRUE(ids.contains(reservada.Pendencia));
    for (const TVendaFiscalTeste* v : {&rest, &outra})
        EXPECT_EQ(FDados
                      ->Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA where ID = :P"),
                              {{"P", v->Pendencia}})
                      .ComoTexto(),
                  u"PENDENTE");
}

TEST_F(FilaFiscal, DezEntradasPrazoDeTransmissaoPrimeiro) {
    QStringList semPrazo;
    // The ages run from 100 to 109 seconds, so the last row added is the oldest. With the deadline
    // row there are eleven candidates for ten places.
    for (int i = 0; i < 10; ++i)
        semPrazo << Linha(100 + i).Pendencia;
    // At 60 seconds it is the youngest of the eleven and would be left out by due time alone; the
    // transmission deadline puts it first.
    const TVendaFiscalTeste comPrazo = Linha(60);
    FDados->Sql(
        QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PRAZO_TRANSMISSAO = current_timestamp where ID = :P"),
        {{"P", comPrazo.Pendencia}});
    const QVector<TEntradaFilaFiscal> entradas = SelecionarEntradasFila(*FConexao, Kestro::Teste::TerminalFiscalTeste);
    ASSERT_EQ(entradas.size(), 10);
    EXPECT_EQ(entradas.first().ID, comPrazo.Pendencia);
    // Then by the next run: the oldest due row first.
    EXPECT_EQ(entradas.at(1).ID, semPrazo.last());
    EXPECT_EQ(entradas.first().Operador, Kestro::Teste::OperadorFiscalTeste);
    // The stop question is put before each entry: the answers to the first three are false, the
    // fourth is true, and the three entries gathered so far are returned.
    int perguntas = 0;
    EXPECT_EQ(
        SelecionarEntradasFila(*FConexao, Kestro::Teste::TerminalFiscalTeste, [&] { return ++perguntas > 3; }).size(),
        3);
}

TEST_F(FilaFiscal, IntervencaoSoComRegularizacaoDisponivel) {
    TGatewayRoteiro gateway;
    TPreparado p = RejeitadaEmIntervencao(gateway);
    // The rejected sale was created a moment ago, so it is aged and made due here; otherwise it
    // could stay out for being fresh and the test would prove nothing about intervention.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set CRIADA_EM = dateadd(-1 hour to current_timestamp), "
                               "PROXIMA_EXECUCAO = dateadd(-1 second to current_timestamp)"));
    QVector<TEntradaFilaFiscal> e = SelecionarEntradasFila(*FConexao, Kestro::Teste::TerminalFiscalTeste);
    ASSERT_EQ(e.size(), 1);
    // Tells the batch to send this entry to the regularisation instead of the normal run.
    EXPECT_TRUE(e.first().Regularizar);
    // Three automatic queries of the document end it.
    for (int i = 0; i < 3; ++i)
        FDados->Sql(QStringLiteral("insert into TB_PDV_FISCAL_TENTATIVA (ID, ID_DOCUMENTO, ACAO, TRABALHADOR) values "
                                   "(:T, :D, 'CONSULTAR', 'AUTOREG-X')"),
                    {{"T", NovoIdentificadorFiscal()}, {"D", p.Documento.ID}});
    EXPECT_TRUE(SelecionarEntradasFila(*FConexao, Kestro::Teste::TerminalFiscalTeste).isEmpty());
    // The conflict check ignores rows carrying its marker.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set CSTAT = 562"));
    // The three queries inserted above are still there, yet the row is selected: with code 562 the
    // conflict check is open to it whatever the query limit says.
    EXPECT_EQ(SelecionarEntradasFila(*FConexao, Kestro::Teste::TerminalFiscalTeste).size(), 1);
    // The marker in the error text is the record that the conflict check has already run, so
    // losing or rewording it would bring the row back to the queue.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ULTIMO_ERRO = '[AUTOREG] [CHAVE562] diagnostico'"));
    EXPECT_TRUE(SelecionarEntradasFila(*FConexao, Kestro::Teste::TerminalFiscalTeste).isEmpty());
}

// A row an earlier run left in intervention with its substitute authorised
// goes back to the queue while its original is still to settle, or its
// cancellation by substitution was asked for and never prepared.
TEST_F(FilaFiscal, IntervencaoComSubstitutaAutorizadaEOriginalPorAcertar) {
    using Kestro::Teste::TDesfechoOriginal;
    // Puts the row in intervention and makes it due, so that just the error text and the linked
    // documents can decide whether it is selected.
    const auto intervencao = [&](const QString& pendencia, const QString& erro) {
        FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'INTERVENCAO', ULTIMO_ERRO = :E, "
                                   "PROXIMA_EXECUCAO = dateadd(-1 second to current_timestamp) where ID = :P"),
                    {{"E", erro}, {"P", pendencia}});
    };
    // The selection depends on this wording: the same row with "Rejeicao 999" is refused a few
    // lines below.
    const QString pendente = QStringLiteral("Existe documento original pendente de regularizacao");
    for (const TDesfechoOriginal desfecho : {TDesfechoOriginal::Aberto, TDesfechoOriginal::Autorizada}) {
        const auto c = Kestro::Teste::MontarCenarioSubstituicao(*FDados, *FArmazenamento, 35, desfecho);
        intervencao(c.Venda.Pendencia, pendente);
        EXPECT_TRUE(Selecionadas().contains(c.Venda.Pendencia));
        // Another cause is left to a person.
        intervencao(c.Venda.Pendencia, QStringLiteral("Rejeicao 999"));
        EXPECT_FALSE(Selecionadas().contains(c.Venda.Pendencia));
        // Takes this round's row out of the queue before the next outcome gets a sale of its own.
        FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'CONCLUIDA' where ID = :P"),
                    {{"P", c.Venda.Pendencia}});
    }
    // The request asked for and its XML never written.
    const auto c = Kestro::Teste::MontarCenarioSubstituicao(*FDados, *FArmazenamento, 35, TDesfechoOriginal::Autorizada);
    // Both keys come from the linked documents through ID_ORIGINAL, so the request matches the
    // pair. ESTADO and XML_PREPARADO are left to their column defaults, which is the state of a
    // request not yet prepared.
    FDados->Sql(QStringLiteral("insert into TB_PDV_CANCEL_SUBST (ID_DOCUMENTO, ID_SUBSTITUTA, CHAVE_ORIGINAL, "
                               "CHAVE_SUBSTITUTA, PROTOCOLO_ORIGINAL, CNPJ, AMBIENTE, OPERADOR, JUSTIFICATIVA) select "
                               "O.ID, S.ID, O.CHAVE, S.CHAVE, '135260000000001', O.CNPJ, O.AMBIENTE, 1, "
                               "'Cancelamento por substituicao' from TB_PDV_FISCAL_DOCUMENTO O join "
                               "TB_PDV_FISCAL_DOCUMENTO S on S.ID_ORIGINAL = O.ID where O.ID = :D"),
                {{"D", c.Original}});
    // The text differs from the pending-original one above, so the unprepared request is what
    // admits the row here.
    intervencao(c.Venda.Pendencia, QStringLiteral("Falha preparando o cancelamento"));
    EXPECT_TRUE(Selecionadas().contains(c.Venda.Pendencia));
    // Changes the cancellation alone. The queue row keeps its state, text and due time, so its
    // refusal comes from the request now being prepared.
    FDados->Sql(QStringLiteral("update TB_PDV_CANCEL_SUBST set ESTADO = 'PREPARADO', XML_PREPARADO = '<x/>'"));
    EXPECT_FALSE(Selecionadas().contains(c.Venda.Pendencia));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
