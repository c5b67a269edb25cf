#pragma once
// The program's look for every window built on the base forms, taken from
// the checkout window: its colours and font, buttons (the confirming one in
// the checkout's green, each with the badge of its F-key or shortcut), fields
// framed as its entry field, grids with its blue titles and alternating rows,
// white cards on its warm grey, group boxes and tabs. A base form applies it
// to itself once; its rules reach only the widgets the form itself holds,
// never a message window or another form shown over it. Main thread.
#include <QColor>
#include <QString>

class QAbstractButton;
class QHeaderView;
class QLabel;
class QListWidget;
class QTreeWidget;
class QWidget;

namespace Kestro::PDV::Apresentacao {

// The checkout window's colours (as its layout gives them) that the other windows take.
namespace CoresPDV {
inline constexpr QRgb Fundo = 0xFFF2F0ED;           // the window behind the cards
inline constexpr QRgb Cartao = 0xFFFFFFFF;          // the cards
inline constexpr QRgb Tinta = 0xFF102D46;           // titles and text
inline constexpr QRgb TintaSecundaria = 0xFF415A73; // information text
inline constexpr QRgb Azul = 0xFF004080;            // grid titles, solid header
inline constexpr QRgb AzulInicio = 0xFF002851;      // header gradient, from the left
inline constexpr QRgb AzulFim = 0xFF1265A6;
inline constexpr QRgb Foco = 0xFF1776C2;       // the focused entry's frame
inline constexpr QRgb BordaCampo = 0xFF92AABD; // the unfocused entry's frame
inline constexpr QRgb Linha = 0xFFDFE4E8;      // row separators, card edges
inline constexpr QRgb LinhaAlternada = 0xFFF6F5F1;
inline constexpr QRgb Selecao = 0xFFC6E6FF;
inline constexpr QRgb Confirmar = 0xFF087353; // "Receber · F12"
inline constexpr QRgb Botao = 0xFFDCEBFF;     // "Teclado"
inline constexpr QRgb TintaBotao = 0xFF004080;
inline constexpr QRgb DesabilitadoTexto = 0xFF666E73;
inline constexpr QRgb DesabilitadoFundo = 0xFFEAEEF0;
} // namespace CoresPDV

// What a button does in its window, which decides its colours.
enum class TPapelBotao { bpComum, bpConfirmar, bpVoltar };
void DefinirPapelBotao(QAbstractButton* Botao, TPapelBotao Papel);

// The badge of the key that presses the button ("F12", "Esc", "Ctrl+Shift+E"),
// drawn inside its right end; none when the caption already names the key.
void MarcarAtalho(QAbstractButton* Botao, const QString& Tecla);
// The key a button's badge shows; empty when it has none.
[[nodiscard]] QString AtalhoMarcado(const QAbstractButton* Botao);

// The columns of a grid as wide as their titles and contents, `elastica`
// taking what is left: the grid never scrolls sideways while it has room.
void AjustarColunasALargura(QHeaderView* Cabecalho, int Elastica);
// The same for a long list, measured on a sample of its rows (the first,
// the last, some between and each column's longest text) instead of asking
// every row's size; called again after the rows change.
void AjustarColunasPelaAmostra(QTreeWidget* Lista, int Elastica);

// A list that chooses the page shown beside it, drawn as a side menu.
void MarcarNavegacao(QListWidget* Lista);

// A base form's palette, font and style sheet (from its constructor).
void PrepararEstiloPDV(QWidget* Janela);
// Puts a widget the form holds, and what it holds, under the style's rules.
void MarcarEstiloPDV(QWidget* Widget);
// What waits for the window's first show: alternating grid rows, and the
// badges of `esc` and of every button with a shortcut of its own.
void ConcluirEstiloPDV(QWidget* Janela, QAbstractButton* Esc);
// Palette, font and rules taken back (the checkout window draws its own).
void RemoverEstiloPDV(QWidget* Janela);

[[nodiscard]] QString FolhaEstiloPDV();

// The parts of the base forms: the title band in the checkout header's
// gradient (white title, light subtitle), the white card the content sits
// on, and the white footer under a thin line.
struct TFaixaTitulo {
    QWidget* Faixa;
    QLabel* Fundo; // a picture behind the titles, hidden until one is given
    QLabel* Logo;
    QLabel* Titulo;
    QLabel* Subtitulo; // hidden until it has a text
};
// The band with its parts, named as the base forms name them.
[[nodiscard]] TFaixaTitulo MontarFaixaTitulo(QWidget* Pai, const QString& NomeFaixa, const QString& NomeSubtitulo);
[[nodiscard]] QWidget* CriarCartao(QWidget* Pai);
[[nodiscard]] QWidget* CriarRodape(QWidget* Pai);

} // namespace Kestro::PDV::Apresentacao
