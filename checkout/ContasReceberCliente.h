#pragma once
// Receiving a customer's open receivables of the back office at the
// checkout: the records the receivables screen and its payment dialog are
// handed, and their rules without screens (a title's interest, discount and
// total for a day, the selection's footer text, the printed proof).
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

#include "cash/Movimentos.h"
#include "cash/ProcessarCaixa.h"
#include "foundation/core/Currency.h"
#include "foundation/database/Conexao.h"

class QWidget;

namespace Kestro::PDV::Pagamentos {

// What the payment dialog of a receipt returns; Finalizadora 0 when nothing was chosen.
struct TCliPagtoRet {
    int Finalizadora = 0;
    Caixa::TOrigemFinanceiraCaixa OrigemFinanceira;
    QString FormaPagamento;
    Currency ValorPago;
    void Clear() { *this = {}; }
};

// Filled by the composition.
struct TContextoPagamentoContaCliente {
    BancoDados::TConexao* Conexao = nullptr; // local: the payment forms
    bool PossuiTEF = false;
    std::function<QString()> ConsultarUFEmpresa;
    std::function<Vendas::TIdentidadeIntermediadorPagamento()> SelecionarIntermediadorPix;
};

// Filled by the main window; the composition adds the back-office connection.
struct TContextoTelaContasReceber {
    BancoDados::TConexao* ConexaoRetaguarda = nullptr;
    QString EstiloGrade;
    // The customer's code; 0 or less when none was chosen.
    std::function<int(QWidget* dono)> SelecionarCliente;
    std::function<void()> LimparCliente;
    // The customer's receipts still pending at this terminal.
    std::function<QList<Caixa::TOperacaoCaixa>(int cliente)> ConsultarPendentes;
    std::function<bool()> Autorizar;
    // Registers or resumes the operation and prints its proof.
    std::function<Caixa::TResultadoOperacaoCaixa(const Caixa::TPedidoOperacaoCaixa&, bool reimpressao)> Executar;
    std::function<void()> AbrirGaveta;
    std::function<bool()> DiaAberto;
    std::function<bool()> OperadorInformado;
    std::function<int()> ColunasRecibo;
    std::function<QString()> DescreverOperador;
    // A customer-receipt request with that ID.
    std::function<Caixa::TPedidoOperacaoCaixa(const QString& id)> NovoPedido;
    std::function<TCliPagtoRet(Currency valor, QWidget* dono)> MostrarPagamento;
};

// One open receivable (tbcontar) and what the screen works out for it.
struct TTituloReceber {
    int64_t ID = 0;
    QString Situacao;
    QDate Emissao, Vencimento, Quitacao, VencimentoDesconto;
    QString Historico, Documento;
    int Parcela = 0, QuantidadeParcelas = 0;
    Currency Valor;
    QString TipoJuro;      // "P" percentage (compound), "V" value per period
    QString TipoTaxaJuro;  // "M" monthly, otherwise daily
    Currency ValorJuro;
    QString TipoDesconto;  // "P" percentage, otherwise value
    Currency ValorDesconto;
    Currency Amortizado, Restante;
    // Worked out by CalcularCamposTitulo.
    Currency Juros, Descontos, Total;
};

// 0 unless the open base is positive and hoje is after the due date; at
// least one period. EEstouroMonetario "O valor calculado dos juros excede o
// limite monetário suportado." when a compound result does not fit.
[[nodiscard]] Currency CalcularJurosTitulo(const TTituloReceber& t, const QDate& hoje);
// 0 after the discount date or without a discount that applies.
[[nodiscard]] Currency CalcularDescontoTitulo(const TTituloReceber& t, const QDate& hoje);
// Juros, Descontos and Total of an open ("A") or settled ("L") title.
void CalcularCamposTitulo(TTituloReceber& t, const QDate& hoje);

// "Nenhum título selecionado...", "1 título selecionado.", "3 títulos selecionados.".
[[nodiscard]] QString TextoTitulosSelecionados(int quantidade);

struct TDadosComprovanteRecebimento {
    int Colunas = 40;
    int Cliente = 0;
    QString Nome;
    QList<TTituloReceber> Titulos; // the selected ones
    Currency Total;
    QDateTime DataPagamento;
    QString Operador;
    QString FormaPagamento;
    Currency ValorPago;
    Currency Troco, Restante;
    QString Operacao;
};
// The proof printed for the receipt, lines joined by "\n".
[[nodiscard]] QString MontarComprovanteRecebimento(const TDadosComprovanteRecebimento& d);

} // namespace Kestro::PDV::Pagamentos
