#pragma once
// Content checks of single fields that the document writer and the rule
// check apply before recording "Conteúdo inválido", and two small field
// helpers. Pure functions; where a rule depends on the current year the
// date is a parameter (today by default). None raises.
#include <QDate>
#include <QString>

#include "foundation/core/RelogioPrograma.h"
#include "nfce/document/ValidadorDocumentos.h"
#include "nfce/document/ValidadorIE.h"

namespace Kestro::PDV::Fiscal::NFe {

// Export registration `nRE`: empty, all zeros, or 12 digits whose year is
// within one of today's and whose last three digits are 1-999.
bool ValidarNRE(const QString& nre, const QDate& hoje = Kestro::Relogio::Hoje());
// Drawback act `nDraw` (9 digits, or 11 of which the last 9 count): year
// within two of today's and a mod-11 check digit.
bool ValidarDrawback(const QString& ato, const QDate& hoje = Kestro::Relogio::Hoje());
// RECOPI number: 20 digits with two mod-11 check digits.
bool ValidarRECOPI(const QString& recopi);
// NVE: two letters and four digits.
bool ValidarNVE(const QString& nve);
// SUFRAMA registration. Only the digits count, so a registration written
// with punctuation is checked on its digits instead of failing.
bool ValidarISUF(const QString& isuf);
// ISSQN service list item without its dot (101 for 1.01).
bool ValidarListaServicos(int item);
// 1: listed country; 0: check digit right (or not listed but well formed);
// -1: wrong check digit.
int ValidarCodigoPais(int codigo);
// IBGE municipality code (9999999 abroad).
bool ValidarMunicipio(int codigo);
// The 27 state abbreviations and "EX", upper case only.
bool ValidarUF(const QString& uf);
// Model of a referenced NF: 1 before layout 4.00, 1 or 2 from it.
bool ValidarModeloRefNF(int modelo, double versao);
// Street number: a one- or two-digit number gets leading zeros when asked.
QString AjustarNro(bool ajustar, const QString& numero);
// Base64 of the SHA-1 of CSRT + access key in Windows-1252 (28 characters).
QString CalcularHashCSRT(const QString& csrt, const QString& chave);

// Names the rejection-rule check uses for the same checks.
inline bool ConferirDigitoMunicipio(int codigo) { return ValidarMunicipio(codigo); }
inline bool ConferirSiglaUF(const QString& uf) { return ValidarUF(uf); }
inline bool ConferirInscricaoEstadual(const QString& ie, const QString& uf) {
    return !ie.trimmed().isEmpty() && ValidarIE(ie, uf);
}
inline bool ConferirGTIN(const QString& gtin) { return ValidarGTIN(gtin); }
inline bool ConferirPrefixoGTIN(const QString& gtin) { return ValidarPrefixoGTIN(gtin); }

} // namespace Kestro::PDV::Fiscal::NFe
