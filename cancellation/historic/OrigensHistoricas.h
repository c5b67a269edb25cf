#pragma once
// What the legacy tables say about the original sale of a historic order,
// frozen once per order before anything commercial or financial is undone:
// the commercial origin (the coupon, its items and payment forms,
// TB_PDV_CANCEL_HIST_COM) and the financial one (the TEF and POS card rows
// bound to it, TB_PDV_CANCEL_HIST_FIN), each a canonical JSON text with its
// SHA-256, chained to the order's hash. Every row becomes an object of its
// columns in select order: null, money as its shortest decimal text, times
// as "yyyy-MM-ddTHH:mm:ss.zzz", anything else as its text; the text is pure
// ASCII, so its hash does not depend on the database's character set.
//
// From the moment the commercial origin exists the order is a pending
// cancellation of its terminal: the day and shift closings refuse to close
// until its conclusion. A legacy row changed afterwards is never repaired
// here: every step that re-reads the source refuses it.
//
// Errors: EArgumentNilException, EArgumentException (an origin not
// preserved), EInvalidOpException; the JSON reader's EConvertError for a
// corrupted text; the database's lock or update conflict.
// Thread: the main thread, one connection per store.
#include <QDateTime>
#include <memory>

#include "cancellation/historic/CancelamentosHistoricos.h"

namespace Kestro::PDV::Cancelamento {

struct TOrigemComercialHistorica {
    QString Pedido;
    QString PedidoHash;
    QString Dados;
    QString DadosHash;
    QDateTime PreservadaEm;
};

struct TOrigemFinanceiraHistorica {
    QString Pedido;
    QString PedidoHash;
    QString ComercialHash;
    QString Dados;
    QString DadosHash;
    QDateTime PreservadaEm;
    bool CorrespondenciaUnica = false; // exactly one coupon of the terminal carries the original number
    int Cartoes = 0;                   // TEF card rows preserved
    int POS = 0;                       // POS card rows preserved
};

class IPreservarOrigensHistoricas {
public:
    virtual ~IPreservarOrigensHistoricas() = default;
    // Both origins, each in its own transaction; harmless to repeat while the legacy rows are unchanged.
    virtual void PrepararOrigens(const QString& pedido) = 0;
};

class TOrigensComerciaisHistoricasFireDAC {
public:
    // EArgumentNilException "Conexao"; the order store's "Conexao/Leitor".
    TOrigensComerciaisHistoricasFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                        std::shared_ptr<ILeitorDocumentoHistorico> leitor);

    // EArgumentException "Origem comercial historica nao preservada";
    // EInvalidOpException "Origem comercial historica perdeu integridade",
    // "Origem comercial ilegivel", "Origem comercial diverge do pedido historico".
    [[nodiscard]] TOrigemComercialHistorica Carregar(const QString& pedido);
    [[nodiscard]] TOrigemComercialHistorica Carregar(Vendas::TUnidadeTrabalho& unidade, const QString& pedido);
    // Inside the caller's transaction: the preserved origin, proven against
    // the legacy rows again. EInvalidOpException "Conferencia comercial exige
    // transacao do comando", "Origem comercial mudou apos preservacao".
    TOrigemComercialHistorica ConferirFonte(Vendas::TUnidadeTrabalho& unidade, const QString& pedido);
    // In a snapshot, no-wait transaction of its own, under the terminal's
    // cancellation lock. EInvalidOpException "Preservacao comercial exige
    // transacao propria", "Origem comercial nao representa venda concluida
    // ativa", "Pre-venda original invalida", "Valor comercial ausente: <col>",
    // "Valor comercial negativo: <col>", "Total e pagamentos originais
    // divergentes", "Item comercial original invalido", "Venda historica sem
    // itens ativos", "Finalizadora original invalida", "Troco da finalizadora
    // sem cobertura", "Finalizadoras divergem dos totais originais", "Origem
    // comercial mudou apos preservacao".
    TOrigemComercialHistorica Preservar(const QString& pedido);

private:
    QString Montar(Vendas::TUnidadeTrabalho& u, const TPedidoCancelamentoHistorico& pedido);

    std::shared_ptr<BancoDados::TConexao> FConexao;
    TCancelamentosHistoricosFireDAC FPedidos;
};

class TOrigensFinanceirasHistoricasFireDAC final : public IPreservarOrigensHistoricas {
public:
    // EArgumentNilException "Conexao"; the order store's "Conexao/Leitor".
    TOrigensFinanceirasHistoricasFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                         std::shared_ptr<ILeitorDocumentoHistorico> leitor);

    // EArgumentException "Origem financeira historica nao preservada";
    // EInvalidOpException "Origem financeira historica perdeu integridade",
    // "Origem financeira ilegivel", "Origem financeira diverge do pedido";
    // the commercial origin's refusals.
    [[nodiscard]] TOrigemFinanceiraHistorica Carregar(const QString& pedido);
    [[nodiscard]] TOrigemFinanceiraHistorica Carregar(Vendas::TUnidadeTrabalho& unidade, const QString& pedido);
    // In a snapshot, no-wait transaction of its own. EInvalidOpException
    // "Preservacao financeira exige transacao propria", "Cupom original sem
    // correspondencia comercial", "Origem financeira mudou apos preservacao";
    // the commercial source check's refusals.
    TOrigemFinanceiraHistorica Preservar(const QString& pedido);
    void PrepararOrigens(const QString& pedido) override;

    [[nodiscard]] TOrigensComerciaisHistoricasFireDAC& Comercial() { return FComercial; }

private:
    QString Montar(Vendas::TUnidadeTrabalho& u, const TPedidoCancelamentoHistorico& pedido,
                   const TOrigemComercialHistorica& comercial);

    std::shared_ptr<BancoDados::TConexao> FConexao;
    TCancelamentosHistoricosFireDAC FPedidos;
    TOrigensComerciaisHistoricasFireDAC FComercial;
};

} // namespace Kestro::PDV::Cancelamento
