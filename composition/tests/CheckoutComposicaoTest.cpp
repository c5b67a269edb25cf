// The checkout window as the program builds it over the demonstration shop:
// a sale from F12 through its items to cash and "Venda concluída", with the
// opening dialog and the payment screen fed by the composition's contexts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "cancellation/screens/TelaCancelamentoEdicao.h"
#include "cancellation/screens/TelaHistoricoCancelamentoVenda.h"
#include "cash/AberturaDiaFireDAC.h"
#include "checkout/TelaAberturaVenda.h"
#include "checkout/TelaFechamentoVenda.h"
#include "checkout/TelaPrincipal.h"
#include "checkout/origens/TelasBuscaOrigem.h"
#include "composition/TelaPrincipalComposicao.h"
#include "composition/tests/CaixaProgramaTeste.h"
#include "composition/tests/ProgramaTeste.h"
#include "foundation/database/Transacao.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::Teste;
using Kestro::Mensagens::Teste::AoAbrir;
using Kestro::Mensagens::Teste::SalvarCaptura;
using Kestro::Mensagens::Teste::Tecla;

namespace {

using Mensagens::Teste::Quando;

// A modal window nobody answers would hold the test: name it and close it.
void VigiarJanelas(QTimer& vigia) {
    QObject::connect(&vigia, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isModal()) {
                ADD_FAILURE() << "janela sem resposta: " << w->metaObject()->className() << " "
                              << w->windowTitle().toStdString();
                w->hide();
            }
    });
    vigia.start(8000);
}

} // namespace

TEST(CheckoutComposicao, DoF12AVendaConcluidaEmDinheiroNaLojaDeDemonstracao) {
    TProgramaTeste t;
    QTimer vigia;
    VigiarJanelas(vigia);
    TProgramaPDV programa(t.Opcoes());
    ASSERT_TRUE(programa.Iniciar());
    TModulosPDV& m = programa.Modulos();
    ASSERT_NE(m.Tela, nullptr);
    // The start-up registered the terminal.
    AbrirDiaDemonstracao(t);
    // An export of the register file before the sale records the watched tables.
    const std::shared_ptr<const Fiscal::TControleInEx> controle = m.PDV->ControleInEx();
    ASSERT_NE(controle, nullptr);
    const auto exportar = [&] {
        BancoDados::TConexao c = t.Banco.Conectar();
        QStringList divergentes;
        for (const char* tabela : {"TB_ECF", "TB_PRODUTO", "TB_DAV", "TB_DAV_ITEM", "TB_CUPOM", "TB_CUPOM_ITEM"})
            if (!controle->VerificarTabela(c, QString::fromLatin1(tabela))) divergentes << QString::fromLatin1(tabela);
        return divergentes;
    };
    EXPECT_EQ(exportar(), QStringList());
    m.Conexao->Operador()->SetCodigo(1);
    m.Conexao->RecarregarMovimentoCaixa();

    Apresentacao::TFrmKestroVevUVU& tela = *m.Tela;
    ASSERT_TRUE(MostrarTelaPrincipal(tela));

    const TVendaEmDinheiro concluida = VenderEmDinheiro(tela, m);
    const QString venda = concluida.Venda;
    ASSERT_FALSE(venda.isEmpty());
    const QString &primeiraForma = concluida.PrimeiraForma, &estadoFinal = concluida.EstadoFinal,
                  &troco = concluida.Troco;

    EXPECT_EQ(primeiraForma, QStringLiteral("F1 - DINHEIRO"));
    EXPECT_EQ(estadoFinal, QStringLiteral("Venda concluída"));
    EXPECT_EQ(troco, QStringLiteral("R$ 4,20"));
    const Vendas::TDadosVenda dados = m.PDV->VendasComerciais().Recuperar(venda);
    EXPECT_EQ(dados.Estado, Vendas::TEstadoVenda::evConcluida);
    EXPECT_EQ(dados.Finalidade, Vendas::TFinalidadeVenda::fvNaoFiscal);
    EXPECT_EQ(Valor(t, QStringLiteral("select f.VL_PAGO || '|' || f.VL_TROCO from TB_CUPOM_FINALIZADORA f join "
                                      "TB_PDV_VENDA v on v.LEGADO_ECF = f.ECF and v.LEGADO_EMISSAO = f.DT_EMISSAO "
                                      "where v.ID = :V"),
                    {{"V", venda}}),
              QStringLiteral("60.00|4.20"));
    // Ready for the next sale.
    EXPECT_TRUE(m.Selecao.ID().isEmpty());
    // The next export finds the sale's coupon rows accounted for: no table marks the file.
    EXPECT_EQ(exportar(), QStringList());

    // The non-fiscal terminal asks nothing of the NFC-e before payment.
    const Apresentacao::TContextoTelaFechamentoVenda contexto = tela.OperacoesFechamento().CriarContexto();
    EXPECT_TRUE(contexto.BloqueioFiscalNFCe().isEmpty());
    EXPECT_TRUE(tela.OperacoesFechamento().Pendencias(dados).isEmpty());
    EXPECT_EQ(contexto.SituacaoCliente(999), QString());
    // Settings are read at each call.
    EXPECT_EQ(contexto.TempoResumoFinal(), 8);
    t.Config.Config->WriteInteger(QStringLiteral("PDV"), QStringLiteral("TempoResumoFinalSegundos"), 3);
    EXPECT_EQ(contexto.TempoResumoFinal(), 3);

    // The actions are the composition's: the DAV search opens instead of the unavailable text.
    bool buscaDAV = false;
    AoAbrir<Apresentacao::TFrmDAVBusca>([&](Apresentacao::TFrmDAVBusca* b) {
        buscaDAV = true;
        Tecla(b, Qt::Key_Escape);
    });
    tela.Acao(QStringLiteral("actRegistrarDAV"))->trigger();
    EXPECT_TRUE(buscaDAV);
    tela.hide();
}

