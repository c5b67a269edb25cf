/*
 * Runs the dialog that cancels an open sale or a concluded non-fiscal one, giving back its
 * payments first. The constructor loads the sale through the port, keeps that copy in FInicial and
 * builds one line per payment still to be returned. Executar checks the entries, asks for
 * authorisation, and then reloads the sale before each payment to compare it with FInicial. SiTef
 * payments are reversed and the others undone, and only then is the sale cancelled and read back.
 * A refusal at any step is thrown and shown in Resultado with the dialog still open. While
 * FProcessando is set, the dialog can neither start again nor close.
 */
#include "cancellation/screens/TelaCancelamentoEdicao.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "cancellation/screens/TelaComum.h"
#include "foundation/core/Excecao.h"
#include "foundation/forms/TelaBaseDialogo.h"
#include "foundation/messages/Tipos.h"

namespace Kestro::PDV::Cancelamento {

using Vendas::EVenda;
using Vendas::TDadosVenda;
using Vendas::TEstadoPagamento;
using Vendas::TEstadoVenda;
using Vendas::TMeioPagamentoVenda;
using Vendas::TPagamentoVenda;

namespace {

// One text for every refused change amount: unreadable, negative, above the payment, with a
// fraction of a cent, or not zero on a payment that is not cash.
const QString MensagemTroco =
    QStringLiteral("Troco obrigatorio e valido: informe 0,00 se nao entregue, em centavos e dentro do valor recebido.");

bool Concluida(const TDadosVenda& v) { return v.Estado == TEstadoVenda::evConcluida; }

// A manual line: cash and every manual means; "other" only for a concluded non-fiscal sale.
bool LinhaManual(const TDadosVenda& venda, TMeioPagamentoVenda meio) {
    // SiTef is returned through the port's Estornar, so the operator types neither change nor
    // proof for it.
    if (meio == TMeioPagamentoVenda::mpSiTef) return false;
    if (meio == TMeioPagamentoVenda::mpOutros) return Concluida(venda);
    return true;
}

// Scales a size given for 96 dpi to the widget's screen, dropping the fraction: at 120 dpi, 60
// becomes 75 and 106 becomes 132.
int Unidades(QWidget* w, int unidades) { return unidades * w->logicalDpiY() / 96; }

void Focar(QWidget* w) {
    // isVisible is false until the whole window is shown, so a check that fails before then still
    // throws its message but moves no focus.
    if (w && w->isVisible()) w->setFocus();
}

} // namespace

QString TextoMeioEdicao(TMeioPagamentoVenda meio) {
    // There is no default case, so a compiler can warn when a new means is added to the enum. A
    // value outside the enum falls through to the text after the switch.
    switch (meio) {
    case TMeioPagamentoVenda::mpDinheiro: return QStringLiteral("Dinheiro");
    case TMeioPagamentoVenda::mpPixManual: return QStringLiteral("Pix manual");
    case TMeioPagamentoVenda::mpSiTef: return QStringLiteral("SiTef");
    case TMeioPagamentoVenda::mpPOS: return QStringLiteral("POS");
    case TMeioPagamentoVenda::mpOutros: return QStringLiteral("Outro");
    case TMeioPagamentoVenda::mpCheque: return QStringLiteral("Cheque");
    case TMeioPagamentoVenda::mpAlimentacao: return QStringLiteral("Vale-alimentacao");
    case TMeioPagamentoVenda::mpCrediario: return QStringLiteral("Crediario");
    case TMeioPagamentoVenda::mpCreditoManual: return QStringLiteral("Credito manual");
    case TMeioPagamentoVenda::mpDebitoManual: return QStringLiteral("Debito manual");
    }
    return QStringLiteral("Outro");
}

// Decides which sales this dialog may handle, both when it opens and on each later reload. A
// fiscal cancellation ID rules the sale out whatever its state. A non-fiscal cancellation already
// begun does not, so an interrupted one can be opened again and finished.
bool CancelavelNaEdicao(const TDadosVenda& v) {
    if (!v.IDCancelamentoFiscal.isEmpty()) return false;
    return v.Estado == TEstadoVenda::evEmEdicao || v.Estado == TEstadoVenda::evEmPagamento ||
           (Concluida(v) && v.Finalidade == Vendas::TFinalidadeVenda::fvNaoFiscal);
}

// Builds the widgets for both kinds of payment; the dialog then hides the part that does not apply
// to its line.
TFraCancelamentoRecebimento::TFraCancelamentoRecebimento(QWidget* dono) : QWidget(dono) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(4, 4, 4, 4);
    lblPagamento = new QLabel(this);
    lblPagamento->setObjectName(QStringLiteral("lblPagamento"));
    QFont f = lblPagamento->font();
    f.setBold(true);
    lblPagamento->setFont(f);
    l->addWidget(lblPagamento);
    auto* linha = new QHBoxLayout;
    lblTroco = new QLabel(QStringLiteral("Troco (obrigatorio):"), this);
    // Starts at a valid zero, which is also the value a disabled field keeps for payments that are
    // not cash.
    Troco = new QLineEdit(QStringLiteral("0,00"), this);
    Troco->setObjectName(QStringLiteral("Troco"));
    lblLiquido = new QLabel(QStringLiteral("Valor devolvido:"), this);
    lblLiquido->setObjectName(QStringLiteral("lblLiquido"));
    linha->addWidget(lblTroco);
    linha->addWidget(Troco);
    linha->addWidget(lblLiquido, 1);
    l->addLayout(linha);
    lblProva = new QLabel(QStringLiteral("Comprovacao (obrigatoria):"), this);
    Prova = new QLineEdit(this);
    Prova->setObjectName(QStringLiteral("Prova"));
    // Matches the upper limit in ConferirEntrada. The lower limit of 3 can only be checked there,
    // after trimming.
    Prova->setMaxLength(255);
    Prova->setToolTip(QStringLiteral("Obrigatorio: 3 a 255 caracteres. Informe como a devolucao foi comprovada."));
    Prova->setPlaceholderText(Prova->toolTip());
    l->addWidget(lblProva);
    l->addWidget(Prova);
    lblEstorno = new QLabel(QStringLiteral("O resultado do estorno deve ser confirmado antes do cancelamento."), this);
    lblEstorno->setObjectName(QStringLiteral("lblEstorno"));
    l->addWidget(lblEstorno);
    auto* vias = new QHBoxLayout;
    ViaCliente = new QPushButton(QStringLiteral("Via cliente do estorno"), this);
    ViaCliente->setObjectName(QStringLiteral("ViaCliente"));
    ViaLoja = new QPushButton(QStringLiteral("Via loja do estorno"), this);
    ViaLoja->setObjectName(QStringLiteral("ViaLoja"));
    for (QPushButton* b : {ViaCliente, ViaLoja}) {
        // Buttons in a QDialog are auto-default, so without this Enter in a text field could press
        // a reprint button.
        b->setAutoDefault(false);
        b->hide();
        vias->addWidget(b);
    }
    vias->addStretch(1);
    l->addLayout(vias);
}

