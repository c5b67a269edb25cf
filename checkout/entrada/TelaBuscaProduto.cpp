/*
 * Turns typed text into a list of active products and copies the row the operator picks into a
 * commercial product object. A text change empties the list and starts a pause; when the pause
 * ends, or a key or confirmation cuts it short, the query runs and the first row becomes current.
 * A change of row then updates the summary and starts the separate picture path of wait, request
 * and polling. FLinhas, FConsultaAberta and the table model describe one result and must change
 * together; LinhaAtual is the gate through which the other methods read the selection. FFechando
 * makes late timer and signal handlers return early once closing has begun.
 */
#include "checkout/entrada/TelaBuscaProduto.h"

#include <QBuffer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "checkout/entrada/internal/ModeloTabela.h"
#include "checkout/entrada/internal/TecladoTela.h"
#include "foundation/commercial/ComercialModelos.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "sale/TextoValores.h"

namespace Kestro::PDV::Vendas {

using Apresentacao::Interno::TColunaTabela;
using Apresentacao::Interno::TModeloTabela;
using Infraestrutura::RegistrarLogPDV;

namespace {

// The timers are left repeating: the search and wait handlers stop theirs as a first step, while
// the polling timer relies on firing again until an answer arrives.
QTimer* NovoTimer(QObject* dono, int intervalo, const char* nome) {
    auto* t = new QTimer(dono);
    t->setObjectName(QString::fromLatin1(nome));
    t->setInterval(intervalo);
    return t;
}

QString Preco(Currency valor) { return FormatarMoeda(valor, QLocale()); }

} // namespace

TFrmProdutoBusca::TFrmProdutoBusca(QWidget* Dono, TContextoBuscaProduto Contexto)
    : TFrmBasicoDialogo(Dono), FContexto(std::move(Contexto)) {
    // Tests the member, because the parameter has already been moved from in the initialiser list.
    if (!FContexto.Consulta) throw EArgumentNilException(QStringLiteral("Consulta"));
    setObjectName(QStringLiteral("frmProdutoBusca"));
    setWindowTitle(QStringLiteral("Buscar produto"));
    lblDescricaoTela->setText(QStringLiteral("Buscar produto"));
    lblSubtituloVenda->setText(QStringLiteral("Localize pelo nome e selecione o item para o cupom."));
    lblSubtituloVenda->show();
    btnConfirmar->setText(QStringLiteral("Selecionar produto"));
    btnCancelar->setText(QStringLiteral("Voltar"));

    auto* raiz = new QVBoxLayout(Conteudo());
    auto* gbxProduto = new QGroupBox(QStringLiteral("Descrição do produto"), Conteudo());
    gbxProduto->setObjectName(QStringLiteral("gbxProduto"));
    auto* lb = new QVBoxLayout(gbxProduto);
    edtDescricaoProduto = new QLineEdit(gbxProduto);
    edtDescricaoProduto->setObjectName(QStringLiteral("edtDescricaoProduto"));
    lb->addWidget(edtDescricaoProduto);
    raiz->addWidget(gbxProduto);

    auto* meio = new QHBoxLayout;
    auto* lista = new QVBoxLayout;
    gridProduto = new QTableView(Conteudo());
    gridProduto->setObjectName(QStringLiteral("gridProduto"));
    gridProduto->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridProduto->setSelectionMode(QAbstractItemView::SingleSelection);
    gridProduto->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridProduto->verticalHeader()->hide();
    // A child of the viewport, not of the grid, so the notice covers the row area and leaves the
    // header visible.
    lblGridVazio = new QLabel(gridProduto->viewport());
    lblGridVazio->setObjectName(QStringLiteral("lblGridVazio"));
    lblGridVazio->setAlignment(Qt::AlignCenter);
    lblGridVazio->setWordWrap(true);
    // Lets clicks on the notice reach the grid underneath.
    lblGridVazio->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The notice covers the grid's empty area (it has no layout to size it).
    gridProduto->viewport()->installEventFilter(this);
    lista->addWidget(gridProduto, 1);
    auto* dica = new QLabel(QStringLiteral("Use as setas para selecionar. Duplo clique confirma."), Conteudo());
    dica->setObjectName(QStringLiteral("lblDica"));
    lista->addWidget(dica);
    meio->addLayout(lista, 1);
    pnlProdutoImagem = new QWidget(Conteudo());
    pnlProdutoImagem->setObjectName(QStringLiteral("pnlProdutoImagem"));
    auto* li = new QVBoxLayout(pnlProdutoImagem);
    imgProdutoImagem = new QLabel(pnlProdutoImagem);
    imgProdutoImagem->setObjectName(QStringLiteral("imgProdutoImagem"));
    imgProdutoImagem->setAlignment(Qt::AlignCenter);
    imgProdutoImagem->setMinimumSize(160, 160);
    li->addWidget(imgProdutoImagem);
    // Stays hidden until a picture has been decoded, so the list has the full width meanwhile.
    pnlProdutoImagem->hide();
    meio->addWidget(pnlProdutoImagem);
    raiz->addLayout(meio, 1);

    pnlResumoProduto = new QWidget(Conteudo());
    pnlResumoProduto->setObjectName(QStringLiteral("pnlResumoProduto"));
    auto* lr = new QHBoxLayout(pnlResumoProduto);
    lblNomeProdutoSelecionado = new QLabel(pnlResumoProduto);
    lblNomeProdutoSelecionado->setObjectName(QStringLiteral("lblNomeProdutoSelecionado"));
    lblPrecoProdutoSelecionado = new QLabel(pnlResumoProduto);
    lblPrecoProdutoSelecionado->setObjectName(QStringLiteral("lblPrecoProdutoSelecionado"));
    lr->addWidget(lblNomeProdutoSelecionado, 1);
    lr->addWidget(lblPrecoProdutoSelecionado);
    raiz->addWidget(pnlResumoProduto);

    Apresentacao::Interno::VincularTecladoBusca(this, pnlBotton, edtDescricaoProduto,
                                                QStringLiteral("Descrição do produto"));

    // Reads FLinhas through this at the moment a cell is drawn, so replacing the list needs no new
    // columns. The index must lie within FLinhas, which is why changes to the list are followed by
    // Recarregar with the new size.
    const auto linha = [this](int i) -> const TLinhaBuscaProduto& { return FLinhas.at(i); };
    const Qt::Alignment direita = Qt::AlignRight | Qt::AlignVCenter;
    FModelo = new TModeloTabela(
        {
            {QStringLiteral("Código"), [=](int i) { return QString::number(linha(i).IDProduto); }, direita},
            {QStringLiteral("Descrição do produto"), [=](int i) { return linha(i).Descricao; }},
            {QStringLiteral("Estoque"),
             [=](int i) { return FormatarNumero(linha(i).Estoque, 0, 4, true, QLocale()); }, direita},
            {QStringLiteral("Unid."), [=](int i) { return linha(i).Unidade; }},
            {QStringLiteral("Valor unitário"), [=](int i) { return Preco(linha(i).ValorUnitario); }, direita},
            {QStringLiteral("ST"), [=](int i) { return linha(i).AliquotaTipo; }},
            {QStringLiteral("Alíquota"),
             [=](int i) { return FormatarNumero(linha(i).AliquotaValor, 2, 2, false, QLocale()); }, direita},
            {QStringLiteral("IPPT"), [=](int i) { return linha(i).TipoProducao; }},
            {QStringLiteral("IAT"), [=](int i) { return linha(i).TipoArredondamento; }},
        },
        this);
    gridProduto->setModel(FModelo);
    // The description takes what the other columns leave; none of them wraps.
    gridProduto->setWordWrap(false);
    gridProduto->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Section 1 is the description; a column inserted before it must shift this index.
    gridProduto->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The selection model only exists once setModel has run, so this connection has to come after
    // it. Setting another model later would leave it attached to the old selection model.
    connect(gridProduto->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { LinhaAlterada(); });
    // Goes through the button, so a double click obeys the same enabled state and takes the same
    // route as a normal confirmation.
    connect(gridProduto, &QTableView::doubleClicked, this, [this] {
        if (btnConfirmar->isEnabled()) btnConfirmar->click();
    });

    tmrPesquisar = NovoTimer(this, 300, "tmrPesquisar");
    tmrAguardarImagem = NovoTimer(this, 250, "tmrAguardarImagem");
    tmrReceberImagem = NovoTimer(this, 100, "tmrReceberImagem");
    connect(tmrPesquisar, &QTimer::timeout, this, [this] { PesquisarAposPausa(); });
    connect(tmrAguardarImagem, &QTimer::timeout, this, [this] { IniciarImagemProduto(); });
    connect(tmrReceberImagem, &QTimer::timeout, this, [this] { ReceberImagemProduto(); });
    connect(edtDescricaoProduto, &QLineEdit::textChanged, this, [this] { DescricaoAlterada(); });
    edtDescricaoProduto->installEventFilter(this);

    if (FContexto.AtualizarCadastros) FContexto.AtualizarCadastros();
    // Created here and not on confirmation, so Produto() returns a cleared object, not null, when
    // the dialog is cancelled.
    FProduto = Comercial::CriarProdutoComercial();
    FProduto->Clear();
    edtDescricaoProduto->clear();
    // Sets the empty state explicitly, since clearing a field that is already empty emits no
    // textChanged. It uses the model and the labels, so it must follow their creation.
    FecharConsulta();
    lblGridVazio->setText(QStringLiteral("Digite a descrição para buscar produtos."));
    ConfigurarJanelaBusca();
    AtualizarResumo();
    resize(900, 560);
}

// Covers a dialog destroyed without passing through done. The picture cleanup touches child
// widgets, which still exist here but are gone after the base destructor.
TFrmProdutoBusca::~TFrmProdutoBusca() {
    FFechando = true;
    EncerrarImagem();
}

void TFrmProdutoBusca::showEvent(QShowEvent* e) {
    TFrmBasicoDialogo::showEvent(e);
    // Setting the text emits textChanged, so an initial text is searched after the pause just like
    // a typed one. The selection made next lets the first key replace it.
    if (!FTextoInicial.isEmpty()) edtDescricaoProduto->setText(FTextoInicial);
    edtDescricaoProduto->selectAll();
    edtDescricaoProduto->setFocus();
}

// Empties the list at once, not when the new search runs, so a row found for the old text cannot
// be confirmed during the pause. Keys at 0, 100 and 200 ms lead to a single search at about 500
// ms, because each one restarts the timer.
void TFrmProdutoBusca::DescricaoAlterada() {
    if (FFechando) return;
    tmrPesquisar->stop();
    LimparImagem();
    FecharConsulta();
    btnConfirmar->setEnabled(false);
    if (!edtDescricaoProduto->text().trimmed().isEmpty()) {
        lblGridVazio->setText(QStringLiteral("Aguardando digitacao..."));
        tmrPesquisar->start();
    } else {
        lblGridVazio->setText(QStringLiteral("Digite a descrição para buscar produtos."));
    }
}

void TFrmProdutoBusca::FecharConsulta() {
    // The flag falls before the rows go, so LinhaAtual already answers -1 if reloading the model
    // reports a row change.
    FConsultaAberta = false;
    FLinhas.clear();
    FModelo->Recarregar(0);
    lblGridVazio->setVisible(true);
    AtualizarResumo();
}

// Called by the timer and also directly by the key filter and the confirmation; stopping the timer
// first prevents a second search for the same text.
void TFrmProdutoBusca::PesquisarAposPausa() {
    tmrPesquisar->stop();
    if (FFechando) return;
    const QString texto = MarcarCodigoExato(edtDescricaoProduto->text(), FModoCodigoExato);
    FecharConsulta();
    if (texto.isEmpty()) return;
    lblGridVazio->setText(QStringLiteral("Nenhum produto encontrado."));
    QList<TLinhaBuscaProduto> linhas;
    // Only rows whose trimmed Ativo is exactly "S" are kept: "S " passes, while "N" or an empty
    // value is dropped.
    for (const TLinhaBuscaProduto& l : FContexto.Consulta->PesquisarProdutos(texto))
        if (l.Ativo.trimmed() == u"S") linhas.append(l);
    if (linhas.isEmpty()) return;  // the query closes again without a row
    // Rows and flag are set before the model reloads and the first row is selected, because that
    // selection runs LinhaAlterada, which needs LinhaAtual to see the new result.
    FLinhas = linhas;
    FConsultaAberta = true;
    FModelo->Recarregar(int(FLinhas.size()));
    lblGridVazio->setVisible(false);
    gridProduto->setCurrentIndex(FModelo->index(0, 0));
    AtualizarResumo();
}

bool TFrmProdutoBusca::eventFilter(QObject* Objeto, QEvent* Evento) {
    if (Objeto == gridProduto->viewport() && Evento->type() == QEvent::Resize)
        lblGridVazio->setGeometry(gridProduto->viewport()->rect());
    if (Objeto == edtDescricaoProduto && Evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(Evento)->key();
        const bool enter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
        if (enter || tecla == Qt::Key_Up || tecla == Qt::Key_Down) {
            // A pending search runs before the key is applied, so the move happens within the
            // result for the current text. Down during the pause selects row 0 through the search
            // and then moves to row 1, if there is one.
            if (tmrPesquisar->isActive()) PesquisarAposPausa();
            if (FConsultaAberta && !enter) {
                const int atual = LinhaAtual();
                // Clamps at both ends without wrapping. With three rows, Down on row 2 gives
                // min(3, 2) = 2 and Up on row 0 gives max(-1, 0) = 0.
                const int nova = tecla == Qt::Key_Down ? std::min(atual + 1, int(FLinhas.size()) - 1)
                                                       : std::max(atual - 1, 0);
                gridProduto->setCurrentIndex(FModelo->index(nova, 0));
            }
            // Consumes the key even when nothing is listed, so Enter in this field runs a pending
            // search but does not confirm from here.
            return true;
        }
    }
    return TFrmBasicoDialogo::eventFilter(Objeto, Evento);
}

// Returns -1 when no result is open, no row is current or the index lies outside FLinhas, so
// callers need only test the sign.
int TFrmProdutoBusca::LinhaAtual() const {
    if (!FConsultaAberta) return -1;
    const int r = gridProduto->currentIndex().row();
    return r >= 0 && r < FLinhas.size() ? r : -1;
}

// 0 stands for no product, the same value FCodigoImagem holds when no picture is wanted.
int32_t TFrmProdutoBusca::ProdutoAtual() const {
    const int r = LinhaAtual();
    return r < 0 ? 0 : FLinhas.at(r).IDProduto;
}

// Asked again at each stage of the picture path, so switching pictures off also stops a request
// already under way.
bool TFrmProdutoBusca::PermiteImagem() const { return FContexto.PermiteImagem && FContexto.PermiteImagem(); }

void TFrmProdutoBusca::LinhaAlterada() {
    if (FFechando) return;
    AtualizarResumo();
    const int32_t produto = ProdutoAtual();
    if (produto <= 0 || !PermiteImagem()) {
        LimparImagem();
        return;
    }
    if (produto != FCodigoImagem) {
        // Asked only once the selection rests on the row.
        LimparImagem();
        // Must come after LimparImagem, which resets the code to 0. Passing quickly over products
        // 10, 11 and 12 restarts the wait each time, so only 12 is requested.
        FCodigoImagem = produto;
        tmrAguardarImagem->start();
    }
}

void TFrmProdutoBusca::IniciarImagemProduto() {
    tmrAguardarImagem->stop();
    // The conditions are checked again because the selection or the permission may have changed
    // during the wait.
    if (FFechando || !PermiteImagem() || LinhaAtual() < 0 || FCodigoImagem == 0 || ProdutoAtual() != FCodigoImagem) {
        LimparImagem();
        return;
    }
    // The reader is kept for later rows and released only by EncerrarImagem. Without a factory, or
    // if it returns null, no picture is requested.
    if (!FImagemAsync && FContexto.CriarLeitorImagem) FImagemAsync = FContexto.CriarLeitorImagem();
    if (!FImagemAsync) return;
    FVersaoImagem = FImagemAsync->Solicitar(FCodigoImagem);
    tmrReceberImagem->start();
}

void TFrmProdutoBusca::ReceberImagemProduto() {
    if (FFechando || !PermiteImagem() || LinhaAtual() < 0 || ProdutoAtual() != FCodigoImagem || !FImagemAsync) {
        LimparImagem();
        return;
    }
    QByteArray dados;
    QString erro;
    // No answer yet: the timer keeps running and asks again on its next tick, until LimparImagem
    // or an answer stops it.
    if (!FImagemAsync->Obter(FCodigoImagem, dados, erro, FVersaoImagem)) return;
    tmrReceberImagem->stop();
    if (!erro.isEmpty()) {
        RegistrarLogPDV(QStringLiteral("F3: erro ao ler imagem do produto: ") + erro);
        return;
    }
    if (dados.isEmpty()) return;
    QBuffer buffer(&dados);
    QImageReader leitor(&buffer);
    const QImage imagem = leitor.read();
    if (imagem.isNull()) {
        // A picture that does not decode is no picture; the operator is not interrupted.
        imgProdutoImagem->clear();
        pnlProdutoImagem->hide();
        RegistrarLogPDV(QStringLiteral("F3: imagem invalida: ") + leitor.errorString());
        return;
    }
    // Scales to the fixed 160 x 160 minimum, not the current size, so the layout does not affect
    // the picture. An 800 x 400 image becomes 160 x 80, and a smaller one is enlarged to fit.
    imgProdutoImagem->setPixmap(QPixmap::fromImage(imagem).scaled(imgProdutoImagem->minimumSize(), Qt::KeepAspectRatio,
                                                                  Qt::SmoothTransformation));
    pnlProdutoImagem->show();
}

// Returns the picture path to its idle state but keeps the reader, so the next row can reuse it.
void TFrmProdutoBusca::LimparImagem() {
    tmrAguardarImagem->stop();
    tmrReceberImagem->stop();
    FCodigoImagem = 0;
    FVersaoImagem = 0;
    if (FImagemAsync) FImagemAsync->Cancelar();
    pnlProdutoImagem->hide();
    imgProdutoImagem->clear();
}

// May run twice, from done and then from the destructor; the reset pointer makes the second run
// skip the reader.
void TFrmProdutoBusca::EncerrarImagem() {
    LimparImagem();
    if (FImagemAsync) FImagemAsync->Encerrar();
    FImagemAsync.reset();
}

void TFrmProdutoBusca::AtualizarResumo() {
    const int r = LinhaAtual();
    btnConfirmar->setEnabled(r >= 0);
    lblNomeProdutoSelecionado->setText(r >= 0 ? FLinhas.at(r).Descricao : QString());
    lblPrecoProdutoSelecionado->setText(r >= 0 ? Preco(FLinhas.at(r).ValorUnitario) : QString());
    // A row with an empty description hides the panel but still leaves the confirm button enabled.
    pnlResumoProduto->setVisible(!lblNomeProdutoSelecionado->text().isEmpty());
}

void TFrmProdutoBusca::btnConfirmarClick() {
    // A confirmation arriving during the pause searches first, and so takes the first row for the
    // new text.
    if (tmrPesquisar->isActive()) PesquisarAposPausa();
    const int r = LinhaAtual();
    if (r < 0) {
        edtDescricaoProduto->setFocus();
        Mensagens::TMensagemControl::ShowErro(
            QStringLiteral("Nenhum produto foi informado, escolha um produto antes de continuar."));
        return;
    }
    const TLinhaBuscaProduto& l = FLinhas.at(r);
    // The product is filled before the base class handles the confirmation, so it is complete when
    // the caller reads it. The reference into FLinhas requires that the list is not changed in
    // between.
    FProduto->SetCodigo(QString::number(l.IDProduto));
    FProduto->SetDescricao(l.Descricao.trimmed());
    FProduto->SetUnidade(l.Unidade.trimmed());
    FProduto->SetValorUnitario(l.ValorUnitario);
    TFrmBasicoDialogo::btnConfirmarClick();
}

void TFrmProdutoBusca::done(int Resultado) {
    // A refused close leaves the timers and the picture request running. After an accepted one
    // FFechando is not set back, so an instance serves a single showing.
    if (!FormCloseQuery()) return;
    FFechando = true;
    tmrPesquisar->stop();
    EncerrarImagem();
    TFrmBasicoDialogo::done(Resultado);
}

} // namespace Kestro::PDV::Vendas
