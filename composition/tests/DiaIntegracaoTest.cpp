// The demonstration shop's till while the local REST service drives the
// terminal: the program started with the service on, the integrating
// system's call made with curl in the middle of a sale opened at the till,
// and the operator at the real window, by keys. Any call locks the till's
// commands ("Bloquear comandos pela integracao"); the sale it already had
// open is still paid (and, in a second run, cancelled), the till's own
// commands stay locked otherwise, and Alt+F4 closes the program. Between the
// two runs the settings centre ("/CONFIG") lifts the lock, as the README says.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QProcess>

#include "composition/tests/AberturaDiaTeclado.h"
#include "composition/tests/ProgramaRESTTeste.h"
#include "composition/tests/TecladoPDV.h"
#include "foundation/messages/Control.h"
#include "testsupport/janelas/RoteiroTeclado.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::Teste;
using namespace Kestro::Mensagens::Teste;

namespace {

// The steps of one run at the program's window.
struct TCaixa {
    TProgramaREST& P;
    TRoteiroTeclado& R;
    Apresentacao::TFrmKestroVevUVU& Tela;
    bool Iniciada = false;
    bool Travou = false;
    QProcess Chamada;

    TCaixa(TProgramaREST& p, TRoteiroTeclado& r) : P(p), R(r), Tela(*p.Modulos().Tela) {
        QObject::connect(&Tela, &Apresentacao::TFrmKestroVevUVU::Iniciada, [this] { Iniciada = true; });
    }
    void NaJanela(const QString& descricao, std::function<void(QWidget*)> acao) {
        R.Quando(
            descricao, [this] { return ProntaParaTecla(Tela, Iniciada); }, std::move(acao));
    }
    // F12 and the opening dialog confirmed, then one product typed.
    void AbrirVendaComItem(const QString& codigo) {
        NaJanela(QStringLiteral("abrir venda"), [](QWidget*) { Pressionar(Qt::Key_F12); });
        R.EmTitulo(QStringLiteral("Abrir cupom"), [](QWidget*) { Pressionar(Qt::Key_F12); });
        NaJanela(QStringLiteral("item ") + codigo, [codigo](QWidget*) {
            Digitar(codigo);
            Pressionar(Qt::Key_Return);
        });
    }
    // The integrating system reads the terminal's status while the window
    // waits; then Esc at the entry field, and the window refreshes its commands.
    void ChamadaDaIntegracao() {
        NaJanela(QStringLiteral("chamada da integracao"), [this](QWidget*) {
            Chamada.start(QStringLiteral("curl"),
                          {QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                           QStringLiteral("-w"), QStringLiteral("%{http_code}"), QStringLiteral("-H"),
                           QStringLiteral("Authorization: Bearer ") + TProgramaREST::Token,
                           QStringLiteral("http://127.0.0.1:%1/api/pdv/status").arg(P.Porta)});
        });
        R.Quando(
            QStringLiteral("resposta da integracao"), [this] { return Chamada.state() == QProcess::NotRunning; },
            [this](QWidget*) {
                EXPECT_EQ(Chamada.readAllStandardOutput(), QByteArray("200"))
                    << Chamada.readAllStandardError().constData();
                Travou = P.T.Config.Config->Integracao().BloqueioComandos();
            });
        NaJanela(QStringLiteral("esc"), [](QWidget*) { Pressionar(Qt::Key_Escape); });
    }
    // Once the sale has ended the lock holds: F12 opens no sale, Ctrl+X no
    // history; then Alt+F4 closes the program.
    void SemVendaNovaEFechar() {
        NaJanela(QStringLiteral("sem venda nova"), [this](QWidget*) {
            EXPECT_FALSE(Tela.Acao(QStringLiteral("actCupomAbrirFechar"))->isEnabled());
            EXPECT_FALSE(Tela.Acao(QStringLiteral("actCancelarCupom"))->isEnabled());
            Pressionar(Qt::Key_F12);
            Pressionar(Qt::Key_X, Qt::ControlModifier);
        });
        NaJanela(QStringLiteral("fechar"), [](QWidget*) { Pressionar(Qt::Key_F4, Qt::AltModifier); });
        Confirmar(R, QStringLiteral("Deseja realmente fechar o aplicativo?"));
    }
    // The program's loop until the window closes; every step ran and the call locked the till.
    void Executar() {
        EXPECT_EQ(P.Programa->ExecutarLaco(), 0);
        EXPECT_TRUE(R.Concluido()) << R.Executados().join(u'\n').toStdString();
        EXPECT_TRUE(Travou);
    }
};

} // namespace

