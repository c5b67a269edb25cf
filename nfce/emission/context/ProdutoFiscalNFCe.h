#pragma once
// The fiscal data of a product captured once when its item is registered in
// a fiscal sale (the product fiscal snapshot, kept as JSON in the item's
// DadosFiscais), with the IBS/CBS rule of the tax reform in force on the
// sale's fiscal date. The NFC-e is assembled from these snapshots only, so a
// later change of the product register does not change the document.
//
// Rates and percentages are Currency in percent (10 means 10 %). Plain
// values, safe on any thread.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "foundation/core/Currency.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal {

using Kestro::Currency;

// ANP code of LPG and its monophasic classifications.
inline constexpr int CodigoANPGLP = 210203001;
inline constexpr QLatin1String ClassificacaoGLPPadrao{"620001"};
inline constexpr QLatin1String ClassificacaoGLPRetido{"620006"};

// The IBS/CBS rule applied to a product: "R" published by the back office,
// "W" registered from a web-service sale.
struct TRegraRTC {
    QString ID;
    QString Origem;
    QString Classificacao; // cClassTrib
    QString CST;           // three digits
    QDateTime Inicio;
    QDateTime Fim; // meaningful only with TemFim
    bool TemFim = false;
    Currency AliquotaUF;
    Currency AliquotaMunicipio;
    Currency AliquotaCBS;
    Currency AliquotaIS;
    bool AliquotaUFInformada = false;
    bool AliquotaMunicipioInformada = false;
    bool AliquotaCBSInformada = false;
    Currency ReducaoUF, ReducaoMunicipio, ReducaoCBS;
    Currency DiferimentoUF, DiferimentoMunicipio, DiferimentoCBS;
    Currency DevolucaoUF, DevolucaoMunicipio, DevolucaoCBS;
    Currency CreditoIBS, CreditoCBS;
    QString CSTIS;
    QString ClassificacaoIS;
    QString CodigoCredito; // cCredPres, 01 to 13
    QString UnidadeMonofasica;
    Currency AdRemIBS, AdRemCBS;
    bool AdRemIBSInformado = false;
    bool AdRemCBSInformado = false;
    bool Monofasico = false;
    bool CBSPendente = false;

    // Monophasic, `ano` 2027 or later, no CBS ad rem rate.
    [[nodiscard]] bool FaltaAdRemCBS(int ano) const;
    // Monophasic, `ano` 2029 or later, no IBS ad rem rate.
    [[nodiscard]] bool FaltaAdRemIBS(int ano) const;

    bool operator==(const TRegraRTC&) const = default;
};

// Whether an NCM is in the terminal's IBPT table.
using TConsultarNCMFiscal = std::function<bool(const QString& ncm)>;

struct TProdutoFiscalNFCe {
    int32_t IDProduto = 0;
    int32_t CodigoANP = 0; // 0: no fuel
    QString EAN;           // the bar code the item was sold with
    QString CFOP;
    QString NCM;
    QString CST; // origin digit + ICMS situation code
    QString CSOSN;
    QString CEST;
    QString PISCST;
    QString COFINSCST;
    QString CClassTrib;
    QString GTINTrib;
    QString UnidadeTrib;
    QString DescricaoANP;
    QString UFConsumo;
    TRegraRTC RegraRTC; // empty ID: none
    Currency AliquotaICMS, AliquotaPIS, AliquotaCOFINS;
    Currency AliquotaIBSUF, AliquotaIBSMun, AliquotaCBS;
    Currency MultiplicadorTrib; // taxable units per commercial unit; 0: the same unit
    Currency PercentualGLP, PercentualGNn, PercentualGNi;
    Currency ValorPartida;
    Currency AdRemICMS; // ICMS ad rem per taxable unit (LPG, ICMS situation 61)

    // What is missing in the register for an NFC-e, in a fixed order; never raises.
    [[nodiscard]] QStringList PendenciasCadastroNFCe(const TConsultarNCMFiscal& consultarNCM) const;
    [[nodiscard]] QStringList PendenciasMonofasicas(int ano) const;
    // Attaches a back-office rule; EArgumentException when its monophasic ad
    // rem rates are missing for `ano` (the product stays unchanged).
    void AplicarRTCRetaguarda(const TRegraRTC& regra, int ano);
    // Attaches a web-service rule with the rates the sale sent;
    // EArgumentException for monophasic cases the web sale cannot carry.
    void AplicarRTCWeb(const TRegraRTC& regra, const QString& classificacao, Currency aliquotaUF,
                       Currency aliquotaMunicipio, Currency aliquotaCBSWeb, int ano);

    // The snapshot JSON, version 1 (compact, fixed order, plain ASCII; money
    // as invariant strings, the rule's dates as day numbers "46023.5").
    [[nodiscard]] QString ParaJSON() const;
    // EConvertError "Retrato fiscal invalido", "Versao do retrato fiscal nao
    // suportada", or naming a missing or mistyped member.
    [[nodiscard]] static TProdutoFiscalNFCe DeJSON(const QString& texto);

    bool operator==(const TProdutoFiscalNFCe&) const = default;
};

// 5101, 5102, 5103, 5104, 5115, 5405, 5656, 5667 and 5933.
[[nodiscard]] bool CFOPPermitidoNFCe(int cfop);

enum class TClasseGLPMonofasico { gmPadrao, gmRetencaoAnterior, gmNaoSuportado };
using enum TClasseGLPMonofasico;
[[nodiscard]] TClasseGLPMonofasico ClassificarGLPMonofasico(const QString& classificacao, int codigoANP);

// Exactly `quantidade` characters, all 0-9.
[[nodiscard]] bool DigitosExatos(const QString& texto, int quantidade);

} // namespace Kestro::PDV::Fiscal
