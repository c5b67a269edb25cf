#include "nfce/document/legacy/Leitor.h"

#include <QFile>

#include "foundation/core/Excecao.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/reader/KacXmlReader.h"
#include "nfce/document/reader/ReferenciasCaracteres.h"
#include "nfce/xml/KacExcecao.h"

namespace Kestro::PDV::Fiscal::NFe {

namespace {

constexpr int kNiveis = 11;

[[noreturn]] void DataInvalida(const QString &texto) {
    throw Kestro::EConvertError(QStringLiteral("'%1' não é uma data e hora válida").arg(texto));
}

// The number in characters [inicio, inicio + tamanho) (1-based); nothing
// when they are not all digits.
std::optional<int> Numero(const QString &texto, int inicio, int tamanho) {
    const QString parte = texto.mid(inicio - 1, tamanho);
    if (parte.size() != tamanho)
        return std::nullopt;
    for (QChar c : parte)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return parte.toInt();
}

int NumeroOuFalha(const QString &texto, int inicio, int tamanho) {
    if (auto n = Numero(texto, inicio, tamanho))
        return *n;
    DataInvalida(texto);
}

QDate DataOuFalha(const QString &texto, int ano, int mes, int dia) {
    const QDate d(ano, mes, dia);
    if (!d.isValid())
        DataInvalida(texto);
    return d;
}

// hh:nn:ss from character `inicio`; seconds that do not read count as 0.
QTime HoraOuFalha(const QString &texto, int inicio, bool separada) {
    const int h = NumeroOuFalha(texto, inicio, 2);
    const int m = NumeroOuFalha(texto, inicio + (separada ? 3 : 2), 2);
    const int s = Numero(texto, inicio + (separada ? 6 : 4), 2).value_or(0);
    const QTime t(h, m, s);
    if (!t.isValid())
        DataInvalida(texto);
    return t;
}

// "Z" or "±hh:mm" after the clock time, applied; none: the wall clock.
QDateTime ComFuso(const QString &texto, const QDate &d, const QTime &t, int inicioFuso) {
    const QString fuso = texto.mid(inicioFuso - 1).trimmed();
    if (fuso.isEmpty())
        return QDateTime(d, t, Qt::UTC);
    if (fuso == u"Z")
        return QDateTime(d, t, Qt::UTC);
    const QString digitos = QString(fuso).remove(u':');
    if ((fuso[0] != u'+' && fuso[0] != u'-') || digitos.size() != 5)
        return QDateTime(d, t, Qt::UTC); // fractions or other trailers are ignored
    const auto h = Numero(digitos, 2, 2), m = Numero(digitos, 4, 2);
    if (!h || !m || *h > 14 || *m > 59)
        DataInvalida(texto);
    return QDateTime(d, t, Qt::OffsetFromUTC, (*h * 3600 + *m * 60) * (fuso[0] == u'-' ? -1 : 1));
}

QDateTime LerDataHora(const QString &c) {
    if (c.contains(u'/')) {
        const QDate d = DataOuFalha(c, NumeroOuFalha(c, 7, 4), NumeroOuFalha(c, 4, 2), NumeroOuFalha(c, 1, 2));
        if (c.size() <= 10)
            return QDateTime(d, QTime(0, 0), Qt::UTC);
        const bool separador = c[10] == u'T' || c[10] == u' ';
        const int inicio = separador ? 12 : 11;
        return ComFuso(c, d, HoraOuFalha(c, inicio, true), inicio + 8);
    }
    const QDate d = DataOuFalha(c, NumeroOuFalha(c, 1, 4), NumeroOuFalha(c, 6, 2), NumeroOuFalha(c, 9, 2));
    if (c.size() <= 10)
        return QDateTime(d, QTime(0, 0), Qt::UTC);
    return ComFuso(c, d, HoraOuFalha(c, 12, true), 20);
}

TDecimal LerDecimal(QString s) {
    const auto ultimo = std::max(s.lastIndexOf(u'.'), s.lastIndexOf(u','));
    if (ultimo >= 0) {
        QString inteiro = s.left(ultimo);
        inteiro.remove(u'.');
        inteiro.remove(u',');
        s = inteiro + u'.' + s.mid(ultimo + 1);
    }
    return TDecimal::FromString(s).value_or(TDecimal());
}

QDateTime Meianoite(const QDate &d) { return QDateTime(d, QTime(0, 0), Qt::UTC); }

} // namespace

TLeitor::TLeitor() {
    for (int i = 0; i < kNiveis; ++i)
        FNivel << QString();
}

bool TLeitor::CarregarArquivo(const QString &caminho) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Kestro::Exception(
            QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(caminho, arquivo.errorString()));
    return CarregarArquivo(arquivo);
}

