// The IBPT update dialog under the offscreen platform, storing with the real
// writer on a test database: the confirmation, an empty table, the progress,
// a failed store that leaves the dialog open, and the success that closes it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "fiscal_maintenance/KacIBPTax.h"
#include "fiscal_maintenance/PersistenciaIBPT.h"
#include "fiscal_maintenance/telas/TelaAtualizarTabelaIBPT.h"
#include "foundation/database/Transacao.h"
#include "foundation/messages/Dialogo.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/janelas/JanelasTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Mensagens::TfrmMensagemVCL;
using Mensagens::TMensagemControl;
using Mensagens::Teste::AoAbrir;
using Mensagens::Teste::JanelaVisivel;

// Joins the title and the description, each followed by a bar, so a success message reads
// "Atualização|Tabela atualizada com sucesso!|". A label that is not found adds nothing, not even
// its bar, so the exact comparisons below also prove that both labels exist.
QString Texto(QWidget* janela) {
    QString t;
    for (const char* nome : {"lblTitulo", "lblDescricao"})
        if (auto* l = janela->findChild<QLabel*>(QString::fromLatin1(nome))) t += l->text() + u'|';
    return t;
}

// ASSERT_NE returns from this helper only. After a missing button the calling test keeps running
// with the failure recorded.
void Clicar(QWidget* janela, const char* botao) {
    auto* b = janela->findChild<QPushButton*>(QString::fromLatin1(botao));
    ASSERT_NE(b, nullptr) << botao;
    b->click();
}

// Answers the confirmation (Sim or Não), then the message that follows, if any, with OK.
void Responder(bool sim, QString* pergunta, QString* seguinte = nullptr) {
    // Must be called before the click that opens the question, because the handlers are registered
    // here and run later. They copy the pointers, not the strings, so the strings passed in must
    // outlive the windows.
    AoAbrir<TfrmMensagemVCL>(
        [=](TfrmMensagemVCL* m) {
            if (pergunta) *pergunta = Texto(m);
            // The follow-up handler is registered before the question is answered, since the click
            // below leads straight to the next windows. Its filter passes over the wait windows
            // ("Obtendo", "Atualizando") and takes the first other message, which may be a success
            // or an error.
            if (seguinte)
                AoAbrir<TfrmMensagemVCL>(
                    [=](TfrmMensagemVCL* s) {
                        *seguinte = Texto(s);
                        Clicar(s, "btnPrimario");
                    },
                    [](TfrmMensagemVCL* s) {
                        return !Texto(s).contains(u"Obtendo") && !Texto(s).contains(u"Atualizando");
                    });
            // Clicked last, because the answer lets the dialog go on and the question's text has
            // to be read before that.
            Clicar(m, sim ? "btnPrimario" : "btnSecundario");
        },
        [](TfrmMensagemVCL* m) { return Texto(m).contains(u"Deseja realmente atualizar"); });
}

// The code depends on i, so the items of one table never share a code: Item(0) is 10.00.00.0.0 and
// Item(39) is 49.00.00.0.0.
TItemTabelaIBPT Item(int i) {
    TItemTabelaIBPT item;
    item.Codigo = QStringLiteral("%1.00.00.0.0").arg(10 + i);
    item.FederalNacional = 4.2;
    item.Estadual = 18;
    return item;
}

// With zero items the table still carries its version, which makes it an empty table and not a
// failed download.
TDadosTabelaIBPT Tabela(int itens) {
    TDadosTabelaIBPT t;
    for (int i = 0; i < itens; ++i)
        t.Itens.push_back(Item(i));
    t.Versao = QStringLiteral("26.1.A");
    return t;
}

class TelaAtualizarTabelaIBPT : public Mensagens::Teste::TesteComJanelas {
protected:
    // The count rises before the store starts, so an attempt that throws is counted too. The
    // returned function captures the fixture and must not outlive it.
    TGravarTabelaIBPT Gravar() {
        return [this](const TDadosTabelaIBPT& t, const TIniciarGravacaoIBPT& iniciar,
                      const TAvancarGravacaoIBPT& avancar) {
            ++FGravacoes;
            // The writer receives a way to connect and not a connection, so the store runs apart
            // from the connection that Itens opens for counting.
            SalvarTabelaIBPT([this] { return FBanco.Conectar(); }, t, iniciar, avancar);
        };
    }
    // Reads over a connection of its own in a read transaction, so the number reflects what the
    // writer committed.
    int Itens() {
        BancoDados::TConexao c = FBanco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        return tx.ConsultarValor(QStringLiteral("select count(*) from TB_IBPT")).ComoInteiro();
    }

