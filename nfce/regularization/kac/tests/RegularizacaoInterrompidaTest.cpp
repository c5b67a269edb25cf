// The voiding and the cancellation-by-substitution send against the SEFAZ
// simulator, with the process that works them killed (SIGKILL) at each
// boundary: a fresh run finishes the regularisation, queries before it
// repeats anything, and never sends the event again after a send that may
// have been received.
#include <gtest/gtest.h>

#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/DecisoesNumeracao.h"
#include "nfce/regularization/CancelamentoSubstituicaoFireDAC.h"
#include "nfce/regularization/ProcessarCancelamento.h"
#include "nfce/regularization/ProcessarInutilizacao.h"
#include "nfce/regularization/kac/tests/ComponenteRegularizacaoTeste.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/CenarioSubstituicao.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::PDV::Fiscal {
namespace {

using namespace Kestro::Teste;

struct TCaso {
    const char* Ponto;    // the crash point; empty: killed while the answer is late
    int Envios;           // voidings or events that reached the simulator, in all
    const char* Pedido;   // the decision or request state the fresh run leaves
    TSituacaoProcessamentoNFCe Situacao;
};

class RegularizacaoInterrompida : public ::testing::Test {
protected:
    void SetUp() override {
        FSefaz = std::make_unique<TSimuladorSefaz>();
        FUrlBase = FSefaz->Url(QStringLiteral("X"));
        FUrlBase.chop(QStringLiteral("X.asmx").size());
    }
    int Pedidos(const char* servico) {
        return FSefaz->Comando(QStringLiteral("requisicoes=") + QString::fromLatin1(servico)).mid(3).toInt();
    }
    void MatarEm(const QString& banco, const QString& original, const char* operacao, const char* ponto,
                 const char* servico) {
        const QStringList argumentos{banco, FUrlBase, original, QString::fromLatin1(operacao)};
        if (*ponto) {
            const TExecucaoArmada r = ExecutarComPontoFalha(QStringLiteral("kestro_nfce_regularizacao_interrompida"),
                                                            argumentos, QString::fromLatin1(ponto));
            ASSERT_TRUE(r.Morto) << r.Saida.toStdString() << r.Pontos.join(u' ').toStdString();
            return;
        }
        // No step of the helper runs while the request is at the authority.
        const int antes = Pedidos(servico);
        FSefaz->Comando(QStringLiteral("atraso-ms=4000"));
        bool morto = false;
        const QByteArray saida =
            MatarQuando(QStringLiteral("kestro_nfce_regularizacao_interrompida"), argumentos,
                        [&](const QByteArray&) { return Pedidos(servico) > antes; }, &morto);
        FSefaz->Comando(QStringLiteral("normal"));
        ASSERT_TRUE(morto) << saida.toStdString();
    }

