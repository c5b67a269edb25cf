/*
 * Turns JSON objects into plain structs and back, with each struct described by its own table of
 * fields. DeJson builds an object with its defaults and lets the table overwrite what the JSON
 * brings; ParaJson runs the same table the other way. Structs with child lists add a second step
 * for them, either through the templates for "itens" or through the product functions. The table
 * builders for payment forms and products are templates, so that a derived struct can reuse the
 * entries of its base.
 */
#pragma once
// The master-data models of the local web service: customers, accountant,
// company, payment forms, units, users, products with their EAN codes, grid
// and reference entries, DAVs and pre-sales with their items. Each model's
// fields are its table's columns of the same name (compared without regard to
// case); the JSON key of a field is its name in lower case. The constructors
// set the defaults an absent key leaves. A child (EAN, grid, reference, DAV or
// pre-sale item) carries no parent identifier of its own: the upload writes
// the identifier of the object in whose array it arrived.
//
// DeJson raises EJsonModelo for a value of the wrong type; any thread.
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <vector>

#include "foundation/core/RelogioPrograma.h"
#include "webservice/CamposModelo.h"

namespace Kestro::PDV::IntegracaoWS {

// The model as compact JSON text.
template <class T>
QString AsJsonString(const T& modelo) {
    // toJson returns UTF-8 bytes, so fromUtf8 is what keeps accented text intact. QJsonObject
    // holds its keys sorted, so neither the table's order nor the order of insertion shows in the
    // text.
    return QString::fromUtf8(QJsonDocument(modelo.ParaJson()).toJson(QJsonDocument::Compact));
}

// T must be default-constructible and offer a static Campos() whose entries are of type TCampo<T>.
// Lists are not read here; types that have them call this first and then fill them.
template <class T>
T LerModelo(const QJsonObject& json) {
    // The defaults have to be in place before LerCampos runs, because a key missing from the JSON
    // leaves its member untouched. A product sent without "unidade" thus ends with "UN".
    T m;
    LerCampos(m, json, T::Campos());
    return m;
}

// Writes from the table alone, members still at their defaults included; a list must be inserted
// by the caller, as EscreverModeloComItens and TProduto::ParaJson do.
template <class T>
QJsonObject EscreverModelo(const T& m) {
    QJsonObject j;
    EscreverCampos(m, j, T::Campos());
    return j;
}

// A header with its "itens" (DAV, pre-sale).
template <class T>
T LerModeloComItens(const QJsonObject& json) {
    T m = LerModelo<T>(json);
    // The element type is taken from the member itself, so TDAV reads TDAVItem and TPreVenda reads
    // TPreVendaItem with the same line. T therefore needs a vector named Itens whose element type
    // has a static DeJson.
    m.Itens = LerLista<typename decltype(m.Itens)::value_type>(json, "itens", decltype(m.Itens)::value_type::DeJson);
    return m;
}

// Writes the same "itens" key that LerModeloComItens reads; the two must change together.
template <class T>
QJsonObject EscreverModeloComItens(const T& m) {
    QJsonObject j = EscreverModelo(m);
    j.insert(QStringLiteral("itens"), EscreverLista(m.Itens));
    return j;
}

// ---- customer (TB_CLIENTE) ----

struct TCliente {
    int32_t ID_CLIENTE = 0;
    QString SITUACAO, NOME;
    Currency VL_LIMITE;
    // CPF_CNPJ, RG_IE, TELEFONE and CEP keep what was received; they read as digits.
    QString TIPO_PESSOA, CPF_CNPJ, RG_IE, TELEFONE, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, CIDADE, UF, CEP;
    // Taken from the clock each time a customer is constructed. A customer sent without
    // "dt_alteracao" therefore carries the moment it was read, not a zero date as the other date
    // members of these models do, TProduto::DT_ALTERACAO excepted.
    QDateTime DT_ALTERACAO = Kestro::Relogio::Agora();

    // ENDERECO, ", " and NUMERO (not in JSON).
    [[nodiscard]] QString EnderecoCompleto() const;