// The opening dialog as the program builds it: a registered customer typed
// by name fills its data and locks the CPF/CNPJ; the sale keeps the consumer
// with digits only and the checkout's customer takes it.
TEST(CheckoutComposicao, AberturaComClienteCadastradoDigitadoPeloNome) {
    TProgramaTeste t;
    {
        BancoDados::TConexao c = t.Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        tx.Executar(QStringLiteral(
            "insert into TB_CLIENTE (ID_CLIENTE, NOME, CPF_CNPJ, TELEFONE, ENDERECO, BAIRRO, CIDADE, UF, CEP, "
            "SITUACAO) values (7, 'ANA PEREIRA', '52998224725', '48999998888', 'RUA B, 2', 'CENTRO', 'FLORIANOPOLIS', "
            "'SC', '88010000', 'L')"));
        tx.Confirmar();
    }
    QTimer vigia;
    VigiarJanelas(vigia);
    TProgramaPDV programa(t.Opcoes());
    ASSERT_TRUE(programa.Iniciar());
    TModulosPDV& m = programa.Modulos();
    ASSERT_NE(m.Tela, nullptr);
    AbrirDiaDemonstracao(t);
    m.Conexao->Operador()->SetCodigo(1);
    m.Conexao->RecarregarMovimentoCaixa();
    Apresentacao::TFrmKestroVevUVU& tela = *m.Tela;
    ASSERT_TRUE(MostrarTelaPrincipal(tela));

    bool abriu = false;
    AoAbrir<Apresentacao::TFrmCupomAbertura>([&](Apresentacao::TFrmCupomAbertura* d) {
        abriu = true;
        QTest::keyClicks(d->edtNOME, QStringLiteral("ana pereira"));
        EXPECT_EQ(d->edtID_CLIENTE->text(), QStringLiteral("00007"));
        EXPECT_EQ(d->edtCPF_CNPJ->text(), QStringLiteral("529.982.247-25"));
        EXPECT_FALSE(d->edtCPF_CNPJ->isEnabled());
        EXPECT_EQ(d->edtTELEFONE->text(), QStringLiteral("(48) 99999.8888"));
        EXPECT_EQ(d->edtCEP->text(), QStringLiteral("88.010-000"));
        Tecla(d, Qt::Key_F12);
    });
    tela.Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();
    ASSERT_TRUE(abriu);
    const QString venda = m.Selecao.ID();
    ASSERT_FALSE(venda.isEmpty());
    const Vendas::TConsumidorVenda c = m.PDV->VendasComerciais().Recuperar(venda).Consumidor;
    EXPECT_EQ(c.IDCliente, 7);
    EXPECT_EQ(c.Nome, QStringLiteral("ANA PEREIRA"));
    EXPECT_EQ(c.Documento, QStringLiteral("52998224725"));
    EXPECT_EQ(c.Telefone, QStringLiteral("48999998888"));
    EXPECT_EQ(c.Endereco, QStringLiteral("RUA B, 2"));
    EXPECT_EQ(c.Cidade, QStringLiteral("FLORIANOPOLIS"));
    EXPECT_EQ(c.UF, QStringLiteral("SC"));
    EXPECT_EQ(c.CEP, QStringLiteral("88010000"));
    EXPECT_EQ(m.Conexao->Cliente()->Codigo(), 7);
    tela.hide();
}

