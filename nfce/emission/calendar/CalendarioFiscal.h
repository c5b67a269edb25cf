#pragma once
// The terminal's fiscal calendar (group CALENDARIO_FISCAL of its
// configuration) and the legal deadline of an offline NFC-e: the end of the
// first working day of the emitter's municipality after the day of emission.
//
// Wall-clock times of the emitter (EmissaoLocal, LimiteLocal) are QDateTime
// values in the Qt::UTC time spec used as naive date and time, so that no
// zone rule of the terminal applies to them; instants are real UTC values.
//
// Stateless over values; any thread. Reading and validation raise
// EArgumentException (EInvalidOpException for a stored key of another type)
// with the operator's texts; Calcular never fails for a deadline it cannot
// determine, it says why in the message.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Fiscal {

// Key name and default text in, stored value text out (the default when absent).
using TLeituraCalendarioFiscal = std::function<QString(const QString& chave, const QString& padrao)>;

struct TPrazoOffline {
    bool Apurado = false; // a deadline was determined
    bool Vencido = false; // the current time is past it
    QDateTime LimiteLocal;
    QDateTime LimiteUTC;
    QString Mensagem; // always filled
};

struct TCalendarioFiscal {
    bool Confirmado = false;
    int Municipio = 0; // IBGE code, seven digits
    QDate Inicio;      // invalid when not given
    QDate Fim;
    QString Fonte;
    std::array<bool, 7> DiasSemana{}; // [0] Sunday ... [6] Saturday
    std::vector<QDate> SemExpediente;
    std::vector<QDate> ExpedienteExcepcional;

    // Reads every key through `ler`, converts and validates.
    static TCalendarioFiscal Carregar(const TLeituraCalendarioFiscal& ler);
    // Raises on the first broken rule.
    void Validar() const;
    // The deadline of an emission at `emissaoLocal` (the emitter's wall
    // clock, UTC offset `offsetMinutos`), as of `agoraUTC`.
    TPrazoOffline Calcular(int municipioEmissor, const QDateTime& emissaoLocal, int offsetMinutos,
                           const QDateTime& agoraUTC) const;
};

// The calendar stored for the terminal, read in one query.
struct TPrazoOfflineConsulta {
    static TCalendarioFiscal Carregar(BancoDados::TConexao& conexao, int terminal);
};

// A new local-database connection (not yet open).
using TCriarConexaoLocal = std::function<std::unique_ptr<BancoDados::TConexao>()>;

// Opens a connection of its own, loads the terminal's calendar and frees the
// connection whatever happens.
TCalendarioFiscal LerCalendarioFiscalDoTerminal(int terminal, const TCriarConexaoLocal& criarConexao);

struct TEmissaoNFCeOffline {
    int Municipio = 0;
    int OffsetMinutos = 0;
    QDateTime EmissaoLocal;
};

// Municipality, offset and local emission time of the original XML of an
// offline NFC-e (no DTD, no entities, no protocol wrapper).
TEmissaoNFCeOffline LerEmissaoNFCeOffline(const QString& xml);
TPrazoOffline CalcularPrazoOfflineDaNFCe(const TCalendarioFiscal& calendario, const QString& xml,
                                         const QDateTime& agoraUTC);

} // namespace Kestro::PDV::Fiscal
