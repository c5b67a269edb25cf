// The TEF receipt store: both copies of an authorization kept and printed
// under print reservations on a loopback printer, two terminals on two
// connections, the database clock's 120 seconds, and the print evidence.
// Every case runs twice: over the authorization's copies and over the
// reversal's (the same engine on tables of its own).
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "foundation/core/Hash.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/database/Transacao.h"
#include "payments/tef/tests/EstornoSiTefTeste.h"

namespace Kestro::PDV::TEF::Teste {
namespace {

using Kestro::Teste::MensagemDaFalha;

// The copies of an authorization, or (true) those of the reversal of the approved payment.
class ComprovantesSiTef : public EstornoSiTef, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        if (!GetParam()) {
            // Only the authorization: the reversal's set-up is skipped on purpose.
            FixtureSiTef::SetUp(); // NOLINT(bugprone-parent-virtual-call)
            Autorizacao = Autorizar(PedidoTeste(Config));
            Hash = Sha256Hex(Autorizacao.IdentidadeAutorizacao());
            return;
        }
        EstornoSiTef::SetUp();
        (void)Estornos->Solicitar(Venda, PG, 7, Motivo);
        (void)Estornos->Preparar(Venda, PG, QStringLiteral("200000000001"), Agora);
        TSolicitacaoCancelamentoSiTef s;
        EXPECT_TRUE(Estornos->Iniciar(Venda, PG, s));
        TRespostaEstornoSiTef r = Resposta(s);
        r.ComprovanteCliente = QStringLiteral("VIA CLIENTE\nAPROVADO");
        r.ComprovanteLoja = QStringLiteral("VIA LOJA\nAPROVADO");
        (void)Estornos->RegistrarResposta(r);
        Hash = Sha256Hex(r.ParaJSON());
        Comprovantes = EstornoComprovantes;
        (void)Comprovantes->Preparar(Venda, PG, Vendas::Teste::Terminal, Hash);
        Impressora.Recebido();
        Impressora.Periferico.LimparRecebido();
    }
    QString Vias() const {
        return GetParam() ? QStringLiteral("TB_PDV_TEF_EST_IMP") : QStringLiteral("TB_PDV_TEF_IMPRESSAO");
    }
    QString Tentativas() const {
        return GetParam() ? QStringLiteral("TB_PDV_TEF_EST_TENT") : QStringLiteral("TB_PDV_TEF_IMP_TENTATIVA");
    }
    TPedidoImpressaoSiTef Pedido(const QString& chave, int via, bool reimpressao = false) const {
        return {Venda, QStringLiteral("PG-1"),  chave,      Vendas::Teste::Terminal,
                via,   Vendas::Teste::Operador, reimpressao};
    }
    QString Estado(int via) { return Coluna(QStringLiteral("ESTADO"), via); }
    QString Coluna(const QString& coluna, int via) {
        return Valor(QStringLiteral("select %1 from %2 where ID_PAGAMENTO = 'PG-1' and VIA = :V").arg(coluna, Vias()),
                     {{"V", via}})
            .ComoTexto();
    }
    QString Resultado(const QString& tentativa) {
        return Valor(QStringLiteral("select RESULTADO || ' ' || ERRO from %1 where ID = :I").arg(Tentativas()),
                     {{"I", tentativa}})
            .ComoTexto();
    }
    // A store of another terminal's run, on a connection of its own.
    std::shared_ptr<TComprovantesSiTefFireDAC> OutroTerminal() {
        auto conexao = std::make_shared<BancoDados::TConexao>(ParametrosBanco());
        conexao->Abrir();
        if (GetParam()) return std::make_shared<TComprovantesEstornoSiTefFireDAC>(conexao);
        return std::make_shared<TComprovantesSiTefFireDAC>(conexao);
    }
    TDadosAutorizacaoSiTef Autorizacao;
    QString Hash;
};

