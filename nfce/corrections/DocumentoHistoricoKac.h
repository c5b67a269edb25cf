#pragma once
// The identity of one stored NFC-e XML (a legacy coupon's, a file brought
// back after a restore): its key, issuer, model, series, number, numeric
// code, month, emission type, environment and protocol must agree with each
// other before the XML is queried, resent, corrected, re-signed, restored or
// cancelled. Read into the document model, never loaded on a component, so
// any thread may use it; stateless; writes nothing.
#include <QString>

namespace Kestro::PDV::Fiscal {

namespace NFe {
struct TNFe;
}

// What a read gives; all fields empty when it fails.
struct TIdentificacaoDocumentoHistorico {
    QString Chave;     // 44 digits: the Id of infNFe without "NFe"
    QString CNPJ;      // the issuer's, from emit
    QString UF;        // the state of ide's cUF
    QString Protocolo; // nProt of the authorisation carried; empty without one
    int Ambiente = 0;  // tpAmb of ide: 1 production, 2 homologation
    int Modelo = 0;    // mod of ide
};

class ILeitorDocumentoHistorico {
public:
    virtual ~ILeitorDocumentoHistorico() = default;
    [[nodiscard]] virtual TIdentificacaoDocumentoHistorico Ler(const QString& xml) = 0;
};

// EArgumentException "Documento historico sem XML original" (blank), "XML
// historico deve conter uma unica NFC-e" (not exactly one NFC-e that reads),
// "Identidade do XML historico inconsistente" (the key against ide and emit,
// position 35 against tpEmis 1 or 9, the environment), "Protocolo historico
// diverge da NFC-e" (a protocol group of another key, status other than 100
// or 150, or another environment).
class TLeitorDocumentoHistoricoKac final : public ILeitorDocumentoHistorico {
public:
    [[nodiscard]] TIdentificacaoDocumentoHistorico Ler(const QString& xml) override;
};

// The same read, leaving the document in `nota` for the caller's further checks.
[[nodiscard]] TIdentificacaoDocumentoHistorico LerDocumentoHistorico(const QString& xml, NFe::TNFe& nota);

} // namespace Kestro::PDV::Fiscal
