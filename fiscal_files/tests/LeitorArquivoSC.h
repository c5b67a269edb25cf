#pragma once
// A reader of the Santa Catarina file written from the published layout, not
// from the generator: every line ends in CR LF, holds printable ASCII only,
// has its record's length, each field its kind (N digits, X text, V digits,
// D a real date, the sign) and each block its sort order.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace Kestro::PDV::Fiscal::Teste {

struct TRegistroSC {
    QString Tipo;
    QMap<QString, QString> Campos; // as written (padded)
    QString Linha;
};

// Raises std::runtime_error naming the line and the rule it breaks.
QList<TRegistroSC> LerArquivoSC(const QByteArray& texto);
// The records of one type, in file order.
QList<TRegistroSC> RegistrosSC(const QList<TRegistroSC>& registros, const QString& tipo);

} // namespace Kestro::PDV::Fiscal::Teste
