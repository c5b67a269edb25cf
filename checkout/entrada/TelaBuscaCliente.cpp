/*
 * Lets the operator search customers and pick one, which comes back as the sale's consumer.
 * AtualizarFiltro queries into FClientes, tells the model how many rows there are, selects the
 * first and shows its details; the grid's columns, the detail fields and the confirmation read
 * that same list by row. Typing and the check box start a new query, and the arrow keys caught in
 * the filter field move the grid's row. SelecionarCliente wraps the modal run and copies the
 * result out.
 */
#include "checkout/entrada/TelaBuscaCliente.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "checkout/entrada/internal/ModeloTabela.h"
#include "checkout/entrada/internal/TecladoTela.h"
#include "foundation/messages/Control.h"

namespace Kestro::PDV::Vendas {

using Apresentacao::Interno::TModeloTabela;

namespace {

QLineEdit* CampoLeitura(QWidget* pai, const char* nome) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(true);
    return e;
}

} // namespace

TFrmClienteBusca::TFrmClienteBusca(QWidget* Dono, BancoDados::TConexao& Conexao,
                                   std::function<void()> AtualizarCadastros)
    : TFrmBasicoDialogo(Dono), FConexao(Conexao) {
    setObjectName(QStringLiteral("frmClienteBusca"));
    setWindowTitle(QStringLiteral("Procurar Cliente"));
    lblDescricaoTela->setText(QStringLiteral("Procurar Cliente"));

    auto* raiz = new QVBoxLayout(Conteudo());
    auto* gbxFiltro = new QGroupBox(QStringLiteral(" Filtro de busca  (Código, Nome, CPF, CNPJ)"), Conteudo());
    gbxFiltro->setObjectName(QStringLiteral("gbxFiltro"));
    auto* lf = new QHBoxLayout(gbxFiltro);
    edtFiltro = new QLineEdit(gbxFiltro);
    edtFiltro->setObjectName(QStringLiteral("edtFiltro"));
    edtFiltro->setMaxLength(50);
    CkbMostrarSomenteLiberados = new QCheckBox(QStringLiteral("Mostrar somente clientes LIBERADOS"), gbxFiltro);
    CkbMostrarSomenteLiberados->setObjectName(QStringLiteral("CkbMostrarSomenteLiberados"));
    CkbMostrarSomenteLiberados->setChecked(true);
    lf->addWidget(edtFiltro, 1);
    lf->addWidget(CkbMostrarSomenteLiberados);
    raiz->addWidget(gbxFiltro);

    gridClientes = new QTableView(Conteudo());
    gridClientes->setObjectName(QStringLiteral("gridClientes"));
    gridClientes->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridClientes->setSelectionMode(QAbstractItemView::SingleSelection);
    gridClientes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridClientes->verticalHeader()->hide();
    // The columns look their row up in FClientes when asked, so the list and the count given to
    // Recarregar must change together; at() needs an index inside the list.
    const auto c = [this](int i) -> const TClienteBusca& { return FClientes.at(i); };
    FModelo = new TModeloTabela(
        {
            {QStringLiteral("Código"), [=](int i) { return TCamposBuscaCliente::ExibirCodigo(c(i).IDCliente); }},
            {QStringLiteral("Sit."), [=](int i) { return c(i).Situacao; }},
            {QStringLiteral("Nome"), [=](int i) { return c(i).Nome; }},
            {QStringLiteral("CPF / CNPJ"), [=](int i) { return TCamposBuscaCliente::ExibirCpfCnpj(c(i).CPFCNPJ); }},
            {QStringLiteral("Telefone"), [=](int i) { return TCamposBuscaCliente::ExibirTelefone(c(i).Telefone); }},
        },
        this);
    gridClientes->setModel(FModelo);
    raiz->addWidget(gridClientes, 1);

    gbxDadosCliente = new QGroupBox(QStringLiteral(" Dados cadastrais do cliente selecionado "), Conteudo());
    gbxDadosCliente->setObjectName(QStringLiteral("gbxDadosCliente"));
    auto* fd = new QFormLayout(gbxDadosCliente);
    edtEndereco = CampoLeitura(gbxDadosCliente, "edtEndereco");
    edtComplemento = CampoLeitura(gbxDadosCliente, "edtComplemento");
    edtBairro = CampoLeitura(gbxDadosCliente, "edtBairro");
    edtCidade = CampoLeitura(gbxDadosCliente, "edtCidade");
    edtUF = CampoLeitura(gbxDadosCliente, "edtUF");
    edtCEP = CampoLeitura(gbxDadosCliente, "edtCEP");
    fd->addRow(QStringLiteral("Endereço"), edtEndereco);
    fd->addRow(QStringLiteral("Complemento"), edtComplemento);
    fd->addRow(QStringLiteral("Bairro"), edtBairro);
    fd->addRow(QStringLiteral("Cidade"), edtCidade);
    fd->addRow(QStringLiteral("UF"), edtUF);
    fd->addRow(QStringLiteral("CEP"), edtCEP);
    lblObservacoes = new QLabel(QStringLiteral("Observações"), gbxDadosCliente);
    lblObservacoes->setObjectName(QStringLiteral("lblObservacoes"));
    memObservacoes = new QPlainTextEdit(gbxDadosCliente);
    memObservacoes->setObjectName(QStringLiteral("memObservacoes"));
    memObservacoes->setReadOnly(true);
    fd->addRow(lblObservacoes, memObservacoes);
    raiz->addWidget(gbxDadosCliente);

    auto* teclado = Apresentacao::Interno::VincularTecladoBusca(this, pnlBotton, edtFiltro, QStringLiteral("Filtro de busca"));
    connect(teclado, &Apresentacao::TFraEntradaTouchPDV::OnLayout, this, [this] { LayoutTeclado(); });
    ConfigurarJanelaBusca();

    // Must follow setModel, which installs the selection model this connection listens to.
    connect(gridClientes->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { MostrarDados(); });
    connect(edtFiltro, &QLineEdit::textChanged, this, [this] { AtualizarFiltro(); });
    connect(CkbMostrarSomenteLiberados, &QCheckBox::clicked, this, [this] { AtualizarFiltro(); });
    edtFiltro->installEventFilter(this);

    // Runs before the first query, so that query can find what the refresh brought in.
    if (AtualizarCadastros) AtualizarCadastros();
    edtFiltro->clear();
    // The field is already empty, so clear() raises no textChanged and the first query has to be
    // started here.
    AtualizarFiltro();
    resize(880, 600);
}

