/*
 * Starts and stops the exchanges with the back office, leaving the work itself to closures
 * received through ConfigurarOperacoes. A timer tick and EnviarDados both end in
 * TentarEnvioDireto, which passes its checks to SolicitarEnvioDireto and, through
 * IniciarEnvioDireto, puts the round on a new thread. Background and on-demand loads both go
 * through FCarga. FEncerrando is the shared closing flag: once SolicitarParadaEnvio sets it,
 * nothing here clears it, so a stopped module is not restarted.
 */
#include "backoffice/ModuloIntegracao.h"

#include <QThread>
#include <QTimer>

#include "backoffice/import/CargaCadastros.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::IntegracaoRetaguarda {

// The timer is already running when this returns, although the operations arrive later through
// ConfigurarOperacoes. Its first tick comes after one full interval and needs the event loop of
// the creating thread. The connection lasts as long as the timer, a member of this object, so the
// captured pointer stays valid.
TDtmIntegracao::TDtmIntegracao(TDisponibilidadeIntegracao disponibilidade)
    : FDisponibilidade(std::move(disponibilidade)), FTimerEnvio(std::make_unique<QTimer>()),
      FCarga(std::make_unique<TCargaSegundoPlano>()) {
    FTimerEnvio->setInterval(IntervaloEnvioMs);
    QObject::connect(FTimerEnvio.get(), &QTimer::timeout, [this] { TentarEnvioDireto(); });
    FTimerEnvio->start();
}

// PararEnvio leaves the round in place if the round or the load is still running. In that case
// wait() blocks until the round returns, so the member is destroyed with its thread finished.
TDtmIntegracao::~TDtmIntegracao() {
    PararEnvio();
    // A round still running at destruction is waited for: its thread object
    // cannot outlive this module.
    if (FEnvioDireto) FEnvioDireto->wait();
}

// Until this runs the closures are empty: ReceberDadosSegundoPlano then returns without a word,
// while AtualizarCadastrosAgora throws.
void TDtmIntegracao::ConfigurarOperacoes(std::function<void()> enviar, std::function<void()> importar,
                                         std::function<void()> recarregarParametros, TCapturarConexoes capturarConexoes,
                                         TImportarSegundoPlano importarEmSegundoPlano) {
    FEnviar = std::move(enviar);
    FImportar = std::move(importar);
    FRecarregarParametros = std::move(recarregarParametros);
    FCapturarConexoes = std::move(capturarConexoes);
    FImportarEmSegundoPlano = std::move(importarEmSegundoPlano);
}

bool TDtmIntegracao::IntegracaoDisponivel() const {
    return AvaliarIntegracaoDisponivel(FEncerrando, FDisponibilidade.ValidacaoLocal,
                                       FDisponibilidade.ComandosBloqueados, FDisponibilidade.IntegracaoAtiva);
}

// A finished round keeps its thread object until the next round or PararEnvio, so a non-null
// pointer alone does not mean that one is running.
bool TDtmIntegracao::EnvioEmExecucao() const { return FEnvioDireto && !FEnvioDireto->isFinished(); }

void TDtmIntegracao::EnviarDados() { TentarEnvioDireto(); }

void TDtmIntegracao::TentarEnvioDireto() {
    SolicitarEnvioDireto(
        FEnviar, [this] { return IntegracaoDisponivel(); }, [this] { return EnvioEmExecucao(); },
        [this](const QString& t) {
            if (FDisponibilidade.RegistrarDTX) FDisponibilidade.RegistrarDTX(t);
        },
        [this](std::function<void()> corpo) { IniciarEnvioDireto(std::move(corpo)); });
}

void TDtmIntegracao::IniciarEnvioDireto(std::function<void()> corpo) {
    // Deletes the previous round's thread object. Deleting a QThread that is still running aborts
    // the program, so this may be reached only when EnvioEmExecucao answers false.
    FEnvioDireto.reset();
    FEnvioDireto.reset(QThread::create([corpo = std::move(corpo)] {
        // The round ends whatever it raises, so the closing can proceed.
        try {
            corpo();
        } catch (...) {}
    }));
    FEnvioDireto->start();
}

void TDtmIntegracao::SolicitarParadaEnvio() {
    FEncerrando = true;
    FTimerEnvio->stop();
    FCarga->SolicitarParada();
}

bool TDtmIntegracao::EnvioEncerrado() const { return !EnvioEmExecucao() && FCarga->Encerrada(); }

// Does not block: while the round or the load is still running it only repeats the stop request
// and returns, so the caller may poll EnvioEncerrado and call it again.
void TDtmIntegracao::PararEnvio() {
    SolicitarParadaEnvio();
    if (!EnvioEncerrado()) return;
    FCarga->Parar();
    std::unique_ptr<QThread> rodada = std::move(FEnvioDireto);
    rodada.reset();
}

void TDtmIntegracao::ReceberDadosSegundoPlano() {
    if (!FCapturarConexoes || !FImportarEmSegundoPlano) return;
    IniciarCargaSegundoPlano([this] { return IntegracaoDisponivel(); }, [this] { return FCarga->EmExecucao(); },
                             [this] {
                                 return PrepararCargaCadastros<BancoDados::TParametrosConexao>(
                                     FCapturarConexoes, FDisponibilidade.NumeroTerminal, FImportarEmSegundoPlano);
                             },
                             [this](const QString& t) {
                                 if (FDisponibilidade.RegistrarDRX) FDisponibilidade.RegistrarDRX(t);
                             },
                             [this](std::function<void()> trabalho) {
                                 (void)FCarga->Solicitar(std::move(trabalho), [this](const QString& erro) {
                                     ConcluirCargaSegundoPlano(erro);
                                 });
                             });
}

// FEncerrando is read when the load ends, not when it was requested, so a closing begun in between
// is taken into account.
void TDtmIntegracao::ConcluirCargaSegundoPlano(const QString& erro) {
    ConcluirCargaCadastros(
        FEncerrando, erro, FRecarregarParametros,
        [this](const QString& t) {
            if (FDisponibilidade.RegistrarDRX) FDisponibilidade.RegistrarDRX(t);
        },
        FDisponibilidade.RegistrarLeitura);
}

void TDtmIntegracao::AtualizarCadastrosAgora() {
    if (!FImportar) throw EInvalidOpException(QStringLiteral("Carga de cadastros nao configurada"));
    // The import runs inside FCarga->ExecutarSincrono, so the same object handles both this load
    // and the background one.
    AtualizarCadastrosSincrono(
        FEncerrando, [this](const std::function<void()>& t) { return FCarga->ExecutarSincrono(t); }, FImportar,
        FRecarregarParametros);
}

// The remoto flag affects the character set line and no other. A porta of 3050 gives "Port=3050"
// as the ninth line.
QStringList PreencherParametrosFirebird(bool remoto, const QString& usuario, const QString& senha,
                                        const QString& servidor, int porta, const QString& caminho) {
    return {QStringLiteral("DriverID=FB"),
            QStringLiteral("OSAuthent=No"),
            QStringLiteral("Protocol=TCPIP"),
            QStringLiteral("PageSize=8192"),
            QStringLiteral("User_Name=") + usuario,
            QStringLiteral("Password=") + senha,
            remoto ? QStringLiteral("CharacterSet=ISO8859_1") : QStringLiteral("CharacterSet=WIN1252"),
            QStringLiteral("Server=") + servidor,
            QStringLiteral("Port=") + QString::number(porta),
            QStringLiteral("Database=") + caminho};
}

} // namespace Kestro::PDV::IntegracaoRetaguarda
