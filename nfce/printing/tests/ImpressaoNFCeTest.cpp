// The NFC-e print orchestration over the print reservation store on a real
// database; the printer is a stand-in for the physical device that records
// what it printed and fails when told (the DANFE adapter's own tests print
// on a loopback printer).
#include "testsupport/fiscal/FixtureFiscal.h"

#include "nfce/printing/ImpressaoNFCeFireDAC.h"
#include "nfce/printing/ImprimirNFCe.h"
#include "nfce/printing/ReservasImpressaoFireDAC.h"
#include "nfce/queue/FilaFiscal.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::TerminalFiscalTeste;

// Stands in for the device in the use case. A failure is set as a text: empty lets the step pass,
// anything else is thrown as EImpressaoNFCe. The fixture keeps a pointer to the same object it
// hands to the use case, so a test can change its behaviour between one request and the next.
class TImpressoraRegistro final : public IImpressoraNFCe {
public:
    QStringList Impressos; // document identifiers, in print order
    // Refuses the document before anything is reserved, so no attempt row is written and the
    // reservation stays PENDENTE.
    QString FalhaValidacao;
    // Fails after the reservation was taken, when paper may already have come out; that is why the
    // print ends INCERTA and not PENDENTE.
    QString FalhaImpressao;
    // Runs in the middle of a print, after the reservation and before the failure check, so it is
    // called even for a print that is about to fail.
    std::function<void()> AoImprimir;
    // A printer that proves the job afterwards keeps each print's conclusion here.
    bool ComprovaDepois = false;
    // Calling an entry with an empty text confirms the print; calling it with a reason records the
    // print as uncertain with that reason.
    std::vector<TConcluirComprovacaoNFCe> Comprovacoes;

    void Validar(const TDocumentoImpressaoNFCe&) override {
        if (!FalhaValidacao.isEmpty())
            throw EImpressaoNFCe(FalhaValidacao);
    }
    void Imprimir(const TDocumentoImpressaoNFCe& d) override {
        if (AoImprimir)
            AoImprimir();
        if (!FalhaImpressao.isEmpty())
            throw EImpressaoNFCe(FalhaImpressao);
        // Reached only when no failure was thrown, so a failed print never counts as printed.
        Impressos << d.ID;
    }
    // The answer decides who concludes the print: false lets the use case confirm at once, true
    // makes it answer ipEnviada and leave the row IMPRIMINDO until the callback is called.
    bool ComprovarDepois(const TConcluirComprovacaoNFCe& concluir) override {
        if (ComprovaDepois) Comprovacoes.push_back(concluir);
        return ComprovaDepois;
    }
};

// Runs real requests through the use case and the store, then reads the tables through FDados. The
// store gets a connection obtained for it in SetUp, so a test can hold a transaction open on that
// connection and see how the store's operations react.
class ImpressaoNFCe : public FixtureFiscal {
protected:
    // The base must be set up first, because FDados is used here to obtain the store's connection.
    void SetUp() override {
        FixtureFiscal::SetUp();
        FConexaoImpressao = FDados->NovaConexao();
        FLoja = std::make_shared<TImpressaoNFCeFireDAC>(FConexaoImpressao);
        FImpressora = std::make_shared<TImpressoraRegistro>();
    }

    // A sale whose NFC-e was authorised by the queue (its print is pending).
    struct TAutorizada {
        // Venda.Venda is the identifier that print requests and the pending list use; Documento is
        // the one the reservation rows and the printer's record use.
        TVendaFiscalTeste Venda;
        QString Documento;
    };
    // Gets the pending print by running the real queue with a gateway scripted for a single
    // authorisation, instead of inserting rows by hand. A different outcome is reported by
    // EXPECT_EQ but does not stop the caller.
    TAutorizada NFCeAutorizada(const Kestro::Teste::TOpcoesVendaFiscal& opcoes = {}) {
        auto gateway = std::make_shared<TGatewayRoteiro>();
        gateway->Respostas = {Autorizada()};
        TAutorizada a{FDados->VendaConcluida(opcoes), {}};
        TProcessarNFCe processar(FArmazenamento, gateway, NovoIdentificadorFiscal);
        // Passing the whole sale picks the queue's request; passing its identifier text, as the
        // tests do, picks the print request.
        TPedidoProcessamentoNFCe pedido = Pedido(a.Venda);
        const TResultadoProcessamentoNFCe r = processar.Executar(pedido);
        EXPECT_EQ(r.Situacao, pnAutorizada) << r.Mensagem.toStdString();
        a.Documento = r.IDDocumento;
        return a;
    }
    // The key is a new UUID on each call, so two calls make two different requests even for the
    // same sale. A test that repeats a request must keep the object and send it again.
    TPedidoImpressaoNFCe Pedido(const QString& venda, bool reimpressao = false) const {
        return TPedidoImpressaoNFCe::Criar(venda, TerminalFiscalTeste, reimpressao, QUuid::createUuid());
    }
    // Declaring Pedido for a print hides the base class's function of the same name, so this
    // forwarder is needed to keep the queue's version callable here.
    TPedidoProcessamentoNFCe Pedido(const TVendaFiscalTeste& v) const { return FixtureFiscal::Pedido(v); }

    // A new use case for each request, so nothing it holds in memory can carry over; a repeated
    // request is recognised by what the store kept.
    TResultadoImpressaoNFCe Imprimir(const TPedidoImpressaoNFCe& p) {
        return TImprimirNFCe(FLoja, FImpressora).Executar(p);
    }

