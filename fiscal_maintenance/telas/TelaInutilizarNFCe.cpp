/*
 * Runs the dialog that records a request to void a range of NFC-e numbers, sends it for processing
 * and lets earlier requests be resumed or archived. The constructor opens the local database and
 * fixes the establishment, environment and terminal that later requests and queries use.
 * Confirming builds a request from the fields, records it in the register and hands its ID to the
 * same execution step that resuming uses, so both paths end in one refresh and one result message.
 * FPedidoAtual ties the typed fields to a recorded request, and FProcessando locks the buttons and
 * closing while a request is processed. The lists are rebuilt from the database after an
 * operation, and a homologated result closes the dialog with mrOk.
 */
#include "fiscal_maintenance/telas/TelaInutilizarNFCe.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUuid>
#include <QVBoxLayout>

#include "foundation/core/Excecao.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/Transacao.h"
#include "foundation/forms/PainelPDV.h"
#include "foundation/messages/Control.h"
#include "nfce/document/FusoHorarioUF.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"

namespace Kestro::PDV::Fiscal {

using Mensagens::TMensagemControl;
namespace EM = EstadoInutilizacaoManual;

namespace {

// This year on the state's clock (a computer in another zone may be in the next one).
int AnoNaUF(const QString& uf) { return NFe::DataHoraAtualUF({NFe::tzPCN, {}}, uf).date().year(); }

const QString TituloResultado = QStringLiteral("Inutilizacao NFC-e");

// Gives 36 characters, hyphens kept, braces removed and letters in upper case. It names new
// requests and is also handed to the processor as its ID source.
QString NovoGuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// An invalid date becomes empty text, so its cell stays blank.
QString Momento(const QDateTime& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString(); }

// The wait cursor while a request is processed.
struct TCursorEspera {
    // Qt keeps override cursors on a stack, so this push needs exactly one matching pop. Leaving
    // the pop to the destructor covers an exception during processing as well.
    TCursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TCursorEspera() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Serves both the state of a request and the result of a single attempt. A value outside the known
// states is returned unchanged, so it still shows in the list instead of becoming blank.
QString RotuloEstadoInutilizacao(const QString& e) {
    if (e == EM::Solicitado) return QStringLiteral("Solicitado");
    if (e == EM::Preparado) return QStringLiteral("Pronto para envio");
    if (e == EM::Transmitindo) return QStringLiteral("Em envio");
    if (e == EM::Desconhecido) return QStringLiteral("Resultado incerto");
    if (e == EM::Homologado) return QStringLiteral("Homologado");
    if (e == EM::Rejeitado) return QStringLiteral("Rejeitado");
    if (e == EM::Arquivado) return QStringLiteral("Arquivado");
    return e;
}

// Builds the three pages first, then connects the signals, then reads the establishment and fills
// the lists. The data steps can throw, in which case the dialog is never shown and the exception
// reaches the caller of Inutilizar.
TFrmNfeInutilizar::TFrmNfeInutilizar(QWidget* dono, TContextoTelaInutilizacao contexto)
    : TFrmBasicoBranco(dono), FContexto(std::move(contexto)) {
    setObjectName(QStringLiteral("FrmNfeInutilizar"));
    const QString titulo = QStringLiteral("Inutilização de numeração");
    setWindowTitle(titulo);
    lblDescricaoTela->setText(titulo);
    DefinirSubtitulo(QStringLiteral("Informe a faixa e a justificativa ou consulte o histórico."));
    ConfigurarJanelaBusca();
    btnConfirmar->setText(QStringLiteral("Gravar e enviar"));
    btnCancelar->setText(QStringLiteral("Voltar"));
    btnImprimir = new QPushButton(QStringLiteral("Imprimir"), pnlBotoes);
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnImprimir->hide();

    // "Inutilização"
    pgcInfo->tabBar()->show();
    pgcInfo->setTabText(0, QStringLiteral("Inutilização"));
    // Laid out for the whole screen it is shown on: the range and its note in
    // one column down the middle, each number as wide as its nine digits.
    auto* pagina = new QHBoxLayout(tbsDados);
    pagina->setContentsMargins(24, 24, 24, 24);
    pagina->setSpacing(0);
    auto* faixa = new QGroupBox(QStringLiteral("Faixa a inutilizar"), tbsDados);
    faixa->setObjectName(QStringLiteral("gbxFaixa"));
    auto* form = new QFormLayout(faixa);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setVerticalSpacing(12);
    form->setHorizontalSpacing(16);
    edtAno = new QSpinBox(faixa);
    edtAno->setObjectName(QStringLiteral("edtAno"));
    edtAno->setRange(0, 9999);
    edtNumeroInicial = new QLineEdit(faixa);
    edtNumeroInicial->setObjectName(QStringLiteral("edtNumeroInicial"));
    edtNumeroFinal = new QLineEdit(faixa);
    edtNumeroFinal->setObjectName(QStringLiteral("edtNumeroFinal"));
    // Measured from ten zeros plus 24 pixels, one digit more than the field accepts, so nine
    // digits fit with the frame and cursor.
    const int digitos = fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 24;
    for (QLineEdit* e : {edtNumeroInicial, edtNumeroFinal}) {
        e->setMaxLength(9);
        // The largest value, 999999999, is below the int limit of 2147483647, so the later toInt
        // cannot overflow. The validator does not stop an empty field from being read; that
        // arrives in PedidoDigitado as 0.
        e->setValidator(new QIntValidator(1, 999999999, e));
        e->setFixedWidth(digitos);
    }
    edtSerie = new QSpinBox(faixa);
    edtSerie->setObjectName(QStringLiteral("edtSerie"));
    edtSerie->setRange(0, 999);
    // The series is not typed by the operator: it starts as the terminal number and is otherwise
    // set only from an archived request.
    edtSerie->setReadOnly(true);
    edtJustificativa = new QLineEdit(faixa);
    edtJustificativa->setObjectName(QStringLiteral("edtJustificativa"));
    edtJustificativa->setMaxLength(255);
    edtJustificativa->setMinimumWidth(420);
    auto* nota = new QLabel(
        QStringLiteral(
            "A inutilização de número de NF-e tem a finalidade de permitir que o emissor comunique à SEFAZ, até "
            "o décimo dia do mês subsequente, os números de NF-e que não serão utilizados em razão de ter "
            "ocorrido uma quebra de sequência da numeração da NF-e. A inutilização de número só é possível "
            "caso a numeração ainda não tenha sido utilizada em nenhuma NF-e (autorizada, cancelada ou "
            "denegada)."));
    nota->setWordWrap(true);
    form->addRow(QStringLiteral("Ano"), edtAno);
    form->addRow(QStringLiteral("Número Inicial"), edtNumeroInicial);
    form->addRow(QStringLiteral("Número Final"), edtNumeroFinal);
    form->addRow(QStringLiteral("Série"), edtSerie);
    form->addRow(QStringLiteral("Justificativa"), edtJustificativa);
    auto* quadro = new Apresentacao::TQuadroOrientacao(tbsDados);
    quadro->setObjectName(QStringLiteral("pnlNota"));
    auto* interno = new QVBoxLayout(quadro);
    interno->setContentsMargins(16, 12, 14, 12);
    // The label was created without a parent; from here the panel owns and deletes it.
    nota->setParent(quadro);
    interno->addWidget(nota);
    auto* coluna = new QVBoxLayout;
    coluna->setSpacing(16);
    coluna->addWidget(faixa);
    coluna->addWidget(quadro);
    coluna->addStretch(1);
    pagina->addStretch(1);
    pagina->addLayout(coluna, 4);
    pagina->addStretch(1);

    // "Histórico"
    tbsHistorico = new QWidget(pgcInfo);
    tbsHistorico->setObjectName(QStringLiteral("tbsHistorico"));
    grdHistorico = new QTableWidget(0, 6, tbsHistorico);
    grdHistorico->setObjectName(QStringLiteral("grdHistorico"));
    grdHistorico->setHorizontalHeaderLabels({QStringLiteral("Data/hora"), QStringLiteral("Ano"),
                                             QStringLiteral("Nº inicial"), QStringLiteral("Nº final"),
                                             QStringLiteral("Série"), QStringLiteral("Protocolo")});
    grdHistorico->setEditTriggers(QAbstractItemView::NoEditTriggers);
    (new QVBoxLayout(tbsHistorico))->addWidget(grdHistorico);
    pgcInfo->addTab(tbsHistorico, QStringLiteral("Histórico"));

    // "Pedidos NFC-e"
    tbsPedidos = new QWidget(pgcInfo);
    tbsPedidos->setObjectName(QStringLiteral("tbsPedidos"));
    auto* colunaPedidos = new QVBoxLayout(tbsPedidos);
    auto* barra = new QHBoxLayout;
    // Creates a button in the toolbar of the requests page. Auto default is turned off because
    // push buttons in a dialog otherwise react to Enter, which could start an action the operator
    // did not choose.
    const auto botao = [&](const char* nome, const QString& texto) {
        auto* b = new QPushButton(texto, tbsPedidos);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        barra->addWidget(b);
        return b;
    };
    btnAtualizar = botao("btnAtualizar", QStringLiteral("Atualizar"));
    btnRetomar = botao("btnRetomar", QStringLiteral("Retomar / conferir"));
    btnNovo = botao("btnNovo", QStringLiteral("Nova faixa"));
    btnArquivar = botao("btnArquivar", QStringLiteral("Arquivar"));
    chkEncerrados = new QCheckBox(QStringLiteral("Incluir encerrados (últimos 100 pedidos)"), tbsPedidos);
    chkEncerrados->setObjectName(QStringLiteral("chkEncerrados"));
    barra->addWidget(chkEncerrados);
    barra->addStretch();
    colunaPedidos->addLayout(barra);
    lstPedidos = new QTreeWidget(tbsPedidos);
    lstPedidos->setObjectName(QStringLiteral("lstPedidos"));
    lstPedidos->setHeaderLabels({QStringLiteral("Cadastro"), QStringLiteral("Situação"), QStringLiteral("Ano"),
                                 QStringLiteral("Série"), QStringLiteral("Faixa"), QStringLiteral("Protocolo")});
    lstPedidos->setRootIsDecorated(false);
    lstPedidos->setSelectionBehavior(QAbstractItemView::SelectRows);
    colunaPedidos->addWidget(lstPedidos, 1);
    memDetalhes = new QPlainTextEdit(tbsPedidos);
    memDetalhes->setObjectName(QStringLiteral("memDetalhes"));
    memDetalhes->setReadOnly(true);
    colunaPedidos->addWidget(memDetalhes);
    pgcInfo->addTab(tbsPedidos, QStringLiteral("Pedidos NFC-e"));

    connect(btnAtualizar, &QPushButton::clicked, this, &TFrmNfeInutilizar::AtualizarClick);
    connect(chkEncerrados, &QCheckBox::toggled, this, &TFrmNfeInutilizar::AtualizarClick);
    connect(btnNovo, &QPushButton::clicked, this, &TFrmNfeInutilizar::NovoClick);
    connect(btnRetomar, &QPushButton::clicked, this, &TFrmNfeInutilizar::RetomarClick);
    connect(btnArquivar, &QPushButton::clicked, this, &TFrmNfeInutilizar::ArquivarClick);
    // The page index sent by the signal is not needed, since PaginaAlterada asks the tab widget
    // for its current page.
    connect(pgcInfo, &QTabWidget::currentChanged, this, [this] { PaginaAlterada(); });
    // Clearing and refilling the list also changes the selection. Those signals are ignored while
    // the flag is set, because Atualizar refreshes the details and buttons itself once the list is
    // complete.
    connect(lstPedidos, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (FAtualizandoLista) return;
        MostrarDetalhes();
        PaginaAlterada();
    });

