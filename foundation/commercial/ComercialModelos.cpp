/*
 * Does exact decimal arithmetic for sale items and holds the value objects that use it, with their
 * text and code forms. Amounts enter as raw integers with four decimals, are multiplied in 128
 * bits at a growing scale, and go back to Currency through one final rounding or cut, with a range
 * check on the way. A product owns shared tax, discount and surcharge objects and computes its
 * totals from them on every call, so no cached result can go stale. The concrete classes are local
 * to this file; other code gets them through the factories near the end and sees just the
 * interfaces.
 */
#include "foundation/commercial/ComercialModelos.h"

#include <QLocale>
#include <limits>

namespace Kestro::PDV::Comercial {

namespace {

using Int128 = __int128;

// Exact for the exponents used here, which stay at 12 or below. A zero or negative exponent gives
// 1, so callers have to keep their scale differences non-negative.
Int128 Potencia10(int n) {
    Int128 p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// Being noreturn, it lets the helpers below leave on overflow without a value, so a wrapped amount
// is never returned.
[[noreturn]] void Estouro() { throw Kestro::EEstouroMonetario(QStringLiteral("Valor monetario fora do limite")); }

// The product of two raw Currency values fits in 128 bits, but a percentage multiplies in a third
// raw value and can go past them; the builtin reports that instead of wrapping.
Int128 Multiplicar(Int128 a, Int128 b) {
    Int128 r;
    if (__builtin_mul_overflow(a, b, &r)) Estouro();
    return r;
}

Int128 Somar(Int128 a, Int128 b) {
    Int128 r;
    if (__builtin_add_overflow(a, b, &r)) Estouro();
    return r;
}

// An exact decimal: N / 10^Escala.
struct TDecimal {
    // The defaults make an empty TDecimal a zero at Currency's own scale, which Ajuste relies on
    // when there is no adjustment.
    Int128 N = 0;
    int Escala = 4;
};

TDecimal DeCurrency(Currency c) { return {c.Raw(), 4}; }

// Only widens, which is exact. A value with a finer scale comes back unchanged, because narrowing
// would drop digits before the caller has chosen how to round; callers must therefore read the
// resulting Escala rather than assume it.
TDecimal NaEscala(TDecimal d, int escala) {
    if (d.Escala < escala) return {Multiplicar(d.N, Potencia10(escala - d.Escala)), escala};
    return d;
}

// The range has to be tested while the value is still 128 bits wide; after the cast an excess
// could no longer be seen.
Currency ParaCurrency(Int128 bruto) {
    if (bruto > std::numeric_limits<int64_t>::max() || bruto < std::numeric_limits<int64_t>::min()) Estouro();
    return Currency::FromRaw(static_cast<int64_t>(bruto));
}

// Rounds to `casas` decimals: above half up, below down, exactly half to even (ABNT NBR 5891).
Currency ArredondarMetadePar(TDecimal d, int casas) {
    d = NaEscala(d, casas);
    // Works for `casas` from 0 to 4. For 2.345 at scale 4 and two decimals, N is 23450 and the
    // divisor 100, so k is 234 and the remainder 50. That is exactly half and 234 is even, so the
    // result stays 2.34; 2.355 gives k 235, which is odd, and becomes 2.36.
    const Int128 divisor = Potencia10(d.Escala - casas);
    const bool negativo = d.N < 0;
    // Rounds the magnitude and puts the sign back at the end, so -2.355 mirrors 2.355. The
    // remainder of a negative dividend would be negative and could not be compared with half the
    // divisor.
    const Int128 m = negativo ? -d.N : d.N;
    Int128 k = m / divisor;
    const Int128 resto = m % divisor;
    const Int128 metade = divisor / 2;
    // The test for a zero remainder matters when nothing is to be dropped: the divisor is then 1
    // and half of it is 0, so an exact odd k would otherwise pass for a tie and be raised by one.
    if (resto != 0 && (resto > metade || (resto == metade && k % 2 != 0))) k += 1;
    // k counts units of the last kept decimal; the factor brings it back to Currency's four
    // decimals, as in 234 x 100 = 23400 for 2.34.
    return ParaCurrency(Multiplicar(negativo ? -k : k, Potencia10(4 - casas)));
}

Currency Truncar(TDecimal d, int casas) {
    d = NaEscala(d, casas);
    // Integer division drops the fraction towards zero, so -1.239 cut to two decimals is -1.23,
    // not -1.24.
    const Int128 k = d.N / Potencia10(d.Escala - casas);
    return ParaCurrency(Multiplicar(k, Potencia10(4 - casas)));
}

// Printf-style "%N.Nd": at least `digitos` digits, sign in front.
QString Digitos(qint64 n, int digitos) {
    // The padding is applied before the sign, so the minus does not count as a digit: -5 with
    // three digits is "-005".
    const QString corpo = QString::number(n < 0 ? -n : n).rightJustified(digitos, u'0');
    return n < 0 ? u'-' + corpo : corpo;
}

// Two decimals, half away from zero, as number formats print them.
QString DuasCasas(Currency valor, const QString& separadorDecimal, const QString& separadorMilhar) {
    const int64_t bruto = valor.Raw();
    const bool negativo = bruto < 0;
    // Negating in unsigned arithmetic also covers the lowest int64 value, whose magnitude does not
    // fit in int64.
    const uint64_t m = negativo ? uint64_t(0) - uint64_t(bruto) : uint64_t(bruto);
    // Adding 50 to the four-decimal magnitude rounds a half cent up. This differs from the
    // rounding used for amounts: 2.345 prints as 2.35 here, while ArredondarMetadePar gives 2.34.
    const uint64_t centavos = (m + 50) / 100;
    QString inteiro = QString::number(centavos / 100);
    // Separators go in from the right so that the positions still to be visited do not shift:
    // 1234567 gets one at 4, then at 1. An empty separator means no grouping.
    if (!separadorMilhar.isEmpty())
        for (qsizetype i = inteiro.size() - 3; i > 0; i -= 3) inteiro.insert(i, separadorMilhar);
    const QString texto = inteiro + separadorDecimal + QString::number(centavos % 100).rightJustified(2, u'0');
    // A negative value that rounds to zero cents prints without a sign, so -0.004 gives "0.00".
    return negativo && centavos != 0 ? u'-' + texto : texto;
}

// One implementation serves the plain value, discount and surcharge interfaces; the template
// parameter is only the interface it derives from, so the three behave alike.
template <class I>
class TValorComercialBase : public I {
public:
    Currency Valor() const override { return FValor; }
    void SetValor(Currency valor) override { FValor = valor; }
    TTipoValorComercial Tipo() const override { return FTipo; }
    void SetTipo(TTipoValorComercial tipo) override { FTipo = tipo; }
    bool Fixar() const override { return FFixar; }
    void SetFixar(bool fixar) override { FFixar = fixar; }
    // Clear does not restore the state of a new object: a new one starts as tvValor, a cleared one
    // is tvPercentual. Code that needs an amount after Clear has to set the type itself.
    void Clear() override {
        FTipo = TTipoValorComercial::tvPercentual;
        FValor = {};
        FFixar = false;
    }

private:
    Currency FValor;
    TTipoValorComercial FTipo = TTipoValorComercial::tvValor;
    bool FFixar = false;
};

class TAliquotaComercial final : public IAliquotaComercial {
public:
    TTipoAliquotaComercial Tipo() const override { return FTipo; }
    void SetTipo(TTipoAliquotaComercial tipo) override { FTipo = tipo; }
    Currency Aliquota() const override { return FAliquota; }
    void SetAliquota(Currency aliquota) override { FAliquota = aliquota; }
    Currency ValorBase() const override { return FValorBase; }
    void SetValorBase(Currency valor) override { FValorBase = valor; }
    int Indice() const override { return FIndice; }
    void SetIndice(int indice) override { FIndice = indice; }

    // Just the two types that carry a rate produce tax; the rest give zero even when a rate and
    // base are still stored. With 18 % on 10.25 the product is 18450000000 at ten decimals, or
    // 1.845, which rounds to the even cent 1.84.
    Currency ValorImpostoAliquota() const override {
        if (FTipo != TTipoAliquotaComercial::alTributado && FTipo != TTipoAliquotaComercial::alServico) return {};
        // rate% x base: raw(4) x raw(4) / 100 is exact at ten decimals.
        return ArredondarABNT10(Multiplicar(FAliquota.Raw(), FValorBase.Raw()));
    }

    // Uses a fixed point and no grouping, so the text does not change with the machine's locale:
    // "18.00T". Types without a rate fall back to their two-letter code.
    QString AliquotaToStr() const override {
        if (FTipo == TTipoAliquotaComercial::alTributado) return DuasCasas(FAliquota, QStringLiteral("."), {}) + u'T';
        if (FTipo == TTipoAliquotaComercial::alServico) return DuasCasas(FAliquota, QStringLiteral("."), {}) + u'S';
        return TipoToStr(FTipo);
    }

    // The display form: the letter comes first and the separators follow the default locale, so 18
    // gives "T18,00" where the decimal separator is a comma. It should not be parsed or used as a
    // key.
    QString GetDescricaoAliquota() const override {
        const QLocale local;
        if (FTipo == TTipoAliquotaComercial::alTributado || FTipo == TTipoAliquotaComercial::alServico)
            return (FTipo == TTipoAliquotaComercial::alTributado ? u'T' : u'S') +
                   DuasCasas(FAliquota, local.decimalPoint(), local.groupSeparator());
        return TipoToStr(FTipo);
    }

    QString GetCodigoTotalizador() const override {
        // This cuts while AliquotaToStr rounds, so the two can differ for rates with more than two
        // decimals: 2.559 gives 0255 here and "2.56S" there.
        const qint64 centesimos = FAliquota.Raw() / 100;  // rate x 100, truncated
        switch (FTipo) {
        // Index 1 with a rate of 18 gives "01T1800". The widths are minimums, so an index of 100
        // or more lengthens the code instead of being cut.
        case TTipoAliquotaComercial::alTributado: return Digitos(FIndice, 2) + u'T' + Digitos(centesimos, 4);
        case TTipoAliquotaComercial::alServico: return Digitos(FIndice, 2) + u'S' + Digitos(centesimos, 4);
        case TTipoAliquotaComercial::alIsentoICMS: return u'I' + QString::number(FIndice);
        case TTipoAliquotaComercial::alSubstituicaoICMS: return u'F' + QString::number(FIndice);
        case TTipoAliquotaComercial::alNaoTributadoICMS: return u'N' + QString::number(FIndice);
        case TTipoAliquotaComercial::alIsentoISSQN: return QStringLiteral("IS") + QString::number(FIndice);
        case TTipoAliquotaComercial::alSubstituicaoISSQN: return QStringLiteral("FS") + QString::number(FIndice);
        case TTipoAliquotaComercial::alNaoTributadoISSQN: return QStringLiteral("NS") + QString::number(FIndice);
        }
        // Reached only by a type value that has no case above; the result is then an empty string.
        return {};
    }

    // Leaves the type as alIsentoICMS, although a new object starts as alTributado. A new product
    // shows the cleared state because its constructor calls Clear.
    void Clear() override {
        FIndice = 0;
        FTipo = TTipoAliquotaComercial::alIsentoICMS;
        FAliquota = {};
        FValorBase = {};
    }

private:
    // Takes n at ten decimals, the scale of a rate times a base divided by 100; a number at
    // another scale would be off by a power of ten.
    static Currency ArredondarABNT10(Int128 n) { return ArredondarMetadePar({n, 10}, 2); }

    TTipoAliquotaComercial FTipo = TTipoAliquotaComercial::alTributado;
    Currency FAliquota;
    Currency FValorBase;
    int FIndice = 0;
};

class TProdutoComercial final : public IProdutoComercial {
public:
    // The three parts must exist before Clear runs, since Clear writes through their pointers.
    TProdutoComercial()
        : FAliquota(CriarAliquotaComercial()), FDesconto(CriarDescontoComercial()),
          FAcrescimo(CriarAcrescimoComercial()) {
        Clear();
    }

    QString Codigo() const override { return FCodigo; }
    void SetCodigo(const QString& codigo) override { FCodigo = codigo; }
    QString Descricao() const override { return FDescricao; }
    void SetDescricao(const QString& descricao) override { FDescricao = RemoverAcentos(descricao); }
    QString Unidade() const override { return FUnidade; }
    // Trimming comes before the cut, so "  UNID " becomes "UN"; in the other order the two leading
    // blanks would be kept instead.
    void SetUnidade(const QString& unidade) override { FUnidade = unidade.trimmed().left(2); }
    int Departamento() const override { return FDepartamento; }
    void SetDepartamento(int departamento) override { FDepartamento = departamento; }
    int CFOP() const override { return FCFOP; }
    void SetCFOP(int cfop) override { FCFOP = cfop; }
    // Returns the product's own object, not a copy: changing the rate through it changes this
    // product. The same holds for the discount and the surcharge.
    std::shared_ptr<IAliquotaComercial> Aliquota() const override { return FAliquota; }
    // The product shares the object passed in with whoever else holds it. It must not be null if
    // Clear is to be called later.
    void SetAliquota(std::shared_ptr<IAliquotaComercial> aliquota) override { FAliquota = std::move(aliquota); }
    Currency Quantidade() const override { return FQuantidade; }
    // The fourth decimal is cut on entry, so 1.2349 is stored as 1.234 and the totals never see
    // the rest. The unit price is treated the same way.
    void SetQuantidade(Currency quantidade) override { FQuantidade = TruncarDecimais(3, quantidade); }
    Currency ValorUnitario() const override { return FValorUnitario; }
    void SetValorUnitario(Currency valor) override { FValorUnitario = TruncarDecimais(3, valor); }
    std::shared_ptr<IDescontoComercial> Desconto() const override { return FDesconto; }
    void SetDesconto(std::shared_ptr<IDescontoComercial> desconto) override { FDesconto = std::move(desconto); }
    std::shared_ptr<IAcrescimoComercial> Acrescimo() const override { return FAcrescimo; }
    void SetAcrescimo(std::shared_ptr<IAcrescimoComercial> acrescimo) override { FAcrescimo = std::move(acrescimo); }
    bool Fracionado() const override { return FFracionado; }
    void SetFracionado(bool v) override { FFracionado = v; }
    bool TresDecimais() const override { return FTresDecimais; }
    void SetTresDecimais(bool v) override { FTresDecimais = v; }
    TTipoArredondamentoComercial Arredondamento() const override { return FArredondamento; }
    void SetArredondamento(TTipoArredondamentoComercial v) override { FArredondamento = v; }
    TTipoProducaoComercial Producao() const override { return FProducao; }
    void SetProducao(TTipoProducaoComercial v) override { FProducao = v; }
    QString EAN() const override { return FEAN; }
    void SetEAN(const QString& ean) override { FEAN = ean; }
    bool ImprimeCopa() const override { return FImprimeCopa; }
    void SetImprimeCopa(bool v) override { FImprimeCopa = v; }
    bool ImprimeCozinha() const override { return FImprimeCozinha; }
    void SetImprimeCozinha(bool v) override { FImprimeCozinha = v; }

    // Rounds to four decimals for the caller only. ValorTotalProduto starts from the unrounded
    // adjustment, so a total need not equal one rebuilt from these figures.
    Currency ValorDesconto() const override { return ArredondarMetadePar(Ajuste(FDesconto.get()), 4); }
    Currency ValorAcrescimo() const override { return ArredondarMetadePar(Ajuste(FAcrescimo.get()), 4); }

    // Everything is brought to fourteen decimals, the finest scale Ajuste returns, so the sum is
    // exact and is rounded or cut once. For 3 x 3.333 with a 7 % surcharge, 9.999 + 0.69993 =
    // 10.69893, which gives 10.70 rounded and 10.69 cut. A discount larger than the rest gives a
    // negative total.
    Currency ValorTotalProduto() const override {
        const int escala = 14;
        TDecimal t = NaEscala(Bruto(), escala);
        t.N = Somar(t.N, NaEscala(Ajuste(FAcrescimo.get()), escala).N);
        t.N = Somar(t.N, -NaEscala(Ajuste(FDesconto.get()), escala).N);
        return FArredondamento == TTipoArredondamentoComercial::taArredondar ? ArredondarMetadePar(t, 2)
                                                                             : Truncar(t, 2);
    }

    // Resets the tax, discount and surcharge objects in place, so anyone holding one of them sees
    // the change too. Fixar on the discount and surcharge keeps its value.
    void Clear() override {
        FCodigo.clear();
        FDescricao.clear();
        FUnidade.clear();
        FEAN.clear();
        FDepartamento = 1;
        FCFOP = 0;
        FAliquota->Clear();
        FQuantidade = {};
        FValorUnitario = {};
        // Sets type and value one by one because the Clear of these objects would leave them as
        // percentages, while a cleared product has zero amounts.
        FDesconto->SetTipo(TTipoValorComercial::tvValor);
        FDesconto->SetValor({});
        FAcrescimo->SetTipo(TTipoValorComercial::tvValor);
        FAcrescimo->SetValor({});
        FFracionado = false;
        FTresDecimais = false;
        FImprimeCopa = false;
        FImprimeCozinha = false;
        FArredondamento = TTipoArredondamentoComercial::taTruncar;
        FProducao = TTipoProducaoComercial::tpTerceiro;
    }

private:
    // Quantity x price, exact at eight decimals.
    TDecimal Bruto() const { return {Multiplicar(FQuantidade.Raw(), FValorUnitario.Raw()), 8}; }

    // A percentage applies to quantity x price: raw(4) x bruto(8) / 100 is exact at fourteen decimals.
    TDecimal Ajuste(const IValorComercial* valor) const {
        // No object counts as a zero adjustment.
        if (!valor) return {};
        // For 2 x 5 with 10 %, raw 100000 times 1000000000 is 10^14, which at fourteen decimals is
        // 1.00. Surcharge and discount both use the plain gross, so neither is computed on top of
        // the other.
        if (valor->Tipo() == TTipoValorComercial::tvPercentual) return {Multiplicar(valor->Valor().Raw(), Bruto().N), 14};
        // An amount applies to the whole line: it does not grow with the quantity.
        return DeCurrency(valor->Valor());
    }

    QString FCodigo;
    QString FDescricao;
    QString FUnidade;
    int FDepartamento = 1;
    int FCFOP = 0;
    std::shared_ptr<IAliquotaComercial> FAliquota;
    Currency FQuantidade;
    Currency FValorUnitario;
    std::shared_ptr<IDescontoComercial> FDesconto;
    std::shared_ptr<IAcrescimoComercial> FAcrescimo;
    bool FFracionado = false;
    bool FTresDecimais = false;
    TTipoArredondamentoComercial FArredondamento = TTipoArredondamentoComercial::taTruncar;
    TTipoProducaoComercial FProducao = TTipoProducaoComercial::tpTerceiro;
    QString FEAN;
    bool FImprimeCopa = false;
    bool FImprimeCozinha = false;
};

class TOperadorComercial final : public IOperadorComercial {
public:
    int Codigo() const override { return FCodigo; }
    void SetCodigo(int codigo) override { FCodigo = codigo; }
    QString Nome() const override { return FNome; }
    void SetNome(const QString& nome) override { FNome = nome; }
    QString GetDescricaoCompleta() const override {
        // Codes below 1 mean no operator is set, so even a stored name is not shown.
        if (FCodigo < 1) return {};
        return Digitos(FCodigo, 3) + u' ' + FNome;
    }
    void Clear() override {
        FCodigo = 0;
        FNome.clear();
    }

private:
    int FCodigo = 0;
    QString FNome;
};

class TClienteComercial final : public IClienteComercial {
public:
    int Codigo() const override { return FCodigo; }
    void SetCodigo(int codigo) override { FCodigo = codigo; }
    QString Situacao() const override { return FSituacao; }
    void SetSituacao(const QString& situacao) override { FSituacao = situacao.toUpper(); }
    QString Nome() const override { return FNome; }
    void SetNome(const QString& v) override { FNome = v; }
    QString CPF() const override { return FCPF; }
    void SetCPF(const QString& v) override { FCPF = v; }
    QString Telefone() const override { return FTelefone; }
    void SetTelefone(const QString& v) override { FTelefone = v; }
    QString Endereco() const override { return FEndereco; }
    void SetEndereco(const QString& v) override { FEndereco = v; }
    QString Complemento() const override { return FComplemento; }
    void SetComplemento(const QString& v) override { FComplemento = v; }
    QString Bairro() const override { return FBairro; }
    void SetBairro(const QString& v) override { FBairro = v; }
    QString Cidade() const override { return FCidade; }
    void SetCidade(const QString& v) override { FCidade = v; }
    QString UF() const override { return FUF; }
    void SetUF(const QString& v) override { FUF = v; }
    QString CEP() const override { return FCEP; }
    void SetCEP(const QString& v) override { FCEP = v; }

    // Each part brings its own leading blank, so a non-empty result starts with one. Parts that
    // are empty or only blanks are skipped; the others are added as stored, without trimming.
    QString GetEnderecoCompleto() const override {
        QString texto;
        for (const QString* parte : {&FEndereco, &FComplemento, &FBairro, &FCidade, &FUF})
            if (!parte->trimmed().isEmpty()) texto += u' ' + *parte;
        if (!FCEP.trimmed().isEmpty()) texto += QStringLiteral(" CEP: ") + FCEP;
        return texto;
    }

    void Clear() override {
        // A cleared customer has code -1, whereas a new one has 0.
        FCodigo = -1;
        // FSituacao is left out of the list, so the status survives Clear.
        for (QString* t : {&FNome, &FCPF, &FTelefone, &FEndereco, &FComplemento, &FBairro, &FCidade, &FUF, &FCEP})
            t->clear();
    }

private:
    int FCodigo = 0;
    QString FSituacao, FNome, FCPF, FTelefone, FEndereco, FComplemento, FBairro, FCidade, FUF, FCEP;
};

class TRestauranteComercial final : public IRestauranteComercial {
public:
    TRestauranteComercial() { Clear(); }
    int IdConta() const override { return FIdConta; }
    void SetIdConta(int v) override { FIdConta = v; }
    int ECF() const override { return FECF; }
    void SetECF(int v) override { FECF = v; }
    int CER() const override { return FCER; }
    void SetCER(int v) override { FCER = v; }
    int COO() const override { return FCOO; }
    void SetCOO(int v) override { FCOO = v; }
    int Mesa() const override { return FMesa; }
    void SetMesa(int v) override { FMesa = v; }
    bool Imprimir() const override { return FImprimir; }
    void SetImprimir(bool v) override { FImprimir = v; }
    void Clear() override {
        FIdConta = FECF = FCER = FCOO = FMesa = 0;
        FImprimir = false;
    }

private:
    int FIdConta = 0, FECF = 0, FCER = 0, FCOO = 0, FMesa = 0;
    bool FImprimir = false;
};

class TValePresenteComercial final : public IValePresenteComercial {
public:
    bool ValePresente() const override { return FValePresente; }
    void SetValePresente(bool v) override { FValePresente = v; }

private:
    bool FValePresente = false;
};

// The two strings are read in parallel: the letter at one position here is replaced by the letter
// at the same position in SemAcento. An addition has to go into both at the same place, or the
// letters after it map wrongly.
const QString Acentuadas = QStringLiteral("áéíóúàèìòùâêîôûäëïöüãõñçÁÉÍÓÚÀÈÌÒÙÂÊÎÔÛÄËÏÖÜÃÕÑÇ");
const QString SemAcento = QStringLiteral("aeiouaeiouaeiouaeiouaoncAEIOUAEIOUAEIOUAEIOUAONC");

} // namespace

// Each factory call returns a new, independent object that the caller owns through the shared
// pointer.
std::shared_ptr<IRestauranteComercial> CriarRestauranteComercial() { return std::make_shared<TRestauranteComercial>(); }
std::shared_ptr<IValorComercial> CriarValorComercial() {
    return std::make_shared<TValorComercialBase<IValorComercial>>();
}
std::shared_ptr<IDescontoComercial> CriarDescontoComercial() {
    return std::make_shared<TValorComercialBase<IDescontoComercial>>();
}
std::shared_ptr<IAcrescimoComercial> CriarAcrescimoComercial() {
    return std::make_shared<TValorComercialBase<IAcrescimoComercial>>();
}
std::shared_ptr<IAliquotaComercial> CriarAliquotaComercial() { return std::make_shared<TAliquotaComercial>(); }
std::shared_ptr<IOperadorComercial> CriarOperadorComercial() { return std::make_shared<TOperadorComercial>(); }
std::shared_ptr<IClienteComercial> CriarClienteComercial() { return std::make_shared<TClienteComercial>(); }
std::shared_ptr<IProdutoComercial> CriarProdutoComercial() { return std::make_shared<TProdutoComercial>(); }
std::shared_ptr<IValePresenteComercial> CriarValePresenteComercial() {
    return std::make_shared<TValePresenteComercial>();
}

QString RemoverAcentos(const QString& texto) {
    QString saida = texto;
    for (qsizetype i = 0; i < saida.size(); ++i) {
        // Compares one UTF-16 unit at a time, so it finds precomposed letters; an accent stored as
        // a separate combining mark is left in place. Characters not in the table pass unchanged.
        const qsizetype k = Acentuadas.indexOf(saida[i]);
        if (k >= 0) saida[i] = SemAcento[k];
    }
    return saida;
}

Currency ArredondarABNT(Currency valor) { return ArredondarMetadePar(DeCurrency(valor), 2); }

Currency TruncarDecimais(int casas, Currency valor) {
    // Truncar divides and then scales back by 10^(4 - casas), which has no meaning outside this
    // range, so a bad count is refused before any arithmetic.
    if (casas < 0 || casas > 4) throw EModeloComercial(QStringLiteral("Casas decimais invalidas: %1").arg(casas));
    return Truncar(DeCurrency(valor), casas);
}

QString ArredondamentoToStr(TTipoArredondamentoComercial tipo) {
    return tipo == TTipoArredondamentoComercial::taArredondar ? QStringLiteral("A") : QStringLiteral("T");
}

TTipoArredondamentoComercial StrToArredondamento(const QString& texto) {
    // Case is ignored but blanks are not: " A" is refused, unlike in StrToTipo, which trims.
    const QString t = texto.toUpper();
    if (t == u"A") return TTipoArredondamentoComercial::taArredondar;
    if (t == u"T") return TTipoArredondamentoComercial::taTruncar;
    throw EModeloComercial(
        QStringLiteral("Tipo de arredondamento desconhecido \"%1\", escolha \"A\" ou \"T\"").arg(texto));
}

QString ProducaoToStr(TTipoProducaoComercial tipo) {
    return tipo == TTipoProducaoComercial::tpProprio ? QStringLiteral("P") : QStringLiteral("T");
}

TTipoProducaoComercial StrToProducao(const QString& texto) {
    const QString t = texto.toUpper();
    if (t == u"P") return TTipoProducaoComercial::tpProprio;
    if (t == u"T") return TTipoProducaoComercial::tpTerceiro;
    throw EModeloComercial(QStringLiteral("Tipo de produção desconhecido \"%1\", escolha \"P\" ou \"T\"").arg(texto));
}

QString TipoToStr(TTipoAliquotaComercial tipo) {
    // Indexed by the numeric value of the type, so the order must follow the enum's declaration; a
    // new type needs its entry at the matching position. The one-letter codes carry a blank to
    // keep the width at two.
    static const QString Codigos[] = {QStringLiteral("T "), QStringLiteral("S "), QStringLiteral("II"),
                                      QStringLiteral("FF"), QStringLiteral("NN"), QStringLiteral("SI"),
                                      QStringLiteral("SF"), QStringLiteral("SN")};
    return Codigos[static_cast<int>(tipo)];
}

TTipoAliquotaComercial StrToTipo(const QString& texto) {
    using A = TTipoAliquotaComercial;
    // Trimming lets the padded "T " and "S " from TipoToStr be read back.
    const QString t = texto.trimmed().toUpper();
    // Searched by text, so unlike the array in TipoToStr the order of the rows does not matter.
    static const std::pair<const char16_t*, A> Tabela[] = {
        {u"T", A::alTributado},         {u"S", A::alServico},           {u"II", A::alIsentoICMS},
        {u"NN", A::alNaoTributadoICMS}, {u"FF", A::alSubstituicaoICMS}, {u"SI", A::alIsentoISSQN},
        {u"SN", A::alNaoTributadoISSQN}, {u"SF", A::alSubstituicaoISSQN}};
    for (const auto& [codigo, tipo] : Tabela)
        if (t == QStringView(codigo)) return tipo;
    // Quotes the text as received, before trimming and upper-casing, so the message shows what the
    // caller really passed.
    throw EModeloComercial(QStringLiteral("Situação tributária desconhecida \"%1\"").arg(texto));
}

} // namespace Kestro::PDV::Comercial