    // Each test starts with its own database built from the schema model, so row counts such as 0,
    // 3 and 40 need no clean-up between tests.
    Teste::TBancoTeste FBanco = Teste::TBancoTeste::Novo(Teste::ModeloEsquema());
    int FGravacoes = 0;
};

TEST_F(TelaAtualizarTabelaIBPT, TextosEConfirmacao) {
    int obtidas = 0;
    TFrmAtualizarTabelaIBPT tela(
        nullptr,
        [&](const std::function<void()>&) {
            ++obtidas;
            return Tabela(2);
        },
        Gravar());
    EXPECT_EQ(tela.windowTitle(), QStringLiteral("Atualizar tabela IBPT"));
    EXPECT_EQ(tela.findChild<QLabel*>(QStringLiteral("lblDescricaoTela"))->text(),
              QStringLiteral("Atualizar tabela IBPT"));
    EXPECT_EQ(tela.findChild<QLabel*>(QStringLiteral("lblSubtituloVenda"))->text(),
              QStringLiteral("Atualize as alíquotas aproximadas dos tributos."));
    EXPECT_EQ(tela.lblInformacao->text(),
              QStringLiteral("Deseja realmente efetuar a atualização da tabela de indíces de imposto IBPT?"));
    EXPECT_EQ(tela.findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->text(), QStringLiteral("Atualizar"));
    EXPECT_EQ(tela.findChild<QPushButton*>(QStringLiteral("btnCancelar"))->text(), QStringLiteral("Voltar"));
    tela.show();
    Mensagens::Teste::SalvarCaptura(tela, QStringLiteral("atualizar-tabela-ibpt.png"));
    // The picture in the source tree is replaced only when this variable is 1, so an ordinary run
    // leaves the sources untouched. QFile::copy refuses to overwrite, hence the removal first.
    if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") == 1) {
        const QString docs = Teste::PastaFontes() + QStringLiteral("/docs/atualizar-tabela-ibpt.png");
        QFile::remove(docs);
        QFile::copy(Mensagens::Teste::PastaCapturas() + QStringLiteral("/atualizar-tabela-ibpt.png"), docs);
    }

    // "Não" does nothing.
    QString pergunta;
    Responder(false, &pergunta);
    tela.findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
    EXPECT_EQ(pergunta,
              QStringLiteral("Confirmação|Deseja realmente atualizar a tabela de indíces de impostos IBPT?|"));
    // Neither the download nor the store may begin before the operator agrees.
    EXPECT_EQ(obtidas, 0);
    EXPECT_EQ(FGravacoes, 0);
    EXPECT_TRUE(tela.isVisible());
}

TEST_F(TelaAtualizarTabelaIBPT, TabelaSemItensNaoGravaNemAvisa) {
    QStringList etapas;
    TFrmAtualizarTabelaIBPT tela(
        nullptr,
        [&](const std::function<void()>& antesDeBaixar) {
            // Looked up before antesDeBaixar is called, so a recorded text proves that the wait
            // window was already up when the fetch began.
            if (JanelaVisivel<TfrmMensagemVCL>()) etapas << Texto(JanelaVisivel<TfrmMensagemVCL>());
            antesDeBaixar();
            return Tabela(0);
        },
        Gravar());
    tela.show();
    Responder(true, nullptr);
    tela.btnConfirmarClick();
    EXPECT_EQ(FGravacoes, 0);
    EXPECT_TRUE(tela.isVisible());
    // Zero means that the dialog has not ended with a result; an empty table neither confirms nor
    // cancels it.
    EXPECT_EQ(tela.ModalResultado(), 0);
    ASSERT_EQ(etapas.size(), 1);
    EXPECT_TRUE(etapas[0].contains(u"Obtendo a tabela IBPT...")) << etapas[0].toStdString();
    // Only the question went through the history; the wait is gone.
    EXPECT_EQ(TMensagemControl::Historico().size(), 1);
    // Pending events run first, so that a wait window whose closing is still queued is not
    // mistaken for one left open.
    QApplication::processEvents();
    EXPECT_EQ(JanelaVisivel<TfrmMensagemVCL>(), nullptr);
}

TEST_F(TelaAtualizarTabelaIBPT, FalhaAoObterSaiDoDialogoComAEsperaFechada) {
    TFrmAtualizarTabelaIBPT tela(
        nullptr, [](const std::function<void()>&) -> TDadosTabelaIBPT { throw EKacIBPTax(QStringLiteral("sem rede")); },
        Gravar());
    tela.show();
    Responder(true, nullptr);
    // Called directly and not through the button, because Qt does not support exceptions passing
    // through signal delivery. A failed fetch reaches the caller with its type and text, whereas a
    // failed store becomes a message window.
    EXPECT_RECUSA(tela.btnConfirmarClick(), EKacIBPTax, "sem rede");
    QApplication::processEvents();
    EXPECT_EQ(JanelaVisivel<TfrmMensagemVCL>(), nullptr);
    EXPECT_TRUE(tela.isVisible());
}

