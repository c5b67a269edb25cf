/*
 * Prepares and checks documents through a wrapped gateway, but takes the outcome of transmission
 * and query from a script instead of the network. Preparar, ValidarPreparado and the signature
 * check first pass NoContextoSintetico, which re-runs the fixture checks and compares environment
 * and issuer. Transmitir and Consultar differ only in the script channel and meet in Responder,
 * which validates the document, asks for the scripted action and builds a TRetornoFiscal from it.
 * The component carries state between these steps: its loaded note supplies the signature digest,
 * and a simulated authorisation replaces that note with the protocolled XML.
 */
#include "nfce/emission/validation/GatewayNFCeValidacao.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include "foundation/core/RelogioPrograma.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "nfce/sefaz/ssl/DFeHttpCurl.h"

namespace Kestro::PDV::Fiscal {

namespace {

const QString NamespaceNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

QString SemDeclaracaoXML(const QString& xml) {
    // Anchored at the start, so only a leading declaration goes. XML allows a declaration solely
    // at the beginning of a document, and the stored note is about to be embedded inside nfeProc.
    static const QRegularExpression declaracao(QStringLiteral("^\\s*<\\?xml[^>]*\\?>\\s*"));
    return QString(xml).remove(declaracao);
}

// "2026-12-21T10:15:00-03:00": the fixed offset of the synthetic answers.
QString HoraSimulada(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("-03:00");
}

} // namespace

TGatewayNFCeValidacao::TGatewayNFCeValidacao(std::shared_ptr<IFixtureValidacaoFiscal> fixture,
                                             std::shared_ptr<IGatewayNFCe> preparador, TKacNFe* componente)
    : FFixture(std::move(fixture)), FPreparador(std::move(preparador)), FComponente(componente) {
    if (!FFixture)
        throw EArgumentNilException(QStringLiteral("Fixture"));
    // The fixture is proved before the component is touched, so a refused fixture leaves its
    // configuration as it was.
    FFixture->ValidarFixtureSimulada();
    if (!FPreparador || !FComponente)
        throw EArgumentNilException(QStringLiteral("Preparador/Componente"));
    const QString pfx = FFixture->PastaExecutavel() + QString::fromLatin1(ArquivoCertificadoValidacao);
    if (!QFile::exists(pfx))
        throw EInvalidOpException(QStringLiteral("Certificado sintetico de validacao ausente"));
    TConfiguracoesNFe& c = FComponente->Configuracoes();
    c.Geral().SetSSLLib(TSSLLib::libWinCrypt);
    // The serial number is emptied and the certificate is given by file and password, so no
    // earlier serial number stays in these settings.
    c.Certificados().SetNumeroSerie({});
    c.Certificados().SetArquivoPFX(pfx);
    c.Certificados().SetSenha(FFixture->SenhaCertificadoValidacao());
}

// A broken fixture does not come back as false: its exception is turned into EPreparacaoNFCe, the
// type callers treat as a failure before sending. False means that the fixture holds but the
// document has another environment or issuer.
bool TGatewayNFCeValidacao::NoContextoSintetico(const TDocumentoFiscal& d) {
    try {
        FFixture->ValidarFixtureSimulada();
    } catch (const Kestro::Exception& e) {
        throw EPreparacaoNFCe(e.Mensagem());
    }
    return d.Ambiente == 2 && d.CNPJ == FFixture->CNPJEmitenteSintetico();
}

TXMLPreparadoFiscal TGatewayNFCeValidacao::Preparar(const TDocumentoFiscal& d) {
    // Checked before the script is asked, so a document from outside the synthetic context does
    // not use up a scripted answer.
    if (!NoContextoSintetico(d))
        throw EPreparacaoNFCe(QStringLiteral("Preparacao fora do contexto sintetico"));
    const QString acao = FFixture->RespostaSimulada(QStringLiteral("fiscal_preparar"), d.ID);
    if (acao == QLatin1String("FALHA_LOCAL"))
        throw EPreparacaoNFCe(QStringLiteral("SIMULACAO: falha local antes do envio"));
    // The real preparer runs for the exact word PREPARAR alone; a misspelt action stops here.
    if (acao != QLatin1String("PREPARAR"))
        throw EPreparacaoNFCe(QStringLiteral("Acao invalida para preparo simulado"));
    return FPreparador->Preparar(d);
}

void TGatewayNFCeValidacao::ValidarPreparado(const TDocumentoFiscal& d) {
    if (!NoContextoSintetico(d))
        throw EPreparacaoNFCe(QStringLiteral("Documento fora do emitente/ambiente de validacao"));
    FPreparador->ValidarPreparado(d);
}

void TGatewayNFCeValidacao::VerificarAssinaturaPreparada(const TDocumentoFiscal& d) {
    ValidarPreparado(d);
    // Signature checking is a separate interface that a preparer may lack, hence the cast at run
    // time and the explicit refusal when it yields null.
    auto* verificador = dynamic_cast<IVerificadorAssinaturaNFCe*>(FPreparador.get());
    if (!verificador)
        throw EPreparacaoNFCe(QStringLiteral("Preparador sem verificador de assinatura"));
    verificador->VerificarAssinaturaPreparada(d);
}

TRetornoFiscal TGatewayNFCeValidacao::Transmitir(const TDocumentoFiscal& d) {
    return Responder(d, QStringLiteral("fiscal_transmitir"));
}

TRetornoFiscal TGatewayNFCeValidacao::Consultar(const TDocumentoFiscal& d) {
    return Responder(d, QStringLiteral("fiscal_consultar"));
}

TRetornoFiscal TGatewayNFCeValidacao::Responder(const TDocumentoFiscal& d, const QString& canal) {
    ValidarPreparado(d);
    // The wrapped gateway left the prepared XML loaded; a preparer that
    // does not load it into the component leaves it for us to load.
    if (FComponente->NotasFiscais().Count() != 1) {
        FComponente->NotasFiscais().Clear();
        // A load can succeed and still bring in no note or several, so the count is tested again;
        // the digest below is read from note 0.
        if (!FComponente->NotasFiscais().LoadFromString(d.XMLPreparado) ||
            FComponente->NotasFiscais().Count() != 1)
            throw EPreparacaoNFCe(QStringLiteral("XML preparado invalido ou quantidade de notas incorreta"));
    }
    const QString acao = FFixture->RespostaSimulada(canal, d.ID);
    TRetornoFiscal r;
    r.Chave = d.Chave;
    r.RecebidoEm = Kestro::Relogio::Agora();
    // Milliseconds are dropped so that RecebidoEm equals the dhRecbto written into the XML, which
    // has whole seconds: 10:15:00.734 becomes 10:15:00.
    r.RecebidoEm.setTime(QTime(r.RecebidoEm.time().hour(), r.RecebidoEm.time().minute(),
                               r.RecebidoEm.time().second()));
    r.Mensagem = QString::fromLatin1(MensagemSimulacao);
    if (acao == QLatin1String("AUTORIZAR")) {
        r.Tipo = rfAutorizado;
        r.CStat = 100;
        r.Protocolo = QString::fromLatin1(ProtocoloSimulado);
        // Must be read before the Clear below, which discards the note that holds it.
        const QString digest = FComponente->NotasFiscais()[0].NFe().signature.DigestValue;
        // The arg calls apply to the two literals, not to the joined text. A percent sign followed
        // by a digit inside the stored note therefore stays as it is instead of being taken for a
        // placeholder.
        r.XML = QStringLiteral("<nfeProc versao=\"4.00\" xmlns=\"%1\">").arg(NamespaceNFe) +
                SemDeclaracaoXML(d.XMLPreparado) +
                QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SIMULADOR</verAplic>"
                               "<chNFe>%1</chNFe><dhRecbto>%2</dhRecbto><nProt>%3</nProt><digVal>%4</digVal>"
                               "<cStat>100</cStat><xMotivo>Autorizacao simulada sem valor fiscal</xMotivo>"
                               "</infProt></protNFe></nfeProc>")
                    .arg(d.Chave, HoraSimulada(r.RecebidoEm), r.Protocolo, digest);
        // The composed XML is loaded back as proof that the component can read it. On success the
        // authorised note stays loaded for the caller.
        FComponente->NotasFiscais().Clear();
        bool carregou = false;
        try {
            carregou = FComponente->NotasFiscais().LoadFromString(r.XML) && FComponente->NotasFiscais().Count() == 1;
        } catch (const std::exception&) {
            carregou = false;
        }
        if (!carregou)
            throw EPreparacaoNFCe(QStringLiteral("Retorno sintetico nao carregou no Kac"));
    } else if (acao.startsWith(QLatin1String("REJEITAR_"))) {
        bool ok = false;
        // REJEITAR_ has nine characters, so REJEITAR_225 gives CStat 225. A suffix that is no
        // integer is a script error and raises EInvalidOpException.
        r.CStat = acao.mid(9).toInt(&ok);
        if (!ok)
            throw EInvalidOpException(QStringLiteral("Acao nao e resposta fiscal de validacao"));
        r.Tipo = rfRejeitado;
        r.XML = QStringLiteral("<retEnviNFe versao=\"4.00\" xmlns=\"%1\"><tpAmb>2</tpAmb><cStat>%2</cStat>"
                               "<xMotivo>Rejeicao simulada</xMotivo></retEnviNFe>")
                    .arg(NamespaceNFe)
                    .arg(r.CStat);
    } else if (acao == QLatin1String("NAO_LOCALIZADO")) {
        r.Tipo = rfNaoLocalizado;
        r.CStat = 217;
        // The identity repeats what the XML says: key, environment, state code and status. The
        // state code is the first two digits of the key, so a key starting with 35 gives 35.
        r.IdentidadeConsulta = {d.Chave, QString::number(d.Ambiente), d.Chave.left(2), QStringLiteral("217")};
        r.XML = QStringLiteral("<retConsSitNFe versao=\"4.00\" xmlns=\"%1\"><tpAmb>2</tpAmb><cStat>217</cStat>"
                               "<cUF>%2</cUF><chNFe>%3</chNFe></retConsSitNFe>")
                    .arg(NamespaceNFe, d.Chave.left(2), d.Chave);
    } else if (acao == QLatin1String("FALHA_COMUNICACAO")) {
        // A timeout: the failure flag and the curl code are set, while no XML is filled in, as
        // nothing was received.
        r.Tipo = rfDesconhecido;
        r.FalhaComunicacao = true;
        r.CodigoInterno = TDFeHttpCurl::CodigoTempoEsgotado;
    } else if (acao == QLatin1String("SEM_RESPOSTA")) {
        // Unlike FALHA_COMUNICACAO this sets no failure flag or code; the outcome is simply
        // unknown.
        r.Tipo = rfDesconhecido;
    } else {
        throw EInvalidOpException(QStringLiteral("Acao nao e resposta fiscal de validacao"));
    }
    return r;
}

} // namespace Kestro::PDV::Fiscal
