/*
 * Lists the certificates on PKCS #11 tokens and handles the PIN login through the module's own
 * function table. Modulo loads each library once per path and keeps it with its login sessions;
 * one mutex guards that cache and the sessions. ListarCertificados returns records whose module
 * path and slot lead the other calls back to the token. ApresentarPIN leaves a session open to
 * hold the login, and EncerrarPIN ends it.
 */
#include "nfce/sefaz/ssl/internal/TokensPKCS11.h"

#include <QFile>

#include "foundation/core/LeituraArquivo.h"
#include "nfce/document/DFeException.h"

#include <p11-kit/pkcs11.h>

#include <openssl/x509v3.h>

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace Kestro::PDV::Fiscal::PKCS11 {

namespace {

struct TModulo {
    CK_FUNCTION_LIST_PTR Funcoes = nullptr;
    // The session of each logged-in token: the login lasts while one is open.
    std::map<CK_SLOT_ID, CK_SESSION_HANDLE> Sessoes;
};

// Not recursive: Modulo and Sessao expect the caller to hold it, and a function that takes it must
// not call another that does.
std::mutex& Trava() {
    static std::mutex trava;
    return trava;
}

// Loaded once and kept: the engine and the other component share the same
// module instance (and so its login state). nullptr when it cannot be loaded.
TModulo* Modulo(const QString& caminho) {
    // Map nodes do not move, so a returned pointer stays valid when further modules are added.
    static std::map<QString, TModulo> modulos;
    if (auto it = modulos.find(caminho); it != modulos.end())
        return &it->second;
    // RTLD_NOW makes unresolved symbols fail here instead of in a later call. RTLD_LOCAL keeps the
    // module's symbols out of the lookup of other libraries.
    void* biblioteca = dlopen(QFile::encodeName(caminho).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!biblioteca)
        return nullptr;
    auto obter = reinterpret_cast<CK_C_GetFunctionList>(dlsym(biblioteca, "C_GetFunctionList"));
    CK_FUNCTION_LIST_PTR funcoes = nullptr;
    if (!obter || obter(&funcoes) != CKR_OK || !funcoes) {
        dlclose(biblioteca);
        return nullptr;
    }
    CK_C_INITIALIZE_ARGS argumentos{};
    // Lets the module use the system's locks, so calls from several threads are allowed.
    argumentos.flags = CKF_OS_LOCKING_OK;
    const CK_RV rv = funcoes->C_Initialize(&argumentos);
    // Already initialised means another user in this process did it first, and the module can be
    // used as it is.
    if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) {
        dlclose(biblioteca);
        return nullptr;
    }
    // Stored only after every step succeeded, so a path that failed is tried again on the next
    // call.
    TModulo& m = modulos[caminho];
    m.Funcoes = funcoes;
    return &m;
}

QString Texto(const CK_UTF8CHAR* campo, std::size_t tamanho) {
    // These fields have a fixed width, padded with blanks and without a final zero: a 32-byte
    // label holding TOKEN and 27 blanks becomes TOKEN.
    return QString::fromUtf8(reinterpret_cast<const char*>(campo), qsizetype(tamanho)).trimmed();
}

QByteArray Atributo(CK_FUNCTION_LIST_PTR f, CK_SESSION_HANDLE s, CK_OBJECT_HANDLE o, CK_ATTRIBUTE_TYPE tipo) {
    CK_ATTRIBUTE a{tipo, nullptr, 0};
    // With a null pValue the first call only reports the length; the second one fills the buffer.
    if (f->C_GetAttributeValue(s, o, &a, 1) != CKR_OK || a.ulValueLen == CK_UNAVAILABLE_INFORMATION)
        return {};
    QByteArray valor(qsizetype(a.ulValueLen), '\0');
    a.pValue = valor.data();
    if (f->C_GetAttributeValue(s, o, &a, 1) != CKR_OK)
        return {};
    // The second call reports the length actually written, which may be shorter than the first
    // answer.
    valor.resize(qsizetype(a.ulValueLen));
    return valor;
}

bool Autoridade(const QByteArray& der) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* x = d2i_X509(nullptr, &p, long(der.size()));
    if (!x)
        return true; // not an X.509 certificate: not offered
    // Every positive code counts as an authority, including the one for self-signed version 1
    // certificates, which have no extensions to say so.
    const bool ac = X509_check_ca(x) > 0;
    X509_free(x);
    return ac;
}

