#pragma once
// The reservation and attempt rows every DANFE print store keeps, over its
// own pair of tables: the answer to a known request, the 300 s reservation,
// the attempt journal, the expiry of an interrupted print, the postponement
// and the conclusion. Each store decides which document is printable and
// locks it first; these steps run inside the store's transaction.
#include <QString>
#include <cstdint>
#include <functional>

#include <memory>

#include "foundation/database/Conexao.h"
#include "foundation/database/Valor.h"
#include "nfce/queue/ApoioArmazenamento.h"
#include "nfce/printing/ImprimirNFCe.h"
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
// A live reservation answers a new request (a reprint among them) with this.
inline const QString TextoImpressaoEmAndamento =
    QStringLiteral("A impressao anterior deste DANFE ainda esta em andamento ou aguardando a conferencia do status da "
                   "impressora (ate 10 segundos). Aguarde e peca a impressao de novo.");

class TReservasImpressao {
public:
    static constexpr int SegundosReserva = 300;

    // The store's connection (not owned beyond the shared pointer).
    TReservasImpressao(std::shared_ptr<BancoDados::TConexao> conexao, const TTabelasImpressao& tabelas);

    // A read-write transaction of its own: EImpressaoNFCe "Impressao exige
    // transacao propria" when the connection already has one.
    template <typename F>
    auto EmTransacaoPropria(F&& acao) {
        if (FConexao->EmTransacao())
            throw EImpressaoNFCe(QStringLiteral("Impressao exige transacao propria"));
        return ConfirmarAoFim(*FConexao, &FComandos, std::forward<F>(acao));
    }
    // A short read-only transaction.
    template <typename F>
    auto Leitura(F&& acao) {
        Vendas::TUnidadeTrabalho u(*FConexao, &FComandos, BancoDados::TOpcoesTransacao::Leitura());
        return acao(u);
    }

    // EImpressaoNFCe "Pedido de impressao diverge do documento".
    static void ExigirPedidoDoDocumento(const TDocumentoImpressaoNFCe& d, const TPedidoImpressaoNFCe& p);
    // The document re-read under the locks is still the request's:
    // EImpressaoNFCe "Documento nao pertence ao pedido de impressao".
    static void ExigirMesmoDocumento(const TDocumentoImpressaoNFCe& atual, const TDocumentoImpressaoNFCe& d);

    // The interface's operations that every store runs alike.
    bool ConsultarPedido(const TDocumentoImpressaoNFCe& d, const TPedidoImpressaoNFCe& p, TResultadoImpressaoNFCe& r) {
        return Leitura([&](Vendas::TUnidadeTrabalho& u) { return ConsultarPedido(u, d, p, r); });
    }
    void AdiarPreparo(const TDocumentoImpressaoNFCe& d, const QString& erro) {
        ConfirmarAoFim(*FConexao, &FComandos, [&](Vendas::TUnidadeTrabalho& u) { AdiarPreparo(u, d.ID, erro); });
    }
    void Concluir(const TReservaImpressaoNFCe& reserva, bool confirmada, const QString& erro,
                  const std::function<void(Vendas::TUnidadeTrabalho&, const QString& tipo)>& aoConfirmar = {}) {
        EmTransacaoPropria([&](Vendas::TUnidadeTrabalho& u) {
            Concluir(u, reserva, confirmada, erro, [&](const QString& tipo) {
                if (aoConfirmar)
                    aoConfirmar(u, tipo);
            });
        });
    }

    // True with `r` filled when the request or the document's row already
    // answers it (a known request, a print running, uncertain or confirmed).
    bool ConsultarPedido(Vendas::TUnidadeTrabalho& u, const TDocumentoImpressaoNFCe& d, const TPedidoImpressaoNFCe& p,
                         TResultadoImpressaoNFCe& r) const;
    // The print left IMPRIMINDO at this version becomes INCERTA.
    void Expirar(Vendas::TUnidadeTrabalho& u, const QString& documento, int64_t versao) const;
    // The terminal's prints left IMPRIMINDO made uncertain, ten in a
    // transaction of their own: those past their reservation, or with
    // `todas` every one (a dead copy's), batch after batch. `doTerminal` is
    // the store's fixed condition tying the row I to the terminal :T.
    // Answers the prints made uncertain.
    int ExpirarInterrompidas(const QString& doTerminal, int terminal, bool todas);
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

    std::shared_ptr<BancoDados::TConexao> FConexao;
    Vendas::TComandosPreparados FComandos;
    QString FReserva;
    QString FTentativa;
};

} // namespace Kestro::PDV::Fiscal
