/*
 * Turns engine status codes into the kinds of error that callers branch on, and builds the
 * exception that carries them. ClassificarCodigos() looks for known codes group by group and
 * returns the first kind that matches. The EBancoDados constructor takes the kind as given and
 * does not check it against the codes, so whoever raises the exception classifies first.
 */
#include "foundation/database/ErroBanco.h"

#include <algorithm>
#include <initializer_list>

namespace Kestro::BancoDados {

namespace {

// ISC codes (iberror.h); kept here so that users need no Firebird header.
constexpr intptr_t isc_deadlock = 335544336, isc_lock_conflict = 335544345, isc_update_conflict = 335544451,
                   isc_lock_timeout = 335544510, isc_no_dup = 335544349, isc_unique_key_violation = 335544665,
                   isc_foreign_key = 335544466, isc_network_error = 335544721, isc_net_connect_err = 335544722,
                   isc_net_read_err = 335544726, isc_net_write_err = 335544727, isc_net_lookup_err = 335544704,
                   isc_lost_db_connection = 335544741, isc_conn_lost = 335544648, isc_shutdown = 335544528,
                   isc_shutinprog = 335544506, isc_att_shutdown = 335544856, isc_connect_reject = 335544421,
                   isc_unavailable = 335544375, isc_login = 335544472, isc_bad_db_format = 335544323,
                   isc_dsql_error = 335544569, isc_sqlerr = 335544436, isc_dsql_command_err = 335544570,
                   isc_dsql_field_err = 335544578, isc_dsql_relation_err = 335544580,
                   isc_dsql_procedure_err = 335544581, isc_dsql_token_unk_err = 335544634,
                   isc_dsql_count_mismatch = 335544669, isc_command_end_err2 = 335544851,
                   isc_dsql_sqlda_err = 335544583, isc_wrong_ods = 335544379, isc_transliteration_failed = 335544565;

// True when at least one code is among those sought, wherever it stands in the list; false for an
// empty list.
bool Algum(const std::vector<intptr_t>& codigos, std::initializer_list<intptr_t> procurados) {
    return std::any_of(codigos.begin(), codigos.end(), [&](intptr_t c) {
        return std::find(procurados.begin(), procurados.end(), c) != procurados.end();
    });
}

// Puts the engine's several lines on one line for the exception message, with runs of blanks
// reduced to one. The constructor applies it to the message alone; FTextoMotor keeps the line
// breaks, which the script runner later splits on.
QString Juntar(const QString& texto) {
    QString r = texto;
    r.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return r.simplified();
}

} // namespace

// A UsoIndevido text was written by this layer and is already a full message, so it goes without
// the summary and without joining lines. Other kinds get both: "a\nb" with ConflitoBloqueio
// becomes the summary, ": " and "a b".
EBancoDados::EBancoDados(TTipoErroBanco tipo, const QString& textoMotor, std::vector<intptr_t> codigos, int sqlCode,
                         QString sqlState)
    : Exception(tipo == TTipoErroBanco::UsoIndevido ? textoMotor : ResumoTipo(tipo) + QStringLiteral(": ") + Juntar(textoMotor)),
      FTipo(tipo), FTextoMotor(textoMotor), FCodigos(std::move(codigos)), FSqlCode(sqlCode),
      FSqlState(std::move(sqlState)) {}

bool EBancoDados::TemCodigo(intptr_t codigo) const {
    return std::find(FCodigos.begin(), FCodigos.end(), codigo) != FCodigos.end();
}

QString EBancoDados::ResumoTipo(TTipoErroBanco tipo) {
    switch (tipo) {
    case TTipoErroBanco::ConflitoBloqueio: return QStringLiteral("Registro bloqueado ou alterado por outra transacao");
    case TTipoErroBanco::ViolacaoChaveUnica: return QStringLiteral("Registro duplicado (chave unica ou primaria)");
    case TTipoErroBanco::ViolacaoChaveEstrangeira: return QStringLiteral("Registro vinculado a outro (chave estrangeira)");
    case TTipoErroBanco::FalhaConexao: return QStringLiteral("Falha na conexao com o banco de dados");
    case TTipoErroBanco::ComandoInvalido: return QStringLiteral("Comando SQL invalido");
    case TTipoErroBanco::UsoIndevido: return QStringLiteral("Uso indevido do banco de dados");
    case TTipoErroBanco::TextoForaDoConjunto:
        return QStringLiteral("Texto com caractere que o banco de dados nao guarda");
    case TTipoErroBanco::TempoEsgotado: return QStringLiteral("Tempo limite do comando no banco de dados esgotado");
    case TTipoErroBanco::Interrompido: return QStringLiteral("Comando no banco de dados interrompido pelo programa");
    // Leaves the switch for the general text below, which also serves a value outside the enum.
    case TTipoErroBanco::Outro: break;
    }
    return QStringLiteral("Falha no banco de dados");
}

// The order of the tests decides, not the order of the codes. A status list often holds a general
// SQL code next to the precise one: {335544569, 335544665} has isc_dsql_error first, yet gives
// ViolacaoChaveUnica because keys are tested before the general codes. UsoIndevido, TempoEsgotado
// and Interrompido do not come from here.
TTipoErroBanco ClassificarCodigos(const std::vector<intptr_t>& codigos) {
    // Tested first, so a lost connection is reported as such even when the list also names a
    // conflict or a statement error.
    if (Algum(codigos, {isc_network_error, isc_net_connect_err, isc_net_read_err, isc_net_write_err,
                        isc_net_lookup_err, isc_lost_db_connection, isc_conn_lost, isc_shutdown, isc_shutinprog,
                        isc_att_shutdown, isc_connect_reject, isc_unavailable, isc_login, isc_bad_db_format,
                        isc_wrong_ods}))
        return TTipoErroBanco::FalhaConexao;
    if (Algum(codigos, {isc_lock_conflict, isc_update_conflict, isc_deadlock, isc_lock_timeout}))
        return TTipoErroBanco::ConflitoBloqueio;
    if (Algum(codigos, {isc_unique_key_violation, isc_no_dup})) return TTipoErroBanco::ViolacaoChaveUnica;
    if (Algum(codigos, {isc_foreign_key})) return TTipoErroBanco::ViolacaoChaveEstrangeira;
    if (Algum(codigos, {isc_transliteration_failed})) return TTipoErroBanco::TextoForaDoConjunto;
    // Kept last among the groups: isc_dsql_error and isc_sqlerr are general, and testing them
    // earlier would hide the precise kinds above.
    if (Algum(codigos, {isc_dsql_error, isc_sqlerr, isc_dsql_command_err, isc_dsql_field_err, isc_dsql_relation_err,
                        isc_dsql_procedure_err, isc_dsql_token_unk_err, isc_dsql_count_mismatch,
                        isc_command_end_err2, isc_dsql_sqlda_err}))
        return TTipoErroBanco::ComandoInvalido;
    // Reached for an empty list too.
    return TTipoErroBanco::Outro;
}

} // namespace Kestro::BancoDados
