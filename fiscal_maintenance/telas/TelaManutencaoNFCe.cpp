/*
 * Runs a modal window that lists fiscal coupons, shows the state of the current one and starts
 * actions on it through callbacks held in a context. Filtering opens a list that is read in parts:
 * a first batch at once, the rest by a timer, by painting, or by a method that needs a row not
 * read yet. Records, marks and grid rows share one index, so they must stay in the same order.
 * Menu actions pass through one wrapper that shows errors, and those that change a document reopen
 * the list and look the coupon up again by terminal and emission time.
 */
#include "fiscal_maintenance/telas/TelaManutencaoNFCe.h"

#include <QTimeZone>

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <utility>

#include "fiscal_maintenance/telas/TelaItensNFCe.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/forms/EsperaSemEntrada.h"
#include "foundation/log/AoSair.h"
#include "foundation/messages/Control.h"
#include "foundation/messages/MensagensPDV.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/FusoHorarioUF.h"
#include "nfce/pending/AgruparPendenciasNFCe.h"
#include "sale/ReaberturaVenda.h"
#include "sale/TextoValores.h"

namespace Kestro::PDV::Fiscal::Manutencao {

using BancoDados::TRegistro;
using Mensagens::TMensagemControl;

namespace {

const QString TituloFiltro = QStringLiteral("Filtro NFC-e");
const QString TituloChave = QStringLiteral("Chave da NFC-e");
const QString TituloConsulta = QStringLiteral("Consulta NFC-e");
const QString CRLF = QStringLiteral("\r\n");

// The grid's columns in screen order, with ccColunas as their count. A new column also needs its
// title in the constructor and its value in PreencherLinhas, both at the same position.
enum TColuna { ccMarca, ccSituacao, ccEmissao, ccNumero, ccSerie, ccTotal, ccCliente, ccDocumento, ccColunas };
// More than a screenful at any size the window takes.
constexpr int LinhasIniciais = 80;
// The rows one read of the rest brings, the time one turn of reading may
// hold the window, and how often it looks again while the list's thread is
// behind.
constexpr int LoteLeitura = 200;
// The limit is tested between batches, so a turn may overrun by the time that one batch takes.
constexpr int TurnoLeituraMs = 15;
constexpr int EsperaLeituraMs = 5;

// Drops everything but digits and picks the mask by their count: "12345678901" becomes
// "123.456.789-01", and fourteen digits take the longer mask with a slash. With any other count
// the stored text comes back trimmed, so an incomplete document still shows as it was kept.
QString FormatarDocumento(const QString& armazenado) {
    QString digitos;
    for (const QChar c : armazenado)
        if (c.isDigit()) digitos += c;
    if (digitos.size() == 11)
        return QStringLiteral("%1.%2.%3-%4")
            .arg(digitos.mid(0, 3), digitos.mid(3, 3), digitos.mid(6, 3), digitos.mid(9, 2));
    if (digitos.size() == 14)
        return QStringLiteral("%1.%2.%3/%4-%5")
            .arg(digitos.mid(0, 2), digitos.mid(2, 3), digitos.mid(5, 3), digitos.mid(8, 4), digitos.mid(12, 2));
    return armazenado.trimmed();
}

// Pads to nine digits and groups them by three: 1234 becomes "000.001.234". Expects a number of at
// most nine digits, since only the first nine characters are used.
QString FormatarNumero(int numero) {
    const QString t = QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0'));
    return t.left(3) + u'.' + t.mid(3, 3) + u'.' + t.mid(6, 3);
}

// A date editor whose minimum shows blank: the operator may leave it empty.
QDateEdit* EditorData(const QString& nome, QWidget* dono) {
    auto* e = new QDateEdit(dono);
    e->setObjectName(nome);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    e->setMinimumDate(QDate(1900, 1, 1));
    // Qt ignores an empty special text, so a single blank is used to make the minimum date look
    // empty.
    e->setSpecialValueText(QStringLiteral(" "));
    return e;
}

// Undoes EditorData's convention: the minimum date, 01/01/1900, comes back as a null date, meaning
// that the operator informed none.
QDate DataInformada(const QDateEdit* e) { return e->date() == e->minimumDate() ? QDate() : e->date(); }

// With no AM/PM mark in the format the hours run from 00 to 23. An invalid date and time gives an
// empty text, so a missing moment shows as blank.
QString TextoDataHora(const QDateTime& d) { return d.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")); }

// Used both for the cells of cancelled rows and for measuring the emission column in the
// constructor. The two must agree, or the date could be cut in those rows.
QFont FonteCancelada() { return QFont(QStringLiteral("Courier New")); }

// Accepts only 0 to 9, while QChar::isDigit also takes digits of other scripts. An empty text
// gives true, so callers test the length as well.
bool SoDigitos(const QString& t) {
    for (const QChar c : t)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Labels wrap, so that a long fiscal message grows downwards instead of widening the window.
QLabel* Rotulo(const QString& nome, const QString& texto, QWidget* dono) {
    auto* l = new QLabel(texto, dono);
    l->setObjectName(nome);
    l->setWordWrap(true);
    return l;
}

QPushButton* Botao(const QString& nome, const QString& texto, QWidget* dono) {
    auto* b = new QPushButton(texto, dono);
    b->setObjectName(nome);
    return b;
}

} // namespace

// Builds widgets, menu, connections and timers, but opens no list: the grid stays empty until a
// filter runs. The filter's starting values are set later, in showEvent.
TFrmNFCeManutencao::TFrmNFCeManutencao(QWidget* dono, TContextoTelaManutencaoNFCe contexto)
    : TFrmBasicoBranco(dono), FContexto(std::move(contexto)) {
    setObjectName(QStringLiteral("FrmNFCeManutencao"));
    lblDescricaoTela->setText(QStringLiteral("Manutenção de NFC-e"));
    setWindowTitle(lblDescricaoTela->text());
    btnConfirmar->hide();
    btnCancelar->hide();
    SetEnterToTab(false);
    resize(1100, 720);

    auto* l = new QVBoxLayout(Dados());
    l->addWidget(Rotulo(QStringLiteral("lblSubtitulo"),
                        QStringLiteral("Consulte documentos e acompanhe a situação fiscal."), Dados()));

    auto* filtro = new QGroupBox(QStringLiteral("Filtro"), Dados());
    filtro->setObjectName(QStringLiteral("grpFiltro"));
    auto* f = new QHBoxLayout(filtro);
    CbxTipoFiltro = new QComboBox(filtro);
    CbxTipoFiltro->setObjectName(QStringLiteral("CbxTipoFiltro"));
    // The chosen index goes to AbrirCupons as the kind of filter, and showEvent selects entries 3
    // and 9 by number. The order is therefore part of the contract: inserting an entry in the
    // middle changes the meaning of those after it.
    CbxTipoFiltro->addItems({QStringLiteral("Todas as notas"), QStringLiteral("Emitidas em modo normal"),
                             QStringLiteral("Emitidas em modo Off-Line"), QStringLiteral("Pendencias da contingencia"),
                             QStringLiteral("Notas com ERRO"), QStringLiteral("Notas não enviadas"),
                             QStringLiteral("XMLs Inválidos"), QStringLiteral("Comprovantes não Fiscais"),
                             QStringLiteral("Pendências fiscais"), QStringLiteral("Precisa de ação"),
                             QStringLiteral("Impressão pendente")});
    f->addWidget(CbxTipoFiltro);
    f->addWidget(new QLabel(QStringLiteral("de"), filtro));
    edtDataInicial = EditorData(QStringLiteral("edtDataInicial"), filtro);
    f->addWidget(edtDataInicial);
    f->addWidget(new QLabel(QStringLiteral("até"), filtro));
    edtDataFinal = EditorData(QStringLiteral("edtDataFinal"), filtro);
    f->addWidget(edtDataFinal);
    f->addWidget(new QLabel(QStringLiteral("Chave da NFC-e"), filtro));
    edtChave = new QLineEdit(filtro);
    edtChave->setObjectName(QStringLiteral("edtChave"));
    // The length Filtrar demands of a key; longer typed or pasted text is cut here.
    edtChave->setMaxLength(44);
    f->addWidget(edtChave, 1);
    btnFiltrar = Botao(QStringLiteral("btnFiltrar"), QStringLiteral("Filtrar"), filtro);
    f->addWidget(btnFiltrar);
    l->addWidget(filtro);

    lblQuantidade = Rotulo(QStringLiteral("lblQuantidade"), QStringLiteral("Quantidade de notas: "), Dados());
    l->addWidget(lblQuantidade);

    GridNFCe = new QTableWidget(0, ccColunas, Dados());
    GridNFCe->setObjectName(QStringLiteral("GridNFCe"));
    GridNFCe->setHorizontalHeaderLabels({QString(), QStringLiteral("Sit."), QStringLiteral("Emissão"),
                                         QStringLiteral("Nº NFC-e"), QStringLiteral("Série"), QStringLiteral("Total"),
                                         QStringLiteral("Cliente"), QStringLiteral("CPF/CNPJ")});
    GridNFCe->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Shift+Tab go to the window's next field; the arrows walk the rows.
    GridNFCe->setTabKeyNavigation(false);
    GridNFCe->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Two notions of choice live side by side: the single current row is the target of the
    // one-document actions, while the check marks of the first column gather the rows for a batch.
    GridNFCe->setSelectionMode(QAbstractItemView::SingleSelection);
    GridNFCe->setWordWrap(true);
    GridNFCe->verticalHeader()->hide();
    GridNFCe->horizontalHeader()->setStretchLastSection(true);
    GridNFCe->horizontalHeader()->setSectionResizeMode(ccCliente, QHeaderView::Stretch);
    {
        // A cancelled row's wider font still shows the whole date and time.
        const QString amostra = TextoDataHora(QDateTime(QDate(2000, 12, 28), QTime(20, 8, 8)));
        // Both fonts are measured, as a row may be drawn in either one, and two average characters
        // are added as margin for the cell.
        const QFontMetrics normal(GridNFCe->font()), cancelada(FonteCancelada());
        GridNFCe->setColumnWidth(ccEmissao, std::max(normal.horizontalAdvance(amostra),
                                                     cancelada.horizontalAdvance(amostra)) +
                                                2 * cancelada.averageCharWidth());
    }
    GridNFCe->setContextMenuPolicy(Qt::CustomContextMenu);
    GridNFCe->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: #103E69; color: white; font-weight: bold; }"
                       "QTableWidget::item:selected { background: #CCE7FA; color: #142D45; font-weight: bold; }"));
    l->addWidget(GridNFCe, 1);
    // A table paints on its viewport, so the paint events that eventFilter waits for arrive there
    // and not at the table itself.
    GridNFCe->viewport()->installEventFilter(this);
    lblVazio = Rotulo(QStringLiteral("lblVazio"), QStringLiteral("Nenhum documento no período."), Dados());
    lblVazio->setAlignment(Qt::AlignCenter);
    l->addWidget(lblVazio);

