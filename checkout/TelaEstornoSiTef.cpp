/*
 * Runs the reversal dialog over three callbacks: one reads the sale, one asks the supervisor and
 * one performs the reversal. Carregar fills the combo box and FPagamentos in step, Selecao adapts
 * the fields to the chosen payment, and Executar validates, compares the payment with a fresh
 * read, reverses it and reads once more for proof. A failure while executing reloads the list and
 * is shown in the result label. FProcessando blocks a second run and closing while the reversal is
 * in progress.
 */
#include "checkout/TelaEstornoSiTef.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/core/Excecao.h"
#include "foundation/messages/Tipos.h"
#include "payments/tef/AutorizacaoSiTef.h"
#include "sale/TextoValores.h"

namespace Kestro::PDV::Apresentacao {

using Vendas::EVenda;
using Vendas::TDadosVenda;
using Vendas::TEstadoPagamento;
using Vendas::TPagamentoVenda;

namespace {

const QString MensagemMotivo = QStringLiteral("Motivo obrigatorio: preencha ate 200 caracteres.");

// The authorisation data is required as well as the state, because Carregar parses it to show the
// NSU.
bool Listavel(const TPagamentoVenda& p) {
    return p.Meio == Vendas::TMeioPagamentoVenda::mpSiTef &&
           (p.Estado == TEstadoPagamento::epAprovado || p.Estado == TEstadoPagamento::epCancelamentoPendente) &&
           TEF::TDadosAutorizacaoSiTef::ContemAutorizacao(p.DadosRecuperacao);
}

} // namespace

TFrmEstornoSiTefPagamento::TFrmEstornoSiTefPagamento(QWidget* dono, const QString& venda,
                                                     std::function<TDadosVenda()> ler, std::function<bool()> autorizar,
                                                     std::function<void(const QString&, const QString&)> estornar)
    : TFrmBasicoBranco(dono), FCarregar(std::move(ler)), FAutorizar(std::move(autorizar)),
      FEstornar(std::move(estornar)), FVenda(venda.trimmed()) {
    if (FVenda.isEmpty() || !FCarregar || !FAutorizar || !FEstornar)
        throw EArgumentException(QStringLiteral("Dependencias do estorno obrigatorias"));
    setObjectName(QStringLiteral("FrmEstornoSiTefPagamento"));
    lblDescricaoTela->setText(QStringLiteral("Estornar pagamento SiTef"));
    setWindowTitle(lblDescricaoTela->text());
    // The base form's two buttons are reused under local names; their click overrides lead to
    // Executar and Fechar.
    FConfirmar = btnConfirmar;
    FConfirmar->setObjectName(QStringLiteral("Confirmar"));
    FConfirmar->setText(QStringLiteral("Estornar"));
    FFechar = btnCancelar;
    FFechar->setObjectName(QStringLiteral("Fechar"));
    FFechar->setText(QStringLiteral("Voltar"));

    auto* l = new QVBoxLayout(tbsDados);
    l->addWidget(new QLabel(QStringLiteral("Pagamento (seleção obrigatória): valor, NSU e situação"), tbsDados));
    Pagamento = new QComboBox(tbsDados);
    Pagamento->setObjectName(QStringLiteral("Pagamento"));
    connect(Pagamento, &QComboBox::currentIndexChanged, this, [this] { Selecao(); });
    l->addWidget(Pagamento);
    l->addWidget(new QLabel(
        QStringLiteral("Motivo obrigatório (até 200 caracteres; na retomada, usa o pedido registrado):"), tbsDados));
    Motivo = new QPlainTextEdit(tbsDados);
    Motivo->setObjectName(QStringLiteral("Motivo"));
    Motivo->setMaximumHeight(80);
    // Cutting the text fires this signal again. Pasting 250 characters sets the first 200, and the
    // nested call finds nothing left to cut and ends. Any edit also clears the tick, so the
    // operator confirms the reason as it finally stands.
    connect(Motivo, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = Motivo->toPlainText();
        if (t.size() > 200) Motivo->setPlainText(t.left(200));
        Conferido->setChecked(false); // MotivoAlterado
    });
    l->addWidget(Motivo);
    Conferido = new QCheckBox(
        QStringLiteral("Confirmação obrigatória: conferi o pagamento e confirmo o estorno ou a retomada."), tbsDados);
    Conferido->setObjectName(QStringLiteral("Conferido"));
    l->addWidget(Conferido);
    Resultado = new QLabel(QStringLiteral("A venda permanece aberta. Resultado incerto exige conciliação; não repita a "
                                          "devolução por outro meio."),
                           tbsDados);
    Resultado->setObjectName(QStringLiteral("Resultado"));
    Resultado->setWordWrap(true);
    l->addWidget(Resultado);
    l->addStretch(1);
    resize(560, 380);
    // Comes last because Carregar and Selecao touch the widgets created above. An exception here
    // leaves the constructor, so the dialog never opens on a sale that is no longer in payment.
    Carregar();
    if (FPagamentos.isEmpty())
        Resultado->setText(QStringLiteral("Nao ha pagamentos SiTef aprovados ou estornos pendentes nesta venda."));
}

