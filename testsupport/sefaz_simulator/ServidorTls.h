#pragma once
// A small HTTPS/1.1 server on loopback for the SEFAZ simulator and for tests
// that need a peer of their own: OpenSSL, TLS 1.2 or newer, a client
// certificate issued by the configured CA demanded (none when no CA is
// given), one request per connection, one thread per connection.
#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <thread>

namespace Kestro::Teste::Simulador {

struct TRequisicao {
    QByteArray Metodo;
    QByteArray Caminho;
    std::map<QByteArray, QByteArray> Cabecalhos; // names in lower case
    QByteArray Corpo;
    QByteArray Bruta;            // the request exactly as received
    QString CertificadoCliente;  // subject of the TLS client certificate
    QString CnpjCliente;         // CNPJ of the client certificate (CN or SAN)
};

struct TResposta {
    int Status = 200;
    QByteArray TipoConteudo = "application/soap+xml; charset=utf-8";
    QByteArray Corpo;
    std::map<QByteArray, QByteArray> Cabecalhos;
    int AtrasoMs = 0;              // wait before answering
    bool FecharSemResponder = false; // the request was taken, no answer goes back
};

using TTratador = std::function<TResposta(const TRequisicao&)>;

class TServidorTls {
public:
    // An empty acClientes asks for no client certificate.
    TServidorTls(QString certificado, QString chave, QString acClientes, TTratador tratador);
    ~TServidorTls();
    // Binds 127.0.0.1 (port 0: a free one) and starts accepting. Throws std::runtime_error.
    int Iniciar(int porta);
    void Parar();

private:
    void Aceitar();
    void Atender(int socket);

    QString FCertificado, FChave, FAcClientes;
    TTratador FTratador;
    void* FContexto = nullptr; // SSL_CTX
    int FSocket = -1;
    std::atomic<bool> FParar{false};
    std::thread FAceitador;
    std::atomic<int> FAtivas{0};
};

} // namespace Kestro::Teste::Simulador
