#pragma once
// TFrmProvaDiaPagamento: the payments of this terminal that have no approval
// time, with what their preserved commands prove, and the registration of
// the proven day of the one the operator chooses ("Registrar dia", asked
// with "Não" as the default answer). The list is refreshed after every
// registration attempt.
//
// Thread: main. Modal, one showing.
#include <QList>

#include "fiscal_files/PainelProvaDiaPagamentoFireDAC.h"
#include "foundation/forms/TelaBaseBranca.h"

class QLabel;
class QPlainTextEdit;
class QTreeWidget;

namespace Kestro::PDV::Fiscal {

class TFrmProvaDiaPagamento : public Apresentacao::TFrmBasicoBranco {
    Q_OBJECT
public:
    // EArgumentException "Portas de conciliacao obrigatorias" without both.
    TFrmProvaDiaPagamento(QWidget* Dono, TListarProvasDiaPagamento Listar, TRegistrarProvaDiaPagamento Registrar);
    // Creates, fills and shows the window modally.
    static void Exibir(QWidget* Dono, TListarProvasDiaPagamento Listar, TRegistrarProvaDiaPagamento Registrar);

    void Atualizar();
    void Gravar();

    QLabel* lblSubtituloProva = nullptr;
    QLabel* lblOrientacao = nullptr;
    QTreeWidget* PagamentosSemHorario = nullptr;
    QPlainTextEdit* EvidenciaPagamento = nullptr;
    QPushButton* btnAtualizar = nullptr;
    QPushButton* RegistrarDia() const { return btnConfirmar; }

protected:
    void btnConfirmarClick() override;
    void showEvent(QShowEvent* e) override;

private:
    void Selecionar();
    TListarProvasDiaPagamento FListarPagamentosSemHorario;
    TRegistrarProvaDiaPagamento FRegistrar;
    QList<TResumoProvaDiaPagamento> FDados;
};

} // namespace Kestro::PDV::Fiscal