// The token's session of the login, opened when there is none.
CK_SESSION_HANDLE Sessao(TModulo& m, CK_SLOT_ID slot, CK_RV& rv) {
    rv = CKR_OK;
    // Presenting the PIN again reuses the stored session instead of opening a second one.
    if (auto it = m.Sessoes.find(slot); it != m.Sessoes.end())
        return it->second;
    CK_SESSION_HANDLE s = CK_INVALID_HANDLE;
    rv = m.Funcoes->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &s);
    if (rv != CKR_OK)
        return CK_INVALID_HANDLE;
    m.Sessoes[slot] = s;
    return s;
}

} // namespace

QString ModuloPadrao() { return QStringLiteral(KESTRO_MODULO_PKCS11_PADRAO); }

void ConferirModulo(const QString& modulo) {
    if (const QString inseguro = ForaDaRegraConfiavel(modulo); !inseguro.isEmpty())
        throw EKacDFeException(QStringLiteral("Modulo PKCS#11 \"%1\" recusado: \"%2\" pode ser alterado por outro "
                                              "usuario do computador.")
                                   .arg(modulo, inseguro));
}

std::vector<TCertificadoToken> ListarCertificados(const QString& modulo) {
    // Comes before Modulo, because loading a library already runs its initialisation code. A
    // refused path throws, while one that cannot be loaded gives an empty list.
    ConferirModulo(modulo);
    std::lock_guard trava(Trava());
    std::vector<TCertificadoToken> r;
    TModulo* m = Modulo(modulo);
    if (!m)
        return r;
    CK_FUNCTION_LIST_PTR f = m->Funcoes;
    CK_ULONG n = 0;
    // The first call gives the count, the second the slots. CK_TRUE limits both to slots with a
    // token present.
    if (f->C_GetSlotList(CK_TRUE, nullptr, &n) != CKR_OK || n == 0)
        return r;
    std::vector<CK_SLOT_ID> encaixes(n);
    if (f->C_GetSlotList(CK_TRUE, encaixes.data(), &n) != CKR_OK)
        return r;
    // A token removed between the two calls makes n smaller, so the unused tail is dropped.
    encaixes.resize(n);
    for (const CK_SLOT_ID slot : encaixes) {
        CK_TOKEN_INFO info{};
        // A token that does not answer is skipped, and the others are still listed.
        if (f->C_GetTokenInfo(slot, &info) != CKR_OK)
            continue;
        CK_SESSION_HANDLE s = CK_INVALID_HANDLE;
        // A read-only session without login: what is listed are the certificates the token shows
        // before any PIN.
        if (f->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &s) != CKR_OK)
            continue;
        CK_OBJECT_CLASS classe = CKO_CERTIFICATE;
        CK_ATTRIBUTE filtro{CKA_CLASS, &classe, sizeof classe};
        if (f->C_FindObjectsInit(s, &filtro, 1) == CKR_OK) {
            CK_OBJECT_HANDLE objetos[16];
            CK_ULONG achados = 0;
            // Reads in batches of 16 until one comes back empty: 20 certificates arrive as 16,
            // then 4, then 0.
            while (f->C_FindObjects(s, objetos, 16, &achados) == CKR_OK && achados > 0)
                for (CK_ULONG i = 0; i < achados; ++i) {
                    TCertificadoToken c;
                    c.Der = Atributo(f, s, objetos[i], CKA_VALUE);
                    if (c.Der.isEmpty() || Autoridade(c.Der))
                        continue;
                    c.Modulo = modulo;
                    c.Slot = slot;
                    c.RotuloToken = Texto(info.label, sizeof info.label);
                    c.SerieToken = Texto(info.serialNumber, sizeof info.serialNumber);
                    c.Id = Atributo(f, s, objetos[i], CKA_ID);
                    r.push_back(std::move(c));
                }
            // An active search must be finished before the session can start another.
            f->C_FindObjectsFinal(s);
        }
        // The token's login session, when there is one, stays open.
        f->C_CloseSession(s);
    }
    return r;
}

