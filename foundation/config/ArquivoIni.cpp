/*
 * Parses the bytes of an INI file into a list of lines, answers lookups and edits on that list,
 * and joins it back into bytes. DeBytes picks the encoding and line ending, splits the text and
 * classifies the lines, keeping the raw text beside the parsed name and value. Lookups go through
 * a hash index, built on first need, of the first occurrence of each section and key. Edits work
 * on the line list and mark the index stale, so positions and pointers taken before an edit must
 * not be used after it.
 */
#include "foundation/config/ArquivoIni.h"

#include "foundation/config/CodificacaoTexto.h"

#include <algorithm>

namespace Kestro::PDV::Configuracao {

using Infraestrutura::EArgumentException;
using Infraestrutura::EEncodingError;

namespace {

const QByteArray MarcaUtf8 = QByteArrayLiteral("\xEF\xBB\xBF");

bool Igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
// The index's form of a name: equal for names Igual holds equal.
QString Dobrado(const QString& nome) { return nome.trimmed().toCaseFolded(); }

// Trims first and then drops one matching pair, so blanks inside the quotes survive. A lone quote
// has size 1 and stays, and a value opened by one kind of quote and closed by the other is left
// whole.
QString SemAspas(QString valor) {
    valor = valor.trimmed();
    if (valor.size() >= 2 && (valor.front() == QLatin1Char('"') || valor.front() == QLatin1Char('\'')) &&
        valor.back() == valor.front())
        valor = valor.mid(1, valor.size() - 2);
    return valor;
}

// These are the characters at which DeBytes ends a line; a name or value holding one would be
// split when read back.
bool TemQuebra(const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) || s.contains(QChar(0));
}

void ValidarSecao(const QString& secao) {
    if (secao.trimmed().isEmpty() || TemQuebra(secao) || secao.contains(QLatin1Char(']')))
        throw EArgumentException(QStringLiteral("Secao de configuracao invalida: \"%1\"").arg(secao));
}

// The line-break test looks at the untrimmed key, because trimming would hide a break at either
// end. An = would move the split between key and value, and a leading [ or ; would turn the line
// into a header or a comment.
void ValidarChave(const QString& chave) {
    const QString t = chave.trimmed();
    if (t.isEmpty() || TemQuebra(chave) || t.contains(QLatin1Char('=')) || t.startsWith(QLatin1Char('[')) ||
        t.startsWith(QLatin1Char(';')))
        throw EArgumentException(QStringLiteral("Chave de configuracao invalida: \"%1\"").arg(chave));
}

} // namespace

