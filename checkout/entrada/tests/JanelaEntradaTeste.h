#pragma once
// A checkout window reduced to what the item entry touches: the entry field
// in its typing panel, the quick-consult card, the information line, the
// totals and a grid of the selected sale's items that is reloaded after every
// confirmed item (and painted with the rest of the window when events run). It fills the entry's closures the way
// the main window and the composition do (the sale service, the product
// lookup, the label decoder answered by the catalogue's price, dialogs
// parented to the window).
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QWidget>
#include <memory>

#include "checkout/entrada/EntradaItemCheckout.h"
#include "checkout/entrada/ItemSelecionadoCheckout.h"
#include "sale/KacInStore.h"
#include "sale/ServicoVendas.h"
#include "sale/lookup/ConsultaProdutoFireDAC.h"

namespace Kestro::PDV::Apresentacao::Interno {
class TModeloTabela;
}

namespace Kestro::PDV::Teste {

class TJanelaEntradaTeste : public QWidget {
public:
    TJanelaEntradaTeste(std::shared_ptr<Vendas::TServicoVendas> servico,
                        std::shared_ptr<BancoDados::TConexao> conexao, BancoDados::TParametrosConexao parametros);
    ~TJanelaEntradaTeste() override;

    // Types the line into the field and presses Enter, as the operator does.
    void Ler(const QString& linha);

    // The selected sale; empty: none (price checks).
    QString Selecionada;
    bool ConsultandoPreco = false;
    QString MascaraEtiqueta = QStringLiteral("2CCCCPPPPPPPD");
    bool BalancaConfigurada = false;
    double Peso = 0;
    double UltimaLeitura = 0;
    bool SupervisorAutoriza = true;
    bool BloquearEstoque = false;
    bool PedirObservacao = false;
    QString RecusaEstado;  // raised by the reading's state check when not empty
    int Realces = 0;
    int Identificadores = 0;

    std::shared_ptr<Comercial::IDescontoComercial> Desconto;
    std::shared_ptr<Comercial::IAcrescimoComercial> Acrescimo;
    std::shared_ptr<Comercial::IClienteComercial> Cliente;
    std::shared_ptr<Vendas::TConsultaProdutoFireDAC> Consulta;
    std::shared_ptr<Vendas::TServicoVendas> Servico;
    Vendas::TKacInStore Etiquetas;
    std::unique_ptr<Apresentacao::TEntradaItemCheckout> Entrada;

    QWidget* PainelGeral = nullptr;
    QWidget* PainelDigitacao = nullptr;
    QLineEdit* Digitacao = nullptr;
    QWidget* PainelValores = nullptr;
    QLabel* ProdutoConsulta = nullptr;
    QLabel* Instrucao = nullptr;
    QLabel* Quantidade = nullptr;
    QLabel* Unitario = nullptr;
    QLabel* Total = nullptr;
    QLabel* Imagem = nullptr;
    QLabel* Informacao = nullptr;
    QLabel* Subtotal = nullptr;
    QTableView* Grade = nullptr;
    QList<Vendas::TLinhaItemCupom> Itens;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void Recarregar();
    Apresentacao::Interno::TModeloTabela* FModelo = nullptr;
};

} // namespace Kestro::PDV::Teste