    static const std::vector<TCampo<TCliente>>& Campos();
    static TCliente DeJson(const QJsonObject& json) { return LerModelo<TCliente>(json); }
    [[nodiscard]] QJsonObject ParaJson() const { return EscreverModelo(*this); }
};

// ---- accountant (TB_CONTADOR; no identifier: the terminal keeps one) ----

struct TContador {
    // All members are text without an initial value, so an absent key leaves an empty string.
    QString NOME, CRC, CPF, CNPJ, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, CIDADE, UF, CEP, FONE, EMAIL;

    static const std::vector<TCampo<TContador>>& Campos();
    static TContador DeJson(const QJsonObject& json) { return LerModelo<TContador>(json); }
    [[nodiscard]] QJsonObject ParaJson() const { return EscreverModelo(*this); }
};

// ---- company (TB_EMPRESA, always row 1; no identifier) ----

struct TEmpresa {
    QString CNPJ, RAZAO_SOCIAL, NOME_FANTASIA;
    // A company sent without these keys gets "A" here and "N" in PROGRAMA_CREDITO_DF, both among
    // the codes its table describes. The JSON written afterwards does not show whether the value
    // was sent or defaulted.
    QString PERFIL_FISCAL = QStringLiteral("A");
    // 0 is itself a listed code (Industrial), so an absent key and an explicit 0 give the same
    // object.
    int32_t TIPO_ATIVIDADE = 0;
    QString INSCR_ESTADUAL, INSCR_MUNICIPAL, SUFRAMA, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, CIDADE, UF, CEP, CONTATO,
        FONE, EMAIL;
    QString PROGRAMA_CREDITO_DF = QStringLiteral("N");
    int32_t NIRE = 0;
    // 0 is none of the codes 1 to 3 described in the table, so a company without this key stays
    // distinguishable from one with a listed regime.
    int32_t CRT = 0;

    static const std::vector<TCampo<TEmpresa>>& Campos();
    static TEmpresa DeJson(const QJsonObject& json) { return LerModelo<TEmpresa>(json); }
    [[nodiscard]] QJsonObject ParaJson() const { return EscreverModelo(*this); }
};

// ---- payment form (TB_FINALIZADORA) ----

struct TFinalizadora {
    int32_t ID_FINALIZADORA = 0;
    int32_t TIPO = 0;
    // The S/N flags start empty, not as "N": a missing key leaves text that is neither answer, and
    // code testing them has to allow for that third state.
    QString DESCRICAO, ABRIR_GAVETA, SOLICITAR_SUPERVISOR, SOLICITAR_TEF, SOLICITAR_CLIENTE, PERMITIR_TROCO;
    Currency VL_MAXIMO_TROCO;
    int32_t ID_PGTO_NFCE = 0;
    int32_t ID_PGTO_SAT = 0;

