// The picture reader: versions that make stale answers harmless, the cache's
// bounds, and the reader thread over a real back-office database.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "checkout/entrada/ImagemProdutoAsync.h"
#include "checkout/entrada/tests/JanelasTeste.h"
#include "checkout/entrada/tests/RetaguardaTeste.h"
#include "foundation/database/Transacao.h"

using namespace Kestro;
using namespace Kestro::PDV::Vendas;

namespace {

TEST(ImagemProdutoAsync, VersoesDescartamRespostasAntigas) {
    TEstadoImagem e({});
    QByteArray dados;
    QString erro;
    const quint64 v1 = e.Solicitar(5);
    int32_t produto = 0;
    quint64 versao = 0;
    ASSERT_TRUE(e.Proxima(produto, versao));
    EXPECT_EQ(produto, 5);
    EXPECT_EQ(versao, v1);
    EXPECT_FALSE(e.Obter(5, dados, erro, v1));  // not answered yet
    const quint64 v2 = e.Solicitar(6);
    e.Publicar(5, "cinco", {}, v1);  // answers a request that was replaced
    EXPECT_FALSE(e.Obter(5, dados, erro, v1));
    EXPECT_FALSE(e.Obter(6, dados, erro, v2));
    e.Publicar(6, "seis", {}, v2);
    ASSERT_TRUE(e.Obter(6, dados, erro, v2));
    EXPECT_EQ(dados, "seis");
    EXPECT_FALSE(e.Obter(6, dados, erro, v1));
    e.Cancelar();
    EXPECT_FALSE(e.Obter(6, dados, erro, v2));
    const quint64 v4 = e.Solicitar(7);
    e.Publicar(7, {}, "falhou", v4);
    ASSERT_TRUE(e.Obter(7, dados, erro, v4));
    EXPECT_EQ(erro, "falhou");
    e.Encerrar();
    EXPECT_FALSE(e.Obter(7, dados, erro, v4));
    EXPECT_FALSE(e.Proxima(produto, versao));
}

TEST(ImagemProdutoAsync, LimitesDoCache) {
    TCacheImagensProduto c;
    QByteArray d;
    for (int p = 1; p <= 16; ++p) c.Guardar(p, QByteArray(10, 'x'));
    EXPECT_EQ(c.Quantidade(), 16);
    EXPECT_TRUE(c.Obter(1, d));
    c.Guardar(17, QByteArray(10, 'y'));  // a 17th empties it first
    EXPECT_EQ(c.Quantidade(), 1);
    EXPECT_FALSE(c.Obter(1, d));
    EXPECT_TRUE(c.Obter(17, d));

    const qsizetype tres = 3 * 1024 * 1024;
    c.Guardar(18, QByteArray(tres, 'a'));
    c.Guardar(19, QByteArray(tres, 'b'));
    EXPECT_EQ(c.Quantidade(), 3);
    c.Guardar(20, QByteArray(tres, 'c'));  // 9 MiB would pass the bound
    EXPECT_EQ(c.Quantidade(), 1);
    EXPECT_EQ(c.Bytes(), tres);
    c.Guardar(21, QByteArray(TCacheImagensProduto::MaximoBytes, 'd'));  // exactly 8 MiB is kept alone
    EXPECT_EQ(c.Quantidade(), 1);
    EXPECT_TRUE(c.Obter(21, d));
    c.Guardar(22, QByteArray(TCacheImagensProduto::MaximoBytes + 1, 'e'));  // larger: never kept
    EXPECT_FALSE(c.Obter(22, d));
    EXPECT_TRUE(c.Obter(21, d));
    c.Guardar(23, {});  // "no picture" is remembered too
    EXPECT_TRUE(c.Obter(23, d));
    EXPECT_TRUE(d.isEmpty());
}

// Waits (processing events) for the answer of one request.
bool Aguardar(IImagemProdutoAsync& leitor, int32_t produto, quint64 versao, QByteArray& dados, QString& erro) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        if (leitor.Obter(produto, dados, erro, versao)) return true;
        QThread::msleep(2);
    }
    return false;
}

TEST(ImagemProdutoAsync, LeitorComConexaoPropriaECache) {
    Teste::TRetaguardaTeste retaguarda;
    const QByteArray vermelho = PDV::Teste::ImagemPNG(8, 8, Qt::red);
    retaguarda.Imagem(1, vermelho);
    retaguarda.Imagem(2, "nao e uma imagem");
    const int antes = LeitoresImagemAtivos();
    auto leitor = CriarImagemProdutoAsync(retaguarda.Parametros());
    EXPECT_EQ(LeitoresImagemAtivos(), antes + 1);
    QByteArray dados;
    QString erro;
    ASSERT_TRUE(Aguardar(*leitor, 1, leitor->Solicitar(1), dados, erro));
    EXPECT_EQ(dados, vermelho);
    EXPECT_TRUE(erro.isEmpty());
    ASSERT_TRUE(Aguardar(*leitor, 3, leitor->Solicitar(3), dados, erro));  // no row
    EXPECT_TRUE(dados.isEmpty());
    EXPECT_TRUE(erro.isEmpty());
    // A repeated product comes from the cache: a later change in the table is not read again.
    retaguarda.Imagem(1, PDV::Teste::ImagemPNG(8, 8, Qt::blue), true);
    ASSERT_TRUE(Aguardar(*leitor, 1, leitor->Solicitar(1), dados, erro));
    EXPECT_EQ(dados, vermelho);
    // The reader ends when it next waits.
    leitor->Encerrar();
    leitor.reset();
    QElapsedTimer t;
    t.start();
    while (LeitoresImagemAtivos() != antes && t.elapsed() < 5000) QThread::msleep(2);
    EXPECT_EQ(LeitoresImagemAtivos(), antes);
}

TEST(ImagemProdutoAsync, FalhaDeLeituraViraTextoEReconecta) {
    Teste::TRetaguardaTeste retaguarda;
    BancoDados::TParametrosConexao errado = retaguarda.Parametros();
    errado.Banco += QStringLiteral(".ausente");
    auto leitor = CriarImagemProdutoAsync(errado);
    QByteArray dados = "antes";
    QString erro;
    ASSERT_TRUE(Aguardar(*leitor, 1, leitor->Solicitar(1), dados, erro));
    EXPECT_TRUE(dados.isEmpty());
    EXPECT_FALSE(erro.isEmpty());
    leitor->Encerrar();
}

} // namespace
