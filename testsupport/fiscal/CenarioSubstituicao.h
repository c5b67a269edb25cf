#pragma once
// A sale left behind by offline contingency, built through the fiscal store
// as the processing leaves it: a normal original sent with an open outcome,
// an offline substitute authorised with its print confirmed, and the
// original's later query (not found, or authorised after all). The queue row
// ends released and due.
#include <QString>

#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"

namespace Kestro::Teste {

enum class TDesfechoOriginal {
    Aberto,      // no query yet: the original stays DESCONHECIDO
    NaoRecebida, // a clean 217: the numbering decision is taken
    Autorizada,  // authorised after all: two authorised NFC-e
};

struct TCenarioSubstituicao {
    TVendaFiscalTeste Venda;
    QString Original, Substituta;
    QString ChaveOriginal, ChaveSubstituta;
    QString Consulta; // the query attempt of the original, when made
};

// Keys of the state `codigoUF` (35 SP, 42 SC, ...), the test company's.
TCenarioSubstituicao MontarCenarioSubstituicao(TBancoFiscalTeste& dados,
                                               Kestro::PDV::Fiscal::TArmazenamentoFiscalFireDAC& fiscal,
                                               int codigoUF, TDesfechoOriginal desfecho);

// The sale's DANFE print started through the print reservations of the
// test terminal, and confirmed when asked.
void ImprimirDANFETeste(TBancoFiscalTeste& dados, const QString& venda, bool confirmar);

// A prepared XML shaped like a signed NFC-e of the key.
QString XMLNFCeDeTeste(const QString& chave, int numero);

} // namespace Kestro::Teste
