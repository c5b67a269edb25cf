// The cancellation of an authorised NFC-e (event 110111) over the real
// database and the NF-e component signing with the shop's test certificate
// and talking TLS to the SEFAZ simulator.
#include <gtest/gtest.h>

#include <QUuid>

#include "foundation/core/Hash.h"
#include "nfce/document/ChaveAcesso.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCeKac.h"
#include "nfce/regularization/cancelamento/ProcessarCancelamentoNFCe.h"
#include "nfce/regularization/cancelamento/RegistroCancelamentoNFCeFireDAC.h"
#include "testsupport/fiscal/VendaCancelavel.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"
#include "testsupport/TesteUtil.h"
#include "sale/store/UnidadeTrabalho.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

using namespace Kestro::Teste;

// Thirty-five characters, well inside the length that the identity rules further down accept, so a
// test that fails on the justification has put its own text there.
const QString kJustificativa = QStringLiteral("Cliente desistiu da compra no caixa");

// Upper case without braces, so ids can be compared as plain text with what the register hands
// back, as the check on IDTentativa does. A new value comes out on each call; a test that needs
// the same id twice has to keep it in a variable.
QString NovoID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Gives each test its own simulator, database and NF-e component, joined by one register, gateway,
// reader and processor. A test authorises a sale, requests its cancellation, has the event signed
// and stored, then calls Processar one step at a time. Between steps it may use FRegistro or
// FGateway directly to reach a state that a crash or a lost answer would leave, since the
// processor works on those same objects. Results are read back with SQL and from the count of
// events the simulator received.
class CancelamentoNFCe : public ::testing::Test {
protected:
    void SetUp() override {
        // Url appends .asmx to the service name, so asking for X and cutting the six characters of
        // X.asmx leaves the base address under which the services are found.
        FUrlBase = FSefaz.Url(QStringLiteral("X"));
        FUrlBase.chop(QStringLiteral("X.asmx").size());
        ConfigurarComponenteRegularizacao(FNFe, FUrlBase, 2000);
        FBanco = TBancoTeste::Novo(ModeloEsquema());
        FDados = std::make_unique<TBancoFiscalTeste>(FBanco.Parametros());
        FDados->SemearNumeracao(0);
        FConexao = FDados->NovaConexao();
        FFiscal = std::make_shared<TArmazenamentoFiscalFireDAC>(FConexao);
        // The register gets a connection apart from the one the fiscal store uses, so it sees a
        // sale once that has been committed, as a separate part of the program would.
        FRegistro = std::make_shared<TRegistroCancelamentoNFCeFireDAC>(
            FDados->NovaConexao(), std::make_shared<TValidadorPedidoCancelamentoNFCe>());
        // The gateway receives the bare address of FNFe and does not own it, so the component has
        // to outlive it.
        FGateway = std::make_shared<TGatewayCancelamentoNFCeKac>(&FNFe);
        FLeitor = std::make_shared<TLeitorRetornoCancelamentoNFCeKac>();
        FProcessador = std::make_unique<TProcessadorCancelamentoNFCe>(FRegistro, FGateway, FLeitor);
    }

    // Without a document it suits SolicitarPorVenda, which finds the document through the sale;
    // Solicitar is given the document's id. Because the id is new on each call, a repeat of the
    // very same command needs the first object kept.
    TSolicitacaoCancelamentoNFCe Solicitacao(const QString& documento = {}) {
        TSolicitacaoCancelamentoNFCe s;
        s.ID = NovoID();
        s.IDDocumento = documento;
        s.Terminal = TerminalFiscalTeste;
        s.Operador = OperadorFiscalTeste;
        s.Justificativa = kJustificativa;
        return s;
    }
    TVendaCancelavel Venda() { return AutorizarVendaCancelavel(*FDados, *FFiscal, FSefaz); }
    // The request of the sale with its event signed, as the sale cancellation leaves it.
    TPedidoCancelamentoNFCe Preparado(const TVendaCancelavel& v) {
        const TPedidoCancelamentoNFCe s = FRegistro->SolicitarPorVenda(v.Venda.Venda, Solicitacao());
        // Two steps on purpose: the gateway builds the signed XML, then the register stores it and
        // moves the request from SOLICITADO to PREPARADO. The request has to exist first, as the
        // XML is made from its data.
        return FRegistro->Preparar(s.ID, FGateway->Preparar(s), FGateway.get());
    }
    // One call is one step of the processing, with a fresh identifier. Tests call it again to see
    // what the stored state leads to next.
    TPedidoCancelamentoNFCe Processar(const QString& id) { return FProcessador->Processar(id, NovoID()); }
    // The history of a request, oldest attempt first, such as "ENVIO:DESCONHECIDO
    // CONSULTA:CONFIRMADO" for a lost answer later found by a query. An attempt still open shows
    // "-" as its result, and a request without attempts gives empty text.
    QString Acoes(const QString& pedido) {
        return Texto(QStringLiteral("select list(ACAO || ':' || coalesce(RESULTADO, '-'), ' ') from (select ACAO, "
                                    "RESULTADO from TB_PDV_CANCEL_NFCE_TENT where ID_PEDIDO = :P order by "
                                    "INICIADA_EM, ID)"),
                     {{"P", pedido}});
    }
    QString Texto(const QString& sql, BancoDados::TListaParametros p = {}) {
        return FDados->Valor(sql, p).ComoTexto().trimmed();
    }
    // Puts the states of the document, its print queue entry and its print attempt, then the last
    // print error, into one text. The coalesce is needed because joining a null with || would make
    // the whole result null. The inner joins need all three rows to exist. Callers that care about
    // the document alone take the part before the first slash.
    QString Documento(const TVendaCancelavel& v) {
        return Texto(QStringLiteral("select D.ESTADO || '/' || I.ESTADO || '/' || T.ESTADO || '/' || coalesce(I.ULTIMO_ERRO, '') from "
                                    "TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_IMPRESSAO I on I.ID_DOCUMENTO = D.ID "
                                    "join TB_PDV_FISCAL_IMP_TENTATIVA T on T.ID_DOCUMENTO = D.ID where D.ID = :D"),
                     {{"D", v.Documento}});
    }
    // The simulator answers in the form "OK 1", so the first three characters are dropped before
    // the number is read. The count runs on over all sales of a test, which is why later blocks
    // compare with a value taken beforehand.
    int Eventos() { return FSefaz.Comando(QStringLiteral("requisicoes=evento")).mid(3).toInt(); }
    // Ends the reservation of every attempt of the request one second ago, in place of waiting 120
    // s. The start time stays as it was; a test that also needs the send to lie in the past shifts
    // both times.
    void Envelhecer(const QString& pedido) {
        FDados->Sql(QStringLiteral("update TB_PDV_CANCEL_NFCE_TENT set RESERVADA_ATE = dateadd(-1 second to "
                                   "current_timestamp) where ID_PEDIDO = :P"),
                    {{"P", pedido}});
    }

