/*
 * Turns a TMensagemMail into the bytes of one e-mail. MontarMensagemMime checks the addresses,
 * writes the header lines, then builds the body: a plain text part, or a plain and HTML pair,
 * wrapped once more when there are attachments. Each part builder returns its own Content-Type
 * header, the blank line and the content, so parts can be nested or joined to the message headers
 * as they are. Nothing is kept between calls, and an invalid address ends the work with EKacMail.
 */
#include "nfce/sefaz/mail/MensagemMime.h"

#include "foundation/core/Identificador.h"

#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace Kestro::PDV::Fiscal {

namespace {

const QByteArray kCRLF = "\r\n";

// Printable ASCII only: a tab or an accented letter fails, and an empty text passes.
bool Ascii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
    return true;
}

// A header text on one line: line breaks become blanks.
QString UmaLinha(QString texto) {
    // The pair goes first so that it yields one blank: "a\r\nb" becomes "a b", where replacing the
    // single characters first would leave two.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    return texto;
}

// RFC 2047 "B" encoded words of whole characters, folded between words.
QByteArray PalavrasCodificadas(const QString& texto) {
    QList<QByteArray> palavras;
    QByteArray atual;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        QString c(texto[i]);
        // Both halves of a surrogate pair must be converted together; a lone half has no UTF-8
        // form.
        if (texto[i].isHighSurrogate() && i + 1 < texto.size()) c += texto[++i];
        const QByteArray b = c.toUtf8();
        // 45 bytes give 60 Base64 characters, and the 12 of "=?UTF-8?B?" and "?=" make 72, within
        // the 75 that RFC 2047 allows for a word. The test runs before the append, so a character
        // is never split between words.
        if (atual.size() + b.size() > 45) {
            palavras << atual;
            atual.clear();
        }
        atual += b;
    }
    if (!atual.isEmpty()) palavras << atual;
    QList<QByteArray> r;
    for (const QByteArray& p : palavras) r << "=?UTF-8?B?" + p.toBase64() + "?=";
    // The blank after the line break marks a continued header; readers drop that space between
    // neighbouring encoded words, so the text joins up again.
    return r.join("\r\n ");
}

QByteArray TextoCabecalho(const QString& texto) {
    if (Ascii(texto) && texto.size() <= 70) return texto.toLatin1();
    return PalavrasCodificadas(texto);
}

QByteArray Endereco(const TEnderecoMail& e) {
    // Accepted addresses hold ASCII only, so the toLatin1 conversions below lose nothing.
    if (!EnderecoMailValido(e.Endereco)) throw EKacMail(QStringLiteral("Endereço de e-mail inválido: ") + e.Endereco);
    const QString nome = UmaLinha(e.Nome).trimmed();
    if (nome.isEmpty()) return e.Endereco.toLatin1();
    QByteArray n;
    if (Ascii(nome) && nome.size() <= 60) {
        QString q = nome;
        // Backslashes are doubled first; in the other order the ones added before quotes would be
        // doubled too. A name a"b is sent as a\"b.
        q.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        n = '"' + q.toLatin1() + '"';
    } else {
        n = PalavrasCodificadas(nome);
    }
    return n + " <" + e.Endereco.toLatin1() + ">";
}

QByteArray ListaEnderecos(const std::vector<TEnderecoMail>& lista) {
    QList<QByteArray> r;
    for (const TEnderecoMail& e : lista) r << Endereco(e);
    return r.join(",\r\n ");
}

QByteArray Base64EmLinhas(const QByteArray& dados) {
    const QByteArray b = dados.toBase64();
    QByteArray r;
    // MIME limits an encoded line to 76 characters: 100 characters become lines of 76 and 24.
    // Empty data gives an empty result.
    for (qsizetype i = 0; i < b.size(); i += 76) r += b.mid(i, 76) + kCRLF;
    return r;
}

QByteArray ParteTexto(const QString& texto, const char* subtipo) {
    return QByteArray("Content-Type: text/") + subtipo + "; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" + Base64EmLinhas(texto.toUtf8());
}

