/*
 * A use of the shared component lasts as long as one object: the constructor checks, raises one of
 * two flags in the shared occupation and clears the documents, and the destructor clears them
 * again and lowers the same flag, so that it no longer blocks the next use.
 */
#include "nfce/corrections/UsoComponenteNFe.h"

#include <QCoreApplication>
#include <QThread>

#include "nfce/emission/DocumentosFiscais.h"

namespace Kestro::PDV::Fiscal::Correcoes {
namespace {

bool NaThreadDaInterface() {
    const auto* app = QCoreApplication::instance();
    // Without an application object the answer is false and Exigir refuses.
    return app && QThread::currentThread() == app->thread();
}

bool& Flag(TOcupacaoComponenteNFe& o, TUsoNFe uso) {
    return uso == unEnvioOffline ? o.EnviandoOffline : o.EmitindoComercial;
}

} // namespace

void TUsoComponenteNFe::Exigir(const TOcupacaoComponenteNFe& ocupacao, const TMensagensUsoNFe& mensagens) {
    if (!NaThreadDaInterface()) throw EDocumentoFiscal(mensagens.ForaDaInterface);
    if (ocupacao.Ocupado()) throw EDocumentoFiscal(mensagens.Ocupado);
}

TUsoComponenteNFe::TUsoComponenteNFe(TOcupacaoComponenteNFe& ocupacao, TUsoNFe uso,
                                     std::function<void()> limparDocumentos, const TMensagensUsoNFe& mensagens)
    : FFlag(Flag(ocupacao, uso)), FLimpar(std::move(limparDocumentos)) {
    Exigir(ocupacao, mensagens);
    FFlag = true;
    try {
        if (FLimpar) FLimpar();
    } catch (...) {
        // No destructor runs after a constructor throws; without this the component would stay
        // busy.
        FFlag = false;
        throw;
    }
}

TUsoComponenteNFe::~TUsoComponenteNFe() {
    try {
        if (FLimpar) FLimpar();
    } catch (...) {
        // The flag is released whatever the component does.
    }
    FFlag = false;
}

} // namespace Kestro::PDV::Fiscal::Correcoes
