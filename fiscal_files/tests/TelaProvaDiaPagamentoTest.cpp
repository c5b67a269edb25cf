// The payment-day proof window over the real panel store: payments made
// through the sale service whose approval time was lost, the list and its
// evidence, the confirmation ("Não" writes nothing) and the registration
// followed by the A2 outcome.
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "fiscal_files/PainelProvaDiaPagamentoFireDAC.h"
#include "fiscal_files/telas/TelaProvaDiaPagamento.h"
#include "fiscal_files/tests/FixturePagamentoManual.h"
#include "foundation/messages/Dialogo.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/janelas/JanelasTeste.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Mensagens::TfrmMensagemVCL;
using Mensagens::Teste::AoAbrir;
using Mensagens::Teste::Tecla;
using Mensagens::Teste::TextoMensagem;

class TelaProvaDiaPagamento : public FixturePagamentoManual {
protected:
    void SetUp() override {
        FixturePagamentoManual::SetUp();
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
    // A payment whose row lost its approval time, its commands on one day.
    void PagamentoAntigo(const QString& venda, const QString& pagamento, TMeioPagamentoVenda meio) {
        ASSERT_NO_FATAL_FAILURE(Pagar(venda, pagamento, meio));
        Horarios(venda, pagamento, "2026-03-20T10:00:00-03:00", "2026-03-20T10:01:00-03:00",
                 "2026-03-20T10:02:00-03:00");
        Sql(QStringLiteral("update TB_PDV_PAGAMENTO set APROVADO_EM = null where ID = :P"), {{"P", pagamento}});
    }
    QString Coluna(TFrmProvaDiaPagamento& tela, int linha, int coluna) {
        return tela.PagamentosSemHorario->topLevelItem(linha)->text(coluna);
    }
};

TEST_F(TelaProvaDiaPagamento, ListaRegistraODiaComprovadoENaoNadaGrava) {
    PagamentoAntigo(QStringLiteral("V1"), QStringLiteral("P1-DINHEIRO"), TMeioPagamentoVenda::mpDinheiro);
    TPainelProvaDiaPagamentoFireDAC painel(FLoja.Conexao.get(), Vendas::Teste::Terminal);
    TFrmProvaDiaPagamento tela(
        nullptr, [&] { return painel.Listar(); }, [&](const QString& p) { return painel.Registrar(p); });
    tela.Atualizar();
    tela.show();
    ASSERT_EQ(tela.PagamentosSemHorario->topLevelItemCount(), 1);
    EXPECT_EQ(Coluna(tela, 0, 0), QStringLiteral("P1-DINHE"));
    EXPECT_EQ(Coluna(tela, 0, 1), QStringLiteral("Dinheiro"));
    EXPECT_EQ(Coluna(tela, 0, 3), QStringLiteral("10,50"));
    EXPECT_EQ(Coluna(tela, 0, 4), QStringLiteral("20/03/2026"));
    EXPECT_EQ(Coluna(tela, 0, 5), QStringLiteral("A registrar"));
    EXPECT_FALSE(tela.RegistrarDia()->isEnabled());
    EXPECT_RECUSA(tela.Gravar(), EArgumentException, "Selecione um pagamento (obrigatorio).");

    tela.PagamentosSemHorario->setCurrentItem(tela.PagamentosSemHorario->topLevelItem(0));
    EXPECT_TRUE(tela.RegistrarDia()->isEnabled());
    const QString evidencia = tela.EvidenciaPagamento->toPlainText();
    EXPECT_TRUE(evidencia.startsWith(QStringLiteral("Venda: V1\nPagamento: P1-DINHEIRO\nDia comprovado; registro "
                                                    "pendente\nIntervalo comprovado: 20/03/2026 10:01 ate "
                                                    "20/03/2026 10:02\n")))
        << evidencia.toStdString();
    Mensagens::Teste::SalvarCaptura(tela, QStringLiteral("prova-dia-pagamento.png"));
    if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") == 1) {
        const QString docs = Kestro::Teste::PastaFontes() + QStringLiteral("/docs/prova-dia-pagamento.png");
        QFile::remove(docs);
        QFile::copy(Mensagens::Teste::PastaCapturas() + QStringLiteral("/prova-dia-pagamento.png"), docs);
    }

