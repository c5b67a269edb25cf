/*
 * Asks, in a modal dialog, for the two passwords of the demonstration store. Executar shows the
 * dialog and reads the fields after it closes; the confirm handler lets it go on to the base class
 * only when both passwords and their repetitions pass. Refusing the store is a normal outcome,
 * reported as false.
 */
#include "composition/TelaPrimeiraUtilizacao.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/messages/Tipos.h"

namespace Kestro::PDV::Composicao {

namespace {

// The field stops at 20 characters, the upper limit the dialog's text announces: of a pasted text
// of 25, the first 20 stay. The lower limit is not enforced here. The parent widget owns the
// field.
QLineEdit* CampoSenha(QWidget* pai, const char* nome) {
    auto* campo = new QLineEdit(pai);
    campo->setObjectName(QLatin1String(nome));
    campo->setEchoMode(QLineEdit::Password);
    campo->setMaxLength(20);
    return campo;
}

} // namespace

TFrmPrimeiraUtilizacao::TFrmPrimeiraUtilizacao(QWidget* dono)
    : TFrmBasicoDialogo(dono, QStringLiteral("Primeira utilização do PDV")) {
    setObjectName(QStringLiteral("FrmPrimeiraUtilizacao"));
    lblDescricaoTela->setText(QStringLiteral("Primeira utilização do PDV"));
    auto* layout = new QVBoxLayout(Conteudo());
    auto* texto = new QLabel(
        QStringLiteral("O banco de dados deste caixa não tem empresa cadastrada.<br><br>"
                       "Para conhecer o sistema, o PDV pode criar a <b>LOJA DEMONSTRACAO</b>: uma empresa de teste "
                       "(CNPJ 11.222.333/0001-81), este caixa como não fiscal, um operador, um supervisor e vinte "
                       "produtos. Nada disso vale como loja real.<br><br>"
                       "Sem a loja, o caixa abre sem empresa e avisa que não pode operar; a empresa real se "
                       "cadastra na central de configurações (inicie o PDV com <b>/CONFIG</b>).<br><br>"
                       "Escolha as senhas do operador e do supervisor da demonstração (de 4 a 20 caracteres)."),
        Conteudo());
    texto->setObjectName(QStringLiteral("lblExplicacao"));
    texto->setWordWrap(true);
    layout->addWidget(texto);
    // Created without a parent; addLayout below hands it over to the outer layout.
    auto* campos = new QFormLayout;
    edtSenhaOperador = CampoSenha(Conteudo(), "edtSenhaOperador");
    edtConfirmacaoOperador = CampoSenha(Conteudo(), "edtConfirmacaoOperador");
    edtSenhaSupervisor = CampoSenha(Conteudo(), "edtSenhaSupervisor");
    edtConfirmacaoSupervisor = CampoSenha(Conteudo(), "edtConfirmacaoSupervisor");
    campos->addRow(QStringLiteral("Senha do operador:"), edtSenhaOperador);
    campos->addRow(QStringLiteral("Confirme a senha do operador:"), edtConfirmacaoOperador);
    campos->addRow(QStringLiteral("Senha do supervisor:"), edtSenhaSupervisor);
    campos->addRow(QStringLiteral("Confirme a senha do supervisor:"), edtConfirmacaoSupervisor);
    layout->addLayout(campos);
    lblErro = new QLabel(Conteudo());
    lblErro->setObjectName(QStringLiteral("lblErro"));
    lblErro->setStyleSheet(QStringLiteral("color: #b00020;"));
    lblErro->setWordWrap(true);
    layout->addWidget(lblErro);
    btnConfirmar->setText(QStringLiteral("Criar loja de demonstração"));
    btnCancelar->setText(QStringLiteral("Continuar sem loja"));
}

// Operator first, then supervisor: both are plain text, so a swapped order would still compile.
// The repetitions are not returned, as the confirm handler has already compared them.
TSenhasDemonstracao TFrmPrimeiraUtilizacao::Senhas() const {
    return {edtSenhaOperador->text(), edtSenhaSupervisor->text()};
}

// The checks form a chain in which the first failure wins, since each later one runs only while
// the error is empty. If the operator's password is valid but its repetition differs, that message
// is shown and the supervisor's fields are not looked at until the next click.
void TFrmPrimeiraUtilizacao::btnConfirmarClick() {
    QString erro = ValidarSenhaDemonstracao(QStringLiteral("operador"), edtSenhaOperador->text());
    if (erro.isEmpty() && edtConfirmacaoOperador->text() != edtSenhaOperador->text())
        erro = QStringLiteral("A confirmação não confere com a senha do operador.");
    if (erro.isEmpty()) erro = ValidarSenhaDemonstracao(QStringLiteral("supervisor"), edtSenhaSupervisor->text());
    if (erro.isEmpty() && edtConfirmacaoSupervisor->text() != edtSenhaSupervisor->text())
        erro = QStringLiteral("A confirmação não confere com a senha do supervisor.");
    // Set on success too, which clears the message of an earlier attempt.
    lblErro->setText(erro);
    // Returning before the base handler leaves the dialog open with the typed text, ready to be
    // corrected.
    if (!erro.isEmpty()) return;
    // The class name is needed: an unqualified call would enter this same method again without
    // end.
    TFrmBasicoDialogo::btnConfirmarClick();
}

bool TFrmPrimeiraUtilizacao::Executar(TSenhasDemonstracao& senhas, QWidget* dono) {
    TFrmPrimeiraUtilizacao tela(dono);
    tela.exec();
    // The modal result decides, not the return of exec. On anything but mrOk the caller's
    // passwords stay untouched.
    if (tela.ModalResultado() != Mensagens::mrOk) return false;
    senhas = tela.Senhas();
    return true;
}

} // namespace Kestro::PDV::Composicao
