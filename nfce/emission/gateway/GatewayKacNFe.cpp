/*
 * Connects persisted fiscal documents to the NFe component: it builds and signs the XML, sends or
 * queries it, re-signs it, and turns the answers of the tax authority into a TRetornoFiscal. The
 * component is shared state. Operations on a persisted document first clear its list of notes and
 * set its emission mode, then work on the single note at index 0. Stored XML is accepted only if
 * it matches the identity held in the document, and an authorisation only if its protocol matches
 * the XML. An unclear outcome is reported as unknown and not as a rejection, so that the document
 * can still be queried. At the end a small registry keeps one component for sales and another for
 * the queue.
 */
#include "nfce/emission/gateway/GatewayKacNFe.h"

#include <QRegularExpression>

#include "foundation/core/RelogioPrograma.h"
#include "nfce/document/DFeException.h"
#include "nfce/document/TextoXml.h"
#include "nfce/emission/assembly/MontagemNFCe.h"
#include "nfce/queue/RecuperacaoNFCe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"

namespace Kestro::PDV::Fiscal {

using namespace NFe;

namespace {

// Put in front of stored text that has no XML declaration, both to load it into the note and to
// compare it.
const QString DeclaracaoUTF8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// One test for two sources: the status of the service's answer and the status of the protocol
// inside the note.
bool Autorizacao(int cstat) { return TKacNFe::CstatConfirmada(cstat); }

// Every tpAmb the protocol's own XML names is the document's.
bool MesmoAmbienteNoProtocolo(const QString& xmlProtocolo, TKacTipoAmbiente ambiente) {
    // Accepts a namespace prefix and blanks around the value. Being static, the expression is
    // compiled only once.
    static const QRegularExpression re(QStringLiteral("<(?:\\w+:)?tpAmb>\\s*([^<]*?)\\s*</(?:\\w+:)?tpAmb>"));
    // The first differing value decides, so a 2 next to a 1 fails. A text without the element
    // counts as matching.
    for (auto m = re.globalMatch(xmlProtocolo); m.hasNext();)
        if (m.next().captured(1) != TipoAmbienteToStr(ambiente))
            return false;
    return true;
}

// Each stage's failure carries the stage's name.
template <typename F>
void Etapa(const QString& nome, F&& passo) {
    try {
        passo();
    } catch (const EPreparacaoNFCe&) {
        // Passed on unchanged so that a stage name is not added to an error that already has its
        // final type and text. This handler has to stay ahead of the general one.
        throw;
    } catch (const std::exception& e) {
        // The caller sees one exception type, with text such as "Assinatura da NFC-e: " followed
        // by the cause.
        throw EPreparacaoNFCe(nome + QStringLiteral(": ") + MensagemExcecao(e));
    }
}

// The component's documents are cleared after a failure, whatever it was.
template <typename F>
auto LimparAoFalhar(TKacNFe& componente, F&& passo) {
    // On success the notes stay loaded in the component and the result of the step is returned.
    // The catch takes any exception type and rethrows the same object.
    try {
        return passo();
    } catch (...) {
        componente.NotasFiscais().Clear();
        throw;
    }
}

} // namespace

// With proprietario true the destructor deletes the component. If this constructor throws, the
// destructor does not run and the component is still the caller's to free.
TGatewayKacNFe::TGatewayKacNFe(TKacNFe* componente, TDadosDocumentoNFCe dados, bool proprietario, TMontarNFCe montar)
    : FComponente(componente), FProprietario(proprietario), FDados(std::move(dados)), FMontar(std::move(montar)) {
    if (!FComponente)
        throw EArgumentNilException(QStringLiteral("Componente"));
    if (!FDados)
        throw EArgumentNilException(QStringLiteral("Dados"));
    // Assembly can be replaced by the caller; without a replacement the regular MontarNFCe is
    // used.
    if (!FMontar)
        FMontar = [](TKacNFe& componente, const TDadosEmissaoNFCe& d) { MontarNFCe(&componente, d); };
}

TGatewayKacNFe::~TGatewayKacNFe() {
    if (FProprietario)
        delete FComponente;
}

// Run at the start of preparing and of loading. Because the list is cleared before the checks, a
// refusal leaves no note behind.
void TGatewayKacNFe::Configurar(const TDocumentoFiscal& d) {
    // No document of an earlier operation survives into this one.
    FComponente->NotasFiscais().Clear();
    TConfiguracoesNFe& c = FComponente->Configuracoes();
    // Reduces the component's setting to the persisted coding, 1 for production and 2 for
    // everything else, so the two can be compared as numbers. The configuration is never switched
    // to fit the document: a difference is an error.
    const int ambiente = c.WebServices().Ambiente == taProducao ? 1 : 2;
    if ((d.Ambiente != 1 && d.Ambiente != 2) || d.Ambiente != ambiente)
        throw EPreparacaoNFCe(QStringLiteral("Ambiente configurado diverge do documento persistido"));
    if (d.TipoEmissao != TipoEmissaoNormal && d.TipoEmissao != TipoEmissaoOffline)
        throw EPreparacaoNFCe(QStringLiteral("Tipo de emissao nao suportado"));
    // The component keeps these settings between calls, so they are set again for each document.
    // Otherwise a normal note could go out in the offline mode left by the one before.
    c.Geral().SetModeloDF(moNFCe);
    c.Geral().FormaEmissao = d.TipoEmissao == TipoEmissaoOffline ? teOffLine : teNormal;
}

// Returns the access key and the signed XML and leaves d unchanged, so storing the result is up to
// the caller. After success the note remains loaded in the component.
TXMLPreparadoFiscal TGatewayKacNFe::Preparar(const TDocumentoFiscal& d) {
    Configurar(d);
    TDadosEmissaoNFCe dados = FDados(d);
    // Only the left side is reduced to digits, so d.CNPJ must already be stored without
    // punctuation: 11.222.333/0001-81 matches 11222333000181.
    if (ApenasNumeros(dados.Emitente.CNPJ) != d.CNPJ)
        throw EPreparacaoNFCe(QStringLiteral("Emitente diverge da identidade reservada"));
    // The reserved identity replaces whatever the data source filled in. Series, number, numeric
    // code and dates must come from the persisted document, because CarregarXMLPreparado later
    // compares most of them with the XML.
    TIdentificacaoNFCe& id = dados.Identificacao;
    id.Serie = d.Serie;
    id.Numero = d.Numero;
    id.CodigoNumerico = d.CNF;
    id.Emissao = d.Emissao;
    id.Offline = d.TipoEmissao == TipoEmissaoOffline;
    id.InicioContingencia = d.InicioContingencia;
    id.Justificativa = d.Justificativa;
    return LimparAoFalhar(*FComponente, [&] {
        TNotasFiscais& notas = FComponente->NotasFiscais();
        // The order is fixed: signing needs the assembled note, and validation and business rules
        // have to see the signed one.
        Etapa(QStringLiteral("Montagem da NFC-e"), [&] { FMontar(*FComponente, dados); });
        Etapa(QStringLiteral("Assinatura da NFC-e"), [&] { notas.Assinar(); });
        Etapa(QStringLiteral("Validacao do XML da NFC-e"), [&] { notas.Validar(); });
        Etapa(QStringLiteral("Regras fiscais da NFC-e"), [&] {
            QString erros;
            // A refusal is either a false result or any text that is not blank, so messages stop
            // the document even when the call itself reports success.
            if (!notas.ValidarRegrasdeNegocios(erros) || !erros.trimmed().isEmpty())
                throw EDocumentoFiscal(erros.trimmed());
        });
        TXMLPreparadoFiscal r;
        Etapa(QStringLiteral("Regras fiscais da NFC-e"), [&] {
            if (notas.Count() != 1)
                throw EDocumentoFiscal(QStringLiteral("Montagem deve produzir uma NFC-e"));
            NotaFiscal& nota = notas[0];
            // The identifier in the XML has the prefix NFe before the key; taking the digits
            // leaves the bare key.
            r.Chave = ApenasNumeros(nota.NFe().infNFe.ID);
            // The signed text is preferred, and the original text serves when the component holds
            // no separate signed copy.
            r.XML = nota.XMLAssinado().isEmpty() ? nota.XMLOriginal() : nota.XMLAssinado();
        });
        return r;
    });
}

// Every operation on a stored document goes through here. After a normal return exactly one note
// is loaded, its identity matches d, it has a signature digest and it carries the persisted text.
void TGatewayKacNFe::CarregarXMLPreparado(const TDocumentoFiscal& d, bool permitirAutorizado) {
    Configurar(d);
    TNotasFiscais& notas = FComponente->NotasFiscais();
    notas.Clear();
    try {
        bool carregou = false;
        try {
            // Blank text never reaches the loader. A loader exception is treated like a false
            // result, so each of these cases ends in the same message below.
            carregou = !d.XMLPreparado.trimmed().isEmpty() && notas.LoadFromString(d.XMLPreparado);
        } catch (const std::exception&) {
            carregou = false;
        }
        if (!carregou || notas.Count() != 1)
            throw EPreparacaoNFCe(QStringLiteral("XML preparado invalido ou quantidade de notas incorreta"));
        NotaFiscal& nota = notas[0];
        const TNFe& n = nota.NFe();
        const int ambiente = FComponente->Configuracoes().WebServices().Ambiente;
        // Model 65 is the NFC-e. Key and CNPJ are compared as digits. For the emission type only
        // the question "offline or not" is compared, since the XML and the document use different
        // codes for it.
        if (ApenasNumeros(n.infNFe.ID) != d.Chave || ApenasNumeros(n.Emit.CNPJCPF) != d.CNPJ || n.Ide.modelo != 65 ||
            n.Ide.serie != d.Serie || n.Ide.nNF != d.Numero || n.Ide.cNF != d.CNF || n.Ide.tpAmb != ambiente ||
            (n.Ide.tpEmis == teOffLine) != (d.TipoEmissao == TipoEmissaoOffline))
            throw EPreparacaoNFCe(QStringLiteral("XML diverge da identidade fiscal persistida"));
        if (n.signature.DigestValue.trimmed().isEmpty())
            throw EPreparacaoNFCe(QStringLiteral("XML preparado ainda nao possui assinatura"));
        // Only a query may accept an already authorised text that starts with nfeProc. It is given
        // the XML declaration first, and the checks below then expect exactly that form.
        QString esperado = d.XMLPreparado;
        if (permitirAutorizado && !n.procNFe.nProt.isEmpty() && Autorizacao(n.procNFe.cStat) &&
            d.XMLPreparado.trimmed().startsWith(QLatin1String("<nfeProc")))
            esperado = DeclaracaoUTF8 + d.XMLPreparado;
        // Puts the persisted text itself into the note, so that later steps use it and not a text
        // the component wrote anew while loading.
        nota.SetXMLOriginal(esperado);
        // The collection keeps a text without declaration with the UTF-8 one in front.
        const QString guardado = esperado.trimmed().startsWith(QLatin1String("<?xml")) ? esperado
                                                                                      : DeclaracaoUTF8 + esperado;
        // The text may differ from the persisted one by the added declaration and by nothing else.
        // A separate signed copy, if there is one, must be identical to the original text.
        if ((nota.XMLOriginal() != esperado && nota.XMLOriginal() != guardado) ||
            (!nota.XMLAssinado().isEmpty() && nota.XMLAssinado() != nota.XMLOriginal()))
            throw EPreparacaoNFCe(QStringLiteral("Carregamento alterou o XML preparado"));
    } catch (const EPreparacaoNFCe&) {
        // Whatever went wrong, no half-checked note remains for a later step to send.
        notas.Clear();
        throw;
    } catch (const std::exception& e) {
        notas.Clear();
        throw EPreparacaoNFCe(MensagemExcecao(e));
    }
}

// Needs a note at index 0, so it is called after CarregarXMLPreparado. Keeps an authorised
// document from being sent, validated as pending or signed again. A protocol number alone is
// enough to refuse, and so is status 100 or 150 without a number.
void TGatewayKacNFe::ExigirXMLSemProtocolo() {
    const TProcDFe& p = FComponente->NotasFiscais()[0].NFe().procNFe;
    if (!p.nProt.isEmpty() || p.cStat == 100 || p.cStat == 150) {
        FComponente->NotasFiscais().Clear();
        throw EPreparacaoNFCe(QStringLiteral("XML possui protocolo; consulte para recuperar a autorizacao, sem transmitir"));
    }
}

void TGatewayKacNFe::ValidarPreparado(const TDocumentoFiscal& d) {
    CarregarXMLPreparado(d, false);
    ExigirXMLSemProtocolo();
    // The inner catch changes the exception type and the outer helper clears the notes, so callers
    // see EPreparacaoNFCe and an empty component after a failed validation.
    LimparAoFalhar(*FComponente, [&] {
        try {
            FComponente->NotasFiscais().Validar();
        } catch (const std::exception& e) {
            throw EPreparacaoNFCe(MensagemExcecao(e));
        }
    });
}

// Must run before another request on the same component, since the codes are those of the latest
// call. The timeout flag is passed in because only the caller knows the exception.
void TGatewayKacNFe::CodigosTransporte(TRetornoFiscal& r, bool tempoEsgotado) {
    r.CodigoHTTP = FComponente->SSL().HTTPResultCode();
    r.CodigoInterno = FComponente->SSL().InternalErrorCode();
    r.FalhaComunicacao = FalhaComunicacaoTransitoria(r.CodigoHTTP, r.CodigoInterno, tempoEsgotado);
}

TRetornoFiscal TGatewayKacNFe::FalhaTransporte(const TDocumentoFiscal& d, const std::exception& erro) {
    TRetornoFiscal r;
    // A failed connection does not tell whether the authority processed the document, so the
    // result is unknown and never a rejection.
    r.Tipo = rfDesconhecido;
    r.Chave = d.Chave;
    r.Mensagem = NomeClasseExcecao(erro) + QStringLiteral(": ") + MensagemExcecao(erro);
    // The cast on a pointer yields null for any other exception type, so it doubles as the timeout
    // test.
    CodigosTransporte(r, dynamic_cast<const EKacDFeExceptionTimeOut*>(&erro) != nullptr);
    return r;
}

TRetornoFiscal TGatewayKacNFe::Transmitir(const TDocumentoFiscal& d) {
    CarregarXMLPreparado(d, false);
    ExigirXMLSemProtocolo();
    return LimparAoFalhar(*FComponente, [&] {
        TNFeRecepcao& envio = FComponente->WebServices().Enviar();
        // The handler below reads cStat 0 as "no answer yet". A status left from an earlier
        // sending would make a broken connection look like an answer to this document.
        envio.Clear();
        try {
            FComponente->WebServices().Envia(QString::number(d.Numero), true, false);
        } catch (const std::exception& e) {
            // An error after a status was read is the authority's answer.
            if (envio.cStat == 0) {
                TRetornoFiscal r = FalhaTransporte(d, e);
                r.XML = QString::fromUtf8(envio.RetornoWS);
                return r;
            }
        }
        // Reached after a normal return and also after an exception that came once a status had
        // been read. In both cases the answer decides, not the exception.
        return Interpretar(d, false);
    });
}

// Unlike Transmitir, it accepts XML that already has a protocol, since recovering or confirming an
// authorisation is the purpose of a query. The handling of errors and of status 0 is the same.
TRetornoFiscal TGatewayKacNFe::Consultar(const TDocumentoFiscal& d) {
    CarregarXMLPreparado(d, true);
    return LimparAoFalhar(*FComponente, [&] {
        TNFeConsulta& consulta = FComponente->WebServices().Consulta();
        consulta.Clear();
        try {
            FComponente->Consultar();
        } catch (const std::exception& e) {
            if (consulta.cStat == 0) {
                TRetornoFiscal r = FalhaTransporte(d, e);
                r.XML = QString::fromUtf8(consulta.RetornoWS);
                return r;
            }
        }
        return Interpretar(d, true);
    });
}

// The order of the cases matters: wrong environment first, then correlation of a query, then
// authorisation, and only then the remaining status codes. Moving authorisation up would accept
// protocols that the first two steps turn away.
TRetornoFiscal TGatewayKacNFe::Interpretar(const TDocumentoFiscal& d, bool consulta) {
    TRetornoFiscal r;
    r.Chave = d.Chave;
    // An answer was read, so the timeout flag is false here.
    CodigosTransporte(r, false);
    TWebServices& ws = FComponente->WebServices();
    if (consulta) {
        r.CStat = ws.Consulta().cStat;
        r.Mensagem = ws.Consulta().XMotivo;
        r.XML = QString::fromUtf8(ws.Consulta().RetWS);
    } else {
        r.CStat = ws.Enviar().cStat;
        r.Mensagem = ws.Enviar().xMotivo;
        r.XML = QString::fromUtf8(ws.Enviar().RetWS);
    }
    NotaFiscal& nota = FComponente->NotasFiscais()[0];
    // This is the protocol held by the note itself, as opposed to the status in the service's
    // answer. Both are needed to decide on an authorisation.
    const TProcDFe& proprio = nota.NFe().procNFe;
    // A protocol of the other environment is no authorisation of this
    // document (a homologation NFC-e is never authorised in production).
    const TKacTipoAmbiente ambiente = nota.NFe().Ide.tpAmb;
    // Three places can reveal the other environment: the note's own protocol field, the protocol's
    // XML text and, for a query, the protocol in the answer. The first two count only when the
    // note's protocol is an authorisation.
    const bool outroAmbiente = (Autorizacao(proprio.cStat) &&
                                (proprio.tpAmb != ambiente || !MesmoAmbienteNoProtocolo(proprio.XML_prot, ambiente))) ||
                               (consulta && Autorizacao(r.CStat) && ws.Consulta().protNFe().tpAmb != ambiente);
    if (outroAmbiente) {
        r.Tipo = rfDesconhecido;
        r.Mensagem = QStringLiteral("Protocolo da SEFAZ de outro ambiente (tpAmb) que o da NFC-e; retorno nao "
                                    "correlacionado ao XML original.");
        return r;
    }
    if (consulta && Autorizacao(r.CStat)) {
        TProcDFe& resposta = ws.Consulta().protNFe();
        const QString chave = ApenasNumeros(resposta.chDFe);
        const QString digest = resposta.digVal.trimmed();
        // An authorised answer counts only if protocol number, access key and signature digest all
        // agree with the loaded note. Empty numbers or digests never match, so two missing values
        // do not pass as equal.
        const bool correlacionado = !resposta.nProt.isEmpty() && resposta.nProt == proprio.nProt && chave == r.Chave &&
                                    !digest.isEmpty() && digest == nota.NFe().signature.DigestValue.trimmed();
        if (!correlacionado) {
            r.Tipo = rfDesconhecido;
            // The message about the signature is used only when the key is right and a digest is
            // present but different. Other mismatches get the general message.
            r.Mensagem = chave == r.Chave && !digest.isEmpty() && digest != nota.NFe().signature.DigestValue.trimmed()
                             ? QStringLiteral("A assinatura do XML gravado diverge da autorizacao retornada pela SEFAZ.")
                             : QStringLiteral("Consulta sem protocolo de autorizacao correlacionado ao XML original.");
            return r;
        }
    }
    // The note's own protocol is what authorises. For a query the answer must be an authorisation
    // as well, so a note authorised earlier does not hide a different status returned now.
    if (Autorizacao(proprio.cStat) && (!consulta || Autorizacao(r.CStat))) {
        r.CStat = proprio.cStat;
        r.Tipo = rfAutorizado;
        // The XML of the answer is replaced by the full text of the note, and status, number and
        // date are taken from its protocol.
        r.XML = nota.XMLOriginal();
        r.Protocolo = proprio.nProt;
        r.RecebidoEm = proprio.dhRecbto;
        // Last guard before reporting success. The exception leaves through LimparAoFalhar, so the
        // note is unloaded too.
        if (r.Protocolo.isEmpty() || ApenasNumeros(nota.NFe().infNFe.ID) != r.Chave)
            throw EDocumentoFiscal(QStringLiteral("Retorno de autorizacao ainda nao reconciliado com o XML"));
        r.Mensagem = proprio.xMotivo;
        return r;
    }
    // The answer says authorised, but the note carries no such protocol, for example status 100 in
    // the answer and 0 in the note. That is reported as unknown.
    if (Autorizacao(r.CStat)) {
        r.Tipo = rfDesconhecido;
        r.Mensagem = QStringLiteral("Retorno sem protocolo de autorizacao no XML da NFC-e.");
        return r;
    }
    // Applies to queries only. The same 217 after a transmission falls through to the list below
    // and becomes a rejection.
    if (consulta && r.CStat == 217) {
        r.Tipo = rfNaoLocalizado;
        const QString xml = r.XML;
        const auto campo = [&](const char* nome) {
            const QRegularExpression re(QStringLiteral("<(?:\\w+:)?%1>([^<]*)</(?:\\w+:)?%1>").arg(QLatin1String(nome)));
            // Searching starts at the result element, so a field with the same name earlier in the
            // envelope is not picked up. A missing result or field gives empty text.
            const qsizetype inicio = xml.indexOf(QStringLiteral("retConsSitNFe"));
            if (inicio < 0)
                return QString();
            const auto m = re.match(xml, inicio);
            return m.hasMatch() ? m.captured(1).trimmed() : QString();
        };
        // These values are taken from the answer and not from d, so the receiver can check which
        // document the "not found" refers to.
        r.IdentidadeConsulta = {campo("chNFe"), campo("tpAmb"), campo("cUF"), campo("cStat")};
        return r;
    }
    // Statuses in this list leave the outcome open; any other that gets this far is a rejection.
    // For example, 204 gives rfDesconhecido, while 217 on sending gives rfRejeitado.
    static const QList<int> abertos = {0, 103, 104, 105, 108, 109, 204, 539};
    r.Tipo = abertos.contains(r.CStat) ? rfDesconhecido : rfRejeitado;
    return r;
}

// Returns the newly signed text without changing d; the caller has to store it. Only a normal,
// unauthorised NFC-e with at least one item qualifies.
QString TGatewayKacNFe::ReassinarNFCeNormal(const TDocumentoFiscal& d) {
    CarregarXMLPreparado(d, false);
    ExigirXMLSemProtocolo();
    TArquivosConf& arquivos = FComponente->Configuracoes().Arquivos();
    const bool salvar = arquivos.Salvar;
    // Restores the setting and empties the list on every way out, by return or by exception. The
    // returned text is a separate QString, so it outlives the clearing.
    struct TRestaurar {
        TKacNFe& Componente;
        TArquivosConf& Arquivos;
        bool Salvar;
        ~TRestaurar() {
            Arquivos.Salvar = Salvar;
            Componente.NotasFiscais().Clear();
        }
    } restaurar{*FComponente, arquivos, salvar};
    NotaFiscal& nota = FComponente->NotasFiscais()[0];
    if (nota.NFe().Ide.modelo != 65 || nota.NFe().Ide.tpEmis != teNormal || nota.NFe().Det.Count() < 1)
        throw EPreparacaoNFCe(QStringLiteral("A reassinatura exige a NFC-e normal original com itens"));
    FComponente->SSL().ValidarCNPJCertificado(d.CNPJ);
    // Written as a negated "later than now", so a certificate that expires at this very moment is
    // refused as well.
    if (!(FComponente->SSL().CertDataVenc() > Kestro::Relogio::Agora()))
        throw EPreparacaoNFCe(QStringLiteral("Selecione um certificado digital valido em /CONFIG"));
    // Has to be copied before signing, because Assinar replaces the certificate in the same note.
    const QString certificadoAnterior = nota.NFe().signature.X509Certificate;
    arquivos.Salvar = false;
    nota.Assinar();
    const QString xml = nota.XMLOriginal();
    const QString certificadoNovo = nota.NFe().signature.X509Certificate;
    // Three conditions: the new signature names a certificate, it is a different one, and apart
    // from the signature the XML is the same as the stored one. Signing again with the same
    // certificate is therefore an error.
    if (certificadoNovo.isEmpty() || certificadoNovo == certificadoAnterior ||
        !MesmoXMLSemAssinatura(d.XMLPreparado, xml))
        throw EPreparacaoNFCe(
            QStringLiteral("A reassinatura exige outro certificado e deve preservar integralmente o XML fiscal"));
    try {
        nota.Validar();
    } catch (const std::exception& e) {
        throw EPreparacaoNFCe(MensagemExcecao(e));
    }
    // Checked last, on the note exactly as it will be returned; the component's own explanation
    // goes into the message.
    if (!nota.VerificarAssinatura())
        throw EPreparacaoNFCe(QStringLiteral("Assinatura invalida apos reassinar: ") + nota.ErroValidacao());
    return xml;
}

// Unlike CarregarXMLPreparado, it compares nothing with a persisted document and accepts more than
// one note. Exceptions from the reader itself pass through, because it is called outside the try;
// loader exceptions become the general message.
void TGatewayKacNFe::CarregarXMLLegado(TKacNFe& componente, const std::function<QString()>& lerXML) {
    componente.NotasFiscais().Clear();
    const QString xml = lerXML ? lerXML() : QString();
    bool carregou = false;
    try {
        carregou = componente.NotasFiscais().LoadFromString(xml);
    } catch (const std::exception&) {
        carregou = false;
    }
    if (!carregou || componente.NotasFiscais().Count() < 1)
        throw EDocumentoFiscal(QStringLiteral("XML gravado não foi carregado corretamente!"));
}

// Reads the first note only and leaves it loaded in the component.
QString TGatewayKacNFe::LerQRCodeLegado(TKacNFe& componente, const std::function<QString()>& lerXML) {
    CarregarXMLLegado(componente, lerXML);
    return componente.NotasFiscais()[0].NFe().infNFeSupl.qrCode;
}

QString TGatewayKacNFe::ValidarRegrasDoXML(TKacNFe& componente, const std::function<QString()>& lerXML) {
    // Declared before the load, so the list is also emptied when loading throws.
    struct TLimpar {
        TKacNFe& C;
        ~TLimpar() { C.NotasFiscais().Clear(); }
    } limpar{componente};
    CarregarXMLLegado(componente, lerXML);
    QString erros;
    (void)componente.NotasFiscais().ValidarRegrasdeNegocios(erros);
    // The result is the message text; the boolean is ignored on purpose. An empty return means
    // that the rules reported nothing.
    return erros.trimmed();
}

// ----------------------------------------------------------------- registry

namespace {

// The pointer is borrowed: the registry never deletes a component, so its owner must unregister it
// before destroying it.
struct TRegistroKacNFe {
    TKacNFe* Componente = nullptr;
    bool Configurado = false;
};
// A static inside a function is created at first use, so registration does not depend on the
// initialisation order of other source files.
TRegistroKacNFe& Comercial() {
    static TRegistroKacNFe r;
    return r;
}
TRegistroKacNFe& Fila() {
    static TRegistroKacNFe r;
    return r;
}

} // namespace

void TKacNFeCentral::RegistrarComercial(TKacNFe* componente) {
    if (!componente)
        throw EArgumentNilException(QStringLiteral("Componente"));
    // Registering the same component again is allowed, but it resets the configured flag, so Obter
    // refuses until MarcarConfigurado is called once more.
    if (Comercial().Componente && Comercial().Componente != componente)
        throw EInvalidOpException(QStringLiteral("O KacNFe comercial ja esta registrado no PDV"));
    Comercial() = {componente, false};
}

void TKacNFeCentral::RegistrarFila(TKacNFe* componente) {
    if (!componente)
        throw EArgumentNilException(QStringLiteral("Componente"));
    if (Fila().Componente && Fila().Componente != componente)
        throw EInvalidOpException(QStringLiteral("O KacNFe da fila ja esta registrado no PDV"));
    // Each operation clears and refills the component's notes, so a queue sharing the sales
    // component would wipe a document in progress.
    if (componente == Comercial().Componente)
        throw EInvalidOpException(QStringLiteral("A fila fiscal exige componente KacNFe proprio"));
    Fila() = {componente, false};
}

// Registration has to come first; a null or unregistered pointer is an error here.
void TKacNFeCentral::MarcarConfigurado(TKacNFe* componente) {
    if (componente && componente == Comercial().Componente)
        Comercial().Configurado = true;
    else if (componente && componente == Fila().Componente)
        Fila().Configurado = true;
    else
        throw EInvalidOpException(QStringLiteral("Somente KacNFe registrado pode ser configurado"));
}

// Null or an unregistered component is ignored, so the call can be repeated. A freed slot can take
// another component.
void TKacNFeCentral::Desregistrar(TKacNFe* componente) {
    if (componente && componente == Comercial().Componente)
        Comercial() = {};
    if (componente && componente == Fila().Componente)
        Fila() = {};
}

// Gives access to the sales component only, and only after both registration and configuration.
TKacNFe& TKacNFeCentral::Obter() {
    if (!Comercial().Componente || !Comercial().Configurado)
        throw EInvalidOpException(QStringLiteral("KacNFe comercial do PDV ainda nao foi configurado"));
    return *Comercial().Componente;
}

} // namespace Kestro::PDV::Fiscal
