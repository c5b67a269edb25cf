/*
 * Runs an on-screen keyboard that types into the bound fields by sending them key events, so they
 * handle its keys like those of a real keyboard. Alternar picks a field, PrepararDocumento strips
 * a document field to bare digits, and AtualizarTeclas sets the captions and tags that ClicarTecla
 * later acts on. Focus changes and the next-field key both go through MudarCampo, which masks the
 * old document field before preparing the new one. FIndice names the current field and outlives
 * closing, so Aberto also asks whether the frame is visible. DisporTeclas places the keys by the
 * order in which the constructor made them.
 */
#include "foundation/forms/FrameEntradaTouch.h"

#include <QCoreApplication>

#include "foundation/log/DiretoriosAplicativo.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <algorithm>
#include <mutex>

namespace Kestro::PDV::Apresentacao {

namespace {

std::mutex gMutexTouch;
std::function<bool()> gTecladoTouchDisponivel;

// One character for each of the 28 letter keys, in screen order: ten, ten and eight. Simbolos
// fills the same keys but has 27 characters, so the last key goes blank in that layer.
const QString Letras = QStringLiteral("qwertyuiopasdfghjklçzxcvbnm-");
const QString Simbolos = QStringLiteral("1234567890áéíóúãõâêôà!?.,/-");

// Commands other than this one are negative, so they cannot collide with the character codes that
// the remaining keys carry as their tag.
constexpr int TagApagar = 8;
constexpr int TagLimpar = -1;
constexpr int TagFechar = -2;
constexpr int TagProximo = -3;
constexpr int TagSimbolos = -4;
constexpr int TagMaiusculas = -5;
constexpr int TagDoisZeros = -6;
constexpr int TagTresZeros = -7;

int Tag(const QToolButton* b) { return b->property("Tag").toInt(); }

QString SomenteDigitos(const QString& t) {
    QString r;
    for (QChar c : t)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) r += c;
    return r;
}

} // namespace

void ConfigurarTecladoTouchDisponivel(std::function<bool()> Funcao) {
    std::lock_guard lock(gMutexTouch);
    gTecladoTouchDisponivel = std::move(Funcao);
}

bool TecladoTouchDisponivel() {
    std::function<bool()> sobrepor;
    {
        std::lock_guard lock(gMutexTouch);
        // Copied under the lock and called after it is released, so the function may itself call
        // ConfigurarTecladoTouchDisponivel without a deadlock. An answer of false does not rule
        // the keyboard out: the device test still follows.
        sobrepor = gTecladoTouchDisponivel;
    }
    if (sobrepor && sobrepor()) return true;
    for (const QInputDevice* d : QInputDevice::devices())
        if (d->type() == QInputDevice::DeviceType::TouchScreen) return true;
    return false;
}

QString CarimboVersaoPDV() {
    return Infraestrutura::VersaoExecutavel(QCoreApplication::applicationFilePath());
}