    // The order of the members matters: they are destroyed from last to first, so the processor,
    // gateway and register go before the component the gateway points to, and the connections
    // close before the database object they were opened from goes away.
    TSimuladorSefaz FSefaz;
    QString FUrlBase;
    TKacNFe FNFe;
    TBancoTeste FBanco;
    std::unique_ptr<TBancoFiscalTeste> FDados;
    std::shared_ptr<BancoDados::TConexao> FConexao;
    std::shared_ptr<TArmazenamentoFiscalFireDAC> FFiscal;
    std::shared_ptr<TRegistroCancelamentoNFCeFireDAC> FRegistro;
    std::shared_ptr<TGatewayCancelamentoNFCeKac> FGateway;
    std::shared_ptr<TLeitorRetornoCancelamentoNFCeKac> FLeitor;
    std::unique_ptr<TProcessadorCancelamentoNFCe> FProcessador;
};

TEST_F(CancelamentoNFCe, PedidoUnicoPorDocumentoEProvadoACadaLeitura) {
    const TVendaCancelavel v = Venda();
    const TSolicitacaoCancelamentoNFCe s = Solicitacao();
    const TPedidoCancelamentoNFCe p = FRegistro->SolicitarPorVenda(v.Venda.Venda, s);
    EXPECT_EQ(p.Estado, QStringLiteral("SOLICITADO"));
    EXPECT_EQ(p.IDDocumento, v.Documento);
    EXPECT_EQ(p.Chave, v.Chave);
    EXPECT_EQ(p.ProtocoloAutorizacao, v.Protocolo);
    EXPECT_EQ(p.UF, QStringLiteral("SP"));
    // The event's time carries no fraction of a second in the XML, so the register keeps whole
    // seconds; otherwise the stored time and the signed one would differ.
    EXPECT_EQ(p.DataEvento.time().msec(), 0);
    // The same command again, or under a new identifier: the first request.
    EXPECT_EQ(FRegistro->SolicitarPorVenda(v.Venda.Venda, s).ID, p.ID);
    EXPECT_EQ(FRegistro->Solicitar(Solicitacao(v.Documento)).ID, p.ID);
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_CANCEL_NFCE")), 1);
    // Same id and same document but another reason. The register does not take this for a repeat:
    // it refuses and names the request that already exists.
    TSolicitacaoCancelamentoNFCe outra = s;
    outra.IDDocumento = v.Documento;
    outra.Justificativa = QStringLiteral("Produto com defeito devolvido");
    EXPECT_EQ(MensagemDaFalha([&] { (void)FRegistro->Solicitar(outra); }),
              QStringLiteral("Documento ja possui pedido com outro contexto: ") + p.ID);
    EXPECT_EQ(FRegistro->PorVenda(v.Venda.Venda, TerminalFiscalTeste).ID, p.ID);
    EXPECT_EQ(MensagemDaFalha([&] { (void)FRegistro->PorVenda(v.Venda.Venda, TerminalFiscalTeste + 1); }),
              QStringLiteral("Venda nao encontrada neste terminal"));
    EXPECT_EQ(FRegistro->Listar(TerminalFiscalTeste, true, 10).size(), 1);
    // Zero and 501 are refused as an error instead of being quietly brought into range, so a
    // caller learns that its filter was wrong.
    for (const int limite : {0, 501})
        EXPECT_EQ(MensagemDaFalha([&] { (void)FRegistro->Listar(TerminalFiscalTeste, false, limite); }),
                  QStringLiteral("Filtro de cancelamentos invalido"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)FRegistro->Carregar(QStringLiteral("nao-e-guid")); }),
              QStringLiteral("Identificacao do pedido invalida"));
    // A row edited outside the register is refused on every load.
    FDados->Sql(QStringLiteral("update TB_PDV_CANCEL_NFCE set JUSTIFICATIVA = 'Cliente desistiu da compra!!'"));
    // The id is given in lower case and the message is about the changed row, not about the id.
    // That shows the lookup accepts either case and that the comparison with the stored context is
    // what fails.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FRegistro->Carregar(p.ID.toLower()); }),
              QStringLiteral("Pedido de cancelamento diverge do contexto persistido"));
    // One altered row makes the whole list fail. It is not left out silently, since the operator
    // would then believe that the sale has no request.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FRegistro->Listar(TerminalFiscalTeste, true, 10); }),
              QStringLiteral("Pedido de cancelamento diverge do contexto persistido"));
}

TEST_F(CancelamentoNFCe, SolicitacaoRecusadaPeloContexto) {
    const TVendaCancelavel v = Venda();
    // Each case breaks one condition, expects its message and puts the value back. The updates
    // have no where clause because the test authorises a single sale. In the key, characters 21
    // and 22 hold the document model, so 20 characters are kept, the pair is replaced and the rest
    // follows from position 23. The last case leaves the database as it is, because its fault is
    // the control character in the text.
    const struct {
        const char* Ajuste;
        const char* Desfazer;
        QString Justificativa;
        QString Mensagem;
    } casos[] = {
        {"update TB_PDV_FISCAL_PENDENCIA set RESERVADA_ATE = dateadd(60 second to current_timestamp)",
         "update TB_PDV_FISCAL_PENDENCIA set RESERVADA_ATE = null", kJustificativa,
         QStringLiteral("Regularize ou aguarde processamento fiscal antes do cancelamento")},
        {"update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'AGUARDANDO'",
         "update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'CONCLUIDA'", kJustificativa,
         QStringLiteral("Regularize ou aguarde processamento fiscal antes do cancelamento")},
        {"update TB_PDV_FISCAL_DOCUMENTO set NUMERO = NUMERO + 1",
         "update TB_PDV_FISCAL_DOCUMENTO set NUMERO = NUMERO - 1", kJustificativa,
         QStringLiteral("Chave diverge da identidade do documento autorizado")},
        {"update TB_PDV_FISCAL_DOCUMENTO set CHAVE = substring(CHAVE from 1 for 20) || '55' || substring(CHAVE from "
         "23)",
         "update TB_PDV_FISCAL_DOCUMENTO set CHAVE = substring(CHAVE from 1 for 20) || '65' || substring(CHAVE from "
         "23)",
         kJustificativa, QStringLiteral("Chave nao representa NFC-e do estabelecimento")},
        {"update TB_PDV_FISCAL_DOCUMENTO set CSTAT = 204", "update TB_PDV_FISCAL_DOCUMENTO set CSTAT = 100",
         kJustificativa, QStringLiteral("Documento nao possui autorizacao fiscal registrada")},
        {"update TB_PDV_VENDA set ESTADO = 'PAGAMENTO'", "update TB_PDV_VENDA set ESTADO = 'CONCLUIDA'", kJustificativa,
         QStringLiteral("Venda nao concluida ou pertence a outro terminal")},
        {"update TB_PDV_VENDA set ESTADO = ESTADO", "update TB_PDV_VENDA set ESTADO = ESTADO",
         QStringLiteral("Cliente desistiu\x01 da compra"), QStringLiteral("Justificativa invalida")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Ajuste);
        FDados->Sql(QString::fromLatin1(c.Ajuste));
        TSolicitacaoCancelamentoNFCe s = Solicitacao(v.Documento);
        s.Justificativa = c.Justificativa;
        EXPECT_EQ(MensagemDaFalha([&] { (void)FRegistro->Solicitar(s); }), c.Mensagem);
        // The undo must restore exactly what the case changed; otherwise the next case would fail
        // for the wrong reason, and so would the accepted request at the end.
        FDados->Sql(QString::fromLatin1(c.Desfazer));
    }
    // A refusal leaves no row, so the same document can still be requested once the obstacle is
    // gone, as the next line does.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_CANCEL_NFCE")), 0);
    EXPECT_EQ(FRegistro->Solicitar(Solicitacao(v.Documento)).Estado, QStringLiteral("SOLICITADO"));
}

