// A shutdown request of the system (SIGTERM, as at a power-off) at the real
// program over the demonstration shop, with each kind of window open by
// keys: a form dialog ("Abertura do caixa", "Sangria de caixa", "Abrir
// cupom"), a question, the payment screen, and the card dialogue over it.
// The signal reaches the program through its own handler, as in its main.
// Each window takes its cancel road, the program ends by itself, and only
// what was complete is kept: no day opened, no withdrawal, no sale, the sale
// with its items, no charge at the acquirer; a card window that cannot close
// yet is waited for, and the log says so.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <csignal>
#include <functional>
#include <unistd.h>

#include "checkout/TelaFechamentoVenda.h"
#include "checkout/TelaPrincipal.h"
#include "composition/PedidoEncerramento.h"
#include "composition/ProgramaPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/tests/AberturaDiaTeclado.h"
#include "composition/tests/ProgramaCartaoTeste.h"
#include "composition/tests/ProgramaTeste.h"
#include "composition/tests/TecladoPDV.h"
#include "foundation/database/Transacao.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "payments/telas/TelasSiTef.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "testsupport/janelas/RoteiroTeclado.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::PDV::Composicao::Teste;
using namespace Kestro::Teste;
using namespace Kestro::Mensagens::Teste;

namespace {

const QString Pedido = QStringLiteral("Encerramento pedido pelo sistema: fechando as janelas do PDV");

// The log the program writes while the test runs, in a folder of its own.
struct TLogDoTeste {
    QString Pasta = NovaPastaTemporaria(QStringLiteral("log-encerramento"));
    TLogDoTeste() { Infraestrutura::IniciarLoggerPDV({Pasta, QStringLiteral("Kestro_VevUvu")}); }
    ~TLogDoTeste() { Infraestrutura::EncerrarLogPDV(); }
    QString Texto() const {
        QString texto;
        for (const QString& nome : QDir(Pasta).entryList(QDir::Files, QDir::Name)) {
            QFile f(QDir(Pasta).filePath(nome));
            if (f.open(QIODevice::ReadOnly)) texto += QString::fromUtf8(f.readAll());
        }
        return texto;
    }
};

// How a case reaches its window: the steps by keys, the last one sending the signal.
using TCaminho = std::function<void(TRoteiroTeclado& r, const std::function<bool()>& principal)>;

// SIGTERM to this process, as the system sends it to the program.
void PedirEncerramento(QWidget*) { ::kill(::getpid(), SIGTERM); }

// The program over `t`, started, walked to its window by `caminho`; true when
// its loop ended by itself (0) after the request, within the test's time.
bool EncerrarNaJanela(TProgramaTeste& t, TOpcoesProgramaPDV opcoes, const QString& nome, const TCaminho& caminho) {
    // Each run starts as a new process would: an earlier loop's end silenced the dialogs.
    Mensagens::TMensagemControl::DefinirTerminando(false);
    TProgramaPDV programa(std::move(opcoes));
    TPedidoEncerramentoSistema pedido([&programa] { programa.EncerrarAPedidoDoSistema(); });
    EXPECT_TRUE(programa.Iniciar()) << t.Erros.join(u'\n').toStdString();
    Apresentacao::TFrmKestroVevUVU* tela = programa.Modulos().Tela;
    EXPECT_NE(tela, nullptr);
    if (!tela) return false;
    bool iniciada = false;
    QObject::connect(tela, &Apresentacao::TFrmKestroVevUVU::Iniciada, [&iniciada] { iniciada = true; });
    TRoteiroTeclado r(nome);
    caminho(r, [tela, &iniciada] { return ProntaParaTecla(*tela, iniciada); });
    // A program that does not end is named, its windows hidden, its loop left.
    bool esgotado = false;
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, [&esgotado] {
        esgotado = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isModal()) {
                ADD_FAILURE() << "janela aberta apos o pedido: " << w->metaObject()->className() << " "
                              << w->windowTitle().toStdString();
                w->hide();
            }
        QCoreApplication::exit(2);
    });
    limite.start(60000);
    r.Iniciar();
    const int codigo = programa.ExecutarLaco();
    EXPECT_TRUE(r.Concluido()) << r.Executados().join(u'\n').toStdString();
    return !esgotado && codigo == 0;
}