TArquivoIni TArquivoIni::DeBytes(const QByteArray& bytes) {
    if (bytes.size() > TamanhoMaximoArquivo)
        throw EArgumentException(QStringLiteral("Configuracao com %1 bytes, acima do limite de %2 bytes")
                                     .arg(bytes.size())
                                     .arg(TamanhoMaximoArquivo));
    TArquivoIni ini;
    QString texto;
    if (bytes.startsWith(MarcaUtf8)) {
        ini.FUtf8 = true;
        texto = QString::fromUtf8(bytes.mid(MarcaUtf8.size()));
    } else {
        texto = Infraestrutura::CodificacaoWin1252()->Decodificar(bytes);
    }
    if (texto.contains(QStringLiteral("\r\n"))) ini.FQuebra = QStringLiteral("\r\n");
    // Lines end at LF (CR LF), at a bare CR and at a NUL.
    struct TPedaco {
        QString Texto;
        QString Fim;
    };
    std::vector<TPedaco> linhas;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c == QLatin1Char('\n')) {
            // Testing i > inicio keeps the look back inside the current line, also at position 0.
            // For a, CR LF, b, bare CR, c the pieces are a, b and c, and only b carries its own
            // ending in Fim.
            const bool crlf = i > inicio && texto.at(i - 1) == QLatin1Char('\r');
            linhas.push_back({texto.mid(inicio, i - inicio - (crlf ? 1 : 0)), QString()});
            inicio = i + 1;
        } else if ((c == QLatin1Char('\r') && (i + 1 == texto.size() || texto.at(i + 1) != QLatin1Char('\n'))) ||
                   c == QChar(0)) {
            linhas.push_back({texto.mid(inicio, i - inicio), QString(c)});
            inicio = i + 1;
        }
    }
    if (inicio < texto.size()) linhas.push_back({texto.mid(inicio), QString()});
    bool dentroDeSecao = false;
    QString secao;
    for (TPedaco& pedaco : linhas) {
        const QString& bruta = pedaco.Texto;
        TLinha l;
        l.Texto = bruta;
        l.Fim = pedaco.Fim;
        const QString t = bruta.trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            const qsizetype fim = t.indexOf(QLatin1Char(']'));
            l.Tipo = TTipoLinha::Secao;
            l.Nome = (fim < 0 ? t.mid(1) : t.mid(1, fim - 1)).trimmed();
            dentroDeSecao = true;
            secao = l.Nome;
        } else if (dentroDeSecao && !t.startsWith(QLatin1Char(';')) && t.contains(QLatin1Char('='))) {
            // Only the first = splits, so a=b=c has key a and value b=c. With nothing before the =
            // the line stays Outra and is just carried along.
            const qsizetype igual = t.indexOf(QLatin1Char('='));
            l.Nome = t.left(igual).trimmed();
            if (!l.Nome.isEmpty()) {
                l.Tipo = TTipoLinha::Par;
                l.Valor = SemAspas(t.mid(igual + 1));
                if (l.Valor.size() > TamanhoMaximoValor)
                    throw EArgumentException(QStringLiteral("Configuracao com valor acima de %1 caracteres em [%2] %3")
                                                 .arg(TamanhoMaximoValor)
                                                 .arg(secao, l.Nome.left(80)));
            }
        }
        ini.FLinhas.push_back(std::move(l));
    }
    return ini;
}

// Lines without their own Fim get FQuebra, the last line too, so a file without a final line
// ending gains one.
QByteArray TArquivoIni::ParaBytes() const {
    QString texto;
    for (const TLinha& l : FLinhas) texto += l.Texto + (l.Fim.isEmpty() ? FQuebra : l.Fim);
    if (FUtf8) return MarcaUtf8 + texto.toUtf8();
    QByteArray bytes;
    Infraestrutura::CodificarTextoSemPerda(texto, Infraestrutura::CodificacaoWin1252().get(), bytes);
    return bytes;
}

const QHash<QString, TArquivoIni::TIndiceSecao>& TArquivoIni::Indice() const {
    if (FIndexado) return FIndice;
    FIndice.clear();
    TIndiceSecao* atual = nullptr;
    for (size_t i = 0; i < FLinhas.size(); ++i) {
        const TLinha& l = FLinhas[i];
        if (l.Tipo == TTipoLinha::Secao) {
            // The open section is closed before the next insertion, because inserting into a QHash
            // may move its values and leave this pointer dangling. While atual is null, the pairs
            // of a repeated section are passed over.
            if (atual) atual->Fim = i;
            atual = nullptr;
            const QString nome = Dobrado(l.Nome);
            // A section met again later is not looked up: the first one counts.
            if (FIndice.contains(nome)) continue;
            atual = &FIndice[nome];
            atual->Inicio = i;
        } else if (atual && l.Tipo == TTipoLinha::Par) {
            const QString nome = Dobrado(l.Nome);
            if (!atual->Chaves.contains(nome)) atual->Chaves.insert(nome, i);  // the first one counts
        }
    }
    if (atual) atual->Fim = FLinhas.size();
    FIndexado = true;
    return FIndice;
}

bool TArquivoIni::Faixa(const QString& secao, size_t& inicio, size_t& fim) const {
    const auto it = Indice().constFind(Dobrado(secao));
    if (it == Indice().constEnd()) return false;
    inicio = it->Inicio;
    fim = it->Fim;
    return true;
}

