#pragma once
// The sale's XML the NF-e e-mail road sends, shared by the test and its helper.
#include <QByteArray>
#include <QString>

namespace Kestro::PDV::Fiscal::Teste {

inline const QByteArray XMLEmailEstrada =
    "<nfeProc versao=\"4.00\"><NFe><infNFe Id=\"NFe35261211222333000181650010000007311200007310\"/></NFe></nfeProc>";
inline const QString NomeXMLEmailEstrada = QStringLiteral("35261211222333000181650010000007311200007310-nfe.xml");

} // namespace Kestro::PDV::Fiscal::Teste
