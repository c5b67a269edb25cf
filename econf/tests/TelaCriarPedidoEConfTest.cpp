// The request creation window over the real creation of a request: a sale of
// the sale service, whose NFC-e the SEFAZ simulator authorised, paid with
// 20.00 by PIX through an intermediary (its institution preserved) and 30.00
// in cash (5.00 of change).
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "econf/CriarPedidoEConfFireDAC.h"
#include "econf/telas/TelaCriarPedidoEConf.h"
#include "foundation/core/Excecao.h"
#include "foundation/messages/Dialogo.h"
#include "payments/PagamentoManual.h"
#include "payments/ProcessarPagamento.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/FixtureVendaSefaz.h"
#include "testsupport/fiscal/VendaComercialAutorizada.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"
#include "testsupport/janelas/JanelasTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

// Builds a paid sale with its authorised NFC-e for each test and gives the window the same load
// and save closures over a real database. The sale is 45.00, so 20.00 and 30.00 leave the 5.00 of
// change. The helpers reach the list by row: 0 is P1 and 1 is P2.
class TelaCriarPedidoEConf : public Kestro::Teste::FixtureVendaSefaz {
protected:
    void SetUp() override {
        FixtureVendaSefaz::SetUp();
        // The amounts are compared as text such as "R$ 30,00", so the result must not depend on
        // the locale of the computer.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        Vendas::TServicoVendas& s = *FLoja.Servico;
        const QString v = QStringLiteral("VTC");
        s.Abrir(v, QStringLiteral("AB-VTC"), Vendas::Teste::Terminal, Vendas::Teste::Operador, 3);
        s.AdicionarItem(v, QStringLiteral("IT-VTC"), Kestro::Teste::ItemVendaNFCe(QStringLiteral("1"), "9", "5.00"));
        s.IniciarPagamentos(v, QStringLiteral("INI-VTC"));
        Pagamentos::TPedidoPagamento pedido =
            Pagamentos::CriarPedidoPagamentoManual(v, QStringLiteral("P2"), QStringLiteral("CP-P2"), {},
                                                   Currency::Parse(u"20"), Vendas::TMeioPagamentoVenda::mpPixManual, 1);
        // This is the institution the window later shows as preserved, and what makes the
        // transactional establishment required for P2.
        pedido.Pagamento.Intermediador = {QStringLiteral("MKT"), QStringLiteral("Loja Virtual"),
                                          QStringLiteral("11444777000161"), QStringLiteral("E1"), 2};
        const auto pago =
            Pagamentos::TProcessarPagamento(FLoja.Servico, std::make_shared<Pagamentos::TGatewayPagamentoManual>())
                .Executar(pedido);
        ASSERT_EQ(pago.Pagamento.Estado, Vendas::TEstadoPagamento::epAprovado);
        // P1 is paid after P2 but is expected first in the list.
        PagarDinheiro(s, v, QStringLiteral("P1"), "30", 2);
        (void)s.Concluir(v, QStringLiteral("FIM-VTC"), false);
        // Each test moves the number on by 100, so the first one in a process uses 5100 and the
        // second 5200.
        const Kestro::Teste::TNFCeAutorizadaTeste a =
            Kestro::Teste::EmitirVendaConcluida(ParametrosBanco(), v, Base(), FNumero += 100);
        FChave = a.Chave;
        // The CNPJ is read from the issued document, so the context always fits the key; a
        // different one would be refused on loading.
        FContexto = {
            Valor(QStringLiteral("select CNPJ from TB_PDV_FISCAL_DOCUMENTO where ID = :D"), {{"D", a.Documento}})
                .ComoTexto(),
            QStringLiteral("SP"), 2, Vendas::Teste::Terminal, Vendas::Teste::Operador};
        FConexao = std::make_shared<BancoDados::TConexao>(ParametrosBanco());
        FConexao->Abrir();
        FCriacao = std::make_unique<TCriarPedidoEConfFireDAC>(FConexao, QStringLiteral("Kestro 1.0"), FContexto);
    }
    // The closures use FCriacao of the fixture, so the window must not outlive the test.
    std::unique_ptr<TFrmCriarPedidoEConf> Tela() {
        auto t = std::make_unique<TFrmCriarPedidoEConf>(
            nullptr, [this](const QString& c) { return FCriacao->Carregar(c); },
            [this](const TPedidoEConf& p) { return FCriacao->Gravar(p); });
        t->DefinirContexto(FContexto);
        return t;
    }
    // Qt gives a null item for a row that does not exist, so the tests check the number of rows
    // before using these helpers.
    static QString Coluna(TFrmCriarPedidoEConf& t, int linha, int coluna) {
        return t.PagamentosCriacaoEConf->topLevelItem(linha)->text(coluna);
    }
    // Ticking does not make the row current. The tick decides what is saved; the current row
    // decides which payment the fields below show.
    static void Marcar(TFrmCriarPedidoEConf& t, int linha, bool marcado) {
        t.PagamentosCriacaoEConf->topLevelItem(linha)->setCheckState(0, marcado ? Qt::Checked : Qt::Unchecked);
    }
    static void Selecionar(TFrmCriarPedidoEConf& t, int linha) {
        t.PagamentosCriacaoEConf->setCurrentItem(t.PagamentosCriacaoEConf->topLevelItem(linha));
    }

