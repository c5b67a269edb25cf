/*
 * Lays one level of the checkout's menu out as grouped push buttons and reports the choice as the
 * dialog's result code. Montar sorts the options into panels with GrupoOpcao, finds their keys
 * with AtalhoFixoOpcao and fills buttons from a pool of 20 that the constructor creates once.
 * Clicking option i ends the dialog with 100 + i, an index into the list given to Montar, while
 * the back button rejects it. Montar also refills FAtalhos, which event uses to claim a key ahead
 * of application shortcuts and keyPressEvent uses to click the matching button.
 */
#include "checkout/TelaOpcoesPDV.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "checkout/BotaoVisualPDV.h"
#include "checkout/LayoutTelaPrincipal.h"
#include "foundation/forms/PainelPDV.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Apresentacao {

namespace {

// Both arrays are indexed by the group numbers 0 to 4 that GrupoOpcao returns for the main menu,
// so their order must follow that method. The titles hold accented letters and are read as UTF-8.
const char* const TitulosGrupos[] = {"Venda", "Fiscal e integração", "Caixa e manutenção", "Consultas", "Terminal"};
const char* const FundosGrupos[] = {"#E5EEF8", "#E9F4ED", "#E6EBEF", "#F4EEF9", "#E9EDF6"};

} // namespace

// "&Caixa" becomes "Caixa" and "A && B" becomes "A & B"; a lone mark at the end is dropped. The
// shortcut and group lookups compare the cleaned text, so moving an accelerator in a caption does
// not change them.
QString LegendaSemAcelerador(const QString& legenda) {
    QString r;
    for (int i = 0; i < legenda.size(); ++i) {
        if (legenda[i] == u'&') {
            if (i + 1 < legenda.size() && legenda[i + 1] == u'&') {
                r += u'&';
                ++i;
            }
            continue;
        }
        r += legenda[i];
    }
    return r;
}