    // The pair authorised at the authority under the keys the terminal holds,
    // and the original's cancellation by substitution prepared.
    TCenarioSubstituicao CancelamentoPreparado(TBancoFiscalTeste& dados, int numero) {
        const auto autorizar = [&](const TNFCeSimulada& nota) {
            const TDocumentoAssinado d = NFCeAssinada(nota);
            const QByteArray r =
                SSLPedidos().Enviar(EnvelopeSoap(QStringLiteral("NFeAutorizacao4"), EnviNFe({d.Xml})),
                                    FSefaz->Url(QStringLiteral("NFeAutorizacao4")), QStringLiteral("acao"));
            return std::pair{d.Chave, QString::fromUtf8(ValorXml(r, "nProt"))};
        };
        TNFCeSimulada o;
        o.Numero = 900 + numero;
        TNFCeSimulada s;
        s.Numero = 901 + numero;
        s.TpEmis = 9;
        s.Emissao = QDateTime::currentDateTimeUtc().addSecs(-600);
        const auto [chaveOriginal, protocolo] = autorizar(o);
        const auto [chaveSubstituta, protocoloSubstituta] = autorizar(s);
        EXPECT_EQ(protocolo.size(), 15);
        EXPECT_EQ(protocoloSubstituta.size(), 15);
        auto conexao = dados.NovaConexao();
        TArmazenamentoFiscalFireDAC fiscal(conexao);
        const TCenarioSubstituicao cenario =
            MontarCenarioSubstituicao(dados, fiscal, 35, TDesfechoOriginal::Autorizada);
        dados.Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set CHAVE = :K, PROTOCOLO = :P where ID = :D"),
                  {{"K", chaveOriginal}, {"P", protocolo}, {"D", cenario.Original}});
        dados.Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set CHAVE = :K where ID = :D"),
                  {{"K", chaveSubstituta}, {"D", cenario.Substituta}});
        TCancelamentoSubstituicaoFireDAC pedidos(conexao);
        EXPECT_TRUE(pedidos.Solicitar(cenario.Venda.Pendencia));
        TGatewayRegularizacaoSimulador gateway(FUrlBase);
        pedidos.GravarXML(cenario.Original, gateway.PrepararCancelamento(pedidos.Carregar(cenario.Original)));
        return cenario;
    }
    // One run of the queue's regularisation step, as a fresh process does it.
    TResultadoProcessamentoNFCe Regularizar(TBancoFiscalTeste& dados, const TCenarioSubstituicao& cenario) {
        dados.ExpirarReserva(cenario.Venda.Pendencia);
        dados.TornarDevida(cenario.Venda.Pendencia);
        auto conexao = dados.NovaConexao();
        auto fiscal = std::make_shared<TArmazenamentoFiscalFireDAC>(conexao);
        TResultadoProcessamentoNFCe r;
        EXPECT_TRUE(RegularizarCancelamentoSubstituicao(
            conexao, fiscal, std::make_shared<TGatewayRegularizacaoSimulador>(FUrlBase), r, false,
            QStringLiteral("RETOMADA"), fiscal->CarregarDocumento(cenario.Substituta)));
        return r;
    }
    // The attempts' leases over, as if their time had passed.
    static void EnviosVencidos(TBancoFiscalTeste& dados) {
        dados.Sql(QStringLiteral("update TB_PDV_CANCEL_TENTATIVA set INICIADA_EM = dateadd(-400 second to "
                                 "INICIADA_EM), CONCLUIDA_EM = dateadd(-400 second to CONCLUIDA_EM)"));
    }

    QString FUrlBase;
    std::unique_ptr<TSimuladorSefaz> FSefaz;
};

TEST_F(RegularizacaoInterrompida, InutilizacaoConsultaAntesDeRepetir) {
    const TCaso casos[] = {
        // Journaled, nothing left: the repetition after the query is the first send.
        {"inutilizacao.tentativa_gravada", 1, "HOMOLOGADO", pnAutorizada},
        // Possibly received: queried, then repeated; the authority answers 563
        // with the voiding it already holds.
        {"", 2, "HOMOLOGADO", pnAutorizada},
        {"inutilizacao.retorno_recebido", 2, "HOMOLOGADO", pnAutorizada},
        {"inutilizacao.retorno_escrito", 2, "HOMOLOGADO", pnAutorizada},
    };
    int semente = 0;
    for (const TCaso& c : casos) {
        SCOPED_TRACE(*c.Ponto ? c.Ponto : "em transito");
        semente += 100;
        TBancoTeste banco = TBancoTeste::Novo(ModeloEsquema());
        TBancoFiscalTeste dados(banco.Parametros());
        dados.SemearNumeracao(semente);
        TCenarioSubstituicao cenario;
        {
            auto conexao = dados.NovaConexao();
            TArmazenamentoFiscalFireDAC fiscal(conexao);
            cenario = MontarCenarioSubstituicao(dados, fiscal, 42, TDesfechoOriginal::NaoRecebida);
            PrepararInutilizacaoPendente(conexao, std::make_shared<TGatewayRegularizacaoSimulador>(FUrlBase),
                                         cenario.Original);
        }
        dados.Fechar();
        const int inicio = Pedidos("inutilizacao");
        ASSERT_NO_FATAL_FAILURE(MatarEm(banco.Caminho(), cenario.Original, "inutilizar", c.Ponto, "inutilizacao"));

        dados.ExpirarReserva(cenario.Venda.Pendencia);
        auto conexao = dados.NovaConexao();
        auto fiscal = std::make_shared<TArmazenamentoFiscalFireDAC>(conexao);
        const int consultas = Pedidos("consulta");
        TResultadoProcessamentoNFCe r;
        ASSERT_TRUE(RegularizarInutilizacaoOriginal(conexao, fiscal,
                                                    std::make_shared<TGatewayRegularizacaoSimulador>(FUrlBase),
                                                    fiscal->CarregarDocumento(cenario.Substituta),
                                                    QStringLiteral("RETOMADA"), false, r));
        EXPECT_EQ(r.Situacao, c.Situacao) << r.Mensagem.toStdString();
        EXPECT_EQ(Pedidos("consulta") - consultas, 1);
        EXPECT_EQ(Pedidos("inutilizacao") - inicio, c.Envios);
        EXPECT_EQ(CarregarDecisaoNumeracao(*conexao, cenario.Original).Estado, QString::fromLatin1(c.Pedido));
        EXPECT_EQ(fiscal->CarregarDocumento(cenario.Original).Estado, QStringLiteral("REGULARIZADO"));
        // One voiding protocol, whatever was repeated.
        EXPECT_EQ(dados.Valor(QStringLiteral("select count(distinct PROTOCOLO_RETORNO) from TB_PDV_INUT_TENTATIVA where "
                                             "RESULTADO = 'HOMOLOGADO'"))
                      .ComoInteiro(),
                  1);
        EXPECT_EQ(dados.Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA")).ComoTexto(),
                  QStringLiteral("CONCLUIDA"));
        conexao.reset();
        fiscal.reset();
        dados.Fechar();
    }
}

