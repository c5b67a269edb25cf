// Configuring the CliSiTef library at initialisation: what the call log
// shows the library received for each combination of terminal settings.
#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

#include "testsupport/TesteUtil.h"
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"

using namespace Kestro::PDV::TEF;
using namespace Kestro::PDV::TEF::Teste;

namespace {

// Returns the arguments of the latest configuration call. If the library was never configured, the
// empty object makes each field read as empty, so a comparison fails with a readable message
// instead of an index error.
QJsonObject Configuracao(const TComponenteTEFTeste& t) {
    const auto chamadas = t.Ambiente.Chamadas("ConfiguraIntSiTefInterativoEx");
    return chamadas.isEmpty() ? QJsonObject() : chamadas.last()["argumentos"].toObject();
}

} // namespace

TEST(CliSiTefInicializacao, ExemploDeHomologacaoComCNPJ) {
    TComponenteTEFTeste t;
    // The establishment's CNPJ travels under key 1 in a bracketed group of its own, joined to the
    // first group by a semicolon.
    t.TEF.DadosEstabelecimento.CNPJ = QStringLiteral("12345678000195");
    t.Inicializar();
    const QJsonObject c = Configuracao(t);
    EXPECT_EQ(c["parametros"].toString(),
              "[PortaPinPad=AUTO_USB;MultiplosCupons=1;VersaoAutomacaoCielo=PDV  2.0];[ParmsClient=1=12345678000195]");
    EXPECT_EQ(c["endereco"].toString(), "127.0.0.1");
    // Nothing sets address, store or terminal in this test, so these are the values homologation
    // falls back to. The log line checked below records the store adjustment.
    EXPECT_EQ(c["loja"].toString(), "00000000");
    EXPECT_EQ(c["terminal"].toString(), "SE000001");
    EXPECT_EQ(c["configuraResultado"].toInt(), 0);
    EXPECT_TRUE(t.Log.contains("Ajustando CodLoja para: 00000000"));
    EXPECT_TRUE(t.TEF.Inicializado());
}

namespace {

// An installation that names its production gateway.
void Gateway(TKacTEFAPI& tef) {
    // The cast is unchecked and relies on the fixture having selected the CliSiTef class. The
    // address has to be set before initialisation, which is when it is used.
    static_cast<TKacTEFAPIClassCliSiTef&>(tef.TEF()).EnderecoTLSProducao = QStringLiteral("sitef-producao.example");
}

} // namespace

