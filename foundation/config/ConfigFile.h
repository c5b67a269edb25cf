#pragma once
// The configuration file beside the executable ("config.ini", or NAME.ini with
// /config:name) and the one global object through which every part of the
// program reads it. Until ConectarBanco, every key is read from and written to
// the file; afterwards the keys of the configuration catalogue go to the
// terminal's rows in the database and the others stay in the file. Secrets go
// to the owner-only credentials file in both states.
//
// Thread safety: any thread may read and write. File writes are serialised and
// each one replaces the whole file (temporary, flush, rename); catalogue keys
// are serialised by the store.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/config/ArquivoIniEmDisco.h"
#include "foundation/config/Credenciais.h"
#include "foundation/config/Excecoes.h"
#include "foundation/config/IniTipado.h"
#include "foundation/config/SecoesConfigFile.h"

namespace Kestro::PDV::Configuracao {

// Where catalogue keys live once the database is connected.
class IPersistenciaConfiguracao {
public:
    virtual ~IPersistenciaConfiguracao() = default;
    // Any thread; no database access. The stored value, or `padrao` when the terminal has none.
    virtual QString Ler(const QString& secao, const QString& chave, const QString& padrao) = 0;
    // Any thread; blocks while another thread holds an edit. Validates, normalises
    // and stores; raises the catalogue's and the database's errors.
    virtual void Gravar(const QString& secao, const QString& chave, const QString& valor) = 0;
};

// Builds the store for the terminal; `ini` is a plain reader of the file for the
// first import of the keys the database lacks.
using TFabricaPersistenciaConfiguracao =
    std::function<std::shared_ptr<IPersistenciaConfiguracao>(int terminal, const TIniTipado& ini)>;

class TConfigFile final : public TIniTipado {
public:
    // Migrates a legacy [ECF] section first (EInvalidOpException when the file is
    // ambiguous or changes meanwhile; the file is then untouched), then moves any
    // secret found in the file into the credentials file. EArquivoRecusado when
    // either file is a symbolic link, not a regular file, or beyond the size
    // limits (see ArquivoIniEmDisco.h). `pastaAplicacao`
    // (default: the executable's folder) is where the backup folder defaults to.
    explicit TConfigFile(QString arquivo, QString pastaAplicacao = {});
    ~TConfigFile() override;
    TConfigFile(const TConfigFile&) = delete;
    TConfigFile& operator=(const TConfigFile&) = delete;

    const QString& FileName() const { return FArquivo; }

    QString ReadString(const QString& secao, const QString& chave, const QString& padrao) const override;
    // File keys: EArgumentException for names or values that would break the file's
    // lines, EEncodingError for text outside Windows-1252, Kestro::EArquivo.
    void WriteString(const QString& secao, const QString& chave, const QString& valor) override;
    bool ValueExists(const QString& secao, const QString& chave) const override;
    double ReadFloat(const QString& secao, const QString& chave, double padrao) const override;
    void WriteFloat(const QString& secao, const QString& chave, double valor) override;

    // From now on catalogue keys use the store built by `fabrica` (with the terminal
    // number and a plain reader of the file). Does nothing when already connected.
    void ConectarBanco(const TFabricaPersistenciaConfiguracao& fabrica);
    // Catalogue keys go back to the file, when `persistencia` is the current
    // store (whoever connected it lets it go, and with it its connection).
    void DesconectarBanco(const std::shared_ptr<IPersistenciaConfiguracao>& persistencia);
    std::shared_ptr<IPersistenciaConfiguracao> Persistencia() const;
    bool Conectado() const { return Persistencia() != nullptr; }

    TCredenciaisPDV& Credenciais() { return FCredenciais; }
    const TCredenciaisPDV& Credenciais() const { return FCredenciais; }

    TConfigFile_PDV& PDV() { return FPDV; }
    TConfigFile_Conexao& ConexaoLocal() { return FConexaoLocal; }
    TConfigFile_Conexao& ConexaoServidor() { return FConexaoServidor; }
    TConfigFile_Conexao& ConexaoAutomacao() { return FConexaoAutomacao; }
    TConfigFile_Conexao& ConexaoTouch() { return FConexaoTouch; }
    TConfigFile_Representante& Representante() { return FRepresentante; }
    TConfigFile_Integracao& Integracao() { return FIntegracao; }
    TConfigFile_Restaurante& Restaurante() { return FRestaurante; }
    TConfigFile_Backup& Backup() { return FBackup; }
    TConfigFile_Versoes& Versoes() { return FVersoes; }
    TConfigFile_EnvioArquivoFisco& EnvioArquivosFisco() { return FEnvioArquivosFisco; }
    TConfigFile_ServidorMobile& ServidorMobile() { return FServidorMobile; }
    TConfigFile_Webservice& Webservice() { return FWebservice; }

    // Upper-cased text after the first ':' of the last argument holding
    // "/" + parametro + ":" (any case); empty when none.
    static QString GetAppParametroValue(const QStringList& argumentos, const QString& parametro);
    // Over the program's own arguments.
    static QString GetAppParametroValue(const QString& parametro);
    // pastaAplicacao + NAME + ".ini" for /config:name, else pastaAplicacao + "config.ini".
    // EArgumentException when the name is not a plain file name.
    static QString NomeArquivoConfiguracao(const QStringList& argumentos, const QString& pastaAplicacao);

private:
    void MoverSegredosParaCredenciais();

    QString FArquivo;
    TArquivoIniEmDisco FDisco;
    TCredenciaisPDV FCredenciais;
    mutable std::mutex FMutexPersistencia;
    std::shared_ptr<IPersistenciaConfiguracao> FPersistencia;

    TConfigFile_Integracao FIntegracao;
    TConfigFile_PDV FPDV;
    TConfigFile_Representante FRepresentante;
    TConfigFile_Restaurante FRestaurante;
    TConfigFile_Backup FBackup;
    TConfigFile_Versoes FVersoes;
    TConfigFile_EnvioArquivoFisco FEnvioArquivosFisco;
    TConfigFile_ServidorMobile FServidorMobile;
    TConfigFile_Webservice FWebservice;
    TConfigFile_Conexao FConexaoLocal;
    TConfigFile_Conexao FConexaoServidor;
    TConfigFile_Conexao FConexaoTouch;
    TConfigFile_Conexao FConexaoAutomacao;
};

// Legacy [ECF] -> [PDV] migration of a configuration file (run by the constructor).
void MigrarSecaoECF(const QString& arquivo);

// The program's configuration object, created on first use from the program's
// arguments beside the executable. Raises what the constructor raises.
TConfigFile& ConfigFile();
// Frees it (end of the program); a later ConfigFile() creates it again.
void EncerrarConfigFile();

} // namespace Kestro::PDV::Configuracao
