// The rules of an interrupted SiTef attempt that need no library: the
// operator's pending text, the external reference, the sale's one pending
// attempt and the evidence of an undo.
#include <gtest/gtest.h>

#include <QDateTime>

#include "payments/tef/RecuperacaoSiTef.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::TEF;
using Vendas::TEstadoPagamento;

namespace {

// The external identification stays empty here, which matters for ExigeRecuperacaoSiTef: a test
// that needs one sets it afterwards.
Vendas::TPagamentoVenda PagamentoSiTef(const QString& id, TEstadoPagamento estado) {
    Vendas::TPagamentoVenda p;
    p.ID = id;
    p.Meio = Vendas::TMeioPagamentoVenda::mpSiTef;
    p.Estado = estado;
    return p;
}

} // namespace

// A count above zero is quoted in the text. Both 0 and -13 mean that nothing is pending, but -1
// gives only the base text and does not report the document as free of pending transactions.
TEST(RecuperacaoSiTef, MensagemDaPendenciaPelaContagem) {
    const QString base = QString::fromLatin1(TextoBasePendenciaSiTef);
    const struct {
        int Contagem;
        bool SemPendencias;
        QString Texto;
    } casos[] = {
        {2, false,
         QStringLiteral("SiTef encontrou 2 transacao(oes) aguardando confirmacao para este documento. ") + base},
        {0, true, QStringLiteral("O SiTef nao retornou transacao aguardando confirmacao para este documento. ") + base},
        {-13, true,
         QStringLiteral("O SiTef nao retornou transacao aguardando confirmacao para este documento. ") + base},
        {-1, false, base},
    };
    for (const auto& c : casos) {
        // Starts with the opposite of the expected value, so the case fails if the function leaves
        // its output argument untouched.
        bool semPendencias = !c.SemPendencias;
        EXPECT_EQ(MensagemPendenciaSiTef(c.Contagem, semPendencias), c.Texto) << c.Contagem;
        EXPECT_EQ(semPendencias, c.SemPendencias) << c.Contagem;
    }
}

TEST(RecuperacaoSiTef, ReferenciaExternaTemOitoCaracteresSemBrancos) {
    // Thirteen characters with the spaces but only seven without them, so the minimum is measured
    // on the trimmed text.
    EXPECT_RECUSA(ValidarReferenciaConfirmacaoExterna(QStringLiteral("  1234567    ")), Vendas::EVenda,
                  "Informe a referencia da confirmacao externa (minimo de 8 caracteres).");
    ValidarReferenciaConfirmacaoExterna(QStringLiteral(" 12345678 "));
    // The reference is trimmed here as well, so the recorded reason shows REF12345 without the
    // surrounding spaces.
    EXPECT_EQ(MotivoSemCobranca(QStringLiteral("{}"), 5, 9, QStringLiteral(" REF12345 "))
                  .contains(QStringLiteral("Sem cobranca confirmada. Operador 5. Supervisor 9. Referencia: REF12345")),
              true);
}

TEST(RecuperacaoSiTef, UmaSoTentativaPendentePorVenda) {
    Vendas::TDadosVenda venda;
    venda.ID = QStringLiteral("V1");
    Pagamentos::TPedidoPagamento pedido;
    // Approved and refused attempts have a known outcome and do not count as pending.
    venda.Pagamentos << PagamentoSiTef(QStringLiteral("P0"), TEstadoPagamento::epAprovado)
                     << PagamentoSiTef(QStringLiteral("P1"), TEstadoPagamento::epRecusado);
    EXPECT_FALSE(PedidoSiTefPendente(venda, pedido));
    // Two attempts with an unknown outcome are refused instead of one being chosen, since settling
    // one would leave the other open and the customer could be charged twice.
    venda.Pagamentos << PagamentoSiTef(QStringLiteral("P2"), TEstadoPagamento::epResultadoDesconhecido)
                     << PagamentoSiTef(QStringLiteral("P3"), TEstadoPagamento::epResultadoDesconhecido);
    EXPECT_RECUSA((void)PedidoSiTefPendente(venda, pedido), Vendas::EVenda,
                  "Existem varios pagamentos SiTef pendentes; concilie antes de cobrar novamente");
}

TEST(RecuperacaoSiTef, EvidenciaDoDesfazimento) {
    // The whole text is compared, because it is kept as evidence. Day and time are padded with
    // zeros and have no separators: 9:08:07 becomes "090807".
    EXPECT_EQ(
        TextoNaoConfirmacaoCliSiTef(QStringLiteral("100000000001"), QDateTime(QDate(2026, 12, 27), QTime(9, 8, 7))),
        QStringLiteral("{\"origem\":\"CLISITEF_NAO_CONFIRMACAO\",\"documento\":\"100000000001\",\"data\":"
                       "\"20261227\",\"hora\":\"090807\",\"confirma\":0,\"retorno\":\"VOID_SEM_EXCECAO\"}"));
    Vendas::TPagamentoVenda p = PagamentoSiTef(QStringLiteral("P"), TEstadoPagamento::epResultadoDesconhecido);
    EXPECT_TRUE(ExigeRecuperacaoSiTef(p));
    // The state is still unknown, but an external identification is enough for the payment not to
    // require this recovery.
    p.IdentificacaoExterna = QStringLiteral("000123");
    EXPECT_FALSE(ExigeRecuperacaoSiTef(p));
}
