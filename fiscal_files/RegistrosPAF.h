#pragma once
// The records of the PAF register files (U, A, P, E, D, S, J blocks of the
// register file; the Z block of the identified-sales file). The block writers
// of BlocosPAF.h turn them into lines. Dates are null when unset (a zero date);
// money and quantities are Currency.
#include <QDateTime>
#include <QString>
#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::Fiscal {

// An owning list: New appends an item with its defaults; references stay
// valid while the list lives (also across New and sorting).
template <typename T>
class TListaRegistros {
public:
    T& New() { return *FItens.emplace_back(std::make_unique<T>()); }
    [[nodiscard]] T& Items(int i) { return *FItens.at(size_t(i)); }
    [[nodiscard]] const T& Items(int i) const { return *FItens.at(size_t(i)); }
    [[nodiscard]] int Count() const { return int(FItens.size()); }
    void Clear() { FItens.clear(); }
    template <typename Menor>
    void Ordenar(Menor menor) {
        std::stable_sort(FItens.begin(), FItens.end(),
                         [&](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) { return menor(*a, *b); });
    }

private:
    std::vector<std::unique_ptr<T>> FItens;
};

// Establishment.
struct TRegistroX1 {
    QString UF, CNPJ, IE, IM, RAZAOSOCIAL;
    // The fiscal tables changed from outside: the name is written marked.
    bool InclusaoExclusao = false;
};

// Application.
struct TRegistroX3 {
    QString LAUDO, NOME, VERSAO;
};

// Totals.
struct TRegistroX9 {
    int TOT_REG = 0;
};

struct TRegistroU1 : TRegistroX1 {};

struct TRegistroA2 {
    bool RegistroValido = true;
    QDateTime DT;
    QString MEIO_PGTO, TIPO_DOC;
    Currency VL;
    QString CNPJ, NUMDOCUMENTO;
};

struct TRegistroP1 : TRegistroX1 {};
struct TRegistroP9 : TRegistroX9 {};
struct TRegistroE9 : TRegistroX9 {};
struct TRegistroZ9 : TRegistroX9 {};

struct TRegistroP2 {
    bool RegistroValido = true;
    QString COD_MERC_SERV, CEST, NCM, DESC_MERC_SERV, UN_MED, IAT, IPPT, ST;
    Currency ALIQ, VL_UNIT;
};

struct TRegistroE1 : TRegistroX1 {
    QDateTime DT_EST;
    QString MODELO_ECF, MARCA_ECF, TIPO_ECF, NUM_FAB, MF_ADICIONAL;
    bool RegistroValido = false;
};

struct TRegistroE2 {
    bool RegistroValido = true;
    QString COD_MERC, CEST, NCM, DESC_MERC, UN_MED;
    Currency QTDE_EST;
    QDateTime DATAESTOQUE, DATAEMISSAO;
};

struct TRegistroE3 {
    bool RegistroValido = true;
    QString NUM_FAB, MF_ADICIONAL, TIPO_ECF, MARCA_ECF, MODELO_ECF;
    QDateTime DT_EST;
};

struct TRegistroD1 : TRegistroX1 {};

struct TRegistroD_Base {
    QString COD_ITEM, DESC_ITEM;
    Currency QTDE_ITEM;
    QString UNI_ITEM;
    Currency VL_UNIT, VL_DESCTO, VL_ACRES, VL_TOTAL;
    QString SIT_TRIB;
    Currency ALIQ;
    QString IND_CANC;
    int DEC_QTDE_ITEM = 0, DEC_VL_UNIT = 0;
};

struct TRegistroD3 : TRegistroD_Base {
    bool RegistroValido = true;
    QDateTime DT_INCLUSAO;
    int NUM_ITEM = 0;
};

struct TRegistroD4 : TRegistroD_Base {
    bool RegistroValido = true;
    QString NUM_DAV;
    QDateTime DT_ALT;
    QString TIP_ALT;
};

struct TRegistroD2 {
    QString NUM_FAB, MF_ADICIONAL, TIPO_ECF, MARCA_ECF, MODELO_ECF, COO, NUM_DAV;
    QDateTime DT_DAV;
    QString TIT_DAV;
    Currency VLT_DAV;
    QString COO_DFV, NUMERO_ECF, NOME_CLIENTE, CPF_CNPJ;
    bool RegistroValido = true;
    TListaRegistros<TRegistroD3> RegistroD3;
    TListaRegistros<TRegistroD4> RegistroD4;
};

struct TRegistroD9 : TRegistroX9 {
    int TOT_REG_D2 = 0, TOT_REG_D3 = 0;
};

struct TRegistroS3 {
    QString COD_ITEM, DESC_ITEM;
    Currency QTDE_ITEM;
    QString UNI_ITEM;
    Currency VL_UNIT;
    QString NUM_MESA;
    int QTDE_DECIMAL = 0, VL_DECIMAL = 2;
    bool RegistroValido = true;
};

struct TRegistroS2 {
    QString CNPJ;
    QDateTime DT_ABER;
    QString SITU, NUM_MESA;
    Currency VL_TOT;
    QString COO_CM, NUM_FAB_CM, COO, NUM_FAB;
    TListaRegistros<TRegistroS3> RegistroS3;
    bool RegistroValido = true;
};

struct TRegistroJ2 {
    QString CNPJ;
    QDateTime DATA_EMISSAO;
    QString NUMERO_ITEM, CODIGO_PRODUTO, DESCRICAO;
    Currency QUANTIDADE;
    QString UNIDADE;
    Currency VALOR_UNITARIO, DESCONTO_ITEM, ACRESCIMO_ITEM, VALOR_LIQUIDO;
    QString TOTALIZADOR_PARCIAL, CASAS_DECIMAIS_QTDE, CASAS_DECIMAIS_VAL_UNIT, NUMERO_NOTA, SERIE_NOTA, CHAVE_NF,
        TIPO_DOC;
    bool RegistroValido = true;
};

struct TRegistroJ1 {
    QString CNPJ;
    QDateTime DATA_EMISSAO;
    Currency SUBTOTAL, DESC_SUBTOTAL;
    QString INDICADOR_DESC;
    Currency ACRES_SUBTOTAL;
    QString INDICADOR_ACRES;
    Currency VALOR_LIQUIDO;
    QString INDICADOR_CANC;
    Currency VAL_CANC_ACRES;
    QString ORDEM_APLIC_DES_ACRES, NOME_CLIENTE, CPFCNPJ_CLIENTE, NUMERO_NOTA, SERIE_NOTA, CHAVE_NF, TIPO_DOC;
    bool RegistroValido = true;
    TListaRegistros<TRegistroJ2> RegistroJ2;
    QString TIPOEMISSAO;
};

struct TRegistroZ1 : TRegistroX1 {};
struct TRegistroZ2 : TRegistroX1 {};
struct TRegistroZ3 : TRegistroX3 {};

struct TRegistroZ4 {
    QString CPF_CNPJ; // as typed; the line holds the document it is (DocumentoCompradorPAF)
    Currency VL_TOTAL_MENSAL, VL_TOTAL_VENDAS, VL_TOTAL_OUTRAS_SAIDAS;
    QDateTime DATA_INI, DATA_FIM;
    QString COO; // the coupon of DATA_INI, named when the document is refused
};

} // namespace Kestro::PDV::Fiscal
