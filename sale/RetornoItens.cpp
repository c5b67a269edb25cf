/*
 * Takes a sale from payment back to item editing: it loads the sale, refuses uncertain payments,
 * reverses the active SiTef ones in turn and then asks for the return. Reversals already done are
 * not undone when a later step raises. A repeated call loads the sale again and skips the payments
 * that are cancelled by then.
 */
#include "sale/RetornoItens.h"

#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"

namespace Kestro::PDV::Vendas {

namespace {

using E = TEstadoPagamento;

// A pending reversal is let through for SiTef because the caller's loop requests it again; for
// other means nothing here would finish it.
void ExigirPagamentosConciliados(const TDadosVenda& d) {
    for (const auto& p : d.Pagamentos)
        if (p.Estado == E::epEmProcessamento || p.Estado == E::epResultadoDesconhecido ||
            (p.Meio != TMeioPagamentoVenda::mpSiTef && p.Estado == E::epCancelamentoPendente))
            throw EVenda(QStringLiteral("Concilie os pagamentos incertos antes de retornar aos itens"));
}

} // namespace

bool SiTefAtivo(const TPagamentoVenda& p) {
    return p.Meio == TMeioPagamentoVenda::mpSiTef &&
           (p.Estado == E::epAprovado || p.Estado == E::epCancelamentoPendente);
}

TDadosVenda ExecutarRetornoItens(const TOperacoesRetornoItens& op) {
    if (!op.Carregar || !op.Estornar || !op.Retornar)
        throw EArgumentException(QStringLiteral("Dependencias do retorno aos itens"));
    const TDadosVenda atual = op.Carregar();
    if (atual.Estado == TEstadoVenda::evConcluida || atual.Estado == TEstadoVenda::evCancelada)
        throw EVenda(QStringLiteral("Retorno aos itens exige venda aberta"));
    ExigirPagamentosConciliados(atual);

    if (atual.Estado == TEstadoVenda::evEmEdicao) {
        for (const auto& p : atual.Pagamentos)
            if (SiTefAtivo(p))
                throw EVenda(
                    QStringLiteral("Edicao com SiTef ativo exige conciliacao; itens nao confirmados para retorno"));
        // A sale already in editing is returned as loaded, so repeating a finished return changes
        // nothing.
        return atual;
    }

    // The loop walks the first snapshot, while each outcome is judged on a fresh load.
    for (const auto& p : atual.Pagamentos) {
        if (!SiTefAtivo(p)) continue;
        op.Estornar(p.ID);
        const TDadosVenda recarregada = op.Carregar();
        if (recarregada.ID != atual.ID || recarregada.Estado != TEstadoVenda::evEmPagamento)
            throw EVenda(QStringLiteral("A venda mudou durante o estorno"));
        // Stays false when the payment is absent from the reloaded sale, which therefore counts as
        // not reversed.
        bool estornado = false;
        for (const auto& q : recarregada.Pagamentos)
            if (q.ID == p.ID) estornado = q.Estado == E::epCancelado;
        if (!estornado) throw EVenda(QStringLiteral("Estorno SiTef pendente: concilie antes de editar os itens"));
    }
    const TDadosVenda resultado = op.Retornar();
    if (resultado.ID != atual.ID || resultado.Estado != TEstadoVenda::evEmEdicao)
        throw EVenda(QStringLiteral("Retorno aos itens nao confirmado"));
    return resultado;
}

// The same command gives the same key, so a repeated return can be recognized.
QString ChaveRetornoItens(const QString& comando) {
    return Kestro::Sha256Hex(QStringLiteral("RETORNAR_ITENS:") + comando);
}

} // namespace Kestro::PDV::Vendas
