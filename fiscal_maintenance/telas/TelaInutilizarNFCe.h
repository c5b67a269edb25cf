#pragma once
// "Inutilização de numeração": the operator asks for the voiding of a range
// of this terminal's series, follows the terminal's requests and attempts,
// resumes or checks an open one, archives one never prepared and consults
// the history of approved voidings. Requests live in the manual voiding
// register over the screen's own connection; every send goes through
// `Processar`, given by the composition. Main thread; modal; the screen
// cannot close while a request is processed.
#include <QString>
#include <functional>
#include <memory>

#include "foundation/database/Conexao.h"
#include "foundation/forms/TelaBaseBranca.h"
#include "nfce/regularization/InutilizacaoManualFireDAC.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTreeWidget;

namespace Kestro::PDV::Fiscal {

using TProcessarInutilizacaoManual = std::function<TInutilizacaoManual(
    const QString& id, std::shared_ptr<IRegistroInutilizacaoManual> registro,
    const TContextoInutilizacaoManual& contexto, std::function<QString()> gerarIdentidade,
    std::function<void(const TPedidoInutilizacaoManual&)> garantirNumeracao)>;

struct TContextoTelaInutilizacao {
    // Fills the parameters of the screen's own connection to the local database.
    std::function<void(BancoDados::TParametrosConexao&)> ConfigurarConexaoLocal;
    std::function<int()> TerminalAtual;
    std::function<int()> OperadorAtual;
    std::function<int()> AmbienteFiscal; // 1 production, 2 homologation
    std::function<int()> NumeroNFCe;     // the number kept in the terminal's configuration
    std::function<QString()> UFFiscal;   // the state of the NF-e component's settings
    TProcessarInutilizacaoManual Processar;
};

class TFrmNfeInutilizar : public Apresentacao::TFrmBasicoBranco {
    Q_OBJECT
public:
    // Opens the connection and reads the establishment: "Estabelecimento nao
    // configurado", "Mais de um estabelecimento no banco local", "UF do
    // estabelecimento diverge da configuracao fiscal do PDV".
    TFrmNfeInutilizar(QWidget* dono, TContextoTelaInutilizacao contexto);
    ~TFrmNfeInutilizar() override;

    // Shows the screen modally; true when it closed with OK (after a request
    // ended homologated).
    static bool Inutilizar(const TContextoTelaInutilizacao& contexto, QWidget* dono = nullptr);

    void AtualizarClick();
    void NovoClick();
    void RetomarClick();
    void ArquivarClick();
    void btnConfirmarClick() override;

    QTabWidget* Paginas() const { return pgcInfo; }
    QSpinBox* edtAno = nullptr;
    QLineEdit* edtNumeroInicial = nullptr;
    QLineEdit* edtNumeroFinal = nullptr;
    QSpinBox* edtSerie = nullptr;
    QLineEdit* edtJustificativa = nullptr;
    QTableWidget* grdHistorico = nullptr;
    QTreeWidget* lstPedidos = nullptr;
    QPlainTextEdit* memDetalhes = nullptr;
    QCheckBox* chkEncerrados = nullptr;
    QPushButton* btnAtualizar = nullptr;
    QPushButton* btnRetomar = nullptr;
    QPushButton* btnNovo = nullptr;
    QPushButton* btnArquivar = nullptr;
    QPushButton* btnImprimir = nullptr;
    QWidget* tbsHistorico = nullptr;
    QWidget* tbsPedidos = nullptr;

protected:
    bool FormCloseQuery() override;
    void showEvent(QShowEvent* e) override;

private:
    void Atualizar(const QString& selecionar = {});
    void MostrarDetalhes();
    void PaginaAlterada();
    void Processando(bool ativo);
    void MostrarResultado(const TInutilizacaoManual& m);
    void Executar(const QString& id);
    void GarantirNumeracao(const TPedidoInutilizacaoManual& p);
    TPedidoInutilizacaoManual PedidoDigitado() const;
    QString Selecionado() const;

    TContextoTelaInutilizacao FContexto;
    std::shared_ptr<BancoDados::TConexao> FConexao;
    std::shared_ptr<TRegistroInutilizacaoManualFireDAC> FRegistro;
    QString FCNPJ;
    QString FUF;
    int FTerminal = 0;
    int FAmbiente = 0;
    bool FProcessando = false;
    bool FAtualizandoLista = false;
    QString FPedidoAtual;
    QList<TInutilizacaoManual> FPedidos;
};

// The label of a request state or attempt result.
QString RotuloEstadoInutilizacao(const QString& estado);

} // namespace Kestro::PDV::Fiscal
