// The product upload as the shop's other system sends it: one
// POST "/api/produto" of `--produtos` products (10,000 by default), each with
// two EAN codes, over loopback into a new database through the running host.
// Prints the request's time, the rows written (products and codes) and the
// rows per second; `--vezes` repeats the same upload (an update of the same
// rows) and prints each. Fails when the answer is not 200 or a row is missing.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>

#include "foundation/database/DefinicoesConexao.h"
#include "foundation/database/Transacao.h"
#include "foundation/startup/ConexaoLocal.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/environment/AmbienteTeste.h"
#include "webservice/ServidorIntegracao.h"
#include "webservice/tests/ClienteHTTPTeste.h"

using namespace Kestro;
using namespace Kestro::Teste;
using namespace Kestro::PDV;

namespace {

const QByteArray Token = "token-do-benchmark-0123456789";

// The value is the argument right after the name. A missing name, or one that comes last, gives
// the default, but text that is not a number converts to 0 and is raised to 1: "--produtos abc"
// uploads one product, not 10,000.
int Argumento(const QStringList& args, const QString& nome, int padrao) {
    const qsizetype i = args.indexOf(nome);
    return i >= 0 && i + 1 < args.size() ? std::max(1, args.at(i + 1).toInt()) : padrao;
}

// The products as the other system writes them: fiscal fields, price and two codes each.
QByteArray CorpoProdutos(int quantidade) {
    QByteArray corpo = "[";
    // Capacity only, about 4.2 million bytes for 10,000 products, so that appending does not keep
    // reallocating; a longer body still grows.
    corpo.reserve(quantidade * 420);
    for (int i = 1; i <= quantidade; ++i) {
        if (i > 1) corpo += ',';
        const QByteArray id = QByteArray::number(i);
        // The step of 2 keeps every code distinct, which the final count of codes relies on:
        // product 1 gets 7890000000002 and 7890000000003, product 2 starts at 7890000000004. The
        // values need 64 bits.
        const QByteArray ean = QByteArray::number(7890000000000LL + i * 2LL);
        const QByteArray caixa = QByteArray::number(7890000000001LL + i * 2LL);
        // The price is a whole part from 1 to 500 followed by the literal .90: product 499 costs
        // 500.90 and product 500 is back at 1.90.
        corpo += R"({"id_produto":)" + id + R"(,"descricao":"PRODUTO DE CARGA )" + id +
                 R"(","unidade":"UN","vl_unitario":)" + QByteArray::number(1 + i % 500) +
                 R"(.90,"aliquota_tipo":"T","aliquota_valor":18,"ncm":"20098990","cst":"000","cfop":5102,)"
                 R"("pis_cst":"01","cofins_cst":"01","eans":[{"ean":")" +
                 ean + R"(","unidade":"UN","multiplicador":1},{"ean":")" + caixa +
                 R"(","unidade":"CX","multiplicador":12}]})";
    }
    corpo += ']';
    return corpo;
}

// The table name is joined into the SQL text, so pass only literals. Each call opens its own
// connection and transaction, so the later count does not reuse the view of the earlier one.
int Contar(TBancoTeste& banco, const char* tabela) {
    BancoDados::TConexao c = banco.Conectar();
    BancoDados::TTransacao tx = c.IniciarTransacao();
    return tx.ConsultarValor(QStringLiteral("select count(*) from ") + QLatin1String(tabela)).ComoInteiro();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int produtos = Argumento(args, QStringLiteral("--produtos"), 10000);
    const int vezes = Argumento(args, QStringLiteral("--vezes"), 1);

    TBancoTeste banco = TBancoTeste::Novo(ModeloEsquema());
    TConfiguracaoTeste config(banco.Parametros(), 7);
    config.Config->Integracao().SetUtilizaIntegracaoWS(true);
    config.Config->Integracao().SetTokenIntegracaoWS(QString::fromLatin1(Token));
    const QString nomeConexao = QLatin1String(Infraestrutura::NomeConexaoServidorDMC);
    // Defined before the service starts, because the closure below opens its connections by this
    // name; it is removed only after the inner block has destroyed the service.
    BancoDados::DefinirConexaoNomeada(nomeConexao, banco.Parametros());
    // The final check compares differences, so rows already in the new database do not count as
    // uploaded.
    const int produtosAntes = Contar(banco, "TB_PRODUTO");
    const int eansAntes = Contar(banco, "TB_PRODUTO_EAN");

    int falhas = 0;
    {
        IntegracaoWS::TDependenciasWebservice d;
        d.Config = config.Config.get();
        d.PastaAplicacao = config.Pasta;
        d.Gravacao.CriarConexao = [nomeConexao] {
            BancoDados::TConexao c = BancoDados::TConexao::PorDefinicao(nomeConexao);
            c.Abrir();
            return c;
        };
        d.Registrar = [](const QString&) {};
        IntegracaoWS::TWebserviceIntegracao servico(std::move(d));
        servico.Configurar(true, [] { return 0; });

        TPedidoCurl pedido;
        pedido.Metodo = "POST";
        pedido.Url = UrlLocal(servico.Porta(), QStringLiteral("/api/produto"));
        // Built once outside the timed loop: its cost stays out of the figures, and each
        // repetition sends the same identifiers.
        pedido.Corpo = CorpoProdutos(produtos);
        pedido.Cabecalhos << qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))
                          << qMakePair(QByteArray("Authorization"), "Bearer " + Token);
        pedido.TempoLimiteMs = 600000;
        std::printf("corpo: %.1f MB, %d produtos, %d codigos EAN\n", double(pedido.Corpo.size()) / 1048576.0, produtos,
                    produtos * 2);
        std::printf("%-10s %10s %10s %14s\n", "envio", "tempo (s)", "linhas", "linhas/s");
        for (int i = 1; i <= vezes; ++i) {
            QElapsedTimer t;
            t.start();
            const TRespostaCurl r = Requisitar(pedido);
            const double s = double(t.nsecsElapsed()) / 1e9;
            // A failed upload prints no rate and does not stop the remaining ones, but it still
            // makes the program exit with 1.
            if (r.Status != 200) {
                std::printf("envio %d: %ld %s %s\n", i, r.Status, r.Corpo.constData(), qPrintable(r.Erro));
                ++falhas;
                continue;
            }
            // Derived from the request, not counted in the database: one product row and two code
            // rows each, so 10,000 products in 2 s print 15000 rows per second.
            const int linhas = produtos * 3;
            std::printf("%-10d %10.2f %10d %14.0f\n", i, s, linhas, linhas / s);
        }
    }
    BancoDados::RemoverConexaoNomeada(nomeConexao);
    // Checked once after all uploads. Repetitions must add nothing: 10,000 products sent three
    // times still have to leave 10,000 new products and 20,000 new codes.
    const int novosProdutos = Contar(banco, "TB_PRODUTO") - produtosAntes;
    const int novosEans = Contar(banco, "TB_PRODUTO_EAN") - eansAntes;
    if (novosProdutos != produtos || novosEans != produtos * 2) {
        std::printf("linhas gravadas: %d produtos, %d codigos (esperados %d e %d)\n", novosProdutos, novosEans,
                    produtos, produtos * 2);
        ++falhas;
    }
    return falhas == 0 ? 0 : 1;
}
