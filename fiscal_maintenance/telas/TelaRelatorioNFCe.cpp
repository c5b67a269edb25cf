/*
 * Lets the operator choose a period and a situation, queries the NFC-e of that choice and shows
 * them as a printable report with a grand total. Confirming in the criteria window runs the query
 * and hands the rows to a report object, which the preview window then owns. That object builds
 * one HTML text used both for the preview and for the PDF, so both show the same rows without a
 * second query. Failures are raised as exceptions and turned into messages in the button handlers.
 */
#include "fiscal_maintenance/telas/TelaRelatorioNFCe.h"

#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include "foundation/core/Excecao.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/messages/Control.h"
#include "nfce/legacy/ConsultaFiscalNFCe.h"
#include "sale/TextoValores.h"

namespace Kestro::PDV::Fiscal::Manutencao {

namespace {

// Caption and query code of each situation. The row order is also the order of the radio buttons,
// since the chosen code is found by button index, and the caption goes into the button's object
// name. Captions are read as Latin-1, so they need to stay plain ASCII here.
const char* const Situacoes[][2] = {{"Aberto", "A"}, {"Fechado", "F"}, {"Cancelado", "C"}, {"Bloqueado", "X"}};

// The Brazilian locale is passed explicitly, so the report's amounts don't follow the default
// locale of the process.
QString Valor(Currency v) {
    return Vendas::FormatarNumero(v, 2, 2, true, QLocale(QLocale::Portuguese, QLocale::Brazil));
}

} // namespace

// The period only feeds the heading; the rows are expected to be filtered already and are printed
// in the order received.
TRelatorioNFCe::TRelatorioNFCe(QList<BancoDados::TRegistro> linhas, const QDate& inicial, const QDate& final_)
    : FLinhas(std::move(linhas)), FInicial(inicial), FFinal(final_) {}

QString TRelatorioNFCe::HTML() const {
    // The heading takes its situation from the first row, which relies on the query having been
    // made for a single situation. Without rows the heading's situation stays blank.
    const QString situacao = FLinhas.isEmpty() ? QString() : FLinhas.constFirst().Texto("SITUACAO").trimmed();
    QString h = QStringLiteral("<html><body style=\"font-family: sans-serif; font-size: 9pt;\">");
    h += QStringLiteral("<h2>Relatório de Notas Fiscais Emitidas</h2><p>Período de %1 até %2, Situação: %3</p>")
             .arg(FInicial.toString(QStringLiteral("dd/MM/yyyy")), FFinal.toString(QStringLiteral("dd/MM/yyyy")),
                  situacao.toHtmlEscaped());
    h += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\"><tr><th align=\"left\">Emissão</th>"
                        "<th align=\"left\">Número / Série</th><th align=\"right\">Valor Total R$</th>"
                        "<th align=\"left\">Nome do Cliente</th><th align=\"right\">Situação</th></tr>");
    Currency total;
    for (const BancoDados::TRegistro& r : FLinhas) {
        total = total + r.Moeda("VL_TOTAL");
        // Number and series are padded with zeros: 1234 and 1 become 000001234 / 001. The last
        // three values go in through a single arg call, which replaces them in one pass, so a
        // customer name holding "%6" is printed as typed. Names and situation are escaped because
        // they are free text placed inside HTML.
        h += QStringLiteral("<tr><td>%1</td><td>%2 / %3</td><td align=\"right\">%4</td><td>%5</td>"
                            "<td align=\"right\">%6</td></tr>")
                 .arg(r.DataHora("DT_EMISSAO").toString(QStringLiteral("dd/MM/yyyy hh:mm")))
                 .arg(r.Inteiro("DFE_NUMERO"), 9, 10, QLatin1Char('0'))
                 .arg(r.Inteiro("DFE_SERIE"), 3, 10, QLatin1Char('0'))
                 .arg(Valor(r.Moeda("VL_TOTAL")), r.Texto("CLIENTE_NOME").toHtmlEscaped(),
                      r.Texto("SITUACAO").trimmed().toHtmlEscaped());
    }
    // The arg call binds to this literal alone and not to the text gathered in h, so a percent
    // sign in an earlier row can't take the total's place.
    h += QStringLiteral("<tr><td colspan=\"2\" style=\"border-top: 1px solid black;\"><b>Valor Total Período</b></td>"
                        "<td align=\"right\" style=\"border-top: 1px solid black;\"><b>%1</b></td><td "
                        "colspan=\"2\" style=\"border-top: 1px solid black;\"></td></tr></table></body></html>")
             .arg(Valor(total));
    return h;
}

