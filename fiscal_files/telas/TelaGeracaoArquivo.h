#pragma once
// TFrmDlgGeracaoArquivo: the small dialog shown after every fiscal file the
// operator generates: where the file went and what to do with it (nothing,
// view it, open its folder), closing itself after 30 seconds. The file and
// the folder are opened by the desktop's own handlers (QDesktopServices),
// never by a command built from the name.
//
// Thread: main; modal.
#include <QString>

#include "foundation/forms/TelaBaseDialogo.h"
#include "foundation/messages/Tipos.h"

class QLabel;
class QRadioButton;
class QTimer;

namespace Kestro::PDV::Fiscal {

class TFrmDlgGeracaoArquivo : public Apresentacao::TFrmBasicoDialogo {
    Q_OBJECT
public:
    explicit TFrmDlgGeracaoArquivo(QWidget* dono = nullptr);

    void SetDescricao(const QString& descricao);
    [[nodiscard]] QString Descricao() const;
    // Fills the name and folder; a ".MF" or ".MFD" file also shows its ".TXT" name.
    void SetPathArquivo(const QString& arquivo);
    [[nodiscard]] const QString& PathArquivo() const { return FPathArquivo; }

    // One second: the countdown line shows 29, 28, ... 0; the 30th closes the dialog.
    void TimerFechamentoTimer();

    QLabel* lblDescricao = nullptr;
    QLabel* lblNome = nullptr;
    QLabel* lblPasta = nullptr;
    QLabel* lblFechamento = nullptr;
    QRadioButton* rbNenhumaAcao = nullptr;
    QRadioButton* rbVisualizarArquivo = nullptr;
    QRadioButton* rbAbrirPasta = nullptr;
    QTimer* TimerFechamento = nullptr;

protected:
    void btnConfirmarClick() override;
    void showEvent(QShowEvent* e) override;

private:
    QString FPathArquivo;
    int FTempo = 0;
};

// Closes the wait `espera` (when open), shows the dialog for the file modally
// and frees it.
void ExibirArquivoGerado(const QString& descricao, const QString& arquivo, Mensagens::TIdEspera espera,
                         QWidget* dono = nullptr);

} // namespace Kestro::PDV::Fiscal