TEST_F(RegularizacaoInterrompida, EventoNuncaReenviadoAposEnvioPossivelmenteRecebido) {
    const TCaso casos[] = {
        // Journaled, nothing sent: the fresh run only queries and the outcome stays open.
        {"substituicao.tentativa_gravada", 0, "DESCONHECIDO", pnAguardandoConsulta},
        {"", 1, "CONFIRMADO", pnAutorizada},
        {"substituicao.retorno_recebido", 1, "CONFIRMADO", pnAutorizada},
        {"substituicao.retorno_escrito", 1, "CONFIRMADO", pnAutorizada},
    };
    int numero = 0;
    for (const TCaso& c : casos) {
        SCOPED_TRACE(*c.Ponto ? c.Ponto : "em transito");
        numero += 10;
        TBancoTeste banco = TBancoTeste::Novo(ModeloEsquema());
        TBancoFiscalTeste dados(banco.Parametros());
        dados.SemearNumeracao(numero);
        const TCenarioSubstituicao cenario = CancelamentoPreparado(dados, numero);
        dados.Fechar();
        const int inicio = Pedidos("evento");
        ASSERT_NO_FATAL_FAILURE(MatarEm(banco.Caminho(), cenario.Original, "cancelar", c.Ponto, "evento"));

        dados.ExpirarReserva(cenario.Venda.Pendencia);
        auto conexao = dados.NovaConexao();
        auto fiscal = std::make_shared<TArmazenamentoFiscalFireDAC>(conexao);
        TResultadoProcessamentoNFCe r;
        ASSERT_TRUE(RegularizarCancelamentoSubstituicao(conexao, fiscal,
                                                        std::make_shared<TGatewayRegularizacaoSimulador>(FUrlBase), r,
                                                        false, QStringLiteral("RETOMADA"),
                                                        fiscal->CarregarDocumento(cenario.Substituta)));
        EXPECT_EQ(r.Situacao, c.Situacao) << r.Mensagem.toStdString();
        EXPECT_EQ(Pedidos("evento") - inicio, c.Envios);
        EXPECT_EQ(dados.Valor(QStringLiteral("select ESTADO from TB_PDV_CANCEL_SUBST")).ComoTexto(),
                  QString::fromLatin1(c.Pedido));
        EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_CANCEL_TENTATIVA"), QStringLiteral("ACAO = 'CANCELAR'")), 1);
        if (c.Envios == 1) {
            EXPECT_EQ(fiscal->CarregarDocumento(cenario.Original).Estado, QStringLiteral("CANCELADO"));
        }
        conexao.reset();
        fiscal.reset();
        dados.Fechar();
    }
}

} // namespace
} // namespace Kestro::PDV::Fiscal