// Renders the report again from the stored rows and raises EInvalidOpException when the page can't
// be set up or no content reaches the disk.
void TRelatorioNFCe::ExportarPDF(const QString& arquivo) const {
    QPdfWriter pdf(arquivo);
    // The A4 layout with 10 mm margins has to be set before printing, because the document is
    // paginated to the writer's page.
    if (!pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                       QPageLayout::Millimeter)))
        throw EInvalidOpException(QStringLiteral("Nao foi possivel preparar o PDF ") + arquivo);
    pdf.setTitle(QStringLiteral("Relatório de NFC-e"));
    QTextDocument documento;
    documento.setHtml(HTML());
    documento.print(&pdf);
    // Printing returns no result, so the outcome is judged by the file itself: absent or with zero
    // bytes counts as a failure.
    if (!QFileInfo::exists(arquivo) || QFileInfo(arquivo).size() == 0)
        throw EInvalidOpException(QStringLiteral("Nao foi possivel gravar ") + arquivo);
}

TFrmRelNFCe::TFrmRelNFCe(QWidget* dono, BancoDados::TConexao& conexao) : TFrmBasicoBranco(dono), FConexao(conexao) {
    setObjectName(QStringLiteral("FrmRelNFCe"));
    lblDescricaoTela->setText(QStringLiteral("Relatório de NFC-e"));
    setWindowTitle(lblDescricaoTela->text());
    // The inherited confirm and cancel buttons are hidden because this window creates its own pair
    // below.
    btnConfirmar->hide();
    btnCancelar->hide();
    SetEnterToTab(false);

    auto* l = new QVBoxLayout(Dados());
    l->addWidget(new QLabel(QStringLiteral("Selecione o período e os critérios do relatório."), Dados()));
    auto* periodo = new QGroupBox(QStringLiteral("Período "), Dados());
    auto* p = new QHBoxLayout(periodo);
    p->addWidget(new QLabel(QStringLiteral("de"), periodo));
    edtDataIni = new QDateEdit(periodo);
    edtDataIni->setObjectName(QStringLiteral("edtDataIni"));
    edtDataIni->setCalendarPopup(true);
    edtDataIni->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    p->addWidget(edtDataIni);
    p->addWidget(new QLabel(QStringLiteral("até"), periodo));
    edtDataFim = new QDateEdit(periodo);
    edtDataFim->setObjectName(QStringLiteral("edtDataFim"));
    edtDataFim->setCalendarPopup(true);
    edtDataFim->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    p->addWidget(edtDataFim);
    l->addWidget(periodo);
    auto* situacao = new QGroupBox(QStringLiteral("Situação"), Dados());
    situacao->setObjectName(QStringLiteral("EdtSituacao"));
    auto* s = new QGridLayout(situacao);
    // Fills a grid of two columns: index 2, Cancelado, lands on row 1, column 0. The buttons share
    // the group box as parent, which makes them mutually exclusive. The bound must match the rows
    // of Situacoes.
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(QString::fromLatin1(Situacoes[i][0]), situacao);
        r->setObjectName(QStringLiteral("rb") + QString::fromLatin1(Situacoes[i][0]));
        s->addWidget(r, i / 2, i % 2);
        EdtSituacao << r;
    }
    EdtSituacao[0]->setChecked(true);
    l->addWidget(situacao);
    auto* botoes = new QHBoxLayout;
    btnVoltar = new QPushButton(QStringLiteral("Voltar"), Dados());
    btnVoltar->setObjectName(QStringLiteral("btnVoltar"));
    btnConfirmarRelatorio = new QPushButton(QStringLiteral("Confirmar"), Dados());
    btnConfirmarRelatorio->setObjectName(QStringLiteral("btnConfirmarRelatorio"));
    botoes->addWidget(btnVoltar);
    botoes->addStretch(1);
    botoes->addWidget(btnConfirmarRelatorio);
    l->addLayout(botoes);
    connect(btnVoltar, &QPushButton::clicked, this, [this] { FecharCom(QDialog::Rejected); });
    connect(btnConfirmarRelatorio, &QPushButton::clicked, this, [this] {
        // An exception must not escape into Qt's event loop. An empty result also arrives here as
        // one, so the operator reads the message and can change the criteria with the window still
        // open.
        try {
            Confirmar();
        } catch (const std::exception& e) {
            Mensagens::TMensagemControl::ShowErro(MensagemExcecao(e));
        }
    });
}

