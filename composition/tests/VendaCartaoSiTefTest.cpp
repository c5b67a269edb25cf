// A card sale through the real program over the demonstration shop, with
// SiTef pointed at the CliSiTef simulator's folder and its demonstration
// scenario (a menu, a typed field, the pin-pad wait): F12, items, the debit
// card on the payment screen, both receipt copies printed before the one
// confirmation, "Venda concluída"; a copy of a card payment reprinted from
// the payment screen with its refusals; and the program killed inside a card
// payment or a card reversal, then started again over what it left.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <QUuid>
#include <csignal>
#include <thread>

#include "cancellation/screens/TelaCancelamentoEdicao.h"
#include "cancellation/screens/TelaHistoricoCancelamentoVenda.h"
#include "cash/telas/TelaValidarUsuario.h"
#include "checkout/TelaEstornoSiTef.h"
#include "checkout/TelaFechamentoVenda.h"
#include "checkout/TelaPrincipal.h"
#include "composition/ModuloPDV.h"
#include "composition/tests/CaixaProgramaTeste.h"
#include "composition/tests/ProgramaCartaoTeste.h"
#include "composition/tests/ProgramaTeste.h"
#include "foundation/core/Identificador.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/database/Transacao.h"
#include "foundation/messages/Dialogo.h"
#include "foundation/messages/EntradaDialogo.h"
#include "payments/tef/AutorizacaoSiTef.h"
#include "payments/tef/EstornoSiTef.h"
#include "payments/tef/ImpressaoAdministrativaSiTef.h"
#include "payments/tef/RecuperacaoSiTef.h"
#include "payments/tef/RegularizacaoEstornoSiTef.h"
#include "payments/tef/RespostaSiTef.h"
#include "payments/telas/TelaAdministracaoSiTef.h"
#include "payments/telas/TelasSiTef.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/clisitef_simulator/AmbienteCliSiTef.h"
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "testsupport/printing/PerifericoTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::PDV::Composicao::Teste;
using namespace Kestro::Teste;
using Apresentacao::TFrmCupomFechamento;
using Kestro::Mensagens::Teste::AoAbrir;
using Kestro::Mensagens::Teste::ResponderMensagem;
using Kestro::Mensagens::Teste::Tecla;

namespace {

using Mensagens::Teste::Quando;

// The SiTef dialogue of the demonstration scenario answered on the module's
// screens: the debit menu, the typed field (drawn over the payment screen
// into `captura` when named), the pin-pad wait passing by itself.
void ResponderDialogoDemonstracao(TFrmCupomFechamento* f, QStringList& vistos, const QString& captura = {},
                                  QWidget* janela = nullptr, std::function<void()> aoConfirmarCampo = {}) {
    AoAbrir<Pagamentos::TFrmSitefMenu>([f, &vistos, captura, janela, aoConfirmarCampo](Pagamentos::TFrmSitefMenu* m) {
        vistos << m->lblMensagem->text();
        AoAbrir<Pagamentos::TFrmSitefObtemCampo>(
            [f, &vistos, captura, janela, aoConfirmarCampo](Pagamentos::TFrmSitefObtemCampo* c) {
                vistos << c->lblMensagem->text();
                c->edtValorTexto->setText(QStringLiteral("4321"));
                if (!captura.isEmpty()) {
                    // The main window, the payment screen over its item area, the field screen over both.
                    QWidget* fundo = janela ? janela : f;
                    // Every window grabbed before any painting starts; of the field screen its card.
                    QPixmap tela = fundo->grab();
                    const QPixmap pagamento = f->grab(), campo = c->pnlCartao->grab();
                    const QPoint origem = fundo->mapToGlobal(QPoint(0, 0));
                    QPainter p(&tela);
                    if (fundo != f) p.drawPixmap(f->mapToGlobal(QPoint(0, 0)) - origem, pagamento);
                    p.drawPixmap(c->pnlCartao->mapToGlobal(QPoint(0, 0)) - origem, campo);
                    p.end();
                    const QString arquivo = Mensagens::Teste::PastaCapturas() + u'/' + captura;
                    EXPECT_TRUE(tela.save(arquivo));
                    if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") == 1) {
                        const QString docs = PastaFontes() + QStringLiteral("/docs/") + captura;
                        QFile::remove(docs);
                        EXPECT_TRUE(QFile::copy(arquivo, docs));
                    }
                }
                if (aoConfirmarCampo) aoConfirmarCampo();
                c->btnConfirmar->click();
            });
        m->Menu->setCurrentRow(0);
        m->btnConfirmar->click();
    });
}

// Both copies on this test's printer once each, the customer's first.
void ViasUmaVezEmOrdem(TVendaCartao& v, const char* cliente, const char* loja) {
    ASSERT_TRUE(v.Impressora.AguardarSilencio());
    const QByteArray papel = v.Impressora.Recebido();
    EXPECT_EQ(papel.count(cliente), 1);
    EXPECT_EQ(papel.count(loja), 1);
    EXPECT_GT(papel.indexOf(loja), papel.indexOf(cliente));
}

bool MenuPagamentos(Pagamentos::TFrmSitefMenu* menu) {
    return menu->lblMensagem->text() == QStringLiteral("Selecione o pagamento para reimprimir");
}
bool MenuVias(Pagamentos::TFrmSitefMenu* menu) {
    return menu->lblMensagem->text() == QStringLiteral("Selecione a via para reimprimir");
}

class VendaCartaoSiTef : public Mensagens::Teste::TesteComJanelas {};

} // namespace

TEST_F(VendaCartaoSiTef, DebitoDoF12AVendaConcluidaComAsViasAntesDaConfirmacao) {
    TVendaCartao v;
    TProgramaComCartao p(v);
    TModulosPDV& m = p.Iniciar();
    const QString venda = p.AbrirVenda(m);
    ASSERT_FALSE(venda.isEmpty());

    QString semTroco, estadoFinal, avanco;
    QStringList vistos, formas;
    bool emAndamento = false;
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        Tecla(f, Qt::Key_F12);
        ASSERT_EQ(f->Pagina(), Vendas::TPaginaFechamento::pfPagamento);
        avanco = f->btnAvancar->text();
        for (QPushButton* b : f->BotoesFormas)
            if (b->isEnabled()) formas << b->text();
        // A card gives no change, even on a form that allows it.
        ResponderMensagem(QStringLiteral("SiTef"), &semTroco);
        f->edtValorFormaPagamento->setText(QStringLiteral("55,81"));
        Tecla(f, Qt::Key_F1 + IndiceForma(f, QStringLiteral("CRÉDITO")));
        // The debit card: the dialogue of the demonstration scenario.
        ResponderDialogoDemonstracao(f, vistos, QStringLiteral("sitef-campo-pagamento.png"), m.Tela);
        AoAbrir<Pagamentos::TFrmSitefObtemCampo>([&, f](Pagamentos::TFrmSitefObtemCampo*) {
            emAndamento = m.PDV->SiTefComercialEmAndamento();
            // Nothing is reprinted while the card's dialogue runs.
            EXPECT_RECUSA(f->ReimprimirSiTefClick(), Vendas::EVenda, "Operacao SiTef em andamento");
            EXPECT_RECUSA((void)m.PDV->ReimprimirSiTefComercial(venda, QStringLiteral("X"), 1, false),
                          EConciliacaoSiTef, "Pagamento SiTef em andamento");
        });
        f->edtValorFormaPagamento->setText(QStringLiteral("55,80"));
        Tecla(f, Qt::Key_F1 + IndiceForma(f, QStringLiteral("DÉBITO")));
        FecharQuandoConcluida(f, &estadoFinal);
    });
    m.Tela->Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();

    EXPECT_EQ(avanco, QStringLiteral("Próximo"));
    EXPECT_TRUE(formas.contains(QStringLiteral("F3 - CARTÃO DÉBITO"))) << formas.join(u',').toStdString();
    EXPECT_TRUE(semTroco.contains(QStringLiteral("Pagamento SiTef nao permite troco"))) << semTroco.toStdString();
    EXPECT_EQ(vistos, (QStringList{QStringLiteral("TIPO DE DEBITO"), QStringLiteral("ULTIMOS 4 DIGITOS DO CARTAO")}));
    EXPECT_TRUE(emAndamento);
    EXPECT_EQ(estadoFinal, QStringLiteral("Venda concluída"));
    // "DÉBITO" starts the debit function once; the library confirmed once.
    EXPECT_EQ(v.Funcoes(), QList<int>{2});
    EXPECT_EQ(v.Confirmacoes(), QStringList{QStringLiteral("1")});
    const Vendas::TDadosVenda dados = m.PDV->VendasComerciais().Recuperar(venda);
    EXPECT_EQ(dados.Estado, Vendas::TEstadoVenda::evConcluida);
    ASSERT_EQ(dados.Pagamentos.size(), 1);
    const Vendas::TPagamentoVenda& cartao = dados.Pagamentos[0];
    EXPECT_EQ(cartao.Meio, Vendas::TMeioPagamentoVenda::mpSiTef);
    ASSERT_EQ(cartao.Estado, Vendas::TEstadoPagamento::epAprovado) << cartao.DadosRecuperacao.toStdString() << [&] {
        std::string r;
        for (const QJsonObject& l : v.CliSiTef.Registro()) r += QJsonDocument(l).toJson(QJsonDocument::Compact).toStdString() + "\n";
        return r;
    }();
    const TEF::TDadosAutorizacaoSiTef autorizacao = TEF::TDadosAutorizacaoSiTef::DeJSON(cartao.DadosRecuperacao);
    EXPECT_EQ(autorizacao.Tipo, QStringLiteral("D"));
    EXPECT_EQ(autorizacao.Pedido.Operacao, TEF::OperacaoSiTefDebito);
    // Both copies on paper, confirmed as printed before the library's confirmation.
    ASSERT_TRUE(v.Impressora.AguardarSilencio());
    const QByteArray papel = v.Impressora.Recebido();
    EXPECT_GE(papel.indexOf("VIA CLIENTE"), 0);
    EXPECT_GT(papel.indexOf("VIA LOJA"), papel.indexOf("VIA CLIENTE"));
    EXPECT_EQ(v.Valor(QStringLiteral("select count(*) from TB_PDV_TEF_IMPRESSAO where ID_PAGAMENTO = :P and ESTADO = "
                                     "'CONFIRMADA' and PRIMEIRA_CONFIRMACAO_EM <= :C"),
                      {{"P", cartao.ID}, {"C", autorizacao.ConfirmadaEm}}),
              QStringLiteral("2"));
    EXPECT_TRUE(m.Selecao.ID().isEmpty());
    m.Tela->hide();
}

