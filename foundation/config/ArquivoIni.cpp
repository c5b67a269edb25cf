#include "foundation/config/ArquivoIni.h"

#include "foundation/config/CodificacaoTexto.h"

namespace Kestro::PDV::Configuracao {

using Infraestrutura::EArgumentException;
using Infraestrutura::EEncodingError;

namespace {

const QByteArray MarcaUtf8 = QByteArrayLiteral("\xEF\xBB\xBF");

bool Igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString SemAspas(QString valor) {
    valor = valor.trimmed();
    if (valor.size() >= 2 && (valor.front() == QLatin1Char('"') || valor.front() == QLatin1Char('\'')) &&
        valor.back() == valor.front())
        valor = valor.mid(1, valor.size() - 2);
    return valor;
}

bool TemQuebra(const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) || s.contains(QChar(0));
}

void ValidarSecao(const QString& secao) {
    if (secao.trimmed().isEmpty() || TemQuebra(secao) || secao.contains(QLatin1Char(']')))
        throw EArgumentException(QStringLiteral("Secao de configuracao invalida: \"%1\"").arg(secao));
}

void ValidarChave(const QString& chave) {
    const QString t = chave.trimmed();
    if (t.isEmpty() || TemQuebra(chave) || t.contains(QLatin1Char('=')) || t.startsWith(QLatin1Char('[')) ||
        t.startsWith(QLatin1Char(';')))
        throw EArgumentException(QStringLiteral("Chave de configuracao invalida: \"%1\"").arg(chave));
}

} // namespace

TArquivoIni TArquivoIni::DeBytes(const QByteArray& bytes) {
    TArquivoIni ini;
    QString texto;
    if (bytes.startsWith(MarcaUtf8)) {
        ini.FUtf8 = true;
        texto = QString::fromUtf8(bytes.mid(MarcaUtf8.size()));
    } else {
        texto = Infraestrutura::CodificacaoWin1252()->Decodificar(bytes);
    }
    if (texto.contains(QStringLiteral("\r\n"))) ini.FQuebra = QStringLiteral("\r\n");
    QStringList linhas = texto.split(QLatin1Char('\n'));
    if (!linhas.isEmpty() && linhas.back().isEmpty()) linhas.removeLast();
    bool dentroDeSecao = false;
    for (QString& bruta : linhas) {
        if (bruta.endsWith(QLatin1Char('\r'))) bruta.chop(1);
        TLinha l;
        l.Texto = bruta;
        const QString t = bruta.trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            const qsizetype fim = t.indexOf(QLatin1Char(']'));
            l.Tipo = TTipoLinha::Secao;
            l.Nome = (fim < 0 ? t.mid(1) : t.mid(1, fim - 1)).trimmed();
            dentroDeSecao = true;
        } else if (dentroDeSecao && !t.startsWith(QLatin1Char(';')) && t.contains(QLatin1Char('='))) {
            const qsizetype igual = t.indexOf(QLatin1Char('='));
            l.Nome = t.left(igual).trimmed();
            if (!l.Nome.isEmpty()) {
                l.Tipo = TTipoLinha::Par;
                l.Valor = SemAspas(t.mid(igual + 1));
            }
        }
        ini.FLinhas.push_back(std::move(l));
    }
    return ini;
}

QByteArray TArquivoIni::ParaBytes() const {
    QString texto;
    for (const TLinha& l : FLinhas) texto += l.Texto + FQuebra;
    if (FUtf8) return MarcaUtf8 + texto.toUtf8();
    QByteArray bytes;
    Infraestrutura::CodificarTextoSemPerda(texto, Infraestrutura::CodificacaoWin1252().get(), bytes);
    return bytes;
}

bool TArquivoIni::Faixa(const QString& secao, size_t& inicio, size_t& fim) const {
    for (size_t i = 0; i < FLinhas.size(); ++i) {
        if (FLinhas[i].Tipo != TTipoLinha::Secao || !Igual(FLinhas[i].Nome, secao.trimmed())) continue;
        inicio = i;
        fim = i + 1;
        while (fim < FLinhas.size() && FLinhas[fim].Tipo != TTipoLinha::Secao) ++fim;
        return true;
    }
    return false;
}

template <typename F> void TArquivoIni::ParaCadaPar(F&& f) {
    QString secao;
    for (size_t i = 0; i < FLinhas.size(); ++i) {
        if (FLinhas[i].Tipo == TTipoLinha::Secao) secao = FLinhas[i].Nome;
        else if (FLinhas[i].Tipo == TTipoLinha::Par) f(secao, i);
    }
}

