// What the sale tables record besides the sale: when each payment was
// created and approved (its row staying with one sale and one
// intermediary), when each command ran, and the coupon's revision towards
// the back office, kept by the database itself.
#include <gtest/gtest.h>

#include "testsupport/TesteUtil.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Vendas::Teste {
namespace {

class HorariosRevisaoTest : public FixtureVenda {};

TEST_F(HorariosRevisaoTest, PagamentoGuardaCriacaoEAprovacao) {
    TServicoVendas& s = *FLoja.Servico;
    s.Abrir("V1", "AB-V1", Terminal, Operador, 1);
    s.AdicionarItem("V1", "C1", Item("I1", "1", "10"));
    s.IniciarPagamentos("V1", "C2");
    s.CriarPagamento("V1", "C3", Pagamento("P1", TMeioPagamentoVenda::mpDinheiro, "10"));
    const auto horarios = [&] {
        return Valor("select trim(iif(CRIADO_EM is null, 'sem criacao', 'criado')) || '/' || "
                     "coalesce(cast(APROVADO_EM as varchar(30)), 'sem aprovacao') from TB_PDV_PAGAMENTO")
            .ComoTexto();
    };
    EXPECT_EQ(horarios(), "criado/sem aprovacao");
    s.IniciarProcessamentoPagamento("V1", "C4", "P1");
    EXPECT_EQ(horarios(), "criado/sem aprovacao");
    s.AtualizarPagamento("V1", "C5", "P1", TEstadoPagamento::epAprovado, "NSU-1", QString());
    const QString aprovado = horarios();
    EXPECT_TRUE(aprovado.startsWith(QStringLiteral("criado/2"))) << aprovado.toStdString();
    EXPECT_EQ(Contar("TB_PDV_PAGAMENTO", "APROVADO_EM >= CRIADO_EM"), 1);
    // Later writes of the payment keep the first approval time.
    Sql("update TB_PDV_PAGAMENTO set APROVADO_EM = dateadd(-1 minute to APROVADO_EM)");
    const QString antes = horarios();
    s.DesfazerManualAntesEnvio("V1", "C6", s.Recuperar("V1").Pagamentos.first(), Operador, Currency(), "Cliente");
    EXPECT_EQ(Valor("select ESTADO from TB_PDV_PAGAMENTO").ComoTexto(), "CANCELADO");
    EXPECT_EQ(horarios(), antes);

    // Each journaled command says when it ran.
    EXPECT_EQ(Contar("TB_PDV_COMANDO", "EXECUTADO_EM is null or EXECUTADO_EM <> REGISTRADO_EM"), 0);
    EXPECT_EQ(Contar("TB_PDV_COMANDO"), 7);
}

// The payment's approval and the journal's command times are this computer's
// instant, not the wall clock of the database server in another zone (the
// payment's fiscal day is taken from them): each zone of the computer in a
// child process of its own, over the loopback server, which keeps its own.
class HorariosNoServidorTest : public FixtureVenda {
protected:
    BancoDados::TParametrosConexao ParametrosBanco() const override {
        return Kestro::Teste::ServidorFirebirdTeste().Parametros(FBanco.Caminho());
    }
};

TEST_F(HorariosNoServidorTest, AprovacaoEComandosNoInstanteDesteComputador) {
    if (Kestro::Teste::RodarEmCadaFusoDoComputador()) return;
    TServicoVendas& s = *FLoja.Servico;
    const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-2);
    s.Abrir("V1", "AB-V1", Terminal, Operador, 1);
    s.AdicionarItem("V1", "C1", Item("I1", "1", "10"));
    s.IniciarPagamentos("V1", "C2");
    s.CriarPagamento("V1", "C3", Pagamento("P1", TMeioPagamentoVenda::mpDinheiro, "10"));
    s.IniciarProcessamentoPagamento("V1", "C4", "P1");
    s.AtualizarPagamento("V1", "C5", "P1", TEstadoPagamento::epAprovado, "NSU-1", QString());
    const QDateTime depois = QDateTime::currentDateTimeUtc().addSecs(2);
    const QDateTime aprovado = Valor("select APROVADO_EM from TB_PDV_PAGAMENTO").ComoDataHora();
    EXPECT_TRUE(aprovado >= antes && aprovado <= depois)
        << Kestro::Teste::ZonaDoFilho().toStdString() << ": " << aprovado.toString(Qt::ISODate).toStdString()
        << " lido, agora " << depois.toLocalTime().toString(Qt::ISODate).toStdString();
    EXPECT_EQ(Contar("TB_PDV_COMANDO"), 6);
    for (const char* comando : {"AB-V1", "C1", "C2", "C3", "C4", "C5"}) {
        const QDateTime executado =
            Valor("select EXECUTADO_EM from TB_PDV_COMANDO where CHAVE = :K", {{"K", QString::fromLatin1(comando)}})
                .ComoDataHora();
        EXPECT_TRUE(executado >= antes && executado <= depois) << comando;
    }
}