TEST_F(VendaCartaoSiTef, ReimpressaoDeUmaViaNaTelaDePagamento) {
    TVendaCartao v;
    TProgramaComCartao p(v);
    TModulosPDV& m = p.Iniciar();
    const QString venda = p.AbrirVenda(m);
    ASSERT_FALSE(venda.isEmpty());

    QString semComprovantes, nenhumaVia, pergunta, outroPendente, incerta, estornoNaReimpressao;
    QStringList vistos, pagamentos, vias;
    QByteArray antes;
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
      try {
        Tecla(f, Qt::Key_F12);
        // Nothing charged by card yet.
        ResponderMensagem(QStringLiteral("comprovantes SiTef"), &semComprovantes);
        f->AcaoReimprimirSiTef()->trigger();

        // 10.00 of the 55.80 by debit card.
        ResponderDialogoDemonstracao(f, vistos);
        f->edtValorFormaPagamento->setText(QStringLiteral("10,00"));
        Tecla(f, Qt::Key_F1 + IndiceForma(f, QStringLiteral("DÉBITO")));
        ASSERT_EQ(v.Confirmacoes(), QStringList{QStringLiteral("1")});
        const Vendas::TDadosVenda dados = m.PDV->VendasComerciais().Recuperar(venda);
        ASSERT_EQ(dados.Pagamentos.size(), 1);
        const QString cartao = dados.Pagamentos[0].ID;
        ASSERT_TRUE(v.Impressora.AguardarSilencio());
        antes = v.Impressora.Recebido();

        // The store copy again: payment, copy, confirmation; no reversal meanwhile.
        AoAbrir<Pagamentos::TFrmSitefMenu>([&](Pagamentos::TFrmSitefMenu* menu) {
            pagamentos << menu->lblMensagem->text();
            for (int i = 0; i < menu->Menu->count(); ++i)
                pagamentos << menu->Menu->item(i)->text();
            ResponderMensagem(QStringLiteral("Operacao SiTef em andamento"), &estornoNaReimpressao);
            f->AcaoEstornarSiTef()->trigger();
            AoAbrir<Pagamentos::TFrmSitefMenu>(
                [&](Pagamentos::TFrmSitefMenu* viaMenu) {
                    vias << viaMenu->lblMensagem->text();
                    for (int i = 0; i < viaMenu->Menu->count(); ++i)
                        vias << viaMenu->Menu->item(i)->text();
                    ResponderMensagem(QStringLiteral("Deseja emitir outra copia?"), &pergunta);
                    viaMenu->Menu->setCurrentRow(1);
                    viaMenu->btnConfirmar->click();
                },
                MenuVias);
            menu->Menu->setCurrentRow(0);
            menu->btnConfirmar->click();
        }, MenuPagamentos);
        f->AcaoReimprimirSiTef()->trigger();
        EXPECT_EQ(v.Valor(QStringLiteral("select count(*) || '|' || sum(REIMPRESSAO) from TB_PDV_TEF_IMP_TENTATIVA "
                                         "where ID_PAGAMENTO = :P"),
                          {{"P", cartao}}),
                  QStringLiteral("3|1"));

        // A copy whose last print is in doubt: printed once more under a new
        // version, its earlier attempt kept; the answer asks for the paper.
        v.Sql(QStringLiteral("update TB_PDV_TEF_IMPRESSAO set ESTADO = 'INCERTA' where ID_PAGAMENTO = :P and VIA = 1"),
              {{"P", cartao}});
        const QString versao = v.Valor(
            QStringLiteral("select VERSAO from TB_PDV_TEF_IMPRESSAO where ID_PAGAMENTO = :P and VIA = 1"),
            {{"P", cartao}});
        incerta = QStringLiteral("?");
        const TEF::TSituacaoViaSiTef situacao = m.PDV->ReimprimirSiTefComercial(venda, cartao, 1, false);
        incerta = QString::number(static_cast<int>(situacao));
        EXPECT_NE(v.Valor(QStringLiteral("select VERSAO from TB_PDV_TEF_IMPRESSAO where ID_PAGAMENTO = :P and VIA = 1"),
                          {{"P", cartao}}),
                  versao);
        EXPECT_EQ(v.Valor(QStringLiteral("select count(*) from TB_PDV_TEF_IMP_TENTATIVA where ID_PAGAMENTO = :P"),
                          {{"P", cartao}}),
                  QStringLiteral("4"));

        // The module's guards.
        EXPECT_RECUSA((void)m.PDV->ReimprimirSiTefComercial(venda, cartao, 3, false), EConciliacaoSiTef,
                      "Via SiTef nao disponivel");
        std::thread([&] {
            EXPECT_RECUSA((void)m.PDV->ReimprimirSiTefComercial(venda, cartao, 1, false), EConciliacaoSiTef,
                          "Reimpressao exige thread da interface");
        }).join();
        EXPECT_RECUSA((void)m.PDV->ComprovantesSiTefComerciais(QString(), cartao, false), EConciliacaoSiTef,
                      "Informe a venda dos comprovantes");
        m.Conexao->Operador()->SetCodigo(0);
        EXPECT_RECUSA((void)m.PDV->ReimprimirSiTefComercial(venda, cartao, 1, false), EConciliacaoSiTef,
                      "Identifique o operador");
        m.Conexao->Operador()->SetCodigo(1);

        // Copies never printed are not offered.
        v.Sql(QStringLiteral("update TB_PDV_TEF_IMPRESSAO set ESTADO = 'PENDENTE' where ID_PAGAMENTO = :P"),
              {{"P", cartao}});
        AoAbrir<Pagamentos::TFrmSitefMenu>(
            [](Pagamentos::TFrmSitefMenu* menu) {
                menu->Menu->setCurrentRow(0);
                menu->btnConfirmar->click();
            },
            MenuPagamentos);
        ResponderMensagem(QStringLiteral("Nenhuma via"), &nenhumaVia);
        f->AcaoReimprimirSiTef()->trigger();

        // Another form while nothing is pending, then the rest in cash.
        (void)outroPendente;
        f->edtValorFormaPagamento->setText(QStringLiteral("45,80"));
        Tecla(f, Qt::Key_F1);
        FecharQuandoConcluida(f);
      } catch (const std::exception& e) {
          ADD_FAILURE() << e.what();
      }
    });
    m.Tela->Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();

    EXPECT_TRUE(semComprovantes.contains(QStringLiteral("Nao ha comprovantes SiTef disponiveis nesta venda")))
        << semComprovantes.toStdString();
    EXPECT_EQ(pagamentos, (QStringList{QStringLiteral("Selecione o pagamento para reimprimir"),
                                       QStringLiteral("R$ 10,00 - NSU 000777")}));
    EXPECT_EQ(vias, (QStringList{QStringLiteral("Selecione a via para reimprimir"), QStringLiteral("Via do cliente"),
                                 QStringLiteral("Via da loja")}));
    EXPECT_TRUE(pergunta.contains(QStringLiteral("A via anterior pode ja ter sido impressa"))) << pergunta.toStdString();
    EXPECT_TRUE(estornoNaReimpressao.contains(QStringLiteral("Operacao SiTef em andamento")))
        << estornoNaReimpressao.toStdString();
    EXPECT_EQ(incerta, QString::number(static_cast<int>(TEF::TSituacaoViaSiTef::vsConfirmada)));
    EXPECT_TRUE(nenhumaVia.contains(QStringLiteral("Nenhuma via tem tentativa de impressao anterior para repetir")))
        << nenhumaVia.toStdString();
    ASSERT_TRUE(v.Impressora.AguardarSilencio());
    // The store copy once more on paper.
    const QByteArray depois = v.Impressora.Recebido().mid(antes.size());
    EXPECT_GE(depois.indexOf("VIA LOJA"), 0);
    const Vendas::TDadosVenda dados = m.PDV->VendasComerciais().Recuperar(venda);
    EXPECT_EQ(dados.Estado, Vendas::TEstadoVenda::evConcluida);
    // Once the sale left the screen its copies are not listed.
    EXPECT_RECUSA((void)m.PDV->ComprovantesSiTefComerciais(venda, dados.Pagamentos.value(0).ID, false),
                  EConciliacaoSiTef, "Selecione a venda dos comprovantes");
    m.Tela->hide();
}

namespace {

// In the process a kill test started (KESTRO_SITEF_FILHO names its folder):
// runs `filho` over that folder and answers true.
bool NoFilho(const std::function<void(const QString& pasta)>& filho) {
    const QString pasta = qEnvironmentVariable("KESTRO_SITEF_FILHO");
    if (pasta.isEmpty()) return false;
    filho(pasta);
    return true;
}

// In the process a kill test started: SIGKILL at the n-th pass of the crash
// point from now, armed where the kill belongs.
void MorrerNoPonto(const char* ponto, int n = 1) {
    PontosFalha::DefinirAcao(
        ponto, [] { ::raise(SIGKILL); }, n);
}

// The test `teste` run again in a process of its own (KESTRO_SITEF_FILHO names
// `pasta`), which arms `ponto` itself; false, with what it wrote, when it did
// not die there.
bool MatarNoPonto(const char* teste, const char* ponto, const QString& pasta, QByteArray& saida) {
    const TExecucaoArmada r =
        ExecutarComPontoFalha(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--gtest_filter=VendaCartaoSiTef.") + QLatin1String(teste)}, {},
                              {QStringLiteral("KESTRO_SITEF_FILHO=") + pasta});
    saida = r.Saida + "\n" + r.Pontos.join(u' ').toUtf8();
    return r.Quebrou && !r.Pontos.isEmpty() && r.Pontos.last() == QLatin1String(ponto);
}

// The test `teste` killed in its child at `ponto`, its folders taken over
// by `v`; empty, with the failure reported, when it did not die there.
QJsonObject MatarERetomar(const char* teste, const char* ponto, TVendaCartao& v) {
    const QString pasta = NovaPastaTemporaria(QStringLiteral("kestro-sitef-morto"));
    QByteArray saida;
    if (!MatarNoPonto(teste, ponto, pasta, saida)) {
        ADD_FAILURE() << "o processo nao morreu em " << ponto << ": " << saida.toStdString();
        return {};
    }
    return Retomar(v, pasta);
}

// The program killed at `ponto` of the debit card that pays the whole sale
// (55.80), armed once the operator answered the typed field: in the middle
// of the dialogue ("tef.clisitef.continuada", the library's next answer) or
// later, while its copies print.
void VenderAteMorrer(const QString& pasta, const char* ponto) {
    TVendaCartao v;
    GravarPastas(v, pasta);
    TProgramaComCartao p(v);
    TModulosPDV& m = p.Iniciar();
    (void)p.AbrirVenda(m);
    QStringList vistos;
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        Tecla(f, Qt::Key_F12);
        ResponderDialogoDemonstracao(f, vistos, {}, nullptr, [ponto] { MorrerNoPonto(ponto); });
        f->edtValorFormaPagamento->setText(QStringLiteral("55,80"));
        Tecla(f, Qt::Key_F1 + IndiceForma(f, QStringLiteral("DÉBITO")));
    });
    m.Tela->Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();
    ADD_FAILURE() << "a venda terminou sem morrer em " << ponto;
}

} // namespace