    // The column name goes into the statement as text because SQL cannot bind an identifier, so
    // pass literals only; the document is bound as a parameter.
    QString Reserva(const QString& documento, const char* coluna) {
        return FDados
            ->Valor(QStringLiteral("select %1 from TB_PDV_FISCAL_IMPRESSAO where ID_DOCUMENTO = :D").arg(coluna),
                    {{"D", documento}})
            .ComoTexto();
    }
    // The reservation's 300 s are over, by the database clock.
    void Envelhecer(const QString& documento) {
        // Moves the deadline one second into the past instead of waiting. State and version stay
        // as they were, so the row looks exactly like a print whose program died.
        FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_IMPRESSAO set RESERVADA_ATE = dateadd(-1 second to "
                                   "current_timestamp) where ID_DOCUMENTO = :D"),
                    {{"D", documento}});
    }

    std::shared_ptr<BancoDados::TConexao> FConexaoImpressao;
    std::shared_ptr<TImpressaoNFCeFireDAC> FLoja;
    std::shared_ptr<TImpressoraRegistro> FImpressora;
};

// Sends the same sale in four ways: the same key again, a new key, a reprint, and a used key with
// changed contents. Two of the five calls reach the printer, the first one and the reprint.
TEST_F(ImpressaoNFCe, MesmaChaveImprimeUmaVez) {
    const TAutorizada a = NFCeAutorizada();
    // The pending list answers sale identifiers, not document identifiers.
    EXPECT_EQ(FLoja->Pendentes(TerminalFiscalTeste), QStringList{a.Venda.Venda});
    const TPedidoImpressaoNFCe pedido = Pedido(a.Venda.Venda);
    const TResultadoImpressaoNFCe primeiro = Imprimir(pedido);
    EXPECT_EQ(primeiro.Situacao, ipConfirmada);
    EXPECT_TRUE(primeiro.Mensagem.isEmpty());
    const TResultadoImpressaoNFCe repetido = Imprimir(pedido);
    EXPECT_EQ(repetido.Situacao, ipConfirmada);
    EXPECT_EQ(FImpressora->Impressos, QStringList{a.Documento});
    // A new normal request for a printed document does not print either.
    EXPECT_EQ(Imprimir(Pedido(a.Venda.Venda)).Situacao, ipConfirmada);
    EXPECT_EQ(FImpressora->Impressos.size(), 1);
    EXPECT_TRUE(FLoja->Pendentes(TerminalFiscalTeste).isEmpty());
    EXPECT_EQ(Reserva(a.Documento, "ESTADO"), QStringLiteral("CONFIRMADA"));
    // Neither the repeated request nor the new normal one left an attempt of its own; both were
    // answered from what was already recorded.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_IMP_TENTATIVA"), QStringLiteral("ESTADO = 'CONFIRMADA'")),
              1);
    // A reprint is an explicit new print.
    EXPECT_EQ(Imprimir(Pedido(a.Venda.Venda, true)).Situacao, ipConfirmada);
    EXPECT_EQ(FImpressora->Impressos.size(), 2);
    // The key, once used, stays with its request.
    TPedidoImpressaoNFCe outro = pedido;
    // The key is unchanged but the request now asks for a reprint. Answering it with the old
    // result would hide the difference, so it is refused.
    outro.Reimpressao = true;
    EXPECT_RECUSA((void)Imprimir(outro), EImpressaoNFCe, "Chave de impressao ja pertence a outro pedido");
}

TEST_F(ImpressaoNFCe, PedidoSemIdentidadeEstavel) {
    const TAutorizada a = NFCeAutorizada();
    // An empty key could not tell a repeat from a new request. The other has 37 characters, one
    // more than a UUID written without braces.
    for (const QString& chave : {QString(), QString(37, u'A')}) {
        TPedidoImpressaoNFCe p = Pedido(a.Venda.Venda);
        p.Chave = chave;
        EXPECT_RECUSA((void)Imprimir(p), EImpressaoNFCe, "Pedido de impressao sem identidade estavel");
    }
    TPedidoImpressaoNFCe semTerminal = Pedido(a.Venda.Venda);
    // Terminal zero is refused with the same text as a bad key, unlike terminal 99 below, which
    // passes this check and fails when the document is looked up.
    semTerminal.Terminal = 0;
    EXPECT_RECUSA((void)Imprimir(semTerminal), EImpressaoNFCe, "Pedido de impressao sem identidade estavel");
    EXPECT_RECUSA((void)Imprimir(TPedidoImpressaoNFCe::Criar(a.Venda.Venda, 99, false, QUuid::createUuid())),
                  EImpressaoNFCe, "Documento principal nao autorizado neste terminal");
    // The missing store is refused when the use case is built, before any request is given to it.
    EXPECT_RECUSA(TImprimirNFCe(nullptr, FImpressora), EArgumentNilException,
                  "Armazenamento e impressora obrigatorios");
    EXPECT_TRUE(FImpressora->Impressos.isEmpty());
    // None of the refusals above got as far as writing an attempt.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_IMP_TENTATIVA")), 0);
}

