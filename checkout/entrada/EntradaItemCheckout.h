#pragma once
// Item entry at the checkout window: the keys of the entry field ("+" the
// surcharge and "-" the discount of the next reading, "/" the scale, Enter
// the line), the interpretation of a line (quantity, code, scale label), the
// product resolution, the step-by-step inclusion of an item as one keyed
// command through the sale service (CupomVenderItem), the price check and
// the quick-consult card, and the description suggestions while typing.
//
// The window owns one instance over its own widgets and closures (filled
// from its records) and forwards the entry field's keys and changes. From
// the product lookup to the end of an inclusion the whole window takes no
// input, so no second reading, shortcut or click interleaves; every
// failure of a reading reaches the operator as one message with the field
// cleared and focused, the silent abort excepted. Main thread only.
#include <QLocale>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "checkout/entrada/SugestoesDescricao.h"
#include "foundation/commercial/ComercialContratos.h"
#include "sale/DadosVenda.h"
#include "sale/InclusaoItemCheckout.h"
#include "sale/ProdutoCadastro.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;

namespace Kestro::PDV::Vendas {
class TConsultaProdutoFireDAC;
class TFrmProdutoBusca;
class TFrmProdutoGrade;
} // namespace Kestro::PDV::Vendas

namespace Kestro::PDV::Apresentacao {

// The scale as the item entry uses it.
struct TBalancaEntrada {
    std::function<bool()> Inicializar;  // false when no scale model is configured
    std::function<void()> Ativar;
    std::function<void()> Desativar;
    std::function<double()> LerPeso;     // <= 0 on failure
    std::function<double()> UltimoPeso;  // a negative code on failure
    std::function<void()> ConfigurarEtiqueta;
    std::function<QString()> PrefixoEtiqueta;
    std::function<bool()> EtiquetaPorPeso;  // the label mask holds a weight
    std::function<Vendas::TDecomposicaoQuantidade(const QString& etiqueta)> LerEtiqueta;
    std::function<Currency()> TotalEtiqueta;  // total of the last decoded label
};

// The window's widgets the item entry writes.
struct TWidgetsEntrada {
    QWidget* Janela = nullptr;          // takes no input during an inclusion; owner of the dialogs
    QLineEdit* Digitacao = nullptr;     // edtDigitacao
    QWidget* PainelDigitacao = nullptr; // pnlDigitacao
    QWidget* PainelGeral = nullptr;     // pnlGeral: the suggestions' parent
    QListWidget* Sugestoes = nullptr;   // lstSugestoesProduto (created when empty)
    QWidget* PainelValores = nullptr;   // pnlProdutoValores: the quick-consult card's values
    QLabel* ProdutoConsulta = nullptr;  // the card's product line
    QLabel* InstrucaoConsulta = nullptr;
    QLabel* Quantidade = nullptr;       // lblProdutoQuantidade
    QLabel* Unitario = nullptr;         // lblProdutoVlrUnitario
    QLabel* Total = nullptr;            // lblProdutoVlrTotal
    QLabel* Imagem = nullptr;           // pnlProdutoImagem
    QLabel* Informacao = nullptr;       // lblInformacao
    QLabel* Subtotal = nullptr;         // lblSubtotal
};

struct TDependenciasEntrada {
    TWidgetsEntrada Widgets;
    std::function<QLocale()> Formato;  // the screen's format settings
    std::function<int(int)> MedidaVisual;
    // Window state.
    std::function<QString()> VendaSelecionada;
    std::function<Vendas::TDadosVenda(const QString& venda)> RecuperarVenda;
    std::function<void()> AtualizarSelecao;  // reloads the selected sale and its coupon projection
    std::function<void()> VerificarEstadoLeitura;  // day closed, terminal locked, operator (raises)
    std::function<void()> VerificarEstadoAjuste;   // coupon open, terminal locked (raises)
    std::function<bool()> ConsultandoPreco;        // FConsultarProduto
    std::function<void(bool)> DefinirConsultandoPreco;
    std::function<bool()> CabecalhoAberto;         // a sale is shown
    std::function<bool()> PainelCupomVisivel;
    std::function<void(bool limpar)> FocarDigitacao;
    std::function<void()> AtualizarTela;
    std::function<void(bool suspensas)> SuspenderAcoes;
    std::function<void()> ProcessarMensagens;
    std::function<void()> RealcarUltimoItem;  // last row of the coupon items current and highlighted
    // Operations.
    std::function<bool()> ValidarSupervisor;
    std::function<bool()> BloquearQuantidadeZero;
    std::function<bool()> SolicitaObservacao;
    std::function<QString(int32_t produto, const QString& codigo)> CapturarFiscalItem;
    std::function<Vendas::TAdicionarItemCheckout()> AdicionarItem;  // empty closure without a sale service
    std::function<std::shared_ptr<Comercial::IDescontoComercial>()> Desconto;
    std::function<std::shared_ptr<Comercial::IAcrescimoComercial>()> Acrescimo;
    std::function<std::shared_ptr<Comercial::IClienteComercial>()> Cliente;
    std::function<QString()> GerarIdentificador;  // a new GUID text for command keys
    // Catalogue.
    std::shared_ptr<Vendas::TConsultaProdutoFireDAC> Consulta;
    std::function<std::unique_ptr<Vendas::TFrmProdutoBusca>(QWidget* dono)> CriarBuscaProduto;
    std::function<std::unique_ptr<Vendas::TFrmProdutoGrade>(QWidget* dono, int32_t produto, const QString& descricao,
                                                            int& resposta)>
        SelecionarGrade;
    std::function<BancoDados::TParametrosConexao()> ParametrosSugestoes;
    TBuscarSugestoes BuscarSugestoes;  // BuscarSugestoesDescricao when empty
    TBalancaEntrada Balanca;
    // The back-office picture of the quick-consult card.
    std::function<void(int32_t produto, QLabel* imagem, bool& possuiImagem)> CarregarImagem;
};

class TEntradaItemCheckout : public QObject {
    Q_OBJECT
public:
    explicit TEntradaItemCheckout(TDependenciasEntrada dependencias, QObject* pai = nullptr);
    ~TEntradaItemCheckout() override;