    QString FChave;
    TContextoOperacaoEConf FContexto;
    std::shared_ptr<BancoDados::TConexao> FConexao;
    std::unique_ptr<TCriarPedidoEConfFireDAC> FCriacao;
    // It is static because googletest creates a new fixture object for each test; a plain member
    // would start again at 5000.
    static inline int FNumero = 5000; // the simulator remembers every number it saw
};

TEST_F(TelaCriarPedidoEConf, CarregaExigeOsDadosFaltantesEGrava) {
    auto t = Tela();
    t->show();
    EXPECT_EQ(t->windowTitle(), QStringLiteral("Novo evento de conciliação - ") + FContexto.CNPJ +
                                    QStringLiteral(" - Terminal ") + QString::number(FContexto.Terminal) +
                                    QStringLiteral(" - Homologacao"));
    EXPECT_FALSE(t->Confirmar()->isEnabled());
    EXPECT_FALSE(t->FCampos->isEnabled());
    // The direct call goes round the disabled button and shows that the save has its own check.
    EXPECT_RECUSA(t->Gravar(), EArgumentException, "Carregue a NFC-e antes de gravar o pedido.");

    // Blanks around the key are trimmed before the checks.
    struct TCaso {
        // The first case has 44 characters with its leading blank and 43 without it, so it passes
        // the length check unless the key is trimmed first. The second has 44 characters and a
        // letter at the end.
        QString chave;
        const char* mensagem;
    } recusas[] = {{QStringLiteral(" ") + FChave.left(43), "Informe a chave da NFC-e com 44 digitos."},
                   {FChave.left(43) + u'X', "A chave da NFC-e deve conter somente digitos."}};
    for (const TCaso& k : recusas) {
        t->ChaveNFCeEConf->setText(k.chave);
        EXPECT_RECUSA(t->Carregar(), EArgumentException, k.mensagem);
        EXPECT_EQ(t->FDiagnostico->text(), QString::fromLatin1(k.mensagem));
        // Qt gives the focus only in an active window, so the focus is not required where the test
        // window could not be activated.
        EXPECT_TRUE(t->ChaveNFCeEConf->hasFocus() || !t->isActiveWindow());
    }
    t->ChaveNFCeEConf->setText(FChave);
    t->Carregar();
    ASSERT_EQ(t->PagamentosCriacaoEConf->topLevelItemCount(), 2);
    // P1 (cash) and P2 (PIX through the intermediary), in the store's order.
    EXPECT_EQ(Coluna(*t, 0, 0), QStringLiteral("Pagamento 1"));
    EXPECT_EQ(Coluna(*t, 0, 1), QStringLiteral("01"));
    EXPECT_EQ(Coluna(*t, 0, 2), QStringLiteral("R$ 30,00"));
    EXPECT_EQ(Coluna(*t, 0, 4), QStringLiteral("Recebimento conferido"));
    EXPECT_EQ(Coluna(*t, 1, 2), QStringLiteral("R$ 20,00"));
    // Ten characters are a full date with day, month, four-digit year and separators. The day
    // itself depends on when the test runs.
    EXPECT_EQ(Coluna(*t, 1, 3).size(), 10);
    // Payments that can be used come already ticked.
    EXPECT_EQ(t->PagamentosCriacaoEConf->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_TRUE(t->Confirmar()->isEnabled());
    EXPECT_TRUE(t->FCampos->isEnabled());
    EXPECT_EQ(t->FTransLabel->text(), QStringLiteral("CNPJ transacional (opcional)"));

    // The labels follow the current payment: the fields optional for the cash of P1 become
    // required for P2, marked with an asterisk.
    Selecionar(*t, 1);
    EXPECT_EQ(t->FTransLabel->text(), QStringLiteral("CNPJ estabelecimento transacional *"));
    EXPECT_EQ(t->FUFLabel->text(), QStringLiteral("UF transacional *"));
    EXPECT_EQ(t->FOrigem->text(), QStringLiteral("Instituicao preservada: Loja Virtual - 11444777000161\nBandeira: "
                                                 "   Autorizacao: "));
    EXPECT_FALSE(t->DescricaoPagamentoEConf->isEnabled());
    // The preserved institution asks for the transactional establishment.
    EXPECT_RECUSA(t->Gravar(), EArgumentException, "Informe o CNPJ do estabelecimento transacional com 14 digitos.");
    EXPECT_EQ(t->FDiagnostico->text(),
              QStringLiteral("Informe o CNPJ do estabelecimento transacional com 14 digitos."));
    // The text goes to the current payment, P2. The next refusal moves on to the state, which
    // shows that the CNPJ was accepted.
    t->CNPJTransacionalEConf->setText(QStringLiteral("11444777000161"));
    EXPECT_RECUSA(t->Gravar(), EArgumentException, "Selecione a UF do estabelecimento transacional.");
    t->UFTransacionalEConf->setCurrentText(QStringLiteral("SP"));
    // A receiving UF alone makes the receiving CNPJ required.
    Selecionar(*t, 0);
    t->UFRecebedorEConf->setCurrentText(QStringLiteral("SC"));
    EXPECT_EQ(t->FRecLabel->text(), QStringLiteral("CNPJ estabelecimento recebedor *"));
    EXPECT_RECUSA(t->Gravar(), EArgumentException, "Informe o CNPJ do estabelecimento recebedor com 14 digitos.");
    // Index 0 is the empty choice; clearing the state makes the CNPJ optional again.
    t->UFRecebedorEConf->setCurrentIndex(0);
    EXPECT_EQ(t->FRecLabel->text(), QStringLiteral("CNPJ recebedor (opcional)"));
    // This changes P1, the current row. The saved text at the end must show "0" for it and nothing
    // for P2.
    t->IndicadorPagamentoEConf->setCurrentIndex(1);

    // No payment ticked.
    Marcar(*t, 0, false);
    Marcar(*t, 1, false);
    EXPECT_RECUSA(t->Gravar(), EArgumentException, "Selecione de 1 a 100 pagamentos.");
    Marcar(*t, 0, true);
    Marcar(*t, 1, true);
    // Coming back to P2 shows that its values survived the change of row and the removal of the
    // tick, and that the indicator chosen for P1 did not reach it.
    Selecionar(*t, 1);
    EXPECT_EQ(t->CNPJTransacionalEConf->text(), QStringLiteral("11444777000161"));
    EXPECT_EQ(t->UFTransacionalEConf->currentText(), QStringLiteral("SP"));
    EXPECT_EQ(t->IndicadorPagamentoEConf->currentIndex(), 0);
    Mensagens::Teste::SalvarCaptura(*t, QStringLiteral("econf-novo-pedido.png"));
    if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") == 1) {
        const QString docs = Kestro::Teste::PastaFontes() + QStringLiteral("/docs/econf-novo-pedido.png");
        // QFile::copy does not overwrite an existing file, so the old picture is removed first.
        QFile::remove(docs);
        QFile::copy(Mensagens::Teste::PastaCapturas() + QStringLiteral("/econf-novo-pedido.png"), docs);
    }

    // The real button is used this time, so a failure would end in a message and not in an
    // exception. The assertion below prints the diagnosis for that case.
    t->Confirmar()->click();
    ASSERT_EQ(t->ModalResultado(), Mensagens::mrOk) << t->FDiagnostico->text().toStdString();
    ASSERT_EQ(t->Resultado().size(), 36);
    EXPECT_FALSE(t->Processando());
    EXPECT_EQ(Valor(QStringLiteral("select count(*) from TB_PDV_ECONF_PEDIDO where ID = :I"), {{"I", t->Resultado()}})
                  .ComoInteiro(),
              1);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_PAGAMENTO")), 2);
    const QString dados =
        Valor(QStringLiteral("select DADOS_PEDIDO from TB_PDV_ECONF_PEDIDO where ID = :I"), {{"I", t->Resultado()}})
            .ComoTexto();
    // P1 went with "0 - À vista"; P2 with "Não informar" and its transactional establishment.
    EXPECT_TRUE(dados.contains(QStringLiteral("\"IDPagamento\":\"P1\",\"Indicador\":\"0\""))) << dados.toStdString();
    // An empty indicator is stored as an empty text and the field is not left out.
    EXPECT_TRUE(dados.contains(QStringLiteral("\"IDPagamento\":\"P2\",\"Indicador\":\"\""))) << dados.toStdString();
    EXPECT_TRUE(dados.contains(QStringLiteral("\"CNPJTransacional\":\"11444777000161\",\"UFTransacional\":\"SP\"")))
        << dados.toStdString();
}

