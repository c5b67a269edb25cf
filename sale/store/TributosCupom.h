#pragma once
// Tax columns of the legacy coupon items, after the payments. The values come
// from the NFC-e item assembly (fiscal snapshot of the item decoded and a
// scratch document item filled), reached through TPreencherTributosItem;
// this projection only copies the computed groups into the columns, for the
// items whose taxes the coupon does not hold yet (all of them when the store
// does not know what it holds).
#include <QDateTime>
#include <QString>
#include <functional>

#include "sale/store/FinalizadorasCupom.h"

namespace Kestro::PDV::Vendas {

// One item's tax groups as the NFC-e item holds them; texts are the NF-e
// code texts (origin, CST), values have at most four decimals.
struct TTributosItemCupom {
    QString CFOP; // "5102"
    QString ICMSOrigem;
    QString ICMSCST;
    Currency ICMSBase, ICMSAliquota, ICMSValor;
    QString PISCST;
    Currency PISBase, PISAliquota, PISValor;
    QString COFINSCST;
    Currency COFINSBase, COFINSAliquota, COFINSValor;
    QString ClassificacaoTributaria; // cClassTrib
    Currency BaseIBSCBS, AliquotaIBSUF, ValorIBSUF, AliquotaIBSMun, ValorIBSMun, AliquotaCBS, ValorCBS;
};

// Fills the groups of a sale item (passed as not cancelled) from its fiscal
// snapshot (TItemVenda::DadosFiscais); raises on an invalid or unsupported
// snapshot. `emissao` is the coupon's emission time.
using TPreencherTributosItem =
    std::function<TTributosItemCupom(const TItemVenda& item, const QDateTime& emissao, bool mei, bool simplesNacional)>;

// Answers whether the taxes of a sale still open may wait for its conclusion.
using TPodeAdiarFiscal = std::function<bool()>;

class TProjecaoTributosCupom final : public IProjecaoVendaTransacional {
public:
    // A null filler raises EArgumentNilException "PreencherTributos".
    TProjecaoTributosCupom(TPodeAdiarFiscal podeAdiarFiscal, TPreencherTributosItem preencher,
                           TParcelasCrediario parcelas = {});
    void Salvar(TUnidadeTrabalho& unidade, const TDadosVenda& dados) override;
    [[nodiscard]] QStringList ComandosItem() const override;

private:
    TProjecaoFinalizadorasCupom FComercial;
    TPodeAdiarFiscal FPodeAdiarFiscal;
    TPreencherTributosItem FPreencher;
};

} // namespace Kestro::PDV::Vendas