TFraEntradaTouchPDV::TFraEntradaTouchPDV(QWidget* pai)
    : QFrame(pai), FLegendaConclusao(QStringLiteral("Concluir")), FSimbolosTexto(Simbolos) {
    setObjectName(QStringLiteral("FraEntradaTouchPDV"));
    resize(764, 196);
    QFont f = font();
    f.setFamily(QStringLiteral("Segoe UI"));
    f.setPixelSize(13);
    f.setBold(true);
    setFont(f);
    lblCampo = new QLabel(QStringLiteral("Campo ativo"), this);
    lblCampo->setObjectName(QStringLiteral("lblCampo"));
    pnlNumerico = new QWidget(this);
    pnlNumerico->setObjectName(QStringLiteral("pnlNumerico"));
    pnlTexto = new QWidget(this);
    pnlTexto->setObjectName(QStringLiteral("pnlTexto"));
    pnlTexto->hide();

    auto tecla = [this](QWidget* painel, const QString& legenda, int tag, const char* nome = nullptr) {
        auto* b = new QToolButton(painel);
        b->setText(legenda);
        b->setProperty("Tag", tag);
        // A click must leave the focus in the field being edited; a key that took it would set off
        // FocoMudou and end the field's selection.
        b->setFocusPolicy(Qt::NoFocus);
        if (nome) b->setObjectName(QString::fromLatin1(nome));
        // The tag is read when the key is clicked, not here, so AtualizarTeclas and SetTeclasZeros
        // change what a key does by changing its property alone.
        connect(b, &QToolButton::clicked, this, [this, b] { ClicarTecla(b); });
        return b;
    };
    // The order is the screen order, four keys to a row with the command last. These twelve and
    // the four made below give the 16 that DisporTeclas expects. A digit's tag is its character
    // code, 55 for "7".
    const struct {
        const char* legenda;
        int tag;
    } numericas[] = {{"7", 55}, {"8", 56}, {"9", 57}, {"Apagar", TagApagar}, {"4", 52}, {"5", 53},
                     {"6", 54}, {"Limpar", TagLimpar}, {"1", 49}, {"2", 50}, {"3", 51}, {"Fechar", TagFechar}};
    for (const auto& n : numericas) tecla(pnlNumerico, QString::fromUtf8(n.legenda), n.tag);
    btnSeparador = tecla(pnlNumerico, QStringLiteral("."), 46, "btnSeparador");
    tecla(pnlNumerico, QStringLiteral("0"), 48);
    btnVirgula = tecla(pnlNumerico, QStringLiteral(","), 44, "btnVirgula");
    btnProximoNumero = tecla(pnlNumerico, QStringLiteral("Próximo"), TagProximo, "btnProximoNumero");

    for (int i = 0; i < 28; ++i) {
        // Names run from btnLetra01 to btnLetra28, padded to two digits.
        const QByteArray nome = QStringLiteral("btnLetra%1").arg(i + 1, 2, 10, QLatin1Char('0')).toLatin1();
        FLetras.append(tecla(pnlTexto, Letras.mid(i, 1), Letras.at(i).unicode(), nome.constData()));
    }
    // These seven form the last row; with the 28 letters they make the 35 keys DisporTeclas counts
    // on.
    btnSimbolos = tecla(pnlTexto, QStringLiteral("123 Á"), TagSimbolos, "btnSimbolos");
    btnMaiusculas = tecla(pnlTexto, QStringLiteral("Maiúsc."), TagMaiusculas, "btnMaiusculas");
    tecla(pnlTexto, QStringLiteral("Espaço"), 32);
    tecla(pnlTexto, QStringLiteral("Apagar"), TagApagar);
    tecla(pnlTexto, QStringLiteral("Limpar"), TagLimpar);
    tecla(pnlTexto, QStringLiteral("Fechar"), TagFechar);
    btnProximoTexto = tecla(pnlTexto, QStringLiteral("Próximo"), TagProximo, "btnProximoTexto");

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* novo) { FocoMudou(novo); });
    hide();
}

void TFraEntradaTouchPDV::SetTeclasZeros(bool Valor) {
    FTeclasZeros = Valor;
    btnSeparador->setText(Valor ? QStringLiteral("000") : QStringLiteral("."));
    // The negative tags make ClicarTecla send three or two separate "0" presses. While the flag is
    // set, AtualizarTeclas leaves the captions and visibility of both keys alone.
    btnSeparador->setProperty("Tag", Valor ? TagTresZeros : 46);
    btnVirgula->setText(Valor ? QStringLiteral("00") : QStringLiteral(","));
    btnVirgula->setProperty("Tag", Valor ? TagDoisZeros : 44);
}

void TFraEntradaTouchPDV::Vincular(QLineEdit* Editor, const QString& Rotulo, TModoEntradaTouch Modo) {
    FCampos.append({Editor, Rotulo, Modo});
}

void TFraEntradaTouchPDV::Vincular(QComboBox* Lista, const QString& Rotulo, TModoEntradaTouch Modo) {
    FCampos.append({Lista, Rotulo, Modo});
}

// Tested again at each use, since a field can be disabled, hidden or destroyed after binding; a
// destroyed one reads as null through its QPointer. The read-only test applies to line edits only.
bool TFraEntradaTouchPDV::CampoValido(int i) const {
    if (i < 0 || i >= FCampos.size()) return false;
    const QWidget* e = FCampos[i].Editor;
    const auto* texto = qobject_cast<const QLineEdit*>(e);
    return e && e->isEnabled() && e->isVisible() && e->focusPolicy() != Qt::NoFocus && !(texto && texto->isReadOnly());
}

