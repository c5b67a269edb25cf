#pragma once
// The NF-e web services of layout 4.00 (SOAP 1.2, no header): service status
// (TNFeStatusServico), authorisation of a batch (TNFeRecepcao), receipt
// polling (TNFeRetRecepcao) and one receipt query (TNFeRecibo), protocol
// query (TNFeConsulta), and the registry that owns one of each (TWebServices).
//
// Every Executar runs on the caller's thread and blocks it for the whole
// exchange (the polling waits included). A status the authority answered
// but that is not the wanted one makes Executar return false; the answer
// stays readable (cStat, xMotivo, RetWS, RetornoWS). Throws EKacDFeException
// for transport and service-table failures — EKacDFeExceptionSemResposta
// when the request went out and no answer came (the outcome is unknown:
// query the key) — and EKacNFeException for the component's own refusals.
// A service object holds one call's state; one call at a time.
#include "nfce/document/ConversaoNFe.h"
#include "nfce/document/model/ProcDFe.h"
#include "nfce/sefaz/DFeWebService.h"
#include "nfce/sefaz/nfe/EnvEventoNFe.h"
#include "nfce/sefaz/nfe/MensagensNFe.h"
#include "nfce/sefaz/nfe/RetEnvEvento.h"
#include "nfce/sefaz/nfe/RetConsSitNFe.h"

#include <QDateTime>
#include <memory>

namespace Kestro::PDV::Fiscal {

class TKacNFe;
class TNotasFiscais;
class NotaFiscal;

class TNFeWebService : public TDFeWebService {
public:
    explicit TNFeWebService(TKacNFe& dono);

    NFe::TStatusKacNFe Status() const { return FPStatus; }
    NFe::TLayOut Layout() const { return FPLayout; }
    // Clears request and answers; the client certificate goes with the request.
    virtual void Clear();

protected:
    void InicializarServico() override;
    void DefinirURL() override;
    void FinalizarServico() override;
    QByteArray GerarVersaoDadosSoap() override;
    // Servico and SoapAction from the table, else the layout defaults.
    void DefinirServicoPadrao(const QString& nomeServico, const QString& operacao);
    // The first non-empty content, trimmed, of the elements named (by
    // local name, any case, prefixes allowed) in RetornoWS; then the
    // empty-answer check.
    void ExtrairRetorno(std::initializer_list<const char*> elementos);
    NFe::TModeloDF ModeloDFDaChave(const QString& chave) const;
    TKacNFe& NFeDono() const { return FPNFe; }
    TConfiguracoesNFe& ConfigNFe() const;
    // Saves an authorised document where it was loaded from (when that file
    // exists) and under its default name, by the saving settings.
    void SalvarAutorizada(NotaFiscal& nota);

    TKacNFe& FPNFe;
    NFe::TStatusKacNFe FPStatus = NFe::stIdle;
    NFe::TLayOut FPLayout = NFe::LayNfeStatusServico;

private:
    TSSLType FOldSSLType = TSSLType::LT_TLSv1_2;
    QString FOldHeaderElement;
};

class TNFeStatusServico : public TNFeWebService {
public:
    explicit TNFeStatusServico(TKacNFe& dono);
    void Clear() override;

    QString versao;
    NFe::TKacTipoAmbiente tpAmb = NFe::taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QDateTime dhRecbto; // as received: no clock correction
    int TMed = 0;
    QDateTime dhRetorno;
    QString xObs;

protected:
    QString NomeClasse() const override { return QStringLiteral("TNFeStatusServico"); }
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() override;
    QString GerarMsgErro(const std::exception&) override;
};

class TNFeRecepcao : public TNFeWebService {
public:
    TNFeRecepcao(TKacNFe& dono, TNotasFiscais& notas);
    ~TNFeRecepcao() override;
    void Clear() override;

    QString Lote() const { return FLote.trimmed(); }
    void SetLote(const QString& lote) { FLote = lote; }
    QString Recibo() const { return FRecibo.trimmed(); }
    bool Sincrono = false;
    bool Zipado = false; // never set: the batch travels as plain XML

