#pragma once
// "Digitação de Recebimento no POS": the operator types what a stand-alone
// POS terminal printed (type, brand, acquirer, value, NSU, authorisation) and
// gets it back as the POS receipt record, checked, ready to become the
// payment's request. Main thread only; lives for one TryCapturar call.
#include <QHash>
#include <functional>

#include "foundation/forms/TelaBaseBranca.h"
#include "foundation/startup/Consulta.h"
#include "payments/PagamentoPOS.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace Kestro::PDV::Apresentacao {

enum class TTipoTEF { tefDebito, tefCredito };

// A new read query; the dialog owns it only while it loads its lists.
using TCriarConsultaPOS = std::function<Infraestrutura::TConsulta()>;

class TFrmCapturaDadosPOS : public TFrmBasicoBranco {
    Q_OBJECT
public:
    // Loads the brands (TB_CARTAO_BANDEIRA) and the acquirers (TB_ADQUIRENTE), by name.
    TFrmCapturaDadosPOS(QWidget* dono, const TCriarConsultaPOS& criarConsulta);

    // Empties pos, shows the dialog with the value; true with the captured
    // data when confirmed. A meal voucher shows the single type "Vale
    // Refeicao"; a fixed type (or a voucher) cannot be changed.
    [[nodiscard]] static bool TryCapturar(QWidget* dono, const TCriarConsultaPOS& criarConsulta, Currency valor,
                                          Pagamentos::TDadosPagamentoPOS& pos, TTipoTEF tipoInicial, bool tipoFixo,
                                          bool valeRefeicao);

    void Preparar(Currency valor, TTipoTEF tipoInicial, bool tipoFixo, bool valeRefeicao);
    [[nodiscard]] Currency ValorPago() const { return FValorPago; }
    [[nodiscard]] const Pagamentos::TDadosPagamentoPOS& DadosPOS() const { return FPOS; }

    QGroupBox* rgpTipoTransacao = nullptr;
    QRadioButton* rbDebito = nullptr;
    QRadioButton* rbCredito = nullptr;
    QRadioButton* rbValeRefeicao = nullptr;
    QComboBox* edtBandeira = nullptr;
    QComboBox* edtCredenciadora = nullptr;
    QLineEdit* edtValor = nullptr;
    QLineEdit* edtNSU = nullptr;
    QLineEdit* edtCodigoAutorizacao = nullptr;

protected:
    void btnConfirmarClick() override;

private:
    void Conferir();

    QHash<int, QString> FAdquirentes; // acquirer ID -> trimmed CNPJ
    Pagamentos::TDadosPagamentoPOS FPOS;
    Currency FValorPago;
    bool FValeRefeicao = false;
};

} // namespace Kestro::PDV::Apresentacao