TEST(CliSiTefInicializacao, ParametrosDoTerminalComoTabela) {
    // A row adjusts the default terminal, names one argument of the configuration call and gives
    // the value the library must receive. Rows that test the parameter string compare it whole, so
    // an added or reordered setting fails them too.
    struct TCaso {
        const char* Nome;
        std::function<void(TKacTEFAPI&)> Ajustar;
        const char* Campo;
        QString Esperado;
    };
    // Production has no fallback for server, store and terminal: leaving one out is refused, as
    // RecusasDaConfiguracao shows. Rows about other production settings start from this complete
    // set.
    const auto producao = [](TKacTEFAPI& tef) {
        tef.DadosTerminal.Ambiente = TKacTEFAPIAmbiente::ambProducao;
        tef.DadosTerminal.EnderecoServidor = QStringLiteral("10.0.0.5");
        tef.DadosTerminal.CodEmpresa = QStringLiteral("00000001");
        tef.DadosTerminal.CodTerminal = QStringLiteral("PD000001");
    };
    const TCaso casos[] = {
        {"porta COM", [](TKacTEFAPI& tef) { tef.DadosTerminal.PortaPinPad = QStringLiteral("COM 04"); }, "parametros",
         "[PortaPinPad=4;MultiplosCupons=1;VersaoAutomacaoCielo=PDV  2.0]"},
        {"porta USB", [](TKacTEFAPI& tef) { tef.DadosTerminal.PortaPinPad = QStringLiteral("AUTO_USB"); }, "parametros",
         "[PortaPinPad=AUTO_USB;MultiplosCupons=1;VersaoAutomacaoCielo=PDV  2.0]"},
        {"trace e sem nome",
         [](TKacTEFAPI& tef) {
             // Several settings change together: the trace adds HabilitaTrace=1 and giving up
             // separate receipts removes MultiplosCupons. Empty name and version are replaced by
             // KAC 10101, and the software house's CNPJ goes under key 2, with no key 1 because
             // the establishment has none.
             tef.DadosTerminal.GravarLogTEF = true;
             tef.DadosAutomacao.SuportaViasDiferenciadas = false;
             tef.DadosAutomacao.SetNomeAplicacao({});
             tef.DadosAutomacao.SetVersaoAplicacao({});
             tef.DadosAutomacao.CNPJSoftwareHouse = QStringLiteral("11222333000181");
         },
         "parametros",
         "[PortaPinPad=AUTO_USB;HabilitaTrace=1;VersaoAutomacaoCielo=KAC 10101];[ParmsClient=2=11222333000181]"},
        {"loja da filial", [](TKacTEFAPI& tef) { tef.DadosTerminal.CodFilial = QStringLiteral(" 123 "); }, "loja",
         "123"},
        {"empresa antes da filial",
         [](TKacTEFAPI& tef) {
             // Both codes are filled in and the company wins, so the branch is used only when
             // there is no company code. The row above shows that it is trimmed and not padded
             // with zeros.
             tef.DadosTerminal.CodEmpresa = QStringLiteral("777");
             tef.DadosTerminal.CodFilial = QStringLiteral("123");
         },
         "loja", "777"},
        {"producao com gateway configurado",
         [&](TKacTEFAPI& tef) {
             producao(tef);
             // The shared set fills in a server, which must be cleared again for the configured
             // gateway to be used.
             tef.DadosTerminal.EnderecoServidor.clear();
             Gateway(tef);
         },
         "endereco", "sitef-producao.example"},
        {"producao com servidor", producao, "endereco", "10.0.0.5"},
        // Without the setting an address tells nothing: homologation keeps it as given.
        {"sem gateway o endereco nao decide",
         [](TKacTEFAPI& tef) { tef.DadosTerminal.EnderecoServidor = QStringLiteral("sitef-producao.example"); },
         "endereco", "sitef-producao.example"},
        {"producao sem comunicacao", producao, "parametros",
         "[PortaPinPad=AUTO_USB;MultiplosCupons=1;VersaoAutomacaoCielo=PDV  2.0];[TipoComunicacaoExterna=TLSGWP]"},
        {"token",
         [&](TKacTEFAPI& tef) {
             producao(tef);
             // Four groups of four digits are recognised as a token and get the TokenRegistro= key
             // in front.
             tef.DadosTerminal.ParamComunicacao = QStringLiteral("1234-5678-9012-3456");
         },
         "parametros",
         "[PortaPinPad=AUTO_USB;MultiplosCupons=1;VersaoAutomacaoCielo=PDV  2.0];"
         "[TipoComunicacaoExterna=TLSGWP;TokenRegistro=1234-5678-9012-3456]"},
        {"quase token",
         [&](TKacTEFAPI& tef) {
             producao(tef);
             // One digit short, the text no longer has the token's shape and is passed on as it
             // stands, without a key.
             tef.DadosTerminal.ParamComunicacao = QStringLiteral("1234-5678-9012-345");
         },
         "parametros",
         "[PortaPinPad=AUTO_USB;MultiplosCupons=1;VersaoAutomacaoCielo=PDV  2.0];"
         "[TipoComunicacaoExterna=TLSGWP;1234-5678-9012-345]"},
        {"linhas",
         [&](TKacTEFAPI& tef) {
             producao(tef);
             // Ready-made key and value pairs are appended unchanged after the default
             // communication type.
             tef.DadosTerminal.ParamComunicacao = QStringLiteral("A=1;B=2");
         },
         "parametros",
         "[PortaPinPad=AUTO_USB;MultiplosCupons=1;VersaoAutomacaoCielo=PDV  "
         "2.0];[TipoComunicacaoExterna=TLSGWP;A=1;B=2]"},
        {"tipo proprio",
         [&](TKacTEFAPI& tef) {
             producao(tef);
             // A communication type given by the installation replaces the default TLSGWP; the key
             // is not sent twice.
             tef.DadosTerminal.ParamComunicacao = QStringLiteral("TipoComunicacaoExterna=X");
         },
         "parametros",
         "[PortaPinPad=AUTO_USB;MultiplosCupons=1;VersaoAutomacaoCielo=PDV  2.0];[TipoComunicacaoExterna=X]"},
        {"endereco de producao sem ambiente",
         [](TKacTEFAPI& tef) {
             Gateway(tef);
             // With the environment undefined the gateway address is accepted and the terminal
             // code is sent as given. The same address under homologation is refused.
             tef.DadosTerminal.Ambiente = TKacTEFAPIAmbiente::ambNaoDefinido;
             tef.DadosTerminal.EnderecoServidor = QStringLiteral("SITEF-PRODUCAO.example");
             tef.DadosTerminal.CodEmpresa = QStringLiteral("1");
             tef.DadosTerminal.CodTerminal = QStringLiteral("T1");
         },
         "terminal", "T1"},
    };
    for (const TCaso& caso : casos) {
        TComponenteTEFTeste t;
        // The adjustment comes before initialisation because the library is configured during that
        // call.
        caso.Ajustar(t.TEF);
        t.Inicializar();
        EXPECT_EQ(Configuracao(t)[caso.Campo].toString(), caso.Esperado) << caso.Nome;
    }
}