// Climbs from the control to its parents, so focus on a widget inside a bound field counts as that
// field. The nearest bound one decides: when it is not valid the answer is -1, without looking
// further up.
int TFraEntradaTouchPDV::IndiceCampo(QWidget* controle) const {
    for (QWidget* w = controle; w; w = w->parentWidget()) {
        for (int i = 0; i < FCampos.size(); ++i)
            if (FCampos[i].Editor == w) return CampoValido(i) ? i : -1;
    }
    return -1;
}

// Looks only forward and does not wrap round, so -1 means the current field is the last usable
// one.
int TFraEntradaTouchPDV::ProximoCampo() const {
    for (int i = FIndice + 1; i < FCampos.size(); ++i)
        if (CampoValido(i)) return i;
    return -1;
}

bool TFraEntradaTouchPDV::Aberto() const { return isVisible() && FIndice >= 0 && FIndice < FCampos.size(); }

bool TFraEntradaTouchPDV::ModoTexto() const { return Aberto() && FCampos[FIndice].Modo == mtTexto; }

void TFraEntradaTouchPDV::Alternar() {
    if (Aberto()) {
        Fechar();
        return;
    }
    if (!TecladoTouchDisponivel()) return;
    int indice = IndiceCampo(window()->focusWidget());
    // Reached without an index when the focus is on no valid bound field; the first valid one is
    // then taken.
    for (int i = 0; indice < 0 && i < FCampos.size(); ++i)
        if (CampoValido(i)) indice = i;
    if (indice < 0) return;
    FIndice = indice;
    FBuscaLista.clear();
    PrepararDocumento();
    FMaiusculas = false;
    FSimbolos = false;
    if (FRodape && parentWidget()) {
        const int topoRodape = parentWidget()->mapFromGlobal(FRodape->mapToGlobal(QPoint(0, 0))).y();
        // The extra pixel makes the frame overlap the footer's first row: with the footer at 600
        // and a height of 196 it starts at 405 and ends on row 600.
        move(x(), topoRodape - height() + 1);
    }
    show();
    raise();
    if (FPPITexto > 96) {
        QFont f = font();
        // Scaled from 13 each time, not from the current size, so reopening does not enlarge it
        // further. Adding 48 rounds to nearest: 144 PPI gives 1920 / 96 = 20, and 120 gives 16.
        f.setPixelSize((13 * FPPITexto + 48) / 96);
        setFont(f);
    }
    // Comes after the font, because DisporTeclas measures the captions to size the command column.
    AtualizarTeclas();
    emit OnLayout();
    FCampos[FIndice].Editor->setFocus();
}

void TFraEntradaTouchPDV::Fechar() {
    // Done even when the frame is already hidden, so a document left incomplete at an earlier
    // closing gets its mask once its digits are complete.
    RestaurarDocumento();
    if (isVisible()) {
        hide();
        emit OnLayout();
    }
}

void TFraEntradaTouchPDV::MudarCampo(int indice) {
    // An index of -1 comes from focus on something that is not a valid bound field: the keyboard
    // then stays with the last one. Callers check Aberto first, so FIndice is a valid position
    // here.
    if (indice < 0 || indice == FIndice) return;
    const bool eraTexto = FCampos[FIndice].Modo == mtTexto;
    // Must precede PrepararDocumento, which does nothing while a document field is still held.
    RestaurarDocumento();
    FIndice = indice;
    FBuscaLista.clear();
    PrepararDocumento();
    FSimbolos = false;
    AtualizarTeclas();
    if (eraTexto != (FCampos[FIndice].Modo == mtTexto)) emit OnLayout();
}

void TFraEntradaTouchPDV::FocoMudou(QWidget* novo) {
    // The new widget is null when the application loses the focus; the current field is kept.
    if (!Aberto() || !novo) return;
    MudarCampo(IndiceCampo(novo));
}

