/*
 * Keeps a cache of template databases and gives tests their own copies. A TModeloBanco describes a
 * template, and CaminhoModelo turns its fields into a file name and builds the file under a lock
 * when it is missing. NovoEm copies that file to the test's path, and the resulting TBancoTeste
 * holds just the path and character set from which Parametros and Conectar work. ExecutarIsql goes
 * round the program's own connection classes and changes the file with the isql tool.
 */
#include "testsupport/database/BancoTeste.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <unistd.h>

#include "foundation/database/ScriptSql.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::Teste {

using namespace BancoDados;

namespace {

// Bump when the way templates are made changes.
constexpr int VersaoModelos = 1;

QString PastaModelos() {
    const QString pasta = QDir(PastaBuild()).filePath(QStringLiteral("testsupport/firebird_modelos"));
    QDir().mkpath(pasta);
    return pasta;
}

void CopiarArquivo(const QString& de, const QString& para) {
    // QFile::copy refuses to overwrite, so an older file at the target has to go first.
    QFile::remove(para);
    if (!QFile::copy(de, para))
        throw Kestro::Exception(QStringLiteral("Nao foi possivel copiar o modelo %1 para %2").arg(de, para));
    // A copy takes over the permissions of its source, so write access is set here for the test's
    // database whatever the template has.
    QFile::setPermissions(para, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::WriteGroup);
}

} // namespace

TModeloBanco ModeloVazio(const QString& conjuntoCaracteres) {
    TModeloBanco m;
    m.ConjuntoCaracteres = conjuntoCaracteres;
    return m;
}

QString ImpressaoPasta(const QString& pasta, const QStringList& filtros) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    const QDir dir(pasta);
    // Sorting by name makes the hash repeatable. Names are hashed as well as contents because a
    // renamed script can run at another point in the order.
    for (const QString& nome : dir.entryList(filtros, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(nome));
        if (!f.open(QIODevice::ReadOnly)) continue;
        h.addData(nome.toUtf8());
        h.addData(f.readAll());
    }
    return QString::fromLatin1(h.result().toHex());
}

TModeloBanco ModeloDeScripts(const QString& nome, const QString& pasta, const QStringList& filtros) {
    TModeloBanco m;
    m.Nome = nome;
    m.Impressao = ImpressaoPasta(pasta, filtros);
    // The folder and filters are captured by value because this runs later, from CaminhoModelo,
    // and just when the template is missing. The fingerprint above is taken now but the scripts
    // are read then, so the folder must stay unchanged in between.
    m.Preparar = [pasta, filtros](TConexao& conexao) {
        const QDir dir(pasta);
        std::vector<TScriptSql> scripts;
        QStringList nomes = dir.entryList(filtros, QDir::Files);
        // Ignoring case lets up2063.sql run before UP2210.SQL; a plain sort would put the capital
        // letters first.
        nomes.sort(Qt::CaseInsensitive);
        nomes.removeDuplicates();
        for (const QString& n : nomes) scripts.push_back({n, LerArquivoScript(dir.filePath(n))});
        TExecutorScript(TOpcoesScript{}).Executar(conexao, scripts).ExigirSucesso();
    };
    return m;
}

