/*
 * Writes, signs, checks and posts a small NFC-e, then turns the XML answers of the SEFAZ simulator
 * into TRetornoFiscal. Preparar and ValidarPreparado work locally, the second on the XML and key
 * the caller kept from the first. Transmitir and Consultar both go through Chamar, which builds a
 * fresh service object for the call and turns a transport exception into an open outcome. Schema
 * validation and the calls share FComponente, whose SSL object also holds the HTTP and internal
 * codes of the latest call, so they are read before another call starts.
 */
#include "testsupport/fiscal/GatewayNFCeSimulador.h"

#include <QElapsedTimer>
#include <optional>

#include "nfce/document/DFeException.h"
#include "nfce/queue/RecuperacaoNFCe.h"
#include "nfce/sefaz/DFeWebService.h"
#include "nfce/sefaz/KacDFe.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"

namespace Kestro::Teste {

using namespace Kestro::PDV::Fiscal;

namespace {

const QString NamespaceNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

} // namespace

class TGatewayNFCeSimulador::TComponente : public TKacDFe {
public:
    QString GetNomeModeloDFe() const override { return QStringLiteral("NFCe"); }
    QString GetNameSpaceURI() const override { return NamespaceNFe; }
};

namespace {

// One SOAP call to the simulator through the floor's call template.
class TServicoSimulador final : public TDFeWebService {
public:
    TServicoSimulador(TKacDFe& dono, QString url, const QString& servico, const QString& acao, QByteArray mensagem)
        : TDFeWebService(dono), FUrl(std::move(url)), FServico(servico), FAcao(acao), FMensagem(std::move(mensagem)) {
        HeaderElement.clear();
    }

protected:
    QString NomeClasse() const override { return QStringLiteral("TServicoSimulador"); }
    void DefinirURL() override { URL = FUrl; }
    void DefinirServicoEAction() override {
        // For servico NFeAutorizacao4 and acao nfeAutorizacaoLote, the action ends in
        // /wsdl/NFeAutorizacao4/nfeAutorizacaoLote.
        Servico = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/") + FServico;
        SoapAction = Servico + u'/' + FAcao;
    }
    void DefinirDadosMsg() override { DadosMsg = FMensagem; }
    // Accepts whatever arrived; reading the fiscal status is left to Transmitir and Consultar, so
    // a rejection by the authority is not a failed call.
    bool TratarResposta() override {
        RetWS = RetornoWS;
        return true;
    }

private:
    QString FUrl, FServico, FAcao;
    QByteArray FMensagem;
};

} // namespace

// Outcome of one call. When Falha is set, Resposta is empty, so callers test Falha before they
// read any XML.
struct TGatewayNFCeSimulador::TChamada {
    QByteArray Resposta;
    std::optional<TRetornoFiscal> Falha; // the transport failed
};

TGatewayNFCeSimulador::TGatewayNFCeSimulador(TOpcoesGatewaySimulador opcoes)
    : FOpcoes(std::move(opcoes)), FComponente(std::make_unique<TComponente>()) {
    TConfiguracoes& c = FComponente->Configuracoes();
    c.Geral().SetSSLLib(TSSLLib::libWinCrypt);
    c.Geral().Salvar = false;
    c.Certificados().SetArquivoPFX(CertificadosTeste().EmpresaPfx);
    c.Certificados().SetSenha(CertificadosTeste().Senha);
    c.WebServices().SetTimeOut(FOpcoes.TempoLimiteMs);
    FComponente->SSL().ArquivoCA = CertificadosTeste().AcPem;
}

// Defined here because unique_ptr needs the complete TComponente to delete it, and the header only
// declares that class.
TGatewayNFCeSimulador::~TGatewayNFCeSimulador() = default;

TXMLPreparadoFiscal TGatewayNFCeSimulador::Preparar(const TDocumentoFiscal& d) {
    // The note built below receives no CNPJ: it is signed for the reserved test company. A
    // document of another company is refused here, before it could get a key that does not belong
    // to it.
    if (d.CNPJ != QString::fromLatin1(kCnpjTeste))
        throw EPreparacaoNFCe(QStringLiteral("Emitente diverge da identidade reservada"));
    QElapsedTimer relogio;
    relogio.start();
    TNFCeSimulada nota;
    nota.Numero = d.Numero;
    nota.Serie = d.Serie;
    nota.CodigoNumerico = d.CNF;
    nota.TpEmis = d.TipoEmissao;
    // The state comes from the gateway's options, not from the document, and becomes the first two
    // digits of the access key.
    nota.CUF = FOpcoes.CodigoUF;
    nota.Ambiente = d.Ambiente;
    nota.Emissao = d.Emissao;
    nota.Contingencia = d.InicioContingencia;
    // A justification left in a document of normal emission is dropped; only the offline type
    // carries it into the XML.
    nota.Justificativa = d.TipoEmissao == TipoEmissaoOffline ? d.Justificativa : QString();
    TDocumentoAssinado assinado;
    try {
        assinado = NFCeAssinada(nota);
    } catch (const Kestro::Exception& e) {
        // Rethrown as the one exception type the callers of Preparar expect for a note that could
        // not be built.
        throw EPreparacaoNFCe(QStringLiteral("Montagem da NFC-e: ") + e.Mensagem());
    }
    FMsPreparacao += double(relogio.nsecsElapsed()) / 1e6;
    return {assinado.Chave, QString::fromUtf8(assinado.Xml)};
}

void TGatewayNFCeSimulador::ValidarPreparado(const TDocumentoFiscal& d) {
    // Cheap text checks before the schema. The closing quote makes the whole Id match, not just
    // its beginning, and a protNFe means the XML is already the authorised form rather than the
    // one to send.
    if (d.XMLPreparado.isEmpty() || !d.XMLPreparado.contains(QStringLiteral("Id=\"NFe") + d.Chave + u'"') ||
        d.XMLPreparado.contains(QStringLiteral("<protNFe")))
        throw EPreparacaoNFCe(QStringLiteral("Validacao do XML da NFC-e: XML diverge da identidade fiscal persistida"));
    QElapsedTimer relogio;
    relogio.start();
    QString msg;
    const bool valido =
        FComponente->SSL().Validar(d.XMLPreparado.toUtf8(), PastaSchemas() + QStringLiteral("/nfe_v4.00.xsd"), msg);
    // Added before the result is tested, so a failed validation counts in the preparation time
    // too.
    FMsPreparacao += double(relogio.nsecsElapsed()) / 1e6;
    if (!valido) throw EPreparacaoNFCe(QStringLiteral("Validacao do XML da NFC-e: ") + msg);
}

TGatewayNFCeSimulador::TChamada TGatewayNFCeSimulador::Chamar(const QString& servico, const QString& acao,
                                                              const QByteArray& mensagem, const TDocumentoFiscal& d) {
    QElapsedTimer relogio;
    relogio.start();
    // UrlBase must end with a slash: a base ending in /ws/ and NFeAutorizacao4 give
    // /ws/NFeAutorizacao4.asmx.
    TServicoSimulador chamada(*FComponente, FOpcoes.UrlBase + servico + QStringLiteral(".asmx"), servico, acao,
                              mensagem);
    TChamada c;
    try {
        chamada.Executar();
        c.Resposta = chamada.RetornoWS;
    } catch (const EKacDFeException& e) {
        TRetornoFiscal r;
        // A broken call does not tell whether the authority processed the note, so the outcome
        // stays open instead of becoming a rejection.
        r.Tipo = rfDesconhecido;
        r.Chave = d.Chave;
        r.Mensagem = NomeClasseExcecao(e) + QStringLiteral(": ") + e.Mensagem();
        r.CodigoHTTP = FComponente->SSL().HTTPResultCode();
        r.CodigoInterno = FComponente->SSL().InternalErrorCode();
        // The timeout is recognised by the exception's type as well as by the codes, and both go
        // into the decision whether the failure is transitory.
        r.FalhaComunicacao = FalhaComunicacaoTransitoria(r.CodigoHTTP, r.CodigoInterno,
                                                         dynamic_cast<const EKacDFeExceptionTimeOut*>(&e) != nullptr);
        // Any body received before the failure is kept here, while c.Resposta stays empty.
        r.XML = QString::fromUtf8(chamada.RetornoWS);
        c.Falha = r;
    }
    FMsNoSimulador += double(relogio.nsecsElapsed()) / 1e6;
    // Runs after a failed call too, then with an empty answer. The clock has already been read, so
    // time spent in the hook is not charged to the simulator.
    if (FOpcoes.AposResposta) FOpcoes.AposResposta(servico, c.Resposta);
    return c;
}

namespace {

QString Texto(const QByteArray& xml, const char* nome) { return QString::fromUtf8(ValorXml(xml, nome)); }

// A missing or malformed date gives a null QDateTime. A valid one is converted to the machine's
// zone: 10:00:00-03:00 becomes 13:00 on a machine set to UTC.
QDateTime Recebimento(const QByteArray& xml) {
    const QDateTime t = QDateTime::fromString(Texto(xml, "dhRecbto"), Qt::ISODate);
    return t.isValid() ? t.toLocalTime() : QDateTime();
}

// The authorised form: the prepared NFC-e with the protocol of the answer.
QString Autorizado(const TDocumentoFiscal& d, const QByteArray& prot) {
    // An XML declaration is legal only at the start of a document, so it is removed before the
    // note goes inside nfeProc. The note is joined as text, not written anew, which keeps the
    // signed content as it was.
    return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") +
           QString::fromUtf8(SemDeclaracao(d.XMLPreparado.toUtf8()) + prot) + QStringLiteral("</nfeProc>");
}

bool Autorizacao(int cstat) { return cstat == 100 || cstat == 150; }
// Open outcomes: duplicity, batch still in processing, service paused.
bool Aberto(int cstat) {
    return cstat == 204 || cstat == 539 || (cstat >= 103 && cstat <= 105) || cstat == 108 || cstat == 109;
}

} // namespace

TRetornoFiscal TGatewayNFCeSimulador::Transmitir(const TDocumentoFiscal& d) {
    TChamada c = Chamar(QStringLiteral("NFeAutorizacao4"), QStringLiteral("nfeAutorizacaoLote"),
                        EnviNFe({SemDeclaracao(d.XMLPreparado.toUtf8())}), d);
    if (c.Falha) return *c.Falha;
    const QByteArray ret = ElementoXml(c.Resposta, "retEnviNFe");
    const QByteArray prot = ElementoXml(ret, "protNFe");
    const QByteArray inf = ElementoXml(prot, "infProt");
    TRetornoFiscal r;
    r.Chave = d.Chave;
    r.CodigoHTTP = FComponente->SSL().HTTPResultCode();
    r.XML = QString::fromUtf8(ret.isEmpty() ? c.Resposta : ret);
    // The protocol's status wins over the batch's. A batch with 104 whose infProt says 100 yields
    // 100, authorised; a batch with 108 and no protocol yields 108, open.
    r.CStat = Texto(inf.isEmpty() ? ret : inf, "cStat").toInt();
    r.Mensagem = Texto(inf.isEmpty() ? ret : inf, "xMotivo");
    r.Tipo = Autorizacao(r.CStat) ? rfAutorizado : Aberto(r.CStat) ? rfDesconhecido : rfRejeitado;
    if (r.Tipo == rfAutorizado) {
        r.Protocolo = Texto(inf, "nProt");
        r.RecebidoEm = Recebimento(inf);
        // Replaces the raw answer stored above; the other outcomes keep that answer.
        r.XML = Autorizado(d, prot);
    }
    return r;
}

TRetornoFiscal TGatewayNFCeSimulador::Consultar(const TDocumentoFiscal& d) {
    TChamada c = Chamar(QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("nfeConsultaNF"),
                        ConsSitNFe(d.Chave, d.Ambiente), d);
    if (c.Falha) return *c.Falha;
    const QByteArray ret = ElementoXml(c.Resposta, "retConsSitNFe");
    const QByteArray prot = ElementoXml(ret, "protNFe");
    TRetornoFiscal r;
    // Read from the answer, not copied from the document as in Transmitir, so the caller can
    // compare it with the key it asked about.
    r.Chave = Texto(ret, "chNFe");
    r.CodigoHTTP = FComponente->SSL().HTTPResultCode();
    r.XML = QString::fromUtf8(ret.isEmpty() ? c.Resposta : ret);
    r.CStat = Texto(ret, "cStat").toInt();
    r.Mensagem = Texto(ret, "xMotivo");
    // Kept as the texts the authority sent, so the caller can check which key, environment and
    // state the answer speaks of.
    r.IdentidadeConsulta = {r.Chave, Texto(ret, "tpAmb"), Texto(ret, "cUF"), Texto(ret, "cStat")};
    if (Autorizacao(r.CStat) && !prot.isEmpty()) {
        r.Tipo = rfAutorizado;
        r.Protocolo = Texto(prot, "nProt");
        r.RecebidoEm = Recebimento(prot);
        r.XML = Autorizado(d, prot);
    } else {
        // 217 gives rfNaoLocalizado and 105 gives rfDesconhecido. An answer without a readable
        // cStat becomes 0 through toInt and also stays open, since it proves nothing about the
        // note.
        r.Tipo = r.CStat == 217 ? rfNaoLocalizado : Aberto(r.CStat) || r.CStat == 0 ? rfDesconhecido : rfRejeitado;
    }
    return r;
}

} // namespace Kestro::Teste
