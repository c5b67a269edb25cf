// A debit card payment of the checkout killed (SIGKILL) in a process of its
// own at the points the library lets a test stop it, and the next start of
// the module settling it from evidence: the program's journal, the response
// files and the simulator library's state, which outlive the process.
// Whatever the point, the library authorized once, confirmed at most once
// and never undid a confirmed transaction; the sale holds one payment and no
// copy was confirmed twice.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include "composition/tests/CheckoutSiTefTeste.h"
#include "payments/tef/RecuperacaoSiTef.h"
#include "payments/tef/SessaoSiTef.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::PDV::Composicao::Teste;
using Vendas::TEstadoPagamento;

namespace {

// The debit script: the copies come before SiTef's NSU (field 133), or
// after it with nsuAntesDasVias.
QJsonObject RoteiroDebito(const QString& pausaInicio, const QString& pausaNSU, bool nsuAntesDasVias = false) {
    QJsonObject inicio = Kestro::Teste::TrocaCliSiTef(3, 0, QStringLiteral("INSIRA OU PASSE O CARTAO"));
    if (!pausaInicio.isEmpty()) inicio.insert(QStringLiteral("pausa"), pausaInicio);
    QJsonObject nsu = Kestro::Teste::CampoCliSiTef(133, QStringLiteral("SITEF000777"));
    if (!pausaNSU.isEmpty()) nsu.insert(QStringLiteral("pausa"), pausaNSU);
    using Kestro::Teste::CampoCliSiTef;
    QJsonArray trocas{inicio,
                      Kestro::Teste::TrocaCliSiTef(23, 0),
                      CampoCliSiTef(100, QStringLiteral("0100")),
                      CampoCliSiTef(105, QStringLiteral("20240315101112")),
                      CampoCliSiTef(156, QStringLiteral("REDE")),
                      CampoCliSiTef(134, QStringLiteral("000777")),
                      CampoCliSiTef(135, QStringLiteral("AUT777")),
                      CampoCliSiTef(161, QStringLiteral("1"))};
    if (nsuAntesDasVias) trocas << nsu;
    trocas << CampoCliSiTef(121, QStringLiteral("VIA CLIENTE\nAPROVADO"))
           << CampoCliSiTef(122, QStringLiteral("VIA LOJA\nAPROVADO"));
    if (!nsuAntesDasVias) trocas << nsu;
    trocas << CampoCliSiTef(950, QStringLiteral("01027058000191")) << CampoCliSiTef(951, QStringLiteral("01"))
           << CampoCliSiTef(952, QStringLiteral("AUT777"));
    return QJsonObject{{QStringLiteral("trocas"), trocas}, {QStringLiteral("final"), 0}};
}

enum class TPonto {
    NoInicioDoDialogo,
    DepoisDoNSU,
    DepoisDoNSUSemVias,
    AntesDaConfirmacao,
    DepoisDaConfirmacao,
    NaEtapa
};

struct TPagamentoInterrompido : TCheckoutSiTefPDV {
    const QString Venda = QStringLiteral("VENDA-MORTA");
    QString Impressao;
    int CobrancaAdquirente = 1;

    // etapa: with TPonto::NaEtapa, the checkout step the helper stops after.
    explicit TPagamentoInterrompido(TPonto ponto, const QString& etapa = {}) {
        Impressao = CliSiTef.Pasta + QStringLiteral("/impressao.bin");
        const QString pausa = CliSiTef.Pasta + QStringLiteral("/pausa");
        QJsonObject cenario{
            {QStringLiteral("funcoes"),
             QJsonArray{
                 RoteiroDebito(ponto == TPonto::NoInicioDoDialogo ? pausa : QString(),
                               ponto == TPonto::DepoisDoNSU || ponto == TPonto::DepoisDoNSUSemVias ? pausa : QString(),
                               ponto == TPonto::DepoisDoNSUSemVias)}}};
        if (ponto == TPonto::AntesDaConfirmacao) cenario.insert(QStringLiteral("pausa_finalizacao"), pausa);
        if (ponto == TPonto::DepoisDaConfirmacao) cenario.insert(QStringLiteral("pausa_finalizado"), pausa);
        CliSiTef.Cenario(cenario);
        AbrirVenda(Venda);
        Soltar();

        bool morto = false;
        QStringList argumentos{Banco.Caminho(), CliSiTef.PastaBiblioteca, CliSiTef.PastaTrabalho, Impressao, Venda};
        if (ponto == TPonto::NaEtapa) argumentos << etapa;
        const QByteArray saida = Kestro::Teste::MatarQuando(
            QStringLiteral("kestro_sitef_pdv_interrompido"), argumentos,
            [&](const QByteArray& s) { return s.contains("MARCO") || QFile::exists(pausa); }, &morto);
        EXPECT_TRUE(morto) << saida.constData();
        QFile::remove(pausa);
        // The library keeps its state; the next process is not stopped again.
        cenario.remove(QStringLiteral("pausa_finalizacao"));
        cenario.remove(QStringLiteral("pausa_finalizado"));
        CliSiTef.Cenario(cenario);

        Reabrir();
        TSessaoComercialPDV sessao = T->PDV->SessaoComercial();
        sessao.ValidarSupervisorTEF = [] { return true; };
        sessao.CodigoSupervisor = [] { return 9; };
        T->PDV->ConfigurarSessaoComercial(sessao);
        OpcoesSiTefTeste(*T, CliSiTef.PastaBiblioteca);
    }