    pnlCausas = new QWidget(Dados());
    pnlCausas->setObjectName(QStringLiteral("pnlCausas"));
    auto* c = new QHBoxLayout(pnlCausas);
    cbxCausas = new QComboBox(pnlCausas);
    cbxCausas->setObjectName(QStringLiteral("cbxCausas"));
    c->addWidget(cbxCausas, 1);
    lblOrientacaoCausa = Rotulo(QStringLiteral("lblOrientacaoCausa"), QString(), pnlCausas);
    c->addWidget(lblOrientacaoCausa, 2);
    pnlCausas->hide();
    l->addWidget(pnlCausas);

    lblProximaAcao = Rotulo(QStringLiteral("lblProximaAcao"), QString(), Dados());
    lblProximaAcao->hide();
    l->addWidget(lblProximaAcao);

    pnlPrazoLegal = new QWidget(Dados());
    pnlPrazoLegal->setObjectName(QStringLiteral("pnlPrazoLegal"));
    pnlPrazoLegal->setAttribute(Qt::WA_StyledBackground);
    // The selector names the panel itself, which keeps the colour from being set on the labels
    // inside it.
    pnlPrazoLegal->setStyleSheet(QStringLiteral("#pnlPrazoLegal { background: #FFF4E5; }"));
    auto* p = new QVBoxLayout(pnlPrazoLegal);
    p->addWidget(
        Rotulo(QStringLiteral("lblTituloPrazo"), QStringLiteral("Prazo legal da contingencia offline"), pnlPrazoLegal));
    lblPrazoLegal = Rotulo(QStringLiteral("lblPrazoLegal"), QString(), pnlPrazoLegal);
    p->addWidget(lblPrazoLegal);
    pnlPrazoLegal->hide();
    l->addWidget(pnlPrazoLegal);

    auto* status = new QGroupBox(QStringLiteral("Situação fiscal"), Dados());
    auto* s = new QGridLayout(status);
    lblStatus = Rotulo(QStringLiteral("lblStatus"), QString(), status);
    lblMensagem = Rotulo(QStringLiteral("lblMensagem"), QString(), status);
    lblProtocolo = Rotulo(QStringLiteral("lblProtocolo"), QString(), status);
    lblDataProtocolo = Rotulo(QStringLiteral("lblDataProtocolo"), QString(), status);
    s->addWidget(new QLabel(QStringLiteral("Status"), status), 0, 0);
    s->addWidget(lblStatus, 0, 1);
    s->addWidget(new QLabel(QStringLiteral("Protocolo"), status), 0, 2);
    s->addWidget(lblProtocolo, 0, 3);
    s->addWidget(new QLabel(QStringLiteral("Mensagem"), status), 1, 0);
    s->addWidget(lblMensagem, 1, 1);
    s->addWidget(new QLabel(QStringLiteral("Data/hora do protocolo"), status), 1, 2);
    s->addWidget(lblDataProtocolo, 1, 3);
    s->setColumnStretch(1, 2);
    l->addWidget(status);

    auto* botoes = new QHBoxLayout;
    btnVoltar = Botao(QStringLiteral("btnVoltar"), QStringLiteral("Voltar"), Dados());
    // The base's cancel button stays hidden: Esc is "Voltar".
    FBotaoCancelar = btnVoltar;
    btnStatusSEFAZ = Botao(QStringLiteral("btnStatusSEFAZ"), QStringLiteral("Status SEFAZ"), Dados());
    btnRelatorio = Botao(QStringLiteral("btnRelatorio"), QStringLiteral("Relatório"), Dados());
    btnInutilizar = Botao(QStringLiteral("btnInutilizar"), QStringLiteral("Inutilizar Num."), Dados());
    botoes->addWidget(btnVoltar);
    botoes->addStretch(1);
    botoes->addWidget(btnStatusSEFAZ);
    botoes->addWidget(btnRelatorio);
    botoes->addWidget(btnInutilizar);
    l->addLayout(botoes);

    ppMenu1 = new QMenu(this);
    ppMenu1->setObjectName(QStringLiteral("ppMenu1"));
    // Makes one menu entry whose click runs through Executar, so that an exception thrown by an
    // action ends as a message and does not escape into Qt's event loop. The entry is returned
    // because AtualizarMenu enables several of them through members.
    auto acao = [this](const char* nome, const QString& texto, std::function<void()> fazer) {
        QAction* a = ppMenu1->addAction(texto);
        a->setObjectName(QString::fromLatin1(nome));
        connect(a, &QAction::triggered, this, [this, fazer = std::move(fazer)] { Executar(fazer); });
        return a;
    };
    BtnImprimir = acao("BtnImprimir", QStringLiteral("Imprimir"), [this] { Imprimir(); });
    BtnVisualizarNaSEFAZ =
        acao("BtnVisualizarNaSEFAZ", QStringLiteral("Visualizar na SEFAZ..."), [this] { VisualizarNaSEFAZ(); });
    BtnCancelarNFCe = acao("BtnCancelarNFCe", QStringLiteral("Cancelar NFC-e"), [this] { CancelarNFCe(); });
    BtnGerarPDF = acao("BtnGerarPDF", QStringLiteral("Salvar PDF..."), [this] { GerarPDF(); });
    BtnSalvarXML = acao("BtnSalvarXML", QStringLiteral("Salvar XML..."), [this] { SalvarXML(); });
    BtnExibirItens =
        acao("BtnExibirItens", QStringLiteral("Exibir Itens do Documento Fiscal"), [this] { ExibirItens(); });
    ppMenu1->addSeparator();
    BtnValidarRegradeNegcios =
        acao("BtnValidarRegradeNegcios", QStringLiteral("Validar Regra de Negócios"), [this] { ValidarRegras(); });
    ppMenu1->addSeparator();
    LocalizarBloqueio = acao("LocalizarBloqueio", QStringLiteral("Localizar nota do bloqueio fiscal (180)"),
                             [this] { LocalizarNotaBloqueio(); });
    CopiarDiagnostico = acao("CopiarDiagnostico", QStringLiteral("Copiar diagnóstico para suporte"),
                             [this] { CopiarDiagnosticoSuporte(); });
    LiberarBloqueioFiscal180 =
        acao("LiberarBloqueioFiscal180", QStringLiteral("Liberar bloqueio fiscal (180)..."), [this] {
            // A context without this callback leaves the entry with no effect; the restoration
            // check and the report button follow the same rule.
            if (FContexto.LiberarBloqueioFiscal180) FContexto.LiberarBloqueioFiscal180();
        });
    MostrarCausasFiscais =
        acao("MostrarCausasFiscais", QStringLiteral("Pendencias por causa"), [this] { ExibirCausas(); });
    AbrirConferenciaRestauracao =
        acao("AbrirConferenciaRestauracao", QStringLiteral("Conferencia pos-restauracao..."), [this] {
            if (FContexto.ConferenciaRestauracao) FContexto.ConferenciaRestauracao(this);
        });
    ResolverPendencia =
        acao("ResolverPendencia", QStringLiteral("Resolver pendência"), [this] { ResolverPendenciaClick(); });
    BtnConsultarNFCe =
        acao("BtnConsultarNFCe", QStringLiteral("Consultar NFC-e na SEFAZ"), [this] { ConsultarNFCe(); });
    RetornarVenda =
        acao("RetornarVenda", QStringLiteral("Retornar venda aos itens (antes do envio)"), [this] { Retornar(); });
    // The first argument tells ResolverConflito what to do: 0 reissues, 1 closes and 2 links. The
    // numbers do not follow the menu's order. The entry's own text becomes the title of the
    // justification prompt.
    ReemitirMesmaVenda = acao("ReemitirMesmaVenda", QStringLiteral("Reemitir na mesma venda (conflito de numeracao)"),
                              [this] { ResolverConflito(0, ReemitirMesmaVenda->text()); });
    VincularAutorizada562 = acao("VincularAutorizada562", QStringLiteral("Vincular NFC-e autorizada (rejeicao 562)"),
                                 [this] { ResolverConflito(2, VincularAutorizada562->text()); });
    EncerrarConflitoHomologacao =
        acao("EncerrarConflitoHomologacao", QStringLiteral("Encerrar conflito de homologacao"),
             [this] { ResolverConflito(1, EncerrarConflitoHomologacao->text()); });

    connect(GridNFCe, &QWidget::customContextMenuRequested, this, [this](const QPoint& ponto) {
        AtualizarMenu();
        // A scroll area gives the requested point in viewport coordinates, hence the mapping
        // through the viewport rather than the table.
        ppMenu1->popup(GridNFCe->viewport()->mapToGlobal(ponto));
    });
    connect(ppMenu1, &QMenu::aboutToShow, this, [this] { AtualizarMenu(); });
    // Moving between cells of one row needs no refresh, and changes made while the grid is being
    // filled are ignored. The row may lie beyond the records read so far, so they are read up to
    // it first: row 150 asks for 151 records. Without that, Linha() would find no record and the
    // labels would go blank.
    connect(GridNFCe, &QTableWidget::currentCellChanged, this, [this](int linha, int, int anterior, int) {
        if (FPreenchendo || linha == anterior) return;
        LerCupons(linha + 1);
        AtualizarLinha();
    });
    // The signal also fires when the program sets a check state, so FPreenchendo separates those
    // changes from the operator's clicks.
    connect(GridNFCe, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (FPreenchendo || item->column() != ccMarca) return;
        Marcar(item->row(), item->checkState() == Qt::Checked);
        AtualizarMenu();
    });
    connect(GridNFCe->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int coluna) {
        if (coluna == ccMarca) MarcarTodas();
    });
    connect(btnFiltrar, &QPushButton::clicked, this, [this] { Executar([this] { Filtrar(); }); });
    connect(btnVoltar, &QPushButton::clicked, this, [this] {
        if (FormCloseQuery() || !FResolvendoPendencia) FecharCom(QDialog::Rejected);
    });
    connect(btnStatusSEFAZ, &QPushButton::clicked, this, [this] { Executar([this] { StatusSEFAZ(); }); });
    connect(btnRelatorio, &QPushButton::clicked, this, [this] {
        Executar([this] {
            if (FContexto.AbrirRelatorio) FContexto.AbrirRelatorio(this);
        });
    });
    connect(btnInutilizar, &QPushButton::clicked, this, [this] {
        Executar([this] {
            if (FContexto.AbrirInutilizacao) FContexto.AbrirInutilizacao();
        });
    });
    connect(cbxCausas, &QComboBox::currentIndexChanged, this, [this] { CausaFiscalAlterada(); });

    TimerPrazoLegal = new QTimer(this);
    TimerPrazoLegal->setObjectName(QStringLiteral("TimerPrazoLegal"));
    // The deadline moves with the clock even while the same row stays current, so it is worked out
    // again once a minute.
    TimerPrazoLegal->setInterval(60000);
    connect(TimerPrazoLegal, &QTimer::timeout, this, [this] { TimerPrazoLegalTimer(); });
    TimerPrazoLegal->start();
    TimerAcompanharFila = new QTimer(this);
    TimerAcompanharFila->setObjectName(QStringLiteral("TimerAcompanharFila"));
    TimerAcompanharFila->setInterval(5000);
    connect(TimerAcompanharFila, &QTimer::timeout, this, [this] { AcompanharFilaTimer(); });
    TimerLeitura = new QTimer(this);
    TimerLeitura->setObjectName(QStringLiteral("TimerLeitura"));
    // Single shot, so that reading goes on only when someone arms it again: LerRestantes does so
    // after each turn, with or without a pause, while the list has more to bring.
    TimerLeitura->setSingleShot(true);
    TimerLeitura->setInterval(0);
    connect(TimerLeitura, &QTimer::timeout, this, [this] { LerRestantes(); });

    // With no row yet, this blanks the labels, hides the row's panels and sets the menu for an
    // empty selection.
    AtualizarLinha();
}

