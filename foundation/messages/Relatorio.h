#pragma once
// Text report window: a monospaced, unwrapped viewer with "Fechar",
// "Imprimir" (F12, prints without closing) and "Copiar para suporte".
#include "foundation/messages/Dialogo.h"

namespace Kestro::Mensagens {

class TfrmRelatorioMensagemVCL : public TfrmMensagemVCL {
    Q_OBJECT
public:
    explicit TfrmRelatorioMensagemVCL(QWidget* donoPopup = nullptr);

    void ConfigurarRelatorio(const QString& texto);
    // Print dialog over the window; prints the text with the caption as document title.
    void ImprimirRelatorio();
    QString TextoRelatorio() const;

protected:
    void AjustarLayout() override;
    bool ProcessarTecla(QKeyEvent* e) override;
    void ClicarBotao(TBotaoRodape* botao) override;

private:
    void CopiarRelatorioClick();
    QPlainTextEdit* memTexto = nullptr;
    bool FRelatorioConfigurado = false;
};

} // namespace Kestro::Mensagens