namespace Kestro::PDV::Fiscal {
namespace {

using namespace Kestro::Teste;

// The event journaled and never received (a kill before the send, or every
// send dropped): once a query after the send's lease shows the original
// authorised without it, the same signed event goes out again, at most three
// sends in all; then the row goes to a person with its cause.
TEST_F(RegularizacaoInterrompida, EventoProvadoAusenteSaiDeNovoAteTresVezes) {
    TBancoTeste banco = TBancoTeste::Novo(ModeloEsquema());
    TBancoFiscalTeste dados(banco.Parametros());
    dados.SemearNumeracao(70);
    const TCenarioSubstituicao cenario = CancelamentoPreparado(dados, 70);
    dados.Fechar();
    const int inicio = Pedidos("evento");
    ASSERT_NO_FATAL_FAILURE(
        MatarEm(banco.Caminho(), cenario.Original, "cancelar", "substituicao.tentativa_gravada", "evento"));
    const QString xmlEvento = dados.Valor(QStringLiteral("select XML_PREPARADO from TB_PDV_CANCEL_SUBST")).ComoTexto();

    // Within the lease of the journaled send nothing proves it absent: a query.
    const int consultas = Pedidos("consulta");
    EXPECT_EQ(Regularizar(dados, cenario).Situacao, pnAguardandoConsulta);
    EXPECT_EQ(Pedidos("consulta") - consultas, 1);
    EXPECT_EQ(Pedidos("evento") - inicio, 0);
    // After it, a query proves the original authorised without the event,
    // and the next run sends it once.
    EnviosVencidos(dados);
    EXPECT_EQ(Regularizar(dados, cenario).Situacao, pnAguardandoConsulta);
    EXPECT_EQ(Pedidos("evento") - inicio, 0);
    const TResultadoProcessamentoNFCe r = Regularizar(dados, cenario);
    EXPECT_EQ(r.Situacao, pnAutorizada) << r.Mensagem.toStdString();
    EXPECT_EQ(Pedidos("evento") - inicio, 1);
    EXPECT_EQ(dados.Valor(QStringLiteral("select ESTADO from TB_PDV_CANCEL_SUBST")).ComoTexto(),
              QStringLiteral("CONFIRMADO"));
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_CANCEL_TENTATIVA"), QStringLiteral("ACAO = 'CANCELAR'")), 2);
    EXPECT_EQ(dados
                  .Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_DOCUMENTO where ID = :D"),
                         {{"D", cenario.Original}})
                  .ComoTexto(),
              QStringLiteral("CANCELADO"));
    // The same signed event, not a new one.
    EXPECT_EQ(dados.Valor(QStringLiteral("select XML_PREPARADO from TB_PDV_CANCEL_SUBST")).ComoTexto(), xmlEvento);
    dados.Fechar();
}

TEST_F(RegularizacaoInterrompida, EventoPerdidoTresVezesVaiParaIntervencaoComACausa) {
    TBancoTeste banco = TBancoTeste::Novo(ModeloEsquema());
    TBancoFiscalTeste dados(banco.Parametros());
    dados.SemearNumeracao(80);
    const TCenarioSubstituicao cenario = CancelamentoPreparado(dados, 80);
    const int inicio = Pedidos("evento");
    FSefaz->Programar(QStringLiteral("evento"), {QStringLiteral("descartar"), QStringLiteral("descartar"),
                                                 QStringLiteral("descartar"), QStringLiteral("descartar")});
    TResultadoProcessamentoNFCe r;
    for (int envio = 1; envio <= 3; ++envio) {
        SCOPED_TRACE(envio);
        r = Regularizar(dados, cenario); // the send, lost
        EXPECT_EQ(r.Situacao, pnAguardandoConsulta) << r.Mensagem.toStdString();
        EXPECT_EQ(Pedidos("evento") - inicio, envio);
        EnviosVencidos(dados);
        r = Regularizar(dados, cenario); // the query that proves it absent
        EXPECT_EQ(r.Situacao, pnAguardandoConsulta) << r.Mensagem.toStdString();
    }
    const int consultas = Pedidos("consulta");
    r = Regularizar(dados, cenario);
    EXPECT_EQ(r.Situacao, pnIntervencao);
    EXPECT_EQ(Pedidos("evento") - inicio, 3);
    EXPECT_EQ(Pedidos("consulta"), consultas);
    EXPECT_TRUE(r.Mensagem.startsWith(QStringLiteral("Cancelamento por substituicao (110112) enviado 3 vezes")))
        << r.Mensagem.toStdString();
    EXPECT_EQ(
        dados.Valor(QStringLiteral("select ESTADO || ' ' || ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA")).ComoTexto(),
        QStringLiteral("INTERVENCAO ") + r.Mensagem);
    // Nothing more goes out by itself.
    r = Regularizar(dados, cenario);
    EXPECT_EQ(Pedidos("evento") - inicio, 3);
    dados.Fechar();
}

} // namespace
} // namespace Kestro::PDV::Fiscal
