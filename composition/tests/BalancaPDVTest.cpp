// The scale at the real checkout window: the terminal's scale row names a
// model and a port (a pseudo-terminal answering as a Toledo scale), the
// operator presses "/" with a sale open and then types the product's code:
// the item is sold with the weight the scale gave. A model the program
// cannot drive is told by name at the "/". The terminal's watch setting
// reaches the scale, and the day's scale log holds the exchange.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include "checkout/TelaPrincipal.h"
#include "composition/LojaDemonstracao.h"
#include "composition/ProgramaPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/tests/AberturaDiaTeclado.h"
#include "composition/tests/ProgramaTeste.h"
#include "foundation/database/Transacao.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "testsupport/janelas/RoteiroTeclado.h"
#include "testsupport/printing/PerifericoTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::Teste;
using namespace Kestro::Mensagens::Teste;

namespace {

// Writes the scale settings on a connection of its own and commits them, so the running program
// finds them in the database as if set from elsewhere. The update has no where clause, so each row
// of the table gets the same scale. The speed stays at 9600, which the log check at the end
// expects.
void DefinirBalanca(TProgramaTeste& t, const QString& modelo, const QString& porta, const char* monitorar = "N") {
    BancoDados::TConexao c(t.Banco.Parametros());
    c.Abrir();
    BancoDados::TTransacao tx = c.IniciarTransacao();
    tx.Executar(QStringLiteral("update TB_ECF_CONFIGURACAO set BAL_MODELO = :M, BAL_PORTA = :P, BAL_VELOCIDADE = 9600, "
                               "BAL_MONITORAR = :W"),
                {{QStringLiteral("M"), modelo},
                 {QStringLiteral("P"), porta},
                 {QStringLiteral("W"), QString::fromLatin1(monitorar)}});
    tx.Confirmar();
}

} // namespace