    static const std::vector<TCampo<TFinalizadora>>& Campos();
    static TFinalizadora DeJson(const QJsonObject& json) { return LerModelo<TFinalizadora>(json); }
    [[nodiscard]] QJsonObject ParaJson() const { return EscreverModelo(*this); }
};

// A TCampo belongs to one struct type, so TFinalizadora's finished table cannot serve
// TVendaPagamento. This builds the entries anew for T, which must be TFinalizadora or derive from
// it: a pointer to a base member converts to a pointer to a member of the derived struct. It
// returns a fresh vector, which the sale payment extends with its own two fields before storing
// it.
template <class T>
std::vector<TCampo<T>> CamposFinalizadora() {
    return {
        Campo<T>("ID_FINALIZADORA", &TFinalizadora::ID_FINALIZADORA),
        Campo<T>("TIPO", &TFinalizadora::TIPO,
                 "Tipo de Finalizadora (1 Dinheiro, 2 Cheque, 3 Cartão, 4 Ticket, 5 Crediário, 6 Convênio, 7 POS)"),
        Campo<T>("DESCRICAO", &TFinalizadora::DESCRICAO),
        Campo<T>("ABRIR_GAVETA", &TFinalizadora::ABRIR_GAVETA, "Abre a gaveta? (S Sim ou N Não)"),
        Campo<T>("SOLICITAR_SUPERVISOR", &TFinalizadora::SOLICITAR_SUPERVISOR,
                 "Solicita senha de supervisor? (S Sim ou N Não)"),
        Campo<T>("SOLICITAR_TEF", &TFinalizadora::SOLICITAR_TEF, "Finalizadora chama o TEF? (S Sim ou N Não)"),
        Campo<T>("SOLICITAR_CLIENTE", &TFinalizadora::SOLICITAR_CLIENTE, "Obriga informar Cliente? (S Sim ou N Não)"),
        Campo<T>("PERMITIR_TROCO", &TFinalizadora::PERMITIR_TROCO, "Permite Troco? (S Sim ou N Não)"),
        Campo<T>("VL_MAXIMO_TROCO", &TFinalizadora::VL_MAXIMO_TROCO),
        Campo<T>("ID_PGTO_NFCE", &TFinalizadora::ID_PGTO_NFCE,
                 "Código da forma de pagamento conforme tabela de tipos no manual da NF-e"),
        Campo<T>("ID_PGTO_SAT", &TFinalizadora::ID_PGTO_SAT,
                 "Código da forma de pagamento conforme tabela de tipos no manual do SAT"),
    };
}

// ---- unit (TB_UNIDADE) ----

struct TUnidade {
    QString UNIDADE, DESCRICAO;

    static const std::vector<TCampo<TUnidade>>& Campos();
    static TUnidade DeJson(const QJsonObject& json) { return LerModelo<TUnidade>(json); }
    [[nodiscard]] QJsonObject ParaJson() const { return EscreverModelo(*this); }
};

// ---- user (TB_USUARIO; SENHA is written in the stored form only) ----

struct TUsuario {
    int32_t ID_USUARIO = 0;
    // Text without defaults: a user sent without "ativo" has an empty ATIVO, neither "S" nor "N".
    QString TIPO, NOME, SENHA, ATIVO;

    static const std::vector<TCampo<TUsuario>>& Campos();
    static TUsuario DeJson(const QJsonObject& json) { return LerModelo<TUsuario>(json); }
    [[nodiscard]] QJsonObject ParaJson() const { return EscreverModelo(*this); }
};

// ---- product (TB_PRODUTO) and its children ----

struct TProdutoEan {
    QString EAN, UNIDADE;
    // Stays 0, not 1, when the key is absent.
    int32_t MULTIPLICADOR = 0;

    static const std::vector<TCampo<TProdutoEan>>& Campos();
    static TProdutoEan DeJson(const QJsonObject& json) { return LerModelo<TProdutoEan>(json); }
    [[nodiscard]] QJsonObject ParaJson() const { return EscreverModelo(*this); }
};

struct TProdutoGrade {
    int32_t ID_GRADE = 0;
    QString COR, TAMANHO;
    // Currency counts in steps of 0.0001 (raw 1000 is 0.1), so stock can hold fractions such as
    // 1.25, raw 12500.
    Currency QT_ESTOQUE, QT_ENTRADAS, QT_SAIDAS;

    static const std::vector<TCampo<TProdutoGrade>>& Campos();
    static TProdutoGrade DeJson(const QJsonObject& json) { return LerModelo<TProdutoGrade>(json); }
    [[nodiscard]] QJsonObject ParaJson() const { return EscreverModelo(*this); }
};

struct TProdutoReferencia {
    QString REFERENCIA;

