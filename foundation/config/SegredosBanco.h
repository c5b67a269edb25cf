#pragma once
// Secrets that live in database columns (the certificate password, the CSC,
// the SMTP and proxy passwords of TB_ECF_CONFIGURACAO) are stored encrypted
// with AES-256-GCM under a key of this installation, kept in the owner-only
// credentials file beside the configuration. A backup of the database (the
// program's own, through the services API) therefore holds no usable secret;
// a database moved to another machine (or a lost credentials file) means
// typing the secrets again. A plain copy of the database file is another
// matter: a value once stored in clear and since encrypted stays in the
// file's pages as an old record version (a sweep does not overwrite it)
// until the database is rebuilt by a backup and restore (README, "Security
// notes").
//
// Stored form: "KS1:" + 8 hex digits naming the key + ":" + Base64 of
// nonce (12 bytes) | ciphertext | tag (16 bytes). The column name is bound
// into the tag, so a value copied into another column does not open. A value
// without the prefix was stored before the protection existed and is answered
// as it is; the next save stores it encrypted.
//
// Every reader and writer of those columns goes through this class. Nothing
// here logs or shows a value; messages never carry one.
//
// Threads: any; the key is read from the credentials file on each use.
#include <QString>
#include <QStringList>

#include "foundation/config/Credenciais.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Configuracao {

// A stored secret that this installation cannot open (no key, another key,
// or a damaged value). The message tells the operator to type it again.
KESTRO_DECLARAR_EXCECAO(ESegredoIndisponivel, Exception);

class TSegredosBanco {
public:
    // The credentials file that holds (or will hold) the key; not owned.
    explicit TSegredosBanco(TCredenciaisPDV& credenciais);

    // The columns of TB_ECF_CONFIGURACAO that hold secrets.
    static const QStringList& ColunasTerminal();
    static bool ColunaSecreta(const QString& coluna);

    // The stored form of `valor` for `coluna`; empty stays empty. Creates the
    // installation's key on first use (EArquivo when the credentials file
    // cannot be written).
    QString Proteger(const QString& coluna, const QString& valor);
    // The value of a stored form; empty stays empty, a legacy clear value is
    // answered as it is. ESegredoIndisponivel when it cannot be opened.
    QString Abrir(const QString& coluna, const QString& armazenado) const;
    // Like Abrir, but an unreadable value answers false and leaves `valor` empty.
    bool TentarAbrir(const QString& coluna, const QString& armazenado, QString& valor) const;

    static bool Protegido(const QString& armazenado);
    // The message of ESegredoIndisponivel.
    static QString MensagemSegredoIndisponivel();

private:
    TCredenciaisPDV& FCredenciais;
};

} // namespace Kestro::PDV::Configuracao