void TFraEntradaTouchPDV::AtualizarTeclas() {
    if (FIndice < 0 || FIndice >= FCampos.size()) return;
    const TCampoEntradaTouch& campo = FCampos[FIndice];
    lblCampo->setText(campo.Rotulo);
    pnlTexto->setVisible(campo.Modo == mtTexto);
    pnlNumerico->setVisible(campo.Modo != mtTexto);
    if (!FTeclasZeros) {
        btnVirgula->setVisible(campo.Modo == mtValor);
        btnSeparador->setVisible(campo.Modo == mtValor || campo.Modo == mtData);
        // Only the caption changes for a date; the tag remains 46, which is why ClicarTecla reads
        // this key's character from its text.
        btnSeparador->setText(campo.Modo == mtData ? QStringLiteral("/") : QStringLiteral("."));
    }
    const QString proximo = ProximoCampo() < 0 ? FLegendaConclusao : QStringLiteral("Próximo");
    btnProximoNumero->setText(proximo);
    btnProximoTexto->setText(proximo);
    btnSimbolos->setText(FSimbolos ? QStringLiteral("ABC") : QStringLiteral("123 Á"));
    const QString& fonte = FSimbolos ? FSimbolosTexto : Letras;
    for (int i = 0; i < FLetras.size(); ++i) {
        QString c = i < fonte.size() ? fonte.mid(i, 1) : QString();
        if (FMaiusculas) c = c.toUpper();
        FLetras[i]->setText(c);
        // Keys past the end of the layer's characters get tag 0, which ClicarTecla ignores.
        FLetras[i]->setProperty("Tag", c.isEmpty() ? 0 : int(c.at(0).unicode()));
    }
    DisporTeclas();
}

// The events go straight to the editor and are handled before sendEvent returns, so they can live
// on the stack and successive keys keep their order. Backspace carries no text, as it inserts
// nothing.
void TFraEntradaTouchPDV::Digitar(QWidget* editor, QChar c, int tecla) {
    const QString texto = tecla == Qt::Key_Backspace ? QString() : QString(c);
    QKeyEvent press(QEvent::KeyPress, tecla, Qt::NoModifier, texto);
    QCoreApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, tecla, Qt::NoModifier, texto);
    QCoreApplication::sendEvent(editor, &release);
}

void TFraEntradaTouchPDV::ClicarTecla(QToolButton* b) {
    if (!Aberto() || !CampoValido(FIndice)) return;
    const int tag = Tag(b);
    QWidget* editor = FCampos[FIndice].Editor;
    switch (tag) {
    case TagMaiusculas:
        FMaiusculas = !FMaiusculas;
        AtualizarTeclas();
        return;
    case TagSimbolos:
        FSimbolos = !FSimbolos;
        AtualizarTeclas();
        return;
    case TagProximo: {
        const int proximo = ProximoCampo();
        if (proximo < 0) {
            // With an action set, Fechar is not called here, so a held document field keeps its
            // bare digits until the action or a later change of field restores it.
            if (FAoConcluir)
                FAoConcluir();
            else
                Fechar();
            return;
        }
        QWidget* seguinte = FCampos[proximo].Editor;
        seguinte->setFocus();
        if (auto* texto = qobject_cast<QLineEdit*>(seguinte)) texto->selectAll();
        MudarCampo(proximo);  // when the window is not active no focus change arrives
        return;
    }
    case TagFechar:
        Fechar();
        return;
    case 0:
        return;  // blank key of the symbol layer
    default:
        break;
    }
    editor->setFocus();
    // If the focus did not settle on the field or inside it, the key is dropped so that it does
    // not edit a field the operator has left.
    QWidget* foco = editor->window()->focusWidget();
    if (foco != editor && !editor->isAncestorOf(foco)) return;
    if (auto* lista = qobject_cast<QComboBox*>(editor)) {
        // The zero keys have no meaning in a list; 0 matches no branch of DigitarNaLista and
        // changes nothing.
        DigitarNaLista(lista, tag == TagTresZeros || tag == TagDoisZeros ? 0 : tag);
        return;
    }
    auto* texto = qobject_cast<QLineEdit*>(editor);
    if (tag == TagLimpar) {
        // With the whole text selected, a single Backspace empties the field.
        if (texto) texto->selectAll();
        Digitar(editor, QChar(8), Qt::Key_Backspace);
    } else if (tag == TagTresZeros || tag == TagDoisZeros) {
        for (int i = tag == TagTresZeros ? 3 : 2; i > 0; --i)
            Digitar(editor, u'0', Qt::Key_0);
    } else if (tag == TagApagar) {
        Digitar(editor, QChar(8), Qt::Key_Backspace);
    } else {
        const QChar c = b == btnSeparador ? b->text().at(0) : QChar(tag);
        // Qt's codes for ASCII letters and digits equal the uppercase character, so "a" (97) is
        // sent as 65. Others, such as "ç" or ",", go as unknown and are typed from the event's
        // text.
        const int codigo = c.unicode() < 128 && c.isLetterOrNumber() ? int(c.toUpper().unicode())
                           : c == QLatin1Char(' ')                   ? int(Qt::Key_Space)
                                                                     : int(Qt::Key_unknown);
        Digitar(editor, c, codigo);
    }
}

