/*
 * Shows two search dialogs for bringing an existing document into the checkout: one collects
 * several DAVs of a launch period, the other takes a single pre-sale. Both read their rows through
 * closures of their context, keep them in FLinhas and copy them to a grid in the same order, so a
 * grid row number is also the index into FLinhas and sorting the grid alone would break every
 * lookup. In the DAV dialog a pending filter flag ties the buttons to the dates: editing a date
 * locks them until Filtrar succeeds. Confirming stores the choice first and then hands over to the
 * base dialog.
 */
#include "checkout/origens/TelasBuscaOrigem.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "checkout/FormatacaoTela.h"
#include "checkout/origens/EsperaTela.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/messages/Control.h"
#include "foundation/startup/DadosTerminal.h"
#include "sale/origens/CancelarPreVenda.h"
#include "sale/origens/OrigensComerciais.h"

namespace Kestro::PDV::Apresentacao {

using BancoDados::TRegistro;
using Mensagens::TMensagemControl;

namespace {

// A column that the query did not return and a null value both give an empty string, so callers
// need just one test for "no value".
QString Txt(const TRegistro& r, const char* c) {
    const QString n = QString::fromLatin1(c);
    return r.TemColuna(n) && !r.Nulo(n) ? r.Texto(n).trimmed() : QString();
}

// An empty value stays empty instead of becoming a row of zeros. With 10 digits "41" becomes
// "0000000041"; a text already longer than the width is kept whole.
QString Numero(const TRegistro& r, const char* c, int digitos) {
    const QString t = Txt(r, c);
    return t.isEmpty() ? t : t.rightJustified(digitos, u'0');
}

// Null gives a blank cell, which keeps "no total" apart from a total of zero. The format follows
// the application's default locale.
QString Valor(const TRegistro& r, const char* c) {
    const QString n = QString::fromLatin1(c);
    if (!r.TemColuna(n) || r.Nulo(n)) return {};
    return FormatarMoedaTela(r.Moeda(n), QLocale());
}

// Punctuation is dropped before the length is tested, so a stored number may be formatted or
// plain. Only 11 digits (CPF) or 14 digits (CNPJ) are shown; any other length leaves the cell
// blank.
QString Documento(const TRegistro& r) {
    QString d;
    for (QChar ch : Txt(r, "CLIENTE_CPF_CNPJ"))
        if (ch.isDigit()) d += ch;
    return d.size() == 11 || d.size() == 14 ? Infraestrutura::FormatarCPFCNPJExibicao(d) : QString();
}

// The grid belongs to its parent widget, which deletes it. Cells are read-only because an edit
// would not reach FLinhas, and whole rows are selected because the callers think in documents, not
// cells.
QTableWidget* CriarGrade(QWidget* dono, const QStringList& colunas, bool multipla) {
    auto* g = new QTableWidget(dono);
    g->setColumnCount(colunas.size());
    g->setHorizontalHeaderLabels(colunas);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(multipla ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->horizontalHeader()->setStretchLastSection(true);
    g->verticalHeader()->hide();
    return g;
}

// The headers survive, since only the contents are cleared. The grid takes ownership of each new
// item and deletes it when it is replaced or cleared.
void Preencher(QTableWidget* g, const QList<QStringList>& linhas) {
    g->clearContents();
    g->setRowCount(int(linhas.size()));
    for (int i = 0; i < linhas.size(); ++i)
        for (int j = 0; j < linhas[i].size(); ++j) g->setItem(i, j, new QTableWidgetItem(linhas[i][j]));
}

} // namespace

// The context needs a working AbrirDAVsLiberados already here: the first Filtrar runs before the
// constructor returns, once the grid, the buttons and the default dates are in place.
TFrmDAVBusca::TFrmDAVBusca(QWidget* dono, TContextoBuscaDAV contexto)
    : TFrmBasicoDialogo(dono, QStringLiteral("Buscar DAV")), FContexto(std::move(contexto)) {
    setWindowTitle(QStringLiteral("Buscar DAV"));
    lblDescricaoTela->setText(QStringLiteral("Buscar DAV"));
    lblSubtituloVenda->setText(QStringLiteral("Filtre pelo período de lançamento."));
    btnConfirmar->setText(QStringLiteral("Selecionar DAV"));
    btnCancelar->setText(QStringLiteral("Voltar"));
    auto* v = new QVBoxLayout(Conteudo());
    auto* periodo = new QHBoxLayout;
    periodo->addWidget(new QLabel(QStringLiteral("Período de lançamento   De :"), Conteudo()));
    edtDataInicial = new QLineEdit(Conteudo());
    edtDataInicial->setObjectName(QStringLiteral("edtDataInicial"));
    periodo->addWidget(edtDataInicial);
    periodo->addWidget(new QLabel(QStringLiteral("até"), Conteudo()));
    edtDataFinal = new QLineEdit(Conteudo());
    edtDataFinal->setObjectName(QStringLiteral("edtDataFinal"));
    periodo->addWidget(edtDataFinal);
    btnFiltrar = new QPushButton(QStringLiteral("Filtrar"), Conteudo());
    periodo->addWidget(btnFiltrar);
    v->addLayout(periodo);
    grdDAV = CriarGrade(Conteudo(),
                        {QStringLiteral("DAV #"), QStringLiteral("Valor Total"), QStringLiteral("Código"),
                         QStringLiteral("Cliente"), QStringLiteral("CPF / CNPJ"), QStringLiteral("Impr.")},
                        true);
    grdDAV->setObjectName(QStringLiteral("grdDAV"));
    v->addWidget(grdDAV);
    btnImprimir = new QPushButton(QStringLiteral("Imprimir"), pnlBotton);
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    if (pnlBotton->layout()) pnlBotton->layout()->addWidget(btnImprimir);
    // textEdited reports typing by the user but not setText, so filling in the default dates below
    // does not count as an edit.
    connect(edtDataInicial, &QLineEdit::textEdited, this, [this] { MarcarFiltroPendente(); });
    connect(edtDataFinal, &QLineEdit::textEdited, this, [this] { MarcarFiltroPendente(); });
    connect(btnFiltrar, &QPushButton::clicked, this, [this] { Filtrar(); });
    connect(btnImprimir, &QPushButton::clicked, this, [this] {
        // Errors are turned into a message here because Qt does not support exceptions that leave
        // a slot.
        try {
            ImprimirSelecionado();
        } catch (const Exception& e) {
            TMensagemControl::ShowErro(e.Mensagem());
        }
    });
    connect(grdDAV, &QTableWidget::itemSelectionChanged, this, [this] { AtualizarBotoes(); });
    ConfigurarJanelaBusca();
    // The default period ends today and starts seven days earlier: on the 15th it runs from the
    // 8th to the 15th.
    const QDate hoje = Kestro::Relogio::Hoje();
    edtDataInicial->setText(hoje.addDays(-7).toString(QStringLiteral("dd/MM/yyyy")));
    edtDataFinal->setText(hoje.toString(QStringLiteral("dd/MM/yyyy")));
    Filtrar();
}

void TFrmDAVBusca::MarcarFiltroPendente() {
    FFiltroPendente = true;
    AtualizarBotoes();
}

// The current row decides, not the set of selected rows. Selection may therefore be enabled with
// nothing selected, and ColetarSelecionados is what refuses that case. Printing also needs
// IMPRESSO to be "N"; temLinha is tested first so that the index into FLinhas is valid.
void TFrmDAVBusca::AtualizarBotoes() {
    const int linha = grdDAV->currentRow();
    const bool temLinha = !FFiltroPendente && linha >= 0 && linha < FLinhas.size();
    btnConfirmar->setEnabled(temLinha);
    btnImprimir->setEnabled(temLinha && Txt(FLinhas[linha], "IMPRESSO") == QLatin1String("N"));
}

// The filter stays pending from the first line until the new rows are in the grid. An invalid
// period or a failed query thus leaves the old rows visible but unusable, and selection signals
// raised while the grid is refilled cannot enable a button.
void TFrmDAVBusca::Filtrar() {
    MarcarFiltroPendente();
    QDate inicio, fim;
    const int r = Vendas::ValidarPeriodoBusca(edtDataInicial->text(), edtDataFinal->text(), inicio, fim);
    // The result of the validation is the index into this table, so the order of the texts must
    // follow its codes. Codes 1 and 2 put the focus on the initial date, 3 to 5 on the final one;
    // a start after the end is code 5.
    static const char* const avisos[] = {"",
                                         "Informe a data inicial.",
                                         "Informe uma data inicial válida no formato dd/mm/aaaa.",
                                         "Informe a data final.",
                                         "Informe uma data final válida no formato dd/mm/aaaa.",
                                         "A data inicial não pode ser posterior à data final."};
    if (r != 0) {
        (r <= 2 ? edtDataInicial : edtDataFinal)->setFocus();
        TMensagemControl::ShowAviso(QStringLiteral("Filtro de DAV"), QString::fromUtf8(avisos[r]));
        return;
    }
    try {
        FLinhas = FContexto.AbrirDAVsLiberados(inicio, fim);
    } catch (const Exception& e) {
        TMensagemControl::ShowErro(QStringLiteral("Não foi possível filtrar os DAVs.\n") + e.Mensagem());
        return;
    }
    QList<QStringList> linhas;
    for (const TRegistro& l : FLinhas)
        linhas.append({Numero(l, "ID_DAV", 10), Valor(l, "VL_TOTAL"), Numero(l, "ID_CLIENTE", 5),
                       Txt(l, "CLIENTE_NOME"), Documento(l), Txt(l, "IMPRESSO")});
    Preencher(grdDAV, linhas);
    // NoUpdate makes the first row current without selecting it. In a multiple selection a
    // preselected row would be collected together with the rows the user picks.
    if (!FLinhas.isEmpty()) grdDAV->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    FFiltroPendente = false;
    AtualizarBotoes();
}

// Works on the selected rows, not the current one, and throws when there are none. The variable
// cliente lives across the loop, so every row is checked against the same customer state; a single
// DAV skips that check.
QStringList TFrmDAVBusca::ColetarSelecionados() const {
    QList<int> linhas;
    for (const QModelIndex& i : grdDAV->selectionModel()->selectedRows()) linhas.append(i.row());
    if (linhas.isEmpty()) throw Exception(QStringLiteral("Selecione pelo menos 01 DAV da lista!"));
    QStringList ids;
    QString cliente;
    for (int l : linhas) {
        if (linhas.size() > 1) Vendas::ValidarClienteDAVSelecionado(Txt(FLinhas[l], "ID_CLIENTE"), cliente);
        ids.append(Txt(FLinhas[l], "ID_DAV"));
    }
    return ids;
}

// A refused selection shows its message and returns before the base handler, which leaves the
// dialog open for another choice and FSelecionados as it was.
void TFrmDAVBusca::btnConfirmarClick() {
    if (FFiltroPendente) return;
    try {
        FSelecionados = ColetarSelecionados();
    } catch (const Exception& e) {
        TMensagemControl::ShowErro(e.Mensagem());
        return;
    }
    TFrmBasicoDialogo::btnConfirmarClick();
}

// The questions below run while the window still handles events, so a second print request can
// arrive meanwhile; the flag refuses it with an exception.
void TFrmDAVBusca::ImprimirSelecionado() {
    if (FImprimindoDAV) throw EInvalidOpException(QStringLiteral("Impressao DAV em andamento"));
    const int linha = grdDAV->currentRow();
    if (FFiltroPendente || linha < 0 || linha >= FLinhas.size()) return;
    FImprimindoDAV = true;
    // Clears the flag on every way out, including the early returns and an exception from
    // Imprimir.
    struct TFim {
        bool& b;
        ~TFim() { b = false; }
    } fim{FImprimindoDAV};
    const int dav = Txt(FLinhas[linha], "ID_DAV").toInt();
    bool copia = false;
    // Without an EstadoImpressao closure the state is empty and the DAV prints as an original.
    const QString estado = FContexto.EstadoImpressao ? FContexto.EstadoImpressao(dav) : QString();
    if (estado == QLatin1String("IMPRIMINDO") || estado == QLatin1String("INCERTA")) {
        // A copy needs the operator's yes and then the supervisor. The supervisor is not asked
        // after a no, and a missing ValidarSupervisor counts as a refusal.
        if (TMensagemControl::ShowConfirmacao(QStringLiteral("O DAV pode ja ter sido impresso. Confirma emitir uma copia?")) !=
                Mensagens::mrYes ||
            !FContexto.ValidarSupervisor || !FContexto.ValidarSupervisor())
            return;
        copia = true;
    }
    if (TMensagemControl::ShowConfirmacao(QStringLiteral("Deseja imprimir o DAV escolhido?")) != Mensagens::mrYes) return;
    {
        // The inner block destroys the wait window before the dialog closes.
        TEsperaTela espera(QStringLiteral("Aguarde a impressão do DAV..."));
        FContexto.Imprimir(dav, copia);
    }
    // Printing ends the search as cancelled, so the caller does not take the printed DAV for one
    // chosen to import.
    FecharCom(Mensagens::mrCancel);
}

TFrmPreVendaBusca::TFrmPreVendaBusca(QWidget* dono, TContextoBuscaPreVenda contexto)
    : TFrmBasicoDialogo(dono, QStringLiteral("Buscar pré-venda")), FContexto(std::move(contexto)) {
    setWindowTitle(QStringLiteral("Buscar pré-venda"));
    lblDescricaoTela->setText(QStringLiteral("Buscar pré-venda"));
    lblSubtituloVenda->setText(QStringLiteral("Selecione a pré-venda para continuar no caixa."));
    btnConfirmar->setText(QStringLiteral("Selecionar"));
    btnCancelar->setText(QStringLiteral("Voltar"));
    auto* v = new QVBoxLayout(Conteudo());
    grdPreVenda = CriarGrade(Conteudo(),
                             {QStringLiteral("Pré-Venda #"), QStringLiteral("Valor Total"), QStringLiteral("Código"),
                              QStringLiteral("Cliente"), QStringLiteral("CPF / CNPJ")},
                             false);
    grdPreVenda->setObjectName(QStringLiteral("grdPreVenda"));
    v->addWidget(grdPreVenda);
    btnCancelarPreVenda = new QPushButton(QStringLiteral("Cancelar pré-venda"), pnlBotton);
    btnCancelarPreVenda->setObjectName(QStringLiteral("btnCancelarPreVenda"));
    if (pnlBotton->layout()) pnlBotton->layout()->addWidget(btnCancelarPreVenda);
    connect(btnCancelarPreVenda, &QPushButton::clicked, this, [this] {
        try {
            CancelarPreVendaSelecionada();
        } catch (const Exception& e) {
            TMensagemControl::ShowErro(e.Mensagem());
        }
    });
    ConfigurarJanelaBusca();
    // Unlike the first Filtrar of the DAV search, a reading failure is not caught here and travels
    // to whoever creates the dialog.
    Carregar();
}

// A missing AbrirPendentes gives an empty list. Here row 0 is really selected, which also makes it
// current, and both confirming and cancelling act on the current row.
void TFrmPreVendaBusca::Carregar() {
    FLinhas = FContexto.AbrirPendentes ? FContexto.AbrirPendentes() : QList<TRegistro>();
    QList<QStringList> linhas;
    for (const TRegistro& l : FLinhas)
        linhas.append({Numero(l, "ID_PREVENDA", 10), Valor(l, "VL_TOTAL"), Txt(l, "ID_CLIENTE"), Txt(l, "CLIENTE_NOME"),
                       Documento(l)});
    Preencher(grdPreVenda, linhas);
    if (!FLinhas.isEmpty()) grdPreVenda->selectRow(0);
    btnConfirmar->setEnabled(!FLinhas.isEmpty());
}

void TFrmPreVendaBusca::btnConfirmarClick() {
    const int linha = grdPreVenda->currentRow();
    if (linha < 0 || linha >= FLinhas.size()) return;
    IdPreVenda = Txt(FLinhas[linha], "ID_PREVENDA").toInt();
    TFrmBasicoDialogo::btnConfirmarClick();
}

// Asks the operator first and leaves the authorization to ExecutarSeAutorizado, which receives the
// cancellation as a callback. The flag stays set until the list has been read again, since fim
// lives to the end of the method.
void TFrmPreVendaBusca::CancelarPreVendaSelecionada() {
    if (FCancelandoPreVenda) throw EInvalidOpException(QStringLiteral("Cancelamento de pre-venda em andamento"));
    const int linha = grdPreVenda->currentRow();
    if (linha < 0 || linha >= FLinhas.size()) return;
    FCancelandoPreVenda = true;
    struct TFim {
        bool& b;
        ~TFim() { b = false; }
    } fim{FCancelandoPreVenda};
    if (TMensagemControl::ShowConfirmacao(QStringLiteral("Confirma o cancelamento da pre-venda selecionada?"), 1) !=
        Mensagens::mrYes)
        return;
    Vendas::ExecutarSeAutorizado(Txt(FLinhas[linha], "ID_PREVENDA").toInt(), FContexto.Autorizar, [this](int preVenda) {
        TEsperaTela espera(QStringLiteral("Cancelando pre-venda..."));
        FContexto.Cancelar(preVenda);
    });
    // Runs whether or not the cancellation was authorized, so the grid shows what the source now
    // holds.
    Carregar();
}

} // namespace Kestro::PDV::Apresentacao
