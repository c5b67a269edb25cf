#pragma once
// TFrmCriarPedidoEConf: the operator types the key of an authorised NFC-e,
// loads its preserved payments, ticks those to reconcile, completes what the
// sale's records do not prove (transactional and receiving establishment,
// payment indicator, the description of means "99") and saves. Loading and
// saving are the caller's closures; the window only checks the input.
//
// Thread: main. Modal; a load or save disables the window until it returns.
#include "econf/PainelEConf.h"
#include "foundation/forms/TelaBaseBranca.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace Kestro::PDV::Fiscal {

class TFrmCriarPedidoEConf : public Apresentacao::TFrmBasicoBranco {
    Q_OBJECT
public:
    TFrmCriarPedidoEConf(QWidget* Dono, TCarregarRascunhoEConf Carregar, TGravarPedidoEConf Gravar);

    // Contexto.Validar; EArgumentNilException "Carga e gravacao de pedido
    // EConf" without either closure. The saved request's ID, or empty when the
    // operator went back.
    static QString Exibir(const TContextoOperacaoEConf& Contexto, TCarregarRascunhoEConf Carregar,
                          TGravarPedidoEConf Gravar, QWidget* Dono = nullptr);
    // The caption "<title> - <CNPJ> - Terminal <n> - Producao|Homologacao".
    void DefinirContexto(const TContextoOperacaoEConf& Contexto);

    // The buttons' actions; input refusals raise EArgumentException after
    // writing the message into the diagnosis and focusing the field.
    void Carregar();
    void Gravar();
    QString Resultado() const { return FResultado; }
    bool Processando() const { return FProcessando; }

    QLabel* lblSubtituloEvento = nullptr;
    QLabel* lblChave = nullptr;
    QLineEdit* ChaveNFCeEConf = nullptr;
    QPushButton* CarregarNFCeEConf = nullptr;
    QTreeWidget* PagamentosCriacaoEConf = nullptr;
    QWidget* FCampos = nullptr;
    QLabel* FOrigem = nullptr;
    QLabel* FTransLabel = nullptr;
    QLineEdit* CNPJTransacionalEConf = nullptr;
    QLabel* FUFLabel = nullptr;
    QComboBox* UFTransacionalEConf = nullptr;
    QLabel* FRecLabel = nullptr;
    QLineEdit* CNPJRecebedorEConf = nullptr;
    QLabel* FUFRecLabel = nullptr;
    QComboBox* UFRecebedorEConf = nullptr;
    QLabel* lblIndicador = nullptr;
    QComboBox* IndicadorPagamentoEConf = nullptr;
    QLabel* lblDescricao = nullptr;
    QLineEdit* DescricaoPagamentoEConf = nullptr;
    QLabel* FDiagnostico = nullptr;
    QPushButton* Confirmar() const { return btnConfirmar; }
    QPushButton* Voltar() const { return btnCancelar; }

protected:
    void btnConfirmarClick() override;
    void btnCancelarClick() override;
    bool FormCloseQuery() override;

private:
    void ChaveAlterada();
    void Selecionar();
    void AtualizarObrigatorios();
    void AplicarCampos();
    void Limpar();
    void Exigir(bool Condicao, const QString& Mensagem, QWidget* Controle);
    bool DadosFinanceiros(const TPagamentoEConf& p) const;
    // Runs a closure with the window disabled and the hourglass, restoring both.
    void Processar(QWidget* Botao, const std::function<void()>& Acao);

    TCarregarRascunhoEConf FCarregar;
    TGravarPedidoEConf FGravar;
    TRascunhoPedidoEConf FDados;
    int FIndice = -1;
    QString FChaveCarregada;
    QString FResultado;
    bool FProcessando = false;
};

} // namespace Kestro::PDV::Fiscal
