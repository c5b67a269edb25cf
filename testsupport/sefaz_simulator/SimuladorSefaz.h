#pragma once
// Starts the SEFAZ simulator program on a free loopback port for a test and
// stops it at the end. Control lines (README.md) change its switches while
// it runs; the members below wrap the ones tests use most and throw
// std::runtime_error when the simulator refuses a line. The simulator
// demands the test CA's client certificate.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

class QProcess;

namespace Kestro::Teste {

// The built-in service table with `antes` in front of it: a key a section
// there names again (a SOAP endpoint at a simulator) stands over the table's.
QStringList TabelaServicosCom(const QStringList& antes);

enum class TCertificadoServidor { Localhost, OutroHost, Expirado, NaoConfiavel, UsoIndevido };

struct TOpcoesSimulador {
    TCertificadoServidor Certificado = TCertificadoServidor::Localhost;
    QStringList Argumentos;   // further switches, e.g. {"--atraso-ms", "3000"}, {"--relogio", instant}
    QString PastaRequisicoes; // each raw request is written there when set
    QString ArquivoEstado;    // what was recorded survives a restart when set
    // The issuers' CSCs the authority knows ("CNPJ:ID:CSC"): the test company's by default.
    QStringList CSCs{QStringLiteral("11222333000181:1:0123456789ABCDEF0123456789ABCDEF")};
    // The control lines also on a local socket (Controle()), for another process of the test.
    bool ControleLocal = false;
};

class TSimuladorSefaz {
public:
    explicit TSimuladorSefaz(TOpcoesSimulador opcoes = {}); // starts; throws std::runtime_error
    ~TSimuladorSefaz();
    // The simulator another process of the test started (with ControleLocal):
    // its port and control socket; it stays running when this one goes.
    static std::unique_ptr<TSimuladorSefaz> Existente(int porta, const QString& controle);
    TSimuladorSefaz(const TSimuladorSefaz&) = delete;
    TSimuladorSefaz& operator=(const TSimuladorSefaz&) = delete;

    int Porta() const { return FPorta; }
    // The control socket (empty without ControleLocal).
    const QString& Controle() const { return FControle; }
    // "https://localhost:<port>/ws/<service>.asmx"
    QString Url(const QString& servico = QStringLiteral("NFeStatusServico4")) const;
    // Sends one control line ("atraso-ms=3000") and returns the answer ("OK").
    QString Comando(const QString& linha);
    void Parar();

    // Requests received in all, and authorisation requests that carried
    // this access key (or this number of the issuer), whatever became of them.
    int Requisicoes();
    int RequisicoesAutorizacao(const QString& chave);
    int RequisicoesAutorizacao(const QString& cnpj, int modelo, int serie, int numero);
    // What the authority holds of a key: the protocol query's code ("217"
    // when it has none, "100", "101"...) then the registered events' types
    // ("101 110111").
    QString Situacao(const QString& chave);
    // Behaviours for the next requests of a service, in order ("fechar",
    // "atraso-3000", "108"…); then a weighted mix for every request after
    // the queue, drawn from a generator seeded with `semente`.
    void Programar(const QString& servico, const QStringList& comportamentos);
    void Misturar(const QString& servico, const QList<QPair<QString, int>>& pesos, quint32 semente);
    // The simulator's clock: set to an instant, moved forward, read.
    void AjustarRelogio(const QDateTime& instante);
    void AvancarRelogio(qint64 segundos);
    QDateTime Agora();

    static QString Programa();

private:
    TSimuladorSefaz(int porta, QString controle);
    QString ComandoLocal(const QString& linha);
    QString Exigir(const QString& linha);
    int Contagem(const QString& linha);

    std::unique_ptr<QProcess> FProcesso; // none for another process's simulator
    int FPorta = 0;
    QString FControle;
};

} // namespace Kestro::Teste
