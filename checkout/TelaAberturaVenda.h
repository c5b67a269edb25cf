#pragma once
// TFrmCupomAbertura ("Abrir cupom"): before a sale is opened the operator
// names the seller and, when wanted, the consumer; the dialog checks them and
// hands back the opening request with a fresh identity (drawn once per
// dialog). Main thread only.
#include <QList>
#include <QPair>
#include <functional>

#include "foundation/forms/TelaBaseDialogo.h"
#include "sale/PedidosVenda.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Kestro::PDV::Apresentacao {

struct TContextoTelaAberturaVenda {
    int Terminal = 0;
    int Operador = 0;
    QString NomeOperador;
    int Vendedor = 0; // the seller already chosen at the checkout (fixed when > 0)
    QString NomeVendedor;
    Vendas::TConsumidorVenda Cliente; // the customer already chosen (fixed when it has a name)
    // Active users (TB_USUARIO, ATIVO = 'S'): code and name.
    std::function<QList<QPair<int, QString>>()> ListarVendedores;
    std::function<int()> ConsultarRegimeTributario;
    // The validator's message for a CPF or CNPJ as typed; empty when valid.
    std::function<QString(const QString&)> ValidarDocumento;
};

// The CPF/CNPJ validator's text for a typed document; empty when it is valid.
[[nodiscard]] QString ValidarDocumentoAbertura(const QString& documento);

class TFrmCupomAbertura : public TFrmBasicoDialogo {
    Q_OBJECT
public:
    TFrmCupomAbertura(QWidget* dono, const TContextoTelaAberturaVenda& contexto);
    [[nodiscard]] const Vendas::TPedidoAberturaVenda& PedidoAbertura() const { return FPedidoAbertura; }
    [[nodiscard]] bool ValePresente() const;

    QComboBox* edtVendedorNome = nullptr;
    QLineEdit* edtVendedorCodigo = nullptr;
    QCheckBox* ckValePresente = nullptr;
    QLineEdit* edtNOME = nullptr;
    QLineEdit* edtCPF_CNPJ = nullptr;

protected:
    void btnConfirmarClick() override;
    bool FormKeyDown(QKeyEvent* e) override;

private:
    TContextoTelaAberturaVenda FContexto;
    Vendas::TPedidoAberturaVenda FPedidoAbertura;
};

} // namespace Kestro::PDV::Apresentacao