// Killed (SIGKILL) during the dialogue, the program comes back over the same
// database and SiTef folders: its start-up shows "Retomada do pagamento
// SiTef"; on a changed SiTef store it resumes nothing, so the payment screen
// holds the attempt ("Verificar TEF") until its check settles it without a
// second authorization, and the sale ends in cash.
TEST_F(VendaCartaoSiTef, MortoNoDialogoRetomaNaPartidaSemNovaCobranca) {
    if (NoFilho([](const QString& pasta) { VenderAteMorrer(pasta, "tef.clisitef.continuada"); })) return;
    TVendaCartao v(false);
    const QJsonObject pastas =
        MatarERetomar("MortoNoDialogoRetomaNaPartidaSemNovaCobranca", "tef.clisitef.continuada", v);
    ASSERT_FALSE(pastas.isEmpty());
    const QString venda = v.Valor(QStringLiteral("select ID from TB_PDV_VENDA"));
    ASSERT_FALSE(venda.isEmpty());
    EXPECT_EQ(v.Funcoes(), QList<int>{2});

    // The terminal's SiTef store changed meanwhile: the start-up refuses to
    // resume on another route and the attempt stays pending.
    const auto loja = [&](const char* codigo) {
        v.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set SITEF_LOJA = :L where ID_CONFIGURACAO = 1"),
              {{"L", QString::fromLatin1(codigo)}});
    };
    loja("00000002");
    QString falha, outraForma, verificar, avanco, avancoDepois, estadoFinal;
    bool paginasDepois = false;
    ResponderMensagem(QStringLiteral("Retomada do pagamento SiTef"), &falha);
    TProgramaComCartao p(v);
    TModulosPDV& m = p.Iniciar(false);
    Esperar([&] { return !falha.isEmpty(); });
    EXPECT_TRUE(falha.startsWith(QStringLiteral("Retomada do pagamento SiTef|Configuracao SiTef diverge")))
        << falha.toStdString();
    ASSERT_EQ(m.Selecao.ID(), venda);
    EXPECT_EQ(m.PDV->VendasComerciais().Recuperar(venda).Pagamentos.value(0).Estado,
              Vendas::TEstadoPagamento::epEmProcessamento);

    // On the payment screen the attempt holds the sale until Verificar TEF settles it.
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        Tecla(f, Qt::Key_F12);
        avanco = f->btnAvancar->text();
        ResponderMensagem(QStringLiteral("pagamento SiTef pendente"), &outraForma);
        f->edtValorFormaPagamento->setText(QStringLiteral("55,80"));
        Tecla(f, Qt::Key_F1);
        loja("00000001");
        ResponderMensagem(QStringLiteral("Verificar TEF|"), &verificar);
        Tecla(f, Qt::Key_F12);
        avancoDepois = f->btnAvancar->text();
        paginasDepois = f->btnAvancar->isEnabled() && f->edtValorFormaPagamento->isEnabled();
        f->edtValorFormaPagamento->setText(QStringLiteral("55,80"));
        Tecla(f, Qt::Key_F1);
        FecharQuandoConcluida(f, &estadoFinal);
    });
    // Opening the payment screen checks the attempt again: still the other route.
    QString abertura;
    ResponderMensagem(QStringLiteral("rota"), &abertura);
    m.Tela->Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();
    EXPECT_TRUE(abertura.contains(QStringLiteral("Configuracao SiTef diverge da rota persistida"))) << abertura.toStdString();
    EXPECT_EQ(avanco, QStringLiteral("Verificar TEF"));
    EXPECT_TRUE(outraForma.contains(QStringLiteral("Existe um pagamento SiTef pendente nesta venda. Use Verificar TEF "
                                                   "antes de receber em dinheiro ou por outra forma de pagamento.")))
        << outraForma.toStdString();
    // Settled: undone in CliSiTef, nothing charged, no new payment call.
    EXPECT_EQ(verificar, QStringLiteral("Verificar TEF|Tentativa SiTef encerrada. A venda foi preservada; escolha outra "
                                        "forma de pagamento ou cancele a venda.|"));
    EXPECT_EQ(avancoDepois, QStringLiteral("Próximo"));
    EXPECT_TRUE(paginasDepois);
    EXPECT_EQ(estadoFinal, QStringLiteral("Venda concluída"));
    const Vendas::TDadosVenda dados = m.PDV->VendasComerciais().Recuperar(venda);
    EXPECT_EQ(dados.Estado, Vendas::TEstadoVenda::evConcluida);
    ASSERT_EQ(dados.Pagamentos.size(), 2);
    EXPECT_EQ(dados.Pagamentos[0].Estado, Vendas::TEstadoPagamento::epCancelado);
    EXPECT_EQ(v.Funcoes(), QList<int>{2});
    EXPECT_EQ(v.Confirmacoes(), QStringList{QStringLiteral("0")});
    m.Tela->hide();
    ApagarPastas(pastas);
}

namespace {

// Killed with the customer's copy reserved for printing (at `ponto`, before
// or after the printer took it), the card approved and unconfirmed: the
// program comes back over the same folders with its single-instance guard,
// so the dead copy's reservation lapses at once. The start finds that copy
// uncertain and tells the operator to check the paper; on the payment screen
// Ctrl+Shift+R reprints it ("A via anterior pode ja ter sido impressa..."),
// and "Verificar TEF" prints the shop's copy, confirms once and the sale
// concludes. No second authorization.
void RetomarDepoisDeMorrerNaVia(const char* teste, const char* ponto) {
    TVendaCartao v(false);
    const QJsonObject pastas = MatarERetomar(teste, ponto, v);
    ASSERT_FALSE(pastas.isEmpty());
    const QString venda = v.Valor(QStringLiteral("select ID from TB_PDV_VENDA"));
    EXPECT_EQ(v.Funcoes(), QList<int>{2});
    EXPECT_TRUE(v.Confirmacoes().isEmpty());
    EXPECT_EQ(v.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), 1);
    EXPECT_EQ(v.Valor(QStringLiteral("select list(VIA || ':' || ESTADO) from (select VIA, ESTADO from "
                                     "TB_PDV_TEF_IMPRESSAO order by VIA)")),
              QStringLiteral("1:IMPRIMINDO,2:PENDENTE"));

    QString partida;
    ResponderMensagem(QStringLiteral("Retomada do pagamento SiTef"), &partida);
    TProgramaComCartao p(v, true);
    TModulosPDV& m = p.Iniciar(false);
    Esperar([&] { return !partida.isEmpty(); });
    ASSERT_EQ(m.Selecao.ID(), venda);

    QString pergunta, verificar, estadoFinal;
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        // The customer's copy again: payment, copy, "Sim".
        AoAbrir<Pagamentos::TFrmSitefMenu>(
            [&](Pagamentos::TFrmSitefMenu* menu) {
                AoAbrir<Pagamentos::TFrmSitefMenu>(
                    [&](Pagamentos::TFrmSitefMenu* viaMenu) {
                        ResponderMensagem(QStringLiteral("Deseja emitir outra copia?"), &pergunta);
                        viaMenu->Menu->setCurrentRow(0);
                        viaMenu->btnConfirmar->click();
                    },
                    MenuVias);
                menu->Menu->setCurrentRow(0);
                menu->btnConfirmar->click();
            },
            MenuPagamentos);
        f->activateWindow();
        Esperar([f] { return QApplication::activeWindow() == f; });
        EXPECT_EQ(f->AcaoReimprimirSiTef()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+R")));
        Tecla(f, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        ResponderMensagem(QStringLiteral("Verificar TEF|"), &verificar);
        Tecla(f, Qt::Key_F12);
        FecharQuandoConcluida(f, &estadoFinal);
    });
    m.Tela->Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();

    EXPECT_EQ(partida, QStringLiteral("Retomada do pagamento SiTef|A impressao da via do cliente do pagamento SiTef "
                                      "ficou incerta. Confira o papel, reimprima a via com Ctrl+Shift+R se preciso e "
                                      "use Verificar TEF para concluir; nao cobre novamente.|"));
    EXPECT_TRUE(pergunta.contains(QStringLiteral("A via anterior pode ja ter sido impressa")))
        << pergunta.toStdString();
    EXPECT_EQ(verificar, QStringLiteral("Verificar TEF|") + QString::fromLatin1(TEF::MensagemSiTefRecuperado) + u'|');
    EXPECT_EQ(estadoFinal, QStringLiteral("Venda concluída"));
    // One authorization (the killed program's), one confirmation now; each copy printed once here.
    EXPECT_EQ(v.Funcoes(), QList<int>{2});
    EXPECT_EQ(v.Confirmacoes(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(v.CliSiTef.Transacoes(QStringLiteral("confirmada")).size(), 1);
    EXPECT_EQ(v.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), 0);
    ViasUmaVezEmOrdem(v, "VIA CLIENTE", "VIA LOJA");
    const Vendas::TDadosVenda dados = m.PDV->VendasComerciais().Recuperar(venda);
    EXPECT_EQ(dados.Estado, Vendas::TEstadoVenda::evConcluida);
    ASSERT_EQ(dados.Pagamentos.size(), 1);
    EXPECT_EQ(dados.Pagamentos[0].Estado, Vendas::TEstadoPagamento::epAprovado);
    m.Tela->hide();
    ApagarPastas(pastas);
}

} // namespace

TEST_F(VendaCartaoSiTef, MortoComAViaReservadaReimprimeEConfirmaUmaVez) {
    if (NoFilho([](const QString& pasta) { VenderAteMorrer(pasta, "tef.via.reservada"); })) return;
    RetomarDepoisDeMorrerNaVia("MortoComAViaReservadaReimprimeEConfirmaUmaVez", "tef.via.reservada");
}

TEST_F(VendaCartaoSiTef, MortoComAViaImpressaReimprimeEConfirmaUmaVez) {
    if (NoFilho([](const QString& pasta) { VenderAteMorrer(pasta, "tef.via.impressa"); })) return;
    RetomarDepoisDeMorrerNaVia("MortoComAViaImpressaReimprimeEConfirmaUmaVez", "tef.via.impressa");
}

namespace {

// The program killed at `ponto` of the reversal asked at Ctrl+Shift+E, once the card was approved.
void EstornarAteMorrer(const QString& pasta, const char* ponto) {
    TVendaCartao v;
    v.CliSiTef.Cenario(CenarioCreditoEEstorno());
    GravarPastas(v, pasta);
    TProgramaComCartao p(v);
    TModulosPDV& m = p.Iniciar();
    (void)p.AbrirVenda(m);
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        Tecla(f, Qt::Key_F12);
        f->edtValorFormaPagamento->setText(QStringLiteral("10,00"));
        Tecla(f, Qt::Key_F1 + IndiceForma(f, QStringLiteral("CRÉDITO")));
        AoAbrir<Apresentacao::TFrmEstornoSiTefPagamento>([ponto](Apresentacao::TFrmEstornoSiTefPagamento* d) {
            d->Motivo->setPlainText(QStringLiteral("Cliente trocou de cartao"));
            d->Conferido->setChecked(true);
            MorrerNoPonto(ponto);
            d->Executar();
        });
        const Vendas::TDadosVenda paga = m.PDV->VendasComerciais().Recuperar(m.Selecao.ID());
        EXPECT_EQ(paga.Pagamentos.value(0).Estado, Vendas::TEstadoPagamento::epAprovado);
        f->AcaoEstornarSiTef()->trigger();
    });
    m.Tela->Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();
    ADD_FAILURE() << "o estorno terminou sem morrer em " << ponto;
}

} // namespace

