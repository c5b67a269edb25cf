/*
 * Shows a terminal's local numbering, appends the comparison with a chosen XML file and, after a
 * confirmation, passes the conclusion on to be recorded. The window itself touches no database: it
 * works through three callbacks, which AbrirConferenciaRestauracaoNFCe binds to one
 * TConferenciaRestauracaoNFCe. The state that ties the steps together is FConferenciaExterna, the
 * description of the last successful comparison. Selecting a terminal or starting another
 * comparison clears it, so what is recorded belongs to the terminal on screen.
 */
#include "nfce/pending/telas/TelaConferenciaRestauracaoNFCe.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/core/Excecao.h"
#include "foundation/forms/TelaBaseDialogo.h"
#include "foundation/messages/Control.h"

namespace Kestro::PDV::Fiscal {

using Mensagens::TMensagemControl;

namespace {

const QString TituloConferencia = QStringLiteral("Conferencia pos-restauracao");

} // namespace

// An empty callback is accepted: the handlers test theirs before using it. The widgets are
// children of the window, which deletes them.
TFrmConferenciaRestauracaoNFCe::TFrmConferenciaRestauracaoNFCe(QWidget* dono, const QList<int>& terminais,
                                                               int terminalAtual, TConsultar consultar,
                                                               TComparar comparar,
                                                               TRegistrarConclusao registrarConclusao)
    : QDialog(dono), FConsultar(std::move(consultar)), FComparar(std::move(comparar)),
      FRegistrar(std::move(registrarConclusao)) {
    setWindowTitle(QStringLiteral("Conferência pós-restauração de NFC-e"));
    lblTerminal = new QLabel(QStringLiteral("Terminal"), this);
    cbxTerminal = new QComboBox(this);
    cbxTerminal->setObjectName(QStringLiteral("cbxTerminal"));
    Resultado = new QPlainTextEdit(this);
    Resultado->setObjectName(QStringLiteral("Resultado"));
    Resultado->setReadOnly(true);
    btnComparar = new QPushButton(QStringLiteral("Comparar XML autorizado..."), this);
    btnRegistrar = new QPushButton(QStringLiteral("Registrar conferência..."), this);
    btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    dlgXMLAutorizado = new QFileDialog(this);
    dlgXMLAutorizado->setDefaultSuffix(QStringLiteral("xml"));
    dlgXMLAutorizado->setNameFilter(QStringLiteral("XML autorizado (*.xml)"));
    dlgXMLAutorizado->setFileMode(QFileDialog::ExistingFile);
    dlgXMLAutorizado->setAcceptMode(QFileDialog::AcceptOpen);

    auto* topo = new QHBoxLayout;
    topo->addWidget(lblTerminal);
    topo->addWidget(cbxTerminal, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnComparar);
    botoes->addWidget(btnRegistrar);
    botoes->addStretch(1);
    botoes->addWidget(btnFechar);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(topo);
    principal->addWidget(Resultado, 1);
    principal->addLayout(botoes);
    resize(720, 420);

    // The number also goes in as item data, which is what findData and TerminalSelecionado read.
    for (int t : terminais)
        cbxTerminal->addItem(QString::number(t), t);
    // When terminalAtual is not in the list, findData gives -1 and nothing is selected: with
    // terminals {6} and current 5, TerminalSelecionado returns 0. Done before the signal is
    // connected, so the numbering is not queried twice at opening.
    cbxTerminal->setCurrentIndex(cbxTerminal->findData(terminalAtual));
    connect(cbxTerminal, &QComboBox::currentIndexChanged, this, [this] { SelecionarTerminal(); });
    connect(btnComparar, &QPushButton::clicked, this, [this] { CompararXML(); });
    connect(btnRegistrar, &QPushButton::clicked, this, [this] { Registrar(); });
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::close);
    // Fills the text for the initial selection, which no signal announced.
    SelecionarTerminal();
    Apresentacao::AjustarJanelaAreaTrabalho(this);
}

