/*
 * Hands picture requests from the calling thread to a detached reader through a shared state
 * guarded by one mutex. Solicitar overwrites the single request slot and wakes the reader, which
 * looks in its cache, queries on a miss and offers the result through Publicar; the requester
 * polls Obter with the version it was given. Encerrar makes the next Proxima answer false, and the
 * reader then closes its connection before it leaves the count in gLeitores.
 */
#include "checkout/entrada/ImagemProdutoAsync.h"

#include <atomic>
#include <thread>

#include "foundation/core/Excecao.h"
#include "foundation/database/Comando.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Vendas {

namespace {

std::atomic<int> gLeitores{0};

// The reader thread: its own connection (opened on the first request,
// reopened after a failure) and cache.
void ExecutarLeitor(std::shared_ptr<TEstadoImagem> estado) {
    std::unique_ptr<BancoDados::TConexao> conexao;
    TCacheImagensProduto cache;
    int32_t produto = 0;
    quint64 versao = 0;
    while (estado->Proxima(produto, versao)) {
        if (produto == 0) continue;  // a cancellation
        QByteArray dados;
        QString erro;
        if (!cache.Obter(produto, dados)) {
            try {
                if (!conexao) {
                    conexao = std::make_unique<BancoDados::TConexao>(estado->Parametros());
                    conexao->Abrir();
                }
                BancoDados::TTransacao tx = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
                const BancoDados::TValor v = tx.ConsultarValor(
                    QStringLiteral("select imagem from tb_produto_imagem where id_produto=:id"), {{"ID", produto}});
                tx.Confirmar();
                // A null value becomes an empty array and is cached like any picture, so asking
                // again does not query. A failure skips Guardar and is tried again on the next
                // request.
                dados = v.Nulo() ? QByteArray() : v.ComoBinario();
                cache.Guardar(produto, dados);
            } catch (const std::exception& e) {
                dados.clear();
                erro = MensagemExcecao(e);
                conexao.reset();  // the next request reconnects
            }
        }
        estado->Publicar(produto, dados, erro, versao);
    }
    // Counted as ended only once its connection is closed: whoever waits for
    // the count may then shut the database engine down.
    conexao.reset();
    estado.reset();
    --gLeitores;
}

} // namespace

quint64 TEstadoImagem::Solicitar(int32_t produto) {
    std::lock_guard lock(FLock);
    ++FVersao;
    FCodigo = produto;
    FPronto = false;
    FDados.clear();
    FErro.clear();
    FSinal = true;
    FCondicao.notify_one();
    return FVersao;
}

void TEstadoImagem::Encerrar() {
    std::lock_guard lock(FLock);
    FParar = true;
    ++FVersao;
    FDados.clear();
    FSinal = true;
    FCondicao.notify_one();
}

bool TEstadoImagem::Proxima(int32_t& produto, quint64& versao) {
    std::unique_lock lock(FLock);
    FCondicao.wait(lock, [this] { return FSinal; });
    // One signal can stand for several requests: if 8 and then 9 are asked for while 7 is being
    // read, the next wait returns once, with 9 and the latest version, and 8 is not read.
    FSinal = false;
    produto = FCodigo;
    versao = FVersao;
    return !FParar;
}

void TEstadoImagem::Publicar(int32_t produto, const QByteArray& dados, const QString& erro, quint64 versao) {
    std::lock_guard lock(FLock);
    // The reader worked outside the lock, so the request may have changed: an answer read for
    // version 1 is dropped once version 2 exists, even for the same product.
    if (FParar || versao != FVersao || produto != FCodigo) return;
    FDados = dados;
    FErro = erro;
    FRespondida = versao;
    FPronto = true;
}

bool TEstadoImagem::Obter(int32_t produto, QByteArray& dados, QString& erro, quint64 versao) {
    std::lock_guard lock(FLock);
    if (FParar || !FPronto || versao != FVersao || versao != FRespondida || produto != FCodigo) return false;
    dados = FDados;
    erro = FErro;
    return true;
}

bool TCacheImagensProduto::Obter(int32_t produto, QByteArray& dados) const {
    for (const auto& [p, d] : FItens)
        if (p == produto) {
            dados = d;
            return true;
        }
    return false;
}

void TCacheImagensProduto::Guardar(int32_t produto, const QByteArray& dados) {
    if (dados.size() > MaximoBytes) return;
    // With 7 MiB held, a 2 MiB picture would pass the 8 MiB bound, so everything goes and it is
    // stored alone. Duplicates are not checked here; the reader stores a product only after Obter
    // missed it.
    if (int(FItens.size()) >= MaximoItens || FBytes + dados.size() > MaximoBytes) {
        FItens.clear();
        FBytes = 0;
    }
    FItens.emplace_back(produto, dados);
    FBytes += dados.size();
}

std::shared_ptr<IImagemProdutoAsync> CriarImagemProdutoAsync(const BancoDados::TParametrosConexao& parametros) {
    auto estado = std::make_shared<TEstadoImagem>(parametros);
    ++gLeitores;
    std::thread(ExecutarLeitor, estado).detach();
    return estado;
}

int LeitoresImagemAtivos() { return gLeitores.load(); }

} // namespace Kestro::PDV::Vendas