// The keyboard steps are only registered here. They run inside the program's own event loop, each
// waiting for its window or condition, and the checks after the loop look at what the port and the
// log received.
TEST(BalancaPDV, BarraLePesoDaBalancaEOCodigoVendeOPesoLido) {
    qputenv(VariavelSenhaOperadorDemonstracao, "1234");
    qputenv(VariavelSenhaSupervisorDemonstracao, "4321");
    TProgramaTeste t(false);
    t.Argumentos = {QStringLiteral("/DEMO")};
    Impressao::Teste::TPseudoTerminalTeste balanca;
    // An ENQ is answered with STX, five digits and ETX; 02000 stands for 2,000 kg. The literal is
    // split because a hex escape takes in the hex digits that follow it, so "\x0202000" would be
    // read as one oversized character.
    balanca.Responder(QByteArray("\x05"), QByteArray("\x02" "02000" "\x03"));

    TOpcoesProgramaPDV opcoes = t.Opcoes();
    opcoes.ServicosPDV = ServicosExternosNFCe(t.Config.Config.get());
    TProgramaPDV programa(opcoes);
    ASSERT_TRUE(programa.Iniciar()) << t.Erros.join(u'\n').toStdString();
    ASSERT_NE(programa.Modulos().Tela, nullptr);
    Apresentacao::TFrmKestroVevUVU& tela = *programa.Modulos().Tela;
    bool iniciada = false;
    QObject::connect(&tela, &Apresentacao::TFrmKestroVevUVU::Iniciada, [&iniciada] { iniciada = true; });
    const QString banana = CodigosProdutosDemonstracao().value(19);
    DefinirBalanca(t, QStringLiteral("balMagna"), balanca.Porta());
    Impressao::TKacBAL& componente = programa.Modulos().PDV->Balanca();
    const QString logBalanca = componente.ArqLOG;
    EXPECT_EQ(logBalanca,
              QDir(Infraestrutura::DiretorioLogPDV())
                  .filePath(QStringLiteral("BAL_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                            QStringLiteral(".LOG")));
    // The log is named by day, so lines from an earlier run today could satisfy the ordered search
    // below.
    QFile::remove(logBalanca);

    TRoteiroTeclado r(QStringLiteral("balanca"));
    // Keys go to whatever has the focus, so typing waits until no dialog is open and the entry
    // field can take input.
    const auto principal = [&] {
        return iniciada && QApplication::activeWindow() == &tela && !QApplication::activeModalWidget() &&
               tela.isEnabled() && tela.Digitacao()->isVisible() && tela.Digitacao()->isEnabled();
    };
    AbrirDiaComFundoPorTeclado(r, [&] { return iniciada && QApplication::activeWindow() == &tela; });
    // No sale is open yet, so this step does not ask for the entry field as `principal` does.
    r.Quando(QStringLiteral("abrir venda"), [&] { return iniciada && QApplication::activeWindow() == &tela && !QApplication::activeModalWidget(); },
             [](QWidget*) { Pressionar(Qt::Key_F12); });
    r.EmTitulo(QStringLiteral("Abrir cupom"), [](QWidget*) { Pressionar(Qt::Key_F12); });
    // A model outside the protocols built: the operator reads its name.
    r.Quando(QStringLiteral("balanca nao suportada"), principal, [](QWidget*) { Digitar(QStringLiteral("/")); });
    // The row is changed while the message is still open. Return comes last, because closing the
    // message lets the next "/" step run, and that one must find balToledo.
    r.Em(QStringLiteral("Modelo de balança não suportado: balMagna"), [&](QWidget* janela) {
        SalvarCaptura(*janela, QStringLiteral("balanca-nao-suportada.png"));
        DefinirBalanca(t, QStringLiteral("balToledo"), balanca.Porta(), "S");
        Pressionar(Qt::Key_Return);
    });
    r.Quando(QStringLiteral("pesar"), principal, [](QWidget*) { Digitar(QStringLiteral("/")); });
    // The weight arrives as a quantity prefix: 2,000 kg becomes "2*", and the code typed after it
    // completes the entry that Return sells.
    r.Quando(
        QStringLiteral("peso lido"), [&] { return principal() && tela.Digitacao()->text() == QStringLiteral("2*"); },
        [&](QWidget*) {
            Digitar(banana);
            Pressionar(Qt::Key_Return);
        });
    r.Quando(
        QStringLiteral("item pesado"),
        [&] { return principal() && JanelaMostra(&tela, QStringLiteral("13,96")); },
        [&](QWidget*) {
            SalvarCaptura(tela, QStringLiteral("balanca-item.png"));
            // The sale stays open: the program's loop ends here.
            QCoreApplication::exit(0);
        });
    r.Iniciar();
    // The loop returns the 0 given to exit in the last step. That value alone does not show that
    // the steps ran, hence the separate check of the script.
    EXPECT_EQ(programa.ExecutarLaco(), 0);
    EXPECT_TRUE(r.Concluido()) << r.Executados().join(u'\n').toStdString();
    // A single ENQ for two presses of "/": the unsupported model sent nothing to the port,
    // although the port was already configured.
    EXPECT_EQ(balanca.Recebido(), QByteArray("\x05"));
    EXPECT_TRUE(componente.Monitorar());
    QFile log(logBalanca);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(log.readAll());
    // Each line is searched for from the end of the previous match, which checks order as well as
    // presence. A missing line gives -1 and fails, but leaves the position where it was, so the
    // remaining lines are still checked.
    qsizetype depois = 0;
    for (const QString& linha :
         {QStringLiteral("Modelo de balança não suportado: balMagna"), QStringLiteral("SetModelo(balToledo)"),
          QStringLiteral("Ativar: porta %1, 9600 bps, balToledo, monitorando").arg(balanca.Porta()),
          QStringLiteral("LePeso(10000): TX [ENQ]"), QStringLiteral("RX: [STX]02000[ETX]"),
          QStringLiteral("Leitura: peso 2,000 kg"), QStringLiteral("Desativar: porta ") + balanca.Porta()}) {
        const qsizetype i = texto.indexOf(linha, depois);
        EXPECT_GE(i, depois) << linha.toStdString() << " em\n" << texto.toStdString();
        if (i >= 0) depois = i + linha.size();
    }
    // The environment belongs to the whole process, so the passwords are removed before other
    // tests run in it.
    qunsetenv(VariavelSenhaOperadorDemonstracao);
    qunsetenv(VariavelSenhaSupervisorDemonstracao);
}
