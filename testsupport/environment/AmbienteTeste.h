#pragma once
// A terminal's environment in tests: a configuration file of its own in a
// new folder pointing at a test database, and small text files.
#include <QString>
#include <QStringList>
#include <memory>

#include "foundation/config/ConfigFile.h"
#include "foundation/database/Conexao.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/EsquemaTeste.h"

namespace Kestro::Teste {

// The database is embedded (no server) unless `banco` is a TCP text ("host/port:path").
struct TConfiguracaoTeste {
    QString Pasta = NovaPastaTemporaria(QStringLiteral("kestro_cfg"));
    std::unique_ptr<Kestro::PDV::Configuracao::TConfigFile> Config;

    // `pasta` (given): the configuration's folder, kept as it is (a program's folder a later run reads again).
    explicit TConfiguracaoTeste(const BancoDados::TParametrosConexao& banco, int terminal = 7,
                                const QString& pasta = {});
    Kestro::PDV::Configuracao::TConfigFile& operator*() { return *Config; }
};

// Records the start-up status texts and the status window's closings while
// it lives (the start-up status of foundation/startup).
struct TStatusGravado {
    QStringList Textos;
    int Conclusoes = 0;
    TStatusGravado();
    ~TStatusGravado();
    TStatusGravado(const TStatusGravado&) = delete;
    TStatusGravado& operator=(const TStatusGravado&) = delete;
};

// Writes the text as UTF-8, creating the folders; raises when it cannot.
void GravarTexto(const QString& arquivo, const QString& texto);
// The file's text; empty when it cannot be read.
QString LerTexto(const QString& arquivo);

} // namespace Kestro::Teste
