#pragma once
// The two small dialogs that identify a person by choosing a user from a
// list and typing the password: TFrmValidarSupervisor (consent for an
// operation) and TFrmValidarOperador (the operator's sign-in). The lists
// carry names and codes only; the password is checked by the connection
// module's own check (TDtmConexao::ConferirSenhaSupervisor/Operador: the
// stored password read on a connection of its own, compared in constant
// time). A wrong password shows "Senha digitada incorreta." and keeps the
// dialog open. Main thread.
#include <QString>
#include <functional>
#include <memory>

#include "foundation/commercial/ComercialContratos.h"
#include "foundation/forms/TelaBaseDialogo.h"
#include "foundation/startup/Consulta.h"

class QComboBox;
class QLineEdit;

namespace Kestro::PDV::Caixa {

// The typed password of a user: 0 not found (or no longer allowed), 1 wrong, 2 right.
using TConferirSenha = std::function<int(int IDUsuario, const QString& Senha)>;
// The user list (ID_USUARIO, NOME), opened.
using TAbrirUsuarios = std::function<Infraestrutura::TConsulta()>;

// The dialog both forms share: a user box, a password box, "Confirmar" and "Voltar".
class TFrmValidarUsuario : public Apresentacao::TFrmBasicoDialogo {
    Q_OBJECT
public:
    QComboBox* edtUsuario = nullptr;
    QLineEdit* edtSenha = nullptr;

protected:
    // EArgumentNilException "Conferir" without the password check.
    TFrmValidarUsuario(QWidget* Dono, const QString& Titulo, const QString& RotuloUsuario,
                       const Infraestrutura::TConsulta& Usuarios, TConferirSenha Conferir,
                       Comercial::IOperadorComercial& Identidade);
    void btnConfirmarClick() override;

private:
    void LiberarBotaoConfirmacao();

    TConferirSenha FConferir;
    Comercial::IOperadorComercial& FIdentidade;
};

class TFrmValidarSupervisor final : public TFrmValidarUsuario {
    Q_OBJECT
public:
    // Over the active supervisors (TDtmConexao::AbrirSupervisoresAtivos).
    TFrmValidarSupervisor(QWidget* Dono, const Infraestrutura::TConsulta& Supervisores, TConferirSenha Conferir,
                          Comercial::IOperadorComercial& Supervisor);
    // Modal; true with Supervisor's code and name set when confirmed.
    static bool Executar(QWidget* Proprietario, const Infraestrutura::TConsulta& Supervisores, TConferirSenha Conferir,
                         Comercial::IOperadorComercial& Supervisor);
};

class TFrmValidarOperador final : public TFrmValidarUsuario {
    Q_OBJECT
public:
    // Over the list AbrirOperadores gives (TDtmConexao::AbrirOperadores).
    TFrmValidarOperador(QWidget* Dono, const TAbrirUsuarios& AbrirOperadores, TConferirSenha Conferir);
    // The identified operator (empty until a confirmation).
    const Comercial::IOperadorComercial& Operador() const { return *FOperador; }
    static bool Executar(QWidget* Proprietario, const TAbrirUsuarios& AbrirOperadores, TConferirSenha Conferir);

private:
    TFrmValidarOperador(QWidget* Dono, const Infraestrutura::TConsulta& Operadores, TConferirSenha Conferir,
                        std::shared_ptr<Comercial::IOperadorComercial> Operador);
    std::shared_ptr<Comercial::IOperadorComercial> FOperador;
};

} // namespace Kestro::PDV::Caixa
