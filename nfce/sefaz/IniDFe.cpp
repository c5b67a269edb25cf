#include "nfce/sefaz/IniDFe.h"

#include "foundation/core/ArquivoAtomico.h"
#include "nfce/document/DFeException.h"

#include <QFile>
#include <QRegularExpression>

namespace Kestro::PDV::Fiscal {

// ------------------------------------------------------------ TIniDFe

int TIniDFe::ReadInteger(const QString& secao, const QString& chave, int padrao) const {
    bool ok = false;
    const int v = ReadString(secao, chave, QString()).trimmed().toInt(&ok);
    return ok ? v : padrao;
}

void TIniDFe::WriteInteger(const QString& secao, const QString& chave, int valor) {
    WriteString(secao, chave, QString::number(valor));
}

bool TIniDFe::ReadBool(const QString& secao, const QString& chave, bool padrao) const {
    return ReadInteger(secao, chave, padrao ? 1 : 0) != 0;
}

void TIniDFe::WriteBool(const QString& secao, const QString& chave, bool valor) {
    WriteString(secao, chave, valor ? QStringLiteral("1") : QStringLiteral("0"));
}

// ------------------------------------------------------------ TMemIniDFe

TMemIniDFe::TMemIniDFe(const QString& arquivo) {
    QFile f(arquivo);
    if (!f.exists()) return;
    if (!f.open(QIODevice::ReadOnly)) throw EKacDFeException(QStringLiteral("Arquivo INI não pode ser lido: ") + arquivo);
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    DeTexto(QString::fromUtf8(bytes));
}

void TMemIniDFe::DeTexto(const QString& texto) {
    FLinhas.clear();
    QString secao;
    for (const QString& bruta : texto.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        TLinha l;
        l.Texto = bruta;
        const QString t = bruta.trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            secao = t.mid(1, t.size() - 2).trimmed();
            l.Secao = secao;
        } else if (!t.startsWith(u';') && !t.startsWith(u'#')) {
            const int igual = bruta.indexOf(u'=');
            if (igual > 0 && !bruta.left(igual).trimmed().isEmpty()) {
                l.Chave = bruta.left(igual).trimmed();
                l.Valor = bruta.mid(igual + 1);
            }
        }
        FLinhas.push_back(std::move(l));
    }
    while (!FLinhas.empty() && FLinhas.back().Texto.isEmpty()) FLinhas.pop_back();
}

QString TMemIniDFe::Texto() const {
    QString r;
    for (const TLinha& l : FLinhas) r += l.Texto + QStringLiteral("\r\n");
    return r;
}

void TMemIniDFe::Gravar(const QString& arquivo) const { GravarArquivoAtomico(arquivo, Texto().toUtf8()); }

int TMemIniDFe::Cabecalho(const QString& secao) const {
    for (size_t i = 0; i < FLinhas.size(); ++i)
        if (!FLinhas[i].Secao.isEmpty() && FLinhas[i].Secao.compare(secao.trimmed(), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TMemIniDFe::Linha(const QString& secao, const QString& chave) const {
    const int c = Cabecalho(secao);
    if (c < 0) return -1;
    for (size_t i = size_t(c) + 1; i < FLinhas.size() && FLinhas[i].Secao.isEmpty(); ++i)
        if (!FLinhas[i].Chave.isEmpty() && FLinhas[i].Chave.compare(chave.trimmed(), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString TMemIniDFe::ReadString(const QString& secao, const QString& chave, const QString& padrao) const {
    const int i = Linha(secao, chave);
    return i < 0 ? padrao : FLinhas[size_t(i)].Valor;
}

void TMemIniDFe::WriteString(const QString& secao, const QString& chave, const QString& valor) {
    if (valor.contains(u'\r') || valor.contains(u'\n') || chave.contains(u'=') || chave.trimmed().isEmpty() ||
        secao.trimmed().isEmpty() || secao.contains(u']'))
        throw EKacDFeException(QStringLiteral("Valor inválido para o arquivo INI: [%1] %2").arg(secao, chave));
    TLinha nova;
    nova.Chave = chave.trimmed();
    nova.Valor = valor;
    nova.Texto = nova.Chave + u'=' + valor;
    const int i = Linha(secao, chave);
    if (i >= 0) {
        FLinhas[size_t(i)] = std::move(nova);
        return;
    }
    int c = Cabecalho(secao);
    if (c < 0) {
        if (!FLinhas.empty() && !FLinhas.back().Texto.trimmed().isEmpty()) FLinhas.push_back(TLinha{});
        TLinha cab;
        cab.Secao = secao.trimmed();
        cab.Texto = u'[' + cab.Secao + u']';
        FLinhas.push_back(std::move(cab));
        FLinhas.push_back(std::move(nova));
        return;
    }
    // After the section's last key line (blank lines before the next section stay there).
    size_t pos = size_t(c) + 1;
    for (size_t j = pos; j < FLinhas.size() && FLinhas[j].Secao.isEmpty(); ++j)
        if (!FLinhas[j].Chave.isEmpty()) pos = j + 1;
    FLinhas.insert(FLinhas.begin() + qsizetype(pos), std::move(nova));
}

bool TMemIniDFe::ValueExists(const QString& secao, const QString& chave) const { return Linha(secao, chave) >= 0; }

void TMemIniDFe::DeleteKey(const QString& secao, const QString& chave) {
    for (int i = Linha(secao, chave); i >= 0; i = Linha(secao, chave)) FLinhas.erase(FLinhas.begin() + i);
}

bool TMemIniDFe::SectionExists(const QString& secao) const { return Cabecalho(secao) >= 0; }

QStringList TMemIniDFe::Keys(const QString& secao) const {
    QStringList r;
    const int c = Cabecalho(secao);
    if (c < 0) return r;
    for (size_t i = size_t(c) + 1; i < FLinhas.size() && FLinhas[i].Secao.isEmpty(); ++i)
        if (!FLinhas[i].Chave.isEmpty()) r << FLinhas[i].Chave;
    return r;
}

} // namespace Kestro::PDV::Fiscal
