#pragma once
// F3 product search: searches as the operator types (300 ms after the last
// key, at once on Enter, Up or Down), lists the matching active products,
// shows the chosen one's name and price and, when enabled, its picture, read
// on a background thread (asked only after the selection rests 250 ms on a
// row, polled every 100 ms). On confirmation Produto() holds code,
// description, unit and unit price. Main thread only; created per use and
// freed by its caller.
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

#include "checkout/entrada/ImagemProdutoAsync.h"
#include "foundation/commercial/ComercialContratos.h"
#include "foundation/forms/TelaBaseDialogo.h"
#include "sale/lookup/ConsultaProdutoFireDAC.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;

namespace Kestro::PDV::Apresentacao::Interno {
class TModeloTabela;
}

namespace Kestro::PDV::Vendas {

// Filled by the composition.
struct TContextoBuscaProduto {
    // The product queries the list runs on (the local database).
    std::shared_ptr<TConsultaProdutoFireDAC> Consulta;
    // Called once when the dialog is created, to refresh the product tables; may be empty.
    std::function<void()> AtualizarCadastros;
    // Whether pictures are shown; none when empty.
    std::function<bool()> PermiteImagem;
    // A new picture reader (created on first need).
    std::function<std::shared_ptr<IImagemProdutoAsync>()> CriarLeitorImagem;
};

class TFrmProdutoBusca : public Apresentacao::TFrmBasicoDialogo {
    Q_OBJECT
public:
    // A context without Consulta raises EArgumentNilException "Consulta".
    TFrmProdutoBusca(QWidget* Dono, TContextoBuscaProduto Contexto);
    ~TFrmProdutoBusca() override;

    [[nodiscard]] std::shared_ptr<Comercial::IProdutoComercial> Produto() const { return FProduto; }
    // Put into the search field when shown.
    void SetTextoInicial(const QString& Texto) { FTextoInicial = Texto; }
    // Exact code match instead of a description search.
    void SetModoCodigoExato(bool Exato) { FModoCodigoExato = Exato; }

    // The rows listed now.
    [[nodiscard]] const QList<TLinhaBuscaProduto>& Linhas() const { return FLinhas; }

    QLineEdit* edtDescricaoProduto = nullptr;
    QTableView* gridProduto = nullptr;
    QLabel* lblGridVazio = nullptr;
    QWidget* pnlResumoProduto = nullptr;
    QLabel* lblNomeProdutoSelecionado = nullptr;
    QLabel* lblPrecoProdutoSelecionado = nullptr;
    QWidget* pnlProdutoImagem = nullptr;
    QLabel* imgProdutoImagem = nullptr;
    QTimer* tmrPesquisar = nullptr;
    QTimer* tmrAguardarImagem = nullptr;
    QTimer* tmrReceberImagem = nullptr;

protected:
    void btnConfirmarClick() override;
    void showEvent(QShowEvent* e) override;
    void done(int Resultado) override;
    bool eventFilter(QObject* Objeto, QEvent* Evento) override;

private:
    void DescricaoAlterada();
    void PesquisarAposPausa();
    void FecharConsulta();
    void LinhaAlterada();
    void IniciarImagemProduto();
    void ReceberImagemProduto();
    void LimparImagem();
    void EncerrarImagem();
    void AtualizarResumo();
    [[nodiscard]] int LinhaAtual() const;
    [[nodiscard]] int32_t ProdutoAtual() const;
    [[nodiscard]] bool PermiteImagem() const;

    TContextoBuscaProduto FContexto;
    std::shared_ptr<Comercial::IProdutoComercial> FProduto;
    QString FTextoInicial;
    bool FModoCodigoExato = false;
    std::shared_ptr<IImagemProdutoAsync> FImagemAsync;
    int32_t FCodigoImagem = 0;
    quint64 FVersaoImagem = 0;
    bool FFechando = false;
    bool FConsultaAberta = false;
    QList<TLinhaBuscaProduto> FLinhas;
    Apresentacao::Interno::TModeloTabela* FModelo = nullptr;
};

} // namespace Kestro::PDV::Vendas
