/*
 * Supplies the item-registration benchmarks with their options, a product catalogue of any size
 * and a printed table of timings. EANCatalogo is the link between loading and looking up:
 * CadastrarCatalogo stores the codes it builds, so a caller can compute the EAN of a loaded
 * product from its ID alone. The timing table relies on the samples being in registration order,
 * since it cuts them into consecutive groups of 20.
 */
#include "testsupport/sale/store/BancadaItens.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/core/Currency.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Vendas::Teste {

using namespace BancoDados;

namespace {

// Picks an actual sample at the nearest rank, without interpolating. With 20 samples p = 0.5 gives
// lround(9.5) = index 10 and p = 0.99 gives lround(18.81) = index 19, the slowest one. The vector
// is taken by value because sorting the caller's would destroy the item order that the groups
// depend on.
double Percentil(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(std::lround(p * double(v.size() - 1))))];
}

void Linha(const char* nome, const std::vector<double>& v) {
    std::printf("%-24s %10.2f %10.2f %8zu\n", nome, Percentil(v, 0.5), Percentil(v, 0.99), v.size());
}

} // namespace

// Starts at 1 to skip the program name. An option that needs a value but comes last is ignored,
// and a value that is not a number becomes 0, not the default.
TOpcoesBancada LerOpcoesBancada(const QStringList& args) {
    TOpcoesBancada o;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--produtos" && i + 1 < args.size())
            o.Produtos = args[++i].toInt();
        else if (args[i] == u"--itens" && i + 1 < args.size())
            o.Itens = args[++i].toInt();
        else if (args[i] == u"--sem-escrita-sincrona")
            o.EscritaSincrona = false;
        else if (args[i] == u"--carga-depois-da-consulta")
            o.CargaDepoisDaConsulta = true;
        else if (args[i] == u"--scripts" && i + 1 < args.size())
            o.Scripts = args[++i];
    }
    return o;
}

// Zero padding keeps the length at 13: product 42 gives "7890000000042".
QString EANCatalogo(int produto) { return QStringLiteral("789%1").arg(produto, 10, 10, QChar(u'0')); }

void CadastrarCatalogo(TConexao& c, int primeiro, int quantidade) {
    TTransacao tx = c.IniciarTransacao();
    // Both statements are prepared once and only rebound in the loop, which keeps a large load
    // cheap.
    TComando p = tx.Preparar(
        QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE, "
                       "ALIQUOTA_TIPO, ALIQUOTA_VALOR, TIPO_PRODUCAO, REFERENCIA, CFOP) "
                       "values (:I, :D, 'UN', :V, 1000000, 'T ', 18, 'T', :R, 5102)"));
    TComando e = tx.Preparar(QStringLiteral("insert into TB_PRODUTO_EAN (ID_PRODUTO, EAN) values (:I, :E)"));
    for (int i = primeiro; i < primeiro + quantidade; ++i) {
        p.Definir("I", i);
        p.Definir("D", QStringLiteral("PRODUTO %1").arg(i));
        // The price varies with the ID and repeats every 5000 products: 100 to 5099 hundredths, so
        // product 5001 gets 101.
        p.Definir("V", Currency::FromScaled(100 + i % 5000, 2));
        p.Definir("R", QStringLiteral("R%1").arg(i));
        p.Executar();
        e.Definir("I", i);
        e.Definir("E", EANCatalogo(i));
        e.Executar();
    }
    tx.Confirmar();
}

void ImprimirTemposPorItem(const std::vector<double>& tempos) {
    std::printf("\n%-24s %10s %10s %8s\n", "itens", "mediana ms", "p99 ms", "amostras");
    Linha("todos", tempos);
    // In steps of 20: a cost that grows with the sale shows there.
    for (size_t de = 0; de < tempos.size(); de += 20) {
        // The last group may be shorter: 45 samples give 1-20, 21-40 and 41-45.
        const std::vector<double> faixa(tempos.begin() + long(de),
                                        tempos.begin() + long(std::min(de + 20, tempos.size())));
        // Held in a variable because constData() points into it while the line is printed.
        const QByteArray nome = QStringLiteral("itens %1-%2").arg(de + 1).arg(de + faixa.size()).toLatin1();
        Linha(nome.constData(), faixa);
    }
}

} // namespace Kestro::PDV::Vendas::Teste
