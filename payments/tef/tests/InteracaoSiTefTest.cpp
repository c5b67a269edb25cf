// The bridge between the TEF component's dialogue events and the operator's
// interaction port: binding and unbinding, what reaches the port (typed card
// data always hidden and numeric), what goes back to the library (the
// simulator's call log proves it) and the refusal of a second event while
// one is answered.
#include <QJsonArray>
#include <gtest/gtest.h>
#include <memory>

#include "payments/tef/InteracaoSiTef.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"

using namespace Kestro::PDV::TEF;
using namespace Kestro::PDV::TEF::Teste;
using Kestro::Currency;
using Kestro::EArgumentNilException;
using Kestro::EInvalidOpException;
using Kestro::Teste::TrocaCliSiTef;

namespace {

// A port that records what it was asked and answers from the test's closures.
class TTelaGravada : public IInteracaoOperadorSiTef {
public:
    // Each entry joins text and duration, as in AGUARDE|-1, so one comparison checks both.
    QStringList Mensagens;
    QList<QStringList> Menus;
    QList<TKacTEFAPIDefinicaoCampo> Campos;
    // Unless a test sets its own closure, a menu answers its first option.
    std::function<int(const QStringList&)> RespostaMenu = [](const QStringList&) { return 0; };
    std::function<TColetaCampoSiTef(const TKacTEFAPIDefinicaoCampo&)> RespostaCampo =
        [](const TKacTEFAPIDefinicaoCampo&) { return TColetaCampoSiTef{}; };
    bool CancelarEspera = false;
    int Esperas = 0;

    void Mensagem(const QString& Texto, TKacTEFAPITela, int Milissegundos) override {
        Mensagens << QStringLiteral("%1|%2").arg(Texto).arg(Milissegundos);
    }
    int Menu(const QString&, const QStringList& Opcoes) override {
        Menus << Opcoes;
        return RespostaMenu(Opcoes);
    }
    TColetaCampoSiTef Campo(const TKacTEFAPIDefinicaoCampo& Definicao) override {
        Campos << Definicao;
        return RespostaCampo(Definicao);
    }
    void Esperar(TKacTEFAPIOperacaoAPI, bool& Cancelar) override {
        ++Esperas;
        // Only ever raises the flag. Without CancelarEspera the caller's value stays as it was.
        if (CancelarEspera) Cancelar = true;
    }
};

// A CliSiTef component of the simulator with its four dialogue events free for the bridge.
struct TSessaoLivre : TComponenteTEFTeste {
    // The bridge refuses a session with any of these events bound, so all four are emptied before
    // a test builds one.
    TSessaoLivre() {
        TEF.QuandoExibirMensagem = nullptr;
        TEF.QuandoPerguntarMenu = nullptr;
        TEF.QuandoPerguntarCampo = nullptr;
        TEF.QuandoEsperarOperacao = nullptr;
    }
};

TColetaCampoSiTef Coleta(TAcaoCampoSiTef acao, const QString& texto = {}, bool validado = false) {
    return TColetaCampoSiTef{acao, texto, validado};
}

} // namespace

