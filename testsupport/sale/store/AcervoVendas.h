#pragma once
// A shop's past as the sale tables keep it: concluded sales with their
// legacy coupons (numbered NFC-e of each terminal's series, non-fiscal
// coupons with their COO, cancelled ones, REST orders with their ticket) and
// their closed queue rows, spread over the terminal itself, other terminals
// and earlier years. For the tests and benchmarks of what a sale reads
// beside a year of stored sales.
#include <QDateTime>

#include "foundation/database/Conexao.h"

namespace Kestro::Teste {

struct TAcervoVendas {
    int Terminal = 1;                           // the terminal under test: a third of the past is its own
    int Serie = 1;                              // its NFC-e series (another terminal's is Serie + its distance)
    int PrimeiroNumero = 1;                     // of each series' NFC-e
    int Quantidade = 1000;                      // sales and coupons in all
    QDateTime Ate;                              // the newest one is before this moment (default: an hour ago)
    QString Prefixo = QStringLiteral("ACERVO"); // of the sales' IDs and the REST tickets
};

// What was sown, for the assertions.
struct TAcervoSemeado {
    int MaiorNumeroProprio = 0;  // the highest NFC-e number of the terminal's series
    int MaiorCOOProprio = 0;     // the terminal's highest COO
    QString TicketProprio;       // the newest REST order concluded on the terminal this year
    QString TicketOutroTerminal; // one concluded on another terminal
};

// Inserts the past in one transaction of `conexao` (no other must be open).
TAcervoSemeado SemearAcervoVendas(BancoDados::TConexao& conexao, const TAcervoVendas& acervo);

} // namespace Kestro::Teste