// Blocks until the window closes; the window lives on the stack, so the connection is needed only
// for the duration of this call.
void TFrmRelNFCe::ShowRelatorio(QWidget* dono, BancoDados::TConexao& conexao) {
    TFrmRelNFCe tela(dono, conexao);
    tela.exec();
}

// Sets the period to the whole current month, by the program's clock: on 15/02/2024 it becomes
// 01/02/2024 to 29/02/2024. This happens on show, so dates set beforehand are overwritten.
void TFrmRelNFCe::showEvent(QShowEvent* e) {
    TFrmBasicoBranco::showEvent(e);
    const QDate hoje = Kestro::Relogio::Hoje();
    edtDataIni->setDate(QDate(hoje.year(), hoje.month(), 1));
    edtDataFim->setDate(QDate(hoje.year(), hoje.month(), hoje.daysInMonth()));
}

// Maps the checked button to the code on the same row of Situacoes, for example the third button
// to "C"; with none checked it falls back to "A", the initial choice.
QString TFrmRelNFCe::SituacaoEscolhida() const {
    for (int i = 0; i < EdtSituacao.size(); ++i)
        if (EdtSituacao[i]->isChecked()) return QString::fromLatin1(Situacoes[i][1]);
    return QStringLiteral("A");
}

// Queries with the criteria on screen and opens the preview modally. No rows raises an exception,
// so a preview is never opened empty from here. The criteria window stays open afterwards, ready
// for another report.
void TFrmRelNFCe::Confirmar() {
    QList<BancoDados::TRegistro> linhas =
        ConsultarRelatorioNFCe(FConexao, SituacaoEscolhida(), edtDataIni->date(), edtDataFim->date());
    if (linhas.isEmpty())
        throw EInvalidOpException(QStringLiteral("Nenhum registro encontrado que satisfaça as condições informadas!"));
    // The rows are moved into the report, so linhas must not be used after this line.
    TFrmPreviaRelatorioNFCe previa(this, TRelatorioNFCe(std::move(linhas), edtDataIni->date(), edtDataFim->date()));
    previa.exec();
}

TFrmPreviaRelatorioNFCe::TFrmPreviaRelatorioNFCe(QWidget* dono, TRelatorioNFCe relatorio)
    : QDialog(dono), FRelatorio(std::move(relatorio)) {
    setObjectName(QStringLiteral("FrmPreviaRelatorioNFCe"));
    setWindowTitle(QStringLiteral("Relatório de NFC-e"));
    resize(900, 650);
    auto* l = new QVBoxLayout(this);
    auto* pagina = new QTextBrowser(this);
    pagina->setObjectName(QStringLiteral("Pagina"));
    // Reads the member and not the constructor's parameter, which was already moved from.
    pagina->setHtml(FRelatorio.HTML());
    l->addWidget(pagina, 1);
    auto* botoes = new QHBoxLayout;
    btnExportarPDF = new QPushButton(QStringLiteral("Exportar PDF"), this);
    btnExportarPDF->setObjectName(QStringLiteral("btnExportarPDF"));
    btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    botoes->addWidget(btnExportarPDF);
    botoes->addStretch(1);
    botoes->addWidget(btnFechar);
    l->addLayout(botoes);
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnExportarPDF, &QPushButton::clicked, this, [this] {
        const QString arquivo =
            QFileDialog::getSaveFileName(this, QStringLiteral("Exportar PDF"), QString(), QStringLiteral("PDF (*.pdf)"),
                                         nullptr, QFileDialog::DontUseNativeDialog);
        // An empty name means the operator cancelled the dialog, which ends the export without a
        // message.
        if (arquivo.isEmpty()) return;
        try {
            // A failed export is reported and leaves the preview open, so another file name can be
            // tried.
            FRelatorio.ExportarPDF(arquivo);
        } catch (const std::exception& e) {
            Mensagens::TMensagemControl::ShowErro(MensagemExcecao(e));
        }
    });
}

} // namespace Kestro::PDV::Fiscal::Manutencao
