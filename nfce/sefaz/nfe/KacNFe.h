#pragma once
// TKacNFe: the NF-e/NFC-e component through which the program reaches the
// tax authority. On top of TKacDFe it holds the NF-e settings, the document
// collection (NotasFiscais), the web-service registry (WebServices), the
// DANFE report port, a status announced on every change, and the NF-e
// knowledge the services need: schema names, service addresses, the NFC-e
// QR code and consultation address, the contingency key and the status
// classes.
//
// Threads: one component serves one thread at a time (the checkout's from
// the main thread, the fiscal queue's from its scheduler). Every web-service
// operation blocks its caller for the whole exchange, polling waits
// included. Failures are EKacDFeException (EKacNFeException for the
// component's own); a send whose outcome is unknown (the request went out,
// no answer came) is EKacDFeExceptionSemResposta: resolve it by a query.
#include "nfce/document/ConversaoNFe.h"
#include "nfce/document/Decimal.h"
#include "nfce/sefaz/KacDFe.h"
#include "nfce/sefaz/nfe/DANFeReport.h"

#include <QDateTime>
#include <functional>
#include <memory>

namespace Kestro::PDV::Fiscal {

namespace NFe {
struct TNFe;
class TEventoNFe;
class TinutDFe;
} // namespace NFe
class TNotasFiscais;
class TWebServices;

// The correction letters to send (EnviarCartaCorrecao copies them into EventoNFe).
class TCartaCorrecao {
public:
    TCartaCorrecao();
    ~TCartaCorrecao();
    NFe::TEventoNFe& CCe() { return *FCCe; }

private:
    std::unique_ptr<NFe::TEventoNFe> FCCe;
};

class TKacNFe : public TKacDFe {
public:
    TKacNFe();
    ~TKacNFe() override;

    TConfiguracoesNFe& Configuracoes() { return static_cast<TConfiguracoesNFe&>(TKacDFe::Configuracoes()); }
    TNotasFiscais& NotasFiscais() { return *FNotasFiscais; }
    TWebServices& WebServices() { return *FWebServices; }
    // The event batch sent by EnviarEvento, the voiding request, the correction letters.
    NFe::TEventoNFe& EventoNFe() { return *FEventoNFe; }
    NFe::TinutDFe& InutNFe() { return *FInutNFe; }
    TCartaCorrecao& CartaCorrecao() { return *FCartaCorrecao; }

    // The linked report (none: printing raises "Componente DA… não associado.").
    // Setting tells the new report this component and clears the old one's link.
    const std::shared_ptr<IDANFeReport>& DANFE() const { return FDANFE; }
    void SetDANFE(std::shared_ptr<IDANFeReport> danfe);

    NFe::TStatusKacNFe Status() const { return FStatus; }
    // Stores the status and calls OnStatusChange when it changed.
    void SetStatus(NFe::TStatusKacNFe status);

    // The waits of the receipt polling (ms). Default: sleeps the calling
    // thread; tests put a recorder here.
    std::function<void(unsigned ms)> Esperar;

    QString GetNomeModeloDFe() const override;
    QString GetNameSpaceURI() const override;
    QString NomeServicoToNomeSchema(const QString& nomeServico) const override;

    static bool EhAutorizacao(NFe::TVersaoDF versao, NFe::TModeloDF modelo, int cUF);
    static bool CstatConfirmada(int cStat);
    static bool CstatProcessado(int cStat);
    static bool CstatCancelada(int cStat);
    static NFe::TSchemaNFe IdentificaSchema(const QString& xml);

    // The schema file of the layout's service found for the version in the
    // schema folder (highest not above); empty when none.
    QString GerarNomeArqSchema(NFe::TLayOut layOut, double versaoServico);
    // Schema folder + "e<code>[NFe|NFCe]_v<version>.xsd" (not looked for, except that a file of
    // that name with stray blanks stands in for it); empty for version 0.
    QString GerarNomeArqSchemaEvento(NFe::TSchemaNFe schema, double versaoServico);

    // Address, namespace and action of the layout's service for the
    // configured UF (SVC-AN/SVC-RS in those emission forms), environment
    // and layout version. Throws the service table's errors.
    void LerServicoDeParams(NFe::TLayOut layOut, double& versao, QString& url, QString& servico, QString& soapAction);
    using TKacDFe::LerServicoDeParams;
    QString LerVersaoDeParams(NFe::TLayOut layOut);

