#pragma once
// The discount and the surcharge of the next item read ("Desconto na
// leitura", "Acréscimo na leitura"): a value, its kind (percentage or value)
// and whether it stays for the following readings. The dialog edits the
// commercial object it is given; the item entry carries it to the item.
// Main thread only; shown modally by the caller.
#include <memory>

#include "foundation/commercial/ComercialContratos.h"
#include "foundation/forms/TelaBaseDialogo.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Kestro::PDV::Apresentacao {

class TFrmProdutoValorComercial : public TFrmBasicoDialogo {
    Q_OBJECT
public:
    QLineEdit* edtValor = nullptr;   // "Valor do ajuste"
    QComboBox* cbxTipo = nullptr;    // "Percentual" (first), "Valor"
    QCheckBox* ckbFixar = nullptr;

protected:
    TFrmProdutoValorComercial(QWidget* Dono, std::shared_ptr<Comercial::IValorComercial> Valor, bool Desconto);
    void btnConfirmarClick() override;

private:
    // The typed value, or nothing after showing the refusal of a negative or unreadable one.
    [[nodiscard]] std::optional<Currency> ValidarValorDigitado();

    std::shared_ptr<Comercial::IValorComercial> FValor;
    bool FDesconto;
};

class TFrmProdutoDesconto : public TFrmProdutoValorComercial {
    Q_OBJECT
public:
    TFrmProdutoDesconto(QWidget* Dono, std::shared_ptr<Comercial::IValorComercial> Desconto);
};

class TFrmProdutoAcrescimo : public TFrmProdutoValorComercial {
    Q_OBJECT
public:
    TFrmProdutoAcrescimo(QWidget* Dono, std::shared_ptr<Comercial::IValorComercial> Acrescimo);
};

} // namespace Kestro::PDV::Apresentacao
