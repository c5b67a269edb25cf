#pragma once
// Secrets of the terminal (database password, certificate, CSC, SMTP and proxy
// passwords, keys) never live in the configuration file, which is copied into
// backups and read by anyone who can see the program's folder. They live in an
// owner-only (0600) file beside it, "<config>.credenciais.ini", reached through
// the same section and key names; the configuration object routes them there.
// Nothing here logs or shows a value.
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/config/ArquivoIniEmDisco.h"

namespace Kestro::PDV::Configuracao {

// True for keys that hold a secret: names starting with "Senha" or "Password",
// ending in "Pass" or "Password", and CSC, CSRT, kestro_key, ChaveSessao,
// ChaveSenhasRetaguarda, ChaveSegredosBanco, ChaveControleTabelas,
// TokenIntegracaoWS (any case, any section).
bool ChaveSecreta(const QString& secao, const QString& chave);

class TCredenciaisPDV {
public:
    struct TItem {
        QString Secao, Chave, Valor;
    };

    // An existing file that others could read is replaced by an owner-only
    // (0600) copy. EArquivoRecusado when the name is a symbolic link or not a
    // regular file: it is neither read nor written.
    explicit TCredenciaisPDV(QString arquivo);
    // "<folder>/<base name>.credenciais.ini" for a configuration file.
    static QString ArquivoPara(const QString& arquivoConfiguracao);

    const QString& Arquivo() const { return FArquivo.Caminho(); }
    QString Ler(const QString& secao, const QString& chave, const QString& padrao = {}) const;
    // An empty value removes the secret. EArquivo on write failure.
    void Gravar(const QString& secao, const QString& chave, const QString& valor);
    void GravarLote(const std::vector<TItem>& itens);
    // Whether a value is set (what a settings screen shows instead of the value).
    bool Definida(const QString& secao, const QString& chave) const;
    // The value, or `criar`'s answer written first when there is none (read
    // afresh and written in one step, so two callers keep the same value).
    QString LerOuCriar(const QString& secao, const QString& chave, const std::function<QString()>& criar);

private:
    TArquivoIniEmDisco FArquivo;
};

} // namespace Kestro::PDV::Configuracao
