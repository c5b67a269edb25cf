// The reconciliation panel through the real program: the main window's action
// "AnalisarEConf" opens it over the terminal's context and a connection of
// its own, which is gone again when the panel closes, also after a failure;
// the guards of the thread, the operator and the busy flags.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>
#include <thread>

#include "checkout/TelaPrincipal.h"
#include "composition/tests/ProgramaTeste.h"
#include "econf/telas/TelaPainelEConf.h"
#include "foundation/core/Excecao.h"
#include "foundation/database/Transacao.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::Teste;
using Kestro::Mensagens::Teste::AoAbrir;
using Kestro::Mensagens::Teste::Clicar;
using Kestro::Mensagens::Teste::ResponderMensagem;

namespace {

int Conexoes(TProgramaTeste& t) {
    BancoDados::TConexao c = t.Banco.Conectar();
    BancoDados::TTransacao tx = c.IniciarTransacao();
    BancoDados::TResultado r =
        tx.Consultar(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0"));
    return r.Proximo() ? r.Inteiro(0) - 1 : -1;
}

} // namespace

TEST(ConciliacaoFinanceiraPDV, AcaoAbreOPainelEFechaSuaConexao) {
    TProgramaTeste t;
    TProgramaPDV programa(t.Opcoes());
    ASSERT_TRUE(programa.Iniciar()) << t.Erros.join(u'\n').toStdString();
    TModulosPDV& m = programa.Modulos();
    ASSERT_NE(m.Tela, nullptr);
    ASSERT_TRUE(MostrarJanelaIniciada(*m.Tela));
    TDtmPDV& pdv = *m.PDV;
    m.Conexao->Operador()->SetCodigo(1);

    const int antes = Conexoes(t);
    QString memo, titulo;
    int durante = -1;
    AoAbrir<Fiscal::TFrmPainelEConf>([&](Fiscal::TFrmPainelEConf* painel) {
        memo = painel->DetalheConciliacao->toPlainText();
        titulo = painel->windowTitle();
        durante = Conexoes(t);
        Clicar(painel, "btnCancelar");
    });
    // The entry of the "Ferramentas" menu that runs the action "AnalisarEConf".
    QAction* entrada = nullptr;
    for (QMenu* menu : m.Tela->findChildren<QMenu*>(QStringLiteral("mnuFerramentas")))
        for (QAction* a : menu->actions())
            if (a->text() == u"Analisar conciliacao financeira (EConf)") entrada = a;
    ASSERT_NE(entrada, nullptr);
    entrada->trigger();
    EXPECT_EQ(memo, QStringLiteral("Nenhum pedido EConf encontrado para esta empresa, ambiente e terminal."));
    EXPECT_TRUE(titulo.startsWith(QStringLiteral("Conciliação financeira - 11222333000181 - Terminal ")))
        << titulo.toStdString();
    EXPECT_EQ(durante, antes + 1);
    EXPECT_EQ(Conexoes(t), antes);

    // A failure after the connection opened (no operator code) frees it too.
    m.Conexao->Operador()->SetCodigo(0);
    EXPECT_RECUSA(pdv.AnalisarConciliacaoFinanceira({}), EArgumentException,
                  "Empresa, UF, ambiente, terminal e operador obrigatorios");
    EXPECT_EQ(Conexoes(t), antes);
    m.Conexao->Operador()->SetCodigo(1);

    pdv.SetEnviandoOffLine(true);
    EXPECT_RECUSA(pdv.AnalisarConciliacaoFinanceira({}), EInvalidOpException,
                  "Aguarde o processamento fiscal ou bancario");
    pdv.SetEnviandoOffLine(false);
    QString foraDaInterface;
    std::thread([&] {
        try {
            pdv.AnalisarConciliacaoFinanceira({});
        } catch (const std::exception& e) {
            foraDaInterface = MensagemExcecao(e);
        }
    }).join();
    EXPECT_EQ(foraDaInterface, QStringLiteral("Analise exige thread da interface"));
}
