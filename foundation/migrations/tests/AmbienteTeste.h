/*
 * Gives database tests a private configuration and one-shot helpers for files and SQL.
 * TConfiguracaoTeste splits the connection parameters of a test database into the separate fields
 * the configuration keeps. The SQL helpers work on the caller's connection, each in a transaction
 * of its own committed before it returns, so none stays open between two checks.
 */
#pragma once
// Test helpers: a configuration file of its own pointing at a test database,
// schema folders and small script files.
#include <QDir>
#include <QFile>
#include <QString>
#include <memory>
#include <ostream>

#include "foundation/config/ConfigFile.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"
#include "testsupport/TesteUtil.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace Kestro::Teste {

// The schema scripts of the source tree.
inline QString PastaScriptsEsquema() { return PastaFontes() + QStringLiteral("/foundation/schema/SCRIPTS"); }

// A configuration file in a new folder; the database is embedded (no server)
// unless `banco` is a TCP text ("host/port:path").
struct TConfiguracaoTeste {
    QString Pasta = NovaPastaTemporaria(QStringLiteral("kestro_cfg"));
    std::unique_ptr<Kestro::PDV::Configuracao::TConfigFile> Config;

    explicit TConfiguracaoTeste(const BancoDados::TParametrosConexao& banco, int terminal = 7) {
        Config = std::make_unique<Kestro::PDV::Configuracao::TConfigFile>(Pasta + QStringLiteral("/config.ini"), Pasta);
        const auto e = BancoDados::TEnderecoBanco::Decompor(banco.Banco);
        auto& local = Config->ConexaoLocal();
        local.SetIp(e.Remoto ? e.Servidor : QString());
        // A text such as "host/3051:/x.fdb" sets port 3051; an address without a port leaves the
        // configuration's own value in place.
        if (e.Remoto && !e.Porta.isEmpty()) local.SetPorta(e.Porta.toInt());
        local.SetCaminho(e.Caminho);
        local.SetUsuario(banco.Usuario);
        if (!banco.Senha.isEmpty()) local.SetSenha(banco.Senha);
        Config->PDV().SetNumeroTerminal(terminal);
    }
    Kestro::PDV::Configuracao::TConfigFile& operator*() { return *Config; }
};

// Creates missing folders and replaces the whole content, as UTF-8. A file that cannot be opened
// raises an exception, so a test does not go on without its input.
inline void GravarTexto(const QString& arquivo, const QString& texto) {
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw Kestro::Exception(QStringLiteral("sem arquivo ") + arquivo);
    f.write(texto.toUtf8());
}

// A file that cannot be opened reads as empty text, so a log that was never written compares equal
// to an empty string.
inline QString LerTexto(const QString& arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

inline int VersaoBanco(BancoDados::TConexao& c) {
    BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    const int v = tx.ConsultarValor(QStringLiteral("select VERSAO_BANCO from TB_CONTROLE")).ComoInteiro();
    tx.Confirmar();
    return v;
}

// The name is compared exactly, so it must be given as the system table keeps it: upper case
// unless it was created quoted. RDB$RELATIONS lists views too, so the name of a view also gives
// true.
inline bool TabelaExiste(BancoDados::TConexao& c, const QString& tabela) {
    BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    const bool r = tx.ConsultarRegistro(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :T"),
                                        {{QStringLiteral("T"), tabela}})
                       .has_value();
    tx.Confirmar();
    return r;
}

// When the statement raises, the commit is not reached and the transaction's destructor rolls
// back.
inline void Executar(BancoDados::TConexao& c, const QString& sql) {
    BancoDados::TTransacao tx = c.IniciarTransacao();
    tx.Executar(sql);
    tx.Confirmar();
}

} // namespace Kestro::Teste
