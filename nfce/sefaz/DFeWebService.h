#pragma once
// TDFeWebService: one call of a tax-authority web service, the template
// every NF-e service fills in. Executar runs, in order: InicializarServico
// (URL, namespace, action), DefinirDadosMsg, DefinirEnvelopeSoap,
// SalvarEnvio, EnviarDados, TratarResposta, SalvarResposta; FinalizarServico
// runs at the end whatever happens.
//
// Blocks the calling thread until the answer or the time-out. Throws
// EKacDFeException; EKacDFeExceptionTimeOut when no answer came in time (the
// request may have been processed: resolve it by a query).
#include "nfce/sefaz/KacDFe.h"

#include <QByteArray>
#include <QString>

namespace Kestro::PDV::Fiscal {

class TDFeWebService {
public:
    explicit TDFeWebService(TKacDFe& dono);
    virtual ~TDFeWebService();
    TDFeWebService(const TDFeWebService&) = delete;
    TDFeWebService& operator=(const TDFeWebService&) = delete;

    // Runs one call; answers whether the service reported success.
    bool Executar();
    void Clear();

    QString SoapVersion = QStringLiteral("soap12");
    QString SoapEnvelopeAtributtes;
    QString HeaderElement = QStringLiteral("nfeCabecMsg"); // empty: no SOAP header
    QString BodyElement = QStringLiteral("nfeDadosMsg");
    QByteArray CabMsg;
    QByteArray DadosMsg;
    QByteArray EnvelopeSoap;
    QByteArray RetornoWS;
    QByteArray RetWS;
    QString Msg;
    QString URL;
    QString VersaoServico;
    QString ArqEnv, ArqResp; // file name parts of the saved request and answer; empty: not saved
    QString Servico;         // namespace of the service
    QString SoapAction;      // "*": none
    QString MimeType;        // empty: the transport's SOAP 1.2 type
    QString AuthorizationHeader;
    bool ValidateReturnCode = true;

protected:
    virtual QString NomeClasse() const { return QStringLiteral("TDFeWebService"); }
    virtual void FazerLog(const QString& msg, bool exibir);
    [[noreturn]] virtual void GerarException(const QString& msg, const std::exception* e = nullptr);
    virtual void InicializarServico();
    virtual void DefinirServicoEAction();
    virtual void DefinirURL();
    virtual void DefinirDadosMsg();
    virtual void DefinirEnvelopeSoap();
    virtual void SalvarEnvio();
    virtual void EnviarDados();
    virtual bool TratarResposta();
    virtual void SalvarResposta();
    virtual void FinalizarServico() {}
    virtual void VerificarSemResposta();
    virtual QString GetUrlWsdl() const;
    // Signs a request into DadosMsg.
    virtual void AssinarXML(const QByteArray& xml, const QString& docElement, const QString& infElement,
                            const QString& msgErro, const QString& signatureNode = {},
                            const QString& selectionNamespaces = {}, const QString& idSignature = {});
    virtual QString GerarMsgLog() { return {}; }
    virtual QString GerarMsgErro(const std::exception&) { return {}; }
    virtual QByteArray GerarCabecalhoSoap();
    virtual QByteArray GerarVersaoDadosSoap();
    virtual QByteArray GerarUFSoap();
    virtual QString GerarPrefixoArquivo();

    TKacDFe& FPDFeOwner;
    TConfiguracoes& FPConfiguracoes;
};

} // namespace Kestro::PDV::Fiscal
