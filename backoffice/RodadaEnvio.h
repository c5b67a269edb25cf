#pragma once
// The small routines a sending round to the back office is made of: the
// guarded request of a direct send, the back-office form of a local cash
// movement, and the step runners that fix the order of a round's steps and of
// one sent item and how a failure inside them is absorbed. Every action is a
// closure; nothing here touches a database, a thread or a setting.
//
// "Absorbed" means an exception derived from std::exception: its message goes
// to the failure closure and the routine returns normally. Anything else
// passes through.
#include <QDateTime>
#include <QString>
#include <functional>

namespace Kestro::BancoDados {
struct TParametrosConexao;
}

namespace Kestro::PDV::IntegracaoRetaguarda {

// Fills the connection parameters of the local database (remoto false) or of
// the back office (remoto true).
using TCapturarParametros = std::function<void(BancoDados::TParametrosConexao& parametros, bool remoto)>;

struct TMovimentoCaixaRetaguarda {
    QString Tipo;       // "S" withdrawal, "E" reinforcement
    QString Observacao; // "Sangria do PDV" / "Suprimento do PDV"
    QDate Data;         // the movement's day
};

// "SG" is a withdrawal; any other type a reinforcement.
[[nodiscard]] TMovimentoCaixaRetaguarda MapearMovimentoCaixa(const QString& tipo, const QDateTime& ocorridaEm);

// When `enviar` is set, `disponivel` true and `emExecucao` false (in this
// order, stopping at the first that fails), hands `iniciar` a body that calls
// `enviar`; the body reports a failure as "Envio direto pendente: " + message.
void SolicitarEnvioDireto(const std::function<void()>& enviar, const std::function<bool()>& disponivel,
                          const std::function<bool()>& emExecucao,
                          const std::function<void(const QString&)>& registrarFalha,
                          const std::function<void(std::function<void()>)>& iniciar);

struct TPassosRodadaEnvio {
    std::function<void()> Verificar, EnviarCupons, EnviarMovimentos;
    std::function<bool()> EnvioComFalha, LocalConectada;
    std::function<void(bool sucesso)> RegistrarVerificacao;
    std::function<void(const QString&)> RegistrarFalha;
};

// Verificar, EnviarCupons, EnviarMovimentos, then RegistrarVerificacao(not
// EnvioComFalha). A failure anywhere: RegistrarVerificacao(false) while the
// local connection is open, then RegistrarFalha(message).
void ExecutarRodadaEnvio(const TPassosRodadaEnvio& passos);

// Iniciar; Gravar only when JaRegistrado is false; Confirmar; Marcar. Absorbs nothing.
void EnviarSemDuplicar(const std::function<void()>& iniciar, const std::function<bool()>& jaRegistrado,
                       const std::function<void()>& gravar, const std::function<void()>& confirmar,
                       const std::function<void()>& marcar);

// Acao; on a failure Desfazer and then Falha(message).
void ExecutarComDesfazer(const std::function<void()>& acao, const std::function<void()>& desfazer,
                         const std::function<void(const QString&)>& falha);

} // namespace Kestro::PDV::IntegracaoRetaguarda