TFrmCancelamentoEdicao::TFrmCancelamentoEdicao(QWidget* dono, const QString& id,
                                               std::shared_ptr<ICancelamentoEdicao> porta)
    : TFrmBasicoBranco(dono), FPorta(std::move(porta)), FVenda(id.trimmed()) {
    // Tests the member FPorta, since the parameter has already been moved from. A blank ID is
    // refused here too, because FVenda was trimmed first.
    if (FVenda.isEmpty() || !FPorta) throw EArgumentException(QStringLiteral("Venda e porta obrigatorias"));
    // This copy is the reference for the rest of the dialog's life: ConferirInalterada compares
    // each reload with it, and it is not refreshed after a failed attempt.
    FInicial = FPorta->Carregar(FVenda);
    // Comparing the ID makes sure the port returned the sale that was asked for.
    if (FInicial.ID != FVenda || !CancelavelNaEdicao(FInicial))
        throw EVenda(QStringLiteral("Esta tela exige venda aberta ou venda nao fiscal concluida"));
    setObjectName(QStringLiteral("FrmCancelamentoEdicao"));
    setWindowTitle(QStringLiteral("Cancelar venda em andamento"));
    lblDescricaoTela->setText(QStringLiteral("Cancelar venda em andamento"));
    btnConfirmar->setObjectName(QStringLiteral("Confirmar"));
    btnConfirmar->setText(QStringLiteral("Confirmar cancelamento"));
    btnCancelar->setObjectName(QStringLiteral("Fechar"));
    btnCancelar->setText(QStringLiteral("Voltar"));

    auto* l = new QVBoxLayout(tbsDados);
    auto* subtitulo = new QLabel(QStringLiteral("Confira o cupom antes de concluir o cancelamento."), tbsDados);
    l->addWidget(subtitulo);
    Resumo = new QLabel(tbsDados);
    Resumo->setObjectName(QStringLiteral("Resumo"));
    QFont negrito = Resumo->font();
    negrito.setBold(true);
    Resumo->setFont(negrito);
    // The terminal is padded with zeros to three digits: 7 is shown as 007.
    Resumo->setText((Concluida(FInicial) ? QStringLiteral("   Cupom nao fiscal   |   Caixa %1")
                                         : QStringLiteral("   Cupom em andamento   |   Caixa %1"))
                        .arg(FInicial.Terminal, 3, 10, QChar(u'0')));
    l->addWidget(Resumo);
    l->addWidget(new QLabel(QStringLiteral("Motivo do cancelamento (obrigatório, até 200 caracteres):"), tbsDados));
    Motivo = new QPlainTextEdit(tbsDados);
    Motivo->setObjectName(QStringLiteral("Motivo"));
    Motivo->setMaximumHeight(Unidades(this, 60));
    connect(Motivo, &QPlainTextEdit::textChanged, this, [this] {
        // A memo of at most 200 characters.
        const QString t = Motivo->toPlainText();
        // Replacing the text fires textChanged again. The second pass finds exactly 200 characters
        // and stops, so the handler does not loop.
        if (t.size() > 200) Motivo->setPlainText(t.left(200));
    });
    // This cancellation was already begun with a recorded reason. It is shown and locked, so that
    // resuming passes the same reason on instead of a new one.
    if (Concluida(FInicial) && !FInicial.IDCancelamentoNaoFiscal.isEmpty()) {
        Motivo->setPlainText(FInicial.MotivoCancelamento);
        Motivo->setReadOnly(true);
    }
    l->addWidget(Motivo);
    l->addWidget(new QLabel(QStringLiteral("Recebimentos pendentes de devolução (valores dos pagamentos originais):"),
                            tbsDados));

    FRolagem = new QScrollArea(tbsDados);
    FRolagem->setObjectName(QStringLiteral("Rolagem"));
    FRolagem->setWidgetResizable(true);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it and the lines inside.
    auto* area = new QWidget;
    auto* linhas = new QVBoxLayout(area);
    int indice = 0;
    for (const TPagamentoVenda& p : FInicial.Pagamentos) {
        // Payments never processed, refused or already cancelled leave nothing to return. Any
        // other state gets a line, even an uncertain one, so that ConferirEntrada can refuse it
        // rather than have it go unnoticed.
        if (p.Estado == TEstadoPagamento::epCriado || p.Estado == TEstadoPagamento::epRecusado ||
            p.Estado == TEstadoPagamento::epCancelado)
            continue;
        auto* frame = new TFraCancelamentoRecebimento(area);
        // The index counts the lines shown, not the payments: if the first payment is cancelled
        // and the second approved, the second is Recebimento0.
        frame->setObjectName(QStringLiteral("Recebimento%1").arg(indice++));
        frame->lblPagamento->setText(TextoMeioEdicao(p.Meio) + QStringLiteral(" | Recebido ") + TextoMoeda(p.Valor) +
                                     QStringLiteral(" | ") + p.IdentificacaoExterna);
        TLinha linha;
        // A copy of the payment as first loaded; Executar later gives it to Desfazer along with
        // the current sale.
        linha.Pagamento = p;
        if (LinhaManual(FInicial, p.Meio)) {
            frame->lblEstorno->hide();
            if (p.Meio != TMeioPagamentoVenda::mpDinheiro) {
                frame->lblTroco->setText(QStringLiteral("Troco (nao se aplica):"));
                frame->Troco->setEnabled(false);
            }
            connect(frame->Troco, &QLineEdit::textChanged, this, [this] { AtualizarLiquidos(); });
            // These pointers also mark the line as manual: AtualizarLiquidos and ConferirEntrada
            // test Troco for null to tell the two kinds apart.
            linha.Troco = frame->Troco;
            linha.Prova = frame->Prova;
            linha.Liquido = frame->lblLiquido;
            frame->setMinimumHeight(Unidades(this, 106));
        } else {
            // Besides SiTef, mpOutros in a sale not yet concluded comes here. It gets no fields,
            // and ConferirEntrada then stops the cancellation because Troco is missing.
            for (QWidget* w : {static_cast<QWidget*>(frame->lblTroco), static_cast<QWidget*>(frame->Troco),
                               static_cast<QWidget*>(frame->lblLiquido), static_cast<QWidget*>(frame->lblProva),
                               static_cast<QWidget*>(frame->Prova)})
                w->hide();
            // A reversal a kill left under way may hold a copy whose print is uncertain: the paper checked,
            // it is printed again here before the cancellation goes on.
            const bool reimprime = p.Meio == TMeioPagamentoVenda::mpSiTef &&
                                   p.Estado == TEstadoPagamento::epCancelamentoPendente &&
                                   dynamic_cast<IReimprimirEstornoEdicao*>(FPorta.get());
            // Reprinting is an optional ability of the port, found by dynamic_cast. The buttons
            // pass 1 for the customer's copy and 2 for the shop's.
            for (QPushButton* b : {frame->ViaCliente, frame->ViaLoja}) {
                b->setVisible(reimprime);
                const int via = b == frame->ViaCliente ? 1 : 2;
                // The payment ID is captured by value, as the click comes long after this loop has
                // ended.
                connect(b, &QPushButton::clicked, this, [this, id = p.ID, via] { ReimprimirEstorno(id, via); });
            }
            frame->setMinimumHeight(Unidades(this, reimprime ? 100 : 70));
        }
        linhas->addWidget(frame);
        FLinhas.append(linha);
    }
    lblSemRecebimentos = new QLabel(QStringLiteral("Nenhum recebimento pendente de devolução."), area);
    lblSemRecebimentos->setObjectName(QStringLiteral("lblSemRecebimentos"));
    lblSemRecebimentos->setVisible(FLinhas.isEmpty());
    linhas->addWidget(lblSemRecebimentos);
    // Placed inside the scroll area, so it is disabled together with the lines while Executar
    // runs.
    Conferido =
        new QCheckBox(QStringLiteral("Conferi os valores e as devoluções. Confirmo o cancelamento desta venda."), area);
    Conferido->setObjectName(QStringLiteral("Conferido"));
    linhas->addSpacing(Unidades(this, 8));
    linhas->addWidget(Conferido);
    linhas->addStretch(1);
    FRolagem->setWidget(area);
    l->addWidget(FRolagem, 1);
    Resultado = new QLabel(QStringLiteral("Informe a comprovação para devoluções manuais. Troco em dinheiro: informe "
                                          "0,00 se não entregue. SiTef segue o fluxo de estorno."),
                           tbsDados);
    Resultado->setObjectName(QStringLiteral("Resultado"));
    Resultado->setWordWrap(true);
    l->addWidget(Resultado);
    // With no payments to list the window needs less height. At 120 dpi, 508 becomes 635.
    const int altura = FLinhas.isEmpty() ? 300 + 30 : 508;
    Apresentacao::LimitarJanelaAreaTrabalho(this, Unidades(this, 650), Unidades(this, altura));
    // Needed once here because textChanged has not fired yet, and the labels still show no amount.
    AtualizarLiquidos();
}