TEST(CliSiTefInicializacao, TokenNaoApareceNoLog) {
    TComponenteTEFTeste t;
    t.TEF.DadosTerminal.Ambiente = TKacTEFAPIAmbiente::ambProducao;
    t.TEF.DadosTerminal.EnderecoServidor = QStringLiteral("10.0.0.5");
    t.TEF.DadosTerminal.CodEmpresa = QStringLiteral("1");
    t.TEF.DadosTerminal.CodTerminal = QStringLiteral("T1");
    t.TEF.DadosTerminal.ParamComunicacao = QStringLiteral("1234-5678-9012-3456");
    t.Inicializar();
    // The configuration call is logged on a single line, and there the token is replaced by
    // asterisks, dashes included.
    const QStringList linhas = t.LinhasLog("- ConfiguraIntSiTefInterativoEx");
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_TRUE(linhas[0].contains("TokenRegistro=*******************")) << linhas[0].toStdString();
    QFile log(t.ArquivoLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Half the token is searched in the entire log file, so a partial copy on some other line
    // would be found as well.
    EXPECT_FALSE(log.readAll().contains("1234-5678"));
}

TEST(CliSiTefInicializacao, RecusasDaConfiguracao) {
    // RetornoBiblioteca is the status the simulator gives to the configuration call. It stays 0
    // where the settings themselves cause the refusal, so the message cannot come from the
    // library.
    const struct {
        const char* Nome;
        std::function<void(TKacTEFAPI&)> Ajustar;
        int RetornoBiblioteca;
        const char* Mensagem;
    } casos[] = {
        {"homologacao no gateway de producao",
         [](TKacTEFAPI& tef) {
             Gateway(tef);
             // The upper-case spelling still matches the configured gateway, so the comparison
             // ignores case.
             tef.DadosTerminal.EnderecoServidor = QStringLiteral("SITEF-PRODUCAO.example");
         },
         0, "Ambiente SiTef em homologacao com endereco de producao"},
        {"producao sem servidor nem gateway",
         [](TKacTEFAPI& tef) {
             tef.DadosTerminal.Ambiente = TKacTEFAPIAmbiente::ambProducao;
             // Store and terminal are filled in so that the server is the only thing missing. The
             // production rows below lack the server too, yet report the store or the terminal,
             // which shows the order of the checks: store, terminal, server.
             tef.DadosTerminal.CodEmpresa = QStringLiteral("00000001");
             tef.DadosTerminal.CodTerminal = QStringLiteral("PD000001");
         },
         0, "Servidor SiTef de producao nao informado: configure SITEF_IP do terminal"},
        {"homologacao com comunicacao de producao",
         [](TKacTEFAPI& tef) { tef.DadosTerminal.ParamComunicacao = QStringLiteral("1234-5678-9012-3456"); }, 0,
         "Ambiente SiTef em homologacao com endereco de producao"},
        {"producao sem loja", [](TKacTEFAPI& tef) { tef.DadosTerminal.Ambiente = TKacTEFAPIAmbiente::ambProducao; }, 0,
         "Código de Loja não informado"},
        {"producao sem terminal",
         [](TKacTEFAPI& tef) {
             tef.DadosTerminal.Ambiente = TKacTEFAPIAmbiente::ambProducao;
             // A branch code is enough to satisfy the store check, and the terminal is the next
             // thing found missing.
             tef.DadosTerminal.CodFilial = QStringLiteral("9");
         },
         0, "Código de Terminal não informado"},
        {"status da biblioteca", [](TKacTEFAPI&) {}, 3, "Código de terminal inválido"},
    };
    for (const auto& caso : casos) {
        TComponenteTEFTeste t;
        caso.Ajustar(t.TEF);
        // The exception's text is caught and returned, so one loop can compare the refusals made
        // by the settings with the status reported by the library.
        const QString falha = Kestro::Teste::MensagemDaFalha([&] {
            t.Inicializar(QJsonObject{{"configuracao", QJsonObject{{"retorno", caso.RetornoBiblioteca}}}});
        });
        EXPECT_EQ(falha, QString::fromUtf8(caso.Mensagem)) << caso.Nome;
        // A refused configuration must leave the component uninitialised.
        EXPECT_FALSE(t.TEF.Inicializado()) << caso.Nome;
    }
    // A status without a text is no error.
    TComponenteTEFTeste t;
    // The bar separates the two display lines of the pin pad. The first, ten characters long, is
    // filled with six spaces to a width of 16, so the second starts on its own line.
    t.TEF.DadosAutomacao.MensagemPinPad = QStringLiteral("KESTRO PDV|CAIXA LIVRE");
    // Status 4 translates to an empty text, so initialisation carries on and still writes the idle
    // message, exactly once.
    t.Inicializar(QJsonObject{{"configuracao", QJsonObject{{"retorno", 4}}}});
    EXPECT_TRUE(t.TEF.Inicializado());
    const auto ocioso = t.Ambiente.Chamadas("EscreveMensagemPermanentePinPad");
    ASSERT_EQ(ocioso.size(), 1);
    EXPECT_EQ(ocioso[0]["argumentos"]["mensagem"].toString(), "KESTRO PDV      CAIXA LIVRE");
}