TFrmNFCeManutencao::~TFrmNFCeManutencao() = default;

// The flag has to be set before exec(), because showEvent reads it to choose the starting filter
// and dates. The window lives on this stack frame and is gone when the call returns.
void TFrmNFCeManutencao::ShowManutencao(QWidget* dono, const TContextoTelaManutencaoNFCe& contexto,
                                        bool mostrarOffLinePorDefault) {
    TFrmNFCeManutencao tela(dono, contexto);
    tela.SetMostrarOffLinePorDefault(mostrarOffLinePorDefault);
    tela.exec();
}

// Drops what an earlier showing left in the XML and calendar caches and puts the filter back to
// its starting values. It does not run the filter; that waits for the operator.
void TFrmNFCeManutencao::showEvent(QShowEvent* e) {
    TFrmBasicoBranco::showEvent(e);
    FCacheXMLCupom.Invalidar();
    FCalendarioPrazo.Invalidar();
    CbxTipoFiltro->setCurrentIndex(FMostraOffLineDefault ? 3 : 9);
    const QDateTime agora = Kestro::Relogio::Agora();
    edtDataFinal->setDate(agora.date());
    // 168 hours are seven days: opened on 10 March at noon, the period starts on 3 March. The
    // offline view starts in 2000 instead, so that old contingency coupons are not left out.
    edtDataInicial->setDate(FMostraOffLineDefault ? QDate(2000, 1, 1) : agora.addSecs(-168 * 3600).date());
    AtualizarLinha();
}

// While a pending coupon is being resolved the answer is no, and the base class is not even asked.
bool TFrmNFCeManutencao::FormCloseQuery() { return !FResolvendoPendencia && TFrmBasicoBranco::FormCloseQuery(); }

// Common frame for what the operator starts. EAbort is the quiet way out and ends the action
// without a message; other standard exceptions are shown as an error and go no further, so the
// window stays usable.
void TFrmNFCeManutencao::Executar(const std::function<void()>& acao) {
    try {
        acao();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        TMensagemControl::ShowErro(MensagemExcecao(e));
    }
}

// ---- the list ----

void TFrmNFCeManutencao::Filtrar() {
    // A key, when given, takes the place of the period check and must have exactly 44 digits. With
    // 43 digits, or with a letter among them, the operator is warned and the list on screen stays
    // as it was.
    const QString chave = edtChave->text().trimmed();
    if (!chave.isEmpty() && (chave.size() != 44 || !SoDigitos(chave))) {
        TMensagemControl::ShowAviso(TituloChave, QStringLiteral("Informe os 44 digitos da chave."));
        return;
    }
    if (chave.isEmpty()) {
        // Blank editors go in as null dates, and zero means that the period is accepted. Codes 2
        // and 4 send the focus to the final date, the other codes to the initial one.
        const int codigo = ClassificarDataCupomLegado(DataInformada(edtDataInicial), DataInformada(edtDataFinal));
        if (codigo != 0) {
            TMensagemControl::ShowAviso(TituloFiltro, MensagemDataCupomLegado(codigo));
            (codigo == 2 || codigo == 4 ? edtDataFinal : edtDataInicial)->setFocus();
            return;
        }
    }
    AbrirCuponsFiltrados(chave);
    if (chave.isEmpty() || !FContexto.DiagnosticarChave) return;
    const TRegistro* r = Linha();
    // If the current coupon itself holds the key, the search is answered. Otherwise the grid may
    // be empty, or may show a coupon that is tied to the key without carrying it yet, and the
    // diagnosis below explains which.
    if (r && r->Texto("DFE_CHAVE").trimmed() == chave) return;
    // Three outcomes: a known key with no coupon in the grid, a known key whose coupon is shown
    // but does not carry it, and, when the diagnosis is empty, a key this terminal does not know.
    QString texto = FContexto.DiagnosticarChave(chave);
    if (!texto.isEmpty())
        texto += CRLF + (FCupons.isEmpty() ? QStringLiteral("Cupom com esta chave ausente na grade. Encaminhe ao "
                                                            "supervisor para conferir o vinculo com a venda.")
                                           : QStringLiteral("Cupom vinculado exibido na grade. A chave ainda nao "
                                                            "consta no cupom."));
    else
        texto = QStringLiteral("Chave não localizada neste PDV. Confira os 44 dígitos e o terminal da venda. Se a "
                               "chave estiver correta, acione o suporte.");
    TMensagemControl::ShowInformacao(TituloChave, texto);
}

// Replaces the whole list: closes the cause filter, stops the current reading, opens the new
// query, fills the grid and arms the timer for the remaining rows. On failure it leaves the grid
// empty and rethrows, so that the caller's error handling tells the operator. Records obtained
// through Linha() before the call are no longer valid after it.
void TFrmNFCeManutencao::AbrirCuponsFiltrados(const QString& chave) {
    pnlCausas->hide();
    FCausasFiscais.clear();
    FCacheXMLCupom.Invalidar();
    // Timers keep running during the wait below, so a turn left armed could work on the list that
    // is being replaced.
    TimerLeitura->stop();
    // The list before stops reading.
    FLista = {};
    Mensagens::TIdEspera espera = TMensagemControl::IniciarEspera(QStringLiteral("Aguarde, procurando registros..."));
    // Ends the wait notice on every way out, a thrown exception included. The call goes through
    // ExecutarAoSair because an exception must not leave a destructor.
    struct TConcluir {
        Mensagens::TIdEspera Id;
        ~TConcluir() {
            Infraestrutura::ExecutarAoSair("espera da lista de NFC-e",
                                           [this] { TMensagemControl::ConcluirEspera(Id); });
        }
    } concluir{espera};
    // List and first rows are built in locals and moved to the members only when both are ready,
    // so that paints and timers running during the wait do not meet a half-opened list.
    TListaManutencaoNFCe lista;
    QList<TRegistro> cupons;
    try {
        lista =
            FContexto.AbrirCupons(CbxTipoFiltro->currentIndex(), chave, edtDataInicial->date(), edtDataFinal->date());
        // A list read by its own thread counts and finds its first rows while the window paints.
        AguardarLista([&] { return lista.Aberta(); });
        cupons = lista.Proximas(LinhasIniciais);
    } catch (...) {
        // The list stays closed with the count unchanged.
        FLista = {};
        FCupons.clear();
        PreencherGrade();
        throw;
    }
    FLista = std::move(lista);
    FCupons = std::move(cupons);
    // Kept so that AtualizarMantendoPosicao repeats the same search even if the key field has been
    // edited since. The kind of filter and the dates, in contrast, are read from their widgets at
    // each opening.
    FChaveConsultada = chave;
    PreencherGrade();
    // While rows are still to be read this is the total the list announced, not the records in
    // memory: it may say 3000 when only 80 have been read.
    lblQuantidade->setText(QStringLiteral("Quantidade de notas: %1").arg(GridNFCe->rowCount()));
    AtualizarLinha();
    if (FLista.Pendente()) TimerLeitura->start(0);
}

// Adds the result of one read to FCupons and returns false if that read failed, in which case the
// list is already closed and the callers just stop. When the last rows are in and their number
// differs from the grid's, it also schedules the correction of the count.
bool TFrmNFCeManutencao::Receber(const std::function<QList<TRegistro>()>& ler) {
    try {
        FCupons += ler();
    } catch (const std::exception& e) {
        // The list closes as a failed opening leaves it; the grid and the
        // message wait for the event loop, since this may run in a paint.
        FLista = {};
        FCupons.clear();
        TimerLeitura->stop();
        // The text is taken now because the exception no longer exists when the event loop runs
        // this. Giving the window as context drops the call if the window is destroyed first.
        QTimer::singleShot(0, this, [this, mensagem = MensagemExcecao(e)] {
            PreencherGrade();
            lblQuantidade->setText(QStringLiteral("Quantidade de notas: %1").arg(GridNFCe->rowCount()));
            AtualizarLinha();
            TMensagemControl::ShowErro(mensagem);
        });
        return false;
    }
    if (!FLista.Pendente() && FCupons.size() != GridNFCe->rowCount())
        // A deadline passed between the count and the rows: the rows decide.
        QTimer::singleShot(0, this, [this] {
            // The conditions are tested again, since the list may have been reopened or the grid
            // already corrected between the scheduling and this moment.
            if (FLista.Pendente() || FCupons.size() == GridNFCe->rowCount()) return;
            GridNFCe->setRowCount(int(FCupons.size()));
            // Marks follow the new row count. If 500 rows were announced and 498 came, the last
            // two marks go with their rows, so the total is counted again instead of adjusted.
            FMarcas.resize(FCupons.size(), 0);
            FMarcadas = int(std::count(FMarcas.begin(), FMarcas.end(), 1));
            lblQuantidade->setText(QStringLiteral("Quantidade de notas: %1").arg(FCupons.size()));
        });
    return true;
}

