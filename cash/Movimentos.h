#pragma once
// Cash operations: money that enters or leaves the drawer outside a sale (a
// sangria, a suprimento or a customer receipt). The request, its lines and
// their financial origin, the rules every request must pass before the store
// registers it (once per command key), and the store ports.
//
// Everything here builds values in memory; the rules raise at once with
// their message and change nothing.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

#include "foundation/core/Currency.h"
#include "foundation/core/Excecao.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Caixa {

using Kestro::Currency;
using Vendas::TIdentidadeIntermediadorPagamento;

// A command key reused with other data, a print result or reservation that
// would be overwritten, a receipt value that is not a number.
KESTRO_DECLARAR_EXCECAO(EConflitoCaixa, Exception);

// Stored as "SG", "SP" and "NF".
enum class TTipoOperacaoCaixa { ocSangria = 0, ocSuprimento = 1, ocRecebimentoCliente = 2 };

[[nodiscard]] QString CodigoTipoOperacao(TTipoOperacaoCaixa tipo);
// EConvertError "Tipo de caixa invalido" for anything but the three codes.
[[nodiscard]] TTipoOperacaoCaixa TipoOperacaoDeCodigo(const QString& codigo);

// Where the money of a customer-receipt line came from.
struct TOrigemFinanceiraCaixa {
    QString MeioFiscal;  // "01" cash, "20" manual PIX
    TIdentidadeIntermediadorPagamento Intermediador;
    Currency Recebido;  // handed over by the customer
    Currency Troco;     // given back; Recebido - Troco is the line's value

    [[nodiscard]] bool Preenchida() const;
    // A filled origin against its line's net value (EArgumentException); an empty one passes.
    void Validar(Currency ValorLiquido) const;
    // The origin of a manual receipt line: payment type 1 (cash) or 8 (manual
    // PIX, whose intermediary is checked for the shop's state).
    [[nodiscard]] static TOrigemFinanceiraCaixa PrepararManual(const QString& UnidadeFederativa, int TipoFinalizadora,
                                                               Currency ValorRecebido, Currency ValorLiquido,
                                                               bool PermitirTroco, Currency LimiteTroco,
                                                               const TIdentidadeIntermediadorPagamento& Identidade);

    bool operator==(const TOrigemFinanceiraCaixa&) const = default;
};

struct TLinhaOperacaoCaixa {
    int Finalizadora = 0;  // TB_FINALIZADORA.ID_FINALIZADORA, at least 1, once per request
    QString Descricao;     // 1..100
    Currency Valor;        // > 0, two decimals
    TOrigemFinanceiraCaixa OrigemFinanceira;  // customer receipts only

    bool operator==(const TLinhaOperacaoCaixa&) const = default;
};

struct TContextoRecebimentoCliente {
    int Cliente = 0;
    QList<int64_t> Titulos;  // receivable titles paid
    QString Comprovante;     // the complete receipt text printed for the operation

    [[nodiscard]] bool Preenchido() const;
    // A filled context (EArgumentException); an empty one passes.
    void Validar() const;
    // A grid cell as money: null or empty 0; a number must be a valid amount
    // (EValorVenda); anything else EConflitoCaixa "Valor do recebimento deve ser numerico".
    [[nodiscard]] static Currency ValorNumerico(const QVariant& Valor);

    bool operator==(const TContextoRecebimentoCliente&) const = default;
};

struct TPedidoOperacaoCaixa {
    QString ID;     // GUID text, 36 characters
    QString Chave;  // command key, 1..64
    int Terminal = 0;
    int Operador = 0;
    int Supervisor = 0;
    int Turno = 0;  // legacy shift number, 0 without shift control
    TTipoOperacaoCaixa Tipo = TTipoOperacaoCaixa::ocSangria;
    QList<TLinhaOperacaoCaixa> Linhas;
    TContextoRecebimentoCliente Recebimento;  // customer receipts only

