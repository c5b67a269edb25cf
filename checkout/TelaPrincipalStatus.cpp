// The screens the checkout window opens around itself: the status panel over
// its right column, the about screen and the touch options screens.
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

#include "checkout/BotaoVisualPDV.h"
#include "checkout/FormatacaoTela.h"
#include "checkout/GradeItensCupom.h"
#include "checkout/LayoutTelaPrincipal.h"
#include "foundation/forms/PainelPDV.h"
#include "checkout/SondasTelaPrincipal.h"
#include "checkout/TelaOpcoesPDV.h"
#include "checkout/TelaPrincipal.h"
#include "checkout/TelaSobre.h"
#include "checkout/TelaStatusTerminal.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/messages/Control.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Apresentacao {

using Mensagens::TMensagemControl;

namespace {

// AtualizarPainelStatus compares the indicators' text colour with this exact value, so an
// indicator painted in another shade of red shows as a normal row in the panel.
const QColor VermelhoStatus(0xB3, 0x24, 0x24);

// Height of one row at the given width. A label is measured with its text wrapped, plus 2 u, and
// gets at least 18 u. A widget that is not a label, such as the path field or the switch, gets a
// fixed 26 u.
int AlturaTextoStatus(QWidget* linha, int largura, int u) {
    if (auto* l = qobject_cast<QLabel*>(linha)) {
        // The 100000 leaves the wrapped text free to grow downwards, and the lower limit of 1
        // keeps the rectangle valid when the width is zero or negative.
        const QRect r =
            l->fontMetrics().boundingRect(QRect(0, 0, std::max(1, largura), 100000), Qt::TextWordWrap, l->text());
        return std::max(MedidaVisual(18, u), r.height() + MedidaVisual(2, u));
    }
    return MedidaVisual(26, u);
}

// A value made only of spaces counts as missing. Any other value is returned untouched, outer
// spaces included.
QString ValorOuIndisponivel(const QString& v) { return v.trimmed().isEmpty() ? QStringLiteral("Indisponível") : v; }

} // namespace

