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
    Confirmada, // the library still waited (one more confirmation) or got the journaled one: CONCLUIDA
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

// The helper over the loopback server, with what the library received.
class HelperAdministracao : public FixtureAdministracao {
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

class AdministracaoInterrompida : public HelperAdministracao,
                                  public ::testing::WithParamInterface<TCasoAdministracao> {};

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
                      // Confirmed at the library, its return not journaled: the library holds nothing pending
                      // for the journaled confirmation, so the regularisation concludes it without a second one.
                      TCasoAdministracao{"tef.clisitef.finalizada", asConfirmando, 1, 1, Confirmada},
                      TCasoAdministracao{"tef.resposta.marcada", asConfirmando, 1, 1, Confirmada},
                      TCasoAdministracao{"tef.administracao.confirmacao_registrada", asConfirmando, 1, 1, Recuperada}),
    [](const ::testing::TestParamInfo<TCasoAdministracao>& i) {
        std::string nome = std::string(i.param.Ponto).substr(4);
        for (char& ch : nome)
            if (ch == '.' || ch == ':') ch = '_';
        return nome;
    });

namespace {

// A menu killed at `Menu`, then its supervised regularisation killed at
// `Regularizacao` in a process of its own: the next regularisation (or the
// proven conclusion) still ends it with at most one settlement at the
// library, and the next menu opens.
struct TCasoRegularizacao {
    const char* Menu;
    const char* Regularizacao;
    const char* Depois; // what the next regularisation answers
    TEstadoAdministracaoSiTef Estado;
    int Confirmacoes; // settlements at the library in all, confirm 1
    int Desfeitas;    // and confirm 0
};

void PrintTo(const TCasoRegularizacao& c, std::ostream* os) { *os << c.Menu << " / " << c.Regularizacao; }

class RegularizacaoPorPonto : public HelperAdministracao, public ::testing::WithParamInterface<TCasoRegularizacao> {};

const char* const Comprovada = "ERRO Operacao administrativa comprovada; recupere a conclusao";
const char* const SemRegularizacao = "ERRO Operacao administrativa nao exige regularizacao";

} // namespace

TEST_P(RegularizacaoPorPonto, ProximaRegularizacaoTermina) {
    const TCasoRegularizacao& c = GetParam();
    Ambiente.Cenario(QJsonObject{{"funcoes", QJsonArray{RoteiroEstornoAdministrativo()}}});
    const QString id = Kestro::NovoIdentificador();
    ASSERT_TRUE(Kestro::Teste::ExecutarComPontoFalha(Programa, Argumentos(id), QString::fromLatin1(c.Menu)).Morto);
    const QStringList regularizar = Argumentos(id) << QStringLiteral("REGULARIZAR");
    const Kestro::Teste::TExecucaoArmada morta =
        Kestro::Teste::ExecutarComPontoFalha(Programa, regularizar, QString::fromLatin1(c.Regularizacao));
    ASSERT_TRUE(morta.Morto) << morta.Saida.toStdString() << morta.Pontos.join(u' ').toStdString();

    const Kestro::Teste::TExecucaoArmada depois = Kestro::Teste::ExecutarComPontoFalha(Programa, regularizar, {});
    EXPECT_EQ(QString::fromUtf8(depois.Saida).trimmed().split(u'\n').last(), QString::fromLatin1(c.Depois));
    if (QLatin1String(c.Depois) == QLatin1String(Comprovada))
        (void)Diario->RecuperarConclusao(Diario->Carregar(id).Pedido, 7);
    const TAdministracaoSiTef fim = Diario->Carregar(id);
    EXPECT_EQ(fim.Estado, c.Estado);
    EXPECT_FALSE(fim.Pendente());
    EXPECT_EQ(Confirmacoes(), c.Confirmacoes + c.Desfeitas);
    EXPECT_EQ(Ambiente.Transacoes(QStringLiteral("confirmada")).size(), c.Confirmacoes);
    EXPECT_EQ(Ambiente.Transacoes(QStringLiteral("desfeita")).size(), c.Desfeitas);
    EXPECT_EQ(Ambiente.Transacoes(QStringLiteral("pendente")).size(), 0);

    Ambiente.Cenario(QJsonObject{{"funcoes", QJsonArray{RoteiroReimpressaoAdministrativa()}}});
    EXPECT_EQ(Rodar(Kestro::NovoIdentificador()), QStringLiteral("RESULTADO CONCLUIDA"));
}

INSTANTIATE_TEST_SUITE_P(
    Pontos, RegularizacaoPorPonto,
    ::testing::Values(
        // Undone at the library, the journal not yet: nothing pending there any more, the acquirer decides.
        TCasoRegularizacao{"tef.dialogo.nsu_recebido", "tef.clisitef.finalizada", "REGULARIZACAO LIBERADA", asIncerta,
                           0, 1},
        TCasoRegularizacao{"tef.dialogo.nsu_recebido", "tef.resposta.removida", "REGULARIZACAO LIBERADA", asIncerta, 0,
                           1},
        TCasoRegularizacao{"tef.dialogo.nsu_recebido", "tef.administracao.desfeita", SemRegularizacao, asIncerta, 0, 1},
        // The file's answer stored, not yet confirmed: the next one confirms it.
        TCasoRegularizacao{"tef.copia_seguranca.gravada", "tef.administracao.resposta_recuperada",
                           "REGULARIZACAO CONFIRMADA", asConcluida, 1, 0},
        TCasoRegularizacao{"tef.copia_seguranca.gravada", "tef.administracao.confirmacao_iniciada",
                           "REGULARIZACAO CONFIRMADA", asConcluida, 1, 0},
        // Confirmed at the library, its return cut: the journaled confirmation is proven by the library holding
        // nothing pending; once recorded, the journal proves it by itself.
        TCasoRegularizacao{"tef.copia_seguranca.gravada", "tef.clisitef.finalizada", "REGULARIZACAO CONFIRMADA",
                           asConcluida, 1, 0},
        TCasoRegularizacao{"tef.copia_seguranca.gravada", "tef.administracao.confirmacao_registrada", Comprovada,
                           asConcluida, 1, 0},
        TCasoRegularizacao{"tef.copia_seguranca.gravada", "tef.administracao.concluida", SemRegularizacao, asConcluida,
                           1, 0},
        TCasoRegularizacao{"tef.administracao.iniciada", "tef.administracao.liberada", SemRegularizacao, asIncerta, 0,
                           0}),
    [](const ::testing::TestParamInfo<TCasoRegularizacao>& i) {
        std::string nome = std::string(i.param.Menu).substr(4) + "__" + std::string(i.param.Regularizacao).substr(4);
        for (char& ch : nome)
            if (ch == '.' || ch == ':') ch = '_';
        return nome;
    });
