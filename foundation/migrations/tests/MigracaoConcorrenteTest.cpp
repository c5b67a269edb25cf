#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "foundation/database/Transacao.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/environment/AmbienteTeste.h"

using namespace Kestro::BancoDados;
using namespace Kestro::Teste;

namespace {

// Two terminals started at the same moment over the configuration's
// database; both must start at 2210. The text of the one update log they share.
QString DoisTerminaisPartem(const TConfiguracaoTeste& config, const QString& scripts) {
    const QString log = NovaPastaTemporaria(QStringLiteral("kestro_log"));
    QProcess a, b;
    for (QProcess* p : {&a, &b})
        p->start(QStringLiteral(KESTRO_PROCESSO_MIGRACAO), {config.Config->FileName(), scripts, log});
    for (QProcess* p : {&a, &b}) {
        EXPECT_TRUE(p->waitForFinished(60000));
        const QByteArray saida = p->readAllStandardOutput().trimmed();
        EXPECT_EQ(p->exitCode(), 0) << saida.toStdString();
        EXPECT_EQ(saida, QByteArray("2210"));
    }
    const QStringList arquivos = QDir(log).entryList({QStringLiteral("ATUBD_*.LOG")}, QDir::Files);
    EXPECT_EQ(arquivos.size(), 1);
    return arquivos.isEmpty() ? QString() : LerTexto(log + QLatin1Char('/') + arquivos.first());
}

} // namespace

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
    const QString texto = DoisTerminaisPartem(config, scripts);
    TConexao c(banco);
    c.Abrir();
    EXPECT_EQ(VersaoBanco(c), 2210);
    // Both runs wrote to the same log; the one that waited said so.
    EXPECT_TRUE(texto.contains(QStringLiteral("Aguardando outra atualizacao do banco em andamento...")));
}

// Two terminals of a shop installed with an earlier release (its EConf
// requests one per key for good) start the new one at the same moment: each
// replaced constraint is retired once, by one of them, and both start.
TEST(MigracaoConcorrente, DoisProcessosRetiramAsRestricoesSubstituidasUmaSoVez) {
    const TParametrosConexao banco = NovoBancoRemoto(ModeloEsquemaEConfPedidoUnico());
    TConfiguracaoTeste config(banco);
    // A slow object check, so the two starts overlap.
    const QString scripts = CopiaScriptsEsquema();
    const QString passo = scripts + QStringLiteral("/UP2210.SQL");
    const QString lento =
        LerTexto(passo) + QStringLiteral("set term ^ ;\nexecute block as declare i integer = 0; "
                                         "begin while (i < 15000000) do i = i + 1; end^\nset term ; ^\n");
    QFile::remove(passo);
    GravarTexto(passo, lento);
    const QString texto = DoisTerminaisPartem(config, scripts);
    TConexao c(banco);
    c.Abrir();
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    EXPECT_EQ(
        tx.ConsultarValor(QStringLiteral("select count(*) from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME "
                                         "in ('UQ_PDV_ECONF_PEDIDO_CHAVE', 'UQ_PDV_ECONF_CANCELAMENTO_PED')"))
            .ComoInteiro(),
        0);
    EXPECT_EQ(tx.ConsultarValor(QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME in "
                                               "('UQ_PDV_ECONF_PEDIDO_ABERTO', 'UQ_PDV_ECONF_CANC_ABERTO')"))
                  .ComoInteiro(),
              2);
    EXPECT_EQ(texto.count(QStringLiteral("Retirada restrição UQ_PDV_ECONF_PEDIDO_CHAVE")), 1) << texto.toStdString();
    EXPECT_EQ(texto.count(QStringLiteral("Retirada restrição UQ_PDV_ECONF_CANCELAMENTO_PED")), 1);
    EXPECT_FALSE(texto.contains(QStringLiteral("ERRO"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Aguardando outra atualizacao do banco em andamento...")));
}
