#pragma once
// The status line of the last sale's NFC-e while the fiscal queue works in
// the background: the sale's queue row, its current fiscal document (the
// latest of a replacement chain) and that document's print reservation,
// classified into one operator text and two flags.
//
// Thread: the caller's (the checkout's connection, main thread); the reading
// blocks on the database and raises BancoDados::EBancoDados.
#include <QString>

#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Fiscal {

struct TEstadoEmissaoSegundoPlano {
    QString Impressao;   // state of the print reservation
    QString Fila;        // state of the queue row
    QString Numero;      // NFC-e number
    QString Documento;   // state of the fiscal document
    QString CodigoTexto; // cStat as text
    int Codigo = 0;      // cStat, 0 when none
    bool SemImpressaoOffline = true; // the document has no offline print time
};

// A missing row or column reads as empty text or 0.
[[nodiscard]] TEstadoEmissaoSegundoPlano LerEstadoEmissaoSegundoPlano(BancoDados::TConexao& conexao,
                                                                      const QString& venda);

struct TTextoEmissaoSegundoPlano {
    QString Texto;
    bool Finalizado = true; // nothing more will happen by itself
    bool Liberado = false;  // the checkout may go on
};
[[nodiscard]] TTextoEmissaoSegundoPlano TextoEmissaoSegundoPlano(const TEstadoEmissaoSegundoPlano& estado);

} // namespace Kestro::PDV::Fiscal
