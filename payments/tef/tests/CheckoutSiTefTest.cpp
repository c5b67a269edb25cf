// One card payment through SiTef at the checkout, on the sale store, the
// CliSiTef simulator, the receipt store and a loopback receipt printer: the
// order in which the sale's journal, the library and the printer see it,
// the refusals known for certain against the open outcomes, a payment found
// started or authorized, the guards of each step and the confirmation's
// parameters.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "payments/FalhaPagamento.h"
#include "payments/tef/AdaptadoresSiTefKac.h"
#include "payments/tef/CheckoutSiTef.h"
#include "payments/tef/RespostaSiTef.h"
#include "payments/tef/tests/SiTefTeste.h"
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"

namespace Kestro::PDV::TEF::Teste {
namespace {

using Kestro::Teste::CampoCliSiTef;
using Kestro::Teste::TrocaCliSiTef;
using Pagamentos::TPedidoPagamento;
using Pagamentos::TResultadoProcessamentoPagamento;
using Pagamentos::TSituacaoPagamento;
using Vendas::EConflitoVenda;
using Vendas::EProcessamentoPagamento;

QJsonObject CenarioComRoteiros(const QJsonArray& funcoes) { return QJsonObject{{"funcoes", funcoes}}; }

// A dialogue that ends with `final` after a message, with the exchanges given before it.
QJsonObject RoteiroFinal(int final, QJsonArray trocas = {}) {
    trocas.prepend(TrocaCliSiTef(3, 0, QStringLiteral("INSIRA OU PASSE O CARTAO")));
    return QJsonObject{{"funcao", 3}, {"trocas", trocas}, {"final", final}};
}

QString Erro(const TPagamentoVenda& p) {
    return QJsonDocument::fromJson(p.DadosRecuperacao.toUtf8()).object().value(QStringLiteral("erro")).toString();
}

// A text printer that notes each copy on the timeline and may fail a print.
class TImpressoraObservada final : public Impressao::IImpressoraTexto {
public:
    TImpressoraObservada(std::shared_ptr<Impressao::IImpressoraTexto> real, std::function<void(const QString&)> notar)
        : FReal(std::move(real)), FNotar(std::move(notar)) {}
    void Validar(const QString& texto) override { FReal->Validar(texto); }
    void Imprimir(const QString& texto) override {
        FNotar(QStringLiteral("via:") + texto.section(u'\n', 0, 0));
        if (Falhar && Falhar(texto)) throw Impressao::EComprovanteSiTef(QStringLiteral("Impressora sem papel"));
        FReal->Imprimir(texto);
    }
    std::function<bool(const QString&)> Falhar;

private:
    std::shared_ptr<Impressao::IImpressoraTexto> FReal;
    std::function<void(const QString&)> FNotar;
};

class TFinalizadorObservado final : public IFinalizarPagamentoSiTef {
public:
    TFinalizadorObservado(std::shared_ptr<IFinalizarPagamentoSiTef> real, std::function<void(const QString&)> notar)
        : FReal(std::move(real)), FNotar(std::move(notar)) {}
    TResultadoFinalizacaoSiTef Finalizar(const TDadosAutorizacaoSiTef& a) override {
        FNotar(QStringLiteral("finalizar"));
        const TResultadoFinalizacaoSiTef r = FReal->Finalizar(a);
        FNotar({});
        return r;
    }

private:
    std::shared_ptr<IFinalizarPagamentoSiTef> FReal;
    std::function<void(const QString&)> FNotar;
};

// The real authorizer with the timeline noted before and after it.
class TAutorizadorObservado final : public IAutorizadorPagamentoSiTef {
public:
    TAutorizadorObservado(std::shared_ptr<IAutorizadorPagamentoSiTef> real, std::function<void(const QString&)> notar)
        : FReal(std::move(real)), FNotar(std::move(notar)) {}
    TDadosAutorizacaoSiTef Autorizar(const TPedidoPagamento& p) override {
        FNotar({});
        const TDadosAutorizacaoSiTef a = FReal->Autorizar(p);
        FNotar({});
        return a;
    }

private:
    std::shared_ptr<IAutorizadorPagamentoSiTef> FReal;
    std::function<void(const QString&)> FNotar;
};

// An authorizer of the test's own, for the guards around the real one.
class TAutorizadorTeste final : public IAutorizadorPagamentoSiTef {
public:
    std::function<TDadosAutorizacaoSiTef(const TPedidoPagamento&)> Acao;
    TDadosAutorizacaoSiTef Autorizar(const TPedidoPagamento& p) override { return Acao(p); }
};

class CheckoutSiTef : public FixtureSiTef {
protected:
    // The scenario, a session over it, the request bound to its route and the checkout over the real adapters.
    void Iniciar(const QJsonObject& cenario, const char* valor = "100",
                 const QString& documento = QStringLiteral("100000000001")) {
        Ambiente.Cenario(cenario);
        Sessao = SessaoTeste(Config);
        FBaseRegistro = FInicioRegistro = Ambiente.Registro().size();
        Pedido = NovoPedido(valor, QStringLiteral("PG-1"), documento);
        Autorizador = std::make_shared<TAutorizarSiTefKac>(Sessao.get(), Config);
        Finalizador = std::make_shared<TFinalizarSiTefKac>(Sessao.get(), Config);
        Texto = std::make_shared<TImpressoraObservada>(Impressora.Texto, [this](const QString& e) { Notar(e); });
        Checkout = std::make_unique<TCheckoutSiTef>(
            FLoja.Conexao, Servico(),
            std::make_shared<TAutorizadorObservado>(Autorizador, [this](const QString& e) { Notar(e); }),
            std::make_shared<TFinalizadorObservado>(Finalizador, [this](const QString& e) { Notar(e); }), Texto);
    }

