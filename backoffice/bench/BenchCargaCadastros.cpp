// Cost of a master-data load (not a test: run it by hand). A back office on
// the loopback Firebird server with 50,000 products, 80,000 EAN codes and
// 20,000 grid rows is loaded into the migrated local database (embedded) in
// one load; the step lines of the load's log show each step's time.
//
//   KESTRO_BINARY_DIR=build/dev KESTRO_SOURCE_DIR=. build/dev/bin/kestro_backoffice_carga_bench
#include <QElapsedTimer>
#include <cstdio>
#include <gtest/gtest.h>

#include "backoffice/import/ModuloImportacao.h"
#include "testsupport/backoffice/RetaguardaTeste.h"
#include "testsupport/database/EsquemaTeste.h"

namespace Kestro::Teste {
namespace {

class BenchCargaCadastros : public FixtureRetaguarda {
protected:
    bool RetaguardaRemota() const override { return true; }
};

TEST_F(BenchCargaCadastros, CinquentaMilProdutos) {
    using namespace Kestro::PDV::IntegracaoRetaguarda;
    Executar(*FRet, QStringLiteral("insert into TBEMPRESA (EMP_IDEMPRESA, EMP_REGIMETRIBUTARIO, EMP_VENDESEMESTOQUE, "
                                   "EMP_CONFIRMASUPERVISOR) values (1, 'S', 'S', 'N')"));
    Executar(*FRet, QStringLiteral("insert into TB_CLIENTE_RETAGUARDA (CODIGO, SITUACAO, NOME) values (1, 'L', 'C')"));
    Executar(*FRet,
             QStringLiteral(
                 "insert into TB_RTC_CLASSIFICACAO (CCLASSTRIB, CST_IBSCBS, IND_NFCE) values ('000001', '000', '1')"));
    Executar(*FRet, QStringLiteral("insert into TB_RTC_REGRA (CCLASSTRIB, CST_IBSCBS, DT_INI_VIGENCIA, IND_MONOFASICO, "
                                   "CBS_PENDENTE) values ('000001', '000', '2026-01-01', 'N', 'N')"));
    Executar(
        *FRet,
        QStringLiteral(
            "execute block as declare i integer = 1; begin while (i <= 50000) do begin "
            "insert into TB_PRODUTO_RETAGUARDA (CODIGO, DESCRICAO, UNIDADE, VLRVENDA, IDDEPARTAMENTO, IDSECAO, NCM) "
            "values (:i, 'PRODUTO ' || :i, 'UN', 9.9, 1, 1, '22021000'); "
            "insert into TBPRODUTO (PROD_IDPRODUTO, PROD_DESCRICAO) values (:i, 'PRODUTO'); i = i + 1; end end"));
    Executar(*FRet,
             QStringLiteral(
                 "execute block as declare i integer = 1; begin while (i <= 80000) do begin "
                 "insert into TBEAN values (mod(:i - 1, 50000) + 1, lpad(:i, 13, '7'), 'UN', 1); i = i + 1; end end"));
    Executar(*FRet, QStringLiteral("execute block as declare i integer = 1; begin while (i <= 20000) do begin "
                                   "insert into TB_PRODUTO_GRADE (ID_GRADE, ID_PRODUTO, COR, TAMANHO, QT_ESTOQUE) "
                                   "values (:i, mod(:i - 1, 50000) + 1, 'AZUL', 'M', 1); i = i + 1; end end"));

    QElapsedTimer relogio;
    TAmbienteImportacao ambiente;
    ambiente.ChaveSessao = QStringLiteral("K7pdv1");
    ambiente.NumeroTerminal = [] { return 1; };
    // The wall clock since the load began beside each line (a step's own
    // time freezes at its first final line).
    ambiente.RegistrarLog = [&relogio](const QString& t) {
        std::printf("[%8.3f s] %s\n", double(relogio.nsecsElapsed()) / 1e9, t.toUtf8().constData());
    };
    TDtmAutomacaoImportar m(ambiente);
    const BancoDados::TParametrosConexao local = FLocalBanco.Parametros(), ret = FRetParametros;
    m.ConfigurarCapturaConexoes([local, ret](BancoDados::TParametrosConexao& p, bool r) { p = r ? ret : local; });
    relogio.start();
    m.AtualizarTudo();
    std::printf("carga completa: %.2f s\n", double(relogio.nsecsElapsed()) / 1e9);
    EXPECT_EQ(Contagem(*FLocal, QStringLiteral("select count(*) from TB_PRODUTO_EAN")), 80000);
}

} // namespace
} // namespace Kestro::Teste
