#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/environment/AmbienteTeste.h"

using namespace Kestro::BancoDados;
using namespace Kestro::Teste;

// Two terminals starting at the same moment against one database on the
// server: one runs the step, the other waits for the version row and then
// finds the step done. Both start normally.
TEST(MigracaoConcorrente, DoisProcessosMigrandoOMesmoBancoTerminamEm2210) {
    // The legacy scripts only: the database is at 2209.
    const TParametrosConexao banco = NovoBancoRemoto(
        ModeloDeScripts(QStringLiteral("esquema_2209"), PastaScriptsEsquema(), {QStringLiteral("UP20??.SQL")}));
    TConfiguracaoTeste config(banco);
    {
        TConexao c(banco);
        c.Abrir();
        ASSERT_EQ(VersaoBanco(c), 2209);
    }
    // A slow last step, so the two runs overlap.
    const QString scripts = NovaPastaTemporaria(QStringLiteral("kestro_scripts"));
    GravarTexto(scripts + QStringLiteral("/UP2210.SQL"),
                QStringLiteral("set term ^ ;\nexecute block as declare i integer = 0; begin "
                               "while (i < 20000000) do i = i + 1; end^\nset term ; ^\n"
                               "update TB_CONTROLE set VERSAO_BANCO = 2210;\n"));
    const QString log = NovaPastaTemporaria(QStringLiteral("kestro_log"));

    QProcess a, b;
    for (QProcess* p : {&a, &b})
        p->start(QStringLiteral(KESTRO_PROCESSO_MIGRACAO), {config.Config->FileName(), scripts, log});
    for (QProcess* p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
        EXPECT_EQ(p->readAllStandardOutput().trimmed(), QByteArray("2210"));
    }
    TConexao c(banco);
    c.Abrir();
    EXPECT_EQ(VersaoBanco(c), 2210);
    const QStringList arquivos = QDir(log).entryList({QStringLiteral("ATUBD_*.LOG")}, QDir::Files);
    ASSERT_EQ(arquivos.size(), 1);
    // Both runs wrote to the same log; the one that waited said so.
    EXPECT_TRUE(LerTexto(log + QLatin1Char('/') + arquivos.first())
                    .contains(QStringLiteral("Aguardando outra atualizacao do banco em andamento...")));
}