// Makes sure that at least this many records are in FCupons and tells whether they are. Rows
// already prepared are taken at once; a paint takes what there is and leaves; other callers wait.
// Asking for the largest int reads the list to its end; the answer is then false, since so many
// rows do not exist, and those callers ignore it.
bool TFrmNFCeManutencao::LerCupons(int quantidade) {
    const auto faltam = [&] { return quantidade - int(FCupons.size()); };
    while (faltam() > 0 && FLista.Pendente()) {
        if (!FLista.Prontas(faltam())) {
            // A paint shows what is read; anything else waits for its rows, painting.
            if (FPintando) return Receber([&] { return FLista.ProximasProntas(faltam()); }) && faltam() <= 0;
            // The reading timer keeps working during the wait and may itself bring the rows or
            // reach the end of the list, so each of these endings stops the wait and the loop
            // looks again.
            AguardarLista([&] { return faltam() <= 0 || !FLista.Pendente() || FLista.Prontas(faltam()); });
            continue;
        }
        // Takes at least a full batch, so that stepping down row by row does not cost one read per
        // row: with 71 rows missing it asks for 200.
        if (!Receber([&] { return FLista.ProximasProntas(std::max(LoteLeitura, faltam())); })) return false;
    }
    return faltam() <= 0;
}

// One turn of reading what the first batch left. It takes batches until 15 ms have passed, the
// list ends or no row is ready, and then arms the timer again: at once if rows came, after 5 ms if
// the list's thread had none. After a failed read it returns without arming, as Receber has
// already closed the list.
void TFrmNFCeManutencao::LerRestantes() {
    // Short turns: the operator's keys and the painting come between them.
    QElapsedTimer turno;
    turno.start();
    bool chegaram = false;
    while (FLista.Pendente() && turno.elapsed() < TurnoLeituraMs) {
        const qsizetype antes = FCupons.size();
        if (!Receber([this] { return FLista.ProximasProntas(LoteLeitura); })) return;
        if (FCupons.size() == antes) break; // the list's thread is behind
        chegaram = true;
    }
    // Rows shown before they were read get their cells.
    if (chegaram) GridNFCe->viewport()->update();
    if (FLista.Pendente()) TimerLeitura->start(chegaram ? 0 : EsperaLeituraMs);
}

void TFrmNFCeManutencao::AguardarLista(const std::function<bool()>& pronta) {
    // Keys and clicks wait for the rows; the window paints and its timers run.
    const bool aguardando = std::exchange(FAguardandoLista, true);
    Apresentacao::AguardarSemEntrada(pronta, EsperaLeituraMs);
    // Puts back the earlier value rather than false, so that a wait started inside another one
    // does not clear the flag too soon.
    FAguardandoLista = aguardando;
}

// Walks the list in order and reads on only when the records in memory run out, so a coupon near
// the top is found without loading the rest. Returns -1 when the list ends without a match.
int TFrmNFCeManutencao::ProcurarCupom(const std::function<bool(const TRegistro&)>& aceita) {
    for (int i = 0;; ++i) {
        if (i >= FCupons.size() && !LerCupons(i + 1)) return -1;
        if (aceita(FCupons[i])) return i;
    }
}

// Rebuilds the grid from the open list. While rows are still to come the grid takes the announced
// total, so that the scroll bar covers them: 3000 announced and 80 read give 3000 rows, of which
// only the first 80 have cells. The larger of the two numbers is used so that no record in memory
// is left without a row.
void TFrmNFCeManutencao::PreencherGrade() {
    FPreenchendo = true;
    // The old cells must go first: PreencherLinhas skips a row that already has its mark cell, so
    // leftovers would keep showing the previous list.
    GridNFCe->clearContents();
    GridNFCe->setRowCount(FLista.Pendente() ? std::max<int>(FLista.Quantidade(), int(FCupons.size()))
                                            : int(FCupons.size()));
    // One mark per grid row, including rows whose record has not been read, so that a mark can be
    // kept before the row has cells.
    FMarcas.assign(GridNFCe->rowCount(), 0);
    FMarcadas = 0;
    // A period holds thousands of coupons: the first screenful is made now,
    // the rest as the grid comes to show them.
    PreencherLinhas(0, std::min<int>(int(FCupons.size()), LinhasIniciais));
    GridNFCe->resizeColumnToContents(ccMarca);
    // Done while FPreenchendo is still set, so the change of row starts no refresh of its own; the
    // callers that go on with the list run AtualizarLinha afterwards.
    if (!FCupons.isEmpty()) GridNFCe->setCurrentCell(0, ccSituacao);
    FPreenchendo = false;
    lblVazio->setVisible(GridNFCe->rowCount() == 0);
    GridNFCe->setVisible(GridNFCe->rowCount() > 0);
}

// Makes the cells of the rows from inicio up to, but not including, fim, reading records if
// needed. Rows that already have their cells are skipped, which keeps repeated paints cheap.
// FPreenchendo is saved and restored because PreencherGrade calls this with the flag already set.
void TFrmNFCeManutencao::PreencherLinhas(int inicio, int fim) {
    const bool preenchendo = FPreenchendo;
    FPreenchendo = true;
    const QColor texto(0x14, 0x2D, 0x45);
    LerCupons(fim);
    // Inside a paint fewer records may have arrived than were asked for. The range is cut to what
    // both memory and grid hold, and the rows left out get their cells in a later paint.
    fim = std::min<int>(fim, std::min<int>(int(FCupons.size()), GridNFCe->rowCount()));
    for (int i = std::max(0, inicio); i < fim; ++i) {
        if (GridNFCe->item(i, ccMarca)) continue;
        const TRegistro& r = FCupons[i];
        const bool cancelado = r.Texto("SITUACAO") == QLatin1String("C");
        const bool pendente = r.Inteiro("PENDENCIA_FISCAL") == 1;
        QColor fundo = i % 2 ? QColor(0xED, 0xF4, 0xF9) : QColor(Qt::white);
        QColor cor = texto;
        // Cancelled comes before pending: a coupon with both conditions takes the cancelled
        // background and keeps the normal text colour.
        if (cancelado) {
            fundo = QColor(0xFF, 0x80, 0x80);
        } else if (pendente) {
            fundo = QColor(0xFF, 0xF0, 0xF0);
            cor = QColor(0xBF, 0x00, 0x00);
        }
        // Listed in the order of TColuna, as the index below is the column number. A null number
        // or series stays blank instead of showing zeros, while series 1 shows as "001".
        const QString valores[ccColunas] = {
            QString(),
            r.Texto("SITUACAO"),
            TextoNaUF(r, QStringLiteral("DT_EMISSAO")),
            r.Nulo("DFE_NUMERO") ? QString() : FormatarNumero(r.Inteiro("DFE_NUMERO")),
            r.Nulo("DFE_SERIE") ? QString() : QStringLiteral("%1").arg(r.Inteiro("DFE_SERIE"), 3, 10, QLatin1Char('0')),
            Vendas::FormatarNumero(r.Moeda("VL_TOTAL"), 2, 2, true, QLocale()),
            r.Texto("NOME"),
            FormatarDocumento(r.Texto("CPF_CNPJ"))};
        // The mark's cell last: it tells the row is made.
        for (int c = ccColunas - 1; c >= 0; --c) {
            auto* item = new QTableWidgetItem(valores[c]);
            item->setBackground(fundo);
            item->setForeground(cor);
            if (cancelado) item->setFont(FonteCancelada());
            if (c == ccMarca) {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
                // Takes up a mark that MarcarTodas set while the row had no cells yet.
                item->setCheckState(i < int(FMarcas.size()) && FMarcas[i] ? Qt::Checked : Qt::Unchecked);
            }
            if (c == ccTotal) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            GridNFCe->setItem(i, c, item);
        }
    }
    FPreenchendo = preenchendo;
}

// Finds the rows inside the viewport and makes their cells. Below the last row rowAt answers -1,
// which happens when the rows do not fill the window; the range then ends at the last row.
void TFrmNFCeManutencao::PreencherVisiveis() {
    const int n = GridNFCe->rowCount();
    if (n == 0) return;
    const int primeira = GridNFCe->rowAt(0);
    const int ultima = GridNFCe->rowAt(GridNFCe->viewport()->height() - 1);
    if (primeira < 0) return;
    PreencherLinhas(primeira, (ultima < 0 ? n - 1 : ultima) + 1);
}

// Acts before the viewport handles the paint, so the cells exist when the same event draws them;
// the event then goes on as usual. FPintando tells LerCupons to take only rows that are ready,
// because a wait here would run an event loop in the middle of a paint.
bool TFrmNFCeManutencao::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == GridNFCe->viewport() && evento->type() == QEvent::Paint) {
        const bool pintando = std::exchange(FPintando, true);
        PreencherVisiveis();
        FPintando = pintando;
    }
    return TFrmBasicoBranco::eventFilter(objeto, evento);
}

// The current record, or null when no row is current, when its record has not been read, or when
// the cause filter hides the row. The pointer leads into FCupons, so it must not be used after
// more rows are read or the list is reopened.
const TRegistro* TFrmNFCeManutencao::Linha() const {
    const int i = GridNFCe->currentRow();
    if (i < 0 || i >= FCupons.size() || GridNFCe->isRowHidden(i)) return nullptr;
    return &FCupons[i];
}

// Together with Emissao() this is the identity by which a coupon is found again after the list
// reopens. Without a current record it gives 0, and Emissao() an invalid date.
int TFrmNFCeManutencao::Terminal() const {
    const TRegistro* r = Linha();
    return r ? r->Inteiro("ECF") : 0;
}

QDateTime TFrmNFCeManutencao::Emissao() const {
    const TRegistro* r = Linha();
    return r ? r->DataHora("DT_EMISSAO") : QDateTime();
}

// Indices of the marked rows on screen, in ascending order. A row hidden by the cause filter keeps
// its mark but is left out here, so a batch covers only what the operator can see. The indices
// lose their meaning once the list reopens.
QList<int> TFrmNFCeManutencao::LinhasMarcadas() const {
    QList<int> marcadas;
    if (FMarcadas == 0) return marcadas;
    for (int i = 0; i < int(FMarcas.size()); ++i)
        if (FMarcas[i] && !GridNFCe->isRowHidden(i)) marcadas << i;
    return marcadas;
}

// Answers without building a list, since AtualizarMenu asks at each change of row: fewer than two
// marks end it at once, and otherwise the scan stops at the second visible one.
bool TFrmNFCeManutencao::MaisDeUmaMarcada() const {
    if (FMarcadas < 2) return false;
    int visiveis = 0;
    for (int i = 0; i < int(FMarcas.size()); ++i)
        if (FMarcas[i] && !GridNFCe->isRowHidden(i) && ++visiveis > 1) return true;
    return false;
}

