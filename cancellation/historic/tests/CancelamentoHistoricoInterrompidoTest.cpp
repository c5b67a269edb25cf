// The historic cancellation killed (SIGKILL) at each journaled call: the
// status query reserved, the event reserved, the send reserved, the request
// at the authority, its answer arrived, the answer written and not
// committed. Fresh runs after the 120 s (aged in the database) end with one
// 110111 received by the authority and the order proven. The database is
// reached through the loopback server, shared by the helper and the test.
#include <gtest/gtest.h>

#include "cancellation/historic/tests/FixtureDinheiroHistorico.h"
#include "testsupport/cash/TerminalCaixaTeste.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/ServidorFirebird.h"

namespace Kestro::PDV::Cancelamento::Teste {
namespace {

// Runs the helper until the armed point kills it.
void MatarNoPonto(const BancoDados::TParametrosConexao& p, const QStringList& argumentos, const char* ponto) {
    const Kestro::Teste::TExecucaoArmada r = Kestro::Teste::ExecutarComPontoFalha(
        QStringLiteral("kestro_cancelamento_historico_interrompido"), argumentos, QString::fromLatin1(ponto),
        {QStringLiteral("KESTRO_TESTE_SENHA_BANCO=") + p.Senha});
    ASSERT_TRUE(r.Morto) << r.Saida.toStdString() << r.Pontos.join(u' ').toStdString();
}

class CancelamentoHistoricoInterrompido : public FixtureHistorico {
protected:
    BancoDados::TParametrosConexao ParametrosBanco() const override {
        return ServidorFirebirdTeste().Parametros(FBanco.Caminho());
    }
};

TEST_F(CancelamentoHistoricoInterrompido, RetomadoComUmEventoEProva) {
    const struct {
        const char* Ponto; // empty: killed once the authority received the request
        int EventosAntes;  // requests the authority received before the kill
    } casos[] = {
        {"cancelamento_historico.consulta_reservada", 0}, {"cancelamento_historico.evento_reservado", 0},
        {"cancelamento_historico.envio_reservado", 0},    {"", 1},
        {"cancelamento_historico.retorno_recebido", 1},   {"cancelamento_historico.retorno_escrito", 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Ponto);
        const QString pedido = Pedido(Cupom());
        const bool emTransito = !*caso.Ponto;
        const int eventos = Requisicoes("evento");
        // Received and processed, the answer held back until after the kill.
        if (emTransito) FSefaz->Programar(QStringLiteral("evento"), {QStringLiteral("atraso-8000")});
        const BancoDados::TParametrosConexao p = ParametrosBanco();
        const QStringList argumentos{p.Banco, Base(), pedido, QStringLiteral("execucao")};
        if (emTransito) {
            // No step of the helper runs while the request is at the authority.
            qputenv("KESTRO_TESTE_SENHA_BANCO", p.Senha.toUtf8());
            bool morto = false;
            const QByteArray saida =
                MatarQuando(QStringLiteral("kestro_cancelamento_historico_interrompido"), argumentos,
                            [&](const QByteArray&) { return Requisicoes("evento") > eventos; }, &morto);
            qunsetenv("KESTRO_TESTE_SENHA_BANCO");
            ASSERT_TRUE(morto) << saida.toStdString();
        } else {
            ASSERT_NO_FATAL_FAILURE(MatarNoPonto(p, argumentos, caso.Ponto));
        }
        EXPECT_EQ(Requisicoes("evento"), eventos + caso.EventosAntes);

        // The 120 s of every reservation ran out.
        Envelhecer(QStringLiteral("TB_PDV_CANCEL_HIST_CONS"));
        Envelhecer(QStringLiteral("TB_PDV_CANCEL_HIST_TENT"));
        TResultadoCancelamentoHistorico r;
        for (int i = 0; i < 3 && r.Estado != fhFiscalConfirmado; ++i)
            r = Processar(pedido);
        EXPECT_EQ(r.Estado, fhFiscalConfirmado) << r.Mensagem.toStdString();
        EXPECT_EQ(Requisicoes("evento"), eventos + 1);
        EXPECT_EQ(FEnvios->ObterConfirmacao(pedido).Retorno.CStat, 135);
        FSefaz->Comando(QStringLiteral("normal"));
    }
}

class ConclusaoHistoricaInterrompida : public FixtureDinheiroHistorico {
protected:
    BancoDados::TParametrosConexao ParametrosBanco() const override {
        return ServidorFirebirdTeste().Parametros(FBanco.Caminho());
    }
};

// Killed with every commercial effect written and not committed: nothing of
// it stays, and the next conclusion applies it once.
TEST_F(ConclusaoHistoricaInterrompida, NadaFicaEORetornoConcluiUmaVez) {
    const Caixa::Teste::TTerminalCaixaTeste t = Caixa::Teste::PrepararTerminalCaixa(FDados->Parametros());
    FDados->Sql(QStringLiteral("update or insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, QT_ESTOQUE) values (1001, "
                               "'ARROZ', 10) matching (ID_PRODUTO)"));
    const TCupomDinheiroTeste c = CupomMisto({TCartaoHistoricoTeste{}}, [&](const TCupomHistorico& cupom) {
        FDados->Sql(QStringLiteral("update TB_CUPOM set ID_PREVENDA = 910 where DFE_CHAVE = :K"), {{"K", cupom.Chave}});
    });
    CancelarNaSefaz(c.Pedido);
    (void)Conciliar(c.Pedido);
    DevolverDinheiro(c.Pedido);
    const auto estado = [&] {
        return Texto(QStringLiteral("select C.SITUACAO || C.CANCELADO || '/' || cast(P.QT_ESTOQUE as integer) || '/' "
                                    "|| (select count(*) from TB_CAIXA_TURNO_MOVIMENTO where TIPO = 'C') || '/' || "
                                    "(select count(*) from TB_PDV_HIST_CONCLUSAO) || '/' || coalesce((select ESTADO "
                                    "from TB_PDV_PREVENDA_CONTROLE where ID_PREVENDA = 910), '-') from TB_CUPOM C, "
                                    "TB_PRODUTO P where C.DFE_CHAVE = :K and P.ID_PRODUTO = 1001"),
                     {{"K", c.Cupom.Chave}});
    };
    const QString antes = estado();
    EXPECT_EQ(antes, QStringLiteral("FN/10/0/0/-"));

    const BancoDados::TParametrosConexao p = ParametrosBanco();
    ASSERT_NO_FATAL_FAILURE(MatarNoPonto(p, {p.Banco, Base(), c.Pedido, QStringLiteral("comercial")},
                                         "conclusao_historica.efeitos_escritos"));
    // A pre-sale control row the killed transaction created is gone too.
    EXPECT_EQ(estado(), antes);

    const TConclusaoHistorica r = FConclusoes->Concluir(c.Pedido, OperadorFiscalTeste);
    EXPECT_EQ(r.Turno, t.Turno);
    EXPECT_EQ(FConclusoes->Concluir(c.Pedido, OperadorFiscalTeste), r);
    EXPECT_EQ(estado(), QStringLiteral("CS/11/2/1/PENDENTE"));
}

} // namespace
} // namespace Kestro::PDV::Cancelamento::Teste
