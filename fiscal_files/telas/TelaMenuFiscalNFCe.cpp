/*
 * Builds the fiscal menu window, with a route list beside a stack of pages, and hands the
 * operator's filters to the export operations. The route list, the wizard buttons and the
 * constructor all change page through MostrarPagina, which keeps row, page, title and default
 * button in step. The exports are functions held in FOperacoes; CriarOperacoesMenuFiscal makes
 * them over a module whose product list is shared by the grid, the handlers and the exports. The
 * handlers run inside Executar, which turns a failure into a message, and the two exports hold a
 * TEspera while they work.
 */
#include "fiscal_files/telas/TelaMenuFiscalNFCe.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "fiscal_files/ConversaoVariant.h"
#include "fiscal_files/telas/TelaGeracaoArquivo.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/forms/EstiloPDV.h"
#include "foundation/forms/TelaBaseDialogo.h"
#include "foundation/log/AoSair.h"
#include "foundation/messages/Control.h"

namespace Kestro::PDV::Fiscal {

using Mensagens::TMensagemControl;

namespace {

// One value serves as index into Rotas, row of lstRotas, position in FTitulos and page of
// pgcPaginas. A new route therefore needs its place in this enum, in Rotas and in the
// constructor's addWidget order alike; swapping two in just one of them shows a page under
// another's title.
enum TPagina { pgIdentificacao, pgRegistros, pgVendasIdentificadas, pgRequisicoes, pgMesas, pgDAV };

// Legenda is the text in the route list and Titulo the heading above the page; the two may differ,
// as in the third route.
struct TRota {
    const char* Titulo;
    const char* Legenda;
};

const TRota Rotas[] = {
    {"Identificação do Paf-NFC-e", "Identificação do Paf-NFCe"},
    {"Registros do Paf-NFC-e", "Registros do Paf-NFC-e"},
    {"Vendas Identificadas pelo CPF/CNPJ", "Saídas identificadas pelo CPF/CNPJ"},
    {"Requisições Externas Enviadas", "Requisições Externas Registradas"},
    {"Mesas Abertas", "Mesas Abertas"},
    {"Controle dos DAV", "Controle dos DAV"},
};

// The position is the month less one: "Março" is index 2, and EmitirVendasIdentificadasClick adds
// the one back to pass 3.
const char* const Meses[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                             "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

// A null nome leaves the label without an object name, which is how the plain captions such as
// "de" and "até" are made.
QLabel* Texto(const QString& texto, QWidget* pai, const char* nome = nullptr) {
    auto* l = new QLabel(texto, pai);
    if (nome) l->setObjectName(QString::fromLatin1(nome));
    l->setWordWrap(true);
    return l;
}

// autoDefault is turned off because a QDialog otherwise lets such a button answer Enter when it
// has the focus or comes first. Enter then belongs to the button MostrarPagina marks as default.
QPushButton* Botao(const QString& texto, QWidget* pai, const char* nome) {
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

QDateEdit* EditorData(QWidget* pai, const char* nome) {
    auto* e = new QDateEdit(Kestro::Relogio::Hoje(), pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return e;
}

// A page with only a line of text.
QWidget* PaginaInformativa(const QString& texto, QWidget* pai, const char* nome) {
    auto* p = new QWidget(pai);
    auto* l = new QVBoxLayout(p);
    l->addWidget(Texto(texto, p, nome));
    l->addStretch(1);
    return p;
}

// A wait window, closed however the export ends (closing it twice does nothing).
struct TEspera {
    // The wait opens as the object is built, so an export declares its TEspera after its checks: a
    // refused request never shows the window.
    explicit TEspera(const QString& mensagem) : Id(TMensagemControl::IniciarEspera(mensagem)) {}
    // Runs while an export's exception unwinds too, so the wait is closed before the catch in
    // Executar shows the message. Destructors are noexcept by default, and an exception leaving
    // this one would end the program; the closing goes through ExecutarAoSair for that reason.
    ~TEspera() {
        Infraestrutura::ExecutarAoSair("espera do menu fiscal", [this] { TMensagemControl::ConcluirEspera(Id); });
    }
    // A copy would hold the same Id and close the wait when it died, while the export was still
    // running.
    TEspera(const TEspera&) = delete;
    TEspera& operator=(const TEspera&) = delete;
    Mensagens::TIdEspera Id;
};

} // namespace

// The context is moved into FContexto, so the body has to read the member: the parameter is spent
// by then. The order below matters at the end: widgets first, then the connections, then the
// operations and initial values, and last the first page.
TFrmMenuFiscalNFCe::TFrmMenuFiscalNFCe(QWidget* proprietario, TContextoMenuFiscalNFCe contexto)
    : TFrmBasico(proprietario), FContexto(std::move(contexto)) {
    setObjectName(QStringLiteral("FrmMenuFiscalNFCe"));
    setWindowTitle(QStringLiteral("Menu Fiscal"));
    // Enter is each page's action (its default button), not a move to the next field.
    SetEnterToTab(false);
    // Changing the flags of a window already on screen hides it, so they are set here, before it
    // is first shown.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    FFechamentoPermitido = true;

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    // The base forms' title band, card and footer.
    const Apresentacao::TFaixaTitulo faixa =
        Apresentacao::MontarFaixaTitulo(this, QStringLiteral("pnlCabecalho"), QStringLiteral("lblSubtitulo"));
    QWidget* cabecalho = faixa.Faixa;
    faixa.Titulo->setObjectName(QStringLiteral("lblTitulo"));
    faixa.Titulo->setText(QStringLiteral("Menu fiscal"));
    faixa.Titulo->setWordWrap(true);
    faixa.Subtitulo->setWordWrap(true);
    faixa.Subtitulo->setText(QStringLiteral("Selecione a consulta ou o registro fiscal."));
    faixa.Subtitulo->show();
    raiz->addWidget(cabecalho);

    auto* corpo = new QHBoxLayout;
    corpo->setContentsMargins(12, 12, 12, 12);
    corpo->setSpacing(12);
    lstRotas = new QListWidget(this);
    lstRotas->setObjectName(QStringLiteral("lstRotas"));
    lstRotas->setFixedWidth(240);
    Apresentacao::MarcarNavegacao(lstRotas);
    // List rows and FTitulos are filled in the same pass, so row n and title n come from the same
    // route. The texts have accents and are read as UTF-8.
    for (const TRota& r : Rotas) {
        lstRotas->addItem(QString::fromUtf8(r.Legenda));
        FTitulos << QString::fromUtf8(r.Titulo);
    }
    corpo->addWidget(lstRotas);

    auto* direita = new QVBoxLayout;
    direita->setSpacing(8);
    lblTituloPagina = Texto(QString(), this, "lblTituloPagina");
    QFont ft = lblTituloPagina->font();
    ft.setBold(true);
    ft.setPixelSize(15);
    lblTituloPagina->setFont(ft);
    direita->addWidget(lblTituloPagina);
    // The pages are added below in the order of TPagina; the stack numbers them from 0 by order of
    // insertion.
    pgcPaginas = new QStackedWidget(this);
    pgcPaginas->setObjectName(QStringLiteral("pgcPaginas"));
    direita->addWidget(pgcPaginas, 1);

    // Identification.
    {
        auto* p = new QWidget(pgcPaginas);
        auto* l = new QVBoxLayout(p);
        lstIdentificacao = new QListWidget(p);
        lstIdentificacao->setObjectName(QStringLiteral("lstIdentificacao"));
        lstIdentificacao->setFrameShape(QFrame::NoFrame);
        lstIdentificacao->setSelectionMode(QAbstractItemView::NoSelection);
        l->addWidget(lstIdentificacao);
        pgcPaginas->addWidget(p);
    }
    // Register file of a period.
    {
        auto* p = new QWidget(pgcPaginas);
        auto* l = new QVBoxLayout(p);
        l->addWidget(Texto(QStringLiteral("Clique em gravar para gerar o arquivo."), p));
        auto* periodo = new QHBoxLayout;
        edtDataInicial = EditorData(p, "edtDataInicial");
        edtDataFinal = EditorData(p, "edtDataFinal");
        periodo->addWidget(Texto(QStringLiteral("de"), p));
        periodo->addWidget(edtDataInicial);
        periodo->addWidget(Texto(QStringLiteral("até"), p));
        periodo->addWidget(edtDataFinal);
        periodo->addStretch(1);
        l->addLayout(periodo);
        // The tab index is the choice between whole and partial stock: 0 is the whole table, 1 the
        // chosen products. GravarRegistrosClick compares with 1, so a tab put in front of these
        // would change what is exported.
        pgcEstoque = new QTabWidget(p);
        pgcEstoque->setObjectName(QStringLiteral("pgcEstoque"));
        pgcEstoque->addTab(
            PaginaInformativa(QStringLiteral("Clique em gravar para gerar o arquivo com a tabela de estoque completa."),
                              pgcEstoque, "lblEstoqueTotal"),
            QStringLiteral("Estoque total"));
        auto* parcial = new QWidget(pgcEstoque);
        auto* lp = new QHBoxLayout(parcial);
        grdEstoqueParcial = new QTableView(parcial);
        grdEstoqueParcial->setObjectName(QStringLiteral("grdEstoqueParcial"));
        grdEstoqueParcial->setSelectionBehavior(QAbstractItemView::SelectRows);
        grdEstoqueParcial->setSelectionMode(QAbstractItemView::SingleSelection);
        grdEstoqueParcial->horizontalHeader()->setStretchLastSection(true);
        grdEstoqueParcial->verticalHeader()->hide();
        lp->addWidget(grdEstoqueParcial, 1);
        auto* botoes = new QVBoxLayout;
        btnIncluirProduto = Botao(QStringLiteral("Incluir"), parcial, "btnIncluirProduto");
        btnRemoverProduto = Botao(QStringLiteral("Remover"), parcial, "btnRemoverProduto");
        botoes->addWidget(btnIncluirProduto);
        botoes->addWidget(btnRemoverProduto);
        botoes->addStretch(1);
        lp->addLayout(botoes);
        pgcEstoque->addTab(parcial, QStringLiteral("Estoque parcial"));
        l->addWidget(pgcEstoque, 1);
        auto* acoes = new QHBoxLayout;
        btnAnalisarPagamentos = Botao(QStringLiteral("Analisar pagamentos antigos"), p, "btnAnalisarPagamentos");
        btnGravarRegistros = Botao(QStringLiteral("Gravar"), p, "btnGravarRegistros");
        acoes->addWidget(btnAnalisarPagamentos);
        acoes->addStretch(1);
        acoes->addWidget(btnGravarRegistros);
        l->addLayout(acoes);
        pgcPaginas->addWidget(p);
    }
    // Sales identified by CPF/CNPJ.
    {
        auto* p = new QWidget(pgcPaginas);
        auto* l = new QVBoxLayout(p);
        auto* mesAno = new QGroupBox(QStringLiteral("Filtro Mês e Ano"), p);
        auto* lm = new QHBoxLayout(mesAno);
        cbMes = new QComboBox(mesAno);
        cbMes->setObjectName(QStringLiteral("cbMes"));
        for (const char* m : Meses)
            cbMes->addItem(QString::fromUtf8(m));
        edtAno = new QSpinBox(mesAno);
        edtAno->setObjectName(QStringLiteral("edtAno"));
        // A spin box pulls a value outside its range to the nearest limit, so the export gets a
        // year from 2000 to 2999 whatever is typed.
        edtAno->setRange(2000, 2999);
        lm->addWidget(cbMes);
        lm->addWidget(edtAno);
        lm->addStretch(1);
        l->addWidget(mesAno);
        auto* documento = new QGroupBox(QStringLiteral("Filtro de CPF/CNPJ"), p);
        auto* ld = new QHBoxLayout(documento);
        edtCpfCnpj = new QLineEdit(documento);
        edtCpfCnpj->setObjectName(QStringLiteral("edtCpfCnpj"));
        // A punctuated CNPJ has 18 characters and fits. The text goes to the export as typed,
        // punctuation included, and an empty field goes as an empty string.
        edtCpfCnpj->setMaxLength(20);
        ld->addWidget(edtCpfCnpj);
        l->addWidget(documento);
        l->addStretch(1);
        auto* acoes = new QHBoxLayout;
        btnEmitir = Botao(QStringLiteral("Emitir"), p, "btnEmitir");
        acoes->addStretch(1);
        acoes->addWidget(btnEmitir);
        l->addLayout(acoes);
        pgcPaginas->addWidget(p);
    }
    pgcPaginas->addWidget(
        PaginaInformativa(QStringLiteral("PAF-NFC-e não utiliza requisições externas."), pgcPaginas, "lblRequisicoes"));
    pgcPaginas->addWidget(PaginaInformativa(QStringLiteral("Não utiliza registros de mesas ou controle de comandas"),
                                            pgcPaginas, "lblMesas"));
    {
        auto* p = new QWidget(pgcPaginas);
        auto* l = new QVBoxLayout(p);
        l->addWidget(Texto(QStringLiteral("Não utiliza controle de DAV"), p, "lblDAV"));
        l->addStretch(1);
        auto* acoes = new QHBoxLayout;
        btnGravarDAV = Botao(QStringLiteral("Gravar"), p, "btnGravarDAV");
        acoes->addStretch(1);
        acoes->addWidget(btnGravarDAV);
        l->addLayout(acoes);
        pgcPaginas->addWidget(p);
    }

    auto* assistente = new QHBoxLayout;
    assistente->addStretch(1);
    btnAnterior = Botao(QStringLiteral("< &Voltar"), this, "btnAnterior");
    btnProximo = Botao(QStringLiteral("&Avançar >"), this, "btnProximo");
    btnCancelarAssistente = Botao(QStringLiteral("Cancelar"), this, "btnCancelarAssistente");
    assistente->addWidget(btnAnterior);
    assistente->addWidget(btnProximo);
    assistente->addWidget(btnCancelarAssistente);
    direita->addLayout(assistente);
    corpo->addLayout(direita, 1);
    raiz->addLayout(corpo, 1);

    QWidget* rodape = Apresentacao::CriarRodape(this);
    rodape->setObjectName(QStringLiteral("pnlRodape"));
    auto* lr = new QHBoxLayout(rodape);
    lr->setContentsMargins(12, 10, 12, 10);
    lr->addStretch(1);
    btnVoltar = Botao(QStringLiteral("Voltar [Esc]"), rodape, "btnVoltar");
    Apresentacao::DefinirPapelBotao(btnVoltar, Apresentacao::TPapelBotao::bpVoltar);
    for (QPushButton* b : {btnGravarRegistros, btnEmitir, btnGravarDAV})
        Apresentacao::DefinirPapelBotao(b, Apresentacao::TPapelBotao::bpConfirmar);
    lr->addWidget(btnVoltar);
    raiz->addWidget(rodape);
    FBotaoCancelar = btnVoltar;

    // A click on a route arrives here as a row change, and so does the setCurrentRow made by
    // MostrarPagina itself. The second pass finds the row already equal and does not set it again,
    // which ends the recursion.
    connect(lstRotas, &QListWidget::currentRowChanged, this, [this](int linha) { MostrarPagina(linha); });
    // Neighbouring pages are plain index arithmetic: from Mesas Abertas (4), back leads to 3 and
    // forward to 5. MostrarPagina refuses an index outside the stack.
    connect(btnAnterior, &QPushButton::clicked, this, [this] { MostrarPagina(Pagina() - 1); });
    connect(btnProximo, &QPushButton::clicked, this, [this] { MostrarPagina(Pagina() + 1); });
    connect(btnCancelarAssistente, &QPushButton::clicked, this, [this] { FecharCom(Mensagens::mrCancel); });
    connect(btnVoltar, &QPushButton::clicked, this, [this] { FecharCom(Mensagens::mrCancel); });
    connect(btnGravarRegistros, &QPushButton::clicked, this, [this] { GravarRegistrosClick(); });
    connect(btnEmitir, &QPushButton::clicked, this, [this] { EmitirVendasIdentificadasClick(); });
    connect(btnIncluirProduto, &QPushButton::clicked, this, [this] { IncluirProdutoClick(); });
    connect(btnRemoverProduto, &QPushButton::clicked, this, [this] { RemoverProdutoClick(); });
    // This action has no method of its own, yet it passes through Executar like the others so that
    // its failure is shown instead of escaping from a Qt slot.
    connect(btnAnalisarPagamentos, &QPushButton::clicked, this, [this] {
        Executar([this] {
            if (FContexto.AnalisarPagamentosAntigos) FContexto.AnalisarPagamentosAntigos();
        });
    });

    // On creation.
    btnAnalisarPagamentos->setVisible(SantaCatarina());
    // Without CriarOperacoes the window still opens, with a null product list and empty functions;
    // the handlers test for both before use. The window is passed as owner, so the module behind
    // the operations lives as long as the window does.
    if (FContexto.CriarOperacoes) FOperacoes = FContexto.CriarOperacoes(this);
    // The view does not take ownership of its model; the list stays with the operations' module.
    if (FOperacoes.EstoqueParcial) grdEstoqueParcial->setModel(FOperacoes.EstoqueParcial);
    const QDate hoje = Kestro::Relogio::Hoje();
    edtDataInicial->setDate(hoje);
    edtDataFinal->setDate(hoje);
    pgcEstoque->setCurrentIndex(0);
    edtCpfCnpj->clear();
    // QDate counts months from 1 and the combo box from 0: in June, 6 - 1 selects index 5,
    // "Junho".
    cbMes->setCurrentIndex(hoje.month() - 1);
    edtAno->setValue(hoje.year());
    // The list has no current row yet, so this call also selects row 0, and through the signal
    // connected above passes once more by MostrarPagina with the same page.
    MostrarPagina(pgIdentificacao);
    resize(860, 560);
    Apresentacao::AjustarJanelaAreaTrabalho(this);
}

// Spaces and case are ignored, so " sc " counts as SC. A context without UFEmpresa answers false,
// which hides the payment analysis and drops the demand for at least one product.
bool TFrmMenuFiscalNFCe::SantaCatarina() const {
    return FContexto.UFEmpresa &&
           FContexto.UFEmpresa().trimmed().compare(QLatin1String("SC"), Qt::CaseInsensitive) == 0;
}

int TFrmMenuFiscalNFCe::Pagina() const { return pgcPaginas->currentIndex(); }

// The single place where the page changes. An index outside the stack is ignored, which also
// covers the -1 that the list sends when it has no current row. The list is corrected only when it
// differs, since setting its row calls back into this method.
void TFrmMenuFiscalNFCe::MostrarPagina(int pagina) {
    if (pagina < 0 || pagina >= pgcPaginas->count()) return;
    pgcPaginas->setCurrentIndex(pagina);
    if (lstRotas->currentRow() != pagina) lstRotas->setCurrentRow(pagina);
    // value() gives an empty string for a position FTitulos lacks, where the index operator would
    // require it to exist.
    lblTituloPagina->setText(FTitulos.value(pagina));
    // The wizard's own buttons serve only the two pages without an action.
    const bool informativa = pagina == pgRequisicoes || pagina == pgMesas;
    for (QPushButton* b : {btnAnterior, btnProximo, btnCancelarAssistente})
        b->setVisible(informativa);
    // Both are set on each change, so the default of the page left behind is withdrawn. On the
    // other pages neither button is the default one.
    btnGravarRegistros->setDefault(pagina == pgRegistros);
    btnEmitir->setDefault(pagina == pgVendasIdentificadas);
}

// The identification is read anew at each showing; clearing first keeps a second showing from
// repeating the lines.
void TFrmMenuFiscalNFCe::showEvent(QShowEvent* e) {
    TFrmBasico::showEvent(e);
    lstIdentificacao->clear();
    if (FContexto.Identificacao) lstIdentificacao->addItems(FContexto.Identificacao());
}

// The product list is closed before the base ends the dialog, whatever the result, so the choice
// does not outlive the menu's run.
void TFrmMenuFiscalNFCe::done(int resultado) {
    if (FOperacoes.EstoqueParcial) FOperacoes.EstoqueParcial->Fechar();
    TFrmBasico::done(resultado);
}

// Wraps the button actions. An EAbort ends the action in silence, which needs its clause ahead of
// the general one; any other std::exception becomes an error message and the menu stays open. By
// then the action's locals are gone, a TEspera included.
void TFrmMenuFiscalNFCe::Executar(const std::function<void()>& acao) {
    try {
        acao();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        TMensagemControl::ShowErro(MensagemExcecao(e));
    }
}

// The checks come first, then the wait, then the export. In SC a partial stock needs at least one
// product, and a missing list counts as an empty one; elsewhere an empty partial list goes on to
// the export.
void TFrmMenuFiscalNFCe::GravarRegistrosClick() {
    Executar([this] {
        TProdutosEscolhidosPAF* parcial = FOperacoes.EstoqueParcial;
        const bool estoqueParcial = pgcEstoque->currentIndex() == 1;
        if (SantaCatarina() && estoqueParcial && (!parcial || parcial->Quantidade() == 0))
            throw EInvalidOpException(QStringLiteral("Selecione pelo menos um produto para o estoque parcial"));
        if (!FOperacoes.GravarRegistros) throw EInvalidOpException(QStringLiteral("Menu fiscal sem exportacao."));
        // Lives to the end of the lambda, thus through the export and the generated-file dialog
        // when the operation calls back during the call.
        const TEspera espera(QStringLiteral("Aguarde gerando arquivo de registros do Paf-NFC-e..."));
        // The whole stock: no product list.
        if (!estoqueParcial && parcial) parcial->Fechar();
        // The file name is not known here: the operation chooses it and reports it through the
        // callback. The wait's Id is captured by value, so the callback holds no reference to the
        // local espera.
        FOperacoes.GravarRegistros(edtDataInicial->date(), edtDataFinal->date(),
                                   [this, id = espera.Id](const QString& arquivo) {
                                       ExibirArquivoGerado(QStringLiteral("Registros do PAF-NFC-e"), arquivo, id, this);
                                   });
    });
}

// Unlike the register file, the name is made here and given to the export, and the generated-file
// dialog follows once the export has returned. If the export throws, the dialog is skipped and
// Executar shows the error.
void TFrmMenuFiscalNFCe::EmitirVendasIdentificadasClick() {
    Executar([this] {
        if (!FOperacoes.GravarVendasIdentificadas)
            throw EInvalidOpException(QStringLiteral("Menu fiscal sem exportacao."));
        const TEspera espera(QStringLiteral("Aguarde a geração do arquivo Vendas Identificadas pelo CPF/CNPJ..."));
        const QDateTime agora = FContexto.Agora ? FContexto.Agora() : Kestro::Relogio::Agora();
        // The folder and the name are simply joined, hence the trailing "/" required of
        // DiretorioArquivos. With no folder function the name stands alone, as a relative path. On
        // 5 March 2024 at 14:07:09 the name is ArqZ_20240305140709.TXT.
        const QString pasta = FContexto.DiretorioArquivos ? FContexto.DiretorioArquivos() : QString();
        const QString arquivo =
            pasta + QStringLiteral("ArqZ_%1.TXT").arg(agora.toString(QStringLiteral("yyyyMMddHHmmss")));
        // The combo index goes back to a month from 1 to 12: "Dezembro" is index 11 and is passed
        // as 12.
        FOperacoes.GravarVendasIdentificadas(cbMes->currentIndex() + 1, edtAno->value(), edtCpfCnpj->text(), arquivo);
        ExibirArquivoGerado(QStringLiteral("Vendas identificadas pelo CPF/CNPJ"), arquivo, espera.Id, this);
    });
}

// Opens the list if needed, asks for a product, adds it and selects its row. The list is opened
// before the search, so a cancelled search leaves it open with nothing added.
void TFrmMenuFiscalNFCe::IncluirProdutoClick() {
    Executar([this] {
        TProdutosEscolhidosPAF* parcial = FOperacoes.EstoqueParcial;
        if (!parcial) return;
        // A list already open is left as it is, so a second product joins the first. The
        // operations' own way of opening is preferred, with a direct Abrir when they offer none.
        if (!parcial->Aberta()) {
            if (FOperacoes.AbrirEstoqueParcial)
                FOperacoes.AbrirEstoqueParcial();
            else
                parcial->Abrir();
        }
        if (!FContexto.BuscarProduto) return;
        const std::optional<TProdutoEscolhidoMenuFiscal> produto = FContexto.BuscarProduto(this);
        if (!produto) return;
        parcial->Incluir(VariantParaInteiro(produto->Identificador), produto->Descricao);
        // Selects the last row, counting on Incluir to add at the end: with three products that is
        // row 2.
        grdEstoqueParcial->selectRow(parcial->Quantidade() - 1);
    });
}

// An empty or missing list returns before the question, so the operator is not asked to confirm a
// removal that has no product.
void TFrmMenuFiscalNFCe::RemoverProdutoClick() {
    Executar([this] {
        TProdutosEscolhidosPAF* parcial = FOperacoes.EstoqueParcial;
        if (!parcial || parcial->Quantidade() == 0) return;
        if (TMensagemControl::ShowConfirmacao(QStringLiteral("Deseja remover o produto selecionado?"), 0x100) !=
            Mensagens::mrYes)
            return;
        // With no current cell in the grid, row 0 is used; the check above has already established
        // that a row exists.
        const int linha = grdEstoqueParcial->currentIndex().isValid() ? grdEstoqueParcial->currentIndex().row() : 0;
        parcial->Remover(linha);
    });
}

// The module is a child of dono, which deletes it. The returned functions and EstoqueParcial hold
// bare pointers into it, so the structure and its copies may be used only while dono is alive.
TOperacoesMenuFiscalNFCe CriarOperacoesMenuFiscal(QObject* dono, TContextoExportacaoMenuFiscal contexto) {
    auto* modulo = new TDtmMenuFiscal(dono, std::move(contexto));
    TOperacoesMenuFiscalNFCe o;
    o.EstoqueParcial = &modulo->ProdutosEscolhidos();
    o.AbrirEstoqueParcial = [modulo] { modulo->ProdutosEscolhidos().Abrir(); };
    o.GravarVendasIdentificadas = [modulo](int mes, int ano, const QString& cpfCnpj, const QString& arquivo) {
        modulo->GravarArquivoZ(mes, ano, cpfCnpj, arquivo);
    };
    o.GravarRegistros = [modulo](const QDate& inicio, const QDate& fim, const TNotificarArquivoPaf& notificar) {
        modulo->GravarArquivoRegistrosPaf(inicio, fim, notificar);
    };
    return o;
}

// The mode is checked inside the try, so a wrong mode is reported by the same path as a failure to
// build the window. The window is local and is destroyed on return, along with its module.
void ExibirMenuFiscalNFCe(QWidget* proprietario, const TContextoMenuFiscalNFCe& contexto) {
    try {
        if (!contexto.ModoNFCe)
            throw EInvalidOpException(QStringLiteral("Configure o modo do PDV antes de abrir o menu fiscal."));
        TFrmMenuFiscalNFCe tela(proprietario, contexto);
        tela.exec();
    } catch (const EAbort&) {
        // Passed on untouched, so an operation already cancelled shows no second message and the
        // caller still learns of it.
        throw;
    } catch (const std::exception& e) {
        TMensagemControl::ShowErro(MensagemExcecao(e), true);
    }
}

} // namespace Kestro::PDV::Fiscal
