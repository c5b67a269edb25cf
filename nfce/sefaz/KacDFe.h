#pragma once
// TKacDFe: base of the fiscal-document component. Owns the settings and the
// signing/transport facade, resolves each web service's address, namespace
// and SOAP action from the service table, finds schema files, saves XML
// files and reports failures. One component serves one thread at a time.
//
// Failures are EKacDFeException. Every failure is first handed to OnGerarLog
// as "ERRO: <text>"; the handler may record it but never suppresses it.
#include "nfce/document/ConversaoDFe.h"
#include "nfce/sefaz/Configuracoes.h"
#include "nfce/sefaz/TabelaServicos.h"
#include "nfce/sefaz/mail/KacMail.h"
#include "nfce/sefaz/ssl/DFeSSL.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace Kestro::PDV::Fiscal {

// Replaces the HTTPS transport (answer and codes out).
using TDFeTransmit = std::function<void(const QByteArray& dados, const QString& url, const QString& soapAction,
                                        const QString& mimeType, QByteArray& resposta, int& httpResultCode,
                                        int& internalErrorCode)>;
// A transport failure: set retentar to send again or tratado to go on without an answer.
using TDFeTransmitError = std::function<void(int httpError, int internalError, const QString& url,
                                             const QByteArray& dadosEnviados, const QString& soapAction,
                                             bool& retentar, bool& tratado)>;
using TDFeTransmitted = std::function<void(const QByteArray& xml, int httpResultCode)>;
using TDFeGerarLog = std::function<void(const QString& linha, bool& tratado)>;
using TDFeStatusChange = std::function<void()>;
// Shows the operator a log message of a web-service call as a blocking notice.
using TDFeVisualizar = std::function<void(const QString& mensagem)>;

class TKacDFe {
public:
    TKacDFe();
    virtual ~TKacDFe();
    TKacDFe(const TKacDFe&) = delete;
    TKacDFe& operator=(const TKacDFe&) = delete;

    TDFeSSL& SSL() { return *FSSL; }
    TConfiguracoes& Configuracoes() { return *FConfiguracoes; }

    TDFeTransmit OnTransmit;
    TDFeTransmitError OnTransmitError;
    TDFeTransmitted OnTransmitted;
    TDFeGerarLog OnGerarLog;
    TDFeStatusChange OnStatusChange;
    // Called, when WebServices.Visualizar is set, with each message a
    // web-service call shows that no OnGerarLog handler marked handled.
    // None (the default): nothing is shown.
    TDFeVisualizar OnVisualizar;
    void SetOnAntesDeAssinar(TDFeSSLAntesDeAssinar handler) { FSSL->AntesDeAssinar = std::move(handler); }

    // The linked mail component. The link does not keep it alive: once the
    // mail component is gone, MAIL() is empty.
    std::shared_ptr<TKacMail> MAIL() const { return FMAIL.lock(); }
    void SetMAIL(const std::shared_ptr<TKacMail>& mail) { FMAIL = mail; }
    // Sends one e-mail through MAIL: recipient, subject, body (and the same
    // text without markup as its text form), the stream (when given) as the
    // attachment nomeArq, then the files of anexos; copies, blind copies and
    // reply-to addresses. Throws EKacDFeException "Componente KacMail não
    // associado" without MAIL, and the mail component's EKacMail.
    virtual void EnviarEmail(const QString& sPara, const QString& sAssunto, const QString& sMensagem,
                             const QStringList& sCC = {}, const QStringList& anexos = {}, QIODevice* streamNFe = nullptr,
                             const QString& nomeArq = {}, const QStringList& sReplyTo = {},
                             const QStringList& sBCC = {});

    // "NFe"/"NFCe" and the layout namespace in the NF-e component; empty here.
    virtual QString GetNomeModeloDFe() const { return {}; }
    virtual QString GetNameSpaceURI() const { return {}; }
    // The schema of a service (empty: none).
    virtual QString NomeServicoToNomeSchema(const QString& nomeServico) const;

    // Loads the service table (from Params, read when empty).
    void LerParamsIni(bool apenasSeNaoCarregado = true);
    // The value of "<service>_<version>" in the section: the version asked,
    // else the highest one below it (versao is updated), else the bare key (versao 0).
    QString LerServicoChaveDeParams(const QString& secao, const QString& nomeServico, double& versao);
    // Address, namespace and SOAP action of a service for model, UF and
    // environment, following "Usar" redirects. versao in: requested; out: found.
    void LerServicoDeParams(const QString& modeloDFe, const QString& uf, NFe::TKacTipoAmbiente ambiente,
                            const QString& nomeServico, double& versao, QString& url, QString& servico,
                            QString& soapAction);
    double LerVersaoDeParams(const QString& modeloDFe, const QString& uf, NFe::TKacTipoAmbiente ambiente,
                             const QString& nomeServico, double versaoBase);
    QString LerURLDeParams(const QString& modeloDFe, const QString& uf, NFe::TKacTipoAmbiente ambiente,
                           const QString& nomeServico, double versaoBase);

    // The schema file name<_vN.NN>.xsd in PathSchemas: the version asked or
    // the highest below it; false when none.
    bool AchaArquivoSchema(const QString& nomeSchema, double& versao, QString& arquivo);
    static QString VersaoSchemaToStr(double versao);
    static double StrToVersaoSchema(const QString& texto);
    QString ObterVersaoArqSchema(const QString& arquivo) const;

    // Saves an XML file (written whole, then moved over its target) in the
    // folder of nomeArquivo, else aPath, else PathSalvar; true when written.
    bool Gravar(const QString& nomeArquivo, const QByteArray& conteudoXML, const QString& aPath = {},
                bool conteudoEhUTF8 = true);

    void FazerLog(const QString& msg, bool& tratado);
    // Logs "ERRO: <text>" and throws EKacDFeException with the text.
    [[noreturn]] void GerarException(const QString& msg, const std::exception* e = nullptr);

protected:
    // For the NF-e component: settings of its own form.
    struct TComConfiguracoes {};
    TKacDFe(TComConfiguracoes, std::unique_ptr<TConfiguracoes> (*criar)(TKacDFe*));

private:
    void Iniciar();

    std::unique_ptr<TDFeSSL> FSSL;
    std::unique_ptr<TConfiguracoes> FConfiguracoes;
    std::weak_ptr<TKacMail> FMAIL;
    TTabelaServicos FTabela;
    bool FTabelaCarregada = false;
    QStringList FListaSchemas;
    QString FPastaSchemas;
};

// XML text as UTF-8 with its UTF-8 declaration (as saved and sent): a text
// declared UTF-8 stays; another loses its declaration and gets
// <?xml version="1.0" encoding="UTF-8"?> in front (converted from Latin-1 first
// unless conteudoEhUTF8).
QByteArray XmlComDeclaracaoUtf8(const QByteArray& xml, bool conteudoEhUTF8 = true);

} // namespace Kestro::PDV::Fiscal
