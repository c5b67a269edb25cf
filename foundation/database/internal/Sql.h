#pragma once
// Lexing shared by the named-parameter translation and the script splitter.
#include <QString>
#include <QStringList>
#include <vector>

namespace Kestro::BancoDados::Interno {

enum class TTrecho { Nenhum, Literal, Comentario };

// When text[i] opens a literal ('...', "..."), a "--" comment or a "/* */"
// comment, returns the position after it (the end of text when unterminated,
// with `fechado` false); otherwise returns i. `tipo` tells what was skipped.
qsizetype PularTrecho(const QString& texto, qsizetype i, bool& fechado, TTrecho& tipo);

// The first `n` words (upper-case, comments skipped), e.g. "EXECUTE BLOCK".
QStringList PrimeirasPalavras(const QString& sql, int n);

struct TSqlTraduzido {
    QString Sql;                   // with "?" in place of ":NOME"
    std::vector<QString> Posicoes; // name (upper-case) of each "?"; empty names for written "?"
    QStringList Nomes;             // distinct names, in order
};

// Translates ":NOME" to "?" (outside literals and comments). Statements whose
// body is PSQL (CREATE, ALTER, RECREATE, DROP, DECLARE, COMMENT, GRANT,
// REVOKE, EXECUTE BLOCK) are left as written, counting only their "?".
// With `nomeados` false nothing is translated. Mixing ":NOME" and "?" raises EBancoDados (UsoIndevido).
TSqlTraduzido TraduzirParametros(const QString& sql, bool nomeados = true);

} // namespace Kestro::BancoDados::Interno
