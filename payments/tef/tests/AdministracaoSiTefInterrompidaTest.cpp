// The SiTef administration killed (SIGKILL) at each crash point of the menu
// and its confirmation by a helper process: the next start finds the
// operation pending, new operations of the terminal are refused, the same ID
// never opens the menu again; the supervised regularisation (one more
// confirmation while the library still waits for the answer, else the
// acquirer's reference), or RecuperarConclusao where the journal proves the
// outcome, frees the terminal and the next menu opens. The database is
// reached through the loopback server, shared by the helper and the test.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <gtest/gtest.h>

#include "payments/tef/tests/AdministracaoSiTefTeste.h"
#include "testsupport/database/ServidorFirebird.h"

using namespace Kestro::PDV;
using namespace Kestro::PDV::TEF;
using namespace Kestro::PDV::TEF::Teste;

namespace {

const QString Programa = QStringLiteral("kestro_administracao_sitef_interrompida");

// How the operation left pending is settled.
enum class TSaidaAdministracao {
    Liberada,   // nothing the library still holds: released with the acquirer's reference
    Confirmada, // the library still waited: one more confirmation, CONCLUIDA
    Recuperada, // the journal proves it: RecuperarConclusao
    Desfeita,   // only the library's pending query knows it: undone there, released
};

struct TCasoAdministracao {
    const char* Ponto;
    TEstadoAdministracaoSiTef Estado; // as the next start lists it
    int Menus;                        // menus opened by the killed process
    int Confirmacoes;                 // sent by the killed process
    TSaidaAdministracao Saida;
};

void PrintTo(const TCasoAdministracao& c, std::ostream* os) { *os << c.Ponto; }

class AdministracaoInterrompida : public FixtureAdministracao,
                                  public ::testing::WithParamInterface<TCasoAdministracao> {
protected:
    Kestro::BancoDados::TParametrosConexao ParametrosBanco() const override {
        return Kestro::Teste::ServidorFirebirdTeste().Parametros(FBanco.Caminho());
    }
    void SetUp() override {
        FixtureAdministracao::SetUp();
        qputenv("KESTRO_TESTE_SENHA_BANCO", ParametrosBanco().Senha.toUtf8());
    }
    void TearDown() override {
        qunsetenv("KESTRO_TESTE_SENHA_BANCO");
        FixtureAdministracao::TearDown();
    }
    QStringList Argumentos(const QString& id) const {
        return {ParametrosBanco().Banco, Ambiente.PastaBiblioteca, Ambiente.PastaTrabalho, id};
    }
    QString Rodar(const QString& id) {
        const Kestro::Teste::TExecucaoArmada r = Kestro::Teste::ExecutarComPontoFalha(Programa, Argumentos(id), {});
        return QString::fromUtf8(r.Saida).trimmed().split(u'\n').last();
    }
    int Menus() const {
        int n = 0;
        for (const QJsonObject& l : Ambiente.Chamadas(QStringLiteral("IniciaFuncaoSiTefInterativo")))
            n += l.value(QStringLiteral("argumentos")).toObject().value(QStringLiteral("funcao")).toInt() == 110;
        return n;
    }
    int Confirmacoes() const { return int(Ambiente.Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo")).size()); }
};

} // namespace

TEST_P(AdministracaoInterrompida, PendenteBloqueiaAteRegularizar) {
    const TCasoAdministracao& c = GetParam();
    Ambiente.Cenario(QJsonObject{{"funcoes", QJsonArray{RoteiroEstornoAdministrativo()}}});
    const QString id = Kestro::NovoIdentificador();
    const Kestro::Teste::TExecucaoArmada morto =
        Kestro::Teste::ExecutarComPontoFalha(Programa, Argumentos(id), QString::fromLatin1(c.Ponto));
    ASSERT_TRUE(morto.Morto) << morto.Saida.toStdString() << morto.Pontos.join(u' ').toStdString();
    EXPECT_EQ(Menus(), c.Menus);
    EXPECT_EQ(Confirmacoes(), c.Confirmacoes);

    // The next start lists it pending; the same ID is refused, another one of the terminal too.
    const QList<TAdministracaoSiTef> lista = Diario->Listar(Vendas::Teste::Terminal);
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista.first().Estado, c.Estado);
    EXPECT_TRUE(lista.first().Pendente());
    EXPECT_EQ(Rodar(id), QStringLiteral("ERRO Operacao administrativa iniciada exige conciliacao; nao repetir o menu"));
    EXPECT_EQ(Rodar(Kestro::NovoIdentificador()), QStringLiteral("ERRO Terminal possui administracao pendente"));
    EXPECT_EQ(Menus(), c.Menus);
    EXPECT_EQ(Confirmacoes(), c.Confirmacoes);

    const TAdministracaoSiTef pendente = lista.first();
    if (c.Saida == TSaidaAdministracao::Recuperada) {
        EXPECT_EQ(Diario->RecuperarConclusao(pendente.Pedido, 7).Estado, asConcluida);
    } else {
        EXPECT_RECUSA((void)Diario->RecuperarConclusao(pendente.Pedido, 7), EAdministracaoSiTef,
                      "Sem comprovacao local suficiente; confira o resultado na adquirente sem repetir a chamada");
        // The supervisor's road over a fresh session, which loads the working folder.
        const std::unique_ptr<TSiTefComercial> sessao = SessaoTeste(Config);
        TOperacoesRegularizacaoAdministracaoSiTef op;
        int perguntas = 0;
        op.AutorizarSupervisor = [](int& supervisor) {
            supervisor = 9;
            return true;
        };
        op.PerguntarReferencia = [&](const TAdministracaoSiTef&, QString& referencia) {
            ++perguntas;
            referencia = QStringLiteral("ADQ-2026-0001");
            return true;
        };
        const TRegularizacaoAdministracaoSiTef feita =
            RegularizarAdministracaoSiTef(*Diario, sessao.get(), Config, pendente, op);
        const TAdministracaoSiTef depois = Diario->Carregar(id);
        if (c.Saida == TSaidaAdministracao::Desfeita) {
            EXPECT_EQ(feita, TRegularizacaoAdministracaoSiTef::raDesfeita);
            EXPECT_EQ(depois.Estado, asIncerta);
            EXPECT_TRUE(depois.Diagnostico.startsWith(QStringLiteral("Desfeita na CliSiTef sob supervisao")))
                << depois.Diagnostico.toStdString();
            EXPECT_EQ(perguntas, 0);
            EXPECT_EQ(Confirmacoes(), 1);
            EXPECT_EQ(Ambiente.Transacoes(QStringLiteral("desfeita")).size(), 1);
            EXPECT_EQ(Ambiente.Transacoes(QStringLiteral("confirmada")).size(), 0);
        } else if (c.Saida == TSaidaAdministracao::Confirmada) {
            EXPECT_EQ(feita, TRegularizacaoAdministracaoSiTef::raConfirmada);
            EXPECT_EQ(depois.Estado, asConcluida);
            EXPECT_EQ(perguntas, 0);
            EXPECT_EQ(Confirmacoes(), 1);
            EXPECT_EQ(Ambiente.Transacoes(QStringLiteral("confirmada")).size(), 1);
        } else {
            EXPECT_EQ(feita, TRegularizacaoAdministracaoSiTef::raLiberada);
            EXPECT_EQ(depois.Estado, asIncerta);
            EXPECT_EQ(perguntas, 1);
            EXPECT_EQ(Confirmacoes(), c.Confirmacoes);
        }
        EXPECT_FALSE(depois.Pendente());
        EXPECT_EQ(Ambiente.Transacoes(QStringLiteral("pendente")).size(), 0);
    }
    if (Diario->Carregar(id).Estado == asConcluida) {
        EXPECT_EQ(Diario->Comprovantes(id, Vendas::Teste::Terminal).size(), 2);
    }
    // The terminal is free again: the next menu opens.
    const int confirmacoes = Confirmacoes();
    Ambiente.Cenario(QJsonObject{{"funcoes", QJsonArray{RoteiroReimpressaoAdministrativa()}}});
    EXPECT_EQ(Rodar(Kestro::NovoIdentificador()), QStringLiteral("RESULTADO CONCLUIDA"));
    EXPECT_EQ(Menus(), c.Menus + 1);
    EXPECT_EQ(Confirmacoes(), confirmacoes);
}

using enum TSaidaAdministracao;

INSTANTIATE_TEST_SUITE_P(
    Pontos, AdministracaoInterrompida,
    ::testing::Values(TCasoAdministracao{"tef.administracao.iniciada", asExecutando, 0, 0, Liberada},
                      // SiTef's NSU handed out, no safety copy yet: only the pending query knows it.
                      TCasoAdministracao{"tef.dialogo.nsu_recebido", asExecutando, 1, 0, Desfeita},
                      TCasoAdministracao{"tef.copia_seguranca.gravada", asExecutando, 1, 0, Confirmada},
                      TCasoAdministracao{"tef.resposta.gravada", asExecutando, 1, 0, Confirmada},
                      TCasoAdministracao{"tef.administracao.resposta_gravada", asRespostaGravada, 1, 0, Confirmada},
                      TCasoAdministracao{"tef.administracao.confirmacao_iniciada", asConfirmando, 1, 0, Confirmada},
                      TCasoAdministracao{"tef.clisitef.finaliza", asConfirmando, 1, 0, Confirmada},
                      TCasoAdministracao{"tef.clisitef.finalizada", asConfirmando, 1, 1, Liberada},
                      TCasoAdministracao{"tef.resposta.marcada", asConfirmando, 1, 1, Liberada},
                      TCasoAdministracao{"tef.administracao.confirmacao_registrada", asConfirmando, 1, 1, Recuperada}),
    [](const ::testing::TestParamInfo<TCasoAdministracao>& i) {
        std::string nome = std::string(i.param.Ponto).substr(4);
        for (char& ch : nome)
            if (ch == '.' || ch == ':') ch = '_';
        return nome;
    });
