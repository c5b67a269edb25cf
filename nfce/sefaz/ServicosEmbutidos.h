#pragma once
// The built-in SEFAZ service table (INI text), compiled in from
// servicos/KestroNFeServicos.ini, which servicos/gerar_servicos.py
// regenerates from the published address lists.
#include <QByteArray>
#include <QString>

namespace Kestro::PDV::Fiscal {

// The table named so ("KestroNFeServicos", letter case ignored); empty for another name.
QByteArray ServicosEmbutidos(const QString& nome);

} // namespace Kestro::PDV::Fiscal
