#pragma once
// The checkout's commercial value objects: the product being sold, its tax
// rate, a discount or surcharge, the operator, the customer, the restaurant
// account and the gift-voucher flag. Held by std::shared_ptr; values are
// fixed-point (Kestro::Currency), never floating point.
#include <QString>
#include <memory>

#include "foundation/core/Currency.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Comercial {

using Kestro::Currency;

enum class TTipoArredondamentoComercial { taArredondar, taTruncar };
enum class TTipoProducaoComercial { tpProprio, tpTerceiro };
enum class TTipoValorComercial { tvValor, tvPercentual };
enum class TTipoAliquotaComercial {
    alTributado,
    alServico,
    alIsentoICMS,
    alSubstituicaoICMS,
    alNaoTributadoICMS,
    alIsentoISSQN,
    alSubstituicaoISSQN,
    alNaoTributadoISSQN,
};

KESTRO_DECLARAR_EXCECAO(EModeloComercial, Exception);

class IValorComercial {
public:
    virtual ~IValorComercial() = default;
    [[nodiscard]] virtual Currency Valor() const = 0;
    virtual void SetValor(Currency valor) = 0;
    [[nodiscard]] virtual TTipoValorComercial Tipo() const = 0;
    virtual void SetTipo(TTipoValorComercial tipo) = 0;
    // Keep the value when the item changes.
    [[nodiscard]] virtual bool Fixar() const = 0;
    virtual void SetFixar(bool fixar) = 0;
    // Percentage, value 0, not fixed.
    virtual void Clear() = 0;
};

class IDescontoComercial : public IValorComercial {};
class IAcrescimoComercial : public IValorComercial {};

class IAliquotaComercial {
public:
    virtual ~IAliquotaComercial() = default;
    [[nodiscard]] virtual TTipoAliquotaComercial Tipo() const = 0;
    virtual void SetTipo(TTipoAliquotaComercial tipo) = 0;
    // Rate in percent.
    [[nodiscard]] virtual Currency Aliquota() const = 0;
    virtual void SetAliquota(Currency aliquota) = 0;
    [[nodiscard]] virtual Currency ValorBase() const = 0;
    virtual void SetValorBase(Currency valor) = 0;
    [[nodiscard]] virtual int Indice() const = 0;
    virtual void SetIndice(int indice) = 0;
    // Tax of the base for taxed and service rates (ABNT rounding), else 0.
    [[nodiscard]] virtual Currency ValorImpostoAliquota() const = 0;
    // "18.00T", "18.00S", or the type code.
    [[nodiscard]] virtual QString AliquotaToStr() const = 0;
    // "T18,00" in the user's number format, or the type code.
    [[nodiscard]] virtual QString GetDescricaoAliquota() const = 0;
    // Totaliser code: "01T1800", "I1", "FS2", ...
    [[nodiscard]] virtual QString GetCodigoTotalizador() const = 0;
    virtual void Clear() = 0;
};

class IProdutoComercial {
public:
    virtual ~IProdutoComercial() = default;
    [[nodiscard]] virtual QString Codigo() const = 0;
    virtual void SetCodigo(const QString& codigo) = 0;
    [[nodiscard]] virtual QString Descricao() const = 0;
    // Stored without accents.
    virtual void SetDescricao(const QString& descricao) = 0;
    [[nodiscard]] virtual QString Unidade() const = 0;
    // Stored trimmed and cut to 2 characters.
    virtual void SetUnidade(const QString& unidade) = 0;
    [[nodiscard]] virtual int Departamento() const = 0;
    virtual void SetDepartamento(int departamento) = 0;
    [[nodiscard]] virtual int CFOP() const = 0;
    virtual void SetCFOP(int cfop) = 0;
    [[nodiscard]] virtual std::shared_ptr<IAliquotaComercial> Aliquota() const = 0;
    virtual void SetAliquota(std::shared_ptr<IAliquotaComercial> aliquota) = 0;
    [[nodiscard]] virtual Currency Quantidade() const = 0;
    // Stored truncated to 3 decimals.
    virtual void SetQuantidade(Currency quantidade) = 0;
    [[nodiscard]] virtual Currency ValorUnitario() const = 0;
    // Stored truncated to 3 decimals.
    virtual void SetValorUnitario(Currency valor) = 0;
    [[nodiscard]] virtual std::shared_ptr<IDescontoComercial> Desconto() const = 0;
    virtual void SetDesconto(std::shared_ptr<IDescontoComercial> desconto) = 0;
    [[nodiscard]] virtual std::shared_ptr<IAcrescimoComercial> Acrescimo() const = 0;
    virtual void SetAcrescimo(std::shared_ptr<IAcrescimoComercial> acrescimo) = 0;
    [[nodiscard]] virtual bool Fracionado() const = 0;
    virtual void SetFracionado(bool v) = 0;
    [[nodiscard]] virtual bool TresDecimais() const = 0;
    virtual void SetTresDecimais(bool v) = 0;
    [[nodiscard]] virtual TTipoArredondamentoComercial Arredondamento() const = 0;
    virtual void SetArredondamento(TTipoArredondamentoComercial v) = 0;
    [[nodiscard]] virtual TTipoProducaoComercial Producao() const = 0;
    virtual void SetProducao(TTipoProducaoComercial v) = 0;
    [[nodiscard]] virtual QString EAN() const = 0;
    virtual void SetEAN(const QString& ean) = 0;
    // Print the item at the bar / kitchen printer.
    [[nodiscard]] virtual bool ImprimeCopa() const = 0;
    virtual void SetImprimeCopa(bool v) = 0;
    [[nodiscard]] virtual bool ImprimeCozinha() const = 0;
    virtual void SetImprimeCozinha(bool v) = 0;

