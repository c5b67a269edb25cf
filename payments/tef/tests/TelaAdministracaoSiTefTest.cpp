// The SiTef administration window over the real journal of a migrated
// database: the list and its labels, the details of a selection, the
// refusals and questions of its actions, the close refused while one runs,
// and its screenshot with a concluded and an uncertain operation.
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "payments/tef/tests/AdministracaoSiTefTeste.h"
#include "payments/telas/TelaAdministracaoSiTef.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro::PDV;
using namespace Kestro::PDV::TEF;
using namespace Kestro::PDV::TEF::Teste;
using Apresentacao::TFrmAdministracaoSiTef;
using Kestro::Mensagens::Teste::ResponderMensagem;

namespace {

void CopiarParaDocs(const QString& nome) {
    // An unset or non-numeric variable reads as 0, so ordinary runs leave the source tree alone.
    if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") != 1) return;
    const QString docs = Kestro::Teste::PastaFontes() + QStringLiteral("/docs/") + nome;
    // QFile::copy refuses to overwrite, so without this removal the old picture would stay in
    // place.
    QFile::remove(docs);
    QFile::copy(Kestro::Mensagens::Teste::PastaCapturas() + QLatin1Char('/') + nome, docs);
}

// Gives the window a journal holding one concluded and one uncertain operation, and callbacks that
// either reach that journal or record what the window asked for.
class TelaAdministracaoSiTef : public FixtureAdministracao {
protected:
    void SetUp() override {
        FixtureAdministracao::SetUp();
        Kestro::Mensagens::Teste::UsarRegionalBrasil();
        Concluida0 = Concluida();
        // Requested, started and then marked uncertain, in that order. The reason given here is
        // the text the details must later show after "Ocorrencia: ".
        Incerta = PedidoAdministrativo(Config);
        (void)Diario->Solicitar(Incerta);
        (void)Diario->Iniciar(Incerta);
        Diario->MarcarIncerta(Incerta, QStringLiteral("Conexao com o SiTef perdida"));
    }

    // The callbacks capture the fixture, so it must outlive the window; the test keeps the window
    // as a local for that reason.
    Apresentacao::TOperacoesTelaAdministracaoSiTef Operacoes() {
        Apresentacao::TOperacoesTelaAdministracaoSiTef o;
        o.Consultar = [this] { return Diario->Listar(Vendas::Teste::Terminal); };
        o.ConsultarVias = [this](const QString& id) { return Diario->Comprovantes(id, Vendas::Teste::Terminal); };
        o.Nova = [this] {
            // Counted before the throw, so the test can tell a click that reached this callback
            // and failed from one the window ignored.
            ++Novas;
            throw EAdministracaoSiTef(
                QStringLiteral("Existe operacao administrativa pendente. Confira o resultado antes de iniciar outra."));
        };
        // Nothing is caught here: a refusal by the journal travels to the window, which has to
        // show it.
        o.Recuperar = [this](const QString& id) { (void)Diario->RecuperarConclusao(Diario->Carregar(id).Pedido, 7); };
        o.Imprimir = [this](const QString& id, int via, bool reimpressao) {
            // Records identifier, copy and reprint flag; the flag prints as 0 or 1, so a first
            // print of copy 2 ends in /2/0.
            Impressos << QStringLiteral("%1/%2/%3").arg(id).arg(via).arg(reimpressao);
            // Runs inside the print action, which lets a test act on the window while it is busy.
            // The check matters because calling an empty std::function throws.
            if (DuranteImpressao) DuranteImpressao();
        };
        return o;
    }

    static void Selecionar(TFrmAdministracaoSiTef& t, const QString& id) {
        // Matches on column 3, the identification. When no row matches, the earlier selection
        // silently stays, so a wrong ID shows up only in later checks.
        for (int i = 0; i < t.FLista->topLevelItemCount(); ++i)
            if (t.FLista->topLevelItem(i)->text(3) == id) t.FLista->setCurrentItem(t.FLista->topLevelItem(i));
    }

    TAdministracaoSiTef Concluida0;
    TPedidoAdministracaoSiTef Incerta;
    int Novas = 0;
    QStringList Impressos;
    std::function<void()> DuranteImpressao;
};

} // namespace

TEST(RotulosAdministracaoSiTef, SeisSituacoes) {
    // The pairs are written by hand, so a new state is not covered until it gets a row here.
    const std::pair<TEstadoAdministracaoSiTef, const char*> casos[] = {
        {asSolicitada, "Aguardando inicio"}, {asExecutando, "Em execucao"}, {asRespostaGravada, "Resposta recebida"},
        {asConfirmando, "Confirmando"},      {asConcluida, "Concluida"},    {asIncerta, "Resultado incerto"}};
    for (const auto& [estado, rotulo] : casos)
        EXPECT_EQ(Apresentacao::RotuloEstadoAdministracaoSiTef(estado), QString::fromLatin1(rotulo));
}