// Walks the lines and not the index, so pairs in repeated sections are visited too. The callback
// may edit the line at the position it gets, but must not add or remove lines during the walk.
template <typename F> void TArquivoIni::ParaCadaPar(F&& f) {
    QString secao;
    for (size_t i = 0; i < FLinhas.size(); ++i) {
        if (FLinhas[i].Tipo == TTipoLinha::Secao) secao = FLinhas[i].Nome;
        else if (FLinhas[i].Tipo == TTipoLinha::Par) f(secao, i);
    }
}

const TArquivoIni::TLinha* TArquivoIni::Localizar(const QString& secao, const QString& chave) const {
    const auto s = Indice().constFind(Dobrado(secao));
    if (s == Indice().constEnd()) return nullptr;
    const auto c = s->Chaves.constFind(Dobrado(chave));
    return c == s->Chaves.constEnd() ? nullptr : &FLinhas[*c];
}

// The default is for a missing key only: a line such as x= yields an empty text.
QString TArquivoIni::ReadString(const QString& secao, const QString& chave, const QString& padrao) const {
    const TLinha* l = Localizar(secao, chave);
    return l ? l->Valor : padrao;
}

bool TArquivoIni::ValueExists(const QString& secao, const QString& chave) const { return Localizar(secao, chave) != nullptr; }

// All checks run before the first change, so a refused write leaves the lines as they were.
void TArquivoIni::WriteString(const QString& secao, const QString& chave, const QString& valor) {
    ValidarSecao(secao);
    ValidarChave(chave);
    if (TemQuebra(valor))
        throw EArgumentException(QStringLiteral("Valor de configuracao nao pode conter quebra de linha: %1").arg(chave));
    if (valor.size() > TamanhoMaximoValor)
        throw EArgumentException(QStringLiteral("Valor de configuracao acima de %1 caracteres: [%2] %3")
                                     .arg(TamanhoMaximoValor)
                                     .arg(secao.trimmed(), chave.trimmed()));
    if (!FUtf8 && !Infraestrutura::RepresentavelWin1252(secao + chave + valor))
        throw EEncodingError(QStringLiteral("Texto nao representavel sem perda na codificacao solicitada."));

    const QString nomeChave = chave.trimmed();
    TLinha nova;
    nova.Tipo = TTipoLinha::Par;
    // Valor gets the trimmed, unquoted form while Texto keeps the text as given, so a read now and
    // a read after saving give the same value.
    nova.Valor = SemAspas(valor);
    size_t inicio, fim;
    const bool existe = Faixa(secao, inicio, fim);
    // Must follow Faixa, which may build the index and mark it current; the other order would
    // leave an index that knows nothing of the new line.
    Alterado();
    if (!existe) {
        TLinha cabecalho;
        cabecalho.Tipo = TTipoLinha::Secao;
        cabecalho.Nome = secao.trimmed();
        cabecalho.Texto = QStringLiteral("[") + cabecalho.Nome + QStringLiteral("]");
        FLinhas.push_back(std::move(cabecalho));
        nova.Nome = nomeChave;
        nova.Texto = nomeChave + QLatin1Char('=') + valor;
        FLinhas.push_back(std::move(nova));
        return;
    }
    // Starting at the header puts the first key of an empty section right below it. With the
    // header at 4, a comment at 5, a key at 6, a blank at 7 and fim at 8, a new key is inserted at
    // 7.
    size_t ultimoPar = inicio;
    for (size_t i = inicio + 1; i < fim; ++i) {
        if (FLinhas[i].Tipo != TTipoLinha::Par) continue;
        if (Igual(FLinhas[i].Nome, nomeChave)) {
            // The key keeps its spelling in the file (and its line end); only the value changes.
            nova.Nome = FLinhas[i].Nome;
            nova.Texto = nova.Nome + QLatin1Char('=') + valor;
            nova.Fim = FLinhas[i].Fim;
            FLinhas[i] = std::move(nova);
            return;
        }
        ultimoPar = i;
    }
    // A new key goes after the last key of the section, before trailing comments and blanks.
    nova.Nome = nomeChave;
    nova.Texto = nomeChave + QLatin1Char('=') + valor;
    FLinhas.insert(FLinhas.begin() + qsizetype(ultimoPar + 1), std::move(nova));
}

bool TArquivoIni::SectionExists(const QString& secao) const {
    size_t inicio, fim;
    return Faixa(secao, inicio, fim);
}