    TDadosPedidoSiTef NovoPedido(const char* valor, const QString& pagamento, const QString& documento) {
        TDadosPedidoSiTef novo = PedidoTeste(Config, valor, OperacaoSiTefCredito, pagamento).SemVinculoDeRota();
        novo.Documento = documento;
        return PrepararPedidoSiTefSessao(*Sessao, novo, Config);
    }

    TResultadoProcessamentoPagamento Pagar(const TDadosPedidoSiTef& pedido) {
        return Checkout->Executar(pedido.CriarPedido(), Vendas::Teste::Operador);
    }

    // The timeline: the sale's new commands (by revision) and the library's new calls, then the event.
    void Notar(const QString& evento) {
        {
            BancoDados::TTransacao tx = FLeitura->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
            BancoDados::TResultado r = tx.Consultar(
                QStringLiteral(
                    "select CHAVE from TB_PDV_COMANDO where ID_VENDA = :V and REVISAO > :R order by REVISAO"),
                {{"V", Venda}, {"R", FRevisao}});
            while (r.Proximo()) {
                Linha << r.Texto("CHAVE").section(u':', 0, 0) + u':';
                ++FComandos;
            }
            FRevisao = tx.ConsultarValor(QStringLiteral("select coalesce(max(REVISAO), 0) from TB_PDV_COMANDO "
                                                        "where ID_VENDA = :V"),
                                         {{"V", Venda}})
                           .ComoInteiro();
        }
        const QList<QJsonObject> registro = Ambiente.Registro();
        for (; FInicioRegistro < registro.size(); ++FInicioRegistro) {
            const QString funcao = registro[FInicioRegistro].value(QStringLiteral("funcao")).toString();
            if (funcao == u"IniciaFuncaoSiTefInterativo")
                Linha << funcao;
            else if (funcao == u"FinalizaFuncaoSiTefInterativo")
                Linha << QStringLiteral("%1(%2)").arg(funcao).arg(
                    registro[FInicioRegistro]["argumentos"]["confirma"].toInt());
        }
        if (!evento.isEmpty()) Linha << evento;
    }