// Follows one abandoned print through its stages: busy while the reservation lives, answered as
// uncertain once it is past, recorded as INCERTA by the pending list, and printed again by a
// reprint.
TEST_F(ImpressaoNFCe, ImpressaoInterrompidaViraIncerta) {
    const TAutorizada a = NFCeAutorizada();
    const TDocumentoImpressaoNFCe doc = FLoja->Documento(a.Venda.Venda, TerminalFiscalTeste);
    const TPedidoImpressaoNFCe primeiro = Pedido(a.Venda.Venda);
    TReservaImpressaoNFCe reserva;
    // Calling the store directly and never concluding leaves the rows as a program that died in
    // mid-print would: reserved, with an open attempt and nothing sent to the printer.
    ASSERT_EQ(FLoja->Iniciar(doc, primeiro, reserva).Situacao, ipIniciada);
    // The program died while printing: while the reservation lives, every
    // other request waits.
    EXPECT_EQ(Imprimir(Pedido(a.Venda.Venda)).Situacao, ipOcupada);
    EXPECT_EQ(Imprimir(Pedido(a.Venda.Venda, true)).Situacao, ipOcupada);

    Envelhecer(a.Documento);
    // A normal request answers uncertain and changes nothing.
    const TResultadoImpressaoNFCe incerta = Imprimir(Pedido(a.Venda.Venda));
    // The answer comes from comparing the deadline, not from a change of state, so the row below
    // is still IMPRIMINDO.
    EXPECT_EQ(incerta.Situacao, ipIncerta);
    // No error has been recorded yet. Once the list has expired the row, the same kind of request
    // gets the interruption text.
    EXPECT_TRUE(incerta.Mensagem.isEmpty());
    EXPECT_EQ(Reserva(a.Documento, "ESTADO"), QStringLiteral("IMPRIMINDO"));
    // The timer's list expires it and never prints it.
    EXPECT_TRUE(FLoja->Pendentes(TerminalFiscalTeste).isEmpty());
    // Asking for the pending list also writes: it expires the terminal's overdue prints. That
    // makes it more than a query and is why it needs a transaction of its own.
    EXPECT_EQ(Reserva(a.Documento, "ESTADO"), QStringLiteral("INCERTA"));
    EXPECT_EQ(Reserva(a.Documento, "ULTIMO_ERRO"),
              QStringLiteral("Aplicativo interrompido durante impressao; verificar o papel"));
    // The attempt's ID is the request's key, so the journal can be read by the key the caller
    // still holds. Both rows must tell the same story.
    EXPECT_EQ(FDados
                  ->Valor(QStringLiteral("select ESTADO || ' ' || ULTIMO_ERRO from TB_PDV_FISCAL_IMP_TENTATIVA "
                                         "where ID = :K"),
                          {{"K", primeiro.Chave}})
                  .ComoTexto(),
              QStringLiteral("INCERTA Aplicativo interrompido durante impressao; verificar o papel"));
    EXPECT_EQ(Imprimir(Pedido(a.Venda.Venda)).Mensagem,
              QStringLiteral("Aplicativo interrompido durante impressao; verificar o papel"));
    // The first print's late confirmation is refused; its own request now answers uncertain.
    EXPECT_RECUSA(FLoja->Confirmar(reserva), EImpressaoNFCe, "Confirmacao de impressao antiga ou substituida");
    // Its late failure finds the attempt already uncertain: nothing changes.
    FLoja->RegistrarFalha(reserva, QStringLiteral("x"));
    // The late text "x" did not replace the interruption message.
    EXPECT_EQ(Reserva(a.Documento, "ULTIMO_ERRO"),
              QStringLiteral("Aplicativo interrompido durante impressao; verificar o papel"));
    // A repeated key gets its own attempt's outcome, not a second print.
    EXPECT_EQ(Imprimir(primeiro).Situacao, ipIncerta);
    EXPECT_TRUE(FImpressora->Impressos.isEmpty());
    // Only the operator's reprint prints it again.
    EXPECT_EQ(Imprimir(Pedido(a.Venda.Venda, true)).Situacao, ipConfirmada);
    EXPECT_EQ(FImpressora->Impressos, QStringList{a.Documento});
}

// A start that proved the earlier copy gone makes the print that copy was
// running uncertain at once, live reservation or not; another terminal's
// print is left to its own copy.
TEST_F(ImpressaoNFCe, PartidaTornaIncertaAImpressaoDaInstanciaAnterior) {
    const TAutorizada a = NFCeAutorizada();
    Kestro::Teste::TOpcoesVendaFiscal outroTerminal;
    outroTerminal.Terminal = 4;
    const TAutorizada outra = NFCeAutorizada(outroTerminal);
    // Leaves one live print on each of the two terminals. Neither reservation is aged, so an
    // expiry by deadline would touch neither of them.
    for (const TAutorizada* x : {&a, &outra}) {
        TReservaImpressaoNFCe reserva;
        const TPedidoImpressaoNFCe p =
            TPedidoImpressaoNFCe::Criar(x->Venda.Venda, x == &a ? TerminalFiscalTeste : 4, false, QUuid::createUuid());
        ASSERT_EQ(FLoja->Iniciar(FLoja->Documento(p.Venda, p.Terminal), p, reserva).Situacao, ipIniciada);
    }
    // Counts the prints made uncertain. The result is 1 although two are running, because terminal
    // 4's is outside the condition.
    EXPECT_EQ(ExpirarReservasInstanciaAnterior(*FConexaoImpressao, TerminalFiscalTeste), 1);
    EXPECT_EQ(Reserva(a.Documento, "ESTADO"), QStringLiteral("INCERTA"));
    EXPECT_EQ(Reserva(a.Documento, "ULTIMO_ERRO"),
              QStringLiteral("Aplicativo interrompido durante impressao; verificar o papel"));
    EXPECT_EQ(Reserva(outra.Documento, "ESTADO"), QStringLiteral("IMPRIMINDO"));
    EXPECT_TRUE(FLoja->Pendentes(TerminalFiscalTeste).isEmpty()) << "never printed again unasked";
    EXPECT_EQ(Imprimir(Pedido(a.Venda.Venda, true)).Situacao, ipConfirmada);
    EXPECT_EQ(FImpressora->Impressos, QStringList{a.Documento});
}

