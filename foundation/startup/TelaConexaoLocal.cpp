/*
 * Lays out the connection form and turns the typed server, port and path into a tested, saved
 * configuration. Executar runs the path in order: build the widgets, Carregar to attach the
 * configuration, DefinirMotivo to show the reason, then the modal loop. The button slot hands the
 * raw texts to TestarSalvarConexaoLocal and reads the outcome from control flow: a normal return
 * closes the dialog as accepted, an exception keeps it open with the message shown. FConfig is
 * null until Carregar runs, so Carregar must come before the first click.
 */
#include "foundation/startup/TelaConexaoLocal.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "foundation/messages/Control.h"
#include "foundation/startup/ConfiguracaoConexaoLocal.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::Infraestrutura {

TFrmConfigConexaoLocal::TFrmConfigConexaoLocal(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmConfigConexaoLocal"));
    setWindowTitle(QStringLiteral("Conexao local do PDV"));
    setFixedSize(520, 320);
    setWindowFlags((windowFlags() | Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    // Both helpers make the dialog the widget's parent, so Qt deletes the widgets with it and the
    // members are plain non-owning pointers.
    const auto rotulo = [this](const char* nome, const QString& texto) {
        auto* l = new QLabel(texto, this);
        l->setObjectName(QLatin1String(nome));
        return l;
    };
    const auto campo = [this](const char* nome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nome));
        return e;
    };
    lblTitulo = rotulo("lblTitulo", QStringLiteral("Conexao com o banco do terminal"));
    QFont fonte = lblTitulo->font();
    fonte.setBold(true);
    fonte.setPointSize(fonte.pointSize() + 2);
    lblTitulo->setFont(fonte);
    lblAjuda = rotulo("lblAjuda", QStringLiteral("Informe a base existente. Os dados so serao salvos depois do teste de "
                                                 "conexao. Uma copia do INI sera preservada."));
    lblAjuda->setWordWrap(true);
    lblMotivo = rotulo("lblMotivo", QString());
    lblMotivo->setWordWrap(true);
    lblMotivo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblMotivo->setStyleSheet(QStringLiteral("color: #b00020;"));
    lblMotivo->hide();
    lblServidor = rotulo("lblServidor", QStringLiteral("Servidor"));
    edtServidor = campo("edtServidor");
    lblPorta = rotulo("lblPorta", QStringLiteral("Porta"));
    edtPorta = campo("edtPorta");
    edtPorta->setMaxLength(5);
    // Filters typing to at most five digits. An empty field and 99999 both pass this pattern, so
    // the text still has to be judged by the code that receives it.
    edtPorta->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edtPorta));
    lblBase = rotulo("lblBase", QStringLiteral("Caminho ou alias do banco (no servidor)"));
    edtBase = campo("edtBase");
    lblServidor->setBuddy(edtServidor);
    lblPorta->setBuddy(edtPorta);
    lblBase->setBuddy(edtBase);

    btnTestarSalvar = new QPushButton(QStringLiteral("Testar e salvar"), this);
    btnTestarSalvar->setObjectName(QStringLiteral("btnTestarSalvar"));
    btnTestarSalvar->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // A push button in a dialog takes over Enter when it has the focus. With that turned off here,
    // Enter goes to the default button even while Cancelar is focused.
    btnCancelar->setAutoDefault(false);
    connect(btnTestarSalvar, &QPushButton::clicked, this, &TFrmConfigConexaoLocal::btnTestarSalvarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto* grade = new QGridLayout;
    grade->addWidget(lblServidor, 0, 0);
    grade->addWidget(edtServidor, 0, 1);
    grade->addWidget(lblPorta, 1, 0);
    grade->addWidget(edtPorta, 1, 1);
    grade->addWidget(lblBase, 2, 0, 1, 2);
    grade->addWidget(edtBase, 3, 0, 1, 2);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnTestarSalvar);
    botoes->addWidget(btnCancelar);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(lblTitulo);
    raiz->addWidget(lblAjuda);
    raiz->addWidget(lblMotivo);
    raiz->addLayout(grade);
    raiz->addStretch();
    raiz->addLayout(botoes);

    // This default can be replaced through DefinirMostrarErro. The slot tests the function before
    // calling it, so an empty one means a refusal is not displayed.
    FMostrarErro = [](const QString& m) { Mensagens::TMensagemControl::ShowErro(m); };
}

// The dialog lives on the stack for one modal run, which keeps the borrowed configuration valid
// for as long as the dialog points to it. Cancelling or closing the window gives false.
bool TFrmConfigConexaoLocal::Executar(Configuracao::TConfigFile& config, const QString& motivo, QWidget* parent) {
    TFrmConfigConexaoLocal tela(parent);
    tela.Carregar(config);
    tela.DefinirMotivo(motivo);
    return tela.exec() == QDialog::Accepted;
}

void TFrmConfigConexaoLocal::DefinirMotivo(const QString& motivo) {
    // The text is set before the height is measured, because heightForWidth works on the label's
    // current content. The size is computed from the base of 320 and not from the present height,
    // so repeated calls do not add up: a reason 32 pixels high gives 320 + 32 + 12 = 364, and an
    // empty one returns to 320.
    lblMotivo->setText(motivo);
    lblMotivo->setVisible(!motivo.isEmpty());
    // The screen grows by the reason's height, so the fields keep their room.
    const int altura = motivo.isEmpty() ? 0 : lblMotivo->heightForWidth(width() - 40) + 12;
    setFixedSize(520, 320 + altura);
}

void TFrmConfigConexaoLocal::Carregar(Configuracao::TConfigFile& config) {
    // Keeps the address, not a copy: the configuration must outlive the dialog, and a save goes to
    // the caller's own object.
    FConfig = &config;
    edtServidor->setText(config.ConexaoLocal().Ip());
    edtPorta->setText(QString::number(config.ConexaoLocal().Porta()));
    edtBase->setText(config.ConexaoLocal().Caminho());
}

void TFrmConfigConexaoLocal::btnTestarSalvarClick() {
    // Blocks a second click while the test is running; the statements after the try block undo
    // this and the cursor on success and on a caught exception.
    btnTestarSalvar->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool salvo = false;
    QString erro;
    try {
        (void)TestarSalvarConexaoLocal(FConfig, {edtServidor->text(), edtPorta->text(), edtBase->text()}, FTestar);
        salvo = true;
    } catch (const std::exception& e) {
        erro = MensagemExcecao(e);
    }
    // The cursor is restored before the error is shown, otherwise the message dialog would appear
    // under the wait cursor.
    QApplication::restoreOverrideCursor();
    btnTestarSalvar->setEnabled(true);
    if (salvo) {
        accept();
        return;
    }
    // The screen stays open with what was typed.
    if (FMostrarErro) FMostrarErro(erro);
}

} // namespace Kestro::PDV::Infraestrutura
