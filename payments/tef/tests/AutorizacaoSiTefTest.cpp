// The SiTef authorization: its record and phases, the registry that writes
// each phase on the sale, and the confirmation that calls CliSiTef once
// between a reservation and its proof.
#include <gtest/gtest.h>

#include "payments/FalhaPagamento.h"
#include "payments/tef/tests/SiTefTeste.h"
#include "sale/JsonCompacto.h"

namespace Kestro::PDV::TEF::Teste {
namespace {

using Kestro::Teste::MensagemDaFalha;
using Vendas::EConflitoVenda;
using Vendas::EVenda;

// Table-driven: each row breaks or advances one aspect of a valid authorization and states the
// message Validar must give, so a new rule needs a new row and not a new test.
TEST(AutorizacaoSiTef, RegrasDaAutorizacao) {
    struct TCaso {
        const char* Nome;
        // The rows pass generic lambdas; storing them in this signature fixes their auto&
        // parameter to TDadosAutorizacaoSiTef&, so each one edits the caller's record in place.
        std::function<void(TDadosAutorizacaoSiTef&)> Mudar;
        const char* Mensagem;
    };
    // Shared messages: a requested amount that differs, a withdrawal, a discount and a fourth
    // decimal place all fall under this one, so a row proves the group that refused it and not the
    // exact field.
    const char* valores = "Valores da autorizacao exigem conciliacao antes de confirmar";
    const char* identidade = "Autorizacao SiTef sem identidade ou evidencia completa";
    const char* fase = "Fase ou reserva da confirmacao SiTef invalida";
    const char* comprovacao = "Comprovacao da confirmacao SiTef invalida";
    const TCaso casos[] = {
        {"credito para debito",
         [](auto& a) {
             // Request and answer must agree on the card type: the request is turned into debit
             // while the answer says "C", and the mismatch is refused.
             a.Pedido.Operacao = OperacaoSiTefDebito;
             a.Tipo = QStringLiteral("C");
         },
         "Tipo de autorizacao SiTef divergente"},
        {"debito para qualquer",
         [](auto& a) {
             a.Pedido.Operacao = OperacaoSiTefQualquer;
             a.Tipo = QStringLiteral("D");
         },
         ""},
        {"voucher", [](auto& a) { a.Tipo = QStringLiteral("V"); }, "Tipo de autorizacao SiTef divergente"},
        {"100 para 90", [](auto& a) { a.Pedido.Valor = M("90"); }, valores},
        {"saque", [](auto& a) { a.Saque = M("0.01"); }, valores},
        {"desconto", [](auto& a) { a.Desconto = M("1"); }, valores},
        {"quatro casas", [](auto& a) { a.Valor = M("100.0001"); }, valores},
        {"nsu de 31", [](auto& a) { a.NSU = QString(31, u'1'); }, identidade},
        {"sem rede", [](auto& a) { a.Rede = QStringLiteral(" "); }, identidade},
        {"sem resposta", [](auto& a) { a.RespostaOriginal.clear(); }, identidade},
        {"sem data do host", [](auto& a) { a.DataHost = {}; }, identidade},
        {"indice negativo", [](auto& a) { a.IndicePagamento = -1; }, "Indice ou codigo de finalizacao SiTef invalido"},
        {"outra fase", [](auto& a) { a.Fase = QStringLiteral("CANCELADA"); }, fase},
        {"autorizada com token", [](auto& a) { a.TokenConfirmacao = Token; }, fase},
        {"confirmando", [](auto& a) { a = NaFase(a, "CONFIRMANDO"); }, ""},
        {"token curto",
         [](auto& a) {
             // NaFase yields a complete CONFIRMANDO record; dropping one character from its token
             // leaves the length as the single thing wrong, and the refusal is the same as for an
             // unknown phase.
             a = NaFase(a, "CONFIRMANDO");
             a.TokenConfirmacao.chop(1);
         },
         fase},
        {"confirmada", [](auto& a) { a = NaFase(a, "CONFIRMADA"); }, ""},
        {"confirmada sem data",
         [](auto& a) {
             // Phase and proof travel together: starting from a full CONFIRMADA record, clearing
             // the date alone is enough to make the proof invalid.
             a = NaFase(a, "CONFIRMADA");
             a.ConfirmadaEm = {};
         },
         comprovacao},
        {"confirmando com prova",
         [](auto& a) {
             // The opposite case: a reservation has no result yet, so a proof present while still
             // in CONFIRMANDO is refused too.
             a = NaFase(a, "CONFIRMANDO");
             a.ConfirmacaoOriginal = QStringLiteral("{}");
         },
         comprovacao},
    };
    for (const TCaso& c : casos) {
        // Built anew for each row, since Mudar edits it in place; a shared record would carry one
        // row's damage into the next.
        TDadosAutorizacaoSiTef a = AutorizacaoTeste(PedidoTeste(ConfiguracaoFixa()));
        c.Mudar(a);
        EXPECT_EQ(MensagemDaFalha([&] { a.Validar(); }), QString::fromUtf8(c.Mensagem)) << c.Nome;
    }
}

// The identity is the text of the record as first authorized. It must stay the same while phase,
// token and proof change, and each phase must survive being written and read back.
TEST(AutorizacaoSiTef, RegistroEIdentidadeEmCadaFase) {
    const TDadosAutorizacaoSiTef autorizada = AutorizacaoTeste(PedidoTeste(ConfiguracaoFixa()));
    const QString identidade = autorizada.IdentidadeAutorizacao();
    // In the first phase nothing has been added yet, so the identity and the full text coincide;
    // the loop then compares later phases with this value.
    EXPECT_EQ(identidade, autorizada.ParaJSON());
    for (const char* fase : {"AUTORIZADA", "CONFIRMANDO", "CONFIRMADA"}) {
        const TDadosAutorizacaoSiTef a = NaFase(autorizada, fase);
        const QString texto = a.ParaJSON();
        EXPECT_EQ(a.IdentidadeAutorizacao(), identidade) << fase;
        EXPECT_EQ(TDadosAutorizacaoSiTef::DeJSON(texto), a) << fase;
        // Comparing the text as well as the object catches a key whose order or format changes on
        // rereading even when the two objects compare equal.
        EXPECT_EQ(TDadosAutorizacaoSiTef::DeJSON(texto).ParaJSON(), texto) << fase;
        // The confirmation time is written in the last phase alone. QByteArray is there because
        // fase is a const char*, and a plain == would compare addresses instead of characters.
        EXPECT_EQ(texto.contains(QStringLiteral("\"confirmada_ms\"")), QByteArray(fase) == "CONFIRMADA") << fase;
        EXPECT_TRUE(TDadosAutorizacaoSiTef::ContemAutorizacao(texto));
    }
    // The start, middle and end of the text are pinned literally, so reordering or renaming keys
    // breaks the test. The request is nested as an escaped JSON string, not as an object.
    EXPECT_TRUE(
        identidade.startsWith(QStringLiteral(R"({"origem":"SITEF_AUTORIZACAO","versao":1,"pedido":"{\"origem\":)")))
        << identidade.toStdString();
    EXPECT_TRUE(identidade.contains(QStringLiteral(R"("nsu":"000123","rede":"REDE","finalizacao":"0200",)"
                                                   R"("indice_pagamento":1,"autorizacao":"AUT999","tipo":"C",)")))
        << identidade.toStdString();
    EXPECT_TRUE(identidade.endsWith(QStringLiteral(R"("fase":"AUTORIZADA","token":""})")));

    // Index 0 and an empty finalization code mean "not given": their keys are left out of the
    // text, and reading it back restores 0 and empty. A negative index, by contrast, is refused by
    // Validar.
    TDadosAutorizacaoSiTef semIndice = autorizada;
    semIndice.IndicePagamento = 0;
    semIndice.CodigoFinalizacao.clear();
    const QString texto = semIndice.ParaJSON();
    EXPECT_FALSE(texto.contains(QStringLiteral("indice_pagamento")));
    EXPECT_FALSE(texto.contains(QStringLiteral("\"finalizacao\"")));
    const TDadosAutorizacaoSiTef lida = TDadosAutorizacaoSiTef::DeJSON(texto);
    EXPECT_TRUE(lida.CodigoFinalizacao.isEmpty());
    EXPECT_EQ(lida.IndicePagamento, 0);

    // Recording a failure over the recovery data must not lose the authorization: it is still
    // detected and read from the resulting text, equal to the one before.
    const QString falha = Pagamentos::RegistrarFalhaPagamento(texto, {}, QStringLiteral("erro"));
    EXPECT_TRUE(TDadosAutorizacaoSiTef::ContemAutorizacao(falha));
    EXPECT_EQ(TDadosAutorizacaoSiTef::DeJSON(falha), lida);
    EXPECT_FALSE(TDadosAutorizacaoSiTef::ContemAutorizacao(autorizada.Pedido.ParaJSON()));
    // Detection answers false on malformed text instead of throwing, while DeJSON throws; "[]" is
    // valid JSON but not an object, hence the separate "ilegivel" message.
    EXPECT_FALSE(TDadosAutorizacaoSiTef::ContemAutorizacao(QStringLiteral("{")));
    EXPECT_RECUSA((void)TDadosAutorizacaoSiTef::DeJSON(autorizada.Pedido.ParaJSON()), EVenda,
                  "Versao da autorizacao SiTef nao suportada");
    EXPECT_RECUSA((void)TDadosAutorizacaoSiTef::DeJSON(QStringLiteral("[]")), EVenda, "Autorizacao SiTef ilegivel");
}

class RegistroAutorizacao : public FixtureSiTef {};

TEST_F(RegistroAutorizacao, RegistrarEscreveUmaVez) {
    const TDadosPedidoSiTef pedido = PedidoTeste(Config);
    EXPECT_EQ(Criar(pedido).Estado, TEstadoPagamento::epEmProcessamento);
    const TDadosAutorizacaoSiTef a = AutorizacaoTeste(pedido);
    const TPagamentoVenda registrado = Registro->Registrar(a);
    // Authorized is not yet approved: the payment stays with an unknown result until the
    // confirmation is proved, and the NSU becomes its external identification.
    EXPECT_EQ(registrado.Estado, TEstadoPagamento::epResultadoDesconhecido);
    EXPECT_EQ(registrado.IdentificacaoExterna, QStringLiteral("000123"));
    EXPECT_EQ(registrado.DadosRecuperacao, a.ParaJSON());
    EXPECT_EQ(Comandos(QStringLiteral("SITEF_AUTORIZAR:PG-1")), 1);

    // Repeating the same authorization returns the stored payment and adds no command, so a caller
    // may retry after losing the first reply.
    EXPECT_EQ(Registro->Registrar(a), registrado);
    EXPECT_EQ(Comandos(QStringLiteral("SITEF_AUTORIZAR:")), 1);
    EXPECT_EQ(Registro->Carregar(Venda, QStringLiteral("PG-1")), a);

    // Same payment, another NSU (000999 against the stored 000123): a conflict, never an overwrite
    // of the evidence already kept.
    TDadosAutorizacaoSiTef outra = a;
    outra.NSU = QStringLiteral("000999");
    EXPECT_RECUSA((void)Registro->Registrar(outra), EConflitoVenda,
                  "Autorizacao SiTef ja registrada com outra evidencia");
    EXPECT_RECUSA((void)Registro->Registrar(NaFase(a, "CONFIRMANDO")), EVenda,
                  "Registrar exige autorizacao sem confirmacao iniciada");
}

TEST_F(RegistroAutorizacao, PedidoMudadoNaoRecebeAutorizacao) {
    // A request rendered otherwise than the stored one was changed meanwhile.
    const TDadosPedidoSiTef pedido = PedidoTeste(Config);
    (void)Criar(pedido);
    TDadosPedidoSiTef outraData = pedido;
    // One second of difference in the fiscal date is enough to change the request's text.
    outraData.DataFiscal = outraData.DataFiscal.addSecs(1);
    EXPECT_RECUSA((void)Registro->Registrar(AutorizacaoTeste(outraData)), EConflitoVenda,
                  "Pedido SiTef mudou antes da autorizacao");
    EXPECT_EQ(Comandos(QStringLiteral("SITEF_AUTORIZAR:")), 0);
}

TEST_F(RegistroAutorizacao, PagamentoCriadoNaoRecebeAutorizacao) {
    const TDadosPedidoSiTef pedido = PedidoTeste(Config);
    // Created directly through the sale service, the payment skips what Criar does to bring it to
    // epEmProcessamento, and its state does not accept an authorization.
    Servico()->CriarPagamento(Venda, QStringLiteral("PAG_CRIAR:PG-1"), pedido.CriarPedido().Pagamento);
    EXPECT_RECUSA((void)Registro->Registrar(AutorizacaoTeste(pedido)), EVenda,
                  "Pagamento nao permite registrar autorizacao SiTef");
    EXPECT_RECUSA((void)Registro->Carregar(Venda, QStringLiteral("PG-1")), EVenda,
                  "Versao da autorizacao SiTef nao suportada");
    EXPECT_RECUSA((void)TRegistroAutorizacaoSiTef(nullptr), EArgumentNilException, "Servico");
}

TEST_F(RegistroAutorizacao, ConfirmacaoSoDepoisDasDuasVias) {
    const TDadosAutorizacaoSiTef a = Autorizar(PedidoTeste(Config));
    QString token;
    EXPECT_RECUSA((void)Registro->IniciarConfirmacao(Venda, QStringLiteral("PG-1"), token), EComprovanteSiTef,
                  "As duas vias exigem evidencia persistida de impressao");
    // A registry built without the receipts store cannot check the printing, so it refuses to
    // reserve rather than treating the check as passed.
    TRegistroAutorizacaoSiTef semComprovantes(Servico());
    EXPECT_RECUSA((void)semComprovantes.IniciarConfirmacao(Venda, QStringLiteral("PG-1"), token), EVenda,
                  "Configure a verificacao persistida dos comprovantes SiTef");
    // Both refusals come before anything is written: no reservation command exists and the output
    // token was left untouched.
    EXPECT_EQ(Comandos(QStringLiteral("SITEF_CONFIRMAR:")), 0);
    EXPECT_TRUE(token.isEmpty());
}

// Over a real session: both copies printed, the confirmation sent once
// through CliSiTef and recorded, never a second time.
class ConfirmacaoSiTef : public FixtureSiTef {
protected:
    void SetUp() override {
        FixtureSiTef::SetUp();
        Sessao = SessaoTeste(Config);
        Finalizador = std::make_shared<TFinalizadorSessaoTeste>(*Sessao, Config);
        Confirmacao = std::make_shared<TConfirmarPagamentoSiTef>(Registro, Comprovantes, Finalizador);
    }
    // Declared before the finalizer that is built over it: members are destroyed in reverse order,
    // so the session outlives its user.
    std::unique_ptr<TSiTefComercial> Sessao;
    std::shared_ptr<TFinalizadorSessaoTeste> Finalizador;
    std::shared_ptr<TConfirmarPagamentoSiTef> Confirmacao;
};

TEST_F(ConfirmacaoSiTef, ConfirmaUmaVezDepoisDeImpressas) {
    (void)Autorizar(PedidoTeste(Config));
    EXPECT_EQ(Imprimir(QStringLiteral("PG-1"), ViaClienteSiTef), TSituacaoViaSiTef::vsConfirmada);
    EXPECT_EQ(Imprimir(QStringLiteral("PG-1"), ViaLojaSiTef), TSituacaoViaSiTef::vsConfirmada);
    const QString evidencia = Comprovantes->EvidenciaImpressao(Venda, QStringLiteral("PG-1"), 3);

    EXPECT_TRUE(Confirmacao->Executar(Venda, QStringLiteral("PG-1")));
    // Counted at two levels: once at the finalizer the use case calls, and once at the CliSiTef
    // function the simulator recorded.
    EXPECT_EQ(Finalizador->Chamadas, 1);
    EXPECT_EQ(Ambiente.Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo")).size(), 1);
    const TPagamentoVenda p = Pagamento(QStringLiteral("PG-1"));
    EXPECT_EQ(p.Estado, TEstadoPagamento::epAprovado);
    const TDadosAutorizacaoSiTef confirmada = TDadosAutorizacaoSiTef::DeJSON(p.DadosRecuperacao);
    EXPECT_EQ(confirmada.Fase, QStringLiteral("CONFIRMADA"));
    EXPECT_TRUE(confirmada.ConfirmacaoOriginal.contains(QStringLiteral(R"("origem":"SITEF_CONFIRMACAO")")));
    // The proof embeds the print evidence as JSON string text, tying the confirmation to the
    // copies that were printed.
    EXPECT_TRUE(confirmada.ConfirmacaoOriginal.contains(Vendas::TextoJson(evidencia)))
        << confirmada.ConfirmacaoOriginal.toStdString();
    EXPECT_EQ(Comandos(QStringLiteral("SITEF_CONFIRMAR:")), 1);
    EXPECT_EQ(Comandos(QStringLiteral("SITEF_CNF_RESULTADO:PG-1")), 1);

    // Confirmed: nothing is called or written again.
    EXPECT_TRUE(Confirmacao->Executar(Venda, QStringLiteral("PG-1")));
    EXPECT_EQ(Finalizador->Chamadas, 1);
    QString token;
    EXPECT_FALSE(Registro->IniciarConfirmacao(Venda, QStringLiteral("PG-1"), token));
    // One SITEF_ command for each step: authorize, reserve, result. The second Executar and the
    // refused reservation added none.
    EXPECT_EQ(Comandos(QStringLiteral("SITEF_")), 3);
}

TEST_F(ConfirmacaoSiTef, ReservaAbertaNaoChamaAFinalizacao) {
    (void)Autorizar(PedidoTeste(Config));
    (void)Imprimir(QStringLiteral("PG-1"), ViaClienteSiTef);
    (void)Imprimir(QStringLiteral("PG-1"), ViaLojaSiTef);
    QString token;
    // Reserves without finalizing, the state left by a run that stopped between the two. From the
    // record alone nobody can tell whether the library was already called.
    ASSERT_TRUE(Registro->IniciarConfirmacao(Venda, QStringLiteral("PG-1"), token));
    EXPECT_EQ(token.size(), 36);
    const TPagamentoVenda reservado = Pagamento(QStringLiteral("PG-1"));
    EXPECT_EQ(TDadosAutorizacaoSiTef::DeJSON(reservado.DadosRecuperacao).TokenConfirmacao, token);
    EXPECT_EQ(Comandos(QStringLiteral("SITEF_CONFIRMAR:") + token), 1);

    const int comandos = Comandos(QString());
    QString outro;
    // An open reservation is not handed out twice: the result is false and no token comes back, so
    // a second caller has nothing to confirm with.
    EXPECT_FALSE(Registro->IniciarConfirmacao(Venda, QStringLiteral("PG-1"), outro));
    EXPECT_TRUE(outro.isEmpty());
    // False here, against true for a payment already confirmed: the reservation stays open,
    // CliSiTef is not called and the stored payment does not change.
    EXPECT_FALSE(Confirmacao->Executar(Venda, QStringLiteral("PG-1")));
    EXPECT_EQ(Comandos(QString()), comandos);
    EXPECT_EQ(Finalizador->Chamadas, 0);
    EXPECT_TRUE(Ambiente.Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo")).isEmpty());
    EXPECT_EQ(Pagamento(QStringLiteral("PG-1")), reservado);
}

TEST_F(ConfirmacaoSiTef, ProvaConferidaContraAReserva) {
    (void)Autorizar(PedidoTeste(Config));
    (void)Imprimir(QStringLiteral("PG-1"), ViaClienteSiTef);
    (void)Imprimir(QStringLiteral("PG-1"), ViaLojaSiTef);
    QString token;
    ASSERT_TRUE(Registro->IniciarConfirmacao(Venda, QStringLiteral("PG-1"), token));
    TDadosComprovacaoSiTef prova;
    // Loaded after the reservation so that it carries the token; Confirmar compares it with the
    // stored one.
    prova.Autorizacao = Registro->Carregar(Venda, QStringLiteral("PG-1"));
    prova.FinalizacaoExecutada = true;
    prova.ComprovantesImpressos = true;
    prova.FinalizadaEm = QDateTime(QDate(2026, 3, 20), QTime(10, 20));
    prova.Evidencia = QStringLiteral("{}");
    // Each refusal spoils one field of an otherwise good proof and is repaired before the next, so
    // every message is traced to a single cause.
    prova.EvidenciaImpressao = QStringLiteral("outra");
    EXPECT_RECUSA((void)Registro->Confirmar(Venda, QStringLiteral("PG-1"), prova), EConflitoVenda,
                  "Comprovantes SiTef divergem da evidencia persistida");
    prova.EvidenciaImpressao = Comprovantes->EvidenciaImpressao(Venda, QStringLiteral("PG-1"), 3);
    prova.ComprovantesImpressos = false;
    EXPECT_RECUSA((void)Registro->Confirmar(Venda, QStringLiteral("PG-1"), prova), EVenda,
                  "Confirmacao SiTef exige finalizacao executada e comprovantes impressos");
    prova.ComprovantesImpressos = true;
    TDadosComprovacaoSiTef outraReserva = prova;
    outraReserva.Autorizacao.TokenConfirmacao = Token;
    EXPECT_RECUSA((void)Registro->Confirmar(Venda, QStringLiteral("PG-1"), outraReserva), EConflitoVenda,
                  "Comprovacao SiTef diverge da autorizacao ou reserva");

    const TPagamentoVenda confirmado = Registro->Confirmar(Venda, QStringLiteral("PG-1"), prova);
    EXPECT_EQ(confirmado.Estado, TEstadoPagamento::epAprovado);
    // The same proof again returns the same payment, while a different Evidencia for a confirmed
    // payment is a conflict.
    EXPECT_EQ(Registro->Confirmar(Venda, QStringLiteral("PG-1"), prova), confirmado);
    TDadosComprovacaoSiTef outraProva = prova;
    outraProva.Evidencia = QStringLiteral(R"({"outra":1})");
    EXPECT_RECUSA((void)Registro->Confirmar(Venda, QStringLiteral("PG-1"), outraProva), EConflitoVenda,
                  "Confirmacao SiTef ja possui outra evidencia");
    // A single result command after six calls to Confirmar: neither the four refusals nor the
    // repetition wrote one.
    EXPECT_EQ(Comandos(QStringLiteral("SITEF_CNF_RESULTADO:")), 1);
}

} // namespace
} // namespace Kestro::PDV::TEF::Teste
