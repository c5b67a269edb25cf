/*
 * Carries out one SOAP request to a SEFAZ service as a fixed sequence, leaving the parts that
 * differ per service to derived classes. Executar prepares the address and action, builds the
 * message, wraps it in an envelope, saves and sends it, then has the reply interpreted, logged and
 * saved. The steps share members: DadosMsg goes into EnvelopeSoap, RetornoWS takes the raw reply,
 * and RetWS holds the part saved as the service's answer. Logging, errors, transport and handlers
 * go through the owner component. The defaults for service-specific steps only report that they
 * are not implemented.
 */
#include "nfce/sefaz/DFeWebService.h"

#include "foundation/core/RelogioPrograma.h"
#include "foundation/log/AoSair.h"
#include "nfce/document/DFeException.h"

#include <QDateTime>

namespace Kestro::PDV::Fiscal {

namespace {

// Compares on a lower-case copy, so the case of the tag does not matter and the message itself is
// not altered.
bool TemAssinatura(const QByteArray& xml) { return xml.toLower().contains("<signature"); }

// Connection time-outs (Winsock 10060, transport 12002) mean: no answer in time.
bool TempoEsgotado(int codigo) { return codigo == 10060 || codigo == 12002; }

} // namespace

TDFeWebService::TDFeWebService(TKacDFe& dono) : FPDFeOwner(dono), FPConfiguracoes(dono.Configuracoes()) {
    // The soap12 prefix declared here has to match SoapVersion, which DefinirEnvelopeSoap uses as
    // the prefix of its elements; changing one without the other yields an undeclared prefix.
    SoapEnvelopeAtributtes = QStringLiteral("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                                            "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"");
    Clear();
}

TDFeWebService::~TDFeWebService() = default;

// Resets the message and reply data so that a reused object does not show results of its previous
// call. Address, service and envelope are not touched; they are set again during Executar.
void TDFeWebService::Clear() {
    DadosMsg.clear();
    RetornoWS.clear();
    RetWS.clear();
    Msg.clear();
}

void TDFeWebService::FazerLog(const QString& msg, bool exibir) {
    if (msg.isEmpty()) return;
    // The owner's log gets the message first. It is shown through OnVisualizar only if nobody
    // marked it as handled, the caller allows display and the Visualizar setting is on.
    bool tratado = false;
    FPDFeOwner.FazerLog(msg, tratado);
    if (!tratado && exibir && FPConfiguracoes.WebServices().Visualizar && FPDFeOwner.OnVisualizar)
        FPDFeOwner.OnVisualizar(msg);
}

void TDFeWebService::GerarException(const QString& msg, const std::exception* e) { FPDFeOwner.GerarException(msg, e); }

bool TDFeWebService::Executar() {
    FazerLog(QStringLiteral("Inicio ") + NomeClasse(), false);
    // Runs before the guard below exists, so a failure here leaves without calling
    // FinalizarServico. Once the guard is built, its destructor runs on success and on any
    // exception.
    InicializarServico();
    struct TFinal {
        TDFeWebService& S;
        // Its status change runs the component's handler (a closure of the program).
        ~TFinal() {
            PDV::Infraestrutura::ExecutarAoSair("servico SEFAZ", [this] { S.FinalizarServico(); });
        }
    } final{*this};

    DefinirDadosMsg();
    DefinirEnvelopeSoap();
    SalvarEnvio();
    bool resultado = false;
    try {
        EnviarDados();
        try {
            resultado = TratarResposta();
            if (FPDFeOwner.OnTransmitted) FPDFeOwner.OnTransmitted(EnvelopeSoap, FPDFeOwner.SSL().HTTPResultCode());
        } catch (...) {
            // A reply that could not be interpreted is still logged and saved before the error
            // goes on, so it can be examined later.
            FazerLog(GerarMsgLog(), true);
            SalvarResposta();
            throw;
        }
        FazerLog(GerarMsgLog(), true);
        SalvarResposta();
    } catch (const EKacDFeException& e) {
        // An error of the component's own type is logged and rethrown unchanged, so callers can
        // still catch a time-out by its type. Other standard exceptions go through GerarException
        // with a message built by GerarMsgErro.
        bool tratado = false;
        FPDFeOwner.FazerLog(QStringLiteral("ERRO: ") + e.Mensagem(), tratado);
        throw;
    } catch (const std::exception& e) {
        GerarException(GerarMsgErro(e), &e);
    }
    return resultado;
}

void TDFeWebService::InicializarServico() {
    Clear();
    DefinirURL();
    if (URL.isEmpty()) GerarException(QStringLiteral("URL não definida para: ") + NomeClasse());
    DefinirServicoEAction();
    if (Servico.isEmpty()) GerarException(QStringLiteral("Servico não definido para: ") + NomeClasse());
    if (SoapAction.isEmpty()) GerarException(QStringLiteral("SoapAction não definido para: ") + NomeClasse());
    // An empty action counts as not defined, so a service that needs an empty one sets "*", which
    // passes the check above and is emptied here.
    if (SoapAction == u"*") SoapAction.clear();
}

void TDFeWebService::DefinirServicoEAction() {
    Servico.clear();
    SoapAction.clear();
    GerarException(QStringLiteral("DefinirServicoEAction não implementado para: ") + NomeClasse());
}

void TDFeWebService::DefinirURL() { GerarException(QStringLiteral("DefinirURL não implementado para: ") + NomeClasse()); }

void TDFeWebService::DefinirDadosMsg() {
    DadosMsg.clear();
    GerarException(QStringLiteral("DefinirDadosMsg não implementado para: ") + NomeClasse());
}

void TDFeWebService::DefinirEnvelopeSoap() {
    const QByteArray p = SoapVersion.toUtf8();
    const QByteArray servico = Servico.toUtf8();
    QByteArray e = "<" + p + ":Envelope " + SoapEnvelopeAtributtes.toUtf8() + ">";
    // With no HeaderElement the header is left out entirely and GerarCabecalhoSoap is not called,
    // so such a service need not supply a data version.
    if (!HeaderElement.isEmpty()) {
        const QByteArray h = HeaderElement.toUtf8();
        e += "<" + p + ":Header><" + h + " xmlns=\"" + servico + "\">" + GerarCabecalhoSoap() + "</" + h + "></" + p + ":Header>";
    }
    const QByteArray b = BodyElement.toUtf8();
    // DadosMsg is inserted as it is, without escaping. It must be well-formed XML without an XML
    // declaration, which is legal only at the start of a document.
    e += "<" + p + ":Body><" + b + " xmlns=\"" + servico + "\">" + DadosMsg + "</" + b + "></" + p + ":Body></" + p + ":Envelope>";
    EnvelopeSoap = e;
}

QByteArray TDFeWebService::GerarCabecalhoSoap() { return GerarUFSoap() + GerarVersaoDadosSoap(); }

QByteArray TDFeWebService::GerarVersaoDadosSoap() {
    GerarException(QStringLiteral("GerarVersaoDadosSoap não implementado para: ") + NomeClasse());
    return {};
}

QByteArray TDFeWebService::GerarUFSoap() {
    return "<cUF>" + QByteArray::number(FPConfiguracoes.WebServices().UFCodigo()) + "</cUF>";
}

QString TDFeWebService::GerarPrefixoArquivo() {
    // Fourteen digits, precise to the second. Saves made within the same second get the same
    // prefix and are told apart by the rest of the file name.
    return Kestro::Relogio::Agora().toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString TDFeWebService::GetUrlWsdl() const { return FPDFeOwner.GetNameSpaceURI() + QStringLiteral("/wsdl/"); }

void TDFeWebService::SalvarEnvio() {
    // An empty ArqEnv turns saving off for this service. Otherwise the two settings are
    // independent: one stores the bare message, the other the whole envelope under the -soap
    // suffix. Both use one prefix, so the pair can be matched.
    if (ArqEnv.isEmpty()) return;
    const QString prefixo = GerarPrefixoArquivo();
    const QString pasta = FPConfiguracoes.Arquivos().PathSalvar();
    if (FPConfiguracoes.Geral().Salvar)
        FPDFeOwner.Gravar(prefixo + u'-' + ArqEnv + QStringLiteral(".xml"), DadosMsg, pasta, true);
    if (FPConfiguracoes.WebServices().Salvar)
        FPDFeOwner.Gravar(prefixo + u'-' + ArqEnv + QStringLiteral("-soap.xml"), EnvelopeSoap, pasta, true);
}

void TDFeWebService::SalvarResposta() {
    if (ArqResp.isEmpty()) return;
    const QString prefixo = GerarPrefixoArquivo();
    const QString pasta = FPConfiguracoes.Arquivos().PathSalvar();
    if (FPConfiguracoes.Geral().Salvar)
        FPDFeOwner.Gravar(prefixo + u'-' + ArqResp + QStringLiteral(".xml"), RetWS, pasta, true);
    if (FPConfiguracoes.WebServices().Salvar)
        FPDFeOwner.Gravar(prefixo + u'-' + ArqResp + QStringLiteral("-soap.xml"), RetornoWS, pasta, true);
}

void TDFeWebService::EnviarDados() {
    RetWS.clear();
    RetornoWS.clear();
    TDFeSSL& ssl = FPDFeOwner.SSL();
    const TCertificadosConf& cert = FPConfiguracoes.Certificados();
    // The expiry date is requested only when some certificate source is set and checking is
    // enabled; a call without a certificate skips this.
    const bool configurado = !cert.NumeroSerie().isEmpty() || !cert.DadosPFX().isEmpty() || !cert.ArquivoPFX().isEmpty();
    // An expired certificate is refused before any traffic.
    if (configurado && cert.VerificarValidade) {
        const QDateTime venc = ssl.CertDataVenc();
        if (Kestro::Relogio::Agora() > venc)
            throw EKacDFeException(QStringLiteral("Data de Validade do Certificado já expirou: ") +
                                   venc.toString(QStringLiteral("dd/MM/yyyy")));
    }
    if ((MimeType.isEmpty() || MimeType.contains(QStringLiteral("xml"), Qt::CaseInsensitive)) && !EnvelopeSoap.isEmpty() &&
        !TemAssinatura(EnvelopeSoap))
        EnvelopeSoap = XmlComDeclaracaoUtf8(EnvelopeSoap);

    // Repeats only while OnTransmitError sets retentar. There is no limit on attempts here, so the
    // handler has to stop asking at some point. Replies and codes are reset on each round.
    bool retentar = false;
    do {
        retentar = false;
        bool tratado = false;
        RetWS.clear();
        RetornoWS.clear();
        int http = 0, interno = 0;
        try {
            if (FPDFeOwner.OnTransmit) {
                // When assigned, this handler replaces the built-in transport. It signals failure
                // through a nonzero internal code; an HTTP code alone does not raise an error
                // here.
                FPDFeOwner.OnTransmit(EnvelopeSoap, URL, SoapAction, MimeType, RetornoWS, http, interno);
                if (interno != 0) throw EKacDFeException(QStringLiteral("Erro ao Transmitir"));
            } else {
                try {
                    RetornoWS = ssl.Enviar(EnvelopeSoap, URL, SoapAction, MimeType, AuthorizationHeader, ValidateReturnCode);
                } catch (...) {
                    // The codes are copied before rethrowing because the handler below reads these
                    // local variables, which would otherwise still be zero.
                    http = ssl.HTTPResultCode();
                    interno = ssl.InternalErrorCode();
                    throw;
                }
            }
        } catch (const std::exception&) {
            if (FPDFeOwner.OnTransmitError)
                FPDFeOwner.OnTransmitError(http, interno, URL, EnvelopeSoap, SoapAction, retentar, tratado);
            // A retry takes precedence over tratado. Marking the error as handled ends the loop
            // with an empty reply and no exception, so Executar still goes on to TratarResposta.
            if (retentar) continue;
            if (tratado) {
                RetornoWS.clear();
                break;
            }
            // Only a request that went out can have an unknown outcome; a
            // failure before sending stays a plain transport error.
            if (!FPDFeOwner.OnTransmit && !ssl.SSLHttpClass().RequisicaoEnviada() &&
                !FPDFeOwner.SSL().TimeOutPorThread)
                throw;
            // For example, internal code 12002 after the request went out becomes the time-out
            // exception, while other codes rethrow the original error.
            if (TempoEsgotado(interno)) throw EKacDFeExceptionTimeOut(QStringLiteral("Connection Time Out"));
            throw;
        }
    } while (retentar);
}

bool TDFeWebService::TratarResposta() {
    GerarException(QStringLiteral("TratarResposta não implementado para: ") + NomeClasse());
    return false;
}

void TDFeWebService::VerificarSemResposta() {
    if (!RetWS.isEmpty()) return;
    QString msg = QStringLiteral("Erro ao obter resposta do webservice.");
    // A raw reply without usable content adds an excerpt of its body to the message; with no reply
    // at all, only the general text is given.
    if (!RetornoWS.isEmpty()) msg += QStringLiteral("\r\n") + TDFeSSLHttpClass::TrechoCorpo(RetornoWS);
    throw EKacDFeException(msg);
}

void TDFeWebService::AssinarXML(const QByteArray& xml, const QString& docElement, const QString& infElement,
                                const QString& msgErro, const QString& signatureNode, const QString& selectionNamespaces,
                                const QString& idSignature) {
    try {
        // The signed XML goes straight into DadosMsg. If signing throws, the assignment does not
        // happen and the earlier content stays.
        DadosMsg = FPDFeOwner.SSL().Assinar(xml, docElement, infElement, signatureNode, selectionNamespaces, idSignature);
    } catch (const std::exception& e) {
        // The pointer form of the cast gives null for other exception types, and what() is then
        // used as the detail.
        const auto* k = dynamic_cast<const Kestro::Exception*>(&e);
        const QString detalhe = k ? k->Mensagem() : QString::fromUtf8(e.what());
        GerarException(msgErro.isEmpty() ? detalhe : msgErro + QStringLiteral("\r\n") + detalhe);
    }
}

} // namespace Kestro::PDV::Fiscal
