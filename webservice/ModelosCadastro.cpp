/*
 * Builds the field tables that tie each master-data struct to its JSON keys and database columns,
 * plus the product conversions that need more than a table. Each Campos() creates its table on the
 * first call and then hands out a reference to that same constant vector. LerModelo and
 * EscreverModelo work from the table, so one entry serves reading and writing alike. Child lists
 * stay outside the tables: TProduto handles its three lists after the table step, through
 * LerProduto and EscreverListasProduto, which the sale item calls as well.
 */
#include "webservice/ModelosCadastro.h"

namespace Kestro::PDV::IntegracaoWS {

// The separator is added whatever the parts hold: "Rua A" and "10" give "Rua A, 10", while two
// empty parts give ", ".
QString TCliente::EnderecoCompleto() const { return ENDERECO + QStringLiteral(", ") + NUMERO; }

// A member takes part in JSON only through its entry here: without one it keeps its constructed
// value on reading and is missing from the output. The JSON key is the entry's name in lower case,
// so "VL_LIMITE" is read from "vl_limite"; renaming an entry changes both the key and the column
// it meets.
const std::vector<TCampo<TCliente>>& TCliente::Campos() {
    using C = TCliente;
    // The language initialises a function-local static once, even when several threads make the
    // first call together. The vector is constant afterwards, so the returned reference can be
    // shared without a lock.
    static const std::vector<TCampo<C>> campos = [] {
        std::vector<TCampo<C>> c = {
            Campo<C>("ID_CLIENTE", &C::ID_CLIENTE),
            Campo<C>("SITUACAO", &C::SITUACAO, "Situação do Cadastro (L Liberado, B Bloqueado)"),
            Campo<C>("NOME", &C::NOME),
            Campo<C>("VL_LIMITE", &C::VL_LIMITE),
            Campo<C>("TIPO_PESSOA", &C::TIPO_PESSOA, "Tipo de Pessoa (F Física ou J Jurídica)"),
            CampoDigitos<C>("CPF_CNPJ", &C::CPF_CNPJ),
            CampoDigitos<C>("RG_IE", &C::RG_IE),
            CampoDigitos<C>("TELEFONE", &C::TELEFONE),
            Campo<C>("ENDERECO", &C::ENDERECO),
            Campo<C>("NUMERO", &C::NUMERO),
            Campo<C>("COMPLEMENTO", &C::COMPLEMENTO),
            Campo<C>("BAIRRO", &C::BAIRRO),
            Campo<C>("CIDADE", &C::CIDADE),
            Campo<C>("UF", &C::UF),
            CampoDigitos<C>("CEP", &C::CEP),
            Campo<C>("DT_ALTERACAO", &C::DT_ALTERACAO),
        };
        // No member stands behind this entry; the lambda computes the text from the object on each
        // use. The closing false keeps it out of the JSON. The sale item's VendaTotal leaves that
        // argument out and is written.
        c.push_back(CampoCalculado<C>(
            "EnderecoCompleto", TTipoCampo::Texto, [](const C& o) { return o.EnderecoCompleto(); }, false));
        return c;
    }();
    return campos;
}

// CPF, CNPJ and CEP are plain Campo entries here, so the digit handling that the customer and
// company tables ask for with CampoDigitos does not apply to the accountant.
const std::vector<TCampo<TContador>>& TContador::Campos() {
    using C = TContador;
    static const std::vector<TCampo<C>> campos = {
        Campo<C>("NOME", &C::NOME),
        Campo<C>("CRC", &C::CRC),
        Campo<C>("CPF", &C::CPF),
        Campo<C>("CNPJ", &C::CNPJ),
        Campo<C>("ENDERECO", &C::ENDERECO),
        Campo<C>("NUMERO", &C::NUMERO),
        Campo<C>("COMPLEMENTO", &C::COMPLEMENTO),
        Campo<C>("BAIRRO", &C::BAIRRO),
        Campo<C>("CIDADE", &C::CIDADE),
        Campo<C>("UF", &C::UF),
        Campo<C>("CEP", &C::CEP),
        Campo<C>("FONE", &C::FONE),
        Campo<C>("EMAIL", &C::EMAIL),
    };
    return campos;
}

// CNPJ and CEP are the only digit fields of the company. FONE and INSCR_ESTADUAL are plain text,
// while the customer table registers TELEFONE and RG_IE as digits.
const std::vector<TCampo<TEmpresa>>& TEmpresa::Campos() {
    using E = TEmpresa;
    static const std::vector<TCampo<E>> campos = {
        CampoDigitos<E>("CNPJ", &E::CNPJ),
        Campo<E>("RAZAO_SOCIAL", &E::RAZAO_SOCIAL),
        Campo<E>("NOME_FANTASIA", &E::NOME_FANTASIA),
        Campo<E>("PERFIL_FISCAL", &E::PERFIL_FISCAL, "Perfil Fiscal do SPED (A,B,C)"),
        Campo<E>("TIPO_ATIVIDADE", &E::TIPO_ATIVIDADE,
                 "Tipo de Atividade (0 Industrial, 1 Serviços, 2 Comércio, 3 Financeira, 4 Imobiliária, 9 Outros)"),
        Campo<E>("INSCR_ESTADUAL", &E::INSCR_ESTADUAL),
        Campo<E>("INSCR_MUNICIPAL", &E::INSCR_MUNICIPAL),
        Campo<E>("SUFRAMA", &E::SUFRAMA),
        Campo<E>("ENDERECO", &E::ENDERECO),
        Campo<E>("NUMERO", &E::NUMERO),
        Campo<E>("COMPLEMENTO", &E::COMPLEMENTO),
        Campo<E>("BAIRRO", &E::BAIRRO),
        Campo<E>("CIDADE", &E::CIDADE),
        Campo<E>("UF", &E::UF),
        CampoDigitos<E>("CEP", &E::CEP),
        Campo<E>("CONTATO", &E::CONTATO),
        Campo<E>("FONE", &E::FONE),
        Campo<E>("EMAIL", &E::EMAIL),
        Campo<E>("PROGRAMA_CREDITO_DF", &E::PROGRAMA_CREDITO_DF,
                 "Participa do programa de crédido do Distrito Federal? (S Sim ou N Não)"),
        Campo<E>("NIRE", &E::NIRE),
        Campo<E>("CRT", &E::CRT,
                 "Código do Regime Tributario? (1 Simples Nacional, 2 Simples Nacional com excesso sublimite, 3 "
                 "Regime Normal)"),
    };
    return campos;
}

// The entries come from the CamposFinalizadora template because TVendaPagamento needs the same
// ones for its own type. A payment-form field added there reaches both tables.
const std::vector<TCampo<TFinalizadora>>& TFinalizadora::Campos() {
    static const std::vector<TCampo<TFinalizadora>> campos = CamposFinalizadora<TFinalizadora>();
    return campos;
}

const std::vector<TCampo<TUnidade>>& TUnidade::Campos() {
    static const std::vector<TCampo<TUnidade>> campos = {Campo<TUnidade>("UNIDADE", &TUnidade::UNIDADE),
                                                         Campo<TUnidade>("DESCRICAO", &TUnidade::DESCRICAO)};
    return campos;
}

const std::vector<TCampo<TUsuario>>& TUsuario::Campos() {
    using U = TUsuario;
    static const std::vector<TCampo<U>> campos = {
        Campo<U>("ID_USUARIO", &U::ID_USUARIO),
        Campo<U>("TIPO", &U::TIPO, "Tipo de usuário? (S Supervisor, O Operador, V Vendedor)"),
        Campo<U>("NOME", &U::NOME),
        Campo<U>("SENHA", &U::SENHA),
        Campo<U>("ATIVO", &U::ATIVO, "Usuário ativo? (S Sim ou N Não)"),
    };
    return campos;
}

const std::vector<TCampo<TProdutoEan>>& TProdutoEan::Campos() {
    using E = TProdutoEan;
    static const std::vector<TCampo<E>> campos = {Campo<E>("EAN", &E::EAN), Campo<E>("UNIDADE", &E::UNIDADE),
                                                  Campo<E>("MULTIPLICADOR", &E::MULTIPLICADOR)};
    return campos;
}

const std::vector<TCampo<TProdutoGrade>>& TProdutoGrade::Campos() {
    using G = TProdutoGrade;
    static const std::vector<TCampo<G>> campos = {
        Campo<G>("ID_GRADE", &G::ID_GRADE),       Campo<G>("COR", &G::COR),
        Campo<G>("TAMANHO", &G::TAMANHO),         Campo<G>("QT_ESTOQUE", &G::QT_ESTOQUE),
        Campo<G>("QT_ENTRADAS", &G::QT_ENTRADAS), Campo<G>("QT_SAIDAS", &G::QT_SAIDAS),
    };
    return campos;
}

// Even with one entry, each reference is an object in the array, as in {"referencia":"X1"}, not a
// bare string.
const std::vector<TCampo<TProdutoReferencia>>& TProdutoReferencia::Campos() {
    static const std::vector<TCampo<TProdutoReferencia>> campos = {
        Campo<TProdutoReferencia>("REFERENCIA", &TProdutoReferencia::REFERENCIA)};
    return campos;
}

// Eans, Grades and Referencias have no entry, so EscreverModelo alone would give a product without
// its lists; ParaJson adds them.
const std::vector<TCampo<TProduto>>& TProduto::Campos() {
    static const std::vector<TCampo<TProduto>> campos = CamposProduto<TProduto>();
    return campos;
}

// Fills the three lists and nothing else; the plain fields are read by LerModelo, which DeJson of
// TProduto and of TVendaItem runs first. The TProduto& parameter lets a sale item pass itself, so
// its inherited lists are filled in place. Each list is replaced, not appended to.
void LerProduto(TProduto& p, const QJsonObject& json) {
    p.Eans = LerLista<TProdutoEan>(json, "eans", TProdutoEan::DeJson);
    p.Grades = LerLista<TProdutoGrade>(json, "grades", TProdutoGrade::DeJson);
    p.Referencias = LerLista<TProdutoReferencia>(json, "referencias", TProdutoReferencia::DeJson);
}

// The keys must stay equal to those in LerProduto, or a product written here would lose its lists
// when read back. QJsonObject::insert overwrites an equal key, so they must also differ from the
// table's keys: "referencias" is the list, "referencia" the product's own text field.
void EscreverListasProduto(const TProduto& p, QJsonObject& json) {
    json.insert(QStringLiteral("eans"), EscreverLista(p.Eans));
    json.insert(QStringLiteral("grades"), EscreverLista(p.Grades));
    json.insert(QStringLiteral("referencias"), EscreverLista(p.Referencias));
}

// Works on a local object, so when a field or a child raises EJsonModelo the caller receives no
// half-read product.
TProduto TProduto::DeJson(const QJsonObject& json) {
    TProduto p = LerModelo<TProduto>(json);
    LerProduto(p, json);
    return p;
}

// Not virtual: called through a TProduto reference to a sale item, it writes the product keys
// without the sale amounts. TVendaItem therefore declares its own pair of DeJson and ParaJson.
QJsonObject TProduto::ParaJson() const {
    QJsonObject j = EscreverModelo(*this);
    EscreverListasProduto(*this, j);
    return j;
}

const std::vector<TCampo<TDAVItem>>& TDAVItem::Campos() {
    using I = TDAVItem;
    static const std::vector<TCampo<I>> campos = {
        Campo<I>("ID_ITEM", &I::ID_ITEM),
        Campo<I>("ID_PRODUTO", &I::ID_PRODUTO),
        Campo<I>("DT_INCLUSAO", &I::DT_INCLUSAO),
        Campo<I>("QUANTIDADE", &I::QUANTIDADE),
        Campo<I>("UNIDADE", &I::UNIDADE),
        Campo<I>("VL_UNITARIO", &I::VL_UNITARIO),
        Campo<I>("VL_DESCONTO", &I::VL_DESCONTO),
        Campo<I>("VL_ACRESCIMO", &I::VL_ACRESCIMO),
        Campo<I>("ALIQUOTA_INDICE", &I::ALIQUOTA_INDICE),
        Campo<I>("ALIQUOTA_TIPO", &I::ALIQUOTA_TIPO, "Tipo de Alíquota do Produto (T,S,II,NN,FF,SI,SN,SF)"),
        Campo<I>("ALIQUOTA_VALOR", &I::ALIQUOTA_VALOR),
        Campo<I>("CANCELADO", &I::CANCELADO, "Produto Cancelado? (S Sim, N Não)"),
    };
    return campos;
}

// VL_TOTAL is an ordinary entry: the value received is kept as it is and not summed from the
// items. The items have no entry, since LerModeloComItens and EscreverModeloComItens carry them
// under "itens".
const std::vector<TCampo<TDAV>>& TDAV::Campos() {
    using D = TDAV;
    static const std::vector<TCampo<D>> campos = {
        Campo<D>("ID_DAV", &D::ID_DAV),
        Campo<D>("SITUACAO", &D::SITUACAO, "Situação do DAV (A Aberto, F Fechado)"),
        Campo<D>("IMPRESSO", &D::IMPRESSO, "DAV já foi impresso? (S Sim, N Não)"),
        Campo<D>("VL_DESCONTO", &D::VL_DESCONTO),
        Campo<D>("VL_ACRESCIMO", &D::VL_ACRESCIMO),
        Campo<D>("DT_CADASTRO", &D::DT_CADASTRO),
        Campo<D>("ID_CLIENTE", &D::ID_CLIENTE),
        Campo<D>("VL_TOTAL", &D::VL_TOTAL),
        Campo<D>("DT_FECHAMENTO", &D::DT_FECHAMENTO),
        Campo<D>("DT_EXCLUSAO", &D::DT_EXCLUSAO),
        Campo<D>("ID_VENDEDOR", &D::ID_VENDEDOR),
        Campo<D>("ID_ECF", &D::ID_ECF),
        Campo<D>("COO_GERENCIAL", &D::COO_GERENCIAL),
        Campo<D>("COO_CUPOM", &D::COO_CUPOM),
        Campo<D>("CCF_CUPOM", &D::CCF_CUPOM),
        Campo<D>("CRO", &D::CRO),
        Campo<D>("OBSERVACOES", &D::OBSERVACOES),
    };
    return campos;
}

// The item names its product by ID_PRODUTO and has no unit or unit price, both of which a DAV item
// does carry.
const std::vector<TCampo<TPreVendaItem>>& TPreVendaItem::Campos() {
    using I = TPreVendaItem;
    static const std::vector<TCampo<I>> campos = {
        Campo<I>("ID_ITEM", &I::ID_ITEM),
        Campo<I>("ID_PRODUTO", &I::ID_PRODUTO),
        Campo<I>("QUANTIDADE", &I::QUANTIDADE),
        Campo<I>("VL_DESCONTO", &I::VL_DESCONTO),
        Campo<I>("VL_ACRESCIMO", &I::VL_ACRESCIMO),
        Campo<I>("CANCELADO", &I::CANCELADO, "Produto foi Cancelado? (S Sim, N Não)"),
    };
    return campos;
}

const std::vector<TCampo<TPreVenda>>& TPreVenda::Campos() {
    using P = TPreVenda;
    static const std::vector<TCampo<P>> campos = {
        Campo<P>("ID_PREVENDA", &P::ID_PREVENDA),
        Campo<P>("SITUACAO", &P::SITUACAO, "Situação da Pre-Venda (A Aberta, L Liberada, B Bloqueada)"),
        Campo<P>("VL_DESCONTO", &P::VL_DESCONTO),
        Campo<P>("VL_ACRESCIMO", &P::VL_ACRESCIMO),
        Campo<P>("DT_CADASTRO", &P::DT_CADASTRO),
        Campo<P>("DT_FECHAMENTO", &P::DT_FECHAMENTO),
        Campo<P>("DT_EXCLUSAO", &P::DT_EXCLUSAO),
        Campo<P>("ID_VENDEDOR", &P::ID_VENDEDOR),
        Campo<P>("ID_CLIENTE", &P::ID_CLIENTE),
    };
    return campos;
}

} // namespace Kestro::PDV::IntegracaoWS
