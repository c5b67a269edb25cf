// Cost the Santa Catarina stock capture adds to one fiscal attempt: the start
// of a normal sending with and without the capture, on the loopback server,
// with a register of N stocked products (each captured attempt photographs
// all of them). Prints the medians and the difference.
//
//   kestro_fiscal_files_bench [--produtos N] [--tentativas N]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "fiscal_files/PosicaoEstoqueSC.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "sale/store/UnidadeTrabalho.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/GatewayRoteiro.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;

namespace {

// The value is the argument right after the name, so "--produtos 200" gives 200. A missing name,
// or a name that comes last with nothing after it, gives `padrao`; a value that is not a number
// gives 0.
int Argumento(const QStringList& args, const QString& nome, int padrao) {
    const qsizetype i = args.indexOf(nome);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : padrao;
}

// Takes the list by value because it sorts it. With 15 samples the result is index 7, the 8th
// smallest; with an even count it is the upper of the two middle ones. An empty list gives 0
// instead of reading past its end.
double Mediana(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// Milliseconds of each attempt start through the store.
QList<double> Medir(Kestro::Teste::TBancoFiscalTeste& dados, TArmazenamentoFiscalFireDAC& armazenamento,
                    int tentativas) {
    PDV::Fiscal::Teste::TGatewayRoteiro gateway;
    gateway.CodigoUF = 42;
    QList<double> tempos;
    for (int i = 0; i < tentativas; ++i) {
        // Each round has its own concluded sale, so no round meets a reservation or a document
        // left by an earlier one.
        const Kestro::Teste::TVendaFiscalTeste v = dados.VendaConcluida();
        TReservaFiscal r;
        // A sale that cannot be reserved ends the whole measurement, so the median never rests on
        // fewer samples than were asked for.
        if (!armazenamento.TentarReservar(v.Pendencia, QStringLiteral("BENCH"), 300, r))
            throw Exception(QStringLiteral("fila nao reservada"));
        const TDocumentoFiscal d = armazenamento.ObterOuCriarDocumento(r, Kestro::Teste::NovoDocumentoTeste());
        const TXMLPreparadoFiscal x = gateway.Preparar(d);
        armazenamento.GravarXMLPreparado(r, d.ID, x.Chave, x.XML);
        // The clock starts only after the reservation, the document and the prepared XML are
        // stored, so the sample holds IniciarTentativa alone. That is the call on which the two
        // stores are compared.
        QElapsedTimer t;
        t.start();
        (void)armazenamento.IniciarTentativa(r, d.ID, NovoIdentificadorFiscal(), AcaoEnviar);
        tempos << t.nsecsElapsed() / 1e6;
    }
    return tempos;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int produtos = Argumento(args, QStringLiteral("--produtos"), 5000);
    const int tentativas = Argumento(args, QStringLiteral("--tentativas"), 15);
    try {
        Kestro::Teste::TBancoFiscalTeste dados(Kestro::Teste::NovoBancoRemoto(Kestro::Teste::ModeloEsquema()));
        dados.Sql(QStringLiteral("insert into TB_EMPRESA (ID_EMPRESA, RAZAO_SOCIAL, CNPJ, UF) values (1, 'Loja SC', "
                                 ":C, 'SC')"),
                  {{"C", Kestro::Teste::CNPJFiscalTeste}});
        // The loop runs on the server in a single statement. Identifiers go from 1 to N and the
        // stock is 1.5 times the identifier, so product 3 has 4.5.
        dados.Sql(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin insert into "
                                 "TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE) values (:i, "
                                 "'Produto de teste ' || :i, 'UN', 1, :i * 1.5); i = i + 1; end end")
                      .arg(produtos));
        dados.SemearNumeracao(0);
        auto conexao = dados.NovaConexao();
        TArmazenamentoFiscalFireDAC sem(conexao);
        TOpcoesArmazenamentoFiscal opcoes;
        // The capture gets the connection and the transaction of the attempt's own unit of work,
        // so its cost falls inside the timed call.
        opcoes.CapturarEstoqueSC = [](PDV::Vendas::TUnidadeTrabalho& u, const QString& tentativa) {
            (void)TPosicaoEstoqueSCFireDAC(&u.Conexao()).CapturarTentativaNoSnapshot(u.Transacao(), tentativa, false);
        };
        // Both stores share one connection and differ only in the options, which leaves the
        // capture as the difference between the two medians.
        TArmazenamentoFiscalFireDAC com(conexao, opcoes);
        (void)Medir(dados, sem, 3); // warm-up of both statements' caches
        (void)Medir(dados, com, 2);
        const double semCaptura = Mediana(Medir(dados, sem, tentativas));
        const double comCaptura = Mediana(Medir(dados, com, tentativas));
        std::printf("produtos %d, tentativas %d (servidor de loopback)\n", produtos, tentativas);
        std::printf("inicio do envio sem captura: %.1f ms (mediana)\n", semCaptura);
        std::printf("inicio do envio com captura: %.1f ms (mediana)\n", comCaptura);
        std::printf("tempo acrescentado pela captura: %.1f ms\n", comCaptura - semCaptura);
        // These count the whole tables, not just the measured rounds: the two warm-up rounds with
        // capture went through the same hook.
        std::printf("candidatas: %d, itens: %d\n", dados.Contar(QStringLiteral("TB_PDV_ESTOQUE_CANDIDATO")),
                    dados.Contar(QStringLiteral("TB_PDV_ESTOQUE_CAND_ITEM")));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", MensagemExcecao(e).toUtf8().constData());
        return 1;
    }
    return 0;
}