    QString versao;
    NFe::TKacTipoAmbiente TpAmb = NFe::taHomologacao;
    QString verAplic;
    int cStat = 0; // the protocol's, else the batch's; 0 when no answer was read
    int cUF = 0;
    QString xMotivo;
    QDateTime dhRecbto;
    int TMed = 0;
    QString Protocolo;
    QString ChaveNFe;
    // The synchronous answer as read.
    const NFe::TRetConsSitNFe& NFeRetornoSincrono() const { return *FNFeRetornoSincrono; }

protected:
    QString NomeClasse() const override { return QStringLiteral("TNFeRecepcao"); }
    void InicializarServico() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() override;
    QString GerarMsgErro(const std::exception&) override;
    QString GerarPrefixoArquivo() override;

private:
    TNotasFiscais& FNotasFiscais;
    QString FLote, FRecibo;
    NFe::TVersaoDF FVersaoDF = NFe::ve400;
    std::unique_ptr<NFe::TRetConsSitNFe> FNFeRetornoSincrono;
};

// Base of the two receipt services.
class TNFeReciboBase : public TNFeWebService {
public:
    TNFeReciboBase(TKacNFe& dono, TNotasFiscais& notas);
    QString Recibo() const { return FRecibo.trimmed(); }
    void SetRecibo(const QString& recibo) { FRecibo = recibo; }

    QString versao;
    NFe::TKacTipoAmbiente TpAmb = NFe::taHomologacao;
    QString verAplic;
    int cStat = 0;
    int cUF = 0;
    QString xMotivo;
    int cMsg = 0;
    QString xMsg;
    const NFe::TRetConsReciDFe& NFeRetorno() const { return *FNFeRetorno; }

protected:
    void LimparRetorno();
    void InicializarServico() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    // Reads the answer and copies the batch fields.
    void LerRetorno();

    TNotasFiscais& FNotasFiscais;
    QString FRecibo;
    NFe::TVersaoDF FVersaoDF = NFe::ve400;
    std::unique_ptr<NFe::TRetConsReciDFe> FNFeRetorno;
};

class TNFeRetRecepcao : public TNFeReciboBase {
public:
    TNFeRetRecepcao(TKacNFe& dono, TNotasFiscais& notas);
    void Clear() override;
    // The polling: AguardarConsultaRet once, then at most Tentativas + 1
    // calls while the batch is in processing (105), IntervaloTentativas
    // (at least 1000 ms) apart. True when the batch was processed and at
    // least one document confirmed.
    bool Executar();

    QString Protocolo;
    QString ChaveNFe;

protected:
    QString NomeClasse() const override { return QStringLiteral("TNFeRetRecepcao"); }
    bool TratarResposta() override;
    void FinalizarServico() override;
    QString GerarMsgLog() override;
    QString GerarMsgErro(const std::exception&) override;
    QString GerarPrefixoArquivo() override { return Recibo(); }

private:
    bool TratarProtocolosDoLote();
};

class TNFeRecibo : public TNFeReciboBase {
public:
    TNFeRecibo(TKacNFe& dono, TNotasFiscais& notas);
    void Clear() override;

protected:
    QString NomeClasse() const override { return QStringLiteral("TNFeRecibo"); }
    bool TratarResposta() override;
    QString GerarMsgLog() override;
    QString GerarMsgErro(const std::exception&) override;
};

class TNFeConsulta : public TNFeWebService {
public:
    TNFeConsulta(TKacNFe& dono, TNotasFiscais& notas);
    ~TNFeConsulta() override;
    void Clear() override;

    const QString& NFeChave() const { return FNFeChave; }
    // Stores the key without its prefix; EKacNFeException "Chave "<v>" inválida." for an invalid one.
    void SetNFeChave(const QString& chave);
    bool ExtrairEventos = false;

    QString Protocolo;
    QDateTime DhRecbto;
    QString XMotivo;
    QString versao;
    NFe::TKacTipoAmbiente TpAmb = NFe::taHomologacao;
    QString verAplic;
    int cStat = 0;
    int cUF = 0;
    QString RetNFeDFe;
    NFe::TProcDFe& protNFe() { return *FprotNFe; }
    const NFe::TRetCancNFe& retCancNFe() const { return FretCancNFe; }
    const NFe::TRetEventoNFeCollection& procEventoNFe() const { return FprocEventoNFe; }

protected:
    QString NomeClasse() const override { return QStringLiteral("TNFeConsulta"); }
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() override;
    QString GerarMsgErro(const std::exception&) override;
    QString GerarPrefixoArquivo() override { return FNFeChave.trimmed(); }

private:
    void SalvarEventos(QString eventos, const QString& versaoEventos);

    TNotasFiscais& FNotasFiscais;
    QString FNFeChave;
    std::unique_ptr<NFe::TProcDFe> FprotNFe;
    NFe::TRetCancNFe FretCancNFe;
    NFe::TRetEventoNFeCollection FprocEventoNFe;
};

// Voiding of a range of numbers (inutNFe signed on infInut). True only for
// 102; 102 and 563 (voided before) build XML_ProcInutNFe and NomeArquivo,
// and save the record with Arquivos.Salvar.
class TNFeInutilizacao : public TNFeWebService {
public:
    explicit TNFeInutilizacao(TKacNFe& dono);
    void Clear() override;

