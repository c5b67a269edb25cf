// A payment killed right after SiTef approved it: the helper process is
// SIGKILLed at the simulator's pause after field 133, and what it leaves
// must let the next start settle the transaction.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

#include "testsupport/TesteUtil.h"
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"

using namespace Kestro::PDV::TEF;
using namespace Kestro::PDV::TEF::Teste;

TEST(TEFInterrompido, MortoDepoisDoNSUDeixaCopiaInteiraEATransacaoPendente) {
    TComponenteTEFTeste t;
    const QString pausa = t.Ambiente.Pasta + QStringLiteral("/pausa-depois-do-133");
    t.Ambiente.Cenario(QJsonObject{{"funcoes", QJsonArray{RoteiroPagamentoAprovado(3, "000321", pausa)}}});
    bool morto = false;
    const QByteArray saida = Kestro::Teste::MatarQuando(
        QStringLiteral("kestro_tef_interrompido"),
        {t.Ambiente.PastaBiblioteca, t.Ambiente.PastaTrabalho, t.Ambiente.Pasta + QStringLiteral("/interrompido.log")},
        [&](const QByteArray&) { return QFile::exists(pausa); }, &morto);
    ASSERT_TRUE(morto) << saida.constData();

    const QString copia = t.Ambiente.PastaTrabalho + QStringLiteral("/Kac_999.tef");
    EXPECT_EQ(QDir(t.Ambiente.PastaTrabalho).entryList(QDir::Files | QDir::Hidden), QStringList{"Kac_999.tef"});
    TKacTEFRespCliSiTef lida;
    lida.LeArquivo(copia);
    EXPECT_EQ(lida.NSU_TEF, "SITEF000321");
    EXPECT_EQ(lida.NSU, "000321");
    EXPECT_EQ(lida.Header, "CRT");
    EXPECT_EQ(lida.DocumentoVinculado, "000000000123");
    EXPECT_EQ(lida.LeInformacao(899, 110).AsString(), "999");
    EXPECT_EQ(lida.LeInformacao(899, 105).AsString(), "True");
    EXPECT_FALSE(lida.CNFEnviado());
    ASSERT_EQ(t.Ambiente.Transacoes("pendente").size(), 1);

    // The next start loads the copy; the library's pending list names the same document and moment.
    QFile::remove(pausa);
    t.TEF.Inicializar();
    ASSERT_EQ(t.TEF.RespostasTEF().Count(), 1);
    EXPECT_EQ(t.TEF.RespostasTEF().Items(0).ArqBackup(), copia);
    EXPECT_EQ(t.TEF.RespostasTEF().Items(0).NSU_TEF, "SITEF000321");
    EXPECT_EQ(t.Ambiente.Chamadas("IniciaFuncaoSiTefInterativo")
                  .last()
                  .value("argumentos")
                  .toObject()
                  .value("funcao")
                  .toInt(),
              130);
    EXPECT_TRUE(t.Ambiente.Chamadas("FinalizaFuncaoSiTefInterativo").isEmpty());
    EXPECT_EQ(t.Ambiente.Transacoes("pendente").size(), 1);
    EXPECT_EQ(t.CliSiTef().TEFCliSiTefAPI().ObtemQuantidadeTransacoesPendentes(
                  lida.LeInformacao(899, 106).AsTimeStamp().date(), QByteArray("000000000123")),
              1);
}
