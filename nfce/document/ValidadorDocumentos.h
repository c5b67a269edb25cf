#pragma once
// Check digits of the documents the fiscal code validates: CPF, CNPJ (also
// the alphanumeric CNPJ) and GTIN, from the public rules of each.
// Pure functions, safe from any thread; none raises.
#include <QString>

namespace Kestro::PDV::Fiscal::NFe {

// 11 digits (dots and hyphen allowed) with both mod-11 digits; the eleven
// repeated-digit numbers are refused. False for the empty text.
bool ValidarCPF(const QString& cpf);
// 12 characters 0-9/A-Z and 2 check digits (dots, slash and hyphen
// allowed); each character counts as its code minus the code of "0".
// All-equal digits are refused. False for the empty text.
bool ValidarCNPJ(const QString& cnpj);
// The letters and digits decide: more than 11 is a CNPJ, else a CPF.
bool ValidarCNPJouCPF(const QString& documento);

// Empty when the GTIN (8, 12, 13 or 14 digits) has a right check digit;
// otherwise the reason, for an alert.
QString ValidarGTINMensagem(const QString& gtin);
// Empty when the GS1 prefix of the GTIN is one allocated for trade items
// (country prefixes, ISBN/ISSN); restricted-circulation, coupon and
// unallocated prefixes give the reason.
QString ValidarPrefixoGTINMensagem(const QString& gtin);
bool ValidarGTIN(const QString& gtin);
bool ValidarPrefixoGTIN(const QString& gtin);

// The check digit of the rule shared by the access key and CNPJ: weights
// `pesoMinimo` to `pesoMaximo` from the right, then again from `pesoMinimo`;
// each character counts as its code minus "0"; 11 minus the remainder, 0
// for remainder 0 or 1.
int DigitoModulo11(const QString& texto, int pesoMaximo = 9, int pesoMinimo = 2);

} // namespace Kestro::PDV::Fiscal::NFe
