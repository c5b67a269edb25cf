// A SiTef reversal killed (SIGKILL) in each of its phases by a helper
// process, then run again by a fresh one: the journal decides, the library's
// cancellation function runs once per reversal, at most one confirmation is
// sent and the card is refunded once. The database is reached through the
// loopback server, shared by the helper and the test.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <gtest/gtest.h>

#include "payments/tef/AdaptadoresEstornoSiTefKac.h"
#include "payments/tef/CliSiTef.h"
#include "payments/tef/RegularizacaoEstornoSiTef.h"
#include "payments/tef/tests/EstornoSiTefTeste.h"
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"
#include "testsupport/database/ServidorFirebird.h"

using namespace Kestro::PDV;
using namespace Kestro::PDV::TEF;
using namespace Kestro::PDV::TEF::Teste;

namespace {

const QString Programa = QStringLiteral("kestro_estorno_sitef_interrompido");

class EstornoSiTefInterrompido : public EstornoSiTef {
protected:
    Kestro::BancoDados::TParametrosConexao ParametrosBanco() const override {
        return Kestro::Teste::ServidorFirebirdTeste().Parametros(FBanco.Caminho());
    }

    void SetUp() override {
        EstornoSiTef::SetUp();
        // The fixture's payment took document 100000000001 without the sequence.
        (void)Valor(QStringLiteral("select gen_id(GEN_PDV_SITEF_DOC, 1) from RDB$DATABASE"));
        qputenv("KESTRO_TESTE_SENHA_BANCO", ParametrosBanco().Senha.toUtf8());
    }
    void TearDown() override {
        qunsetenv("KESTRO_TESTE_SENHA_BANCO");
        EstornoSiTef::TearDown();
    }

    void Cenario() {
        Ambiente.Cenario(QJsonObject{
            {"funcoes", QJsonArray{RoteiroEstornoAprovado(210, QStringLiteral("000123"), QStringLiteral("20032026"),
                                                          QStringLiteral("000900"), QStringLiteral("10000"))}}});
    }

    QStringList Argumentos() const {
        return {ParametrosBanco().Banco, Ambiente.PastaBiblioteca, Ambiente.PastaTrabalho,
                Impressora.Periferico.Porta()};
    }

    // Killed at the crash point.
    void Matar(const char* ponto) {
        const Kestro::Teste::TExecucaoArmada r =
            Kestro::Teste::ExecutarComPontoFalha(Programa, Argumentos(), QString::fromLatin1(ponto));
        ASSERT_TRUE(r.Morto) << ponto << "\n" << r.Saida.toStdString() << r.Pontos.join(u' ').toStdString();
    }

    // A fresh run to its end: "RESULTADO <state>" or "ERRO <message>".
    QString Retomar() {
        const Kestro::Teste::TExecucaoArmada r = Kestro::Teste::ExecutarComPontoFalha(Programa, Argumentos(), {});
        return QString::fromUtf8(r.Saida).trimmed().split(u'\n').last();
    }

