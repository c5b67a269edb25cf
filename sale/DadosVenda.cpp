/*
 * Holds the rules and derived values of the sale records: grid checks, item amounts, intermediary
 * and link validation, and item lookup by screen position. A broken rule raises EVenda and the
 * records are not changed. The methods that build identity texts or the DAV list validate first,
 * so they never return a result for inconsistent data.
 */
#include "sale/DadosVenda.h"

#include <QSet>

#include "sale/Valores.h"

namespace Kestro::PDV::Vendas {

// An item without a grid passes whatever its quantity. Otherwise the entries must add up exactly:
// 1.5 and 2 fit only a Quantidade of 3.5.
void TItemVenda::ValidarGrade() const {
    if (Grade.isEmpty()) return;
    QSet<int64_t> vistos;
    Currency soma;
    for (const auto& g : Grade) {
        if (g.IDGrade <= 0 || g.Quantidade.Raw() <= 0) throw EVenda(QStringLiteral("Grade do item invalida"));
        if (vistos.contains(g.IDGrade)) throw EVenda(QStringLiteral("Grade repetida no item"));
        vistos.insert(g.IDGrade);
        soma += g.Quantidade;
    }
    if (soma != Quantidade) throw EVenda(QStringLiteral("Soma da grade difere da quantidade do item"));
}

// Entries are written in list order, so the same grids in another order give a different text.
QString TItemVenda::IdentidadeGrade() const {
    ValidarGrade();
    QString texto;
    for (const auto& g : Grade)
        texto += QString::number(g.IDGrade) + u':' + ValorParaAssinatura(g.Quantidade) + u';';
    return texto;
}

namespace {

// Equal size and the same buffer mean the same text, which spares the character comparison for
// copies that still share their data.
bool MesmoTexto(const QString& a, const QString& b) {
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

} // namespace

bool TItemVenda::operator==(const TItemVenda& o) const {
    // A member added to the item breaks this binding until it is compared below.
    [[maybe_unused]] const auto& [id, produto, codigo, descricao, unidade, quantidade, unitario, desconto, acrescimo,
                                  descontoRateado, acrescimoRateado, cancelado, fiscais, aliquotaTipo, arredondamento,
                                  producao, observacao, aliquotaIndice, aliquotaValor, grade] = *this;
    // Numbers are compared before texts, so most differing items are settled cheaply. A new member
    // needs both a name in the binding above and a comparison here.
    return IDProduto == o.IDProduto && Quantidade == o.Quantidade && Unitario == o.Unitario && Desconto == o.Desconto &&
           Acrescimo == o.Acrescimo && DescontoRateado == o.DescontoRateado && AcrescimoRateado == o.AcrescimoRateado &&
           Cancelado == o.Cancelado && AliquotaIndice == o.AliquotaIndice && AliquotaValor == o.AliquotaValor &&
           MesmoTexto(ID, o.ID) && MesmoTexto(Codigo, o.Codigo) && MesmoTexto(Descricao, o.Descricao) &&
           MesmoTexto(Unidade, o.Unidade) && MesmoTexto(DadosFiscais, o.DadosFiscais) &&
           MesmoTexto(AliquotaTipo, o.AliquotaTipo) && MesmoTexto(Arredondamento, o.Arredondamento) &&
           MesmoTexto(Producao, o.Producao) && MesmoTexto(Observacao, o.Observacao) && Grade == o.Grade;
}

Currency TItemVenda::Bruto() const { return ValorQuantidadePreco(Quantidade, Unitario); }
Currency TItemVenda::DescontoTotal() const { return Desconto + DescontoRateado; }
Currency TItemVenda::AcrescimoTotal() const { return Acrescimo + AcrescimoRateado; }
// A gross 10.00 with Desconto 1.00, DescontoRateado 0.50 and Acrescimo 0.20 gives 8.70. Cancelado
// is not consulted, so a cancelled item still returns its amount.
Currency TItemVenda::Total() const { return Bruto() - DescontoTotal() + AcrescimoTotal(); }

// One filled field is enough, even one holding only spaces, and then Validar demands all of them.
bool TIdentidadeIntermediadorPagamento::PossuiDados() const {
    return !Codigo.isEmpty() || !Nome.isEmpty() || !CNPJ.isEmpty() || !IdentificacaoEstabelecimento.isEmpty() ||
           Revisao != 0;
}

void ValidarCampoIntermediador(const QString& texto, const QString& rotulo, int maximo) {
    const QString prefixo = QStringLiteral("Identidade do intermediador: ");
    // Trimming serves only the blank test; the length limit counts surrounding spaces too.
    if (texto.trimmed().isEmpty() || texto.size() > maximo)
        throw EVenda(prefixo + rotulo + QStringLiteral(" ausente ou invalido"));
    for (QChar c : texto)
        if (c.unicode() < 32) throw EVenda(prefixo + rotulo + QStringLiteral(" contem caractere de controle"));
}

void TIdentidadeIntermediadorPagamento::Validar() const {
    if (!PossuiDados()) return;
    ValidarCampoIntermediador(Codigo, QStringLiteral("codigo"), 10);
    ValidarCampoIntermediador(Nome, QStringLiteral("nome"), 100);
    ValidarCampoIntermediador(CNPJ, QStringLiteral("CNPJ"), 14);
    ValidarCampoIntermediador(IdentificacaoEstabelecimento, QStringLiteral("identificacao do estabelecimento"), 100);
    // The field check above only caps the CNPJ at 14 characters, so the exact length is enforced
    // here.
    if (CNPJ.size() != 14 || Revisao <= 0)
        throw EVenda(QStringLiteral("Identidade do intermediador: CNPJ ou revisao invalida"));
}

// Zero means no link and an empty Integracao is accepted, but surrounding spaces are not.
void TVinculosVenda::Validar() const {
    if (Integracao.size() > 50 || Integracao != Integracao.trimmed())
        throw EVenda(QStringLiteral("Identificacao externa da venda invalida"));
    if (Vendedor < 0 || DAV < 0 || PreVenda < 0) throw EVenda(QStringLiteral("Vinculos comerciais invalidos"));
    for (qsizetype i = 0; i < DAVsAdicionais.size(); ++i) {
        const int32_t d = DAVsAdicionais[i];
        if (d < 1 || d == DAV) throw EVenda(QStringLiteral("DAV adicional invalido ou repetido"));
        // Each DAV is compared with those before it: with DAV 100, the list 101, 102, 101 fails at
        // its third entry, and a list holding 100 fails at the test above.
        for (qsizetype j = 0; j < i; ++j)
            if (DAVsAdicionais[j] == d) throw EVenda(QStringLiteral("DAV adicional repetido"));
    }
}

// The main DAV is left out of this text, and the additional ones keep their order.
QString TVinculosVenda::IdentidadeDAVs() const {
    Validar();
    QString texto;
    for (int32_t d : DAVsAdicionais) texto += QString::number(d) + u':';
    return texto;
}

QList<int32_t> TVinculosVenda::TodosDAVs() const {
    Validar();
    QList<int32_t> todos;
    // A DAV of 0 is skipped, yet additional DAVs are still returned without a main one.
    if (DAV > 0) todos.append(DAV);
    todos.append(DAVsAdicionais);
    return todos;
}

// Position 1 is index 0, and cancelled items keep their positions. Changes to the returned copy do
// not reach the sale.
TItemVenda TDadosVenda::ResolverItem(int Numero, int32_t Produto) const {
    if (Numero < 1 || Numero > Itens.size())
        throw EVenda(QStringLiteral("Item selecionado nao pertence ao historico da venda"));
    const TItemVenda& item = Itens[Numero - 1];
    // The product ID guards against a screen that no longer matches the sale: if another product
    // now holds that position, the call fails instead of acting on the wrong item.
    if (item.ID.isEmpty() || item.IDProduto != Produto)
        throw EVenda(QStringLiteral("Selecao diverge do produto persistido; atualize a tela"));
    return item;
}

} // namespace Kestro::PDV::Vendas
