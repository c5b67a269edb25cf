#pragma once
// HTTP back end on libcurl: the byte-exact POST of a SOAP envelope over
// TLS 1.2 or newer, the certificate as TLS client certificate (from memory),
// the server's certificate and host verified against the system bundle plus
// TDFeSSL::ArquivoCA (parsed once per configuration and shared, with a TLS
// session cache per client certificate; every exchange still opens and
// closes its own connection), the facade's proxy and time-out. Redirections
// (301, 302, 303, 307) are followed up to ten times, to https targets only,
// each hop verified as the first; 301 and 302 turn a POST into a GET, 303 any
// method, and both drop the body, the request's headers and the content type;
// 307 repeats the request as it was (without its Authorization header for
// another server). TDFeSSL::TimeOut bounds each phase of each hop, not the whole exchange: the
// connection (name, TCP and TLS), and every wait for data while sending or
// receiving (a slow but steady answer is read to its end). TempoTotalMaximo
// bounds the whole exchange, so that a trickling answer cannot hold the caller,
// and TamanhoMaximoResposta the answer's size. Failures carry the transport codes the fiscal code classifies
// (12002 time-out, 12007 name not resolved, 12029 cannot connect, 12030
// connection closed or reset, 12017 aborted, 12045 untrusted root, 12037
// expired, 12038 wrong host, 12157 secure channel, 12175 other TLS failure).
// A user and password written into the address are dropped, never sent.
#include "nfce/sefaz/ssl/DFeSSLClasses.h"

#include <atomic>

namespace Kestro::PDV::Fiscal {

class TLogHttp;

class TDFeHttpCurl : public TDFeSSLHttpClass {
public:
    explicit TDFeHttpCurl(TDFeSSL& dfeSSL);
    ~TDFeHttpCurl() override;

    QString NomeClasse() const override { return QStringLiteral("TDFeHttpCurl"); }
    // Cuts the running exchange at once (its connection is shut down); any thread.
    void Abortar() override;
    // TextoErro of the last code, with what libcurl or the size cap said of it
    // for 12004 ("Erro: 12004 - ... (Resposta do servidor excede ...)").
    QString LastErrorDesc() const override;
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const override;
    void CapturarConfiguracao() override;

    // Every step of each exchange is appended to this file as
    // "hh:mm:ss:zzz - <step>" (empty: no log). Passwords, the client key and
    // the Authorization header's value never go there.
    QString LogFile;
    // Largest answer accepted, headers and body (bytes); a larger one is cut
    // with code 12004 and "Resposta do servidor excede o limite de N bytes".
    qint64 TamanhoMaximoResposta = 4 * 1024 * 1024;
    // The whole exchange's deadline (ms); 0 or less: four times the phase
    // time-out, never under 60 s.
    int TempoTotalMaximo = 0;

    // The phase time-outs and the overall deadline (ms) of a TimeOut: phases
    // of TimeOut (connection 60 s and data 30 s when TimeOut is 0 or less, as
    // the platform's own defaults).
    struct TTemposLimite {
        int Conexao = 0, Dados = 0, Total = 0;
    };
    static TTemposLimite TemposLimite(int timeOut, int tempoTotalMaximo);

    // The codes of the connection failures that switch a terminal to offline
    // contingency (time-out, cannot connect, connection closed or reset).
    static constexpr int CodigoTempoEsgotado = 12002;
    static constexpr int CodigoSemConexao = 12029;
    static constexpr int CodigoConexaoEncerrada = 12030;
    [[nodiscard]] static bool FalhaDeConexao(int codigoInterno) {
        return codigoInterno == CodigoTempoEsgotado || codigoInterno == CodigoSemConexao ||
               codigoInterno == CodigoConexaoEncerrada;
    }

    // The transport code of a libcurl result (and TLS verification result).
    static int CodigoDeErro(int codigoCurl, long resultadoVerificacao);
    // "Erro: <code> - <text>"; empty for 0.
    static QString TextoErro(int codigo);
    // Stores of trusted authorities parsed since the process started: one
    // per configuration and version of its files, whatever the exchanges.
    static int LojasConfiancaCarregadas();

    struct TConfiguracao; // the facade's settings as one exchange uses them
    struct TConexoes;     // the sockets of the running exchange, for Abortar

protected:
    void Execute() override;

private:
    // One request and its answer, at the current URL, Method, DataReq and headers.
    void Trocar(const TConfiguracao& configuracao, const TLogHttp& log);
    // After an answer 301, 302, 303 or 307: the request adjusted to the
    // "Location:" target (the numero-th redirection of the exchange); false
    // when it is not followed (no target, or not https).
    bool SeguirRedirecionamento(int numero, const TLogHttp& log);

    std::atomic<bool> FAbortar{false};
    std::shared_ptr<const TConfiguracao> FCapturada;
    std::unique_ptr<TConexoes> FConexoes;
    QString FDetalheErro;
};

} // namespace Kestro::PDV::Fiscal
