#pragma once
// Proofs that a corrected or regenerated NFC-e XML changes only what the
// treated rejection allows. Each compares the canonical text of the stored
// and the proposed infNFe with the permitted paths left out; signatures are
// not compared (the corrected XML is signed again). Text only: no component,
// no database, no state; any thread. Every failure raises
// EInvalidOpException with the rule's message; parser errors propagate.
#include <QDateTime>
#include <QString>
#include <vector>

namespace Kestro::PDV::Fiscal::Correcoes {

// Offline totals correction: descriptions, EAN codes, additional
// information, technical responsible, program version and totals other
// than vNF/vNFTot may change; nothing else.
void ValidarCorrecaoOffline(const QString& original, const QString& corrigido);
// The items' CFOPs still equal the list read from the coupon, in order.
void ConferirCFOPDaProposta(const QString& xml, const std::vector<int>& cfops);
// Rejections 382, 532, 778 and 806 (the last two for the chosen item, 1 or more).
void ValidarCorrecaoTributaria(const QString& original, const QString& corrigido, int rejeicao, int itemEscolhido);
// Rejection 392: only the card's acquirer CNPJ and authorisation code, normal emission.
void ValidarCorrecao392(const QString& original, const QString& corrigido);
// Tax-regime regularisation of rejections 180 and 386: only the CRT, the
// items' ICMS groups by the permitted transitions and, for 180, the ICMS
// totals they imply; a CRT 1 to 3 conversion also the LPG single-phase group.
void ValidarRegularizacaoCRT180(const QString& original, const QString& corrigido, int rejeicao);
// Rejection 704: only dhEmi, kept in the key's month, not earlier than the
// original and within now-240 s .. now+60 s. Returns the corrected dhEmi.
QDateTime ConferirRegularizacaoData(const QString& original, const QString& corrigido, const QDateTime& agora);

} // namespace Kestro::PDV::Fiscal::Correcoes
