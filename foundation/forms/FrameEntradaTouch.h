#pragma once
// On-screen keyboard a screen places along its bottom edge and binds to its
// edit fields and fixed lists: numeric pad or letter keyboard by field kind,
// "Próximo" from field to field, CPF/CNPJ typed as digits only, a list's item
// chosen by the letters it begins with. Also the test that decides
// whether a touch keyboard is offered, and the build stamp of the captions.
// Main thread only.
#include <QFrame>
#include <QPointer>
#include <QVector>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QValidator;

namespace Kestro::PDV::Apresentacao {

enum TModoEntradaTouch : int { mtTexto, mtDocumento, mtValor, mtData };

// Validator pattern of a field that takes a formatted CPF or CNPJ; a field with
// it in a QRegularExpressionValidator is edited as digits only by the keyboard.
inline constexpr const char* MascaraCPFCNPJ = "\\d{3}\\.\\d{3}\\.\\d{3}-\\d{2}|\\d{2}\\.\\d{3}\\.\\d{3}\\/\\d{4}-\\d{2}";

struct TCampoEntradaTouch {
    QPointer<QWidget> Editor; // a line edit or a fixed list (a combo box that is not editable)
    QString Rotulo;
    TModoEntradaTouch Modo = mtTexto;
};

// Override consulted before the hardware test (the program gives the
// MostraTecladoTouch setting, read at each call).
void ConfigurarTecladoTouchDisponivel(std::function<bool()> Funcao);
// True when the override answers true or the machine has a touch screen.
bool TecladoTouchDisponivel();
// Build stamp shown in captions ("AAAA.MM.DD.NNN"); empty when unknown.
QString CarimboVersaoPDV();

class TFraEntradaTouchPDV : public QFrame {
    Q_OBJECT
public:
    explicit TFraEntradaTouchPDV(QWidget* pai = nullptr);

    // Binding order is the order "Próximo" walks.
    void Vincular(QLineEdit* Editor, const QString& Rotulo, TModoEntradaTouch Modo);
    // A fixed list: the letters typed since the field was entered choose the
    // first item they begin with ("S", "P": "SP"); "Apagar" takes the last one
    // back, "Limpar" chooses the blank item.
    void Vincular(QComboBox* Lista, const QString& Rotulo, TModoEntradaTouch Modo);
    // Opens for the focused bound field (or the first valid one); closes when open.
    void Alternar();
    // Gives a held CPF/CNPJ field its mask back and hides the keyboard.
    void Fechar();
    bool Aberto() const;
    bool ModoTexto() const;

    // The keyboard opens with its top at the footer's top - height + 1.
    void SetRodape(QWidget* Rodape) { FRodape = Rodape; }
    QWidget* Rodape() const { return FRodape; }
    // Minimum text PPI: below it the font becomes 13 px scaled to this PPI on opening.
    void SetPPITexto(int PPI) { FPPITexto = PPI; }
    int PPITexto() const { return FPPITexto; }
    int IndiceAtual() const { return FIndice; }

    // Variants of the keypad (the defaults are the checkout's): the numeric
    // separators become "000" and "00", shown for every numeric field; the
    // caption of the next-field key on the last field; the characters of the
    // symbol layer (up to 28); the widest the numeric pad grows.
    void SetTeclasZeros(bool Valor);
    void SetLegendaConclusao(const QString& Legenda) { FLegendaConclusao = Legenda; }
    void SetSimbolos(const QString& Simbolos) { FSimbolosTexto = Simbolos.left(28); }
    void SetLarguraNumerica(int Largura) { FLarguraNumerica = Largura; }
    // Runs on the next-field key at the last field in place of closing.
    void SetAoConcluir(std::function<void()> Acao) { FAoConcluir = std::move(Acao); }

signals:
    // Opened, closed, or the edited field changed between text and non-text.
    void OnLayout();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void ClicarTecla(QToolButton* Tecla);
    int IndiceCampo(QWidget* Controle) const;
    bool CampoValido(int Indice) const;
    int ProximoCampo() const;
    void MudarCampo(int Indice);
    void FocoMudou(QWidget* Novo);
    void AtualizarTeclas();
    void DisporTeclas();
    void PrepararDocumento();
    void RestaurarDocumento();
    void Digitar(QWidget* Editor, QChar Caractere, int Tecla);
    void DigitarNaLista(QComboBox* Lista, int Tag);

    QLabel* lblCampo = nullptr;
    QWidget* pnlNumerico = nullptr;
    QWidget* pnlTexto = nullptr;
    QToolButton* btnSeparador = nullptr;
    QToolButton* btnVirgula = nullptr;
    QToolButton* btnProximoNumero = nullptr;
    QToolButton* btnProximoTexto = nullptr;
    QToolButton* btnSimbolos = nullptr;
    QToolButton* btnMaiusculas = nullptr;
    QVector<QToolButton*> FLetras;

    QVector<TCampoEntradaTouch> FCampos;
    int FIndice = -1;
    bool FMaiusculas = false;
    bool FSimbolos = false;
    QPointer<QWidget> FRodape;
    int FPPITexto = 0;
    QPointer<QLineEdit> FDocumento;
    QPointer<const QValidator> FMascaraDocumento;
    int FMaxDocumento = 0;
    QString FBuscaLista; // the letters typed into the list being edited
    bool FTeclasZeros = false;
    QString FLegendaConclusao;
    QString FSimbolosTexto;
    int FLarguraNumerica = 228;
    std::function<void()> FAoConcluir;
};

} // namespace Kestro::PDV::Apresentacao
