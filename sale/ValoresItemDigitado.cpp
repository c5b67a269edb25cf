/*
 * Checks what the operator typed or the scale label carried and works out the item's quantity and
 * unit price. The Validar functions are independent gates that return quietly or raise an
 * exception with the operator's message. ResolverValoresItemDigitado joins the grid selection, the
 * prices and the label's total into one result, and its only price check is the one before a
 * division. Scale, stock, price and grid dialog are reached through callbacks, which may be empty.
 */
#include "sale/ValoresItemDigitado.h"

#include <cmath>

#include "sale/TextoValores.h"
#include "sale/Venda.h"
#include "sale/Valores.h"

namespace Kestro::PDV::Vendas {

namespace {

// A scale reading in the screen's format: shortest form, no thousands groups.
QString TextoLeitura(double valor, const QLocale& formato) {
    QLocale l = formato;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // Fifteen significant digits hide the binary noise of a double, so 0.35 is written as 0,35
    // with a comma locale.
    return l.toString(valor, 'g', 15);
}

// "0.####" in the program's regional format.
QString Quantidade4(Currency q) { return FormatarNumero(q, 0, 4, false, QLocale()); }

QString Identificacao(const QString& id, const QString& descricao) {
    return (id + u' ' + descricao).trimmed();
}

} // namespace

QString PrefixoPesoBalanca(const std::function<double()>& lerPeso, const std::function<double()>& ultimaLeitura,
                           const QLocale& formato) {
    // Without a reader the weight counts as zero, and without a last reading the weight itself
    // serves as the code; with neither, the time-out message is raised.
    const double peso = lerPeso ? lerPeso() : 0;
    if (peso > 0) return TextoLeitura(peso, formato) + u'*';
    const double leitura = ultimaLeitura ? ultimaLeitura() : peso;
    // The code arrives as a double and is cut towards zero, so a last reading between -1 and 1
    // also falls in case 0.
    switch (static_cast<long long>(std::trunc(leitura))) {
    case 0: throw Kestro::Exception(QStringLiteral("TimeOut!\r\nColoque o produto sobre a Balança!"));
    case -10: throw Kestro::Exception(QStringLiteral("Sobrepeso!"));
    case -9: throw Kestro::Exception(QStringLiteral("Peso não pode ser lido!\r\nTente Nova Leitura"));
    case -2: throw Kestro::Exception(QStringLiteral("Peso Negativo!"));
    case -1: throw Kestro::Exception(QStringLiteral("Peso Instavel! \r\nTente Nova Leitura"));
    default: throw Kestro::Exception(QStringLiteral("Erro desconhecido: ") + TextoLeitura(leitura, formato));
    }
}

void ValidarItemServico(const QString& aliquotaTipo, const QString& idProduto, const QString& descricao,
                        const QString& tributacao, const QString& aliquota) {
    if (!AliquotaDeServico(aliquotaTipo)) return;
    throw Kestro::Exception(
        QStringLiteral("O registro de SERVIÇOS não é permitido para o documento fiscal utilizado!\r\nProduto: %1 - "
                       "%2\r\nTributação: %3\r\nAlíquota: %4")
            .arg(idProduto, descricao, tributacao, aliquota));
}

TSelecaoGradeItemDigitado SelecionarGradeItem(bool possuiGrade,
                                              const std::function<void(TSelecaoGradeItemDigitado&)>& selecionar,
                                              Currency quantidade) {
    TSelecaoGradeItemDigitado selecao;
    if (!possuiGrade) {
        selecao.Quantidade = quantidade;
        return selecao;
    }
    // Without a dialog the selection keeps its zero quantity and is refused just below.
    if (selecionar) selecionar(selecao);
    if (selecao.Quantidade <= Currency())
        throw EVenda(QStringLiteral("Produto possui grade, para continuar informe a quantidade de cada item que deseja "
                                    "vender na grade."));
    return selecao;
}

Currency ValidarQuantidadeDigitada(int multiplicador, bool etiquetaPorPeso, bool produtoBalanca, Currency quantidade,
                                   bool vendaPorUnidade) {
    // A multiplier of 2 or more replaces the quantity, it does not multiply it; 0 and 1 leave the
    // quantity as given.
    Currency q = multiplicador >= 2 ? Currency::FromInt(multiplicador) : quantidade;
    if (etiquetaPorPeso && produtoBalanca && vendaPorUnidade) {
        int64_t bruto = 0;
        // A label quantity of 0.012 becomes 12 units. This has to come before the fraction check,
        // which would refuse 0.012 for a product sold by unit. The multiplication is checked
        // because it works on the raw integer.
        if (__builtin_mul_overflow(q.Raw(), int64_t{1000}, &bruto))
            throw EVenda(QStringLiteral("A quantidade vendida excede o limite de calculo."));
        q = Currency::FromRaw(bruto);
    }
    if (FracaoNaoPermitida(vendaPorUnidade, q)) throw EVenda(QStringLiteral("O produto não permite a venda fracionada."));
    if (q <= Currency()) throw EVenda(QStringLiteral("A quantidade vendida dever ser maior que 0(zero)."));
    return q;
}

void ValidarProdutoAtivo(const QString& ativo, const QString& descricao, const QString& idProduto) {
    // Only an upper-case N blocks the sale; an empty or different value passes.
    if (ativo.trimmed() != u"N") return;
    throw EVenda(QStringLiteral("Produto %1 está INATIVO. Selecione outro produto ou peça ao responsável para conferir "
                                "o cadastro na retaguarda e atualizar a carga.")
                     .arg(Identificacao(idProduto, descricao)));
}

void ValidarDescontoItem(Currency desconto, Currency total) {
    // A discount equal to the total is refused too, so the item keeps a positive value.
    if (desconto < total) return;
    const QLocale l;
    throw EVenda(QStringLiteral("Valor do desconto \"%1\" deve ser menor que o valor total da mercadoria \"%2\".")
                     .arg(FormatarNumero(desconto, 2, 2, false, l), FormatarNumero(total, 2, 2, false, l)));
}

void ValidarEstoqueItem(const QString& idProduto, const QString& descricao, bool controlaEstoque,
                        const std::function<Currency()>& disponivel, Currency quantidade) {
    // The stock is queried only when it is enforced and a source was given; otherwise the quantity
    // passes unchecked.
    if (!controlaEstoque || !disponivel) return;
    const Currency estoque = disponivel();
    if (estoque >= quantidade) return;
    throw EVenda(QStringLiteral("Estoque insuficiente para %1 - %2. Quantidade solicitada %3, disponível %4. Reduza a "
                                "quantidade ou confira o estoque na retaguarda.")
                     .arg(idProduto, descricao, Quantidade4(quantidade), Quantidade4(estoque)));
}

void ValidarPrecoItem(const QString& idProduto, const QString& descricao, Currency preco) {
    if (preco > Currency()) return;
    const QString produto = Identificacao(idProduto, descricao);
    // The message has no space before its first argument, so one is added only when there is an
    // identification to show.
    throw EVenda(QStringLiteral("O produto%1 está sem valor de venda válido (%2). Confira o preço de venda no cadastro "
                                "da retaguarda e atualize a carga do PDV.")
                     .arg(produto.isEmpty() ? QString() : u' ' + produto, FormatarMoeda(preco, QLocale())));
}

Currency ArredondarQuantidade(Currency valor) {
    // QuocienteArredondado refuses negatives, so the sign is taken off and put back. Half to even
    // applies to the magnitude: -1.2345 gives -1.234.
    if (valor.IsNegative()) return -ArredondarQuantidade(-valor);
    return QuocienteArredondado(valor, Currency::FromInt(1), 3);
}

TValoresItemDigitado ResolverValoresItemDigitado(const TEntradaValoresItem& e) {
    // The grid comes first, so a refused selection raises before the price callbacks are called.
    const TSelecaoGradeItemDigitado selecao = SelecionarGradeItem(e.PossuiGrade, e.SelecionarGrade, e.Quantidade);
    const Currency preco = e.ValorUnitarioProduto ? e.ValorUnitarioProduto() : Currency();
    const Currency etiqueta = e.ValorEtiqueta ? e.ValorEtiqueta() : Currency();
    TValoresItemDigitado v;
    v.Quantidade = selecao.Quantidade;
    // An informed price counts only when positive; zero means that the product's price is used.
    v.Unitario = e.ValorUnitarioInformado > Currency() ? e.ValorUnitarioInformado : preco;
    if (e.EtiquetaBalanca) {
        // A label for a product sold by unit overrides the informed price and the grid's quantity
        // with the entry's quantity and the product's price.
        if (e.VendaPorUnidade) {
            v.Quantidade = e.Quantidade;
            v.Unitario = preco;
        } else if (etiqueta > Currency()) {
            // The weight the label's total pays for; without a price it cannot be known.
            ValidarPrecoItem(e.IDProduto, e.Descricao, preco);
            // A label total of 12.50 at 39.90 gives 0.313 with three decimals. A label without a
            // positive total skips this branch and keeps the quantity and price chosen above.
            v.Quantidade = QuocienteArredondado(etiqueta, preco, e.CasasPesoCalculado);
            v.Unitario = preco;
        }
    }
    v.Grade = selecao.Grade;
    return v;
}

} // namespace Kestro::PDV::Vendas
