// The back-office exchange through the real program on the loopback back
// office: a cash sale concluded at the checkout window reaches the back
// office in the round its conclusion starts, F5 loads the back office's
// products and the footer then reads "Em dia".
#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QTimer>

#include "checkout/TelaPrincipal.h"
#include "composition/LojaDemonstracao.h"
#include "composition/ModulosRetaguarda.h"
#include "composition/tests/CaixaProgramaTeste.h"
#include "composition/tests/ProgramaTeste.h"
#include "foundation/database/Transacao.h"
#include "foundation/log/RegistroLog.h"
#include "testsupport/backoffice/RetaguardaTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/environment/AmbienteTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::Teste;

namespace {

// Runs the Qt event loop in slices of at most 20 ms until the condition holds or the time is up,
// so timers and queued work on this thread go on during the wait. The condition is called many
// times and must bear repetition. It is asked once more after the loop, so one that turns true
// just at the limit still counts.
template <typename F>
bool Aguardar(F feito, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!feito() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return feito();
}

// The program's log lines of the exchange, shown when it did not happen.
QString LogsDoPrograma(const QString& pasta) {
    // Both tags are searched without a closing bracket, so longer tags that begin the same way
    // match too. Lines keep their order within a file, but the directory walk promises no order
    // between files.
    QString texto;
    QDirIterator it(pasta, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QStringList linhas = LerTexto(it.next()).split(u'\n');
        for (const QString& l : linhas)
            if (l.contains(QLatin1String("[DTX")) || l.contains(QLatin1String("[DRX"))) texto += l + u'\n';
    }
    return texto;
}

// A modal window nobody answers would hold the test: report its texts and close it.
void VigiarJanelas(QTimer& vigia) {
    // The timer repeats and does not measure how long a window has been open: one that appears
    // just before a tick is reported at that tick. It also fires inside a dialog's own event loop,
    // where hiding the dialog ends its exec() and lets the test go on to its other checks.
    QObject::connect(&vigia, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isModal()) {
                QStringList textos;
                for (const QLabel* l : w->findChildren<QLabel*>())
                    textos << l->text();
                ADD_FAILURE() << "janela sem resposta: " << w->windowTitle().toStdString() << " "
                              << textos.join(QStringLiteral(" | ")).toStdString();
                w->hide();
            }
    });
    vigia.start(8000);
}

