/*
 * Asks for a user and a password before an operation is released, and hands back who was accepted.
 * The shared dialog fills the user list, keeps the confirm button disabled until both fields have
 * content, and leaves the password check to the FConferir callback. Only an accepted check writes
 * the code and name into the identity object and ends the dialog through the base handler. The
 * supervisor variant fills an object supplied by the caller, while the operator variant can create
 * its own.
 */
#include "cash/telas/TelaValidarUsuario.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/commercial/ComercialModelos.h"
#include "foundation/messages/Control.h"

namespace Kestro::PDV::Caixa {

TFrmValidarUsuario::TFrmValidarUsuario(QWidget* Dono, const QString& Titulo, const QString& RotuloUsuario,
                                       const Infraestrutura::TConsulta& Usuarios, TConferirSenha Conferir,
                                       Comercial::IOperadorComercial& Identidade)
    : TFrmBasicoDialogo(Dono, Titulo), FConferir(std::move(Conferir)), FIdentidade(Identidade) {
    // Tests the member, since the parameter was moved from in the initialiser list.
    if (!FConferir) throw EArgumentNilException(QStringLiteral("Conferir"));
    lblDescricaoTela->setText(Titulo);
    lblSubtituloVenda->setText(QStringLiteral("Informe as credenciais para liberar a operação."));
    lblSubtituloVenda->show();
    auto* f = new QFormLayout(Conteudo());
    edtUsuario = new QComboBox(Conteudo());
    edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
    for (const auto& r : Usuarios.Registros())
        edtUsuario->addItem(r.Texto("NOME"), r.Inteiro("ID_USUARIO"));
    // QComboBox selects the first item added to an empty list. Going back to -1 forces a
    // deliberate choice and keeps the confirm button disabled until then.
    edtUsuario->setCurrentIndex(-1);
    edtSenha = new QLineEdit(Conteudo());
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    edtSenha->clear();
    f->addRow(RotuloUsuario, edtUsuario);
    f->addRow(QStringLiteral("Senha"), edtSenha);
    btnCancelar->setText(QStringLiteral("Voltar"));
    // Enter confirms (the default button); Tab goes user, password, Confirmar, Voltar.
    SetEnterToTab(false);
    btnConfirmar->setDefault(true);
    setTabOrder(edtUsuario, edtSenha);
    setTabOrder(edtSenha, btnConfirmar);
    setTabOrder(btnConfirmar, btnCancelar);
    connect(edtUsuario, &QComboBox::currentIndexChanged, this, [this] { LiberarBotaoConfirmacao(); });
    connect(edtSenha, &QLineEdit::textChanged, this, [this] { LiberarBotaoConfirmacao(); });
    // The signals were connected after the fields were filled, so the first state of the button
    // has to be set by hand.
    LiberarBotaoConfirmacao();
    resize(420, 220);
    Apresentacao::AjustarJanelaAreaTrabalho(this);
}

void TFrmValidarUsuario::LiberarBotaoConfirmacao() {
    // Trimming applies only to this test: a password of blanks alone counts as empty, but the
    // check receives the text exactly as typed.
    btnConfirmar->setEnabled(!edtUsuario->currentText().trimmed().isEmpty() && !edtSenha->text().trimmed().isEmpty());
}

void TFrmValidarUsuario::btnConfirmarClick() {
    // Repeats the button's condition for calls that do not come from a click on it.
    if (!btnConfirmar->isEnabled()) return;
    const int indice = edtUsuario->currentIndex();
    if (indice < 0) return;
    const int id = edtUsuario->itemData(indice).toInt();
    // 1 means a wrong password and 2 an accepted one. Any other result leaves the dialog open
    // without a message.
    const int resultado = FConferir(id, edtSenha->text());
    if (resultado == 1) {
        // Clearing also fires textChanged, which disables the confirm button until a new password
        // is typed.
        edtSenha->clear();
        edtSenha->setFocus();
        Mensagens::TMensagemControl::ShowErro(QStringLiteral("Senha digitada incorreta."));
        return;
    }
    if (resultado != 2) return;
    // Written only after acceptance, so a cancelled dialog leaves the identity as it was.
    FIdentidade.SetCodigo(id);
    FIdentidade.SetNome(edtUsuario->itemText(indice));
    TFrmBasicoDialogo::btnConfirmarClick();
}

TFrmValidarSupervisor::TFrmValidarSupervisor(QWidget* Dono, const Infraestrutura::TConsulta& Supervisores,
                                             TConferirSenha Conferir, Comercial::IOperadorComercial& Supervisor)
    : TFrmValidarUsuario(Dono, QStringLiteral("Validar supervisor"), QStringLiteral("Supervisor"), Supervisores,
                         std::move(Conferir), Supervisor) {
    setObjectName(QStringLiteral("frmValidarSupervisor"));
    edtUsuario->setObjectName(QStringLiteral("edtSupervisor"));
}

bool TFrmValidarSupervisor::Executar(QWidget* Proprietario, const Infraestrutura::TConsulta& Supervisores,
                                     TConferirSenha Conferir, Comercial::IOperadorComercial& Supervisor) {
    TFrmValidarSupervisor tela(Proprietario, Supervisores, std::move(Conferir), Supervisor);
    tela.exec();
    // The outcome is taken from ModalResultado, not from the value exec returns.
    return tela.ModalResultado() == Mensagens::mrOk;
}

TFrmValidarOperador::TFrmValidarOperador(QWidget* Dono, const TAbrirUsuarios& AbrirOperadores, TConferirSenha Conferir)
    : TFrmValidarOperador(Dono, AbrirOperadores(), std::move(Conferir), Comercial::CriarOperadorComercial()) {}

// Operador must not be null, as it is dereferenced for the base. Bases are initialised before
// members, so that happens before the pointer is moved into FOperador, which then keeps the
// identity alive for the dialog.
TFrmValidarOperador::TFrmValidarOperador(QWidget* Dono, const Infraestrutura::TConsulta& Operadores,
                                         TConferirSenha Conferir,
                                         std::shared_ptr<Comercial::IOperadorComercial> Operador)
    : TFrmValidarUsuario(Dono, QStringLiteral("Validar operador"), QStringLiteral("Operador"), Operadores,
                         std::move(Conferir), *Operador),
      FOperador(std::move(Operador)) {
    setObjectName(QStringLiteral("frmValidarOperador"));
    edtUsuario->setObjectName(QStringLiteral("edtOperador"));
}

bool TFrmValidarOperador::Executar(QWidget* Proprietario, const TAbrirUsuarios& AbrirOperadores,
                                   TConferirSenha Conferir) {
    // The caller learns only whether an operator was accepted; the code and name are not returned.
    TFrmValidarOperador tela(Proprietario, AbrirOperadores, std::move(Conferir));
    tela.exec();
    return tela.ModalResultado() == Mensagens::mrOk;
}

} // namespace Kestro::PDV::Caixa