// The sale, pendency, document and request rows are locked in this order
// without waiting: a row held by another transaction fails the write at once
// and leaves nothing behind.
TEST_F(CancelamentoNFCe, LinhaTravadaRecusaSemEspera) {
    const TVendaCancelavel v = Venda();
    const TPedidoCancelamentoNFCe p = FRegistro->SolicitarPorVenda(v.Venda.Venda, Solicitacao());
    // The XML is built once, before any lock is taken, so every try below hands the register the
    // same content and the lock is the one thing that differs.
    const QString xml = FGateway->Preparar(p);
    const struct {
        const char* Sql;
    } travas[] = {
        {"update TB_PDV_VENDA set ESTADO = ESTADO where ID = :V"},
        {"update TB_PDV_FISCAL_PENDENCIA set ESTADO = ESTADO where ID_VENDA = :V"},
        {"update TB_PDV_FISCAL_DOCUMENTO set ESTADO = ESTADO where ID_PENDENCIA in (select ID from "
         "TB_PDV_FISCAL_PENDENCIA where ID_VENDA = :V)"},
        {"update TB_PDV_CANCEL_NFCE set ESTADO = ESTADO where ID_VENDA = :V"},
    };
    // The locks have to come from a second connection, since a transaction does not conflict with
    // the rows it has locked itself.
    auto outra = FDados->NovaConexao();
    for (const auto& t : travas) {
        SCOPED_TRACE(t.Sql);
        BancoDados::TTransacao tx = outra->IniciarTransacao();
        // Setting ESTADO to its own value takes the row lock without changing any data, and it
        // lasts until Desfazer. The state is read after that, so it shows what the failed write
        // left behind.
        tx.Executar(QString::fromLatin1(t.Sql), {{"V", v.Venda.Venda}});
        EXPECT_THROW((void)FRegistro->Preparar(p.ID, xml, FGateway.get()), BancoDados::EBancoDados);
        tx.Desfazer();
        EXPECT_EQ(FRegistro->Carregar(p.ID).Estado, QStringLiteral("SOLICITADO"));
    }
    // With the locks gone the same call goes through, which shows that the failures above came
    // from the locks and not from the XML or the state.
    EXPECT_EQ(FRegistro->Preparar(p.ID, xml, FGateway.get()).Estado, QStringLiteral("PREPARADO"));
}

TEST_F(CancelamentoNFCe, ConfirmadoCancelaDocumentoEEncerraImpressao) {
    const TVendaCancelavel v = Venda();
    const TPedidoCancelamentoNFCe s = Preparado(v);
    const TPedidoCancelamentoNFCe p = Processar(s.ID);
    EXPECT_EQ(p.Estado, QStringLiteral("CONFIRMADO"));
    EXPECT_EQ(p.ProtocoloCancelamento.size(), 15);
    EXPECT_EQ(Eventos(), 1);
    // Confirming the request also changes the sale's document and its printing: the document
    // becomes CANCELADO, the queue entry CANCELADA with its reason, and the print attempt stays
    // INCERTA, as nobody can tell whether paper came out.
    EXPECT_EQ(Documento(v), QStringLiteral("CANCELADO/CANCELADA/INCERTA/NFC-e cancelada; fila de impressao encerrada"));
    const TConfirmacaoCancelamentoNFCe c = FRegistro->ObterConfirmacao(p.ID, FLeitor.get());
    EXPECT_EQ(c.Retorno.CStat, 135);
    EXPECT_FALSE(c.Consulta);
    EXPECT_FALSE(c.RespostaTardia);
    {
        // As the commercial cancellation reads it, inside the sale's unit of work.
        TConfirmacaoCancelamentoVendas vendas(FRegistro, FLeitor);
        auto conexao = FDados->NovaConexao();
        Vendas::TUnidadeTrabalho u(*conexao, nullptr);
        // The reader passed here is a temporary that lives until the end of this statement, long
        // enough for the call, so nothing in the result may refer to it. The answer itself is
        // interpreted with FLeitor, which the adapter got when it was built.
        const Vendas::TConfirmacaoCancelamentoNFCe cv =
            vendas.ObterConfirmacao(u, p.ID, *std::make_shared<Vendas::ILeitorRetornoCancelamentoNFCe>());
        // Sale, protocol and status are compared as one text, so a failure shows all three values
        // at once.
        EXPECT_EQ(cv.Pedido.IDVenda + u'/' + cv.Pedido.ProtocoloCancelamento + u'/' + QString::number(cv.Retorno.CStat),
                  v.Venda.Venda + u'/' + p.ProtocoloCancelamento + QStringLiteral("/135"));
        EXPECT_EQ(cv.XML, c.XML);
    }
    // Published again: nothing changes; nothing is sent again.
    EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("CONFIRMADO"));
    EXPECT_EQ(Eventos(), 1);
    EXPECT_EQ(Documento(v), QStringLiteral("CANCELADO/CANCELADA/INCERTA/NFC-e cancelada; fila de impressao encerrada"));
    // Printing needs the DANFE component.
    EXPECT_EQ(MensagemDaFalha([&] { ImprimirCancelamentoNFCe(FNFe, v.XMLAutorizado, c); }),
              QStringLiteral("Configure a impressora DANFE"));
    // The stored answer is the proof: one character changed breaks it.
    FDados->Sql(QStringLiteral("update TB_PDV_CANCEL_NFCE_TENT set XML_RETORNO = replace(XML_RETORNO, 'Evento', "
                               "'Eventu')"));
    // The request row still says CONFIRMADO. The proof is checked against the stored answer on
    // each reading, so the state alone does not get a confirmation out of the register.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FRegistro->ObterConfirmacao(p.ID, FLeitor.get()); }),
              QStringLiteral("Prova de confirmacao perdeu integridade"));
}