TEST_F(TelaCriarPedidoEConf, ChaveAlteradaLimpaENaoConferidoNaoGrava) {
    // P2 lost its approval time: offered, not available.
    Sql(QStringLiteral("update TB_PDV_PAGAMENTO set APROVADO_EM = null where ID = 'P2'"));
    auto t = Tela();
    t->show();
    t->ChaveNFCeEConf->setText(FChave);
    // The click takes the operator's path, where the load runs from the button and not by a direct
    // call.
    t->CarregarNFCeEConf->click();
    ASSERT_EQ(t->PagamentosCriacaoEConf->topLevelItemCount(), 2);
    EXPECT_EQ(Coluna(*t, 1, 2), QStringLiteral("Nao conferido"));
    EXPECT_EQ(Coluna(*t, 1, 3), QStringLiteral("Nao comprovado"));
    EXPECT_EQ(t->PagamentosCriacaoEConf->topLevelItem(1)->checkState(0), Qt::Unchecked);
    Selecionar(*t, 1);
    // The fields stay closed for a payment that cannot be used, since filling them in would not
    // make it valid.
    EXPECT_FALSE(t->FCampos->isEnabled());
    const QString diagnostico = Coluna(*t, 1, 4);
    EXPECT_FALSE(diagnostico.isEmpty());
    // It can be ticked, but not saved.
    Marcar(*t, 1, true);
    // The message names the payment and repeats the diagnosis of its row, so the operator knows
    // which tick to remove.
    EXPECT_RECUSA(t->Gravar(), EArgumentException, ("Pagamento 2: " + diagnostico.toStdString()).c_str());
    // The refusal also makes the payment at fault the current row. Row 1 was already selected
    // here, so this shows that the selection is not lost.
    EXPECT_EQ(t->PagamentosCriacaoEConf->currentItem(), t->PagamentosCriacaoEConf->topLevelItem(1));

    // One digit changed after loading: the list is cleared and saving needs a new load.
    QString outra = FChave;
    // The last digit always changes: 1 becomes 2 and anything else becomes 1. The key keeps 44
    // digits and passes the checks of the window, so the refusal has to come from the load
    // closure.
    outra[43] = outra[43] == u'1' ? u'2' : u'1';
    t->ChaveNFCeEConf->setText(outra);
    EXPECT_EQ(t->PagamentosCriacaoEConf->topLevelItemCount(), 0);
    EXPECT_FALSE(t->Confirmar()->isEnabled());
    EXPECT_FALSE(t->FCampos->isEnabled());
    EXPECT_RECUSA(t->Gravar(), EArgumentException, "Carregue a NFC-e antes de gravar o pedido.");
    // A refusal of the load closure reaches the operator with the list empty.
    QString mensagem;
    // The answer is prepared before the click because the message opens during it, and nobody
    // would be there to close it.
    Mensagens::Teste::ResponderMensagem(QString(), &mensagem);
    t->CarregarNFCeEConf->click();
    EXPECT_TRUE(mensagem.contains(QStringLiteral("|Chave NFC-e invalida ou de outro estabelecimento/UF|")))
        << mensagem.toStdString();
    EXPECT_EQ(t->PagamentosCriacaoEConf->topLevelItemCount(), 0);
    // After a failed load the window must be usable again, with the running state cleared.
    EXPECT_TRUE(t->isEnabled());
    EXPECT_FALSE(t->Processando());
    t->Voltar()->click();
    EXPECT_EQ(t->ModalResultado(), Mensagens::mrCancel);
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_PEDIDO")), 0);
}

