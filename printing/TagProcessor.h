#pragma once
// The printer tag language: tags between "<" and ">", single or block
// ("<ce>…</ce>"), recognised without regard to case. The processor splits a
// byte string into plain text and tags and hands the registered ones to its
// translation handlers (bound by the printer).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace Kestro::PDV::Impressao {

struct TKacTag {
    QString Nome; // lower case, "<" … ">"
    QString Ajuda;
    bool EhBloco = false;
    int Sequencia = 0; // 1-based position in the list
    int Tamanho() const { return static_cast<int>(Nome.size()); }
};

class TKacTagProcessor {
public:
    bool IgnorarTags = false;
    bool TraduzirTags = true;

    std::function<void(const QString& tag, QByteArray& traduzida)> OnTraduzirTag;
    std::function<void(const QString& tag, const QByteArray& conteudo, QByteArray& traduzido)> OnTraduzirTagBloco;
    std::function<void(const QByteArray& conteudo)> OnAdicionarBlocoResposta;

    const std::vector<TKacTag>& Tags() const { return FTags; }
    void AddTags(const QStringList& nomes, const QStringList& ajudas, bool ehBloco);
    // The first tag of that name (lower-cased); null when none.
    const TKacTag* AcharTag(const QString& nome) const;

    QByteArray DecodificarTagsFormatacao(const QByteArray& texto);
    QByteArray TraduzirTag(const QString& tag);
    QByteArray TraduzirTagBloco(const QString& tag, const QByteArray& conteudo);
    // Every tag name in list order; with ajuda, " - Bloco" for blocks and " - " and the help text.
    void RetornarTags(QStringList& lista, bool incluiAjuda) const;

private:
    void Emitir(QByteArray& saida, const QByteArray& pedaco);

    std::vector<TKacTag> FTags;
    int FNivel = 0;
};

} // namespace Kestro::PDV::Impressao
