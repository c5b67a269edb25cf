/*
 * Makes random GUIDs and checks the form of text.
 */
#include "foundation/core/Identificador.h"

#include <QRegularExpression>
#include <QUuid>

namespace Kestro {

QString NovoIdentificador() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool IdentificadorValido(const QString& texto) {
    static const QRegularExpression forma(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    // The pattern's $ also matches before a final line feed; the size test refuses those 37
    // characters.
    return texto.size() == 36 && forma.match(texto).hasMatch();
}

} // namespace Kestro