QByteArray NovaFronteira() {
    // "=_" never occurs in Base64 text nor in encoded words.
    return "=_Kestro_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
           QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

QByteArray Multiparte(const char* subtipo, const QList<QByteArray>& partes) {
    // A new boundary for each call keeps an inner multipart distinct from the outer one that
    // contains it.
    const QByteArray f = NovaFronteira();
    QByteArray r = QByteArray("Content-Type: multipart/") + subtipo + "; boundary=\"" + f + "\"\r\n\r\n";
    for (const QByteArray& p : partes) r += "--" + f + kCRLF + p + kCRLF;
    r += "--" + f + "--" + kCRLF;
    return r;
}

// Reduces the name to its last path element and drops the characters that would end or escape the
// quoted header value; if nothing remains, "anexo" is used.
QString NomeDeArquivo(const QString& nome) {
    QString n = QFileInfo(nome).fileName();
    n.remove(u'\r').remove(u'\n').remove(u'"').remove(u'\\');
    return n.isEmpty() ? QStringLiteral("anexo") : n;
}

QByteArray ParteAnexo(const TAnexoMail& a) {
    const QString nome = NomeDeArquivo(a.Nome);
    QByteArray tipo = TipoConteudoAnexo(nome).toLatin1();
    QByteArray disposicao = "Content-Disposition: attachment; ";
    if (Ascii(nome)) {
        tipo += "; name=\"" + nome.toLatin1() + "\"";
        disposicao += "filename=\"" + nome.toLatin1() + "\"";
    } else {
        // RFC 2231 for the file name; the encoded word for readers that only know that.
        tipo += "; name=\"" + PalavrasCodificadas(nome).replace("\r\n ", "") + "\"";
        disposicao += "filename*=UTF-8''" + nome.toUtf8().toPercentEncoding();
    }
    return "Content-Type: " + tipo + "\r\n" + disposicao + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           Base64EmLinhas(a.Dados);
}

QByteArray Data(const QDateTime& data) {
    const int off = data.offsetFromUtc();
    // The sign is written apart, so the division works on the magnitude: -10800 seconds give 180
    // minutes and "-0300".
    const int m = off < 0 ? -off / 60 : off / 60;
    const QString zona = QString(QChar(off < 0 ? u'-' : u'+')) + QStringLiteral("%1%2").arg(m / 60, 2, 10, QChar(u'0')).arg(m % 60, 2, 10, QChar(u'0'));
    // The C locale gives the English day and month names that the Date header requires, whatever
    // the language of the system.
    return (QLocale::c().toString(data, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zona).toLatin1();
}

} // namespace

bool EnderecoMailValido(const QString& endereco) {
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    // Domain labels must start and end with a letter or digit; a single label without a dot is
    // accepted.
    return endereco.size() <= 254 && re.match(endereco).hasMatch();
}

QString TextoSemMarcacao(const QString& html) {
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return QString(html).remove(tag);
}

QString TipoConteudoAnexo(const QString& nome) {
    const QString ext = QFileInfo(nome).suffix().toLower();
    if (ext == u"xml") return QStringLiteral("application/xml");
    if (ext == u"pdf") return QStringLiteral("application/pdf");
    if (ext == u"txt") return QStringLiteral("text/plain");
    if (ext == u"zip") return QStringLiteral("application/zip");
    if (ext == u"png") return QStringLiteral("image/png");
    if (ext == u"jpg" || ext == u"jpeg") return QStringLiteral("image/jpeg");
    return QStringLiteral("application/octet-stream");
}

QByteArray MontarMensagemMime(const TMensagemMail& m, const QDateTime& data) {
    // The sender is checked here for its own error text. Blind copies are checked here because
    // they reach no header, while the other lists are checked by Endereco as their headers are
    // written.
    if (!EnderecoMailValido(m.De.Endereco)) throw EKacMail(QStringLiteral("E-mail do remetente inválido: ") + m.De.Endereco);
    for (const auto& e : m.CCO)
        if (!EnderecoMailValido(e.Endereco)) throw EKacMail(QStringLiteral("Endereço de e-mail inválido: ") + e.Endereco);

    QByteArray r;
    r += "Date: " + Data(data) + kCRLF;
    r += "From: " + Endereco(m.De) + kCRLF;
    if (!m.Para.empty()) r += "To: " + ListaEnderecos(m.Para) + kCRLF;
    if (!m.CC.empty()) r += "Cc: " + ListaEnderecos(m.CC) + kCRLF;
    if (!m.ResponderPara.empty()) r += "Reply-To: " + ListaEnderecos(m.ResponderPara) + kCRLF;
    // UmaLinha has to run first: a line break left in the subject would fail the Ascii test and
    // travel inside an encoded word.
    r += "Subject: " + TextoCabecalho(UmaLinha(m.Assunto)) + kCRLF;
    r += "Message-ID: <" + NovoIdentificador().toLatin1() + "@" + m.De.Endereco.section(u'@', 1).toLatin1() + ">" + kCRLF;
    r += "MIME-Version: 1.0" + kCRLF;

    // Readers show the last alternative they understand, so the plain text comes before the HTML.
    QByteArray corpo = m.HTML ? Multiparte("alternative", {ParteTexto(m.CorpoAlternativo.isEmpty() ? TextoSemMarcacao(m.Corpo)
                                                                                                      : m.CorpoAlternativo,
                                                                      "plain"),
                                                           ParteTexto(m.Corpo, "html")})
                              : ParteTexto(m.Corpo, "plain");
    if (!m.Anexos.empty()) {
        QList<QByteArray> partes{corpo};
        for (const TAnexoMail& a : m.Anexos) partes << ParteAnexo(a);
        corpo = Multiparte("mixed", partes);
    }
    // The headers end with a line break and the body starts with its own Content-Type, so that
    // line still belongs to the message headers; the blank line comes from the part.
    return r + corpo;
}

} // namespace Kestro::PDV::Fiscal
