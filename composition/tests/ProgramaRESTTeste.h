#pragma once
// The program started with its local REST service on a free loopback port
// and an integration token, and the integrating system's calls made with
// curl while the main thread keeps serving its events (the routes that
// reach the checkout wait for it).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "composition/ProgramaPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/tests/ProgramaTeste.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::Teste {

// A program in the background while the main thread keeps serving its events: its output.
inline QByteArray ProcessoComEventos(const QString& programa, const QStringList& argumentos,
                                     const QProcessEnvironment& ambiente = QProcessEnvironment::systemEnvironment(),
                                     int tempoLimiteMs = 20000) {
    QProcess p;
    p.setProcessEnvironment(ambiente);
    p.start(programa, argumentos);
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < tempoLimiteMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        p.waitForFinished(10);
    }
    return p.readAllStandardOutput();
}

// The main thread serves its events (the hand-offs) for `ms`, then sets
// `parar` and serves them until `terminados` reaches `clientes`.
inline void ServirEventosEParar(qint64 ms, std::atomic<bool>& parar, const std::atomic<int>& terminados, int clientes) {
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    parar = true;
    while (terminados < clientes)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The whole number after `nome` among a benchmark's arguments (at least 1), else `padrao`.
inline int OpcaoInteira(const QStringList& argumentos, const QString& nome, int padrao) {
    const qsizetype i = argumentos.indexOf(nome);
    return i >= 0 && i + 1 < argumentos.size() ? std::max(1, argumentos.at(i + 1).toInt()) : padrao;
}

// The `p`-th percentile of `v` (sorted here); 0 when empty.
inline float Percentil(std::vector<float>& v, int p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * size_t(p) / 100)];
}

// curl in the background while the main thread keeps serving its events.
inline QByteArray CurlComEventos(const QStringList& argumentos) {
    return ProcessoComEventos(QStringLiteral("curl"), argumentos);
}

struct TRespostaREST {
    int Status = 0;
    QByteArray Corpo;
    QByteArray TipoConteudo;
    [[nodiscard]] QJsonObject Json() const { return QJsonDocument::fromJson(Corpo).object(); }
    [[nodiscard]] QString Mensagem() const { return Json().value(QStringLiteral("message")).toString(); }
};

struct TProgramaREST {
    inline static const QString Token = QStringLiteral("token-da-loja-para-o-teste");
    TProgramaTeste T;
    int Porta = PortaLivreLoopback();
    std::unique_ptr<PDV::Composicao::TProgramaPDV> Programa;
    // Set: the terminal's NF-e components as this sets them (a fiscal terminal's test).
    std::function<bool(PDV::Composicao::TDtmPDV&)> ConfigurarNFe;
    // With the program's single-instance guard, named after this test's database.
    bool InstanciaUnica = false;
    // Set: changes the program's options last (the program's own settings centre, say).
    std::function<void(PDV::Composicao::TOpcoesProgramaPDV&)> Ajustar;

    explicit TProgramaREST(int terminal = 1) : T(true, terminal) {}
    // Over a database and configuration folder a program used before (a restart).
    TProgramaREST(TBancoTeste banco, int terminal, const QString& pastaConfig)
        : T(std::move(banco), terminal, pastaConfig) {}

    // Started; false when the program or its service did not start.
    bool Iniciar() {
        auto& config = *T.Config.Config;
        config.Integracao().SetUtilizaIntegracaoWS(true);
        config.Integracao().SetPortaWs(Porta);
        config.Integracao().SetTokenIntegracaoWS(Token);
        PDV::Composicao::TOpcoesProgramaPDV opcoes = T.Opcoes();
        opcoes.ServicosPDV = PDV::Composicao::ServicosExternosNFCe(&config);
        if (ConfigurarNFe) opcoes.ServicosPDV.ConfigurarNFe = ConfigurarNFe;
        if (InstanciaUnica) {
            opcoes.InstanciaUnica = true;
            opcoes.CaminhoInstanciaUnica = T.Banco.Caminho();
        }
        if (Ajustar) Ajustar(opcoes);
        Programa = std::make_unique<PDV::Composicao::TProgramaPDV>(std::move(opcoes));
        return Porta > 0 && Programa->Iniciar() && Programa->Modulos().Webservice &&
               Programa->Modulos().Webservice->Ativo();
    }
    PDV::Composicao::TModulosPDV& Modulos() { return Programa->Modulos(); }
    // The first column of the first row, trimmed; empty without rows.
    QString Valor(const QString& sql) const {
        BancoDados::TConexao c = T.Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        BancoDados::TResultado r = tx.Consultar(sql);
        return r.Proximo() ? r.Texto(0).trimmed() : QString();
    }

    void Sql(const QString& sql) const {
        BancoDados::TConexao c = T.Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        tx.Executar(sql);
        tx.Confirmar();
    }

    TRespostaREST Chamar(const QString& metodo, const QString& caminho, const QByteArray& corpo = {}) {
        QStringList a{QStringLiteral("-sS"),
                      QStringLiteral("-X"),
                      metodo,
                      QStringLiteral("-H"),
                      QStringLiteral("Authorization: Bearer ") + Token,
                      QStringLiteral("-w"),
                      QStringLiteral("\n%{content_type}\n%{http_code}")};
        if (metodo == QLatin1String("POST"))
            a << QStringLiteral("-H") << QStringLiteral("Content-Type: application/json")
              << QStringLiteral("--data-binary") << QString::fromUtf8(corpo);
        a << QStringLiteral("http://127.0.0.1:%1%2").arg(Porta).arg(caminho);
        const QByteArray saida = CurlComEventos(a);
        const qsizetype quebra = saida.lastIndexOf('\n');
        const qsizetype tipo = quebra > 0 ? saida.lastIndexOf('\n', quebra - 1) : -1;
        return {saida.mid(quebra + 1).toInt(), saida.left(tipo), saida.mid(tipo + 1, quebra - tipo - 1)};
    }
};

} // namespace Kestro::Teste