// Killed (SIGKILL) while the library held the card's reversal open, the
// program comes back over the same database and SiTef folders; on the
// payment screen Ctrl+Shift+E lists the reversal as "Retomar estorno
// pendente" and resumes it with no reason and no second reversal call: the
// copies print once, the one confirmation goes, the card is cancelled and the
// sale ends in cash.
TEST_F(VendaCartaoSiTef, EstornoMortoNoDialogoRetomaPeloCtrlShiftESemNovaChamada) {
    const char* const ponto = "tef.copia_seguranca.gravada";
    if (NoFilho([ponto](const QString& pasta) { EstornarAteMorrer(pasta, ponto); })) return;
    TVendaCartao v(false);
    const QJsonObject pastas = MatarERetomar("EstornoMortoNoDialogoRetomaPeloCtrlShiftESemNovaChamada", ponto, v);
    ASSERT_FALSE(pastas.isEmpty());
    const QString venda = v.Valor(QStringLiteral("select ID from TB_PDV_VENDA"));
    ASSERT_FALSE(venda.isEmpty());
    EXPECT_EQ(v.Funcoes(), (QList<int>{3, 210}));
    EXPECT_EQ(v.Confirmacoes(), QStringList{QStringLiteral("1")});
    // The library holds the reversal pending, its copies not yet handed back.
    EXPECT_EQ(v.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), 1);
    v.CliSiTef.Cenario(CenarioCreditoEEstorno());

    // The start names the pending reversal and resumes nothing.
    QString partida;
    ResponderMensagem(QStringLiteral("Retomada do pagamento SiTef"), &partida);
    TProgramaComCartao p(v);
    TModulosPDV& m = p.Iniciar(false);
    Esperar([&] { return !partida.isEmpty(); });
    EXPECT_EQ(partida, QStringLiteral("Retomada do pagamento SiTef|Estorno SiTef pendente do pagamento de R$ 10,00 "
                                      "(NSU 000321). Nada foi repetido; retome ou regularize o estorno com "
                                      "Ctrl+Shift+E na tela de pagamento.|"));
    EXPECT_EQ(v.Funcoes(), (QList<int>{3, 210}));
    ASSERT_EQ(m.Selecao.ID(), venda);
    const Vendas::TDadosVenda morta = m.PDV->VendasComerciais().Recuperar(venda);
    ASSERT_EQ(morta.Pagamentos.size(), 1);
    EXPECT_EQ(morta.Pagamentos[0].Estado, Vendas::TEstadoPagamento::epCancelamentoPendente);

    QStringList listados;
    QString resultado, mensagem, avanco, avancoDepois, estadoFinal;
    Vendas::TPaginaFechamento pagina = Vendas::TPaginaFechamento::pfInicio;
    bool somenteLeitura = false;
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        pagina = f->Pagina();
        avanco = f->btnAvancar->text();
        AoAbrir<Apresentacao::TFrmEstornoSiTefPagamento>([&](Apresentacao::TFrmEstornoSiTefPagamento* d) {
            for (int i = 0; i < d->Pagamento->count(); ++i)
                listados << d->Pagamento->itemText(i);
            somenteLeitura = d->Motivo->isReadOnly();
            d->Conferido->setChecked(true);
            d->Executar();
            resultado = d->Resultado->text();
            if (d->isVisible()) d->Fechar();
        });
        EXPECT_EQ(f->AcaoEstornarSiTef()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+E")));
        f->AcaoEstornarSiTef()->trigger();
        mensagem = f->lblMensagemUsuario->text();
        avancoDepois = f->btnAvancar->text();
        f->edtValorFormaPagamento->setText(QStringLiteral("55,80"));
        Tecla(f, Qt::Key_F1);
        FecharQuandoConcluida(f, &estadoFinal);
    });
    m.Tela->Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();

    // The pending reversal holds the screen on its payment page until it is resumed.
    EXPECT_EQ(pagina, Vendas::TPaginaFechamento::pfPagamento);
    EXPECT_EQ(avanco, QStringLiteral("Verificar TEF"));
    EXPECT_EQ(avancoDepois, QStringLiteral("Próximo"));
    EXPECT_EQ(listados, QStringList{QStringLiteral("R$ 10,00 | NSU 000321 | Retomar estorno pendente")});
    EXPECT_TRUE(somenteLeitura);
    EXPECT_EQ(mensagem, QStringLiteral("Pagamento estornado. Continue os pagamentos ou retorne aos itens."))
        << resultado.toStdString();
    EXPECT_EQ(estadoFinal, QStringLiteral("Venda concluída"));
    // The reversal called once, in the killed program; one confirmation for it now.
    EXPECT_EQ(v.Funcoes(), (QList<int>{3, 210}));
    EXPECT_EQ(v.Confirmacoes(), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    EXPECT_EQ(v.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), 0);
    ViasUmaVezEmOrdem(v, "ESTORNO VIA CLIENTE", "ESTORNO VIA LOJA");
    const Vendas::TDadosVenda dados = m.PDV->VendasComerciais().Recuperar(venda);
    EXPECT_EQ(dados.Estado, Vendas::TEstadoVenda::evConcluida);
    ASSERT_EQ(dados.Pagamentos.size(), 2);
    EXPECT_EQ(dados.Pagamentos[0].Estado, Vendas::TEstadoPagamento::epCancelado);
    const TEF::TSolicitacaoCancelamentoSiTef s =
        TEF::TSolicitacaoCancelamentoSiTef::DeJSON(dados.Pagamentos[0].DadosRecuperacao);
    EXPECT_EQ(s.Fase, QStringLiteral("CANCELADA"));
    EXPECT_EQ(s.Motivo, QStringLiteral("Cliente trocou de cartao"));
    m.Tela->hide();
    ApagarPastas(pastas);
}

// Killed (SIGKILL) right after the library settled the reversal's
// confirmation, before the program wrote it: the card is refunded and the
// journal shows the reversal started without a stored outcome. The next
// start names the pending reversal; on the payment screen Ctrl+Shift+E
// resumes it, meets the refusal to call again and offers the supervised
// regularisation: the supervisor, then the acquirer's report (reversed, its
// reference) close the reversal with no second library call; the sale ends
// in cash. One refund at the simulator, and the reversal the payment shows.
TEST_F(VendaCartaoSiTef, EstornoMortoDepoisDaConfirmacaoRegularizaPeloCtrlShiftE) {
    const char* const ponto = "tef.clisitef.finalizada";
    // The card's own confirmation came first.
    if (NoFilho([ponto](const QString& pasta) { EstornarAteMorrer(pasta, ponto); })) return;
    TVendaCartao v(false);
    const QJsonObject pastas = MatarERetomar("EstornoMortoDepoisDaConfirmacaoRegularizaPeloCtrlShiftE", ponto, v);
    ASSERT_FALSE(pastas.isEmpty());
    const QString venda = v.Valor(QStringLiteral("select ID from TB_PDV_VENDA"));
    EXPECT_EQ(v.Funcoes(), (QList<int>{3, 210}));
    EXPECT_EQ(v.Confirmacoes(), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    EXPECT_EQ(v.CliSiTef.Transacoes(QStringLiteral("confirmada")).size(), 2);

    QString partida, oferta, adquirente, mensagem, estadoFinal;
    QStringList listados;
    ResponderMensagem(QStringLiteral("Retomada do pagamento SiTef"), &partida);
    TProgramaComCartao p(v);
    TModulosPDV& m = p.Iniciar(false);
    Esperar([&] { return !partida.isEmpty(); });
    ASSERT_EQ(m.Selecao.ID(), venda);
    EXPECT_EQ(m.PDV->VendasComerciais().Recuperar(venda).Pagamentos.value(0).Estado,
              Vendas::TEstadoPagamento::epCancelamentoPendente);

    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        AoAbrir<Apresentacao::TFrmEstornoSiTefPagamento>([&](Apresentacao::TFrmEstornoSiTefPagamento* d) {
            for (int i = 0; i < d->Pagamento->count(); ++i)
                listados << d->Pagamento->itemText(i);
            ResponderMensagem(QStringLiteral("Estorno ja iniciado sem conclusao persistida"), &oferta);
            AoAbrir<Caixa::TFrmValidarSupervisor>([&](Caixa::TFrmValidarSupervisor* s) {
                s->edtUsuario->setCurrentIndex(s->edtUsuario->findText(QStringLiteral("SUPERVISOR DEMONSTRACAO")));
                s->edtSenha->setText(QStringLiteral("4321"));
                ResponderMensagem(QStringLiteral("relatorio da adquirente mostra o estorno"), &adquirente);
                AoAbrir<Mensagens::TfrmEntradaMensagemVCL>([](Mensagens::TfrmEntradaMensagemVCL* e) {
                    e->findChild<QLineEdit*>(QStringLiteral("edtValor"))->setText(QStringLiteral("ADQ-2026-0900"));
                    Mensagens::Teste::Clicar(e, "btnPrimario");
                });
                s->findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
            });
            d->Conferido->setChecked(true);
            d->FConfirmar->setFocus();
            Tecla(d->FConfirmar, Qt::Key_Space);
            if (d->isVisible()) {
                ADD_FAILURE() << d->Resultado->text().toStdString();
                d->Fechar();
            }
        });
        f->activateWindow();
        Esperar([f] { return QApplication::activeWindow() == f; });
        Tecla(f, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        mensagem = f->lblMensagemUsuario->text();
        f->edtValorFormaPagamento->setText(QStringLiteral("55,80"));
        Tecla(f, Qt::Key_F1);
        FecharQuandoConcluida(f, &estadoFinal);
    });
    m.Tela->Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();

    EXPECT_TRUE(partida.contains(QStringLiteral("Estorno SiTef pendente do pagamento de R$ 10,00 (NSU 000321)")))
        << partida.toStdString();
    EXPECT_EQ(listados, QStringList{QStringLiteral("R$ 10,00 | NSU 000321 | Retomar estorno pendente")});
    EXPECT_TRUE(oferta.contains(
        QStringLiteral("Estorno ja iniciado sem conclusao persistida; concilie o resultado sem repetir a chamada")))
        << oferta.toStdString();
    EXPECT_FALSE(adquirente.isEmpty());
    EXPECT_EQ(mensagem, QStringLiteral("Pagamento estornado. Continue os pagamentos ou retorne aos itens."));
    EXPECT_EQ(estadoFinal, QStringLiteral("Venda concluída"));
    // No second call of any kind: one reversal, one confirmation of it, one refund.
    EXPECT_EQ(v.Funcoes(), (QList<int>{3, 210}));
    EXPECT_EQ(v.Confirmacoes(), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    EXPECT_EQ(v.CliSiTef.Transacoes(QStringLiteral("confirmada")).size(), 2);
    EXPECT_EQ(v.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), 0);
    const Vendas::TDadosVenda dados = m.PDV->VendasComerciais().Recuperar(venda);
    EXPECT_EQ(dados.Estado, Vendas::TEstadoVenda::evConcluida);
    ASSERT_EQ(dados.Pagamentos.size(), 2);
    EXPECT_EQ(dados.Pagamentos[0].Estado, Vendas::TEstadoPagamento::epCancelado);
    const TEF::TSolicitacaoCancelamentoSiTef s =
        TEF::TSolicitacaoCancelamentoSiTef::DeJSON(dados.Pagamentos[0].DadosRecuperacao);
    EXPECT_EQ(s.Fase, QStringLiteral("CANCELADA"));
    EXPECT_TRUE(s.Comprovacao.contains(QStringLiteral("ADQ-2026-0900"))) << s.Comprovacao.toStdString();
    m.Tela->hide();
    ApagarPastas(pastas);
}