QStringList TArquivoIni::Sections() const {
    // In the order of their first line: the index's first occurrences, sorted.
    std::vector<size_t> inicios;
    inicios.reserve(size_t(Indice().size()));
    for (const TIndiceSecao& s : Indice()) inicios.push_back(s.Inicio);
    std::sort(inicios.begin(), inicios.end());
    QStringList r;
    for (size_t i : inicios) r << FLinhas[i].Nome;
    return r;
}

QStringList TArquivoIni::Keys(const QString& secao) const {
    QStringList r;
    const auto s = Indice().constFind(Dobrado(secao));
    if (s == Indice().constEnd()) return r;
    // A key's first line within the section is the one the index holds.
    for (size_t i = s->Inicio + 1; i < s->Fim; ++i)
        if (FLinhas[i].Tipo == TTipoLinha::Par && s->Chaves.value(Dobrado(FLinhas[i].Nome)) == i) r << FLinhas[i].Nome;
    return r;
}

int TArquivoIni::RemoveKeysIf(const std::function<bool(const QString&, const QString&)>& predicado) {
    std::vector<bool> remover(FLinhas.size(), false);
    int total = 0;
    ParaCadaPar([&](const QString& secao, size_t i) {
        if (predicado(secao, FLinhas[i].Nome)) {
            remover[i] = true;
            ++total;
        }
    });
    if (total == 0) return 0;
    size_t destino = 0;
    for (size_t i = 0; i < FLinhas.size(); ++i)
        if (!remover[i]) FLinhas[destino++] = std::move(FLinhas[i]);
    FLinhas.resize(destino);
    Alterado();
    return total;
}

// Removes every occurrence, since dropping just the first would make a later duplicate the one
// that lookups return.
bool TArquivoIni::EraseKey(const QString& secao, const QString& chave) {
    return RemoveKeysIf([&](const QString& s, const QString& c) { return Igual(s, secao.trimmed()) && Igual(c, chave.trimmed()); }) > 0;
}

bool TArquivoIni::EraseSection(const QString& secao) {
    bool mudou = false;
    for (size_t i = 0; i < FLinhas.size();) {
        if (FLinhas[i].Tipo == TTipoLinha::Secao && Igual(FLinhas[i].Nome, secao.trimmed())) {
            // Everything up to the next header goes, comments included. The loop then looks at i
            // again without advancing, because the next header now stands there.
            size_t fim = i + 1;
            while (fim < FLinhas.size() && FLinhas[fim].Tipo != TTipoLinha::Secao) ++fim;
            FLinhas.erase(FLinhas.begin() + qsizetype(i), FLinhas.begin() + qsizetype(fim));
            Alterado();
            mudou = true;
        } else {
            ++i;
        }
    }
    return mudou;
}

bool TArquivoIni::RenameSection(const QString& de, const QString& para) {
    ValidarSecao(para);
    bool mudou = false;
    for (TLinha& l : FLinhas)
        if (l.Tipo == TTipoLinha::Secao && Igual(l.Nome, de.trimmed())) {
            l.Nome = para.trimmed();
            l.Texto = QStringLiteral("[") + l.Nome + QStringLiteral("]");
            mudou = true;
        }
    if (mudou) Alterado();
    return mudou;
}

bool TArquivoIni::RenameKey(const QString& secao, const QString& de, const QString& para) {
    ValidarChave(para);
    bool mudou = false;
    ParaCadaPar([&](const QString& s, size_t i) {
        TLinha& l = FLinhas[i];
        if (!Igual(s, secao.trimmed()) || !Igual(l.Nome, de.trimmed())) return;
        // The text after the first = is carried over untouched, quotes and blanks included, so
        // Valor still matches it.
        const QString bruto = l.Texto.mid(l.Texto.indexOf(QLatin1Char('=')) + 1);
        l.Nome = para.trimmed();
        l.Texto = l.Nome + QLatin1Char('=') + bruto;
        mudou = true;
    });
    if (mudou) Alterado();
    return mudou;
}

} // namespace Kestro::PDV::Configuracao
