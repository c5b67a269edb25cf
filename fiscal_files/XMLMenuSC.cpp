/*
 * Wraps the text of the fiscal file in an XML envelope, signs it with the establishment's
 * certificate and writes it to disk. Each stage calls the one before: writing asks for the signed
 * text, and signing asks for the assembled one, so a refusal at any point comes before the
 * destination is touched. The signer belongs to the component passed in, and its settings are
 * changed only for the duration of one signing. Two independent helpers produce a file name and a
 * version text of at most ten characters.
 */
#include "fiscal_files/XMLMenuSC.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include "fiscal_files/ArquivoFiscal.h"
#include "fiscal_files/MenuFiscalPAFNFCe.h"
#include "foundation/core/ArquivoAtomico.h"

namespace Kestro::PDV::Fiscal {

namespace {

[[noreturn]] void Recusar(const QString& texto) { throw EArquivoSC2026(texto); }

// The establishment does not count: data that carry only its identification are still an empty
// file.
bool SemConteudo(const TDadosArquivoSC2026& d) {
    return d.Pagamentos.isEmpty() && d.Produtos.isEmpty() && d.Estoques.isEmpty() && d.Documentos.isEmpty();
}

// The signer's settings as they were, whatever happens in between.
struct TRestaurarAssinador {
    // Members initialise in declaration order, so SSL must stay first: the two below read their
    // saved values through it.
    TDFeSSL& SSL;
    TSSLDgst Digest = SSL.SSLDgst;
    TSSLC14NMode C14N = SSL.SSLC14NMode;
    ~TRestaurarAssinador() {
        SSL.SSLDgst = Digest;
        SSL.SSLC14NMode = C14N;
    }
};

} // namespace

QString MontarXMLMenuFiscalSC(const TDadosArquivoSC2026& dados, const QDateTime& geracao) {
    // An invalid date would otherwise format as empty text and leave the data and hora attributes
    // blank.
    if (!geracao.isValid()) Recusar(QStringLiteral("Informe a data e hora de geracao do arquivo"));
    // Generated even when there is nothing to report, so whatever the generator refuses is refused
    // for an empty file too.
    const QString texto = GerarTextoArquivoSC2026(dados);
    const bool vazio = SemConteudo(dados);
    // The generator gives printable ASCII only.
    const QString conteudo =
        vazio ? QStringLiteral("SEM INFORMACOES") : QString::fromLatin1(texto.toLatin1().toBase64());
    // Base64 has no "]" or "<", so the content cannot close the CDATA section early. In the Qt
    // masks MM is the month and mm the minutes: 5 March 2026 at 14:07:09 gives data 05032026 and
    // hora 140709.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><menuFiscal xmlns=\"") +
           QString::fromLatin1(NamespaceMenuFiscalPAFNFCe) + QStringLiteral("\"><arquivo nroArquivo=\"") +
           (vazio ? QStringLiteral("0") : QStringLiteral("I")) + QStringLiteral("\" data=\"") +
           geracao.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral("\" hora=\"") +
           geracao.toString(QStringLiteral("HHmmss")) +
           QStringLiteral("\" arqBD=\"Banco de dados local\" arqSist=\"PAF-NFC-e Local\"><![CDATA[") + conteudo +
           QStringLiteral("]]></arquivo></menuFiscal>");
}

// Returns the signed document only after its own signature has been verified. The XML is assembled
// before the signer is touched, so bad data leave the settings and the certificate alone.
QString AssinarXMLMenuFiscalSC(TKacDFe* componente, const TDadosArquivoSC2026& dados, const QDateTime& geracao) {
    if (!componente) throw EArgumentNilException(QStringLiteral("Configurado"));
    const QString xml = MontarXMLMenuFiscalSC(dados, geracao);
    TDFeSSL& ssl = componente->SSL();
    // Must come before the two assignments below, because it saves the values they replace; it
    // restores them on a throw as well.
    const TRestaurarAssinador restaurar{ssl};
    ssl.SSLDgst = TSSLDgst::dgstSHA256;
    ssl.SSLC14NMode = TSSLC14NMode::cmC14N_1_0;
    ssl.CarregarCertificado();
    // Read after the certificate is loaded. The comparison is of exact text, so a difference in
    // punctuation alone also refuses.
    if (ssl.CertCNPJ() != dados.Estabelecimento.CNPJ)
        Recusar(QStringLiteral("Certificado deve pertencer ao CNPJ do estabelecimento do arquivo"));
    // Signed as UTF-8 bytes, the encoding that the XML declaration names.
    const QByteArray assinado = ssl.Assinar(xml.toUtf8(), QStringLiteral("menuFiscal"), QStringLiteral("menuFiscal"));
    // The signature is enveloped in the root it signs: the whole document's one signature.
    QString erro;
    if (!ssl.VerificarAssinatura(assinado, erro))
        Recusar(QStringLiteral("Assinatura do arquivo SC nao conferiu: ") + erro);
    return QString::fromUtf8(assinado);
}

void GravarXMLMenuFiscalSC(TKacDFe* componente, const TDadosArquivoSC2026& dados, const QString& destinoPedido,
                           const QDateTime& geracao) {
    if (destinoPedido.trimmed().isEmpty()) Recusar(QStringLiteral("Informe o arquivo XML de destino"));
    // A relative path is resolved against the current directory once, and every later step uses
    // this result.
    const QFileInfo destino(QDir::current().absoluteFilePath(destinoPedido));
    // Only what follows the last dot counts, in any case: "menu.XML" passes and "menu.xml.txt"
    // does not.
    if (destino.suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0)
        Recusar(QStringLiteral("O arquivo fiscal assinado deve ter extensao .xml"));
    if (!destino.absoluteDir().exists())
        Recusar(QStringLiteral("Selecione um diretorio existente para o arquivo fiscal"));
    // The complete signed content exists before any file is created, so a certificate or signature
    // failure leaves an existing destination as it was.
    const QByteArray bytes = AssinarXMLMenuFiscalSC(componente, dados, geracao).toUtf8();
    // The folder is the user's: what a killed export left there goes at the next one into it.
    (void)RemoverTemporariosArquivosFiscais(destino.absolutePath());
    // Declared before `gravacao` so that it is destroyed after it, covering the whole life of the
    // temporary file.
    const TGravacaoFiscalViva viva;
    // Created exclusively beside the target, flushed, then renamed over it;
    // removed by the destructor when anything fails before.
    TGravacaoAtomica gravacao(destino.absoluteFilePath(), destino.fileName() + QLatin1Char('.') +
                                                              QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                                              QStringLiteral(".tmp"));
    gravacao.Escrever(bytes);
    gravacao.Confirmar();
}

// The eight hexadecimal digits from a UUID keep apart names generated within the same second.
QString NomeXMLMenuFiscalSC(const QDateTime& geracao) {
    return QStringLiteral("RegistrosPAFNFCe_") + geracao.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('_') +
           QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper() + QStringLiteral(".xml");
}

// Up to ten characters are returned as given, whatever their format. Longer text must be
// year.month.day.build and is condensed to exactly ten: "2026.03.05.7" becomes "260305.007".
QString VersaoAplicativoU3(const QString& versaoPedida) {
    const QString versao = versaoPedida.trimmed();
    if (versao.isEmpty()) Recusar(QStringLiteral("Versao do aplicativo nao informada"));
    if (versao.size() <= 10) return versao;
    const QStringList partes = versao.split(u'.');
    if (partes.size() != 4)
        Recusar(QStringLiteral("Versao nao cabe no U3 e nao possui formato de data/build reconhecido"));
    int n[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // Leading zeros are accepted, so "03" reads as 3; an empty or non-numeric part refuses.
        n[i] = partes[i].toInt(&ok);
        if (!ok) Recusar(QStringLiteral("Versao de data/build invalida"));
    }
    // These limits keep the result at a fixed width: one century makes two year digits enough, and
    // a build up to 999 fits in three.
    if (n[0] < 2000 || n[0] > 2099 || n[1] < 1 || n[1] > 12 || n[2] < 1 || n[2] > 31 || n[3] < 0 || n[3] > 999)
        Recusar(QStringLiteral("Versao fora do formato YYMMDD.bbb do U3"));
    // The ranges alone let 30 February through; QDate refuses it.
    const QDate data(n[0], n[1], n[2]);
    if (!data.isValid()) Recusar(QStringLiteral("Data da versao invalida"));
    return data.toString(QStringLiteral("yyMMdd")) + QLatin1Char('.') +
           QStringLiteral("%1").arg(n[3], 3, 10, QLatin1Char('0'));
}

} // namespace Kestro::PDV::Fiscal
