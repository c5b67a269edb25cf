#pragma once
// Local check of one NF-e/NFC-e against the tax authority's published
// rejection rules, run before the document is sent so that a document the
// authority would refuse is stopped at the terminal with the authority's own
// code and wording.
//
// Use: create it over the document, set the component values (Ambiente,
// tpEmis, CodigoUF, UF, TimeZoneConf), call Validar, read Erros. Every rule
// is evaluated on every run; all failures are reported at once:
//
//   Erro(s) nas Regras de negócios da NF-e: 123 CR LF
//   704-Rejeição: NFC-e com Data-Hora de emissão atrasada CR LF
//   777-Rejeição: Obrigatória a informação do NCM completo [nItem: 3] CR LF
//
// An NFC-e's QR code and consultation address are checked as the authority
// checks them (hash, key, the state's addresses) after the document rules;
// an offline version 2 code also has its day, total and digest compared
// with the document (921, 922, 923: codes of this check, the authority's
// tables naming none for them).
//
// Callers find a failed item by "nItem: " followed by digits and recognise
// the text by its first line.
//
// Every time rule compares instants, both sides with their offsets: a
// date-time with a zone (read with its offset, the computer's local time) is
// that instant, and a plain wall clock (marked UTC, as the model holds one
// without a zone) is the issuing state's clock of TimeZoneConf. Dates (due,
// manufacturing, validity) are days of the state's calendar, compared with
// the emission's day on that clock. The result never depends on the
// computer's zone.
//
// The check never changes the document, raises nothing and keeps no state
// between runs. One object belongs to one thread at a time.
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <map>

#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/ConversaoNFe.h"
#include "nfce/document/FusoHorarioUF.h"

namespace Kestro::PDV::Fiscal::NFe {

struct TNFe;
struct TDetCollectionItem;

class TNFeValidarRegras {
public:
    // The document is not owned and must outlive the check.
    explicit TNFeValidarRegras(const TNFe& nfe);

    const TNFe& NFe() const { return *FNFe; }
    void SetNFe(const TNFe& nfe) { FNFe = &nfe; }

    // Component values, set by the caller before Validar.
    // Layout version of the settings; no rule reads it.
    TVersaoDF VersaoDF = ve200;
    // Environment of the web services (rule 252).
    TKacTipoAmbiente Ambiente = taProducao;
    // XML code of the configured emission type: 1 normal, 6 SVC-AN, 7 SVC-RS,
    // 9 offline... (rules 570, 713).
    int tpEmis = 0;
    // IBGE code of the authorising state (rule 226).
    int CodigoUF = 0;
    // Abbreviation of that state; gives the clock of Validar().
    QString UF;
    // How Validar() finds the state's current time. The default follows the
    // state's civil zone, never the computer's.
    TTimeZoneConf TimeZoneConf{tzPCN, {}};
    // The QR code rules of an NFC-e that carries one (395, 397, 464, 921-923, 878):
    // the terminal's CSC, against which the version 2 hash is recomputed, and
    // the addresses the issuer's state publishes for the document's
    // environment, the QR one by QR version (2, 3). An empty value leaves its
    // rule out.
    QString CSC;
    std::map<int, QString> URLQRCode;
    QString URLConsulta;

    // Runs every rule against the document with `agora` as the reference
    // "now" (the authorising state's wall clock, e.g. DataHoraAtualUF).
    // True when no rule failed; then Erros() is empty.
    [[nodiscard]] bool Validar(const QDateTime& agora);
    // The same with the state's current time, taken on each call from
    // TimeZoneConf for UF (or, when UF is empty, the document's cUF).
    [[nodiscard]] bool Validar();

    // The rejection text of the last run; empty when it passed.
    const QString& Erros() const { return FErros; }

private:
    void RegrasAbertura();
    void RegrasModelo55();
    void RegrasFatura55();
    void RegrasModelo65();
    void RegrasQRCode();
    void RegrasDocumento();
    void RegrasLocais();
    // Items, sums, totals and payments.
    void RegrasItensTotaisPagamentos();
    struct TSomas;
    void RegrasItem(const TDetCollectionItem& det, TSomas& somas);
    void RegrasItemVersao4(const TDetCollectionItem& det, TSomas& somas);
    void Somar(const TDetCollectionItem& det, TSomas& somas) const;
    void RegrasTotais(const TSomas& somas);
    void RegrasPagamento();

    // Milliseconds since the epoch of the instant (see above); a date-time
    // not set is MomentoZero().
    qint64 Instante(const QDateTime& dataHora) const;
    // The wall-clock milliseconds (ComparacaoRegras.h) of the date-time on the
    // issuing state's clock, for the rules on days.
    qint64 RelogioUF(const QDateTime& dataHora) const;
    QString UFDoRelogio() const;

    // Appends the message when the rule failed.
    void Regra(bool falhou, QStringView mensagem);
    void RegraItem(bool falhou, QStringView mensagem, int nItem);
    bool Versao4() const;

    const TNFe* FNFe;
    qint64 FpAgora = 0; // the instant of "now", see Instante
    QString FErros;
};

} // namespace Kestro::PDV::Fiscal::NFe
