#pragma once
// The sale store over the local Firebird database: the only writer of
// TB_PDV_VENDA, TB_PDV_COMANDO and TB_PDV_PAGAMENTO. Each command runs in one
// short transaction of its own (read committed, no lock wait): the sale row is
// locked, a repeated key is replayed instead of applied twice, the change is
// applied to a TVenda, the sale is written with a compare-and-set on REVISAO,
// its payments are written, the legacy coupon is projected, the emission queue
// row of a concluded fiscal sale is inserted or re-armed, the sale's origins
// are recorded and the command is journaled; all of it commits together or
// not at all.
//
// Cost: a command locks the row, reads the snapshot at most once and writes
// the sale once. The store remembers the last sales it read or wrote with
// their revision, snapshot text, the text of each item and the row version
// its command left: finding the row at that version and revision, a command
// neither reads nor parses the snapshot, writes out again only the items it
// changed and, when this store projected that revision, tells the
// projections what the legacy coupon holds (TMemoriaVenda), so they write
// only what the command changed.
//
// Thread: a store and its connection belong to one thread at a time. Every
// operation blocks on the database and raises after rolling back (the
// domain's EVenda / EConflitoVenda, EArgumentException for a bad key, and
// BancoDados::EBancoDados for database failures such as a lock held by
// another transaction).
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/database/Conexao.h"
#include "sale/ArmazenamentoVenda.h"
#include "sale/store/ProjecaoVenda.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Vendas {

class TVenda;

// Called before a new sale is inserted; raises to refuse the opening.
using TValidarNovaVenda = std::function<void()>;

namespace Interno {
class TVendasConhecidas;
struct TVendaConhecida;
} // namespace Interno

class TArmazenamentoVendaFireDAC final : public IArmazenamentoVenda {
public:
    // A null connection raises EArgumentNilException "Conexao"; the others
    // may be empty. The connection must stay open while the store lives.
    // `controle`: the row-count control of the fiscal tables, kept in step
    // in each command's transaction with the coupon rows it inserted.
    explicit TArmazenamentoVendaFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                        TValidarNovaVenda validarNovaVenda = {},
                                        std::shared_ptr<IValidadorCancelamentoTransacional> cancelamento = {},
                                        std::shared_ptr<IProjecaoVendaTransacional> projecao = {},
                                        std::shared_ptr<const Fiscal::TControleInEx> controle = {});
    ~TArmazenamentoVendaFireDAC() override;

    TDadosVenda Criar(const TDadosVenda& dados) override;
    TDadosVenda CriarIntegrada(const TDadosVenda& dados, const QString& assinatura) override;
    TDadosVenda ReabrirAntesEnvio(const TPedidoReaberturaVenda& pedido) override;
    TDadosVenda Carregar(const QString& id) override;
    QList<TDadosVenda> EmAndamento(int terminal) override;
    TDadosVenda Alterar(const QString& id, const QString& chaveComando, const QString& assinatura,
                        const TAlteracaoVenda& acao) override;

    // Cancels the sale left open by the terminal in the movement day before
    // `dataAtual` (dates compare by day); returns its ID, or empty when
    // nothing was cancelled. Writes no journal row.
    QString CancelarVendaDaVirada(int terminal, const QDateTime& dataAtual, const QDateTime& dataMovimento);

    // Used by tests of the write path: writes the sale with the
    // compare-and-set on `revisaoEsperada`, its payments and its projection,
    // inside the given unit of work.
    void GravarVenda(TUnidadeTrabalho& unidade, const TVenda& venda, int revisaoEsperada);

    // Statements this store has run on its connection since it was created.
    [[nodiscard]] int64_t ComandosExecutados() const { return FComandos->Execucoes(); }

private:
    // A sale written by one command: as stored now, its snapshot text, and
    // what the projection was given (nothing when it did not run).
    struct TGravacao {
        TDadosVenda Dados;
        QByteArray Texto;
        std::optional<TDadosVenda> Projetada;
        QList<QByteArray> ItensJson; // ItemParaBytes of each item of Dados
    };
    struct TLeitura;

    TDadosVenda CriarComAssinatura(const TDadosVenda& dados, const QString& assinatura, bool integrada);
    std::optional<TDadosVenda> LocalizarAbertura(const TDadosVenda& dados, const QString& assinatura);
    TDadosVenda AplicarComando(const QString& id, const QString& chave, const TPedidoReaberturaVenda& pedido,
                               const QString& assinatura, const TAlteracaoVenda& acao);
    TLeitura LerParaComando(TUnidadeTrabalho& unidade, const QString& id);
    TDadosVenda Conferir(const BancoDados::TRegistro& linha);
    TDadosVenda Conferir(const BancoDados::TRegistro& linha, const QString& texto,
                         const Interno::TVendaConhecida* conhecida);
    TGravacao Gravar(TUnidadeTrabalho& unidade, const TVenda& venda, int revisaoEsperada, const TDadosVenda& antes,
                     const TDadosVenda* fotografia, const Interno::TVendaConhecida* conhecida);
    void SalvarPagamentos(TUnidadeTrabalho& unidade, const TDadosVenda& antes, const TDadosVenda& dados);
    void Projetar(TUnidadeTrabalho& unidade, const TDadosVenda& dados, const Interno::TVendaConhecida* conhecida);
    // `transacao`: the one that wrote the row, when known (0 otherwise).
    void Lembrar(const TUnidadeTrabalho& unidade, const TGravacao& gravacao, const Interno::TVendaConhecida* antes,
                 int64_t transacao = 0);
    void ExigirSemTransacao() const;
    template <typename F>
    auto Executar(F&& trabalho);

    std::shared_ptr<BancoDados::TConexao> FConexao;
    std::shared_ptr<IProjecaoVendaTransacional> FProjecao;
    std::shared_ptr<IValidadorCancelamentoTransacional> FCancelamento;
    std::shared_ptr<const Fiscal::TControleInEx> FControle;
    TValidarNovaVenda FValidarNovaVenda;
    std::unique_ptr<TComandosPreparados> FComandos;
    std::unique_ptr<Interno::TVendasConhecidas> FConhecidas;
};

// Reads a stored sale inside the unit of work: the snapshot must agree with
// the row's ID, REVISAO, TERMINAL, ID_OPERADOR and ESTADO (EVenda "Snapshot e
// cabecalho da venda divergentes") and pass the aggregate's validation.
TDadosVenda CarregarVendaConferida(TUnidadeTrabalho& unidade, const QString& id);

} // namespace Kestro::PDV::Vendas