TEST_F(CancelamentoNFCe, EnvioSemRespostaFicaDesconhecidoEConsulta) {
    const TVendaCancelavel v = Venda();
    // The request is prepared before the simulator is told to drop its answers, so the send is the
    // call that meets the fault.
    const TPedidoCancelamentoNFCe s = Preparado(v);
    // Received and registered by the authority; the answer never arrives.
    FSefaz.Comando(QStringLiteral("fechar-apos-receber=1"));
    EXPECT_EQ(Processar(s.ID).Estado, QStringLiteral("DESCONHECIDO"));
    FSefaz.Comando(QStringLiteral("normal"));
    EXPECT_EQ(Eventos(), 1);
    // An unknown result leads to a query, not to another send. The count stays at one, and the
    // confirmation comes from what the authority had already registered.
    const TPedidoCancelamentoNFCe p = Processar(s.ID);
    EXPECT_EQ(p.Estado, QStringLiteral("CONFIRMADO"));
    EXPECT_EQ(Eventos(), 1);
    const QList<TTentativaCancelamentoNFCe> t = FRegistro->ListarTentativas(p.ID, 100);
    ASSERT_EQ(t.size(), 2);
    // ListarTentativas returns the newest attempt first, the reverse of Acoes, so the query stands
    // before the send. Action and result are joined without a separator, which gives
    // CONSULTACONFIRMADO.
    EXPECT_EQ(t[0].Acao + t[0].Resultado + u'/' + t[1].Acao + t[1].Resultado,
              QStringLiteral("CONSULTACONFIRMADO/ENVIODESCONHECIDO"));
    // The flag tells that the proof is the answer to a query and not the answer to the send.
    EXPECT_TRUE(FRegistro->ObterConfirmacao(p.ID, FLeitor.get()).Consulta);
    EXPECT_TRUE(Documento(v).startsWith(QStringLiteral("CANCELADO/CANCELADA")));
}

TEST_F(CancelamentoNFCe, RejeicaoDoEventoEncerraSemReenviar) {
    const TVendaCancelavel v = Venda();
    const TPedidoCancelamentoNFCe s = Preparado(v);
    FSefaz.Comando(QStringLiteral("rejeitar=evento:215"));
    EXPECT_EQ(Processar(s.ID).Estado, QStringLiteral("REJEITADO"));
    FSefaz.Comando(QStringLiteral("normal"));
    EXPECT_EQ(Texto(QStringLiteral("select RESULTADO || '/' || CSTAT from TB_PDV_CANCEL_NFCE_TENT")),
              QStringLiteral("REJEITADO/215"));
    // A refused request is final for the processing: neither sent nor queried again.
    EXPECT_EQ(Processar(s.ID).Estado, QStringLiteral("REJEITADO"));
    EXPECT_EQ(Eventos(), 1);
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_CANCEL_NFCE_TENT")), 1);
    // A refused cancellation leaves the NFC-e valid, so the document keeps its authorised state.
    EXPECT_EQ(Documento(v).section(u'/', 0, 0), QStringLiteral("AUTORIZADO"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)FRegistro->ObterConfirmacao(s.ID, FLeitor.get()); }),
              QStringLiteral("Cancelamento fiscal ainda nao confirmado"));
}

TEST_F(CancelamentoNFCe, TentativaExpiradaERespostaTardiaReconciliada) {
    const TVendaCancelavel v = Venda();
    TPedidoCancelamentoNFCe p = FRegistro->SolicitarPorVenda(v.Venda.Venda, Solicitacao());
    p = FRegistro->Preparar(p.ID, FGateway->Preparar(p), FGateway.get());
    // Preparing again with identical XML is accepted and keeps the hash, so a run that stopped
    // after this step can repeat it. Different XML is refused, because the stored event may
    // already have been sent.
    EXPECT_EQ(FRegistro->Preparar(p.ID, p.XMLPreparado, FGateway.get()).Hash, p.Hash);
    EXPECT_EQ(MensagemDaFalha([&] { (void)FRegistro->Preparar(p.ID, QStringLiteral("<outro/>"), FGateway.get()); }),
              QStringLiteral("Pedido ja preparado com outro XML"));
    // A reservation of 29 s is refused. One that ended while the send was still under way would
    // let another run recover a live attempt.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FRegistro->IniciarTentativa(p.ID, NovoID(), QStringLiteral("ENVIO"), 29); }),
              QStringLiteral("Acao ou prazo invalido"));
    // There is nothing to ask about before the first send, so a query on a prepared request is
    // refused.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FRegistro->IniciarTentativa(p.ID, NovoID(), QStringLiteral("CONSULTA"), 120); }),
              QStringLiteral("Estado exige envio inicial ou consulta do resultado desconhecido"));
    const QString t = NovoID();
    ASSERT_TRUE(FRegistro->IniciarTentativa(p.ID, t, QStringLiteral("ENVIO"), 120));
    // The same attempt id a second time gives false and not an error. A caller must send only when
    // it gets true, or two runs could transmit under one attempt.
    EXPECT_FALSE(FRegistro->IniciarTentativa(p.ID, t, QStringLiteral("ENVIO"), 120));
    // Still reserved: a new run neither recovers nor sends.
    EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("TRANSMITINDO"));
    // Sent through the gateway without telling the register, so the answer exists while the
    // attempt is still open. It is handed over after the recovery, as a slow answer would be.
    const TRetornoCancelamentoSubstituicao resposta = FGateway->Transmitir(p);
    ASSERT_EQ(resposta.Tipo, rcConfirmado) << resposta.Mensagem.toStdString();
    Envelhecer(p.ID);
    EXPECT_EQ(FRegistro->RecuperarTentativa(p.ID, t).Estado, QStringLiteral("DESCONHECIDO"));
    // An attempt closed by the recovery has no answer of its own, so it carries the hash of the
    // empty text. The late answer is stored apart and does not replace it.
    EXPECT_EQ(Texto(QStringLiteral("select RESULTADO || '/' || RETORNO_HASH from TB_PDV_CANCEL_NFCE_TENT where "
                                   "RECUPERADA_EM is not null")),
              QStringLiteral("DESCONHECIDO/") + Sha256Hex(QString()));
    // The answer arrives after the recovery: kept as late answer, once.
    EXPECT_EQ(FRegistro->ConcluirTentativa(p.ID, t, resposta.XML, FLeitor.get()).Estado,
              QStringLiteral("DESCONHECIDO"));
    EXPECT_EQ(FRegistro->ConcluirTentativa(p.ID, t, resposta.XML, FLeitor.get()).Estado,
              QStringLiteral("DESCONHECIDO"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)FRegistro->ConcluirTentativa(p.ID, t, QStringLiteral("<outra/>"), FLeitor.get()); }),
              QStringLiteral("Resposta tardia ja registrada com outro conteudo"));
    // A stored late answer changes neither the request nor the document by itself; that is left to
    // the reconciliation.
    EXPECT_EQ(Documento(v).section(u'/', 0, 0), QStringLiteral("AUTORIZADO"));
    // The next run reconciles it before anything else: no query, no send.
    const int eventos = Eventos();
    p = Processar(p.ID);
    EXPECT_EQ(p.Estado, QStringLiteral("CONFIRMADO"));
    EXPECT_EQ(p.ProtocoloCancelamento, resposta.Protocolo);
    EXPECT_EQ(Eventos(), eventos);
    // Still the single send: the late answer was attached to the attempt it belongs to, and no row
    // was added for it.
    EXPECT_EQ(FRegistro->ListarTentativas(p.ID, 10).size(), 1);
    EXPECT_EQ(Documento(v), QStringLiteral("CANCELADO/CANCELADA/INCERTA/NFC-e cancelada; fila de impressao encerrada"));
    const TConfirmacaoCancelamentoNFCe c = FRegistro->ObterConfirmacao(p.ID, FLeitor.get());
    EXPECT_TRUE(c.RespostaTardia);
    EXPECT_EQ(c.IDTentativa, t);
    // One space added at the end is enough to break the proof, so the late answer has to be kept
    // byte for byte as it arrived.
    FDados->Sql(QStringLiteral("update TB_PDV_CANCEL_NFCE_TENT set RETORNO_TARDIO = RETORNO_TARDIO || ' '"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)FRegistro->ObterConfirmacao(p.ID, FLeitor.get()); }),
              QStringLiteral("Prova de confirmacao perdeu integridade"));
}