bool TLeitor::CarregarArquivo(QIODevice &fluxo) {
    Arquivo = TKacXmlReader::TextoDeBytes(fluxo.readAll());
    return true;
}

QString TLeitor::rExtrai(int nivel, const QString &tagInicio, const QString &tagFimBruta, int item) {
    if (nivel < 1 || nivel >= kNiveis)
        throw Kestro::EArgumentException(QStringLiteral("Nível de grupo inválido: %1").arg(nivel));
    FNivel[0] = Arquivo;
    const QString tagFim = tagFimBruta.isEmpty() ? tagInicio : tagFimBruta;
    QString texto = FNivel[nivel - 1];
    Grupo.clear();
    FNivel[nivel].clear();

    const QString fimFechado = QStringLiteral("</") + tagFim + u'>';
    const QString fimPrefixado = QStringLiteral("</") + tagFim + u':';
    for (int i = 1; i < item; ++i) {
        const qsizetype p = texto.indexOf(fimFechado);
        if (p < 0)
            return {};
        texto = texto.mid(p + fimFechado.size());
    }
    // Where the first end tag of the group ends, or -1.
    auto fimDoGrupo = [&](qsizetype de) -> qsizetype {
        qsizetype p = texto.indexOf(fimFechado, de);
        if (p >= 0)
            return p + fimFechado.size();
        p = texto.indexOf(fimPrefixado, de);
        if (p < 0)
            return -1;
        const qsizetype fecha = texto.indexOf(u'>', p);
        return fecha < 0 ? texto.size() : fecha + 1;
    };
    const qsizetype corte = fimDoGrupo(0);
    if (corte < 0)
        return {};
    texto.truncate(corte);

    qsizetype inicio = texto.indexOf(u'<' + tagInicio + u'>');
    if (inicio < 0)
        inicio = texto.indexOf(u'<' + tagInicio + u' ');
    if (inicio < 0)
        inicio = texto.indexOf(u'<' + tagInicio + u':');
    if (inicio < 0)
        return {};
    const qsizetype fim = fimDoGrupo(inicio);
    if (fim < 0)
        return {};
    QString resultado = texto.mid(inicio, fim - inicio);
    while (!resultado.isEmpty() && resultado.back().isSpace())
        resultado.chop(1);
    Grupo = resultado;
    FNivel[nivel] = resultado;
    return resultado;
}