    // What the killed process printed.
    QByteArray Impresso() const {
        QFile f(Impressao);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    Vendas::TPagamentoVenda Pagamento() {
        const Vendas::TDadosVenda dados = T->PDV->VendasComerciais().Recuperar(Venda);
        EXPECT_EQ(dados.Pagamentos.size(), 1);
        return dados.Pagamentos.isEmpty() ? Vendas::TPagamentoVenda() : dados.Pagamentos.first();
    }

    // What the library settled, in order ("1" confirmed, "0" undone).
    QStringList Liquidacoes() const {
        QStringList r;
        for (const QJsonObject& l : CliSiTef.Registro())
            if (l.value(QStringLiteral("evento")).toString() == u"finalizacao")
                r << QString::number(l.value(QStringLiteral("confirma")).toInt());
        return r;
    }

    bool Regularizar() {
        TDtmPDV::TPerguntasSiTefPendente perguntas;
        perguntas.PerguntarCobranca = [this](const QString&, const QString&, QString& referencia) {
            referencia = QStringLiteral("ADQ-REF-0777");
            return CobrancaAdquirente;
        };
        return T->PDV->RegularizarPagamentoSiTefComercial(Venda, Pagamento().ID, perguntas);
    }

    // Checks every row holds: one authorization, at most one confirmation, never an undo after it,
    // no copy confirmed twice, and the library's state agreeing with the payment.
    void ConferirInvariantes() {
        EXPECT_EQ(Cobrancas(), 1);
        const QStringList l = Liquidacoes();
        EXPECT_LE(l.count(QStringLiteral("1")), 1) << l.join(u',').toStdString();
        const qsizetype confirmou = l.indexOf(QStringLiteral("1"));
        if (confirmou >= 0) {
            EXPECT_EQ(l.indexOf(QStringLiteral("0"), confirmou), -1) << l.join(u',').toStdString();
        }
        EXPECT_EQ(Dados
                      ->Valor(QStringLiteral("select count(*) from (select VIA from TB_PDV_TEF_IMP_TENTATIVA where "
                                             "RESULTADO = 'CONFIRMADA' and REIMPRESSAO = 0 group by ID_PAGAMENTO, "
                                             "VIA having count(*) > 1)"))
                      .ComoInteiro(),
                  0);
        EXPECT_LE(CliSiTef.Transacoes(QStringLiteral("confirmada")).size(), 1);
        EXPECT_FALSE(T->PDV->SiTefComercialEmAndamento());
    }
};

class PagamentoSiTefInterrompido : public Mensagens::Teste::TesteComJanelas {};

// A kill after a step of the checkout, between the program's own writes.
struct TEtapaInterrompida {
    const char* Etapa;
    TEstadoPagamento Deixado; // the payment the killed process left
    int ViasDeixadas;         // copies it printed
    const char* Mensagem;     // what the next start's check answers
    int ViasNaRetomada;       // copies printed by the next start
};

class PagamentoSiTefInterrompidoNaEtapa : public Mensagens::Teste::TesteComJanelas,
                                          public ::testing::WithParamInterface<TEtapaInterrompida> {};

} // namespace

TEST_F(PagamentoSiTefInterrompido, MortoNoDialogoAntesDeQualquerRespostaEhDesfeito) {
    TPagamentoInterrompido t(TPonto::NoInicioDoDialogo);
    EXPECT_EQ(t.Pagamento().Estado, TEstadoPagamento::epEmProcessamento);
    bool semPendencias = true;
    EXPECT_EQ(t.T->PDV->VerificarPagamentoSiTef(t.Venda, semPendencias),
              QString::fromLatin1(TEF::MensagemSiTefEncerrado));
    EXPECT_EQ(t.Pagamento().Estado, TEstadoPagamento::epCancelado);
    EXPECT_TRUE(t.Pagamento().DadosRecuperacao.contains(QLatin1String(TEF::ErroNaoConfirmacaoCliSiTef)));
    EXPECT_EQ(t.Liquidacoes(), QStringList{QStringLiteral("0")});
    t.ConferirInvariantes();
}

TEST_F(PagamentoSiTefInterrompido, MortoDepoisDoNSUEhRecuperadoImpressoEConfirmado) {
    TPagamentoInterrompido t(TPonto::DepoisDoNSU);
    EXPECT_EQ(t.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), 1);
    bool semPendencias = true;
    EXPECT_EQ(t.T->PDV->VerificarPagamentoSiTef(t.Venda, semPendencias),
              QString::fromLatin1(TEF::MensagemSiTefRecuperado));
    const Vendas::TPagamentoVenda p = t.Pagamento();
    EXPECT_EQ(p.Estado, TEstadoPagamento::epAprovado);
    EXPECT_EQ(p.IdentificacaoExterna, QStringLiteral("000777"));
    EXPECT_EQ(t.Liquidacoes(), QStringList{QStringLiteral("1")});
    ASSERT_TRUE(t.Impressora.AguardarSilencio());
    EXPECT_GE(t.Impressora.Recebido().indexOf("VIA CLIENTE"), 0);
    EXPECT_GT(t.Impressora.Recebido().indexOf("VIA LOJA"), t.Impressora.Recebido().indexOf("VIA CLIENTE"));
    t.ConferirInvariantes();
}

