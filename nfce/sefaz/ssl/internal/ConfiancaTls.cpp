#include "nfce/sefaz/ssl/internal/ConfiancaTls.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>

#include <atomic>
#include <map>

namespace Kestro::PDV::Fiscal::Interno {

namespace {

// libcurl's own default bundle file and folder, as it would load them.
struct TPadraoCurl {
    QByteArray Arquivo, Pasta;
};

const TPadraoCurl& PadraoCurl() {
    static const TPadraoCurl padrao = [] {
        TPadraoCurl p;
        if (CURL* h = curl_easy_init()) {
            char* texto = nullptr;
            if (curl_easy_getinfo(h, CURLINFO_CAINFO, &texto) == CURLE_OK && texto)
                p.Arquivo = texto;
            texto = nullptr;
            if (curl_easy_getinfo(h, CURLINFO_CAPATH, &texto) == CURLE_OK && texto)
                p.Pasta = texto;
            curl_easy_cleanup(h);
        }
        return p;
    }();
    return padrao;
}

// A file's identity: a file replaced or rewritten changes it.
void Identidade(QByteArray& chave, const QByteArray& caminho) {
    chave += caminho;
    chave += '\0';
    struct stat s {};
    if (caminho.isEmpty() || stat(caminho.constData(), &s) != 0) {
        chave += "-\n";
        return;
    }
    chave += QByteArray::number(qulonglong(s.st_dev)) + ':' + QByteArray::number(qulonglong(s.st_ino)) + ':' +
             QByteArray::number(qlonglong(s.st_size)) + ':' + QByteArray::number(qlonglong(s.st_mtim.tv_sec)) + '.' +
             QByteArray::number(qlonglong(s.st_mtim.tv_nsec)) + ':' + QByteArray::number(qlonglong(s.st_ctim.tv_sec)) +
             '.' + QByteArray::number(qlonglong(s.st_ctim.tv_nsec)) + '\n';
}

std::atomic<int> gCarregadas{0};

struct TLoja {
    X509_STORE* Loja = nullptr;
    bool FalhaArquivoCA = false;
};

// What libcurl does with its own store, plus the configured file.
TLoja CarregarLoja(const QByteArray& arquivoCA) {
    ++gCarregadas;
    TLoja r;
    X509_STORE* loja = X509_STORE_new();
    if (!loja)
        return r;
    const TPadraoCurl& padrao = PadraoCurl();
    const bool ok = (padrao.Arquivo.isEmpty() || X509_STORE_load_file(loja, padrao.Arquivo.constData()) == 1) &&
                    (padrao.Pasta.isEmpty() || X509_STORE_load_path(loja, padrao.Pasta.constData()) == 1);
    if (ok && !arquivoCA.isEmpty() && X509_STORE_load_file(loja, arquivoCA.constData()) != 1)
        r.FalhaArquivoCA = true;
    ERR_clear_error();
    if (!ok || r.FalhaArquivoCA) {
        X509_STORE_free(loja);
        return r;
    }
    X509_STORE_set_flags(loja, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    r.Loja = loja;
    return r;
}

void Travar(CURL*, curl_lock_data dado, curl_lock_access, void* usuario) {
    static_cast<TConfiancaTls*>(usuario)->Travas[size_t(dado) % CURL_LOCK_DATA_LAST].lock();
}

void Destravar(CURL*, curl_lock_data dado, void* usuario) {
    static_cast<TConfiancaTls*>(usuario)->Travas[size_t(dado) % CURL_LOCK_DATA_LAST].unlock();
}

// A handful of configurations live at a time (the terminal's, a test's);
// an exchange keeps its own alive while it runs.
constexpr size_t kLimite = 8;

// Kept to the end of the process and never destroyed: OpenSSL may already be
// shut down when static objects go.
struct TRegistro {
    std::mutex Trava;
    std::map<QByteArray, std::shared_ptr<TConfiancaTls>> Confiancas;
    std::map<QByteArray, X509_STORE*> Lojas; // one reference each

    void LimparLojas() {
        for (const auto& [chave, loja] : Lojas)
            X509_STORE_free(loja);
        Lojas.clear();
    }
};

TRegistro& Registro() {
    static TRegistro* r = new TRegistro;
    return *r;
}

} // namespace

TConfiancaTls::~TConfiancaTls() {
    if (Sessoes)
        curl_share_cleanup(Sessoes);
    X509_STORE_free(Loja);
}

std::shared_ptr<TConfiancaTls> ConfiancaTls(const QByteArray& arquivoCA, X509* certificado) {
    QByteArray chaveLoja;
    const TPadraoCurl& padrao = PadraoCurl();
    Identidade(chaveLoja, padrao.Arquivo);
    Identidade(chaveLoja, padrao.Pasta);
    Identidade(chaveLoja, arquivoCA);
    QByteArray chave = chaveLoja;
    unsigned char impressao[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    if (certificado && X509_digest(certificado, EVP_sha256(), impressao, &tamanho) == 1)
        chave += QByteArray(reinterpret_cast<const char*>(impressao), int(tamanho));

    TRegistro& registro = Registro();
    std::lock_guard trava(registro.Trava);
    if (const auto it = registro.Confiancas.find(chave); it != registro.Confiancas.end())
        return it->second;

    auto c = std::make_shared<TConfiancaTls>();
    // The store of the same files serves every client certificate.
    if (const auto it = registro.Lojas.find(chaveLoja);
        it != registro.Lojas.end() && X509_STORE_up_ref(it->second) == 1) {
        c->Loja = it->second;
    } else {
        const TLoja loja = CarregarLoja(arquivoCA);
        c->FalhaArquivoCA = loja.FalhaArquivoCA;
        // A file that could not be read is read again by the next exchange.
        if (!loja.Loja)
            return c;
        if (registro.Lojas.size() >= kLimite)
            registro.LimparLojas();
        registro.Lojas.emplace(chaveLoja, loja.Loja);
        X509_STORE_up_ref(loja.Loja);
        c->Loja = loja.Loja;
    }
    c->Sessoes = curl_share_init();
    if (c->Sessoes) {
        curl_share_setopt(c->Sessoes, CURLSHOPT_LOCKFUNC, &Travar);
        curl_share_setopt(c->Sessoes, CURLSHOPT_UNLOCKFUNC, &Destravar);
        curl_share_setopt(c->Sessoes, CURLSHOPT_USERDATA, c.get());
        curl_share_setopt(c->Sessoes, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    if (registro.Confiancas.size() >= kLimite)
        registro.Confiancas.clear();
    registro.Confiancas.emplace(chave, c);
    return c;
}

int LojasConfiancaCarregadas() { return gCarregadas.load(); }

} // namespace Kestro::PDV::Fiscal::Interno