// Fills the dialog, runs it modally and cleans up. The dialog lives on this method's stack, and
// FStatus points to it only until exec returns, which is how AtualizarPainelStatus reaches it
// while it is open.
void TFrmKestroVevUVU::MostrarStatus() {
    const QString detalhe = AtualizarRodape(true);
    TFrmStatusTerminal tela(this);
    FStatus = &tela;
    tela.setFont(font());
    // The dialog is a window of its own, so the panel's corner has to be turned into screen
    // coordinates before the dialog can cover it.
    const QPoint origem = pnlDireita->mapToGlobal(QPoint(0, 0));
    tela.setGeometry(QRect(origem, pnlDireita->size()));
    const int u = FUnidadeVisual;
    // The button is placed from the bottom edge up and the scroll area then takes what is left
    // above it, so the button must get its geometry first.
    tela.btnVoltar->setGeometry(M(14), tela.height() - M(12) - M(42), tela.width() - M(28), M(42));
    tela.scbConteudo->setGeometry(0, 0, tela.width(), tela.btnVoltar->y() - M(6));

    // Fixed texts of the screen.
    const TDadosBancoLocalTela banco =
        FConfigTerminal.ConsultarBancoLocal ? FConfigTerminal.ConsultarBancoLocal() : TDadosBancoLocalTela();
    tela.lblEnderecoServidor->setText(
        QStringLiteral("Servidor da retaguarda: ") +
        (FConfigIntegracao.EnderecoRetaguarda ? FConfigIntegracao.EnderecoRetaguarda() : QString()));
    // A database path without a server is the embedded engine, in this process.
    const bool embutido = banco.Servidor.trimmed().isEmpty() && !banco.Caminho.trimmed().isEmpty();
    // With a blank server and a filled path the rows read "embutido" and "não usada". With both
    // blank, nothing is known of the database and they read "Indisponível".
    tela.lblServidorBancoLocal->setText(
        QStringLiteral("Servidor do banco local: ") +
        (embutido ? QStringLiteral("embutido (neste computador)") : ValorOuIndisponivel(banco.Servidor)));
    tela.lblPortaBancoLocal->setText(QStringLiteral("Porta do banco local: ") +
                                     (embutido ? QStringLiteral("não usada") : ValorOuIndisponivel(banco.Porta)));
    tela.edtBancoLocal->setText(ValorOuIndisponivel(banco.Caminho));
    tela.edtBancoLocal->setToolTip(tela.edtBancoLocal->text());
    // A long path would otherwise show its end. The tooltip holds the whole text.
    tela.edtBancoLocal->setCursorPosition(0);
    tela.lblVersaoBancoLocal->setText(QStringLiteral("Versão do banco local: ") + ValorOuIndisponivel(banco.Versao));
    tela.lblFila->setText(detalhe);
    tela.swModoOffLine->setVisible(FModoOffLineVisivel);
    tela.swModoOffLine->setChecked(FModoOffLineOnLine);
    // The clicked signal comes from the user's action and not from setChecked, so the initial
    // state set above and the restoring in the catch block do not call AlternarModoOffLine.
    connect(tela.swModoOffLine, &QCheckBox::clicked, this, [this, &tela](bool online) {
        try {
            AlternarModoOffLine(online);
        } catch (const std::exception& e) {
            // The switch has already flipped when the change fails, so it is put back to the mode
            // still in force. The blocker also silences toggled, which normally renews the
            // caption, hence the explicit call after it.
            const QSignalBlocker bloqueio(tela.swModoOffLine);
            tela.swModoOffLine->setChecked(FModoOffLineOnLine);
            tela.AtualizarLegendaModo();
            TMensagemControl::ShowErro(MensagemExcecao(e));
        }
    });
    tela.lblCnpj->setText(QStringLiteral("CNPJ: ") + FCnpjEmpresa);
    tela.lblCnpj->setVisible(!FCnpjEmpresa.trimmed().isEmpty());
    tela.lblDadosEmpresa->setText(lblClicheEmpresa->text());
    tela.lblCupom->setText(FDocumentoCabecalho->text());
    tela.lblCupom->setVisible(!FDocumentoCabecalho->text().isEmpty());
    tela.lblNFCe->setText(FNFCeCabecalho->text());
    tela.lblNFCe->setVisible(!FNFCeCabecalho->text().isEmpty());
    tela.lblSuporte->setText(QStringLiteral("Suporte: ") + lblNomeRodape->text());
    tela.lblSuporte->setVisible(!lblNomeRodape->text().isEmpty());
    QFont negrito = font();
    negrito.setBold(true);
    tela.lblTitulo->setFont(negrito);
    tela.lblEmpresa->setFont(negrito);
    tela.lblTef->setVisible(FTefConfigurado);
    // Comes after the texts, the bold fonts and the visibility settings, because it measures the
    // rows and leaves out the hidden ones.
    AtualizarPainelStatus();

    connect(tela.tmrResultadoImpressora, &QTimer::timeout, this, [this] { AtualizarConsultaImpressora(); });
    connect(tela.tmrConsultarImpressora, &QTimer::timeout, this, [this] { ConsultarImpressoraStatus(); });
    // The way out is greyed while a printer query runs. This is the visible side of the rule that
    // PodeFechar enforces below.
    connect(this, &TFrmKestroVevUVU::ConsultaImpressoraMudou, &tela,
            [&tela](bool emAndamento) { tela.btnVoltar->setEnabled(!emAndamento); });
    tela.tmrResultadoImpressora->start();
    tela.tmrConsultarImpressora->start();
    // Runs from the dialog's showEvent, so the first printer query starts on opening and does not
    // wait for the first tick of the 5 second timer.
    tela.AoExibir = [this, &tela] {
        ArredondarCartao(&tela, M(12));
        ConsultarImpressoraStatus();
    };
    // While a query is running, done and closeEvent refuse to close, whichever key or button asked
    // for it. This keeps exec from returning in the middle of a query.
    tela.PodeFechar = [this] { return !ConsultaImpressoraEmAndamento(); };
    (void)u;
    tela.btnVoltar->setFocus();
    tela.exec();
    tela.tmrResultadoImpressora->stop();
    tela.tmrConsultarImpressora->stop();
    // From here on AtualizarPainelStatus returns at its first line. Without this it would write to
    // a dialog that is destroyed when this method ends.
    FStatus = nullptr;
    FocarDigitacao(false);
}