TEST_F(CancelamentoNFCe, RejeicaoTardiaNaoRebaixaConfirmacao) {
    const TVendaCancelavel v = Venda();
    TPedidoCancelamentoNFCe p = FRegistro->SolicitarPorVenda(v.Venda.Venda, Solicitacao());
    p = FRegistro->Preparar(p.ID, FGateway->Preparar(p), FGateway.get());
    const QString envio = NovoID(), consulta = NovoID();
    ASSERT_TRUE(FRegistro->IniciarTentativa(p.ID, envio, QStringLiteral("ENVIO"), 120));
    FSefaz.Comando(QStringLiteral("rejeitar=evento:240"));
    // The text of a refusal is kept for later while the send attempt stays open in the register,
    // as if the answer were still on its way.
    const QString rejeicao = FGateway->Transmitir(FRegistro->Carregar(p.ID)).XML;
    FSefaz.Comando(QStringLiteral("normal"));
    Envelhecer(p.ID);
    (void)FRegistro->RecuperarTentativa(p.ID, envio);
    ASSERT_TRUE(FRegistro->IniciarTentativa(p.ID, consulta, QStringLiteral("CONSULTA"), 120));
    // The late rejection waits while the query is open.
    (void)FRegistro->ConcluirTentativa(p.ID, envio, rejeicao, FLeitor.get());
    // The late answer is already stored, yet the state stays TRANSMITINDO. Applying the rejection
    // now would close the request under the open query, whose answer may say the opposite.
    EXPECT_EQ(FRegistro->ReconciliarRetornoTardio(p.ID, envio, FLeitor.get()).Estado, QStringLiteral("TRANSMITINDO"));
    // Registered meanwhile (an earlier send): the query confirms it.
    ASSERT_EQ(FGateway->Transmitir(FRegistro->Carregar(p.ID)).Tipo, rcConfirmado);
    const QString achado = FGateway->Consultar(FRegistro->Carregar(p.ID)).XML;
    EXPECT_EQ(FRegistro->ConcluirTentativa(p.ID, consulta, achado, FLeitor.get()).Estado, QStringLiteral("CONFIRMADO"));
    // Reconciled now: the attempt is marked, the confirmation stays.
    p = FRegistro->ReconciliarRetornoTardio(p.ID, envio, FLeitor.get());
    EXPECT_EQ(p.Estado, QStringLiteral("CONFIRMADO"));
    // The rejection is noted on its own attempt, so the history stays complete. Once that is done,
    // reconciling again changes nothing.
    EXPECT_EQ(Texto(QStringLiteral("select RESULTADO_TARDIO from TB_PDV_CANCEL_NFCE_TENT where ID = :T"), {{"T", envio}}),
              QStringLiteral("REJEITADO"));
    EXPECT_EQ(FRegistro->ReconciliarRetornoTardio(p.ID, envio, FLeitor.get()).Estado, QStringLiteral("CONFIRMADO"));
    EXPECT_TRUE(FRegistro->ObterConfirmacao(p.ID, FLeitor.get()).Consulta);
    EXPECT_TRUE(Documento(v).startsWith(QStringLiteral("CANCELADO/CANCELADA")));
}

// A gateway whose send fails before anything reaches the authority.
class TGatewayEnvioFalha final : public IGatewayCancelamentoNFCe {
public:
    explicit TGatewayEnvioFalha(std::shared_ptr<IGatewayCancelamentoNFCe> real) : FReal(std::move(real)) {}
    void Validar(const TPedidoCancelamentoNFCe& p) override { FReal->Validar(p); }
    TRetornoCancelamentoSubstituicao Transmitir(const TPedidoCancelamentoNFCe&) override {
        // The processor has to treat this as unknown, since an error during a send does not tell
        // whether the authority received it.
        throw EInvalidOpException(QStringLiteral("Falha de rede"));
    }
    // Queries still go to the real gateway, so a test can fail the send and then see what the
    // authority really knows.
    TRetornoCancelamentoSubstituicao Consultar(const TPedidoCancelamentoNFCe& p) override {
        return FReal->Consultar(p);
    }

private:
    std::shared_ptr<IGatewayCancelamentoNFCe> FReal;
};