// Keeps FMarcadas equal to the number of set marks: a call that changes nothing is not counted, so
// repeating it does no harm. Rows outside the grid are ignored.
void TFrmNFCeManutencao::Marcar(int linha, bool marcada) {
    if (linha < 0 || linha >= int(FMarcas.size()) || bool(FMarcas[linha]) == marcada) return;
    FMarcas[linha] = marcada;
    FMarcadas += marcada ? 1 : -1;
}

// Marks the rows on screen, or clears them if all are marked already: with 4 of 10 marked, the
// first click marks the 10 and the next one clears them. Hidden rows keep the marks they had.
void TFrmNFCeManutencao::MarcarTodas() {
    const int n = GridNFCe->rowCount();
    if (n == 0) return;
    // The marked rows index the list: every row is read first.
    LerCupons(n);
    int visiveis = 0, marcadas = 0;
    for (int i = 0; i < n; ++i)
        if (!GridNFCe->isRowHidden(i)) {
            ++visiveis;
            if (FMarcas[i]) ++marcadas;
        }
    // The header toggles the rows shown; a row's cell that is not made yet
    // takes its mark when the grid makes it.
    const bool marcar = marcadas != visiveis;
    const bool preenchendo = FPreenchendo;
    // Setting a check state fires itemChanged; with the flag up the handler ignores it, since
    // Marcar has already recorded the change.
    FPreenchendo = true;
    for (int i = 0; i < n; ++i) {
        if (GridNFCe->isRowHidden(i)) continue;
        Marcar(i, marcar);
        if (QTableWidgetItem* item = GridNFCe->item(i, ccMarca))
            item->setCheckState(marcar ? Qt::Checked : Qt::Unchecked);
    }
    FPreenchendo = preenchendo;
    AtualizarMenu();
}

// Makes the coupon with this identity the current row, reading further into the list if necessary;
// the change of row then refreshes labels and menu. When the list does not hold it, the current
// row stays where it is and the answer is false.
bool TFrmNFCeManutencao::Localizar(int terminal, const QDateTime& emissao) {
    const int i = ProcurarCupom([&](const TRegistro& r) {
        return r.Inteiro("ECF") == terminal && r.DataHora("DT_EMISSAO") == emissao;
    });
    if (i >= 0) GridNFCe->setCurrentCell(i, ccSituacao);
    return i >= 0;
}

// Repeats the last search and returns to the same coupon. Terminal and emission are copied first
// because reopening replaces the records. If the coupon no longer fits the filter, the first row
// remains current.
void TFrmNFCeManutencao::AtualizarMantendoPosicao() {
    const TRegistro* r = Linha();
    const int terminal = r ? r->Inteiro("ECF") : 0;
    const QDateTime emissao = r ? r->DataHora("DT_EMISSAO") : QDateTime();
    AbrirCuponsFiltrados(FChaveConsultada);
    if (r) (void)Localizar(terminal, emissao);
}

// Shows a stored moment in the time of the coupon's own state, taken from the first two digits of
// its key. Without a 44-digit key, or with a code that gives no state, the establishment's state
// is used.
QString TFrmNFCeManutencao::TextoNaUF(const TRegistro& r, const QString& coluna) {
    const QString chave = r.Texto("DFE_CHAVE").trimmed();
    QString uf = chave.size() == 44 ? NFe::CUFtoUF(chave.left(2).toInt()) : QString();
    if (uf.isEmpty()) {
        // Asked once and then kept, even when the answer is empty, because this method runs for
        // each row the grid makes.
        if (!FUFEstabelecimento)
            FUFEstabelecimento = FContexto.UFEstabelecimento ? FContexto.UFEstabelecimento() : QString();
        uf = *FUFEstabelecimento;
    }
    return TextoDataHora(NFe::MomentoNaUF(uf, r.DataHora(coluna)));
}

// Brings everything that depends on the current row up to date; without a row the labels go blank.
// The sale lookup must come before AtualizarMenu, which reads FDocumentoComercial.
void TFrmNFCeManutencao::AtualizarLinha() {
    const TRegistro* r = Linha();
    lblStatus->setText(r ? r->Texto("DFE_STATUS") : QString());
    lblMensagem->setText(r ? r->Texto("DFE_STATUS_MSG") : QString());
    lblProtocolo->setText(r ? r->Texto("DFE_PROTOCOLO") : QString());
    lblDataProtocolo->setText(r && !r->Nulo("DFE_DTHRPROTOCOLO") ? TextoNaUF(*r, QStringLiteral("DFE_DTHRPROTOCOLO"))
                                                                 : QString());
    AtualizarProximaAcao();
    // Starts as false so that a failed lookup does not keep the answer of the previous row. The
    // failure is shown here rather than thrown, so deadline and menu are still refreshed.
    FDocumentoComercial = false;
    if (r && FContexto.BuscarVendaComercial) {
        try {
            FDocumentoComercial = !FContexto.BuscarVendaComercial(Terminal(), Emissao()).isEmpty();
        } catch (const std::exception& e) {
            TMensagemControl::ShowErro(MensagemExcecao(e));
        }
    }
    AtualizarPrazoLegal();
    AtualizarMenu();
}

// The first condition that holds decides the text: a pending print comes before the protocol, the
// protocol before a needed action, and that before the plain notice to wait. A coupon with a
// protocol and no fiscal pendency thus shows its protocol even if it is also flagged for action.
// With no text the label is hidden.
void TFrmNFCeManutencao::AtualizarProximaAcao() {
    QString texto;
    if (const TRegistro* r = Linha()) {
        const QString protocolo = r->Texto("DFE_PROTOCOLO").trimmed();
        if (r->Inteiro("DANFE_PENDENTE") == 1)
            texto = QStringLiteral("Autorizada. DANFE pendente. Confira o detalhe da impressão.");
        else if (!protocolo.isEmpty() && r->Inteiro("PENDENCIA_FISCAL") == 0)
            texto = QStringLiteral("Protocolo ") + protocolo;
        else if (r->Inteiro("PRECISA_ACAO") == 1)
            texto = OrientacaoPorCausa(CausaPendenciaNFCe(r->Inteiro("CAUSA_CSTAT"), r->Texto("DFE_STATUS_MSG")));
        else if (r->Inteiro("PENDENCIA_FISCAL") == 1)
            texto =
                QStringLiteral("A fila fiscal está acompanhando esta nota. Aguarde e confira a situação pela grade.");
    }
    lblProximaAcao->setText(texto);
    lblProximaAcao->setVisible(!texto.isEmpty());
}

// Shows the offline deadline only for coupons to which it applies by state, offline mark and
// protocol. The calendar is cached for the terminal, so walking over rows does not query it each
// time, and its error, if any, is handed over along with the calculation.
void TFrmNFCeManutencao::AtualizarPrazoLegal() {
    const TRegistro* r = Linha();
    const bool visivel = r && PrazoOfflineAplicavel(r->Texto("SITUACAO"), r->Texto("DFE_NFCE_OFFLINE"),
                                                    r->Texto("DFE_PROTOCOLO").trimmed());
    pnlPrazoLegal->setVisible(visivel);
    if (!visivel) return;
    const int terminal = Terminal();
    FCalendarioPrazo.Atualizar(terminal, FContexto.ConsultarCalendario);
    const TPrazoOffline prazo = ApurarPrazoOffline(FCalendarioPrazo.Erro(), [&] {
        const QString xml = XMLLinha();
        const QDateTime local = Kestro::Relogio::Agora();
        // Relabels the local clock reading as UTC and takes the offset away: 10:00 at three hours
        // behind UTC has an offset of -10800 seconds, so subtracting it gives 13:00 UTC.
        const QDateTime agoraUTC =
            QDateTime(local.date(), local.time(), QTimeZone::utc()).addSecs(-local.offsetFromUtc());
        return FContexto.CalcularPrazo(FCalendarioPrazo.Calendario(), xml, agoraUTC);
    });
    lblPrazoLegal->setText(prazo.Mensagem);
    lblPrazoLegal->setToolTip(QStringLiteral("Terminal %1. Fonte: ").arg(terminal) +
                              FCalendarioPrazo.Calendario().Fonte);
    lblPrazoLegal->setStyleSheet(prazo.Vencido ? QStringLiteral("color: red;") : QStringLiteral("color: #142D45;"));
}

// The calendar is dropped first, so each minute's update queries it afresh, while changes of row
// in between use the cached one. A hidden window skips the work.
void TFrmNFCeManutencao::TimerPrazoLegalTimer() {
    if (!isVisible()) return;
    FCalendarioPrazo.Invalidar();
    AtualizarPrazoLegal();
}

// Passes the facts of the current row to DefinirAcoesManutencao and copies the answer to the menu
// entries. Without a row the model is 0 and the state empty, so the same call also covers the
// empty selection.
void TFrmNFCeManutencao::AtualizarMenu() {
    const TRegistro* r = Linha();
    const int modelo = r ? r->Inteiro("DFE_MODELO") : 0;
    const TAcoesManutencaoNFCe a =
        DefinirAcoesManutencao(r != nullptr, r && !r->Texto("DFE_PROTOCOLO").trimmed().isEmpty(),
                               r && r->Inteiro("POSSUI_XML") == 1, modelo == 99, r ? r->Texto("SITUACAO") : QString(),
                               FDocumentoComercial, r && r->Texto("DFE_NFCE_OFFLINE") == QLatin1String("S"));
    BtnImprimir->setEnabled(a.Imprimir);
    // Model 99 is printed through the non-fiscal path in Imprimir, so it may be printable and
    // still have no PDF entry.
    BtnGerarPDF->setEnabled(a.Imprimir && modelo != 99);
    BtnVisualizarNaSEFAZ->setEnabled(a.AbrirXML);
    BtnSalvarXML->setEnabled(a.AbrirXML);
    BtnExibirItens->setEnabled(a.ExibirItens);
    BtnConsultarNFCe->setEnabled(a.Consultar);
    BtnValidarRegradeNegcios->setEnabled(a.AtualizarXML);
    BtnCancelarNFCe->setEnabled(a.Cancelar);
    BtnCancelarNFCe->setText(a.TituloCancelamento);
    // Several visible marks are enough, whatever the current row holds, though a current row must
    // exist. With fewer marks the current coupon itself must be model 65 in state F. While one is
    // being resolved the entry stays off.
    ResolverPendencia->setEnabled(!FResolvendoPendencia && r &&
                                  (MaisDeUmaMarcada() || (modelo == 65 && r->Texto("SITUACAO") == QLatin1String("F"))));
}

// ---- shared guards and readers ----

QString TFrmNFCeManutencao::XMLLinha() {
    // Reads the current coupon's XML through the cache, whose entry is tied to terminal and
    // emission. Gives an empty text without a row or without a reader in the context.
    if (!Linha() || !FContexto.LerXMLCupom) return {};
    return FCacheXMLCupom.Ler(Terminal(), Emissao(), FContexto.LerXMLCupom);
}