// Panels and buttons are created here once and hidden. Montar repositions and relabels them, so it
// can be called again on the same dialog.
TFrmOpcoesPDV::TFrmOpcoesPDV(QWidget* dono) : QDialog(dono) {
    setObjectName(QStringLiteral("FrmOpcoesPDV"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xF2, 0xF0, 0xED));
    setPalette(p);
    FTitulo = new QLabel(QStringLiteral("Menu de opções · F1"), this);
    FTitulo->setObjectName(QStringLiteral("lblTitulo"));
    FVoltar = new QPushButton(QStringLiteral("Voltar | Esc"), this);
    FVoltar->setObjectName(QStringLiteral("btnVoltar"));
    connect(FVoltar, &QPushButton::clicked, this, &QDialog::reject);
    for (int g = 0; g < 5; ++g) {
        auto* grupo = new TPainelPDV(QColor(QString::fromLatin1(FundosGrupos[g])), this);
        grupo->setObjectName(QStringLiteral("pnlGrupo%1").arg(g));
        auto* icone = new QLabel(grupo);
        icone->setPixmap(IconeVisualPDV(QColor(0x10, 0x2D, 0x46), 32));
        icone->setScaledContents(true);
        auto* rotulo = new QLabel(QString::fromUtf8(TitulosGrupos[g]), grupo);
        QPalette pr = rotulo->palette();
        pr.setColor(QPalette::WindowText, QColor(0x10, 0x2D, 0x46));
        rotulo->setPalette(pr);
        FGrupos << grupo;
        FIconesGrupos << icone;
        FRotulosGrupos << rotulo;
        grupo->hide();
    }
    for (int i = 0; i < 20; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("btnOpcao%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        b->hide();
        // Codes start at 100 to stay clear of QDialog's own results, 0 for rejected and 1 for
        // accepted. Montar replaces this connection once it knows which option the button shows.
        const int resultado = 100 + i;
        connect(b, &QPushButton::clicked, this, [this, resultado] { done(resultado); });
        FBotoes << b;
    }
}

// An empty menu name means the main menu. Captions must match exactly, accents included: a renamed
// entry silently loses its fixed key.
QKeySequence TFrmOpcoesPDV::AtalhoFixoOpcao(const QString& menu, const QString& opcao) {
    const QString o = LegendaSemAcelerador(opcao);
    if (menu.isEmpty()) {
        if (o == u"Caixa") return QKeySequence(QStringLiteral("Alt+F7"));
        if (o == u"Ferramentas") return QKeySequence(QStringLiteral("Alt+F8"));
        if (o == u"Manutenção de NFC-e") return QKeySequence(QStringLiteral("Alt+F9"));
        if (o == u"Item") return QKeySequence(QStringLiteral("Alt+F10"));
        return {};
    }
    QStringList ordem;
    if (menu == u"Caixa")
        ordem = {QStringLiteral("Abertura do dia"),
                 QStringLiteral("Entrada do operador"),
                 QStringLiteral("Abrir a gaveta"),
                 QStringLiteral("Sangria de caixa"),
                 QStringLiteral("Suprimento de caixa"),
                 QStringLiteral("Exibir Turno Atual"),
                 QStringLiteral("Exibir Consulta de Turnos"),
                 QStringLiteral("Fechamento do Turno"),
                 QStringLiteral("Fechamento do dia"),
                 QStringLiteral("Reimprimir fechamento do dia")};
    else if (menu == u"Ferramentas")
        ordem = {QStringLiteral("Gravar flash do movimento em arquivo"), QStringLiteral("Atualizar tabela IBPT"),
                 QStringLiteral("Geração Ato Cotepe ICMS 35/05"), QStringLiteral("Intermediadores de pagamento"),
                 QStringLiteral("Analisar conciliacao financeira (EConf)")};
    else if (menu == u"Item") {
        if (o == u"Detalhes do item") return QKeySequence(QStringLiteral("F2"));
        if (o == u"Desconto no item vendido") return QKeySequence(QStringLiteral("F6"));
        if (o == u"Cancelar item") return QKeySequence(QStringLiteral("F7"));
        return {};
    }
    QString chave = o;
    // These captions replace each other in the same menu position, so both forms share one key:
    // "Saída do operador" gets F3, as "Entrada do operador" does.
    if (chave == u"Abertura do Turno") chave = QStringLiteral("Abertura do dia");
    if (chave == u"Saída do operador") chave = QStringLiteral("Entrada do operador");
    const int i = ordem.indexOf(chave);
    // The position in the list decides the key: "Abertura do dia" at 0 gets F2 and "Sangria de
    // caixa" at 3 gets F5. Inserting an entry in the middle shifts the keys of those after it. An
    // unlisted caption or menu gives an empty sequence.
    return i < 0 ? QKeySequence() : QKeySequence(Qt::Key(Qt::Key_F2 + i));
}

// The main menu and "Caixa" are grouped by caption, and other menus by position. The result
// indexes the panels and the counters in Montar.
int TFrmOpcoesPDV::GrupoOpcao(const QString& menu, const QString& opcao, int indice, int linhasPorColuna) {
    const QString o = LegendaSemAcelerador(opcao);
    if (menu.isEmpty()) {
        static const QStringList venda = {QStringLiteral("Abre/Fecha cupom"),
                                          QStringLiteral("Cancelar cupom"),
                                          QStringLiteral("Cancelar item"),
                                          QStringLiteral("Desconto no item vendido"),
                                          QStringLiteral("Registrar DAV"),
                                          QStringLiteral("Registrar pré-venda"),
                                          QStringLiteral("Item")};
        static const QStringList caixa = {QStringLiteral("Caixa"), QStringLiteral("Ferramentas"),
                                          QStringLiteral("Flash do movimento")};
        static const QStringList consultas = {QStringLiteral("Consultar produto"),
                                              QStringLiteral("Contas a Receber de Cliente"),
                                              QStringLiteral("Procurar produto"), QStringLiteral("Procurar cliente")};
        static const QStringList terminal = {QStringLiteral("Bloquear PDV"), QStringLiteral("Fechar o aplicativo")};
        if (venda.contains(o)) return 0;
        if (caixa.contains(o)) return 2;
        if (consultas.contains(o)) return 3;
        if (terminal.contains(o)) return 4;
        // Main menu captions found in no list land in the fiscal group, so a new entry still
        // appears.
        return 1;
    }
    if (menu == u"Caixa") {
        static const QStringList primeiro = {QStringLiteral("Abertura do dia"), QStringLiteral("Abertura do Turno"),
                                             QStringLiteral("Entrada do operador"), QStringLiteral("Saída do operador"),
                                             QStringLiteral("Abrir a gaveta")};
        static const QStringList segundo = {QStringLiteral("Sangria de caixa"), QStringLiteral("Suprimento de caixa")};
        if (primeiro.contains(o)) return 0;
        if (segundo.contains(o)) return 1;
        return 2;
    }
    // With 7 options Montar passes 3 rows per column: indices 0 to 2 go to column 0, 3 to 5 to
    // column 1, and 6 to column 2. The max avoids a division by zero.
    return std::min(2, indice / std::max(1, linhasPorColuna));
}

void TFrmOpcoesPDV::Montar(const QString& menu, const QVector<TOpcaoMenuPDV>& opcoes, bool principal, const QRect& area,
                           int u) {
    // Checked before anything changes, so a refused call leaves the previous layout and shortcuts
    // in place.
    if (opcoes.size() > FBotoes.size())
        throw EInvalidOpException(QStringLiteral("O menu tem mais opções do que botões no formulário."));
    auto M = [u](int v) { return MedidaVisual(v, u); };
    setFont(FonteTela(M(13)));
    setGeometry(area);
    const int largura = area.width(), altura = area.height();
    const int m = M(12), H = M(60);
    // Three columns with four margins. With a width of 1008 and m = 12, each column is 320 wide
    // and they start at 12, 344 and 676.
    const int C = (largura - 4 * m) / 3;
    const int colunas = principal ? 5 : 3;

    // Rows: the fullest column.
    const int porColunaSub = (int(opcoes.size()) + 2) / 3;
    QVector<int> grupos;
    int contagem[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < opcoes.size(); ++i) {
        const int g = GrupoOpcao(principal ? QString() : menu, opcoes[i].Acao->text(), i, std::max(1, porColunaSub));
        grupos << g;
        ++contagem[g];
    }
    // On the main menu, groups 1 and 2 share the middle column and 3 and 4 the right one, so their
    // counts are added. Counts of 7, 4, 3, 4 and 2 give 7 rows.
    int R = principal ? std::max({contagem[0], contagem[1] + contagem[2], contagem[3] + contagem[4]}) : porColunaSub;
    R = std::max(1, R);
    const int h = std::min(M(47), (altura - H - 7 * m) / R);

    FTitulo->setFont(FonteTela(M(20), true));
    FTitulo->setText(principal ? QStringLiteral("Menu de opções · F1")
                               : QStringLiteral("Menu de opções · F1") + QStringLiteral("  ›  ") +
                                     LegendaSemAcelerador(menu));
    FTitulo->setGeometry(m, m, largura - 10 * m, std::min(H - m, M(42)));
    FVoltar->setGeometry(largura - 9 * m, m, 8 * m, std::min(H - m, M(42)));

    for (QPushButton* b : FBotoes)
        b->hide();
    for (TPainelPDV* g : FGrupos)
        g->hide();
    FAtalhos.clear();
    // Maps the five main menu groups to the three columns. topos keeps the next free y of each
    // column, which is how a second panel lands below the first.
    static const int colunaPrincipal[] = {0, 1, 1, 2, 2};
    int topos[3] = {H, H, H};
    int livre = 0;
    for (int g = 0; g < colunas; ++g) {
        QVector<int> daquele;
        for (int i = 0; i < opcoes.size(); ++i)
            if (grupos[i] == g) daquele << i;
        if (daquele.isEmpty()) continue;
        const int coluna = principal ? colunaPrincipal[g] : g;
        // Main menu panels leave room above the buttons for the icon and group title; sub-menu
        // panels hide both and need just a small margin.
        const int t0 = principal ? 2 * m + m / 2 : m / 2;
        TPainelPDV* painel = FGrupos[g];
        painel->setGeometry(coluna * (C + m) + m, topos[coluna], C, int(daquele.size()) * h + t0 + m / 2);
        painel->SetCanto(M(12));
        painel->show();
        topos[coluna] += painel->height() + m;
        FIconesGrupos[g]->setVisible(principal);
        FRotulosGrupos[g]->setVisible(principal);
        FIconesGrupos[g]->setGeometry(m, m / 2, M(16), M(16));
        FRotulosGrupos[g]->setFont(FonteTela(M(13), true));
        FRotulosGrupos[g]->setGeometry(M(22) + m, m / 2, C - M(22) - 2 * m, M(18));
        int y = t0;
        for (int i : daquele) {
            const TOpcaoMenuPDV& o = opcoes[i];
            // Buttons are handed out in group order, which can differ from option order, so the
            // button's own number says nothing about its option.
            QPushButton* b = FBotoes[livre++];
            // Changing the parent hides a widget, hence the show call further down.
            b->setParent(painel);
            b->setGeometry(M(10), y, C - M(20), h - m / 3);
            b->setFont(FonteTela(M(13)));
            y += h;
            const QKeySequence fixo = AtalhoFixoOpcao(principal ? QString() : menu, o.Acao->text());
            const QKeySequence proprio = o.Acao->shortcut();
            QString legenda = LegendaSemAcelerador(o.Acao->text());
            if (!fixo.isEmpty()) legenda += QStringLiteral("  |  ") + fixo.toString(QKeySequence::NativeText);
            // An own shortcut equal to the fixed one is not printed twice. An entry with Alt+F10
            // fixed and a sub-menu reads "Item  |  Alt+F10  ›".
            if (!proprio.isEmpty() && proprio != fixo)
                legenda += (fixo.isEmpty() ? QStringLiteral("  |  ") : QStringLiteral(" / ")) +
                           proprio.toString(QKeySequence::NativeText);
            if (o.SubMenu) legenda += QStringLiteral("  ›");
            b->setText(legenda);
            b->setEnabled(o.Habilitada && o.Acao->isEnabled());
            b->setProperty("Opcao", i);
            // Without this, a button reused for another option would call done twice, first with
            // its old code. It drops whatever is connected to clicked.
            disconnect(b, &QPushButton::clicked, nullptr, nullptr);
            const int resultado = 100 + i;
            connect(b, &QPushButton::clicked, this, [this, resultado] { done(resultado); });
            b->show();
            if (!fixo.isEmpty()) RegistrarAtalho(fixo, b);
            if (!proprio.isEmpty()) RegistrarAtalho(proprio, b);
        }
    }
    // Enter or Space pressed right after opening leaves the menu instead of choosing an option.
    FVoltar->setFocus();
}

void TFrmOpcoesPDV::RegistrarAtalho(const QKeySequence& tecla, QPushButton* botao) {
    if (tecla.isEmpty()) return;
    FAtalhos.append({tecla, botao});
}

// Accepting ShortcutOverride makes Qt deliver the key as an ordinary key press, which reaches
// keyPressEvent, instead of triggering an action with the same shortcut.
bool TFrmOpcoesPDV::event(QEvent* e) {
    // The options' shortcuts come before any other of the application.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QKeySequence s(k->keyCombination());
        for (const auto& [tecla, botao] : FAtalhos)
            if (tecla == s) {
                e->accept();
                return true;
            }
    }
    return QDialog::event(e);
}

void TFrmOpcoesPDV::keyPressEvent(QKeyEvent* e) {
    const QKeySequence s(e->keyCombination());
    // The first registered button with the key wins. The key is consumed even when that button is
    // disabled or the press is a repeat, so it goes no further.
    for (const auto& [tecla, botao] : FAtalhos) {
        if (tecla != s) continue;
        // A held key does not click again.
        if (!e->isAutoRepeat() && botao->isVisible() && botao->isEnabled()) botao->click();
        e->accept();
        return;
    }
    // Arrows walk the focus through the buttons. With Alt held they are left to QDialog.
    if (!(e->modifiers() & Qt::AltModifier)) {
        if (e->key() == Qt::Key_Right || e->key() == Qt::Key_Down) {
            focusNextChild();
            return;
        }
        if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Up) {
            focusPreviousChild();
            return;
        }
    }
    QDialog::keyPressEvent(e);
}

} // namespace Kestro::PDV::Apresentacao