    static const std::vector<TCampo<TProdutoReferencia>>& Campos();
    static TProdutoReferencia DeJson(const QJsonObject& json) { return LerModelo<TProdutoReferencia>(json); }
    [[nodiscard]] QJsonObject ParaJson() const { return EscreverModelo(*this); }
};

// Most members have a default, so a product sent with little more than its identifier and
// description still has a department, section, unit and tax codes. TVendaItem derives from this
// struct, so a default changed here also changes what a sale item holds when its request omits the
// key.
struct TProduto {
    int32_t ID_PRODUTO = 0;
    QString ATIVO = QStringLiteral("S");
    QString DESCRICAO;
    int32_t DEPARTAMENTO = 1;
    QString DESCRICAO_DEPARTAMENTO = QStringLiteral("GERAL");
    int32_t SECAO = 1;
    QString DESCRICAO_SECAO = QStringLiteral("GERAL");
    QString UNIDADE = QStringLiteral("UN");
    Currency VL_UNITARIO, QT_ESTOQUE;
    QString ALIQUOTA_TIPO = QStringLiteral("I");
    Currency ALIQUOTA_VALOR;
    QString TIPO_PRODUCAO = QStringLiteral("T");
    QString TIPO_ARREDONDAMENTO = QStringLiteral("A");
    QString BALANCA = QStringLiteral("N");
    QString PESADO = QStringLiteral("N");
    QString UTILIZA_3DECIMAIS = QStringLiteral("N");
    QString PRODUTO_COMPOSTO = QStringLiteral("N");
    // Kept as text, like the PIS, COFINS and CCLASSTRIB codes, because the leading zeros belong to
    // the code; as an integer "040" would become 40.
    QString CST = QStringLiteral("040");
    QString NCM, LOCALIZACAO, REFERENCIA;
    QDate DT_VENC_PROMOCAO = DataZero();
    // The moment of construction, so a product without "dt_alteracao" counts as changed when it
    // was read.
    QDateTime DT_ALTERACAO = Kestro::Relogio::Agora();
    Currency ALIQ_APROX_IMPOSTOS;
    QString IMPRIME_COZINHA = QStringLiteral("N");
    QString IMPRIME_COPA = QStringLiteral("N");
    QString IMPRIME_PIZZARIA = QStringLiteral("N");
    QString PIS_CST = QStringLiteral("07");
    Currency PIS_BC, PIS_ALIQ;
    QString COFINS_CST = QStringLiteral("07");
    Currency COFINS_BC, COFINS_ALIQ;
    int32_t ORIGEM = 0;
    int32_t CFOP = 5102;
    QString CSOSN = QStringLiteral("101");
    QString CEST;
    QString CCLASSTRIB = QStringLiteral("000001");
    // Keys "aliqibsuf", "aliqibsmun", "aliqcbs"; columns ALIQ_IBSUF, ALIQ_IBSMUN, ALIQ_CBS.
    Currency AliqIBSUF = Currency::FromRaw(1000), AliqIBSMun, AliqCBS = Currency::FromRaw(9000); // 0.1, 0, 0.9
    // The three lists are not in Campos(). LerProduto fills them and EscreverListasProduto writes
    // them, so a new child list needs a line in both.
    std::vector<TProdutoEan> Eans;
    std::vector<TProdutoGrade> Grades;           // read, not written by the upload
    std::vector<TProdutoReferencia> Referencias; // read, not written by the upload