// Covers a reprint that arrives before the list has had a chance to expire the old print, so
// Iniciar must close that print and reserve the new one in the same call.
TEST_F(ImpressaoNFCe, ReimpressaoAntesDaListaExpiraEReserva) {
    const TAutorizada a = NFCeAutorizada();
    const TDocumentoImpressaoNFCe doc = FLoja->Documento(a.Venda.Venda, TerminalFiscalTeste);
    TReservaImpressaoNFCe primeira;
    ASSERT_EQ(FLoja->Iniciar(doc, Pedido(a.Venda.Venda), primeira).Situacao, ipIniciada);
    Envelhecer(a.Documento);
    TReservaImpressaoNFCe segunda;
    ASSERT_EQ(FLoja->Iniciar(doc, Pedido(a.Venda.Venda, true), segunda).Situacao, ipIniciada);
    // The version moves on by two, once for closing the expired print and once for the new
    // reservation: if the first had version 5, the second has 7. The gap keeps the old holder from
    // matching the current row.
    EXPECT_EQ(segunda.Versao, primeira.Versao + 2);
    FLoja->Confirmar(segunda);
    FLoja->Confirmar(segunda); // a repeated conclusion changes nothing
    EXPECT_EQ(Reserva(a.Documento, "ESTADO"), QStringLiteral("CONFIRMADA"));
    // Concluding leaves the version alone, which is what lets the repeated confirmation above
    // still match its reservation and pass quietly.
    EXPECT_EQ(Reserva(a.Documento, "VERSAO"), QString::number(segunda.Versao));
    // The first holder's version is out of date, so it cannot confirm a print that belongs to the
    // second.
    EXPECT_RECUSA(FLoja->Confirmar(primeira), EImpressaoNFCe, "Confirmacao de impressao antiga ou substituida");
}

TEST_F(ImpressaoNFCe, FalhaDaImpressoraFicaIncertaSemNovaTentativa) {
    const TAutorizada a = NFCeAutorizada();
    FImpressora->FalhaImpressao = QStringLiteral("Impressora sem papel");
    // The printer's exception does not leave the use case; it becomes an uncertain result carrying
    // the printer's text.
    const TResultadoImpressaoNFCe r = Imprimir(Pedido(a.Venda.Venda));
    EXPECT_EQ(r.Situacao, ipIncerta);
    EXPECT_EQ(r.Mensagem, QStringLiteral("Impressora sem papel"));
    EXPECT_EQ(Reserva(a.Documento, "ESTADO"), QStringLiteral("INCERTA"));
    EXPECT_EQ(Reserva(a.Documento, "ULTIMO_ERRO"), QStringLiteral("Impressora sem papel"));
    // A caller that needs paper in hand turns that result back into an exception here.
    EXPECT_RECUSA(r.ExigirConfirmacao(), EImpressaoNFCe, "Impressora sem papel");

    // The printer works again from here on, so the normal request below is held back by the
    // recorded state and not by another failure.
    FImpressora->FalhaImpressao.clear();
    // Never retried automatically: not listed, and a normal request does not print.
    EXPECT_TRUE(FLoja->Pendentes(TerminalFiscalTeste).isEmpty());
    EXPECT_EQ(Imprimir(Pedido(a.Venda.Venda)).Situacao, ipIncerta);
    EXPECT_TRUE(FImpressora->Impressos.isEmpty());
    EXPECT_EQ(Imprimir(Pedido(a.Venda.Venda, true)).Situacao, ipConfirmada);
    EXPECT_EQ(FImpressora->Impressos.size(), 1);
}

