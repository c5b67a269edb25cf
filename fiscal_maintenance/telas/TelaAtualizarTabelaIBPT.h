#pragma once
// The operator's dialog that updates the IBPT table: after a confirmation it
// obtains the table (from the IBPT folder or the update service) under a
// blocking wait and stores it with a progress bar that follows the items.
// A store failure is shown and the dialog stays for another try; a table
// without items stores nothing and says nothing. Main thread; modal.
#include "fiscal_maintenance/DadosIBPT.h"
#include "foundation/forms/TelaBaseDialogo.h"

class QLabel;
class QProgressBar;

namespace Kestro::PDV::Fiscal {

class TFrmAtualizarTabelaIBPT : public Apresentacao::TFrmBasicoDialogo {
    Q_OBJECT
public:
    TFrmAtualizarTabelaIBPT(QWidget* dono, TObterTabelaIBPT obterTabela, TGravarTabelaIBPT gravarTabela);

    // The "Atualizar" button. A failure to obtain the table leaves here
    // (after the wait closed) for the application's error display.
    void btnConfirmarClick() override;

    QLabel* lblInformacao = nullptr;
    QProgressBar* pbProgresso = nullptr;

private:
    TObterTabelaIBPT FObterTabela;
    TGravarTabelaIBPT FGravarTabela;
    bool FAtualizando = false;
};

} // namespace Kestro::PDV::Fiscal
