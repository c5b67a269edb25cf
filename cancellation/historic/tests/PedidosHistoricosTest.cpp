// The historic cancellation orders: normalised and signed requests, one order
// per preserved document, the source re-checked under the locks, and the
// terminal's closings held while a preserved order is not concluded.
#include <gtest/gtest.h>

#include "cancellation/historic/tests/FixtureHistorico.h"
#include "cash/FechamentoDiaFireDAC.h"
#include "foundation/core/Hash.h"
#include "foundation/database/ErroBanco.h"
#include "testsupport/cash/TerminalCaixaTeste.h"

namespace Kestro::PDV::Cancelamento::Teste {
namespace {

using Fiscal::TSolicitacaoCancelamentoHistorico;
using PedidosHistoricos = FixtureHistorico;

TEST(SolicitacaoCancelamentoHistorico, NormalizaERecusa) {
    TSolicitacaoCancelamentoHistorico s;
    // Lower case with spaces around it, to show that Normalizada trims and raises to upper case:
    // the same identity typed in two ways gives one order.
    s.ID = QStringLiteral("  0f8fad5b-d9cb-469f-a165-70867728950e ");
    s.Documento = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    s.Terminal = 3;
    s.Operador = 7;
    s.Justificativa = QStringLiteral("  ") + QString(15, u'x') + QStringLiteral("  ");
    const TSolicitacaoCancelamentoHistorico n = s.Normalizada();
    EXPECT_EQ(n.ID, QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    EXPECT_EQ(n.Justificativa, QString(15, u'x'));

    const QString identidade = QStringLiteral("Identidade do cancelamento historico invalida");
    const QString contexto = QStringLiteral("Informe terminal, operador e justificativa do cancelamento historico");
    const QString caractere = QStringLiteral("Justificativa historica contem caractere invalido");
    // The lengths are those after trimming: 14 letters plus three spaces make 17 characters and
    // are refused. An identity needs exactly 36 characters, so braces (38) and a cut one (35)
    // fail. Tab, LF and CR are allowed in the reason, but BEL is not. An empty Erro means the
    // request is accepted.
    const struct {
        const char* Caso;
        std::function<void(TSolicitacaoCancelamentoHistorico&)> Mudar;
        QString Erro;
    } casos[] = {
        {"chaves", [](auto& x) { x.ID = u'{' + x.ID.trimmed() + u'}'; }, identidade},
        {"35", [](auto& x) { x.ID = x.ID.trimmed().left(35); }, identidade},
        {"documento", [](auto& x) { x.Documento.chop(1); }, identidade},
        {"14", [](auto& x) { x.Justificativa = QString(14, u'x') + QStringLiteral("   "); }, contexto},
        {"256", [](auto& x) { x.Justificativa = QString(256, u'x'); }, contexto},
        {"255", [](auto& x) { x.Justificativa = QString(255, u'x'); }, {}},
        {"tab LF CR", [](auto& x) { x.Justificativa = QStringLiteral("Cliente\tdesistiu\r\nda compra"); }, {}},
        {"BEL", [](auto& x) { x.Justificativa = QStringLiteral("Cliente desistiu\x07 da compra"); }, caractere},
        {"terminal 0", [](auto& x) { x.Terminal = 0; }, contexto},
        {"terminal 32768", [](auto& x) { x.Terminal = 32768; }, contexto},
        {"operador 0", [](auto& x) { x.Operador = 0; }, contexto},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        // Starts from the raw request, not the normalised one, which is why the lambdas trim the
        // ID before changing its length.
        TSolicitacaoCancelamentoHistorico x = s;
        c.Mudar(x);
        EXPECT_EQ(MensagemDaFalha([&] { (void)x.Normalizada(); }), c.Erro);
    }
    // 36 letters pass the length check and fail only when read as an identity, so the error has
    // another type and is tested apart from the table.
    EXPECT_THROW(
        (void)[&] {
            TSolicitacaoCancelamentoHistorico x = s;
            x.ID = QString(36, u'z');
            return x.Normalizada();
        }(),
        EConvertError);
}

// The request's signature, byte for byte over the canonical text.
TEST(SolicitacaoCancelamentoHistorico, AssinaturaCanonica) {
    TSolicitacaoCancelamentoHistorico s;
    // Given in lower case here and in upper case in the expected text: the signature is taken over
    // the normalised request, so the way it was typed does not change it.
    s.ID = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    s.Documento = QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7");
    s.Terminal = 3;
    s.Operador = 7;
    s.Justificativa = QStringLiteral(" Cliente desistiu \"já\" no caixa ");
    Fiscal::TDocumentoHistorico d;
    d.ID = s.Documento;
    d.Terminal = 3;
    d.CNPJ = CNPJFiscalTeste;
    d.Ambiente = 2;
    d.UF = QStringLiteral("SP");
    // Signed as milliseconds counted from 1899-12-30: 46032 days x 86400000 = 3977164800000, plus
    // 36030125 for 10:00:30.125, gives 3977200830125. No time zone enters the count.
    d.EmissaoOriginal = QDateTime(QDate(2026, 1, 10), QTime(10, 0, 30, 125));
    d.Chave = QString(44, u'3');
    d.XMLHash = QString(64, u'a');
    // Member order, the lack of spaces and the empty protocolo_informado are all part of the
    // signature. Changing any of them would make stored orders fail their integrity check when
    // loaded.
    const QString texto = QStringLiteral(
        "{\"versao\":1,\"id\":\"0F8FAD5B-D9CB-469F-A165-70867728950E\",\"documento\":\"7C9E6679-7425-40DE-944B-"
        "E07FC1F90AE7\",\"terminal\":3,\"operador\":7,\"justificativa\":\"Cliente desistiu \\\"j\\u00E1\\\" no "
        "caixa\",\"cnpj\":\"11222333000181\",\"ambiente\":2,\"uf\":\"SP\",\"emissao_original_ms\":3977200830125,"
        "\"chave\":\"33333333333333333333333333333333333333333333\",\"xml_hash\":"
        "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        "aaaaaaaaaaaaaaaaaaaaaaaaaaa\",\"protocolo_informado\":\"\"}");
    EXPECT_EQ(s.Assinatura(d), Sha256Hex(texto));
    // The request says terminal 3 and the document now says 4, so no signature is produced at all.
    d.Terminal = 4;
    EXPECT_EQ(MensagemDaFalha([&] { (void)s.Assinatura(d); }),
              QStringLiteral("Documento historico pertence a outro contexto"));
}

TEST_F(PedidosHistoricos, UmPedidoPorDocumento) {
    const TCupomHistorico c = Cupom();
    const Fiscal::TDocumentoHistorico d = Preservar(c);
    // A document without an order gives back an empty order, not an error, so callers have to test
    // the ID.
    EXPECT_TRUE(FPedidos->PorDocumento(d.ID, c.Terminal).Solicitacao.ID.isEmpty());
    TSolicitacaoCancelamentoHistorico s = Solicitacao(d);
    s.ID = s.ID.toLower();
    const TPedidoCancelamentoHistorico p = FPedidos->Solicitar(s);
    EXPECT_EQ(p.Solicitacao.ID, s.ID.toUpper());
    EXPECT_EQ(p.Estado, QStringLiteral("SOLICITADO"));
    // Repeating the same request is harmless: it returns the existing order with the same hash,
    // and the table keeps one row.
    EXPECT_EQ(FPedidos->Solicitar(s).Hash, p.Hash);
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_CANCEL_HIST")), 1);

    const QString outro = QStringLiteral("Documento ja tem outro pedido ou chave pertence a outra origem");
    EXPECT_EQ(MensagemDaFalha([&] { (void)FPedidos->Solicitar(Solicitacao(d)); }), outro);
    // Same ID and document with another reason. The ID alone does not make it a repetition: the
    // content has to match what was signed.
    TSolicitacaoCancelamentoHistorico justificativa = s;
    justificativa.Justificativa = QStringLiteral("Outra justificativa de cancelamento");
    EXPECT_EQ(MensagemDaFalha([&] { (void)FPedidos->Solicitar(justificativa); }), outro);

    EXPECT_EQ(FPedidos->PorDocumento(d.ID, c.Terminal).Hash, p.Hash);
    // An order that exists but belongs to another terminal is an error, unlike the empty answer
    // for a document that has none.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FPedidos->PorDocumento(d.ID, c.Terminal + 1); }),
              QStringLiteral("Pedido historico de outro terminal"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)FPedidos->PorDocumento(QStringLiteral(" "), c.Terminal); }),
              QStringLiteral("Documento/terminal invalidos"));

