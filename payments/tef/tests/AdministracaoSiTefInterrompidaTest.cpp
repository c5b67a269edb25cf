// The SiTef administration killed (SIGKILL) inside the menu and around its
// confirmation by a helper process: the next start finds the operation
// pending, new operations of the terminal are refused, the same ID never
// opens the menu again and no second confirmation reaches the library; the
// supervised release, or RecuperarConclusao where the journal proves the
// outcome, frees the terminal. The database is reached through the loopback
// server, shared by the helper and the test.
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

struct TCasoAdministracao {
    const char* Ponto;
    TEstadoAdministracaoSiTef Estado; // as the next start lists it
    int Confirmacoes;                 // sent in all
    bool Comprovada;                  // the journal proves the outcome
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
    QStringList Argumentos(const QString& id, const char* ponto) const {
        return {ParametrosBanco().Banco, Ambiente.PastaBiblioteca, Ambiente.PastaTrabalho, id,
                QString::fromLatin1(ponto)};
    }
    QString Rodar(const QString& id) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationDirPath() + u'/' + Programa, Argumentos(id, "nenhum"));
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u'\n').last();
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
    const QString pausa = Ambiente.Pasta + QStringLiteral("/pausa-administracao");
    const bool noMenu = QLatin1String(c.Ponto) == u"menu";
    Ambiente.Cenario(QJsonObject{{"funcoes", QJsonArray{RoteiroEstornoAdministrativo(noMenu ? pausa : QString())}}});
    const QString id = Kestro::NovoIdentificador();
    bool morto = false;
    const QByteArray saida = Kestro::Teste::MatarQuando(
        Programa, Argumentos(id, noMenu ? "nenhum" : c.Ponto),
        [&](const QByteArray& s) { return noMenu ? QFile::exists(pausa) : s.contains("MARCO"); }, &morto);
    ASSERT_TRUE(morto) << saida.toStdString();
    QFile::remove(pausa);
    EXPECT_EQ(Menus(), 1);
    EXPECT_EQ(Confirmacoes(), c.Confirmacoes);

    // The next start lists it pending; the same ID is refused, another one of the terminal too.
    const QList<TAdministracaoSiTef> lista = Diario->Listar(Vendas::Teste::Terminal);
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista.first().Estado, c.Estado);
    EXPECT_TRUE(lista.first().Pendente());
    EXPECT_EQ(Rodar(id), QStringLiteral("ERRO Operacao administrativa iniciada exige conciliacao; nao repetir o menu"));
    EXPECT_EQ(Rodar(Kestro::NovoIdentificador()), QStringLiteral("ERRO Terminal possui administracao pendente"));
    EXPECT_EQ(Menus(), 1);
    EXPECT_EQ(Confirmacoes(), c.Confirmacoes);

    const TPedidoAdministracaoSiTef p = lista.first().Pedido;
    if (c.Comprovada) {
        EXPECT_EQ(Diario->RecuperarConclusao(p, 7).Estado, asConcluida);
        EXPECT_EQ(Diario->Comprovantes(id, Vendas::Teste::Terminal).size(), 2);
    } else {
        EXPECT_RECUSA((void)Diario->RecuperarConclusao(p, 7), EAdministracaoSiTef,
                      "Sem comprovacao local suficiente; confira o resultado na adquirente sem repetir a chamada");
        const TAdministracaoSiTef liberada = Diario->LiberarSupervisionada(p, 9, QStringLiteral("ADQ-2026-0001"));
        EXPECT_EQ(liberada.Estado, asIncerta);
        EXPECT_FALSE(liberada.Pendente());
    }
    // The terminal is free again.
    Ambiente.Cenario(QJsonObject{{"funcoes", QJsonArray{RoteiroReimpressaoAdministrativa()}}});
    EXPECT_EQ(Rodar(Kestro::NovoIdentificador()), QStringLiteral("RESULTADO CONCLUIDA"));
    EXPECT_EQ(Menus(), 2);
    EXPECT_EQ(Confirmacoes(), c.Confirmacoes);
}

INSTANTIATE_TEST_SUITE_P(Pontos, AdministracaoInterrompida,
                         ::testing::Values(TCasoAdministracao{"menu", asExecutando, 0, false},
                                           TCasoAdministracao{"confirmada", asConfirmando, 1, false},
                                           TCasoAdministracao{"enviada", asConfirmando, 1, true}),
                         [](const ::testing::TestParamInfo<TCasoAdministracao>& i) {
                             return std::string(i.param.Ponto);
                         });
