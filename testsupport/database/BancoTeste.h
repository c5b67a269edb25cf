#pragma once
// Fresh Firebird databases for tests: each one is a copy of a template file
// built once per build tree (cached under <build>/testsupport/firebird_modelos,
// rebuilt when its fingerprint changes), so a test pays a file copy, not a
// database creation. Embedded by default; ServidorFirebird.h gives the same
// through the loopback server.
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

#include "foundation/database/Conexao.h"

namespace Kestro::Teste {

struct TModeloBanco {
    // Part of the cache key, e.g. "vazio" or "esquema".
    QString Nome = QStringLiteral("vazio");
    // Anything that changes the template's content (e.g. ImpressaoPasta of the
    // schema scripts); a new fingerprint builds a new template.
    QString Impressao;
    QString ConjuntoCaracteres = QStringLiteral("WIN1252");
    int TamanhoPagina = 8192;
    // Fills the template once, on an open embedded connection in its character set.
    std::function<void(BancoDados::TConexao&)> Preparar;
};

TModeloBanco ModeloVazio(const QString& conjuntoCaracteres = QStringLiteral("WIN1252"));
// A template made by running the folder's script files (name order) with
// TExecutorScript (AUTODDL on, stopping at the first error).
TModeloBanco ModeloDeScripts(const QString& nome, const QString& pasta,
                             const QStringList& filtros = {QStringLiteral("*.sql"), QStringLiteral("*.SQL")});
// SHA-256 over the names and contents of the folder's matching files.
QString ImpressaoPasta(const QString& pasta, const QStringList& filtros);

// Path of the template file, built if missing (safe across parallel test processes).
QString CaminhoModelo(const TModeloBanco& modelo);

class TBancoTeste {
public:
    // A new database file in a new temporary folder (removed at exit).
    static TBancoTeste Novo(const TModeloBanco& modelo = ModeloVazio());
    // Same, at a chosen path (its folder must exist).
    static TBancoTeste NovoEm(const QString& caminho, const TModeloBanco& modelo = ModeloVazio());
    // A database file made before (by another process of the test, say).
    static TBancoTeste Existente(const QString& caminho, const QString& conjuntoCaracteres = QStringLiteral("WIN1252"));

    const QString& Caminho() const { return FCaminho; }
    // Embedded parameters (user SYSDBA, the template's character set).
    BancoDados::TParametrosConexao Parametros() const;
    // An open connection.
    BancoDados::TConexao Conectar() const;

private:
    QString FCaminho;
    QString FConjunto;
};

// Runs `sql` (followed by a commit) with isql on the database file, as
// somebody at the shop would change it from outside the program; a failure
// fails the test.
void ExecutarIsql(const TBancoTeste& banco, const QString& sql);

// GoogleTest fixture with a fresh embedded database per test.
class FixtureBanco : public ::testing::Test {
protected:
    virtual TModeloBanco Modelo() const { return ModeloVazio(); }
    void SetUp() override { FBanco = TBancoTeste::Novo(Modelo()); }
    BancoDados::TConexao Conectar() const { return FBanco.Conectar(); }

    TBancoTeste FBanco;
};

} // namespace Kestro::Teste