    // A request without lines. With shift control the open shift comes from
    // ConsultarTurno (EInvalidOpException "Abra o turno antes da movimentacao"
    // below 1); without it the shift stays 0 and ConsultarTurno is not called.
    [[nodiscard]] static TPedidoOperacaoCaixa Criar(const QString& ID, const QString& Chave, TTipoOperacaoCaixa Tipo,
                                                    int Terminal, int Operador, int Supervisor, bool ControlaTurno,
                                                    const std::function<int()>& ConsultarTurno);
    // Exactly one line: the form, "DINHEIRO", the value.
    void DefinirMovimentoEmDinheiro(int Finalizadora, Currency Valor);
    // Nothing for 0 or less; above the balance Exception "Retirada superior
    // ao saldo disponivel da finalizadora.".
    void AdicionarRetirada(int Finalizadora, const QString& Descricao, Currency Valor, Currency Disponivel);
    // The receipt context, then the original terminal and an operator:
    // EInvalidOpException "Recebimento exige contexto, operador e terminal original".
    void ValidarRecebimentoNaSessao(const std::function<int()>& TerminalAtual,
                                    const std::function<int()>& OperadorAtual) const;

    bool operator==(const TPedidoOperacaoCaixa&) const = default;
};

// One payment form's balance offered for a withdrawal.
struct TSaldoFinalizadoraSangria {
    int Finalizadora = 0;
    QString Descricao;
    Currency Entradas;
    Currency Saidas;
    Currency Disponivel;
};

// Print states of a receipt.
inline constexpr char16_t ImpressaoPendente[] = u"PENDENTE";
inline constexpr char16_t ImpressaoImprimindo[] = u"IMPRIMINDO";
inline constexpr char16_t ImpressaoImpressa[] = u"IMPRESSA";
inline constexpr char16_t ImpressaoFalhou[] = u"FALHOU";
inline constexpr char16_t ImpressaoIncerta[] = u"INCERTA";

// A registered operation as the store loads it.
struct TOperacaoCaixa {
    TPedidoOperacaoCaixa Pedido;
    QDateTime DataHora;    // registration stamp, milliseconds cleared (CRIADA_EM)
    QDateTime OcorridaEm;  // exact local time of registration
    QDate DataMovimento;   // fiscal day; invalid for old rows without one
    QString Impressao;     // PENDENTE, IMPRIMINDO, IMPRESSA, FALHOU or INCERTA
    QString ErroImpressao; // last failure, at most 500 characters
};

// The highest legacy document counters of a terminal.
struct TContadoresDocumentos {
    int COO = 0;
    int CCF = 0;
};

// The complete check of a request (EArgumentException, or EValorVenda for an
// amount); the store runs it before registering and on every load.
void ValidarPedidoOperacaoCaixa(const TPedidoOperacaoCaixa& Pedido);

// The first pending customer receipt with the request's ID, key, kind,
// terminal, operator and customer; false for a request without ID or of
// another kind.
[[nodiscard]] bool LocalizarRecebimentoPendente(const TPedidoOperacaoCaixa& Pedido,
                                                const QList<TOperacaoCaixa>& Pendentes, TOperacaoCaixa& Operacao);

// The cash operation store. Blocks on the database; one caller at a time.
class IArmazenamentoCaixa {
public:
    virtual ~IArmazenamentoCaixa() = default;
    // Registers once per command key; a replay answers the stored operation.
    virtual TOperacaoCaixa Registrar(const TPedidoOperacaoCaixa& Pedido) = 0;
    virtual TOperacaoCaixa Carregar(const QString& ID) = 0;
    // The result of a sangria or suprimento print.
    virtual void RegistrarImpressao(const QString& ID, bool Sucesso, const QString& Erro) = 0;
};

// The print reservation of customer receipts (120 s on the database clock).
class IReservaImpressaoRecebimento {
public:
    virtual ~IReservaImpressaoRecebimento() = default;
    // True with a new token when this caller may print now.
    virtual bool ReservarImpressaoRecebimento(const QString& ID, bool Reimpressao, QString& Token) = 0;
    virtual void ConcluirImpressaoRecebimento(const QString& ID, const QString& Token, bool Sucesso,
                                              const QString& Erro) = 0;
};

} // namespace Kestro::PDV::Caixa