// The bridge owns the four events from construction to destruction. It demands a session with a
// CliSiTef model and free events, and a missing API or screen is refused with the same message.
TEST(InteracaoSiTef, VinculaEDesvinculaOsQuatroEventos) {
    auto tela = std::make_shared<TTelaGravada>();
    EXPECT_RECUSA(TInteracaoSiTefKac(nullptr, tela), EArgumentNilException, "API/Tela");
    TSessaoLivre s;
    EXPECT_RECUSA(TInteracaoSiTefKac(&s.TEF, nullptr), EArgumentNilException, "API/Tela");
    TKacTEFAPI semModelo;
    EXPECT_RECUSA(TInteracaoSiTefKac(&semModelo, tela), EInvalidOpException, "Interacao exige sessao CliSiTef");

    // Any one of the four events already bound refuses a bridge.
    for (int evento = 0; evento < 4; ++evento) {
        SCOPED_TRACE(evento);
        // A new session for each turn, so exactly one event is bound and a check that skipped one
        // of the four would show.
        TSessaoLivre ocupada;
        if (evento == 0) ocupada.TEF.QuandoExibirMensagem = [](const QString&, TKacTEFAPITela, int) {};
        if (evento == 1) ocupada.TEF.QuandoPerguntarMenu = [](const QString&, const QStringList&, int&) {};
        if (evento == 2)
            ocupada.TEF.QuandoPerguntarCampo = [](const TKacTEFAPIDefinicaoCampo&, QString&, bool&, bool&) {};
        if (evento == 3) ocupada.TEF.QuandoEsperarOperacao = [](TKacTEFAPIOperacaoAPI, bool&) {};
        EXPECT_RECUSA(TInteracaoSiTefKac(&ocupada.TEF, tela), EInvalidOpException,
                      "Sessao SiTef ja possui interacao configurada");
    }

    {
        // The inner scope ends the bridge in the middle of the test, so its release can be checked
        // on a session that lives on.
        TInteracaoSiTefKac ponte(&s.TEF, tela);
        EXPECT_TRUE(s.TEF.QuandoExibirMensagem && s.TEF.QuandoPerguntarMenu && s.TEF.QuandoPerguntarCampo &&
                    s.TEF.QuandoEsperarOperacao);
        // This constructor throws, so no destructor runs for it and the first bridge keeps its
        // handlers.
        EXPECT_RECUSA(TInteracaoSiTefKac(&s.TEF, tela), EInvalidOpException,
                      "Sessao SiTef ja possui interacao configurada");
        // Someone else's handler put in its place is not the bridge's to remove.
        s.TEF.QuandoEsperarOperacao = [](TKacTEFAPIOperacaoAPI, bool&) {};
    }
    EXPECT_FALSE(s.TEF.QuandoExibirMensagem);
    EXPECT_FALSE(s.TEF.QuandoPerguntarMenu);
    EXPECT_FALSE(s.TEF.QuandoPerguntarCampo);
    // The handler that replaced the bridge's own survives. The other three were still the bridge's
    // and are gone.
    EXPECT_TRUE(s.TEF.QuandoEsperarOperacao);
}

TEST(InteracaoSiTef, RespostaDoMenu) {
    TSessaoLivre s;
    auto tela = std::make_shared<TTelaGravada>();
    TInteracaoSiTefKac ponte(&s.TEF, tela);
    const QStringList cinco{"1:A", "2:B", "3:C", "4:D", "5:E"};
    // With five options, 0 to 4 pass unchanged, and so do -1 and -2. Anything else becomes -1: 5
    // is one past the end, -3 is below the known codes.
    const struct { int escolha, passada; } casos[] = {{0, 0}, {4, 4}, {5, -1}, {-1, -1}, {-2, -2}, {-3, -1}, {99, -1}};
    for (const auto& c : casos) {
        tela->RespostaMenu = [&](const QStringList&) { return c.escolha; };
        // No case expects 3, so an answer that was never written would be noticed.
        int item = 3;
        ponte.PerguntarMenu(QStringLiteral("MENU"), cinco, item);
        EXPECT_EQ(item, c.passada) << c.escolha;
    }
    // An empty list answers -1 without asking.
    const qsizetype perguntas = tela->Menus.size();
    int item = 2;
    ponte.PerguntarMenu(QStringLiteral("MENU"), {}, item);
    EXPECT_EQ(item, -1);
    EXPECT_EQ(tela->Menus.size(), perguntas);
}

