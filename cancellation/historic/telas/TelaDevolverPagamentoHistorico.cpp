/*
 * Lets the operator reserve the return of a payment and later confirm it or give it up, all
 * through the port of one historic order. FDados holds the last selection read, and both lists on
 * screen are indexed by position into it, so Popular replaces data and widgets together. Each
 * operation authorizes, writes through the port, reloads with Popular and only then writes its
 * message, because reloading resets the status text. Errors end up in that same status label.
 */
#include "cancellation/historic/telas/TelaDevolverPagamentoHistorico.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include "foundation/messages/Control.h"
#include "foundation/messages/Regional.h"
#include "sale/TextoValores.h"

namespace Kestro::PDV::Cancelamento {

namespace {

// The one phase in which a reservation can still be confirmed or given up. It is compared with the
// stored phase exactly, upper case included.
const QString Solicitada = QStringLiteral("SOLICITADA");

QString Valor(Currency v) { return Vendas::FormatarNumero(v, 2, 2, true, QLocale()); }

QPushButton* Botao(const QString& nome, const QString& texto, QWidget* dono) {
    auto* b = new QPushButton(texto, dono);
    b->setObjectName(nome);
    return b;
}

QLabel* Rotulo(const QString& texto, QWidget* dono) {
    auto* l = new QLabel(texto, dono);
    l->setWordWrap(true);
    return l;
}

} // namespace

// As the port is only borrowed, it has to live longer than the window. A null one throws in the
// initializer, before the widgets are made.
TFrmDevolucaoHistorica::TFrmDevolucaoHistorica(QWidget* Dono, ITelaDevolucaoHistorica* Tela)
    : TFrmBasicoBranco(Dono), FTela(Tela ? Tela : throw EArgumentNilException(QStringLiteral("Tela"))) {
    lblDescricaoTela->setText(QStringLiteral("Devoluções da venda"));
    setWindowTitle(lblDescricaoTela->text());
    btnConfirmar->hide();
    btnCancelar->setText(QStringLiteral("Fechar"));
    SetEnterToTab(false);

    auto* l = new QVBoxLayout(Dados());
    l->addWidget(Rotulo(QStringLiteral("Consulte as reservas e registre a devolução pelo meio original."), Dados()));
    l->addWidget(Rotulo(QStringLiteral("Pagamento (selecao obrigatoria para reservar a devolucao):"), Dados()));
    OpcoesDevolucao = new QComboBox(Dados());
    OpcoesDevolucao->setObjectName(QStringLiteral("OpcoesDevolucao"));
    l->addWidget(OpcoesDevolucao);
    auto* linha = new QHBoxLayout;
    ReservarDevolucao = Botao(QStringLiteral("ReservarDevolucao"), QStringLiteral("Reservar devolucao"), Dados());
    btnAtualizar = Botao(QStringLiteral("btnAtualizar"), QStringLiteral("Atualizar"), Dados());
    linha->addWidget(ReservarDevolucao);
    linha->addWidget(btnAtualizar);
    linha->addStretch(1);
    l->addLayout(linha);
    SituacaoDevolucao = Rotulo(QString(), Dados());
    SituacaoDevolucao->setObjectName(QStringLiteral("SituacaoDevolucao"));
    l->addWidget(SituacaoDevolucao);
    l->addWidget(
        Rotulo(QStringLiteral("Comprovante ou motivo da desistencia (obrigatorio, 3 a 255 caracteres):"), Dados()));
    ComprovanteDevolucao = new QLineEdit(Dados());
    ComprovanteDevolucao->setObjectName(QStringLiteral("ComprovanteDevolucao"));
    l->addWidget(ComprovanteDevolucao);
    auto* conclusao = new QHBoxLayout;
    ConfirmarDevolucao =
        Botao(QStringLiteral("ConfirmarDevolucao"), QStringLiteral("Confirmar valor devolvido"), Dados());
    DesistirDevolucao = Botao(QStringLiteral("DesistirDevolucao"), QStringLiteral("Desistir da reserva"), Dados());
    conclusao->addWidget(ConfirmarDevolucao);
    conclusao->addWidget(DesistirDevolucao);
    conclusao->addStretch(1);
    l->addLayout(conclusao);
    RegistrosDevolucao = new QListWidget(Dados());
    RegistrosDevolucao->setObjectName(QStringLiteral("RegistrosDevolucao"));
    l->addWidget(RegistrosDevolucao, 1);
    resize(640, 520);

    connect(OpcoesDevolucao, &QComboBox::currentIndexChanged, this, [this] { Botoes(); });
    connect(ComprovanteDevolucao, &QLineEdit::textChanged, this, [this] { Botoes(); });
    connect(ReservarDevolucao, &QPushButton::clicked, this, [this] { SolicitarClick(); });
    connect(btnAtualizar, &QPushButton::clicked, this, [this] { AtualizarClick(); });
    connect(ConfirmarDevolucao, &QPushButton::clicked, this, [this] { ConcluirClick(true); });
    connect(DesistirDevolucao, &QPushButton::clicked, this, [this] { ConcluirClick(false); });
    connect(RegistrosDevolucao, &QListWidget::currentRowChanged, this, [this] { Selecionar(); });
    // Ends with an empty selection, which writes the initial instruction and sets every button
    // through Selecionar and Botoes.
    Popular({});
}

// The first load happens before the window is shown, inside Executar, so if it fails the window
// still opens with the error in the status label and can be refreshed from there. The answer is
// whether a reservation or its outcome was written.
bool TFrmDevolucaoHistorica::Exibir(QWidget* Dono, ITelaDevolucaoHistorica* Tela) {
    if (!Tela) throw EArgumentNilException(QStringLiteral("Tela"));
    if (!Tela->Autorizar()) return false;
    TFrmDevolucaoHistorica tela(Dono, Tela);
    tela.AtualizarClick();
    tela.exec();
    return tela.Alterou();
}

bool TFrmDevolucaoHistorica::FormCloseQuery() { return !FOcupada && TFrmBasicoBranco::FormCloseQuery(); }

void TFrmDevolucaoHistorica::btnCancelarClick() {
    if (!FOcupada) TFrmBasicoBranco::btnCancelarClick();
}

// Does not test FOcupada itself, so callers have to do it first. A standard exception becomes the
// status text, and the flag is released before Botoes runs again, otherwise the buttons would stay
// disabled.
template <class F>
void TFrmDevolucaoHistorica::Executar(F&& Passo) {
    FOcupada = true;
    Botoes();
    try {
        Passo();
    } catch (const std::exception& e) {
        SituacaoDevolucao->setText(MensagemExcecao(e));
    }
    FOcupada = false;
    Botoes();
}

void TFrmDevolucaoHistorica::AtualizarClick() {
    if (FOcupada) return;
    // Empties the lists before asking the port, so a failed read leaves nothing to select instead
    // of reservations from an earlier read.
    Popular({});
    Executar([this] { Popular(FTela->Selecao()); });
}

// Replaces FDados, which ends the validity of any pointer obtained from Selecionado. Nothing is
// selected afterwards, so the operator picks again after each reload.
void TFrmDevolucaoHistorica::Popular(const TSelecaoDevolucaoHistorica& Dados) {
    FDados = Dados;
    {
        // Holds the signals back while the lists change, so the handlers don't run on a partly
        // filled list. Selecionar is then called once by hand.
        const QSignalBlocker b1(OpcoesDevolucao), b2(RegistrosDevolucao);
        OpcoesDevolucao->clear();
        for (const TOpcaoDevolucaoHistorica& o : FDados.Opcoes)
            OpcoesDevolucao->addItem(QStringLiteral("Pagamento %1 / %2 / disponivel %3")
                                         .arg(o.Finalizadora)
                                         .arg(RotuloMeioDevolucaoHistorica(o.Meio), Valor(o.Disponivel)));
        // Undoes Qt's automatic choice of the first item added, so a reservation needs a
        // deliberate choice of payment.
        OpcoesDevolucao->setCurrentIndex(-1);
        RegistrosDevolucao->clear();
        for (const TDevolucaoHistorica& r : FDados.Registros)
            RegistrosDevolucao->addItem(QStringLiteral("%1 / pagamento %2 / %3 / %4")
                                            .arg(r.Fase)
                                            .arg(r.Finalizadora)
                                            .arg(RotuloMeioDevolucaoHistorica(r.Meio), Valor(r.Valor)));
        RegistrosDevolucao->setCurrentRow(-1);
    }
    Selecionar();
}

// Null when no row is current or the row lies outside the list. The pointer refers into FDados and
// lasts only until the next Popular.
const TDevolucaoHistorica* TFrmDevolucaoHistorica::Selecionado() const {
    const int i = RegistrosDevolucao->currentRow();
    return i >= 0 && i < FDados.Registros.size() ? &FDados.Registros.at(i) : nullptr;
}

// Shows the stored receipt text of the chosen record, or the instruction when there is none. It
// overwrites both the typed receipt and the status, so messages have to be set after it.
void TFrmDevolucaoHistorica::Selecionar() {
    ComprovanteDevolucao->clear();
    if (const TDevolucaoHistorica* r = Selecionado()) {
        ComprovanteDevolucao->setText(r->Comprovante);
        SituacaoDevolucao->setText(QStringLiteral("%1: %2 %3. Solicitada por %4 em %5.")
                                       .arg(r->Fase, RotuloMeioDevolucaoHistorica(r->Meio), Valor(r->Valor))
                                       .arg(r->OperadorPedido)
                                       .arg(r->SolicitadaEm.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
    } else {
        SituacaoDevolucao->setText(
            QStringLiteral("Selecione uma reserva pendente para registrar o valor devolvido ou desistir. A reserva "
                           "nao executa uma devolucao bancaria."));
    }
    Botoes();
}

// Derives the whole state from the selection and the busy flag. The lists are locked too while
// busy, so the selection cannot be changed by hand during a step. The receipt can be typed only
// for a pending reservation and is otherwise just displayed.
void TFrmDevolucaoHistorica::Botoes() {
    const TDevolucaoHistorica* r = Selecionado();
    const bool pendente = !FOcupada && r && r->Fase == Solicitada;
    ReservarDevolucao->setEnabled(!FOcupada && OpcoesDevolucao->currentIndex() >= 0);
    ConfirmarDevolucao->setEnabled(pendente);
    DesistirDevolucao->setEnabled(pendente);
    btnAtualizar->setEnabled(!FOcupada);
    OpcoesDevolucao->setEnabled(!FOcupada);
    RegistrosDevolucao->setEnabled(!FOcupada);
    ComprovanteDevolucao->setReadOnly(!pendente);
}

void TFrmDevolucaoHistorica::SolicitarClick() {
    const int i = OpcoesDevolucao->currentIndex();
    if (FOcupada || i < 0 || i >= FDados.Opcoes.size()) return;
    // Copied because the reload inside the step replaces FDados.
    const TOpcaoDevolucaoHistorica opcao = FDados.Opcoes.at(i);
    Executar([&] {
        if (!FTela->Autorizar()) return;
        // Kept until a reservation succeeds: a retry sends the same identity.
        if (FComando.isEmpty()) FComando = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const TDevolucaoHistorica r = FTela->Solicitar(FComando, opcao.Finalizadora, opcao.Meio);
        // Dropped as soon as the port accepts, before the reload. If reading the selection then
        // fails, the reservation already stands, and the next click is a new request with its own
        // identity.
        FComando.clear();
        FAlterou = true;
        Popular(FTela->Selecao());
        // Written after Popular, whose reset of the status would otherwise erase it.
        SituacaoDevolucao->setText(QStringLiteral("Reserva registrada: ") + Valor(r.Valor) +
                                   QStringLiteral(". Confirme somente depois de devolver o valor."));
    });
}

void TFrmDevolucaoHistorica::ConcluirClick(bool Confirmar) {
    const TDevolucaoHistorica* selecionado = Selecionado();
    if (FOcupada || !selecionado || selecionado->Fase != Solicitada) return;
    // A copy, since the pointer would not survive a Popular, and the question and the port call
    // both need the record.
    const TDevolucaoHistorica r = *selecionado;
    const QString texto = ComprovanteDevolucao->text().trimmed();
    // One field serves as the receipt when confirming and as the reason when giving up, with the
    // same limits. Spaces at the ends don't count: " ab " leaves 2 characters and is refused.
    if (texto.size() < 3 || texto.size() > 255) {
        SituacaoDevolucao->setText(QStringLiteral("Comprovante ou motivo obrigatorio: preencha 3 a 255 caracteres."));
        ComprovanteDevolucao->setFocus();
        return;
    }
    Executar([&] {
        if (!FTela->Autorizar()) return;
        const QString pergunta =
            Confirmar ? QStringLiteral("Confirmar que o valor ") + Valor(r.Valor) +
                            QStringLiteral(" foi devolvido por ") + RotuloMeioDevolucaoHistorica(r.Meio) + u'?'
                      : QStringLiteral("Desistir desta reserva? Use apenas se o valor ainda nao foi devolvido.");
        // Authorization comes before the question, and declining either one writes nothing and
        // leaves FAlterou as it was.
        if (Mensagens::TMensagemControl::ShowConfirmacao(pergunta, 0x100) != Mensagens::mrYes) return;
        const TDevolucaoHistorica c = FTela->Concluir(r.ID, texto, Confirmar);
        FAlterou = true;
        Popular(FTela->Selecao());
        SituacaoDevolucao->setText(QStringLiteral("Devolucao ") + c.Fase.toLower() +
                                   QStringLiteral(". Conclusao comercial ainda pendente."));
    });
}

} // namespace Kestro::PDV::Cancelamento
