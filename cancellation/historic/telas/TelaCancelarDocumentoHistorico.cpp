/*
 * Drives one historic cancellation through the port: preserve or reopen the order, run the fiscal
 * step, bind TEF evidence, settle manual returns, conclude. Each operation goes through Executar,
 * which holds the busy flag and refreshes the buttons, and then rereads the stored situation, so
 * the screen shows what the port reports and not what the window assumes. The order's ID in
 * FPedido is the key to it all: until it is filled, the refresh stops early and most actions stay
 * disabled. Combo indexes double as indexes into FSelecao and FOpcoes, so lists and combos have to
 * be filled together and in the same order.
 */
#include "cancellation/historic/telas/TelaCancelarDocumentoHistorico.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "foundation/forms/TelaBaseDialogo.h"
#include "foundation/messages/Control.h"
#include "sale/TextoValores.h"

namespace Kestro::PDV::Cancelamento {

namespace {

// Formats with the default QLocale, so separators follow the program's locale. The result goes
// into labels, list items and messages here and is not parsed back.
QString Valor(Currency v) { return Vendas::FormatarNumero(v, 2, 2, true, QLocale()); }

QPushButton* Botao(const QString& nome, const QString& texto, QWidget* dono) {
    auto* b = new QPushButton(texto, dono);
    b->setObjectName(nome);
    return b;
}

QLabel* Rotulo(const QString& nome, const QString& texto, QWidget* dono) {
    auto* l = new QLabel(texto, dono);
    l->setObjectName(nome);
    l->setWordWrap(true);
    return l;
}

QComboBox* Combo(const QString& nome, QWidget* dono) {
    auto* c = new QComboBox(dono);
    c->setObjectName(nome);
    return c;
}

// Shared by the unfinished and the failed outcome of Processar. The memo line written on failure
// spells the same words out to name the button, so a change here must be made there too.
const QString Retomar = QStringLiteral("Retomar processamento fiscal");

} // namespace

// The null test sits in the initializer, so a missing port throws before any widget of this window
// is built. The port is kept as a plain pointer and not deleted here, so it has to outlive the
// window. The widgets belong to their Qt parents.
TFrmCancelamentoHistoricoPDV::TFrmCancelamentoHistoricoPDV(QWidget* Dono, ITelaCancelamentoHistorico* Tela)
    : TFrmBasicoBranco(Dono), FTela(Tela ? Tela : throw EArgumentNilException(QStringLiteral("Tela"))) {
    lblDescricaoTela->setText(QStringLiteral("Cancelamento de venda concluída"));
    setWindowTitle(lblDescricaoTela->text());
    // The base window's confirm button has no single meaning here, as each operation has a button
    // of its own. The base's cancel button stays and serves as the close button.
    btnConfirmar->hide();
    btnCancelar->setText(QStringLiteral("Fechar"));
    SetEnterToTab(false);

    auto* externo = new QVBoxLayout(Dados());
    auto* rolagem = new QScrollArea(Dados());
    rolagem->setObjectName(QStringLiteral("Rolagem"));
    // Lets the body follow the size of the scroll area. Without it the body would keep its own
    // preferred size, and the word-wrapped labels would not adapt to the window's width.
    rolagem->setWidgetResizable(true);
    externo->addWidget(rolagem);
    auto* corpo = new QWidget(rolagem);
    corpo->setObjectName(QStringLiteral("Corpo"));
    rolagem->setWidget(corpo);
    auto* l = new QVBoxLayout(corpo);
    lblSubtituloCancelamento =
        Rotulo(QStringLiteral("lblSubtituloCancelamento"),
               QStringLiteral("Confira a venda e os vínculos financeiros antes de processar."), corpo);
    l->addWidget(lblSubtituloCancelamento);
    l->addWidget(Rotulo(QStringLiteral("lblJustificativa"),
                        QStringLiteral("Justificativa obrigatoria (15 a 255 caracteres):"), corpo));
    JustificativaCancelamento = new QPlainTextEdit(corpo);
    JustificativaCancelamento->setObjectName(QStringLiteral("JustificativaCancelamento"));
    JustificativaCancelamento->setMaximumHeight(60);
    l->addWidget(JustificativaCancelamento);
    auto* acoes = new QHBoxLayout;
    FProcessar = Botao(QStringLiteral("FProcessar"), QStringLiteral("Processar cancelamento fiscal"), corpo);
    ConcluirCancelamentoComercial = Botao(QStringLiteral("ConcluirCancelamentoComercial"),
                                          QStringLiteral("Concluir cancelamento comercial"), corpo);
    acoes->addWidget(FProcessar);
    acoes->addWidget(ConcluirCancelamentoComercial);
    acoes->addStretch(1);
    l->addLayout(acoes);
    SituacaoConclusaoComercial = Rotulo(QStringLiteral("SituacaoConclusaoComercial"), QString(), corpo);
    l->addWidget(SituacaoConclusaoComercial);
    l->addWidget(Rotulo(QStringLiteral("lblTransacao"),
                        QStringLiteral("Transacao TEF (selecao obrigatoria ao vincular comprovacao):"), corpo));
    TransacaoOriginal = Combo(QStringLiteral("TransacaoOriginal"), corpo);
    l->addWidget(TransacaoOriginal);
    l->addWidget(Rotulo(QStringLiteral("lblPagamento"), QStringLiteral("Pagamento (obrigatorio ao vincular):"), corpo));
    PagamentoOriginal = Combo(QStringLiteral("PagamentoOriginal"), corpo);
    l->addWidget(PagamentoOriginal);
    l->addWidget(
        Rotulo(QStringLiteral("lblComprovacao"), QStringLiteral("Comprovacao (obrigatoria ao vincular):"), corpo));
    ComprovacaoAdministrativa = Combo(QStringLiteral("ComprovacaoAdministrativa"), corpo);
    l->addWidget(ComprovacaoAdministrativa);
    auto* conciliacao = new QHBoxLayout;
    VincularComprovacao =
        Botao(QStringLiteral("VincularComprovacao"), QStringLiteral("Vincular comprovacao TEF"), corpo);
    FAtualizar = Botao(QStringLiteral("FAtualizar"), QStringLiteral("Atualizar"), corpo);
    FAdministrar = Botao(QStringLiteral("FAdministrar"), QStringLiteral("Administracao TEF"), corpo);
    DevolucoesManuais = Botao(QStringLiteral("DevolucoesManuais"), QStringLiteral("Devolucoes manuais"), corpo);
    for (QPushButton* b : {VincularComprovacao, FAtualizar, FAdministrar, DevolucoesManuais})
        conciliacao->addWidget(b);
    conciliacao->addStretch(1);
    l->addLayout(conciliacao);
    SituacaoFinanceira =
        Rotulo(QStringLiteral("SituacaoFinanceira"),
               QStringLiteral("Processe o cancelamento fiscal para carregar as origens preservadas."), corpo);
    l->addWidget(SituacaoFinanceira);
    ResultadoCancelamento = new QPlainTextEdit(corpo);
    ResultadoCancelamento->setObjectName(QStringLiteral("ResultadoCancelamento"));
    ResultadoCancelamento->setReadOnly(true);
    // The stretch factor gives spare height to the result memo, where outcomes and errors gather,
    // while the other rows keep their natural height.
    l->addWidget(ResultadoCancelamento, 1);
    resize(720, 640);
    Apresentacao::AjustarJanelaAreaTrabalho(this);

    // Connected after every widget exists, because the handlers reach across all three combos and
    // the buttons. Only a change of transaction rebuilds the evidence list; payment and evidence
    // merely affect which buttons are enabled.
    connect(TransacaoOriginal, &QComboBox::currentIndexChanged, this, [this] { SelecionarOriginal(); });
    connect(PagamentoOriginal, &QComboBox::currentIndexChanged, this, [this] { AtualizarBotoes(); });
    connect(ComprovacaoAdministrativa, &QComboBox::currentIndexChanged, this, [this] { AtualizarBotoes(); });
    connect(FProcessar, &QPushButton::clicked, this, [this] { Processar(); });
    connect(ConcluirCancelamentoComercial, &QPushButton::clicked, this, [this] { ConcluirClick(); });
    connect(VincularComprovacao, &QPushButton::clicked, this, [this] { ConciliarClick(); });
    connect(FAtualizar, &QPushButton::clicked, this, [this] { AtualizarClick(); });
    connect(FAdministrar, &QPushButton::clicked, this, [this] { AdministrarClick(); });
    connect(DevolucoesManuais, &QPushButton::clicked, this, [this] { DevolverClick(); });
    // Sets the initial state by hand, as no signal has fired yet. With no order loaded, the
    // buttons that depend on one start disabled.
    AtualizarBotoes();
}

// The port is tested before it is used to authorize, and a refusal returns before any window or
// order exists. The result comes from Alterou and not from exec, since closing the window says
// nothing about whether an operation took place.
bool TFrmCancelamentoHistoricoPDV::Exibir(ITelaCancelamentoHistorico* Tela, int Terminal, const QDateTime& Emissao) {
    if (!Tela) throw EArgumentNilException(QStringLiteral("Tela"));
    if (!Tela->Autorizar()) return false;
    TFrmCancelamentoHistoricoPDV tela(nullptr, Tela);
    tela.Abrir(Terminal, Emissao);
    tela.exec();
    return tela.Alterou();
}

void TFrmCancelamentoHistoricoPDV::Abrir(int Terminal, const QDateTime& Emissao) {
    // Runs outside Executar and without a try, so an exception here leaves through Exibir before
    // the window is shown. The empty text asks for the order already preserved, if there is one;
    // the origin that comes back is what Processar later uses to create it.
    FPedido = FTela->Pedido(Terminal, Emissao, QString());
    JustificativaCancelamento->setPlainText(FPedido.Solicitacao.Justificativa);
    // The justification belongs to the preserved order, so it can be edited only while there is
    // none.
    JustificativaCancelamento->setReadOnly(TemPedido());
    ResultadoCancelamento->setPlainText(QStringLiteral("Chave: ") + FPedido.Origem.Chave +
                                        QStringLiteral("\nO processamento confirma a situacao fiscal. Devolucoes e "
                                                       "conclusao comercial serao conciliadas separadamente."));
    if (TemPedido()) {
        Linha(QStringLiteral("Pedido preservado: ") + FPedido.Solicitacao.ID);
        AtualizarClick();
    }
    AtualizarBotoes();
}

// Closing while an operation runs would destroy the window under a step that still uses its
// fields. The close button has the same guard in btnCancelarClick.
bool TFrmCancelamentoHistoricoPDV::FormCloseQuery() { return !FOcupada && TFrmBasicoBranco::FormCloseQuery(); }

void TFrmCancelamentoHistoricoPDV::btnCancelarClick() {
    if (!FOcupada) TFrmBasicoBranco::btnCancelarClick();
}

void TFrmCancelamentoHistoricoPDV::Linha(const QString& texto) { ResultadoCancelamento->appendPlainText(texto); }

// Does not catch anything itself: each step handles its own exceptions and decides how to word
// them. A return inside a step leaves only the lambda, so this still answers true after a refused
// authorization or a declined question. Steps must call AtualizarSituacaoHistorica directly,
// because AtualizarClick would come back here, find the window busy and do nothing.
template <class F>
bool TFrmCancelamentoHistoricoPDV::Executar(F&& Passo) {
    if (FOcupada || !FTela) return false;
    FOcupada = true;
    AtualizarBotoes();
    // The destructor releases the window on every way out of the step, exceptions included. It
    // clears the flag first and then updates the buttons, which would otherwise be computed as
    // busy and stay disabled.
    struct TFim {
        TFrmCancelamentoHistoricoPDV* Tela;
        ~TFim() {
            Tela->FOcupada = false;
            Tela->AtualizarBotoes();
        }
    } fim{this};
    Passo();
    return true;
}

// Computes the whole button state from the fields and combo indexes, so it can be called at any
// moment and in any order. Anything that changes those values must be followed by a call to it.
void TFrmCancelamentoHistoricoPDV::AtualizarBotoes() {
    const bool livre = !FOcupada;
    // Stays available even after the conclusion, since a further run serves to consult the proof
    // already registered.
    FProcessar->setEnabled(livre);
    FAtualizar->setEnabled(livre && TemPedido());
    FAdministrar->setEnabled(livre && !Concluido());
    DevolucoesManuais->setEnabled(livre && FSelecao.FiscalConfirmado && TemPedido());
    // Concluding needs a situation that was actually read, hence the test for a filled order in
    // FSituacao. Clearing FSituacao is therefore enough to disable this button until the next
    // refresh.
    ConcluirCancelamentoComercial->setEnabled(livre && FSituacao.FiscalConfirmado && FSituacao.PodeConcluir &&
                                              !FSituacao.Pedido.isEmpty() && !Concluido());
    VincularComprovacao->setEnabled(livre && FFiscalConfirmado && TransacaoOriginal->currentIndex() >= 0 &&
                                    PagamentoOriginal->currentIndex() >= 0 &&
                                    ComprovacaoAdministrativa->currentIndex() >= 0);
}

void TFrmCancelamentoHistoricoPDV::Processar() {
    Executar([this] {
        try {
            // Only the first run creates the order. Later runs skip the justification and resume
            // the same ID, so a repeated click does not ask the port for another order.
            if (!TemPedido()) {
                const QString texto = JustificativaCancelamento->toPlainText().trimmed();
                // The length is counted after trimming: "  erro de caixa  " has 17 characters but
                // leaves 13, and is refused. The limits 15 and 255 are themselves accepted.
                if (texto.size() < 15 || texto.size() > 255) {
                    if (isVisible()) JustificativaCancelamento->setFocus();
                    throw EInvalidOpException(
                        QStringLiteral("Justificativa obrigatoria: preencha 15 a 255 caracteres."));
                }
                // Assigned only when the port returns, so an exception keeps the origin loaded by
                // Abrir and the operator can try again. An answer without an ID means that no
                // order was made and stops the run.
                FPedido = FTela->Pedido(FPedido.Origem.Terminal, FPedido.Origem.EmissaoOriginal, texto);
                if (!TemPedido()) throw EInvalidOpException(QStringLiteral("Informe a justificativa do cancelamento"));
            }
            // Set before the fiscal call because the order is already preserved by now: if
            // Processar throws, the caller of Exibir is still told that something changed.
            FAlterou = true;
            JustificativaCancelamento->setReadOnly(true);
            ResultadoCancelamento->setPlainText(QStringLiteral("Pedido: ") + FPedido.Solicitacao.ID +
                                                QStringLiteral("\nProcessando..."));
            const TResultadoCancelamentoHistorico r = FTela->Processar(FPedido.Solicitacao.ID);
            ResultadoCancelamento->setPlainText(QStringLiteral("Chave: ") + FPedido.Origem.Chave +
                                                QStringLiteral("\nPedido: ") + FPedido.Solicitacao.ID +
                                                QStringLiteral("\n\n") + r.Mensagem);
            // The proof is read only in the confirmed state. Any other state returned without an
            // exception counts as unfinished, and the button then offers to resume the same order.
            if (r.Estado == fhFiscalConfirmado) {
                Linha(QStringLiteral("Protocolo: ") + r.Prova.Retorno.Protocolo);
                FProcessar->setText(QStringLiteral("Consultar prova registrada"));
            } else {
                FProcessar->setText(Retomar);
            }
        } catch (const std::exception& e) {
            Linha(MensagemExcecao(e));
            if (TemPedido())
                Linha(QStringLiteral("Pedido preservado. Use Retomar processamento fiscal para continuar."));
            FProcessar->setText(Retomar);
            // Skips the refresh after a failure, so the memo keeps the error and the hint about
            // resuming.
            return;
        }
        // Kept apart from the fiscal run: a failure to load the TEF data adds a line of its own,
        // and neither replaces the fiscal result nor relabels the button.
        try {
            AtualizarSituacaoHistorica();
        } catch (const std::exception& e) {
            Linha(QStringLiteral("Conciliacao TEF: ") + MensagemExcecao(e));
        }
    });
}

// Everything is emptied before the first port call. If Situacao throws, the window is left with no
// situation and no options instead of those of an earlier read, and the buttons that depend on
// them end up disabled. Exceptions go to the calling step.
void TFrmCancelamentoHistoricoPDV::AtualizarSituacaoHistorica() {
    FSituacao = {};
    FSelecao = {};
    FOpcoes.clear();
    FFiscalConfirmado = false;
    {
        // Clearing a combo changes its index and would fire the handlers while the lists are half
        // reset. The block ends with this scope.
        const QSignalBlocker b1(TransacaoOriginal), b2(PagamentoOriginal), b3(ComprovacaoAdministrativa);
        TransacaoOriginal->clear();
        PagamentoOriginal->clear();
        ComprovacaoAdministrativa->clear();
    }
    SituacaoConclusaoComercial->clear();
    if (!TemPedido()) return;
    FSituacao = FTela->Situacao(FPedido.Solicitacao.ID);
    SituacaoConclusaoComercial->setText(FSituacao.Mensagem);
    // A concluded order needs no more choices, so the selection is not loaded. The memo is
    // rewritten with the stored message, replacing lines that were appended before the refresh.
    if (Concluido()) {
        FFiscalConfirmado = FSituacao.FiscalConfirmado;
        SelecionarOriginal();
        ResultadoCancelamento->setPlainText(QStringLiteral("Chave: ") + FPedido.Origem.Chave + u'\n' +
                                            FSituacao.Mensagem);
        if (!FSituacao.ErroPreVenda.isEmpty()) Linha(QStringLiteral("Reenvio da pre-venda: ") + FSituacao.ErroPreVenda);
        return;
    }
    FSelecao = FTela->Selecao(FPedido.Solicitacao.ID);
    FFiscalConfirmado = FSelecao.FiscalConfirmado;
    {
        // Filling fires index changes too; with the signals held back, SelecionarOriginal runs
        // once, at the end, over complete lists. Items are added in list order, which keeps each
        // combo index valid for the matching list.
        const QSignalBlocker b1(TransacaoOriginal), b2(PagamentoOriginal);
        for (const TTransacaoConciliacaoHistorica& t : FSelecao.Transacoes)
            TransacaoOriginal->addItem(t.Rede + QStringLiteral(" / NSU ") + t.NSU + QStringLiteral(" / ") +
                                       t.Data.left(10) + QStringLiteral(" / valor ") + t.Valor);
        for (const TFormaConciliacaoHistorica& f : FSelecao.Formas)
            PagamentoOriginal->addItem(f.Descricao + QStringLiteral(" / liquido ") + Valor(f.Liquido));
        // Qt selects the first item added to an empty combo. Going back to -1 forces the operator
        // to choose the payment, while the first transaction may be preselected because it only
        // decides which evidence is listed.
        PagamentoOriginal->setCurrentIndex(-1);
        TransacaoOriginal->setCurrentIndex(FSelecao.Transacoes.isEmpty() ? -1 : 0);
    }
    SelecionarOriginal();
}

// Rebuilds the evidence for the chosen transaction and words the financial situation. Later texts
// replace earlier ones: the general count, then an existing record or the lack of evidence, and
// last the conclusion. The count reads "TEF: 1 de 3" with one record and three transactions.
void TFrmCancelamentoHistoricoPDV::SelecionarOriginal() {
    {
        const QSignalBlocker b(ComprovacaoAdministrativa);
        ComprovacaoAdministrativa->clear();
        FOpcoes.clear();
        QString texto = QStringLiteral("TEF: %1 de %2 transacoes com vinculo. Outras devolucoes e conclusao comercial "
                                       "pendentes.")
                            .arg(FSelecao.Registros.size())
                            .arg(FSelecao.Transacoes.size());
        if (!FFiscalConfirmado) texto.prepend(QStringLiteral("Aguarde a confirmacao fiscal. "));
        SituacaoFinanceira->setText(texto);
        const int i = TransacaoOriginal->currentIndex();
        if (i >= 0 && i < FSelecao.Transacoes.size()) {
            const TTransacaoConciliacaoHistorica& t = FSelecao.Transacoes.at(i);
            // Keeps only evidence with the transaction's NSU, adding to the combo and to FOpcoes
            // in step. With evidence for NSU 102, 101 and 102 and transaction 102 chosen, combo
            // positions 0 and 1 stand for entries 0 and 2 of Administracoes, which is why the
            // index must be used on FOpcoes.
            for (const TOpcaoAdministrativaHistorica& o : FSelecao.Administracoes)
                if (o.NSU == t.NSU) {
                    ComprovacaoAdministrativa->addItem(o.Descricao);
                    FOpcoes << o;
                }
            ComprovacaoAdministrativa->setCurrentIndex(FOpcoes.isEmpty() ? -1 : 0);
            const TConciliacaoTEFHistorica* feita = nullptr;
            // There is no break, so the last record for this NSU is the one shown. The pointer
            // refers into FSelecao and is used only within this block.
            for (const TConciliacaoTEFHistorica& c : FSelecao.Registros)
                if (c.Prova.NSUOriginal == t.NSU) feita = &c;
            if (feita)
                SituacaoFinanceira->setText(QStringLiteral("Transacao ja conciliada em ") +
                                            feita->CriadaEm.toString(QStringLiteral("dd/MM/yyyy HH:mm")) +
                                            QStringLiteral(", estorno ") + feita->Prova.NSUEstorno +
                                            QStringLiteral(". Conclusao comercial ainda pendente."));
            else if (FOpcoes.isEmpty())
                SituacaoFinanceira->setText(QStringLiteral("Sem comprovacao suficiente disponivel para este NSU. "
                                                           "Confira a administracao TEF e atualize a lista."));
        }
        if (Concluido())
            SituacaoFinanceira->setText(
                QStringLiteral("Devolucoes conciliadas. Consulte o historico em Devolucoes manuais."));
    }
    AtualizarBotoes();
}

void TFrmCancelamentoHistoricoPDV::AtualizarClick() {
    Executar([this] {
        try {
            AtualizarSituacaoHistorica();
        } catch (const std::exception& e) {
            Linha(QStringLiteral("Conciliacao TEF: ") + MensagemExcecao(e));
        }
    });
}

void TFrmCancelamentoHistoricoPDV::ConciliarClick() {
    const int t = TransacaoOriginal->currentIndex(), p = PagamentoOriginal->currentIndex(),
              o = ComprovacaoAdministrativa->currentIndex();
    // Rechecks the indexes against the lists because this method is public and can be called
    // without the button. The evidence index is checked against the filtered FOpcoes, not against
    // Administracoes.
    if (t < 0 || t >= FSelecao.Transacoes.size() || p < 0 || p >= FSelecao.Formas.size() || o < 0 ||
        o >= FOpcoes.size()) {
        Linha(QStringLiteral("Selecoes obrigatorias: informe transacao TEF, pagamento e comprovacao compativel."));
        return;
    }
    // The values are copied out before the step starts, so they don't depend on the combos or
    // lists, which the refresh at its end empties and refills.
    const QString nsu = FSelecao.Transacoes.at(t).NSU, administracao = FOpcoes.at(o).Administracao;
    const int forma = FSelecao.Formas.at(p).ID;
    Executar([&] {
        try {
            if (!FTela->Autorizar()) return;
            if (Mensagens::TMensagemControl::ShowConfirmacao(QStringLiteral(
                    "Registrar a devolucao comprovada para o pagamento selecionado?")) != Mensagens::mrYes)
                return;
            const TConciliacaoTEFHistorica c = FTela->Conciliar(FPedido.Solicitacao.ID, nsu, administracao, forma);
            FAlterou = true;
            Linha(QStringLiteral("Devolucao TEF conciliada: NSU ") + c.Prova.NSUOriginal + QStringLiteral(", valor ") +
                  Valor(c.Prova.Valor) + QStringLiteral(". Conclusao comercial pendente."));
            AtualizarSituacaoHistorica();
        } catch (const std::exception& e) {
            Linha(QStringLiteral("Conciliacao TEF: ") + MensagemExcecao(e));
        }
    });
}

void TFrmCancelamentoHistoricoPDV::DevolverClick() {
    if (!FSelecao.FiscalConfirmado || !TemPedido()) return;
    Executar([this] {
        try {
            FTela->Devolver(FPedido.Solicitacao.ID);
            // Devolver returns nothing, so the window cannot tell whether a return was recorded.
            // It reports a change whenever the call ends without an exception.
            FAlterou = true;
            AtualizarSituacaoHistorica();
        } catch (const std::exception& e) {
            Linha(QStringLiteral("Devolucoes manuais: ") + MensagemExcecao(e));
        }
    });
}

void TFrmCancelamentoHistoricoPDV::AdministrarClick() {
    Executar([this] {
        try {
            if (!FTela->Autorizar()) return;
            FTela->Administrar();
            // Reread because administration may have changed the evidence that can be bound.
            // Without an order the refresh just clears the lists and returns. FAlterou is left as
            // it was.
            AtualizarSituacaoHistorica();
        } catch (const std::exception& e) {
            Linha(QStringLiteral("Administracao TEF: ") + MensagemExcecao(e));
        }
    });
}

void TFrmCancelamentoHistoricoPDV::ConcluirClick() {
    // Repeats the button's conditions for direct calls and also requires the situation to belong
    // to the order on screen, so that a permission read for one order cannot conclude another.
    if (!FSituacao.FiscalConfirmado || !FSituacao.PodeConcluir || FSituacao.Pedido != FPedido.Solicitacao.ID ||
        !TemPedido())
        return;
    Executar([this] {
        try {
            if (!FTela->Autorizar()) return;
            if (Mensagens::TMensagemControl::ShowConfirmacao(
                    QStringLiteral("Concluir o cancelamento comercial, estornando estoque e registrando os efeitos no "
                                   "caixa?"),
                    0x100) != Mensagens::mrYes)
                return;
            const TConclusaoHistorica k = FTela->Concluir(FPedido.Solicitacao.ID);
            FAlterou = true;
            Linha(QStringLiteral("Conclusao comercial registrada: ") +
                  k.ConcluidaEm.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
            AtualizarSituacaoHistorica();
        } catch (const std::exception& e) {
            // After an exception the window does not know what was stored: it may come from the
            // conclusion or from the refresh after it. Dropping the situation disables the
            // conclude button until a new read shows the persisted state.
            FSituacao = {};
            Linha(QStringLiteral("Conclusao comercial: ") + MensagemExcecao(e) +
                  QStringLiteral(". Atualize para conferir a situacao persistida."));
        }
    });
}

} // namespace Kestro::PDV::Cancelamento