void AbrirDia(TRoteiroTeclado& r, const std::function<bool()>& principal) { AbrirDiaComFundoPorTeclado(r, principal); }

} // namespace

// A form dialog, a question and the payment screen: each closes by its cancel
// road and the program ends; what the window had not confirmed is not written.
TEST(EncerramentoSistema, CadaJanelaTomaSeuCaminhoDeCancelamentoEOProgramaTermina) {
    const struct {
        const char* Caso;
        TCaminho Caminho;
        const char* Consulta; // what the database keeps afterwards
        const char* Esperado;
    } casos[] = {
        {"abertura do caixa",
         [](TRoteiroTeclado& r, const std::function<bool()>& principal) {
             r.Quando(QStringLiteral("menu"), principal, [](QWidget*) { Pressionar(Qt::Key_F1); });
             r.Em(QStringLiteral("Caixa"), [](QWidget*) { Pressionar(Qt::Key_F7, Qt::AltModifier); });
             r.Em(QStringLiteral("Abertura do dia"), [](QWidget*) { Pressionar(Qt::Key_F2); });
             r.Em(QStringLiteral("Abertura do caixa"), [](QWidget* janela) {
                 Pressionar(Qt::Key_A, Qt::ControlModifier);
                 Digitar(QStringLiteral("50,00"));
                 PedirEncerramento(janela);
             });
         },
         "select (select count(*) from TB_PDV_CAIXA) || '/' || coalesce((select DIA_ABERTO from TB_ECF_MOVIMENTO "
         "where ID_MOVIMENTO = 1), 'N') from RDB$DATABASE",
         "0/N"},
        {"sangria",
         [](TRoteiroTeclado& r, const std::function<bool()>& principal) {
             AbrirDia(r, principal);
             r.Quando(QStringLiteral("menu da sangria"), principal, [](QWidget*) { Pressionar(Qt::Key_F1); });
             r.Em(QStringLiteral("Caixa"), [](QWidget*) { Pressionar(Qt::Key_F7, Qt::AltModifier); });
             r.Em(QStringLiteral("Sangria de caixa"), [](QWidget*) { Pressionar(Qt::Key_F5); });
             r.EmTitulo(QStringLiteral("Sangria de caixa"), [](QWidget* janela) {
                 Digitar(QStringLiteral("30,00"));
                 PedirEncerramento(janela);
             });
         },
         "select list(TIPO, ' ') from TB_PDV_CAIXA", "SP"},
        {"abrir cupom",
         [](TRoteiroTeclado& r, const std::function<bool()>& principal) {
             AbrirDia(r, principal);
             r.Quando(QStringLiteral("abrir venda"), principal, [](QWidget*) { Pressionar(Qt::Key_F12); });
             r.EmTitulo(QStringLiteral("Abrir cupom"), PedirEncerramento);
         },
         "select count(*) from TB_PDV_VENDA", "0"},
        {"pergunta",
         [](TRoteiroTeclado& r, const std::function<bool()>& principal) {
             AbrirDia(r, principal);
             r.Quando(QStringLiteral("fechar"), principal, [](QWidget*) { Pressionar(Qt::Key_F4, Qt::AltModifier); });
             r.Em(QStringLiteral("Deseja realmente fechar o aplicativo?"), PedirEncerramento);
         },
         "select DIA_ABERTO from TB_ECF_MOVIMENTO where ID_MOVIMENTO = 1", "S"},
        {"tela de pagamento",
         [](TRoteiroTeclado& r, const std::function<bool()>& principal) {
             AbrirDia(r, principal);
             VenderAtePagamentoPorTeclado(r, principal);
             r.Quando(QStringLiteral("pagina de pagamento"), NaPaginaDePagamento, [](QWidget* janela) {
                 Digitar(QStringLiteral("10,00"));
                 PedirEncerramento(janela);
             });
         },
         // Esc's road: back to the items, the sale kept with them and no payment.
         "select list(V.ESTADO || '/' || V.TOTAL || '/' || (select count(*) from TB_PDV_PAGAMENTO P where "
         "P.ID_VENDA = V.ID), ' ') from TB_PDV_VENDA V",
         "EDICAO/55.80/0"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Caso);
        TLogDoTeste log;
        TProgramaTeste t;
        TOpcoesProgramaPDV opcoes = t.Opcoes();
        opcoes.ServicosPDV = ServicosExternosNFCe(t.Config.Config.get());
        EXPECT_TRUE(EncerrarNaJanela(t, std::move(opcoes), QStringLiteral("encerramento"), caso.Caminho));
        EXPECT_EQ(Valor(t, QString::fromLatin1(caso.Consulta)), QString::fromLatin1(caso.Esperado));
        EXPECT_EQ(log.Texto().count(Pedido), 1);
    }
}