namespace {

// In the process a kill test started: the demonstration sale with the card
// and cash, then its cancellation (Ctrl+X, "Confirmar cancelamento") killed
// at `ponto` of the card's reversal. True there.
bool CancelarNaoFiscalNoFilho(const char* ponto) {
    return NoFilho([ponto](const QString& pasta) {
        TVendaCartao filho;
        filho.CliSiTef.Cenario(CenarioCreditoEEstorno());
        GravarPastas(filho, pasta);
        TProgramaComCartao programa(filho);
        TModulosPDV& modulos = programa.Iniciar();
        VenderComCartaoEDinheiro(programa, modulos);
        NaEdicaoPeloHistorico(modulos, [ponto](Cancelamento::TFrmCancelamentoEdicao* e) {
            MorrerNoPonto(ponto);
            ConfirmarCancelamento(e, QStringLiteral("Cliente desistiu da compra"));
        });
        ADD_FAILURE() << "o cancelamento terminou sem morrer em " << ponto;
    });
}

} // namespace

// Killed (SIGKILL) once the card reversal of a concluded non-fiscal sale's
// cancellation was journaled started, before the library was called: the
// acquirer never refunded. The program's start tells the person of the open
// reversal (nothing is selected on the checkout). At Ctrl+X the edit
// screen's "Confirmar cancelamento" offers the supervised regularisation;
// the acquirer's report says no refund, so the reversal ends with none, the
// card stands approved, the cancellation order closes with no effect and the
// sale stays concluded. A later cancellation refunds the card once and
// cancels the sale.
TEST_F(VendaCartaoSiTef, CancelamentoNaoFiscalComEstornoQueNaoAconteceuEncerraSemEfeito) {
    const char* const ponto = "tef.estorno.iniciado";
    if (CancelarNaoFiscalNoFilho(ponto)) return;
    TVendaCartao v(false);
    const QJsonObject pastas =
        MatarERetomar("CancelamentoNaoFiscalComEstornoQueNaoAconteceuEncerraSemEfeito", ponto, v);
    ASSERT_FALSE(pastas.isEmpty());
    const QString venda = v.Valor(QStringLiteral("select ID from TB_PDV_VENDA"));
    const auto estadoCartao = [&] {
        return v.Valor(QStringLiteral("select ESTADO from TB_PDV_PAGAMENTO where ID_VENDA = :V and "
                                      "IDENTIFICACAO_EXTERNA = '000321'"),
                       {{"V", venda}});
    };
    ASSERT_EQ(estadoCartao(), QStringLiteral("CANCELAMENTO_PENDENTE"));
    EXPECT_EQ(v.Funcoes(), QList<int>{3});

    QString partida;
    ResponderMensagem(QStringLiteral("Retomada do pagamento SiTef"), &partida);
    TProgramaComCartao p(v, true);
    TModulosPDV& m = p.Iniciar(false);
    Esperar([&] { return !partida.isEmpty(); });
    EXPECT_EQ(partida, QStringLiteral("Retomada do pagamento SiTef|Estorno SiTef pendente do pagamento de R$ 10,00 "
                                      "(NSU 000321) de uma venda concluida. Nada foi repetido; retome ou regularize o "
                                      "estorno no cancelamento da venda (Ctrl+X, Confirmar cancelamento).|"));

    QString oferta, adquirente, resultado;
    NaEdicaoPeloHistorico(m, [&](Cancelamento::TFrmCancelamentoEdicao* e) {
        ResponderMensagem(QStringLiteral("Estorno sem resposta local comprovada"), &oferta);
        AutorizarSupervisorDemonstracao();
        AoAbrir<Mensagens::TfrmMensagemVCL>(
            [&](Mensagens::TfrmMensagemVCL* n) {
                adquirente = Mensagens::Teste::TextoMensagem(n);
                Mensagens::Teste::Clicar(n, "btnSecundario");
            },
            [](Mensagens::TfrmMensagemVCL* n) {
                return Mensagens::Teste::TextoMensagem(n).contains(QStringLiteral("relatorio da adquirente"));
            });
        ConfirmarCancelamento(e, {});
        resultado = e->Resultado->text();
    });
    EXPECT_TRUE(oferta.contains(QStringLiteral("concilie sem repetir a chamada"))) << oferta.toStdString();
    EXPECT_FALSE(adquirente.isEmpty());
    // The library never got the reversal: no pending entry is named.
    EXPECT_EQ(resultado, QString::fromLatin1(TEF::MensagemEstornoEncerradoSemPendencia));
    // Nothing refunded, nothing pending; the card approved again, the order closed with no effect.
    EXPECT_EQ(v.Funcoes(), QList<int>{3});
    EXPECT_TRUE(v.CliSiTef.Transacoes(QStringLiteral("pendente")).isEmpty());
    EXPECT_EQ(estadoCartao(), QStringLiteral("APROVADO"));
    Vendas::TDadosVenda dados = m.PDV->VendasComerciais().Recuperar(venda);
    EXPECT_EQ(dados.Estado, Vendas::TEstadoVenda::evConcluida);
    EXPECT_TRUE(dados.IDCancelamentoNaoFiscal.isEmpty());
    EXPECT_EQ(v.Valor(QStringLiteral("select count(*) from TB_PDV_CANCEL_NFISCAL where ID_VENDA = :V and "
                                     "CONCLUIDA_EM is not null"),
                      {{"V", venda}}),
              QStringLiteral("1"));
    EXPECT_EQ(m.PDV->EstornosSiTefPendentesDeVendasConcluidas(), QString());

    // The cancellation asked again: the card refunded once, the cash handed back, the sale cancelled.
    NaEdicaoPeloHistorico(m, [](Cancelamento::TFrmCancelamentoEdicao* e) {
        ConfirmarCancelamento(e, QStringLiteral("Cliente voltou e desistiu"));
    });
    dados = m.PDV->VendasComerciais().Recuperar(venda);
    EXPECT_EQ(dados.Estado, Vendas::TEstadoVenda::evCancelada);
    EXPECT_EQ(dados.MotivoCancelamento, QStringLiteral("Cliente voltou e desistiu"));
    EXPECT_EQ(estadoCartao(), QStringLiteral("CANCELADO"));
    EXPECT_EQ(v.Funcoes(), (QList<int>{3, 210}));
    EXPECT_EQ(v.CliSiTef.Transacoes(QStringLiteral("confirmada")).size(), 2);
    EXPECT_TRUE(v.CliSiTef.Transacoes(QStringLiteral("pendente")).isEmpty());
    EXPECT_EQ(v.Valor(QStringLiteral("select count(*) from TB_PDV_CANCEL_NFISCAL where ID_VENDA = :V"), {{"V", venda}}),
              QStringLiteral("2"));
    m.Tela->hide();
    ApagarPastas(pastas);
}