// Hands out a reader instead of the text, so the XML is fetched only if the receiver asks, and for
// the row that is current at that moment.
TLerXML TFrmNFCeManutencao::LeitorXML() {
    return [this] { return XMLLinha(); };
}

// The day from which the treatment period is counted; the program's clock serves when the context
// supplies no date of its own.
QDate TFrmNFCeManutencao::Referencia() const {
    return FContexto.ReferenciaTratamento ? FContexto.ReferenciaTratamento() : Kestro::Relogio::Hoje();
}

// Identifier of the commercial sale behind the current row, or empty. CancelarNFCe, ConsultarNFCe
// and the batch query branch on that emptiness to treat the coupon as a legacy one.
QString TFrmNFCeManutencao::VendaDaLinha() const {
    if (!Linha() || !FContexto.BuscarVendaComercial) return {};
    return FContexto.BuscarVendaComercial(Terminal(), Emissao());
}

// Copies the row into a value that remains usable after the list reopens. A null number or series
// is flagged separately, so that it is not mistaken for a number that was stored. The XML comes
// through the same cache as the current row's.
TCupomLegadoConsulta TFrmNFCeManutencao::CupomDaLinha(const TRegistro& r) {
    TCupomLegadoConsulta c;
    c.Terminal = r.Inteiro("ECF");
    c.Emissao = r.DataHora("DT_EMISSAO");
    c.Chave = r.Texto("DFE_CHAVE").trimmed();
    c.Protocolo = r.Texto("DFE_PROTOCOLO").trimmed();
    c.Numero = r.Inteiro("DFE_NUMERO");
    c.Serie = r.Inteiro("DFE_SERIE");
    c.Status = r.Inteiro("DFE_STATUS");
    c.MensagemStatus = r.Texto("DFE_STATUS_MSG");
    c.Offline = r.Texto("DFE_NFCE_OFFLINE") == QLatin1String("S");
    c.NumeroAusente = r.Nulo("DFE_NUMERO");
    c.SerieAusente = r.Nulo("DFE_SERIE");
    c.Total = r.Moeda("VL_TOTAL");
    c.XML = FContexto.LerXMLCupom ? FCacheXMLCupom.Ler(c.Terminal, c.Emissao, FContexto.LerXMLCupom) : QString();
    return c;
}

// Stops operations that do not fit a legacy document, using the FDocumentoComercial that
// AtualizarLinha left for this row. With the argument true the historical cancellation is not
// looked up and counts as absent, which lets CancelarNFCe return to a coupon that already has one.
void TFrmNFCeManutencao::ExigirDocumentoLegado(bool permitirCancelamentoHistorico) {
    ValidarOperacaoLegadaPermitida(FDocumentoComercial, Linha() != nullptr, [&] {
        return !permitirCancelamentoHistorico && FContexto.ConsultarCancelamentoHistorico &&
               FContexto.ConsultarCancelamentoHistorico(Terminal(), Emissao(), true);
    });
}

// Also throws when there is no current row, so ResolverConflito can use the row after this call
// without testing it again.
void TFrmNFCeManutencao::ExigirPeriodoDeTratamento() {
    if (!Linha() || !DataNoPeriodoDeConsulta(Referencia(), Emissao().date()))
        throw EDocumentoFiscal(
            QStringLiteral("O tratamento de pendencias abrange somente emissoes dos ultimos dois meses."));
}

QString TFrmNFCeManutencao::EscolherPasta() {
    // Made on first use: its model watches the folder from the moment it exists.
    if (!dlgPasta) {
        dlgPasta = new QFileDialog(this, QStringLiteral("Selecione o diretório"));
        dlgPasta->setObjectName(QStringLiteral("dlgPasta"));
        dlgPasta->setFileMode(QFileDialog::Directory);
        dlgPasta->setOption(QFileDialog::ShowDirsOnly);
        dlgPasta->setOption(QFileDialog::DontUseNativeDialog);
    }
    // An empty answer means that the operator gave up, and the callers return without writing
    // anything.
    if (dlgPasta->exec() != QDialog::Accepted || dlgPasta->selectedFiles().isEmpty()) return {};
    return dlgPasta->selectedFiles().constFirst();
}

// ---- the context menu ----

void TFrmNFCeManutencao::Imprimir() {
    const TRegistro* r = Linha();
    if (!r) return;
    // Model 99 prints by its sale when there is one. The stored XML is passed only as the
    // fallback, when no sale is found and the coupon has an XML.
    if (r->Inteiro("DFE_MODELO") == 99) {
        const QString venda = VendaDaLinha();
        FContexto.ImprimirNaoFiscal(venda, venda.isEmpty() && r->Inteiro("POSSUI_XML") == 1 ? XMLLinha() : QString());
        return;
    }
    bool corrigido = false;
    // EscolherImpressao receives the two lookups and the three ways to print: the commercial sale,
    // the legacy DANFE and the offline correction. The callbacks only record that a correction was
    // printed; the list is reopened after they are done, because that would replace the record
    // they use.
    EscolherImpressao([this] { return VendaDaLinha(); },
                      [this, r] {
                          if (!FContexto.BuscarCorrecaoOfflineLegada) return QString();
                          return FContexto.BuscarCorrecaoOfflineLegada(Terminal(), r->Texto("DFE_CHAVE").trimmed(),
                                                                       XMLLinha(), Emissao());
                      },
                      [this](const QString& venda) { FContexto.Comercial.Imprimir(venda, true); },
                      [this] { FContexto.Legada.ImprimirDANFE(LeitorXML()); },
                      [this, &corrigido](const QString& correcao) {
                          FContexto.Legada.ImprimirCorrecao(correcao, true);
                          corrigido = true;
                      });
    if (corrigido) AtualizarMantendoPosicao();
}

void TFrmNFCeManutencao::VisualizarNaSEFAZ() {
    const TRegistro* r = Linha();
    if (!r) return;
    const QString endereco = FContexto.Legada.LerQRCode(LeitorXML()).trimmed();
    const QUrl url(endereco, QUrl::StrictMode);
    // Only the authority's own consultation address goes to the desktop: the
    // stored XML is outside input.
    const QString esperado =
        FContexto.Legada.EnderecoQRCode ? FContexto.Legada.EnderecoQRCode(r->Texto("DFE_CHAVE").trimmed()) : QString();
    const QUrl oficial(esperado);
    // Both addresses must use https, the official host must be known and equal to the scanned one
    // in full, ignoring case, and no user name may precede the host. Without the EnderecoQRCode
    // callback the expected address is empty, so nothing is opened and the operator sees the
    // address in a warning.
    if (url.isValid() && url.scheme() == QLatin1String("https") && oficial.scheme() == QLatin1String("https") &&
        !oficial.host().isEmpty() && url.host().compare(oficial.host(), Qt::CaseInsensitive) == 0 &&
        url.userInfo().isEmpty()) {
        QDesktopServices::openUrl(url);
        return;
    }
    TMensagemControl::ShowAviso(QStringLiteral("Visualizar na SEFAZ"),
                                QStringLiteral("Endereco de consulta fora do portal da SEFAZ deste terminal; nao foi "
                                               "aberto:\r\n") +
                                    endereco);
}

// A coupon with a commercial sale goes to the commercial cancellation. A legacy one goes to the
// historical cancellation, unless it is already cancelled and no historical request exists for it;
// then there is nothing to open and only a message is shown.
void TFrmNFCeManutencao::CancelarNFCe() {
    const TRegistro* r = Linha();
    if (!r) return;
    const QString venda = VendaDaLinha();
    if (!venda.isEmpty()) {
        FContexto.AbrirCancelamentoComercial(venda);
        AtualizarMantendoPosicao();
        return;
    }
    ExigirDocumentoLegado(true);
    // The history is consulted only for a coupon already in state C; for the others the first test
    // settles it.
    if (r->Texto("SITUACAO") != QLatin1String("C") ||
        FContexto.ConsultarCancelamentoHistorico(Terminal(), Emissao(), false)) {
        FContexto.AbrirCancelamentoHistorico(Terminal(), Emissao());
        AtualizarMantendoPosicao();
        return;
    }
    TMensagemControl::ShowInformacao(
        QStringLiteral("Cancelamento"),
        QStringLiteral("Este documento foi cancelado no fluxo anterior e nao possui pedido "
                       "historico persistido."));
}

void TFrmNFCeManutencao::GerarPDF() {
    ExigirDocumentoLegado(false);
    const TRegistro* r = Linha();
    if (!r) return;
    // An unauthorized coupon with an offline correction has to wait, as its corrected DANFE
    // depends on the authorization. Tested before the folder is asked for, so the operator does
    // not choose one in vain.
    if (r->Texto("DFE_PROTOCOLO").trimmed().isEmpty() && FContexto.BuscarCorrecaoOfflineLegada &&
        !FContexto.BuscarCorrecaoOfflineLegada(Terminal(), r->Texto("DFE_CHAVE").trimmed(), XMLLinha(), Emissao())
             .isEmpty())
        throw EDocumentoFiscal(QStringLiteral("Aguarde a autorizacao antes de gerar o DANFE corrigido"));
    const QString pasta = EscolherPasta();
    if (pasta.isEmpty()) return;
    FContexto.Legada.ExportarDANFEPDF(pasta, LeitorXML());
    TMensagemControl::ShowInformacao(QStringLiteral("Salvar PDF"), QStringLiteral("Arquivo PDF salvo em: ") + pasta);
}

void TFrmNFCeManutencao::SalvarXML() {
    const TRegistro* r = Linha();
    if (!r) return;
    // The stored key names the file only when it is a key: nothing written outside the folder.
    const QString chave = r->Texto("DFE_CHAVE").trimmed();
    if (chave.size() != 44 || !SoDigitos(chave))
        throw EInvalidOpException(QStringLiteral("Chave da NFC-e invalida para nome de arquivo"));
    const QString pasta = EscolherPasta();
    if (pasta.isEmpty()) return;
    const QString xml = XMLLinha();
    const QString arquivo = QDir(pasta).filePath(chave + QStringLiteral(".xml"));
    if (!QDir().mkpath(pasta)) throw EInvalidOpException(QStringLiteral("Nao foi possivel criar a pasta ") + pasta);
    // An empty XML never replaces a file that is already in the folder.
    if (!xml.isEmpty() || !QFile::exists(arquivo)) {
        // QSaveFile writes to a temporary file and puts it in place on commit, so a write that
        // fails halfway leaves an earlier file untouched.
        QSaveFile saida(arquivo);
        if (!saida.open(QIODevice::WriteOnly) || saida.write(xml.toUtf8()) < 0 || !saida.commit())
            throw EInvalidOpException(QStringLiteral("Nao foi possivel gravar ") + arquivo);
    }
    TMensagemControl::ShowInformacao(QStringLiteral("Salvar XML"), QStringLiteral("Arquivo XML salvo em: ") + pasta);
}