// Traces menu answers down to the simulator's log, including going back and an index outside the
// list.
TEST(InteracaoSiTef, MenuForaDaListaCancelaNaBiblioteca) {
    TSessaoLivre s;
    auto tela = std::make_shared<TTelaGravada>();
    TInteracaoSiTefKac ponte(&s.TEF, tela);
    s.Inicializar(CenarioUmRoteiro({TrocaCliSiTef(4, 0, "PARCELAS"), TrocaCliSiTef(21, 0, "1:1;2:2;3:3;4:4;5:5"),
                                    TrocaCliSiTef(21, 0, "1:A vista;2:Parcelado"), TrocaCliSiTef(3, 0, "APROVADA")}));
    // Counts the menus shown, since the closure has to answer the first menu differently when it
    // comes back.
    int menus = 0;
    tela->RespostaMenu = [&](const QStringList& opcoes) {
        // The second menu goes back; the first, asked again, answers the sixth of five.
        return ++menus == 2 ? -2 : menus == 3 ? int(opcoes.size()) : 4;
    };
    EXPECT_FALSE(s.PagarCredito("DOC1", Currency::FromInt(20)));
    // The first two entries are the opening call and the reply to the text. Index 4 then sends 5,
    // the code of the fifth option; -2 sends |1 and reopens the first menu; index 5 of five
    // options becomes -1 and ends the payment.
    EXPECT_EQ(RespostasEnviadas(s), (QStringList{"|0", "|0", "5|0", "|1", "|-1"}));
    // The script holds two menus, and the third question is the first one asked again.
    EXPECT_EQ(tela->Menus.size(), 3);
    EXPECT_EQ(s.CliSiTef().UltimoRetornoAPI(), -2);
}

// Types 512 to 514 are treated as card data whatever the definition says; 511 and 515 are the
// neighbours on either side that must pass unchanged.
TEST(InteracaoSiTef, DadosDeCartaoDigitadosSempreOcultosENumericos) {
    TSessaoLivre s;
    auto tela = std::make_shared<TTelaGravada>();
    TInteracaoSiTefKac ponte(&s.TEF, tela);
    tela->RespostaCampo = [](const TKacTEFAPIDefinicaoCampo&) { return Coleta(TAcaoCampoSiTef::acsConfirmar, "42"); };
    for (const int tipo : {511, 512, 513, 514, 515}) {
        SCOPED_TRACE(tipo);
        TKacTEFAPIDefinicaoCampo d;
        d.TipoCampo = tipo;
        d.TipoDeEntrada = TKacTEFAPITiposEntrada::tedTodos;
        // A suggested value would appear on the screen, so it is dropped for card data and kept
        // for the other types.
        d.ValorInicial = QStringLiteral("4111");
        // The limits 1 and 99 reach the screen as 0 and 0 for all five types, card data or not.
        d.ValorMinimo = 1;
        d.ValorMaximo = 99;
        QString resposta;
        // Both flags start as true, so the test fails unless the bridge writes them.
        bool validado = true, cancelado = true;
        ponte.PerguntarCampo(d, resposta, validado, cancelado);
        const TKacTEFAPIDefinicaoCampo& visto = tela->Campos.last();
        const bool cartao = tipo >= 512 && tipo <= 514;
        EXPECT_EQ(visto.OcultarDadosDigitados, cartao);
        EXPECT_EQ(visto.TipoDeEntrada, cartao ? TKacTEFAPITiposEntrada::tedNumerico : TKacTEFAPITiposEntrada::tedTodos);
        EXPECT_EQ(visto.ValorInicial, cartao ? QString() : QStringLiteral("4111"));
        EXPECT_EQ(visto.ValorMinimo, 0u);
        EXPECT_EQ(visto.ValorMaximo, 0u);
        EXPECT_EQ(resposta, "42");
        EXPECT_FALSE(validado);
        EXPECT_FALSE(cancelado);
    }

    // Through the library: the card number asked by command 30 reaches the screen hidden.
    s.Inicializar(CenarioUmRoteiro({TrocaCliSiTef(30, 512, "NUMERO DO CARTAO"), TrocaCliSiTef(3, 0, "APROVADA")}));
    // Drops the five direct questions above, so the one field recorded next comes from the
    // library.
    tela->Campos.clear();
    tela->RespostaCampo = [](const TKacTEFAPIDefinicaoCampo&) {
        return Coleta(TAcaoCampoSiTef::acsConfirmar, "4111111111111111");
    };
    s.PagarCredito("DOC2", Currency::FromInt(20));
    ASSERT_EQ(tela->Campos.size(), 1);
    EXPECT_TRUE(tela->Campos[0].OcultarDadosDigitados);
    EXPECT_EQ(tela->Campos[0].TipoDeEntrada, TKacTEFAPITiposEntrada::tedNumerico);
    // Entry 0 is the opening call with an empty text, so the typed number is in entry 1. If it is
    // missing, value returns an empty text and the comparison fails instead of the program.
    EXPECT_EQ(RespostasEnviadas(s).value(1), "4111111111111111|0");
}

