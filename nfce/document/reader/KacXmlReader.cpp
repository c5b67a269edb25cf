/*
 * Turns the bytes of a file or stream into Unicode text, and that text into the parsed document,
 * with the size limit checked at both stages. CarregarArquivo fills Arquivo through TextoDeBytes;
 * CarregarDocumento later measures Arquivo again and parses it into FDocument. The second check is
 * needed because Arquivo is public and a caller may set it without passing through the first.
 */
#include "nfce/document/reader/KacXmlReader.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include "nfce/document/LeituraXml.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/reader/CamposLeitura.h"

namespace Kestro::PDV::Fiscal::NFe {

namespace {

QString Decodificar(const QByteArray &bytes, QStringConverter::Encoding codificacao) {
    QStringDecoder decodificador(codificacao);
    QString texto = decodificador.decode(bytes);
    if (decodificador.hasError())
        throw EKacXmlException(QStringLiteral("O arquivo XML tem caracteres inválidos para a sua codificação."));
    return texto;
}

// The encoding named by the declaration, upper case; empty without one.
QString CodificacaoDeclarada(const QByteArray &bytes) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*<\\?xml[^>]*?encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
    // Latin-1 maps each byte to one character, so the declaration can be searched before the
    // encoding is known. An encoding named beyond the first 256 bytes counts as not declared.
    const auto m = re.match(QString::fromLatin1(bytes.left(256)));
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

} // namespace

QString TKacXmlReader::TextoDeBytes(const QByteArray &bytes) {
    // The marks are tested before the declaration because UTF-16 bytes would not match its
    // pattern. mid() drops the mark so that it does not become part of the text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return Decodificar(bytes.mid(3), QStringConverter::Utf8);
    if (bytes.startsWith("\xFF\xFE"))
        return Decodificar(bytes.mid(2), QStringConverter::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return Decodificar(bytes.mid(2), QStringConverter::Utf16BE);
    const QString codificacao = CodificacaoDeclarada(bytes);
    if (codificacao == u"ISO-8859-1" || codificacao == u"LATIN1" || codificacao == u"ISO_8859-1")
        return QString::fromLatin1(bytes);
    if (codificacao == u"WINDOWS-1252" || codificacao == u"CP1252")
        return DeWindows1252(bytes);
    // Any other declared name, US-ASCII included, is decoded as UTF-8, and bytes that are invalid
    // there raise.
    return Decodificar(bytes, QStringConverter::Utf8);
}

bool TKacXmlReader::CarregarArquivo(const QString &caminho) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Kestro::Exception(
            QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(caminho, arquivo.errorString()));
    return CarregarArquivo(arquivo);
}

bool TKacXmlReader::CarregarArquivo(QIODevice &fluxo) {
    // A sequential device has no usable size, so this early refusal covers just the others.
    if (!fluxo.isSequential())
        ConferirTamanho(fluxo.size() - fluxo.pos());
    // One byte beyond the limit is enough to detect excess: with 10,485,760 allowed, a result of
    // 10,485,761 bytes is refused without reading the rest.
    const QByteArray bytes = fluxo.read(TamanhoMaximo + 1);
    ConferirTamanho(bytes.size());
    Arquivo = TextoDeBytes(bytes);
    return true;
}

TKacValor TKacXmlReader::ObterConteudo(const Xml::TKacXmlNode &no, TKacTipoCampo tipo) const {
    return ObterConteudoTag(no, tipo);
}

QString TKacXmlReader::ObterCNPJCPF(const Xml::TKacXmlNode &no) const {
    const QString cnpj = Leitura::Texto(no, "CNPJ");
    return cnpj.isEmpty() ? Leitura::Texto(no, "CPF") : cnpj;
}

void TKacXmlReader::ConferirTamanho(qint64 tamanho) const {
    if (tamanho > TamanhoMaximo)
        throw ELeituraXml(QStringLiteral("O XML tem mais de %1 bytes, o limite aceito na leitura.").arg(TamanhoMaximo));
}

void TKacXmlReader::CarregarDocumento() {
    // Counted without converting: the text may be far beyond the limit.
    qint64 bytes = 0;
    for (const QChar c : Arquivo) {
        // UTF-8 length per UTF-16 unit: "A" counts 1, "ã" 2, "€" 3, and each half of a surrogate
        // pair 2, which gives the pair its 4 bytes.
        bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : c.isSurrogate() ? 2 : 3;
        if (bytes > TamanhoMaximo)
            break;
    }
    ConferirTamanho(bytes);
    FDocument.LoadFromXml(Arquivo);
}

} // namespace Kestro::PDV::Fiscal::NFe