// Killed (SIGKILL) after the printer took the customer's copy of the card
// reversal in a concluded non-fiscal sale's cancellation: the restart finds
// that copy uncertain, so the reversal does not go on by itself. On the edit
// screen (Ctrl+X) the card's line offers its copies: the operator, the paper
// checked, prints the customer's again (supervisor); "Confirmar
// cancelamento" then prints the shop's, confirms the one refund and cancels
// the sale. No second reversal call.
TEST_F(VendaCartaoSiTef, CancelamentoNaoFiscalComViaDoEstornoIncertaReimprimeEConclui) {
    const char* const ponto = "tef.via.impressa";
    if (CancelarNaoFiscalNoFilho(ponto)) return;
    TVendaCartao v(false);
    const QJsonObject pastas = MatarERetomar("CancelamentoNaoFiscalComViaDoEstornoIncertaReimprimeEConclui", ponto, v);
    ASSERT_FALSE(pastas.isEmpty());
    const QString venda = v.Valor(QStringLiteral("select ID from TB_PDV_VENDA"));
    EXPECT_EQ(v.Funcoes(), (QList<int>{3, 210}));

    QString partida;
    ResponderMensagem(QStringLiteral("Retomada do pagamento SiTef"), &partida);
    TProgramaComCartao p(v, true);
    TModulosPDV& m = p.Iniciar(false);
    Esperar([&] { return !partida.isEmpty(); });
    EXPECT_TRUE(partida.contains(QStringLiteral("Estorno SiTef pendente do pagamento de R$ 10,00")))
        << partida.toStdString();
    QString recusa, reimpressa;
    bool viaVisivel = false;
    NaEdicaoPeloHistorico(m, [&](Cancelamento::TFrmCancelamentoEdicao* e) {
        ConfirmarCancelamento(e, {});
        recusa = e->Resultado->text();
        QPushButton* via = e->findChild<QWidget*>(QStringLiteral("Recebimento0"))
                               ->findChild<QPushButton*>(QStringLiteral("ViaCliente"));
        viaVisivel = via->isVisible();
        AutorizarSupervisorDemonstracao();
        via->setFocus();
        Tecla(via, Qt::Key_Space);
        reimpressa = e->Resultado->text();
        ConfirmarCancelamento(e, {});
    });
    EXPECT_EQ(recusa, QStringLiteral("Confira as vias do estorno e use reimpressao explicita antes de retomar"));
    EXPECT_TRUE(viaVisivel);
    EXPECT_EQ(reimpressa, QStringLiteral("Via do estorno reimpressa. Confira o papel e confirme o cancelamento."));
    EXPECT_EQ(m.PDV->VendasComerciais().Recuperar(venda).Estado, Vendas::TEstadoVenda::evCancelada);
    // The reversal called once, in the killed program; one confirmation of it now; each copy once here.
    EXPECT_EQ(v.Funcoes(), (QList<int>{3, 210}));
    EXPECT_EQ(v.Confirmacoes(), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    EXPECT_TRUE(v.CliSiTef.Transacoes(QStringLiteral("pendente")).isEmpty());
    ViasUmaVezEmOrdem(v, "ESTORNO VIA CLIENTE", "ESTORNO VIA LOJA");
    m.Tela->hide();
    ApagarPastas(pastas);
}

namespace {

// A reversal made at the CliSiTef administrative menu: its NSU (field 133)
// handed out last, so the library keeps it pending until confirmed.
QJsonObject CenarioEstornoAdministrativo() {
    return QJsonObject{
        {"funcoes", QJsonArray{QJsonObject{
                        {"funcao", 110},
                        {"trocas", QJsonArray{CampoCliSiTef(105, QStringLiteral("20260320101600")),
                                              CampoCliSiTef(156, QStringLiteral("REDE")),
                                              CampoCliSiTef(134, QStringLiteral("000900")),
                                              CampoCliSiTef(110, QStringLiteral("0200")),
                                              CampoCliSiTef(121, QStringLiteral("CANCELAMENTO ADM\nVIA CLIENTE")),
                                              CampoCliSiTef(122, QStringLiteral("CANCELAMENTO ADM\nVIA LOJA")),
                                              CampoCliSiTef(133, QStringLiteral("SITEFADM000900"))}},
                        {"final", 0}}}}};
}

} // namespace

TEST_F(VendaCartaoSiTef, AdministracaoPeloCtrlTComAsViasImpressas) {
    TVendaCartao v;
    v.CliSiTef.Cenario(CenarioEstornoAdministrativo());
    TProgramaComCartao p(v);
    TModulosPDV& m = p.Iniciar();
    QAction* acao = m.Tela->Acao(QStringLiteral("actTEFAdministracao"));
    ASSERT_TRUE(acao);
    EXPECT_EQ(acao->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));

    // Off the interface's thread nothing opens.
    QString foraDaThread;
    std::thread([&] {
        try {
            m.PDV->AdministrarTEF();
        } catch (const Exception& e) {
            foraDaThread = e.Mensagem();
        }
    }).join();
    EXPECT_EQ(foraDaThread, QStringLiteral("Administracao SiTef exige a thread da interface"));

    QString titulo, estado, ocupado, outroTerminal;
    bool emAndamento = false;
    int linhas = 0;
    QByteArray papel;
    AoAbrir<Apresentacao::TFrmAdministracaoSiTef>([&](Apresentacao::TFrmAdministracaoSiTef* t) {
        titulo = t->windowTitle();
        emAndamento = m.PDV->SiTefComercialEmAndamento();
        try {
            m.PDV->AdministrarTEF();
        } catch (const Exception& e) {
            ocupado = e.Mensagem();
        }
        t->btnNovaOperacao->click();
        linhas = t->FLista->topLevelItemCount();
        if (linhas > 0) estado = t->FLista->topLevelItem(0)->text(0);
        // Printed once by itself: "Imprimir via" prints nothing more.
        EXPECT_TRUE(v.Impressora.AguardarSilencio());
        papel = v.Impressora.Recebido();
        if (linhas > 0) t->FLista->setCurrentItem(t->FLista->topLevelItem(0));
        t->btnImprimir->click();
        EXPECT_TRUE(v.Impressora.AguardarSilencio());
        EXPECT_EQ(v.Impressora.Recebido().size(), papel.size());
        t->Fechar();
    });
    acao->trigger();

    EXPECT_EQ(titulo, QStringLiteral("Administração SiTef"));
    EXPECT_TRUE(emAndamento);
    EXPECT_FALSE(m.PDV->SiTefComercialEmAndamento());
    EXPECT_EQ(ocupado, QStringLiteral("Aguarde a operacao em andamento"));
    ASSERT_EQ(linhas, 1);
    EXPECT_EQ(estado, QStringLiteral("Concluida"));
    EXPECT_EQ(v.Funcoes(), QList<int>{110});
    EXPECT_EQ(v.Confirmacoes(), QStringList{QStringLiteral("1")});
    EXPECT_GE(papel.indexOf("CANCELAMENTO ADM"), 0);
    EXPECT_GT(papel.indexOf("VIA LOJA"), papel.indexOf("VIA CLIENTE"));
    EXPECT_EQ(v.Valor(QStringLiteral("select count(*) from TB_PDV_TEF_ADM_IMP where ESTADO = 'CONFIRMADA'")),
              QStringLiteral("2"));
    const QString id = v.Valor(QStringLiteral("select ID from TB_PDV_TEF_ADMIN"));
    EXPECT_EQ(v.Valor(QStringLiteral("select ESTADO from TB_PDV_TEF_ADMIN")), QStringLiteral("CONCLUIDA"));

    // Another terminal's operation is not printed here.
    {
        TEF::TRegistroAdministracaoSiTefFireDAC outro(std::make_shared<BancoDados::TConexao>(v.T.Banco.Conectar()));
        const TEF::TPedidoAdministracaoSiTef deOutro{NovoIdentificador(), QStringLiteral("11222333000181"),
                                                     QStringLiteral("rota"), 9, 1};
        (void)outro.Solicitar(deOutro);
        EXPECT_RECUSA(m.PDV->ImprimirAdministracaoSiTef(deOutro.ID, 1, false), TEF::EAdministracaoSiTef,
                      "Operacao de outro terminal");
    }
    EXPECT_RECUSA(m.PDV->ImprimirAdministracaoSiTef(id, 3, true), TEF::EImpressaoAdministrativa,
                  "Pedido de impressao administrativa invalido");
    // A copy whose print is uncertain is not printed again by itself.
    v.Sql(QStringLiteral("update TB_PDV_TEF_ADM_IMP set ESTADO = 'INCERTA' where VIA = 1"));
    EXPECT_RECUSA(m.PDV->ImprimirAdministracaoSiTef(id, 1, false), TEF::EAdministracaoSiTef,
                  "Via nao confirmada. Confira o papel e a situacao antes de solicitar reimpressao.");
    EXPECT_TRUE(v.Impressora.AguardarSilencio());
    EXPECT_EQ(v.Impressora.Recebido().size(), papel.size());

    // An open sale refuses the administration.
    ASSERT_FALSE(p.AbrirVenda(m).isEmpty());
    EXPECT_RECUSA(m.PDV->AdministrarTEF(), EInvalidOpException,
                  "Conclua ou cancele a venda antes da administracao SiTef");
    m.Tela->hide();
}

namespace {

// The program killed in the administrative menu opened at Ctrl+T, once the
// library handed out the operation's NSU (field 133, its last): at `ponto`,
// after its safety copy was written or before.
void AdministrarAteMorrer(const QString& pasta, const char* ponto) {
    TVendaCartao v;
    v.CliSiTef.Cenario(CenarioEstornoAdministrativo());
    GravarPastas(v, pasta);
    TProgramaComCartao p(v);
    TModulosPDV& m = p.Iniciar();
    AoAbrir<Apresentacao::TFrmAdministracaoSiTef>([ponto](Apresentacao::TFrmAdministracaoSiTef* t) {
        MorrerNoPonto(ponto);
        t->btnNovaOperacao->click();
    });
    m.Tela->Acao(QStringLiteral("actTEFAdministracao"))->trigger();
    ADD_FAILURE() << "o menu terminou sem morrer";
}

// The administrative menu killed at `ponto` once the library handed out its
// NSU: one menu, nothing confirmed, the transaction pending at the library.
QJsonObject MatarNoMenu(const char* teste, const char* ponto, TVendaCartao& v) {
    const QJsonObject pastas = MatarERetomar(teste, ponto, v);
    if (pastas.isEmpty()) return pastas;
    EXPECT_EQ(v.Funcoes(), QList<int>{110});
    EXPECT_TRUE(v.Confirmacoes().isEmpty());
    EXPECT_EQ(v.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), 1);
    return pastas;
}

// The selected operation's "Regularizar" by key, the demonstration supervisor authorising.
void RegularizarComOSupervisor(Apresentacao::TFrmAdministracaoSiTef* t) {
    t->FLista->setCurrentItem(t->FLista->topLevelItem(0));
    AoAbrir<Caixa::TFrmValidarSupervisor>([](Caixa::TFrmValidarSupervisor* s) {
        s->edtUsuario->setCurrentIndex(s->edtUsuario->findText(QStringLiteral("SUPERVISOR DEMONSTRACAO")));
        s->edtSenha->setText(QStringLiteral("4321"));
        s->findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
    });
    t->btnRecuperar->setFocus();
    Tecla(t->btnRecuperar, Qt::Key_Space);
}

// The next menu by key, a reprint with nothing to confirm: the newest row's state (the rows in `linhas`).
QString AbrirMenuDeReimpressao(TVendaCartao& v, Apresentacao::TFrmAdministracaoSiTef* t, int& linhas) {
    v.CliSiTef.Cenario(QJsonObject{
        {"funcoes", QJsonArray{QJsonObject{{"funcao", 110},
                                           {"registrar", false},
                                           {"trocas", QJsonArray{CampoCliSiTef(121, QStringLiteral("REIMPRESSAO"))}},
                                           {"final", 0}}}}});
    t->btnNovaOperacao->setFocus();
    Tecla(t->btnNovaOperacao, Qt::Key_Space);
    linhas = t->FLista->topLevelItemCount();
    return linhas > 0 ? t->FLista->topLevelItem(0)->text(0) : QString();
}

} // namespace

