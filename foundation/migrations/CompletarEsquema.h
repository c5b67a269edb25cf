#pragma once
// Completes the schema of a database already at the required version. The
// legacy scripts (versions below 2093) only run on databases that have not
// passed their version, so an object added to them later never reaches a
// database at 2210 (the terminal's own, a cached test template) by itself.
// At every start the update module reads the objects those scripts create,
// creates the ones the database lacks in one transaction, runs the object
// check of the guarded step of the required version (its EXECUTE BLOCK
// statements) in that same transaction, and commits only when all of it
// succeeded: nothing is half-created.
//
// What the scripts create, recognised statement by statement: CREATE
// [OR ALTER] / RECREATE TABLE (and each column and named constraint of its
// body, which an existing table lacking it receives by ALTER TABLE ... ADD),
// ALTER TABLE ... ADD (each column and named constraint), CREATE [UNIQUE]
// [ASC|DESC] INDEX, CREATE SEQUENCE/GENERATOR, CREATE EXCEPTION, CREATE
// DOMAIN, CREATE [OR ALTER] VIEW, PROCEDURE and TRIGGER. A later DROP (or
// ALTER TABLE ... DROP) forgets the object. Objects are found by name in the
// system tables; an object that exists is never changed.
//
// The one exception: a unique constraint that earlier scripts made and the
// current ones replaced by a unique index (a short fixed list in the source)
// is dropped once its replacement stands, in a transaction of its own after
// the completion's; nothing else is ever dropped.
#include <QString>
#include <functional>
#include <vector>

#include "foundation/core/Excecao.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/ScriptSql.h"

namespace Kestro::PDV::Infraestrutura {

enum class TTipoObjetoEsquema {
    Tabela,
    Coluna,
    Restricao,
    Indice,
    Gerador,
    Excecao,
    Dominio,
    Visao,
    Procedimento,
    Gatilho
};

struct TObjetoEsquema {
    TTipoObjetoEsquema Tipo = TTipoObjetoEsquema::Tabela;
    QString Nome;   // as the system tables keep it (upper case unless quoted)
    QString Tabela; // the table of a column or a constraint
    // "tabela TB_X", "coluna TB_X.COL", "indice IX_X", ...
    QString Descricao() const;
    bool operator==(const TObjetoEsquema&) const = default;
};

// One statement that creates (part of) an object, where the scripts have it.
struct TComandoEsquema {
    TObjetoEsquema Objeto;
    QString Texto; // runnable as it is (a column of a table body: ALTER TABLE ... ADD <column>)
    QString Script;
    int Linha = 0;
};

// The creating statements of the scripts in order (SET TERM applies across
// them). An object created and redefined (CREATE OR ALTER) keeps all its
// statements; one dropped later keeps none.
std::vector<TComandoEsquema> ComandosDeCriacao(const std::vector<BancoDados::TScriptSql>& scripts);

// A database that cannot be brought to the complete schema; the message is
// for the operator and names the object, the script and the line.
KESTRO_DECLARAR_EXCECAO(EEsquemaIncompleto, Exception);

// Creates what `legados` create and the database lacks, runs the EXECUTE
// BLOCK statements of `passoExigido` (the guarded step's text) and commits,
// all in one transaction that holds the version row of TB_CONTROLE (without
// waiting: EBancoDados ConflitoBloqueio while another terminal holds it, so
// the caller can wait and try again). Nothing missing: only the check runs,
// nothing is locked. Then retires the replaced constraints still there, in
// a transaction of its own that holds the same row the same way. Each object
// created or retired and each failure go to `registrar`. Returns the objects
// created. Raises EEsquemaIncompleto when a creation, the check, a retirement
// or a commit fails (that transaction rolled back; a retirement's failure
// leaves what the completion created, the replacements among it). Blocks; the
// connection's thread only; the connection must have no transaction open.
std::vector<TObjetoEsquema> CompletarEsquema(BancoDados::TConexao& conexao,
                                             const std::vector<BancoDados::TScriptSql>& legados,
                                             const BancoDados::TScriptSql& passoExigido,
                                             const std::function<void(const QString&)>& registrar);

} // namespace Kestro::PDV::Infraestrutura
