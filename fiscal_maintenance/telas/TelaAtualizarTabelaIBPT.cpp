/*
 * Runs one IBPT update inside a single click handler, which leaves the reading and storing of the
 * table to two functions received by the constructor. Those functions report back through
 * callbacks that move the progress bar and update the wait window, addressed by its id. Two scope
 * objects undo the handler's temporary state on each way out: one closes the wait, the other
 * clears the flag that keeps a second click out.
 */
#include "fiscal_maintenance/telas/TelaAtualizarTabelaIBPT.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/core/Excecao.h"
#include "foundation/log/AoSair.h"
#include "foundation/messages/Control.h"

namespace Kestro::PDV::Fiscal {

using Mensagens::TMensagemControl;

namespace {

const QString Titulo = QStringLiteral("Atualizar tabela IBPT");

// The wait window, closed however the update ends.
struct TEsperaIBPT {
    Mensagens::TIdEspera Id = TMensagemControl::IniciarEspera(QStringLiteral("Obtendo a tabela IBPT..."));
    ~TEsperaIBPT() {
        Infraestrutura::ExecutarAoSair("espera da tabela IBPT", [this] { Concluir(); });
    }
    // Zeroing Id makes a second call do nothing, so the handler can close the wait early and the
    // destructor then finds nothing left to close.
    void Concluir() {
        if (Id) TMensagemControl::ConcluirEspera(Id);
        Id = 0;
    }
};

struct TGuardaAtualizacao {
    bool& Ativa;
    explicit TGuardaAtualizacao(bool& a) : Ativa(a) { Ativa = true; }
    ~TGuardaAtualizacao() { Ativa = false; }
};

} // namespace

TFrmAtualizarTabelaIBPT::TFrmAtualizarTabelaIBPT(QWidget* dono, TObterTabelaIBPT obterTabela,
                                                 TGravarTabelaIBPT gravarTabela)
    : TFrmBasicoDialogo(dono, Titulo, QStringLiteral("FrmAtualizarTabelaIBPT")), FObterTabela(std::move(obterTabela)),
      FGravarTabela(std::move(gravarTabela)) {
    setWindowTitle(Titulo);
    lblDescricaoTela->setText(Titulo);
    lblSubtituloVenda->setText(QStringLiteral("Atualize as alíquotas aproximadas dos tributos."));
    lblSubtituloVenda->show();
    btnConfirmar->setText(QStringLiteral("Atualizar"));
    btnCancelar->setText(QStringLiteral("Voltar"));

    auto* layout = new QVBoxLayout(Conteudo());
    lblInformacao = new QLabel(
        QStringLiteral("Deseja realmente efetuar a atualização da tabela de indíces de imposto IBPT?"), Conteudo());
    lblInformacao->setObjectName(QStringLiteral("lblInformacao"));
    lblInformacao->setWordWrap(true);
    pbProgresso = new QProgressBar(Conteudo());
    pbProgresso->setObjectName(QStringLiteral("pbProgresso"));
    // A 0 to 1 range at 0 draws an empty bar; Qt would show a 0 to 0 range as a moving busy
    // indicator.
    pbProgresso->setRange(0, 1);
    pbProgresso->setValue(0);
    layout->addStretch(1);
    layout->addWidget(lblInformacao);
    layout->addWidget(pbProgresso);
    layout->addStretch(1);
    resize(520, 260);
    Apresentacao::AjustarJanelaAreaTrabalho(this);
}

void TFrmAtualizarTabelaIBPT::btnConfirmarClick() {
    if (FAtualizando) return;
    // Set before the question is asked, so a click that arrives during the question or the update
    // returns at once. Declared before the wait, it is destroyed after it: the wait closes first,
    // then the flag clears.
    TGuardaAtualizacao guarda(FAtualizando);
    if (TMensagemControl::ShowConfirmacao(
            QStringLiteral("Deseja realmente atualizar a tabela de indíces de impostos IBPT?")) != Mensagens::mrYes)
        return;

    TEsperaIBPT espera;
    const Mensagens::TIdEspera id = espera.Id;
    const TDadosTabelaIBPT tabela = FObterTabela([id] {
        TMensagemControl::AtualizarEtapa(id, QStringLiteral("Download"), QStringLiteral("Obtendo o arquivo IBPT..."), 0,
                                         0);
    });
    if (tabela.Itens.empty()) return;

    lblInformacao->setText(QStringLiteral("Atualizando a tabela IBPT...."));
    int gravados = 0;
    try {
        FGravarTabela(
            tabela,
            [this, id](int quantidade) {
                // For 3 items the range becomes 0 to 3, and three calls of the next callback move
                // the bar to 1, 2 and 3. The reset to 0 matters on a retry, when the bar can still
                // hold the position a failed attempt reached.
                pbProgresso->setRange(0, quantidade);
                pbProgresso->setValue(0);
                TMensagemControl::AtualizarEtapa(id, QStringLiteral("Gravacao"),
                                                 QStringLiteral("Atualizando a tabela IBPT..."), 0, quantidade);
            },
            [this, id, &gravados] {
                pbProgresso->setValue(pbProgresso->value() + 1);
                // gravados is a local taken by reference, so FGravarTabela must not keep this
                // callback after it returns.
                ++gravados;
                TMensagemControl::AtualizarEtapa(id, QStringLiteral("Gravacao"),
                                                 QStringLiteral("Atualizando a tabela IBPT..."), gravados,
                                                 pbProgresso->maximum());
            });
    } catch (const EAbort&) {
        return;
    } catch (const std::exception& e) {
        // Left to the destructor, the wait would close only after the error message had returned.
        espera.Concluir();
        TMensagemControl::ShowErro(QStringLiteral("Ocorreu o seguinte erro durante a atualização: </br>") +
                                   MensagemExcecao(e));
        return;
    }
    espera.Concluir();
    lblInformacao->setText(QStringLiteral("Tabela atualizada com sucesso!"));
    TMensagemControl::ShowInformacao(QStringLiteral("Atualização"), QStringLiteral("Tabela atualizada com sucesso!"));
    FecharCom(Mensagens::mrOk);
}

} // namespace Kestro::PDV::Fiscal