    static const std::vector<TCampo<TProduto>>& Campos();
    static TProduto DeJson(const QJsonObject& json);
    [[nodiscard]] QJsonObject ParaJson() const;
};

// Serves TProduto and TVendaItem, for the same reason as CamposFinalizadora: each needs entries of
// its own type over the same base members. A product field added here is at once read and written
// for sale items too. NaColuna changes only the column; the key still follows the field's name, so
// "AliqIBSUF" is read from "aliqibsuf" and meets ALIQ_IBSUF.
template <class T>
std::vector<TCampo<T>> CamposProduto() {
    using P = TProduto;
    return {
        Campo<T>("ID_PRODUTO", &P::ID_PRODUTO),
        Campo<T>("ATIVO", &P::ATIVO, "Produto ativo? (S Sim ou N Não)"),
        Campo<T>("DESCRICAO", &P::DESCRICAO),
        Campo<T>("DEPARTAMENTO", &P::DEPARTAMENTO),
        Campo<T>("DESCRICAO_DEPARTAMENTO", &P::DESCRICAO_DEPARTAMENTO),
        Campo<T>("SECAO", &P::SECAO),
        Campo<T>("DESCRICAO_SECAO", &P::DESCRICAO_SECAO),
        Campo<T>("UNIDADE", &P::UNIDADE),
        Campo<T>("VL_UNITARIO", &P::VL_UNITARIO),
        Campo<T>("QT_ESTOQUE", &P::QT_ESTOQUE),
        Campo<T>("ALIQUOTA_TIPO", &P::ALIQUOTA_TIPO,
                 "Tipo da alíquota do produto (T Tributado, S Serviço, II Isento, NN Não Tributado, FF Substituição, "
                 "SI,SN,SF"),
        Campo<T>("ALIQUOTA_VALOR", &P::ALIQUOTA_VALOR),
        Campo<T>("TIPO_PRODUCAO", &P::TIPO_PRODUCAO, "Tipo de Produção do produto (P ou T)"),
        Campo<T>("TIPO_ARREDONDAMENTO", &P::TIPO_ARREDONDAMENTO, "Tipo de Arredondamento (A ou T)"),
        Campo<T>("BALANCA", &P::BALANCA, "Produto de Balança? (S Sim ou N Não)"),
        Campo<T>("PESADO", &P::PESADO, "Produto Pesado? (S Sim ou N Não)"),
        Campo<T>("UTILIZA_3DECIMAIS", &P::UTILIZA_3DECIMAIS, "Produto utiliza 3 decimais na venda? (S Sim ou N Não)"),
        Campo<T>("PRODUTO_COMPOSTO", &P::PRODUTO_COMPOSTO, "Produto Composto? (S Sim ou N Não)"),
        Campo<T>("CST", &P::CST),
        Campo<T>("NCM", &P::NCM),
        Campo<T>("LOCALIZACAO", &P::LOCALIZACAO),
        Campo<T>("REFERENCIA", &P::REFERENCIA, "Informar o código de identificação do produto no ERP"),
        Campo<T>("DT_VENC_PROMOCAO", &P::DT_VENC_PROMOCAO),
        Campo<T>("DT_ALTERACAO", &P::DT_ALTERACAO),
        Campo<T>("ALIQ_APROX_IMPOSTOS", &P::ALIQ_APROX_IMPOSTOS),
        Campo<T>("IMPRIME_COZINHA", &P::IMPRIME_COZINHA, "Produto imprime na cozinha? (S Sim ou N Não)"),
        Campo<T>("IMPRIME_COPA", &P::IMPRIME_COPA, "Produto imprime na copa? (S Sim ou N Não)"),
        Campo<T>("IMPRIME_PIZZARIA", &P::IMPRIME_PIZZARIA, "Produto pizzaria? (S Sim ou N Não)"),
        Campo<T>("PIS_CST", &P::PIS_CST),
        Campo<T>("PIS_BC", &P::PIS_BC),
        Campo<T>("PIS_ALIQ", &P::PIS_ALIQ),
        Campo<T>("COFINS_CST", &P::COFINS_CST),
        Campo<T>("COFINS_BC", &P::COFINS_BC),
        Campo<T>("COFINS_ALIQ", &P::COFINS_ALIQ),
        Campo<T>("ORIGEM", &P::ORIGEM),
        Campo<T>("CFOP", &P::CFOP),
        Campo<T>("CSOSN", &P::CSOSN),
        Campo<T>("CEST", &P::CEST),
        Campo<T>("CCLASSTRIB", &P::CCLASSTRIB),
        // By name these would never meet their columns.
        NaColuna(Campo<T>("AliqIBSUF", &P::AliqIBSUF), "ALIQ_IBSUF"),
        NaColuna(Campo<T>("AliqIBSMun", &P::AliqIBSMun), "ALIQ_IBSMUN"),
        NaColuna(Campo<T>("AliqCBS", &P::AliqCBS), "ALIQ_CBS"),
    };
}

// The product fields and lists of a JSON object into `p` (a product or a sale item).
void LerProduto(TProduto& p, const QJsonObject& json);
// Adds to `json`, which should already hold the plain fields; it leaves the other keys as they
// are.
void EscreverListasProduto(const TProduto& p, QJsonObject& json);

// ---- DAV (TB_DAV) and its items (TB_DAV_ITEM) ----

struct TDAVItem {
    int32_t ID_ITEM = 0;
    int32_t ID_PRODUTO = 0;
    QDate DT_INCLUSAO = DataZero();
    Currency QUANTIDADE;
    QString UNIDADE;
    Currency VL_UNITARIO, VL_DESCONTO, VL_ACRESCIMO;
    int32_t ALIQUOTA_INDICE = 0;
    int32_t ALIQUOTA_TIPO = 0;
    Currency ALIQUOTA_VALOR;
    // Empty when not sent, so a test for "S" and a test for not "N" give different answers for
    // such an item.
    QString CANCELADO;