    // A key of the entry field (call from its key press); true when consumed.
    bool ProcessarTecla(QKeyEvent* e);
    // The entry field's text changed (the suggestions).
    void TextoAlterado();

    // Enter.
    void ProcessarEntradaDigitada(const QString& linha);
    // One reading into the selected sale; the confirmed product (null when
    // the product search was cancelled or nothing new was sold).
    std::shared_ptr<Comercial::IProdutoComercial> CupomVenderItem(const QString& linha, Currency valorUnitario,
                                                                 bool testarAtivo, bool atualizarTela);
    // The price check of a line (the quick-consult card).
    void ConsultarProdutoDigitado(const QString& linha);
    // "/": the weight into the entry field.
    void Pesar();

    // Label flag and quantity/code of a line.
    [[nodiscard]] Vendas::TDecomposicaoQuantidade InterpretarEntradaProduto(const QString& linha, bool& etiqueta);
    // The day turnover or a cancellation ended that sale.
    void DescartarPendenciaVenda(const QString& venda);
    // Code of the last confirmed item (repeat-last-item).
    [[nodiscard]] const QString& UltimoItem() const { return FUltimoItem; }
    [[nodiscard]] TSugestoesDescricao* Sugestoes() const { return FSugestoes.get(); }
    [[nodiscard]] Vendas::TInclusaoItemCheckout* Inclusao() const { return FInclusao.get(); }

private:
    struct TDesabilitarJanela;
    std::optional<Vendas::TProdutoCadastro> ResolverProdutoDigitado(const QString& codigo, bool& cancelado);
    // The quick-consult card; with processar the window's pending events run and the field takes the focus.
    void MostrarItemTela(const Comercial::IProdutoComercial& produto, bool processar = true);
    void ProjetarItemConfirmado(const Vendas::TDadosVenda& dados, const Vendas::TItemVenda& item, bool atualizarTela,
                                std::shared_ptr<Comercial::IProdutoComercial>& confirmado);
    void MostrarItemConfirmado(const Comercial::IProdutoComercial& produto, const Vendas::TDadosVenda& dados,
                               const Vendas::TItemVenda& item);
    void AjusteLeitura(bool desconto);
    void Reportar(const std::exception& e);
    [[nodiscard]] QLocale Formato() const;
    [[nodiscard]] QWidget* Janela() const { return F.Widgets.Janela; }

    TDependenciasEntrada F;
    std::unique_ptr<TSugestoesDescricao> FSugestoes;
    std::unique_ptr<Vendas::TInclusaoItemCheckout> FInclusao;
    QString FUltimoItem;
};

// The confirmed item as a commercial product: code the product ID, EAN the
// typed code, quantity and price of the item, discount and surcharge (own
// and prorated) as values, rounding to the cent.
[[nodiscard]] std::shared_ptr<Comercial::IProdutoComercial> ProdutoDoItemVenda(const Vendas::TItemVenda& item);
// ",#0.00" when the price's shortest decimal form has under 3 decimals, else ",#0.000".
[[nodiscard]] QString FormatarValorUnitario(Currency valor, const QLocale& formato);

} // namespace Kestro::PDV::Apresentacao