// Shows what each manual line gives back: 50.00 received with 10.00 of change leaves 40.00. An
// unreadable, negative or larger change shows a hint instead. This is display only;
// ConferirEntrada makes the binding check.
void TFrmCancelamentoEdicao::AtualizarLiquidos() {
    for (const TLinha& l : FLinhas) {
        if (!l.Troco) continue;
        const std::optional<Currency> troco = LerMoedaLocal(l.Troco->text());
        if (troco && !troco->IsNegative() && *troco <= l.Pagamento.Valor)
            l.Liquido->setText(QStringLiteral("Valor devolvido: ") + TextoMoeda(l.Pagamento.Valor - *troco));
        else
            l.Liquido->setText(QStringLiteral("Informe troco entre zero e o valor recebido."));
    }
}

// Stops at the first problem, moving the focus to the field where there is one. It changes nothing
// in the sale, so the operator can correct the entry and confirm again.
void TFrmCancelamentoEdicao::ConferirEntrada() {
    const QString motivo = Motivo->toPlainText().trimmed();
    // A concluded sale needs a reason of at least 3 characters: "ab" passes for an open sale and
    // fails here for a concluded one.
    if (motivo.isEmpty() || motivo.size() > 200 || (Concluida(FInicial) && motivo.size() < 3)) {
        Focar(Motivo);
        throw EVenda(QStringLiteral("Motivo obrigatorio: preencha ate 200 caracteres."));
    }
    for (const TLinha& l : FLinhas) {
        const TPagamentoVenda& p = l.Pagamento;
        if (p.Meio == TMeioPagamentoVenda::mpSiTef) {
            // epCancelamentoPendente is accepted so that a reversal left half done can be taken up
            // again. Other states are uncertain and must be settled on the payments screen first.
            if (p.Estado != TEstadoPagamento::epAprovado && p.Estado != TEstadoPagamento::epCancelamentoPendente)
                throw EVenda(
                    QStringLiteral("Pagamento SiTef incerto: concilie na tela de pagamentos antes de cancelar"));
            continue;
        }
        // Unlike SiTef, a manual payment must be approved; there is no pending reversal to resume
        // here.
        if (!l.Troco || p.Estado != TEstadoPagamento::epAprovado)
            throw EVenda(QStringLiteral("Pagamento incerto ou nao suportado: concilie antes de cancelar"));
        const std::optional<Currency> troco = LerMoedaLocal(l.Troco->text());
        // The last test refuses fractions of a cent. With a scale of 10000, 12.34 is 123400 and
        // leaves 0 when divided by 100, while 12.345 is 123450 and leaves 50.
        const bool valido = troco && !troco->IsNegative() && *troco <= p.Valor &&
                            (p.Meio == TMeioPagamentoVenda::mpDinheiro || troco->IsZero()) &&
                            troco->Raw() % (Currency::Escala / 100) == 0;
        if (!valido) {
            Focar(l.Troco);
            throw EVenda(MensagemTroco);
        }
        // Counts the trimmed text, the same form that Executar sends to Desfazer, so spaces alone
        // do not count as proof.
        const int prova = l.Prova->text().trimmed().size();
        if (prova < 3 || prova > 255) {
            Focar(l.Prova);
            throw EVenda(QStringLiteral("Comprovacao obrigatoria para ") + TextoMeioEdicao(p.Meio) +
                         QStringLiteral(" de ") + TextoMoeda(p.Valor) +
                         QStringLiteral(": preencha 3 a 255 caracteres."));
        }
    }
    if (!Conferido->isChecked()) {
        Focar(Conferido);
        throw EVenda(QStringLiteral("Confirmacao obrigatoria: confira os dados e marque a caixa de confirmacao."));
    }
}

