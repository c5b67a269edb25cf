#pragma once
// TFrmOpcoesPDV: the checkout's menus as a grid of large buttons for a touch
// terminal ("Opções" tile, F1, and the "Item" tile). One screen per menu
// level; the options are the menu's visible entries, grouped in up to three
// columns, each button with the entry's fixed and own shortcuts. Main thread.
#include <QDialog>
#include <QKeySequence>
#include <QVector>
#include <utility>

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace Kestro::PDV::Apresentacao {

class TPainelPDV;

// One option of a menu level: its entry, and the Item sub-menu's enabled flag.
struct TOpcaoMenuPDV {
    QAction* Acao = nullptr;
    QMenu* SubMenu = nullptr; // the entry opens this menu
    bool Habilitada = true;
};

class TFrmOpcoesPDV : public QDialog {
    Q_OBJECT
public:
    explicit TFrmOpcoesPDV(QWidget* dono = nullptr);

    // Lays the options of the menu out over `area` (screen coordinates), u the
    // window's unit. `principal`: the main menu (five groups with icons).
    // More than 20 options: EInvalidOpException "O menu tem mais opções do que
    // botões no formulário.".
    void Montar(const QString& menu, const QVector<TOpcaoMenuPDV>& opcoes, bool principal, const QRect& area,
                int unidade);
    void RegistrarAtalho(const QKeySequence& tecla, QPushButton* botao);
    [[nodiscard]] QPushButton* Botao(int indice) const { return FBotoes.value(indice); }
    [[nodiscard]] QPushButton* Voltar() const { return FVoltar; }
    [[nodiscard]] QVector<TPainelPDV*> Grupos() const { return FGrupos; }

    // The fixed shortcut of an option of a menu ("" when none).
    [[nodiscard]] static QKeySequence AtalhoFixoOpcao(const QString& menu, const QString& opcao);
    // The group (0 to 4) of an option of the main menu or of "Caixa".
    [[nodiscard]] static int GrupoOpcao(const QString& menu, const QString& opcao, int indice, int linhasPorColuna);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLabel* FTitulo;
    QPushButton* FVoltar;
    QVector<TPainelPDV*> FGrupos;
    QVector<QLabel*> FIconesGrupos, FRotulosGrupos;
    QVector<QPushButton*> FBotoes;
    QVector<std::pair<QKeySequence, QPushButton*>> FAtalhos;
};

// The legend of a menu entry without its accelerator mark.
[[nodiscard]] QString LegendaSemAcelerador(const QString& legenda);

} // namespace Kestro::PDV::Apresentacao