// Maps each action of the operator to the text and flags handed to the component. The screen's
// validated mark is kept for type 500 but dropped for 505. Going back sends :-2 without
// cancelling; cancelling sends :-1 and sets the flag.
TEST(InteracaoSiTef, AcoesDoCampo) {
    TSessaoLivre s;
    auto tela = std::make_shared<TTelaGravada>();
    TInteracaoSiTefKac ponte(&s.TEF, tela);
    const struct {
        int tipo;
        TColetaCampoSiTef coleta;
        const char* resposta;
        bool validado, cancelado;
    } casos[] = {
        {505, Coleta(TAcaoCampoSiTef::acsConfirmar, "3"), "3", false, false},
        {505, Coleta(TAcaoCampoSiTef::acsConfirmar, "3", true), "3", false, false},
        {500, Coleta(TAcaoCampoSiTef::acsConfirmar, "MARIA", true), "MARIA", true, false},
        {500, Coleta(TAcaoCampoSiTef::acsConfirmar, "1234"), "1234", false, false},
        {505, Coleta(TAcaoCampoSiTef::acsVoltar), ":-2", false, false},
        {500, Coleta(TAcaoCampoSiTef::acsCancelar), ":-1", false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.resposta);
        tela->RespostaCampo = [&](const TKacTEFAPIDefinicaoCampo&) { return c.coleta; };
        TKacTEFAPIDefinicaoCampo d;
        d.TipoCampo = c.tipo;
        QString resposta;
        // Each flag starts as the opposite of what is expected, so a value left untouched cannot
        // pass.
        bool validado = !c.validado, cancelado = !c.cancelado;
        ponte.PerguntarCampo(d, resposta, validado, cancelado);
        EXPECT_EQ(resposta, c.resposta);
        EXPECT_EQ(validado, c.validado);
        EXPECT_EQ(cancelado, c.cancelado);
    }
}

// While one event is being answered, the bridge refuses the others with an exception instead of
// queueing them.
TEST(InteracaoSiTef, UmEventoDeCadaVez) {
    TSessaoLivre s;
    auto tela = std::make_shared<TTelaGravada>();
    TInteracaoSiTefKac ponte(&s.TEF, tela);
    // This closure runs inside PerguntarMenu on the same thread. Waiting for the first event to
    // end would therefore never finish, which is why a refusal is the workable answer.
    tela->RespostaMenu = [&](const QStringList&) {
        // An event raised while the menu is open: refused, and the menu's answer still counts.
        EXPECT_RECUSA(ponte.ExibirMensagem(QStringLiteral("X"), TKacTEFAPITela::telaTodas, -1), EInvalidOpException,
                      "Interacao SiTef ja em andamento");
        bool cancelar = false;
        EXPECT_RECUSA(ponte.EsperarOperacao(TKacTEFAPIOperacaoAPI::opapiPinPad, cancelar), EInvalidOpException,
                      "Interacao SiTef ja em andamento");
        // Given after both refusals: the nested calls must not have released the bridge or changed
        // the pending answer.
        return 1;
    };
    int item = -1;
    ponte.PerguntarMenu(QStringLiteral("T"), {"1:A", "2:B"}, item);
    EXPECT_EQ(item, 1);
    // The refused message was stopped before the screen, not shown and then reported as an error.
    EXPECT_TRUE(tela->Mensagens.isEmpty());

    // Free again afterwards; the wait passes the operator's cancel on.
    ponte.ExibirMensagem(QStringLiteral("AGUARDE"), TKacTEFAPITela::telaOperador, -1);
    EXPECT_EQ(tela->Mensagens, QStringList{"AGUARDE|-1"});
    // The cancel set by the screen comes back through the same reference that the component passed
    // in.
    tela->CancelarEspera = true;
    bool cancelar = false;
    ponte.EsperarOperacao(TKacTEFAPIOperacaoAPI::opapiPinPad, cancelar);
    EXPECT_TRUE(cancelar);
}