TEST(RetaguardaComposicao, VendaVaiParaRetaguardaEF5CarregaOsProdutos) {
    QTimer vigia;
    VigiarJanelas(vigia);
    const BancoDados::TParametrosConexao ret = NovoBancoRemoto(ModeloRetaguarda());
    BancoDados::TConexao retaguarda(ret);
    retaguarda.Abrir();
    // The demonstration shop's products are numbered from 1.
    for (int produto = 1; produto <= PDV::Composicao::CodigosProdutosDemonstracao().size(); ++produto)
        InserirProdutoRetaguarda(retaguarda, produto);
    // This company name differs from the local shop's source of data, so finding it in TB_EMPRESA
    // after F5 shows that the row came across.
    Executar(retaguarda, QStringLiteral("insert into TBEMPRESA (EMP_IDEMPRESA, EMP_CNPJCPF, EMP_RAZAOSOCIAL, "
                                        "EMP_REGIMETRIBUTARIO, EMP_VENDESEMESTOQUE, EMP_CONFIRMASUPERVISOR) values "
                                        "(1, '12345678000195', 'LOJA DA RETAGUARDA', 'S', 'S', 'N')"));
    // The single customer here is the one counted in the load's summary at the end.
    Executar(retaguarda, QStringLiteral("insert into TB_CLIENTE_RETAGUARDA (CODIGO, SITUACAO, NOME) values (1, 'L', "
                                        "'CONSUMIDOR')"));
    // Number 900 is used because the demonstration products take the numbers from 1 upwards;
    // department 4 is read back from the local TB_PRODUTO after the load.
    Executar(retaguarda, QStringLiteral("insert into TB_PRODUTO_RETAGUARDA (CODIGO, DESCRICAO, UNIDADE, VLRVENDA, "
                                        "IDDEPARTAMENTO) values (900, 'PRODUTO DA RETAGUARDA', 'UN', 12.5, 4)"));
    Executar(retaguarda, QStringLiteral("insert into TB_RTC_CLASSIFICACAO (CCLASSTRIB, CST_IBSCBS, IND_NFCE) values "
                                        "('000001', '000', '1')"));
    Executar(retaguarda,
             QStringLiteral("insert into TB_RTC_REGRA (CCLASSTRIB, CST_IBSCBS, DT_INI_VIGENCIA, "
                            "IND_MONOFASICO, CBS_PENDENTE) values ('000001', '000', '2026-01-01', 'N', 'N')"));

    // Declared before the program that takes its options, so it is destroyed after it.
    TProgramaTeste t;
    const QString pastaLog = t.Config.Pasta + QStringLiteral("/LOG_TESTE");
    Infraestrutura::IniciarLoggerPDV({pastaLog, QStringLiteral("retaguarda")});
    {
        // The settings keep server, port and path in separate fields, so the test database's
        // single address is split first. All of this is written before the program starts, because
        // its start-up already runs a round against the back office.
        const BancoDados::TEnderecoBanco e = BancoDados::TEnderecoBanco::Decompor(ret.Banco);
        Configuracao::TConfigFile_Conexao& secao = t.Config.Config->ConexaoAutomacao();
        secao.SetIp(e.Servidor);
        secao.SetPorta(e.Porta.toInt());
        secao.SetCaminho(e.Caminho);
        secao.SetUsuario(ret.Usuario);
        secao.SetSenha(ret.Senha);
        t.Config.Config->Integracao().SetIntegracaoRetaguarda(true);
    }
    TProgramaPDV programa(t.Opcoes());
    ASSERT_TRUE(programa.Iniciar());
    TModulosPDV& m = programa.Modulos();
    ASSERT_NE(m.Tela, nullptr);
    AbrirDiaDemonstracao(t);
    // The operator is set directly, with no login window to answer. The cash movement is reloaded
    // afterwards because the day was opened and the operator changed after the program had
    // started.
    m.Conexao->Operador()->SetCodigo(1);
    m.Conexao->RecarregarMovimentoCaixa();
    Apresentacao::TFrmKestroVevUVU& tela = *m.Tela;
    ASSERT_TRUE(MostrarTelaPrincipal(tela));
    // The start-up's first round and background load end first.
    ASSERT_TRUE(Aguardar([&] { return m.Integracao->EnvioEncerrado() && !m.Integracao->EnvioEmExecucao(); }));

    // Sold only once the start-up's round is over, so the receipt that arrives can be put down to
    // the round this sale starts.
    const TVendaEmDinheiro venda = VenderEmDinheiro(tela, m);
    ASSERT_EQ(venda.EstadoFinal, QStringLiteral("Venda concluída"));
    // The conclusion started a round.
    ASSERT_TRUE(Aguardar([&] {
        // Each poll counts again over the test's own connection to the back office. The count must
        // be exactly 1: a receipt stored twice would run out the 15 seconds and fail with the log
        // lines.
        return Contagem(retaguarda, QStringLiteral("select count(*) from TBCUPOMFISCAL")) == 1;
    })) << LogsDoPrograma(pastaLog).toStdString();
    // Read once without waiting, so the item has to be visible as soon as its receipt is.
    EXPECT_EQ(Contagem(retaguarda, QStringLiteral("select count(*) from TBCUPOMFISCALITEM")), 1);
    // The sending round must end before F5 starts a load on the same exchange.
    ASSERT_TRUE(Aguardar([&] { return m.Integracao->EnvioEncerrado(); }));

    // F5: the load on the main thread, then the parameters reloaded.
    QString pergunta, resultado;
    // Both answers are registered before the action is triggered, since trigger() returns only
    // after the windows have been answered; the two strings are then already filled.
    Mensagens::Teste::ResponderMensagem(QStringLiteral("Deseja realmente atualizar"), &pergunta);
    Mensagens::Teste::ResponderMensagem(QStringLiteral("Carga - produtos e clientes"), &resultado);
    tela.Acao(QStringLiteral("actAtualizarDadosPDV"))->trigger();
    EXPECT_TRUE(pergunta.contains(QStringLiteral("Deseja realmente atualizar todos os dados")))
        << pergunta.toStdString();
    EXPECT_TRUE(resultado.contains(QStringLiteral("Carga - produtos e clientes"))) << resultado.toStdString();
    BancoDados::TConexao local = t.Banco.Conectar();
    // Joining the columns checks three values at once, and a null in one of them would make the
    // whole result null and fail. ATIVO was not given in the back office's row, yet the local
    // product must read S.
    EXPECT_EQ(ValorConsulta(local, QStringLiteral("select DESCRICAO || '|' || DEPARTAMENTO || '|' || ATIVO from "
                                                  "TB_PRODUTO where ID_PRODUTO = 900"))
                  .ComoTexto(),
              QStringLiteral("PRODUTO DA RETAGUARDA|4|S"));
    EXPECT_EQ(
        ValorConsulta(local, QStringLiteral("select RAZAO_SOCIAL from TB_EMPRESA where ID_EMPRESA = 1")).ComoTexto(),
        QStringLiteral("LOJA DA RETAGUARDA"));
    // The one product is number 900 and the one customer is CONSUMIDOR; the demonstration products
    // inserted in the loop are not part of this count.
    EXPECT_EQ(m.Importacao->ResumoUltimaCarga().Ocorrencias,
              QStringLiteral("1 produto(s) atualizado(s).\r\n1 cliente(s) atualizado(s)."));
    EXPECT_FALSE(t.Config.Config->Integracao().UltimaSincronizacao(false).isEmpty());
    // The footer is refreshed by hand so that the check does not depend on when the window would
    // do it itself.
    tela.AtualizarSincronizacaoRetaguarda();
    // The indicator is taken by position, so a change in the footer's order must be followed here.
    EXPECT_EQ(tela.ValoresIndicadores()[2]->text(), QStringLiteral("Em dia"));
    EXPECT_TRUE(t.Erros.isEmpty()) << t.Erros.join(QStringLiteral(" / ")).toStdString();
    tela.hide();
}

} // namespace