// Refuses to go on if the sale is no longer the one the operator checked. The one change allowed
// is a payment that has become cancelled, since Executar itself causes it.
void TFrmCancelamentoEdicao::ConferirInalterada(const TDadosVenda& atual) const {
    // An equal number of payments, together with finding each known ID below, shows that none was
    // added or replaced.
    if (atual.ID != FInicial.ID || !CancelavelNaEdicao(atual) || atual.Pagamentos.size() != FInicial.Pagamentos.size())
        throw EVenda(QStringLiteral("A venda mudou; reabra o cancelamento para conferir os dados"));
    for (const TPagamentoVenda& antes : FInicial.Pagamentos) {
        const TPagamentoVenda* agora = nullptr;
        for (const TPagamentoVenda& p : atual.Pagamentos)
            if (p.ID == antes.ID) agora = &p;
        if (!agora) throw EVenda(QStringLiteral("Pagamento mudou; reabra o cancelamento"));
        // With two payments, the check before the second finds the first already cancelled.
        // Without this line the dialog would stop on its own progress.
        if (agora->Estado == TEstadoPagamento::epCancelado) continue;
        // The state counts too: a payment that went from approved to pending reversal after a
        // failed attempt no longer matches, and the dialog must be reopened to resume it.
        if (agora->Estado != antes.Estado || agora->Valor != antes.Valor || agora->Meio != antes.Meio ||
            agora->IDFinalizadora != antes.IDFinalizadora || agora->ChaveComando != antes.ChaveComando ||
            agora->IdentificacaoExterna != antes.IdentificacaoExterna ||
            agora->DadosRecuperacao != antes.DadosRecuperacao)
            throw EVenda(QStringLiteral("Pagamento mudou; reabra o cancelamento para conferir os dados"));
    }
}