// The steps share one window and depend on their order: Novas and Impressos accumulate from one
// step to the next, and the final picture uses the state they leave.
TEST_F(TelaAdministracaoSiTef, ListaDetalhesAcoesEFechamento) {
    TFrmAdministracaoSiTef tela(nullptr, Operacoes());
    tela.resize(1008, 690);
    tela.Atualizar();
    tela.show();
    EXPECT_EQ(tela.windowTitle(), QStringLiteral("Administração SiTef"));
    QStringList colunas;
    for (int i = 0; i < tela.FLista->columnCount(); ++i)
        colunas << tela.FLista->headerItem()->text(i);
    EXPECT_EQ(colunas, (QStringList{QStringLiteral("Situação"), QStringLiteral("Operador"),
                                    QStringLiteral("Rede / NSU"), QStringLiteral("Identificação")}));
    // One row for each operation of SetUp. This stops the test on failure, since the later
    // selections need both rows.
    ASSERT_EQ(tela.FLista->topLevelItemCount(), 2);
    EXPECT_EQ(tela.FVias->currentText(), QStringLiteral("Via do cliente"));

    // Nothing selected.
    QString texto;
    // The reply is prepared before the click because click() runs the action, and its message,
    // before returning.
    ResponderMensagem(QStringLiteral("Selecione uma operacao"), &texto);
    tela.btnRecuperar->click();
    EXPECT_TRUE(texto.contains(QStringLiteral("Selecione uma operacao")));

    // A concluded operation's answer and copies; an uncertain one's warning.
    Selecionar(tela, Concluida0.Pedido.ID);
    EXPECT_TRUE(tela.FTexto->toPlainText().contains(QStringLiteral("Via 1 - PENDENTE\nADMINISTRATIVO\nVIA CLIENTE")));
    EXPECT_FALSE(tela.FTexto->toPlainText().contains(QStringLiteral("Confira o resultado na adquirente")));
    Selecionar(tela, Incerta.ID);
    EXPECT_TRUE(tela.FTexto->toPlainText().contains(QStringLiteral("Ocorrencia: Conexao com o SiTef perdida")));
    EXPECT_TRUE(tela.FTexto->toPlainText().endsWith(
        QStringLiteral("Confira o resultado na adquirente antes de qualquer nova operacao.")));

    // An action's error is shown and the window stays open.
    ResponderMensagem(QStringLiteral("Existe operacao administrativa pendente"), &texto);
    tela.btnNovaOperacao->click();
    EXPECT_EQ(Novas, 1);
    EXPECT_TRUE(tela.isVisible());
    ResponderMensagem(QStringLiteral("Sem comprovacao local suficiente"), &texto);
    // Selected again so that this step does not depend on what the failed action before it left
    // selected.
    Selecionar(tela, Incerta.ID);
    // The uncertain operation has no recorded conclusion to recover, so the journal refuses and
    // the window must pass on the advice not to repeat the call.
    tela.btnRecuperar->click();
    EXPECT_TRUE(texto.contains(QStringLiteral("confira o resultado na adquirente sem repetir a chamada")));
    EXPECT_TRUE(tela.isVisible());

    // Printing the shop's copy; the reprint asks first. While it runs nothing closes the window.
    Selecionar(tela, Concluida0.Pedido.ID);
    // Index 1 is the second entry and reaches the callback as copy 2, hence the /2/ in the records
    // below.
    tela.FVias->setCurrentIndex(1);
    // Starts as true so that the check after the click also fails if the hook never ran.
    bool fechou = true;
    // Tries the three ways out, the form's own method, the window's close and the cancel button,
    // while the print callback is still on the stack.
    DuranteImpressao = [&] {
        tela.Fechar();
        tela.close();
        tela.findChild<QPushButton*>(QStringLiteral("btnCancelar"))->click();
        fechou = !tela.isVisible();
        tela.btnNovaOperacao->click(); // ignored while an action runs
    };
    tela.btnImprimir->click();
    EXPECT_FALSE(fechou);
    // Still 1 from the earlier click: the one made during printing never reached the callback.
    EXPECT_EQ(Novas, 1);
    ResponderMensagem(QStringLiteral("Confira o papel antes de continuar. Reimprimir a via selecionada?"), &texto);
    Selecionar(tela, Concluida0.Pedido.ID);
    tela.btnReimprimir->click();
    // The exact list shows that each button printed once, with the reprint differing only in its
    // flag. The hook ran during the reprint as well.
    EXPECT_EQ(Impressos, (QStringList{Concluida0.Pedido.ID + QStringLiteral("/2/0"),
                                      Concluida0.Pedido.ID + QStringLiteral("/2/1")}));
    EXPECT_EQ(tela.FLista->topLevelItemCount(), 2);

    // The screenshot: one concluded and one uncertain operation, the concluded one selected.
    DuranteImpressao = {};
    Selecionar(tela, Concluida0.Pedido.ID);
    // Lets pending layout and paint events run, so the picture shows the new selection.
    QCoreApplication::processEvents();
    Kestro::Mensagens::Teste::SalvarCaptura(tela, QStringLiteral("administracao-sitef.png"));
    CopiarParaDocs(QStringLiteral("administracao-sitef.png"));

    // The same call that was refused during printing must work now that no action is running.
    tela.Fechar();
    EXPECT_FALSE(tela.isVisible());
}