    // The establishment, the connection and the register.
    FTerminal = FContexto.TerminalAtual();
    BancoDados::TParametrosConexao parametros;
    FContexto.ConfigurarConexaoLocal(parametros);
    // This one connection is shared by the register, the history query and the numbering storage
    // for as long as the dialog lives.
    FConexao = std::make_shared<BancoDados::TConexao>(parametros);
    FConexao->Abrir();
    {
        BancoDados::TTransacao tx = FConexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        // Two rows are enough to tell none, one and several establishments apart without reading
        // the whole table.
        BancoDados::TResultado r = tx.Consultar(QStringLiteral("select first 2 CNPJ, UF from TB_EMPRESA"));
        int linhas = 0;
        while (r.Proximo()) {
            if (++linhas == 1) {
                // Punctuation is dropped: 12.345.678/0001-95 becomes 12345678000195. This form
                // goes into the history query, the request and the processing context.
                for (const QChar c : r.Texto("CNPJ"))
                    if (c.isDigit()) FCNPJ += c;
                FUF = r.Texto("UF").trimmed().toUpper();
            }
        }
        // The read transaction ends before the row count is judged, so neither exception below
        // leaves it open.
        tx.Confirmar();
        if (linhas == 0) throw EInvalidOpException(QStringLiteral("Estabelecimento nao configurado"));
        if (linhas > 1) throw EInvalidOpException(QStringLiteral("Mais de um estabelecimento no banco local"));
    }
    // Both sides are trimmed and put in upper case, so " sp" and "SP" match. The check comes
    // before the year is computed, as FUF also selects the clock used for it.
    if (FContexto.UFFiscal().trimmed().toUpper() != FUF)
        throw EInvalidOpException(QStringLiteral("UF do estabelecimento diverge da configuracao fiscal do PDV"));
    FAmbiente = FContexto.AmbienteFiscal();
    FRegistro = std::make_shared<TRegistroInutilizacaoManualFireDAC>(FConexao);
    edtAno->setValue(AnoNaUF(FUF));
    edtSerie->setValue(FTerminal);
    Atualizar();
    // With the check box still off, requests found here are shown first, so the operator sees them
    // before typing another range.
    if (!FPedidos.isEmpty()) pgcInfo->setCurrentWidget(tbsPedidos);
    PaginaAlterada();
}

TFrmNfeInutilizar::~TFrmNfeInutilizar() = default;

// Blocks until the dialog closes. True means it closed with mrOk, which Executar requests after a
// homologated result; leaving in another way gives false, even if a request was recorded.
bool TFrmNfeInutilizar::Inutilizar(const TContextoTelaInutilizacao& contexto, QWidget* dono) {
    TFrmNfeInutilizar tela(dono, contexto);
    return tela.exec() == Mensagens::mrOk;
}

void TFrmNfeInutilizar::showEvent(QShowEvent* e) {
    TFrmBasicoBranco::showEvent(e);
    PaginaAlterada();
}

// While a request runs the base class is not even asked, and the window stays open.
bool TFrmNfeInutilizar::FormCloseQuery() { return !FProcessando && TFrmBasicoBranco::FormCloseQuery(); }

// The ID is stored in the first column's user data, not in visible text. An empty string means
// nothing is selected, and callers test for that.
QString TFrmNfeInutilizar::Selecionado() const {
    const QList<QTreeWidgetItem*> itens = lstPedidos->selectedItems();
    return itens.isEmpty() ? QString() : itens.first()->data(0, Qt::UserRole).toString();
}

// Reloads the requests and the history, keeping a row selected. An explicit ID wins over the
// current selection; if neither is found in the new list, the first row is taken.
void TFrmNfeInutilizar::Atualizar(const QString& selecionar) {
    // The current selection must be read before the list is cleared below.
    const QString alvo = selecionar.isEmpty() ? Selecionado() : selecionar;
    FAtualizandoLista = true;
    // Resets the flag on every way out, including a database exception. Otherwise later selections
    // would be ignored and the details would stop following the list.
    struct TFim {
        bool& Flag;
        ~TFim() { Flag = false; }
    } fim{FAtualizandoLista};
    lstPedidos->clear();
    // The second argument is true while the box is unchecked, and the limit of 100 applies either
    // way. FPedidos is kept because PaginaAlterada looks up the selected request's state in it.
    FPedidos = FRegistro->Listar(FTerminal, !chkEncerrados->isChecked(), 100);
    QTreeWidgetItem* escolhido = nullptr;
    for (const TInutilizacaoManual& m : FPedidos) {
        const TFaixaInutilizacaoNFCe& f = m.Pedido.Faixa;
        auto* item = new QTreeWidgetItem(lstPedidos, {Momento(m.CriadaEm), RotuloEstadoInutilizacao(m.Estado),
                                                      QString::number(f.Ano), QString::number(f.Serie),
                                                      QStringLiteral("%1 a %2").arg(f.NumeroInicial).arg(f.NumeroFinal),
                                                      m.Protocolo});
        item->setData(0, Qt::UserRole, m.Pedido.ID);
        if (m.Pedido.ID == alvo) escolhido = item;
    }
    if (!escolhido && lstPedidos->topLevelItemCount() > 0) escolhido = lstPedidos->topLevelItem(0);
    if (escolhido) escolhido->setSelected(true);
    grdHistorico->setRowCount(0);
    {
        BancoDados::TTransacao tx = FConexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        BancoDados::TResultado r = TRegistroInutilizacaoManualFireDAC::AbrirHistorico(&tx, FCNPJ, FAmbiente);
        while (r.Proximo()) {
            const int linha = grdHistorico->rowCount();
            grdHistorico->insertRow(linha);
            // Numbers are padded with zeros to a fixed width: year 2024 stays 2024, number 123
            // becomes 000000123 and series 1 becomes 001. A null protocol gives an empty cell.
            const QStringList valores = {Momento(r.DataHora("DTHR_CADASTRO")),
                                         QStringLiteral("%1").arg(r.Inteiro("ANO"), 4, 10, QLatin1Char('0')),
                                         QStringLiteral("%1").arg(r.Inteiro("NUM_INICIAL"), 9, 10, QLatin1Char('0')),
                                         QStringLiteral("%1").arg(r.Inteiro("NUM_FINAL"), 9, 10, QLatin1Char('0')),
                                         QStringLiteral("%1").arg(r.Inteiro("SERIE"), 3, 10, QLatin1Char('0')),
                                         r.Nulo("PROTOCOLO") ? QString() : r.Texto("PROTOCOLO").trimmed()};
            for (int c = 0; c < valores.size(); ++c)
                grdHistorico->setItem(linha, c, new QTableWidgetItem(valores[c]));
        }
        tx.Confirmar();
    }
    // Called directly because the selection handler is still muted by the flag at this point.
    MostrarDetalhes();
    PaginaAlterada();
}

void TFrmNfeInutilizar::MostrarDetalhes() {
    memDetalhes->clear();
    const QString id = Selecionado();
    if (id.isEmpty()) return;
    // Read again from the register by ID rather than taken from FPedidos, so the text reflects the
    // stored record at the moment of selection.
    const TInutilizacaoManual m = FRegistro->Carregar(id);
    QStringList linhas{QStringLiteral("Justificativa: ") + m.Pedido.Faixa.Justificativa};
    if (m.Estado == EM::Arquivado)
        linhas << QStringLiteral("Arquivado em %1 pelo operador %2: %3")
                      .arg(QLocale().toString(m.ArquivadaEm, QLocale::ShortFormat))
                      .arg(m.OperadorArquivamento)
                      .arg(m.MotivoArquivamento);
    // A finished attempt shows its result and message. One without an end time shows when it
    // started and until when its reservation holds, which is the deadline MostrarResultado refers
    // to.
    for (const TTentativaInutilizacaoManual& t : FRegistro->ListarTentativas(id)) {
        if (t.ConcluidaEm.isValid())
            linhas << QLocale().toString(t.IniciadaEm, QLocale::ShortFormat) + QStringLiteral(" - ") +
                          RotuloEstadoInutilizacao(t.Resultado) + QStringLiteral(" - ") + t.Mensagem;
        else
            linhas << QStringLiteral("Envio iniciado em ") + QLocale().toString(t.IniciadaEm, QLocale::ShortFormat) +
                          QStringLiteral(". Prazo: ") + QLocale().toString(t.ReservaAte, QLocale::ShortFormat);
        // Appears only while a late answer is stored but not yet applied, and can follow either
        // kind of attempt line.
        if (t.TemRetornoTardio && !t.TardioAplicado)
            linhas << QStringLiteral("Existe resposta tardia. Use Retomar / conferir para analisar o resultado.");
    }
    memDetalhes->setPlainText(linhas.join(u'\n'));
}

// Recomputes what depends on the page, the selection and FProcessando together. It must run after
// a change to any of them, or the confirm and archive buttons keep an outdated state.
void TFrmNfeInutilizar::PaginaAlterada() {
    if (pgcInfo->currentWidget() == tbsPedidos)
        for (int c = 0; c < lstPedidos->columnCount(); ++c)
            lstPedidos->header()->setSectionResizeMode(c, QHeaderView::Stretch);
    btnConfirmar->setEnabled(!FProcessando && pgcInfo->currentWidget() == tbsDados);
    const QString id = Selecionado();
    bool solicitado = false;
    // Archiving is offered only for a selected request that is still merely requested. This uses
    // the loaded list, so ArquivarClick checks the register again before acting.
    for (const TInutilizacaoManual& m : FPedidos)
        solicitado = solicitado || (m.Pedido.ID == id && m.Estado == EM::Solicitado);
    btnArquivar->setEnabled(!FProcessando && solicitado);
}

// The confirm and archive buttons are left out of the loop because enabling them depends on more
// than this flag. PaginaAlterada settles them last, once FProcessando has its new value.
void TFrmNfeInutilizar::Processando(bool ativo) {
    FProcessando = ativo;
    for (QWidget* w : std::initializer_list<QWidget*>{pgcInfo, btnCancelar, btnAtualizar, btnRetomar, btnNovo})
        w->setEnabled(!ativo);
    PaginaAlterada();
}

// Turns the fields into a normalized, validated request without recording anything. Problems are
// reported by exception, which btnConfirmarClick shows.
TPedidoInutilizacaoManual TFrmNfeInutilizar::PedidoDigitado() const {
    TPedidoInutilizacaoManual p;
    // While a request is current its ID is reused, so confirming again refers to the same request
    // instead of creating a second one for the same range.
    p.ID = FPedidoAtual.isEmpty() ? NovoGuid() : FPedidoAtual;
    p.CNPJ = FCNPJ;
    p.UF = FUF;
    p.Ambiente = FAmbiente;
    p.Terminal = FTerminal;
    p.Operador = FContexto.OperadorAtual();
    p.Faixa.Ano = edtAno->value();
    p.Faixa.Serie = edtSerie->value();
    p.Faixa.NumeroInicial = edtNumeroInicial->text().toInt();
    p.Faixa.NumeroFinal = edtNumeroFinal->text().toInt();
    p.Faixa.Justificativa = edtJustificativa->text().trimmed();
    // Normalizing comes first so that validation and the signature below both work on the same
    // cleaned values.
    p = p.Normalizado();
    p.Validar(Kestro::Relogio::Agora());
    // A current request cannot be edited under its own ID. If 10 to 12 was recorded and the field
    // now says 10 to 15, the signature differs from the stored hash and the operator must resume
    // the request or start a new range.
    if (!FPedidoAtual.isEmpty() && FRegistro->Carregar(FPedidoAtual).Hash != p.Assinatura())
        throw EInvalidOpException(
            QStringLiteral("Existe um pedido em andamento. Retome-o na aba Pedidos ou escolha Nova faixa."));
    return p;
}

// Passed to the processor as a callback. It initializes the stored numbering for the request's
// series from the highest number known locally, and does nothing when the series is not this
// terminal's.
void TFrmNfeInutilizar::GarantirNumeracao(const TPedidoInutilizacaoManual& p) {
    if (p.Faixa.Serie != FTerminal) return;
    int ultimo = FContexto.NumeroNFCe();
    {
        BancoDados::TTransacao tx = FConexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        // Takes the larger of the configured number and the highest one among the recorded model
        // 65 documents: 120 configured and 135 recorded gives 135. With no documents coalesce
        // yields 0, so the configured number stands.
        ultimo = std::max(ultimo, tx.ConsultarValor(QStringLiteral("select coalesce(max(DFE_NUMERO), 0) from TB_CUPOM "
                                                                   "where DFE_MODELO = 65 and DFE_SERIE = :S"),
                                                    {{"S", p.Faixa.Serie}})
                                      .ComoInteiro());
        tx.Confirmar();
    }
    TArmazenamentoFiscalFireDAC(FConexao).InicializarNumeracao(p.CNPJ, p.Ambiente, p.Faixa.Serie, ultimo);
}

// Common path for new and resumed requests. It does not catch exceptions; both callers show the
// error and reload the list.
void TFrmNfeInutilizar::Executar(const QString& id) {
    TInutilizacaoManual m;
    {
        Processando(true);
        // The inner block ends the locked state before the list is reloaded and the result shown.
        // FormCloseQuery refuses while FProcessando is set, so it must be cleared before the
        // dialog is asked to close. Destruction runs in reverse, restoring the cursor first and
        // then the controls, also after an exception.
        struct TFim {
            TFrmNfeInutilizar* Tela;
            ~TFim() { Tela->Processando(false); }
        } fim{this};
        TCursorEspera cursor;
        m = FContexto.Processar(id, FRegistro, {FTerminal, FAmbiente, FCNPJ, FUF}, NovoGuid,
                                [this](const TPedidoInutilizacaoManual& p) { GarantirNumeracao(p); });
    }
    // The ID is passed so the processed request stays selected behind the message if it is still
    // listed.
    Atualizar(id);
    MostrarResultado(m);
    // Other results leave the dialog open, so the request can be examined or resumed.
    if (m.Estado == EM::Homologado) FecharCom(Mensagens::mrOk);
}

// States without a branch of their own, such as prepared or unknown, get the last text. It claims
// neither success nor refusal and points to resuming the saved request.
void TFrmNfeInutilizar::MostrarResultado(const TInutilizacaoManual& m) {
    QString texto;
    if (m.Estado == EM::Homologado)
        texto = QStringLiteral("Faixa inutilizada. Protocolo: ") + m.Protocolo;
    else if (m.Estado == EM::Rejeitado)
        texto = QStringLiteral("Pedido rejeitado. Consulte o motivo na aba Pedidos antes de corrigir a operacao.");
    else if (m.Estado == EM::Arquivado)
        texto = QStringLiteral("Solicitacao arquivada sem preparacao ou envio fiscal.");
    else if (m.Estado == EM::Transmitindo)
        texto = QStringLiteral("Envio ainda em andamento. Aguarde o prazo informado na aba Pedidos.");
    else
        texto =
            QStringLiteral("Resultado fiscal ainda desconhecido. O pedido esta salvo. Use Retomar / conferir na aba "
                           "Pedidos.");
    TMensagemControl::ShowInformacao(TituloResultado, texto);
}

void TFrmNfeInutilizar::btnConfirmarClick() {
    if (FProcessando) return;
    try {
        const TPedidoInutilizacaoManual p = PedidoDigitado();
        // Nothing has been stored yet, so declining leaves the fields and FPedidoAtual as they
        // were.
        if (TMensagemControl::ShowConfirmacao(QStringLiteral("Confirma a inutilizacao da faixa informada?")) !=
            Mensagens::mrYes)
            return;
        // Set before recording, so the handler below can tell a failure after confirmation from
        // one before it.
        FPedidoAtual = p.ID;
        FRegistro->Solicitar(p);
        Executar(p.ID);
    } catch (const std::exception& e) {
        TMensagemControl::ShowErro(MensagemExcecao(e));
        // A second failure while reloading is swallowed: the original error was already shown, and
        // an exception must not leave a Qt slot.
        try {
            Atualizar();
        } catch (const std::exception&) {}
        // If the first request failed validation there is no current ID and the operator stays on
        // the fields. Otherwise the requests page opens, where the request can be resumed.
        pgcInfo->setCurrentWidget(FPedidoAtual.isEmpty() ? tbsDados : tbsPedidos);
    }
}

// Works on the selected row and leaves FPedidoAtual and the typed fields untouched.
void TFrmNfeInutilizar::RetomarClick() {
    const QString id = Selecionado();
    if (FProcessando || id.isEmpty()) return;
    if (TMensagemControl::ShowConfirmacao(
            QStringLiteral("Confirma a retomada ou conferencia do pedido selecionado?")) != Mensagens::mrYes)
        return;
    try {
        Executar(id);
    } catch (const std::exception& e) {
        TMensagemControl::ShowErro(MensagemExcecao(e));
        try {
            Atualizar(id);
        } catch (const std::exception&) {}
    }
}

// Archives the selected request with a reason and then copies its values back into the fields, so
// a corrected range can be entered without retyping everything.
void TFrmNfeInutilizar::ArquivarClick() {
    const QString id = Selecionado();
    if (FProcessando || id.isEmpty()) return;
    try {
        // The list may be older than the register, so the state is read again before a reason is
        // asked for.
        if (FRegistro->Carregar(id).Estado != EM::Solicitado)
            throw EInvalidOpException(
                QStringLiteral("Somente solicitacao sem preparacao ou envio pode ser arquivada."));
        QString motivo;
        if (!TMensagemControl::SolicitarJustificativa(QStringLiteral("Arquivar solicitacao"),
                                                      QStringLiteral("Motivo do arquivamento (15 a 255 caracteres):"),
                                                      motivo, 15))
            return;
        TInutilizacaoManual m;
        {
            Processando(true);
            // Releases the controls before the fields are filled and focused below, and also when
            // archiving throws.
            struct TFim {
                TFrmNfeInutilizar* Tela;
                ~TFim() { Tela->Processando(false); }
            } fim{this};
            // The dialog is given only the minimum length of 15; the upper limit is applied here
            // by cutting the text at 255 characters.
            m = FRegistro->ArquivarSolicitacao(id, FTerminal, FContexto.OperadorAtual(), motivo.left(255));
        }
        // Without this, confirming the refilled fields would reuse the archived request's ID.
        // Cleared, the next confirmation gets a new one.
        FPedidoAtual.clear();
        edtAno->setValue(m.Pedido.Faixa.Ano);
        edtSerie->setValue(m.Pedido.Faixa.Serie);
        edtNumeroInicial->setText(QString::number(m.Pedido.Faixa.NumeroInicial));
        edtNumeroFinal->setText(QString::number(m.Pedido.Faixa.NumeroFinal));
        edtJustificativa->setText(m.Pedido.Faixa.Justificativa);
        Atualizar();
        pgcInfo->setCurrentWidget(tbsDados);
        edtNumeroInicial->setFocus();
    } catch (const std::exception& e) {
        TMensagemControl::ShowErro(MensagemExcecao(e));
        try {
            Atualizar(id);
        } catch (const std::exception&) {}
    }
}

// Detaches the fields from the current request without changing its record, which can still be
// resumed from the list. The year returns to the current one in the state, and the series is left
// as it is.
void TFrmNfeInutilizar::NovoClick() {
    if (FProcessando) return;
    FPedidoAtual.clear();
    edtAno->setValue(AnoNaUF(FUF));
    edtNumeroInicial->clear();
    edtNumeroFinal->clear();
    edtJustificativa->clear();
    pgcInfo->setCurrentWidget(tbsDados);
    edtNumeroInicial->setFocus();
}

// Serves both the refresh button and the check box, so changing the filter reloads at once. Errors
// are shown here because an exception must not pass into Qt's event loop.
void TFrmNfeInutilizar::AtualizarClick() {
    if (FProcessando) return;
    try {
        Atualizar();
    } catch (const std::exception& e) {
        TMensagemControl::ShowErro(MensagemExcecao(e));
    }
}

} // namespace Kestro::PDV::Fiscal
