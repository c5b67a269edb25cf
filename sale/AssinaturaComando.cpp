/*
 * Builds a command's text and hashes it. A chained signature puts the earlier one first among the
 * values, so it depends on everything signed before it and on the order of the stages.
 */
#include "sale/AssinaturaComando.h"

#include "foundation/core/Hash.h"
#include "sale/JsonCompacto.h"

namespace Kestro::PDV::Vendas {

QString TextoAssinatura(const QString& nome, const QStringList& valores) {
    TEscritorJson e;
    e.IniciarLista();
    e.Texto(nome);
    for (const auto& v : valores) e.Texto(v);
    e.FimLista();
    return e.Resultado();
}

QString AssinaturaComando(const QString& nome, const QStringList& valores) {
    return Kestro::Sha256Hex(TextoAssinatura(nome, valores).toUtf8());
}

QString AssinaturaEncadeada(const QString& nome, const QString& anterior, const QStringList& extras) {
    QStringList valores{anterior};
    valores += extras;
    return AssinaturaComando(nome, valores);
}

} // namespace Kestro::PDV::Vendas
