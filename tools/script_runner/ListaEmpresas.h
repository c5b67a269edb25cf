#pragma once
// The runner's list of databases, "empresas.xml" beside the executable: the
// XML data packet of a client dataset (root DATAPACKET Version "2.0", the
// columns under METADATA/FIELDS, one ROWDATA/ROW per database with the
// columns as attributes). The program only reads it; the file is kept by hand
// or by other tools. A missing file is written with the columns and no rows.
#include <QByteArray>
#include <QString>
#include <vector>

#include "foundation/core/Excecao.h"
#include "tools/script_runner/ConfigBD.h"

namespace Kestro::Ferramentas::ExecutorScripts {

KESTRO_DECLARAR_EXCECAO(EListaEmpresas, Exception);

struct TEmpresa {
    QString Descricao;
    TConfigBD Banco;
};

// The file written when there is none: the four columns, no rows, and a
// header without an encoding declaration.
QByteArray DataPacketEmpresasVazio();

// The rows in file order (the RowState attribute a row may carry is not
// read). Writes the empty packet first when the file does not exist.
// EListaEmpresas when it cannot be written or read, or is not such a packet.
std::vector<TEmpresa> CarregarEmpresas(const QString& arquivo);

} // namespace Kestro::Ferramentas::ExecutorScripts
