#pragma once
// TDFeSendThread: one SOAP send run on a thread of its own so that the
// facade can stop waiting after its time-out (TDFeSSL::TimeOutPorThread).
// The thread sends through an HTTP back end of its own (same class, settings
// and certificate as the facade's, taken when it is created) under the
// facade's send lock. A thread given up with Abort has its exchange cut and
// frees itself when it ends; the facade waits for such threads before it
// goes away, so nothing outlives what it uses.
#include "nfce/sefaz/ssl/DFeSSLClasses.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace Kestro::PDV::Fiscal {

class TDFeSSL;

// The facade's count of abandoned send threads still running. Any thread.
class TEnviosAbandonados {
public:
    void Entrou();
    void Saiu();
    // Blocks until none is left.
    void AguardarTodos();
    int Quantidade() const;

private:
    mutable std::mutex FMutex;
    std::condition_variable FSinal;
    int FQuantidade = 0;
};

class TDFeSendThread {
public:
    // Throws EKacDFeException "TDFeSendThread, parâmetros inválidos" without
    // a facade, a document or an address. Takes the facade's settings and
    // certificate (loading it when needed) and starts at once.
    TDFeSendThread(TDFeSSL* dfeSSL, const TDFeSSLHttpClass& modelo, const QByteArray& conteudoXML, const QString& url,
                   const QString& soapAction, const QString& mimeType, const QString& authorizationHeader = {},
                   bool validarRetorno = true);
    // Waits for the send to end. Only for a thread not abandoned.
    ~TDFeSendThread();
    TDFeSendThread(const TDFeSendThread&) = delete;
    TDFeSendThread& operator=(const TDFeSendThread&) = delete;

    // Read by the creating thread.
    QByteArray Response() const;
    QString ExceptMessage() const;
    // The send failed by its time-out (an unknown outcome).
    bool TempoEsgotado() const;
    bool Done() const;
    int HTTPResultCode() const;
    int InternalErrorCode() const;
    // Waits until Done or the instant; answers Done.
    bool AguardarAte(std::chrono::steady_clock::time_point limite) const;

    // Cuts the running exchange; the thread ends with its error. Any thread.
    void Cortar();
    // Gives the thread up: its exchange is cut and it frees itself when it
    // ends (at once when it already has). The pointer must not be used after.
    void Abort();

private:
    void Execute();

    std::unique_ptr<TDFeSSLHttpClass> FSSLHttp;
    std::mutex& FHttpSendCriticalSection;
    std::shared_ptr<TEnviosAbandonados> FAbandonados;
    QByteArray FConteudoXML;
    QString FURL, FSoapAction, FMimeType, FAuthorizationHeader;
    bool FValidarRetorno;

    mutable std::mutex FEstado;
    mutable std::condition_variable FSinal;
    QByteArray FResponse;
    QString FExceptMessage;
    bool FTempoEsgotado = false;
    bool FHttpDone = false;
    bool FAbandonada = false;
    int FHttpResultCode = 0, FInternalErrorCode = 0;
    std::thread FThread;
};

} // namespace Kestro::PDV::Fiscal
