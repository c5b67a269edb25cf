// A payment killed (SIGKILL) at the response files' crash points by a helper
// process: what it leaves must let the next start settle the transaction.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>

#include "testsupport/TesteUtil.h"
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"

using namespace Kestro::PDV::TEF;
using namespace Kestro::PDV::TEF::Teste;

namespace {

// The helper paying by credit card, killed at `ponto`.
Kestro::Teste::TExecucaoArmada MatarPagamento(TComponenteTEFTeste& t, const QString& ponto) {
    t.Ambiente.Cenario(QJsonObject{{"funcoes", QJsonArray{RoteiroPagamentoAprovado(3, "000321")}}});
    return Kestro::Teste::ExecutarComPontoFalha(
        QStringLiteral("kestro_tef_interrompido"),
        {t.Ambiente.PastaBiblioteca, t.Ambiente.PastaTrabalho, t.Ambiente.Pasta + QStringLiteral("/interrompido.log")},
        ponto);
}

QStringList Arquivos(const TComponenteTEFTeste& t) {
    return QDir(t.Ambiente.PastaTrabalho).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// Field 133 came before the copies: the safety copy is written at it.
TEST(TEFInterrompido, MortoDepoisDoNSUDeixaCopiaInteiraEATransacaoPendente) {
    TComponenteTEFTeste t;
    const Kestro::Teste::TExecucaoArmada r = MatarPagamento(t, QStringLiteral("tef.copia_seguranca.gravada"));
    ASSERT_TRUE(r.Morto) << r.Saida.constData() << r.Pontos.join(u' ').toStdString();

    const QString copia = t.Ambiente.PastaTrabalho + QStringLiteral("/Kac_999.tef");
    EXPECT_EQ(Arquivos(t), QStringList{"Kac_999.tef"});
    TKacTEFRespCliSiTef lida;
    lida.LeArquivo(copia);
    EXPECT_EQ(lida.NSU_TEF, "SITEF000321");
    EXPECT_EQ(lida.NSU, "000321");
    EXPECT_EQ(lida.Header, "CRT");
    EXPECT_EQ(lida.DocumentoVinculado, "000000000123");
    EXPECT_EQ(lida.LeInformacao(899, 110).AsString(), "999");
    EXPECT_EQ(lida.LeInformacao(899, 105).AsString(), "True");
    EXPECT_EQ(lida.LeInformacao(899, 107).AsString(), "000000000123");
    EXPECT_FALSE(lida.CNFEnviado());
    ASSERT_EQ(t.Ambiente.Transacoes("pendente").size(), 1);

    // The next start loads the copy; the library's pending list names the same document and moment.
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

// Stored under its own name, its safety copy not yet removed: both files
// hold the transaction. The next start loads it once and removes the copy.
TEST(TEFInterrompido, MortoEntreArmazenarERemoverACopiaCarregaUmaResposta) {
    TComponenteTEFTeste t;
    const Kestro::Teste::TExecucaoArmada r = MatarPagamento(t, QStringLiteral("tef.resposta.gravada"));
    ASSERT_TRUE(r.Morto) << r.Saida.constData() << r.Pontos.join(u' ').toStdString();
    ASSERT_EQ(Arquivos(t), (QStringList{"Kac_000.tef", "Kac_999.tef"}));

    t.TEF.Inicializar();
    ASSERT_EQ(t.TEF.RespostasTEF().Count(), 1);
    const TKacTEFResp& armazenada = t.TEF.RespostasTEF().Items(0);
    EXPECT_EQ(QFileInfo(armazenada.ArqBackup()).fileName(), "Kac_000.tef");
    EXPECT_EQ(armazenada.LeInformacao(899, 110).AsString(), "3");
    EXPECT_EQ(armazenada.NSU_TEF, "SITEF000321");
    EXPECT_EQ(Arquivos(t), QStringList{"Kac_000.tef"});
    EXPECT_FALSE(t.LinhasLog(QStringLiteral("Copia de seguranca de resposta ja armazenada removida")).isEmpty());
}
