// The one place that uses OpenSSL's engine interface: the PKCS #11 engine
// gives a token's private key as an EVP_PKEY whose operations run on the
// token. OpenSSL 3 marks the interface deprecated (providers replace it, but
// Debian 12 ships no PKCS #11 provider), so only here that warning is off.
#include "nfce/sefaz/ssl/internal/TokensPKCS11.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/crypto.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/ui.h>

#include <QFile>

#include <cstdlib>
#include <map>
#include <mutex>

namespace Kestro::PDV::Fiscal::PKCS11 {

namespace {

// The folder of OpenSSL's engines ("ENGINESDIR: \"/usr/lib/.../engines-3\"").
QByteArray PastaMotores() {
    if (const char* ambiente = std::getenv("OPENSSL_ENGINES"); ambiente && *ambiente)
        return ambiente;
    const QByteArray texto = OpenSSL_version(OPENSSL_ENGINES_DIR);
    const qsizetype inicio = texto.indexOf('"');
    const qsizetype fim = texto.lastIndexOf('"');
    return inicio >= 0 && fim > inicio ? texto.mid(inicio + 1, fim - inicio - 1) : QByteArray();
}

// One engine of its own per module, loaded once and kept for the process
// (finishing it would finalise the module under the other users).
ENGINE* Motor(const QString& modulo) {
    static std::map<QString, ENGINE*> motores;
    if (auto it = motores.find(modulo); it != motores.end())
        return it->second;
    ENGINE* e = ENGINE_by_id("dynamic");
    if (!e)
        return nullptr;
    const QByteArray so = PastaMotores() + "/pkcs11.so";
    const QByteArray caminho = QFile::encodeName(modulo);
    const bool ok = ENGINE_ctrl_cmd_string(e, "SO_PATH", so.constData(), 0) == 1 &&
                    ENGINE_ctrl_cmd_string(e, "ID", "pkcs11", 0) == 1 &&
                    ENGINE_ctrl_cmd_string(e, "LIST_ADD", "0", 0) == 1 &&
                    ENGINE_ctrl_cmd_string(e, "LOAD", nullptr, 0) == 1 &&
                    ENGINE_ctrl_cmd_string(e, "MODULE_PATH", caminho.constData(), 0) == 1 && ENGINE_init(e) == 1;
    ERR_clear_error();
    if (!ok) {
        ENGINE_free(e);
        return nullptr;
    }
    ENGINE_free(e); // the functional reference of ENGINE_init stays
    motores[modulo] = e;
    return e;
}

// RFC 7512: everything but the unreserved characters percent-encoded.
QByteArray Codificar(const QByteArray& bytes, bool tudo) {
    QByteArray r;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        const bool livre = !tudo && ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                                     u == '-' || u == '.' || u == '_' || u == '~');
        if (livre)
            r += c;
        else
            r += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
    }
    return r;
}

} // namespace

EVP_PKEY* CarregarChavePrivada(const TCertificadoToken& c, const QByteArray& pin) {
    static std::mutex trava;
    std::lock_guard guarda(trava);
    try {
        ConferirModulo(c.Modulo);
    } catch (const std::exception&) {
        return nullptr; // never loaded: the listing named it already
    }
    ENGINE* e = Motor(c.Modulo);
    if (!e)
        return nullptr;
    const QByteArray uri = "pkcs11:token=" + Codificar(c.RotuloToken.toUtf8(), false) +
                           ";serial=" + Codificar(c.SerieToken.toUtf8(), false) + ";id=" + Codificar(c.Id, true) +
                           ";type=private";
    if (!pin.isEmpty()) {
        QByteArray copia = pin;
        ENGINE_ctrl_cmd_string(e, "PIN", copia.constData(), 0);
        copia.fill('\0');
    }
    // No prompt ever: without the PIN the key is simply not given.
    EVP_PKEY* chave = ENGINE_load_private_key(e, uri.constData(), const_cast<UI_METHOD*>(UI_null()), nullptr);
    ERR_clear_error();
    return chave;
}

} // namespace Kestro::PDV::Fiscal::PKCS11

#pragma GCC diagnostic pop
