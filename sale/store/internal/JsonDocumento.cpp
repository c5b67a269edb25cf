/*
 * Parses stored JSON and picks single members out of it, turning a parse failure, an absent member
 * or a wrong type into an empty result, so callers can compare values without a separate error
 * path.
 */
#include "sale/store/internal/JsonDocumento.h"

namespace Kestro::PDV::Vendas::Interno {

std::optional<TValorJson> LerObjetoJson(const QString& texto) {
    try {
        TValorJson v = TValorJson::Ler(texto);
        if (v.EhObjeto()) return v;
    } catch (const Kestro::Exception&) {
    }
    return std::nullopt;
}

QString TextoMembro(const TValorJson& objeto, QStringView nome) {
    const TValorJson* m = objeto.Membro(nome);
    return m && (m->EhTexto() || m->EhNumero()) ? m->Texto() : QString();
}

int64_t InteiroMembro(const TValorJson& objeto, QStringView nome) {
    const TValorJson* m = objeto.Membro(nome);
    int64_t v = 0;
    return m && m->Inteiro(v) ? v : 0;
}

std::optional<TValorJson> ObjetoEmbutido(const TValorJson& objeto, QStringView nome) {
    const TValorJson* m = objeto.Membro(nome);
    if (!m) return std::nullopt;
    if (m->EhObjeto()) return *m;
    // Text that is not a JSON object gives nothing here too, since LerObjetoJson swallows the
    // parse error.
    if (m->EhTexto()) return LerObjetoJson(m->Texto());
    return std::nullopt;
}

QString EscreverSem(const TValorJson& objeto, std::initializer_list<QStringView> excluir) {
    TEscritorJson e;
    e.IniciarObjeto();
    for (const auto& [chave, valor] : objeto.Membros()) {
        bool fora = false;
        // Only top-level names are compared; a nested member with an excluded name is still
        // written.
        for (QStringView x : excluir) fora = fora || chave == x;
        if (fora) continue;
        e.Chave(chave);
        valor.Escrever(e);
    }
    e.FimObjeto();
    return e.Resultado();
}

} // namespace Kestro::PDV::Vendas::Interno