    int Cancelamentos() const {
        int n = 0;
        for (const QJsonObject& l : Ambiente.Chamadas(QStringLiteral("IniciaFuncaoSiTefInterativo")))
            n += l.value(QStringLiteral("argumentos")).toObject().value(QStringLiteral("funcao")).toInt() == 210;
        return n;
    }
    int Confirmacoes() const {
        int n = 0;
        for (const QJsonObject& l : Ambiente.Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo")))
            n += l.value(QStringLiteral("argumentos")).toObject().value(QStringLiteral("confirma")).toInt() == 1;
        return n;
    }
    static QString Cancelado() {
        return QStringLiteral("RESULTADO %1").arg(static_cast<int>(TEstadoPagamento::epCancelado));
    }
};

} // namespace

struct TCasoInterrompido {
    const char* Ponto;
    bool Chamou;        // the library's cancellation function ran before the kill
    bool Concluido;     // the next run ends the reversal
    const char* Recusa; // or refuses with
    int Confirmacoes;   // confirmations sent in all
    bool ConfirmacaoReenviada = false; // the regularisation sends the one confirmation
    bool ChamaNaRetomada = false;      // killed before the library was called: the next run calls it once
};

void PrintTo(const TCasoInterrompido& c, std::ostream* os) { *os << c.Ponto; }

const char* const SemResposta = "ERRO Estorno sem resposta local comprovada; concilie sem repetir a chamada";
const char* const Finalizando =
    "ERRO Estorno ja iniciado sem conclusao persistida; concilie o resultado sem repetir a chamada";

class EstornoSiTefPorFase : public EstornoSiTefInterrompido, public ::testing::WithParamInterface<TCasoInterrompido> {};

TEST_P(EstornoSiTefPorFase, RetomadaSemRepetirABiblioteca) {
    const TCasoInterrompido& c = GetParam();
    Cenario();
    Matar(c.Ponto);
    const int antes = Cancelamentos();
    EXPECT_EQ(antes, c.Chamou ? 1 : 0);

    const QString fim = Retomar();
    const int chamadas = antes + (c.ChamaNaRetomada ? 1 : 0);
    EXPECT_EQ(Cancelamentos(), chamadas);
    EXPECT_EQ(Confirmacoes(), c.Confirmacoes);
    if (c.Concluido) {
        EXPECT_EQ(fim, Cancelado());
        EXPECT_EQ(Pagamento(PG).Estado, TEstadoPagamento::epCancelado);
        EXPECT_EQ(Ambiente.Transacoes(QStringLiteral("confirmada")).size(), 1);
        const QByteArray impresso = Impressora.Recebido();
        EXPECT_EQ(impresso.count("ESTORNO VIA CLIENTE"), 1);
        EXPECT_EQ(impresso.count("ESTORNO VIA LOJA"), 1);
        // Once more: closed, nothing called.
        EXPECT_EQ(Retomar(), Cancelado());
        EXPECT_EQ(Confirmacoes(), c.Confirmacoes);
    } else {
        EXPECT_EQ(fim, QString::fromLatin1(c.Recusa));
        EXPECT_EQ(Pagamento(PG).Estado, TEstadoPagamento::epCancelamentoPendente);
        EXPECT_EQ(Retomar(), QString::fromLatin1(c.Recusa));

        // The supervisor's regularisation: a confirmation the library never
        // got is sent once more; otherwise the acquirer's report decides.
        const std::unique_ptr<TSiTefComercial> sessao = SessaoTeste(Config);
        TOperacoesRegularizacaoEstornoSiTef op;
        op.Operador = 7;
        op.AutorizarSupervisor = [](int& supervisor) {
            supervisor = 9;
            return true;
        };
        op.ContarPendencias = [&](const QString& documento, const QString& momento) {
            return dynamic_cast<TKacTEFAPIClassCliSiTef&>(sessao->BackEnd())
                .TEFCliSiTefAPI()
                .ObtemQuantidadeTransacoesPendentes(QDate::fromString(momento.left(8), QStringLiteral("yyyyMMdd")),
                                                    documento.toLatin1());
        };
        op.DocumentosNaBiblioteca = [&](const TSolicitacaoCancelamentoSiTef& s) {
            return DocumentosPendentesEstornoSiTef(s, sessao->RespostasTEF());
        };
        op.Desfazer = [&](const QString& documento, const QString& momento) {
            dynamic_cast<TKacTEFAPIClassCliSiTef&>(sessao->BackEnd())
                .DesfazerRequisicao(documento.toLatin1(), momento.left(8).toLatin1(), momento.mid(8).toLatin1());
        };
        // Only a reversal confirmed before the kill shows at the acquirer.
        const bool estornadoNaAdquirente = QLatin1String(c.Recusa) == QLatin1String(Finalizando);
        int perguntas = 0;
        op.PerguntarAdquirente = [&](const TSolicitacaoCancelamentoSiTef&, bool, TEstornoNaAdquirente& a) {
            ++perguntas;
            a.Estornado = estornadoNaAdquirente;
            a.Referencia = QStringLiteral("ADQ-2026-0001");
            return true;
        };
        TFinalizarEstornoSiTefKac finalizador(sessao.get(), Config);
        const auto registro = NovoRegistro();
        EXPECT_EQ(RegularizarEstornoSiTef(*registro, finalizador, Venda, PG, op), estornadoNaAdquirente);
        // Not reversed there: the request ends with no refund, the payment approved again.
        EXPECT_EQ(Pagamento(PG).Estado,
                  estornadoNaAdquirente ? TEstadoPagamento::epCancelado : TEstadoPagamento::epAprovado);
        EXPECT_EQ(Ambiente.Transacoes(QStringLiteral("pendente")).size(), 0);
        // At most one confirmation reached the library for the reversal.
        EXPECT_EQ(Confirmacoes(), estornadoNaAdquirente ? 1 : 0);
        EXPECT_EQ(perguntas, c.ConfirmacaoReenviada ? 0 : 1);
        if (estornadoNaAdquirente) {
            EXPECT_EQ(Ambiente.Transacoes(QStringLiteral("confirmada")).size(), 1);
            EXPECT_TRUE(TComprovacaoEstornoSiTef::DeJSON(
                            TSolicitacaoCancelamentoSiTef::DeJSON(Pagamento(PG).DadosRecuperacao).Comprovacao)
                            .ResultadoOriginal.contains(QStringLiteral("SITEF_REGULARIZACAO")) ==
                        !c.ConfirmacaoReenviada);
        }
    }
    EXPECT_EQ(Cancelamentos(), chamadas);
}

INSTANTIATE_TEST_SUITE_P(
    Fases, EstornoSiTefPorFase,
    ::testing::Values(TCasoInterrompido{"tef.estorno.solicitado", false, true, "", 1, false, true},
                      TCasoInterrompido{"tef.estorno.preparado", false, true, "", 1, false, true},
                      TCasoInterrompido{"tef.estorno.iniciado", false, false, SemResposta, 0},
                      // The helper's session started with the pending query 130: pass 1 is its.
                      TCasoInterrompido{"tef.clisitef.iniciada:2", true, false, SemResposta, 0},
                      TCasoInterrompido{"tef.dialogo.nsu_recebido", true, false, SemResposta, 0},
                      TCasoInterrompido{"tef.copia_seguranca.gravada", true, true, "", 1},
                      TCasoInterrompido{"tef.resposta.gravada", true, true, "", 1},
                      TCasoInterrompido{"tef.copia_seguranca.removida", true, true, "", 1},
                      TCasoInterrompido{"tef.estorno.resposta_gravada", true, true, "", 1},
                      TCasoInterrompido{"tef.via.confirmada", true, true, "", 1},
                      TCasoInterrompido{"tef.via.confirmada:2", true, true, "", 1},
                      TCasoInterrompido{"tef.estorno.finalizacao_reservada", true, false, Finalizando, 0, true},
                      TCasoInterrompido{"tef.clisitef.finaliza", true, false, Finalizando, 0, true},
                      TCasoInterrompido{"tef.clisitef.finalizada", true, false, Finalizando, 1},
                      // Closed before the kill: the next run finds it so and calls nothing.
                      TCasoInterrompido{"tef.estorno.concluido", true, true, "", 1}),
    [](const ::testing::TestParamInfo<TCasoInterrompido>& i) {
        std::string nome = std::string(i.param.Ponto).substr(4);
        for (char& ch : nome)
            if (ch == '.' || ch == ':') ch = '_';
        return nome;
    });
