/*
 * Splits a byte string into text and tags, and replaces the registered tags with what the handlers
 * return. The scan runs left to right: plain text and unknown tags pass through, single tags go to
 * one handler, and a block's content is decoded recursively before it goes to the other. FNivel
 * counts that recursion, so the response handler sees only the pieces of the outermost call. Tags
 * must be added before decoding, since unregistered ones count as text.
 */
#include "printing/TagProcessor.h"

namespace Kestro::PDV::Impressao {

namespace {

// The next tag from `inicio`: a "<", the next ">" after it, and the last "<"
// standing before that ">". False when there is no ">" (and so no tag further).
bool ProximaTag(const QByteArray& texto, qsizetype inicio, qsizetype& abre, qsizetype& fecha) {
    const qsizetype menor = texto.indexOf('<', inicio);
    if (menor < 0)
        return false;
    fecha = texto.indexOf('>', menor + 1);
    if (fecha < 0)
        return false;
    // Takes the "<" nearest to the ">": in "a < b <n>" the tag is "<n>", and the earlier "<" goes
    // out as text.
    abre = texto.lastIndexOf('<', fecha);
    return true;
}

QString NomeTag(const QByteArray& texto, qsizetype abre, qsizetype fecha) {
    return QString::fromLatin1(texto.mid(abre, fecha - abre + 1)).toLower();
}

} // namespace

void TKacTagProcessor::AddTags(const QStringList& nomes, const QStringList& ajudas, bool ehBloco) {
    for (qsizetype i = 0; i < nomes.size(); ++i) {
        TKacTag t;
        t.Nome = nomes[i].trimmed().toLower();
        t.Ajuda = i < ajudas.size() ? ajudas[i] : QString();
        t.EhBloco = ehBloco;
        // Numbering continues over calls: after 10 tags the next call starts at 11.
        t.Sequencia = static_cast<int>(FTags.size()) + 1;
        FTags.push_back(t);
    }
}

// The pointer leads into FTags, so a later AddTags may leave it dangling.
const TKacTag* TKacTagProcessor::AcharTag(const QString& nome) const {
    const QString procurado = nome.toLower();
    for (const TKacTag& t : FTags)
        if (t.Nome == procurado)
            return &t;
    return nullptr;
}

// Pieces from inside a block are not reported, because the outer level reports the whole
// translated block.
void TKacTagProcessor::Emitir(QByteArray& saida, const QByteArray& pedaco) {
    saida += pedaco;
    if (FNivel == 1 && OnAdicionarBlocoResposta)
        OnAdicionarBlocoResposta(pedaco);
}

QByteArray TKacTagProcessor::DecodificarTagsFormatacao(const QByteArray& texto) {
    if (!TraduzirTags)
        return texto;
    // Restores the level even when a handler throws; otherwise later calls would never be at level
    // 1 again.
    struct TNivel {
        int& n;
        explicit TNivel(int& v) : n(v) { ++n; }
        ~TNivel() { --n; }
    } nivel(FNivel);

    QByteArray saida;
    qsizetype pos = 0;
    qsizetype abre = 0, fecha = 0;
    while (ProximaTag(texto, pos, abre, fecha)) {
        if (abre > pos)
            Emitir(saida, texto.mid(pos, abre - pos));
        const QString tag = NomeTag(texto, abre, fecha);
        const TKacTag* registrada = AcharTag(tag);
        if (!registrada) {
            // An unknown tag goes out in lower case, not as it was written.
            Emitir(saida, tag.toLatin1());
            pos = fecha + 1;
            continue;
        }
        if (!registrada->EhBloco) {
            Emitir(saida, TraduzirTag(tag));
            pos = fecha + 1;
            continue;
        }
        // Block: the first closing tag of the same name ends it (no nesting).
        const QString fechamento = QStringLiteral("</") + tag.mid(1);
        qsizetype busca = fecha + 1, abreFim = 0, fechaFim = 0;
        bool achou = false;
        while (ProximaTag(texto, busca, abreFim, fechaFim)) {
            if (NomeTag(texto, abreFim, fechaFim) == fechamento) {
                achou = true;
                break;
            }
            busca = fechaFim + 1;
        }
        // An opening tag without its closing one is dropped and the rest is read on as usual: a
        // block "<n>abc" gives "abc".
        if (!achou) {
            pos = fecha + 1;
            continue;
        }
        // In "<ce>Oi</ce>" fecha is 3 and abreFim is 6, so 2 bytes are taken from 4, and the scan
        // resumes at 11.
        Emitir(saida, TraduzirTagBloco(tag, texto.mid(fecha + 1, abreFim - fecha - 1)));
        pos = fechaFim + 1;
    }
    if (pos < texto.size())
        Emitir(saida, texto.mid(pos));
    return saida;
}

// With IgnorarTags on, or no handler bound, the tag simply vanishes.
QByteArray TKacTagProcessor::TraduzirTag(const QString& tag) {
    QByteArray r;
    if (IgnorarTags)
        return r;
    if (OnTraduzirTag)
        OnTraduzirTag(tag, r);
    return r;
}

QByteArray TKacTagProcessor::TraduzirTagBloco(const QString& tag, const QByteArray& conteudo) {
    // The content comes back undecoded, so tags inside it stay as written.
    if (IgnorarTags || tag == QLatin1String("<ignorar_tags>"))
        return conteudo;
    const QByteArray decodificado = DecodificarTagsFormatacao(conteudo);
    // Starts as the decoded content, so a handler that leaves it alone drops just the tags.
    QByteArray r = decodificado;
    if (OnTraduzirTagBloco)
        OnTraduzirTagBloco(tag, decodificado, r);
    return r;
}

void TKacTagProcessor::RetornarTags(QStringList& lista, bool incluiAjuda) const {
    for (const TKacTag& t : FTags) {
        QString linha = t.Nome;
        if (incluiAjuda) {
            if (t.EhBloco)
                linha += QStringLiteral(" - Bloco");
            linha += QStringLiteral(" - ") + t.Ajuda;
        }
        lista << linha;
    }
}

} // namespace Kestro::PDV::Impressao
