#pragma once
// Toast window: never activated, stacked from the bottom-right corner of the
// work area; lives for its slot and is shown again for the next toast.
#include <QElapsedTimer>
#include <QWidget>

#include "foundation/messages/Modelo.h"

class QLabel;
class QPushButton;
class QTimer;

namespace Kestro::Mensagens {

class TfrmNotificacaoVCL : public QWidget {
    Q_OBJECT
public:
    TfrmNotificacaoVCL();

    // duracaoMs 0 keeps it until closed; repetir counts one more repetition of the same key.
    void Apresentar(TTipoMensagem tipo, const QString& chave, const QString& titulo, const QString& texto,
                    quint32 duracaoMs, const QRect& area, int posicao, bool repetir);
    void Encerrar();
    void AplicarTema(const TTemaMensagem& tema);

    bool Ativa() const { return FAtiva; }
    QString Chave() const { return FChave; }
    int Repeticoes() const { return FRepeticoes; }
    // Thousandths of the time left (1000 = full bar).
    int Percentual() const { return FPercentual; }

protected:
    // The cursor rests on the toast: its time does not run.
    virtual bool MouseSobreNotificacao() const;
    void paintEvent(QPaintEvent*) override;

private:
    void TimerVida();

    QLabel* lblTitulo = nullptr;
    QLabel* lblTexto = nullptr;
    QPushButton* btnFechar = nullptr;
    QTimer* timerVida = nullptr;
    TTipoMensagem FTipo = tmInformacao;
    QColor FCorTipo;
    bool FAltoContraste = false;
    int FPercentual = 1000;
    qint64 FRestante = 0;
    qint64 FDuracao = 0;
    qint64 FUltimoTick = 0;
    QElapsedTimer FRelogio;
    QString FChave;
    int FRepeticoes = 0;
    QString FTitulo;
    bool FAtiva = false;
};

// Number of toast slots for a work area of that height (148 per slot, 1..4).
int SlotsNotificacao(int alturaArea);

} // namespace Kestro::Mensagens