// A printer that proves the job afterwards: the print is sent, the caller is
// not held (nothing to demand), and the proof confirms the reservation or
// records it uncertain with its reason; until then another request finds it busy.
TEST_F(ImpressaoNFCe, ComprovacaoDepoisDoTrabalhoConfirmaOuDeixaIncerta) {
    FImpressora->ComprovaDepois = true;
    // The text given to the callback and the state it must leave: an empty text for CONFIRMADA, a
    // reason for INCERTA.
    const struct {
        const char* Caso;
        QString Falha;
        const char* Estado;
    } casos[] = {{"impressora respondeu", {}, "CONFIRMADA"},
                 {"sem resposta", QStringLiteral("Impressora sem resposta ao status"), "INCERTA"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        const TAutorizada a = NFCeAutorizada();
        // Both cases share one printer, and each expects to find exactly one callback of its own.
        FImpressora->Comprovacoes.clear();
        const TResultadoImpressaoNFCe r = Imprimir(Pedido(a.Venda.Venda));
        EXPECT_EQ(r.Situacao, ipEnviada);
        // A sent print is not an error for the caller, even though its row is still IMPRIMINDO at
        // this point.
        EXPECT_NO_THROW(r.ExigirConfirmacao());
        EXPECT_EQ(Reserva(a.Documento, "ESTADO"), QStringLiteral("IMPRIMINDO"));
        // A reprint asked meanwhile is told why it must wait.
        const TResultadoImpressaoNFCe reimpressao = Imprimir(Pedido(a.Venda.Venda, true));
        EXPECT_EQ(reimpressao.Situacao, ipOcupada);
        EXPECT_RECUSA(reimpressao.ExigirConfirmacao(), EImpressaoNFCe, TextoImpressaoEmAndamento.toStdString());
        // Still one callback, because the busy reprint never reached the printer. It must be an
        // ASSERT, since front() on an empty vector is undefined.
        ASSERT_EQ(FImpressora->Comprovacoes.size(), 1u);
        // By now the use case that handed over this callback has been destroyed, being a temporary
        // in the helper, so the callback must not depend on that object being alive.
        FImpressora->Comprovacoes.front()(c.Falha);
        EXPECT_EQ(Reserva(a.Documento, "ESTADO"), QString::fromLatin1(c.Estado));
        // The confirmed case expects no error text; a null QString compares equal to an empty one.
        EXPECT_EQ(Reserva(a.Documento, "ULTIMO_ERRO"), c.Falha);
        EXPECT_EQ(FImpressora->Impressos.size(), 1);
        FImpressora->Impressos.clear();
    }
}

TEST_F(ImpressaoNFCe, FalhaAoRegistrarIncertaCompletaAMensagem) {
    const TAutorizada a = NFCeAutorizada();
    // The printer fails and leaves a transaction open on the store's
    // connection: the store cannot record the uncertain print either.
    std::optional<BancoDados::TTransacao> aberta;
    // Opened while the printer is working, after the reservation was committed. Opened earlier, it
    // would have made the reservation itself fail and the printer would never have been called.
    FImpressora->AoImprimir = [&] { aberta.emplace(FConexaoImpressao->IniciarTransacao()); };
    FImpressora->FalhaImpressao = QStringLiteral("Porta fechada");
    const TResultadoImpressaoNFCe r = Imprimir(Pedido(a.Venda.Venda));
    EXPECT_EQ(r.Situacao, ipIncerta);
    // Both reasons are kept, the printer's first and the store's after the bar, so the second
    // failure does not hide the first.
    EXPECT_EQ(
        r.Mensagem,
        QStringLiteral("Porta fechada | Falha ao registrar a impressao incerta: Impressao exige transacao propria"));
    // The transaction is released before the row is read. The row is still IMPRIMINDO, so it stays
    // busy until its reservation runs out and is expired.
    aberta.reset();
    EXPECT_EQ(Reserva(a.Documento, "ESTADO"), QStringLiteral("IMPRIMINDO"));
}

TEST_F(ImpressaoNFCe, ValidacaoRecusadaAdiaSemReservar) {
    const TAutorizada a = NFCeAutorizada();
    FImpressora->FalhaValidacao = QStringLiteral("XML autorizado invalido para impressao");
    // The type tells a refusal before printing from an uncertain print: here nothing was sent, so
    // the print may be tried again later.
    EXPECT_RECUSA((void)Imprimir(Pedido(a.Venda.Venda)), EPreparoImpressaoNFCe,
                  "XML autorizado invalido para impressao");
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_IMP_TENTATIVA")), 0);
    EXPECT_EQ(Reserva(a.Documento, "ESTADO"), QStringLiteral("PENDENTE"));
    EXPECT_EQ(Reserva(a.Documento, "ULTIMO_ERRO"), QStringLiteral("XML autorizado invalido para impressao"));
    // No condition is needed, since the test's single document has the table's only row.
    const int segundos = FDados
                             ->Valor(QStringLiteral("select datediff(second from current_timestamp to "
                                                    "PROXIMA_EXECUCAO) from TB_PDV_FISCAL_IMPRESSAO"))
                             .ComoInteiro();
    // The postponement is 60 s from the moment it was written. The two seconds of slack allow for
    // the time until this query: read one second later, it gives 59.
    EXPECT_GE(segundos, 58);
    EXPECT_LE(segundos, 60);
    // Still PENDENTE, but not listed before its next execution time arrives.
    EXPECT_TRUE(FLoja->Pendentes(TerminalFiscalTeste).isEmpty());
}

TEST_F(ImpressaoNFCe, ReimpressaoSemReservaCriaALinha) {
    const TAutorizada a = NFCeAutorizada();
    // Leaves an authorised document with no reservation row. A normal request must not create one,
    // while a reprint does.
    FDados->Sql(QStringLiteral("delete from TB_PDV_FISCAL_IMPRESSAO"));
    EXPECT_RECUSA((void)Imprimir(Pedido(a.Venda.Venda)), EImpressaoNFCe,
                  "Documento sem pendencia de impressao; utilize a reimpressao");
    EXPECT_EQ(Imprimir(Pedido(a.Venda.Venda, true)).Situacao, ipConfirmada);
    EXPECT_EQ(Reserva(a.Documento, "TIPO") + u' ' + Reserva(a.Documento, "ESTADO"),
              QStringLiteral("AUTORIZADA CONFIRMADA"));
}

// Follows a document that is printed before its authorisation: when it is listed, which XML is
// printed, and which moments are stamped on the document.
TEST_F(ImpressaoNFCe, OfflineMarcaImpressaoEConfirmacao) {
    TGatewayRoteiro gateway;
    const TPreparado p = Preparado(gateway, 9);
    // Printable on request while its send is open, never listed then.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'TRANSMITINDO'"));
    EXPECT_TRUE(FLoja->Pendentes(TerminalFiscalTeste).isEmpty());
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'PREPARADO'"));
    EXPECT_EQ(FLoja->Pendentes(TerminalFiscalTeste), QStringList{p.Venda.Venda});

    const TDocumentoImpressaoNFCe doc = FLoja->Documento(p.Venda.Venda, TerminalFiscalTeste);
    EXPECT_TRUE(doc.Offline);
    // There is no authorised XML yet, so the prepared one is what gets printed.
    EXPECT_EQ(doc.XML, p.Documento.XMLPreparado);
    TReservaImpressaoNFCe reserva;
    ASSERT_EQ(FLoja->Iniciar(doc, Pedido(p.Venda.Venda), reserva).Situacao, ipIniciada);
    // Packs the two stamps into two characters: "I-" means the print was started but not
    // confirmed, "IC" that both are filled.
    const auto momentos = [&] {
        return FDados
            ->Valor(
                QStringLiteral("select iif(IMPRESSAO_OFFLINE_EM is null, '-', 'I') || iif(IMPRESSAO_OFFLINE_CONF_EM "
                               "is null, '-', 'C') from TB_PDV_FISCAL_DOCUMENTO"))
            .ComoTexto();
    };
    // Reserving already stamps the start, in the document's own row; the confirmation stamp waits
    // for Confirmar.
    EXPECT_EQ(momentos(), QStringLiteral("I-"));
    FLoja->Confirmar(reserva);
    EXPECT_EQ(momentos(), QStringLiteral("IC"));
    EXPECT_EQ(FDados->Valor(QStringLiteral("select TIPO from TB_PDV_FISCAL_IMP_TENTATIVA")).ComoTexto(),
              QStringLiteral("CONTINGENCIA"));
}

// Checks that the capture runs inside the reservation's transaction: when it throws, reservation
// and attempt disappear with it, and when it passes, all are kept together.
TEST_F(ImpressaoNFCe, CapturaDeEstoqueSCNaMesmaTransacao) {
    TGatewayRoteiro gateway;
    gateway.CodigoUF = 42;
    const TPreparado p = Preparado(gateway, 9);
    QStringList capturas;
    TOpcoesImpressaoNFCe opcoes;
    // Receives the store's own unit of work. Queries must go through it, because the attempt is
    // not yet committed for other connections to see.
    opcoes.CapturarEstoqueImpressaoSC = [&](Vendas::TUnidadeTrabalho& u, const QString& tentativa) {
        // Inside the reservation: the attempt is already there, uncommitted.
        EXPECT_TRUE(u.Registro(QStringLiteral("select 1 from TB_PDV_FISCAL_IMP_TENTATIVA where ID = :K and ESTADO = "
                                              "'INICIADA' and TIPO = 'CONTINGENCIA'"),
                               {{"K", tentativa}}));
        // Recorded before the throw, so the refused first call counts too and the second call
        // finds the size at 2 and passes.
        capturas << tentativa;
        if (capturas.size() == 1)
            throw EDocumentoFiscal(QStringLiteral("Nao e possivel capturar retroativamente estoque da emissao"));
    };
    // The hook is given when the store is built, so the test needs its own store; the fixture's
    // was made without one.
    auto loja = std::make_shared<TImpressaoNFCeFireDAC>(FConexaoImpressao, opcoes);
    const TDocumentoImpressaoNFCe doc = loja->Documento(p.Venda.Venda, TerminalFiscalTeste);
    TReservaImpressaoNFCe reserva;
    // The hook's exception leaves Iniciar with its own type and text, not wrapped as a print
    // error.
    EXPECT_RECUSA((void)loja->Iniciar(doc, Pedido(p.Venda.Venda), reserva), EDocumentoFiscal,
                  "Nao e possivel capturar retroativamente estoque da emissao");
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_IMP_TENTATIVA")), 0);
    EXPECT_EQ(Reserva(p.Documento.ID, "ESTADO"), QStringLiteral("PENDENTE"));
    // A new key: the refused attempt was rolled back, and the capture must receive this request's
    // key.
    const TPedidoImpressaoNFCe pedido = Pedido(p.Venda.Venda);
    EXPECT_EQ(loja->Iniciar(doc, pedido, reserva).Situacao, ipIniciada);
    EXPECT_EQ(capturas.last(), pedido.Chave);
}

TEST_F(ImpressaoNFCe, PendentesDezMaisAntigosDoTerminal) {
    QStringList vendas;
    for (int i = 0; i < 12; ++i) {
        // The times run backwards: sale 0 gets second 100 (10:01:40) and sale 11 gets second 89
        // (10:01:29), so the last sale created is the oldest. A list in insertion order would
        // fail.
        vendas << NFCeAutorizada().Venda.Venda;
        // Creation order by the database clock, one second apart.
        FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_IMPRESSAO I set CRIADA_EM = dateadd(:S second to "
                                   "timestamp '2026-01-10 10:00:00') where exists (select 1 from "
                                   "TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA "
                                   "where D.ID = I.ID_DOCUMENTO and P.ID_VENDA = :V)"),
                    {{"S", 100 - i}, {"V", vendas.last()}});
    }
    Kestro::Teste::TOpcoesVendaFiscal integracao, outroTerminal;
    integracao.Integracao = true; // printed by the integration service, never by the timer
    outroTerminal.Terminal = 4;
    NFCeAutorizada(integracao);
    NFCeAutorizada(outroTerminal);
    QStringList esperadas = vendas;
    // Reversed, the sales run from oldest to newest, 11 down to 0. The first ten are 11 to 2, so
    // sales 1 and 0 fall past the limit.
    std::reverse(esperadas.begin(), esperadas.end());
    esperadas = esperadas.mid(0, 10);
    EXPECT_EQ(FLoja->Pendentes(TerminalFiscalTeste), esperadas);
}

