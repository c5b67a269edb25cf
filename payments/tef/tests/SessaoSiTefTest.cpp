// The one SiTef session over the CliSiTef simulator: how it is built and
// checked, its reservation, its initialisation (the local demonstration
// route included), a pending transaction at start-up and the binding of a
// new request to it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include "payments/tef/CliSiTef.h"
#include "payments/tef/tests/SiTefTeste.h"

namespace Kestro::PDV::TEF::Teste {
namespace {

using Kestro::Teste::MensagemDaFalha;

class SessaoSiTef : public ::testing::Test {
protected:
    TAmbienteCliSiTef Ambiente;
    // Members are initialised in the order of their declaration. Config uses the folders of
    // Ambiente and must stay below it.
    TConfiguracaoSessaoSiTef Config = ConfiguracaoTeste(Ambiente.PastaBiblioteca, Ambiente.PastaTrabalho);
};

// A session is accepted only when it was created from the configuration given with it. The test
// alters one or the other and expects the check to notice.
TEST_F(SessaoSiTef, CriadaPelaConfiguracaoEConferida) {
    const std::unique_ptr<TSiTefComercial> s = CriarSessaoSiTef(Config);
    EXPECT_EQ(s->AssinaturaRota(), Config.Assinatura());
    EXPECT_EQ(s->Modelo(), TKacTEFAPITipo::tefApiCliSiTEF);
    // Both must stay off. A session that confirmed by itself, or dropped its responses at a new
    // identifier, could settle or lose a payment outside the stored record. The table below shows
    // that switching either on is refused.
    EXPECT_FALSE(s->ConfirmarTransacaoAutomaticamente);
    EXPECT_FALSE(s->LimparRespostasQuandoNovoIdentificador());
    EXPECT_EQ(s->PathDLL(), Config.DiretorioDLL);
    EXPECT_NO_THROW(ConferirSessaoSiTef(s.get(), Config));
    EXPECT_RECUSA(ConferirSessaoSiTef(nullptr, Config), EArgumentNilException, "API");
    // A plain component is refused for its type, with a message of its own, before its settings
    // matter.
    TKacTEFAPI outra;
    EXPECT_RECUSA(ConferirSessaoSiTef(&outra, Config), EConciliacaoSiTef,
                  "Sessao SiTef nao foi criada pela configuracao comercial");

    // Each row changes either the session or the configuration compared with it, since a
    // divergence can come from both sides. The name appears in the message of a failing row.
    const std::vector<std::pair<const char*, std::function<void(TSiTefComercial&, TConfiguracaoSessaoSiTef&)>>>
        mudancas = {
            {"confirmacao automatica", [](auto& x, auto&) { x.ConfirmarTransacaoAutomaticamente = true; }},
            {"limpa respostas", [](auto& x, auto&) { x.SetLimparRespostasQuandoNovoIdentificador(true); }},
            {"trata na partida",
             [](auto& x, auto&) {
                 x.SetTratamentoTransacaoInicializacao(
                     TKacTEFTratamentoTransacaoInicializacao::tefopiProcessarPendentes);
             }},
            {"sem respostas gravadas", [](auto& x, auto&) { x.SetGravarRespostas(false); }},
            {"outra porta", [](auto& x, auto&) { x.DadosTerminal.PortaPinPad = QStringLiteral("2"); }},
            {"outro servidor", [](auto&, auto& c) { c.Servidor = QStringLiteral("10.1.1.1"); }},
        };
    // Session and configuration are new for each row, so a change does not carry over into the
    // next.
    for (const auto& [nome, mudar] : mudancas) {
        const std::unique_ptr<TSiTefComercial> x = CriarSessaoSiTef(Config);
        TConfiguracaoSessaoSiTef c = Config;
        mudar(*x, c);
        EXPECT_EQ(MensagemDaFalha([&] { ConferirSessaoSiTef(x.get(), c); }),
                  QStringLiteral("Sessao atual diverge da configuracao original"))
            << nome;
        // Reserving runs the same check, so a session that diverges cannot be taken for an
        // operation.
        EXPECT_EQ(MensagemDaFalha([&] { (void)ReservarSessaoSiTef(x.get(), c); }),
                  QStringLiteral("Sessao atual diverge da configuracao original"))
            << nome;
    }
    // The operator and the names stay out of the route.
    TConfiguracaoSessaoSiTef operador = Config;
    operador.Operador = QStringLiteral("12");
    EXPECT_NO_THROW(ConferirSessaoSiTef(s.get(), operador));
}

// The token says who holds the session, and zero means that it is free. A reservation can be given
// back only with its own token.
TEST_F(SessaoSiTef, UmaReservaPorVez) {
    const std::unique_ptr<TSiTefComercial> s = CriarSessaoSiTef(Config);
    const int primeira = ReservarSessaoSiTef(s.get(), Config);
    EXPECT_GT(primeira, 0);
    // Refused even for the same session and configuration: the reservation does not nest, so code
    // that already holds one must not ask again.
    EXPECT_RECUSA((void)ReservarSessaoSiTef(s.get(), Config), EConciliacaoSiTef,
                  "Sessao SiTef reservada por outra operacao");
    EXPECT_EQ(s->Reserva(), primeira);
    // A wrong token leaves the reservation as it was, so one operation cannot free the session
    // under another.
    EXPECT_RECUSA(LiberarReservaSiTef(s.get(), primeira + 7), EConciliacaoSiTef,
                  "Reserva SiTef nao pertence a esta operacao");
    EXPECT_EQ(s->Reserva(), primeira);
    EXPECT_RECUSA(LiberarReservaSiTef(s.get(), 0), EConciliacaoSiTef, "Reserva SiTef invalida");
    // The number is valid but the component is not a commercial session, so it is treated like an
    // invalid token.
    TKacTEFAPI outra;
    EXPECT_RECUSA(LiberarReservaSiTef(&outra, primeira), EConciliacaoSiTef, "Reserva SiTef invalida");
    LiberarReservaSiTef(s.get(), primeira);
    EXPECT_EQ(s->Reserva(), 0);
    {
        const TReservaSessaoSiTef escopo(*s, Config);
        // Tokens grow and are not reused after a release. A late release with an old token
        // therefore cannot hit the reservation of a newer operation.
        EXPECT_GT(escopo.Token(), primeira);
        EXPECT_EQ(s->Reserva(), escopo.Token());
    }
    EXPECT_EQ(s->Reserva(), 0);
}

TEST_F(SessaoSiTef, InicializacaoExigeAInteracao) {
    const std::unique_ptr<TSiTefComercial> s = CriarSessaoSiTef(Config);
    // CriarSessaoSiTef leaves the interaction handlers unset. Initialising stops there, before the
    // library is called.
    EXPECT_RECUSA(InicializarSessaoSiTef(*s, Config, {}), EConciliacaoSiTef,
                  "Configure a interacao SiTef antes de inicializar a DLL");
    EXPECT_EQ(s->Reserva(), 0) << "a reserva volta tambem na falha";
    EXPECT_FALSE(s->Inicializado());
    const std::unique_ptr<TSiTefComercial> pronta = SessaoTeste(Config);
    EXPECT_TRUE(pronta->Inicializado());
    EXPECT_EQ(pronta->Reserva(), 0);
    EXPECT_NO_THROW(InicializarSessaoSiTef(*pronta, Config, {})); // once is enough
    // One call in the whole test: the refused attempt never reached the library, and the repeated
    // initialisation did not configure it again.
    EXPECT_EQ(Ambiente.Chamadas(QStringLiteral("ConfiguraIntSiTefInterativoEx")).size(), 1);

    // The handler of the component's own pending event sends to the recovery.
    TKacTEFResp resposta;
    EXPECT_RECUSA(pronta->QuandoDetectarTransacaoPendente(resposta, QStringLiteral("NSU 1")), EConciliacaoSiTef,
                  "Recupere a tentativa SiTef persistida: NSU 1");
}

TEST_F(SessaoSiTef, PendenciaNaPartidaNaoEResolvidaSozinha) {
    // Set before the session exists because the pending transaction is picked up while the session
    // is being initialised.
    Ambiente.Cenario(QJsonObject{{QStringLiteral("pendentes_iniciais"),
                                  QJsonArray{QJsonObject{{QStringLiteral("documento"), QStringLiteral("100000000001")},
                                                         {QStringLiteral("data"), QStringLiteral("20260320")},
                                                         {QStringLiteral("hora"), QStringLiteral("101530")},
                                                         {QStringLiteral("valor"), 10000},
                                                         {QStringLiteral("indice"), 1},
                                                         {QStringLiteral("funcao"), 3},
                                                         {QStringLiteral("nsu"), QStringLiteral("000123")}}}}});
    const std::unique_ptr<TSiTefComercial> s = SessaoTeste(Config);
    // The pending transaction of the library appears as a response that still asks for
    // confirmation. It is reported and nothing more.
    ASSERT_EQ(s->RespostasTEF().Count(), 1);
    EXPECT_TRUE(s->RespostasTEF().Items(0).Confirmar);
    const QString mensagem = MensagemDaFalha([&] { s->VerificarTransacoesPendentes(); });
    // Only the start is compared, since details of the pending transaction follow it.
    EXPECT_TRUE(mensagem.startsWith(QStringLiteral("Pendencia SiTef exige conciliacao do pagamento persistido: ")))
        << mensagem.toStdString();
    EXPECT_THROW(s->ProcessarTransacaoPendente(QStringLiteral("x")), EConciliacaoSiTef);
    // Finalising is how the library is told to confirm or to undo. No such call means that neither
    // was decided without the stored payment.
    EXPECT_TRUE(Ambiente.Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo")).isEmpty());
    // The library still counts it as pending.
    auto& cliSiTef = static_cast<TKacTEFAPIClassCliSiTef&>(s->TEF());
    // Asks with the date and document of the scenario above, 20 March 2026 and 100000000001. The
    // cast relies on the session having the CliSiTef model.
    EXPECT_EQ(cliSiTef.TEFCliSiTefAPI().ObtemQuantidadeTransacoesPendentes(QDate(2026, 3, 20), "100000000001"), 1);
}

TEST_F(SessaoSiTef, PedidoNovoLigadoARotaEAoIdentificador) {
    const std::unique_ptr<TSiTefComercial> s = CriarSessaoSiTef(Config);
    const TDadosPedidoSiTef novo = PedidoTeste(Config).SemVinculoDeRota();
    // The reservation is taken and given back within the call, as the next line shows. The caller
    // can therefore make one of its own for the payment.
    const TDadosPedidoSiTef preparado = PrepararPedidoSiTefReservado(*s, novo, Config);
    EXPECT_EQ(s->Reserva(), 0);
    EXPECT_EQ(preparado.AssinaturaRota, Config.Assinatura());
    EXPECT_EQ(preparado.CNPJEstabelecimento, Config.CNPJ);
    EXPECT_EQ(preparado.AmbienteSiTef, QStringLiteral("HOMOLOGACAO"));
    // Document and fiscal date come from the same identifier of the session. They have to be
    // stored as a pair, because the check before the payment compares both.
    EXPECT_EQ(s->RespostasTEF().IdentificadorTransacao(), preparado.Documento);
    EXPECT_EQ(preparado.DataFiscal, s->RespostasTEF().DataHoraIdentificador());
    EXPECT_NO_THROW(ConferirIdentificadorSiTef(*s, preparado, Config));
    EXPECT_TRUE(preparado.ParaJSON().contains(QStringLiteral(R"("versao":2)")));

    // A request that is already bound cannot be prepared a second time, which would give a stored
    // attempt another document.
    EXPECT_RECUSA((void)PrepararPedidoSiTefSessao(*s, preparado, Config), EConciliacaoSiTef,
                  "Preparar exige pedido novo e sessao comercial sem operacao ativa");
    TDadosPedidoSiTef outraHora = preparado;
    // The document still matches and only the moment is two seconds earlier. That is enough to
    // refuse.
    outraHora.DataFiscal = preparado.DataFiscal.addSecs(-2);
    EXPECT_RECUSA(ConferirIdentificadorSiTef(*s, outraHora, Config), EConciliacaoSiTef,
                  "Identificador ativo do SDK diverge do pedido persistido");
    // Here the session has moved on to another document while the request kept its own.
    s->RespostasTEF().SetIdentificadorTransacao(QStringLiteral("100000000002"));
    EXPECT_RECUSA(ConferirIdentificadorSiTef(*s, preparado, Config), EConciliacaoSiTef,
                  "Identificador ativo do SDK diverge do pedido persistido");
    // The identifier still diverges from the step before, yet the message speaks of the
    // configuration. The route is checked first.
    TConfiguracaoSessaoSiTef outraLoja = Config;
    outraLoja.Loja = QStringLiteral("00000002");
    EXPECT_RECUSA(ConferirIdentificadorSiTef(*s, preparado, outraLoja), EConciliacaoSiTef,
                  "Sessao atual diverge da configuracao original");
}

TEST_F(SessaoSiTef, RegistroNaoGuardaDadosDigitados) {
    const std::unique_ptr<TSiTefComercial> s = CriarSessaoSiTef(Config);
    TKacTEFResp& ultima = s->UltimaRespostaTEF();
    // Numbers made up for the test stand in for what a customer types. Fields 512 and 514 must not
    // survive the next log line, whereas 134, the NSU, is needed later and stays.
    ultima.Conteudo.GravaInformacao(512, 0, QStringLiteral("4111111111111111"));
    ultima.Conteudo.GravaInformacao(514, 0, QStringLiteral("123"));
    ultima.Conteudo.GravaInformacao(134, 0, QStringLiteral("000123"));
    // The text logged does not matter. Removing the typed fields from the last response is a side
    // effect of writing any line.
    s->GravarLog(QStringLiteral("qualquer linha"));
    EXPECT_FALSE(ultima.Conteudo.Contem(512));
    EXPECT_FALSE(ultima.Conteudo.Contem(514));
    EXPECT_TRUE(ultima.Conteudo.Contem(134));
}

// The local validation mode accepts only the local demonstration route.
class SessaoSiTefValidacao : public ::testing::Test {
protected:
    // Builds one root that holds the executable path, the library folder and the working folder,
    // because the local mode demands that the database lie inside the folder of the isolated
    // executable. Each test gets a new root.
    void SetUp() override {
        const QString raiz = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("sitef-validacao")) +
                             QStringLiteral("/.codex-build/validation");
        Validacao.Ativa = true;
        Validacao.Executavel = raiz + QStringLiteral("/Kestro_VevUvu");
        const QString biblioteca = Kestro::Teste::PrepararPastaCliSiTef(raiz + QStringLiteral("/sitef"));
        const QString trabalho = raiz + QStringLiteral("/TEF/COMERCIAL");
        QDir().mkpath(trabalho);
        // An empty database file in each folder is enough for this check.
        for (const QString& pasta : {biblioteca, trabalho}) {
            QFile f(pasta + QStringLiteral("/contexto.fdb"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        Demo = ConfiguracaoTeste(biblioteca, trabalho);
        Demo.Loja = QStringLiteral("00000000");
        // The variable belongs to the whole process. TearDown removes it, also after a fatal
        // failure in SetUp, so that later tests do not run with the demonstration allowed.
        qputenv("PDV_VALIDACAO_SITEF_DEMO", "1");
    }
    void TearDown() override { qunsetenv("PDV_VALIDACAO_SITEF_DEMO"); }
    // Truncate replaces the earlier content whole, so nothing of a longer file stays at the end.
    void Ini(const QByteArray& texto) {
        QFile f(Demo.DiretorioDLL + QStringLiteral("/CliSiTef.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }
    // Gives an empty text on success and otherwise the message of the refusal. A call that neither
    // fails nor initialises gets a text of its own, so that it cannot pass for success.
    QString Inicializar(const TConfiguracaoSessaoSiTef& c) {
        const std::unique_ptr<TSiTefComercial> s = CriarSessaoSiTef(c);
        // The three handlers do nothing useful but must be set, since without them the
        // initialisation is refused before the local route is looked at.
        s->QuandoExibirMensagem = [](const QString&, TKacTEFAPITela, int) {};
        s->QuandoPerguntarMenu = [](const QString&, const QStringList&, int& item) { item = 0; };
        s->QuandoPerguntarCampo = [](const TKacTEFAPIDefinicaoCampo&, QString&, bool&, bool&) {};
        const QString falha = MensagemDaFalha([&] { InicializarSessaoSiTef(*s, c, Validacao); });
        if (falha.isEmpty() && !s->Inicializado()) return QStringLiteral("nao inicializada");
        return falha;
    }

    TAmbienteCliSiTef Ambiente; // the scenario and its call log
    TValidacaoLocalSiTef Validacao;
    TConfiguracaoSessaoSiTef Demo;
};

TEST_F(SessaoSiTefValidacao, SoARotaDeDemonstracao) {
    const char* externo = "SiTef externo desativado na validacao local";
    const char* ini = "CliSiTef.ini invalido para o SitDemo local";
    struct TCaso {
        const char* Nome;
        std::function<void(TConfiguracaoSessaoSiTef&)> Mudar;
        QByteArray Ini; // empty: no file
        const char* Mensagem;
    };
    // An empty message means that the row must initialise. The file is accepted when its pinpad
    // port agrees with the configuration: Porta=7 passes with PortaPinPad 7 and is refused when
    // the configuration has another. Both line endings are tried, and a last line without one. A
    // server entry in the file is refused, as it would lead away from the demonstration.
    const TCaso casos[] = {
        {"demonstracao", [](auto&) {}, {}, ""},
        {"outro servidor", [](auto& c) { c.Servidor = QStringLiteral("10.0.0.1"); }, {}, externo},
        {"outra loja", [](auto& c) { c.Loja = QStringLiteral("00000001"); }, {}, externo},
        {"producao", [](auto& c) { c.Ambiente = TKacTEFAPIAmbiente::ambProducao; }, {}, externo},
        {"parametros", [](auto& c) { c.Parametros = QStringLiteral("TipoComunicacaoExterna=TLS"); }, {}, externo},
        {"pinpad nenhum", [](auto& c) { c.Parametros = QStringLiteral("PortaPinPad=NENHUM"); }, {}, ""},
        {"ini sem pinpad", [](auto&) {}, "[PinPadCompartilhado]\r\nPorta=NENHUM\r\n", ""},
        {"ini com transacoes", [](auto&) {},
         "[PinPadCompartilhado]\nPorta=NENHUM\n\n[Geral]\nTransacoesAdicionaisHabilitadas=29\n", ""},
        {"ini porta 7", [](auto& c) { c.PortaPinPad = QStringLiteral("7"); }, "[PinPadCompartilhado]\nPorta=7", ""},
        {"ini porta 7 com outra porta", [](auto&) {}, "[PinPadCompartilhado]\nPorta=7", ini},
        {"ini de servidor", [](auto&) {}, "[Geral]\nServidor=sitef.exemplo.com.br", ini},
        {"banco fora da pasta isolada",
         [](auto& c) { c.DiretorioTrabalho = QStringLiteral("/tmp"); },
         {},
         "Validacao local exige banco dentro da pasta do executavel isolado"},
    };
    for (const TCaso& c : casos) {
        // The rows share one library folder, so the file of the row before has to go first. A row
        // without text then really runs without a file.
        QFile::remove(Demo.DiretorioDLL + QStringLiteral("/CliSiTef.ini"));
        if (!c.Ini.isEmpty()) Ini(c.Ini);
        // A copy for each row keeps Demo unchanged, and the last check below can still use it.
        TConfiguracaoSessaoSiTef config = Demo;
        c.Mudar(config);
        EXPECT_EQ(Inicializar(config), QString::fromUtf8(c.Mensagem)) << c.Nome;
    }
    // Even the pure demonstration route needs the variable. Without it the same configuration that
    // passed in the first row is refused like an external one.
    qunsetenv("PDV_VALIDACAO_SITEF_DEMO");
    EXPECT_EQ(Inicializar(Demo), QString::fromUtf8(externo));
}

} // namespace
} // namespace Kestro::PDV::TEF::Teste
