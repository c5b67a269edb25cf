#pragma once
// TFrmMenuFiscalNFCe: the modal fiscal menu of the PAF-NFC-e, a wizard with
// its route list: the identification of the application, the register file
// of a period (whole or partial stock), the sales identified by CPF/CNPJ in
// a month, and three informative pages. The exports themselves are the
// operations the context creates for the window (TDtmMenuFiscal).
//
// Thread: main; modal.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <exception>
#include <functional>
#include <optional>

#include "fiscal_files/ExportadorPAFNFCe.h"
#include "fiscal_files/telas/ModuloMenuFiscal.h"
#include "foundation/forms/TelaBase.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableView;

namespace Kestro::PDV::Fiscal {

// The product the checkout's product search answered.
struct TProdutoEscolhidoMenuFiscal {
    QVariant Identificador;
    QString Descricao;
};

// The exports of one open menu.
struct TOperacoesMenuFiscalNFCe {
    // The chosen products of a partial stock (owned by the operations' module).
    TProdutosEscolhidosPAF* EstoqueParcial = nullptr;
    std::function<void()> AbrirEstoqueParcial;
    std::function<void(int mes, int ano, const QString& cpfCnpj, const QString& arquivo)> GravarVendasIdentificadas;
    std::function<void(const QDate& inicio, const QDate& fim, const TNotificarArquivoPaf& notificar)> GravarRegistros;
};

// The operations over a new TDtmMenuFiscal owned by `dono`.
[[nodiscard]] TOperacoesMenuFiscalNFCe CriarOperacoesMenuFiscal(QObject* dono, TContextoExportacaoMenuFiscal contexto);

// Given by the composition.
struct TContextoMenuFiscalNFCe {
    bool ModoNFCe = false;
    std::function<QString()> UFEmpresa;
    std::function<void()> AnalisarPagamentosAntigos;
    // The ARQUIVOS folder, with a trailing "/".
    std::function<QString()> DiretorioArquivos;
    std::function<QStringList()> Identificacao;
    // The checkout's product search; none when the operator chose nothing.
    std::function<std::optional<TProdutoEscolhidoMenuFiscal>(QWidget* dono)> BuscarProduto;
    // The operations, over a module owned by `dono` (the window).
    std::function<TOperacoesMenuFiscalNFCe(QObject* dono)> CriarOperacoes;
    // The moment of the identified-sales file's name (the clock when empty).
    std::function<QDateTime()> Agora;
};

class TFrmMenuFiscalNFCe : public Apresentacao::TFrmBasico {
    Q_OBJECT
public:
    TFrmMenuFiscalNFCe(QWidget* proprietario, TContextoMenuFiscalNFCe contexto);

    // The routes, in order; the page shown.
    [[nodiscard]] int Pagina() const;
    void MostrarPagina(int pagina);

    // The pages' actions (each shows its own failures).
    void GravarRegistrosClick();
    void EmitirVendasIdentificadasClick();
    void IncluirProdutoClick();
    void RemoverProdutoClick();

    QListWidget* lstRotas = nullptr;
    QStackedWidget* pgcPaginas = nullptr;
    QLabel* lblTituloPagina = nullptr;
    QListWidget* lstIdentificacao = nullptr;
    QDateEdit* edtDataInicial = nullptr;
    QDateEdit* edtDataFinal = nullptr;
    QTabWidget* pgcEstoque = nullptr;
    QTableView* grdEstoqueParcial = nullptr;
    QPushButton* btnIncluirProduto = nullptr;
    QPushButton* btnRemoverProduto = nullptr;
    QPushButton* btnGravarRegistros = nullptr;
    QPushButton* btnAnalisarPagamentos = nullptr;
    QComboBox* cbMes = nullptr;
    QSpinBox* edtAno = nullptr;
    QLineEdit* edtCpfCnpj = nullptr;
    QPushButton* btnEmitir = nullptr;
    QPushButton* btnGravarDAV = nullptr;
    QPushButton* btnAnterior = nullptr;
    QPushButton* btnProximo = nullptr;
    QPushButton* btnCancelarAssistente = nullptr;
    QPushButton* btnVoltar = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int resultado) override;

private:
    bool SantaCatarina() const;
    void Executar(const std::function<void()>& acao);

    TContextoMenuFiscalNFCe FContexto;
    TOperacoesMenuFiscalNFCe FOperacoes;
    QStringList FTitulos;
};

// The menu, modally. "Configure o modo do PDV antes de abrir o menu fiscal."
// outside NFC-e mode; any failure is shown and ends in a silent EAbort.
void ExibirMenuFiscalNFCe(QWidget* proprietario, const TContextoMenuFiscalNFCe& contexto);

} // namespace Kestro::PDV::Fiscal