const TArquivoIni::TLinha* TArquivoIni::Localizar(const QString& secao, const QString& chave) const {
    size_t inicio, fim;
    if (!Faixa(secao, inicio, fim)) return nullptr;
    for (size_t i = inicio + 1; i < fim; ++i)
        if (FLinhas[i].Tipo == TTipoLinha::Par && Igual(FLinhas[i].Nome, chave.trimmed())) return &FLinhas[i];
    return nullptr;
}

QString TArquivoIni::ReadString(const QString& secao, const QString& chave, const QString& padrao) const {
    const TLinha* l = Localizar(secao, chave);
    return l ? l->Valor : padrao;
}

bool TArquivoIni::ValueExists(const QString& secao, const QString& chave) const { return Localizar(secao, chave) != nullptr; }

void TArquivoIni::WriteString(const QString& secao, const QString& chave, const QString& valor) {
    ValidarSecao(secao);
    ValidarChave(chave);
    if (TemQuebra(valor))
        throw EArgumentException(QStringLiteral("Valor de configuracao nao pode conter quebra de linha: %1").arg(chave));
    if (!FUtf8 && !Infraestrutura::RepresentavelWin1252(secao + chave + valor))
        throw EEncodingError(QStringLiteral("Texto nao representavel sem perda na codificacao solicitada."));

    const QString nomeChave = chave.trimmed();
    TLinha nova;
    nova.Tipo = TTipoLinha::Par;
    nova.Valor = SemAspas(valor);
    size_t inicio, fim;
    if (!Faixa(secao, inicio, fim)) {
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
    size_t ultimoPar = inicio;
    for (size_t i = inicio + 1; i < fim; ++i) {
        if (FLinhas[i].Tipo != TTipoLinha::Par) continue;
        if (Igual(FLinhas[i].Nome, nomeChave)) {
            // The key keeps its spelling in the file; only the value changes.
            nova.Nome = FLinhas[i].Nome;
            nova.Texto = nova.Nome + QLatin1Char('=') + valor;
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
    QStringList r;
    for (const TLinha& l : FLinhas)
        if (l.Tipo == TTipoLinha::Secao && !r.contains(l.Nome, Qt::CaseInsensitive)) r << l.Nome;
    return r;
}

QStringList TArquivoIni::Keys(const QString& secao) const {
    QStringList r;
    size_t inicio, fim;
    if (!Faixa(secao, inicio, fim)) return r;
    for (size_t i = inicio + 1; i < fim; ++i)
        if (FLinhas[i].Tipo == TTipoLinha::Par && !r.contains(FLinhas[i].Nome, Qt::CaseInsensitive)) r << FLinhas[i].Nome;
    return r;
}

int TArquivoIni::RemoveKeysIf(const std::function<bool(const QString&, const QString&)>& predicado) {
    std::vector<size_t> remover;
    ParaCadaPar([&](const QString& secao, size_t i) {
        if (predicado(secao, FLinhas[i].Nome)) remover.push_back(i);
    });
    for (auto it = remover.rbegin(); it != remover.rend(); ++it) FLinhas.erase(FLinhas.begin() + qsizetype(*it));
    return int(remover.size());
}

bool TArquivoIni::EraseKey(const QString& secao, const QString& chave) {
    return RemoveKeysIf([&](const QString& s, const QString& c) { return Igual(s, secao.trimmed()) && Igual(c, chave.trimmed()); }) > 0;
}

bool TArquivoIni::EraseSection(const QString& secao) {
    bool mudou = false;
    for (size_t i = 0; i < FLinhas.size();) {
        if (FLinhas[i].Tipo == TTipoLinha::Secao && Igual(FLinhas[i].Nome, secao.trimmed())) {
            size_t fim = i + 1;
            while (fim < FLinhas.size() && FLinhas[fim].Tipo != TTipoLinha::Secao) ++fim;
            FLinhas.erase(FLinhas.begin() + qsizetype(i), FLinhas.begin() + qsizetype(fim));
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
    return mudou;
}

bool TArquivoIni::RenameKey(const QString& secao, const QString& de, const QString& para) {
    ValidarChave(para);
    bool mudou = false;
    ParaCadaPar([&](const QString& s, size_t i) {
        TLinha& l = FLinhas[i];
        if (!Igual(s, secao.trimmed()) || !Igual(l.Nome, de.trimmed())) return;
        const QString bruto = l.Texto.mid(l.Texto.indexOf(QLatin1Char('=')) + 1);
        l.Nome = para.trimmed();
        l.Texto = l.Nome + QLatin1Char('=') + bruto;
        mudou = true;
    });
    return mudou;
}

} // namespace Kestro::PDV::Configuracao
