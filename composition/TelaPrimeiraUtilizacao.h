#pragma once
// The first-run screen: on a database without a company the program offers
// to create the demonstration shop and asks the passwords of its operator and
// supervisor (each typed twice). Nothing is created from here: a confirmed
// screen hands back the two passwords. Main thread.
#include "composition/LojaDemonstracao.h"
#include "foundation/forms/TelaBaseDialogo.h"

class QLabel;
class QLineEdit;

namespace Kestro::PDV::Composicao {

class TFrmPrimeiraUtilizacao final : public Apresentacao::TFrmBasicoDialogo {
    Q_OBJECT
public:
    explicit TFrmPrimeiraUtilizacao(QWidget* dono = nullptr);

    // Shows it modally; true with the passwords when the shop is to be created.
    static bool Executar(TSenhasDemonstracao& senhas, QWidget* dono = nullptr);
    [[nodiscard]] TSenhasDemonstracao Senhas() const;

    QLineEdit* edtSenhaOperador = nullptr;
    QLineEdit* edtConfirmacaoOperador = nullptr;
    QLineEdit* edtSenhaSupervisor = nullptr;
    QLineEdit* edtConfirmacaoSupervisor = nullptr;
    QLabel* lblErro = nullptr;

protected:
    // Refuses (with the reason on the screen) passwords that are invalid or differ from their confirmation.
    void btnConfirmarClick() override;
};

} // namespace Kestro::PDV::Composicao