QString CaminhoModelo(const TModeloBanco& modelo) {
    // Whatever shapes the file belongs in this key. An untouched TModeloBanco gives
    // "1|vazio|WIN1252|8192|" followed by its fingerprint, and a change in one part leads to
    // another file name.
    const QString chave = QStringLiteral("%1|%2|%3|%4|%5")
                              .arg(VersaoModelos)
                              .arg(modelo.Nome, modelo.ConjuntoCaracteres)
                              .arg(modelo.TamanhoPagina)
                              .arg(modelo.Impressao);
    const QString resumo = QString::fromLatin1(
        QCryptographicHash::hash(chave.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    const QDir dir(PastaModelos());
    const QString arquivo = dir.filePath(QStringLiteral("%1-%2.fdb").arg(modelo.Nome, resumo));
    // The final name appears through the rename at the end, so a file found here is complete and
    // needs no lock.
    if (QFile::exists(arquivo)) return arquivo;

    QLockFile trava(arquivo + QStringLiteral(".lock"));
    // A lock file older than 120000 ms, two minutes, may be taken for a left-over, so a build has
    // to finish within that time.
    trava.setStaleLockTime(120000);
    if (!trava.lock()) throw Kestro::Exception(QStringLiteral("Nao foi possivel travar o modelo %1").arg(arquivo));
    if (QFile::exists(arquivo)) return arquivo;  // built by another process meanwhile

    // The process id keeps builders apart, and staying in the same folder lets the rename work
    // within one file system.
    const QString temporario = arquivo + QStringLiteral(".%1.tmp").arg(getpid());
    QFile::remove(temporario);
    TParametrosConexao p;
    p.Banco = temporario;
    p.ConjuntoCaracteres = modelo.ConjuntoCaracteres;
    TOpcoesCriacaoBanco opcoes;
    opcoes.TamanhoPagina = modelo.TamanhoPagina;
    opcoes.ConjuntoCaracteresPadrao = modelo.ConjuntoCaracteres;
    opcoes.EscritaSincrona = false;
    try {
        TConexao::CriarBanco(p, opcoes);
        if (modelo.Preparar) {
            TConexao c(p);
            c.Abrir();
            modelo.Preparar(c);
            // The connection lets go of the file before it gets the name under which other tests
            // copy it.
            c.Fechar();
        }
    } catch (...) {
        // A half-filled template must not stay behind; the lock is released as the exception
        // leaves the function.
        QFile::remove(temporario);
        throw;
    }
    if (!QFile::rename(temporario, arquivo)) {
        QFile::remove(temporario);
        throw Kestro::Exception(QStringLiteral("Nao foi possivel gravar o modelo %1").arg(arquivo));
    }
    return arquivo;
}

TBancoTeste TBancoTeste::Novo(const TModeloBanco& modelo) {
    return NovoEm(QDir(NovaPastaTemporaria(QStringLiteral("kestro-bd"))).filePath(QStringLiteral("banco.fdb")), modelo);
}

TBancoTeste TBancoTeste::NovoEm(const QString& caminho, const TModeloBanco& modelo) {
    // A database already at `caminho` is replaced, so it must not be in use.
    CopiarArquivo(CaminhoModelo(modelo), caminho);
    TBancoTeste b;
    b.FCaminho = caminho;
    b.FConjunto = modelo.ConjuntoCaracteres;
    return b;
}

TBancoTeste TBancoTeste::Existente(const QString& caminho, const QString& conjuntoCaracteres) {
    // Nothing is checked or copied here; a wrong path shows up when a connection is opened.
    TBancoTeste b;
    b.FCaminho = caminho;
    b.FConjunto = conjuntoCaracteres;
    return b;
}

TParametrosConexao TBancoTeste::Parametros() const {
    TParametrosConexao p;
    p.Banco = FCaminho;
    p.ConjuntoCaracteres = FConjunto;
    return p;
}

TConexao TBancoTeste::Conectar() const {
    TConexao c(Parametros());
    c.Abrir();
    return c;
}

// The ASSERT macros return from this function alone, so the calling test goes on after a failure
// unless it checks for one.
void ExecutarIsql(const TBancoTeste& banco, const QString& sql) {
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    ASSERT_FALSE(isql.isEmpty()) << "isql-fb nao instalado";
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(isql, {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                   banco.Caminho()});
    // Just a line break is put before the commit, so `sql` must end its last statement with its
    // own terminator. With -b, isql stops at the first error and the exit code below shows it.
    p.write((sql + QStringLiteral("\ncommit;\nquit;\n")).toUtf8());
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAll().constData();
}

} // namespace Kestro::Teste