TFrmClienteBusca::~TFrmClienteBusca() = default;

bool TFrmClienteBusca::SelecionarCliente(QWidget* Dono, BancoDados::TConexao& Conexao,
                                         const std::function<void()>& AtualizarCadastros,
                                         TConsumidorVenda& Consumidor, QString& Situacao) {
    // Emptied first, so a cancelled search leaves no earlier customer in the caller's variables.
    Consumidor = {};
    Situacao.clear();
    TFrmClienteBusca tela(Dono, Conexao, AtualizarCadastros);
    if (tela.exec() != Mensagens::mrOk) return false;
    Consumidor = tela.ConsumidorSelecionado();
    Situacao = tela.SituacaoSelecionada();
    return true;
}

void TFrmClienteBusca::AtualizarFiltro() {
    // The query runs right here on each change of the text and replaces the list, so a pointer
    // obtained from ClienteAtual before this is no longer valid.
    FClientes = ConsultarClientes(FConexao, edtFiltro->text(), CkbMostrarSomenteLiberados->isChecked());
    FModelo->Recarregar(int(FClientes.size()));
    if (!FClientes.isEmpty()) gridClientes->setCurrentIndex(FModelo->index(0, 0));
    // Called directly because an empty result selects no row; the details of the previous customer
    // are cleared here.
    MostrarDados();
}

