/*
 * Scans SQL text character by character, without parsing its grammar. PularTrecho is the base: the
 * other functions call it at every position, and a returned position equal to the one given means
 * ordinary text to handle themselves. TraduzirParametros first asks CorpoPsql, through
 * PrimeirasPalavras, whether names may be replaced, then copies the statement while recording the
 * parameters in order.
 */
#include "foundation/database/internal/Sql.h"

#include "foundation/database/internal/Firebird.h"

namespace Kestro::BancoDados::Interno {

namespace {

bool InicioIdentificador(QChar c) { return c.isLetter() || c == u'_'; }
// Wider than the start rule: "$" is accepted inside a word, as in RDB$DATABASE, and so are digits.
bool ParteIdentificador(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// In such statements ":X" can refer to a PSQL variable, and replacing it would break the body.
// EXECUTE alone is not enough: EXECUTE PROCEDURE still gets its names translated.
bool CorpoPsql(const QString& sql) {
    const QStringList p = PrimeirasPalavras(sql, 2);
    if (p.isEmpty()) return false;
    static const QStringList ddl = {QStringLiteral("CREATE"),  QStringLiteral("ALTER"),   QStringLiteral("RECREATE"),
                                    QStringLiteral("DROP"),    QStringLiteral("DECLARE"), QStringLiteral("COMMENT"),
                                    QStringLiteral("GRANT"),   QStringLiteral("REVOKE")};
    if (ddl.contains(p[0])) return true;
    return p.size() == 2 && p[0] == u"EXECUTE" && p[1] == u"BLOCK";
}

} // namespace

qsizetype PularTrecho(const QString& t, qsizetype i, bool& fechado, TTrecho& tipo) {
    fechado = true;
    tipo = TTrecho::Nenhum;
    const qsizetype n = t.size();
    if (i >= n) return i;
    const QChar c = t[i];
    if (c == u'\'' || c == u'"') {
        tipo = TTrecho::Literal;
        for (qsizetype j = i + 1; j < n; ++j) {
            if (t[j] == c) {
                // Two quotes in a row stand for one inside the literal, so 'it''s' is skipped as a
                // whole instead of ending after "it".
                if (j + 1 < n && t[j + 1] == c) {  // doubled quote
                    ++j;
                    continue;
                }
                return j + 1;
            }
        }
        fechado = false;
        return n;
    }
    if (c == u'-' && i + 1 < n && t[i + 1] == u'-') {
        tipo = TTrecho::Comentario;
        const qsizetype fim = t.indexOf(u'\n', i);
        return fim < 0 ? n : fim;  // the line break stays (it separates words)
    }
    if (c == u'/' && i + 1 < n && t[i + 1] == u'*') {
        tipo = TTrecho::Comentario;
        const qsizetype fim = t.indexOf(QStringLiteral("*/"), i + 2);
        if (fim < 0) {
            fechado = false;
            return n;
        }
        return fim + 2;
    }
    return i;
}

QStringList PrimeirasPalavras(const QString& sql, int n) {
    QStringList r;
    qsizetype i = 0;
    while (i < sql.size() && r.size() < n) {
        bool fechado;
        TTrecho tipo;
        const qsizetype j = PularTrecho(sql, i, fechado, tipo);
        if (tipo == TTrecho::Comentario) {
            i = j;
            continue;
        }
        // A literal or a symbol ends the list, so the result can hold fewer than n words, or none.
        if (tipo == TTrecho::Literal) break;
        if (sql[i].isSpace()) {
            ++i;
            continue;
        }
        if (!ParteIdentificador(sql[i])) break;
        qsizetype k = i;
        while (k < sql.size() && ParteIdentificador(sql[k])) ++k;
        r << sql.mid(i, k - i).toUpper();
        i = k;
    }
    return r;
}

TSqlTraduzido TraduzirParametros(const QString& sql, bool nomeados) {
    TSqlTraduzido r;
    const bool traduzir = nomeados && !CorpoPsql(sql);
    bool comNomes = false, posicionais = false;
    QString& out = r.Sql;
    out.reserve(sql.size());
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        bool fechado;
        TTrecho tipo;
        const qsizetype j = PularTrecho(sql, i, fechado, tipo);
        if (j != i) {
            out += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        const QChar c = sql[i];
        if (c == u'?') {
            posicionais = true;
            r.Posicoes.emplace_back();
            out += c;
            ++i;
            continue;
        }
        // The colon must be followed by a letter or "_" and not preceded by another colon; "::X"
        // and ":1" are copied unchanged.
        if (traduzir && c == u':' && i + 1 < n && InicioIdentificador(sql[i + 1]) && (i == 0 || sql[i - 1] != u':')) {
            qsizetype k = i + 1;
            while (k < n && ParteIdentificador(sql[k])) ++k;
            // Upper-casing makes ":id" and ":ID" one parameter: Posicoes gets two entries, Nomes
            // just one.
            const QString nome = sql.mid(i + 1, k - i - 1).toUpper();
            comNomes = true;
            r.Posicoes.push_back(nome);
            if (!r.Nomes.contains(nome)) r.Nomes << nome;
            out += u'?';
            i = k;
            continue;
        }
        if (ParteIdentificador(c)) {  // copy whole words so "A:B" inside names is not split oddly
            qsizetype k = i;
            while (k < n && ParteIdentificador(sql[k])) ++k;
            out += QStringView(sql).mid(i, k - i);
            i = k;
            continue;
        }
        out += c;
        ++i;
    }
    if (comNomes && posicionais) ErroUso(QStringLiteral("Comando mistura parametros nomeados e \"?\": %1").arg(sql.left(80)));
    return r;
}

} // namespace Kestro::BancoDados::Interno