// Killed after the menu's field 133: the journal holds the operation started
// without an answer, the working folder its safety copy, the library the
// transaction pending; every later menu was refused. At the next start the
// administration window (Ctrl+T) regularises it with the supervisor: the
// library still holds it, so its answer is stored, confirmed once, its copies
// printed, and the next menu opens.
TEST_F(VendaCartaoSiTef, AdministracaoMortaDepoisDoNSURegularizaPeloCtrlT) {
    if (NoFilho([](const QString& pasta) { AdministrarAteMorrer(pasta, "tef.copia_seguranca.gravada"); })) return;
    TVendaCartao v(false);
    const QJsonObject pastas = MatarNoMenu("AdministracaoMortaDepoisDoNSURegularizaPeloCtrlT", "tef.copia_seguranca.gravada", v);
    ASSERT_FALSE(pastas.isEmpty());
    EXPECT_TRUE(QFile::exists(v.CliSiTef.PastaTrabalho + QStringLiteral("/Kac_999.tef")));

    TProgramaComCartao p(v);
    TModulosPDV& m = p.Iniciar(false);
    QString antes, depois, nova;
    int linhas = 0;
    AoAbrir<Apresentacao::TFrmAdministracaoSiTef>([&](Apresentacao::TFrmAdministracaoSiTef* t) {
        ASSERT_EQ(t->FLista->topLevelItemCount(), 1);
        antes = t->FLista->topLevelItem(0)->text(0);
        RegularizarComOSupervisor(t);
        depois = t->FLista->topLevelItem(0)->text(0);
        nova = AbrirMenuDeReimpressao(v, t, linhas);
        t->Fechar();
    });
    Tecla(m.Tela, Qt::Key_T, Qt::ControlModifier);

    EXPECT_EQ(antes, QStringLiteral("Em execucao"));
    EXPECT_EQ(depois, QStringLiteral("Concluida"));
    EXPECT_EQ(linhas, 2);
    EXPECT_EQ(nova, QStringLiteral("Concluida"));
    // One confirmation, sent now; the transaction no longer pending; the operation's copies printed once.
    EXPECT_EQ(v.Funcoes(), (QList<int>{110, 110}));
    EXPECT_EQ(v.Confirmacoes(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(v.CliSiTef.Transacoes(QStringLiteral("confirmada")).size(), 1);
    EXPECT_EQ(v.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), 0);
    // The safety copy no longer holds a transaction the session would refuse the next menu for.
    if (QFile::exists(v.CliSiTef.PastaTrabalho + QStringLiteral("/Kac_999.tef"))) {
        TEF::TKacTEFRespCliSiTef copia;
        copia.LeArquivo(v.CliSiTef.PastaTrabalho + QStringLiteral("/Kac_999.tef"));
        EXPECT_TRUE(copia.CNFEnviado());
    }
    ASSERT_TRUE(v.Impressora.AguardarSilencio());
    EXPECT_EQ(v.Impressora.Recebido().count("CANCELAMENTO ADM"), 2);
    EXPECT_EQ(v.Valor(QStringLiteral("select count(*) from TB_PDV_TEF_ADMIN where ESTADO = 'CONCLUIDA' and "
                                     "OPERADOR_REGULARIZACAO is not null")),
              QStringLiteral("1"));
    m.Tela->hide();
    ApagarPastas(pastas);
}

// Killed between the menu's field 133 and its safety copy: nothing local
// holds an answer, the library holds the transaction pending and only its
// pending query (130) names it, so every later menu was refused. At the next
// start the administration window (Ctrl+T) regularises it with the
// supervisor: the library undoes it (nobody saw its answer, as with a
// payment in that state), the operation is released saying so, nothing is
// printed, and the next menu opens.
TEST_F(VendaCartaoSiTef, AdministracaoMortaAntesDaCopiaDesfazPeloCtrlT) {
    if (NoFilho([](const QString& pasta) { AdministrarAteMorrer(pasta, "tef.dialogo.nsu_recebido"); })) return;
    TVendaCartao v(false);
    const QJsonObject pastas = MatarNoMenu("AdministracaoMortaAntesDaCopiaDesfazPeloCtrlT", "tef.dialogo.nsu_recebido", v);
    ASSERT_FALSE(pastas.isEmpty());
    EXPECT_TRUE(QDir(v.CliSiTef.PastaTrabalho).entryList({QStringLiteral("*.tef")}, QDir::Files).isEmpty());

    TProgramaComCartao p(v);
    TModulosPDV& m = p.Iniciar(false);
    QString antes, recusa, depois, ocorrencia, nova;
    int linhas = 0;
    AoAbrir<Apresentacao::TFrmAdministracaoSiTef>([&](Apresentacao::TFrmAdministracaoSiTef* t) {
        ASSERT_EQ(t->FLista->topLevelItemCount(), 1);
        antes = t->FLista->topLevelItem(0)->text(0);
        // Another menu first: refused while the operation is pending.
        ResponderMensagem(QStringLiteral("pendente"), &recusa);
        t->btnNovaOperacao->setFocus();
        Tecla(t->btnNovaOperacao, Qt::Key_Space);
        RegularizarComOSupervisor(t);
        depois = t->FLista->topLevelItem(0)->text(0);
        t->FLista->setCurrentItem(t->FLista->topLevelItem(0));
        ocorrencia = t->FTexto->toPlainText();
        nova = AbrirMenuDeReimpressao(v, t, linhas);
        t->Fechar();
    });
    Tecla(m.Tela, Qt::Key_T, Qt::ControlModifier);

    EXPECT_EQ(antes, QStringLiteral("Em execucao"));
    EXPECT_TRUE(recusa.contains(QStringLiteral("Existe operacao administrativa pendente"))) << recusa.toStdString();
    EXPECT_EQ(depois, QStringLiteral("Resultado incerto"));
    EXPECT_TRUE(ocorrencia.contains(QStringLiteral("Ocorrencia: Desfeita na CliSiTef sob supervisao; documento da "
                                                   "CliSiTef: ")))
        << ocorrencia.toStdString();
    EXPECT_EQ(linhas, 2);
    EXPECT_EQ(nova, QStringLiteral("Concluida"));
    // Undone once, now; nothing confirmed, nothing left pending, nothing printed of it.
    EXPECT_EQ(v.Funcoes(), (QList<int>{110, 110}));
    EXPECT_EQ(v.Confirmacoes(), QStringList{QStringLiteral("0")});
    EXPECT_EQ(v.CliSiTef.Transacoes(QStringLiteral("desfeita")).size(), 1);
    EXPECT_EQ(v.CliSiTef.Transacoes(QStringLiteral("confirmada")).size(), 0);
    EXPECT_EQ(v.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), 0);
    ASSERT_TRUE(v.Impressora.AguardarSilencio());
    EXPECT_EQ(v.Impressora.Recebido().count("CANCELAMENTO ADM"), 0);
    EXPECT_EQ(v.Valor(QStringLiteral("select count(*) from TB_PDV_TEF_ADMIN where ESTADO = 'INCERTA' and "
                                     "OPERADOR_REGULARIZACAO is not null")),
              QStringLiteral("1"));
    m.Tela->hide();
    ApagarPastas(pastas);
}

TEST_F(VendaCartaoSiTef, AdministracaoPendenteOuDeOutraRota) {
    TVendaCartao v;
    v.CliSiTef.Cenario(CenarioEstornoAdministrativo());
    TProgramaComCartao p(v);
    TModulosPDV& m = p.Iniciar();
    QAction* acao = m.Tela->Acao(QStringLiteral("actTEFAdministracao"));
    // A pending operation of the terminal: no new one; a changed SiTef route: no regularisation.
    const TDtmPDV::TOpcoesSiTef opcoes = m.PDV->OpcoesSiTefComercial();
    const TConfiguracaoSessaoSiTef config = m.PDV->ConfiguracaoSiTefComercial(opcoes.Ambiente, opcoes.DiretorioDLL);
    const TEF::TPedidoAdministracaoSiTef pendente{NovoIdentificador(), config.CNPJ, config.Assinatura(), 1, 1};
    {
        TEF::TRegistroAdministracaoSiTefFireDAC diario(std::make_shared<BancoDados::TConexao>(v.T.Banco.Conectar()));
        (void)diario.Solicitar(pendente);
        (void)diario.Iniciar(pendente);
    }
    v.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set SITEF_LOJA = '00000002' where ID_CONFIGURACAO = 1"));
    QString existe, mudou;
    AoAbrir<Apresentacao::TFrmAdministracaoSiTef>([&](Apresentacao::TFrmAdministracaoSiTef* t) {
        ResponderMensagem(QStringLiteral("Existe operacao administrativa pendente"), &existe);
        t->btnNovaOperacao->click();
        for (int i = 0; i < t->FLista->topLevelItemCount(); ++i)
            if (t->FLista->topLevelItem(i)->text(3) == pendente.ID)
                t->FLista->setCurrentItem(t->FLista->topLevelItem(i));
        ResponderMensagem(QStringLiteral("Contexto administrativo mudou"), &mudou);
        t->btnRecuperar->click();
        t->Fechar();
    });
    acao->trigger();
    EXPECT_TRUE(existe.contains(
        QStringLiteral("Existe operacao administrativa pendente. Confira o resultado antes de iniciar outra.")));
    EXPECT_TRUE(mudou.contains(QStringLiteral("Contexto administrativo mudou; confira a operacao original")));
    EXPECT_TRUE(v.Funcoes().isEmpty());

    // Under the original route a supervisor releases it with the acquirer's reference; the menu opens again.
    v.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set SITEF_LOJA = '00000001' where ID_CONFIGURACAO = 1"));
    TSessaoComercialPDV sessao = m.PDV->SessaoComercial();
    int supervisor = 0;
    sessao.ValidarSupervisorTEF = [&supervisor] { return ++supervisor > 0; };
    sessao.CodigoSupervisor = [] { return 9; };
    m.PDV->ConfigurarSessaoComercial(sessao);
    QString linhaNova;
    AoAbrir<Apresentacao::TFrmAdministracaoSiTef>([&](Apresentacao::TFrmAdministracaoSiTef* t) {
        for (int i = 0; i < t->FLista->topLevelItemCount(); ++i)
            if (t->FLista->topLevelItem(i)->text(3) == pendente.ID)
                t->FLista->setCurrentItem(t->FLista->topLevelItem(i));
        AoAbrir<Mensagens::TfrmEntradaMensagemVCL>([](Mensagens::TfrmEntradaMensagemVCL* e) {
            e->findChild<QLineEdit*>(QStringLiteral("edtValor"))->setText(QStringLiteral("ADQ-2026-0001"));
            Mensagens::Teste::Clicar(e, "btnPrimario");
        });
        t->btnRecuperar->click();
        t->btnNovaOperacao->click();
        if (t->FLista->topLevelItemCount() == 2) linhaNova = t->FLista->topLevelItem(0)->text(0);
        t->Fechar();
    });
    acao->trigger();
    EXPECT_EQ(supervisor, 1);
    EXPECT_EQ(
        v.Valor(QStringLiteral("select ESTADO || '/' || OPERADOR_REGULARIZACAO from TB_PDV_TEF_ADMIN where ID = :I "
                               "and REGULARIZADA_EM is not null"),
                {{"I", pendente.ID}}),
        QStringLiteral("INCERTA/9"));
    EXPECT_EQ(linhaNova, QStringLiteral("Concluida"));
    EXPECT_EQ(v.Funcoes(), QList<int>{110});

    m.Tela->hide();
}

