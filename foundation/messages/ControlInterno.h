#pragma once
// State and shared steps of the message API. Private to this library: only
// its own sources include it. Everything here runs on the main thread except
// the hooks' setters and the hand-off itself.
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVector>
#include <array>
#include <functional>
#include <memory>

#include "foundation/messages/Historico.h"
#include "foundation/messages/Tipos.h"

class QWidget;

namespace Kestro::Mensagens {

class TfrmMensagemVCL;
class TfrmMensagemFundoVCL;
class TfrmNotificacaoVCL;

namespace Interno {

struct TEsperaOperacao {
    TIdEspera Id = 0;
    QPointer<QWidget> Dono;  // cleared by Qt when the form is destroyed
    QString Mensagem;
    int Progresso = 0;
    int Total = 0;
    bool Bloquear = true;
    bool Cancelavel = false;
    bool Cancelamento = false;
    qint64 Inicio = 0;  // ms of the monotonic clock
    QString Etapa;
    int ProgressoEtapa = 0;
    int TotalEtapa = 0;
};

struct TEstado {
    std::unique_ptr<THistoricoMensagens> Historico;
    QHash<QString, bool> Preferencias;
    QVector<TEsperaOperacao> Esperas;
    TIdEspera UltimoId = 0;
    QPointer<TfrmMensagemVCL> JanelaEspera;
    QPointer<TfrmMensagemFundoVCL> FundoEspera;
    bool EsperaBloqueante = false;
    bool EsperaLegada = false;  // the window shows a legacy wait
    int ProfundidadeModal = 0;
    std::array<QPointer<TfrmNotificacaoVCL>, 4> Notificacoes;
    int IndiceRotativo = 0;
    bool Callback = false;
    bool Processando = false;
};

// Main thread only.
TEstado& Estado();

// Runs f on the main thread and waits; exceptions come back to the caller.
// False when nothing ran because the program is terminating (caller returns its default).
bool NaPrincipal(const std::function<void()>& f);

// Raises EInvalidOpException when a framework callback is running.
void VerificarGuarda();

// Marks a framework callback for its lifetime.
class TGuardaCallback {
public:
    TGuardaCallback();
    ~TGuardaCallback();
    TGuardaCallback(const TGuardaCallback&) = delete;
    TGuardaCallback& operator=(const TGuardaCallback&) = delete;

private:
    bool FAnterior;
};

// Hooks (copies taken under the hooks' lock).
QString LinhaContexto();
QString Sanitizar(const QString& texto);

// The owner of a new window: the active form, skipping message windows.
QWidget* DonoAtual();
// Work area of the owner's monitor (or of the primary screen).
QRect AreaTrabalho(QWidget* dono);
// Message area for the owner (hook, else the owner's client rectangle).
QRect AreaMensagem(QWidget* dono, bool ignorarHook);

void Registrar(TTipoMensagem tipo, const QString& texto, TModalResult resposta, quint64 duracaoMs);

// The simple-dialog core: dims the area, shows the window modally, records it
// and brings waits back.
struct TExibicao {
    TTipoMensagem Tipo = tmInformacao;
    QString Titulo;
    QString Texto;
    std::function<TfrmMensagemVCL*(QWidget* dono)> Criar;  // window class; default TfrmMensagemVCL
    bool Registrar = true;
    QString TextoHistorico;
    std::function<void(TfrmMensagemVCL&)> Configurar;
    bool OkCancelar = false;
    int BotaoDefault = 0;
};
TModalResult Exibir(const TExibicao& e);

// Waits: remove the wait window (and its background), show the top wait again.
void DestruirJanelaEspera();
void MostrarEsperaTopo();

} // namespace Interno
} // namespace Kestro::Mensagens