    static const std::vector<TCampo<TDAVItem>>& Campos();
    static TDAVItem DeJson(const QJsonObject& json) { return LerModelo<TDAVItem>(json); }
    [[nodiscard]] QJsonObject ParaJson() const { return EscreverModelo(*this); }
};

// Amounts in the header and in the items are read independently; nothing here checks VL_TOTAL
// against Itens.
struct TDAV {
    int32_t ID_DAV = 0;
    QString SITUACAO, IMPRESSO;
    Currency VL_DESCONTO, VL_ACRESCIMO;
    // A date-time: the column is a TIMESTAMP (an integer bound to it fails).
    QDateTime DT_CADASTRO = DataHoraZero();
    int32_t ID_CLIENTE = 0;
    Currency VL_TOTAL;
    // Closing and exclusion are dates without a time here, while TPreVenda keeps date-times for
    // both. The zero date stands for a key that was not sent, and code that reads these members
    // must compare with DataZero().
    QDate DT_FECHAMENTO = DataZero();
    QDate DT_EXCLUSAO = DataZero();
    int32_t ID_VENDEDOR = 0, ID_ECF = 0, COO_GERENCIAL = 0, COO_CUPOM = 0, CCF_CUPOM = 0, CRO = 0;
    QString OBSERVACOES;
    // Has no entry in Campos(); a change that used LerModelo in DeJson would still compile and
    // read DAVs without items.
    std::vector<TDAVItem> Itens;

    static const std::vector<TCampo<TDAV>>& Campos();
    static TDAV DeJson(const QJsonObject& json) { return LerModeloComItens<TDAV>(json); }
    [[nodiscard]] QJsonObject ParaJson() const { return EscreverModeloComItens(*this); }
};

// ---- pre-sale (TB_PREVENDA) and its items (TB_PREVENDA_ITEM) ----

struct TPreVendaItem {
    int32_t ID_ITEM = 0;
    int32_t ID_PRODUTO = 0;
    Currency QUANTIDADE, VL_DESCONTO, VL_ACRESCIMO;
    QString CANCELADO;

    static const std::vector<TCampo<TPreVendaItem>>& Campos();
    static TPreVendaItem DeJson(const QJsonObject& json) { return LerModelo<TPreVendaItem>(json); }
    [[nodiscard]] QJsonObject ParaJson() const { return EscreverModelo(*this); }
};

// The header holds a discount and a surcharge but no total, and its items hold no price, so a
// total cannot be had from this object alone.
struct TPreVenda {
    int32_t ID_PREVENDA = 0;
    QString SITUACAO;
    Currency VL_DESCONTO, VL_ACRESCIMO;
    // All three moments start at DataHoraZero(), not at the current time, so a pre-sale sent
    // without them does not look as if it were just registered or closed.
    QDateTime DT_CADASTRO = DataHoraZero();
    QDateTime DT_FECHAMENTO = DataHoraZero();
    QDateTime DT_EXCLUSAO = DataHoraZero();
    int32_t ID_VENDEDOR = 0, ID_CLIENTE = 0;
    // Must keep this name: LerModeloComItens and EscreverModeloComItens reach the list as m.Itens.
    std::vector<TPreVendaItem> Itens;

    static const std::vector<TCampo<TPreVenda>>& Campos();
    static TPreVenda DeJson(const QJsonObject& json) { return LerModeloComItens<TPreVenda>(json); }
    [[nodiscard]] QJsonObject ParaJson() const { return EscreverModeloComItens(*this); }
};

} // namespace Kestro::PDV::IntegracaoWS
