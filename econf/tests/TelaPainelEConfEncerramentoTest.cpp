// The reconciliation panel over the real panel store and operations, a sale
// the SEFAZ simulator authorised: a registration whose send and second send
// were both cut before they left ends by the panel's own buttons — the
// query that shows the NFC-e without the event, the supervisor's closing as
// never registered, a new request in the creation window, its send — and the
// authority holds exactly the new request's event. Also on a database an
// earlier release made, once the start has brought its schema up to date.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "econf/PainelEConfFireDAC.h"
#include "econf/telas/TelaCriarPedidoEConf.h"
#include "econf/telas/TelaPainelEConf.h"
#include "econf/tests/FixtureEConf.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/migrations/AtualizacaoBanco.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/environment/AmbienteTeste.h"
#include "testsupport/janelas/JanelasTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Mensagens::Teste::AoAbrir;
using Mensagens::Teste::ResponderMensagem;

class TelaPainelEConfEncerramento : public Teste::FixtureEConf {
protected:
    // The panel reopened later: every send's and query's time moves back past a send's reservation.
    void PassarReservas() {
        Sql(QStringLiteral("update TB_PDV_ECONF_TENTATIVA set INICIADA_EM = dateadd(-200 second to INICIADA_EM), "
                           "REENVIADA_EM = dateadd(-200 second to REENVIADA_EM)"));
        Sql(QStringLiteral("update TB_PDV_ECONF_CONSULTA set INICIADA_EM = dateadd(-200 second to INICIADA_EM), "
                           "CLASSIFICADA_EM = dateadd(-200 second to CLASSIFICADA_EM)"));
    }
    // The panel's send cut after its attempt was journaled, before the event left.
    void EnviarCortado(TOperacoesEnvioPainelEConf& envio, const QString& pedido, const char* ponto) {
        const TAcaoPontoFalha corte(ponto, [] { throw std::runtime_error("processo encerrado antes do envio"); });
        EXPECT_THROW((void)envio.Enviar(pedido, false), std::runtime_error);
    }
    static void Selecionar(TFrmPainelEConf& t, const QString& pedido, const QList<TResumoPainelEConf>& linhas) {
        for (int i = 0; i < linhas.size(); ++i)
            if (linhas[i].ID == pedido) t.EventosConciliacao->setCurrentItem(t.EventosConciliacao->topLevelItem(i));
    }
    void EncerrarENovoPedido();
};

// A terminal installed with the release that kept one EConf request per key
// for good (its database made by that release's scripts), started by this
// one with the scripts it ships.
class TelaPainelEConfEncerramentoBaseAntiga : public TelaPainelEConfEncerramento {
protected:
    Kestro::Teste::TBancoTeste CriarBanco() override {
        Kestro::Teste::TBancoTeste banco =
            Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquemaEConfPedidoUnico());
        Kestro::Teste::TConfiguracaoTeste config(banco.Parametros());
        Composicao::TPortasAtualizacaoBanco portas;
        portas.PastaScripts = Kestro::Teste::PastaScriptsEsquema();
        portas.PastaLog = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("kestro_log"));
        portas.EncerrarFatal = [](const QString& m) { ADD_FAILURE() << m.toStdString(); };
        Composicao::TDtmBancoDadosAtualizacao atualizacao(portas);
        atualizacao.Configurar(config.Config->ConexaoLocal(), config.Config->Backup());
        atualizacao.VerificarVersaoEAtualizar();
        return banco;
    }
};

TEST_F(TelaPainelEConfEncerramento, EnviosEsgotadosEncerradosENovoPedidoRegistrado) {
    if (!PontosFalha::Ativos()) GTEST_SKIP() << "pontos de falha desligados nesta construcao";
    EncerrarENovoPedido();
}

TEST_F(TelaPainelEConfEncerramentoBaseAntiga, EnviosEsgotadosEncerradosENovoPedidoRegistrado) {
    if (!PontosFalha::Ativos()) GTEST_SKIP() << "pontos de falha desligados nesta construcao";
    EncerrarENovoPedido();
}

