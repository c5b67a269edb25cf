#pragma once
// Input request window of the framework: the question dialog with a field
// (line, multi-line text or list), "Confirmar" and "Cancelar". Confirming
// checks the value and keeps the window open with the error when refused.
#include "foundation/messages/Dialogo.h"
#include "foundation/messages/Entrada.h"

class QComboBox;
class QLineEdit;

namespace Kestro::Mensagens {

class TfrmEntradaMensagemVCL : public TfrmMensagemVCL {
    Q_OBJECT
public:
    explicit TfrmEntradaMensagemVCL(QWidget* donoPopup = nullptr);

    void Configurar(const TEntradaMensagem& configuracao, const QRect& area, const QString& contexto);
    void AplicarTema(const TTemaMensagem& tema);
    QString Valor() const;
    int Indice() const;

protected:
    int PosicionarEntrada(int topo, int largura) override;
    // A list as wide as its longest option (a certificate's line, say).
    int LarguraEntrada() const override;
    void ClicarBotao(TBotaoRodape* botao) override;

private:
    void btnConfirmarClick();
    QWidget* CampoVisivel() const;

    QLabel* lblErro = nullptr;
    QLineEdit* edtValor = nullptr;
    QPlainTextEdit* memoValor = nullptr;
    QComboBox* cbOpcoes = nullptr;
    TEntradaMensagem FConfiguracao;
};

} // namespace Kestro::Mensagens
