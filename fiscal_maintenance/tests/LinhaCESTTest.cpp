// The CEST import as the start-up runs it: the database update module's
// script runner over the terminal's database, its log, and a file that is
// consumed only by a run without errors.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "fiscal_maintenance/LinhaCEST.h"
#include "foundation/database/Transacao.h"
#include "foundation/migrations/AtualizacaoBanco.h"
#include "testsupport/ArquivosHostis.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/environment/AmbienteTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

using BancoDados::TConexao;
using BancoDados::TOpcoesTransacao;
using BancoDados::TTransacao;

TEST(LinhaCEST, LeTresCamposENadaMais) {
    TLinhaCEST l;
    ASSERT_TRUE(LerLinhaCEST(QStringLiteral("22030000|0|03.021.00"), l));
    EXPECT_EQ(l.NCM, QStringLiteral("22.03.00.0.0"));
    EXPECT_EQ(l.Excecao, QStringLiteral("0"));
    EXPECT_EQ(l.CEST, QStringLiteral("0302100"));
    ASSERT_TRUE(LerLinhaCEST(QStringLiteral("\"2203.00.00\"|\"\"|\"0302100\""), l));
    EXPECT_EQ(l.NCM, QStringLiteral("22.03.00.0.0"));
    EXPECT_EQ(l.Excecao, QString());
    for (const char* recusada : {"22030000|0", "22030000|0|0302100|x", "", "22030000 0 0302100"})
        EXPECT_FALSE(LerLinhaCEST(QString::fromLatin1(recusada), l)) << recusada;
}

// The update module over a migrated test database, its log in a folder of its own.
class ImportacaoCEST : public ::testing::Test {
protected:
    void SetUp() override {
        Composicao::TPortasAtualizacaoBanco p;
        p.PastaLog = FLog;
        p.Agora = [] { return QDateTime(QDate(2026, 12, 5), QTime(10, 0)); };
        p.EncerrarFatal = [](const QString&) {};
        FModulo = std::make_unique<Composicao::TDtmBancoDadosAtualizacao>(p);
        FModulo->Configurar(FConfig.Config->ConexaoLocal(), FConfig.Config->Backup());
        TConexao c = FBanco.Conectar();
        TTransacao tx = c.IniciarTransacao();
        for (const char* ex : {"", "0", "1'2", "x"})
            tx.Executar(QStringLiteral("insert into TB_IBPT (TABELA, CODIGO, EX, CEST) values (0, '22.03.00.0.0', :EX, "
                                       "'1111111')"),
                        {{QStringLiteral("EX"), QString::fromUtf8(ex)}});
        tx.Executar(QStringLiteral("insert into TB_IBPT (TABELA, CODIGO, EX) values (1, '22.03.00.0.0', '0')"));
        tx.Confirmar();
    }

    void Importar() {
        FModulo->ExecutarImportacao(
            [this](BancoDados::TExecutorScript& s, TConexao& c) { ImportarTabelaCEST(&s, c, FArquivo); });
    }
    void Gravar(const QString& texto) { Teste::GravarTexto(FArquivo, texto); }
    // "TABELA|EX|CEST" of every row, in order.
    QStringList Linhas() {
        TConexao c = FBanco.Conectar();
        TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
        auto r = tx.Consultar(QStringLiteral("select TABELA, EX, coalesce(CEST, '') from TB_IBPT order by TABELA, EX"));
        QStringList l;
        while (r.Proximo())
            l << QStringLiteral("%1|%2|%3").arg(r.Inteiro(0)).arg(r.Texto(1), r.Texto(2));
        return l;
    }
    QString Log() const { return Teste::LerTexto(FLog + QStringLiteral("/ATUBD_20261205.LOG")); }

    Teste::TBancoTeste FBanco = Teste::TBancoTeste::Novo(Teste::ModeloEsquema());
    Teste::TConfiguracaoTeste FConfig{FBanco.Parametros()};
    QString FLog = Teste::NovaPastaTemporaria(QStringLiteral("kestro_log"));
    QString FArquivo = ArquivoTabelaCEST(Teste::NovaPastaTemporaria(QStringLiteral("kestro_app")));
    std::unique_ptr<Composicao::TDtmBancoDadosAtualizacao> FModulo;
};

