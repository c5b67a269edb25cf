/*
 * Builds a small checkout window by hand and links it to the item-entry logic through a set of
 * closures. The constructor creates the widgets first, then fills the dependencies with lambdas,
 * most of which read the window's public fields when called, so a test can change a field between
 * two readings and the next one sees it. Keys sent to the field pass through the event filter to
 * the entry object. Confirmed items go to the sale service, and the grid is refilled by fetching
 * the selected sale again.
 */
#include "checkout/entrada/tests/JanelaEntradaTeste.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

#include "checkout/entrada/TelaBuscaProduto.h"
#include "checkout/entrada/TelaProdutoGrade.h"
#include "checkout/entrada/internal/ModeloTabela.h"
#include "foundation/commercial/ComercialModelos.h"
#include "foundation/messages/EventosPendentes.h"
#include "sale/TextoValores.h"

namespace Kestro::PDV::Teste {

using namespace Vendas;

TJanelaEntradaTeste::TJanelaEntradaTeste(std::shared_ptr<TServicoVendas> servico,
                                         std::shared_ptr<BancoDados::TConexao> conexao,
                                         BancoDados::TParametrosConexao parametros)
    : Desconto(Comercial::CriarDescontoComercial()), Acrescimo(Comercial::CriarAcrescimoComercial()),
      Cliente(Comercial::CriarClienteComercial()), Consulta(std::make_shared<TConsultaProdutoFireDAC>(conexao)),
      Servico(std::move(servico)) {
    resize(1008, 690);
    auto* raiz = new QVBoxLayout(this);
    Informacao = new QLabel(QStringLiteral("Venda salva. Inclua itens ou continue o pagamento."), this);
    raiz->addWidget(Informacao);
    Grade = new QTableView(this);
    Grade->verticalHeader()->hide();
    // As the window's grid: whole rows only, never a scroll bar.
    Grade->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grade->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    // Copied into each column lambda below, it holds only the window pointer, so a cell reads
    // whatever Itens contains at the moment it is drawn. The index is not checked here: the row
    // count given to the model has to match Itens.
    const auto l = [this](int i) -> const TLinhaItemCupom& { return Itens.at(i); };
    FModelo = new Apresentacao::Interno::TModeloTabela(
        {{QStringLiteral("Item"), [=](int i) { return QString::number(l(i).IDItem); }},
         {QStringLiteral("Descrição"), [=](int i) { return l(i).Descricao; }},
         {QStringLiteral("Qtd."), [=](int i) { return FormatarNumero(l(i).Quantidade, 0, 3, true, br); }},
         {QStringLiteral("Total"), [=](int i) { return FormatarNumero(l(i).Total, 2, 2, true, br); }}},
        this);
    Grade->setModel(FModelo);
    raiz->addWidget(Grade, 1);
    PainelValores = new QWidget(this);
    auto* lv = new QHBoxLayout(PainelValores);
    ProdutoConsulta = new QLabel(PainelValores);
    Instrucao = new QLabel(PainelValores);
    Quantidade = new QLabel(PainelValores);
    Unitario = new QLabel(PainelValores);
    Total = new QLabel(PainelValores);
    for (QLabel* x : {ProdutoConsulta, Instrucao, Quantidade, Unitario, Total}) lv->addWidget(x);
    raiz->addWidget(PainelValores);
    // Created as a child of the window but added to no layout, so showing it moves no other
    // widget, and its place must be set by the code that shows it.
    Imagem = new QLabel(this);
    Imagem->hide();
    Subtotal = new QLabel(this);
    raiz->addWidget(Subtotal);
    PainelGeral = new QWidget(this);
    auto* lg = new QVBoxLayout(PainelGeral);
    lg->addStretch(1);
    PainelDigitacao = new QWidget(PainelGeral);
    auto* ld = new QVBoxLayout(PainelDigitacao);
    Digitacao = new QLineEdit(PainelDigitacao);
    Digitacao->setObjectName(QStringLiteral("edtDigitacao"));
    ld->addWidget(Digitacao);
    lg->addWidget(PainelDigitacao);
    raiz->addWidget(PainelGeral);

    Etiquetas.OnGetPrecoUnitario = [this](const QString& codigo, Currency& preco) {
        preco = Consulta->PrecoProdutoPorCodigo(codigo);
    };

    Apresentacao::TDependenciasEntrada d;
    // The list is positional: its order must follow the fields of the receiving structure. The
    // null entry is a widget this window does not have.
    d.Widgets = {this, Digitacao, PainelDigitacao, PainelGeral, nullptr, PainelValores, ProdutoConsulta,
                 Instrucao, Quantidade, Unitario, Total, Imagem, Informacao, Subtotal};
    d.Formato = [] { return QLocale(QLocale::Portuguese, QLocale::Brazil); };
    d.VendaSelecionada = [this] { return Selecionada; };
    d.RecuperarVenda = [this](const QString& v) { return Servico->Recuperar(v); };
    d.AtualizarSelecao = [this] { Recarregar(); };
    // With RecusaEstado empty the check passes. Any other text is thrown as the message of an
    // EVenda, which lets a test refuse a reading with words of its own choice.
    d.VerificarEstadoLeitura = [this] {
        if (!RecusaEstado.isEmpty()) throw EVenda(RecusaEstado);
    };
    d.ConsultandoPreco = [this] { return ConsultandoPreco; };
    d.DefinirConsultandoPreco = [this](bool v) { ConsultandoPreco = v; };
    d.CabecalhoAberto = [this] { return !Selecionada.isEmpty(); };
    d.PainelCupomVisivel = [this] { return !Selecionada.isEmpty(); };
    d.FocarDigitacao = [this](bool limpar) {
        if (limpar) Digitacao->clear();
        Digitacao->setFocus();
    };
    d.ProcessarMensagens = [] { Mensagens::ProcessarEventosSemEntrada(); };
    // Realces goes up only when there was a row to mark, as an empty list returns first. With
    // three items the current row becomes 2.
    d.RealcarUltimoItem = [this] {
        if (Itens.isEmpty()) return;
        Grade->setCurrentIndex(FModelo->index(int(Itens.size()) - 1, 0));
        ++Realces;
    };
    d.ValidarSupervisor = [this] { return SupervisorAutoriza; };
    d.BloquearQuantidadeZero = [this] { return BloquearEstoque; };
    d.SolicitaObservacao = [this] { return PedirObservacao; };
    d.CapturarFiscalItem = [](int32_t, const QString&) {
        return QStringLiteral(R"({"cfop":"5102","orig":"0","cst":"00","aliq":"18"})");
    };
    // Hands out a closure instead of adding the item at once. The sale in dados is replaced only
    // after the service returns, so an exception leaves it as it was.
    d.AdicionarItem = [this]() -> TAdicionarItemCheckout {
        return [this](const QString& venda, const QString& comando, TDadosVenda& dados, const TItemVenda& item) {
            dados = Servico->AdicionarItem(venda, comando, item);
        };
    };
    d.Desconto = [this] { return Desconto; };
    d.Acrescimo = [this] { return Acrescimo; };
    d.Cliente = [this] { return Cliente; };
    // The counter goes up before it is used, so the first identifier is ITEM-1. Identifiers are
    // unique within one window only; a second window starts again at ITEM-1.
    d.GerarIdentificador = [this] { return QStringLiteral("ITEM-%1").arg(++Identificadores); };
    d.Consulta = Consulta;
    d.CriarBuscaProduto = [this](QWidget* dono) {
        TContextoBuscaProduto c;
        c.Consulta = Consulta;
        return std::make_unique<TFrmProdutoBusca>(dono, c);
    };
    d.SelecionarGrade = [this](QWidget* dono, int32_t produto, const QString& descricao, int& resposta) {
        return TFrmProdutoGrade::ExibirSelecao(dono, *Consulta, produto, descricao, resposta);
    };
    // Captured by value because the constructor's parameter is gone by the time the closure runs.
    d.ParametrosSugestoes = [parametros] { return parametros; };
    d.Balanca.Inicializar = [this] { return BalancaConfigurada; };
    // The reading is stored before it is returned, so UltimoPeso repeats what was last read and
    // not the current Peso. After reading 1.25 and setting Peso to 2, it still answers 1.25.
    d.Balanca.LerPeso = [this] {
        UltimaLeitura = Peso;
        return Peso;
    };
    d.Balanca.UltimoPeso = [this] { return UltimaLeitura; };
    // A new MascaraEtiqueta reaches the decoder only through this call; setting the field alone
    // does not change how labels are read.
    d.Balanca.ConfigurarEtiqueta = [this] { Etiquetas.SetCodificacao(MascaraEtiqueta); };
    d.Balanca.PrefixoEtiqueta = [this] { return Etiquetas.Prefixo(); };
    d.Balanca.EtiquetaPorPeso = [this] { return Etiquetas.Codificacao().contains(u'P'); };
    d.Balanca.LerEtiqueta = [this](const QString& etiqueta) { return LerEtiquetaBalanca(Etiquetas, etiqueta); };
    d.Balanca.TotalEtiqueta = [this] { return Etiquetas.Total(); };
    // Must come before the event filter and the signal connection, since both use Entrada without
    // testing it for null.
    Entrada = std::make_unique<Apresentacao::TEntradaItemCheckout>(d);
    Digitacao->installEventFilter(this);
    connect(Digitacao, &QLineEdit::textChanged, this, [this] { Entrada->TextoAlterado(); });
}

// The field is a child widget, deleted by the QWidget base only after Entrada and the other
// members are gone. Taking the filter off first stops a late event on the field from being sent to
// this window.
TJanelaEntradaTeste::~TJanelaEntradaTeste() { Digitacao->removeEventFilter(this); }

bool TJanelaEntradaTeste::eventFilter(QObject* objeto, QEvent* evento) {
    // A true result from ProcessarTecla consumes the key, so the line edit never sees it; false
    // lets the character be typed as usual. Other events and other objects take the default path.
    if (objeto == Digitacao && evento->type() == QEvent::KeyPress)
        return Entrada->ProcessarTecla(static_cast<QKeyEvent*>(evento));
    return QWidget::eventFilter(objeto, evento);
}

// Itens has to be replaced before the model learns the new count, because the cells index it
// directly. With no sale selected the list becomes empty and the service is not asked.
void TJanelaEntradaTeste::Recarregar() {
    Itens = Selecionada.isEmpty() ? QList<TLinhaItemCupom>() : LinhasItensCupom(Servico->Recuperar(Selecionada));
    FModelo->Recarregar(int(Itens.size()));
}

// The events go straight to the field, so each one meets the event filter first. Nothing is
// cleared beforehand: the line is added to text already in the field.
void TJanelaEntradaTeste::Ler(const QString& linha) {
    QTest::keyClicks(Digitacao, linha);
    QTest::keyClick(Digitacao, Qt::Key_Return);
}

} // namespace Kestro::PDV::Teste
