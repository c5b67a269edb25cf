#pragma once
// The card group (detPag/card) of one electronic payment of an NFC-e, as the
// payments subsystem derives it from an approved payment and the emission
// writes it: tPag, tBand, acquirer CNPJ, authorisation and integration.
#include <QString>

namespace Kestro::PDV::Fiscal {

struct TDadosCartaoNFCe {
    QString IDPagamento;     // the sale payment's ID
    QString TipoFiscal;      // tPag, two digits ("03" credit, "04" debit, "11" meal voucher, ...)
    QString Bandeira;        // tBand, two digits
    QString CNPJAdquirente;  // acquirer CNPJ; may be empty
    QString Autorizacao;     // cAut
    bool Integrado = false;  // tpIntegra 1 (integrated) instead of 2

    bool operator==(const TDadosCartaoNFCe&) const = default;
};

} // namespace Kestro::PDV::Fiscal
