#include "nfce/document/LeituraXml.h"

#include <QRegularExpression>

#include "foundation/core/Excecao.h"
#include "nfce/document/TextoXml.h"

namespace Kestro::PDV::Fiscal::NFe {

namespace {

[[noreturn]] void DataInvalida(const QString& texto) {
    throw Kestro::EConvertError(QStringLiteral("'%1' não é uma data e hora válida").arg(texto));
}

QDateTime Montar(int ano, int mes, int dia, int h, int m, int s, const QString& texto) {
    if (ano == 0)
        return {}; // a year of zeros is no date
    const QDate d(ano, mes, dia);
    const QTime t(h, m, s);
    if (!d.isValid() || !t.isValid())
        DataInvalida(texto);
    return QDateTime(d, t, Qt::UTC);
}

// Year first ("-" or "/"), then optional "T" or blank and the clock time;
// fractions, "Z" and a UTC offset are dropped. Also the compact forms.
QDateTime DataAnoPrimeiro(const QString& texto) {
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:[T ](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,]\\d+)?)?)?"
        "(?:Z|[+-]\\d{2}:?\\d{2})?$"));
    static const QRegularExpression compacta(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:(\\d{2})(\\d{2})(\\d{2}))?$"));
    auto m = re.match(texto);
    if (!m.hasMatch())
        m = compacta.match(texto);
    if (!m.hasMatch())
        DataInvalida(texto);
    return Montar(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                  m.captured(5).toInt(), m.captured(6).toInt(), texto);
}

// Day, month and year in a fixed order, separated by "/", "-" or ".".
QDateTime DataDiaMes(const QString& texto, bool mesPrimeiro) {
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4})(?:[T ](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const auto m = re.match(texto);
    if (!m.hasMatch())
        DataInvalida(texto);
    const int a = m.captured(1).toInt(), b = m.captured(2).toInt();
    return Montar(m.captured(3).toInt(), mesPrimeiro ? a : b, mesPrimeiro ? b : a, m.captured(4).toInt(),
                  m.captured(5).toInt(), m.captured(6).toInt(), texto);
}


int Numero(const QString& s, bool& ok) { return s.toInt(&ok); }

} // namespace

std::optional<TDecimal> DecimalDeTexto(QString s) {
    // "." and "," both separate decimals; only the last one counts.
    const auto ultimo = std::max(s.lastIndexOf(u'.'), s.lastIndexOf(u','));
    if (ultimo >= 0) {
        QString inteiro = s.left(ultimo);
        inteiro.remove(u'.');
        inteiro.remove(u',');
        s = inteiro + u'.' + s.mid(ultimo + 1);
    }
    return TDecimal::FromString(s);
}

TKacValor ObterConteudoTag(const Xml::TKacXmlNode& no, TKacTipoCampo tipo) {
    const QString texto = Aparar(no.Content());
    switch (tipo) {
    case tcStr:
    case tcEsp:
    case tcStrOrig:
    case tcNumStr: return texto;
    case tcInt:
    case tcInt64: {
        bool ok = false;
        const QString digitos = ApenasNumeros(texto);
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
    case tcDe10: return DecimalDeTexto(texto).value_or(TDecimal());
    case tcHor:
    case tcHorCFe: {
        if (texto.isEmpty())
            return QTime(0, 0);
        const bool cfe = tipo == tcHorCFe;
        bool okH = false, okM = false, okS = false;
        const int h = Numero(texto.mid(0, 2), okH);
        const int m = Numero(texto.mid(cfe ? 2 : 3, 2), okM);
        int s = Numero(texto.mid(cfe ? 4 : 6, 2), okS);
        if (!okS)
            s = 0;
        const QTime t(h, m, s);
        if (!okH || !okM || !t.isValid())
            throw Kestro::EConvertError(QStringLiteral("'%1' não é uma hora válida").arg(texto));
        return t;
    }
    case tcDat:
    case tcDatHor:
    case tcDatCFe:
    case tcDatHorCFe: return texto.isEmpty() ? QDateTime() : DataAnoPrimeiro(texto);
    case tcDatVcto: return texto.isEmpty() ? QDateTime() : DataDiaMes(texto, false);
    case tcDatUSA: return texto.isEmpty() ? QDateTime() : DataDiaMes(texto, true);
    case tcDatBol: {
        if (texto.isEmpty())
            return QDateTime();
        bool okD = false, okM = false, okA = false;
        const int d = Numero(texto.mid(0, 2), okD), m = Numero(texto.mid(2, 2), okM),
                  a = Numero(texto.mid(4, 4), okA);
        if (!okD || !okM || !okA)
            DataInvalida(texto);
        return Montar(a, m, d, 0, 0, 0, texto);
    }
    case tcBool:
    case tcBoolStr: return texto.compare(u"true", Qt::CaseInsensitive) == 0;
    }
    throw EKacException(QStringLiteral("Node <%1> com conteúdo inválido. %2").arg(no.Name(), texto));
}

QString ObterConteudoAtributo(const Xml::TKacXmlAttribute& atributo) { return Aparar(atributo.Content()); }

QString ObterCNPJCPF(const Xml::TKacXmlNode& no) {
    const QString cnpj = ObterConteudoTag(no.Find(QStringLiteral("CNPJ")), tcStr).Texto();
    return cnpj.isEmpty() ? ObterConteudoTag(no.Find(QStringLiteral("CPF")), tcStr).Texto() : cnpj;
}

void LerSignature(const Xml::TKacXmlNode& no, TSignature& assinatura) {
    if (no.IsNull())
        return;
    const auto referencia = no.FindAnyNs(QStringLiteral("SignedInfo")).FindAnyNs(QStringLiteral("Reference"));
    const auto dados = no.FindAnyNs(QStringLiteral("KeyInfo")).FindAnyNs(QStringLiteral("X509Data"));
    auto texto = [](const Xml::TKacXmlNode& n) { return ObterConteudoTag(n, tcStr).Texto(); };
    assinatura.URI = ObterConteudoAtributo(referencia.Attribute(QStringLiteral("URI")));
    assinatura.DigestValue = texto(referencia.FindAnyNs(QStringLiteral("DigestValue")));
    assinatura.SignatureValue = texto(no.FindAnyNs(QStringLiteral("SignatureValue")));
    assinatura.X509Certificate = texto(dados.FindAnyNs(QStringLiteral("X509Certificate")));
}

} // namespace Kestro::PDV::Fiscal::NFe