    // QR-code version actually used: the given one (at least 1.00) for
    // layout 4.00, none before.
    static NFe::TVersaoQrCode AjustarVersaoQRCode(NFe::TVersaoQrCode versao, NFe::TVersaoDF versaoXML);
    // The QR-code address of a signed document (version by setting; version 3
    // for model 55). Versions 1 and 2 throw EKacNFeException "CSC nao
    // configurado para o QR Code da NFC-e" without a CSC; version 3 signs
    // with the certificate. Throws the service table's errors.
    QString GetURLQRCode(const NFe::TNFe& nfe);
    // The same from given values (base address of model NFCe).
    QString GetURLQRCode(int cUF, NFe::TKacTipoAmbiente tpAmb, const QString& chave, const QString& destinatario,
                         const QDateTime& dhEmi, const NFe::TDecimal& vNF, const NFe::TDecimal& vICMS,
                         const QString& digestValue, double versao);
    QString GetURLConsultaNFCe(int cUF, NFe::TKacTipoAmbiente tpAmb, double versao);
    // The QR address of an NFC-e of that state and environment for QR version
    // 2 or 3, looked up as GetURLQRCode does; empty when the table has none.
    QString EnderecoQRCodeNFCe(int cUF, NFe::TKacTipoAmbiente tpAmb, int versaoQRCode);
    // The 36-digit key of a contingency document.
    static QString GerarChaveContingencia(const NFe::TNFe& nfe);

    // Signs, validates and sends the collection as one batch (NotasFiscais
    // then holds the authorised form). True only for a granted
    // authorisation; a read answer that is no authorisation throws with its
    // reason (WebServices().Enviar keeps cStat, xMotivo and RetWS).
    bool Enviar(const QString& lote, bool imprimir = false, bool sincrono = true, bool zipado = false);
    // Queries a key (the collection is emptied first), or every loaded
    // document when the key is empty. True when every query answered an
    // authorised or cancelled document; false otherwise (read the answers
    // in WebServices().Consulta). Throws for transport failures and for
    // "ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!".
    bool Consultar(const QString& chave = {}, bool extrairEventos = false);

    // Cancels every loaded document: its key is queried first (a failed
    // query throws with its reason and no event goes out), then one
    // cancellation event (the queried protocol, the justification, now in the
    // state's clock) is sent. True only when every cancellation was
    // registered (135 or 155); false when the authority refused an event (its
    // status and reason in EventoNFe().Evento[0].RetInfEvento). A batch the
    // authority did not process throws with its reason; a send whose outcome
    // is unknown throws EKacDFeExceptionSemResposta.
    bool Cancelamento(const QString& justificativa, qint64 lote = 0);
    // Completes and sends EventoNFe as one batch (at most 20 events): sequence
    // 0 becomes 1, the environment of the settings, the CNPJ, key and
    // protocol from the loaded document of the event's key (throws "Não existe
    // NFe com a chave [<key>] carregada" when none). True when the batch was
    // processed (128): each event's own outcome is in its RetInfEvento. Any
    // other answer throws with the reason.
    bool EnviarEvento(qint64 idLote);
    // EventoNFe rebuilt from CartaCorrecao().CCe() as correction letters, then EnviarEvento.
    bool EnviarCartaCorrecao(qint64 idLote);
    // Voids a range of the configured model. True when voided (102); any
    // other answer throws with its reason (WebServices().Inutilizacao() keeps it).
    bool Inutilizar(const QString& cnpj, const QString& justificativa, int ano, int serie, int numeroInicial,
                    int numeroFinal);
    // Through the DANFE; EKacDFeException "Componente DANFE não associado." without one.
    void ImprimirEvento();
    void ImprimirEventoPDF();
    void ImprimirInutilizacao();
    void ImprimirInutilizacaoPDF();
    // The event request's XML (written first when there is none) into the emptied stream.
    bool GravarStream(QIODevice& destino);
    // The event's XML (as "<Id digits>-procEventoNFe.xml") and its PDF, when a DANFE is linked.
    void EnviarEmailEvento(const QString& sPara, const QString& sAssunto, const QString& sMensagem,
                           const QStringList& sCC = {}, const QStringList& anexos = {},
                           const QStringList& sReplyTo = {});

private:
    QString UrlServicoNFCe(const QString& modelo, int cUF, NFe::TKacTipoAmbiente tpAmb, const QString& chave, double versao);
    QString QRCodeVersao1(const QString& base, const QString& chave, NFe::TKacTipoAmbiente tpAmb, const QString& dest,
                          const QDateTime& dhEmi, const NFe::TDecimal& vNF, const NFe::TDecimal& vICMS,
                          const QString& digestHex, int cUF);
    QString QRCodeVersao2(const QString& base, const QString& chave, char digito, NFe::TKacTipoAmbiente tpAmb,
                          const QDateTime& dhEmi, const NFe::TDecimal& vNF, const QString& digestHex);
    QString CSCExigido() const;
    QString DiaEscrito(const QDateTime& dhEmi, int cUF);

    std::unique_ptr<TNotasFiscais> FNotasFiscais;
    std::unique_ptr<TCartaCorrecao> FCartaCorrecao;
    std::unique_ptr<NFe::TEventoNFe> FEventoNFe;
    std::unique_ptr<NFe::TinutDFe> FInutNFe;
    std::unique_ptr<TWebServices> FWebServices;
    std::shared_ptr<IDANFeReport> FDANFE;
    NFe::TStatusKacNFe FStatus = NFe::stIdle;
};

} // namespace Kestro::PDV::Fiscal
