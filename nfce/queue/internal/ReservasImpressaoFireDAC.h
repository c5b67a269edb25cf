#pragma once
// The reservation and attempt rows every DANFE print store keeps, over its
// own pair of tables: the answer to a known request, the 300 s reservation,
// the attempt journal, the expiry of an interrupted print, the postponement
// and the conclusion. Each store decides which document is printable and
// locks it first; these steps run inside the store's transaction.
#include <QString>
#include <cstdint>
#include <functional>

#include "foundation/database/Valor.h"
#include "nfce/queue/ImprimirNFCe.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal {

// Table names come only from these fixed pairs.
struct TTabelasImpressao {
    const char* Reserva;
    const char* Tentativa;
};
inline constexpr TTabelasImpressao TabelasImpressaoFila{"TB_PDV_FISCAL_IMPRESSAO", "TB_PDV_FISCAL_IMP_TENTATIVA"};
inline constexpr TTabelasImpressao TabelasImpressaoCorrecaoLegada{"TB_PDV_LEG_IMPRESSAO", "TB_PDV_LEG_IMP_TENT"};

inline const QString TextoImpressaoInterrompida =
    QStringLiteral("Aplicativo interrompido durante impressao; verificar o papel");

class TReservasImpressao {
public:
    static constexpr int SegundosReserva = 300;

    explicit TReservasImpressao(const TTabelasImpressao& tabelas);

    // True with `r` filled when the request or the document's row already
    // answers it (a known request, a print running, uncertain or confirmed).
    bool ConsultarPedido(Vendas::TUnidadeTrabalho& u, const TDocumentoImpressaoNFCe& d,
                         const TPedidoImpressaoNFCe& p, TResultadoImpressaoNFCe& r) const;
    // The print left IMPRIMINDO at this version becomes INCERTA.
    void Expirar(Vendas::TUnidadeTrabalho& u, const QString& documento, int64_t versao) const;
    // A PENDENTE row waits 60 s more with the error.
    void AdiarPreparo(Vendas::TUnidadeTrabalho& u, const QString& documento, const QString& erro) const;
    // After the store locked and re-read the document: the reservation row
    // (created for a reprint, EImpressaoNFCe "Documento sem pendencia de
    // impressao; utilize a reimpressao" otherwise), then the known answer or
    // a new reservation with its attempt of type `tipo`. True when a print
    // was started (`reserva` filled); false with `r` the known answer.
    bool Reservar(Vendas::TUnidadeTrabalho& u, const TDocumentoImpressaoNFCe& d, const TPedidoImpressaoNFCe& p,
                  const QString& tipo, TResultadoImpressaoNFCe& r, TReservaImpressaoNFCe& reserva) const;
    // CONFIRMADA or INCERTA; a repeated conclusion changes nothing.
    // `aoConfirmar` gets the attempt's type before a confirmation is written.
    void Concluir(Vendas::TUnidadeTrabalho& u, const TReservaImpressaoNFCe& reserva, bool confirmada,
                  const QString& erro, const std::function<void(const QString& tipo)>& aoConfirmar = {}) const;

    // "S" or "N".
    static QString Sim(bool v) { return v ? QStringLiteral("S") : QStringLiteral("N"); }
    // NULL for an empty text, else its first 1000 characters.
    static BancoDados::TValor Erro(const QString& erro);

private:
    QString Sql(const char* texto) const;

    QString FReserva;
    QString FTentativa;
};

} // namespace Kestro::PDV::Fiscal
