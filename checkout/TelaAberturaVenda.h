#pragma once
// TFrmCupomAbertura ("Abrir cupom"): before a sale is opened the operator
// names the seller and, when wanted, the consumer (a registered customer
// found by name or through "Procurar cliente", or one typed in); the dialog
// checks them and hands back the opening request with a fresh identity
// (drawn once per dialog), writing the choice back into the checkout's
// customer, seller and gift-voucher objects. Main thread only.
#include <QFont>
#include <QList>
#include <QMargins>
#include <QPair>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "checkout/entrada/CamposBuscaCliente.h"
#include "foundation/commercial/ComercialContratos.h"
#include "foundation/forms/TelaBaseDialogo.h"
#include "sale/PedidosVenda.h"

class QCheckBox;
class QComboBox;
class QLayout;
class QLineEdit;
class QPushButton;
class QStringListModel;

namespace Kestro::PDV::Apresentacao {

struct TContextoTelaAberturaVenda {
    int Terminal = 0;
    // The screens' shared open connection: the registered customers; not owned.
    BancoDados::TConexao* ConexaoDatasets = nullptr;
    int Operador = 0;
    QString NomeOperador;
    // The checkout's seller (fixed when its code is above 0), customer (fixed
    // when it has a name) and gift-voucher flag: confirming writes the choice
    // into them, cancelling clears the customer and the seller. Any may be unset.
    std::shared_ptr<Comercial::IOperadorComercial> Vendedor;
    std::shared_ptr<Comercial::IClienteComercial> Cliente;
    std::shared_ptr<Comercial::IValePresenteComercial> ValePresente;
    // Active users (TB_USUARIO, ATIVO = 'S'): code and name.
    std::function<QList<QPair<int, QString>>()> ListarVendedores;
    std::function<int()> ConsultarRegimeTributario;
    // The validator's message for a CPF or CNPJ as typed; empty when valid.
    std::function<QString(const QString&)> ValidarDocumento;
    // Refreshes the master data before a customer search (may be unset).
    std::function<void()> AtualizarCadastros;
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
    QLineEdit* edtTELEFONE = nullptr;
    QLineEdit* edtENDERECO = nullptr;
    QLineEdit* edtCOMPLEMENTO = nullptr;
    QLineEdit* edtBAIRRO = nullptr;
    QLineEdit* edtCIDADE = nullptr;
    QLineEdit* edtCEP = nullptr;
    QComboBox* edtUF = nullptr;
    QLineEdit* edtID_CLIENTE = nullptr;
    QLineEdit* edtSituacao = nullptr;
    QPushButton* btnClienteBusca = nullptr;
    QPushButton* btnClienteLimpar = nullptr;
    // "⌨ Teclado": shown only where a touch keyboard is offered.
    QPushButton* btnTeclado = nullptr;
    TFraEntradaTouchPDV* Teclado = nullptr;

protected:
    void btnConfirmarClick() override;
    void btnCancelarClick() override;
    bool FormKeyDown(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void NomeAlterado();
    void MostrarCliente(const Vendas::TConsumidorVenda& cliente, const QString& situacao);
    void LimparCamposCliente();
    void ProcurarCliente();
    void FixarCliente(Vendas::TConsumidorVenda cliente, const QString& situacao);
    void CarregarClientes();
    // The keyboard's layout step: the form grows by the keyboard (its content
    // scaled down when the screen is too low) and is centred; closing the
    // keyboard gives back the size, position and scale it had.
    void LayoutTeclado();

    TContextoTelaAberturaVenda FContexto;
    Vendas::TPedidoAberturaVenda FPedidoAbertura;
    // The released customers of the name lookup, by name.
    QList<Vendas::TClienteBusca> FClientes;
    QStringListModel* FNomesClientes = nullptr; // their names, offered as typed
    // The customer chosen in the search (as the search returns it) and its
    // situation: the row the name lookup stands on while the name is its.
    std::optional<std::pair<Vendas::TConsumidorVenda, QString>> FEscolhido;
    // The customer fields show a registered customer's data (they go with its name).
    bool FCadastrado = false;
    bool FMostrado = false;
    // Saved while the touch keyboard is open (height 0: nothing saved).
    int FAlturaSemTeclado = 0;
    int FTopoSemTeclado = 0;
    // The content as it was before the keyboard scaled it down (none: not scaled).
    struct TEscalaConteudo {
        QFont Fonte;
        bool FontePropria = false;
        struct TLayout {
            QPointer<QLayout> Layout;
            QMargins Margens;
            int Horizontal = -1, Vertical = -1;
        };
        QList<TLayout> Layouts;
    };
    std::optional<TEscalaConteudo> FEscalaConteudo;
    // The content at `fator` of its saved scale (letters, margins and spacing).
    void EscalarConteudo(double fator);
    void RestaurarEscalaConteudo();
};

} // namespace Kestro::PDV::Apresentacao