// The library handed out its NSU, the copies had not come: the safety copy
// "Kac_999.tef" proves a transaction with nothing to print, so it is undone.
TEST_F(PagamentoSiTefInterrompido, MortoComONSUAntesDasViasEhDesfeito) {
    TPagamentoInterrompido t(TPonto::DepoisDoNSUSemVias);
    EXPECT_EQ(t.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), 1);
    EXPECT_TRUE(QFile::exists(t.CliSiTef.PastaTrabalho + QStringLiteral("/Kac_999.tef")));
    bool semPendencias = true;
    EXPECT_EQ(t.T->PDV->VerificarPagamentoSiTef(t.Venda, semPendencias),
              QString::fromLatin1(TEF::MensagemSiTefEncerrado));
    const Vendas::TPagamentoVenda p = t.Pagamento();
    EXPECT_EQ(p.Estado, TEstadoPagamento::epCancelado);
    EXPECT_TRUE(p.DadosRecuperacao.contains(QLatin1String(TEF::ErroNaoConfirmacaoCliSiTef)));
    EXPECT_EQ(t.Liquidacoes(), QStringList{QStringLiteral("0")});
    EXPECT_EQ(t.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), 0);
    (void)t.Impressora.AguardarSilencio();
    EXPECT_FALSE(t.Impressora.Recebido().contains("VIA"));
    t.ConferirInvariantes();
}

TEST_F(PagamentoSiTefInterrompido, MortoComAConfirmacaoReservadaRegularizaComUmaConfirmacao) {
    TPagamentoInterrompido t(TPonto::AntesDaConfirmacao);
    // Both copies reached the paper before the confirmation was reserved.
    QFile impressao(t.Impressao);
    ASSERT_TRUE(impressao.open(QIODevice::ReadOnly));
    const QByteArray impresso = impressao.readAll();
    EXPECT_GT(impresso.indexOf("VIA LOJA"), impresso.indexOf("VIA CLIENTE"));
    EXPECT_TRUE(t.Liquidacoes().isEmpty());

    bool semPendencias = true;
    EXPECT_EQ(t.T->PDV->VerificarPagamentoSiTef(t.Venda, semPendencias),
              QStringLiteral("SiTef encontrou 1 transacao(oes) aguardando confirmacao para este documento. ") +
                  QString::fromLatin1(TEF::TextoBasePendenciaSiTef));
    EXPECT_FALSE(semPendencias);
    EXPECT_EQ(t.Pagamento().Estado, TEstadoPagamento::epResultadoDesconhecido);
    EXPECT_TRUE(t.Regularizar());
    EXPECT_EQ(t.Pagamento().Estado, TEstadoPagamento::epAprovado);
    EXPECT_EQ(t.Liquidacoes(), QStringList{QStringLiteral("1")});
    t.ConferirInvariantes();
}

