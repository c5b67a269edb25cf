/*
 * Tests the check that lets the register move on while a sale's fiscal processing is still
 * pending. Conferir must accept a concluded fiscal sale of the same terminal with one queue row,
 * and is expected to refuse the other cases here with one of three messages.
 * ContinuarCaixaComPendencia runs three callbacks in order and goes no further when the check
 * throws.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "sale/store/LiberacaoComPendenciaFiscal.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Vendas::Teste {
namespace {

using Caixa::Conferir;

const char* const Aguarde = "Aguarde a gravacao da venda e do pagamento antes de continuar.";
const char* const NaoConfirmadas = "Venda concluida e pendencia fiscal nao confirmadas neste terminal.";

class LiberacaoPendenciaFiscalTest : public FixtureVenda {
protected:
    // One item of 10 paid with 10; `fiscal` is what separates a sale that Conferir accepts from
    // one it refuses.
    void Concluir(const QString& id, bool fiscal) {
        VendaConcluida(*FLoja.Servico, id, {ItemFiscal("I1", "1", "10")}, "10", fiscal);
    }
};

TEST_F(LiberacaoPendenciaFiscalTest, UmaLinhaDaFilaLiberaDuasExigemConferencia) {
    // An older base without the one-row-per-sale constraint can hold two rows.
    Sql("alter table TB_PDV_FISCAL_PENDENCIA drop constraint UQ_PDV_FISCAL_PENDENCIA_VENDA");
    Concluir("V1", true);
    Conferir(FLoja.Conexao.get(), "V1", Terminal);

    Sql("insert into TB_PDV_FISCAL_PENDENCIA (ID, ID_VENDA) values ('SEGUNDA', 'V1')");
    EXPECT_RECUSA(Conferir(FLoja.Conexao.get(), "V1", Terminal), Kestro::Exception,
                  "Vinculo da pendencia fiscal exige conferencia.");
    // With no row left the message changes: two rows make the link doubtful, none leaves the
    // pending entry unconfirmed.
    Sql("delete from TB_PDV_FISCAL_PENDENCIA");
    EXPECT_RECUSA(Conferir(FLoja.Conexao.get(), "V1", Terminal), Kestro::Exception, NaoConfirmadas);
}

TEST_F(LiberacaoPendenciaFiscalTest, VendaNaoConcluidaSemFilaOuDeOutroTerminal) {
    Concluir("V1", true);
    Concluir("V2", false);
    FLoja.Servico->Abrir("V3", "AB-V3", Terminal, Operador, 1);
    // V1 would pass on its own terminal, so the terminal number alone causes this refusal.
    EXPECT_RECUSA(Conferir(FLoja.Conexao.get(), "V1", Terminal + 1), Kestro::Exception, NaoConfirmadas);
    EXPECT_RECUSA(Conferir(FLoja.Conexao.get(), "V2", Terminal), Kestro::Exception, NaoConfirmadas);
    EXPECT_RECUSA(Conferir(FLoja.Conexao.get(), "V3", Terminal), Kestro::Exception, NaoConfirmadas);
    EXPECT_RECUSA(Conferir(FLoja.Conexao.get(), "NENHUMA", Terminal), Kestro::Exception, NaoConfirmadas);
}

TEST_F(LiberacaoPendenciaFiscalTest, GravacaoEmCursoOuDadosAusentesNaoConsultam) {
    Concluir("V1", true);
    EXPECT_RECUSA(Conferir(FLoja.Conexao.get(), "", Terminal), Kestro::Exception, Aguarde);
    EXPECT_RECUSA(Conferir(FLoja.Conexao.get(), "V1", 0), Kestro::Exception, Aguarde);
    EXPECT_RECUSA(Conferir(nullptr, "V1", Terminal), Kestro::Exception, Aguarde);
    // The arguments are now valid and V1 is concluded; the open transaction on the same connection
    // is enough to refuse.
    BancoDados::TTransacao emCurso = FLoja.Conexao->IniciarTransacao();
    EXPECT_RECUSA(Conferir(FLoja.Conexao.get(), "V1", Terminal), Kestro::Exception, Aguarde);
}

TEST(ContinuarCaixaComPendencia, ParaNaPrimeiraFalha) {
    QStringList passos;
    Caixa::ContinuarCaixaComPendencia([&] { passos << "conferir"; }, [&] { passos << "liberar"; },
                                      [&] { passos << "fila"; });
    EXPECT_EQ(passos.join(','), "conferir,liberar,fila");
    passos.clear();
    // The exception reaches the caller with its own message, and neither the release nor the queue
    // step has run.
    EXPECT_RECUSA(Caixa::ContinuarCaixaComPendencia([&] { throw Kestro::Exception(NaoConfirmadas); },
                                                    [&] { passos << "liberar"; }, [&] { passos << "fila"; }),
                  Kestro::Exception, NaoConfirmadas);
    EXPECT_TRUE(passos.isEmpty());
}

} // namespace
} // namespace Kestro::PDV::Vendas::Teste
