/*
 * Reads a product row for the item entry and copies it into a commercial product. Flag columns are
 * text, trimmed before an exact comparison, so "S " counts as "S" while "s" or an empty column
 * does not. The rate travels through a small record of its own, which lets the caller fill it
 * separately from the identification and the other product data.
 */
#include "sale/ProdutoCadastro.h"

#include <QLocale>

#include "foundation/commercial/ComercialModelos.h"
#include "sale/DadosVenda.h"
#include "sale/TextoValores.h"
#include "sale/ValoresItemDigitado.h"

namespace Kestro::PDV::Vendas {

using namespace Comercial;

const TProdutoCadastro& ExigirProdutoEncontrado(const std::optional<TProdutoCadastro>& produto,
                                                const QString& codigo) {
    // The returned reference points into the caller's optional, so it is valid only as long as
    // that object lives and keeps its value.
    if (!produto) throw EVenda(QStringLiteral("Código de produto \"%1\" digitado não cadastrado.").arg(codigo));
    return *produto;
}

// Only "N" means sold by unit; an empty or unknown column gives false.
bool VendaPorUnidade(const TProdutoCadastro& p) { return p.Pesado.trimmed() == u"N"; }

bool PossuiGrade(const TProdutoCadastro& p) { return p.PossuiGrade != 0; }

void ValidarProdutoAtivoConsulta(const TProdutoCadastro& p) {
    ValidarProdutoAtivo(p.Ativo, p.Descricao, QString::number(p.IDProduto));
}

TAliquotaCadastroProduto AliquotaCadastroProduto(const TProdutoCadastro& p) {
    return {p.AliquotaTipo, p.AliquotaValor, FormatarNumero(p.AliquotaValor, 0, 4, false, QLocale())};
}

TUnidadeVendaProduto LerUnidadeVendaProduto(const TProdutoCadastro& p) {
    return {VendaPorUnidade(p), p.Multiplicador, p.Balanca.trimmed() == u"S"};
}

void PreencherIdentificacaoProduto(const TProdutoCadastro& p, IProdutoComercial& produto) {
    produto.SetCodigo(QString::number(p.IDProduto));
    produto.SetDescricao(p.Descricao);
    produto.SetUnidade(p.Unidade);
}

void PreencherComplementoProduto(const TProdutoCadastro& p, IProdutoComercial& produto) {
    produto.SetCFOP(p.CFOP);
    // Text that is not a whole number gives department 0 instead of an error.
    produto.SetDepartamento(p.Departamento.trimmed().toInt());
    produto.SetTresDecimais(p.Utiliza3Decimais.trimmed() == u"S");
    produto.SetProducao(StrToProducao(p.TipoProducao));
    produto.SetImprimeCopa(p.ImprimeCopa.trimmed() == u"S");
    produto.SetImprimeCozinha(p.ImprimeCozinha.trimmed() == u"S");
}

void DefinirAliquotaProduto(const TAliquotaCadastroProduto& aliquota, IProdutoComercial& produto) {
    // A rate object the product already has is changed in place; a new one is created only when
    // there is none.
    auto a = produto.Aliquota();
    if (!a) {
        a = CriarAliquotaComercial();
        produto.SetAliquota(a);
    }
    const TTipoAliquotaComercial tipo = StrToTipo(aliquota.Tipo);
    a->SetTipo(tipo);
    // Only the taxed and service kinds carry a rate.
    a->SetAliquota(tipo == TTipoAliquotaComercial::alTributado || tipo == TTipoAliquotaComercial::alServico
                       ? aliquota.Valor
                       : Currency());
}

} // namespace Kestro::PDV::Vendas