TEST_F(PagamentoSiTefInterrompido, MortoDepoisDaConfirmacaoNaBibliotecaRegularizaSemSegundaConfirmacao) {
    TPagamentoInterrompido t(TPonto::DepoisDaConfirmacao);
    EXPECT_EQ(t.Liquidacoes(), QStringList{QStringLiteral("1")});
    bool semPendencias = false;
    EXPECT_TRUE(t.T->PDV->VerificarPagamentoSiTef(t.Venda, semPendencias)
                    .startsWith(QStringLiteral("O SiTef nao retornou transacao aguardando confirmacao")));
    EXPECT_TRUE(semPendencias);
    EXPECT_TRUE(t.Regularizar());
    const Vendas::TPagamentoVenda p = t.Pagamento();
    EXPECT_EQ(p.Estado, TEstadoPagamento::epAprovado);
    EXPECT_TRUE(p.DadosRecuperacao.contains(QStringLiteral("SITEF_REGULARIZACAO")));
    EXPECT_EQ(t.Liquidacoes(), QStringList{QStringLiteral("1")});
    t.ConferirInvariantes();
}

// The next start settles the payment from the program's journal, the response
// file and the copies' rows; the library is never asked to charge again.
TEST_P(PagamentoSiTefInterrompidoNaEtapa, ProximaPartidaLiquidaSemNovaCobranca) {
    const TEtapaInterrompida& e = GetParam();
    TPagamentoInterrompido t(TPonto::NaEtapa, QString::fromLatin1(e.Etapa));
    EXPECT_EQ(t.Pagamento().Estado, e.Deixado);
    const QByteArray impresso = t.Impresso();
    EXPECT_EQ(impresso.contains("VIA CLIENTE"), e.ViasDeixadas >= 1);
    EXPECT_EQ(impresso.contains("VIA LOJA"), e.ViasDeixadas >= 2);

    bool semPendencias = true;
    EXPECT_EQ(t.T->PDV->VerificarPagamentoSiTef(t.Venda, semPendencias), QString::fromLatin1(e.Mensagem));
    const Vendas::TPagamentoVenda p = t.Pagamento();
    EXPECT_EQ(p.Estado, TEstadoPagamento::epAprovado);
    EXPECT_EQ(p.IdentificacaoExterna, QStringLiteral("000777"));
    EXPECT_EQ(t.Liquidacoes(), QStringList{QStringLiteral("1")});
    // Copies already confirmed as printed are not printed again.
    (void)t.Impressora.AguardarSilencio();
    const QByteArray retomada = t.Impressora.Recebido();
    EXPECT_EQ(retomada.contains("VIA CLIENTE"), e.ViasDeixadas < 1 && e.ViasNaRetomada > 0);
    EXPECT_EQ(retomada.contains("VIA LOJA"), e.ViasDeixadas < 2 && e.ViasNaRetomada > 0);
    EXPECT_EQ(t.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), 0);
    // Settled once: the response is marked, the next check finds nothing.
    EXPECT_EQ(t.T->PDV->VerificarPagamentoSiTef(t.Venda, semPendencias), QString());
    t.ConferirInvariantes();
}

INSTANTIATE_TEST_SUITE_P(
    Etapas, PagamentoSiTefInterrompidoNaEtapa,
    ::testing::Values(
        TEtapaInterrompida{"autorizada", TEstadoPagamento::epEmProcessamento, 0, TEF::MensagemSiTefRecuperado, 2},
        TEtapaInterrompida{"registrada", TEstadoPagamento::epResultadoDesconhecido, 0, TEF::MensagemSiTefRecuperado, 2},
        TEtapaInterrompida{"via1", TEstadoPagamento::epResultadoDesconhecido, 1, TEF::MensagemSiTefRecuperado, 1},
        TEtapaInterrompida{"via2", TEstadoPagamento::epResultadoDesconhecido, 2, TEF::MensagemSiTefRecuperado, 0},
        TEtapaInterrompida{"confirmada", TEstadoPagamento::epAprovado, 2, TEF::MensagemSiTefRecuperado, 0}),
    [](const ::testing::TestParamInfo<TEtapaInterrompida>& i) { return std::string(i.param.Etapa); });
