// Waits of the message API: the stack of operation waits, the one wait
// window, and the legacy wait.
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>

#include "foundation/messages/Control.h"
#include "foundation/messages/ControlInterno.h"
#include "foundation/messages/Dialogo.h"
#include "foundation/messages/EventosPendentes.h"
#include "foundation/messages/Excecoes.h"
#include "foundation/messages/Fundo.h"

namespace Kestro::Mensagens {

using namespace Interno;

namespace {

// Milliseconds since the first call, which starts the timer. Only differences between two readings
// mean anything, as in the elapsed time of a wait.
qint64 RelogioMs() {
    static QElapsedTimer relogio = [] {
        QElapsedTimer r;
        r.start();
        return r;
    }();
    return relogio.elapsed();
}

// Gives -1 for an id that is not open. Id 0, returned when no wait was started, never matches
// because the first id handed out is 1.
int IndiceEspera(TIdEspera id) {
    const auto& esperas = Estado().Esperas;
    for (int i = 0; i < esperas.size(); ++i)
        if (esperas[i].Id == id) return i;
    return -1;
}

bool EhTopo(TIdEspera id) {
    const auto& esperas = Estado().Esperas;
    return !esperas.isEmpty() && esperas.last().Id == id;
}

// Shows a wait in the one wait window (made anew when its mode or owner changed).
void ExibirEspera(const QString& texto, int progresso, int total, bool bloquear, QWidget* dono,
                  const TEsperaOperacao* operacao, bool ignorarHook) {
    if (TMensagemControl::Terminando()) return;
    auto& e = Estado();
    try {
        // A repeated legacy wait keeps the owner of the window already on screen, whatever form is
        // active now. An operation whose form was destroyed arrives with a null owner and takes
        // the current one.
        if (!operacao && e.JanelaEspera) dono = e.JanelaEspera->DonoPopup();
        else if (!dono) dono = DonoAtual();
        const QRect area = AreaMensagem(dono, ignorarHook);
        TfrmMensagemVCL* janela = e.JanelaEspera;
        // The background, the blocking of other windows and the no-activation attribute are set
        // only on creation, so a change of mode needs a new window. The owner is compared only for
        // operation waits.
        if (janela && (e.EsperaBloqueante != bloquear || (operacao && janela->DonoPopup() != dono))) {
            DestruirJanelaEspera();
            janela = nullptr;
        }
        if (janela && janela->Area() != area) {
            if (e.FundoEspera) e.FundoEspera->setGeometry(area);
            janela->AtualizarArea(area);
        }
        if (!janela) {
            if (bloquear) {
                auto* fundo = new TfrmMensagemFundoVCL;
                fundo->setGeometry(area);
                fundo->DefinirDonoPopup(dono);
                fundo->ExibirSemAtivar();
                e.FundoEspera = fundo;
            }
            janela = new TfrmMensagemVCL(dono);
            janela->Configurar(tmAguardar, QStringLiteral("Aguarde um momento"), texto, LinhaContexto(), area, 0);
            // Stored before show(), so that if a later step fails the catch below can find the
            // window and remove it.
            e.JanelaEspera = janela;
            e.EsperaBloqueante = bloquear;
            // A non-blocking wait must not take the keyboard (or a scanner) from the screen below.
            if (!bloquear) janela->setAttribute(Qt::WA_ShowWithoutActivating);
            janela->show();
            if (bloquear) janela->BloquearJanelas();
        }
        janela->AtualizarEspera(texto, progresso, total);
        if (operacao) {
            janela->ConfigurarEtapa(operacao->ProgressoEtapa, operacao->TotalEtapa);
            QString estado;
            // The stage takes its own line above the time text; without a stage the time text
            // stands alone.
            if (!operacao->Etapa.isEmpty()) estado = operacao->Etapa + QLatin1Char('\n');
            estado += TextoTempoEspera(RelogioMs() - operacao->Inicio, operacao->Progresso, operacao->Total);
            // The id is copied because operacao points to a local of the caller, gone by the time
            // the operator presses the button.
            const TIdEspera id = operacao->Id;
            janela->ConfigurarCancelamento(operacao->Cancelavel, operacao->Cancelamento, estado,
                                           [id] { TMensagemControl::SolicitarCancelamento(id); });
        }
        // QRect::bottom() is the last row inside the area, hence the + 1. With top 0, height 800
        // and a window 200 high, y is 800 - 64 - 200 = 536. With an area only 250 high the result
        // would be -14, and max holds the window at the top edge.
        if (!bloquear) janela->move(janela->x(), std::max(area.top(), area.bottom() + 1 - 64 - janela->height()));
        janela->update();
    } catch (...) {
        DestruirJanelaEspera();
        throw;
    }
    // The flag stops nesting: an update that arrives while events are processed refreshes the
    // window but does not process events again. Those events may also conclude the wait and
    // destroy the window, so janela must not be used after this point.
    if (bloquear && !e.Processando) {
        // Let the blocking wait paint before the caller goes on working.
        e.Processando = true;
        ProcessarEventosSemEntrada();
        e.Processando = false;
    }
}

// Shows the top operation wait; failures reach the caller.
void ExibirTopo() {
    auto& e = Estado();
    // Under a modal dialog the waits live on only as data; closing the dialog shows the top one
    // with its latest figures.
    if (e.ProfundidadeModal > 0) return;
    if (e.Esperas.isEmpty()) {
        DestruirJanelaEspera();
        return;
    }
    // A copy, because events processed inside ExibirEspera may add or remove waits and would leave
    // a reference into the vector dangling.
    const TEsperaOperacao topo = e.Esperas.last();
    ExibirEspera(topo.Mensagem, topo.Progresso, topo.Total, topo.Bloquear, topo.Dono, &topo, false);
}

// After a wait failed to show: it leaves the stack, the next one comes back.
void RemoverEspera(TIdEspera id) {
    const int i = IndiceEspera(id);
    // The wait may already have left the stack. MostrarEsperaTopo swallows its own failures, so
    // the exception the caller is about to rethrow is not replaced.
    if (i >= 0) Estado().Esperas.remove(i);
    MostrarEsperaTopo();
}

TIdEspera IniciarEsperaInterna(const QString& mensagem, int progresso, int total, bool bloquear, bool cancelavel) {
    TIdEspera id = 0;
    NaPrincipal([&] {
        VerificarGuarda();
        if (TMensagemControl::Terminando()) return;
        auto& e = Estado();
        if (e.Esperas.isEmpty() && e.EsperaLegada && e.JanelaEspera)
            throw EInvalidOpException(QStringLiteral("Finalize a espera legada antes de iniciar uma espera por operação."));
        TEsperaOperacao w;
        // Ids only grow, so a late update with the id of a concluded wait cannot reach a newer
        // one.
        w.Id = ++e.UltimoId;
        w.Dono = DonoAtual();
        w.Mensagem = mensagem;
        w.Progresso = progresso;
        w.Total = total;
        w.Bloquear = bloquear;
        w.Cancelavel = cancelavel;
        w.Inicio = RelogioMs();
        // Must precede ExibirTopo, which shows the last entry. With a modal dialog open no window
        // appears, yet the wait is open and its id valid.
        e.Esperas.append(w);
        e.EsperaLegada = false;
        try {
            ExibirTopo();
        } catch (...) {
            RemoverEspera(w.Id);
            throw;
        }
        id = w.Id;
    });
    return id;
}

void AtualizarInterna(TIdEspera id, const std::function<void(TEsperaOperacao&)>& mudar) {
    NaPrincipal([&] {
        VerificarGuarda();
        const int i = IndiceEspera(id);
        if (i < 0) return;
        // The change is stored even for a wait that is not on top, and shows when that wait
        // surfaces.
        mudar(Estado().Esperas[i]);
        if (!EhTopo(id)) return;
        try {
            ExibirTopo();
        } catch (...) {
            // A failed display ends the wait: later updates with this id are ignored.
            RemoverEspera(id);
            throw;
        }
    });
}

} // namespace

namespace Interno {

void DestruirJanelaEspera() {
    auto& e = Estado();
    if (TfrmMensagemVCL* janela = e.JanelaEspera) {
        const QPointer<QWidget> dono = janela->DonoPopup();
        // Read before hide(), which can itself change the active window.
        const bool tinhaTeclado = QApplication::activeWindow() == janela;
        // Deleted later: this may run from the window's own button.
        janela->LiberarJanelas();
        janela->hide();
        janela->deleteLater();
        // The window the wait stood over takes the keyboard back.
        if ((tinhaTeclado || !QApplication::activeWindow()) && dono && dono->isVisible())
            dono->window()->activateWindow();
    }
    delete e.FundoEspera.data();
    // deleteLater keeps the window alive until the event loop runs, so the QPointer would not be
    // null yet. Without this line the next wait would reuse the hidden, dying window.
    e.JanelaEspera = nullptr;
    e.FundoEspera = nullptr;
    e.EsperaLegada = false;
}

void MostrarEsperaTopo() {
    try {
        ExibirTopo();
    } catch (...) {
        auto& e = Estado();
        if (e.Esperas.isEmpty()) return;
        try {
            const TEsperaOperacao topo = e.Esperas.last();
            // The second attempt passes ignorarHook, so a failing area hook does not keep the wait
            // hidden. If this fails too, the wait still stays on the stack, unlike in
            // RemoverEspera.
            ExibirEspera(topo.Mensagem, topo.Progresso, topo.Total, topo.Bloquear, topo.Dono, &topo, true);
        } catch (...) {
            // showing a wait again never fails the caller
        }
    }
}

} // namespace Interno

TIdEspera TMensagemControl::IniciarEspera(const QString& Mensagem, int Progresso, int Total, bool Bloquear) {
    return IniciarEsperaInterna(Mensagem, Progresso, Total, Bloquear, false);
}

TIdEspera TMensagemControl::IniciarEsperaCancelavel(const QString& Mensagem, int Progresso, int Total, bool Bloquear) {
    return IniciarEsperaInterna(Mensagem, Progresso, Total, Bloquear, true);
}

void TMensagemControl::AtualizarEspera(TIdEspera Id, const QString& Mensagem, int Progresso, int Total) {
    AtualizarInterna(Id, [&](TEsperaOperacao& w) {
        w.Mensagem = Mensagem;
        w.Progresso = Progresso;
        w.Total = Total;
    });
}

void TMensagemControl::AtualizarEtapa(TIdEspera Id, const QString& Etapa, const QString& Mensagem, int Progresso,
                                      int Total) {
    // The stage's own counters keep the values of the last AtualizarProgressoEtapa; only its name
    // and the overall figures change.
    AtualizarInterna(Id, [&](TEsperaOperacao& w) {
        w.Etapa = Etapa;
        w.Mensagem = Mensagem;
        w.Progresso = Progresso;
        w.Total = Total;
    });
}

void TMensagemControl::AtualizarProgressoEtapa(TIdEspera Id, const QString& Etapa, const QString& Mensagem,
                                               int ProgressoEtapa, int TotalEtapa, int ProgressoGeral,
                                               int TotalGeral) {
    if (TotalEtapa < 1 || TotalGeral < 1)
        throw EArgumentException(QStringLiteral("Informe os totais positivos da etapa e geral."));
    AtualizarInterna(Id, [&](TEsperaOperacao& w) {
        w.ProgressoEtapa = ProgressoEtapa;
        w.TotalEtapa = TotalEtapa;
        w.Etapa = Etapa;
        w.Mensagem = Mensagem;
        w.Progresso = ProgressoGeral;
        w.Total = TotalGeral;
    });
}

void TMensagemControl::SolicitarCancelamento(TIdEspera Id) {
    NaPrincipal([&] {
        VerificarGuarda();
        const int i = IndiceEspera(Id);
        if (i < 0 || !Estado().Esperas[i].Cancelavel) return;
        Estado().Esperas[i].Cancelamento = true;
        // Shows the request in the window at once. A display failure is not passed on, since the
        // flag is already set.
        if (EhTopo(Id)) MostrarEsperaTopo();
    });
}

bool TMensagemControl::CancelamentoSolicitado(TIdEspera Id) {
    bool pedido = false;
    NaPrincipal([&] {
        const int i = IndiceEspera(Id);
        // False as well for a wait already concluded, because the flag leaves the stack with its
        // entry.
        pedido = i >= 0 && Estado().Esperas[i].Cancelamento;
    });
    return pedido;
}

void TMensagemControl::ConcluirEspera(TIdEspera Id) {
    NaPrincipal([&] {
        VerificarGuarda();
        const int i = IndiceEspera(Id);
        if (i < 0) return;
        // Asked before the removal, after which the id would no longer be found. With waits 1, 2
        // and 3 open, concluding 2 leaves 3 on screen untouched, and concluding 3 then brings back
        // 1.
        const bool topo = EhTopo(Id);
        Estado().Esperas.remove(i);
        if (topo) MostrarEsperaTopo();
    });
}

void TMensagemControl::ShowAguardar(const QString& AMensagem, int AProgresso, int ATotal) {
    NaPrincipal([&] {
        VerificarGuarda();
        if (Terminando() || !Estado().Esperas.isEmpty()) return;
        ExibirEspera(AMensagem, AProgresso, ATotal, true, nullptr, nullptr, false);
        // Set after the display, since rebuilding the window there goes through
        // DestruirJanelaEspera, which clears the flag.
        Estado().EsperaLegada = Estado().JanelaEspera != nullptr;
    });
}

void TMensagemControl::FecharAguardar() {
    NaPrincipal([] {
        VerificarGuarda();
        // With operation waits open the window belongs to them, and a legacy close must not take
        // it away.
        if (Estado().Esperas.isEmpty()) DestruirJanelaEspera();
    });
}

} // namespace Kestro::Mensagens