int TFrmConferenciaRestauracaoNFCe::TerminalSelecionado() const {
    return cbxTerminal->currentIndex() < 0 ? 0 : cbxTerminal->currentData().toInt();
}

void TFrmConferenciaRestauracaoNFCe::SelecionarTerminal() {
    // Cleared before the early return, so a comparison is dropped even when there is nothing to
    // consult.
    FConferenciaExterna.clear();
    const int terminal = TerminalSelecionado();
    if (!FConsultar || terminal <= 0)
        return;
    // Replaces the whole text, including a comparison appended earlier.
    Resultado->setPlainText(FConsultar(terminal) + u'\n' +
                            QStringLiteral("Compare um XML autorizado do acervo externo posterior ao backup. A copia "
                                           "local sozinha nao comprova a sequencia da SEFAZ."));
}

void TFrmConferenciaRestauracaoNFCe::CompararXML() {
    const int terminal = TerminalSelecionado();
    // The tests run from left to right, so the file dialog opens only with a terminal selected and
    // a comparer present. Cancelling it leaves the text and the previous comparison as they were.
    if (terminal <= 0 || !FComparar || dlgXMLAutorizado->exec() != QDialog::Accepted ||
        dlgXMLAutorizado->selectedFiles().isEmpty())
        return;
    try {
        // Reloads the numbering and forgets the previous comparison before the new one runs. If
        // the file is then refused, Registrar falls back to the text that says no document was
        // compared. Being inside the try, a failure of the query is also shown as a warning.
        SelecionarTerminal();
        const TComparacaoAcervoNFCe c = FComparar(terminal, dlgXMLAutorizado->selectedFiles().first());
        // Reached only when the comparison returned, so a refused file leaves no description.
        FConferenciaExterna = DescreverComparacaoAcervo(c);
        Resultado->appendPlainText(FConferenciaExterna);
    } catch (const std::exception& e) {
        TMensagemControl::ShowAviso(TituloConferencia, MensagemExcecao(e));
    }
}

void TFrmConferenciaRestauracaoNFCe::Registrar() {
    const int terminal = TerminalSelecionado();
    if (terminal <= 0 || !FRegistrar)
        return;
    // The conclusion can be recorded without a comparison, but the text then says so.
    const QString texto = FConferenciaExterna.trimmed().isEmpty()
                              ? QStringLiteral("Sem documento externo comparado; sequencia pendente de conferencia.")
                              : FConferenciaExterna;
    // "Não" is the default answer.
    if (TMensagemControl::ShowConfirmacao(
            QStringLiteral("Registrar o resultado da conferencia para o suporte?") + u'\n' + texto, 0x100) !=
        Mensagens::mrYes)
        return;
    // False, as when no supervisor authorised it, ends without a message.
    if (FRegistrar(terminal, texto))
        TMensagemControl::ShowInformacao(TituloConferencia, QStringLiteral("Resultado registrado no log do PDV."));
}

void AbrirConferenciaRestauracaoNFCe(QWidget* dono, BancoDados::TConexao& conexao,
                                     const TContextoConferenciaRestauracao& contexto) {
    // Declared before the window because the three lambdas refer to it; it is therefore destroyed
    // after the window.
    TConferenciaRestauracaoNFCe conferencia(conexao, contexto);
    TFrmConferenciaRestauracaoNFCe janela(
        dono, conferencia.Terminais(), contexto.TerminalAtivo,
        [&](int terminal) { return conferencia.Consultar(terminal); },
        [&](int terminal, const QString& arquivo) { return conferencia.Comparar(terminal, arquivo); },
        [&](int terminal, const QString& texto) { return conferencia.RegistrarConclusao(terminal, texto); });
    // Blocks until the window closes, so the references captured by the lambdas stay valid
    // throughout.
    janela.exec();
}

} // namespace Kestro::PDV::Fiscal