// Both identity and state are checked on a fresh read; the caller supplies the message that fits
// its moment.
TDadosVenda TFrmEstornoSiTefPagamento::LerMesmaVenda(const QString& mensagem) {
    TDadosVenda v = FCarregar();
    if (v.ID != FVenda || v.Estado != Vendas::TEstadoVenda::evEmPagamento) throw EVenda(mensagem);
    return v;
}

// Returns -1 for no selection or an index outside the list, so callers test one value before
// indexing FPagamentos.
int TFrmEstornoSiTefPagamento::Indice() const {
    const int i = Pagamento->currentIndex();
    return i >= 0 && i < FPagamentos.size() ? i : -1;
}

void TFrmEstornoSiTefPagamento::Carregar() {
    // The ID, not the position, is remembered, since a reload may drop payments and shift the
    // rest. If it is gone, the first payment listed is selected.
    const QString lembrado = Indice() >= 0 ? FPagamentos[Indice()].ID : QString();
    // Disabled before the read: if the read throws, both stay disabled over the old list and
    // Executar refuses to run.
    FConfirmar->setEnabled(false);
    Pagamento->setEnabled(false);
    const TDadosVenda venda = LerMesmaVenda(QStringLiteral("Estorno exige a mesma venda ainda em pagamento"));
    // Silences index changes while the list is half built, which is why Selecao is called by hand
    // at the end.
    const QSignalBlocker bloqueio(Pagamento);
    FPagamentos.clear();
    Pagamento->clear();
    int selecionar = -1;
    for (const TPagamentoVenda& p : venda.Pagamentos) {
        if (!Listavel(p)) continue;
        const TEF::TDadosAutorizacaoSiTef autorizacao = TEF::TDadosAutorizacaoSiTef::DeJSON(p.DadosRecuperacao);
        if (p.ID == lembrado) selecionar = static_cast<int>(FPagamentos.size());
        FPagamentos.append(p);
        Pagamento->addItem(Vendas::FormatarMoeda(p.Valor, QLocale()) + QStringLiteral(" | NSU ") + autorizacao.NSU +
                           QStringLiteral(" | ") +
                           (p.Estado == TEstadoPagamento::epCancelamentoPendente
                                ? QStringLiteral("Retomar estorno pendente")
                                : QStringLiteral("Aprovado")));
    }
    if (selecionar < 0 && !FPagamentos.isEmpty()) selecionar = 0;
    Pagamento->setCurrentIndex(selecionar);
    Pagamento->setEnabled(!FPagamentos.isEmpty());
    FConfirmar->setEnabled(!FPagamentos.isEmpty());
    Selecao();
}

// Clears the tick, so a confirmation given for one payment never carries over to another.
void TFrmEstornoSiTefPagamento::Selecao() {
    Conferido->setChecked(false);
    const int i = Indice();
    // A resumed reversal uses the reason of its registered request.
    Motivo->setReadOnly(i < 0 || FPagamentos[i].Estado == TEstadoPagamento::epCancelamentoPendente);
}