TEST_F(ImportacaoCEST, AplicaAsLinhasValidasEApagaOArquivo) {
    EXPECT_TRUE(FArquivo.endsWith(QStringLiteral("/RECEBER/TAB_CEST.txt")));
    Gravar(QStringLiteral("22030000|0|03.021.00\r\n"
                          "22030000|0\r\n"               // two fields
                          "22030000|0|0000000|extra\r\n" // four fields
                          "2203.00.00|1'2|0302200\r\n"   // the quote is data
                          "22030000|x'); DELETE FROM TB_IBPT; --|0000000\r\n"));
    Importar();
    EXPECT_EQ(Linhas(),
              (QStringList{QStringLiteral("0||1111111"), QStringLiteral("0|0|0302100"), QStringLiteral("0|1'2|0302200"),
                           QStringLiteral("0|x|1111111"), QStringLiteral("1|0|")}));
    EXPECT_FALSE(QFile::exists(FArquivo));
    EXPECT_TRUE(Log().contains(QStringLiteral("UPDATE TB_IBPT SET CEST = ?"))) << Log().toStdString();
}

TEST_F(ImportacaoCEST, ArquivoSemLinhaValidaFicaENadaRoda) {
    Gravar(QStringLiteral("22030000|0\r\nlixo\r\n"));
    Importar();
    EXPECT_TRUE(QFile::exists(FArquivo));
    EXPECT_FALSE(Log().contains(QStringLiteral("UPDATE TB_IBPT")));
    EXPECT_TRUE(Linhas().contains(QStringLiteral("0|0|1111111")));

    // No file, or an empty one: nothing either.
    QFile::remove(FArquivo);
    Importar();
    Gravar(QString());
    Importar();
    EXPECT_TRUE(QFile::exists(FArquivo));
    EXPECT_TRUE(Linhas().contains(QStringLiteral("0|0|1111111")));
}

TEST_F(ImportacaoCEST, ErroDoBancoMantemOArquivoEORegistraNoLog) {
    // A CEST longer than its column: the run fails and nothing of it stays.
    Gravar(QStringLiteral("22030000|0|0302100\r\n22030000||12345678901\r\n"));
    Importar();
    EXPECT_TRUE(QFile::exists(FArquivo));
    EXPECT_TRUE(Log().contains(QStringLiteral("Na linha 2 (comando 2) de TAB_CEST.txt"))) << Log().toStdString();
    EXPECT_TRUE(Linhas().contains(QStringLiteral("0|0|1111111")));

    // Corrected for the next start, it goes through.
    Gravar(QStringLiteral("22030000|0|0302100\r\n"));
    Importar();
    EXPECT_FALSE(QFile::exists(FArquivo));
    EXPECT_TRUE(Linhas().contains(QStringLiteral("0|0|0302100")));
}

// A FIFO (a start that would wait for ever), a link to a system file or a
// huge file in the file's place: refused unread, logged, nothing applied.
TEST_F(ImportacaoCEST, SoArquivoComumDentroDoLimite) {
    const Teste::TArquivosHostis h =
        Teste::CriarArquivosHostis(Teste::NovaPastaTemporaria(), QStringLiteral("TAB_CEST.txt"), 200LL * 1024 * 1024);
    for (const QString& arquivo : {h.Fifo, h.Link, h.Grande}) {
        FArquivo = arquivo;
        Importar();
        EXPECT_TRUE(Log().contains(arquivo)) << Log().toStdString();
        EXPECT_TRUE(QFileInfo(arquivo).isSymLink() || QFileInfo::exists(arquivo));
    }
    EXPECT_FALSE(Log().contains(QStringLiteral("UPDATE TB_IBPT")));
    EXPECT_TRUE(Linhas().contains(QStringLiteral("0|0|1111111")));
}

} // namespace
} // namespace Kestro::PDV::Fiscal