TEST(DiaIntegracao, TravaDaIntegracaoDeixaOCaixaTerminarAVendaQueJaTinhaAberta) {
    // Each run starts as a new process would: an earlier loop's end silenced the dialogs.
    Mensagens::TMensagemControl::DefinirTerminando(false);
    TProgramaREST p;
    const QStringList codigos = PDV::Composicao::CodigosProdutosDemonstracao();

    // First run: the day opened, a sale opened at the till, the integration's
    // call, the sale paid in cash.
    {
        ASSERT_TRUE(p.Iniciar()) << p.T.Erros.join(u'\n').toStdString();
        ASSERT_FALSE(p.T.Config.Config->Integracao().BloqueioComandos());
        TRoteiroTeclado r(QStringLiteral("dia-integracao-pagamento"));
        TCaixa caixa(p, r);
        AbrirDiaComFundoPorTeclado(r, [&caixa] { return ProntaParaTecla(caixa.Tela, caixa.Iniciada); });
        caixa.AbrirVendaComItem(codigos[0]);
        caixa.ChamadaDaIntegracao();
        caixa.NaJanela(QStringLiteral("receber"), [](QWidget*) { Pressionar(Qt::Key_F12); });
        r.Em(QStringLiteral("Pagamentos da venda"), [](QWidget*) { Pressionar(Qt::Key_F12); });
        r.Quando(QStringLiteral("pagina de pagamento"), NaPaginaDePagamento, [](QWidget*) {
            Digitar(QStringLiteral("50,00"));
            Pressionar(Qt::Key_F1);
        });
        r.Em(QStringLiteral("Venda concluída"), [](QWidget*) { Pressionar(Qt::Key_Return); });
        caixa.SemVendaNovaEFechar();
        r.Iniciar();
        caixa.Executar();
    }
    EXPECT_EQ(p.Valor(QStringLiteral("select list(ESTADO || '/' || TOTAL, ' ') from TB_PDV_VENDA")),
              QStringLiteral("CONCLUIDA/27.90"));

    // Second run: "/CONFIG", "Conexões", the lock unchecked and saved; then a
    // sale opened, the call again, and the sale cancelled with Ctrl+X.
    {
        Mensagens::TMensagemControl::DefinirTerminando(false);
        p.Programa.reset();
        p.T.Argumentos = {QStringLiteral("/CONFIG")};
        p.Ajustar = [](PDV::Composicao::TOpcoesProgramaPDV& o) { o.EditorConfiguracao = nullptr; };
        TRoteiroTeclado r(QStringLiteral("dia-integracao-cancelamento"));
        r.Em(QStringLiteral("Central de configurações"), [](QWidget* janela) {
            Secao(janela, 6);
            if (auto* trava = Controle<QCheckBox>(janela, "cfgINTEGRACAOBloqueiaMenusComando")) {
                EXPECT_TRUE(trava->isChecked() && trava->isEnabled());
                trava->setFocus(Qt::MouseFocusReason);
                Pressionar(Qt::Key_Space);
                EXPECT_FALSE(trava->isChecked());
            }
            PressionarBotao(janela, "btnConfirmar");
        });
        SalvarComSupervisor(r, QStringLiteral("Salvar as configuracoes deste terminal?"), QStringLiteral("4321"));
        r.Iniciar();
        ASSERT_TRUE(p.Iniciar()) << p.T.Erros.join(u'\n').toStdString() << r.Executados().join(u'\n').toStdString();
        EXPECT_FALSE(p.T.Config.Config->Integracao().BloqueioComandos());
        TCaixa caixa(p, r);
        caixa.AbrirVendaComItem(codigos[2]);
        caixa.ChamadaDaIntegracao();
        caixa.NaJanela(QStringLiteral("cancelar venda"), [](QWidget*) { Pressionar(Qt::Key_X, Qt::ControlModifier); });
        // The window's keys as the README's card cancellation gives them.
        r.Em(QStringLiteral("Cancelar venda em andamento"),
             [t = TEstradaREADME(QStringLiteral("the card sale's cancellation"))
                      .Da(QStringLiteral("Cancelar venda em andamento"))](QWidget*) { PressionarTeclas(t); });
        caixa.SemVendaNovaEFechar();
        caixa.Executar();
    }
    EXPECT_EQ(p.Valor(QStringLiteral("select list(ESTADO, ' ') from (select ESTADO from TB_PDV_VENDA order by "
                                     "CRIADA_EM)")),
              QStringLiteral("CONCLUIDA CANCELADA"));
}
