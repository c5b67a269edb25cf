#pragma once
// Bounded history of the dialogs and toasts shown, oldest first.
#include <QDateTime>
#include <QString>
#include <QVector>

#include "foundation/messages/Tipos.h"

namespace Kestro::Mensagens {

struct TRegistroMensagem {
    QDateTime DataHora;
    TTipoMensagem Tipo = tmInformacao;
    QString Texto;
    TModalResult Resposta = mrNone;  // 0 for toasts
    quint64 DuracaoMs = 0;           // how long the window was open; 0 for toasts
};

// Not thread-safe: the message API touches it on the main thread only.
class THistoricoMensagens {
public:
    static constexpr int LimitePadrao = 100;

    int Limite() const { return FLimite; }
    // 0..10000, else EArgumentOutOfRangeException; a smaller limit drops the oldest at once.
    void SetLimite(int limite);
    // Nothing when the limit is 0; the oldest entry leaves when full.
    void Registrar(const TRegistroMensagem& registro);
    void Limpar() { FItens.clear(); }
    QVector<TRegistroMensagem> Itens() const { return FItens; }

private:
    QVector<TRegistroMensagem> FItens;
    int FLimite = LimitePadrao;
};

} // namespace Kestro::Mensagens
