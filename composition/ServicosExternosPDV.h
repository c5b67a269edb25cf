#pragma once
// What the central PDV module takes from subsystems that plug into it from
// outside: the background schedulers of the fiscal queue and of the sale
// origins, the NFC-e configuration and item taxation of the emission
// subsystem, its cancellation register, and the SiTef session of TEF. The
// defaults (ServicosExternosPadrao) are those of a build without them: what
// the program calls by itself does nothing and logs once; what an operator
// starts raises "<operação> indisponivel nesta versao".
#include <QString>
#include <functional>
#include <memory>

#include "composition/SessaoSiTefPDV.h"
#include "sale/store/CancelamentoNFCe.h"
#include "sale/store/TributosCupom.h"

namespace Kestro::PDV::Composicao {

class TDtmPDV;

// A background scheduler thread, created running. The destructor requests
// the stop and waits for the thread; the other members return at once.
// Called on the main thread.
class IAgendadorPDV {
public:
    virtual ~IAgendadorPDV() = default;
    virtual void SolicitarParada() = 0;
    // Its thread has ended (a stopped scheduler is ended).
    [[nodiscard]] virtual bool Encerrado() const = 0;
    // Wakes it for a cycle soon.
    virtual void SolicitarCiclo() {}
    [[nodiscard]] virtual bool EmProcessamento() const { return false; }
    [[nodiscard]] virtual QString UltimoErro() const { return {}; }
};

using TCriarAgendadorPDV = std::function<std::unique_ptr<IAgendadorPDV>(TDtmPDV& pdv)>;

struct TServicosExternosPDV {
    // Empty: the scheduler is not in this version (logged once when asked to start).
    TCriarAgendadorPDV CriarAgendadorFiscal;
    TCriarAgendadorPDV CriarAgendadorOrigens;
    // Configures the NF-e components for NFC-e, the receipt printer among
    // them; true when the components are ready to emit (raises on failure).
    std::function<bool(TDtmPDV& pdv)> ConfigurarNFe;
    // The NFC-e item assembly behind the legacy coupon's tax columns.
    Vendas::TPreencherTributosItem PreencherTributos;
    // The NFC-e cancellation register and its reply reader.
    std::shared_ptr<Vendas::IRegistroCancelamentoNFCe> RegistroCancelamento;
    std::shared_ptr<Vendas::ILeitorRetornoCancelamentoNFCe> LeitorCancelamento;
    // Refuses a new sale when the certificate forbids it (may be empty).
    std::function<void(TDtmPDV& pdv)> ValidarCertificadoNaAberturaVenda;
    // Seeds the NFC-e numbering and opens (true) or closes the offline period.
    std::function<void(TDtmPDV& pdv, BancoDados::TConexao& conexao, const TContextoEmissaoPDV& contexto, bool ativar)>
        InicializarNumeracaoNFCe;
    // The fiscal snapshot JSON of a product for a sale item (EArgumentException
    // when the product's fiscal data is missing or invalid).
    std::function<QString(TDtmPDV& pdv, int32_t produto, const QString& codigo)> CapturarFiscalItem;
    TServicosSiTefPDV SiTef;
};

// The tax columns of a legacy coupon item: its fiscal snapshot decoded and
// one scratch NFC-e item filled by the NFC-e assembly (values at most four
// decimals). Raises what decoding and the assembly raise.
Vendas::TTributosItemCupom PreencherTributosItemCupom(const Vendas::TItemVenda& item, const QDateTime& emissao,
                                                      bool mei, bool simplesNacional);

// Every member filled with what this build has (the item taxation of the
// NFC-e assembly) and, for the subsystems it lacks, their absent behaviour.
TServicosExternosPDV ServicosExternosPadrao();

} // namespace Kestro::PDV::Composicao
