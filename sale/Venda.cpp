/*
 * Holds one sale and enforces its life cycle: items change in editing, payments are taken in the
 * payment state, and the sale ends concluded or cancelled. The helpers work on a plain
 * TDadosVenda. Methods with several steps run them on a copy and replace FDados only at the end,
 * so an exception leaves the sale as it was. Totals, paid amount and change are computed from
 * items and payments on each call, not stored. A concluded sale can be cancelled only after a
 * cancellation request has been linked to it.
 */
#include "sale/Venda.h"

#include "foundation/core/Identificador.h"
#include "sale/DataHora.h"

namespace Kestro::PDV::Vendas {

namespace {

using E = TEstadoPagamento;

[[noreturn]] void Recusar(const char16_t* mensagem) { throw EVenda(QString::fromUtf16(mensagem)); }

// Cancelled items stay in the list but add nothing, so item positions remain valid for the
// apportionment.
Currency TotalDe(const TDadosVenda& d) {
    Currency total;
    for (const auto& item : d.Itens)
        if (!item.Cancelado) total += item.Total();
    return total;
}

// Only approved payments count. One that moves to epCancelamentoPendente stops covering the sale
// at once, before the reversal is finished.
Currency PagoDe(const TDadosVenda& d) {
    Currency pago;
    for (const auto& p : d.Pagamentos)
        if (p.Estado == E::epAprovado) pago += p.Valor;
    return pago;
}

// An underpaid sale has zero change, not a negative one; callers compare Pago with Total to see
// what is missing.
Currency TrocoDe(const TDadosVenda& d) {
    const Currency troco = PagoDe(d) - TotalDe(d);
    return troco.IsNegative() ? Currency() : troco;
}

void ExigirEdicao(const TDadosVenda& d) {
    if (d.Estado != TEstadoVenda::evEmEdicao) Recusar(u"Venda nao esta em edicao");
}

void ExigirPagamento(const TDadosVenda& d) {
    if (d.Estado != TEstadoVenda::evEmPagamento) Recusar(u"Venda nao esta em pagamento");
}

// Raises when the ID is absent, so callers can use the index without testing it.
qsizetype IndiceItem(const TDadosVenda& d, const QString& id) {
    for (qsizetype i = 0; i < d.Itens.size(); ++i)
        if (d.Itens[i].ID == id) return i;
    Recusar(u"Item nao encontrado");
}

qsizetype IndicePagamento(const TDadosVenda& d, const QString& id) {
    for (qsizetype i = 0; i < d.Pagamentos.size(); ++i)
        if (d.Pagamentos[i].ID == id) return i;
    Recusar(u"Pagamento nao encontrado");
}

// The stored item shares must be exactly the split of the global adjustments.
void ValidarRateioGlobal(const TDadosVenda& d) {
    ValidarValorMonetario(d.DescontoGlobal);
    ValidarValorMonetario(d.AcrescimoGlobal);
    // rd and ra hold the cents still to be explained by the item shares. Each share is compared
    // before it is subtracted, so neither goes below zero, and both must end at exactly zero.
    int64_t rd = ValorEmCentavos(d.DescontoGlobal);
    int64_t ra = ValorEmCentavos(d.AcrescimoGlobal);
    for (const auto& item : d.Itens) {
        ValidarValorMonetario(item.DescontoRateado);
        ValidarValorMonetario(item.AcrescimoRateado);
        const int64_t di = ValorEmCentavos(item.DescontoRateado);
        const int64_t ai = ValorEmCentavos(item.AcrescimoRateado);
        if (item.Cancelado && (di != 0 || ai != 0)) Recusar(u"Item cancelado com rateio ativo");
        if (di > rd || ai > ra) Recusar(u"Rateio diverge do ajuste global");
        rd -= di;
        ra -= ai;
        // The item's own discount and its share of the global one may together not exceed its
        // gross value.
        if (di > 0 && item.Bruto() < item.Desconto + item.DescontoRateado) Recusar(u"Rateio excede o valor do item");
    }
    if (rd != 0 || ra != 0) Recusar(u"Ajuste global sem rateio integral");
}

// Recomputes every item's share from scratch, so it must run after each change to items or
// adjustments. The discount is split over gross less the item's own discount, and the surcharge
// over what remains plus the item's own surcharge. Items of 30.00 and 10.00 with a discount of
// 4.00 take 3.00 and 1.00; a surcharge of 3.60 is then split over 27.00 and 9.00 as 2.70 and 0.90.
void AjusteGlobal(TDadosVenda& d, Currency desconto, Currency acrescimo) {
    ExigirEdicao(d);
    ValidarValorMonetario(desconto);
    ValidarValorMonetario(acrescimo);
    if (desconto.IsZero() && acrescimo.IsZero()) {
        // Nothing to share: every item's share is zero.
        for (qsizetype i = 0; i < d.Itens.size(); ++i)
            if (!d.Itens[i].DescontoRateado.IsZero() || !d.Itens[i].AcrescimoRateado.IsZero()) {
                d.Itens[i].DescontoRateado = Currency();
                d.Itens[i].AcrescimoRateado = Currency();
            }
        d.DescontoGlobal = desconto;
        d.AcrescimoGlobal = acrescimo;
        return;
    }
    QList<Currency> bases;
    Currency soma;
    for (const auto& item : d.Itens) {
        // A cancelled item enters with a zero base instead of being left out, which keeps bases
        // and items on the same index.
        const Currency base = item.Cancelado ? Currency() : item.Bruto() - item.Desconto;
        bases.append(base);
        soma += base;
    }
    // RatearValor does not limit the total by the bases, so a discount above the products has to
    // be stopped here.
    if (desconto > soma) Recusar(u"Desconto global excede os produtos");
    const QList<Currency> descontos = RatearValor(bases, desconto);
    QList<Currency> basesAcrescimo;
    for (qsizetype i = 0; i < d.Itens.size(); ++i)
        basesAcrescimo.append(d.Itens[i].Cancelado ? Currency() : bases[i] - descontos[i] + d.Itens[i].Acrescimo);
    // Raises when there is a surcharge but no item left with a positive base to carry it.
    const QList<Currency> acrescimos = RatearValor(basesAcrescimo, acrescimo);
    for (qsizetype i = 0; i < d.Itens.size(); ++i) {
        TItemVenda& item = d.Itens[i];
        item.DescontoRateado = item.Cancelado ? Currency() : descontos[i];
        item.AcrescimoRateado = item.Cancelado ? Currency() : acrescimos[i];
    }
    d.DescontoGlobal = desconto;
    d.AcrescimoGlobal = acrescimo;
}

// Both refusals run before anything is changed. Payments only created are cancelled, while
// approved ones of means other than SiTef stay approved and still count when the sale returns to
// payment.
void RetornarEdicaoDe(TDadosVenda& d) {
    ExigirPagamento(d);
    for (const auto& p : d.Pagamentos)
        if (PagamentoPendenteConciliacao(p.Estado)) Recusar(u"Concilie o pagamento pendente antes de alterar os itens");
    for (const auto& p : d.Pagamentos)
        if (p.Meio == TMeioPagamentoVenda::mpSiTef && p.Estado == E::epAprovado)
            Recusar(u"Estorne o pagamento SiTef antes de alterar os itens");
    for (auto& p : d.Pagamentos)
        if (p.Estado == E::epCriado) p.Estado = E::epCancelado;
    d.Estado = TEstadoVenda::evEmEdicao;
}

// Applies one payment state change, first checking that the sale's own state allows it.
void AtualizarPagamentoDe(TDadosVenda& d, const QString& id, TEstadoPagamento estado, const QString& externa,
                          const QString& recuperacao) {
    const qsizetype i = IndicePagamento(d, id);
    TPagamentoVenda& p = d.Pagamentos[i];
    if (d.Estado != TEstadoVenda::evEmPagamento) {
        // Outside the payment state only steps of a reversal are accepted. In editing they are
        // always open to the transition check; in a concluded sale they need a linked fiscal
        // cancellation, a SiTef payment, or a non-fiscal sale with its cancellation requested.
        const bool estorno = estado == E::epCancelamentoPendente || estado == E::epCancelado;
        const bool concluidaComEstorno =
            d.Estado == TEstadoVenda::evConcluida &&
            (!d.IDCancelamentoFiscal.isEmpty() || p.Meio == TMeioPagamentoVenda::mpSiTef ||
             (d.Finalidade == TFinalidadeVenda::fvNaoFiscal && !d.IDCancelamentoNaoFiscal.isEmpty()));
        if (!estorno || !(d.Estado == TEstadoVenda::evEmEdicao || concluidaComEstorno))
            Recusar(u"Atualizacao exige pagamento aberto ou estorno de venda concluida");
    }
    ValidarTransicaoPagamento(p.Estado, estado);
    p.Estado = estado;
    // Both texts are replaced, not merged. A caller that wants to keep them must pass the current
    // values, as IniciarProcessamentoPagamento does.
    p.IdentificacaoExterna = externa;
    p.DadosRecuperacao = recuperacao;
}

void ValidarConclusaoDe(const TDadosVenda& d) {
    for (const auto& p : d.Pagamentos)
        if (p.Estado == E::epCriado || PagamentoPendenteConciliacao(p.Estado))
            Recusar(u"Existem pagamentos pendentes de conciliacao");
    // Change can only come out of cash. With a total of 50.00, a card payment of 30.00 and cash of
    // 25.00 give 5.00 of change and pass; a card payment of 60.00 alone would give 10.00 against
    // no cash and is refused.
    Currency dinheiro;
    for (const auto& p : d.Pagamentos)
        if (p.Estado == E::epAprovado && p.Meio == TMeioPagamentoVenda::mpDinheiro) dinheiro += p.Valor;
    const Currency total = TotalDe(d);
    if (total.Raw() <= 0 || PagoDe(d) < total || TrocoDe(d) > dinheiro)
        Recusar(u"Valores de pagamento ou troco inconsistentes");
}

// The minimum is measured without surrounding spaces, the maximum on the text as received, so
// padding counts towards the 300.
bool MotivoValido(const QString& motivo) { return motivo.trimmed().size() >= 3 && motivo.size() <= 300; }

void CancelarDe(TDadosVenda& d, int operador, const QString& motivo, const QDateTime& dataHora) {
    if (d.Estado == TEstadoVenda::evCancelada) Recusar(u"Venda ja cancelada");
    // A concluded sale gets through only with a fiscal cancellation ID, or with a non-fiscal one
    // when its purpose is non-fiscal.
    if (d.Estado == TEstadoVenda::evConcluida && d.IDCancelamentoFiscal.isEmpty() &&
        !(d.Finalidade == TFinalidadeVenda::fvNaoFiscal && !d.IDCancelamentoNaoFiscal.isEmpty()))
        Recusar(u"Cancelamento de venda concluida exige coordenacao");
    if (operador <= 0 || !MotivoValido(motivo) || DataHoraParaMs(dataHora) <= 0)
        Recusar(u"Identificacao do cancelamento incompleta");
    // Money still held or in doubt blocks the cancellation: each payment must be refused,
    // cancelled or never started. Those never started are cancelled just below.
    for (const auto& p : d.Pagamentos)
        if (p.Estado != E::epCriado && p.Estado != E::epRecusado && p.Estado != E::epCancelado)
            Recusar(u"Reconciliar e desfazer pagamentos antes de cancelar a venda");
    for (auto& p : d.Pagamentos)
        if (p.Estado == E::epCriado) p.Estado = E::epCancelado;
    d.Estado = TEstadoVenda::evCancelada;
    d.OperadorCancelamento = operador;
    d.MotivoCancelamento = motivo.trimmed();
    d.CanceladaEm = dataHora;
}

// A GUID text (trimmed) in the stored upper-case form, or empty when it is none.
QString GuidNormalizado(const QString& texto) {
    const QString t = texto.trimmed();
    return IdentificadorValido(t) ? t.toUpper() : QString();
}

} // namespace

// Compares without surrounding spaces and in upper case, so " si " is a service rate; an empty
// type is not.
bool AliquotaDeServico(const QString& aliquotaTipo) {
    const QString t = aliquotaTipo.trimmed().toUpper();
    return t == u"S" || t == u"SI" || t == u"SN" || t == u"SF";
}

// Checks the data before keeping it, in whatever state the sale comes. The item rules of
// AdicionarItem are not repeated, but the stored shares must already add up to the global
// adjustments.
TVenda::TVenda(const TDadosVenda& dados) {
    if (dados.ID.trimmed().isEmpty() || dados.ChaveAbertura.trimmed().isEmpty() || dados.Terminal <= 0 ||
        dados.Operador <= 0)
        Recusar(u"Identificacao da venda incompleta");
    if (dados.InformacoesAdicionais.size() > 5000) Recusar(u"Informacoes adicionais excedem 5000 caracteres");
    if (dados.RegimeTributario < 0 || dados.RegimeTributario > 4) Recusar(u"Regime tributario invalido");
    dados.Vinculos.Validar();
    for (const auto& item : dados.Itens) item.ValidarGrade();
    for (const auto& p : dados.Pagamentos) p.Intermediador.Validar();
    ValidarRateioGlobal(dados);
    FDados = dados;
}

Currency TVenda::Total() const { return TotalDe(FDados); }
Currency TVenda::Pago() const { return PagoDe(FDados); }
Currency TVenda::Troco() const { return TrocoDe(FDados); }

void TVenda::AdicionarItem(const TItemVenda& item) {
    ExigirEdicao(FDados);
    if (AliquotaDeServico(item.AliquotaTipo)) Recusar(u"NFC-e nao admite item de servico");
    if (item.ID.trimmed().isEmpty() || item.IDProduto <= 0 || item.Descricao.trimmed().isEmpty() ||
        item.Unidade.trimmed().isEmpty() || item.Cancelado)
        Recusar(u"Dados do item invalidos");
    // The shares belong to AjusteGlobal, which would overwrite them; an item that brings its own
    // is refused.
    if (!item.DescontoRateado.IsZero() || !item.AcrescimoRateado.IsZero()) Recusar(u"Rateio e calculado pela venda");
    if (item.AliquotaTipo.size() > 2 || item.Arredondamento.size() > 1 || item.Producao.size() > 1 ||
        item.Observacao.size() > 300 || item.AliquotaIndice < 0 || item.AliquotaValor.IsNegative())
        Recusar(u"Atributos comerciais do item invalidos");
    // Cancelled items are compared too, so the ID of a cancelled item cannot be used again.
    for (const auto& existente : FDados.Itens)
        if (existente.ID == item.ID) Recusar(u"Item ja registrado");
    item.ValidarGrade();
    ValidarValorMonetario(item.Desconto);
    ValidarValorMonetario(item.Acrescimo);
    if (item.Total().IsNegative() || item.Bruto() < item.Desconto) Recusar(u"Desconto excede o valor do item");

    // The new item changes the split for all the others, so the global adjustments are applied
    // again on the copy. If that raises, the item is not added.
    TDadosVenda novo = FDados;
    novo.Itens.append(item);
    AjusteGlobal(novo, novo.DescontoGlobal, novo.AcrescimoGlobal);
    FDados = std::move(novo);
}

void TVenda::CancelarItem(const QString& id) {
    ExigirEdicao(FDados);
    TDadosVenda novo = FDados;
    novo.Itens[IndiceItem(novo, id)].Cancelado = true;
    // The global adjustments keep their amounts and fall on the remaining items, so this can
    // refuse the cancellation. With items of 10.00 and 5.00 and a global discount of 8.00, the
    // first cannot be cancelled, because 8.00 exceeds 5.00. The discount has to be lowered first.
    AjusteGlobal(novo, novo.DescontoGlobal, novo.AcrescimoGlobal);
    FDados = std::move(novo);
}

void TVenda::DefinirAjusteItem(const QString& id, Currency desconto, Currency acrescimo) {
    ExigirEdicao(FDados);
    const qsizetype i = IndiceItem(FDados, id);
    if (FDados.Itens[i].Cancelado) Recusar(u"Item cancelado nao permite ajuste");
    ValidarValorMonetario(desconto);
    ValidarValorMonetario(acrescimo);
    // This covers only the item's own discount; its share of the global one is worked out again by
    // AjusteGlobal from the new base.
    if (FDados.Itens[i].Bruto() < desconto) Recusar(u"Desconto excede o valor do item");
    TDadosVenda novo = FDados;
    novo.Itens[i].Desconto = desconto;
    novo.Itens[i].Acrescimo = acrescimo;
    AjusteGlobal(novo, novo.DescontoGlobal, novo.AcrescimoGlobal);
    FDados = std::move(novo);
}

// Replaces the previous global adjustments, it does not add to them. The editing state is checked
// inside AjusteGlobal.
void TVenda::DefinirAjusteGlobal(Currency desconto, Currency acrescimo) {
    TDadosVenda novo = FDados;
    AjusteGlobal(novo, desconto, acrescimo);
    FDados = std::move(novo);
}

void TVenda::IdentificarConsumidor(const TConsumidorVenda& dados) {
    // Unlike the items, the consumer may still change while payments are being taken. The whole
    // record is replaced, so fields left empty are cleared.
    if (FDados.Estado != TEstadoVenda::evEmEdicao && FDados.Estado != TEstadoVenda::evEmPagamento)
        Recusar(u"Nao e permitido alterar o consumidor");
    if (dados.IDCliente < 0)
        Recusar(u"O código do cliente selecionado é inválido. Volte à identificação do consumidor e selecione o "
                u"cliente novamente.");
    FDados.Consumidor = dados;
}

void TVenda::DefinirVinculos(const TVinculosVenda& vinculos) {
    ExigirEdicao(FDados);
    vinculos.Validar();
    // Once the sale has an external identification, each later call must repeat the same one; the
    // other links may change.
    if (!FDados.Vinculos.Integracao.isEmpty() && vinculos.Integracao != FDados.Vinculos.Integracao)
        Recusar(u"Nao e permitido retirar ou substituir a identificacao externa da venda");
    FDados.Vinculos = vinculos;
}

// From here on the items are frozen, since the methods that change them require the editing state;
// RetornarEdicao is the way back.
void TVenda::IniciarPagamentos() {
    ExigirEdicao(FDados);
    if (Total().Raw() <= 0) Recusar(u"Venda sem valor para pagamento");
    FDados.Estado = TEstadoVenda::evEmPagamento;
}

void TVenda::RetornarEdicao() {
    TDadosVenda novo = FDados;
    RetornarEdicaoDe(novo);
    FDados = std::move(novo);
}

void TVenda::ReabrirAntesEnvio(bool editarItens) {
    if (FDados.Estado != TEstadoVenda::evConcluida) Recusar(u"Reabertura exige venda concluida");
    if (!FDados.IDCancelamentoFiscal.isEmpty()) Recusar(u"Venda em cancelamento fiscal nao pode ser reaberta");
    TDadosVenda novo = FDados;
    // Passes through the payment state even when the goal is editing, because RetornarEdicaoDe
    // requires it and applies its refusals for pending and SiTef payments. If it raises, the sale
    // stays concluded.
    novo.Estado = TEstadoVenda::evEmPagamento;
    if (editarItens) RetornarEdicaoDe(novo);
    FDados = std::move(novo);
}

void TVenda::CriarPagamento(const TPagamentoVenda& pagamento) {
    ExigirPagamento(FDados);
    if (pagamento.ID.trimmed().isEmpty() || pagamento.ChaveComando.trimmed().isEmpty() ||
        pagamento.IDFinalizadora <= 0 || pagamento.Estado != E::epCriado || pagamento.Valor.Raw() <= 0)
        Recusar(u"Pagamento invalido");
    ValidarValorMonetario(pagamento.Valor);
    pagamento.Intermediador.Validar();
    // Both the ID and the command key must be new among all payments, cancelled and refused ones
    // included, so a repeated command cannot register a second payment.
    for (const auto& p : FDados.Pagamentos)
        if (p.ID == pagamento.ID || p.ChaveComando == pagamento.ChaveComando) Recusar(u"Pagamento ja registrado");
    // The amount is not compared with the balance yet; IniciarProcessamentoPagamento does that
    // when the payment starts.
    FDados.Pagamentos.append(pagamento);
}

void TVenda::IniciarProcessamentoPagamento(const QString& id) {
    ExigirPagamento(FDados);
    const qsizetype i = IndicePagamento(FDados, id);
    const TPagamentoVenda& p = FDados.Pagamentos[i];
    if (p.Estado != E::epCriado)
        throw EProcessamentoPagamento(QStringLiteral("Tentativa ja iniciada; concilie o resultado"));
    // One payment at a time: while another awaits reconciliation, the balance computed below could
    // still change.
    for (qsizetype k = 0; k < FDados.Pagamentos.size(); ++k)
        if (k != i && PagamentoPendenteConciliacao(FDados.Pagamentos[k].Estado))
            throw EProcessamentoPagamento(QStringLiteral("Concilie o pagamento anterior antes de iniciar outro"));
    const Currency total = Total();
    const Currency pago = Pago();
    if (total <= pago) Recusar(u"Venda ja possui cobertura de pagamento");
    // With a total of 50.00 and 30.00 already paid, a card payment of 25.00 is refused because it
    // exceeds the 20.00 due. Cash of 25.00 is accepted and leaves 5.00 of change.
    if (p.Meio != TMeioPagamentoVenda::mpDinheiro && p.Valor > total - pago)
        Recusar(u"Pagamento sem troco excede o saldo da venda");
    TDadosVenda novo = FDados;
    // p still refers to FDados while the copy is changed, so the texts passed here are the current
    // ones.
    AtualizarPagamentoDe(novo, id, E::epEmProcessamento, p.IdentificacaoExterna, p.DadosRecuperacao);
    FDados = std::move(novo);
}

void TVenda::AtualizarPagamento(const QString& id, TEstadoPagamento estado, const QString& identificacaoExterna,
                                const QString& dadosRecuperacao) {
    TDadosVenda novo = FDados;
    AtualizarPagamentoDe(novo, id, estado, identificacaoExterna, dadosRecuperacao);
    FDados = std::move(novo);
}

void TVenda::ValidarConclusao() const { ValidarConclusaoDe(FDados); }

void TVenda::Concluir(bool emissaoRetaguarda) {
    // Repeating the call on a sale already concluded for NFC-e does nothing: the flag given the
    // first time stays, even if the argument now differs.
    if (FDados.Estado == TEstadoVenda::evConcluida) {
        if (FDados.Finalidade == TFinalidadeVenda::fvNaoFiscal) Recusar(u"Venda ja concluida com outra finalidade");
        return;
    }
    ExigirPagamento(FDados);
    ValidarConclusaoDe(FDados);
    FDados.EmissaoRetaguarda = emissaoRetaguarda;
    FDados.Estado = TEstadoVenda::evConcluida;
}

void TVenda::ConcluirNaoFiscal() {
    if (FDados.Estado == TEstadoVenda::evConcluida) {
        if (FDados.Finalidade == TFinalidadeVenda::fvNFCe) Recusar(u"Venda ja concluida com outra finalidade");
        return;
    }
    ExigirPagamento(FDados);
    // Validated before the purpose is written, so a refused conclusion does not leave the sale
    // marked as non-fiscal.
    ValidarConclusaoDe(FDados);
    FDados.Finalidade = TFinalidadeVenda::fvNaoFiscal;
    FDados.EmissaoRetaguarda = false;
    FDados.Estado = TEstadoVenda::evConcluida;
}

// Gives up a pending reversal: the payment returns to approved and counts as paid again. It is
// written directly because, in a concluded sale, AtualizarPagamentoDe accepts only the steps of a
// reversal.
void TVenda::EncerrarCancelamentoPagamento(const QString& id, const QString& dadosRecuperacao) {
    TDadosVenda novo = FDados;
    TPagamentoVenda& p = novo.Pagamentos[IndicePagamento(novo, id)];
    if (p.Estado != E::epCancelamentoPendente || dadosRecuperacao.isEmpty())
        Recusar(u"Encerramento exige cancelamento pendente do recebimento");
    if (novo.Estado != TEstadoVenda::evEmPagamento && novo.Estado != TEstadoVenda::evConcluida)
        Recusar(u"Encerramento exige pagamento aberto ou venda concluida");
    p.Estado = E::epAprovado;
    p.DadosRecuperacao = dadosRecuperacao;
    FDados = std::move(novo);
}

void TVenda::VincularCancelamentoFiscal(const QString& id) {
    if (FDados.Estado != TEstadoVenda::evConcluida) Recusar(u"Vinculo fiscal exige venda concluida");
    if (FDados.Finalidade == TFinalidadeVenda::fvNaoFiscal || !FDados.IDCancelamentoNaoFiscal.isEmpty())
        Recusar(u"Venda nao fiscal nao possui cancelamento de NFC-e");
    const QString normalizado = GuidNormalizado(id);
    if (normalizado.isEmpty()) Recusar(u"Identificacao do cancelamento fiscal invalida");
    // Compared in the normalized form, so the same GUID in lower case counts as a repetition and
    // is accepted without change.
    if (FDados.IDCancelamentoFiscal == normalizado) return;
    if (!FDados.IDCancelamentoFiscal.isEmpty()) Recusar(u"Venda ja vinculada a outro cancelamento fiscal");
    FDados.IDCancelamentoFiscal = normalizado;
}

// Records the request only: the sale stays concluded, and the stored ID is what later lets its
// payments be reversed and Cancelar go through.
void TVenda::SolicitarCancelamentoNaoFiscal(const QString& id, int operador, const QString& motivo) {
    if (FDados.Estado != TEstadoVenda::evConcluida || FDados.Finalidade != TFinalidadeVenda::fvNaoFiscal ||
        FDados.EmissaoRetaguarda)
        Recusar(u"Cancelamento nao fiscal exige venda nao fiscal concluida");
    if (operador <= 0 || !MotivoValido(motivo)) Recusar(u"Identificacao do cancelamento incompleta");
    const QString normalizado = GuidNormalizado(id);
    if (normalizado.isEmpty()) Recusar(u"Identificacao do cancelamento nao fiscal invalida");
    if (!FDados.IDCancelamentoNaoFiscal.isEmpty()) {
        // A retry with the same ID, operator and trimmed reason is accepted as done; any
        // difference is refused rather than overwriting the first request.
        if (FDados.IDCancelamentoNaoFiscal == normalizado && FDados.OperadorCancelamento == operador &&
            FDados.MotivoCancelamento == motivo.trimmed())
            return;
        Recusar(u"Venda ja possui pedido de cancelamento nao fiscal");
    }
    if (!FDados.IDCancelamentoFiscal.isEmpty()) Recusar(u"Venda vinculada a cancelamento fiscal");
    FDados.IDCancelamentoNaoFiscal = normalizado;
    FDados.OperadorCancelamento = operador;
    FDados.MotivoCancelamento = motivo.trimmed();
}

void TVenda::EncerrarPedidoNaoFiscalSemEfeito() {
    if (FDados.Estado != TEstadoVenda::evConcluida || FDados.Finalidade != TFinalidadeVenda::fvNaoFiscal ||
        FDados.IDCancelamentoNaoFiscal.isEmpty())
        Recusar(u"Encerramento sem efeito exige pedido nao fiscal de venda concluida");
    // The three fields are cleared together, so the sale is plainly concluded again and a new
    // request with another ID can be made.
    FDados.IDCancelamentoNaoFiscal.clear();
    FDados.OperadorCancelamento = 0;
    FDados.MotivoCancelamento.clear();
}

// Closes an open sale that has an external identification: it first brings each payment to a final
// state, then cancels the sale through CancelarDe, all on the copy.
void TVenda::EncerrarREST(int operador, const QString& motivo, const QDateTime& dataHora) {
    if (FDados.Vinculos.Integracao.isEmpty() ||
        (FDados.Estado != TEstadoVenda::evEmEdicao && FDados.Estado != TEstadoVenda::evEmPagamento))
        Recusar(u"Encerramento local exclusivo para venda REST em aberto");
    TDadosVenda novo = FDados;
    // Goes through the payments in FDados while changing the copy, so each case sees the state
    // from before the call.
    for (const auto& p : FDados.Pagamentos) {
        if (p.Meio == TMeioPagamentoVenda::mpSiTef || p.Estado == E::epResultadoDesconhecido)
            Recusar(u"Pagamento legado exige conciliacao");
        switch (p.Estado) {
        case E::epEmProcessamento:
            AtualizarPagamentoDe(novo, p.ID, E::epRecusado, p.IdentificacaoExterna, p.DadosRecuperacao);
            break;
        case E::epAprovado:
            // An approved payment is taken through the pending step and then cancelled, so both
            // transitions are checked.
            AtualizarPagamentoDe(novo, p.ID, E::epCancelamentoPendente, p.IdentificacaoExterna, p.DadosRecuperacao);
            AtualizarPagamentoDe(novo, p.ID, E::epCancelado, p.IdentificacaoExterna, p.DadosRecuperacao);
            break;
        case E::epCancelamentoPendente:
            AtualizarPagamentoDe(novo, p.ID, E::epCancelado, p.IdentificacaoExterna, p.DadosRecuperacao);
            break;
        // Created payments are left for CancelarDe to cancel; refused and cancelled ones are
        // already final.
        default:
            break;
        }
    }
    CancelarDe(novo, operador, motivo, dataHora);
    FDados = std::move(novo);
}

void TVenda::Cancelar(int operador, const QString& motivo, const QDateTime& dataHora) {
    TDadosVenda novo = FDados;
    CancelarDe(novo, operador, motivo, dataHora);
    FDados = std::move(novo);
}

// Tells how much to hand back for one payment when a sale is undone by hand: the full amount for
// other means, and for cash the amount less the change already given. Read the amounts for all
// payments before reversing the first, because ValidarConclusaoDe needs approved payments that
// still cover the total.
Currency TVenda::ValorDevolverManual(const QString& pagamento) const {
    ValidarConclusaoDe(FDados);
    const TPagamentoVenda* alvo = nullptr;
    for (const auto& p : FDados.Pagamentos)
        if (p.ID == pagamento) {
            alvo = &p;
            break;
        }
    if (!alvo || alvo->Estado != E::epAprovado || alvo->Meio == TMeioPagamentoVenda::mpSiTef)
        Recusar(u"Pagamento original nao permite estorno manual");
    if (alvo->Meio != TMeioPagamentoVenda::mpDinheiro) return alvo->Valor;

    // Orders the cash payments by IDFinalizadora and then by ID, so each call assigns the change
    // the same way whatever the order of the list.
    const auto antes = [alvo](const TPagamentoVenda& p) {
        if (p.IDFinalizadora != alvo->IDFinalizadora) return p.IDFinalizadora < alvo->IDFinalizadora;
        return QString::compare(p.ID, alvo->ID) < 0;
    };
    // c is the change left after the earlier cash payments have absorbed their part. For a total
    // of 50.00 paid with cash of 30.00 and then 40.00, the change is 20.00: the first payment
    // absorbs it all and returns 10.00, the second returns 40.00, and together they make 50.00.
    Currency c = Troco();
    for (const auto& p : FDados.Pagamentos)
        if (p.Estado == E::epAprovado && p.Meio == TMeioPagamentoVenda::mpDinheiro && antes(p))
            c = p.Valor >= c ? Currency() : c - p.Valor;
    return c >= alvo->Valor ? Currency() : alvo->Valor - c;
}

} // namespace Kestro::PDV::Vendas