TKacValor TLeitor::rCampo(TKacTipoCampo tipo, const QString &tagBruta, const QString &tagParada) {
    const QString tag = Aparar(tagBruta).toUpper();
    // Searched without letter case in the group as it is (upper-casing the
    // group could change its length and shift every position).
    const auto sc = Qt::CaseInsensitive;
    const QString &grupo = Grupo;
    const QString abre = u'<' + tag + u'>';
    const QString fecha = QStringLiteral("</") + tag + u'>';

    QString conteudo;
    // A start tag as written, or with attributes.
    qsizetype p = grupo.indexOf(abre, 0, sc);
    qsizetype inicio = p < 0 ? -1 : p + abre.size();
    if (p < 0) {
        p = grupo.indexOf(u'<' + tag + u' ', 0, sc);
        if (p >= 0) {
            const qsizetype maior = grupo.indexOf(u'>', p);
            inicio = maior < 0 ? -1 : maior + 1;
        }
    }
    bool paradaAntes = false;
    if (!tagParada.isEmpty()) {
        const qsizetype q = grupo.indexOf(u'<' + Aparar(tagParada) + u'>', 0, sc);
        paradaAntes = q >= 0 && p >= 0 && q < p;
    }
    if (inicio >= 0 && !paradaAntes) {
        const qsizetype fim = grupo.indexOf(fecha, inicio, sc);
        if (fim >= 0)
            conteudo = Aparar(Grupo.mid(inicio, fim - inicio));
    }

    const QString &c = conteudo;
    switch (tipo) {
    case tcStr: return DecodificarReferenciasCaracteres(c);
    case tcEsp: return c;
    case tcInt:
    case tcInt64: {
        bool ok = false;
        const QString digitos = ApenasNumeros(c);
        const qlonglong v = tipo == tcInt ? digitos.toInt(&ok) : digitos.toLongLong(&ok);
        return int64_t(ok ? v : 0);
    }
    case tcDe1:
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe5:
    case tcDe6:
    case tcDe7:
    case tcDe8:
    case tcDe10: return c.isEmpty() ? TDecimal() : LerDecimal(c);
    case tcHor: return c.isEmpty() ? QTime(0, 0) : HoraOuFalha(c, 1, true);
    case tcHorCFe: return c.isEmpty() ? QTime(0, 0) : HoraOuFalha(c, 1, false);
    case tcDat:
        if (c.isEmpty())
            return QDateTime();
        return Meianoite(DataOuFalha(c, NumeroOuFalha(c, 1, 4), NumeroOuFalha(c, 6, 2), NumeroOuFalha(c, 9, 2)));
    case tcDatHor: return c.isEmpty() ? QDateTime() : LerDataHora(c);
    case tcDatCFe:
        if (c.isEmpty())
            return QDateTime();
        return Meianoite(DataOuFalha(c, NumeroOuFalha(c, 1, 4), NumeroOuFalha(c, 5, 2), NumeroOuFalha(c, 7, 2)));
    case tcDatHorCFe:
        if (c.isEmpty())
            return QDateTime();
        return QDateTime(DataOuFalha(c, NumeroOuFalha(c, 1, 4), NumeroOuFalha(c, 5, 2), NumeroOuFalha(c, 7, 2)),
                         HoraOuFalha(c, 9, false), Qt::UTC);
    case tcDatVcto:
        if (c.isEmpty())
            return QDateTime();
        return Meianoite(DataOuFalha(c, NumeroOuFalha(c, 7, 4), NumeroOuFalha(c, 4, 2), NumeroOuFalha(c, 1, 2)));
    case tcDatBol:
        if (c.isEmpty())
            return QDateTime();
        return Meianoite(DataOuFalha(c, NumeroOuFalha(c, 5, 4), NumeroOuFalha(c, 3, 2), NumeroOuFalha(c, 1, 2)));
    case tcBool:
    case tcStrOrig:
    case tcNumStr:
    case tcDatUSA:
    case tcBoolStr: break;
    }
    throw EKacException(QStringLiteral("Tag <%1> com conteúdo inválido. %2").arg(tag, c));
}

QString TLeitor::rCampoCNPJCPF(const QString &tagParada) {
    const QString cnpj = rCampo(tcStr, QStringLiteral("CNPJ"), tagParada).Texto();
    return cnpj.isEmpty() ? rCampo(tcStr, QStringLiteral("CPF"), tagParada).Texto() : cnpj;
}

QString TLeitor::rAtributo(const QString &atributo, const QString &tag) {
    if (atributo.isEmpty())
        return {};
    // The name and what marks its end in the text.
    auto procurar = [&](qsizetype de, qsizetype &fimNome) -> qsizetype {
        const QStringList formas =
            atributo.endsWith(u'=') ? QStringList{atributo} : QStringList{atributo + u'=', atributo + u' '};
        for (const QString &forma : formas) {
            const qsizetype p = Grupo.indexOf(forma, de);
            if (p >= 0) {
                fimNome = p + atributo.size();
                return p;
            }
        }
        return -1;
    };
    qsizetype fimNome = -1;
    qsizetype p = procurar(0, fimNome);
    if (p < 0)
        return {};
    if (!tag.isEmpty()) {
        const qsizetype t = Grupo.indexOf(tag);
        if (t >= 0 && p < t) {
            p = procurar(t, fimNome);
            if (p < 0)
                return {};
        }
    }
    const QString resto = Grupo.mid(fimNome).trimmed();
    const qsizetype aspas = resto.indexOf(u'"');
    const qsizetype apostrofo = resto.indexOf(u'\'');
    qsizetype abre = aspas;
    if (abre < 0 || (apostrofo >= 0 && apostrofo < abre))
        abre = apostrofo;
    if (abre < 0)
        return {};
    const qsizetype fecha = resto.indexOf(resto[abre], abre + 1);
    if (fecha < 0 || fecha == abre + 1)
        return {};
    return DecodificarReferenciasCaracteres(resto.mid(abre + 1, fecha - abre - 1));
}

int TLeitor::PosLast(const QString &sub, const QString &texto) {
    const qsizetype p = texto.lastIndexOf(sub);
    return p < 0 ? 0 : int(p) + 1;
}

void TLeitor::GroupStore() { FGrupos << Grupo; }

void TLeitor::GroupRestore(bool removerUltimo) {
    if (FGrupos.isEmpty()) {
        Grupo = Arquivo;
        return;
    }
    Grupo = removerUltimo ? FGrupos.takeLast() : FGrupos.last();
}

} // namespace Kestro::PDV::Fiscal::NFe