TEST_F(ImpressaoNFCe, OperacoesExigemTransacaoPropria) {
    const TAutorizada a = NFCeAutorizada();
    const TDocumentoImpressaoNFCe doc = FLoja->Documento(a.Venda.Venda, TerminalFiscalTeste);
    // Opened on the store's own connection; the three operations below must refuse before they do
    // any work in it.
    BancoDados::TTransacao aberta = FConexaoImpressao->IniciarTransacao();
    // The key is made up, which does no harm here: the transaction is checked before the
    // reservation is looked up. A similar invented one, sent without a transaction, is answered as
    // not found further down.
    TReservaImpressaoNFCe reserva{doc.ID, QStringLiteral("K"), 1};
    EXPECT_RECUSA((void)FLoja->Iniciar(doc, Pedido(a.Venda.Venda), reserva), EImpressaoNFCe,
                  "Impressao exige transacao propria");
    EXPECT_RECUSA(FLoja->Confirmar(reserva), EImpressaoNFCe, "Impressao exige transacao propria");
    // Listing is refused as well, because it may have to expire prints in transactions of its own.
    EXPECT_RECUSA((void)FLoja->Pendentes(TerminalFiscalTeste), EImpressaoNFCe, "Impressao exige transacao propria");
    // The remaining checks need the connection free, or they would all stop at the transaction
    // refusal.
    aberta.Desfazer();
    TPedidoImpressaoNFCe outraVenda = Pedido(QStringLiteral("OUTRA"));
    EXPECT_RECUSA((void)FLoja->Iniciar(doc, outraVenda, reserva), EImpressaoNFCe,
                  "Pedido de impressao diverge do documento");
    EXPECT_RECUSA(FLoja->Confirmar({QStringLiteral("NENHUM"), QStringLiteral("K"), 1}), EImpressaoNFCe,
                  "Impressao nao encontrada");
    TDocumentoImpressaoNFCe alterado = doc;
    // One extra space is enough. The document is read again when the print starts and must still
    // be the one the caller validated.
    alterado.XML += u' ';
    EXPECT_RECUSA((void)FLoja->Iniciar(alterado, Pedido(a.Venda.Venda), reserva), EImpressaoNFCe,
                  "Documento nao pertence ao pedido de impressao");
    // An authorised document without its protocol is refused on reading, before any reservation is
    // possible.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set PROTOCOLO = null"));
    EXPECT_RECUSA((void)FLoja->Documento(a.Venda.Venda, TerminalFiscalTeste), EImpressaoNFCe,
                  "Autorizacao sem XML, chave ou protocolo");
}

