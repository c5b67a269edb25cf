#pragma once
// The print store of queue NFC-e: one reservation row per fiscal document
// (TB_PDV_FISCAL_IMPRESSAO) and one row per print attempt
// (TB_PDV_FISCAL_IMP_TENTATIVA). It decides which document of a sale is
// printable, takes reservations for 300 s, records confirmed and uncertain
// prints, turns a print left IMPRIMINDO past its reservation (the program
// died while printing) into INCERTA, and lists what the print timer prints.
//
// Transactions: Iniciar, Confirmar, RegistrarFalha and Pendentes each run in
// a read committed, no-wait transaction of their own on the given connection
// (EImpressaoNFCe "Impressao exige transacao propria" when it already has
// one); a locked row fails at once. Documento and ConsultarPedido only read;
// AdiarPreparo is one update. Times come from the database clock.
//
// Thread: the connection's (the main thread's). Raises EImpressaoNFCe and
// BancoDados::EBancoDados.
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/printing/ImprimirNFCe.h"

namespace Kestro::PDV::Fiscal {

struct TOpcoesImpressaoNFCe {
    // Captures the stock position of an offline print attempt of Santa
    // Catarina inside the reservation's transaction; a refusal rolls the
    // reservation back. Empty until the state's fiscal files are built: the
    // capture is skipped and logged once.
    TCapturarEstoqueTentativa CapturarEstoqueImpressaoSC;
};

class TImpressaoNFCeFireDAC final : public IArmazenamentoImpressaoNFCe {
public:
    // Seconds a reservation lasts.
    static constexpr int SegundosReserva = 300;

    // EArgumentNilException "Conexao". The connection is not owned.
    explicit TImpressaoNFCeFireDAC(std::shared_ptr<BancoDados::TConexao> conexao, TOpcoesImpressaoNFCe opcoes = {});
    ~TImpressaoNFCeFireDAC() override;

    TDocumentoImpressaoNFCe Documento(const QString& venda, int terminal) override;
    [[nodiscard]] bool ConsultarPedido(const TDocumentoImpressaoNFCe& documento, const TPedidoImpressaoNFCe& pedido,
                                       TResultadoImpressaoNFCe& resultado) override;
    void AdiarPreparo(const TDocumentoImpressaoNFCe& documento, const QString& erro) override;
    [[nodiscard]] TResultadoImpressaoNFCe Iniciar(const TDocumentoImpressaoNFCe& documento,
                                                  const TPedidoImpressaoNFCe& pedido,
                                                  TReservaImpressaoNFCe& reserva) override;
    void Confirmar(const TReservaImpressaoNFCe& reserva) override;
    void RegistrarFalha(const TReservaImpressaoNFCe& reserva, const QString& erro) override;
    QStringList Pendentes(int terminal) override;
    // At start-up, once the program proved itself the only running copy:
    // what a dead earlier copy was printing on this terminal is uncertain now,
    // not after its 300 s. Answers the prints made uncertain.
    int ExpirarInstanciaAnterior(int terminal);

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// The start-up's release of a dead earlier copy's work on this terminal,
// once the program proved itself the only running copy: the queue's leases
// and its concluded sales (ExpirarReservasFilaInstanciaAnterior), then the
// DANFE it was printing, uncertain now. A failure of the print part is
// logged; those prints still turn uncertain when their reservations end.
// Answers the rows released.
int ExpirarReservasInstanciaAnterior(BancoDados::TConexao& conexao, int terminal);

} // namespace Kestro::PDV::Fiscal