// Copies the six indicators into the panel and stacks all rows again, since a changed text may
// wrap to another height. It can be called at any time and does nothing while the panel is closed.
void TFrmKestroVevUVU::AtualizarPainelStatus() {
    if (!FStatus) return;
    TFrmStatusTerminal& tela = *FStatus;
    // The order must follow the indexes of FIndicadores and FValoresIndicadores. The special cases
    // below rely on 2 being the retaguarda and 4 the printer.
    QLabel* linhas[] = {tela.lblInternet, tela.lblServidor,   tela.lblRetaguarda,
                        tela.lblFiscal,   tela.lblImpressora, tela.lblTef};
    for (int i = 0; i < 6; ++i) {
        QString texto = FIndicadores[i]->text() + QStringLiteral(": ") + FValoresIndicadores[i]->text();
        if (i == 2 && FEstadoRetaguarda.Verificacao.isValid())
            texto +=
                QStringLiteral(" - Verif. ") + FEstadoRetaguarda.Verificacao.toString(QStringLiteral("dd/MM HH:mm"));
        // Replaces the whole "name: value" text built above, not just the value.
        if (i == 4 && FValoresIndicadores[i]->text() == u"Sem leitura")
            texto = QStringLiteral("Impressora: sem leitura de status");
        linhas[i]->setText(texto);
        QPalette p = linhas[i]->palette();
        // Only red is carried over. Any other colour becomes the window's normal text colour,
        // which also resets a row that was red at the previous call.
        const bool vermelho = FValoresIndicadores[i]->palette().color(QPalette::WindowText) == VermelhoStatus;
        p.setColor(QPalette::WindowText, vermelho ? VermelhoStatus : palette().color(QPalette::WindowText));
        linhas[i]->setPalette(p);
    }
    tela.lblCarga->setText(QStringLiteral("Carga: ") +
                           (FRetaguardaCarga.isEmpty() ? QStringLiteral("Sem registro") : FRetaguardaCarga));
    tela.lblEnvio->setText(QStringLiteral("Envio: ") +
                           (FRetaguardaEnvio.isEmpty() ? QStringLiteral("Sem registro") : FRetaguardaEnvio));

    // Lines stacked from 10 u; an invisible one takes no room, a longer text pushes the rest down.
    const int u = FUnidadeVisual;
    // The scroll box's client: its width less the vertical scroll bar (the screen may not be laid out yet).
    const int cliente = tela.scbConteudo->width() - tela.scbConteudo->verticalScrollBar()->sizeHint().width();
    // Rows start at 14 u, so taking 40 u off the client leaves about 26 u free at the right. The
    // lower limit keeps a very narrow panel from giving a negative width.
    const int largura = std::max(M(40), cliente - M(40));
    int y = M(10);
    for (QWidget* linha : tela.Linhas()) {
        // isHidden looks at the row's own setting. isVisible would be false for every row on the
        // first call, which comes before exec shows the dialog.
        if (linha->isHidden()) continue;
        const int altura = AlturaTextoStatus(linha, largura, u);
        linha->setGeometry(M(14), y, largura, altura);
        y += altura + (linha == tela.edtBancoLocal ? M(2) : (linha == tela.swModoOffLine ? M(1) : 0));
    }
    // The scroll area does not resize its content, so the height reached here is what decides
    // whether the panel scrolls.
    tela.Conteudo->resize(cliente, y + M(10));
}

// Collects the data through callbacks that may be unset. What stays blank is shown as
// "Indisponível" by ExibirDados.
void TFrmKestroVevUVU::SobreSistema() {
    TDadosSobrePDV dados;
    if (FTerminalTela.AbrirEmpresa) {
        const Infraestrutura::TConsulta empresa = FTerminalTela.AbrirEmpresa();
        if (!empresa.Vazia()) {
            const auto& r = empresa.Primeiro();
            // Each column is tested before it is read, so a result without it leaves the field
            // blank. Only the first row is used.
            dados.RazaoSocial = r.TemColuna(QStringLiteral("RAZAO_SOCIAL")) ? r.Texto("RAZAO_SOCIAL") : QString();
            dados.NomeFantasia = r.TemColuna(QStringLiteral("NOME_FANTASIA")) ? r.Texto("NOME_FANTASIA") : QString();
            dados.CNPJ = r.TemColuna(QStringLiteral("CNPJ")) ? r.Texto("CNPJ") : QString();
        }
    }
    dados.VersaoPDV = Infraestrutura::VersaoExecutavel(Infraestrutura::CaminhoExecutavelPDV());
    dados.VersaoBanco = FConfigTerminal.ConsultarBancoLocal ? FConfigTerminal.ConsultarBancoLocal().Versao : QString();
    // Padded with zeros to three digits: 7 gives "007" and 1234 stays "1234". An unset callback
    // gives "000", so this field is not blank.
    dados.Caixa =
        QStringLiteral("%1").arg(FConfigTerminal.Numero ? FConfigTerminal.Numero() : 0, 3, 10, QLatin1Char('0'));
    dados.Computador = NomeComputador();
    TFrmSobrePDV tela(this);
    tela.ExibirDados(dados);
    tela.exec();
}