void TFraEntradaTouchPDV::DigitarNaLista(QComboBox* lista, int tag) {
    // The item the typed letters begin with; a blank one stands for "none chosen".
    const auto escolher = [lista](const QString& inicio) {
        for (int i = 0; i < lista->count(); ++i) {
            const QString item = lista->itemText(i);
            if (inicio.isEmpty() ? item.isEmpty() : item.startsWith(inicio, Qt::CaseInsensitive)) {
                lista->setCurrentIndex(i);
                return true;
            }
        }
        return false;
    };
    if (tag == TagLimpar) {
        FBuscaLista.clear();
        if (!escolher(QString())) lista->setCurrentIndex(-1);
    } else if (tag == TagApagar) {
        FBuscaLista.chop(1);
        // The shorter prefix is searched from the top again, so "SP" cut to "S" may land on
        // another item. With no letters left the blank item is chosen, or none if the list has no
        // blank.
        if (!escolher(FBuscaLista) && FBuscaLista.isEmpty()) lista->setCurrentIndex(-1);
    } else if (tag > 0) {
        // A letter that continues no item starts the search again from itself.
        const QChar c(tag);
        // With RJ, SC and SP, "S" picks SC and "P" then SP; an "R" finds no "SPR" and picks RJ. A
        // letter that begins no item leaves both the choice and the stored letters as they were.
        if (escolher(FBuscaLista + c))
            FBuscaLista += c;
        else if (escolher(QString(c)))
            FBuscaLista = QString(c);
    }
}

void TFraEntradaTouchPDV::PrepararDocumento() {
    if (FIndice < 0 || FIndice >= FCampos.size() || FDocumento) return;
    const TCampoEntradaTouch& campo = FCampos[FIndice];
    auto* e = qobject_cast<QLineEdit*>(campo.Editor.data());
    if (campo.Modo != mtDocumento || !e) return;
    const auto* validador = qobject_cast<const QRegularExpressionValidator*>(e->validator());
    if (!validador) return;
    const QString mascara = validador->regularExpression().pattern();
    // The mask is recognised by these pieces of its pattern; a validator lacking one of them
    // leaves the field as it is.
    for (const char* parte : {"|", "\\d{4}", "\\d{3}", "\\/"})
        if (!mascara.contains(QLatin1String(parte))) return;
    FDocumento = e;
    FMascaraDocumento = validador;
    FMaxDocumento = e->maxLength();
    const QString texto = e->text();
    // Positions are counted in digits, since the punctuation goes away: a cursor after "123.4"
    // moves from 5 to 4.
    const int antesCursor = SomenteDigitos(texto.left(e->cursorPosition())).size();
    int antesSelecao = 0, naSelecao = 0;
    if (e->hasSelectedText()) {
        antesSelecao = SomenteDigitos(texto.left(e->selectionStart())).size();
        naSelecao = SomenteDigitos(e->selectedText()).size();
    }
    // The validator has to go first: with the mask in force a fourth digit typed without its dot
    // would be refused. The text was saved above because the new limit cuts a formatted
    // 18-character one.
    e->setValidator(nullptr);
    e->setMaxLength(14);
    e->setText(SomenteDigitos(texto));
    if (naSelecao > 0)
        e->setSelection(antesSelecao, naSelecao);
    else
        e->setCursorPosition(antesCursor);
}

