#pragma once
// Starts the SEFAZ simulator program on a free loopback port for a test and
// stops it at the end. Control lines (README.md) change its switches while
// it runs. The simulator demands the test CA's client certificate.
#include <QString>
#include <QStringList>
#include <memory>

class QProcess;

namespace Kestro::Teste {

enum class TCertificadoServidor { Localhost, OutroHost, Expirado, NaoConfiavel, UsoIndevido };

struct TOpcoesSimulador {
    TCertificadoServidor Certificado = TCertificadoServidor::Localhost;
    QStringList Argumentos;   // further switches, e.g. {"--atraso-ms", "3000"}
    QString PastaRequisicoes; // each raw request is written there when set
    QString ArquivoEstado;    // what was authorised survives a restart when set
};

class TSimuladorSefaz {
public:
    explicit TSimuladorSefaz(TOpcoesSimulador opcoes = {}); // starts; throws std::runtime_error
    ~TSimuladorSefaz();
    TSimuladorSefaz(const TSimuladorSefaz&) = delete;
    TSimuladorSefaz& operator=(const TSimuladorSefaz&) = delete;

    int Porta() const { return FPorta; }
    // "https://localhost:<port>/ws/<service>.asmx"
    QString Url(const QString& servico = QStringLiteral("NFeStatusServico4")) const;
    // Sends one control line ("atraso-ms=3000") and returns the answer ("OK").
    QString Comando(const QString& linha);
    void Parar();

    static QString Programa();

private:
    std::unique_ptr<QProcess> FProcesso;
    int FPorta = 0;
};

} // namespace Kestro::Teste
