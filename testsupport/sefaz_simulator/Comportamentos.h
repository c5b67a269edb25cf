#pragma once
// What the simulator does with one request, beyond the published rules:
// a programmed answer code, a late answer, a dropped connection. Tests
// script them per request (a queue per service) or as a weighted mix
// drawn from a seeded generator, for soak runs.
#include <QString>
#include <QStringList>
#include <deque>
#include <map>
#include <random>
#include <vector>

namespace Kestro::Teste::Simulador {

struct TComportamento {
    int CStat = 0;          // 0: the rules decide; otherwise this code is answered
    QString Motivo;         // text for CStat (empty: the published one)
    int AtrasoMs = 0;       // the request is processed, the answer waits
    bool Fechar = false;    // processed, then the connection is reset (answer lost)
    bool Descartar = false; // the connection is reset before anything is processed
    bool Http500 = false;   // nothing processed, HTTP 500 with a SOAP fault
    QByteArray Redirecionar; // nothing processed, HTTP CodigoRedirecionamento to this address
    int CodigoRedirecionamento = 302;
};

// One token: "normal", a code ("108", "100" is "normal"), "atraso-<ms>",
// "fechar", "descartar", "http500". False for anything else.
bool LerComportamento(const QString& token, TComportamento& c);

// Service keys: status, autorizacao, retautorizacao, consulta,
// inutilizacao, evento, or "*" for any service.
class TProgramacao {
public:
    // Appends tokens (comma separated) to the service's queue.
    bool Programar(const QString& servico, const QString& tokens, QString& erro);
    // "token*peso,token*peso": the service's mix (replaces the previous one).
    bool Misturar(const QString& servico, const QString& pesos, QString& erro);
    void Semente(quint32 semente) { FGerador.seed(semente); }
    void Limpar();
    int Restantes(const QString& servico) const;
    // The behaviour of the next request of the service: its queue, the "*"
    // queue, its mix, the "*" mix; false when none applies.
    bool Proximo(const QString& servico, TComportamento& c);

private:
    std::map<QString, std::deque<TComportamento>> FFilas;
    std::map<QString, std::vector<std::pair<TComportamento, int>>> FMisturas;
    std::mt19937 FGerador{20260110};
};

bool ServicoValido(const QString& servico);

} // namespace Kestro::Teste::Simulador