void TelaPainelEConfEncerramento::EncerrarENovoPedido() {
    const QString pedido = Registro().Solicitar(Pedido()).ID;
    TPainelEConfFireDAC painel(FConexao, FContexto);
    TOperacoesEnvioPainelEConf envio(FConexao, {}, {}, QStringLiteral("Kestro 1.0"), &FNFe, FContexto);
    TOperacoesConsultaPainelEConf consulta(FConexao, &FNFe, FContexto);
    TCriarPedidoEConfFireDAC criacao(FConexao, QStringLiteral("Kestro 1.0"), FContexto);
    EnviarCortado(envio, pedido, "econf.tentativa");
    PassarReservas();
    (void)consulta.Consultar(pedido, false);
    EnviarCortado(envio, pedido, "econf.reenvio");
    PassarReservas();
    ASSERT_EQ(Eventos(), 0);

    const Mensagens::Teste::TGuardaDialogos guarda(8000);
    int supervisor = 0;
    TFrmPainelEConf t(
        nullptr, [&] { return painel.Listar(); }, [&](const QString& p, bool c) { return consulta.Consultar(p, c); },
        [&] {
            return TFrmCriarPedidoEConf::Exibir(
                FContexto, [&](const QString& chave) { return criacao.Carregar(chave); },
                [&](const TPedidoEConf& p) { return criacao.Gravar(p); });
        },
        [&](const QString& p, bool c) { return envio.Enviar(p, c); },
        {[&] { return ++supervisor > 0; },
         [&](const QString& p, bool c, const QString& motivo) { return consulta.FinalizarInterrompida(p, c, motivo); },
         [&](const QString& p, bool c) { return consulta.EncerrarNaoRegistrado(p, c); }});
    t.DefinirContexto(FContexto);
    t.Atualizar();
    t.show();
    const auto linhas = [&] { return painel.Listar(); };

    Selecionar(t, pedido, linhas());
    EXPECT_TRUE(t.DetalheConciliacao->toPlainText().contains(
        QStringLiteral("Os dois envios do EConf ficaram sem resposta. Consulte o evento")));
    EXPECT_FALSE(t.EnviarEventoEConf->isEnabled());
    ASSERT_TRUE(t.EncerrarNaoRegistrado->isEnabled());
    // The last query came before the second send: the journal proves nothing yet.
    QString erro;
    ResponderMensagem(QStringLiteral("Encerrar como nao registrado o EConf"));
    ResponderMensagem(QStringLiteral("So um evento enviado duas vezes"), &erro);
    t.EncerrarNaoRegistrado->click();
    EXPECT_EQ(supervisor, 1);
    EXPECT_FALSE(erro.isEmpty());

    // "Consultar EConf": the authority shows the NFC-e without the event; then the supervisor closes it.
    Selecionar(t, pedido, linhas());
    t.ConsultarEventoEConf->click();
    EXPECT_TRUE(t.DetalheConciliacao->toPlainText().startsWith(QStringLiteral("A consulta nao comprovou")));
    Selecionar(t, pedido, linhas());
    ResponderMensagem(QStringLiteral("Encerrar como nao registrado o EConf"));
    t.EncerrarNaoRegistrado->click();
    EXPECT_EQ(supervisor, 2);
    EXPECT_EQ(t.DetalheConciliacao->toPlainText(),
              QStringLiteral("Pedido EConf encerrado como nao registrado. Crie um novo pedido para esta NFC-e."));
    ASSERT_EQ(t.EventosConciliacao->topLevelItemCount(), 1);
    EXPECT_EQ(t.EventosConciliacao->topLevelItem(0)->text(2), QStringLiteral("NAO_REGISTRADO"));
    Selecionar(t, pedido, linhas());
    EXPECT_FALSE(t.EnviarEventoEConf->isEnabled());
    EXPECT_FALSE(t.EncerrarNaoRegistrado->isEnabled());

    // "Novo pedido EConf": the creation window takes the same NFC-e again.
    AoAbrir<TFrmCriarPedidoEConf>([&](TFrmCriarPedidoEConf* j) {
        j->ChaveNFCeEConf->setText(FChave);
        j->Carregar();
        j->Confirmar()->click();
        if (!j->isVisible()) return;
        ADD_FAILURE() << "novo pedido recusado: " << j->FDiagnostico->text().toStdString();
        j->Voltar()->click();
    });
    t.NovoPedidoEConf->click();
    const QList<TResumoPainelEConf> depois = linhas();
    ASSERT_EQ(depois.size(), 2);
    const QString novo = depois[0].ID == pedido ? depois[1].ID : depois[0].ID;
    Selecionar(t, novo, depois);
    ASSERT_TRUE(t.EnviarEventoEConf->isEnabled());
    ResponderMensagem(QStringLiteral("Transmitir o EConf"));
    t.EnviarEventoEConf->click();
    EXPECT_TRUE(t.DetalheConciliacao->toPlainText().startsWith(QStringLiteral("Registro confirmado e vinculado.")))
        << t.DetalheConciliacao->toPlainText().toStdString();
    // The authority holds the new request's event, of the next sequence, and nothing of the closed one.
    EXPECT_EQ(Eventos(), 1);
    const QString sefaz = FSefaz->Comando(QStringLiteral("eventos=") + FChave);
    EXPECT_TRUE(sefaz.startsWith(QStringLiteral("OK 110750:2:"))) << sefaz.toStdString();
    EXPECT_FALSE(sefaz.contains(u',')) << sefaz.toStdString();
}

} // namespace
} // namespace Kestro::PDV::Fiscal