// One step per state: what each sends or queries (the simulator counts the
// events it received) and how the request ends.
TEST_F(CancelamentoNFCe, UmPassoPorEstadoDoPedido) {
    // Missing parts are refused when the processor is built, not at the first request, when a sale
    // would already be waiting.
    EXPECT_EQ(MensagemDaFalha([&] { TProcessadorCancelamentoNFCe(FRegistro, nullptr, FLeitor); }),
              QStringLiteral("Registro, gateway e leitor fiscal"));
    {
        SCOPED_TRACE("SOLICITADO");
        const TVendaCancelavel v = Venda();
        const TPedidoCancelamentoNFCe s = FRegistro->SolicitarPorVenda(v.Venda.Venda, Solicitacao());
        // The processor does not prepare requests. One without a signed event comes back
        // unchanged, with no attempt recorded, until the caller has prepared it.
        EXPECT_EQ(Processar(s.ID).Estado, QStringLiteral("SOLICITADO"));
        EXPECT_EQ(Eventos(), 0);
        EXPECT_EQ(Acoes(s.ID), QString());
    }
    {
        SCOPED_TRACE("PREPARADO, reserva de 120 s");
        const TVendaCancelavel v = Venda();
        const TPedidoCancelamentoNFCe p = Preparado(v);
        EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("CONFIRMADO"));
        EXPECT_EQ(Eventos(), 1);
        EXPECT_EQ(Acoes(p.ID), QStringLiteral("ENVIO:CONFIRMADO"));
        // Measured from the attempt's own two times, so the result does not depend on how long the
        // test takes.
        EXPECT_EQ(Texto(QStringLiteral("select datediff(second from INICIADA_EM to RESERVADA_ATE) from "
                                       "TB_PDV_CANCEL_NFCE_TENT where ID_PEDIDO = :P"),
                        {{"P", p.ID}}),
                  QStringLiteral("120"));
        // Confirmed: published again, nothing sent or queried.
        EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("CONFIRMADO"));
        EXPECT_EQ(Eventos(), 1);
        EXPECT_EQ(Acoes(p.ID), QStringLiteral("ENVIO:CONFIRMADO"));
    }
    {
        SCOPED_TRACE("gateway que falha no envio");
        const TVendaCancelavel v = Venda();
        const TPedidoCancelamentoNFCe p = Preparado(v);
        const int antes = Eventos();
        TProcessadorCancelamentoNFCe falho(FRegistro, std::make_shared<TGatewayEnvioFalha>(FGateway), FLeitor);
        EXPECT_EQ(falho.Processar(p.ID, NovoID()).Estado, QStringLiteral("DESCONHECIDO"));
        // The failed send produced no answer, and it is stored just like a recovered attempt.
        EXPECT_EQ(Texto(QStringLiteral("select RETORNO_HASH from TB_PDV_CANCEL_NFCE_TENT where ID_PEDIDO = :P"),
                        {{"P", p.ID}}),
                  Sha256Hex(QString()));
        // The next call queries: the reservation of the send has not run out, so nothing is sent again.
        EXPECT_EQ(falho.Processar(p.ID, NovoID()).Estado, QStringLiteral("DESCONHECIDO"));
        EXPECT_EQ(Acoes(p.ID), QStringLiteral("ENVIO:DESCONHECIDO CONSULTA:DESCONHECIDO"));
        EXPECT_EQ(Eventos(), antes);
    }
    {
        SCOPED_TRACE("TRANSMITINDO vencido");
        const TVendaCancelavel v = Venda();
        const TPedidoCancelamentoNFCe p = Preparado(v);
        // Opened directly and never concluded, which is what a run that died in mid-send leaves in
        // the database.
        ASSERT_TRUE(FRegistro->IniciarTentativa(p.ID, NovoID(), QStringLiteral("ENVIO"), 120));
        // Sent by the crashed run, its answer lost with it.
        ASSERT_EQ(FGateway->Transmitir(FRegistro->Carregar(p.ID)).Tipo, rcConfirmado);
        const int antes = Eventos();
        Envelhecer(p.ID);
        // Recovered and queried in one call.
        EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("CONFIRMADO"));
        EXPECT_EQ(Acoes(p.ID), QStringLiteral("ENVIO:DESCONHECIDO CONSULTA:CONFIRMADO"));
        EXPECT_EQ(Eventos(), antes);
    }
    {
        SCOPED_TRACE("573 nao decide");
        const TVendaCancelavel v = Venda();
        const TPedidoCancelamentoNFCe p = Preparado(v);
        // A programmed answer serves one event and is then used up. A fault set with Comando stays
        // until "normal" is sent.
        FSefaz.Programar(QStringLiteral("evento"), {QStringLiteral("573")});
        EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("DESCONHECIDO"));
        EXPECT_EQ(Texto(QStringLiteral("select RESULTADO || '/' || CSTAT from TB_PDV_CANCEL_NFCE_TENT where "
                                       "ID_PEDIDO = :P"),
                        {{"P", p.ID}}),
                  QStringLiteral("DESCONHECIDO/573"));
        // The duplicate shows the event reached the authority: settled by queries, never sent again.
        const int antes = Eventos();
        Envelhecer(p.ID);
        EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("DESCONHECIDO"));
        Envelhecer(p.ID);
        EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("DESCONHECIDO"));
        EXPECT_EQ(Acoes(p.ID), QStringLiteral("ENVIO:DESCONHECIDO CONSULTA:DESCONHECIDO CONSULTA:DESCONHECIDO"));
        EXPECT_EQ(Eventos(), antes);
    }
}

TEST_F(CancelamentoNFCe, DiagnosticoDoUltimoRetornoConclusivo) {
    const TVendaCancelavel v = Venda();
    const TPedidoCancelamentoNFCe p = Preparado(v);
    // Reads the request and its attempts again on each call, so every check sees the current rows
    // and not those from the start of the test.
    const auto diagnostico = [&] {
        return DescreverRetornoCancelamentoNFCe(FRegistro->Carregar(p.ID), FRegistro->ListarTentativas(p.ID, 100),
                                                *FLeitor);
    };
    EXPECT_EQ(diagnostico(), QStringLiteral("Nenhum retorno fiscal conclusivo registrado."));
    // An empty answer says nothing either.
    TProcessadorCancelamentoNFCe falho(FRegistro, std::make_shared<TGatewayEnvioFalha>(FGateway), FLeitor);
    EXPECT_EQ(falho.Processar(p.ID, NovoID()).Estado, QStringLiteral("DESCONHECIDO"));
    EXPECT_EQ(diagnostico(), QStringLiteral("Nenhum retorno fiscal conclusivo registrado."));
    // The send must be over before a query can prove it absent, so its reservation ends 130 s ago.
    // Its start is set to a fixed past day, so the current date expected further down cannot come
    // from this attempt.
    FDados->Sql(QStringLiteral("update TB_PDV_CANCEL_NFCE_TENT set RESERVADA_ATE = dateadd(-130 second to "
                               "current_timestamp), INICIADA_EM = timestamp '2026-03-20 09:05:00'"));
    // The refusal applies to events, not to queries. It can be set now although the next run only
    // asks.
    FSefaz.Comando(QStringLiteral("rejeitar=evento:240"));
    // Only queries follow an unknown send; the query of an authorised NFC-e without events decides nothing.
    EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("DESCONHECIDO"));
    EXPECT_EQ(diagnostico(), QStringLiteral("Nenhum retorno fiscal conclusivo registrado."));
    // The proven absence lets the event out again; its rejection is the line.
    EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("REJEITADO"));
    FSefaz.Comando(QStringLiteral("normal"));
    const QString texto = diagnostico();
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Retorno de ") + QDate::currentDate().toString(u"dd/MM/yyyy") + u' '))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral(": 240 - "))) << texto.toStdString();
}