    // A justification changed in the table no longer reproduces the signature.
    FDados->Sql(QStringLiteral("update TB_PDV_CANCEL_HIST set JUSTIFICATIVA = JUSTIFICATIVA || '.'"));
    // Carregar recomputes the signature from the columns, so one added full stop is enough to
    // refuse the order.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FPedidos->Carregar(p.Solicitacao.ID); }),
              QStringLiteral("Pedido historico perdeu integridade"));
}

TEST_F(PedidosHistoricos, FonteConferidaSobBloqueio) {
    const TCupomHistorico c = Cupom();
    const QString pedido = Pedido(c);
    {
        // The inner block limits the life of both units of work, so neither is still in use when
        // the receipt is changed further down.
        Vendas::TUnidadeTrabalho u(*FConexao, nullptr);
        EXPECT_EQ(FPedidos->Bloquear(u, pedido, true).Solicitacao.ID, pedido);
        // Another terminal on the same order fails at once.
        auto outra = FDados->NovaConexao();
        TCancelamentosHistoricosFireDAC pedidos(outra, FLeitorDocumento);
        Vendas::TUnidadeTrabalho v(*outra, nullptr);
        // The second connection passes false and fails all the same: skipping the source check
        // does not skip the lock.
        EXPECT_THROW((void)pedidos.Bloquear(v, pedido, false), BancoDados::EBancoDados);
    }
    Vendas::TUnidadeTrabalho sem(*FConexao, nullptr);
    // Once undone, the unit has no transaction to hold a lock, and Bloquear refuses instead of
    // returning an order that nothing protects.
    sem.Desfazer();
    EXPECT_EQ(MensagemDaFalha([&] { (void)FPedidos->Bloquear(sem, pedido, true); }),
              QStringLiteral("Bloqueio exige transacao propria do comando"));

    // A single space at the end of the XML is enough for the source to differ from the preserved
    // document.
    FDados->Sql(QStringLiteral("update TB_CUPOM set DFE_XML = DFE_XML || ' ' where DFE_CHAVE = :K"), {{"K", c.Chave}});
    const QString mudou = QStringLiteral("Origem historica mudou; confira antes de solicitar cancelamento");
    Vendas::TUnidadeTrabalho u(*FConexao, nullptr);
    EXPECT_EQ(MensagemDaFalha([&] { (void)FPedidos->Bloquear(u, pedido, true); }), mudou);
    // An answer already received is still recorded: no source check.
    EXPECT_EQ(FPedidos->Bloquear(u, pedido, false).Solicitacao.ID, pedido);
    // Releases the locks before the same connection is used for loading and requesting again.
    u.Desfazer();
    const Fiscal::TDocumentoHistorico d = FPedidos->Carregar(pedido).Origem;
    // This document already has an order, yet the message is about the changed source: that check
    // comes before the search for another order.
    EXPECT_EQ(MensagemDaFalha([&] { (void)FPedidos->Solicitar(Solicitacao(d)); }), mudou);
}