void TFrmNFCeManutencao::ExibirItens() {
    if (!Linha() || !FContexto.AbrirItens) return;
    // Copied now so that the loader keeps asking for this coupon, whatever the current row is when
    // it runs.
    const int terminal = Terminal();
    const QDateTime emissao = Emissao();
    TFrmNFCeItens::ShowItens(this, [this, terminal, emissao] { return FContexto.AbrirItens(terminal, emissao); });
}

void TFrmNFCeManutencao::ValidarRegras() {
    ExigirDocumentoLegado(false);
    const TRegistro* r = Linha();
    if (!r) return;
    // Only the exact value "N" refuses the validation; "S" or a blank field goes on. An empty
    // answer from the validator is reported as no errors or warnings.
    if (r->Texto("DFE_NFCE_OFFLINE") == QLatin1String("N"))
        throw EInvalidOpException(QStringLiteral("NFC-e selecionada já foi enviada, processo interronpido!"));
    const QString t = FContexto.ValidarRegrasXML(LeitorXML()).trimmed();
    TMensagemControl::ShowAviso(QStringLiteral("Validacao NFC-e"),
                                t.isEmpty() ? QStringLiteral("Resuldado validação:\r\n\r\nValidado sem Erros/Avisos!")
                                            : QStringLiteral("Resultado Validação:\r\n\r\n") + t);
}

// Returns false only when the row has no commercial sale, which lets ConsultarNFCe go on to the
// legacy query. Otherwise it processes the sale, prepares the text, refreshes the list and only
// then shows the message, so the grid behind it already shows the new state.
bool TFrmNFCeManutencao::ProcessarDocumentoComercial() {
    const QString venda = VendaDaLinha();
    if (venda.isEmpty()) return false;
    const TResultadoProcessamentoNFCe r = FContexto.Comercial.Processar(venda, true, false);
    const QString texto =
        TextoResultadoProcessamento(r, [this, &venda] { return FContexto.Comercial.DocumentoPrincipal(venda); });
    AtualizarMantendoPosicao();
    TMensagemControl::ShowInformacao(QStringLiteral("NFC-e"), texto);
    return true;
}

// The number of visible marks and three callables decide the path: one finds the single marked
// coupon again, one tries the commercial treatment, and one tells whether a row is current at all.
// The result picks the batch, the legacy query or a warning.
void TFrmNFCeManutencao::ConsultarNFCe() {
    const QList<int> marcadas = LinhasMarcadas();
    const TConsultaSelecionada resultado = ClassificarConsultaSelecionada(
        int(marcadas.size()),
        [&] {
            const TRegistro& r = FCupons[marcadas.constFirst()];
            return Localizar(r.Inteiro("ECF"), r.DataHora("DT_EMISSAO"));
        },
        [this] {
            if (!Linha() || VendaDaLinha().isEmpty()) return false;
            if (!DataNoPeriodoDeConsulta(Referencia(), Emissao().date())) {
                TMensagemControl::ShowAviso(TituloConsulta, QStringLiteral("A consulta fiscal da manutencao abrange "
                                                                           "emissoes dos ultimos dois meses."));
                // Counts as treated because the warning was the answer; returning false would let
                // a legacy query follow for a commercial sale.
                return true;
            }
            return ProcessarDocumentoComercial();
        },
        [this] { return Linha() != nullptr; });
    switch (resultado) {
    case csLote: TMensagemControl::ShowInformacao(TituloConsulta, ConsultarNFCeMarcadas(marcadas)); break;
    case csMarcadaAusente:
        TMensagemControl::ShowAviso(TituloConsulta, QStringLiteral("Cupom marcado nao encontrado no filtro atual."));
        break;
    case csNenhuma:
        TMensagemControl::ShowAviso(TituloConsulta, QStringLiteral("Selecione uma nota para consultar."));
        break;
    case csLegada: FContexto.ExecutarOperacaoLegada([this] { ConsultarLegadaSelecionada(); }); break;
    case csTratada: break;
    }
}

// Runs the query for each marked coupon in turn and joins the answers into one summary, with the
// fiscal status display hidden meanwhile. The list is reopened once, after the last coupon, and
// the caller shows the summary.
QString TFrmNFCeManutencao::ConsultarNFCeMarcadas(const QList<int>& marcadas) {
    // The identities first: each query may reopen the list.
    QList<std::pair<int, QDateTime>> notas;
    for (int i : marcadas)
        notas.append({FCupons[i].Inteiro("ECF"), FCupons[i].DataHora("DT_EMISSAO")});
    // Zero stands for no notice opened, so the closing step leaves it alone if the opening one did
    // not get that far.
    Mensagens::TIdEspera espera = 0;
    const QString resumo = ExecutarComStatusFiscalOculto(
        FContexto.ExibeStatusFiscal, FContexto.DefinirExibicaoStatusFiscal,
        [&] { espera = TMensagemControl::IniciarEspera(QStringLiteral("Consultando as NFC-e marcadas na SEFAZ...")); },
        [&] {
            return ResumirResultadosConsulta(
                int(notas.size()),
                [&](int indice, QString&, QString& mensagem) {
                    // Each coupon is first found again by its identity, since row numbers taken
                    // earlier may no longer fit. The period is checked before the sale is looked
                    // up; with a sale the commercial processing answers, without one the legacy
                    // query does.
                    mensagem = ProcessarNotaSelecionada(
                        [&] { return Localizar(notas[indice].first, notas[indice].second); },
                        [&] {
                            ExigirPeriodoDeTratamento();
                            return VendaDaLinha();
                        },
                        [&](const QString& venda) {
                            return TextoConsultaComercial(FContexto.Comercial.Processar(venda, true, false));
                        },
                        [&] {
                            QString texto;
                            FContexto.ExecutarOperacaoLegada([&] {
                                const TCupomLegadoConsulta cupom = CupomDaLinha(*Linha());
                                // In a batch no external file is asked for, unlike in the single
                                // query, so a coupon without XML is sent there by this message.
                                if (cupom.XML.trimmed().isEmpty())
                                    throw EInvalidOpException(
                                        QStringLiteral("XML original ausente. Consulte o cupom individualmente."));
                                const TRetornoFiscal t = FContexto.Resolucao.ConsultarCupomLegado(cupom, false, false);
                                texto = TextoRetornoLegado(
                                    t, t.Tipo != rfAutorizado && FContexto.StatusLegadoConfirmado(t.CStat), QString());
                            });
                            return texto;
                        });
                },
                QStringLiteral(" - "),
                [&](int indice) {
                    // Names the coupon in the summary by terminal and emission, which exist even
                    // when it has no number.
                    return QStringLiteral("Caixa %1, cupom de %2")
                        .arg(notas[indice].first)
                        .arg(TextoDataHora(notas[indice].second));
                });
        },
        [&] {
            if (espera) TMensagemControl::ConcluirEspera(espera);
        });
    AtualizarMantendoPosicao();
    return resumo;
}

void TFrmNFCeManutencao::ConsultarLegadaSelecionada() {
    // Clears the documents used by the query on every way out, including the early return and
    // exceptions. It holds only a reference, which is enough because the context belongs to the
    // window.
    struct TLimpar {
        const std::function<void()>& Limpar;
        ~TLimpar() { Infraestrutura::ExecutarAoSair("documentos da consulta de NFC-e", Limpar); }
    } limpar{FContexto.LimparNotasFiscais};
    const TRegistro* r = Linha();
    if (!r) return;
    TRetornoFiscal t;
    QString emissao;
    try {
        TCupomLegadoConsulta cupom = CupomDaLinha(*r);
        emissao = TextoDataHora(cupom.Emissao);
        FContexto.PrepararXMLConsultaLegada(
            cupom,
            [this]() -> QString {
                // A refusal gives an empty file name, the same answer as closing the file dialog
                // without a choice.
                if (TMensagemControl::ShowConfirmacao(
                        QStringLiteral("XML gravado não está correto, deseja carregar o XML de um arquivo externo?"),
                        0) != Mensagens::mrYes)
                    return {};
                return QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Arquivos XML (*.XML)"),
                                                    nullptr, QFileDialog::DontUseNativeDialog);
            },
            [this] {
                FCacheXMLCupom.Invalidar();
                AtualizarMantendoPosicao();
            });
        // The preparation may have put another XML in place, so the cache is dropped and the text
        // is read directly from its source before the query is sent.
        FCacheXMLCupom.Invalidar();
        cupom.XML = FContexto.LerXMLCupom(cupom.Terminal, cupom.Emissao);
        t = FContexto.Resolucao.ConsultarCupomLegado(cupom, false, false);
    } catch (const EAbort&) {
        // The quiet abort goes up to the callers, and Executar ends it without a message. Other
        // failures are explained here and end the query, leaving the list as it is.
        throw;
    } catch (const std::exception& e) {
        Apresentacao::MostrarErroPDV(TituloConsulta, QStringLiteral("Nao foi possivel concluir a consulta."),
                                     QStringLiteral("Confira a conexao e consulte a situacao da nota antes de repetir "
                                                    "uma operacao fiscal."),
                                     MensagemExcecao(e), QStringLiteral("NFCE-CONSULTA"), false);
        return;
    }
    AtualizarMantendoPosicao();
    // The status is checked for confirmation only when the answer is not an authorization. The
    // emission text was taken before the refresh, from the coupon that was actually queried.
    const QString texto =
        TextoRetornoLegado(t, t.Tipo != rfAutorizado && FContexto.StatusLegadoConfirmado(t.CStat), emissao);
    if (t.Tipo == rfAutorizado)
        TMensagemControl::ShowInformacao(QStringLiteral("NFC-e"), texto);
    else if (t.Tipo == rfRejeitado)
        Apresentacao::MostrarErroPDV(
            TituloConsulta, QStringLiteral("A consulta retornou uma rejeicao fiscal."),
            QStringLiteral("Confira o retorno e use Resolver pendencia para orientar a regularizacao."), texto,
            QStringLiteral("NFCE-CONSULTA"), false);
    else
        TMensagemControl::ShowAviso(TituloConsulta, texto);
}

