/*
 * Keeps each sale as a JSON snapshot beside a few header columns, and each applied command key in
 * a second map. Openings and later commands take the same path: validate the request, look for an
 * earlier use of its key, write both maps, then call Confirmar, which may throw although the write
 * stands. Stored snapshots become sale data again only through CarregarConferida, so one that
 * disagrees with its header stops the operation.
 */
#include "testsupport/sale/ArmazenamentoVendaMemoria.h"

#include <algorithm>

#include "sale/Venda.h"
#include "sale/VendaJSON.h"

namespace Kestro::PDV::Vendas::Teste {

// The header repeats four fields of the snapshot, so a text changed through EditarSnapshot is
// caught here when they differ. The TVenda built and dropped at the end can only add an exception
// from its constructor.
TDadosVenda TArmazenamentoVendaMemoria::CarregarConferida(const QString& id) const {
    const auto it = FVendas.constFind(id);
    if (it == FVendas.constEnd()) throw EVenda(QStringLiteral("Venda nao encontrada"));
    const TDadosVenda d = VendaDeJSON(it->Snapshot);
    if (d.ID != id || d.Revisao != it->Revisao || d.Terminal != it->Terminal || d.Operador != it->Operador ||
        NomeEstadoVenda(d.Estado) != it->Estado)
        throw EVenda(QStringLiteral("Snapshot e cabecalho da venda divergentes"));
    (void)TVenda(d);
    return d;
}

// Must be called after both maps are written, because its exception stands for a lost answer and
// not for a refused write. With PerderRespostas(1), the first write counts 1 and throws; repeating
// the command finds its key, returns the stored sale and leaves the count at 1.
void TArmazenamentoVendaMemoria::Confirmar() {
    ++FGravacoes;
    if (FRespostasPerdidas > 0) {
        --FRespostasPerdidas;
        throw EConexaoPerdida(QStringLiteral("Conexao perdida antes da resposta"));
    }
}

TDadosVenda TArmazenamentoVendaMemoria::CriarComAssinatura(const TDadosVenda& dados, const QString& assinatura,
                                                           bool integrada) {
    const TVenda venda(dados);
    // An opening starts in editing, at revision 0, with no payment or cancellation link. Only an
    // integrated one may already carry items.
    if (!dados.IDCancelamentoFiscal.isEmpty() || !dados.IDCancelamentoNaoFiscal.isEmpty() ||
        dados.Estado != TEstadoVenda::evEmEdicao || dados.Revisao != 0 || !dados.Pagamentos.isEmpty() ||
        (!integrada && !dados.Itens.isEmpty()))
        throw EVenda(QStringLiteral("Abertura invalida"));

    // The search goes by opening key, not by ID, so a retry that generated a new ID still gets the
    // first sale back. It comes in its current state: if commands took it to revision 3, revision
    // 3 is returned.
    for (auto it = FVendas.constBegin(); it != FVendas.constEnd(); ++it) {
        if (it->ChaveAbertura != dados.ChaveAbertura) continue;
        const TDadosVenda existente = CarregarConferida(it.key());
        if (existente.Terminal != dados.Terminal || existente.Operador != dados.Operador ||
            existente.RegimeTributario != dados.RegimeTributario)
            throw EConflitoVenda(QStringLiteral("Chave de abertura reutilizada com outros dados"));
        // The journal row of an opening keeps revision 0 however far the sale has moved on, while
        // commands are journaled from 1 upwards.
        const TComando c = FComandos.value(dados.ChaveAbertura);
        if (c.Venda != existente.ID || c.Revisao != 0 || c.Assinatura != assinatura)
            throw EConflitoVenda(QStringLiteral("Chave de abertura reutilizada com outro contexto comercial"));
        return existente;
    }
    // No sale was opened with this key, but its ID may be taken or a command may have used the
    // key. Inserting into the maps would silently replace those entries.
    if (FVendas.contains(dados.ID) || FComandos.contains(dados.ChaveAbertura))
        throw Kestro::Exception(QStringLiteral("Violacao de chave unica"));

    // Revisao keeps its default 0, which agrees with the revision required above.
    TLinha linha;
    linha.Snapshot = VendaParaJSON(dados);
    linha.Estado = NomeEstadoVenda(dados.Estado);
    linha.Terminal = dados.Terminal;
    linha.Operador = dados.Operador;
    linha.ChaveAbertura = dados.ChaveAbertura;
    FVendas.insert(dados.ID, linha);
    FComandos.insert(dados.ChaveAbertura, {dados.ID, assinatura, 0});
    Confirmar();
    return dados;
}

TDadosVenda TArmazenamentoVendaMemoria::Criar(const TDadosVenda& dados) {
    return CriarComAssinatura(dados, TPedidoAberturaVenda::DaVenda(dados).Assinatura(), false);
}

// The signature comes from the caller here, whereas Criar derives it from the data. Only its
// length of 64 is checked.
TDadosVenda TArmazenamentoVendaMemoria::CriarIntegrada(const TDadosVenda& dados, const QString& assinatura) {
    if (dados.Vinculos.Integracao.isEmpty() || dados.Itens.isEmpty() || assinatura.size() != 64)
        throw EVenda(QStringLiteral("Abertura integrada incompleta"));
    return CriarComAssinatura(dados, assinatura, true);
}

// Passing the request on to AplicarComando is what allows a concluded sale to reopen, since its
// IDVenda then equals the sale's ID. The minimum reason length ignores outer spaces, but the limit
// of 300 counts them.
TDadosVenda TArmazenamentoVendaMemoria::ReabrirAntesEnvio(const TPedidoReaberturaVenda& pedido) {
    if (pedido.Operador <= 0 || pedido.Motivo.trimmed().size() < 3 || pedido.Motivo.size() > 300)
        throw EVenda(QStringLiteral("Informe responsavel e motivo da reabertura"));
    // No fiscal queue here: the fiscal side of the reopening has nothing to check.
    return AplicarComando(pedido.IDVenda, pedido.Chave, pedido, pedido.Assinatura(), [pedido](TVenda& v) {
        pedido.ValidarOrigem(v.Dados().Vinculos.Integracao);
        v.ReabrirAntesEnvio(pedido.EditarItens);
        if (pedido.EncerrarREST) v.EncerrarREST(pedido.Operador, pedido.Motivo, QDateTime::currentDateTime());
    });
}

TDadosVenda TArmazenamentoVendaMemoria::Carregar(const QString& id) { return CarregarConferida(id); }

// Filters on the header columns, so only matching snapshots are parsed. One divergent snapshot
// among them fails the whole list.
QList<TDadosVenda> TArmazenamentoVendaMemoria::EmAndamento(int terminal) {
    if (terminal <= 0) throw EVenda(QStringLiteral("Terminal invalido"));
    QList<TDadosVenda> vendas;
    for (auto it = FVendas.constBegin(); it != FVendas.constEnd(); ++it)
        if (it->Terminal == terminal && (it->Estado == u"EDICAO" || it->Estado == u"PAGAMENTO"))
            vendas.append(CarregarConferida(it.key()));
    // The map iterates by ID; sorting puts the oldest sale first, and the ID settles equal
    // creation times.
    std::sort(vendas.begin(), vendas.end(), [](const TDadosVenda& a, const TDadosVenda& b) {
        if (a.CriadaEm != b.CriadaEm) return a.CriadaEm < b.CriadaEm;
        return a.ID < b.ID;
    });
    return vendas;
}

// The default request does not name the sale, so this route cannot reopen a concluded one.
TDadosVenda TArmazenamentoVendaMemoria::Alterar(const QString& id, const QString& chaveComando,
                                                const QString& assinatura, const TAlteracaoVenda& acao) {
    return AplicarComando(id, chaveComando, {}, assinatura, acao);
}

TDadosVenda TArmazenamentoVendaMemoria::AplicarComando(const QString& id, const QString& chave,
                                                       const TPedidoReaberturaVenda& pedido,
                                                       const QString& assinatura, const TAlteracaoVenda& acao) {
    if (chave.trimmed().isEmpty() || chave.size() > 64 || assinatura.size() != 64 || !acao)
        throw EArgumentException(QStringLiteral("Identificacao do comando invalida"));
    if (!FVendas.contains(id)) throw EVenda(QStringLiteral("Venda nao encontrada"));
    const TDadosVenda atual = CarregarConferida(id);

    // Checked before the action runs, so a repeated command is not applied twice. The answer is
    // the current sale: if key A made revision 1 and key B revision 2, repeating A returns
    // revision 2.
    const auto journal = FComandos.constFind(chave);
    if (journal != FComandos.constEnd()) {
        if (journal->Venda == id && journal->Assinatura == assinatura) return atual;
        throw EConflitoVenda(QStringLiteral("Chave de comando reutilizada com outro conteudo"));
    }

    // The action changes a copy. If it or a check below throws, neither map has changed and the
    // key remains unused.
    TVenda venda(atual);
    acao(venda);
    TDadosVenda novo = venda.Dados();

    // A cancellation link may be set once; after that it can be neither replaced nor cleared.
    if (!atual.IDCancelamentoFiscal.isEmpty() && novo.IDCancelamentoFiscal != atual.IDCancelamentoFiscal)
        throw EConflitoVenda(QStringLiteral("Vinculo de cancelamento fiscal e imutavel"));
    if (!atual.IDCancelamentoNaoFiscal.isEmpty() && novo.IDCancelamentoNaoFiscal != atual.IDCancelamentoNaoFiscal)
        throw EConflitoVenda(QStringLiteral("Vinculo de cancelamento nao fiscal e imutavel"));
    const bool reaberta = novo.Estado == TEstadoVenda::evEmEdicao || novo.Estado == TEstadoVenda::evEmPagamento;
    // Changes that keep a concluded sale out of editing and payment, such as a cancellation, pass
    // without a reopening request.
    if (atual.Estado == TEstadoVenda::evConcluida && (reaberta || pedido.EncerrarREST) && pedido.IDVenda != id)
        throw EConflitoVenda(QStringLiteral("Reabertura exige coordenacao fiscal explicita"));

    // Counted from the loaded revision, whatever the action left in the field. The header's
    // Terminal and Operador are not rewritten, so an action must leave both alone for the
    // read-back to match.
    novo.Revisao = atual.Revisao + 1;
    TLinha& linha = FVendas[id];
    linha.Snapshot = VendaParaJSON(novo);
    linha.Revisao = novo.Revisao;
    linha.Estado = NomeEstadoVenda(novo.Estado);
    FComandos.insert(chave, {id, assinatura, novo.Revisao});
    Confirmar();
    return CarregarConferida(id);
}

} // namespace Kestro::PDV::Vendas::Teste
