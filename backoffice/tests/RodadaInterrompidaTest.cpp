// A round killed with SIGKILL after the revision reservation, after the
// back-office commit before the local confirmation, and inside a cash
// movement: the next round writes no second coupon, receivable, stock or
// cash row, and confirms.
#include <gtest/gtest.h>

#include <QThread>

#include "backoffice/EnvioCupom.h"
#include "backoffice/ModuloEnvio.h"
#include "foundation/database/Transacao.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/backoffice/RetaguardaTeste.h"

using namespace Kestro;
using namespace Kestro::PDV::IntegracaoRetaguarda;
using namespace Kestro::Teste;

namespace {

class RodadaInterrompida : public FixtureRetaguarda, public ::testing::WithParamInterface<const char*> {
protected:
    bool RetaguardaRemota() const override { return true; }
    int Ret(const char* sql) { return Contagem(*FRet, QString::fromLatin1(sql)); }
    int Local(const char* sql) { return Contagem(*FLocal, QString::fromLatin1(sql)); }
    QList<int> Retaguarda() {
        return {Ret("select count(*) from TBCUPOMFISCAL"),      Ret("select count(*) from TBCUPOMFISCALITEM"),
                Ret("select count(*) from TBCONTAR"),           Ret("select count(*) from TBESTOQUE"),
                Ret("select QT_SAIDAS from TB_PRODUTO_GRADE"),  Ret("select count(*) from TBCAIXAPDV"),
                Ret("select count(*) from TB_PDV_CAIXA_RECIBO")};
    }
};

TEST_P(RodadaInterrompida, ProximaRodadaNaoDuplicaEConfirma) {
    InserirProdutoRetaguarda(*FRet, 1, 11);
    GarantirIdentidadeInstalacao(*FLocal);
    const QDateTime emissao(QDate(2026, 3, 10), QTime(10, 0, 0));
    TCupomTeste c;
    c.Emissao = emissao;
    c.Cliente = 9;
    c.Itens = {TItemCupomTeste{1, "2", "5", false, "T", "18", 11}, TItemCupomTeste{1, "1", "5"}};
    c.Finalizadoras = {{1, "15", "0"}};
    c.Parcelas = {{emissao.date().addMonths(1), "7.5"}, {emissao.date().addMonths(2), "7.5"}};
    InserirCupomLocal(*FLocal, c);
    {
        BancoDados::TTransacao tx = FLocal->IniciarTransacao();
        tx.Executar(QStringLiteral("insert into TB_CAIXA (ECF, DTHR_IMPRESSAO, TIPO, ID_FINALIZADORA, VALOR) "
                                   "values (1, :Q, 'SG', 1, 40)"),
                    {{QStringLiteral("Q"), emissao.addSecs(3600)}});
        tx.Confirmar();
    }
    // The embedded local database is held by one process at a time.
    FLocal->Fechar();
    bool morto = false;
    const QByteArray saida = MatarQuando(
        QStringLiteral("kestro_backoffice_rodada_interrompida"),
        {FLocalBanco.Parametros().Banco, FRetParametros.Banco, FRetParametros.Usuario, FRetParametros.Senha,
         QString::fromLatin1(GetParam())},
        [](const QByteArray& s) { return s.contains("MARCO"); }, &morto);
    ASSERT_TRUE(morto) << saida.toStdString();
    FLocal->Abrir();

    TAmbienteEnvio ambiente;
    ambiente.NumeroTerminal = [] { return 1; };
    QStringList log;
    ambiente.RegistrarLog = [&](const QString& t) { log << t; };
    const auto rodada = [&] {
        return TDtmEnviarDadosIntegracao::SincronizarRetaguarda(
            [this](BancoDados::TParametrosConexao& p, bool remoto) {
                p = remoto ? FRetParametros : FLocalBanco.Parametros();
            },
            ambiente);
    };
    // The server undoes the killed attachment's work once it sees the
    // connection gone; until then its rows may still be locked.
    bool enviado = rodada();
    for (int i = 0; i < 50 && !enviado; ++i) {
        QThread::msleep(100);
        enviado = rodada();
    }
    ASSERT_TRUE(enviado) << log.join(u'\n').toStdString();
    EXPECT_EQ(Retaguarda(), QList<int>({1, 2, 2, 2, 2, 1, 1}));
    EXPECT_EQ(Local("select count(*) from TB_CUPOM where REVISAO_RETAGUARDA_OK = 1 and ENVIADO = 'S'"), 1);
    EXPECT_EQ(Local("select count(*) from TB_CAIXA where SINCRONIZADO = 'S'"), 1);
    // And nothing is pending any more.
    ASSERT_TRUE(rodada());
    EXPECT_EQ(Retaguarda(), QList<int>({1, 2, 2, 2, 2, 1, 1}));
}

INSTANTIATE_TEST_SUITE_P(Passos, RodadaInterrompida,
                         ::testing::Values(PassoRevisaoReservada, PassoRetaguardaConfirmada, PassoCaixaGravado));

} // namespace
