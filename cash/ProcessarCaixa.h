#pragma once
// Registering a cash operation and printing its receipt (TProcessarCaixa),
// the notices of what was left pending, the replay of a pending receipt, and
// whether a concluded sale opens the cash drawer.
//
// A print failure never undoes the registration: the operation stays stored
// with "FALHOU" (sangria, suprimento) or "INCERTA" (customer receipt) and the
// result carries the printer's message. Store failures propagate.
#include <QString>
#include <functional>
#include <memory>

#include "cash/ImpressoraCaixa.h"
#include "cash/Movimentos.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Caixa {

struct TResultadoOperacaoCaixa {
    TOperacaoCaixa Operacao;  // as stored after the print
    QString ErroImpressao;    // empty when the receipt printed

    // AvisarImpressao when the receipt did not print; then Sincronizar, whose
    // failure (any std::exception) goes to AvisarSincronizacao.
    void NotificarPendencias(const std::function<void()>& Sincronizar,
                             const std::function<void(const QString& ID, const QString& Erro)>& AvisarImpressao,
                             const std::function<void(const QString& ID, const QString& Erro)>& AvisarSincronizacao) const;
};

// "Confira o papel; impressao pendente ou incerta exige retomada explicita".
extern const QString MensagemRecebimentoPendente;

class TProcessarCaixa {
public:
    // EArgumentNilException "Armazenamento/Impressora".
    TProcessarCaixa(std::shared_ptr<IArmazenamentoCaixa> Armazenamento, std::shared_ptr<IImpressoraCaixa> Impressora);

    // Registers (a replay answers the stored operation) and prints: a
    // sangria or suprimento already printed is not printed again; a customer
    // receipt prints only under its reservation.
    TResultadoOperacaoCaixa Executar(const TPedidoOperacaoCaixa& Pedido);
    // Prints a stored operation again (a customer receipt as an explicit reprint).
    TResultadoOperacaoCaixa Reimprimir(const QString& ID);

private:
    TResultadoOperacaoCaixa ImpressaoSimples(const TOperacaoCaixa& Operacao);
    TResultadoOperacaoCaixa ImpressaoRecebimento(const TOperacaoCaixa& Operacao, bool Reimpressao);

    std::shared_ptr<IArmazenamentoCaixa> FArmazenamento;
    std::shared_ptr<IImpressoraCaixa> FImpressora;
};

// Loads the stored operation and hands its request to Executar, so a pending
// receipt prints by replaying the operation's own command.
void RetomarComprovanteCaixa(const QString& ID, const std::function<TOperacaoCaixa(const QString&)>& Carregar,
                             const std::function<void(const TPedidoOperacaoCaixa&)>& Executar);

// Whether a payment form opens the drawer (TB_FINALIZADORA.ABRIR_GAVETA).
using TFinalizadoraAbreGaveta = std::function<bool(int Finalizadora)>;

// A concluded sale with one approved payment above 0 in a form that opens
// the drawer. EArgumentNilException "Finalizadora" without the question.
[[nodiscard]] bool VendaAbreGaveta(const Vendas::TDadosVenda& Venda, const TFinalizadoraAbreGaveta& FinalizadoraAbreGaveta);
// EInvalidOpException "Gaveta de venda de outro terminal" for a sale of
// another terminal; otherwise AbrirGaveta when VendaAbreGaveta.
void AbrirGavetaDaVenda(const Vendas::TDadosVenda& Venda, int TerminalAtual,
                        const TFinalizadoraAbreGaveta& FinalizadoraAbreGaveta, const std::function<void()>& AbrirGaveta);

} // namespace Kestro::PDV::Caixa
