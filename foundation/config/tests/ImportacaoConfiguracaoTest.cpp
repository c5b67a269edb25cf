/*
 * Tests how old settings move from the INI file into the central configuration. The first half
 * feeds ValorImportadoConfiguracao from an INI, a cache and the legacy sale parameters and checks
 * the value that wins and its normal form. The second half runs LimparIniConfiguracao on real
 * files in a temporary folder and checks which lines go, which stay, and that the old bytes
 * survive in a copy.
 */
#include <gtest/gtest.h>

#include <QHash>
#include <QRegularExpression>

#include "foundation/config/ArquivoIni.h"
#include "foundation/config/ImportacaoConfiguracao.h"
#include "foundation/config/tests/ArquivosTeste.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::Configuracao;
using namespace Kestro::PDV::Infraestrutura;
using Kestro::Teste::Arquivos;
using Kestro::Teste::Gravar;
using Kestro::Teste::Ler;

namespace {

// Section and key must name a catalogue entry, because the definition found is dereferenced
// without a test.
QString Importado(const char* secao, const char* chave, const QByteArray& ini, const QHash<QString, QString>& cache = {},
                  const TParametrosVendaLegados& parametros = {}) {
    const auto d = LocalizarDefinicaoConfig(QString::fromLatin1(secao), QString::fromLatin1(chave));
    return ValorImportadoConfiguracao(
        *d,
        [&](const QString& id) -> std::optional<QString> {
            // An absent entry has to be nullopt: value() on a missing key gives an empty QString,
            // which would pass for a cached empty value. Cache ids are GROUP|KEY in capitals.
            if (!cache.contains(id)) return std::nullopt;
            return cache.value(id);
        },
        TArquivoIni::DeBytes(ini), parametros);
}

} // namespace

TEST(ImportacaoConfiguracao, ValorDeCadaOrigem) {
    EXPECT_EQ(Importado("PDV", "CFOPST", ""), QStringLiteral("5405"));
    EXPECT_EQ(Importado("PDV", "CFOPST", "[pdv]\ncfopst= 5102 \n"), QStringLiteral("5102"));
    EXPECT_EQ(Importado("PDV", "ImprimirLogo", "[PDV]\nImprimirLogo=0\n"), QStringLiteral("0"));
    EXPECT_EQ(Importado("PDV", "ImprimirLogo", "[PDV]\nImprimirLogo=talvez\n"), QStringLiteral("1"));  // INI default
    // The decimal comma becomes a point and the trailing zero goes: 2500,50 is stored as 2500.5.
    EXPECT_EQ(Importado("PDV", "LimiteVendaSemIdentificacao", "[PDV]\nLimiteVendaSemIdentificacao=2500,50\n"), QStringLiteral("2500.5"));
    // Zero is replaced by 60 here, while the 300 columns at the end of this test raise an error.
    EXPECT_EQ(Importado("INTEGRACAO", "LimiteAtrasoRetaguardaMinutos", "[INTEGRACAO]\nLimiteAtrasoRetaguardaMinutos=0\n"),
              QStringLiteral("60"));
    EXPECT_EQ(Importado("TEF", "SiTefAmbiente", "[TEF]\nSiTefAmbiente=homologacao\n"), QStringLiteral("HOMOLOGACAO"));

    // The back-office switch comes from either legacy key, the cache first.
    EXPECT_EQ(Importado("INTEGRACAO", "IntegracaoRetaguarda", ""), QStringLiteral("0"));
    EXPECT_EQ(Importado("INTEGRACAO", "IntegracaoRetaguarda", "[INTEGRACAO]\nConectaAutomacao=1\n"), QStringLiteral("1"));
    EXPECT_EQ(Importado("INTEGRACAO", "IntegracaoRetaguarda", "[INTEGRACAO]\nEnviaDadosRetaguarda=1\n"), QStringLiteral("1"));
    EXPECT_EQ(Importado("INTEGRACAO", "IntegracaoRetaguarda", "", {{"INTEGRACAO|ENVIADADOSRETAGUARDA", "True"}}), QStringLiteral("1"));
    // The entry's own key beats the legacy switch, even when it turns the option off.
    EXPECT_EQ(Importado("INTEGRACAO", "IntegracaoRetaguarda", "[INTEGRACAO]\nConectaAutomacao=1\nIntegracaoRetaguarda=0\n"),
              QStringLiteral("0"));

    // Sale options from the legacy parameter row, when its table exists.
    TParametrosVendaLegados parametros{true, QStringLiteral("S"), QStringLiteral("N")};
    EXPECT_EQ(Importado("VENDA", "AjusteTotalCupom", "", {}, parametros), QStringLiteral("1"));
    EXPECT_EQ(Importado("VENDA", "DigitaVendaPOS", "", {}, parametros), QStringLiteral("0"));
    // The row still says S, but without the table its letters are ignored and the result is 0.
    parametros.TabelaExiste = false;
    EXPECT_EQ(Importado("VENDA", "AjusteTotalCupom", "", {}, parametros), QStringLiteral("0"));

    // An old value the catalogue refuses stops the import with the entry's message.
    try {
        Importado("PDV", "ColunasNaoFiscal", "[PDV]\nColunasNaoFiscal=300\n");
        // Reached only if nothing was thrown, so a silent import fails the test.
        ADD_FAILURE();
    } catch (const EArgumentException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Colunas dos comprovantes: informe um inteiro entre 1 e 255"));
    }
}

