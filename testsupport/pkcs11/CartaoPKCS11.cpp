// A smart card for the tests, as a PKCS #11 module: SoftHSM2's tokens with a
// card's retry counter on the user PIN. After three wrong PINs in a row the
// card answers CKR_PIN_LOCKED to every login, the right PIN included, as a
// blocked card does; a right PIN before that resets the counter. Everything
// else is SoftHSM2's own answer.
#include <p11-kit/pkcs11.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

constexpr int kTentativas = 3;

CK_FUNCTION_LIST gFuncoes;
CK_C_Login gLoginDoToken = nullptr;
std::atomic<int> gErrados{0};
std::once_flag gCarga;
bool gCarregado = false;

CK_RV Login(CK_SESSION_HANDLE sessao, CK_USER_TYPE usuario, CK_UTF8CHAR_PTR pin, CK_ULONG tamanho) {
    if (usuario == CKU_USER && gErrados.load() >= kTentativas) return CKR_PIN_LOCKED;
    const CK_RV rv = gLoginDoToken(sessao, usuario, pin, tamanho);
    if (usuario == CKU_USER) {
        if (rv == CKR_PIN_INCORRECT)
            ++gErrados;
        else if (rv == CKR_OK || rv == CKR_USER_ALREADY_LOGGED_IN)
            gErrados = 0;
    }
    return rv;
}

void Carregar() {
    const char* caminho = std::getenv("KESTRO_CARTAO_PKCS11_TOKEN");
    void* token = dlopen(caminho && *caminho ? caminho : KESTRO_SOFTHSM2_MODULO, RTLD_NOW | RTLD_LOCAL);
    if (!token) return;
    auto obter = reinterpret_cast<CK_C_GetFunctionList>(dlsym(token, "C_GetFunctionList"));
    CK_FUNCTION_LIST_PTR funcoes = nullptr;
    if (!obter || obter(&funcoes) != CKR_OK || !funcoes) return;
    gFuncoes = *funcoes;
    gLoginDoToken = funcoes->C_Login;
    gFuncoes.C_Login = &Login;
    gCarregado = true;
}

} // namespace

extern "C" __attribute__((visibility("default"))) CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR lista) {
    if (!lista) return CKR_ARGUMENTS_BAD;
    std::call_once(gCarga, Carregar);
    if (!gCarregado) return CKR_GENERAL_ERROR;
    *lista = &gFuncoes;
    return CKR_OK;
}