// The terminal's day closing waits while an order has its origins preserved
// and no conclusion; an order only requested holds nothing.
TEST_F(PedidosHistoricos, FechamentoDoDiaEsperaOPedidoComOrigemPreservada) {
    // The terminal is prepared without shift control, so an open shift cannot be what stops the
    // closing.
    Caixa::Teste::TOpcoesTerminalCaixa opcoes;
    opcoes.Terminal = TerminalFiscalTeste;
    opcoes.ControlaTurno = false;
    opcoes.AbrirTurno = false;
    (void)Caixa::Teste::PrepararTerminalCaixa(ParametrosBanco(), opcoes);
    const QString pedido = Pedido(Cupom());
    // Tries to close the day on a new connection and returns the failure text; an empty string
    // means the day was closed.
    const auto fechar = [&] {
        Caixa::TPedidoFechamentoDia p = Caixa::TPedidoFechamentoDia::Criar(
            TerminalFiscalTeste, false, {}, [] { return OperadorFiscalTeste; }, [] { return 0; });
        p.ColunasImpressao = 40;
        return MensagemDaFalha([&] {
            (void)Caixa::TArmazenamentoFechamentoDiaFireDAC(FDados->NovaConexao(), [] {
                return QDateTime::currentDateTime();
            }).Fechar(p);
        });
    };
    // This is the step that makes the order hold the closing, and the message below ends with its
    // ID so that the operator can find it.
    FOrigens->PrepararOrigens(pedido);
    EXPECT_EQ(fechar(), QStringLiteral("Conclua o cancelamento historico pendente antes do fechamento: ") + pedido);
    // Written straight into the table with placeholder content. For the closing it is enough that
    // the conclusion row exists; its data and hash are not checked there.
    FDados->Sql(QStringLiteral("insert into TB_PDV_HIST_CONCLUSAO (ID_PEDIDO, DADOS, REGISTRO_HASH) values (:P, '{}', "
                               "'x')"),
                {{"P", pedido}});
    // Requested, origins never preserved: nothing holds the closing.
    (void)Pedido(Cupom());
    EXPECT_EQ(fechar(), QString());
    // Exactly one closing is stored, which also shows that the refused attempt left none.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_DIA_FECHAMENTO")), 1);
}

} // namespace
} // namespace Kestro::PDV::Cancelamento::Teste
