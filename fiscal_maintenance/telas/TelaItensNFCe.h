#pragma once
// The read-only list of one coupon's items with each product's current tax
// classification, opened from the NFC-e maintenance screen so a supervisor
// can compare them with a rejection. The caller's loader reads the rows.
// Main thread; modal.
#include <QList>
#include <functional>

#include "foundation/database/Resultado.h"
#include "foundation/forms/TelaBaseBranca.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace Kestro::PDV::Fiscal::Manutencao {

class TFrmNFCeItens : public Apresentacao::TFrmBasicoBranco {
    Q_OBJECT
public:
    using TCarregarItens = std::function<QList<BancoDados::TRegistro>()>;

    TFrmNFCeItens(QWidget* dono, const TCarregarItens& carregar);
    // Loads, shows modally and frees the window.
    static void ShowItens(QWidget* dono, const TCarregarItens& carregar);

    QLabel* lblSubtitulo;
    QTableWidget* GridItens;
    QLabel* lblVazio;
    QPushButton* btnVoltar;
};

} // namespace Kestro::PDV::Fiscal::Manutencao