TEST_P(ComprovantesSiTef, CadaViaImpressaUmaVez) {
    const std::vector<TComprovanteSiTef> vias = Comprovantes->Carregar(Venda, QStringLiteral("PG-1"), 3);
    ASSERT_EQ(vias.size(), 2u);
    EXPECT_EQ(vias[0].Texto, QStringLiteral("VIA CLIENTE\nAPROVADO"));
    EXPECT_EQ(vias[1].Estado, QStringLiteral("PENDENTE"));
    EXPECT_EQ(vias[0].HashAutorizacao, Hash);
    EXPECT_TRUE(Comprovantes->Carregar(Venda, QStringLiteral("PG-1"), 4).empty());
    // Preparing again only checks what is stored.
    EXPECT_EQ(Comprovantes->Preparar(Venda, QStringLiteral("PG-1"), 3, Hash).size(), 2u);

    EXPECT_EQ(Imprimir(QStringLiteral("PG-1"), ViaClienteSiTef), TSituacaoViaSiTef::vsConfirmada);
    const int primeiraChave = FChaves;
    EXPECT_TRUE(Impressora.Recebeu("VIA CLIENTE\nAPROVADO"));
    const QByteArray impresso = Impressora.Recebido();
    EXPECT_EQ(Estado(1), QStringLiteral("CONFIRMADA"));
    // A first print of a printed copy prints nothing.
    EXPECT_EQ(Imprimir(QStringLiteral("PG-1"), ViaClienteSiTef), TSituacaoViaSiTef::vsConfirmada);
    // The same attempt key again (the fixture numbers its keys).
    const TPedidoImpressaoSiTef repetido =
        Pedido(QStringLiteral("00000000-0000-0000-0000-%1").arg(primeiraChave, 12, 10, QLatin1Char('0')), 1);
    EXPECT_EQ(Comprovantes->Imprimir(repetido, Impressora.Texto.get()), TSituacaoViaSiTef::vsConfirmada);
    EXPECT_EQ(Impressora.Recebido(), impresso);
    TPedidoImpressaoSiTef outroPedido = repetido;
    outroPedido.Via = ViaLojaSiTef;
    EXPECT_RECUSA((void)Comprovantes->Imprimir(outroPedido, Impressora.Texto.get()), EComprovanteSiTef,
                  "Chave de impressao reutilizada com outro pedido");
    outroPedido = repetido;
    outroPedido.Reimpressao = true;
    EXPECT_RECUSA((void)Comprovantes->Imprimir(outroPedido, Impressora.Texto.get()), EComprovanteSiTef,
                  "Chave de impressao reutilizada com outro pedido");

    EXPECT_RECUSA((void)Comprovantes->EvidenciaImpressao(Venda, QStringLiteral("PG-1"), 3), EComprovanteSiTef,
                  "As duas vias exigem evidencia persistida de impressao");
    EXPECT_RECUSA((void)Imprimir(QStringLiteral("PG-1"), ViaLojaSiTef, true), EComprovanteSiTef,
                  "Ainda nao existe impressao para repetir");
    EXPECT_EQ(Imprimir(QStringLiteral("PG-1"), ViaLojaSiTef), TSituacaoViaSiTef::vsConfirmada);

    const QString evidencia = Comprovantes->EvidenciaImpressao(Venda, QStringLiteral("PG-1"), 3);
    EXPECT_TRUE(evidencia.startsWith(
        QStringLiteral(R"({"origem":")") +
        (GetParam() ? QStringLiteral("SITEF_ESTORNO_IMPRESSAO") : QStringLiteral("SITEF_IMPRESSAO")) +
        QStringLiteral(R"(","versao":1,"venda":"V1","pagamento":"PG-1","terminal":3,"vias":[{"via":1,)")))
        << evidencia.toStdString();
    EXPECT_TRUE(evidencia.contains(QStringLiteral(R"("texto_hash":")") + Sha256Hex(vias[1].Texto)));
    // A reprint adds an attempt; the evidence stays that of the earliest.
    EXPECT_EQ(Imprimir(QStringLiteral("PG-1"), ViaClienteSiTef, true), TSituacaoViaSiTef::vsConfirmada);
    EXPECT_EQ(Coluna(QStringLiteral("VERSAO"), 1), QStringLiteral("2"));
    EXPECT_EQ(Comprovantes->EvidenciaImpressao(Venda, QStringLiteral("PG-1"), 3), evidencia);
    EXPECT_EQ(OutroTerminal()->EvidenciaImpressao(Venda, QStringLiteral("PG-1"), 3), evidencia);
    EXPECT_EQ(Contar(Tentativas()), 3);
}

TEST_P(ComprovantesSiTef, ReservaVivaEExpiradaPeloRelogioDoBanco) {
    TReservaImpressaoSiTef reserva;
    ASSERT_EQ(Comprovantes->Iniciar(Pedido(QStringLiteral("A"), 1), reserva), TSituacaoViaSiTef::vsIniciada);
    EXPECT_EQ(reserva.Versao, 1);
    // The other terminal finds the copy taken and prints nothing.
    const auto outro = OutroTerminal();
    EXPECT_EQ(outro->Imprimir(Pedido(QStringLiteral("B"), 1), Impressora.Texto.get()), TSituacaoViaSiTef::vsOcupada);
    EXPECT_TRUE(Impressora.Recebido().isEmpty());
    EXPECT_EQ(Estado(1), QStringLiteral("IMPRIMINDO"));

    // 120 s of the database clock pass (the row is aged, nothing sleeps).
    Sql(QStringLiteral("update %1 set RESERVADA_ATE = dateadd(-1 second to CURRENT_TIMESTAMP) "
                       "where ID_PAGAMENTO = 'PG-1' and VIA = 1")
            .arg(Vias()));
    EXPECT_EQ(outro->Imprimir(Pedido(QStringLiteral("C"), 1), Impressora.Texto.get()), TSituacaoViaSiTef::vsIncerta);
    EXPECT_TRUE(Impressora.Recebido().isEmpty());
    EXPECT_EQ(Estado(1), QStringLiteral("INCERTA"));
    EXPECT_EQ(Coluna(QStringLiteral("ULTIMO_ERRO"), 1), QStringLiteral("Reserva expirou; verificar papel"));
    EXPECT_TRUE(Coluna(QStringLiteral("RESERVADA_ATE"), 1).isEmpty());
    EXPECT_EQ(Resultado(QStringLiteral("A")), QStringLiteral("INCERTA Reserva expirou; verificar papel"));
    EXPECT_RECUSA(Comprovantes->Confirmar(reserva), EComprovanteSiTef, "Resultado da impressao e imutavel");

    // Only the operator's explicit reprint prints an uncertain copy again.
    EXPECT_EQ(Imprimir(QStringLiteral("PG-1"), ViaClienteSiTef), TSituacaoViaSiTef::vsIncerta);
    EXPECT_EQ(Imprimir(QStringLiteral("PG-1"), ViaClienteSiTef, true), TSituacaoViaSiTef::vsConfirmada);
    EXPECT_TRUE(Impressora.Recebeu("VIA CLIENTE"));
    EXPECT_FALSE(Coluna(QStringLiteral("PRIMEIRA_CONFIRMACAO_EM"), 1).isEmpty());
}

TEST_P(ComprovantesSiTef, FalhaGuardadaEImutavel) {
    TReservaImpressaoSiTef reserva;
    ASSERT_EQ(Comprovantes->Iniciar(Pedido(QStringLiteral("A"), 2), reserva), TSituacaoViaSiTef::vsIniciada);
    const QString longo = QString(1001, u'x');
    Comprovantes->RegistrarFalha(reserva, longo);
    EXPECT_EQ(Coluna(QStringLiteral("ULTIMO_ERRO"), 2), QString(1000, u'x'));
    EXPECT_EQ(Valor(QStringLiteral("select ERRO from %1 where ID = 'A'").arg(Tentativas())).ComoTexto().size(), 1000);
    EXPECT_NO_THROW(Comprovantes->RegistrarFalha(reserva, longo));
    EXPECT_RECUSA(Comprovantes->RegistrarFalha(reserva, QStringLiteral("outra")), EComprovanteSiTef,
                  "Resultado da impressao e imutavel");
    EXPECT_RECUSA(Comprovantes->Confirmar(TReservaImpressaoSiTef{}), EComprovanteSiTef,
                  "Reserva de impressao obrigatoria");
    TReservaImpressaoSiTef outra = reserva;
    outra.Versao = 7;
    EXPECT_RECUSA(Comprovantes->Confirmar(outra), EComprovanteSiTef, "Tentativa de impressao divergente");
    EXPECT_EQ(Estado(2), QStringLiteral("INCERTA"));
}

TEST_P(ComprovantesSiTef, ImpressoraQueFalhaDeixaAViaIncerta) {
    // A printer whose port refuses the connection.
    quint16 porta = 0;
    {
        Impressao::Teste::TImpressoraTcpTeste fechada;
        porta = fechada.NumeroPorta();
    }
    Impressora.PosPrinter->SetPorta(QStringLiteral("TCP:127.0.0.1:%1").arg(porta));
    const QString erro = MensagemDaFalha([&] { (void)Imprimir(QStringLiteral("PG-1"), ViaClienteSiTef); });
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_EQ(Estado(1), QStringLiteral("INCERTA"));
    EXPECT_EQ(Coluna(QStringLiteral("ULTIMO_ERRO"), 1), erro.left(1000));
    // The next print of it answers without trying the printer again.
    EXPECT_EQ(Imprimir(QStringLiteral("PG-1"), ViaClienteSiTef), TSituacaoViaSiTef::vsIncerta);
    EXPECT_EQ(Contar(Tentativas()), 1);
    // A text the printer refuses reserves nothing.
    Impressora.PosPrinter->SetPorta(QStringLiteral(" "));
    EXPECT_RECUSA((void)Imprimir(QStringLiteral("PG-1"), ViaLojaSiTef), EComprovanteSiTef,
                  "Configure a porta da impressora");
    EXPECT_EQ(Estado(2), QStringLiteral("PENDENTE"));
    EXPECT_RECUSA((void)Comprovantes->Imprimir(Pedido(QStringLiteral("Z"), 2), nullptr), EArgumentNilException,
                  "Impressora");
}

TEST_P(ComprovantesSiTef, OutroTerminalFalhaNaTravaDaVenda) {
    // Another terminal's run holds the sale row.
    BancoDados::TConexao outra(ParametrosBanco());
    outra.Abrir();
    BancoDados::TTransacao trava = outra.IniciarTransacao();
    trava.Executar(QStringLiteral("update TB_PDV_VENDA set REVISAO = REVISAO where ID = 'V1'"));
    QElapsedTimer relogio;
    relogio.start();
    TReservaImpressaoSiTef reserva;
    EXPECT_THROW((void)Comprovantes->Iniciar(Pedido(QStringLiteral("A"), 1), reserva), BancoDados::EBancoDados);
    EXPECT_THROW((void)Comprovantes->EvidenciaImpressao(Venda, QStringLiteral("PG-1"), 3), BancoDados::EBancoDados);
    EXPECT_LT(relogio.elapsed(), 5000) << "sem espera pela trava";
    trava.Desfazer();
    EXPECT_EQ(Estado(1), QStringLiteral("PENDENTE"));
    EXPECT_EQ(Contar(Tentativas()), 0);

    // A terminal the sale does not belong to.
    TPedidoImpressaoSiTef outroTerminal = Pedido(QStringLiteral("A"), 1);
    outroTerminal.Terminal = 4;
    EXPECT_RECUSA((void)Comprovantes->Iniciar(outroTerminal, reserva), EComprovanteSiTef,
                  "Venda nao pertence ao terminal");
    EXPECT_RECUSA((void)Comprovantes->Preparar(Venda, QStringLiteral("PG-1"), 4, {}), EComprovanteSiTef,
                  "Venda pertence a outro terminal ou nao existe");
}

TEST_P(ComprovantesSiTef, CriacaoSoEntreAutorizacaoEConfirmacao) {
    EXPECT_RECUSA((void)Comprovantes->Preparar(Venda, QStringLiteral("PG-1"), 3, QString(64, u'0')), EComprovanteSiTef,
                  "Autorizacao mudou antes do agendamento");
    // The copies stored for another authorization no longer match.
    Sql(QStringLiteral("update %1 set AUTORIZACAO_HASH = :H where ID_PAGAMENTO = 'PG-1' and VIA = 2").arg(Vias()),
        {{"H", QString(64, u'a')}});
    EXPECT_RECUSA((void)Comprovantes->Preparar(Venda, QStringLiteral("PG-1"), 3, {}), EComprovanteSiTef,
                  "Comprovante persistido diverge da autorizacao");
    EXPECT_RECUSA((void)Imprimir(QStringLiteral("PG-1"), ViaLojaSiTef), EComprovanteSiTef,
                  "Via diverge da autorizacao persistida");
    Sql(QStringLiteral("delete from %1").arg(Vias()));

    // Confirmed (or, for the reversal, finalising) without copies: they can no longer be made.
    const TPagamentoVenda p = Pagamento(QStringLiteral("PG-1"));
    if (GetParam()) {
        TSolicitacaoCancelamentoSiTef s = Estornos->Carregar(Venda, PG);
        s.Fase = QStringLiteral("FINALIZANDO");
        s.TokenFinalizacao = QStringLiteral("00000000-0000-0000-0009-000000000003");
        s.EvidenciaImpressao = QStringLiteral("{}");
        Servico()->ConciliarPagamento(Venda, QStringLiteral("TESTE:FINALIZAR"), p,
                                      TEstadoPagamento::epResultadoDesconhecido, p.IdentificacaoExterna, s.ParaJSON());
    } else {
        Servico()->ConciliarPagamento(Venda, QStringLiteral("TESTE:APROVAR"), p, TEstadoPagamento::epAprovado,
                                      p.IdentificacaoExterna, p.DadosRecuperacao);
    }
    EXPECT_RECUSA((void)Comprovantes->Preparar(Venda, QStringLiteral("PG-1"), 3, {}), EComprovanteSiTef,
                  "Criacao dos comprovantes exige autorizacao ainda nao confirmada");
    EXPECT_RECUSA((void)Comprovantes->Preparar(Venda, {}, 3, {}), EComprovanteSiTef,
                  "Identidade do comprovante incompleta");
}

INSTANTIATE_TEST_SUITE_P(Vias, ComprovantesSiTef, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Estorno" : "Autorizacao"; });

} // namespace
} // namespace Kestro::PDV::TEF::Teste