// Nothing is rolled back on failure: payments already returned stay so, and the next attempt skips
// them.
void TFrmCancelamentoEdicao::Executar() {
    if (FProcessando) return;
    try {
        ConferirEntrada();
        // Asked after the entries are checked, so a badly filled form does not cost an
        // authorisation. A refusal ends here without a message, before anything was changed.
        if (!FPorta->Autorizar()) return;
        const QString motivo = Motivo->toPlainText().trimmed();
        // The sale may have changed while the dialog was open or the authorisation was being
        // given, so it is compared before the first lasting step.
        ConferirInalterada(FPorta->Carregar(FVenda));
        if (Concluida(FInicial)) {
            // Only a concluded sale needs this preparation, and it comes before any payment is
            // returned. If the port cannot do it, the cancellation stops with the payments
            // untouched.
            auto* preparar = dynamic_cast<IPrepararCancelamentoNaoFiscal*>(FPorta.get());
            if (!preparar) throw EVenda(QStringLiteral("Cancelamento nao fiscal nao esta configurado"));
            preparar->Preparar(FInicial, motivo);
        }
        FProcessando = true;
        // Locks change, proof, reprint buttons and checkbox together. The reason lies outside this
        // area, which is why it was copied into motivo beforehand.
        FRolagem->setEnabled(false);
        btnConfirmar->setEnabled(false);
        btnCancelar->setEnabled(false);
        // Its destructor unlocks the dialog on success and on exception alike. On an exception it
        // runs before the catch body, so the message appears with the controls usable again.
        struct TRestaurar {
            TFrmCancelamentoEdicao* F;
            ~TRestaurar() {
                F->FProcessando = false;
                F->FRolagem->setEnabled(true);
                F->btnConfirmar->setEnabled(true);
                F->btnCancelar->setEnabled(true);
            }
        } restaurar{this};
        for (const TLinha& l : FLinhas) {
            // Read again for each payment, because returning the previous one changed the stored
            // sale, and the port is given the current version.
            const TDadosVenda atual = FPorta->Carregar(FVenda);
            if (atual.ID != FVenda || !CancelavelNaEdicao(atual))
                throw EVenda(QStringLiteral("O estado da venda mudou; reabra o cancelamento"));
            ConferirInalterada(atual);
            const TPagamentoVenda* pagamento = nullptr;
            for (const TPagamentoVenda& p : atual.Pagamentos)
                if (p.ID == l.Pagamento.ID) pagamento = &p;
            if (!pagamento) throw EVenda(QStringLiteral("Pagamento nao encontrado; reabra o cancelamento"));
            // Already returned, in an earlier attempt or elsewhere, so it must not be paid back
            // twice.
            if (pagamento->Estado == TEstadoPagamento::epCancelado) continue;
            // The change can be read without a test in the other branch: ConferirEntrada accepted
            // the same text, and the field has been locked since.
            if (pagamento->Meio == TMeioPagamentoVenda::mpSiTef)
                FPorta->Estornar(atual, pagamento->ID, motivo);
            else
                FPorta->Desfazer(atual, l.Pagamento, *LerMoedaLocal(l.Troco->text()), l.Prova->text().trimmed());
        }
        FPorta->Cancelar(FPorta->Carregar(FVenda), motivo);
        // The outcome is taken from the stored sale and not from the call having returned. If it
        // is not yet cancelled, the dialog stays open and says so.
        if (FPorta->Carregar(FVenda).Estado != TEstadoVenda::evCancelada)
            throw EVenda(QStringLiteral("Cancelamento ainda pendente"));
        // Cleared by hand before closing, because FormCloseQuery refuses while it is set and the
        // destructor above runs only after FecharCom.
        FProcessando = false;
        FecharCom(Mensagens::mrOk);
    } catch (const Exception& e) {
        MostrarResultado(Resultado, e.Mensagem(), true);
    }
}