TEST_F(HorariosRevisaoTest, LinhaDoPagamentoNaoMudaDeVendaNemDeIntermediador) {
    TServicoVendas& s = *FLoja.Servico;
    for (const char* id : {"V1", "V2"}) {
        FAgora = FAgora.addSecs(1);
        s.Abrir(id, QStringLiteral("AB-") + id, Terminal, Operador, 1);
        s.AdicionarItem(id, QStringLiteral("C1-") + id, Item("I1", "1", "10"));
        s.IniciarPagamentos(id, QStringLiteral("C2-") + id);
    }
    s.CriarPagamento("V2", "C3", Pagamento("P1", TMeioPagamentoVenda::mpDinheiro, "10"));
    // Rows the snapshot of V1 does not know (written by hand here).
    Sql("insert into TB_PDV_PAGAMENTO (ID, ID_VENDA, ESTADO, VALOR, INTERMEDIADOR_JSON) "
        "values ('P8', 'V1', 'RECUSADO', 1, '{\"versao\":1}')");
    Sql("insert into TB_PDV_PAGAMENTO (ID, ID_VENDA, ESTADO, VALOR) values ('P9', 'V1', 'RECUSADO', 1)");
    struct TCaso {
        const char* Pagamento;
        const char* Mensagem;
    };
    for (const TCaso c : {TCaso{"P1", "Pagamento pertence a outra venda"},
                          TCaso{"P8", "Identidade do intermediador do pagamento nao pode ser alterada"}})
        EXPECT_RECUSA(s.CriarPagamento("V1", QStringLiteral("C-") + c.Pagamento,
                                       Pagamento(c.Pagamento, TMeioPagamentoVenda::mpDinheiro, "10")),
                      EConflitoVenda, c.Mensagem);
    // A row of the same sale with the same identity takes the sale's payment.
    s.CriarPagamento("V1", "C-P9", Pagamento("P9", TMeioPagamentoVenda::mpDinheiro, "10"));
    EXPECT_EQ(Valor("select ID_VENDA || '/' || ESTADO || '/' || VALOR from TB_PDV_PAGAMENTO where ID = 'P9'")
                  .ComoTexto(),
              "V1/CRIADO/10.00");
    EXPECT_EQ(Valor("select ID_VENDA || '/' || ESTADO from TB_PDV_PAGAMENTO where ID = 'P1'").ComoTexto(), "V2/CRIADO");
}

TEST_F(HorariosRevisaoTest, CupomGanhaRevisaoAcadaMudancaQueARetaguardaRecebe) {
    const auto revisao = [&] {
        return Valor("select REVISAO_RETAGUARDA || '/' || REVISAO_RETAGUARDA_OK || '/' || ENVIADO from TB_CUPOM")
            .ComoTexto();
    };
    const auto numero = [&] { return Valor("select REVISAO_RETAGUARDA from TB_CUPOM").ComoInteiro64(); };
    TServicoVendas& s = *FLoja.Servico;
    s.Abrir("V1", "AB-V1", Terminal, Operador, 1);
    const int64_t aberta = numero();
    EXPECT_GE(aberta, 1);
    EXPECT_EQ(revisao(), QStringLiteral("%1/0/N").arg(aberta));
    const QString identidade = Valor("select ID_VENDA_RETAGUARDA from TB_CUPOM").ComoTexto();
    EXPECT_EQ(identidade.size(), 36);
    s.AdicionarItem("V1", "C1", Item("I1", "1", "10"));
    EXPECT_EQ(numero(), aberta + 1);
    s.IniciarPagamentos("V1", "C2"); // the coupon does not change
    EXPECT_EQ(numero(), aberta + 1);
    PagarDinheiro(s, "V1", "P1", "10");
    s.ConcluirNaoFiscal("V1", "FIM");
    const int64_t concluida = numero();
    EXPECT_GT(concluida, aberta + 1);

    // The sending round confirms what it sent; that is no change to send.
    Sql("update TB_CUPOM set REVISAO_RETAGUARDA_OK = REVISAO_RETAGUARDA, ENVIADO = 'S'");
    EXPECT_EQ(revisao(), QStringLiteral("%1/%1/S").arg(concluida));
    // The program cannot move the revision nor the identity.
    Sql("update TB_CUPOM set REVISAO_RETAGUARDA = 99, ID_VENDA_RETAGUARDA = 'OUTRA'");
    EXPECT_EQ(revisao(), QStringLiteral("%1/%1/S").arg(concluida));
    // A change after sending makes the coupon pending again.
    Sql("update TB_CUPOM set DFE_STATUS_MSG = 'Corrigido'");
    EXPECT_EQ(revisao(), QStringLiteral("%1/%2/S").arg(concluida + 1).arg(concluida));
    EXPECT_EQ(Valor("select ID_VENDA_RETAGUARDA from TB_CUPOM").ComoTexto(), identidade);

    s.Abrir("V2", "AB-V2", Terminal, Operador, 1);
    EXPECT_EQ(Contar("TB_CUPOM", "ID_VENDA_RETAGUARDA = :I", {{"I", identidade}}), 1);
}

} // namespace
} // namespace Kestro::PDV::Vendas::Teste