// A send that never reached the authority: the queries prove the NFC-e
// authorised without the event once the send's reservation ran out, and the
// same prepared event goes out again, each time on a proof of its own; a
// send the authority processed is settled by the query alone.
TEST_F(CancelamentoNFCe, ReenvioSoComAusenciaProvada) {
    // Moves start and reservation together by 300 s, so their distance of 120 s stays. A send
    // begun now and reserved for 120 s then ran out 180 s ago. Queries already made move too: one
    // begun a second after the send still lies inside its reservation and proves nothing. Only a
    // query made after this call can do so.
    const auto envelhecerEnvios = [&](const QString& pedido) {
        FDados->Sql(QStringLiteral("update TB_PDV_CANCEL_NFCE_TENT set INICIADA_EM = dateadd(-300 second to "
                                   "INICIADA_EM), RESERVADA_ATE = dateadd(-300 second to RESERVADA_ATE) where "
                                   "ID_PEDIDO = :P"),
                    {{"P", pedido}});
    };
    {
        SCOPED_TRACE("descartar");
        const TVendaCancelavel v = Venda();
        const TPedidoCancelamentoNFCe p = Preparado(v);
        const int antes = Eventos();
        // The simulator counts the event but registers nothing, so the count rises by one while a
        // query finds no cancellation.
        FSefaz.Programar(QStringLiteral("evento"), {QStringLiteral("descartar")});
        EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("DESCONHECIDO"));
        // Queried while the send might still be on its way: proves nothing.
        EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("DESCONHECIDO"));
        EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("DESCONHECIDO"));
        EXPECT_EQ(Eventos(), antes + 1);
        envelhecerEnvios(p.ID);
        // This run is the first to ask after the send's time ran out. The state stays DESCONHECIDO
        // even though absence is now proven, because one call does one step; the send follows in
        // the next call.
        EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("DESCONHECIDO"));
        EXPECT_EQ(Eventos(), antes + 1);
        const TPedidoCancelamentoNFCe c = Processar(p.ID);
        EXPECT_EQ(c.Estado, QStringLiteral("CONFIRMADO"));
        EXPECT_EQ(Eventos(), antes + 2);
        EXPECT_EQ(Acoes(p.ID), QStringLiteral("ENVIO:DESCONHECIDO CONSULTA:DESCONHECIDO CONSULTA:DESCONHECIDO "
                                              "CONSULTA:DESCONHECIDO ENVIO:CONFIRMADO"));
        // The proof is the answer to the second send, not to a query.
        EXPECT_FALSE(FRegistro->ObterConfirmacao(p.ID, FLeitor.get()).Consulta);
        // One cancellation registered for the key (two would decide nothing).
        TPedidoCancelamentoNFCe consulta = c;
        // Changes the local copy alone, so the gateway can be asked about a request the register
        // already holds as confirmed.
        consulta.Estado = QStringLiteral("DESCONHECIDO");
        EXPECT_EQ(FGateway->Consultar(consulta).Tipo, rcConfirmado);
    }
    {
        SCOPED_TRACE("dois envios perdidos");
        const TVendaCancelavel v = Venda();
        const TPedidoCancelamentoNFCe p = Preparado(v);
        const int antes = Eventos();
        FSefaz.Programar(QStringLiteral("evento"), {QStringLiteral("descartar"), QStringLiteral("descartar")});
        EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("DESCONHECIDO"));
        envelhecerEnvios(p.ID);
        // The query proves the first send absent, and the run after it sends again. That second
        // send is discarded too, which makes two events.
        EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("DESCONHECIDO"));
        EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("DESCONHECIDO"));
        EXPECT_EQ(Eventos(), antes + 2);
        // Without a query proving the second absent, the register refuses a third send whoever asks.
        EXPECT_EQ(
            MensagemDaFalha([&] { (void)FRegistro->IniciarTentativa(p.ID, NovoID(), QStringLiteral("ENVIO"), 120); }),
            QStringLiteral("Estado exige envio inicial ou consulta do resultado desconhecido"));
        // With it, the third goes out: the sale is never left uncancellable.
        envelhecerEnvios(p.ID);
        EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("DESCONHECIDO"));
        EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("CONFIRMADO"));
        EXPECT_EQ(Eventos(), antes + 3);
        EXPECT_EQ(Acoes(p.ID), QStringLiteral("ENVIO:DESCONHECIDO CONSULTA:DESCONHECIDO ENVIO:DESCONHECIDO "
                                              "CONSULTA:DESCONHECIDO ENVIO:CONFIRMADO"));
    }
    {
        SCOPED_TRACE("fechar");
        const TVendaCancelavel v = Venda();
        const TPedidoCancelamentoNFCe p = Preparado(v);
        const int antes = Eventos();
        // Here the simulator registers the event and drops the connection. To the sender it looks
        // the same as a discarded event; the query is what tells them apart, and no second send
        // follows.
        FSefaz.Programar(QStringLiteral("evento"), {QStringLiteral("fechar")});
        EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("DESCONHECIDO"));
        envelhecerEnvios(p.ID);
        EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("CONFIRMADO"));
        EXPECT_EQ(Processar(p.ID).Estado, QStringLiteral("CONFIRMADO"));
        EXPECT_EQ(Eventos(), antes + 1);
        EXPECT_EQ(Acoes(p.ID), QStringLiteral("ENVIO:DESCONHECIDO CONSULTA:CONFIRMADO"));
    }
}

// A request as the register builds it, for the rules and the answers.
TPedidoCancelamentoNFCe PedidoSP() {
    TPedidoCancelamentoNFCe p;
    p.ID = NovoID();
    p.IDDocumento = NovoID();
    p.IDVenda = NovoID();
    p.Terminal = 3;
    p.Operador = 7;
    p.CNPJ = CNPJFiscalTeste;
    p.UF = QStringLiteral("SP");
    p.Ambiente = 2;
    // The key has to agree with the other fields: 35 is the code of SP, the CNPJ is the one set
    // above and 65 is the NFC-e model. Changing one side alone makes the identity invalid, which
    // the next test relies on.
    p.Chave = NFe::GerarChaveAcesso(35, CNPJFiscalTeste, 1, QDateTime::currentDateTime(), 123, 1, 12345678, 65);
    p.ProtocoloAutorizacao = QStringLiteral("135260000000123");
    p.DataEvento = QDateTime::currentDateTime();
    p.Justificativa = kJustificativa;
    p.Estado = QStringLiteral("PREPARADO");
    return p;
}

