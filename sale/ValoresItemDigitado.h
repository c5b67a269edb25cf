#pragma once
// The checks and values of a typed item: scale reading, service items, grid
// selection, quantity, active product, discount, stock and price, and the
// quantity and unit price of the item (weighed goods included). The messages
// are the operator's; the checks raise at the first violation.
#include <QList>
#include <QLocale>
#include <QString>
#include <functional>

#include "foundation/core/Currency.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Vendas {

struct TSelecaoGradeItemDigitado {
    Currency Quantidade;
    QList<TGradeItemVenda> Grade;
};

struct TValoresItemDigitado {
    Currency Quantidade;
    Currency Unitario;
    QList<TGradeItemVenda> Grade;
};

// The scale weight as the prefix of a line ("1,25*"); a reading <= 0 raises
// Kestro::Exception with the text of the last reading's code (0 time-out,
// -1 unstable, -2 negative, -9 unreadable, -10 overweight).
[[nodiscard]] QString PrefixoPesoBalanca(const std::function<double()>& lerPeso,
                                         const std::function<double()>& ultimaLeitura, const QLocale& formato);

// A service rate where services are refused: Kestro::Exception with the
// product, description, tax type and rate text.
void ValidarItemServico(const QString& aliquotaTipo, const QString& idProduto, const QString& descricao,
                        const QString& tributacao, const QString& aliquota);

// With a grid the dialog fills the selection and a non-positive quantity is
// refused; without one the typed quantity and no grid entries.
[[nodiscard]] TSelecaoGradeItemDigitado SelecionarGradeItem(
    bool possuiGrade, const std::function<void(TSelecaoGradeItemDigitado&)>& selecionar, Currency quantidade);

// The multiplier when 2 or more, else the quantity; a label carrying a weight
// for a scale product sold by unit counts thousandths (x 1000); then the
// fraction and the positive quantity checks.
[[nodiscard]] Currency ValidarQuantidadeDigitada(int multiplicador, bool etiquetaPorPeso, bool produtoBalanca,
                                                 Currency quantidade, bool vendaPorUnidade);
// ATIVO "N" refused.
void ValidarProdutoAtivo(const QString& ativo, const QString& descricao, const QString& idProduto);
// A discount that reaches the item's total refused.
void ValidarDescontoItem(Currency desconto, Currency total);
// When stock is enforced and less is available than asked.
void ValidarEstoqueItem(const QString& idProduto, const QString& descricao, bool controlaEstoque,
                        const std::function<Currency()>& disponivel, Currency quantidade);
// A price <= 0 refused.
void ValidarPrecoItem(const QString& idProduto, const QString& descricao, Currency preco);

struct TEntradaValoresItem {
    QString IDProduto;  // for the price refusal
    QString Descricao;
    bool PossuiGrade = false;
    bool EtiquetaBalanca = false;  // the line was a scale label
    bool VendaPorUnidade = true;   // the product is not weighed
    Currency ValorUnitarioInformado;
    Currency Quantidade;
    std::function<void(TSelecaoGradeItemDigitado&)> SelecionarGrade;
    std::function<Currency()> ValorUnitarioProduto;
    std::function<Currency()> ValorEtiqueta;  // total carried by the label
    // Decimals of a weight computed from the label's total (ABNT rounding of
    // the exact quotient; the checkout keeps 3).
    int CasasPesoCalculado = 3;
};

// Quantity and unit price of the item. A weighed product read from a label
// with a positive total sells the weight that total pays for at the catalogue
// price; the price is checked before that division (a product without price
// is refused with ValidarPrecoItem's text instead of dividing by zero).
[[nodiscard]] TValoresItemDigitado ResolverValoresItemDigitado(const TEntradaValoresItem& entrada);

// `valor` rounded to 3 decimals by the ABNT rule, as the checkout keeps weights.
[[nodiscard]] Currency ArredondarQuantidade(Currency valor);

} // namespace Kestro::PDV::Vendas
