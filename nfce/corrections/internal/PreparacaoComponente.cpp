/*
 * Lets a preparation borrow the caller's component: the state object copies its settings and
 * document texts and empties it, one note can then be loaded and checked there, and the destructor
 * puts the copies back. The note checks run in a fixed order and hand every failure text to a
 * callback, which must throw, because nothing here returns after it.
 */
#include "nfce/corrections/internal/PreparacaoComponente.h"

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal::Correcoes::Interno {

TEstadoComponente::TEstadoComponente(TKacNFe& componente)
    : FComponente(componente), FForma(componente.Configuracoes().Geral().FormaEmissao),
      FModelo(componente.Configuracoes().Geral().ModeloDF()), FSalvar(componente.Configuracoes().Arquivos().Salvar) {
    TNotasFiscais& notas = componente.NotasFiscais();
    // The texts are copied before Clear, which would take them away.
    for (int i = 0; i < notas.Count(); ++i)
        FDocumentos << notas.Items(i).XMLOriginal();
    notas.Clear();
    // A preparation never leaves files behind: the caller stores the result.
    componente.Configuracoes().Arquivos().Salvar = false;
}

TEstadoComponente::~TEstadoComponente() {
    auto& c = FComponente.Configuracoes();
    c.Geral().FormaEmissao = FForma;
    c.Geral().SetModeloDF(FModelo);
    c.Arquivos().Salvar = FSalvar;
    TNotasFiscais& notas = FComponente.NotasFiscais();
    notas.Clear();
    // An exception leaving a destructor would end the program; a reload that throws leaves the
    // component empty instead of partly filled.
    try {
        for (const QString& xml : FDocumentos)
            (void)notas.LoadFromString(xml);
    } catch (const std::exception&) {
        notas.Clear();
    }
}

bool CarregarUmaNota(TKacNFe& componente, const QString& xml) {
    TNotasFiscais& notas = componente.NotasFiscais();
    notas.Clear();
    try {
        // False does not mean empty: a text with two notes gives false and leaves both loaded.
        return !xml.trimmed().isEmpty() && notas.LoadFromString(xml) && notas.Count() == 1;
    } catch (const std::exception&) {
        return false;
    }
}

void ConferirNotaAssinada(NotaFiscal& nota, const QString& prefixoAssinatura,
                          const std::function<void(const QString&)>& falhar,
                          const std::function<bool(const QString&)>& tolerar) {
    try {
        nota.Validar();
    } catch (const std::exception& e) {
        falhar(MensagemExcecao(e));
    }
    if (!nota.ValidarRegrasdeNegocios()) {
        const QString erro = nota.ErroRegrasdeNegocios();
        if (!erro.trimmed().isEmpty() && !(tolerar && tolerar(erro)))
            falhar(erro);
    }
    if (!nota.VerificarAssinatura())
        falhar(prefixoAssinatura + nota.ErroValidacao());
}

} // namespace Kestro::PDV::Fiscal::Correcoes::Interno
