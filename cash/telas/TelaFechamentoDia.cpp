/*
 * Closes the day from one dialog whose data and actions come from the callbacks in FContexto. The
 * constructor lays out the widgets the base created and fills the summary; PrepararConferencia
 * loads one grid row per payment form when the dialog is first shown. Edits to the grid or the
 * reason go through AtualizarDiferenca, which reads the count leniently, while confirming reads it
 * strictly. Confirming takes the busy guard, lets ConfirmarFechamentoDia settle the conditions,
 * calls Fechar and closes with mrOk. A refusal or a failure releases the guard and leaves the
 * dialog open.
 */
#include "cash/telas/TelaFechamentoDia.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cash/ComprovanteCaixa.h"
#include "cash/telas/GradeConferencia.h"
#include "foundation/messages/Control.h"
#include "foundation/messages/MensagensPDV.h"

namespace Kestro::PDV::Caixa {

using Mensagens::TMensagemControl;

namespace {

QLabel* Rotulo(QWidget* pai, const char* nome, const QString& texto) {
    auto* l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    return l;
}

} // namespace

// The base constructor has already created the grid, the difference label, the reason box and the
// check box, so the body only places them. CarregarResumo comes last because it writes to the memo
// and labels made here.
TFrmDiaFechamento::TFrmDiaFechamento(QWidget* Dono, const TContextoFechamentoDia& Contexto)
    : TFrmConferenciaCaixa(
          Dono, {QStringLiteral("Fechamento do dia"), QStringLiteral("frmDiaFechamento"),
                 QStringLiteral("Confira a operação antes de encerrar o dia."), QStringLiteral("Diferenca total: R$ "),
                 QStringLiteral("Diferenca total: informe os valores conferidos"),
                 QStringLiteral("Justificativa da diferenca (obrigatoria quando houver sobra ou falta)"),
                 QStringLiteral("Conferi os valores e assumo a responsabilidade pelo fechamento deste dia.")}),
      FContexto(Contexto) {
    auto* l = new QVBoxLayout(Conteudo());
    Label3 = Rotulo(Conteudo(), "Label3", QStringLiteral("  Confira os valores antes de fechar o dia"));
    l->addWidget(Label3);
    auto* topo = new QHBoxLayout;
    memoResumo = new QPlainTextEdit(Conteudo());
    memoResumo->setObjectName(QStringLiteral("memoResumo"));
    memoResumo->setReadOnly(true);
    memoResumo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    topo->addWidget(memoResumo, 3);
    pnlResumo = new QWidget(Conteudo());
    pnlResumo->setObjectName(QStringLiteral("pnlResumo"));
    auto* resumo = new QVBoxLayout(pnlResumo);
    lblResumoMovimento = Rotulo(pnlResumo, "lblResumoMovimento", QStringLiteral("MOVIMENTO"));
    lblResumoVendas = Rotulo(pnlResumo, "lblResumoVendas", QStringLiteral("VENDAS\r\n0"));
    lblResumoLiquido = Rotulo(pnlResumo, "lblResumoLiquido", QStringLiteral("TOTAL LIQUIDO\r\nR$ 0,00"));
    lblResumoSaldo = Rotulo(pnlResumo, "lblResumoSaldo", QStringLiteral("SALDO ESPERADO\r\nR$ 0,00"));
    lblResumoFiscal = Rotulo(pnlResumo, "lblResumoFiscal", QString());
    lblResumoFiscal->setWordWrap(true);
    for (QLabel* r : {lblResumoMovimento, lblResumoVendas, lblResumoLiquido, lblResumoSaldo, lblResumoFiscal})
        resumo->addWidget(r);
    resumo->addStretch(1);
    topo->addWidget(pnlResumo, 1);
    l->addLayout(topo, 2);
    l->addWidget(grdConferencia, 2);
    for (QWidget* w : std::initializer_list<QWidget*>{lblDiferenca, lblMotivo, memMotivo, chkConferido})
        l->addWidget(w);

    btnReimprimir = new QPushButton(QStringLiteral("Imprimir resumo"), pnlBotton);
    btnReimprimir->setObjectName(QStringLiteral("btnReimprimir"));
    btnReimprimir->setAutoDefault(false);
    // The cast is unchecked, so pnlBotton must keep a QHBoxLayout. Index 1 puts the button right
    // after the first item of that layout.
    static_cast<QHBoxLayout*>(pnlBotton->layout())->insertWidget(1, btnReimprimir);
    btnConfirmar->setText(QStringLiteral("Fechar dia"));
    connect(btnReimprimir, &QPushButton::clicked, this, [this] { btnReimprimirClick(); });
    connect(grdConferencia, &TGradeConferencia::ValorAlterado, this, [this] { AtualizarDiferenca(); });
    // The reason is part of the count that LerGrade returns, so typing it refreshes the reading
    // too.
    connect(memMotivo, &QPlainTextEdit::textChanged, this, [this] { AtualizarDiferenca(); });

    resize(900, 680);
    Apresentacao::AjustarJanelaAreaTrabalho(this);
    // Taken after the adjustment, so the minimum is the size the window ended up with, not
    // necessarily the 900 by 680 asked for.
    setMinimumSize(size());
    CarregarResumo();
}

void TFrmDiaFechamento::CarregarResumo() {
    const TResumoDia r = FContexto.Resumo();
    // The text is kept because btnReimprimirClick prints this same string instead of reading the
    // summary again.
    FResumoTexto = r.Texto(0, true);
    memoResumo->setPlainText(FResumoTexto);
    if (FContexto.ResumoFiscal) lblResumoFiscal->setText(FContexto.ResumoFiscal());
    // The expected balance is the sum over the payment forms: balances of 150,00 and -30,00 give
    // 120,00.
    Currency saldo;
    for (const TResumoFormaDia& f : r.Formas)
        saldo += f.Saldo();
    lblResumoMovimento->setText(QStringLiteral("MOVIMENTO  ") + DataComprovante(r.Movimento));
    lblResumoVendas->setText(QStringLiteral("VENDAS\r\n%1").arg(r.Vendas));
    lblResumoLiquido->setText(QStringLiteral("TOTAL LIQUIDO\r\nR$ ") + ValorComMilhar(r.Liquido));
    lblResumoSaldo->setText(QStringLiteral("SALDO ESPERADO\r\nR$ ") + ValorComMilhar(saldo));
}

void TFrmDiaFechamento::PrepararConferencia() {
    FConferencia = {};
    FConferencia.Terminal = FContexto.Terminal();
    FConferencia.Operador = FContexto.Operador ? FContexto.Operador() : 0;
    // The summary is requested again here, so the expected amounts belong to the moment the dialog
    // is shown, not to the text in the memo. The counted amount of each row starts as a default
    // Currency.
    for (const TResumoFormaDia& f : FContexto.Resumo().Formas)
        FConferencia.Formas.append({QString::number(f.Finalizadora), f.Descricao, f.Saldo(), Currency()});
    grdConferencia->Carregar(FConferencia);
    AtualizarDiferenca();
}

TConferenciaTurno TFrmDiaFechamento::ConferenciaInformada(bool Exigir) const {
    TConferenciaTurno c = LerGrade(Exigir);
    // Validation is only for the strict read. During typing an unfinished count is normal and must
    // not be rejected by the rules.
    if (Exigir) c.Validar();
    return c;
}

// Redraws the difference after an edit. If the reading throws or is still incomplete, lida stays
// empty, so the reason label and box are hidden as they are for a count without difference.
void TFrmDiaFechamento::AtualizarDiferenca() {
    std::optional<TConferenciaTurno> lida;
    try {
        lida = MostrarDiferenca(ConferenciaInformada(false));
    } catch (const std::exception&) {
        MostrarIncompleta();
    }
    // The reason shows only for a difference.
    const bool diferenca = lida && lida->PossuiDiferenca();
    lblMotivo->setVisible(diferenca);
    memMotivo->setVisible(diferenca);
}

void TFrmDiaFechamento::btnReimprimirClick() {
    // No printing while a closing is being confirmed.
    if (FProcessando) return;
    // Disabled for the whole attempt, so a second click cannot start another print while this one
    // or its message is open.
    btnReimprimir->setEnabled(false);
    try {
        FContexto.ImprimirResumo(FResumoTexto);
        TMensagemControl::ShowInformacao(QStringLiteral("Resumo do dia"),
                                         QStringLiteral("Resumo enviado para impressao."));
    } catch (const std::exception& e) {
        // The error dialog can itself end in EAbort. It is swallowed here so that control still
        // reaches the line that enables the button again.
        try {
            Apresentacao::MostrarErroPDV(QStringLiteral("Reimpressao do resumo"),
                                         QStringLiteral("Nao foi possivel reimprimir o relatorio."),
                                         QStringLiteral("Confira a impressora e tente reimprimir o resumo novamente."),
                                         MensagemExcecao(e), QStringLiteral("IMPRESSAO-RESUMO"), true);
        } catch (const EAbort&) {}
    }
    btnReimprimir->setEnabled(true);
}

void TFrmDiaFechamento::btnConfirmarClick() {
    // From here on each way out that leaves the dialog open must call Liberar, or confirm and
    // cancel stay disabled.
    if (!Ocupar()) return;
    try {
        // The question and the strict read are passed as callbacks, so ConfirmarFechamentoDia
        // decides when they run. False means the closing does not go ahead, and the dialog returns
        // to editing without a message.
        if (!ConfirmarFechamentoDia(
                FConferencia, chkConferido->isChecked(), FContexto.Autorizar,
                [] { return Perguntar(QStringLiteral("Deseja realmente fechar o movimento do dia?<br>")); },
                [this] { return ConferenciaInformada(true); })) {
            Liberar();
            return;
        }
        const Mensagens::TIdEspera espera =
            TMensagemControl::IniciarEspera(QStringLiteral("Confirmando fechamento do dia..."));
        try {
            FContexto.Fechar(FConferencia);
        } catch (...) {
            // The wait notice is ended before the exception moves on, so it is gone by the time
            // the outer handler shows the error.
            TMensagemControl::ConcluirEspera(espera);
            throw;
        }
        TMensagemControl::ConcluirEspera(espera);
        TMensagemControl::ShowInformacao(QStringLiteral("Fechamento do dia"),
                                         QStringLiteral("Fechamento financeiro confirmado."));
        // Only the flag is cleared; Liberar is not called because the dialog closes on the next
        // line and its buttons are no longer needed.
        FProcessando = false;
        FecharCom(Mensagens::mrOk);
    } catch (const EAbort&) {
        // EAbort stands for a cancelled step: the guard is released and nothing is shown.
        Liberar();
    } catch (const std::exception& e) {
        TMensagemControl::ShowErro(QStringLiteral("Nao foi possivel confirmar o fechamento do dia.<br><br>") +
                                   MensagemExcecao(e));
        Liberar();
    }
}

} // namespace Kestro::PDV::Caixa