TEST_F(TelaCriarPedidoEConf, ExibirExigeContextoEClosures) {
    // An empty load closure is refused at the entry, even with a valid save closure.
    EXPECT_RECUSA((void)TFrmCriarPedidoEConf::Exibir(FContexto, {}, [](const TPedidoEConf& p) { return p; }),
                  EArgumentNilException, "Carga e gravacao de pedido EConf");
    TContextoOperacaoEConf sem = FContexto;
    sem.Operador = 0;
    EXPECT_THROW((void)TFrmCriarPedidoEConf::Exibir(sem, {}, {}), EArgumentException);
    // A save that is still running cannot be left.
    std::unique_ptr<TFrmCriarPedidoEConf> t;
    bool fechou = true;
    // The window is declared before it is built because the save closure refers to it. The closure
    // runs later, when the pointer is already set.
    t = std::make_unique<TFrmCriarPedidoEConf>(
        nullptr, [this](const QString& c) { return FCriacao->Carregar(c); },
        [&](const TPedidoEConf& p) {
            // The window is asked to close in the middle of the save. fechou starts as true, so
            // the test also fails if this closure is never called.
            t->close();
            fechou = !t->isVisible();
            return FCriacao->Gravar(p);
        });
    t->show();
    t->ChaveNFCeEConf->setText(FChave);
    t->Carregar();
    Selecionar(*t, 1);
    // P2 would require its transactional establishment, so it is left out; P1 alone needs nothing
    // more and the save reaches the closure.
    Marcar(*t, 1, false);
    t->Gravar();
    EXPECT_FALSE(fechou);
    // The refused close must not leave a cancel result behind: once the save ends, the window
    // closes as confirmed.
    EXPECT_EQ(t->ModalResultado(), Mensagens::mrOk);
}

} // namespace
} // namespace Kestro::PDV::Fiscal
