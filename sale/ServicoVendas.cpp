/*
 * Turns sale commands into signed changes for the storage. A typical method checks its arguments,
 * builds a signature from them and passes both, with a closure, to Alterar; the storage supplies
 * the sale that the closure edits and returns the resulting data. Whatever depends on the stored
 * sale, such as its revision, its state or a payment's earlier values, is compared inside the
 * closure, against the very sale being changed. Openings build their sale here first and go to the
 * storage's creation methods instead. The service itself holds only the storage and a clock.
 */
#include "sale/ServicoVendas.h"

#include "foundation/core/Excecao.h"
#include "foundation/core/RelogioPrograma.h"
#include "sale/AssinaturasVenda.h"
#include "sale/DataHora.h"
#include "sale/JsonCompacto.h"
#include "sale/Valores.h"
#include "sale/Venda.h"

namespace Kestro::PDV::Vendas {

namespace {

using E = TEstadoPagamento;

// The pointer leads into the list of the given sale and is null when the ID is not found. It must
// not be relied on after that list changes, so callers copy what they still need before they
// update the payment.
const TPagamentoVenda* AcharPagamento(const TDadosVenda& d, const QString& id) {
    for (const auto& p : d.Pagamentos)
        if (p.ID == id) return &p;
    return nullptr;
}

// Adds the items as an origin brings them: a cancelled one is added and then
// cancelled, so that it stays in the sale's history.
void AdicionarItensDeOrigem(TVenda& venda, const QList<TItemVenda>& itens) {
    for (const auto& item : itens) {
        // A service item stops the whole import, even when items before it were already added to
        // the sale in memory.
        if (AliquotaDeServico(item.AliquotaTipo))
            throw EVenda(QStringLiteral("Importacao NFC-e nao admite item de servico"));
        if (!item.Cancelado) {
            venda.AdicionarItem(item);
            continue;
        }
        TItemVenda ativo = item;
        ativo.Cancelado = false;
        venda.AdicionarItem(ativo);
        venda.CancelarItem(ativo.ID);
    }
}

// Writes the JSON that documents a payment given back by hand. Amounts are stored as text in the
// same form the signatures use. The order of the keys follows the order of the calls.
QString EvidenciaDesfazimento(const TDadosVenda& d, const TPagamentoVenda& antes, int32_t operador,
                              Currency trocoEntregue, const QString& comprovante, const QDateTime& agora) {
    // A sale with a non-fiscal cancellation request gets another origin text and one extra key
    // that names the request.
    const bool naoFiscal = !d.IDCancelamentoNaoFiscal.isEmpty();
    TEscritorJson e;
    e.IniciarObjeto();
    e.Chave(u"origem");
    e.Texto(naoFiscal ? u"DEVOLUCAO_MANUAL_NAO_FISCAL" : u"DESFAZIMENTO_MANUAL_ANTES_ENVIO");
    e.Chave(u"versao");
    e.Numero(1);
    if (naoFiscal) {
        e.Chave(u"cancelamento_nao_fiscal");
        e.Texto(d.IDCancelamentoNaoFiscal);
    }
    e.Chave(u"venda");
    e.Texto(d.ID);
    e.Chave(u"pagamento");
    e.Texto(antes.ID);
    e.Chave(u"operador");
    e.Numero(operador);
    e.Chave(u"valor_original");
    e.Texto(ValorParaAssinatura(antes.Valor));
    e.Chave(u"troco_entregue_declarado");
    e.Texto(ValorParaAssinatura(trocoEntregue));
    e.Chave(u"valor_devolvido");
    // Change already handed out is not returned again: a payment of 50.00 with 12.50 of change
    // gives 37.50. The caller has checked that the change does not exceed the payment.
    e.Texto(ValorParaAssinatura(antes.Valor - trocoEntregue));
    e.Chave(u"comprovante");
    e.Texto(comprovante.trimmed());
    e.Chave(u"aprovacao_original");
    // This text is passed on as the payment's new recovery data, so the approval data held until
    // now are copied into it.
    e.Texto(antes.DadosRecuperacao);
    e.Chave(u"externo_original");
    e.Texto(antes.IdentificacaoExterna);
    e.Chave(u"registrado_em_ms");
    e.Numero(DataHoraParaMs(agora));
    e.FimObjeto();
    return e.Resultado();
}

} // namespace

TServicoVendas::TServicoVendas(std::shared_ptr<IArmazenamentoVenda> armazenamento, TRelogioVenda relogio)
    : FArmazenamento(std::move(armazenamento)), FAgora(std::move(relogio)) {
    // Tests the member because the parameter has already been moved from. The storage is required,
    // while an empty clock falls back to the program's own.
    if (!FArmazenamento) throw EArgumentNilException(QStringLiteral("Armazenamento"));
    if (!FAgora) FAgora = [] { return Kestro::Relogio::Agora(); };
}

// Common passage of the commands to the storage: comando is the key of the command and assinatura
// stands for its content. The closures passed here capture their arguments by value, so they do
// not depend on the caller's variables.
TDadosVenda TServicoVendas::Alterar(const QString& id, const QString& comando, const QString& assinatura,
                                    const TAlteracaoVenda& acao) {
    return FArmazenamento->Alterar(id, comando, assinatura, acao);
}

TDadosVenda TServicoVendas::Recuperar(const QString& id) const { return FArmazenamento->Carregar(id); }

QList<TDadosVenda> TServicoVendas::EmAndamento(int terminal) const {
    if (terminal <= 0) throw EVenda(QStringLiteral("Terminal invalido"));
    return FArmazenamento->EmAndamento(terminal);
}

bool TServicoVendas::RetomarTerminal(int terminal, TDadosVenda& dados) const {
    const QList<TDadosVenda> vendas = EmAndamento(terminal);
    // Cleared before the outcome is known, so both a false result and the conflict below leave no
    // data of an earlier sale behind. An invalid terminal raises before this point and leaves
    // dados as it was.
    dados = {};
    if (vendas.isEmpty()) return false;
    // With two or more sales open the choice is left to the operator; none is picked silently.
    if (vendas.size() > 1)
        throw EConflitoVenda(
            QStringLiteral("Mais de uma venda em andamento no terminal; selecionar a venda para retomar"));
    dados = vendas.first();
    return true;
}

TDadosVenda TServicoVendas::Abrir(const QString& id, const QString& chave, int32_t terminal, int32_t operador,
                                  int32_t regimeTributario) {
    // Short form for an opening without consumer, links or additional information, which keep
    // their default values.
    TPedidoAberturaVenda p;
    p.ID = id;
    p.Chave = chave;
    p.Terminal = terminal;
    p.Operador = operador;
    p.RegimeTributario = regimeTributario;
    return Abrir(p);
}

namespace {

// Builds the new sale in memory, in editing and stamped with the given time. Consumer and links go
// through the sale's own methods instead of being written into the data, so those methods see them
// on opening just as they do on a later change.
TVenda CriarVendaDoPedido(const TPedidoAberturaVenda& p, const QDateTime& agora) {
    TDadosVenda d;
    d.ID = p.ID;
    d.ChaveAbertura = p.Chave;
    d.InformacoesAdicionais = p.InformacoesAdicionais;
    d.Terminal = p.Terminal;
    d.Operador = p.Operador;
    d.RegimeTributario = p.RegimeTributario;
    d.Estado = TEstadoVenda::evEmEdicao;
    d.CriadaEm = agora;
    TVenda venda(d);
    venda.IdentificarConsumidor(p.Consumidor);
    venda.DefinirVinculos(p.Vinculos);
    return venda;
}

} // namespace

TDadosVenda TServicoVendas::Abrir(const TPedidoAberturaVenda& pedido) {
    // No signature is passed along: the sale's data keep the fields of the request, and
    // TPedidoAberturaVenda::DaVenda can rebuild it from them.
    return FArmazenamento->Criar(CriarVendaDoPedido(pedido, FAgora()).Dados());
}

TDadosVenda TServicoVendas::AbrirIntegrada(const TPedidoAberturaVenda& pedido, const QList<TItemVenda>& itens,
                                           Currency desconto, Currency acrescimo) {
    if (pedido.Vinculos.Integracao.isEmpty() || itens.isEmpty())
        throw EVenda(QStringLiteral("Abertura integrada exige pedido externo e itens"));
    // The whole sale, with items and adjustment, is built in memory before the storage is called,
    // so a refused item leaves nothing created.
    TVenda venda = CriarVendaDoPedido(pedido, FAgora());
    AdicionarItensDeOrigem(venda, itens);
    venda.DefinirAjusteGlobal(desconto, acrescimo);
    // Items and adjustment belong to this signature because they are part of the opening itself;
    // the same request with another item list signs differently.
    return FArmazenamento->CriarIntegrada(venda.Dados(), AssinaturaAbrirIntegrada(pedido, itens, desconto, acrescimo));
}

TDadosVenda TServicoVendas::AdicionarItem(const QString& id, const QString& comando, const TItemVenda& item) {
    return Alterar(id, comando, AssinaturaItem(item), [item](TVenda& v) { v.AdicionarItem(item); });
}

TDadosVenda TServicoVendas::CancelarItem(const QString& id, const QString& comando, const QString& item) {
    return Alterar(id, comando, AssinaturaCancelarItem(item), [item](TVenda& v) { v.CancelarItem(item); });
}

TDadosVenda TServicoVendas::CancelarItemSelecionado(const QString& id, int numero, int32_t produto) {
    // The number and product chosen on screen are resolved to an item ID first, and the change
    // then works by that ID. The command key is derived from it too, so cancelling the same item
    // again carries the same key.
    const TItemVenda item = Recuperar(id).ResolverItem(numero, produto);
    return CancelarItem(id, ChaveCancelarItem(item.ID), item.ID);
}

TDadosVenda TServicoVendas::DefinirAjusteItem(const QString& id, const QString& comando, const QString& item,
                                              int32_t revisaoEsperada, Currency desconto, Currency acrescimo) {
    if (revisaoEsperada < 0) throw EArgumentException(QStringLiteral("Revisao esperada invalida"));
    return Alterar(id, comando, AssinaturaAjustarItem(item, revisaoEsperada, desconto, acrescimo), [=](TVenda& v) {
        // The adjustment applies only to the revision the caller saw. If the screen showed
        // revision 7 and another command has since made it 8, the change is refused and the
        // selection has to be refreshed.
        if (v.Dados().Revisao != revisaoEsperada)
            throw EConflitoVenda(QStringLiteral("Venda alterada; atualize a selecao antes de ajustar o item"));
        v.DefinirAjusteItem(item, desconto, acrescimo);
    });
}

TDadosVenda TServicoVendas::DefinirAjusteGlobal(const QString& id, const QString& comando, Currency desconto,
                                                Currency acrescimo) {
    return Alterar(id, comando, AssinaturaAjusteGlobal(desconto, acrescimo),
                   [=](TVenda& v) { v.DefinirAjusteGlobal(desconto, acrescimo); });
}

TDadosVenda TServicoVendas::IdentificarConsumidor(const QString& id, const QString& comando,
                                                  const TConsumidorVenda& dados, int32_t revisaoEsperada) {
    // Here -1 means that any revision is accepted; 0 and above demand that exact revision, and
    // anything below -1 is refused.
    if (revisaoEsperada < -1) throw EConflitoVenda(QStringLiteral("Revisao esperada invalida"));
    return Alterar(id, comando, AssinaturaIdentificarConsumidor(dados, revisaoEsperada), [=](TVenda& v) {
        if (revisaoEsperada >= 0 && v.Dados().Revisao != revisaoEsperada)
            throw EConflitoVenda(QStringLiteral("Venda alterada; atualize o consumidor"));
        v.IdentificarConsumidor(dados);
    });
}

TDadosVenda TServicoVendas::DefinirVinculos(const QString& id, const QString& comando, const TVinculosVenda& vinculos) {
    return Alterar(id, comando, AssinaturaVinculos(vinculos), [vinculos](TVenda& v) { v.DefinirVinculos(vinculos); });
}

// Shared body of both imports. The flag ajuste marks the integrated one: it demands the same
// external order as the open sale and applies the global adjustment.
TDadosVenda TServicoVendas::ImportarOrigemInterna(const QString& id, const QString& comando, int32_t revisaoEsperada,
                                                  const TVinculosVenda& vinculos, const TConsumidorVenda& consumidor,
                                                  const QList<TItemVenda>& itens, bool ajuste, Currency desconto,
                                                  Currency acrescimo) {
    vinculos.Validar();
    // One source is enough: a DAV, a pre-sale, an additional DAV or an external order.
    const bool temOrigem = vinculos.DAV != 0 || vinculos.PreVenda != 0 || !vinculos.DAVsAdicionais.isEmpty() ||
                           !vinculos.Integracao.isEmpty();
    if (revisaoEsperada < 0 || itens.isEmpty() || !temOrigem)
        throw EArgumentException(QStringLiteral("Importacao exige revisao, origem e itens"));
    const QString assinatura =
        AssinaturaImportacao(revisaoEsperada, vinculos, consumidor, itens, ajuste, desconto, acrescimo);
    return Alterar(id, comando, assinatura, [=](TVenda& v) {
        // A reference to the sale's own data, not a copy. The comparisons below therefore all come
        // before the first change, which would alter what it shows.
        const TDadosVenda& atual = v.Dados();
        if (atual.Revisao != revisaoEsperada)
            throw EConflitoVenda(QStringLiteral("Venda alterada durante preparo da importacao"));
        if (ajuste && atual.Vinculos.Integracao != vinculos.Integracao)
            throw EConflitoVenda(QStringLiteral("Pedido externo diverge da venda aberta"));
        const QList<int32_t> pedidos = vinculos.TodosDAVs();
        // An import may add DAVs but not drop any: with 10 and 11 already linked, a list of 10, 11
        // and 12 passes and one of 10 and 12 is refused.
        for (int32_t dav : atual.Vinculos.TodosDAVs())
            if (!pedidos.contains(dav)) throw EVenda(QStringLiteral("Importacao nao pode retirar DAV ja vinculado"));
        // A sale without a pre-sale may receive one; once set, only the same number is accepted.
        if (atual.Vinculos.PreVenda != 0 && atual.Vinculos.PreVenda != vinculos.PreVenda)
            throw EVenda(QStringLiteral("Importacao nao pode substituir pre-venda ja vinculada"));
        v.DefinirVinculos(vinculos);
        v.IdentificarConsumidor(consumidor);
        AdicionarItensDeOrigem(v, itens);
        if (ajuste) v.DefinirAjusteGlobal(desconto, acrescimo);
    });
}

TDadosVenda TServicoVendas::ImportarOrigem(const QString& id, const QString& comando, int32_t revisaoEsperada,
                                           const TVinculosVenda& vinculos, const TConsumidorVenda& consumidor,
                                           const QList<TItemVenda>& itens) {
    // With the flag false the global adjustment of the sale is left as it is; the two zero amounts
    // only enter the signature.
    return ImportarOrigemInterna(id, comando, revisaoEsperada, vinculos, consumidor, itens, false, {}, {});
}

TDadosVenda TServicoVendas::ImportarVendaIntegrada(const QString& id, const QString& comando, int32_t revisaoEsperada,
                                                   const TVinculosVenda& vinculos, const TConsumidorVenda& consumidor,
                                                   const QList<TItemVenda>& itens, Currency desconto,
                                                   Currency acrescimo) {
    if (vinculos.Integracao.isEmpty()) throw EVenda(QStringLiteral("Importacao integrada exige pedido externo"));
    return ImportarOrigemInterna(id, comando, revisaoEsperada, vinculos, consumidor, itens, true, desconto,
                                 acrescimo);
}

// Accepts a sale in editing, which it moves into payment, and a sale already in payment, for which
// the request comes from the payment screen again. Any other state is refused.
TDadosVenda TServicoVendas::PrepararPagamentos(const TPedidoPreparacaoPagamentos& pedido) {
    if (pedido.RevisaoEsperada < 0) throw EArgumentException(QStringLiteral("Revisao esperada invalida"));
    return Alterar(pedido.ID, pedido.Chave, AssinaturaPrepararPagamentos(pedido), [pedido](TVenda& v) {
        const TDadosVenda& atual = v.Dados();
        if (atual.Revisao != pedido.RevisaoEsperada)
            throw EConflitoVenda(QStringLiteral("Venda alterada; atualize os pagamentos"));
        // Adjustment and consumer are set before the payments start, since the adjustment may no
        // longer differ once the sale is in payment.
        if (atual.Estado == TEstadoVenda::evEmEdicao) {
            v.DefinirAjusteGlobal(pedido.Desconto, pedido.Acrescimo);
            v.IdentificarConsumidor(pedido.Consumidor);
            v.IniciarPagamentos();
            return;
        }
        // From the payment screen again: only the consumer may change.
        if (atual.Estado != TEstadoVenda::evEmPagamento || atual.DescontoGlobal != pedido.Desconto ||
            atual.AcrescimoGlobal != pedido.Acrescimo)
            throw EVenda(QStringLiteral("Volte aos itens antes de alterar o ajuste da venda"));
        // Reached only with both adjustments unchanged: a discount of 5.00 sent again as 5.00 gets
        // here, while 6.00 is refused above.
        v.IdentificarConsumidor(pedido.Consumidor);
    });
}

TDadosVenda TServicoVendas::RegistrarPagamentosREST(const TPedidoPreparacaoPagamentos& pedido,
                                                    const QList<TPagamentoVenda>& pagamentos) {
    return Alterar(pedido.ID, pedido.Chave, AssinaturaPrepararPagamentos(pedido), [pedido, pagamentos](TVenda& v) {
        const TDadosVenda& atual = v.Dados();
        // Stricter than PrepararPagamentos: the sale must come from an integration and still be in
        // editing, so payments are not registered a second time on a sale that has moved on.
        if (atual.Vinculos.Integracao.isEmpty() || atual.Revisao != pedido.RevisaoEsperada ||
            atual.Estado != TEstadoVenda::evEmEdicao)
            throw EConflitoVenda(QStringLiteral("Venda alterada antes do registro dos pagamentos REST"));
        v.IniciarPagamentos();
        // These payments arrive already settled, yet each one passes through creation and
        // processing before it is approved, as one taken at the checkout does. All of it happens
        // within a single command.
        for (const auto& p : pagamentos) {
            v.CriarPagamento(p);
            v.IniciarProcessamentoPagamento(p.ID);
            v.AtualizarPagamento(p.ID, E::epAprovado, p.IdentificacaoExterna, p.DadosRecuperacao);
        }
        // Runs last, so that it judges the sale with the complete set of payments; if it raises,
        // the error leaves the closure.
        v.ValidarConclusao();
    });
}

TDadosVenda TServicoVendas::IniciarPagamentos(const QString& id, const QString& comando) {
    return Alterar(id, comando, AssinaturaIniciarPagamentos(), [](TVenda& v) { v.IniciarPagamentos(); });
}

TDadosVenda TServicoVendas::RetornarEdicao(const QString& id, const QString& comando) {
    return Alterar(id, comando, AssinaturaRetornarEdicao(), [](TVenda& v) { v.RetornarEdicao(); });
}

TDadosVenda TServicoVendas::CriarPagamento(const QString& id, const QString& comando, const TPagamentoVenda& pagamento) {
    // Checked before the signature is built, so an invalid intermediary never reaches the storage.
    pagamento.Intermediador.Validar();
    return Alterar(id, comando, AssinaturaCriarPagamento(pagamento),
                   [pagamento](TVenda& v) { v.CriarPagamento(pagamento); });
}

TDadosVenda TServicoVendas::IniciarProcessamentoPagamento(const QString& id, const QString& comando,
                                                          const QString& pagamento) {
    return Alterar(id, comando, AssinaturaIniciarProcessamentoPagamento(pagamento),
                   [pagamento](TVenda& v) { v.IniciarProcessamentoPagamento(pagamento); });
}

// Applies the given state without comparing it to what the caller saw earlier. For a result that
// was looked up while the payment could change, ConciliarPagamento makes that comparison.
TDadosVenda TServicoVendas::AtualizarPagamento(const QString& id, const QString& comando, const QString& pagamento,
                                               TEstadoPagamento estado, const QString& externo,
                                               const QString& recuperacao) {
    return Alterar(id, comando, AssinaturaAtualizarPagamento(pagamento, estado, externo, recuperacao),
                   [=](TVenda& v) { v.AtualizarPagamento(pagamento, estado, externo, recuperacao); });
}

// Records the outcome of a lookup for an unsettled payment. The parameter antes is the payment as
// it was before the lookup, and it serves both as part of the signature and as the expected
// current content.
TDadosVenda TServicoVendas::ConciliarPagamento(const QString& id, const QString& comando, const TPagamentoVenda& antes,
                                               TEstadoPagamento estado, const QString& externo,
                                               const QString& recuperacao) {
    // A lookup may end in one of four states; it cannot put the payment back to created or
    // processing.
    const bool alvoValido = estado == E::epResultadoDesconhecido || estado == E::epAprovado ||
                            estado == E::epRecusado || estado == E::epCancelado;
    if (!PagamentoPendenteConciliacao(antes.Estado) || !alvoValido)
        throw EArgumentException(QStringLiteral("Estado de conciliacao invalido"));
    return Alterar(id, comando, AssinaturaConciliarPagamento(antes, estado, externo, recuperacao), [=](TVenda& v) {
        const TPagamentoVenda* atual = AcharPagamento(v.Dados(), antes.ID);
        if (!atual) throw EVenda(QStringLiteral("Pagamento nao encontrado para conciliacao"));
        // If another command changed the payment during the lookup, the answer refers to an
        // outdated situation and is dropped with a conflict.
        if (atual->Estado != antes.Estado || atual->IdentificacaoExterna != antes.IdentificacaoExterna ||
            atual->DadosRecuperacao != antes.DadosRecuperacao)
            throw EConflitoVenda(QStringLiteral("Resultado do pagamento mudou durante a consulta"));
        TEstadoPagamento alvo = estado;
        // A reversal in progress can only end cancelled.
        if (atual->Estado == E::epCancelamentoPendente && alvo != E::epCancelado) alvo = E::epCancelamentoPendente;
        // A payment in processing is not cancelled in one step: it is first marked as unknown and
        // then cancelled below, two updates within the same command.
        if (atual->Estado == E::epEmProcessamento && alvo == E::epCancelado)
            v.AtualizarPagamento(antes.ID, E::epResultadoDesconhecido, externo, recuperacao);
        v.AtualizarPagamento(antes.ID, alvo, externo, recuperacao);
    });
}

// Marks an approved payment as having its cancellation pending and stores new recovery data with
// it. The external ID is kept.
TDadosVenda TServicoVendas::SolicitarCancelamentoPagamento(const QString& id, const QString& comando,
                                                           const TPagamentoVenda& antes, const QString& recuperacao) {
    if (antes.Estado != E::epAprovado || recuperacao.isEmpty())
        throw EVenda(QStringLiteral("Cancelamento exige recebimento aprovado"));
    return Alterar(id, comando, AssinaturaSolicitarCancelamentoPagamento(antes, recuperacao), [=](TVenda& v) {
        const TPagamentoVenda* atual = AcharPagamento(v.Dados(), antes.ID);
        if (!atual) throw EVenda(QStringLiteral("Recebimento nao encontrado"));
        if (atual->Estado != E::epAprovado || atual->DadosRecuperacao != antes.DadosRecuperacao ||
            atual->IdentificacaoExterna != antes.IdentificacaoExterna)
            throw EConflitoVenda(QStringLiteral("Recebimento mudou antes da solicitacao de cancelamento"));
        // Copied because atual points into the data that the next call changes.
        const QString externo = atual->IdentificacaoExterna;
        v.AtualizarPagamento(antes.ID, E::epCancelamentoPendente, externo, recuperacao);
    });
}

TDadosVenda TServicoVendas::EncerrarCancelamentoPagamento(const QString& id, const QString& comando,
                                                          const TPagamentoVenda& antes, const QString& recuperacao) {
    return Alterar(id, comando, AssinaturaEncerrarCancelamentoPagamento(antes, recuperacao), [=](TVenda& v) {
        const TPagamentoVenda* atual = AcharPagamento(v.Dados(), antes.ID);
        if (!atual) throw EVenda(QStringLiteral("Recebimento nao encontrado"));
        // No particular state is demanded here, only that the payment is still as the caller saw
        // it. Whether the cancellation may be closed is left to the sale's own method.
        if (atual->Estado != antes.Estado || atual->DadosRecuperacao != antes.DadosRecuperacao ||
            atual->IdentificacaoExterna != antes.IdentificacaoExterna)
            throw EConflitoVenda(QStringLiteral("Recebimento mudou antes do encerramento do cancelamento"));
        v.EncerrarCancelamentoPagamento(antes.ID, recuperacao);
    });
}

TDadosVenda TServicoVendas::RevalidarPagamentoCriado(const QString& id, const QString& comando,
                                                     const TPagamentoVenda& antes, const QString& recuperacao) {
    // Only a payment that was never sent out qualifies: still created and without an external ID.
    // New recovery data are mandatory, as they are the one thing this command replaces.
    if (antes.Estado != E::epCriado || !antes.IdentificacaoExterna.isEmpty() || recuperacao.isEmpty())
        throw EVenda(QStringLiteral("Revalidacao exige pagamento sem processamento iniciado"));
    return Alterar(id, comando, AssinaturaRevalidarPagamentoCriado(antes, recuperacao), [=](TVenda& v) {
        const TPagamentoVenda* atual = AcharPagamento(v.Dados(), antes.ID);
        if (!atual) throw EVenda(QStringLiteral("Pagamento nao encontrado para revalidacao"));
        // Key, payment form, means and value are compared as well, so the new recovery data cannot
        // end up on a payment that now stands for something else.
        if (atual->Estado != E::epCriado || !atual->IdentificacaoExterna.isEmpty() ||
            atual->DadosRecuperacao != antes.DadosRecuperacao || atual->ChaveComando != antes.ChaveComando ||
            atual->IDFinalizadora != antes.IDFinalizadora || atual->Meio != antes.Meio || atual->Valor != antes.Valor)
            throw EConflitoVenda(QStringLiteral("Pagamento mudou antes da revalidacao"));
        // State and empty external ID stay as they were; only the recovery data differ.
        v.AtualizarPagamento(antes.ID, E::epCriado, QString(), recuperacao);
    });
}

// Records that a payment not made through SiTef was given back by hand. Conditions on the
// arguments are checked at once, those on the sale inside the closure.
TDadosVenda TServicoVendas::DesfazerManualAntesEnvio(const QString& id, const QString& comando,
                                                     const TPagamentoVenda& antes, int32_t operador,
                                                     Currency trocoEntregue, const QString& comprovante) {
    ValidarValorMonetario(trocoEntregue);
    // The proof needs 3 characters after trimming, so "  ab  " is refused, while the limit of 255
    // counts the blanks too. Change above zero is accepted only for cash and never beyond the
    // payment's value.
    const bool valido = operador > 0 && comprovante.trimmed().size() >= 3 && comprovante.size() <= 255 &&
                        antes.Meio != TMeioPagamentoVenda::mpSiTef && antes.Estado == E::epAprovado &&
                        trocoEntregue <= antes.Valor &&
                        (trocoEntregue.IsZero() || antes.Meio == TMeioPagamentoVenda::mpDinheiro);
    if (!valido)
        throw EVenda(QStringLiteral("Confira pagamento manual, troco entregue e comprovacao da devolucao"));
    const QString assinatura = AssinaturaDesfazerManualAntesEnvio(antes, operador, trocoEntregue, comprovante);
    return Alterar(id, comando, assinatura, [=, this](TVenda& v) {
        const TDadosVenda& d = v.Dados();
        // A concluded sale qualifies only when it is non-fiscal and its cancellation has already
        // been requested.
        const bool pedidoNaoFiscal = d.Estado == TEstadoVenda::evConcluida &&
                                     d.Finalidade == TFinalidadeVenda::fvNaoFiscal &&
                                     !d.IDCancelamentoNaoFiscal.isEmpty();
        // Payments by other means are refused on an open sale; they need that non-fiscal
        // cancellation request.
        if (antes.Meio == TMeioPagamentoVenda::mpOutros && !pedidoNaoFiscal)
            throw EVenda(QStringLiteral("Devolucao deste meio exige cancelamento nao fiscal"));
        const bool aberta = d.Estado == TEstadoVenda::evEmEdicao || d.Estado == TEstadoVenda::evEmPagamento;
        // A linked fiscal cancellation blocks the return by hand in either case.
        if (!(aberta || pedidoNaoFiscal) || !d.IDCancelamentoFiscal.isEmpty())
            throw EVenda(QStringLiteral("Desfazimento exige venda aberta ou pedido de cancelamento nao fiscal"));
        const TPagamentoVenda* atual = AcharPagamento(d, antes.ID);
        if (!atual || atual->Estado != E::epAprovado || atual->Valor != antes.Valor || atual->Meio != antes.Meio ||
            atual->IDFinalizadora != antes.IDFinalizadora || atual->ChaveComando != antes.ChaveComando ||
            atual->DadosRecuperacao != antes.DadosRecuperacao ||
            atual->IdentificacaoExterna != antes.IdentificacaoExterna)
            throw EConflitoVenda(QStringLiteral("Pagamento mudou antes de registrar devolucao"));
        // Must be built before the updates, because it reads the sale as it stands. The clock is
        // read inside the closure, so the time recorded is that of the actual change.
        const QString evidencia = EvidenciaDesfazimento(d, antes, operador, trocoEntregue, comprovante, FAgora());
        const QString externo = atual->IdentificacaoExterna;
        // The payment passes through the pending state on its way to cancelled, with the same
        // evidence in both updates, so no pending payment is left between two commands.
        v.AtualizarPagamento(antes.ID, E::epCancelamentoPendente, externo, evidencia);
        v.AtualizarPagamento(antes.ID, E::epCancelado, externo, evidencia);
    });
}

TDadosVenda TServicoVendas::VincularCancelamentoFiscal(const QString& id, const QString& comando,
                                                       const QString& pedidoFiscal) {
    return Alterar(id, comando, AssinaturaVincularCancelamentoFiscal(pedidoFiscal),
                   [pedidoFiscal](TVenda& v) { v.VincularCancelamentoFiscal(pedidoFiscal); });
}

TDadosVenda TServicoVendas::SolicitarCancelamentoNaoFiscal(const QString& id, const QString& comando,
                                                           const QString& pedido, int32_t operador,
                                                           const QString& motivo) {
    return Alterar(id, comando, AssinaturaSolicitarCancelamentoNaoFiscal(pedido, operador, motivo),
                   [=](TVenda& v) { v.SolicitarCancelamentoNaoFiscal(pedido, operador, motivo); });
}

TDadosVenda TServicoVendas::Concluir(const QString& id, const QString& comando, bool emissaoRetaguarda) {
    // The flag is signed too, so concluding with and without back-office issue are different
    // commands.
    return Alterar(id, comando, AssinaturaConcluir(emissaoRetaguarda),
                   [emissaoRetaguarda](TVenda& v) { v.Concluir(emissaoRetaguarda); });
}

TDadosVenda TServicoVendas::ConcluirNaoFiscal(const QString& id, const QString& comando) {
    return Alterar(id, comando, AssinaturaConcluirNaoFiscal(), [](TVenda& v) { v.ConcluirNaoFiscal(); });
}

TDadosVenda TServicoVendas::Cancelar(const QString& id, const QString& comando, int32_t operador,
                                     const QString& motivo) {
    const QDateTime agora = FAgora();  // read now, not on a replay
    // The time is not part of the signature: the same cancellation sent again a minute later still
    // signs the same.
    return Alterar(id, comando, AssinaturaCancelarVenda(operador, motivo),
                   [=](TVenda& v) { v.Cancelar(operador, motivo, agora); });
}

TDadosVenda TServicoVendas::ReabrirAntesEnvio(const TPedidoReaberturaVenda& pedido) {
    // The request goes over whole, without a closure, because a reopening depends on more than the
    // sale's own data.
    return FArmazenamento->ReabrirAntesEnvio(pedido);
}

// Closes a REST sale along one of three ways, chosen by its current state. The states are tested
// in turn and the last way takes every sale that is neither cancelled nor concluded.
TDadosVenda TServicoVendas::EncerrarREST(const TPedidoReaberturaVenda& pedido) {
    const TDadosVenda atual = Recuperar(pedido.IDVenda);
    // Already cancelled counts as done, so a repeated closing returns the sale without another
    // command.
    if (atual.Estado == TEstadoVenda::evCancelada) return atual;
    // A concluded sale takes the storage's reopening path, the same one ReabrirAntesEnvio uses,
    // with the request passed on unchanged.
    if (atual.Estado == TEstadoVenda::evConcluida) return FArmazenamento->ReabrirAntesEnvio(pedido);
    return Alterar(pedido.IDVenda, pedido.Chave, pedido.Assinatura(),
                   [pedido, this](TVenda& v) { v.EncerrarREST(pedido.Operador, pedido.Motivo, FAgora()); });
}

} // namespace Kestro::PDV::Vendas
