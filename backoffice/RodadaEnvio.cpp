/*
 * Runs the steps of sending local data to the back office in a fixed order and decides which
 * failures end here and which reach the caller. The actions, and any state they need, come in as
 * closures, so these routines keep nothing between calls.
 */
#include "backoffice/RodadaEnvio.h"

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::IntegracaoRetaguarda {

TMovimentoCaixaRetaguarda MapearMovimentoCaixa(const QString& tipo, const QDateTime& ocorridaEm) {
    TMovimentoCaixaRetaguarda m;
    if (tipo == QLatin1StringView("SG")) {
        m.Tipo = QStringLiteral("S");
        m.Observacao = QStringLiteral("Sangria do PDV");
    } else {
        m.Tipo = QStringLiteral("E");
        m.Observacao = QStringLiteral("Suprimento do PDV");
    }
    m.Data = ocorridaEm.date();
    return m;
}

void SolicitarEnvioDireto(const std::function<void()>& enviar, const std::function<bool()>& disponivel,
                          const std::function<bool()>& emExecucao,
                          const std::function<void(const QString&)>& registrarFalha,
                          const std::function<void(std::function<void()>)>& iniciar) {
    if (!enviar || !disponivel() || emExecucao()) return;
    // The body may run after this function has returned, so it holds its own copies of both
    // closures; references to the parameters could dangle by then.
    iniciar([enviar, registrarFalha] {
        try {
            enviar();
        } catch (const std::exception& e) {
            registrarFalha(QStringLiteral("Envio direto pendente: ") + MensagemExcecao(e));
        }
    });
}

void ExecutarRodadaEnvio(const TPassosRodadaEnvio& passos) {
    try {
        passos.Verificar();
        passos.EnviarCupons();
        passos.EnviarMovimentos();
        // Reached only when no step threw. EnvioComFalha can still report a failure that raised
        // nothing, so a round that ran to its end may be recorded as failed.
        passos.RegistrarVerificacao(!passos.EnvioComFalha());
    } catch (const std::exception& e) {
        if (passos.LocalConectada()) passos.RegistrarVerificacao(false);
        passos.RegistrarFalha(MensagemExcecao(e));
    }
}

void EnviarSemDuplicar(const std::function<void()>& iniciar, const std::function<bool()>& jaRegistrado,
                       const std::function<void()>& gravar, const std::function<void()>& confirmar,
                       const std::function<void()>& marcar) {
    iniciar();
    // If a run stopped between confirmar and marcar, the next one finds the item registered, skips
    // gravar and goes on to set the mark.
    if (!jaRegistrado()) gravar();
    confirmar();
    marcar();
}

void ExecutarComDesfazer(const std::function<void()>& acao, const std::function<void()>& desfazer,
                         const std::function<void(const QString&)>& falha) {
    try {
        acao();
    } catch (const std::exception& e) {
        desfazer();
        falha(MensagemExcecao(e));
    }
}

} // namespace Kestro::PDV::IntegracaoRetaguarda
