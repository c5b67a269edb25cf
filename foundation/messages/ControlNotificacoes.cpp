// Toasts of the message API: up to four slots stacked from the bottom.
#include <algorithm>

#include "foundation/messages/Control.h"
#include "foundation/messages/ControlInterno.h"
#include "foundation/messages/Excecoes.h"
#include "foundation/messages/Notificacao.h"

namespace Kestro::Mensagens {

using namespace Interno;

// One slot per 148 pixels of height, held between 1 and 4: 500 gives 3, 1040 gives 7 and so 4, and
// 100 gives 0 and so 1. The result is never zero, which the modulo by it in Notificar relies on.
int SlotsNotificacao(int alturaArea) { return std::clamp(alturaArea / 148, 1, 4); }

void TMensagemControl::Notificar(TTipoMensagem Tipo, const QString& Titulo, const QString& Mensagem, quint32 DuracaoMs,
                                 const QString& Chave) {
    NaPrincipal([&] {
        VerificarGuarda();
        if (Terminando()) return;
        if (Tipo == tmConfirmar || Tipo == tmAguardar)
            throw EArgumentException(QStringLiteral("Notificacao nao admite espera ou confirmacao."));
        auto& e = Estado();
        const QRect area = AreaTrabalho(DonoAtual());
        const int quantidade = SlotsNotificacao(area.height());
        // A smaller screen admits fewer slots, so toasts left above the limit are closed: with a
        // height of 300 the count is 2 and slots 2 and 3 go.
        for (int i = quantidade; i < 4; ++i)
            if (e.Notificacoes[i]) e.Notificacoes[i]->Encerrar();
        int escolhido = -1;
        bool repetir = false;
        // An active toast with the same key is reused in place, so repeated notices do not fill
        // the stack. An empty key matches nothing.
        if (!Chave.isEmpty()) {
            for (int i = 0; i < quantidade && escolhido < 0; ++i) {
                const auto& n = e.Notificacoes[i];
                if (n && n->Ativa() && n->Chave() == Chave) {
                    escolhido = i;
                    repetir = true;
                }
            }
        }
        for (int i = 0; i < quantidade && escolhido < 0; ++i)
            if (!e.Notificacoes[i] || !e.Notificacoes[i]->Ativa()) escolhido = i;
        // With every slot busy the rotating index picks the one to overwrite. The modulo is needed
        // because the index may date from a taller area: 3 with two slots gives 1, and the next
        // turn is then 0.
        if (escolhido < 0) escolhido = e.IndiceRotativo % quantidade;
        e.IndiceRotativo = (escolhido + 1) % quantidade;
        auto& slot = e.Notificacoes[escolhido];
        if (!slot) slot = new TfrmNotificacaoVCL;
        slot->AplicarTema(TTemaMensagem::Claro());
        slot->Apresentar(Tipo, Chave, Titulo, Mensagem, DuracaoMs, area, escolhido, repetir);
        Registrar(Tipo, Titulo + QStringLiteral("\r\n") + Mensagem, mrNone, 0);
    });
}

void TMensagemControl::NotificarSucesso(const QString& Titulo, const QString& Mensagem, quint32 DuracaoMs) {
    Notificar(tmSucesso, Titulo, Mensagem, DuracaoMs);
}

void TMensagemControl::NotificarAviso(const QString& Titulo, const QString& Mensagem, quint32 DuracaoMs) {
    Notificar(tmAviso, Titulo, Mensagem, DuracaoMs);
}

// Goes through all the slots, including those the present area would no longer admit.
void TMensagemControl::FecharNotificacoes() {
    NaPrincipal([] {
        VerificarGuarda();
        if (Terminando()) return;
        for (auto& n : Estado().Notificacoes)
            if (n) n->Encerrar();
    });
}

} // namespace Kestro::Mensagens