void TFraEntradaTouchPDV::RestaurarDocumento() {
    if (!FDocumento) return;
    QLineEdit* e = FDocumento;
    const QString d = SomenteDigitos(e->text());
    if (d.size() != 0 && d.size() != 11 && d.size() != 14) return;  // incomplete: stays unmasked
    // The old limit returns before the text, because 14 would cut the 18 characters of the longer
    // form. 12345678901 becomes 123.456.789-01, and 12345678000190 becomes 12.345.678/0001-90.
    e->setMaxLength(FMaxDocumento);
    e->setValidator(FMascaraDocumento);
    if (d.size() == 11)
        e->setText(d.mid(0, 3) + '.' + d.mid(3, 3) + '.' + d.mid(6, 3) + '-' + d.mid(9, 2));
    else if (d.size() == 14)
        e->setText(d.mid(0, 2) + '.' + d.mid(2, 3) + '.' + d.mid(5, 3) + '/' + d.mid(8, 4) + '-' + d.mid(12, 2));
    else
        e->clear();
    FDocumento = nullptr;
    FMascaraDocumento = nullptr;
}

void TFraEntradaTouchPDV::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    DisporTeclas();
}

void TFraEntradaTouchPDV::DisporTeclas() {
    const QList<QToolButton*> numericas = pnlNumerico->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    const QList<QToolButton*> textuais = pnlTexto->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    // A key added or removed needs these counts and the row tables below changed too; otherwise no
    // key is placed.
    if (numericas.size() != 16 || textuais.size() != 35) return;
    const int m = 4, v = 2;
    const QRect interno = rect().adjusted(6, 4, -6, -4);
    // isHidden tells the panel's own state even while the frame is not shown, which isVisible
    // would not.
    const bool texto = !pnlTexto->isHidden();
    const int margemRotulo = texto ? m : m + std::max(0, interno.width() - FLarguraNumerica);
    lblCampo->setGeometry(interno.left() + margemRotulo, interno.top(), std::max(0, interno.width() - margemRotulo), 20);
    const QRect painel(interno.left(), interno.top() + 20, interno.width(), std::max(0, interno.height() - 20));
    pnlNumerico->setGeometry(painel);
    pnlTexto->setGeometry(painel);
    const int w = painel.width(), h = painel.height();
    auto colocar = [&](QToolButton* b, int x0, int x1, int linha) {
        // Edges are multiplied before dividing, so the remainder is spread and neighbours share an
        // edge. At the initial 196 pixels the panel has 168: rows of 42, keys of 38.
        const int y0 = h * linha / 4, y1 = h * (linha + 1) / 4;
        b->setGeometry(x0 + m, y0 + v, std::max(0, x1 - x0 - 2 * m), std::max(0, y1 - y0 - 2 * v));
    };
    const int porLinha[] = {10, 10, 8, 7};
    int k = 0;
    for (int linha = 0; linha < 4; ++linha)
        for (int i = 0; i < porLinha[linha]; ++i, ++k)
            colocar(textuais[k], w * i / porLinha[linha], w * (i + 1) / porLinha[linha], linha);
    // The pad sits at the right. In a 752-pixel panel with the default 228 it starts at 524; a
    // command column of 66 leaves 162, or 54 for each digit column. A longer caption widens the
    // commands at the digits' expense.
    const int e = std::min(w, FLarguraNumerica);
    int f = 66;
    for (int linha = 0; linha < 4; ++linha) {
        QToolButton* b = numericas[linha * 4 + 3];
        f = std::max(f, b->fontMetrics().horizontalAdvance(b->text()) + 2 * m + 8);
    }
    const int g = std::max(0, e - f);
    const int deslocamento = w - e;
    for (int linha = 0; linha < 4; ++linha)
        for (int col = 0; col < 4; ++col) {
            const int x0 = col < 3 ? g * col / 3 : g;
            const int x1 = col < 3 ? g * (col + 1) / 3 : e;
            colocar(numericas[linha * 4 + col], deslocamento + x0, deslocamento + x1, linha);
        }
}

} // namespace Kestro::PDV::Apresentacao