// --- the print timer ----------------------------------------------------------

TEST_F(ImpressaoNFCe, TimerImprimeFilaAntesDaLegadaUmaPorCiclo) {
    const TAutorizada primeira = NFCeAutorizada();
    const TAutorizada segunda = NFCeAutorizada();
    // Until the corrected-legacy print store exists, a list of its own.
    QStringList legadas{QStringLiteral("CORRECAO-1")};
    QStringList impressas, falhas;
    int avisos = 0, ativacoes = 0, desativacoes = 0;
    TProcessamentoFiscalEmAndamento andamento;
    // Goes through the module's full operation, which throws unless the print is confirmed, so the
    // sale is added to the list only after a good print.
    const auto imprimirFila = [&](const QString& venda) {
        ImprimirNFCeConfirmada(
            andamento, [&] { return std::make_shared<TImpressaoNFCeFireDAC>(FConexaoImpressao); },
            [&] { return FImpressora; }, venda, TerminalFiscalTeste, false);
        impressas << venda;
    };
    // One tick of the timer: switch it off, print at most one pending item, refresh the notice,
    // switch it on again. A failure goes to the last callback in place of the notice.
    const auto ciclo = [&] {
        ExecutarCicloImpressao([&] { ++desativacoes; },
                               [&] {
                                   ImprimirPrimeiraPendente([&] { return FLoja->Pendentes(TerminalFiscalTeste); },
                                                            [&] { return legadas; }, imprimirFila,
                                                            [&](const QString& id) {
                                                                impressas << id;
                                                                // The item must leave its list once printed, or the
                                                                // next tick would print it again.
                                                                legadas.removeAll(id);
                                                            });
                               },
                               [&] { ++avisos; }, [&] { ++ativacoes; }, [&](const QString& m) { falhas << m; });
    };
    // Three items and four ticks: the fourth finds nothing to print but still refreshes the
    // notice, hence 3 prints and 4 notices.
    for (int i = 0; i < 4; ++i)
        ciclo();
    EXPECT_EQ(impressas, (QStringList{primeira.Venda.Venda, segunda.Venda.Venda, QStringLiteral("CORRECAO-1")}));
    EXPECT_EQ(avisos, 4);
    EXPECT_EQ(desativacoes, 4);
    EXPECT_EQ(ativacoes, 4);
    EXPECT_TRUE(falhas.isEmpty());
    EXPECT_FALSE(andamento.EmissaoNFCe);

    // A failing print: logged, the notice not refreshed, the timer on again.
    const TAutorizada terceira = NFCeAutorizada();
    FImpressora->FalhaImpressao = QStringLiteral("Impressora desligada");
    ciclo();
    EXPECT_EQ(falhas, QStringList{QStringLiteral("Impressora desligada")});
    EXPECT_EQ(avisos, 4);
    // The timer was switched on again after the failure; otherwise one bad print would stop all
    // later ones.
    EXPECT_EQ(ativacoes, 5);
    // Uncertain now: the next ticks leave it alone.
    ciclo();
    // The count stays at one because the failed print is now INCERTA and no longer listed.
    EXPECT_EQ(falhas.size(), 1);
    EXPECT_EQ(impressas.size(), 3);
}

