// The terminal's SiTef settings from the company and configuration rows of
// the local database, the environment and the folder of the library.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "foundation/database/Transacao.h"
#include "payments/tef/ConfiguracaoSiTef.h"
#include "payments/tef/tests/SiTefTeste.h"

namespace Kestro::PDV::TEF::Teste {
namespace {

using Kestro::Teste::MensagemDaFalha;

// Checks how the company and terminal rows become the session settings. The fixture stores both
// rows, and Carregar reads them back and hands them to CarregarConfiguracaoSiTef together with
// Base, whose row fields are blank. Refusals are compared by their exact message, so a changed
// text fails here. The two groups after the fixture's tests use no database: one turns a text into
// the environment, the other chooses the library folder among three candidates.
class ConfiguracaoSiTef : public FixtureSiTef {
protected:
    void SetUp() override {
        // The base runs first: Preencher only updates, so the row of terminal 3 must already exist
        // or the update would change nothing.
        FixtureSiTef::SetUp();
        // The CNPJ is stored with its punctuation so that LinhasDoTerminal can see it reduced to
        // the digits 11222333000181.
        Sql(QStringLiteral("insert into TB_EMPRESA (ID_EMPRESA, CNPJ, RAZAO_SOCIAL) "
                           "values (1, '11.222.333/0001-81', 'LOJA TESTE LTDA')"));
        Preencher();
    }
    // Every SiTef column of terminal 3 filled.
    void Preencher() {
        Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set TEF_SITEF = 'S', SITEF_IP = ' 127.0.0.1 ', "
                           "SITEF_LOJA = ' 00000001', SITEF_TERMINAL = 'SE000003 ', SITEF_PORTAPINPAD = 3, "
                           "SITEF_PARAMETROS = 'A=1' where ID_CONFIGURACAO = 3"));
    }
    // The result is dereferenced unchecked, so sql must match a row.
    BancoDados::TRegistro Linha(const QString& sql) {
        BancoDados::TTransacao tx = FLeitura->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        return *tx.ConsultarRegistro(sql);
    }
    // Both rows are read again on each call, so an update made between two calls shows in the next
    // result.
    TConfiguracaoSessaoSiTef Carregar() {
        const BancoDados::TRegistro empresa = Linha(QStringLiteral("select * from TB_EMPRESA where ID_EMPRESA = 1"));
        const BancoDados::TRegistro terminal =
            Linha(QStringLiteral("select * from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = 3"));
        return CarregarConfiguracaoSiTef(Base(), &empresa, &terminal);
    }
    // What the central module fills before the rows.
    TConfiguracaoSessaoSiTef Base() const {
        // Starts from a complete Config and blanks six fields, so a value found in them after
        // loading came from the rows. DiretorioDLL keeps Config's value, which LinhasDoTerminal
        // expects back unchanged.
        TConfiguracaoSessaoSiTef b = Config;
        b.CNPJ.clear();
        b.RazaoSocial.clear();
        b.Servidor.clear();
        b.Loja.clear();
        b.Terminal.clear();
        b.PortaPinPad.clear();
        return b;
    }
};