namespace {

// A debit attempt of 55.80 started (what a program killed after "PAG_INICIAR:"
// leaves, before the library answered) that the library holds approved and
// pending (its state started afresh), the program closed; the sale's ID.
QString IniciarTentativaQueSoAConsultaConhece(TVendaCartao& v) {
    QString venda;
    TEF::TDadosPedidoSiTef pedido;
    {
        TProgramaComCartao p(v);
        TModulosPDV& m = p.Iniciar();
        venda = p.AbrirVenda(m);
        Vendas::TServicoVendas& servico = m.PDV->VendasComerciais();
        Vendas::TPedidoPreparacaoPagamentos emPagamento;
        emPagamento.ID = venda;
        emPagamento.Chave = QUuid::createUuid().toString(QUuid::WithoutBraces);
        emPagamento.RevisaoEsperada = servico.Recuperar(venda).Revisao;
        (void)servico.PrepararPagamentos(emPagamento);
        const TDtmPDV::TOpcoesSiTef opcoes = m.PDV->OpcoesSiTefComercial();
        const Pagamentos::TPedidoPagamento preparado = m.PDV->PrepararPedidoSiTefComercial(
            TEF::TDadosPedidoSiTef::IniciarNoCheckout(
                venda, 1, 3, TEF::OperacaoSiTefDebito, Currency::Parse(QStringLiteral("55.80")),
                [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
            opcoes.Ambiente, opcoes.DiretorioDLL, {});
        (void)servico.CriarPagamento(venda, QStringLiteral("PAG_CRIAR:") + preparado.Pagamento.ID, preparado.Pagamento);
        (void)servico.IniciarProcessamentoPagamento(
            venda, QStringLiteral("PAG_INICIAR:") + QUuid::createUuid().toString(), preparado.Pagamento.ID);
        pedido = TEF::TDadosPedidoSiTef::DeJSON(preparado.Pagamento.DadosRecuperacao);
        m.Tela->hide();
    }
    QFile::remove(v.CliSiTef.ArquivoEstado);
    QJsonObject cenario = CenarioDemonstracao();
    cenario.insert(QStringLiteral("pendentes_iniciais"),
                   QJsonArray{QJsonObject{{"documento", pedido.Documento},
                                          {"data", pedido.DataFiscal.toString(QStringLiteral("yyyyMMdd"))},
                                          {"hora", pedido.DataFiscal.toString(QStringLiteral("HHmmss"))},
                                          {"valor", 5580},
                                          {"indice", 1},
                                          {"funcao", 2},
                                          {"nsu", "000900"}}});
    v.CliSiTef.ArquivoCenario = v.CliSiTef.Pasta + QStringLiteral("/cenario-pendente.json");
    v.CliSiTef.Cenario(cenario);
    return venda;
}

} // namespace

// A started attempt the library approved and of which this terminal kept only
// its start: the check reads the pending query's entry, which names no
// modality, and fails; the payment screen's "Verificar TEF" then offers the
// supervised undo, the library undoes the transaction, and the sale ends in
// cash without a second authorization.
TEST_F(VendaCartaoSiTef, VerificarTEFDesfazComOSupervisorATentativaQueSoAConsultaConhece) {
    TVendaCartao v;
    const QString venda = IniciarTentativaQueSoAConsultaConhece(v);
    ASSERT_FALSE(venda.isEmpty());

    QString partida, avanco, falha, pergunta, verificar, estadoFinal;
    ResponderMensagem(QStringLiteral("Retomada do pagamento SiTef"), &partida);
    TProgramaComCartao p(v);
    TModulosPDV& m = p.Iniciar(false);
    Esperar([&] { return !partida.isEmpty(); });
    EXPECT_TRUE(partida.contains(QLatin1String(TEF::MensagemTentativaSomenteConsultaSiTef))) << partida.toStdString();
    ASSERT_EQ(m.Selecao.ID(), venda);

    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        avanco = f->btnAvancar->text();
        ResponderMensagem(QLatin1String(TEF::MensagemTentativaSomenteConsultaSiTef), &falha);
        ResponderMensagem(QStringLiteral("consulta de pendencias"), &pergunta);
        AoAbrir<Caixa::TFrmValidarSupervisor>([](Caixa::TFrmValidarSupervisor* s) {
            s->edtUsuario->setCurrentIndex(s->edtUsuario->findText(QStringLiteral("SUPERVISOR DEMONSTRACAO")));
            s->edtSenha->setText(QStringLiteral("4321"));
            s->findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
        });
        ResponderMensagem(QStringLiteral("Verificar TEF|"), &verificar);
        Tecla(f, Qt::Key_F12);
        f->edtValorFormaPagamento->setText(QStringLiteral("55,80"));
        Tecla(f, Qt::Key_F1);
        FecharQuandoConcluida(f, &estadoFinal);
    });
    m.Tela->Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();

    EXPECT_TRUE(falha.contains(QLatin1String(TEF::MensagemTentativaSomenteConsultaSiTef))) << falha.toStdString();
    EXPECT_EQ(avanco, QStringLiteral("Verificar TEF"));
    EXPECT_TRUE(pergunta.contains(QStringLiteral("Desfazer a tentativa na CliSiTef com o supervisor?")))
        << pergunta.toStdString();
    EXPECT_EQ(verificar, QStringLiteral("Verificar TEF|") + QString::fromLatin1(TEF::MensagemSiTefEncerrado) +
                             QStringLiteral("|"));
    EXPECT_EQ(estadoFinal, QStringLiteral("Venda concluída"));
    const Vendas::TDadosVenda dados = m.PDV->VendasComerciais().Recuperar(venda);
    EXPECT_EQ(dados.Estado, Vendas::TEstadoVenda::evConcluida);
    ASSERT_EQ(dados.Pagamentos.size(), 2);
    EXPECT_EQ(dados.Pagamentos[0].Estado, Vendas::TEstadoPagamento::epCancelado);
    EXPECT_TRUE(dados.Pagamentos[0].DadosRecuperacao.contains(QLatin1String(TEF::ErroNaoConfirmacaoCliSiTef)));
    // Undone in the library, never charged again.
    EXPECT_EQ(v.Confirmacoes(), QStringList{QStringLiteral("0")});
    EXPECT_EQ(v.CliSiTef.Transacoes(QStringLiteral("desfeita")).size(), 1);
    EXPECT_TRUE(v.Funcoes().isEmpty());
    m.Tela->hide();
}

namespace {

// What a program killed inside the supervised undo leaves: the attempt the
// pending query alone knows (the start-up's query stored its entry);
// "Verificar TEF" undoes it with the supervisor and the program dies right
// after the library took the undo ("tef.clisitef.finalizada").
void DesfazerSupervisionadoAteMorrer(const QString& pasta) {
    TVendaCartao v;
    (void)IniciarTentativaQueSoAConsultaConhece(v);
    GravarPastas(v, pasta);

    ResponderMensagem(QStringLiteral("Retomada do pagamento SiTef"));
    TProgramaComCartao p(v);
    TModulosPDV& m = p.Iniciar(false);
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        ResponderMensagem(QLatin1String(TEF::MensagemTentativaSomenteConsultaSiTef));
        ResponderMensagem(QStringLiteral("Desfazer a tentativa na CliSiTef com o supervisor?"));
        AoAbrir<Caixa::TFrmValidarSupervisor>([](Caixa::TFrmValidarSupervisor* s) {
            MorrerNoPonto("tef.clisitef.finalizada");
            s->edtUsuario->setCurrentIndex(s->edtUsuario->findText(QStringLiteral("SUPERVISOR DEMONSTRACAO")));
            s->edtSenha->setText(QStringLiteral("4321"));
            s->findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
        });
        Tecla(f, Qt::Key_F12);
    });
    m.Tela->Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();
    ADD_FAILURE() << "o desfazimento terminou sem morrer";
}

// The pending query's entries of the working folder (function 130).
QStringList ConsultasPendenciasNaPasta(const QString& trabalho) {
    QStringList r;
    for (const QFileInfo& i : QDir(trabalho).entryInfoList(QDir::Files)) {
        QFile f(i.filePath());
        static const QRegularExpression funcao130(QStringLiteral("^899-110\\s*=\\s*130\\s*$"),
                                                  QRegularExpression::MultilineOption);
        if (f.open(QIODevice::ReadOnly) && funcao130.match(QString::fromLatin1(f.readAll())).hasMatch())
            r << i.fileName();
    }
    return r;
}

} // namespace

// Killed inside the supervised undo of an attempt known only from the
// pending query, once the library had undone it: the library lists nothing
// for the document any more, yet the folder keeps the query's entry. Back on
// the payment screen "Verificar TEF" closes the attempt as not charged with
// the supervisor and the acquirer's reference (typed), the entry goes, the
// library is asked for nothing more, and the sale ends in cash.
TEST_F(VendaCartaoSiTef, DesfazimentoSupervisionadoMortoEncerraSemCobrancaPeloVerificarTEF) {
    if (NoFilho(DesfazerSupervisionadoAteMorrer)) return;
    TVendaCartao v(false);
    const QJsonObject pastas = MatarERetomar("DesfazimentoSupervisionadoMortoEncerraSemCobrancaPeloVerificarTEF",
                                             "tef.clisitef.finalizada", v);
    ASSERT_FALSE(pastas.isEmpty());
    const QString venda = v.Valor(QStringLiteral("select ID from TB_PDV_VENDA"));
    ASSERT_EQ(v.CliSiTef.Transacoes(QStringLiteral("desfeita")).size(), 1);
    ASSERT_EQ(v.Valor(QStringLiteral("select ESTADO from TB_PDV_PAGAMENTO")), QStringLiteral("PROCESSANDO"));
    ASSERT_FALSE(ConsultasPendenciasNaPasta(v.CliSiTef.PastaTrabalho).isEmpty());

    QString falha, pergunta, semCobranca, verificar, estadoFinal;
    ResponderMensagem(QStringLiteral("Retomada do pagamento SiTef"));
    TProgramaComCartao p(v);
    TModulosPDV& m = p.Iniciar(false);
    ASSERT_EQ(m.Selecao.ID(), venda);
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        ResponderMensagem(QLatin1String(TEF::MensagemTentativaSomenteConsultaSiTef), &falha);
        ResponderMensagem(QStringLiteral("Desfazer a tentativa na CliSiTef com o supervisor?"), &pergunta);
        ResponderMensagem(QStringLiteral("nao lista mais esta tentativa"), &semCobranca);
        AoAbrir<QInputDialog>([](QInputDialog* d) {
            QLineEdit* campo = d->findChild<QLineEdit*>();
            QTest::keyClicks(campo, QStringLiteral("ADQ-0900-SEM"));
            QTest::keyClick(campo, Qt::Key_Return);
        });
        AoAbrir<Caixa::TFrmValidarSupervisor>([](Caixa::TFrmValidarSupervisor* s) {
            s->edtUsuario->setCurrentIndex(s->edtUsuario->findText(QStringLiteral("SUPERVISOR DEMONSTRACAO")));
            QTest::keyClicks(s->edtSenha, QStringLiteral("4321"));
            QTest::keyClick(s->edtSenha, Qt::Key_Return);
        });
        ResponderMensagem(QStringLiteral("Verificar TEF|"), &verificar);
        Tecla(f, Qt::Key_F12);
        f->edtValorFormaPagamento->setText(QStringLiteral("55,80"));
        Tecla(f, Qt::Key_F1);
        FecharQuandoConcluida(f, &estadoFinal);
    });
    m.Tela->Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();

    EXPECT_TRUE(falha.contains(QLatin1String(TEF::MensagemTentativaSomenteConsultaSiTef))) << falha.toStdString();
    EXPECT_FALSE(pergunta.isEmpty());
    EXPECT_TRUE(semCobranca.contains(QStringLiteral("ficou sem cobranca?"))) << semCobranca.toStdString();
    EXPECT_EQ(verificar, QStringLiteral("Verificar TEF|") + QString::fromLatin1(TEF::MensagemSiTefEncerrado) +
                             QStringLiteral("|"));
    EXPECT_EQ(estadoFinal, QStringLiteral("Venda concluída"));
    const Vendas::TDadosVenda dados = m.PDV->VendasComerciais().Recuperar(venda);
    EXPECT_EQ(dados.Estado, Vendas::TEstadoVenda::evConcluida);
    ASSERT_EQ(dados.Pagamentos.size(), 2);
    EXPECT_EQ(dados.Pagamentos[0].Estado, Vendas::TEstadoPagamento::epRecusado);
    EXPECT_TRUE(dados.Pagamentos[0].DadosRecuperacao.contains(QStringLiteral("Referencia: ADQ-0900-SEM")));
    // The entry is gone; the library was asked for no second undo and no charge.
    EXPECT_TRUE(ConsultasPendenciasNaPasta(v.CliSiTef.PastaTrabalho).isEmpty());
    EXPECT_EQ(v.Confirmacoes(), QStringList{QStringLiteral("0")});
    EXPECT_EQ(v.CliSiTef.Transacoes(QStringLiteral("desfeita")).size(), 1);
    EXPECT_TRUE(v.CliSiTef.Transacoes(QStringLiteral("pendente")).isEmpty());
    m.Tela->hide();
    ApagarPastas(pastas);
}
