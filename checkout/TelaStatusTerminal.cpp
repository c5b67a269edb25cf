/*
 * Builds the status panel's widgets and guards its closing, while the window that opens it
 * supplies the data, the geometry and the behaviour. The owner fills the public labels, stacks the
 * rows in the order given by Linhas, connects and starts the two timers, and may set two hooks:
 * AoExibir, run on showing, and PodeFechar, asked before closing. A hook left empty is skipped.
 */
#include "checkout/TelaStatusTerminal.h"

#include <QCloseEvent>

namespace Kestro::PDV::Apresentacao {

// Rows are created without positions, and those without a fixed text stay empty until the owner
// fills them.
TFrmStatusTerminal::TFrmStatusTerminal(QWidget* dono) : QDialog(dono) {
    setObjectName(QStringLiteral("FrmStatusTerminal"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    resize(244, 560);
    btnVoltar = new QPushButton(QStringLiteral("Voltar"), this);
    btnVoltar->setObjectName(QStringLiteral("btnVoltar"));
    btnVoltar->setDefault(true);
    connect(btnVoltar, &QPushButton::clicked, this, &QDialog::reject);
    scbConteudo = new QScrollArea(this);
    scbConteudo->setObjectName(QStringLiteral("scbConteudo"));
    scbConteudo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scbConteudo->setFrameShape(QFrame::NoFrame);
    // The content keeps the size the owner gives it, so the owner must resize it after stacking
    // the rows.
    scbConteudo->setWidgetResizable(false);
    // No Tab stop of its own: Tab goes between the switch and "Voltar".
    scbConteudo->setFocusPolicy(Qt::NoFocus);
    Conteudo = new QWidget;
    Conteudo->setObjectName(QStringLiteral("scbConteudoCliente"));
    Conteudo->setAutoFillBackground(true);
    Conteudo->setPalette(p);
    // The scroll area takes ownership of the content here, which is why it was created without a
    // parent.
    scbConteudo->setWidget(Conteudo);
    // Makes one wrapping row. Plain text keeps company or receipt data with angle brackets from
    // being read as markup.
    auto linha = [this](const char* nome, const QString& texto = {}) {
        auto* l = new QLabel(texto, Conteudo);
        l->setObjectName(QString::fromLatin1(nome));
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    lblTitulo = linha("lblTitulo", QStringLiteral("Status do terminal"));
    lblInternet = linha("lblInternet");
    lblServidor = linha("lblServidor");
    lblRetaguarda = linha("lblRetaguarda");
    lblFiscal = linha("lblFiscal");
    lblImpressora = linha("lblImpressora");
    lblTef = linha("lblTef");
    lblFila = linha("lblFila");
    lblCarga = linha("lblCarga");
    lblEnvio = linha("lblEnvio");
    lblEnderecoServidor = linha("lblEnderecoServidor");
    lblServidorBancoLocal = linha("lblServidorBancoLocal");
    lblPortaBancoLocal = linha("lblPortaBancoLocal");
    lblBancoLocal = linha("lblBancoLocal", QStringLiteral("Banco local (caminho ou alias)"));
    edtBancoLocal = new QLineEdit(Conteudo);
    edtBancoLocal->setObjectName(QStringLiteral("edtBancoLocal"));
    edtBancoLocal->setReadOnly(true);
    lblVersaoBancoLocal = linha("lblVersaoBancoLocal");
    swModoOffLine = new QCheckBox(Conteudo);
    swModoOffLine->setObjectName(QStringLiteral("swModoOffLine"));
    swModoOffLine->setChecked(true);
    // Connected after the first setChecked, so that change does not reach it and the caption needs
    // the direct call below.
    connect(swModoOffLine, &QCheckBox::toggled, this, [this] { AtualizarLegendaModo(); });
    AtualizarLegendaModo();
    lblEmpresa = linha("lblEmpresa", QStringLiteral("Empresa"));
    lblCnpj = linha("lblCnpj");
    lblDadosEmpresa = linha("lblDadosEmpresa");
    lblCupom = linha("lblCupom");
    lblNFCe = linha("lblNFCe");
    lblSuporte = linha("lblSuporte");
    // Both timers are only configured here, at a tenth of a second and five seconds. They stay
    // stopped until the owner starts them.
    tmrResultadoImpressora = new QTimer(this);
    tmrResultadoImpressora->setInterval(100);
    tmrConsultarImpressora = new QTimer(this);
    tmrConsultarImpressora->setInterval(5000);
}

// The order of this list is the order on screen. A row missing from it would get no position from
// the owner's stacking, so a new one must be added here too.
QList<QWidget*> TFrmStatusTerminal::Linhas() const {
    return {lblTitulo,
            lblInternet,
            lblServidor,
            lblRetaguarda,
            lblFiscal,
            lblImpressora,
            lblTef,
            lblFila,
            lblCarga,
            lblEnvio,
            lblEnderecoServidor,
            lblServidorBancoLocal,
            lblPortaBancoLocal,
            lblBancoLocal,
            edtBancoLocal,
            lblVersaoBancoLocal,
            swModoOffLine,
            lblEmpresa,
            lblCnpj,
            lblDadosEmpresa,
            lblCupom,
            lblNFCe,
            lblSuporte};
}

// Checked means on-line, although the switch is named after the off-line mode.
void TFrmStatusTerminal::AtualizarLegendaModo() {
    swModoOffLine->setText(swModoOffLine->isChecked() ? QStringLiteral("Modo On-Line")
                                                      : QStringLiteral("Modo Off-Line"));
}

// accept and reject both end here, so this test covers the "Voltar" button and the Esc key. A
// refusal leaves the dialog open and exec running.
void TFrmStatusTerminal::done(int resultado) {
    if (PodeFechar && !PodeFechar()) return;
    QDialog::done(resultado);
}

void TFrmStatusTerminal::closeEvent(QCloseEvent* e) {
    if (PodeFechar && !PodeFechar()) {
        // Tells the window system that the request was refused, so the window stays.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TFrmStatusTerminal::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Called after the base class has handled the event, and on each showing, not just the first.
    if (AoExibir) AoExibir();
}

} // namespace Kestro::PDV::Apresentacao
