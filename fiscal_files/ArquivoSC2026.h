#pragma once
// The Santa Catarina fiscal file: a fixed-width ASCII text (shop, developer,
// application, daily receipt totals A2, products P2, stock E2 and the NFC-e
// of a period J1/J2). The records hold what the collector proved; the
// generator only formats, checks and sorts them, refusing instead of
// repairing. The text is never written to disk by itself: the signed
// menuFiscal XML carries it Base64-encoded.
//
// Thread: any; plain functions without state, no database, no file.
// Raises EArquivoSC2026 at the first refusal (no partial text).
#include <QDateTime>
#include <QList>
#include <QString>

#include "foundation/core/Currency.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal {

// Every refusal of the SC file code unless another class is named.
KESTRO_DECLARAR_EXCECAO(EArquivoSC2026, EConvertError);

struct TIdentificacaoArquivoSC {
    QString CNPJ;
    QString IE;
    QString IM;
    QString RazaoSocial;
};

// One A2 movement or daily total.
struct TPagamentoArquivoSC {
    QDateTime Data;        // consolidated totals hold the day (time 00:00)
    QString Intermediador; // code of the payment intermediary; empty: none
    QString Meio;          // NFC-e tPag code: "01" cash, "20" static PIX, "03"/"04" cards
    int TipoDocumento = 0; // 1 sale receipt bound to its NFC-e, 3 customer-account receipt
    Currency Valor;
};

struct TProdutoArquivoSC {
    QString Codigo;
    QString CEST;
    QString NCM;
    QString Descricao;
    QString Unidade;
    QString IAT;  // "A" rounding, "T" truncation
    QString IPPT; // "P" own production, "T" by others
    QString CSTICMS;
    QString CSTIBSCBS;
    QString CClassTrib;
    Currency AliquotaICMS;
    Currency AliquotaIBSUF;
    Currency AliquotaIBSMunicipio;
    Currency ValorUnitario;
};

struct TEstoqueArquivoSC {
    QString Codigo;
    QString Descricao;
    QString Unidade;
    Currency Quantidade; // may be negative
    QDateTime EmissaoArquivo;
    QDateTime PosicaoEstoque;
};

struct TDocumentoArquivoSC {
    QDateTime Emissao;
    QDateTime Autorizacao; // invalid when the document has no authorisation protocol
    Currency ValorLiquido;
    QString Chave;
    QString Serie;
    QString CPF; // empty or 11 digits
    int Numero = 0;
    bool Offline = false;
};

struct TDadosArquivoSC2026 {
    TIdentificacaoArquivoSC Estabelecimento;
    TIdentificacaoArquivoSC Desenvolvedor;
    QString Aplicativo;
    QString Versao;
    QList<TPagamentoArquivoSC> Pagamentos;
    QList<TProdutoArquivoSC> Produtos;
    QList<TEstoqueArquivoSC> Estoques;
    QList<TDocumentoArquivoSC> Documentos;
};

// The state of the file: its days are on Santa Catarina's calendar, a stored
// moment on the day it was there.
inline constexpr char UFArquivoSC[] = "SC";

// The whole text, every line followed by CR LF.
[[nodiscard]] QString GerarTextoArquivoSC2026(const TDadosArquivoSC2026& dados);

// One daily total per day, means, document type and intermediary, in the
// order each first appears.
[[nodiscard]] QList<TPagamentoArquivoSC> ConsolidarMovimentosA2(const QList<TPagamentoArquivoSC>& movimentos);

// The digits of a CNPJ as the shop's row may keep it, punctuation and all.
[[nodiscard]] QString DigitosCNPJ(const QString& texto);

// The field formatters of the file (the label prefixes their messages).
namespace CamposArquivoSC {
[[nodiscard]] QString N(const QString& valor, int largura, const QString& rotulo);
[[nodiscard]] QString X(const QString& valor, int largura, const QString& rotulo, bool maiusculas = false);
[[nodiscard]] QString V(Currency valor, int casas, int largura, const QString& rotulo);
[[nodiscard]] QString D(const QDateTime& data);
} // namespace CamposArquivoSC

} // namespace Kestro::PDV::Fiscal