    // The library's calls of one function since the session was initialised.
    QList<QJsonObject> Chamadas(const QString& funcao) const {
        const QList<QJsonObject> registro = Ambiente.Registro();
        QList<QJsonObject> r;
        for (qsizetype i = FBaseRegistro; i < registro.size(); ++i)
            if (registro[i].value(QStringLiteral("funcao")).toString() == funcao) r << registro[i];
        return r;
    }

    // A new case of a table: a fresh database and sale, and the simulator and working folder emptied.
    void NovoCaso() {
        Checkout.reset();
        Sessao.reset();
        QFile::remove(Ambiente.ArquivoEstado);
        QFile::remove(Ambiente.ArquivoRegistro);
        QDir(Ambiente.PastaTrabalho).removeRecursively();
        SetUp();
    }

    std::unique_ptr<TSiTefComercial> Sessao;
    TDadosPedidoSiTef Pedido;
    std::shared_ptr<TAutorizarSiTefKac> Autorizador;
    std::shared_ptr<TFinalizarSiTefKac> Finalizador;
    std::shared_ptr<TImpressoraObservada> Texto;
    std::unique_ptr<TCheckoutSiTef> Checkout;
    QStringList Linha;
    int FRevisao = 0;
    int FComandos = 0;
    qsizetype FInicioRegistro = 0;
    qsizetype FBaseRegistro = 0;
};

TEST_F(CheckoutSiTef, OrdemDoJornalDaBibliotecaEDaImpressora) {
    Iniciar(CenarioComRoteiros({RoteiroPagamentoAprovado()}));
    Notar({});
    Linha.clear(); // the sale's own opening
    const TResultadoProcessamentoPagamento r = Pagar(Pedido);
    Notar(QStringLiteral("fim"));

    EXPECT_EQ(Linha, (QStringList{"PAG_CRIAR:", "PAG_INICIAR:", "IniciaFuncaoSiTefInterativo", "SITEF_AUTORIZAR:",
                                  "via:VIA CLIENTE", "via:VIA LOJA", "SITEF_CONFIRMAR:", "finalizar",
                                  "FinalizaFuncaoSiTefInterativo(1)", "SITEF_CNF_RESULTADO:", "fim"}));
    EXPECT_EQ(r.Situacao, TSituacaoPagamento::ppAprovado);
    EXPECT_EQ(r.Pagamento.Estado, TEstadoPagamento::epAprovado);
    EXPECT_EQ(r.Pagamento.IdentificacaoExterna, QStringLiteral("000123"));
    EXPECT_EQ(TDadosAutorizacaoSiTef::DeJSON(r.Pagamento.DadosRecuperacao).Fase, QStringLiteral("CONFIRMADA"));
    // Exactly one confirmation, for this document and payment, with confirm 1.
    const QList<QJsonObject> finalizacoes = Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo"));
    ASSERT_EQ(finalizacoes.size(), 1);
    EXPECT_EQ(finalizacoes[0]["argumentos"]["documento"].toString(), Pedido.Documento);
    EXPECT_EQ(finalizacoes[0]["argumentos"]["parametros"].toString(), QStringLiteral("{NumeroPagamentoCupom=1}"));
    EXPECT_EQ(Ambiente.Transacoes(QStringLiteral("confirmada")).size(), 1);
    // The printer got the customer's copy before the shop's.
    const QByteArray impresso = Impressora.Recebido();
    ASSERT_TRUE(impresso.contains("VIA CLIENTE") && impresso.contains("VIA LOJA")) << impresso.toStdString();
    EXPECT_LT(impresso.indexOf("VIA CLIENTE"), impresso.indexOf("VIA LOJA"));

    // A repeated run meets the approved payment: nothing more happens.
    const TResultadoProcessamentoPagamento de_novo = Pagar(Pedido);
    EXPECT_EQ(de_novo.Situacao, TSituacaoPagamento::ppAprovado);
    EXPECT_EQ(Chamadas(QStringLiteral("IniciaFuncaoSiTefInterativo")).size(), 1);
    EXPECT_EQ(Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo")).size(), 1);
}

TEST_F(CheckoutSiTef, RecusasCertasEResultadosAbertos) {
    const QString aberto = QStringLiteral("SiTef sem autorizacao comprovada; recupere a tentativa existente");
    struct TCaso {
        const char* nome;
        QJsonObject roteiro;
        std::function<void(TSiTefComercial&)> ajustar; // runs at the end of the library's operation
        QString erro;                                  // of the failure record; empty: open outcome
    };
    const TCaso casos[] = {
        {"operador", RoteiroFinal(-2), {}, QStringLiteral("Operador cancelou a tentativa na CliSiTef (codigo -2)")},
        {"pinpad", RoteiroFinal(-6), {}, QStringLiteral("Cliente cancelou a tentativa no pinpad (codigo -6)")},
        {"servidor", RoteiroFinal(-40), {}, QStringLiteral("Servidor SiTef negou a tentativa (codigo -40)")},
        {"autorizador", RoteiroFinal(5), {}, QStringLiteral("CliSiTef recusou a tentativa (codigo 5)")},
        {"sem comunicacao", RoteiroFinal(-5), {}, {}},
        {"10000 entre parenteses",
         RoteiroFinal(5),
         [](TSiTefComercial& s) {
             s.UltimaRespostaTEF().TextoEspecialOperador = QStringLiteral("Negada pelo autorizador (10000)");
         },
         {}},
        {"com NSU", RoteiroFinal(-2, {CampoCliSiTef(134, QStringLiteral("000777"))}), {}, {}},
        {"outra resposta gravada",
         RoteiroFinal(-2),
         [](TSiTefComercial& s) {
             TKacTEFRespCliSiTef outra;
             outra.Conteudo.GravaInformacao(Interno::Campo, Interno::DocumentoVinculado, QStringLiteral("7"));
             outra.Rede = QStringLiteral("OUTRA");
             outra.NSU = QStringLiteral("1");
             s.RespostasTEF().AdicionarRespostaTEF(outra);
         },
         {}},
    };
    bool primeiro = true;
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (!primeiro) NovoCaso();
        primeiro = false;
        Iniciar(CenarioComRoteiros({c.roteiro}));
        if (c.ajustar) Sessao->QuandoFinalizarOperacao = [&](TKacTEFResp&) { c.ajustar(*Sessao); };
        const TResultadoProcessamentoPagamento r = Pagar(Pedido);
        if (c.erro.isEmpty()) {
            EXPECT_EQ(r.Pagamento.Estado, TEstadoPagamento::epResultadoDesconhecido);
            EXPECT_EQ(r.Situacao, TSituacaoPagamento::ppConciliacao);
            EXPECT_EQ(Erro(r.Pagamento), QStringLiteral("EConciliacaoSiTef: ") + aberto);
        } else {
            EXPECT_EQ(r.Pagamento.Estado, TEstadoPagamento::epRecusado);
            EXPECT_EQ(r.Situacao, TSituacaoPagamento::ppRecusado);
            EXPECT_EQ(Erro(r.Pagamento), c.erro);
        }
        // The request stays readable through the failure record; nothing was confirmed or printed.
        EXPECT_EQ(TDadosPedidoSiTef::DeJSON(r.Pagamento.DadosRecuperacao), Pedido);
        EXPECT_EQ(Comandos(QStringLiteral("SITEF_")), 0);
        EXPECT_TRUE(Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo")).isEmpty());
    }
}

TEST_F(CheckoutSiTef, PagamentoJaIniciadoNaoComecaDeNovo) {
    Iniciar(CenarioComRoteiros({RoteiroPagamentoAprovado()}));
    (void)Criar(Pedido); // created and started by an earlier run that stopped
    const TResultadoProcessamentoPagamento r = Pagar(Pedido);
    EXPECT_EQ(r.Situacao, TSituacaoPagamento::ppConciliacao);
    EXPECT_EQ(r.Pagamento.Estado, TEstadoPagamento::epEmProcessamento);
    EXPECT_TRUE(Chamadas(QStringLiteral("IniciaFuncaoSiTefInterativo")).isEmpty());
    EXPECT_EQ(Comandos(QStringLiteral("PAG_INICIAR:")), 1);
}

TEST_F(CheckoutSiTef, ImpressaoNaoConfirmadaParaAntesDaConfirmacaoQueVemDepois) {
    Iniciar(CenarioComRoteiros({RoteiroPagamentoAprovado()}));
    // The shop's copy fails at the printer: the run stops, authorized and unconfirmed.
    Texto->Falhar = [](const QString& t) { return t.startsWith(QStringLiteral("VIA LOJA")); };
    EXPECT_THROW((void)Pagar(Pedido), Impressao::EComprovanteSiTef);
    TPagamentoVenda p = Pagamento(Pedido.Pagamento);
    EXPECT_EQ(p.Estado, TEstadoPagamento::epResultadoDesconhecido);
    EXPECT_EQ(TDadosAutorizacaoSiTef::DeJSON(p.DadosRecuperacao).Fase, QStringLiteral("AUTORIZADA"));
    // Run again: the uncertain copy answers vsIncerta and nothing is confirmed.
    Texto->Falhar = nullptr;
    const TResultadoProcessamentoPagamento incerta = Pagar(Pedido);
    EXPECT_EQ(incerta.Situacao, TSituacaoPagamento::ppConciliacao);
    EXPECT_EQ(Comandos(QStringLiteral("SITEF_CONFIRMAR:")), 0);
    EXPECT_TRUE(Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo")).isEmpty());

    // The operator reprints it; the next run only confirms, with no new payment call.
    EXPECT_EQ(Imprimir(Pedido.Pagamento, ViaLojaSiTef, true), TSituacaoViaSiTef::vsConfirmada);
    const TResultadoProcessamentoPagamento r = Pagar(Pedido);
    EXPECT_EQ(r.Situacao, TSituacaoPagamento::ppAprovado);
    EXPECT_EQ(Chamadas(QStringLiteral("IniciaFuncaoSiTefInterativo")).size(), 1);
    EXPECT_EQ(Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo")).size(), 1);
}

TEST_F(CheckoutSiTef, GuardasDoCheckoutEDoGateway) {
    Iniciar(CenarioComRoteiros({RoteiroPagamentoAprovado()}));
    const TPedidoPagamento pedido = Pedido.CriarPedido();
    auto autorizador = std::make_shared<TAutorizadorTeste>();
    bool emTransacao = false;
    TDependenciasCheckoutSiTef d;
    d.EmTransacao = [&] { return emTransacao; };
    d.Agenda = Comprovantes;
    d.Verificador = Comprovantes;
    d.Comprovantes = Comprovantes;
    d.Servico = Servico();
    d.Autorizador = autorizador;
    d.Finalizador = Finalizador;
    d.Impressora = Impressora.Texto;
    EXPECT_RECUSA(TProcessarCheckoutSiTef({}), EArgumentNilException, "Dependencias do checkout SiTef");
    TProcessarCheckoutSiTef checkout(d);

    emTransacao = true;
    EXPECT_RECUSA((void)checkout.Executar(pedido, 7), EInvalidOpException, "Checkout SiTef exige transacoes proprias");
    emTransacao = false;
    EXPECT_RECUSA((void)checkout.Executar(pedido, 0), EArgumentException, "Identifique o operador");
    EXPECT_EQ(Comandos(QString()), 3); // the sale's opening only

    // Re-entered from inside the authorization: the checkout and the gateway refuse, the run goes on.
    TGatewayAutorizacaoSiTef gateway(Servico(), autorizador);
    int dentro = 0;
    autorizador->Acao = [&](const TPedidoPagamento& p) -> TDadosAutorizacaoSiTef {
        ++dentro;
        EXPECT_RECUSA((void)checkout.Executar(p, 7), EInvalidOpException, "Checkout SiTef em andamento");
        throw ERecusaSiTef(QStringLiteral("Operador cancelou a tentativa na CliSiTef (codigo -2)"));
    };
    const TResultadoProcessamentoPagamento r = checkout.Executar(pedido, 7);
    EXPECT_EQ(dentro, 1);
    EXPECT_EQ(r.Pagamento.Estado, TEstadoPagamento::epRecusado);

    // The gateway: only a payment started by the processor, with the request it stores.
    TDadosPedidoSiTef segundo = NovoPedido("10", QStringLiteral("PG-2"), QStringLiteral("100000000002"));
    const TPedidoPagamento criado = segundo.CriarPedido();
    Servico()->CriarPagamento(Venda, QStringLiteral("PAG_CRIAR:PG-2"), criado.Pagamento);
    autorizador->Acao = [](const TPedidoPagamento&) -> TDadosAutorizacaoSiTef {
        ADD_FAILURE() << "autorizado sem guarda";
        return {};
    };
    EXPECT_RECUSA((void)gateway.Executar(criado), EProcessamentoPagamento,
                  "SiTef exige inicio persistido pelo processador de pagamentos");
    Servico()->IniciarProcessamentoPagamento(Venda, QStringLiteral("PAG_INICIAR:PG-2"), QStringLiteral("PG-2"));
    autorizador->Acao = [&](const TPedidoPagamento& q) -> TDadosAutorizacaoSiTef {
        EXPECT_RECUSA((void)gateway.Executar(q), EProcessamentoPagamento, "Autorizacao SiTef ja esta em andamento");
        throw ERecusaSiTef(QStringLiteral("Cliente cancelou a tentativa no pinpad (codigo -6)"));
    };
    const Pagamentos::TResultadoGatewayPagamento recusa = gateway.Executar(criado);
    EXPECT_EQ(recusa.Estado, TEstadoPagamento::epRecusado);
    EXPECT_TRUE(recusa.Externo.isEmpty());
    EXPECT_EQ(Pagamentos::ExtrairPedidoOriginal(recusa.Recuperacao), criado.Pagamento.DadosRecuperacao);
    TDadosPedidoSiTef mudado = segundo;
    mudado.DataFiscal = mudado.DataFiscal.addSecs(1);
    TPedidoPagamento outroContexto = criado;
    outroContexto.Pagamento.DadosRecuperacao = mudado.ParaJSON();
    EXPECT_RECUSA((void)gateway.Executar(outroContexto), EConflitoVenda, "Contexto SiTef mudou antes da autorizacao");

    // An authorization of another request is not recorded.
    autorizador->Acao = [&](const TPedidoPagamento&) { return AutorizacaoTeste(mudado); };
    EXPECT_RECUSA((void)gateway.Executar(criado), EConflitoVenda, "Autorizacao SiTef nao pertence ao pedido executado");
    EXPECT_EQ(Comandos(QStringLiteral("SITEF_AUTORIZAR:")), 0);
}

TEST_F(CheckoutSiTef, GuardasDoAutorizador) {
    Iniciar(CenarioComRoteiros({RoteiroPagamentoAprovado()}));
    const TPagamentoVenda iniciado = Criar(Pedido);
    const TPedidoPagamento pedido{Venda, iniciado};
    // Without the operator's events, or with the session reserved elsewhere, the library is never called.
    const auto campo = Sessao->QuandoPerguntarCampo;
    Sessao->QuandoPerguntarCampo = nullptr;
    EXPECT_RECUSA((void)Autorizador->Autorizar(pedido), EConciliacaoSiTef, "Interacao SiTef nao configurada");
    Sessao->QuandoPerguntarCampo = campo;
    {
        const TReservaSessaoSiTef outra(*Sessao, Config);
        EXPECT_RECUSA((void)Autorizador->Autorizar(pedido), EConciliacaoSiTef,
                      "Sessao SiTef reservada por outra operacao");
    }
    EXPECT_TRUE(Chamadas(QStringLiteral("IniciaFuncaoSiTefInterativo")).isEmpty());
    // A second authorization from inside the dialogue of the first.
    int mensagens = 0;
    Sessao->QuandoExibirMensagem = [&](const QString&, TKacTEFAPITela, int) {
        if (++mensagens == 1)
            EXPECT_RECUSA((void)Autorizador->Autorizar(pedido), EConciliacaoSiTef, "Sessao SiTef ocupada");
    };
    const TDadosAutorizacaoSiTef a = Autorizador->Autorizar(pedido);
    EXPECT_EQ(a.NSU, QStringLiteral("000123"));
    EXPECT_EQ(a.Pedido, Pedido);
    // Another request took the component's identifier meanwhile.
    (void)NovoPedido("10", QStringLiteral("PG-4"), QStringLiteral("100000000004"));
    EXPECT_RECUSA((void)Autorizador->Autorizar(pedido), EConciliacaoSiTef,
                  "Identificador ativo do SDK diverge do pedido persistido");
    EXPECT_EQ(Chamadas(QStringLiteral("IniciaFuncaoSiTefInterativo")).size(), 1);
    EXPECT_RECUSA(TAutorizarSiTefKac(nullptr, Config), EArgumentNilException, "API");
}

// A host NSU repeats (another day, another host): the second sale's approval
// carries the first one's network, NSU and modality and is still an attempt
// of its own, stored, confirmed and marked under its own document; the first
// sale's file stays as it was.
TEST_F(CheckoutSiTef, MesmoNSUNaSegundaVendaConfirmaSobOProprioDocumento) {
    Iniciar(CenarioComRoteiros({RoteiroPagamentoAprovado(), RoteiroPagamentoAprovado()}), "40");
    const TResultadoProcessamentoPagamento primeira = Pagar(Pedido);
    ASSERT_EQ(primeira.Situacao, TSituacaoPagamento::ppAprovado);
    SincronizarBackupConfirmadoSiTef(primeira.Pagamento, Sessao.get(), Config,
                                     [](const QString& l) { ADD_FAILURE() << l.toStdString(); });
    const auto bytes = [](const QString& arquivo) {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString primeiro = Ambiente.PastaTrabalho + QStringLiteral("/Kac_000.tef");
    const QByteArray antes = bytes(primeiro);
    ASSERT_TRUE(antes.contains("899-102 = 100000000001") && antes.contains("899-001 = S")) << antes.toStdString();

    const TDadosPedidoSiTef segundo = NovoPedido("40", QStringLiteral("PG-2"), QStringLiteral("100000000002"));
    const TResultadoProcessamentoPagamento r = Pagar(segundo);
    EXPECT_EQ(r.Situacao, TSituacaoPagamento::ppAprovado) << Erro(r.Pagamento).toStdString();
    EXPECT_EQ(r.Pagamento.IdentificacaoExterna, QStringLiteral("000123"));
    SincronizarBackupConfirmadoSiTef(r.Pagamento, Sessao.get(), Config,
                                     [](const QString& l) { ADD_FAILURE() << l.toStdString(); });
    const QList<QJsonObject> finalizacoes = Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo"));
    ASSERT_EQ(finalizacoes.size(), 2);
    EXPECT_EQ(finalizacoes[1]["argumentos"]["documento"].toString(), segundo.Documento);
    EXPECT_EQ(finalizacoes[1]["argumentos"]["confirma"].toInt(), 1);
    EXPECT_EQ(Ambiente.Transacoes(QStringLiteral("confirmada")).size(), 2);
    EXPECT_TRUE(Ambiente.Transacoes(QStringLiteral("desfeita")).isEmpty());

    EXPECT_EQ(bytes(primeiro), antes);
    TKacTEFRespCliSiTef proprio;
    proprio.LeArquivo(Ambiente.PastaTrabalho + QStringLiteral("/Kac_001.tef"));
    EXPECT_EQ(proprio.DocumentoVinculado, segundo.Documento);
    EXPECT_EQ(proprio.NSU, QStringLiteral("000123"));
    EXPECT_TRUE(proprio.CNFEnviado());
    EXPECT_EQ(QDir(Ambiente.PastaTrabalho).entryList({QStringLiteral("Kac_*.tef")}, QDir::Files).size(), 2);
}

TEST_F(CheckoutSiTef, FinalizacaoUmaVezPorToken) {
    // Index 2 confirms only that payment of the document; 0 the whole document.
    TDadosAutorizacaoSiTef a = AutorizacaoTeste(PedidoTeste(Config));
    a.Fase = QString::fromLatin1(FaseConfirmando);
    a.TokenConfirmacao = Token;
    a.IndicePagamento = 2;
    EXPECT_EQ(TFinalizarSiTefKac::Parametros(a), QStringLiteral("{NumeroPagamentoCupom=2}"));
    a.IndicePagamento = 0;
    EXPECT_EQ(TFinalizarSiTefKac::Parametros(a), QString());
    a.Fase = QString::fromLatin1(FaseAutorizada);
    a.TokenConfirmacao.clear();
    EXPECT_RECUSA((void)TFinalizarSiTefKac::Parametros(a), EConciliacaoSiTef, "Finalizacao exige reserva persistida");

    // A real authorization stopped after its copies: the finaliser sends it once.
    Iniciar(CenarioComRoteiros({RoteiroPagamentoAprovado()}));
    Texto->Falhar = [](const QString& t) { return t.startsWith(QStringLiteral("VIA LOJA")); };
    EXPECT_THROW((void)Pagar(Pedido), Impressao::EComprovanteSiTef);
    TDadosAutorizacaoSiTef autorizada = Registro->Carregar(Venda, Pedido.Pagamento);
    autorizada.Fase = QString::fromLatin1(FaseConfirmando);
    autorizada.TokenConfirmacao = Token;
    TDadosAutorizacaoSiTef outroIndice = autorizada;
    outroIndice.IndicePagamento = 2;
    EXPECT_RECUSA((void)Finalizador->Finalizar(outroIndice), EConciliacaoSiTef,
                  "Recupere a resposta unica do pagamento antes de finalizar");
    TDadosAutorizacaoSiTef outraEvidencia = autorizada;
    outraEvidencia.CodigoAutorizacao = QStringLiteral("AUT000");
    EXPECT_RECUSA((void)Finalizador->Finalizar(outraEvidencia), EConciliacaoSiTef,
                  "Resposta do SDK diverge da autorizacao persistida");
    EXPECT_TRUE(Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo")).isEmpty());

    const TResultadoFinalizacaoSiTef f = Finalizador->Finalizar(autorizada);
    EXPECT_TRUE(f.Executada);
    EXPECT_EQ(
        f.Evidencia,
        QStringLiteral(R"({"origem":"KAC_SITEF_FINALIZACAO_INDIVIDUAL","token":"0F8FAD5B-D9CB-469F-A165-70867728950E",)"
                       R"("documento":"100000000001","data":"%1","hora":"%2",)"
                       R"("parametros":"{NumeroPagamentoCupom=1}","retorno":"VOID_SEM_EXCECAO"})")
            .arg(Pedido.DataFiscal.toString(QStringLiteral("yyyyMMdd")),
                 Pedido.DataFiscal.toString(QStringLiteral("HHmmss"))));
    EXPECT_RECUSA((void)Finalizador->Finalizar(autorizada), EConciliacaoSiTef,
                  "Finalizacao ja iniciada; recupere resultado persistido");
    const QList<QJsonObject> finalizacoes = Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo"));
    ASSERT_EQ(finalizacoes.size(), 1);
    EXPECT_EQ(finalizacoes[0]["argumentos"]["confirma"].toInt(), 1);
    // Another token still needs the session free.
    {
        const TReservaSessaoSiTef outra(*Sessao, Config);
        autorizada.TokenConfirmacao = QStringLiteral("1F8FAD5B-D9CB-469F-A165-70867728950E");
        EXPECT_RECUSA((void)Finalizador->Finalizar(autorizada), EConciliacaoSiTef,
                      "Sessao SiTef reservada por outra operacao");
    }
}

} // namespace
} // namespace Kestro::PDV::TEF::Teste
