#pragma once
// Product pictures read on a background thread with a connection of its own
// to the back-office database (tb_produto_imagem), so that moving through a
// product list never waits for the database. A shared state holds the one
// request the screen wants, by version: an answer for an earlier request is
// dropped when published and never handed out.
//
// Threads: the IImagemProdutoAsync operations are called on the screen's
// (main) thread and never block on the database; the reader thread touches
// only its connection, its cache and the state under the state's lock.
#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Vendas {

class IImagemProdutoAsync {
public:
    virtual ~IImagemProdutoAsync() = default;
    // Asks for a product's picture; the version of this request.
    virtual quint64 Solicitar(int32_t produto) = 0;
    // Forgets the current request.
    virtual void Cancelar() = 0;
    // True when the answer for exactly this product and version is ready:
    // the bytes (empty when the product has no picture) or the error text.
    virtual bool Obter(int32_t produto, QByteArray& dados, QString& erro, quint64 versao) = 0;
    // Stops the reader for good (it ends when it next waits).
    virtual void Encerrar() = 0;
};

// The shared state of a reader (any thread, everything under its lock).
class TEstadoImagem final : public IImagemProdutoAsync {
public:
    explicit TEstadoImagem(BancoDados::TParametrosConexao parametros) : FParametros(std::move(parametros)) {}

    quint64 Solicitar(int32_t produto) override;
    void Cancelar() override { (void)Solicitar(0); }
    bool Obter(int32_t produto, QByteArray& dados, QString& erro, quint64 versao) override;
    void Encerrar() override;

    // Reader side: waits for a request; false once stopped.
    bool Proxima(int32_t& produto, quint64& versao);
    // Reader side: kept only when it answers the current request.
    void Publicar(int32_t produto, const QByteArray& dados, const QString& erro, quint64 versao);
    const BancoDados::TParametrosConexao& Parametros() const { return FParametros; }

private:
    std::mutex FLock;
    std::condition_variable FCondicao;
    bool FSinal = false;  // auto-reset: one wake-up per signal
    const BancoDados::TParametrosConexao FParametros;
    quint64 FVersao = 0;
    int32_t FCodigo = 0;
    bool FPronto = false;
    bool FParar = false;
    QByteArray FDados;
    QString FErro;
    quint64 FRespondida = 0;
};

// Pictures by product, at most 16 and 8 MiB together; a picture that would
// break a bound empties the cache first; one larger than 8 MiB is not kept.
class TCacheImagensProduto {
public:
    static constexpr int MaximoItens = 16;
    static constexpr qsizetype MaximoBytes = 8388608;

    bool Obter(int32_t produto, QByteArray& dados) const;
    void Guardar(int32_t produto, const QByteArray& dados);
    [[nodiscard]] int Quantidade() const { return int(FItens.size()); }
    [[nodiscard]] qsizetype Bytes() const { return FBytes; }

private:
    std::list<std::pair<int32_t, QByteArray>> FItens;
    qsizetype FBytes = 0;
};

// Starts a reader thread over a new state and returns the state. The thread
// keeps the state alive while it runs and ends after Encerrar.
[[nodiscard]] std::shared_ptr<IImagemProdutoAsync> CriarImagemProdutoAsync(
    const BancoDados::TParametrosConexao& parametros);

// Reader threads started and not yet ended (for the program's diagnostics).
[[nodiscard]] int LeitoresImagemAtivos();

} // namespace Kestro::PDV::Vendas
