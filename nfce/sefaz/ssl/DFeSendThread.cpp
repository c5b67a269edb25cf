/*
 * Runs one HTTP send on its own thread, so the creator can wait with a limit, cut the exchange or
 * give it up. The constructor starts Execute, which sends under the facade's mutex and then
 * publishes the outcome under FEstado, where the getters read it. Abort and Execute settle
 * ownership under that same mutex: if Abort comes first, Execute deletes the object, otherwise
 * Abort does. Sends given up are counted in the shared TEnviosAbandonados, whose AguardarTodos
 * blocks until the count is back to zero.
 */
#include "nfce/sefaz/ssl/DFeSendThread.h"

#include "nfce/document/DFeException.h"
#include "nfce/sefaz/ssl/DFeSSL.h"

#include <algorithm>

namespace Kestro::PDV::Fiscal {

// ------------------------------------------------------------ TEnviosAbandonados

void TEnviosAbandonados::Entrou() {
    std::lock_guard trava(FMutex);
    ++FQuantidade;
}

void TEnviosAbandonados::Saiu() {
    std::lock_guard trava(FMutex);
    --FQuantidade;
    FSinal.notify_all();
}

void TEnviosAbandonados::AguardarTodos() {
    std::unique_lock trava(FMutex);
    FSinal.wait(trava, [this] { return FQuantidade == 0; });
}

int TEnviosAbandonados::Quantidade() const {
    std::lock_guard trava(FMutex);
    return FQuantidade;
}

// ------------------------------------------------------------ TDFeSendThread

namespace {

// Called from the first written initialiser, so a null facade throws before the initialisers that
// follow dereference it.
TDFeSSL& Validado(TDFeSSL* dfeSSL, const QByteArray& conteudo, const QString& url) {
    if (!dfeSSL || conteudo.isEmpty() || url.trimmed().isEmpty())
        throw EKacDFeException(QStringLiteral("TDFeSendThread, parâmetros inválidos"));
    return *dfeSSL;
}

} // namespace

TDFeSendThread::TDFeSendThread(TDFeSSL* dfeSSL, const TDFeSSLHttpClass& modelo, const QByteArray& conteudoXML,
                               const QString& url, const QString& soapAction, const QString& mimeType,
                               const QString& authorizationHeader, bool validarRetorno)
    : FHttpSendCriticalSection(Validado(dfeSSL, conteudoXML, url).FHttpSendCriticalSection),
      FAbandonados(dfeSSL->FEnviosAbandonados), FConteudoXML(conteudoXML), FURL(url), FSoapAction(soapAction),
      FMimeType(mimeType), FAuthorizationHeader(authorizationHeader), FValidarRetorno(validarRetorno) {
    FSSLHttp = modelo.NovaInstancia();
    FSSLHttp->CapturarConfiguracao();
    // Started last, when every member Execute reads is already set.
    FThread = std::thread([this] { Execute(); });
}

TDFeSendThread::~TDFeSendThread() {
    // A finished thread is still joinable until joined. A detached one is not, so Execute can
    // delete its own object without joining itself.
    if (FThread.joinable()) FThread.join();
}

void TDFeSendThread::Execute() {
    QByteArray resposta;
    QString erro;
    bool tempoEsgotado = false;
    try {
        std::lock_guard trava(FHttpSendCriticalSection);
        resposta = FSSLHttp->Enviar(FConteudoXML, FURL, FSoapAction, FMimeType, FAuthorizationHeader, FValidarRetorno);
    } catch (const EKacDFeExceptionTimeOut& e) {
        erro = e.Mensagem();
        tempoEsgotado = true;
    } catch (const std::exception& e) {
        erro = MensagemExcecao(e);
    }
    bool abandonada = false;
    {
        std::lock_guard estado(FEstado);
        FResponse = resposta;
        FExceptMessage = erro;
        FTempoEsgotado = tempoEsgotado;
        FHttpResultCode = FSSLHttp->HTTPResultCode();
        FInternalErrorCode = FSSLHttp->InternalErrorCode();
        FHttpDone = true;
        abandonada = FAbandonada;
        FSinal.notify_all();
    }
    if (abandonada) {
        // Nobody waits for this object any more: it goes, then the facade is told.
        const std::shared_ptr<TEnviosAbandonados> abandonados = FAbandonados;
        // Outside the lock, because the mutex dies with the object. Saiu comes last, from a
        // pointer held on the stack, so AguardarTodos returns only after this object and its HTTP
        // client are gone.
        delete this;
        abandonados->Saiu();
    }
}

QByteArray TDFeSendThread::Response() const {
    std::lock_guard estado(FEstado);
    return FResponse;
}

QString TDFeSendThread::ExceptMessage() const {
    std::lock_guard estado(FEstado);
    return FExceptMessage;
}

bool TDFeSendThread::TempoEsgotado() const {
    std::lock_guard estado(FEstado);
    return FTempoEsgotado;
}

bool TDFeSendThread::Done() const {
    std::lock_guard estado(FEstado);
    return FHttpDone;
}

int TDFeSendThread::HTTPResultCode() const {
    std::lock_guard estado(FEstado);
    return FHttpResultCode;
}

int TDFeSendThread::InternalErrorCode() const {
    std::lock_guard estado(FEstado);
    return FInternalErrorCode;
}

bool TDFeSendThread::AguardarAte(std::chrono::steady_clock::time_point limite) const {
    using namespace std::chrono_literals;
    std::unique_lock estado(FEstado);
    while (!FHttpDone) {
        const auto agora = std::chrono::steady_clock::now();
        if (agora >= limite) break;
        // Sleeps in slices of at most 50 ms: with 120 ms left it waits up to 50, 50 and 20.
        FSinal.wait_for(estado, std::min<std::chrono::steady_clock::duration>(limite - agora, 50ms));
    }
    return FHttpDone;
}

void TDFeSendThread::Cortar() {
    std::lock_guard estado(FEstado);
    if (!FHttpDone) FSSLHttp->Encerrar();
}

void TDFeSendThread::Abort() {
    {
        std::lock_guard estado(FEstado);
        if (!FHttpDone) {
            // Under the lock: the thread cannot free itself before it is cut.
            FAbandonada = true;
            // Counted before Execute can see FAbandonada, so Saiu cannot run ahead of Entrou.
            FAbandonados->Entrou();
            FThread.detach();
            FSSLHttp->Encerrar();
            return;
        }
    }
    // The result was already published, so the join in the destructor waits just for the tail of
    // Execute. The inner block has released FEstado, which is destroyed here.
    delete this;
}

} // namespace Kestro::PDV::Fiscal