// Sends an unsent sale back to its items. The conditions are checked before anything is asked;
// then the reopening dialog gathers reason, supervisor and a new key and performs it. Only after
// success is the sale selected and the window closed as accepted.
void TFrmNFCeManutencao::Retornar() {
    const QString venda = VendaDaLinha();
    if (venda.isEmpty()) throw EInvalidOpException(QStringLiteral("Selecione uma venda comercial persistida"));
    const int operador = FContexto.OperadorAtual();
    Vendas::ValidarRetomadaVenda(venda, FContexto.VendaSelecionada(), Terminal(), FContexto.TerminalAtual(), operador,
                                 FContexto.CupomAbertoNoCaixa);
    Vendas::TDialogoReabertura dialogo;
    dialogo.InformarMotivo = [](QString& motivo) {
        return Apresentacao::SolicitarTextoPDV(QStringLiteral("Retornar aos itens"),
                                               QStringLiteral("Motivo da reabertura:"), motivo, 1, 1048576);
    };
    dialogo.Confirmar = FContexto.ValidarSupervisor;
    // An upper-case UUID without braces, 36 characters with its hyphens.
    dialogo.NovaChave = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); };
    dialogo.Executar = [this](const Vendas::TPedidoReaberturaVenda& pedido) {
        (void)FContexto.Comercial.ReabrirVenda(pedido, true);
    };
    // False means that the reopening did not take place: the window stays open and the sale
    // selected elsewhere does not change.
    if (!Vendas::SolicitarReaberturaVenda(FReabertura, venda, operador, dialogo)) return;
    FContexto.SelecionarVenda(venda);
    FecharCom(QDialog::Accepted);
}

void TFrmNFCeManutencao::ResolverConflito(int tag, const QString& titulo) {
    using namespace Correcoes;
    ExigirPeriodoDeTratamento();
    const QString venda = VendaDaLinha();
    // Zero refuses the row, and 1 means that the key must be consulted first, so the list is
    // refreshed and the operator is told to select the coupon again. Other values let the chosen
    // action go on.
    const int decisao = DecidirAcaoConflitoNumeracao(venda, tag == 0, Linha()->Inteiro("CAUSA_CSTAT"));
    if (decisao == 0) throw EInvalidOpException(QStringLiteral("Selecione uma venda com conflito de numeracao"));
    if (decisao == 1) {
        AtualizarMantendoPosicao();
        TMensagemControl::ShowAviso(QStringLiteral("Conflito de numeracao da NFC-e"),
                                    QStringLiteral("A reemissao exige a consulta da chave na SEFAZ. A lista foi "
                                                   "atualizada. Selecione novamente a nota quando o resultado da "
                                                   "consulta estiver disponivel."));
        return;
    }
    const TAcaoConflitoNumeracao acao = tag == 0 ? acnReemitir : tag == 1 ? acnEncerrar : acnVincular;
    QString justificativa;
    // Takes operator and supervisor validation along with a justification of 15 to 255 characters.
    // When it is not confirmed, the method ends before anything has been changed.
    if (!ConfirmarResolucaoConflito(
            FContexto.OperadorAtual(), FContexto.ValidarSupervisor,
            [&](QString& texto) {
                return Apresentacao::SolicitarJustificativaPDV(
                    titulo,
                    acao == acnVincular ? QStringLiteral("Confirme o vinculo apos consulta e conferencia fiscal. "
                                                         "Justificativa (15 a 255 caracteres):")
                                        : QStringLiteral("Confirme que a chave retornada pela SEFAZ pertence a outra "
                                                         "venda. Justificativa (15 a 255 caracteres):"),
                    texto, 15, 255);
            },
            justificativa))
        return;
    FContexto.Comercial.TratarConflito(venda, acao, justificativa);
    QString texto;
    if (acao == acnVincular) {
        texto = QStringLiteral("Chave autorizada vinculada a venda.");
    } else if (acao == acnEncerrar) {
        texto = QStringLiteral("Pendencia de homologacao encerrada.");
    } else {
        // Only a reissue sends the sale through a new emission, so only it is handed over to be
        // followed.
        FContexto.AcompanharEmissao(venda);
        texto = QStringLiteral("Reemissao encaminhada. Volte ao caixa para acompanhar a autorizacao e a impressao do "
                               "DANFE. O pagamento da venda ja esta registrado.");
    }
    AtualizarMantendoPosicao();
    TMensagemControl::ShowInformacao(QStringLiteral("NFC-e"), texto);
}

// Puts the blocking coupon's key in the field and runs the ordinary filter. The key remains in the
// field, so later searches go by it, without the period check, until the operator clears it.
void TFrmNFCeManutencao::LocalizarNotaBloqueio() {
    const QString chave = FContexto.ChaveBloqueioFiscal180 ? FContexto.ChaveBloqueioFiscal180() : QString();
    if (chave.isEmpty()) {
        TMensagemControl::ShowInformacao(QStringLiteral("Bloqueio fiscal"),
                                         QStringLiteral("Nenhum bloqueio por rejeição 180 está ativo."));
        return;
    }
    edtChave->setText(chave);
    Filtrar();
}

void TFrmNFCeManutencao::CopiarDiagnosticoSuporte() {
    const TRegistro* r = Linha();
    if (!r) return;
    QString texto = TextoDiagnosticoSuporte(r->Inteiro("DFE_NUMERO"), r->Inteiro("DFE_SERIE"), r->Inteiro("ECF"),
                                            r->DataHora("DT_EMISSAO"), r->Texto("DFE_CHAVE"), r->Texto("DFE_PROTOCOLO"),
                                            r->Inteiro("CAUSA_CSTAT"), r->Texto("DFE_STATUS_MSG"));
    QString chave = r->Texto("DFE_CHAVE").trimmed();
    // A coupon may have been found by a key it does not carry yet; the key last searched then
    // serves to look up the history.
    if (chave.isEmpty()) chave = FChaveConsultada;
    if (!chave.isEmpty() && FContexto.DiagnosticarChave) {
        const QString historico = FContexto.DiagnosticarChave(chave);
        if (!historico.isEmpty())
            texto += CRLF + CRLF + QStringLiteral("Histórico da chave ") + chave + CRLF + historico;
    }
    TMensagemControl::CopiarDiagnostico(texto);
    Apresentacao::NotificarSucessoPDV(QStringLiteral("Diagnostico copiado"),
                                      QStringLiteral("Cole o diagnostico no chamado do suporte."),
                                      QStringLiteral("DIAGNOSTICO-COPIADO"));
}

// Groups the pending coupons of the whole list by cause and offers the groups in the combo box.
// Entry 0 stands for all coupons and entry n for FCausasFiscais[n - 1], so the two must be filled
// together and in the same order.
void TFrmNFCeManutencao::ExibirCausas() {
    if (FResolvendoPendencia) return;
    FAtualizandoCausas = true;
    struct TFim {
        bool& Flag;
        ~TFim() { Flag = false; }
    } fim{FAtualizandoCausas};
    // The groups and their counts are right only over the complete list, so the reading is
    // finished first.
    LerCupons(std::numeric_limits<int>::max());
    QList<TNotaPendenteNFCe> notas;
    for (const TRegistro& r : FCupons) {
        if (r.Inteiro("PENDENCIA_FISCAL") != 1) continue;
        TNotaPendenteNFCe n;
        n.Codigo = r.Inteiro("CAUSA_CSTAT");
        n.Mensagem = r.Texto("DFE_STATUS_MSG");
        n.Numero = r.Inteiro("DFE_NUMERO");
        n.Serie = r.Inteiro("DFE_SERIE");
        n.Terminal = r.Inteiro("ECF");
        n.Emissao = r.DataHora("DT_EMISSAO");
        notas << n;
    }
    FCausasFiscais.clear();
    cbxCausas->clear();
    cbxCausas->addItem(QStringLiteral("Todas as notas da consulta"));
    for (const TGrupoPendenciaNFCe& g : AgruparPendenciasNFCe(notas)) {
        FCausasFiscais << g.Causa;
        const TNotaPendenteNFCe& m = g.MaisAntiga;
        // A coupon without a number is named by terminal and emission instead.
        const QString antiga = m.Numero < 1
                                   ? QStringLiteral("terminal %1, %2").arg(m.Terminal).arg(TextoDataHora(m.Emissao))
                                   : QStringLiteral("NFC-e %1, serie %2, %3")
                                         .arg(m.Numero)
                                         .arg(m.Serie)
                                         .arg(m.Emissao.date().toString(QStringLiteral("dd/MM/yyyy")));
        cbxCausas->addItem(QStringLiteral("%1 (%2), mais antiga %3").arg(g.Causa).arg(g.Quantidade).arg(antiga));
    }
    cbxCausas->setCurrentIndex(0);
    pnlCausas->show();
    // Cleared by hand before the call, because CausaFiscalAlterada returns at once while it is
    // set. The guard above covers the ways out before this point.
    FAtualizandoCausas = false;
    CausaFiscalAlterada();
}

// Filters by hiding rows, never by removing them, so that records, marks and rows keep the same
// index. With choice 2 a row stays visible if it is pending and its cause equals
// FCausasFiscais[1]; with choice 0 every row returns.
void TFrmNFCeManutencao::CausaFiscalAlterada() {
    // Ignores the signals sent while the combo box is being filled, and changes made after a new
    // search has hidden the panel.
    if (FAtualizandoCausas || !pnlCausas->isVisibleTo(this)) return;
    const int escolhida = cbxCausas->currentIndex();
    LerCupons(std::numeric_limits<int>::max());
    int visiveis = 0;
    for (int i = 0; i < FCupons.size(); ++i) {
        const TRegistro& r = FCupons[i];
        const bool aceita =
            escolhida <= 0 ||
            (r.Inteiro("PENDENCIA_FISCAL") == 1 && escolhida - 1 < FCausasFiscais.size() &&
             CausaPendenciaNFCe(r.Inteiro("CAUSA_CSTAT"), r.Texto("DFE_STATUS_MSG")) == FCausasFiscais[escolhida - 1]);
        GridNFCe->setRowHidden(i, !aceita);
        if (aceita) ++visiveis;
    }
    // The label now counts the visible rows rather than the whole list.
    lblQuantidade->setText(QStringLiteral("Quantidade de notas: %1").arg(visiveis));
    lblOrientacaoCausa->setText(
        escolhida <= 0 ? QStringLiteral("Selecione uma causa para filtrar as pendencias da consulta atual.")
                       : OrientacaoPorCausa(FCausasFiscais.value(escolhida - 1)));
    // If the current row has just been hidden, Linha() gives null and the guidance for it
    // disappears.
    AtualizarProximaAcao();
}

void TFrmNFCeManutencao::StatusSEFAZ() {
    TMensagemControl::ShowInformacao(QStringLiteral("Status serviço"),
                                     TextoStatusServico(FContexto.ConsultarStatusServico()));
}

} // namespace Kestro::PDV::Fiscal::Manutencao
