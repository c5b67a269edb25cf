/*
 * Turns sale commands into signatures by listing, in a fixed order, the values that tell one
 * request from another. Optional data is mostly signed under another command name or chained over
 * an earlier signature, so a request without it keeps the plain form. Lists of items are folded in
 * one at a time, which makes their order count. Nothing is stored here, but a changed name, order
 * or value form gives other signatures, and the store would then refuse the repeat of a command
 * recorded under the old one.
 */
#include "sale/AssinaturasVenda.h"

#include "sale/Valores.h"
#include "sale/Venda.h"

namespace Kestro::PDV::Vendas {

namespace {

QString V(Currency c) { return ValorParaAssinatura(c); }

// The order is part of the signatures that use it, so a field added or moved here changes both the
// identification and the payment preparation. The import signature lists the same fields by
// itself.
QStringList ConsumidorCompleto(const TConsumidorVenda& c) {
    return {ValorInteiro(c.IDCliente), c.Nome,   c.Documento, c.Telefone, c.Endereco,
            c.Complemento,            c.Bairro, c.Cidade,    c.UF,       c.CEP};
}

} // namespace

QString AssinaturaItem(const TItemVenda& i) {
    const QString simples = AssinaturaComando(
        QStringLiteral("ADICIONAR_ITEM"),
        {i.ID, ValorInteiro(i.IDProduto), i.Codigo, i.Descricao, i.Unidade, V(i.Quantidade), V(i.Unitario),
         V(i.Desconto), V(i.Acrescimo), ValorLogico(i.Cancelado), V(i.DescontoRateado), V(i.AcrescimoRateado),
         i.DadosFiscais, i.AliquotaTipo, ValorInteiro(i.AliquotaIndice), V(i.AliquotaValor), i.Arredondamento,
         i.Producao, i.Observacao});
    // An item without a grid keeps the plain signature; one with a grid chains its identity over
    // it, so two items that differ only in the grid do not sign alike.
    if (i.Grade.isEmpty()) return simples;
    return AssinaturaEncadeada(QStringLiteral("ADICIONAR_ITEM_GRADE_V1"), simples, {i.IdentidadeGrade()});
}

QString AssinaturaCancelarItem(const QString& item) {
    return AssinaturaComando(QStringLiteral("CANCELAR_ITEM"), {item});
}

// The expected revision is signed too: the same amounts against revision 4 and revision 5 are two
// different commands.
QString AssinaturaAjustarItem(const QString& item, int32_t revisaoEsperada, Currency desconto, Currency acrescimo) {
    return AssinaturaComando(QStringLiteral("AJUSTAR_ITEM_V1"),
                             {item, ValorInteiro(revisaoEsperada), V(desconto), V(acrescimo)});
}

QString AssinaturaAjusteGlobal(Currency desconto, Currency acrescimo) {
    return AssinaturaComando(QStringLiteral("AJUSTE_GLOBAL"), {V(desconto), V(acrescimo)});
}

QString AssinaturaIdentificarConsumidor(const TConsumidorVenda& consumidor, int32_t revisaoEsperada) {
    const QString base = AssinaturaComando(QStringLiteral("IDENTIFICAR_CONSUMIDOR"), ConsumidorCompleto(consumidor));
    // A negative revision means none is expected and leaves the first form; 0 is already a real
    // revision and gives the V2 form.
    if (revisaoEsperada < 0) return base;
    return AssinaturaEncadeada(QStringLiteral("IDENTIFICAR_CONSUMIDOR_V2"), base, {ValorInteiro(revisaoEsperada)});
}

// Three forms, tried in this order: an integration signs the DAV identity and itself even without
// additional DAVs, then additional DAVs alone, then the three plain numbers. Testing the DAVs
// first would leave the integration out of the signature.
QString AssinaturaVinculos(const TVinculosVenda& v) {
    const QStringList numeros{ValorInteiro(v.Vendedor), ValorInteiro(v.DAV), ValorInteiro(v.PreVenda)};
    if (!v.Integracao.isEmpty())
        return AssinaturaComando(QStringLiteral("VINCULOS_INTEGRADOS_V1"),
                                 numeros + QStringList{v.IdentidadeDAVs(), v.Integracao});
    if (v.DAVsAdicionais.isEmpty()) return AssinaturaComando(QStringLiteral("VINCULOS"), numeros);
    return AssinaturaComando(QStringLiteral("VINCULOS_DAVS_V1"), numeros + QStringList{v.IdentidadeDAVs()});
}

// Each stage hashes the result of the one before: links and consumer, integration, adjustment,
// items. For items A and B the end is H(H(s, A), B), so swapping them gives another signature.
// PreVenda comes before DAV here, the reverse of AssinaturaVinculos.
QString AssinaturaImportacao(int32_t revisaoEsperada, const TVinculosVenda& v, const TConsumidorVenda& c,
                             const QList<TItemVenda>& itens, bool ajuste, Currency desconto, Currency acrescimo) {
    QString s = AssinaturaComando(QStringLiteral("IMPORTAR_ORIGEM_V1"),
                                  {ValorInteiro(revisaoEsperada), ValorInteiro(v.Vendedor), ValorInteiro(v.PreVenda),
                                   ValorInteiro(v.DAV), v.IdentidadeDAVs(), ValorInteiro(c.IDCliente), c.Nome,
                                   c.Documento, c.Telefone, c.Endereco, c.Complemento, c.Bairro, c.Cidade, c.UF,
                                   c.CEP});
    if (!v.Integracao.isEmpty()) s = AssinaturaEncadeada(QStringLiteral("IMPORTAR_INTEGRACAO_V1"), s, {v.Integracao});
    // The flag decides, not the amounts: an adjustment of zero is signed as a stage, and amounts
    // passed without the flag are left out.
    if (ajuste) s = AssinaturaEncadeada(QStringLiteral("AJUSTE_INTEGRADO_V1"), s, {V(desconto), V(acrescimo)});
    for (const auto& item : itens) {
        // One service item refuses the whole import: the exception leaves before any signature is
        // returned.
        if (AliquotaDeServico(item.AliquotaTipo))
            throw EVenda(QStringLiteral("Importacao NFC-e nao admite item de servico"));
        s = AssinaturaEncadeada(QStringLiteral("ITEM_ORIGEM_V1"), s, {AssinaturaItem(item)});
    }
    return s;
}

QString AssinaturaPrepararPagamentos(const TPedidoPreparacaoPagamentos& p) {
    QStringList valores{p.ID, ValorInteiro(p.RevisaoEsperada)};
    valores += ConsumidorCompleto(p.Consumidor);
    valores += {V(p.Desconto), V(p.Acrescimo)};
    return AssinaturaComando(QStringLiteral("PREPARAR_PAGAMENTOS_V1"), valores);
}

// With no values to sign, the signature is the same for every sale; only the command key and the
// sale tell two requests apart.
QString AssinaturaIniciarPagamentos() { return AssinaturaComando(QStringLiteral("INICIAR_PAGAMENTOS"), {}); }
QString AssinaturaRetornarEdicao() { return AssinaturaComando(QStringLiteral("RETORNAR_EDICAO"), {}); }

QString AssinaturaCriarPagamento(const TPagamentoVenda& p) {
    QStringList valores{p.ID,
                        p.ChaveComando,
                        ValorInteiro(p.IDFinalizadora),
                        ValorEnumeracao(p.Meio),
                        V(p.Valor),
                        ValorEnumeracao(p.Estado),
                        p.IdentificacaoExterna,
                        p.DadosRecuperacao};
    // Without intermediary data the payment keeps the basic form. With it, the five extra values
    // go under another name, so the two forms cannot be confused.
    if (!p.Intermediador.PossuiDados()) return AssinaturaComando(QStringLiteral("CRIAR_PAGAMENTO"), valores);
    const auto& i = p.Intermediador;
    valores += {i.Codigo, i.Nome, i.CNPJ, i.IdentificacaoEstabelecimento, ValorInteiro(i.Revisao)};
    return AssinaturaComando(QStringLiteral("CRIAR_PAGAMENTO_INTERMEDIADOR_V1"), valores);
}

QString AssinaturaIniciarProcessamentoPagamento(const QString& pagamento) {
    return AssinaturaComando(QStringLiteral("INICIAR_PROCESSAMENTO_PAGAMENTO"), {pagamento});
}

QString AssinaturaAtualizarPagamento(const QString& pagamento, TEstadoPagamento estado, const QString& externo,
                                     const QString& recuperacao) {
    return AssinaturaComando(QStringLiteral("ATUALIZAR_PAGAMENTO"),
                             {pagamento, ValorEnumeracao(estado), externo, recuperacao});
}

// Unlike AssinaturaAtualizarPagamento, this signs the payment as it was as well as the new state,
// so the same outcome reached from another starting state is a different command.
QString AssinaturaConciliarPagamento(const TPagamentoVenda& antes, TEstadoPagamento estado, const QString& externo,
                                     const QString& recuperacao) {
    return AssinaturaComando(QStringLiteral("CONCILIAR_PAGAMENTO_V1"),
                             {antes.ID, ValorEnumeracao(antes.Estado), antes.IdentificacaoExterna,
                              antes.DadosRecuperacao, ValorEnumeracao(estado), externo, recuperacao});
}

QString AssinaturaSolicitarCancelamentoPagamento(const TPagamentoVenda& antes, const QString& recuperacao) {
    return AssinaturaComando(QStringLiteral("SOLICITAR_CANCELAMENTO_PAGAMENTO"),
                             {antes.ID, antes.IdentificacaoExterna, antes.DadosRecuperacao, recuperacao});
}

// Signs the same values as the request for cancellation; the command name alone keeps the two
// stages apart.
QString AssinaturaEncerrarCancelamentoPagamento(const TPagamentoVenda& antes, const QString& recuperacao) {
    return AssinaturaComando(QStringLiteral("ENCERRAR_CANCELAMENTO_PAGAMENTO"),
                             {antes.ID, antes.IdentificacaoExterna, antes.DadosRecuperacao, recuperacao});
}

QString AssinaturaRevalidarPagamentoCriado(const TPagamentoVenda& antes, const QString& recuperacao) {
    return AssinaturaComando(QStringLiteral("REVALIDAR_PAGAMENTO_CRIADO"),
                             {antes.ID, antes.DadosRecuperacao, recuperacao});
}

// Ties the undoing to the payment as it stands, to the operator and to the change handed back.
// Blanks around the receipt do not count.
QString AssinaturaDesfazerManualAntesEnvio(const TPagamentoVenda& a, int32_t operador, Currency trocoEntregue,
                                           const QString& comprovante) {
    return AssinaturaComando(QStringLiteral("DESFAZER_MANUAL_ANTES_ENVIO"),
                             {a.ID, a.ChaveComando, ValorEnumeracao(a.Meio), ValorInteiro(a.IDFinalizadora),
                              V(a.Valor), a.DadosRecuperacao, a.IdentificacaoExterna, ValorInteiro(operador),
                              V(trocoEntregue), comprovante.trimmed()});
}

// Trimmed and in upper case, so " ab1 " and "AB1" are the same order.
QString AssinaturaVincularCancelamentoFiscal(const QString& pedidoFiscal) {
    return AssinaturaComando(QStringLiteral("VINCULAR_CANCELAMENTO_FISCAL"), {pedidoFiscal.trimmed().toUpper()});
}

// The order ignores case and outer blanks; the reason loses only its outer blanks, so a change of
// case there makes another command.
QString AssinaturaSolicitarCancelamentoNaoFiscal(const QString& pedido, int32_t operador, const QString& motivo) {
    return AssinaturaComando(QStringLiteral("SOLICITAR_CANCELAMENTO_NAO_FISCAL"),
                             {pedido.trimmed().toUpper(), ValorInteiro(operador), motivo.trimmed()});
}

QString AssinaturaConcluir(bool emissaoRetaguarda) {
    return AssinaturaComando(emissaoRetaguarda ? QStringLiteral("CONCLUIR_RETAGUARDA") : QStringLiteral("CONCLUIR"),
                             {});
}

QString AssinaturaConcluirNaoFiscal() { return AssinaturaComando(QStringLiteral("CONCLUIR_NAO_FISCAL"), {}); }

// The reason is signed exactly as given, so even a trailing blank makes another signature.
QString AssinaturaCancelarVenda(int32_t operador, const QString& motivo) {
    return AssinaturaComando(QStringLiteral("CANCELAR_VENDA"), {ValorInteiro(operador), motivo});
}

// Starts from the opening request's own signature and always adds discount and surcharge, zero
// included. Items follow one by one, so their order counts.
QString AssinaturaAbrirIntegrada(const TPedidoAberturaVenda& pedido, const QList<TItemVenda>& itens,
                                 Currency desconto, Currency acrescimo) {
    QString s =
        AssinaturaEncadeada(QStringLiteral("ABRIR_INTEGRADA_V1"), pedido.Assinatura(), {V(desconto), V(acrescimo)});
    for (const auto& item : itens)
        s = AssinaturaEncadeada(QStringLiteral("ITEM_ABERTURA_INTEGRADA_V1"), s, {AssinaturaItem(item)});
    return s;
}

// Derived from the item alone: item "7" gives "CANCELAR_ITEM:7". A repeated cancellation of it in
// the same sale thus brings the same key and, with AssinaturaCancelarItem, the same signature, and
// the store does not apply it twice.
QString ChaveCancelarItem(const QString& item) { return QStringLiteral("CANCELAR_ITEM:") + item; }

} // namespace Kestro::PDV::Vendas