namespace {

// The options of a menu level, as the options screen lists them.
QVector<TOpcaoMenuPDV> OpcoesMenu(QMenu* menu, QMenu* menuItem, bool itemHabilitado, bool detalhesVisivel) {
    QVector<TOpcaoMenuPDV> opcoes;
    for (QAction* a : menu->actions()) {
        // Disabled actions stay in the list; only separators and invisible actions are dropped.
        if (a->isSeparator() || !a->isVisible()) continue;
        if (a->objectName() == u"mnuDetalhesItem" && !detalhesVisivel) continue;
        opcoes.append({a, a->menu(), true});
    }
    // Comes after the menu's own actions. Only the main level passes a menuItem.
    if (menuItem) opcoes.append({menuItem->menuAction(), menuItem, itemHabilitado});
    return opcoes;
}

} // namespace

// Walks the menu tree with one dialog per level. The path of parent menus is kept in caminho, and
// the loop ends when an action is chosen or the main level is cancelled.
void TFrmKestroVevUVU::MostrarMenuIniciar() {
    if (!FBotoesComando[4]->isEnabled()) return;
    QMenu* atual = FMenuPrincipal;
    QVector<QMenu*> caminho;
    while (atual) {
        const bool principal = atual == FMenuPrincipal;
        // Worked out again at each level, so the list follows the state of the sale at that
        // moment.
        const bool detalhes = FItensAbertos && FGrade->currentIndex().isValid() && !FBloquearPDV;
        const QVector<TOpcaoMenuPDV> opcoes =
            OpcoesMenu(atual, principal ? FMenuItem : nullptr, FBotoesComando[2]->isEnabled(), detalhes);
        TFrmOpcoesPDV tela(this);
        const QPoint origem = mapToGlobal(QPoint(0, FCabecalho->height()));
        tela.Montar(principal ? QString() : LegendaSemAcelerador(atual->title()), opcoes, principal,
                    QRect(origem, QSize(width(), height() - FCabecalho->height() - pnlBarraStatus->height())),
                    FUnidadeVisual);
        // The screen returns 100 plus the option's index: 103 means option 3. A plain reject
        // returns 0, which becomes -100 and falls outside the list.
        const int r = tela.exec() - 100;
        if (r < 0 || r >= opcoes.size()) {
            // Nothing chosen: one level back ("Item" returns to the main menu).
            atual = caminho.isEmpty() ? nullptr : caminho.takeLast();
            continue;
        }
        const TOpcaoMenuPDV& escolhida = opcoes[r];
        if (escolhida.SubMenu) {
            // Cancelling takes the last menu from this path. From main into "Item" the path holds
            // main; cancelling returns there with an empty path, and cancelling again ends the
            // loop.
            caminho.append(atual);
            atual = escolhida.SubMenu;
            continue;
        }
        // The action is asked for its current state, whatever the list showed. A disabled choice
        // runs nothing but still closes the menu.
        if (escolhida.Acao->isEnabled() && escolhida.Acao->isVisible()) escolhida.Acao->trigger();
        break;
    }
    if (FDigitacao->isEnabled()) FocarDigitacao(false);
}

// Opens the item menu directly, without a path, so cancelling closes it instead of going to the
// main menu. The result uses the same 100 plus index coding.
void TFrmKestroVevUVU::MostrarOpcoesItem() {
    const bool detalhes = FItensAbertos && FGrade->currentIndex().isValid() && !FBloquearPDV;
    const QVector<TOpcaoMenuPDV> opcoes = OpcoesMenu(FMenuItem, nullptr, true, detalhes);
    TFrmOpcoesPDV tela(this);
    const QPoint origem = mapToGlobal(QPoint(0, FCabecalho->height()));
    tela.Montar(QStringLiteral("Item"), opcoes, false,
                QRect(origem, QSize(width(), height() - FCabecalho->height() - pnlBarraStatus->height())),
                FUnidadeVisual);
    const int r = tela.exec() - 100;
    if (r >= 0 && r < opcoes.size() && opcoes[r].Acao->isEnabled() && opcoes[r].Acao->isVisible())
        opcoes[r].Acao->trigger();
    if (FDigitacao->isEnabled()) FocarDigitacao(false);
}

} // namespace Kestro::PDV::Apresentacao
