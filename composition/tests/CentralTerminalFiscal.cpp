// The helper of testsupport/fiscal/TerminalFiscalTeste.h: the program started
// as "/CONFIG" over an existing database and configuration folder, and the
// terminal made fiscal in its own settings centre by keys, as the README's
// "Trying a fiscal sale" says. What to type comes in the environment
// (KESTRO_CENTRAL_*); the exit code is the test's.
#include <gtest/gtest.h>

#include "composition/ProgramaPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/tests/ProgramaTeste.h"
#include "composition/tests/TecladoPDV.h"
#include "foundation/database/Transacao.h"
#include "testsupport/database/ServidorFirebird.h"

using namespace Kestro;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::Teste;

namespace {

QString Variavel(const char* nome) { return qEnvironmentVariable(nome); }

} // namespace

TEST(CentralTerminalFiscal, SalvaOTerminalFiscalPelasTeclas) {
    const QString banco = Variavel("KESTRO_CENTRAL_BANCO");
    ASSERT_FALSE(banco.isEmpty()) << "KESTRO_CENTRAL_BANCO";
    const int terminal = Variavel("KESTRO_CENTRAL_TERMINAL").toInt();
    // An embedded file, or the loopback server's database with its password.
    BancoDados::TParametrosConexao parametros = TBancoTeste::Existente(banco).Parametros();
    parametros.Senha = ParametrosDoAjudante(banco.toLocal8Bit().constData()).Senha;
    TProgramaTeste t(parametros, terminal, Variavel("KESTRO_CENTRAL_PASTA_CONFIG"));
    t.Argumentos = {QStringLiteral("/CONFIG")};
    TOpcoesProgramaPDV opcoes = t.Opcoes();
    opcoes.ServicosPDV = ServicosExternosNFCe(t.Config.Config.get());
    opcoes.EditorConfiguracao = nullptr; // the program's own settings centre
    Mensagens::Teste::TRoteiroTeclado r(QStringLiteral("central-terminal-fiscal"));
    TornarTerminalFiscalPorTeclas(r, Variavel("KESTRO_CENTRAL_SENHA_CERTIFICADO"), Variavel("KESTRO_CENTRAL_ID_CSC"),
                                  Variavel("KESTRO_CENTRAL_CSC"), Variavel("KESTRO_CENTRAL_UF"),
                                  Variavel("KESTRO_CENTRAL_SENHA_SUPERVISOR"), QString(),
                                  Variavel("KESTRO_CENTRAL_PORTA_WEBSERVICE").toInt());
    r.Iniciar();
    {
        // The new operation mode applies at the next start: the program ends there.
        TProgramaPDV programa(opcoes);
        EXPECT_FALSE(programa.Iniciar()) << t.Erros.join(u'\n').toStdString();
    }
    EXPECT_TRUE(r.Concluido()) << r.Executados().join(u'\n').toStdString();
    BancoDados::TConexao c(parametros);
    c.Abrir();
    BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    EXPECT_EQ(tx.ConsultarValor(QStringLiteral("select APP_TIPO from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = :T"),
                                {{QStringLiteral("T"), terminal}})
                  .ComoTexto()
                  .trimmed(),
              QStringLiteral("NFCE"));
    EXPECT_FALSE(tx.ConsultarValor(QStringLiteral("select NFE_CERTIFICADO_NUMERO from TB_ECF_CONFIGURACAO where "
                                                  "ID_CONFIGURACAO = :T"),
                                   {{QStringLiteral("T"), terminal}})
                     .ComoTexto()
                     .trimmed()
                     .isEmpty());
}