unsigned long ApresentarPIN(const TCertificadoToken& c, const QByteArray& pin) {
    std::lock_guard trava(Trava());
    TModulo* m = Modulo(c.Modulo);
    if (!m)
        return CKR_GENERAL_ERROR;
    CK_RV rv = CKR_OK;
    CK_SESSION_HANDLE s = Sessao(*m, c.Slot, rv);
    if (rv != CKR_OK)
        return rv;
    // C_Login wants a writable pointer. Calling data() on the copy detaches it from the caller's
    // array, so the fill below wipes this copy only.
    QByteArray copia = pin;
    rv = m->Funcoes->C_Login(s, CKU_USER, reinterpret_cast<CK_UTF8CHAR_PTR>(copia.data()), CK_ULONG(copia.size()));
    copia.fill('\0');
    // A login belongs to the whole application, so another user of the same module may have made
    // it already.
    if (rv == CKR_USER_ALREADY_LOGGED_IN)
        rv = CKR_OK;
    if (rv != CKR_OK) {
        // No login: the session is not kept.
        m->Funcoes->C_CloseSession(s);
        m->Sessoes.erase(c.Slot);
    }
    return rv;
}

void EncerrarPIN(const TCertificadoToken& c) {
    std::lock_guard trava(Trava());
    TModulo* m = Modulo(c.Modulo);
    if (!m)
        return;
    // Without a stored session there is no login held here, and one made elsewhere is left alone.
    const auto it = m->Sessoes.find(c.Slot);
    if (it == m->Sessoes.end())
        return;
    // Logging out reaches every session this process has on the token, including those other
    // components opened through the same module.
    m->Funcoes->C_Logout(it->second);
    m->Funcoes->C_CloseSession(it->second);
    m->Sessoes.erase(it);
}

bool ChaveAcessivel(const TCertificadoToken& c) {
    std::lock_guard trava(Trava());
    TModulo* m = Modulo(c.Modulo);
    if (!m)
        return false;
    CK_TOKEN_INFO info{};
    if (m->Funcoes->C_GetTokenInfo(c.Slot, &info) != CKR_OK)
        return false;
    // A token that needs no login has its keys within reach at once.
    if (!(info.flags & CKF_LOGIN_REQUIRED))
        return true;
    // A short-lived session is enough to ask: its state shows a login made through any session of
    // the process, not only one stored in Sessoes.
    CK_SESSION_HANDLE s = CK_INVALID_HANDLE;
    if (m->Funcoes->C_OpenSession(c.Slot, CKF_SERIAL_SESSION, nullptr, nullptr, &s) != CKR_OK)
        return false;
    CK_SESSION_INFO sessao{};
    // Only the two user states count; a public session or a security officer's login gives no
    // access to private keys.
    const bool logado = m->Funcoes->C_GetSessionInfo(s, &sessao) == CKR_OK &&
                        (sessao.state == CKS_RO_USER_FUNCTIONS || sessao.state == CKS_RW_USER_FUNCTIONS);
    // When a login exists, some other session is keeping it alive, so closing this one does not
    // end it.
    m->Funcoes->C_CloseSession(s);
    return logado;
}

} // namespace Kestro::PDV::Fiscal::PKCS11