TEST(CicloImpressao, ExcecaoForaDaFamiliaReativaOTimer) {
    bool ativo = true;
    int falhas = 0;
    // An int is outside the exception family the cycle reports, so it passes through to the caller
    // without being logged. The timer must be switched on again on this path too.
    EXPECT_THROW(ExecutarCicloImpressao([&] { ativo = false; }, [] { throw 42; }, [] {}, [&] { ativo = true; },
                                        [&](const QString&) { ++falhas; }),
                 int);
    EXPECT_TRUE(ativo);
    EXPECT_EQ(falhas, 0);
}

TEST(CicloImpressao, PodeImprimirPendentePerguntaNaOrdem) {
    struct TCaso {
        bool Andamento, Modal, Interface, VendaOuCupom;
        bool Esperado;
        const char* Perguntas;
    };
    // The plain flags are tested first and end the decision without calling anything. An
    // unavailable interface stops after "I", and only the last row, with nothing in the way,
    // allows the print.
    const TCaso casos[] = {
        {true, false, true, false, false, ""},    {false, true, true, false, false, ""},
        {false, false, false, false, false, "I"}, {false, false, true, true, false, "IV"},
        {false, false, true, false, true, "IV"},
    };
    for (const TCaso& c : casos) {
        QString perguntas;
        const bool r = PodeImprimirPendente(
            c.Andamento, c.Modal,
            [&] {
                perguntas += u'I';
                return c.Interface;
            },
            [&] {
                perguntas += u'V';
                return c.VendaOuCupom;
            });
        EXPECT_EQ(r, c.Esperado);
        EXPECT_EQ(perguntas, QString::fromLatin1(c.Perguntas));
    }
}

TEST_F(ImpressaoNFCe, OperacaoDoModuloRecusaDuranteProcessamentoFiscal) {
    const TAutorizada a = NFCeAutorizada();
    // The casts give both lambdas the interface type while sharing the fixture's objects, so what
    // the printer records stays visible to the test.
    const auto criarLoja = [&] { return std::static_pointer_cast<IArmazenamentoImpressaoNFCe>(FLoja); };
    const auto criarImpressora = [&] { return std::static_pointer_cast<IImpressoraNFCe>(FImpressora); };
    // Either flag alone is enough to refuse. The loop variable is a copy because the elements of
    // an initializer list are const, while the operation sets a flag on the object it is given.
    for (TProcessamentoFiscalEmAndamento andamento :
         {TProcessamentoFiscalEmAndamento{true, false}, TProcessamentoFiscalEmAndamento{false, true}})
        EXPECT_RECUSA(
            ImprimirNFCeConfirmada(andamento, criarLoja, criarImpressora, a.Venda.Venda, TerminalFiscalTeste, false),
            EImpressaoNFCe, "Aguarde o processamento fiscal em andamento");
    EXPECT_TRUE(FImpressora->Impressos.isEmpty());

    TProcessamentoFiscalEmAndamento andamento;
    bool emAndamentoDuranteImpressao = false;
    // Reads the flag from inside the print, the one moment at which it must be set.
    FImpressora->AoImprimir = [&] { emAndamentoDuranteImpressao = andamento.EmissaoNFCe; };
    FImpressora->FalhaImpressao = QStringLiteral("Tampa aberta");
    EXPECT_RECUSA(
        ImprimirNFCeConfirmada(andamento, criarLoja, criarImpressora, a.Venda.Venda, TerminalFiscalTeste, false),
        EImpressaoNFCe, "Tampa aberta");
    EXPECT_TRUE(emAndamentoDuranteImpressao);
    // Cleared although the print threw; a flag left set would make every later print be refused as
    // still in progress.
    EXPECT_FALSE(andamento.EmissaoNFCe);
    // Uncertain and busy outcomes reach the caller with the standard text.
    EXPECT_RECUSA(TResultadoImpressaoNFCe({ipOcupada, {}}).ExigirConfirmacao(), EImpressaoNFCe,
                  "Impressao em andamento ou incerta. Verifique o papel e utilize a reimpressao quando necessario.");
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