    // Enter takes the default "Não": nothing is written.
    QString pergunta;
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
        pergunta = TextoMensagem(j);
        Tecla(j, Qt::Key_Return);
    });
    tela.RegistrarDia()->click();
    EXPECT_TRUE(
        pergunta.contains(QStringLiteral("Registrar o dia 20/03/2026 comprovado para o pagamento P1-DINHEIRO?")))
        << pergunta.toStdString();
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_PAG_DIA_PROVA")), 0);

    Mensagens::Teste::ResponderMensagem(QStringLiteral("Registrar o dia"));
    tela.RegistrarDia()->click();
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_PAG_DIA_PROVA")), 1);
    const QString memo = tela.EvidenciaPagamento->toPlainText();
    EXPECT_TRUE(memo.startsWith(
        QStringLiteral("Prova de dia registrada. Horario original de aprovacao permanece desconhecido.\n")))
        << memo.toStdString();
    // The sale was never concluded: its A2 outcome is a pendency.
    EXPECT_TRUE(memo.endsWith(QStringLiteral("\nA apuracao ainda possui pendencias:\nP1-DINHEIRO: Venda ainda nao "
                                             "concluida")))
        << memo.toStdString();
    ASSERT_EQ(tela.PagamentosSemHorario->topLevelItemCount(), 1);
    EXPECT_EQ(Coluna(tela, 0, 5), QStringLiteral("Registrada"));
    EXPECT_FALSE(tela.RegistrarDia()->isEnabled());
    tela.PagamentosSemHorario->setCurrentItem(tela.PagamentosSemHorario->topLevelItem(0));
    EXPECT_FALSE(tela.RegistrarDia()->isEnabled());
    EXPECT_RECUSA(tela.Gravar(), EInvalidOpException,
                  "Pagamento nao permite registrar nova prova. Atualize a analise.");
}

TEST_F(TelaProvaDiaPagamento, CartaoNaoComprovaEListaVaziaAvisa) {
    TPainelProvaDiaPagamentoFireDAC painel(FLoja.Conexao.get(), Vendas::Teste::Terminal);
    TFrmProvaDiaPagamento tela(
        nullptr, [&] { return painel.Listar(); }, [&](const QString& p) { return painel.Registrar(p); });
    tela.Atualizar();
    EXPECT_EQ(tela.PagamentosSemHorario->topLevelItemCount(), 0);
    EXPECT_EQ(tela.EvidenciaPagamento->toPlainText(),
              QStringLiteral("Nenhum pagamento sem horario original neste terminal."));

    PagamentoAntigo(QStringLiteral("V2"), QStringLiteral("P2"), TMeioPagamentoVenda::mpDinheiro);
    Sql(QStringLiteral("update TB_PDV_VENDA set DADOS_HISTORICOS = replace(DADOS_HISTORICOS, '\"meio\":\"DINHEIRO\"', "
                       "'\"meio\":\"SITEF\"')"));
    tela.btnAtualizar->click();
    ASSERT_EQ(tela.PagamentosSemHorario->topLevelItemCount(), 1);
    tela.PagamentosSemHorario->setCurrentItem(tela.PagamentosSemHorario->topLevelItem(0));
    EXPECT_FALSE(tela.RegistrarDia()->isEnabled());
    EXPECT_EQ(Coluna(tela, 0, 1), QStringLiteral("SiTef"));
    EXPECT_EQ(Coluna(tela, 0, 4), QStringLiteral("Nao comprovado"));
    EXPECT_TRUE(tela.EvidenciaPagamento->toPlainText().endsWith(
        QStringLiteral("Pagamento manual sem cadeia de comandos comprovada")))
        << tela.EvidenciaPagamento->toPlainText().toStdString();
    EXPECT_EQ(Coluna(tela, 0, 5), QStringLiteral("Nao comprovada"));

    // Another terminal sees none of them.
    EXPECT_TRUE(TPainelProvaDiaPagamentoFireDAC(FLoja.Conexao.get(), 99).Listar().isEmpty());
    EXPECT_THROW(TPainelProvaDiaPagamentoFireDAC(FLoja.Conexao.get(), 0), EArgumentException);
    EXPECT_THROW(TFrmProvaDiaPagamento(nullptr, {}, {}), EArgumentException);
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
