/*
 * Drives the checkout window's actions against a real sale environment and checks what the
 * operator would see or what the sale keeps. The fixture replaces the register callbacks for
 * credentials, customer search and origin import, builds the window from them and attaches the
 * action handlers. Tests then fire an action through Disparar and compare the collected messages,
 * the window's flags or the sale read back from the service. Dialogs block inside the trigger, so
 * their answers have to be prepared before the action is fired.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include "checkout/acoes/tests/MensagensTeste.h"
#include "checkout/acoes/AcoesTelaPrincipal.h"
#include "checkout/origens/TelasBuscaOrigem.h"
#include "foundation/database/Transacao.h"
#include "foundation/messages/Control.h"
#include "sale/origens/OrigensComerciais.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/checkout/TelaPrincipalTeste.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro::PDV::Apresentacao;
using namespace Kestro::PDV::Apresentacao::Teste;
using Kestro::Mensagens::Teste::AoAbrir;

namespace {

// Closes every other modal window while alive, keeping its class and texts.
struct TFecharInesperadas {
    QStringList Textos;
    QTimer Timer;
    // The timer fires inside the nested event loop of a modal dialog, which is what lets a blocked
    // trigger return. The window passed in is spared, and so is any dialog named
    // FrmMensagemEntradaPDV, which stays open for its own answer. The lambda captures this, so the
    // object must stay where it was built.
    explicit TFecharInesperadas(QWidget* tela) {
        Timer.setInterval(20);
        QObject::connect(&Timer, &QTimer::timeout, [this, tela] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<QDialog*>(w);
                if (!d || d == tela || !d->isVisible() || d->objectName() == u"FrmMensagemEntradaPDV") continue;
                QString t = QString::fromLatin1(d->metaObject()->className()) + u'|';
                for (auto* l : d->findChildren<QLabel*>())
                    if (!l->text().isEmpty()) t += l->text() + u'|';
                // Recorded before reject, since closing the dialog may let its owner destroy it
                // together with its labels.
                Textos << t;
                d->reject();
            }
        });
        Timer.start();
    }
};

// Keeps the text of the entry field at each Enter (each reading of the item entry).
class TLeituras : public QObject {
public:
    QStringList Textos;
    // Returning false in every case leaves the key to the field, so counting does not alter the
    // entry. The filter casts its target without a check and must be installed on a QLineEdit
    // only.
    bool eventFilter(QObject* o, QEvent* e) override {
        // A filter runs before its target, so this is the text as it stood before the field
        // handled the key. Only Key_Return counts; the keypad sends Key_Enter.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return)
            Textos << static_cast<QLineEdit*>(o)->text();
        return false;
    }
};

class AcoesTela : public Kestro::Mensagens::Teste::TesteComJanelas {
protected:
    // AjustarRegistros is assigned before CriarTela so that the window is built with the replaced
    // callbacks. They capture the fixture and not values, so a test can change FAutorizar or
    // FUltimoItem between two triggers.
    void SetUp() override {
        TesteComJanelas::SetUp();
        FAmbiente = std::make_unique<TTelaPrincipalTeste>();
        FAmbiente->AjustarRegistros = [this](TRegistrosTelaPrincipal& r) {
            r.Caixa.ValidarOperador = [this] { return FAutorizar; };
            // The customer search dialog (the item entry's) answers MARIA.
            r.Catalogo.SelecionarCliente = [](QWidget*, Kestro::PDV::Vendas::TConsumidorVenda& c, QString& situacao) {
                c.IDCliente = 5;
                c.Nome = QStringLiteral("MARIA");
                c.Documento = QStringLiteral("529.982.247-25");
                situacao = QStringLiteral("L");
                return true;
            };
            r.Caixa.ValidarSupervisor = [this] { return FAutorizar; };
            // The document is read on the module's dataset connection, and the connection provider
            // returns that same one, so both parts of the reading see the same data.
            r.Edicao.LerDocumentoOrigem = [this](const QString& tipo, int id,
                                                 const Kestro::PDV::Vendas::TEnriquecerItemLoteOrigem& enriquecer) {
                auto& c = *FAmbiente->Modulo->ConexaoDatasets();
                return Kestro::PDV::Vendas::LerDocumentoOrigem(
                    c, [&c]() -> Kestro::BancoDados::TConexao& { return c; }, tipo, id, enriquecer);
            };
            // The original factory is copied before the field is overwritten; calling through the
            // field afterwards would make the replacement call itself.
            const auto importar = r.Edicao.ImportarOrigem;
            r.Edicao.ImportarOrigem = [this, importar]() -> Kestro::PDV::Vendas::TImportarOrigemCheckout {
                const auto real = importar();
                return [this, real](const QString& v, const QString& k, int32_t rev,
                                    const Kestro::PDV::Vendas::TVinculosVenda& vi,
                                    const Kestro::PDV::Vendas::TConsumidorVenda& c,
                                    const QList<Kestro::PDV::Vendas::TItemVenda>& i) {
                    // The key is kept before the import runs, so failed attempts are listed too.
                    FChaves << k;
                    const auto d = real(v, k, rev, vi, c, i);
                    // The failure comes after the real import has finished: the work is done, but
                    // the caller sees an error, as when a reply is lost. With the counter at 1 the
                    // first call throws and the second returns; at 0 or below none throws.
                    if (FFalharImportacao-- > 0) throw Kestro::Exception("Conexao perdida");
                    return d;
                };
            };
        };
        FTela = FAmbiente->CriarTela();
        FTela->resize(1008, 690);
        FTela->show();
        QApplication::processEvents();
        FAcoes = new TAcoesTelaPrincipal(*FTela, {[this] { return FUltimoItem; }, nullptr, {}, {}});
        FAcoes->Configurar();
    }
    // The window goes before the environment whose registers and services it uses.
    void TearDown() override {
        FTela.reset();
        FAmbiente.reset();
        TesteComJanelas::TearDown();
    }
    // The handler behind the enabling table of the window.
    void Disparar(const char* acao) {
        // The assertion leaves only this helper, so an unknown action is reported as a failure and
        // the calling test goes on.
        QAction* a = FTela->Acao(QString::fromLatin1(acao));
        ASSERT_NE(a, nullptr) << acao;
        // Triggering a disabled action does nothing in Qt, so it is enabled first and the
        // handler's own refusal can be observed.
        a->setEnabled(true);
        a->trigger();
        QApplication::processEvents();
    }

    std::unique_ptr<TTelaPrincipalTeste> FAmbiente;
    std::unique_ptr<TFrmKestroVevUVU> FTela;
    TAcoesTelaPrincipal* FAcoes = nullptr;
    bool FAutorizar = true;
    QString FUltimoItem;
    // Number of coming imports that shall report a failure; each import lowers it by one, even
    // below zero.
    int FFalharImportacao = 0;
    QStringList FChaves;
};

} // namespace

// The rows share one window and one database, so their order matters. The first three need the
// sale with its item still open and the window unlocked; from the first use of livre on, the sale
// is cancelled for good, while the lock is set again by each row that needs it.
TEST_F(AcoesTela, TabelaDeAtalhosPrecondicoesEMensagens) {
    const QString venda = FAmbiente->AbrirVenda();
    FAmbiente->AdicionarItem(venda, 10, "1", "10");
    FTela->AtualizarTela();
    struct Caso {
        const char* acao;
        const char* atalho;
        std::function<void()> preparar;
        const char* mensagem;  // nullptr: none
    };
    const auto bloquear = [this] { FTela->SetBloqueado(true); };
    // Leaves no obstacle from an earlier row: unlocked, nothing selected, and no sale or coupon
    // open in the database. What remains is the action's own message.
    const auto livre = [this] {
        FTela->SetBloqueado(false);
        FAmbiente->Selecao.Limpar();
        FAmbiente->Sql("update TB_PDV_VENDA set ESTADO = 'CANCELADA'");
        FAmbiente->Sql("update TB_CUPOM set SITUACAO = 'C'");
    };
    const Caso casos[] = {
        {"actBloquearPdv", "Ctrl+B", [] {}, "Cupom fiscal aberto, feche ou cancele o cupom fiscal atual antes de continuar."},
        {"actCaixaSangria", "", [] {}, "Conclua ou cancele a venda antes da operacao de caixa"},
        {"actOperadorEntrarSair", "", [] {}, "Conclua ou cancele a venda antes da saida do operador"},
        {"actCaixaSuprimento", "", bloquear, "PDV bloqueado"},
        {"actAbrirDia", "", bloquear, "PDV bloqueado"},
        {"actConsultarProdutoTela", "Ctrl+C", bloquear, "PDV bloqueado, não é possível continuar"},
        {"actRegistrarDAV", "F10", bloquear, "PDV bloqueado, não é possível continuar"},
        {"actRegistrarPreVenda", "F11", bloquear, "PDV bloqueado, não é possível continuar"},
        {"actTEFAdministracao", "Ctrl+T", bloquear, "PDV bloqueado, não é possível continuar"},
        {"actCancelarCupom", "Ctrl+X", bloquear, "PDV bloqueado, não é possível continuar"},
        {"actFecharDia", "", livre, "Fechamento do dia indisponivel nesta versao"},
        {"actFecharTurno", "", livre, "Fechamento do Turno indisponivel nesta versao"},
        {"actMenuFiscal", "F2", livre, "Menu fiscal indisponivel nesta versao"},
        {"actContaReceberCliente", "F6", livre, "Contas a Receber de Cliente indisponivel nesta versao"},
        {"actProcurarProduto", "F3", bloquear, "PDV bloqueado, não é possível continuar"},
        {"actProcurarCliente", "F4", bloquear, "PDV bloqueado, não é possível continuar"},
        {"actDescontoItemVendido", "Ctrl+D", livre, "Cupom fiscal não possui itens registrados, não é possível continuar."},
        {"actCancelarItem", "Ctrl+R", livre, "Selecione uma venda persistida para cancelar itens"},
        {"actCancelarCupom", "Ctrl+X", livre, "Cancelamento de documentos anteriores indisponivel nesta versao"},
        {"actRepetirUltimoItem", "Ctrl+Shift+D", livre, nullptr},  // no last item: nothing
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.acao);
        // An empty text gives an empty key sequence, so these rows assert that the action has no
        // shortcut.
        EXPECT_EQ(FTela->Acao(QString::fromLatin1(c.acao))->shortcut(), QKeySequence(QString::fromLatin1(c.atalho)));
        c.preparar();
        // A new collector for each row, so the count of one below covers this row alone.
        TMensagens m;
        if (c.mensagem) m.Esperar();
        Disparar(c.acao);
        if (c.mensagem) {
            ASSERT_EQ(m.Textos.size(), 1);
            EXPECT_TRUE(m.Textos[0].contains(QString::fromUtf8(c.mensagem))) << m.Textos[0].toStdString();
        }
        // Hooks left over from this row would otherwise answer a window of the next one.
        Kestro::Mensagens::Teste::TesteComJanelas::LimparGanchos();
    }
}

TEST_F(AcoesTela, F4IdentificaOConsumidorDaVendaSelecionada) {
    const QString venda = FAmbiente->AbrirVenda();
    // The customer goes to the selected sale, so the selection comes before the action.
    FAmbiente->Selecao.Selecionar(venda);
    FTela->AtualizarTela();
    TMensagens m;
    m.Esperar();  // "Deseja utilizar o cliente ..." answered Yes
    Disparar("actProcurarCliente");
    ASSERT_EQ(m.Textos.size(), 1);
    EXPECT_TRUE(m.Contem(QStringLiteral("Deseja utilizar o cliente \"MARIA\" nesta venda?"))) << m.Textos[0].toStdString();
    const auto dados = FAmbiente->Servico->Recuperar(venda);
    EXPECT_EQ(dados.Consumidor.IDCliente, 5);
    // The search answered 529.982.247-25; the sale keeps the digits only.
    EXPECT_EQ(dados.Consumidor.Documento, QStringLiteral("52998224725"));
}

TEST_F(AcoesTela, FlashDoMovimentoGravadoEmArquivo) {
    TMensagens m;
    m.Esperar();
    Disparar("actFlashMovimentoArquivo");
    ASSERT_EQ(m.Textos.size(), 1);
    const QString texto = m.Textos[0];
    // The path stands between the opening tag with its quote and the closing quote with its tag.
    // The opening mark has 4 characters: with a = 10 and b = 50 the path starts at 14 and is 36
    // long.
    const qsizetype a = texto.indexOf(QStringLiteral("<b>\"")), b = texto.indexOf(QStringLiteral("\"</b>"));
    ASSERT_TRUE(a >= 0 && b > a) << texto.toStdString();
    const QString caminho = texto.mid(a + 4, b - a - 4);
    // Named after the window's clock.
    EXPECT_TRUE(caminho.endsWith(QStringLiteral("ResumoMovimento_20260320_101530.TXT"))) << caminho.toStdString();
    QFile arquivo(caminho);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_FALSE(arquivo.readAll().trimmed().isEmpty());
    arquivo.remove();
}

TEST_F(AcoesTela, CtrlBBloqueiaEDesbloqueiaComCredenciais) {
    // No sale is open here, so the credentials alone decide. Refused ones leave the window
    // unlocked.
    FAutorizar = false;
    Disparar("actBloquearPdv");
    EXPECT_FALSE(FTela->Bloqueado());
    FAutorizar = true;
    // Switched on first to show that locking also ends the product query mode.
    FTela->SetConsultarProduto(true);
    Disparar("actBloquearPdv");
    EXPECT_TRUE(FTela->Bloqueado());
    EXPECT_FALSE(FTela->ConsultarProduto());
    // The same action unlocks a locked window, with the credentials still accepted.
    Disparar("actBloquearPdv");
    EXPECT_FALSE(FTela->Bloqueado());
}

TEST_F(AcoesTela, RepetirUltimoItemTresVezesVendeTresVezes) {
    FAmbiente->Sql("update TB_PRODUTO set TIPO_PRODUCAO = 'P', ALIQUOTA_TIPO = 'T', ALIQUOTA_VALOR = 17");
    const QString venda = FAmbiente->AbrirVenda();
    FAmbiente->Selecao.Selecionar(venda);
    FTela->AtualizarTela();
    FUltimoItem = QStringLiteral("10");
    TLeituras leituras;
    FTela->Digitacao()->installEventFilter(&leituras);
    TFecharInesperadas inesperadas(FTela.get());
    TMensagens m;
    // The answer is the number of repetitions: 0 must not produce a single reading, 3 must produce
    // three.
    m.Esperar("0");
    Disparar("actRepetirUltimoItem");
    EXPECT_TRUE(leituras.Textos.isEmpty());
    m.Esperar("3");
    Disparar("actRepetirUltimoItem");
    FTela->Digitacao()->removeEventFilter(&leituras);
    // Each repetition is an ordinary reading of the entry field, quantity 1.
    EXPECT_EQ(leituras.Textos, QStringList(3, FUltimoItem));
    const auto dados = FAmbiente->Servico->Recuperar(venda);
    // Checked ahead of the item count, so a dialog that got in the way is named before the test
    // stops on a wrong count.
    EXPECT_TRUE(inesperadas.Textos.isEmpty()) << inesperadas.Textos.join(u'\n').toStdString();
    ASSERT_EQ(dados.Itens.size(), 3) << m.Textos.join(u'\n').toStdString();
    for (const auto& i : dados.Itens) {
        EXPECT_EQ(i.IDProduto, 10);
        EXPECT_EQ(i.Quantidade, Kestro::Currency::FromInt(1));
    }
}

TEST_F(AcoesTela, F10ComImportacaoPendenteSoConfirmaEla) {
    FAmbiente->Sql("insert into TB_DAV (ID_DAV, SITUACAO, DT_CADASTRO) values (41, 'L', current_timestamp)");
    FAmbiente->Sql("insert into TB_DAV_ITEM (ID_DAV, ID_ITEM, ID_PRODUTO, QUANTIDADE, VL_UNITARIO) values (41, 1, 10, 2, 10)");
    // The first import is carried out and then reported as failed, which leaves it pending with
    // its key.
    FFalharImportacao = 1;
    TMensagens m;
    EXPECT_THROW(FAcoes->ImportarOrigensComerciais(QStringLiteral("DAV"), {41}), Kestro::Exception);
    ASSERT_TRUE(FAcoes->ImportacaoOrigem()->Pendente());
    // No DAV search may open: the pending import is only confirmed.
    bool abriuBusca = false;
    AoAbrir<TFrmDAVBusca>([&](TFrmDAVBusca* b) {
        abriuBusca = true;
        b->reject();
    });
    Disparar("actRegistrarDAV");
    EXPECT_FALSE(abriuBusca);
    Kestro::Mensagens::Teste::TesteComJanelas::LimparGanchos();
    EXPECT_FALSE(FAcoes->ImportacaoOrigem()->Pendente());
    // Both attempts carried the same key, the failed one and its confirmation. The real import ran
    // twice, yet the sale below holds one item and not two.
    ASSERT_EQ(FChaves.size(), 2);
    EXPECT_EQ(FChaves[0], FChaves[1]);
    const QString venda = FAmbiente->Selecao.ID();
    ASSERT_FALSE(venda.isEmpty());
    const auto dados = FAmbiente->Servico->Recuperar(venda);
    ASSERT_EQ(dados.Itens.size(), 1);
    EXPECT_EQ(dados.Vinculos.DAV, 41);
}
