#pragma once
// The customer search of the checkout: a filter (code, name, CPF or CNPJ),
// released or blocked customers, the chosen one's registration data; returns
// the consumer and its situation. Main thread only; lives for one
// SelecionarCliente call.
#include <QList>
#include <functional>

#include "checkout/entrada/CamposBuscaCliente.h"
#include "foundation/forms/TelaBaseDialogo.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;

namespace Kestro::PDV::Apresentacao::Interno {
class TModeloTabela;
}

namespace Kestro::PDV::Vendas {

class TFrmClienteBusca : public Apresentacao::TFrmBasicoDialogo {
    Q_OBJECT
public:
    // AtualizarCadastros (may be empty) runs once, before the first search.
    TFrmClienteBusca(QWidget* Dono, BancoDados::TConexao& Conexao, std::function<void()> AtualizarCadastros = {});
    ~TFrmClienteBusca() override;

    // Empties both outputs, shows the dialog; true with the chosen consumer
    // and situation when confirmed.
    [[nodiscard]] static bool SelecionarCliente(QWidget* Dono, BancoDados::TConexao& Conexao,
                                                const std::function<void()>& AtualizarCadastros,
                                                TConsumidorVenda& Consumidor, QString& Situacao);

    [[nodiscard]] const QList<TClienteBusca>& Clientes() const { return FClientes; }
    [[nodiscard]] const TConsumidorVenda& ConsumidorSelecionado() const { return FConsumidorSelecionado; }
    [[nodiscard]] const QString& SituacaoSelecionada() const { return FSituacaoSelecionada; }

    QLineEdit* edtFiltro = nullptr;
    QCheckBox* CkbMostrarSomenteLiberados = nullptr;
    QTableView* gridClientes = nullptr;
    QGroupBox* gbxDadosCliente = nullptr;
    QLineEdit* edtEndereco = nullptr;
    QLineEdit* edtComplemento = nullptr;
    QLineEdit* edtBairro = nullptr;
    QLineEdit* edtCidade = nullptr;
    QLineEdit* edtUF = nullptr;
    QLineEdit* edtCEP = nullptr;
    QLabel* lblObservacoes = nullptr;
    QPlainTextEdit* memObservacoes = nullptr;

protected:
    void btnConfirmarClick() override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* Objeto, QEvent* Evento) override;

private:
    void AtualizarFiltro();
    void MostrarDados();
    void LayoutTeclado();
    [[nodiscard]] const TClienteBusca* ClienteAtual() const;

    BancoDados::TConexao& FConexao;
    QList<TClienteBusca> FClientes;
    TConsumidorVenda FConsumidorSelecionado;
    QString FSituacaoSelecionada;
    int FAlturaDadosCliente = 0;
    Apresentacao::Interno::TModeloTabela* FModelo = nullptr;
};

} // namespace Kestro::PDV::Vendas
