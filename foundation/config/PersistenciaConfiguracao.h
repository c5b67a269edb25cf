#pragma once
// The configuration store of one terminal over TB_PDV_CONFIGURACAO, behind
// TConfigFile once the database is connected. It has a connection of its own
// (a copy of the caller's parameters and session variables), answers reads from
// an in-memory cache, imports on creation the catalogue keys the database
// lacks, and offers an edit that saves many keys in one transaction.
//
// Threads: any. Every operation holds the store's re-entrant lock; an edit
// holds it from IniciarEdicao to ConcluirEdicao/CancelarEdicao, which must run
// on the thread that started it; other threads wait meanwhile.
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "foundation/config/CatalogoConfiguracao.h"
#include "foundation/config/ConfigFile.h"
#include "foundation/config/ConfiguracaoBanco.h"
#include "foundation/config/IniTipado.h"
#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Configuracao {

class TPersistenciaConfiguracao final : public IPersistenciaConfiguracao {
public:
    // `origem` must be open; `ini` is the old file read for the first import.
    // Raises the catalogue's refusal of an old value, EArgumentException
    // "Terminal de configuracao invalido" and database errors.
    TPersistenciaConfiguracao(BancoDados::TConexao& origem, int terminal, const TIniTipado& ini);
    ~TPersistenciaConfiguracao() override;

    // For TConfigFile::ConectarBanco.
    static TFabricaPersistenciaConfiguracao Fabrica(BancoDados::TConexao& origem);

    // Cached value under "SECAO|CHAVE", or `padrao`. No database access.
    QString Ler(const QString& secao, const QString& chave, const QString& padrao) override;
    // EArgumentException "Configuracao ausente do catalogo" for other keys; the
    // entry's refusal; during an edit the value waits in the edit buffer.
    void Gravar(const QString& secao, const QString& chave, const QString& valor) override;

    void IniciarEdicao();
    void GravarEdicaoNaTransacao(BancoDados::TTransacao& transacao);
    void ConcluirEdicao();
    void CancelarEdicao();
    bool EdicaoAberta() const;
    // Starts an edit, runs `preparar` (which writes through ConfigFile), opens a
    // transaction on the store's connection, runs `aplicar` in it, writes the
    // buffer, commits (gravada = true), runs `confirmar` and ends the edit. Any
    // error cancels the edit and is raised again; after the commit the cache is
    // brought up to date even then.
    void SalvarEdicao(const std::function<void()>& preparar, const std::function<void(BancoDados::TTransacao&)>& aplicar,
                      const std::function<void()>& confirmar, bool& gravada);

    // The company's state and city against TB_UF and TB_CIDADE.
    TFalhaEnderecoEmpresa ValidarEndereco(const QString& unidadeFederativa, const QString& cidade);
    // Removes from the INI file the keys the database now holds (see LimparIniConfiguracao).
    void LimparIni(const QString& arquivo, bool consumidoresLegadosRevisados);
    // The stored values of one group (the fiscal calendar reads its group so).
    std::vector<TValorConfiguracaoPDV> LerGrupo(const QString& grupo);

    // Runs `leitura` in a read-only transaction of the store's connection while
    // holding the store's lock (the settings centre reads its rows so).
    void ExecutarLeitura(const std::function<void(BancoDados::TTransacao&)>& leitura);

    int Terminal() const { return FRepositorio.Terminal(); }
    // The store's own connection (for callers' statements inside SalvarEdicao's transaction).
    BancoDados::TConexao& Conexao() { return FConexao; }

private:
    void RecarregarCache();
    void Importar(const TIniTipado& ini);

    mutable std::recursive_mutex FMutex;
    BancoDados::TConexao FConexao;
    TConfiguracaoBancoPDV FRepositorio;
    QHash<QString, QString> FCache;
    std::optional<QHash<QString, QString>> FEdicao;
};

// The store behind a configuration object, when it is this class.
std::shared_ptr<TPersistenciaConfiguracao> PersistenciaConfiguracaoDe(const TConfigFile& configuracao);

} // namespace Kestro::PDV::Configuracao