    // Discount / surcharge of the line (a percentage applies to quantity x
    // price), rounded half to even to four decimals.
    [[nodiscard]] virtual Currency ValorDesconto() const = 0;
    [[nodiscard]] virtual Currency ValorAcrescimo() const = 0;
    // Quantity x price + surcharge - discount, ABNT-rounded or truncated to cents.
    [[nodiscard]] virtual Currency ValorTotalProduto() const = 0;
    virtual void Clear() = 0;
};

class IOperadorComercial {
public:
    virtual ~IOperadorComercial() = default;
    [[nodiscard]] virtual int Codigo() const = 0;
    virtual void SetCodigo(int codigo) = 0;
    [[nodiscard]] virtual QString Nome() const = 0;
    virtual void SetNome(const QString& nome) = 0;
    // "007 ANA"; empty without an operator.
    [[nodiscard]] virtual QString GetDescricaoCompleta() const = 0;
    virtual void Clear() = 0;
};

class IClienteComercial {
public:
    virtual ~IClienteComercial() = default;
    [[nodiscard]] virtual int Codigo() const = 0;
    virtual void SetCodigo(int codigo) = 0;
    [[nodiscard]] virtual QString Situacao() const = 0;
    // Stored upper-cased.
    virtual void SetSituacao(const QString& situacao) = 0;
    [[nodiscard]] virtual QString Nome() const = 0;
    virtual void SetNome(const QString& v) = 0;
    [[nodiscard]] virtual QString CPF() const = 0;
    virtual void SetCPF(const QString& v) = 0;
    [[nodiscard]] virtual QString Telefone() const = 0;
    virtual void SetTelefone(const QString& v) = 0;
    [[nodiscard]] virtual QString Endereco() const = 0;
    virtual void SetEndereco(const QString& v) = 0;
    [[nodiscard]] virtual QString Complemento() const = 0;
    virtual void SetComplemento(const QString& v) = 0;
    [[nodiscard]] virtual QString Bairro() const = 0;
    virtual void SetBairro(const QString& v) = 0;
    [[nodiscard]] virtual QString Cidade() const = 0;
    virtual void SetCidade(const QString& v) = 0;
    [[nodiscard]] virtual QString UF() const = 0;
    virtual void SetUF(const QString& v) = 0;
    [[nodiscard]] virtual QString CEP() const = 0;
    virtual void SetCEP(const QString& v) = 0;
    // " Rua ... CEP: 88000-000": each part present preceded by a blank.
    [[nodiscard]] virtual QString GetEnderecoCompleto() const = 0;
    // Code -1 (no customer), texts empty; the situation stays.
    virtual void Clear() = 0;
};

class IRestauranteComercial {
public:
    virtual ~IRestauranteComercial() = default;
    [[nodiscard]] virtual int IdConta() const = 0;
    virtual void SetIdConta(int v) = 0;
    [[nodiscard]] virtual int ECF() const = 0;
    virtual void SetECF(int v) = 0;
    [[nodiscard]] virtual int CER() const = 0;
    virtual void SetCER(int v) = 0;
    [[nodiscard]] virtual int COO() const = 0;
    virtual void SetCOO(int v) = 0;
    [[nodiscard]] virtual int Mesa() const = 0;
    virtual void SetMesa(int v) = 0;
    [[nodiscard]] virtual bool Imprimir() const = 0;
    virtual void SetImprimir(bool v) = 0;
    virtual void Clear() = 0;
};

class IValePresenteComercial {
public:
    virtual ~IValePresenteComercial() = default;
    [[nodiscard]] virtual bool ValePresente() const = 0;
    virtual void SetValePresente(bool v) = 0;
};

} // namespace Kestro::PDV::Comercial
