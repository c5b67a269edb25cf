#pragma once
// The historic documents: a legacy NFC-e (a TB_CUPOM row no native sale
// projected) whose original XML is copied once, with its hash, into
// TB_PDV_DOCUMENTO_HIST before anything is done to it at the authority, and
// proven again on every load; and the payments of that XML split by means.
//
// The row of a terminal and emission is written once and never changed; the
// legacy coupon's own DT_EMISSAO is kept (to its last fraction) so every
// later step finds the same coupon.
//
// Errors: EArgumentNilException (a missing dependency), EArgumentException
// (malformed input, a missing row), EInvalidOpException (a state or context
// that forbids the step); the database's lock conflict when another
// connection holds the coupon. Nothing is logged.
// Thread: the main thread, one connection per store.
#include <QDateTime>
#include <memory>
#include <optional>

#include "foundation/core/Currency.h"
#include "foundation/database/Conexao.h"
#include "nfce/corrections/DocumentoHistoricoKac.h"
#include "nfce/regularization/cancelamento/CancelamentoHistorico.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Cancelamento {

using Fiscal::ILeitorDocumentoHistorico;
using Fiscal::TDocumentoHistorico;

class TDocumentosHistoricosFireDAC {
public:
    // EArgumentNilException "Conexao/Leitor".
    TDocumentosHistoricosFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                 std::shared_ptr<ILeitorDocumentoHistorico> leitor);

    // Loads and proves one document: EArgumentException "Documento historico
    // nao encontrado"; EInvalidOpException "Documento historico perdeu
    // integridade" (hash, terminal, operator, times), "Identidade historica
    // diverge do XML preservado" (the XML reads as another document).
    [[nodiscard]] TDocumentoHistorico Carregar(const QString& id);
    [[nodiscard]] TDocumentoHistorico Carregar(Vendas::TUnidadeTrabalho& unidade, const QString& id);
    // The document of a terminal's coupon, when one was preserved.
    [[nodiscard]] std::optional<TDocumentoHistorico> PorCupom(int terminal, const QDateTime& emissao);

    // Preserves (or finds again) the legacy NFC-e of the terminal and
    // emission (to the millisecond), in a read committed, no-wait
    // transaction of its own that holds the coupon's row lock.
    // EArgumentException "Contexto de preservacao historica invalido",
    // "Origem historica nao representa NFC-e", "Origem historica diverge do
    // estabelecimento ou ambiente"; EInvalidOpException "Preservacao exige
    // transacao propria", "Documento pertence ao fluxo de venda persistida",
    // "Origem mudou depois de preservada; confira o documento original".
    TDocumentoHistorico Preservar(int terminal, const QDateTime& emissao, const QString& cnpj, int ambiente,
                                  int operador);

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
    std::shared_ptr<ILeitorDocumentoHistorico> FLeitor;
};

// The payments of an NFC-e's XML by means; Dinheiro is the cash net of change.
struct TPagamentosHistoricos {
    QString Chave;
    Currency Total;
    Currency Dinheiro;
    Currency PixManual;
    Currency CartaoExterno;
    Currency Integrado;
};

class ILeitorPagamentosHistoricos {
public:
    virtual ~ILeitorPagamentosHistoricos() = default;
    [[nodiscard]] virtual TPagamentosHistoricos Ler(const QString& xml, const QString& chaveEsperada) = 0;
};

// The identity reader's refusals first; then EArgumentException
// "Pagamentos pertencem a outro documento", "Valor historico invalido",
// "Valor historico exige duas casas decimais", "Documento sem pagamentos
// historicos verificaveis", "Pagamento historico sem valor positivo",
// "Cartao historico sem modalidade de integracao", "Meio de pagamento
// historico exige analise", "Pagamentos ou troco divergem do total historico".
class TLeitorPagamentosHistoricosKac final : public ILeitorPagamentosHistoricos {
public:
    [[nodiscard]] TPagamentosHistoricos Ler(const QString& xml, const QString& chaveEsperada) override;
};

} // namespace Kestro::PDV::Cancelamento
