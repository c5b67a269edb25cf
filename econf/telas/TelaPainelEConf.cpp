/*
 * Lists EConf reconciliation requests in a modal window and runs the next step each one allows
 * through closures supplied by the caller. Atualizar fills FDados and the tree in the same order,
 * so a row's position is its only link to its data. Selecionar derives the buttons and the
 * explanation from the selected row, and the actions check that row again before Processar runs a
 * closure and reloads the list. When a threaded listing is set, rows first appear as pending and a
 * timer replaces them through AplicarConferidas. The context and the listing must be set before
 * Atualizar, which uses both.
 */
#include "econf/telas/TelaPainelEConf.h"

#include <QApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "econf/EConfJSON.h"
#include "foundation/core/Excecao.h"
#include "foundation/forms/EsperaSemEntrada.h"
#include "foundation/forms/EstiloPDV.h"
#include "foundation/messages/Control.h"
#include "nfce/document/FusoHorarioUF.h"

namespace Kestro::PDV::Fiscal {

using Mensagens::TMensagemControl;

namespace {

const char Titulo[] = "Conciliação financeira";

// With autoDefault off, a focused button does not become the one Enter presses in the dialog; the
// constructor gives that role to btnCancelar.
QPushButton* Botao(const QString& legenda, const char* nome, QWidget* dono, QHBoxLayout* l) {
    auto* b = new QPushButton(legenda, dono);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    l->addWidget(b);
    return b;
}

// Exact, case-sensitive match against a short list of states; an empty state matches none of the
// lists used here.
bool Um(const QString& estado, std::initializer_list<const char*> estados) {
    for (const char* e : estados)
        if (estado == QLatin1String(e)) return true;
    return false;
}

constexpr qint64 MsDia = 86400000;
constexpr qint64 MsHora = 3600000;

} // namespace

// Turns a day count from 30/12/1899 into text: the serial becomes whole milliseconds, the offset
// cached for its hour is added, and the sum is split into a date and a time of day. Zero, NaN and
// infinities give an empty string. For example 2.5 is 216000000 ms, hour 60, and reads 01/01/1900
// 12:00:00 when the offset is 0.
QString TDataEventoPainel::Texto(double serial) {
    if (serial == 0 || !std::isfinite(serial)) return {};
    // The serial is the machine's wall clock when the journal stored it.
    const qint64 local = std::llround(serial * double(MsDia));
    // Rounds down for negative values too, because plain division rounds towards zero and would
    // put the hours on both sides of the epoch under one key. For example -1 gives (-1 - 3600000 +
    // 1) / 3600000 = -1, not 0.
    const qint64 hora = local >= 0 ? local / MsHora : (local - MsHora + 1) / MsHora;
    auto d = FDesvio.constFind(hora);
    if (d == FDesvio.constEnd()) {
        // One conversion to the state's clock per hour of the machine's
        // clock: the offsets change only on whole hours.
        const QDateTime inicio = DataHoraDeSerial(double(hora * MsHora) / double(MsDia));
        qint64 desvio = 0;
        // Without a state, or with a moment that cannot be converted, the offset stays 0 and the
        // machine's clock is shown.
        if (!FUF.isEmpty() && inicio.isValid()) {
            const QDateTime naUF = NFe::MomentoNaUF(FUF, inicio);
            // Both clock readings are relabelled as UTC so that msecsTo measures the distance
            // between the clock faces and not between instants. A machine reading 12:00 against a
            // state reading 11:00 gives -3600000, which is what gets added to every serial of that
            // hour.
            desvio =
                QDateTime(inicio.date(), inicio.time(), Qt::UTC).msecsTo(QDateTime(naUF.date(), naUF.time(), Qt::UTC));
        }
        d = FDesvio.insert(hora, desvio);
    }
    const qint64 ms = local + *d;
    // The same rounding down as for the hour, which keeps noDia between 0 and 86399999 even before
    // the epoch. For example ms = -1 gives dias = -1 and noDia = 86399999, the last second of the
    // previous day.
    const qint64 dias = ms >= 0 ? ms / MsDia : (ms - MsDia + 1) / MsDia;
    const qint64 noDia = ms - dias * MsDia;
    int ano = 0, mes = 0, dia = 0;
    QDate(1899, 12, 30).addDays(dias).getDate(&ano, &mes, &dia);
    // The fixed layout below has room for exactly four year digits, so other years take the slower
    // general formatting, which starts again from the serial and leaves the state's offset out.
    if (ano < 1 || ano > 9999) return DataHoraDeSerial(serial).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    // Milliseconds are cut off, not rounded, so 59.999 seconds shows as 59 and never as 60.
    const int segundos = int(noDia / 1000);
    // Exactly the 19 characters of "dd/MM/yyyy hh:mm:ss", with no terminator, hence the explicit
    // length on return. Writing the digits directly avoids parsing a format for each row. Each
    // call to dois fills two positions and needs a value from 0 to 99, which is why the year is
    // written in two halves.
    char16_t t[19];
    const auto dois = [&t](int i, int v) {
        t[i] = char16_t(u'0' + v / 10);
        t[i + 1] = char16_t(u'0' + v % 10);
    };
    dois(0, dia);
    t[2] = u'/';
    dois(3, mes);
    t[5] = u'/';
    dois(6, ano / 100);
    dois(8, ano % 100);
    t[10] = u' ';
    dois(11, segundos / 3600);
    t[13] = u':';
    dois(14, segundos / 60 % 60);
    t[16] = u':';
    dois(17, segundos % 60);
    return QString(reinterpret_cast<const QChar*>(t), 19);
}

TFrmPainelEConf::TFrmPainelEConf(QWidget* Dono, TListarPainelEConf Listar, TConsultarPainelEConf Consulta,
                                 TCriarPeloPainelEConf Criacao, TEnviarPainelEConf Envio,
                                 TInterrupcaoPainelEConf Interrupcao)
    : TFrmBasicoBranco(Dono), FListar(std::move(Listar)), FConsultar(std::move(Consulta)), FEnviar(std::move(Envio)),
      FCriar(std::move(Criacao)), FInterrupcao(std::move(Interrupcao)) {
    // Tests the member and not the parameter, which has already been moved from. Only the listing
    // is mandatory, since Atualizar has nothing to fall back on without it.
    if (!FListar) throw EArgumentNilException(QStringLiteral("Listagem de conciliacao"));
    setObjectName(QStringLiteral("frmPainelEConf"));
    ConfigurarJanelaBusca();
    lblDescricaoTela->setText(QString::fromUtf8(Titulo));
    setWindowTitle(lblDescricaoTela->text());

    auto* l = new QVBoxLayout(Dados());
    lblSubtituloConciliacao = new QLabel(QStringLiteral("Acompanhe os eventos de pagamento e cancelamento."), Dados());
    lblSubtituloConciliacao->setObjectName(QStringLiteral("lblSubtituloConciliacao"));
    l->addWidget(lblSubtituloConciliacao);
    pnlOrientacao = new QWidget(Dados());
    pnlOrientacao->setObjectName(QStringLiteral("pnlOrientacao"));
    auto* o = new QVBoxLayout(pnlOrientacao);
    lblOrientacao = new QLabel(QStringLiteral("Selecione uma NFC-e para conferir os eventos de conciliação financeira "
                                              "e as consultas pendentes."),
                               pnlOrientacao);
    lblOrientacao->setObjectName(QStringLiteral("lblOrientacao"));
    lblOrientacao->setWordWrap(true);
    o->addWidget(lblOrientacao);
    l->addWidget(pnlOrientacao);

    EventosConciliacao = new QTreeWidget(Dados());
    EventosConciliacao->setObjectName(QStringLiteral("EventosConciliacao"));
    EventosConciliacao->setRootIsDecorated(false);
    EventosConciliacao->setSelectionBehavior(QAbstractItemView::SelectRows);
    EventosConciliacao->setSelectionMode(QAbstractItemView::SingleSelection);
    EventosConciliacao->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view measure one row and reuse its height, which matters with thousands of rows; it
    // requires that no row be taller than the others.
    EventosConciliacao->setUniformRowHeights(true);
    EventosConciliacao->setHeaderLabels({QStringLiteral("Chave da NFC-e"), QStringLiteral("Data do evento"),
                                         QStringLiteral("EConf"), QStringLiteral("Cancelamento"),
                                         QStringLiteral("Situação")});
    // The situation takes what the other columns leave; theirs are as wide
    // as a sample of the rows needs (thousands of requests are listed).
    Apresentacao::AjustarColunasPelaAmostra(EventosConciliacao, 4);
    l->addWidget(EventosConciliacao, 1);

    DetalheConciliacao = new QPlainTextEdit(Dados());
    DetalheConciliacao->setObjectName(QStringLiteral("DetalheConciliacao"));
    DetalheConciliacao->setReadOnly(true);
    DetalheConciliacao->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DetalheConciliacao->setFixedHeight(140);
    l->addWidget(DetalheConciliacao);

    FBarra = new QWidget(Dados());
    FBarra->setObjectName(QStringLiteral("FBarra"));
    // Two rows: the queries above, the sends below, so every caption fits.
    auto* barra = new QVBoxLayout(FBarra);
    barra->setContentsMargins(0, 0, 0, 0);
    auto* b = new QHBoxLayout;
    auto* e = new QHBoxLayout;
    barra->addLayout(b);
    barra->addLayout(e);
    AtualizarConciliacao = Botao(QStringLiteral("Atualizar"), "AtualizarConciliacao", FBarra, b);
    ConsultarEventoEConf = Botao(QStringLiteral("Consultar EConf"), "ConsultarEventoEConf", FBarra, b);
    ConsultarCancelamentoEConf =
        Botao(QStringLiteral("Consultar cancelamento"), "ConsultarCancelamentoEConf", FBarra, b);
    ConfirmarInterrupcaoConsulta =
        Botao(QStringLiteral("Confirmar interrupcao da consulta"), "ConfirmarInterrupcaoConsulta", FBarra, b);
    EncerrarNaoRegistrado = Botao(QStringLiteral("Encerrar como nao registrado"), "EncerrarNaoRegistrado", FBarra, b);
    b->addStretch(1);
    EnviarEventoEConf = Botao(QStringLiteral("Enviar EConf"), "EnviarEventoEConf", FBarra, e);
    EnviarCancelamentoEConf = Botao(QStringLiteral("Cancelar EConf"), "EnviarCancelamentoEConf", FBarra, e);
    e->addStretch(1);
    NovoPedidoEConf = Botao(QStringLiteral("Novo pedido EConf"), "NovoPedidoEConf", FBarra, e);
    l->addWidget(FBarra);
    // Must come after the buttons are created, because it dereferences each one it disables.
    DesabilitarAcoes();

    btnConfirmar->hide();
    btnCancelar->setText(QStringLiteral("Fechar"));
    btnCancelar->setDefault(true);
    resize(1100, 640);

    // The button actions go through Acionar because they refuse by throwing, and an exception must
    // not escape from a slot into Qt's event loop.
    connect(AtualizarConciliacao, &QPushButton::clicked, this, [this] { Acionar([this] { Atualizar(); }); });
    connect(ConsultarEventoEConf, &QPushButton::clicked, this, [this] { Acionar([this] { Consultar(false); }); });
    connect(ConsultarCancelamentoEConf, &QPushButton::clicked, this, [this] { Acionar([this] { Consultar(true); }); });
    connect(EnviarEventoEConf, &QPushButton::clicked, this, [this] { Acionar([this] { Transmitir(false); }); });
    connect(EnviarCancelamentoEConf, &QPushButton::clicked, this, [this] { Acionar([this] { Transmitir(true); }); });
    connect(ConfirmarInterrupcaoConsulta, &QPushButton::clicked, this,
            [this] { Acionar([this] { ConfirmarInterrupcao(); }); });
    connect(EncerrarNaoRegistrado, &QPushButton::clicked, this,
            [this] { Acionar([this] { EncerrarComoNaoRegistrado(); }); });
    connect(NovoPedidoEConf, &QPushButton::clicked, this, [this] { Acionar([this] { NovoPedido(); }); });
    connect(EventosConciliacao, &QTreeWidget::itemSelectionChanged, this, [this] { Selecionar(); });
    // Created stopped; Atualizar starts it only while a listing still has rows to deliver, and
    // AplicarConferidas stops it when the last ones arrive.
    FConferencia = new QTimer(this);
    FConferencia->setObjectName(QStringLiteral("TimerConferencia"));
    FConferencia->setInterval(20);
    connect(FConferencia, &QTimer::timeout, this, [this] {
        try {
            AplicarConferidas();
        } catch (const std::exception& e) {
            // Stopped before the message is shown, so that the same failure is not raised again
            // every 20 ms.
            FConferencia->stop();
            FListagem.reset();
            TMensagemControl::ShowErro(MensagemExcecao(e));
        }
    });
}

// The context is validated before any window exists. DefinirContexto and DefinirListagem precede
// Atualizar because the rows are formatted with the state's clock and the choice between the two
// ways of listing is made there. A failure in the first load reaches the caller and the window is
// never shown.
void TFrmPainelEConf::Exibir(const TContextoOperacaoEConf& Contexto, TListarPainelEConf Listar,
                             TConsultarPainelEConf Consulta, TCriarPeloPainelEConf Criacao, TEnviarPainelEConf Envio,
                             TInterrupcaoPainelEConf Interrupcao, QWidget* Dono, TAbrirListagemPainelEConf Listagem) {
    Contexto.Validar();
    TFrmPainelEConf tela(Dono, std::move(Listar), std::move(Consulta), std::move(Criacao), std::move(Envio),
                         std::move(Interrupcao));
    tela.DefinirContexto(Contexto);
    tela.DefinirListagem(std::move(Listagem));
    tela.Atualizar();
    tela.exec();
}

void TFrmPainelEConf::DefinirContexto(const TContextoOperacaoEConf& Contexto) {
    // A new formatter also discards the cached offsets, which are valid only for the state they
    // were computed for. Rows already in the tree keep their old text until they are shown again.
    FDataEvento = TDataEventoPainel(Contexto.UF);
    // Built from the label and not from the current title, so calling this twice does not append
    // the context twice. The confirmation questions quote this title to tell the operator which
    // company, terminal and environment is affected.
    setWindowTitle(lblDescricaoTela->text() + QStringLiteral(" - ") + Contexto.CNPJ + QStringLiteral(" - Terminal ") +
                   QString::number(Contexto.Terminal) + QStringLiteral(" - ") +
                   (Contexto.Ambiente == 1 ? QStringLiteral("Producao") : QStringLiteral("Homologacao")));
}

void TFrmPainelEConf::showEvent(QShowEvent* e) { TFrmBasicoBranco::showEvent(e); }

// The boundary between actions that throw and the operator: whatever derives from std::exception
// becomes an error message. Code calling the public actions directly receives the exception
// itself.
void TFrmPainelEConf::Acionar(const std::function<void()>& Acao) {
    try {
        Acao();
    } catch (const std::exception& e) {
        TMensagemControl::ShowErro(MensagemExcecao(e));
    }
}

// Covers the actions that depend on a selected row. Refreshing and creating a request need no
// selection and stay enabled.
void TFrmPainelEConf::DesabilitarAcoes() {
    for (QPushButton* b : {ConsultarEventoEConf, ConsultarCancelamentoEConf, EnviarEventoEConf, EnviarCancelamentoEConf,
                           ConfirmarInterrupcaoConsulta, EncerrarNaoRegistrado})
        b->setEnabled(false);
}

// Reloads the list and leaves no row selected. The old state goes first, so a failure while
// listing leaves an empty window with its row actions disabled and not stale rows that could still
// be acted on.
void TFrmPainelEConf::Atualizar() {
    DesabilitarAcoes();
    // The previous listing is dropped before the wait below; its results are addressed by row
    // number and would otherwise land on the rows of the new list.
    FConferencia->stop();
    FListagem.reset();
    {
        // Clearing the tree changes the selection, and an unblocked signal would run Selecionar
        // while FDados still holds the old rows.
        const QSignalBlocker bloqueio(EventosConciliacao);
        EventosConciliacao->clear();
    }
    DetalheConciliacao->clear();
    FDados.clear();
    if (FAbrirListagem) {
        // The requests as soon as they are listed; the window paints meanwhile.
        std::shared_ptr<IListagemPainelEConf> listagem = FAbrirListagem();
        // The failure is carried out of the condition by hand: returning true ends the wait
        // normally, and the exception is rethrown only after AguardarSemEntrada has finished its
        // own work.
        std::exception_ptr falha;
        Apresentacao::AguardarSemEntrada([&] {
            try {
                return listagem->Listada();
            } catch (...) {
                falha = std::current_exception();
                return true;
            }
        });
        if (falha) std::rethrow_exception(falha);
        FDados = listagem->Pendentes();
        // Kept in the member only once the rows are in place, with the count of applied results
        // back at 0, so AplicarConferidas never sees a listing whose rows are not in FDados.
        FListagem = std::move(listagem);
        FAplicadas = 0;
    } else {
        FDados = FListar();
    }
    {
        // Items are built detached and added in one call, in the order of FDados. Selecionado and
        // AplicarConferidas use the item's index as the index into FDados, so sorting or filtering
        // the tree on its own would make them act on another request.
        const QSignalBlocker bloqueio(EventosConciliacao);
        QList<QTreeWidgetItem*> itens;
        itens.reserve(FDados.size());
        for (const TResumoPainelEConf& d : FDados) {
            auto* item = new QTreeWidgetItem;
            Mostrar(item, d);
            itens.append(item);
        }
        EventosConciliacao->addTopLevelItems(itens);
        Apresentacao::AjustarColunasPelaAmostra(EventosConciliacao, 4);
    }
    if (FDados.isEmpty())
        DetalheConciliacao->setPlainText(
            QStringLiteral("Nenhum pedido EConf encontrado para esta empresa, ambiente e terminal."));
    if (FListagem) {
        // Takes what is already verified without waiting for the first tick. That may finish the
        // listing and reset FListagem, hence the second test before starting the timer.
        AplicarConferidas();
        if (FListagem) FConferencia->start();
    }
}

// Pending is tested before integrity, so a row still being verified is not reported as requiring
// analysis. Used both for new items and for rows replaced later.
void TFrmPainelEConf::Mostrar(QTreeWidgetItem* item, const TResumoPainelEConf& d) {
    item->setText(0, d.Chave);
    item->setText(1, FDataEvento.Texto(d.DataEvento));
    item->setText(2, d.Estado);
    item->setText(3, d.EstadoCancelamento);
    item->setText(4, d.Pendente  ? QStringLiteral("Em conferencia")
                     : d.Integro ? QStringLiteral("Conferido")
                                 : QStringLiteral("Requer analise: ") + d.Diagnostico);
}

void TFrmPainelEConf::AplicarConferidas() {
    if (!FListagem) return;
    const bool fim = FListagem->Conferida(); // asked first: the rows then hold all of them
    // FAplicadas is the position from which to continue: with 40 results taken and 3 returned
    // here, the next call asks from 43. Because the end was asked first, results arriving between
    // the two calls are picked up on the next turn and not lost with the listing.
    const QList<std::pair<int, TResumoPainelEConf>> novas = FListagem->Conferidas(FAplicadas);
    FAplicadas += int(novas.size());
    const TResumoPainelEConf* selecionado = Selecionado();
    bool mudouSelecionado = false;
    for (const auto& [i, r] : novas) {
        // A result whose row does not exist is skipped but still counted in FAplicadas, so it is
        // not requested again.
        if (i < 0 || i >= FDados.size()) continue;
        mudouSelecionado = mudouSelecionado || selecionado == &FDados[i];
        FDados[i] = r;
        if (QTreeWidgetItem* item = EventosConciliacao->topLevelItem(i)) Mostrar(item, r);
    }
    if (fim) {
        FConferencia->stop();
        FListagem.reset();
        Apresentacao::AjustarColunasPelaAmostra(EventosConciliacao, 4);
    }
    // Left until after the loop because Selecionar rewrites the memo and all the buttons; once per
    // turn is enough.
    if (mudouSelecionado) Selecionar();
}

// The pointer leads into FDados and is valid only until the list is reloaded. Callers that go on
// to run an operation must copy what they need first, as Processar ends in Atualizar.
const TResumoPainelEConf* TFrmPainelEConf::Selecionado() const {
    const QList<QTreeWidgetItem*> itens = EventosConciliacao->selectedItems();
    const int i = itens.isEmpty() ? -1 : EventosConciliacao->indexOfTopLevelItem(itens.first());
    return i < 0 || i >= FDados.size() ? nullptr : &FDados[i];
}

// Derives buttons, captions and explanation afresh from the selected row. Every action also
// requires Integro, while the explanation is written for rows that fail it too, so the operator
// can read why nothing is enabled.
void TFrmPainelEConf::Selecionar() {
    DetalheConciliacao->clear();
    DesabilitarAcoes();
    const TResumoPainelEConf* r = Selecionado();
    if (!r) return;
    const bool ok = r->Integro;
    const bool capturada = r->EstadoConsulta == u"CAPTURADA";
    const bool capturadaCanc = r->EstadoConsultaCancelamento == u"CAPTURADA";
    // A query needs a send attempt to ask about, and one already started blocks another until its
    // interruption is confirmed. A captured answer keeps the button enabled, with the caption
    // changed to resuming.
    ConsultarEventoEConf->setEnabled(ok && FConsultar && !r->IDTentativa.isEmpty() && r->EstadoConsulta != u"INICIADA");
    ConsultarEventoEConf->setText(capturada ? QStringLiteral("Retomar consulta EConf")
                                            : QStringLiteral("Consultar EConf"));
    ConsultarCancelamentoEConf->setEnabled(ok && FConsultar && !r->IDTentativaCancelamento.isEmpty() &&
                                           r->EstadoConsultaCancelamento != u"INICIADA");
    ConsultarCancelamentoEConf->setText(capturadaCanc ? QStringLiteral("Retomar consulta cancelamento")
                                                      : QStringLiteral("Consultar cancelamento"));
    // A send that never answered goes out again only where the store proves the event absent.
    const bool semResposta = !r->IDTentativa.isEmpty() && r->Estado == u"TRANSMITINDO" &&
                             r->EstadoConsulta.isEmpty() && !r->EnvioEsgotado;
    // Three ways in: a first send (no attempt, RESERVADO or PREPARADO), a captured answer to
    // analyse, or a repeat of an unanswered send. For example TRANSMITINDO with an attempt and no
    // query offers "Reenviar EConf"; once any query state is recorded or EnvioEsgotado is set,
    // that route closes.
    EnviarEventoEConf->setEnabled(ok && FEnviar &&
                                  ((r->IDTentativa.isEmpty() && Um(r->Estado, {"RESERVADO", "PREPARADO"})) ||
                                   r->RespostaEnvioPendente || semResposta));
    EnviarEventoEConf->setText(r->RespostaEnvioPendente ? QStringLiteral("Analisar resposta do envio")
                               : semResposta            ? QStringLiteral("Reenviar EConf")
                                                        : QStringLiteral("Enviar EConf"));
    // A cancellation closed as never registered leaves room for a new one.
    const bool existe = !r->IDCancelamento.isEmpty() && r->EstadoCancelamento != u"NAO_REGISTRADO";
    const bool cancelamentoSemResposta = existe && !r->IDTentativaCancelamento.isEmpty() &&
                                         r->EstadoCancelamento == u"TRANSMITINDO" &&
                                         r->EstadoConsultaCancelamento.isEmpty() && !r->CancelamentoEsgotado;
    // A new cancellation needs a registration in REGISTRADO or SEM_VINCULO and no live
    // cancellation. For example REGISTRADO with a cancellation in NAO_REGISTRADO makes existe
    // false, so "Cancelar EConf" is offered again. The other routes mirror those of the
    // registration's send.
    EnviarCancelamentoEConf->setEnabled(
        ok && FEnviar &&
        ((!existe && Um(r->Estado, {"REGISTRADO", "SEM_VINCULO"})) ||
         (existe && r->IDTentativaCancelamento.isEmpty() && Um(r->EstadoCancelamento, {"RESERVADO", "PREPARADO"})) ||
         r->RespostaCancelamentoPendente || cancelamentoSemResposta));
    EnviarCancelamentoEConf->setText(r->RespostaCancelamentoPendente
                                         ? QStringLiteral("Analisar resposta do cancelamento")
                                     : cancelamentoSemResposta ? QStringLiteral("Reenviar cancelamento")
                                     : existe                  ? QStringLiteral("Enviar cancelamento reservado")
                                                               : QStringLiteral("Cancelar EConf"));
    // One button serves both queries; ConfirmarInterrupcao decides which of them it acts on.
    ConfirmarInterrupcaoConsulta->setEnabled(
        ok && FInterrupcao.Interromper &&
        (r->EstadoConsulta == u"INICIADA" || r->EstadoConsultaCancelamento == u"INICIADA"));
    EncerrarNaoRegistrado->setEnabled(ok && FInterrupcao.Encerrar && (r->EnvioEsgotado || r->CancelamentoEsgotado));

    QStringList linhas{QStringLiteral("NFC-e: ") + r->Chave, r->Diagnostico};
    if (!r->Protocolo.isEmpty()) linhas << QStringLiteral("Protocolo do EConf: ") + r->Protocolo;
    if (!r->ProtocoloCancelamento.isEmpty())
        linhas << QStringLiteral("Protocolo do cancelamento: ") + r->ProtocoloCancelamento;
    if (r->EstadoConsulta == u"INICIADA")
        linhas << QStringLiteral(
            "Consulta do EConf iniciada sem resposta capturada. Verifique se o processamento continua.");
    if (capturada) linhas << QStringLiteral("Consulta do EConf com resposta aguardando analise.");
    if (r->EstadoConsultaCancelamento == u"INICIADA")
        linhas << QStringLiteral(
            "Consulta do cancelamento iniciada sem resposta capturada. Verifique se o processamento continua.");
    if (capturadaCanc) linhas << QStringLiteral("Consulta do cancelamento com resposta aguardando analise.");
    if (r->EnvioEsgotado)
        linhas << QStringLiteral("Os dois envios do EConf ficaram sem resposta. Consulte o evento: se a SEFAZ nao o "
                                 "tiver, o supervisor pode encerra-lo como nao registrado e um novo pedido pode ser "
                                 "criado.");
    if (r->CancelamentoEsgotado)
        linhas << QStringLiteral("Os dois envios do cancelamento ficaram sem resposta. Consulte o cancelamento: se a "
                                 "SEFAZ nao o tiver, o supervisor pode encerra-lo como nao registrado e cancelar o "
                                 "EConf de novo.");
    DetalheConciliacao->setPlainText(linhas.join(u'\n'));
}

// Runs one operation with the inputs blocked, reloads the list, then rethrows the failure or shows
// the result. FProcessando makes the actions and the closing of the window refuse meanwhile.
void TFrmPainelEConf::Processar(const std::function<QString()>& Operacao) {
    FProcessando = true;
    FBarra->setEnabled(false);
    btnCancelar->setEnabled(false);
    EventosConciliacao->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A destructor restores the window on every exit, including the rethrow below. Being a local
    // of the whole function, it acts after Atualizar, so the inputs also stay blocked during the
    // reload.
    struct TRestaurar {
        TFrmPainelEConf* Tela;
        ~TRestaurar() {
            QApplication::restoreOverrideCursor();
            Tela->EventosConciliacao->setEnabled(true);
            Tela->FBarra->setEnabled(true);
            Tela->btnCancelar->setEnabled(true);
            Tela->FProcessando = false;
        }
    } restaurar{this};
    QString texto;
    std::exception_ptr falha;
    try {
        texto = Operacao();
    } catch (...) {
        falha = std::current_exception();
    }
    // The operator always sees what the journal holds now.
    Atualizar();
    if (falha) std::rethrow_exception(falha);
    // Written last because Atualizar clears the memo.
    DetalheConciliacao->setPlainText(texto);
}

// Returns a copy because the row can be replaced while a question is open, and FDados is rebuilt
// when the operation ends. These checks repeat the button rules for callers that reach the public
// actions without a click.
TResumoPainelEConf TFrmPainelEConf::SelecionadoIntegro() const {
    const TResumoPainelEConf* r = Selecionado();
    if (!r) throw EInvalidOpException(QStringLiteral("Selecione uma NFC-e para prosseguir"));
    if (r->Pendente) throw EInvalidOpException(QStringLiteral("O registro selecionado ainda esta em conferencia"));
    if (!r->Integro) throw EInvalidOpException(QStringLiteral("O registro selecionado requer analise"));
    return *r;
}

void TFrmPainelEConf::Transmitir(bool Cancelamento) {
    if (FProcessando) return;
    const TResumoPainelEConf linha = SelecionadoIntegro();
    if (!FEnviar) throw EInvalidOpException(QStringLiteral("Envio indisponivel"));
    const bool analisar = Cancelamento ? linha.RespostaCancelamentoPendente : linha.RespostaEnvioPendente;
    // A captured answer waiting for analysis skips the question. Otherwise anything but mrYes
    // leaves without calling the closure. Both routes then hand the same ID and flag to FEnviar.
    if (!analisar) {
        const QString pergunta =
            (Cancelamento ? QStringLiteral("Transmitir o cancelamento do EConf desta NFC-e?\nEsta operacao cancela "
                                           "somente o evento de conciliacao financeira.")
                          : QStringLiteral("Transmitir o EConf desta NFC-e?")) +
            QStringLiteral("\n\nNFC-e: ") + linha.Chave + QStringLiteral("\n") + windowTitle();
        if (TMensagemControl::ShowConfirmacao(pergunta, Mensagens::BotaoPadraoSegundo) != Mensagens::mrYes) return;
    }
    Processar([&] { return FEnviar(linha.ID, Cancelamento); });
}

void TFrmPainelEConf::Consultar(bool Cancelamento) {
    if (FProcessando) return;
    const TResumoPainelEConf* r = Selecionado();
    if (!r) throw EInvalidOpException(QStringLiteral("Selecione uma NFC-e para consultar"));
    if (r->Pendente) throw EInvalidOpException(QStringLiteral("O registro selecionado ainda esta em conferencia"));
    if (!r->Integro)
        throw EInvalidOpException(QStringLiteral("O registro selecionado requer analise antes de consultar"));
    if (!FConsultar) throw EInvalidOpException(QStringLiteral("Consulta indisponivel"));
    // Copied before Processar, since r points into FDados, which the reload replaces.
    const QString id = r->ID;
    Processar([&] { return FConsultar(id, Cancelamento); });
}

void TFrmPainelEConf::ConfirmarInterrupcao() {
    if (FProcessando) return;
    const TResumoPainelEConf linha = SelecionadoIntegro();
    const TResumoPainelEConf* r = &linha;
    if (!FInterrupcao.Interromper) throw EInvalidOpException(QStringLiteral("Interrupcao de consulta indisponivel"));
    const QString id = r->ID;
    // The registration's query first; the cancellation's when only it was left started.
    const bool cancelamento = r->EstadoConsulta != u"INICIADA";
    if (cancelamento && r->EstadoConsultaCancelamento != u"INICIADA")
        throw EInvalidOpException(QStringLiteral("Nenhuma consulta iniciada sem resposta neste registro"));
    // The supervisor is asked before the reason, and only when that closure was given. A refusal,
    // or leaving the text prompt, ends quietly; a reason made only of spaces raises.
    if (FInterrupcao.ValidarSupervisor && !FInterrupcao.ValidarSupervisor()) return;
    QString motivo;
    if (!TMensagemControl::SolicitarTexto(QStringLiteral("Confirmar interrupcao da consulta"),
                                          QStringLiteral("Motivo da interrupcao da consulta"), motivo, false))
        return;
    motivo = motivo.trimmed();
    if (motivo.isEmpty()) throw EArgumentException(QStringLiteral("Motivo da interrupcao da consulta obrigatorio"));
    Processar([&] { return FInterrupcao.Interromper(id, cancelamento, motivo); });
}

void TFrmPainelEConf::EncerrarComoNaoRegistrado() {
    if (FProcessando) return;
    const TResumoPainelEConf linha = SelecionadoIntegro();
    if (!FInterrupcao.Encerrar) throw EInvalidOpException(QStringLiteral("Encerramento indisponivel"));
    // The registration first; its cancellation when only it was spent.
    const bool cancelamento = !linha.EnvioEsgotado;
    if (cancelamento && !linha.CancelamentoEsgotado)
        throw EInvalidOpException(QStringLiteral("Nenhum envio sem resposta a encerrar neste registro"));
    const QString pergunta =
        (cancelamento ? QStringLiteral("Encerrar como nao registrado o cancelamento do EConf desta NFC-e?")
                      : QStringLiteral("Encerrar como nao registrado o EConf desta NFC-e?")) +
        QStringLiteral("\nSo depois que a consulta mostrou a NFC-e sem o evento na SEFAZ.\n\nNFC-e: ") + linha.Chave +
        QStringLiteral("\n") + windowTitle();
    if (TMensagemControl::ShowConfirmacao(pergunta, Mensagens::BotaoPadraoSegundo) != Mensagens::mrYes) return;
    if (FInterrupcao.ValidarSupervisor && !FInterrupcao.ValidarSupervisor()) return;
    Processar([&] { return FInterrupcao.Encerrar(linha.ID, cancelamento); });
}

void TFrmPainelEConf::NovoPedido() {
    if (FProcessando) return;
    if (!FCriar) throw EInvalidOpException(QStringLiteral("Criacao de pedido indisponivel"));
    // Runs outside Processar, so the inputs are not blocked here. An empty ID means nothing was
    // saved, and the list, selection and memo are left as they were.
    const QString id = FCriar();
    if (id.isEmpty()) return;
    Atualizar();
    DetalheConciliacao->setPlainText(QStringLiteral("Pedido EConf gravado. Selecione-o na lista para transmitir."));
}

void TFrmPainelEConf::btnCancelarClick() {
    if (FProcessando) return;
    TFrmBasicoBranco::btnCancelarClick();
}

// Complements btnCancelarClick by also refusing other ways of closing, such as the title bar,
// while an operation runs; the base class is then not consulted.
bool TFrmPainelEConf::FormCloseQuery() { return !FProcessando && TFrmBasicoBranco::FormCloseQuery(); }

} // namespace Kestro::PDV::Fiscal