    QString ID; // "ID" + 41 digits, from the request built (or set by a sender)
    QString Protocolo;
    int Modelo = 0, Serie = 0, Ano = 0, NumeroInicial = 0, NumeroFinal = 0;
    QString CNPJ;
    const QString& Justificativa() const { return FJustificativa; }
    // Trimmed; EKacDFeException "Informar uma Justificativa…" when empty and
    // "… deve ter no minimo 15 caracteres" when shorter.
    void SetJustificativa(const QString& justificativa);

    QString versao;
    NFe::TKacTipoAmbiente TpAmb = NFe::taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QDateTime dhRecbto;
    QString NomeArquivo;
    QString XML_ProcInutNFe;

protected:
    QString NomeClasse() const override { return QStringLiteral("TNFeInutilizacao"); }
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() override;
    QString GerarMsgErro(const std::exception&) override;
    QString GerarPrefixoArquivo() override;

private:
    QString GerarPathInutilizacao();
    QString FJustificativa;
};

// Sending of the event batch of the component (EventoNFe): service by the
// first event's type and key, request written, signed per evento on
// infEvento and validated (envEvento and each detail's own schema) before
// anything goes out. True when the batch was processed (128); every event
// then holds its return, and a registered one (135, 136, 155) its
// procEventoNFe (RetInfEvento.XML, saved with Arquivos.SalvarEvento as
// "<Id digits>-procEventoNFe.xml").
class TNFeEnvEvento : public TNFeWebService {
public:
    TNFeEnvEvento(TKacNFe& dono, NFe::TEventoNFe& evento);
    ~TNFeEnvEvento() override;
    void Clear() override;

    qint64 idLote = 0;
    int cStat = 0;
    QString xMotivo;
    NFe::TKacTipoAmbiente TpAmb = NFe::taHomologacao;
    NFe::TRetEventoNFe& EventoRetorno() { return *FEventoRetorno; }

protected:
    QString NomeClasse() const override { return QStringLiteral("TNFeEnvEvento"); }
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() override;
    QString GerarMsgErro(const std::exception&) override;
    QString GerarPrefixoArquivo() override { return QString::number(idLote); }

private:
    QString GerarPathEvento(const QString& cnpj, const QString& ie);

    NFe::TEventoNFe& FEvento;
    QString FCNPJ, FIE;
    std::unique_ptr<NFe::TRetEventoNFe> FEventoRetorno;
};

// One object of each service, living with the component.
class TWebServices {
public:
    explicit TWebServices(TKacNFe& dono);
    ~TWebServices();

    TNFeStatusServico& StatusServico() { return *FStatusServico; }
    TNFeRecepcao& Enviar() { return *FEnviar; }
    TNFeRetRecepcao& Retorno() { return *FRetorno; }
    TNFeRecibo& Recibo() { return *FRecibo; }
    TNFeConsulta& Consulta() { return *FConsulta; }
    TNFeInutilizacao& Inutilizacao() { return *FInutilizacao; }
    TNFeEnvEvento& EnvEvento() { return *FEnvEvento; }

    // Sends the collection as one batch and, for an asynchronous batch
    // answered 103, polls its receipt. True only for a granted
    // authorisation; any other answer throws EKacDFeException with the
    // reason (the services keep what they read).
    bool Envia(const QString& lote, bool sincrono = true, bool zipado = false);
    bool Envia(qint64 lote, bool sincrono = true, bool zipado = false) {
        return Envia(QString::number(lote), sincrono, zipado);
    }

    // Voids the range: CNPJ reduced to letters and digits and checked
    // (EKacNFeException "CNPJ: <v>, inválido."), the justification checked,
    // then the service. True for 102; any other answer throws with its reason
    // (Inutilizacao keeps cStat, xMotivo and the record of a 563).
    bool Inutiliza(const QString& cnpj, const QString& justificativa, int ano, int modelo, int serie,
                   int numeroInicial, int numeroFinal);

private:
    TKacNFe& FDono;
    std::unique_ptr<TNFeStatusServico> FStatusServico;
    std::unique_ptr<TNFeRecepcao> FEnviar;
    std::unique_ptr<TNFeRetRecepcao> FRetorno;
    std::unique_ptr<TNFeRecibo> FRecibo;
    std::unique_ptr<TNFeConsulta> FConsulta;
    std::unique_ptr<TNFeInutilizacao> FInutilizacao;
    std::unique_ptr<TNFeEnvEvento> FEnvEvento;
};

} // namespace Kestro::PDV::Fiscal