TEST(ValidadorCancelamentoNFCe, RegrasDeIdentidade) {
    // Starts from a valid request, applies one change and returns the message, or empty text when
    // nothing is refused. The first check below changes nothing, so it shows that the base request
    // is accepted.
    const auto com = [](auto ajuste) {
        TPedidoCancelamentoNFCe p = PedidoSP();
        ajuste(p);
        return MensagemDaFalha([&] { ValidarIdentidadeCancelamentoNFCe(p); });
    };
    const QString chave = QStringLiteral("Chave nao representa NFC-e do estabelecimento");
    const QString justificativa = QStringLiteral("Protocolo ou justificativa do cancelamento invalidos");
    // Builds a whole key rather than editing digits, so its check digit fits and the refusal comes
    // from the emission type, the model or the CNPJ.
    const auto chaveCom = [](int tpEmis, int modelo, const QString& cnpj) {
        return NFe::GerarChaveAcesso(35, cnpj, 1, QDateTime::currentDateTime(), 123, tpEmis, 12345678, modelo);
    };
    EXPECT_EQ(com([](auto&) {}), QString());
    EXPECT_EQ(com([&](auto& p) { p.Chave = chaveCom(1, 55, CNPJFiscalTeste); }), chave);
    EXPECT_EQ(com([&](auto& p) { p.Chave = chaveCom(1, 65, QStringLiteral("11444777000161")); }), chave);
    EXPECT_EQ(com([&](auto& p) { p.Chave = chaveCom(4, 65, CNPJFiscalTeste); }), chave);
    // The key is untouched here; it begins with the code of SP, so a request from another state no
    // longer matches it.
    EXPECT_EQ(com([&](auto& p) { p.UF = QStringLiteral("SC"); }), chave);
    // Sixteen characters as written but 13 once the outer spaces are gone, so blanks do not help a
    // text reach the minimum.
    EXPECT_EQ(com([](auto& p) { p.Justificativa = QStringLiteral("  14 caracteres "); }), justificativa);
    EXPECT_EQ(com([](auto& p) { p.Justificativa = QString(256, u'x'); }), justificativa);
    EXPECT_EQ(com([](auto& p) { p.Justificativa = QString(255, u'x'); }), QString());
    // Tab, carriage return and line feed are allowed, while the escape character in the next check
    // is refused. XML 1.0 draws the same line.
    EXPECT_EQ(com([](auto& p) { p.Justificativa = QStringLiteral("Cliente\tdesistiu\r\nda compra"); }), QString());
    EXPECT_EQ(com([](auto& p) { p.Justificativa = QStringLiteral("Cliente desistiu\x1b da compra"); }),
              QStringLiteral("Justificativa contem caractere invalido"));
    // Thirteen digits instead of 15, refused with a message of its own and not the general one
    // about protocol or justification.
    EXPECT_EQ(com([](auto& p) { p.ProtocoloAutorizacao = QStringLiteral("1352600000001"); }),
              QStringLiteral("Protocolo de autorizacao invalido"));
    EXPECT_EQ(com([](auto& p) { p.Sequencia = 2; }), QStringLiteral("Identidade do cancelamento NFC-e invalida"));
}

TEST(LeitorRetornoCancelamentoNFCe, SoLoteProcessadoComUmEventoDecide) {
    const TPedidoCancelamentoNFCe p = PedidoSP();
    // Builds an answer with a status for the batch and one block per event, so both levels can
    // disagree. An empty protocol leaves the nProt element out. The last arg call takes key and
    // protocol together and fills both places in one pass, so inserted text is not searched for
    // place marks.
    const auto resposta = [&](int lote, QList<std::pair<int, QString>> eventos) {
        QString r = QStringLiteral("<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1"
                                   "</idLote><tpAmb>2</tpAmb><verAplic>SIM</verAplic><cOrgao>35</cOrgao><cStat>%1"
                                   "</cStat><xMotivo>Lote</xMotivo>")
                        .arg(lote);
        for (const auto& [cstat, protocolo] : eventos)
            r += QStringLiteral("<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SIM</verAplic>"
                                "<cOrgao>35</cOrgao><cStat>%1</cStat><xMotivo>Motivo</xMotivo><chNFe>%2</chNFe>"
                                "<tpEvento>110111</tpEvento><xEvento>Cancelamento</xEvento><nSeqEvento>1"
                                "</nSeqEvento><dhRegEvento>2026-12-27T10:00:00-03:00</dhRegEvento>%3</infEvento>"
                                "</retEvento>")
                     .arg(cstat)
                     .arg(p.Chave, protocolo.isEmpty() ? QString() : QStringLiteral("<nProt>%1</nProt>").arg(protocolo));
        return r + QStringLiteral("</retEnvEvento>");
    };
    const QString prot = QStringLiteral("135260000000999");
    // Status 135 or 155 confirms, with a protocol of 15 or 17 digits; one of 16 leaves the result
    // open. A batch status of 215 decides nothing although its event says 135, and neither do two
    // events, even when both confirm. 573 stays open, while 240 rejects. Text that is not such an
    // answer, or none at all, gives unknown and no error, because treating it as a refusal could
    // hide a cancellation that was registered.
    const struct {
        QString XML;
        TTipoRetornoCancelamento Tipo;
    } casos[] = {
        {resposta(128, {{135, prot}}), rcConfirmado},
        {resposta(128, {{155, QStringLiteral("13526000000099999")}}), rcConfirmado},
        {resposta(215, {{135, prot}}), rcDesconhecido},
        {resposta(128, {{573, QString()}}), rcDesconhecido},
        {resposta(128, {{135, QStringLiteral("1352600000009999")}}), rcDesconhecido},
        {resposta(128, {{240, QString()}}), rcRejeitado},
        {resposta(128, {{135, prot}, {135, prot}}), rcDesconhecido},
        {QStringLiteral("<html>502</html>"), rcDesconhecido},
        {QString(), rcDesconhecido},
    };
    TLeitorRetornoCancelamentoNFCeKac leitor;
    for (const auto& c : casos) {
        const TRetornoCancelamentoSubstituicao r = leitor.Interpretar(p, c.XML, false);
        EXPECT_EQ(r.Tipo, c.Tipo) << c.XML.toStdString();
        // The text comes back unchanged even when it cannot be read, so the register can store
        // what arrived and prove it later.
        EXPECT_EQ(r.XML, c.XML);
    }
    // The register never trusts a decision the answer does not carry.
    TRetornoCancelamentoSubstituicao outro = leitor.Interpretar(p, casos[0].XML, false);
    outro.Chave = PedidoSP().Chave.left(43) + u'0';
    EXPECT_EQ(MensagemDaFalha([&] { (void)ClassificarRetornoCancelamento(p, outro); }),
              QStringLiteral("Retorno nao correlacionado ao evento"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal
