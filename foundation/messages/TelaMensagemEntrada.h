#pragma once
// The program's own input window (styled like its screens): a question, one
// field (line, multi-line text or list), "Confirmar" and "Voltar". Main thread.
#include <QDialog>

#include "foundation/messages/Entrada.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace Kestro::PDV::Apresentacao {

class TFrmMensagemEntradaPDV : public QDialog {
    Q_OBJECT
public:
    explicit TFrmMensagemEntradaPDV(QWidget* dono = nullptr);

    // Raises "Limites de entrada invalidos." / "Informe as opcoes de selecao." before showing.
    void Configurar(const Mensagens::TEntradaMensagem& Configuracao);
    // Sizes and centres the window in the message area of its owner.
    void AjustarArea();
    // Text of the visible field, untrimmed; selected option of the list.
    QString TextoDigitado() const;
    int IndiceSelecionado() const;

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    void ConfirmarEntrada();
    int AlturaEntrada() const;

    QWidget* pnlCabecalho = nullptr;
    QWidget* imgIcone = nullptr;
    QLabel* lblTitulo = nullptr;
    QWidget* pnlRodape = nullptr;
    QPushButton* btnConfirmar = nullptr;
    QPushButton* btnVoltar = nullptr;
    QWidget* pnlEntrada = nullptr;
    QLineEdit* edtValor = nullptr;
    QPlainTextEdit* memoValor = nullptr;
    QComboBox* cbOpcoes = nullptr;
    QLabel* lblErro = nullptr;
    QScrollArea* scbPergunta = nullptr;
    QLabel* lblPergunta = nullptr;
    Mensagens::TEntradaMensagem FConfiguracao;
};

} // namespace Kestro::PDV::Apresentacao