// Ctrl+X with no sale on screen: the history of the terminal lists the cash
// sale just concluded (a non-fiscal one: "-" for its NFC-e), it opens the
// edit cancellation screen, the operator gives a reason and the refund's
// proof, the sale is cancelled with its non-fiscal order, and the history,
// still open, shows it cancelled.
TEST(CheckoutComposicao, CtrlXCancelaVendaNaoFiscalPeloHistorico) {
    TProgramaTeste t;
    QTimer vigia;
    VigiarJanelas(vigia);
    TProgramaPDV programa(t.Opcoes());
    ASSERT_TRUE(programa.Iniciar());
    TModulosPDV& m = programa.Modulos();
    ASSERT_NE(m.Tela, nullptr);
    AbrirDiaDemonstracao(t);
    m.Conexao->Operador()->SetCodigo(1);
    m.Conexao->RecarregarMovimentoCaixa();
    Apresentacao::TFrmKestroVevUVU& tela = *m.Tela;
    ASSERT_TRUE(MostrarTelaPrincipal(tela));
    const QString venda = VenderEmDinheiro(tela, m).Venda;
    ASSERT_FALSE(venda.isEmpty());
    ASSERT_TRUE(m.Selecao.ID().isEmpty());

    QStringList historico, edicao;
    AoAbrir<Cancelamento::TFrmHistoricoCancelamentoVenda>([&](Cancelamento::TFrmHistoricoCancelamentoVenda* h) {
        historico << (h->FInicio->date() == QDate::currentDate().addDays(-7) && h->FFim->date() == QDate::currentDate()
                          ? QStringLiteral("sete dias")
                          : h->FInicio->date().toString());
        historico << h->FResumo->text();
        const QTreeWidgetItem* linha = h->FLista->topLevelItem(0);
        historico << (linha ? linha->text(1) + "|" + linha->text(2) + "|" + linha->text(4) + "|" + linha->text(5)
                            : QStringLiteral("<vazia>"));
        SalvarCaptura(*h, QStringLiteral("historico-cancelamento.png"));
        // An end before the start is refused without searching.
        h->FFim->setDate(QDate::currentDate().addDays(-8));
        h->Buscar();
        historico << h->FResumo->text();
        h->FFim->setDate(QDate::currentDate());
        h->Buscar();
        h->FLista->setCurrentItem(h->FLista->topLevelItem(0));
        AoAbrir<Cancelamento::TFrmCancelamentoEdicao>([&](Cancelamento::TFrmCancelamentoEdicao* e) {
            edicao << e->Resumo->text();
            ASSERT_EQ(e->Linhas().size(), 1);
            const Cancelamento::TFrmCancelamentoEdicao::TLinha& l = e->Linhas()[0];
            e->Motivo->setPlainText(QStringLiteral("ok"));
            l.Troco->setText(QStringLiteral("4,20"));
            l.Prova->setText(QStringLiteral("Devolvido em especie"));
            e->Conferido->setChecked(true);
            e->Executar(); // a concluded sale needs three characters
            edicao << e->Resultado->text();
            e->Motivo->setPlainText(QStringLiteral("Cliente devolveu"));
            edicao << l.Liquido->text();
            SalvarCaptura(*e, QStringLiteral("cancelamento-edicao.png"));
            e->Executar();
        });
        h->Abrir();
        historico << h->FResumo->text();
        historico << (h->FLista->topLevelItem(0) ? h->FLista->topLevelItem(0)->text(1) : QString());
        historico << (h->Alterou() ? QStringLiteral("alterou") : QStringLiteral("nada"));
        h->Fechar();
    });
    tela.Acao(QStringLiteral("actCancelarCupom"))->trigger();

    const QString lista = QStringLiteral("1 venda(s), limite 200. Selecione uma venda para abrir o cancelamento.");
    EXPECT_EQ(historico,
              QStringList({QStringLiteral("sete dias"), lista, QStringLiteral("CONCLUIDA|55,80|-|-"),
                           QStringLiteral("Periodo invalido: a data inicial deve ser anterior ou igual a final."),
                           lista, QStringLiteral("CANCELADA"), QStringLiteral("alterou")}));
    EXPECT_EQ(edicao, QStringList({QStringLiteral("   Cupom nao fiscal   |   Caixa 001"),
                                   QStringLiteral("Motivo obrigatorio: preencha ate 200 caracteres."),
                                   QStringLiteral("Valor devolvido: R$ 55,80")}));
    const Vendas::TDadosVenda dados = m.PDV->VendasComerciais().Recuperar(venda);
    EXPECT_EQ(dados.Estado, Vendas::TEstadoVenda::evCancelada);
    EXPECT_EQ(dados.MotivoCancelamento, QStringLiteral("Cliente devolveu"));
    EXPECT_EQ(
        Valor(t, QStringLiteral("select count(*) from TB_PDV_CANCEL_NFISCAL where ID_VENDA = :V"), {{"V", venda}}),
        QStringLiteral("1"));
    tela.hide();
}