void TFrmEstornoSiTefPagamento::Executar() {
    if (FProcessando || !FConfirmar->isEnabled()) return;
    try {
        const int i = Indice();
        if (i < 0) throw EVenda(QStringLiteral("Selecione o pagamento"));
        // A copy, so the comparison below still has the payment exactly as the operator saw it.
        const TPagamentoVenda listado = FPagamentos[i];
        QString motivo;
        // A resumed reversal passes an empty reason to FEstornar.
        if (listado.Estado != TEstadoPagamento::epCancelamentoPendente) {
            motivo = Motivo->toPlainText().trimmed();
            if (motivo.isEmpty() || motivo.size() > 200) throw EVenda(MensagemMotivo);
        }
        if (!Conferido->isChecked()) throw EVenda(QStringLiteral("Confira o pagamento e marque a confirmacao na tela"));
        // An approval lasts for the life of the dialog, so a retry after a failure does not ask
        // again. A refusal ends quietly and is asked anew on the next click.
        if (!FAutorizado) FAutorizado = FAutorizar();
        if (!FAutorizado) return;
        FProcessando = true;
        for (QWidget* w :
             {static_cast<QWidget*>(Pagamento), static_cast<QWidget*>(FConfirmar), static_cast<QWidget*>(FFechar),
              static_cast<QWidget*>(Motivo), static_cast<QWidget*>(Conferido)})
            w->setEnabled(false);
        // Restores the fields on success and on exception alike. The payment list and the confirm
        // button are left out, because Carregar enables them according to what it finds.
        struct TFim {
            TFrmEstornoSiTefPagamento* F;
            ~TFim() {
                F->FProcessando = false;
                F->FFechar->setEnabled(true);
                F->Motivo->setEnabled(true);
                F->Conferido->setEnabled(true);
                F->Conferido->setChecked(false);
            }
        };
        {
            // This scope closes before FecharCom runs, so FProcessando is already false when the
            // form is closed; FormCloseQuery refuses while it is true.
            TFim fim{this};
            const TDadosVenda atual = LerMesmaVenda(QStringLiteral("Venda mudou; reabra o estorno"));
            // Stays false when the payment has vanished from the sale, so a missing payment counts
            // as a changed one.
            bool igual = false;
            for (const TPagamentoVenda& p : atual.Pagamentos)
                if (p.ID == listado.ID)
                    igual = p.Estado == listado.Estado && p.Meio == listado.Meio && p.Valor == listado.Valor &&
                            p.ChaveComando == listado.ChaveComando && p.IDFinalizadora == listado.IDFinalizadora &&
                            p.IdentificacaoExterna == listado.IdentificacaoExterna &&
                            p.DadosRecuperacao == listado.DadosRecuperacao;
            if (!igual) throw EVenda(QStringLiteral("Pagamento mudou; confira a lista antes de continuar"));
            FEstornar(listado.ID, motivo);
            // A payment missing from this last read also counts as not cancelled.
            bool cancelado = false;
            for (const TPagamentoVenda& p : FCarregar().Pagamentos)
                if (p.ID == listado.ID) cancelado = p.Estado == TEstadoPagamento::epCancelado;
            if (!cancelado)
                throw EVenda(QStringLiteral("Estorno ainda sem confirmacao persistida; confira a conciliacao"));
        }
        FecharCom(Mensagens::mrOk);
    } catch (const Exception& e) {
        // The first error is kept before reloading; if the reload fails too, its message is added
        // on a second line rather than replacing the cause.
        QString texto = e.Mensagem();
        try {
            Carregar();
        } catch (const Exception& recarga) {
            texto += QStringLiteral("\n") + recarga.Mensagem();
        }
        Resultado->setText(texto);
    }
}

void TFrmEstornoSiTefPagamento::Fechar() {
    if (!FProcessando) FecharCom(Mensagens::mrCancel);
}

bool TFrmEstornoSiTefPagamento::FormCloseQuery() { return !FProcessando && TFrmBasicoBranco::FormCloseQuery(); }

} // namespace Kestro::PDV::Apresentacao
