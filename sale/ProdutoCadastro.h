#pragma once
// A product row as the product lookup opens it (the stored procedure for a
// typed code and the row by ID give the same columns) and the readers the
// item entry uses on it.
#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

#include "foundation/commercial/ComercialContratos.h"
#include "foundation/core/Currency.h"

namespace Kestro::PDV::Vendas {

struct TProdutoCadastro {
    int32_t IDProduto = 0;
    QString Ativo;
    int32_t Multiplicador = 1;
    QString Descricao;
    QString Departamento;
    QString Unidade;
    Currency ValorUnitario;
    Currency Estoque;  // 0 for service rates
    QString AliquotaTipo;
    Currency AliquotaValor;
    QString TipoProducao;
    QString TipoArredondamento;
    QString Balanca;
    QString Pesado;
    QString Utiliza3Decimais;
    QString Localizacao;
    QString Referencia;
    QDate VencimentoPromocao;
    int32_t PossuiGrade = 0;
    int32_t Origem = 0;
    QString NCM;
    int32_t CFOP = 0;
    QString CST;
    QString CSOSN;
    QString CEST;
    QString PISCST;
    Currency PISBase;
    Currency PISAliquota;
    QString COFINSCST;
    Currency COFINSBase;
    Currency COFINSAliquota;
    QString ImprimeCozinha;
    QString ImprimeCopa;
    QString ClassificacaoTributaria;
    Currency AliquotaCBS;
    Currency AliquotaIBSMunicipal;
    Currency AliquotaIBSUF;
};

struct TAliquotaCadastroProduto {
    QString Tipo;
    Currency Valor;
    QString ValorTexto;  // the rate as its field's text ("18", "18,5")
};

struct TUnidadeVendaProduto {
    bool VendaPorUnidade = true;  // PESADO "N"
    int32_t Multiplicador = 1;
    bool Balanca = false;  // BALANCA "S"
};

// No row: EVenda "Código de produto \"<codigo>\" digitado não cadastrado.".
const TProdutoCadastro& ExigirProdutoEncontrado(const std::optional<TProdutoCadastro>& produto,
                                                const QString& codigo);

[[nodiscard]] bool VendaPorUnidade(const TProdutoCadastro& p);
[[nodiscard]] bool PossuiGrade(const TProdutoCadastro& p);
[[nodiscard]] inline Currency ValorUnitarioProduto(const TProdutoCadastro& p) { return p.ValorUnitario; }
[[nodiscard]] inline Currency EstoqueProduto(const TProdutoCadastro& p) { return p.Estoque; }
void ValidarProdutoAtivoConsulta(const TProdutoCadastro& p);
[[nodiscard]] TAliquotaCadastroProduto AliquotaCadastroProduto(const TProdutoCadastro& p);
[[nodiscard]] TUnidadeVendaProduto LerUnidadeVendaProduto(const TProdutoCadastro& p);
// ID as code, description and unit.
void PreencherIdentificacaoProduto(const TProdutoCadastro& p, Comercial::IProdutoComercial& produto);
// CFOP, department, three-decimal flag, production kind (EModeloComercial for
// an unknown one), bar and kitchen printing.
void PreencherComplementoProduto(const TProdutoCadastro& p, Comercial::IProdutoComercial& produto);
// Kind from its text; the value is the rate for taxed and service kinds, 0 for the others.
void DefinirAliquotaProduto(const TAliquotaCadastroProduto& aliquota, Comercial::IProdutoComercial& produto);

} // namespace Kestro::PDV::Vendas
