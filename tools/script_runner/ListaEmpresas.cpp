/*
 * Reads the databases of the list from an XML data packet into TEmpresa values, creating an empty
 * packet first when the file is absent. CarregarEmpresas lets Alimentar settle the encoding, then
 * walks the elements as a stream: root, ROWDATA, ROW. Failures leave as EListaEmpresas, so the
 * caller gets the whole list or none of it.
 */
#include "tools/script_runner/ListaEmpresas.h"

#include <QFile>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include "foundation/config/CodificacaoTexto.h"
#include "foundation/core/ArquivoAtomico.h"

namespace Kestro::Ferramentas::ExecutorScripts {

namespace {

[[noreturn]] void Recusar(const QString& arquivo, const QString& motivo) {
    throw EListaEmpresas(QStringLiteral("O arquivo %1 não pôde ser lido: %2").arg(arquivo, motivo));
}

// Bytes with a byte-order mark or valid as UTF-8 go to the reader as they
// are (it honours an encoding declaration); a file saved by hand in the
// system's page (Windows-1252) is read in that page instead of refused.
void Alimentar(QXmlStreamReader& xml, const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decodificado = utf8.decode(bytes); // the decoder reports errors only once it has run
    // A lone 0xE9, the "é" of Windows-1252, followed by a letter is not valid UTF-8, so such a
    // file takes the second path.
    if (QStringConverter::encodingForData(bytes) || !utf8.hasError())
        xml.addData(bytes);
    else
        xml.addData(PDV::Infraestrutura::CodificacaoPadraoSistema()->Decodificar(bytes));
}

} // namespace

QByteArray DataPacketEmpresasVazio() {
    return QByteArrayLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>\n"
                             "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                             "<FIELD attrname=\"DESCRICAO\" fieldtype=\"string\" WIDTH=\"100\"/>"
                             "<FIELD attrname=\"SERVIDOR\" fieldtype=\"string\" WIDTH=\"100\"/>"
                             "<FIELD attrname=\"PORTA\" fieldtype=\"i4\"/>"
                             "<FIELD attrname=\"CAMINHO\" fieldtype=\"string\" WIDTH=\"256\"/>"
                             "</FIELDS><PARAMS/></METADATA><ROWDATA></ROWDATA></DATAPACKET>\n");
}

std::vector<TEmpresa> CarregarEmpresas(const QString& arquivo) {
    if (!QFile::exists(arquivo)) {
        try {
            // The new file then goes through the normal reading below, which finds no rows.
            GravarArquivoAtomico(arquivo, DataPacketEmpresasVazio());
        } catch (const EArquivo& e) {
            throw EListaEmpresas(QStringLiteral("O arquivo %1 não pôde ser criado: %2").arg(arquivo, e.Mensagem()));
        }
    }
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) Recusar(arquivo, f.errorString());
    const QByteArray bytes = f.readAll();
    QXmlStreamReader xml;
    Alimentar(xml, bytes);

    std::vector<TEmpresa> empresas;
    if (!xml.readNextStartElement() || xml.name() != u"DATAPACKET") {
        // Separates a file that is not well-formed XML, an empty one included, from good XML with
        // another root.
        if (xml.hasError())
            Recusar(arquivo, QStringLiteral("%1 (linha %2)").arg(xml.errorString()).arg(xml.lineNumber()));
        Recusar(arquivo, QStringLiteral("o elemento raiz não é DATAPACKET"));
    }
    while (xml.readNextStartElement()) {
        if (xml.name() != u"ROWDATA") {
            // Passes over METADATA and other siblings with all their content.
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() == u"ROW") {
                const QXmlStreamAttributes a = xml.attributes();
                TEmpresa e;
                e.Descricao = a.value(QLatin1String("DESCRICAO")).toString();
                e.Banco.Servidor = a.value(QLatin1String("SERVIDOR")).toString();
                e.Banco.Caminho = a.value(QLatin1String("CAMINHO")).toString();
                const QString porta = a.value(QLatin1String("PORTA")).trimmed().toString();
                bool ok = true;
                // An absent or blank PORTA gives 0 and leaves ok true; "3050" gives 3050, while
                // "30x" clears ok and the whole file is refused.
                e.Banco.Porta = porta.isEmpty() ? 0 : porta.toInt(&ok);
                if (!ok)
                    Recusar(arquivo,
                            QStringLiteral("PORTA \"%1\" não é um número (linha %2)").arg(porta).arg(xml.lineNumber()));
                empresas.push_back(std::move(e));
            }
            // Moves to the end of this element. Without it the next read would meet that end,
            // return false and stop the loop after the first row.
            xml.skipCurrentElement();
        }
    }
    // The loops stop in the same way at the end of the packet and at an XML error, so a file cut
    // short would otherwise pass as a shorter list.
    if (xml.hasError()) Recusar(arquivo, QStringLiteral("%1 (linha %2)").arg(xml.errorString()).arg(xml.lineNumber()));
    return empresas;
}

} // namespace Kestro::Ferramentas::ExecutorScripts