TEST_F(TelaAtualizarTabelaIBPT, FalhaAoGravarMostraOErroEODialogoFica) {
    TDadosTabelaIBPT ruim = Tabela(3);
    // Only the third item is bad. The first two are valid, so the zero rows counted below show
    // that a failure undoes the whole table and not just the failing row.
    ruim.Itens[2].Codigo = QStringLiteral("CODIGO-LONGO-DEMAIS-PARA-A-COLUNA");
    // The fetch lambda holds ruim by reference and returns its current value, so assigning a good
    // table later changes what the second attempt receives.
    TFrmAtualizarTabelaIBPT tela(
        nullptr, [&](const std::function<void()>&) { return ruim; }, Gravar());
    tela.show();
    QString erro;
    Responder(true, nullptr, &erro);
    tela.btnConfirmarClick();
    EXPECT_TRUE(
        erro.startsWith(QStringLiteral("Não foi possível concluir|Ocorreu o seguinte erro durante a atualização: "
                                       "</br>")))
        << erro.toStdString();
    EXPECT_GT(erro.size(), 70); // the database's text follows
    EXPECT_EQ(Itens(), 0);
    EXPECT_TRUE(tela.isVisible());
    EXPECT_EQ(tela.ModalResultado(), 0);

    // Another try with a good table goes through.
    ruim = Tabela(3);
    QString sucesso;
    Responder(true, nullptr, &sucesso);
    tela.btnConfirmarClick();
    EXPECT_EQ(sucesso, QStringLiteral("Atualização|Tabela atualizada com sucesso!|"));
    EXPECT_EQ(Itens(), 3);
}

TEST_F(TelaAtualizarTabelaIBPT, ProgressoSegueOsItensESucessoFechaODialogo) {
    // Declared before it is built because the store callback below reads the progress bar through
    // this pointer. The callback runs only after the confirmation, when the pointer is already
    // set.
    std::unique_ptr<TFrmAtualizarTabelaIBPT> tela;
    std::vector<std::pair<int, int>> progresso;
    int baixados = 0;
    bool capturada = false;
    tela = std::make_unique<TFrmAtualizarTabelaIBPT>(
        nullptr,
        [&](const std::function<void()>& antesDeBaixar) {
            antesDeBaixar();
            ++baixados;
            return Tabela(40);
        },
        [&](const TDadosTabelaIBPT& t, const TIniciarGravacaoIBPT& iniciar, const TAvancarGravacaoIBPT& avancar) {
            // Wraps the ordinary writer. Each wrapper calls the dialog's own callback first and
            // reads the bar afterwards, so every pair shows the state that the callback produced.
            Gravar()(
                t,
                [&](int n) {
                    iniciar(n);
                    progresso.emplace_back(tela->pbProgresso->value(), tela->pbProgresso->maximum());
                },
                [&] {
                    avancar();
                    progresso.emplace_back(tela->pbProgresso->value(), tela->pbProgresso->maximum());
                    // A point in the middle of the run, 25 of 40, gives a partly filled bar. The
                    // flag keeps the capture to one and later proves that the point was reached.
                    if (tela->pbProgresso->value() == 25 && !capturada) {
                        capturada = true;
                        EXPECT_EQ(tela->lblInformacao->text(), QStringLiteral("Atualizando a tabela IBPT...."));
                        // Under the blocking wait, as the operator sees it behind the wait window.
                        Mensagens::Teste::SalvarCaptura(*tela, QStringLiteral("atualizar-tabela-ibpt-gravando.png"));
                    }
                });
        });
    tela->show();
    QString sucesso;
    Responder(true, nullptr, &sucesso);
    tela->btnConfirmarClick();
    EXPECT_EQ(baixados, 1);
    // One pair from the start plus one per item: 1 + 40 = 41. They run from (0, 40) to (40, 40),
    // so the bar neither skips a step nor changes its maximum.
    ASSERT_EQ(progresso.size(), 41u);
    for (size_t i = 0; i < progresso.size(); ++i)
        EXPECT_EQ(progresso[i], std::make_pair(int(i), 40)) << i;
    EXPECT_TRUE(capturada);
    EXPECT_EQ(sucesso, QStringLiteral("Atualização|Tabela atualizada com sucesso!|"));
    EXPECT_EQ(tela->lblInformacao->text(), QStringLiteral("Tabela atualizada com sucesso!"));
    EXPECT_EQ(tela->ModalResultado(), Mensagens::mrOk);
    EXPECT_FALSE(tela->isVisible());
    EXPECT_EQ(Itens(), 40);
}

} // namespace
} // namespace Kestro::PDV::Fiscal
