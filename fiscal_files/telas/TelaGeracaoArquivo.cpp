/*
 * Shows where a generated file was saved and offers to open it or its folder, giving up by itself
 * when nobody answers. ExibirArquivoGerado creates the dialog, fills it and runs it modally.
 * Showing it starts a one-second timer whose last tick clicks the cancel button, so the automatic
 * end follows the same path as "Voltar". Confirming stops the timer first and then opens the
 * chosen target.
 */
#include "fiscal_files/telas/TelaGeracaoArquivo.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/messages/Control.h"

namespace Kestro::PDV::Fiscal {

namespace {

const QString Titulo = QStringLiteral("Arquivo gerado");
// Counted in timer ticks, which are seconds only while the timer's interval stays at 1000 ms.
constexpr int SegundosFechamento = 30;

// The label belongs to `pai`, which deletes it. Without a `nome` it gets no object name, as with
// the fixed captions.
QLabel* Rotulo(const QString& texto, QWidget* pai, const char* nome = nullptr, bool negrito = false) {
    auto* l = new QLabel(texto, pai);
    if (nome) l->setObjectName(QString::fromLatin1(nome));
    if (negrito) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

} // namespace

TFrmDlgGeracaoArquivo::TFrmDlgGeracaoArquivo(QWidget* dono)
    : TFrmBasicoDialogo(dono, Titulo, QStringLiteral("FrmDlgGeracaoArquivo")) {
    setWindowTitle(Titulo);
    lblDescricaoTela->setText(Titulo);
    lblSubtituloVenda->setText(QStringLiteral("Confira o destino do arquivo e selecione uma ação."));
    lblSubtituloVenda->show();
    btnConfirmar->setText(QStringLiteral("Executar"));
    btnCancelar->setText(QStringLiteral("Voltar"));

    auto* corpo = new QVBoxLayout(Conteudo());
    corpo->addWidget(Rotulo(QStringLiteral("Arquivo gerado e salvo com sucesso"), Conteudo(), "lblSucesso", true));
    auto* dados = new QGridLayout;
    dados->addWidget(Rotulo(QStringLiteral("Descrição:"), Conteudo(), nullptr, true), 0, 0);
    lblDescricao = Rotulo(QString(), Conteudo(), "lblDescricao");
    dados->addWidget(lblDescricao, 0, 1);
    dados->addWidget(Rotulo(QStringLiteral("Nome:"), Conteudo(), nullptr, true), 1, 0);
    lblNome = Rotulo(QString(), Conteudo(), "lblNome");
    // Selectable so that the operator can copy the name; the folder below works the same way.
    lblNome->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dados->addWidget(lblNome, 1, 1);
    dados->addWidget(Rotulo(QStringLiteral("Pasta de destino:"), Conteudo(), nullptr, true), 2, 0);
    lblPasta = Rotulo(QString(), Conteudo(), "lblPasta");
    lblPasta->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblPasta->setWordWrap(true);
    dados->addWidget(lblPasta, 2, 1);
    dados->setColumnStretch(1, 1);
    corpo->addLayout(dados);

    auto* opcoes = new QGroupBox(QStringLiteral("Escolha uma opção"), Conteudo());
    opcoes->setObjectName(QStringLiteral("rgOpcoes"));
    auto* colunas = new QHBoxLayout(opcoes);
    // The three buttons share the group box as parent, and Qt makes sibling radio buttons
    // exclusive. The first is checked at the end, so confirming without a choice opens nothing.
    rbNenhumaAcao = new QRadioButton(QStringLiteral("Nenhuma ação"), opcoes);
    rbNenhumaAcao->setObjectName(QStringLiteral("rbNenhumaAcao"));
    rbVisualizarArquivo = new QRadioButton(QStringLiteral("Visualizar arquivo"), opcoes);
    rbVisualizarArquivo->setObjectName(QStringLiteral("rbVisualizarArquivo"));
    rbAbrirPasta = new QRadioButton(QStringLiteral("Abrir a pasta do arquivo"), opcoes);
    rbAbrirPasta->setObjectName(QStringLiteral("rbAbrirPasta"));
    for (QRadioButton* b : {rbNenhumaAcao, rbVisualizarArquivo, rbAbrirPasta})
        colunas->addWidget(b);
    rbNenhumaAcao->setChecked(true);
    corpo->addWidget(opcoes);
    corpo->addStretch(1);

    // The countdown at the bottom left, beside the buttons.
    lblFechamento = Rotulo(QString(), pnlBotton, "lblFechamento");
    // Position 0 puts the countdown to the left of the buttons. The cast guards against a base
    // panel whose layout is of another kind; the label then stays outside the layout.
    if (auto* botoes = qobject_cast<QHBoxLayout*>(pnlBotton->layout())) botoes->insertWidget(0, lblFechamento);

    // Created stopped: the countdown starts in showEvent, so the time spent filling the dialog
    // does not count.
    TimerFechamento = new QTimer(this);
    TimerFechamento->setObjectName(QStringLiteral("TimerFechamento"));
    TimerFechamento->setInterval(1000);
    connect(TimerFechamento, &QTimer::timeout, this, [this] { TimerFechamentoTimer(); });

    resize(620, 320);
    Apresentacao::AjustarJanelaAreaTrabalho(this);
    FTempo = 0;
}

void TFrmDlgGeracaoArquivo::SetDescricao(const QString& descricao) { lblDescricao->setText(descricao); }

QString TFrmDlgGeracaoArquivo::Descricao() const { return lblDescricao->text(); }

void TFrmDlgGeracaoArquivo::SetPathArquivo(const QString& arquivo) {
    FPathArquivo = arquivo;
    const QFileInfo info(arquivo);
    const QString extensao = info.suffix().toUpper();
    QString nome = info.fileName();
    // The comparison ignores case, as the suffix was put in capitals: "loja.01.mfd" shows that
    // name and, on a second line, "loja.01.TXT". Only the label changes; viewing still opens the
    // path that was given.
    if (extensao == u"MF" || extensao == u"MFD") nome += u'\n' + info.completeBaseName() + QStringLiteral(".TXT");
    lblNome->setText(nome);
    // Native separators are for display only; FPathArquivo keeps the path as received.
    lblPasta->setText(QDir::toNativeSeparators(info.absolutePath()));
}

void TFrmDlgGeracaoArquivo::TimerFechamentoTimer() {
    // The first tick has `anterior` 0 and shows 29. The thirtieth has 29, shows 0 and brings
    // FTempo to 30, which meets the limit below.
    const int anterior = FTempo++;
    lblFechamento->setText(
        QStringLiteral("Fechamento automático da tela em %1 segundo(s)...").arg(SegundosFechamento - 1 - anterior));
    if (FTempo >= SegundosFechamento) {
        // Stopped before the click so that no further tick can arrive while the dialog is closing.
        TimerFechamento->stop();
        btnCancelar->click();
    }
}

void TFrmDlgGeracaoArquivo::showEvent(QShowEvent* e) {
    TFrmBasicoDialogo::showEvent(e);
    raise();
    activateWindow();
    TimerFechamento->start();
}

void TFrmDlgGeracaoArquivo::btnConfirmarClick() {
    // Stopped first, or a tick during the confirmation could click the cancel button.
    TimerFechamento->stop();
    // The choice is read after the base class has confirmed; the buttons still exist then, as the
    // dialog object outlives its closing. Relative paths are made absolute, and fromLocalFile
    // keeps characters such as "#" as part of the name.
    TFrmBasicoDialogo::btnConfirmarClick();
    // The desktop's own handlers: a name is never part of a command line.
    if (rbVisualizarArquivo->isChecked())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(FPathArquivo).absoluteFilePath()));
    else if (rbAbrirPasta->isChecked())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(FPathArquivo).absolutePath()));
}

void ExibirArquivoGerado(const QString& descricao, const QString& arquivo, Mensagens::TIdEspera espera, QWidget* dono) {
    // The wait has to end before the dialog, because exec returns only when the operator or the
    // countdown closes it.
    if (espera) Mensagens::TMensagemControl::ConcluirEspera(espera);
    TFrmDlgGeracaoArquivo dialogo(dono);
    dialogo.SetDescricao(descricao);
    dialogo.SetPathArquivo(arquivo);
    dialogo.exec();
}

} // namespace Kestro::PDV::Fiscal