TEST(ImportacaoConfiguracao, LimparIniRemoveSoOQueOBancoGuarda) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    const QString arquivo = pasta + QStringLiteral("/config.ini");
    // Says yes to every id but PDV|CFOPST, so that line has to stay. NumeroTerminal and the ip of
    // CONEXAO_LOCAL stay as well although the predicate accepts them: its answer alone does not
    // remove a line.
    const auto noBanco = [](const QString& id) { return id != QLatin1String("PDV|CFOPST"); };

    const QByteArray semNada = "[PDV]\nNumeroTerminal=1\n; nota\n";
    Gravar(arquivo, semNada);
    // Nothing to remove means false, the same bytes and no copy in the folder.
    EXPECT_FALSE(LimparIniConfiguracao(arquivo, false, noBanco));
    EXPECT_EQ(Ler(arquivo), semNada);
    EXPECT_EQ(Arquivos(pasta), QStringList{"config.ini"});

    const QByteArray antigo =
        "[PDV]\nNumeroTerminal=1\nImprimirLogo=0\nCFOPST=5405\nCOOInicial=10\n; nota\n[REDUCAO_Z]\nMesAtual=3\n"
        "[CONEXAO_AUTOMACAO]\nip=retaguarda\n[CONEXAO_LOCAL]\nip=local\n";
    Gravar(arquivo, antigo);
    EXPECT_TRUE(LimparIniConfiguracao(arquivo, false, noBanco));
    // Only key lines go. Notes and section headers stay, even when a section ends up empty, as
    // REDUCAO_Z does.
    EXPECT_EQ(Ler(arquivo), QByteArray("[PDV]\nNumeroTerminal=1\nCFOPST=5405\n; nota\n[REDUCAO_Z]\n[CONEXAO_AUTOMACAO]\n"
                                       "[CONEXAO_LOCAL]\nip=local\n"));
    const QStringList arquivos = Arquivos(pasta);
    ASSERT_EQ(arquivos.size(), 2) << arquivos.join(' ').toStdString();
    // The copy's name carries a GUID in braces, 36 characters of capital hex digits and hyphens.
    // value(0) gives an empty string when no name matches, which the next check catches.
    const QString copia = arquivos.filter(QRegularExpression(QStringLiteral(R"(^config\.ini\.antes-central-\{[0-9A-F-]{36}\}\.bak$)"))).value(0);
    ASSERT_FALSE(copia.isEmpty());
    EXPECT_EQ(Ler(pasta + "/" + copia), antigo);
}

TEST(ImportacaoConfiguracao, LimparIniEsperaRevisarOsOutrosProgramas) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    const QString arquivo = pasta + QStringLiteral("/config.ini");
    const QByteArray conteudo = "[PDV]\nImprimirLogo=0\n";
    Gravar(arquivo, conteudo);
    // The presence of this program in the INI's folder is enough to block the cleaning; its
    // content is a dummy byte.
    Gravar(pasta + QStringLiteral("/KESTRO_DELIVERY.EXE"), "x");
    try {
        LimparIniConfiguracao(arquivo, false, [](const QString&) { return true; });
        ADD_FAILURE();
    } catch (const EInvalidOpException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Revise os aplicativos Restaurante/Delivery desta pasta antes de limpar o INI."));
    }
    EXPECT_EQ(Ler(arquivo), conteudo);
    // With the second argument true the same folder no longer blocks the cleaning.
    EXPECT_TRUE(LimparIniConfiguracao(arquivo, true, [](const QString&) { return true; }));
    EXPECT_EQ(Ler(arquivo), QByteArray("[PDV]\n"));
}