// The card dialogue over the payment screen: a message of the library that
// may not close for five seconds is waited for (the log says so), then its
// menu takes its cancel road; the library charged nothing and the sale stays.
TEST(EncerramentoSistema, DialogoDoCartaoEsperadoECanceladoSemCobranca) {
    TLogDoTeste log;
    TVendaCartao v;
    // The day's fund receipt is proven by the printer's status.
    Impressao::Teste::ResponderEpsonPronta(v.Impressora);
    v.CliSiTef.Cenario(QJsonObject{
        {"funcoes",
         QJsonArray{QJsonObject{
             {"funcao", 2},
             {"trocas", QJsonArray{QJsonObject{{"comando", 3}, {"campo", 5005}, {"texto", "AGUARDE A CONSULTA"}},
                                   QJsonObject{{"comando", 21}, {"texto", "1:A vista;2:Pre-datado"}},
                                   CampoCliSiTef(134, QStringLiteral("000777")),
                                   CampoCliSiTef(133, QStringLiteral("SITEF000777"))}}}}}});
    const bool terminou = EncerrarNaJanela(
        v.T, TProgramaComCartao::Opcoes(v, false), QStringLiteral("encerramento-cartao"),
        [](TRoteiroTeclado& r, const std::function<bool()>& principal) {
            AbrirDia(r, principal);
            VenderAtePagamentoPorTeclado(r, principal);
            r.Quando(QStringLiteral("cartao de debito"), NaPaginaDePagamento, [](QWidget* janela) {
                auto* f = static_cast<Apresentacao::TFrmCupomFechamento*>(janela);
                Pressionar(static_cast<Qt::Key>(Qt::Key_F1 + IndiceForma(f, QStringLiteral("DÉBITO"))));
            });
            r.Quando(
                QStringLiteral("mensagem do cartao"),
                [] { return qobject_cast<Pagamentos::TFrmSitefMensagem*>(QApplication::activeModalWidget()); },
                PedirEncerramento);
        });
    EXPECT_TRUE(terminou);
    EXPECT_TRUE(v.CliSiTef.Transacoes().isEmpty());
    EXPECT_TRUE(v.Confirmacoes().isEmpty());
    EXPECT_EQ(v.Valor(QStringLiteral("select list(ESTADO || '/' || TOTAL, ' ') from TB_PDV_VENDA")),
              QStringLiteral("EDICAO/55.80"));
    EXPECT_EQ(v.Valor(QStringLiteral("select count(*) from TB_PDV_PAGAMENTO where ESTADO = 'APROVADO'")),
              QStringLiteral("0"));
    const QString texto = log.Texto();
    EXPECT_TRUE(texto.contains(QStringLiteral("Encerramento pedido pelo sistema: aguardando ")) &&
                texto.contains(QStringLiteral("TFrmSitefMensagem")))
        << texto.toStdString();
}
