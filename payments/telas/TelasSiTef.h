#pragma once
// The operator's SiTef screens, laid over the checkout window while a card
// transaction runs: a card with the header "Pagamento com SiTef" and the
// transaction's value, a body, and "Cancelar operação" / "Retornar" /
// "Confirmar". The message window (wait or blocking message), the menu
// window (a list, or "Sim"/"Não") and the field window (with the field
// rules and the keypad). Enter presses "Confirmar" and Escape "Cancelar
// operação", each only while shown and enabled. Modal results: mrOk
// (Confirmar), mrCancel (Cancelar operação), mrRetry (Retornar).
// Main thread only.
#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <exception>
#include <functional>

#include "foundation/core/Currency.h"
#include "payments/tef/TiposTEF.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QTextEdit;
class QPushButton;
class QTimer;

namespace Kestro::PDV::Pagamentos {

using Kestro::Currency;
class TFraSiTefTeclado;

class TFrmSiTefBase : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSiTefBase(QWidget* Dono = nullptr);

    // Places the screen over the reference window (else the active one)
    // between its header and status bar, with a tinted picture of what it
    // covers behind the card, or over the monitor's work area; shows the value
    // when above zero ("R$ 1.234,50").
    void PrepararVisual(Currency Valor, QWidget* Referencia = nullptr);
    // mrOk, mrCancel or mrRetry once closed; 0 before.
    [[nodiscard]] int ModalResultado() const { return FModalResultado; }
    // Closes with the result unless PodeFechar refuses; Rejected counts as mrCancel.
    void done(int Resultado) override;

    QLabel* imgFundo = nullptr;
    QWidget* pnlCartao = nullptr;
    QWidget* pnlTop = nullptr;
    QWidget* pbCabecalho = nullptr;
    QLabel* lblIcone = nullptr;
    QLabel* lblDescricaoTela = nullptr;
    QLabel* lblSubtitulo = nullptr;
    QLabel* lblValorTitulo = nullptr;
    QLabel* lblValorTransacao = nullptr;
    QWidget* pnlCorpo = nullptr;
    QWidget* pnlBotton = nullptr;
    QPushButton* btnCancelar = nullptr;
    QPushButton* btnvoltar = nullptr;
    QPushButton* btnConfirmar = nullptr;

    // Whether the window may close now (the blocking message with a time sets it false).
    std::function<bool()> PodeFechar;

protected:
    // Key preview; true when the key was consumed.
    virtual bool FormKeyDown(QKeyEvent* e);
    virtual void Confirmar();
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void AjustarLayout();
    [[nodiscard]] int Px(int Valor) const;

    bool FPreparado = false;
    QColor FCorInicial{18, 61, 72};
    QColor FCorFinal{18, 109, 105};

private:
    int FModalResultado = 0;
};

class TFrmSitefMensagem : public TFrmSiTefBase {
    Q_OBJECT
public:
    explicit TFrmSitefMensagem(QWidget* Dono = nullptr);
    void SetMensagem(const QString& Texto);

    QWidget* shpEstado = nullptr;
    QLabel* lblEstado = nullptr;
    QTextEdit* memMensagem = nullptr;
    QLabel* lblOrientacao = nullptr;
    QTimer* tmrMensagem = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void AjustarRolagem();
};

class TFrmSitefMenu : public TFrmSiTefBase {
    Q_OBJECT
public:
    explicit TFrmSitefMenu(QWidget* Dono = nullptr);

    // Shows one menu modally; AItemSelecionado is -1 unless confirmed,
    // AVoltar true when the operator went back (mrRetry).
    static int MostrarMenuSitef(const QString& ATitulo, const QStringList& AOpcoes, Currency AValor,
                                int& AItemSelecionado, bool& AVoltar);

    // Trimmed; empty becomes "Selecione uma opção".
    void SetTitulo(const QString& Titulo);
    // Exactly "0:SIM" and "1:NÃO" (A-Z in any case) is the yes/no mode:
    // no list, "Sim" and "Não".
    void SetMenu(const QStringList& Opcoes);
    void SetValorTransacao(Currency Valor) { FValor = Valor; }
    [[nodiscard]] bool SimNao() const { return FSimNao; }
    [[nodiscard]] int ItemSelecionado() const;

    QPushButton* btnNao = nullptr;
    QLabel* lblMensagem = nullptr;
    QListWidget* Menu = nullptr;
    QLabel* lblAjuda = nullptr;

protected:
    bool FormKeyDown(QKeyEvent* e) override;
    void Confirmar() override;
    void showEvent(QShowEvent* e) override;

private:
    bool FSimNao = false;
    Currency FValor;
};

class TFrmSitefObtemCampo : public TFrmSiTefBase {
    Q_OBJECT
public:
    explicit TFrmSitefObtemCampo(QWidget* Dono = nullptr);

    // Shows one field request modally; Texto receives the answer, which
    // passed the field rules, only when the result is mrOk. An unexpected
    // failure while confirming closes the window and is raised here.
    static int LerCampoAPI(const TEF::TKacTEFAPIDefinicaoCampo& Definicao, Currency ValorTransacao, QString& Texto);

    void Configurar(const TEF::TKacTEFAPIDefinicaoCampo& Definicao, Currency Valor);
    [[nodiscard]] const QString& Resposta() const { return FResposta; }
    [[nodiscard]] bool Monetario() const { return FMonetario; }

    QLabel* lblMensagem = nullptr;
    QWidget* pnlEntrada = nullptr;
    QLabel* lblCampo = nullptr;
    QLineEdit* edtValorTexto = nullptr;
    QLabel* lblAjuda = nullptr;
    QLabel* lblErro = nullptr;
    QPushButton* btnTeclado = nullptr;
    TFraSiTefTeclado* Teclado = nullptr;

protected:
    void Confirmar() override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    class TEditor;
    // True when the key was swallowed.
    bool TeclaDigitada(QKeyEvent* e);
    void TextoAlterado();
    void MostrarCentavos(const QString& Digitos);
    void MostrarErro(const QString& Mensagem);
    void EsconderErro();
    void LayoutTeclado();

    TEF::TKacTEFAPIDefinicaoCampo FDefinicaoAPI;
    bool FMonetario = false;
    bool FFormatando = false;
    bool FVinculado = false;
    QString FResposta;
    std::exception_ptr FFalha;
};

} // namespace Kestro::PDV::Pagamentos