// The day's fund registered by a copy of the program that stopped before its
// receipt: the next start, its single-instance guard proving that copy gone,
// prints the receipt once; a start after it prints nothing more.
TEST(CheckoutComposicao, PartidaImprimeOComprovanteQueAExecucaoAnteriorNaoImprimiu) {
    TProgramaTeste t;
    QTimer vigia;
    VigiarJanelas(vigia);
    TOpcoesProgramaPDV o = t.Opcoes();
    o.InstanciaUnica = true;
    o.CaminhoInstanciaUnica = t.Banco.Caminho();
    const QString papel = t.Config.Pasta + QStringLiteral("/impressao-demonstracao.txt");
    const auto impresso = [&] {
        QFile f(papel);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    {
        TProgramaPDV anterior(o);
        ASSERT_TRUE(anterior.Iniciar()) << t.Erros.join(u'\n').toStdString();
        AbrirDiaDemonstracao(t);
    }
    ASSERT_EQ(Valor(t, QStringLiteral("select IMPRESSAO from TB_PDV_CAIXA")), QStringLiteral("PENDENTE"));
    const QByteArray antes = impresso();
    {
        TProgramaPDV seguinte(o);
        ASSERT_TRUE(seguinte.Iniciar()) << t.Erros.join(u'\n').toStdString();
    }
    EXPECT_EQ(Valor(t, QStringLiteral("select IMPRESSAO from TB_PDV_CAIXA")), QStringLiteral("IMPRESSA"));
    const QByteArray depois = impresso();
    EXPECT_EQ(depois.mid(antes.size()).count("SUPRIMENTO"), 1) << depois.mid(antes.size()).toStdString();
    {
        TProgramaPDV terceiro(o);
        ASSERT_TRUE(terceiro.Iniciar());
    }
    EXPECT_EQ(impresso().size(), depois.size());
}