TEST_F(ConfiguracaoSiTef, LinhasDoTerminal) {
    const TConfiguracaoSessaoSiTef c = Carregar();
    EXPECT_EQ(c.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(c.RazaoSocial, QStringLiteral("LOJA TESTE LTDA"));
    EXPECT_EQ(c.Servidor, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(c.Loja, QStringLiteral("00000001"));
    EXPECT_EQ(c.Terminal, QStringLiteral("SE000003"));
    EXPECT_EQ(c.PortaPinPad, QStringLiteral("3"));
    EXPECT_EQ(c.Parametros, QStringLiteral("A=1"));
    EXPECT_EQ(c.DiretorioDLL, Config.DiretorioDLL);

    struct TCaso {
        const char* Nome;
        const char* Sql; // on terminal 3's row
        const char* Mensagem;
    };
    const char* porta = "Configure a porta do pinpad SiTef";
    // An empty Mensagem marks a load that must succeed: port 0 is accepted, while -1 and null are
    // refused. An address of blanks alone counts as missing.
    const TCaso casos[] = {
        {"nao habilitado", "TEF_SITEF = 'N'", "SiTef nao habilitado neste terminal"},
        {"sem habilitacao", "TEF_SITEF = null", "SiTef nao habilitado neste terminal"},
        {"porta zero", "SITEF_PORTAPINPAD = 0", ""},
        {"porta negativa", "SITEF_PORTAPINPAD = -1", porta},
        {"porta nula", "SITEF_PORTAPINPAD = null", porta},
        {"sem servidor", "SITEF_IP = '   '", "Configuracao SiTef incompleta"},
    };
    for (const TCaso& caso : casos) {
        // Undoes the previous case. Without it the null TEF_SITEF of the second case would remain,
        // and "porta zero" would fail as not enabled.
        Preencher();
        Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set %1 where ID_CONFIGURACAO = 3").arg(QLatin1String(caso.Sql)));
        EXPECT_EQ(MensagemDaFalha([&] { (void)Carregar(); }), QString::fromUtf8(caso.Mensagem)) << caso.Nome;
    }
}

// A null row and an empty one are refused differently. The company row is valid in both calls, so
// the refusal comes from the terminal's.
TEST_F(ConfiguracaoSiTef, SemLinhas) {
    const BancoDados::TRegistro empresa = Linha(QStringLiteral("select * from TB_EMPRESA where ID_EMPRESA = 1"));
    const BancoDados::TRegistro vazia;
    EXPECT_RECUSA((void)CarregarConfiguracaoSiTef(Base(), &empresa, nullptr), EArgumentNilException,
                  "Empresa/Configuracao");
    EXPECT_RECUSA((void)CarregarConfiguracaoSiTef(Base(), &empresa, &vazia), EArgumentException,
                  "Carregue empresa e configuracao do terminal antes de configurar SiTef");
}

// Case and outer blanks are ignored, but accents are not: "PRODUÇÃO" is refused like any unknown
// text.
TEST(AmbienteSiTef, Textos) {
    EXPECT_EQ(AmbienteSiTef(QStringLiteral(" producao ")), TKacTEFAPIAmbiente::ambProducao);
    EXPECT_EQ(AmbienteSiTef(QStringLiteral("Homologacao")), TKacTEFAPIAmbiente::ambHomologacao);
    for (const char* t : {"", "TESTE", "PRODUÇÃO"})
        EXPECT_RECUSA((void)AmbienteSiTef(QString::fromUtf8(t)), EArgumentException,
                      "Ambiente SiTef invalido: use PRODUCAO ou HOMOLOGACAO");
}

TEST(DiretorioDLLSiTef, ConfiguradoVenceOsDemais) {
    const QString raiz = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("sitef-dll"));
    const QString configurada = Kestro::Teste::PrepararPastaCliSiTef(raiz + QStringLiteral("/configurada"));
    const QString programa = Kestro::Teste::PrepararPastaCliSiTef(raiz + QStringLiteral("/programa"));
    const QString vazia = raiz + QStringLiteral("/vazia");
    // The folder has to exist, so that what is refused is the absent library and not an absent
    // folder.
    QDir().mkpath(vazia);

    EXPECT_EQ(LocalizarDiretorioDLLSiTef(QStringLiteral("  ") + configurada + QStringLiteral(" "), {}, programa),
              configurada);
    // The returned path is normalised: "/configurada/../configurada" comes back as "/configurada".
    EXPECT_EQ(LocalizarDiretorioDLLSiTef(configurada + QStringLiteral("/../configurada"), {}, programa), configurada);
    EXPECT_EQ(LocalizarDiretorioDLLSiTef({}, configurada, programa), configurada);
    EXPECT_EQ(LocalizarDiretorioDLLSiTef({}, {}, programa), programa);
    // A configured folder without the library is refused, whatever the fallbacks hold.
    EXPECT_RECUSA((void)LocalizarDiretorioDLLSiTef(vazia, {}, programa), EArgumentException,
                  "DLL SiTef ausente no diretorio configurado");
    EXPECT_RECUSA((void)LocalizarDiretorioDLLSiTef(QStringLiteral("CliSiTef"), {}, programa), EArgumentException,
                  "Diretorio SiTef deve ser absoluto");
    // The same empty folder gives another message as the last candidate, because nothing was
    // configured.
    EXPECT_RECUSA((void)LocalizarDiretorioDLLSiTef({}, {}, vazia), EArgumentException,
                  "DLL SiTef nao localizada na instalacao");
    EXPECT_RECUSA((void)LocalizarDiretorioDLLSiTef({}, {}, {}), EArgumentException,
                  "DLL SiTef nao localizada na instalacao");
}

} // namespace
} // namespace Kestro::PDV::TEF::Teste
