/*
 * Walks a fixed road of failure points and checks what is listed, where the process dies and when
 * an action set in the process runs. Death needs a separate process, so the test program starts
 * itself again with environment variables that mark the child, name the list file and arm a point.
 * Both tests are skipped in a build where the points are not active.
 */
#include "foundation/core/PontoFalha.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <stdexcept>

#include "testsupport/TesteUtil.h"

using namespace Kestro;

namespace {

// The child's road: four points, one of them twice.
void Estrada() {
    PontoFalha("teste.a");
    PontoFalha("teste.b");
    PontoFalha("teste.b");
    PontoFalha("teste.c");
}

struct TResultadoFilho {
    QProcess::ExitStatus Estado = QProcess::NormalExit;
    QByteArray Saida;
    QByteArray Lista;
};

TResultadoFilho RodarFilho(const QString& armar) {
    const QString lista = Teste::NovaPastaTemporaria() + QStringLiteral("/pontos.txt");
    QProcess filho;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // Makes the same test body take the child's branch; without it each child would start another
    // one.
    ambiente.insert(QStringLiteral("KESTRO_PONTO_FALHA_FILHO"), QStringLiteral("1"));
    ambiente.insert(QStringLiteral("KESTRO_PONTOS_FALHA_LISTA"), lista);
    if (!armar.isEmpty())
        ambiente.insert(QStringLiteral("KESTRO_PONTO_FALHA"), armar);
    filho.setProcessEnvironment(ambiente);
    // The filter must name the test below exactly: after a rename the child would run no test and
    // never walk the road.
    filho.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PontoFalha.ListaEMataNaPassagemPedida")});
    EXPECT_TRUE(filho.waitForFinished(30000));
    TResultadoFilho r;
    r.Estado = filho.exitStatus();
    r.Saida = filho.readAllStandardOutput();
    QFile arquivo(lista);
    // If the child wrote no list, Lista stays empty and the comparison in the test fails.
    if (arquivo.open(QIODevice::ReadOnly))
        r.Lista = arquivo.readAll();
    return r;
}

} // namespace

// The test runs itself again as the child that walks the road.
TEST(PontoFalha, ListaEMataNaPassagemPedida) {
    if (!qEnvironmentVariableIsEmpty("KESTRO_PONTO_FALHA_FILHO")) {
        Estrada();
        // Printed only after the last point, so its absence from the output shows that the road
        // was cut short.
        std::fputs("FIM_DA_ESTRADA\n", stdout);
        std::fflush(stdout);
        return;
    }
    if (!PontosFalha::Ativos())
        GTEST_SKIP() << "build sem pontos de falha";
    // The number after the colon is the passage that kills: "teste.b:2" dies on the second one,
    // and "teste.b:3" never does, as the road passes there twice. The point that kills is in the
    // list too, so it is recorded before the death. A comma separates several points, and one that
    // is never passed does no harm.
    struct {
        const char* Armar;
        bool Morto;
        QByteArray Lista;
    } casos[] = {
        {"", false, "teste.a\nteste.b\nteste.b\nteste.c\n"},
        {"teste.a", true, "teste.a\n"},
        {"teste.b:2", true, "teste.a\nteste.b\nteste.b\n"},
        {"teste.b:3", false, "teste.a\nteste.b\nteste.b\nteste.c\n"},
        {"outro.x,teste.c", true, "teste.a\nteste.b\nteste.b\nteste.c\n"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Armar);
        const TResultadoFilho r = RodarFilho(QString::fromLatin1(caso.Armar));
        // CrashExit means the child did not end by itself; a mere failed expectation in it would
        // still be a normal exit.
        EXPECT_EQ(r.Estado == QProcess::CrashExit, caso.Morto);
        EXPECT_EQ(r.Saida.contains("FIM_DA_ESTRADA"), !caso.Morto);
        EXPECT_EQ(r.Lista, caso.Lista);
    }
}

TEST(PontoFalha, AcaoNoProcessoNaPassagemPedidaERegistro) {
    if (!PontosFalha::Ativos())
        GTEST_SKIP() << "build sem pontos de falha";
    int vezes = 0;
    PontosFalha::IniciarRegistro();
    {
        // The last argument picks the second passage, so one road with two passages of teste.b
        // runs the action once.
        TAcaoPontoFalha acao("teste.b", [&vezes] { ++vezes; }, 2);
        Estrada();
        EXPECT_EQ(vezes, 1);
    }
    Estrada(); // the action is gone with its scope
    EXPECT_EQ(vezes, 1);
    const std::vector<std::string> passados = PontosFalha::PassadosDesde();
    PontosFalha::PararRegistro();
    // Two roads of four points: the record goes on after the action is gone. Index 7 is the end of
    // the second road.
    ASSERT_EQ(passados.size(), 8u);
    EXPECT_EQ(passados[1], "teste.b");
    EXPECT_EQ(passados[7], "teste.c");

    // An action may raise: the step stands for a lost call.
    TAcaoPontoFalha falha("teste.c", [] { throw std::runtime_error("queda"); });
    EXPECT_THROW(Estrada(), std::runtime_error);
}
