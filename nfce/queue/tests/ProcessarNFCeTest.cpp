// The processing of one NFC-e over the real store, with the authority's
// answers scripted: one table of runs, each checked for the call it made, its
// result, the document and the queue row.
#include "testsupport/fiscal/FixtureFiscal.h"

#include <vector>

namespace Kestro::PDV::Fiscal::Teste {
namespace {

// One run of the processing: the answer the gateway is scripted to give and the state expected
// afterwards. Resposta is queued only when Chamada is set, so a step without a call can leave it
// empty.
struct TPasso {
    const char* Chamada; // the gateway call expected; nullptr: none
    TResposta Resposta;
    TSituacaoProcessamentoNFCe Situacao;
    TEncaminhamentoFiscal Encaminhamento;
    const char* Documento; // state of the document after the run; nullptr: no document
    const char* Pendencia;
    int Espera = -1; // seconds until the next run; -1: not checked
};

// A sale followed through one or more runs. The steps share the same queue row and store, so each
// one starts from what the previous left behind.
struct TCaso {
    const char* Nome;
    int CodigoUF;
    bool SomenteConsulta;
    std::vector<TPasso> Passos;
};

class ProcessarNFCe : public FixtureFiscal {};

// Checks the decision taken for each kind of answer, both in the returned result and in what was
// stored. The two are compared separately because they can differ: a query-only run on a document
// never sent returns pnIntervencao, yet its row stays AGUARDANDO.
TEST_F(ProcessarNFCe, TabelaDeDecisao) {
    // Shared by two cases that differ only in the state code: with 42 the run forwards to
    // efPrepararContingencia, with 33 to efConsultar, while document, row and wait are the same.
    const TResposta desconhecido108 = Status(rfDesconhecido, 108);
    // A failure before anything left the machine. The document stays PREPARADO and the items can
    // be returned, unlike a timeout, after which the document is DESCONHECIDO and must be queried.
    const TResposta falhaPreparacao{rfNaoEnviado, 0, false, 0, true};
    // The waits in the timeout case double from run to run: 30, 60, 120, 240, 480. The next would
    // be 960 and is held at 900. The 3601 seconds after a 656 exceed that ceiling, so this pause
    // does not come from the same ladder. A 656 also keeps the row AGUARDANDO although the
    // document is REJEITADO, whereas a 301 sends the row to INTERVENCAO.
    const std::vector<TCaso> casos = {
        {"autorizada no envio",
         35,
         false,
         {{"ENVIAR", Autorizada(), pnAutorizada, efImprimir, "AUTORIZADO", "CONCLUIDA"}}},
        {"envio sem resposta so consulta depois",
         35,
         false,
         {{"ENVIAR", TempoEsgotado(), pnAguardandoConsulta, efConsultar, "DESCONHECIDO", "AGUARDANDO", 30},
          {"CONSULTAR", Autorizada(), pnAutorizada, efImprimir, "AUTORIZADO", "CONCLUIDA"}}},
        {"falha de preparacao no envio nao saiu",
         35,
         false,
         {{"ENVIAR", falhaPreparacao, pnIntervencao, efRetornarItens, "PREPARADO", "INTERVENCAO"}}},
        {"656 pausa uma hora e um segundo",
         35,
         false,
         {{"ENVIAR", Status(rfRejeitado, 656), pnAguardandoConsulta, efConsultar, "REJEITADO", "AGUARDANDO", 3601}}},
        {"108 em SC com historico vai para contingencia",
         42,
         false,
         {{"ENVIAR", desconhecido108, pnAguardandoConsulta, efPrepararContingencia, "DESCONHECIDO", "AGUARDANDO", 30}}},
        {"108 no RJ so consulta",
         33,
         false,
         {{"ENVIAR", desconhecido108, pnAguardandoConsulta, efConsultar, "DESCONHECIDO", "AGUARDANDO", 30}}},
        {"rejeicao 301 pede intervencao",
         35,
         false,
         {{"ENVIAR", Status(rfRejeitado, 301), pnIntervencao, efIntervencao, "REJEITADO", "INTERVENCAO"}}},
        {"piso de reconsulta ate 900 s",
         33,
         false,
         {{"ENVIAR", TempoEsgotado(), pnAguardandoConsulta, efConsultar, "DESCONHECIDO", "AGUARDANDO", 30},
          {"CONSULTAR", TempoEsgotado(), pnAguardandoConsulta, efConsultar, "DESCONHECIDO", "AGUARDANDO", 60},
          {"CONSULTAR", TempoEsgotado(), pnAguardandoConsulta, efConsultar, "DESCONHECIDO", "AGUARDANDO", 120},
          {"CONSULTAR", TempoEsgotado(), pnAguardandoConsulta, efConsultar, "DESCONHECIDO", "AGUARDANDO", 240},
          {"CONSULTAR", TempoEsgotado(), pnAguardandoConsulta, efConsultar, "DESCONHECIDO", "AGUARDANDO", 480},
          {"CONSULTAR", TempoEsgotado(), pnAguardandoConsulta, efConsultar, "DESCONHECIDO", "AGUARDANDO", 900}}},
        {"consulta de documento nunca enviado deixa a fila aguardando",
         35,
         true,
         {{nullptr, {}, pnIntervencao, efIntervencao, nullptr, "AGUARDANDO"}}},
    };

    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // GoogleTest has already run SetUp() once before the body; calling it again gives each
        // case its own fixture data. The checks on the number counter and on the absence of
        // documents count whole tables, so leftovers of an earlier case would break them.
        // Everything built from FDados and FArmazenamento has to come after this line.
        SetUp();
        auto gateway = std::make_shared<TGatewayRoteiro>();
        gateway->CodigoUF = caso.CodigoUF;
        // Answers are queued in call order. A step that expects no call must not add one, or the
        // following steps would receive the wrong answer.
        for (const TPasso& p : caso.Passos)
            if (p.Chamada)
                gateway->Respostas.push_back(p.Resposta);
        TProcessarNFCe processar(FArmazenamento, gateway, NovoIdentificadorFiscal);
        const TVendaFiscalTeste venda = FDados->VendaConcluida();
        TPedidoProcessamentoNFCe pedido = Pedido(venda);
        pedido.SomenteConsulta = caso.SomenteConsulta;
        for (size_t i = 0; i < caso.Passos.size(); ++i) {
            const TPasso& p = caso.Passos[i];
            SCOPED_TRACE(i);
            // The previous run may have left a wait of 30 seconds or more, and a row that is not
            // due is answered with pnOcupada. This brings the row forward instead of sleeping.
            FDados->TornarDevida(venda.Pendencia);
            const qsizetype antes = gateway->Chamadas.size();
            const TResultadoProcessamentoNFCe r = processar.Executar(pedido);
            if (p.Chamada) {
                // A fatal assertion, since last() on the next line needs a non-empty list. Exactly
                // one more call also means that a run never sends and queries in one go.
                ASSERT_EQ(gateway->Chamadas.size(), antes + 1);
                EXPECT_EQ(gateway->Chamadas.last(), QString::fromLatin1(p.Chamada));
                EXPECT_EQ(r.Acao, QString::fromLatin1(p.Chamada));
            } else {
                EXPECT_EQ(gateway->Chamadas.size(), antes);
            }
            EXPECT_EQ(r.Situacao, p.Situacao) << r.Mensagem.toStdString();
            EXPECT_EQ(r.Encaminhamento, p.Encaminhamento) << r.Mensagem.toStdString();
            if (p.Documento) {
                EXPECT_EQ(EstadoDocumento(r.IDDocumento), QString::fromLatin1(p.Documento));
            } else {
                // Without an expected document, the table itself is checked to be empty; looking
                // up r.IDDocumento would prove nothing.
                EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_DOCUMENTO")), 0);
            }
            EXPECT_EQ(EstadoPendencia(venda.Pendencia), QString::fromLatin1(p.Pendencia));
            if (p.Espera >= 0) {
                EXPECT_EQ(FDados->SegundosAteProximaExecucao(venda.Pendencia), p.Espera);
            }
        }
        // One number for the sale, whatever happened.
        EXPECT_LE(FDados->Valor(QStringLiteral("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO")).ComoInteiro(), 1);
    }
}

// Guards against issuing a sale twice: a send without an answer may have reached the authority, so
// sending again is not allowed even after a query finds nothing.
TEST_F(ProcessarNFCe, EnvioSemRespostaNuncaReenvia) {
    // Whatever the queries answer, an open send is only ever queried.
    auto gateway = std::make_shared<TGatewayRoteiro>();
    // The third answer is the tempting one: the document was not located, and still the fourth run
    // has to be a query. The list holds one answer for each of the four runs below.
    gateway->Respostas = {TempoEsgotado(), TempoEsgotado(), NaoLocalizada(), TempoEsgotado()};
    TProcessarNFCe processar(FArmazenamento, gateway, NovoIdentificadorFiscal);
    const TVendaFiscalTeste venda = FDados->VendaConcluida();
    for (int i = 0; i < 4; ++i) {
        FDados->TornarDevida(venda.Pendencia);
        (void)processar.Executar(Pedido(venda));
    }
    EXPECT_EQ(gateway->Chamadas, (QStringList{"ENVIAR", "CONSULTAR", "CONSULTAR", "CONSULTAR"}));
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_TENTATIVA"), QStringLiteral("ACAO = 'ENVIAR'")), 1);
    // Every attempt is closed in the store, including those that ended in a timeout.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_TENTATIVA"), QStringLiteral("CONCLUIDA_EM is null")), 0);
}

// Follows a preparation failure into the attempt record. NAO_ENVIADO is what tells it apart from a
// send with unknown outcome, and it is what goes with the row being allowed back into the queue.
TEST_F(ProcessarNFCe, FalhaDePreparacaoFicaRegistradaComoNaoEnviada) {
    auto gateway = std::make_shared<TGatewayRoteiro>();
    gateway->Respostas = {TResposta{rfNaoEnviado, 0, false, 0, true}};
    TProcessarNFCe processar(FArmazenamento, gateway, NovoIdentificadorFiscal);
    const TVendaFiscalTeste venda = FDados->VendaConcluida();
    const TResultadoProcessamentoNFCe r = processar.Executar(Pedido(venda));
    // The text carries the exception class before its message, and the same text must reach both
    // the caller and the attempt row.
    EXPECT_EQ(r.Mensagem, QStringLiteral("EPreparacaoNFCe: Validacao do XML da NFC-e: schema"));
    EXPECT_EQ(
        FDados->Valor(QStringLiteral("select RESULTADO || '/' || MENSAGEM from TB_PDV_FISCAL_TENTATIVA")).ComoTexto(),
        QStringLiteral("NAO_ENVIADO/EPreparacaoNFCe: Validacao do XML da NFC-e: schema"));
    // Nothing left: the row in intervention goes back to the queue.
    EXPECT_TRUE(TArmazenamentoFiscalFireDAC::RetomarPreparacaoLocal(FConexao, venda.Venda, r.IDDocumento,
                                                                    Kestro::Teste::TerminalFiscalTeste));
    EXPECT_EQ(EstadoPendencia(venda.Pendencia), QStringLiteral("AGUARDANDO"));
}

// Covers two reasons for leaving a row alone, held by another worker and not yet due, which the
// caller sees as the same pnOcupada.
TEST_F(ProcessarNFCe, LinhaOcupadaOuNaoDevidaNaoMudaNada) {
    auto gateway = std::make_shared<TGatewayRoteiro>();
    TProcessarNFCe processar(FArmazenamento, gateway, NovoIdentificadorFiscal);
    const TVendaFiscalTeste venda = FDados->VendaConcluida();
    TReservaFiscal outro;
    // The rival reservation goes through a connection and a store of its own, as another worker's
    // would.
    auto outraConexao = FDados->NovaConexao();
    TArmazenamentoFiscalFireDAC outroArmazenamento(outraConexao);
    ASSERT_TRUE(outroArmazenamento.TentarReservar(venda.Pendencia, QStringLiteral("OUTRO"), 300, outro));
    EXPECT_EQ(processar.Executar(Pedido(venda)).Situacao, pnOcupada);
    // The reservation ends here but the row is put off by 600 seconds, so the second run is turned
    // away for the due time and no longer for the holder.
    outroArmazenamento.Liberar(outro, QStringLiteral("depois"), 600, false, false);
    EXPECT_EQ(processar.Executar(Pedido(venda)).Situacao, pnOcupada);
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_DOCUMENTO")), 0);
    // Zero preparations along with zero documents shows that the run stopped before any work that
    // could use up a number.
    EXPECT_EQ(gateway->Preparacoes, 0);
}

TEST_F(ProcessarNFCe, FalhaForaDoGatewayLiberaParaIntervencaoComOTexto) {
    // No counter: the document cannot be created; the row goes to
    // intervention with the store's text, and the failure passes on.
    FDados->Sql(QStringLiteral("delete from TB_PDV_FISCAL_NUMERACAO"));
    auto gateway = std::make_shared<TGatewayRoteiro>();
    TProcessarNFCe processar(FArmazenamento, gateway, NovoIdentificadorFiscal);
    const TVendaFiscalTeste venda = FDados->VendaConcluida();
    // Falha returns the text of the exception, so this line also proves that the failure is not
    // swallowed once the row has been released.
    EXPECT_EQ(Falha([&] { (void)processar.Executar(Pedido(venda)); }),
              QStringLiteral("Numeracao nao inicializada ou esgotada"));
    EXPECT_EQ(
        FDados->Valor(QStringLiteral("select ESTADO || ': ' || ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA")).ComoTexto(),
        QStringLiteral("INTERVENCAO: Numeracao nao inicializada ou esgotada"));
    // An automatic regularisation run marks the row so it is not picked again.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'AGUARDANDO'"));
    FDados->TornarDevida(venda.Pendencia);
    TPedidoProcessamentoNFCe automatico = Pedido(venda);
    automatico.RegularizacaoAutomatica = true;
    EXPECT_THROW((void)processar.Executar(automatico), EDocumentoFiscal);
    // The same failure and the same text, with only the [AUTOREG] prefix added because
    // RegularizacaoAutomatica was set.
    EXPECT_EQ(FDados->Valor(QStringLiteral("select ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA")).ComoTexto(),
              QStringLiteral("[AUTOREG] Numeracao nao inicializada ou esgotada"));
}

// The counterpart of the missing counter: a database failure caused by a lock passes with time, so
// it must not cost an operator's attention.
TEST_F(ProcessarNFCe, ContadorTravadoPorOutroTerminalVoltaParaAFila) {
    // Another terminal is taking the next number of the shared counter: the
    // failure passes on, but the row waits in the queue, not for an operator.
    auto gateway = std::make_shared<TGatewayRoteiro>();
    // One answer is enough for the two runs, as the first fails while taking the number and never
    // reaches the gateway.
    gateway->Respostas.push_back(Autorizada());
    TProcessarNFCe processar(FArmazenamento, gateway, NovoIdentificadorFiscal);
    const TVendaFiscalTeste venda = FDados->VendaConcluida();
    {
        auto outroTerminal = FDados->NovaConexao();
        BancoDados::TTransacao tx = outroTerminal->IniciarTransacao();
        // Left uncommitted, this update keeps the counter row locked while the run below tries to
        // increment it.
        tx.Executar(QStringLiteral("update TB_PDV_FISCAL_NUMERACAO set ULTIMO_NUMERO = ULTIMO_NUMERO + 1"));
        EXPECT_THROW((void)processar.Executar(Pedido(venda)), BancoDados::EBancoDados);
        // Rolling back frees the row and undoes the other terminal's increment. The retry
        // therefore gets number 1: neither the rolled back update nor the failed run leaves a gap
        // in the numbering.
        tx.Desfazer();
    }
    EXPECT_EQ(EstadoPendencia(venda.Pendencia), u"AGUARDANDO");
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_DOCUMENTO")), 0);
    FDados->TornarDevida(venda.Pendencia);
    const TResultadoProcessamentoNFCe r = processar.Executar(Pedido(venda));
    EXPECT_EQ(r.Situacao, pnAutorizada);
    EXPECT_EQ(FArmazenamento->CarregarDocumento(r.IDDocumento).Numero, 1);
}

// Bad wiring is refused by the constructor, an incoherent request by Executar. The exact texts are
// compared, so changing a message means changing it here too.
TEST_F(ProcessarNFCe, RequisicoesIncoerentesRecusadas) {
    auto gateway = std::make_shared<TGatewayRoteiro>();
    EXPECT_EQ(Falha([&] { TProcessarNFCe p(nullptr, gateway, NovoIdentificadorFiscal); }),
              QStringLiteral("Armazenamento/Gateway"));
    // An empty function is caught at construction, instead of failing later when the first
    // identifier is needed.
    EXPECT_EQ(Falha([&] { TProcessarNFCe p(FArmazenamento, gateway, {}); }), QStringLiteral("GerarIdentidade"));
    TProcessarNFCe processar(FArmazenamento, gateway, NovoIdentificadorFiscal);
    TPedidoProcessamentoNFCe p = Pedido(FDados->VendaConcluida());
    // Set without SomenteConsulta, which is the incoherent part: regularising a selected row is
    // accepted only together with the query.
    p.RegularizarSelecionada = true;
    EXPECT_EQ(Falha([&] { (void)processar.Executar(p); }),
              QStringLiteral("Regularizacao selecionada exige consulta previa"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