const TClienteBusca* TFrmClienteBusca::ClienteAtual() const {
    const int r = gridClientes->currentIndex().row();
    // Without a current row the index gives -1 and the answer is null, which the callers treat as
    // nothing chosen.
    return r >= 0 && r < FClientes.size() ? &FClientes.at(r) : nullptr;
}

void TFrmClienteBusca::MostrarDados() {
    const TClienteBusca* c = ClienteAtual();
    edtEndereco->setText(c ? c->Endereco : QString());
    edtComplemento->setText(c ? c->Complemento : QString());
    edtBairro->setText(c ? c->Bairro : QString());
    edtCidade->setText(c ? c->Cidade : QString());
    edtUF->setText(c ? c->UF : QString());
    edtCEP->setText(c ? TCamposBuscaCliente::ExibirCEP(c->CEP) : QString());
    memObservacoes->setPlainText(c ? c->Observacao : QString());
}

bool TFrmClienteBusca::eventFilter(QObject* Objeto, QEvent* Evento) {
    if (Objeto == edtFiltro && Evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(Evento)->key();
        if (tecla == Qt::Key_Down || tecla == Qt::Key_Up) {
            const int r = gridClientes->currentIndex().row();
            // Stops at both ends: with five rows, Down on row 4 gives min(5, 4) = 4 and Up on row
            // 0 gives 0. Without a current row (-1) both keys lead to row 0. An empty list yields
            // -1 for Down, which the next check keeps from the model.
            const int nova = tecla == Qt::Key_Down ? std::min(r + 1, int(FClientes.size()) - 1) : std::max(r - 1, 0);
            if (!FClientes.isEmpty()) gridClientes->setCurrentIndex(FModelo->index(nova, 0));
            // Consumed even when the list is empty, so these arrows do not reach the field itself.
            return true;
        }
    }
    return TFrmBasicoDialogo::eventFilter(Objeto, Evento);
}

void TFrmClienteBusca::showEvent(QShowEvent* e) {
    TFrmBasicoDialogo::showEvent(e);
    // The focus goes to the filter at each showing, so the operator can type without clicking
    // first.
    edtFiltro->setFocus();
}

void TFrmClienteBusca::btnConfirmarClick() {
    const TClienteBusca* c = ClienteAtual();
    if (!c) {
        edtFiltro->setFocus();
        Mensagens::TMensagemControl::ShowErro(
            QStringLiteral("Nenhum cliente foi informado, escolha um cliente antes de continuar."));
        return;
    }
    // Copied before the base confirmation, since c points into FClientes and SelecionarCliente
    // reads these copies after exec returns.
    FConsumidorSelecionado = ConsumidorDaConsulta(*c);
    FSituacaoSelecionada = c->Situacao;
    TFrmBasicoDialogo::btnConfirmarClick();
}

void TFrmClienteBusca::LayoutTeclado() {
    auto* teclado = TecladoTouch();
    if (teclado && teclado->Aberto()) {
        // Room for the keyboard: the notes go, the box ends just below the CEP.
        if (FAlturaDadosCliente == 0) FAlturaDadosCliente = gbxDadosCliente->height();
        lblObservacoes->hide();
        memObservacoes->hide();
        // The field is a child of the box, so its bottom edge is already in the box's coordinates.
        const int fim = edtCEP->geometry().bottom() + Apresentacao::EscalarPorDPI(this, 6);
        gbxDadosCliente->setFixedHeight(fim);
    } else if (FAlturaDadosCliente != 0) {
        // setFixedHeight pinned both limits; they are released before the resize, which would
        // otherwise be held to the compact height.
        gbxDadosCliente->setMinimumHeight(0);
        gbxDadosCliente->setMaximumHeight(QWIDGETSIZE_MAX);
        gbxDadosCliente->resize(gbxDadosCliente->width(), FAlturaDadosCliente);
        // Back to zero, so the next opening measures again and further signals with the keyboard
        // closed do nothing.
        FAlturaDadosCliente = 0;
        lblObservacoes->show();
        memObservacoes->show();
    }
}

} // namespace Kestro::PDV::Vendas
