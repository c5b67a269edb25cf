#pragma once
// The print store of corrected legacy NFC-e: offline NFC-e of the legacy
// coupon table whose XML was corrected and then authorised
// (TB_PDV_LEG_DOC_CORR). The same reservations, attempts, times and messages
// as the queue's print store, over TB_PDV_LEG_IMPRESSAO and
// TB_PDV_LEG_IMP_TENT; the request's "sale" is the correction's identifier.
//
// A correction prints only while it is AUTORIZADO on its terminal, its coupon
// is still issued (SITUACAO 'F') with exactly this key and protocol, and the
// legacy journal holds no concluded answer 101, 151 or 155 for its key and
// environment (the NFC-e was cancelled).
//
// Transactions: Iniciar, Confirmar, RegistrarFalha and Pendentes each run in
// a read committed, no-wait transaction of their own (EImpressaoNFCe
// "Impressao exige transacao propria" when the connection already has one);
// Iniciar locks the coupon row, then the correction, then the reservation.
// Thread: the connection's (the main thread's). Raises EImpressaoNFCe and
// BancoDados::EBancoDados.
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/printing/ImprimirNFCe.h"

namespace Kestro::PDV::Fiscal {

class TImpressaoCorrecaoLegada final : public IArmazenamentoImpressaoNFCe {
public:
    // EArgumentNilException "Conexao". The connection is not owned.
    explicit TImpressaoCorrecaoLegada(std::shared_ptr<BancoDados::TConexao> conexao);
    ~TImpressaoCorrecaoLegada() override;

    // EImpressaoNFCe "Confirme autorizacao e situacao ativa da NFC-e antes de
    // imprimir" for a correction that is not printable.
    TDocumentoImpressaoNFCe Documento(const QString& correcao, int terminal) override;
    [[nodiscard]] bool ConsultarPedido(const TDocumentoImpressaoNFCe& documento, const TPedidoImpressaoNFCe& pedido,
                                       TResultadoImpressaoNFCe& resultado) override;
    void AdiarPreparo(const TDocumentoImpressaoNFCe& documento, const QString& erro) override;
    // Also "Fila legada imprime somente correcao autorizada" (an offline
    // document), "Cupom nao esta ativo para impressao".
    [[nodiscard]] TResultadoImpressaoNFCe Iniciar(const TDocumentoImpressaoNFCe& documento,
                                                  const TPedidoImpressaoNFCe& pedido,
                                                  TReservaImpressaoNFCe& reserva) override;
    void Confirmar(const TReservaImpressaoNFCe& reserva) override;
    void RegistrarFalha(const TReservaImpressaoNFCe& reserva, const QString& erro) override;
    // The first 10 printable corrections of the terminal due for printing.
    QStringList Pendentes(int terminal) override;
    // At start-up, once the program proved itself the only running copy:
    // what a dead earlier copy was printing on this terminal is uncertain now,
    // not after its 300 s. Answers the prints made uncertain.
    int ExpirarInstanciaAnterior(int terminal);

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace Kestro::PDV::Fiscal
