#pragma once
// Description suggestions while the operator types in the checkout's entry
// field: 300 ms after the keystroke that armed the pause (later keystrokes do
// not postpone it) a search runs on the thread pool with a connection of its
// own; an 80 ms timer on the main thread collects it. A result for a line
// that changed meanwhile is never shown and a new search follows; a failed
// search shows nothing and is only logged. Barcodes (digits only) and texts
// under three characters never search. The rows open above the entry field.
//
// The window owns one instance over its own widgets and calls Alterado from
// the field's change event, MoverSelecao from its Up/Down keys and
// LinhaParaEnter from its Enter key. Main thread only.
#include <QFuture>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <functional>

#include "foundation/database/Conexao.h"
#include "sale/CriterioBuscaProduto.h"

class QLineEdit;
class QListWidget;
class QTimer;

namespace Kestro::PDV::Apresentacao {

// The search the pool runs (BuscarSugestoesDescricao by default); it may raise.
using TBuscarSugestoes = std::function<QList<Vendas::TProdutoSugestaoDigitacao>(
    const BancoDados::TParametrosConexao& parametros, const QString& termo)>;

struct TDependenciasSugestoes {
    QLineEdit* Edicao = nullptr;          // edtDigitacao
    QWidget* PainelDigitacao = nullptr;   // pnlDigitacao: no search while hidden
    QWidget* PainelGeral = nullptr;       // the list's parent; its coordinates place the list
    QListWidget* Lista = nullptr;         // the window's lstSugestoesProduto; created when empty
    std::function<BancoDados::TParametrosConexao()> Parametros;  // of the local database
    std::function<QLocale()> Formato;     // the screen's number format
    std::function<int(int)> MedidaVisual; // a length at the window's scale; identity when empty
    TBuscarSugestoes Buscar;              // BuscarSugestoesDescricao when empty
};

class TSugestoesDescricao : public QObject {
    Q_OBJECT
public:
    // The list (lstSugestoesProduto) is the one given or one created inside PainelGeral; it starts hidden.
    explicit TSugestoesDescricao(TDependenciasSugestoes dependencias, QObject* pai = nullptr);
    ~TSugestoesDescricao() override;

    // edtDigitacaoChange.
    void Alterado();
    // Up/Down while the list shows rows: moves the selection (no wrapping) and
    // answers true (the key is consumed).
    bool MoverSelecao(bool paraBaixo);
    // Enter: stops the pause, hides the list and gives the line to process
    // (the code part replaced by the chosen product's ID when one was chosen).
    [[nodiscard]] QString LinhaParaEnter(const QString& linha);
    void OcultarSugestoes();

    [[nodiscard]] const QList<Vendas::TProdutoSugestaoDigitacao>& Sugestoes() const { return FSugestoes; }
    [[nodiscard]] bool SugestaoSelecionada() const { return FSelecionada; }
    [[nodiscard]] bool BuscaEmAndamento() const { return FEmVoo; }
    // The term the search in flight (or the last one) was started with.
    [[nodiscard]] const QString& TextoBusca() const { return FTextoBusca; }

    QListWidget* lstSugestoesProduto = nullptr;
    QTimer* tmrBuscaDescricao = nullptr;
    QTimer* tmrResultadoBuscaDescricao = nullptr;

private:
    struct TResultado {
        QList<Vendas::TProdutoSugestaoDigitacao> Linhas;
        QString Erro;
    };
    [[nodiscard]] QString TermoDigitado() const;
    [[nodiscard]] bool Ativa() const;
    void PausaEsgotada();
    void ColetarResultado();
    void MostrarSugestoes(const QList<Vendas::TProdutoSugestaoDigitacao>& linhas);
    void ListaClicada();
    [[nodiscard]] int Medida(int n) const;

    TDependenciasSugestoes F;
    QFuture<TResultado> FBusca;
    bool FEmVoo = false;
    QString FTextoBusca;
    QList<Vendas::TProdutoSugestaoDigitacao> FSugestoes;
    bool FSelecionada = false;
    bool FSemConexaoRegistrado = false;
};

} // namespace Kestro::PDV::Apresentacao
