#pragma once
// The host of the terminal's local REST service (cpp-httplib): it starts and
// stops the HTTP server and owns the routes, the answer forms and the hand-off
// of work to the main thread.
//
// What the host does for every request:
//  - bodies above 5242880 bytes are refused (413);
//  - every connection is served on a thread of its own, up to
//    LimiteConexoesIntegracao at once; at that bound a new connection takes
//    the place of an idle one or of one still sending its header; a
//    request's header must arrive whole within PrazoCabecalhoIntegracao and
//    the request (headers and body) within PrazoRequisicaoIntegracao, an idle
//    kept-alive connection is closed after EsperaKeepAliveIntegracao, and
//    answers leave without waiting for the peer's delayed acknowledgement
//    (see ConexoesHTTP.h): slow or idle clients never hold the service;
//  - every route but GET "/api/server/status" (and the CORS preflight, the
//    published description and the static files) requires the header
//    "Authorization: Bearer <token>", the token being the setting
//    TokenIntegracaoWS of section INTEGRACAO, kept with the other secrets; a
//    missing or wrong one answers 401 {"message":"Token de integracao ausente
//    ou invalido"} and changes nothing. It is compared in constant time and
//    never logged;
//  - CORS for any origin (methods and headers as the integrators expect,
//    preflight cached 60 s, credentials allowed);
//  - answers over 1024 bytes are compressed (gzip) for clients that accept it;
//  - a path no route declares answers 404 "Not Found";
//  - every request is logged (method, path, status) but the answered server
//    probe GET "/api/server/status"; busy refusals (503) leave one line a
//    minute, which counts the ones since the line before.
// Routes: GET "/api/server/status"; GET "/api/swagger.json" (Swagger 2.0,
// "Integração PDV" v1); the nine master-data uploads (POST "/api/cliente",
// "/contador", "/empresa", "/finalizadora", "/unidade", "/usuario",
// "/produto", "/dav", "/prevenda"); the sale, day and status routes of
// TRotasVendaHTTP; static files under "/static" and "/doc" from "www" beside
// the executable (a path climbing out of it is refused).
//
// Configurar, Iniciar and Parar: main thread. The routes run on the
// connection threads; what must run on the main thread goes through Passagem().
#include <QString>
#include <functional>
#include <memory>

#include "foundation/core/Excecao.h"
#include "webservice/GravacaoCadastros.h"
#include "webservice/PassagemThreadPrincipal.h"
#include "webservice/RotasVenda.h"

namespace Kestro::PDV::Configuracao {
class TConfigFile;
}

namespace Kestro::PDV::IntegracaoWS {

// The server could not listen (port in use, address not of this machine);
// the log names the address and the port.
KESTRO_DECLARAR_EXCECAO(EServidorIntegracao, Exception);

inline constexpr int LimiteConexoesIntegracao = 512;
inline constexpr int PrazoCabecalhoIntegracao = 2;  // seconds
inline constexpr int PrazoRequisicaoIntegracao = 5; // seconds
inline constexpr int EsperaKeepAliveIntegracao = 1; // seconds
// Connection threads that may wait for the main thread at once: the hand-offs
// queued on the main thread stay few, so the checkout keeps answering its
// operator. Up to FilaVagaThreadPrincipal further requests wait for a place,
// blocked, at most EsperaVagaThreadPrincipal each; one that gets none (or
// finds that line full) is answered with the busy refusal
// (TRespostaHTTP::Ocupado: 503, "Retry-After: SegundosNovaTentativa",
// "Connection: close"), changing nothing and leaving one log line a minute.
inline constexpr int LimiteEsperaThreadPrincipal = 8;
inline constexpr int FilaVagaThreadPrincipal = 64;
inline constexpr int EsperaVagaThreadPrincipal = 2; // seconds
inline constexpr size_t LimiteCorpoIntegracao = 5242880;
inline constexpr char EnderecoPadraoIntegracao[] = "127.0.0.1";

// Marks the terminal as driven by the integration (BloqueiaMenusComando, which
// the setting stores true only while UtilizaIntegracaoWS is on); written only
// when not yet set. Any thread.
void MarcarBloqueioComandos(Configuracao::TConfigFile& config);

struct TDependenciasWebservice {
    Configuracao::TConfigFile* Config = nullptr; // settings of section INTEGRACAO
    // The folder of the executable: static files come from its "www".
    QString PastaAplicacao;
    TDependenciasGravacao Gravacao;
    TRotasVendaHTTP Venda;
    // Marks the terminal as driven by the integration (default: the
    // BloqueiaMenusComando setting, written true while UtilizaIntegracaoWS is on).
    std::function<void()> BloquearComandos;
    // One line of the program's log (default: the rolling log, category "WEBSERVICE").
    std::function<void(const QString&)> Registrar;
};

class TWebserviceIntegracao {
public:
    explicit TWebserviceIntegracao(TDependenciasWebservice dependencias);
    ~TWebserviceIntegracao(); // Parar
    TWebserviceIntegracao(const TWebserviceIntegracao&) = delete;
    TWebserviceIntegracao& operator=(const TWebserviceIntegracao&) = delete;

    // Nothing in local validation mode (PDV_VALIDACAO_LOCAL "1"; a value but
    // "0" or "1" raises EArgumentException "PDV_VALIDACAO_LOCAL deve ser 0 ou
    // 1") or when not enabled. Without a configured token nothing listens and
    // the reason is logged once. Otherwise keeps `consultarPorta` and starts.
    void Configurar(bool habilitado, const std::function<int()>& consultarPorta);
    // (Re)starts listening on the setting EnderecoWS (default 127.0.0.1) and
    // the port read now; EServidorIntegracao when it cannot listen (another
    // program, or another copy of this one, holds the port: it is never
    // shared). Nothing when Configurar did not enable the service.
    void Iniciar();
    // Releases the requests waiting for the main thread, stops listening and
    // waits for the connection threads. Safe to call at any time.
    void Parar();

    [[nodiscard]] bool Ativo() const;
    // The port listened on (0 when stopped).
    [[nodiscard]] int Porta() const;
    TPassagemThreadPrincipal& Passagem();

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace Kestro::PDV::IntegracaoWS
