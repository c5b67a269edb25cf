#pragma once
// One more send of an already prepared event (the cancellation 110111, the
// cancellation by substitution 110112) when the journal proves that its send
// never reached the tax authority. An unknown send is settled by a query;
// but when the event was lost on the way (a dropped connection, a crash just
// after the attempt was journaled) every query keeps showing the NFC-e
// authorised without the event, and nothing would ever end the obligation.
//
// The rule reads only what the journal keeps: the sends' answers must name
// no event result (a result, even 573, shows the send arrived), and the
// newest attempt must be a query, started after every send's reservation
// ended, whose retConsSitNFe shows the key authorised (100 or 150) in the
// environment with no event of the type. The caller limits the sends, journals
// the new one like any attempt before calling out, and settles an
// undecided answer to it (573 included) by a query as before.
//
// Pure functions; they never raise.
#include <QDateTime>
#include <QList>
#include <QString>

namespace Kestro::PDV::Fiscal {

// One attempt of an event's journal as the rule reads it.
struct TTentativaEventoJornal {
    bool Envio = false; // a send of the prepared event; otherwise a query of the key
    QDateTime IniciadaEm;
    QDateTime ReservadaAte;
    QDateTime ConcluidaEm; // invalid while the attempt is open
    QString Retorno;       // the answer as stored (empty when none came)
    QString RetornoTardio; // an answer that came after the attempt was recovered
};

// The event whose absence is to be proven.
struct TEventoProcurado {
    QString Chave;
    int Ambiente = 0;
    int TipoEvento = 0;
};

// The answer holds an event result (retEvento): the send reached the
// authority. Text that cannot be read counts as holding one when it names it.
[[nodiscard]] bool RespostaComResultadoEvento(const QString& xml);

// The protocol query's answer (retConsSitNFe) is of the key and environment,
// answers 100 or 150 and carries no event of the type.
[[nodiscard]] bool ConsultaProvaAusenciaEvento(const QString& xml, const TEventoProcurado& evento);

// True when the event may go out once more: no attempt open, at least one
// and fewer than `maximoEnvios` sends, none answered with an event result,
// and the newest attempt a query proving the absence, started after the
// newest send's reservation ended.
[[nodiscard]] bool PodeReenviarAposAusencia(const QList<TTentativaEventoJornal>& tentativas,
                                            const TEventoProcurado& evento, int maximoEnvios);

} // namespace Kestro::PDV::Fiscal