// Prints one copy of a SiTef reversal again, under its own authorisation, without going on to
// cancel the sale. The operator must still check the paper and confirm.
void TFrmCancelamentoEdicao::ReimprimirEstorno(const QString& pagamento, int via) {
    if (FProcessando) return;
    auto* reimprimir = dynamic_cast<IReimprimirEstornoEdicao*>(FPorta.get());
    if (!reimprimir) return;
    try {
        if (!FPorta->Autorizar()) return;
        // A false result means the print is pending or uncertain, not that nothing came out, so
        // the message asks for the paper to be checked before another try.
        if (reimprimir->ReimprimirEstorno(FVenda, pagamento, via))
            MostrarResultado(Resultado,
                             QStringLiteral("Via do estorno reimpressa. Confira o papel e confirme o cancelamento."),
                             false);
        else
            MostrarResultado(Resultado,
                             QStringLiteral("Impressao pendente ou incerta. Confira o papel antes de repetir."), true);
    } catch (const Exception& e) {
        MostrarResultado(Resultado, e.Mensagem(), true);
    }
}

void TFrmCancelamentoEdicao::Fechar() {
    // Closing during a run would abandon the dialog between returning the payments and cancelling
    // the sale.
    if (!FProcessando) FecharCom(Mensagens::mrCancel);
}

// Covers the other ways of closing the window. The base class is not consulted while a run is in
// progress.
bool TFrmCancelamentoEdicao::FormCloseQuery() { return !FProcessando && TFrmBasicoBranco::FormCloseQuery(); }

} // namespace Kestro::PDV::Cancelamento
