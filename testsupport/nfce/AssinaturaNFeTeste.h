#pragma once
// A signed NFC-e: written documents signed with the shop's test certificate,
// and checked with xmllint against the published schemas, as independent oracle.
#include <QByteArray>
#include <QString>
#include <map>

#include "nfce/sefaz/ssl/DFeSSL.h"

namespace Kestro::PDV::Fiscal::NFe::Teste {

// One facade for the whole test process (see Fiscal::Teste::NovoSSL).
TDFeSSL& SSLTeste();

// The document signed as the NF-e component signs it (enveloped, over infNFe).
QByteArray Assinar(const QString& xml);

// A schema file of the published PL_010 set.
QString Schema(const char* nome);

// Validates every document in one xmllint run; gives, per name, an empty
// text when valid or xmllint's messages for that file.
std::map<QString, QString> ValidarComXmllint(const std::map<QString, QByteArray>& documentos, const char* schema);

} // namespace Kestro::PDV::Fiscal::NFe::Teste
