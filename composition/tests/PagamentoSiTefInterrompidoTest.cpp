// A debit card payment of the checkout killed (SIGKILL) in a process of its
// own at its named crash points, and the next start of the module settling
// it from evidence: the program's journal, the response
// files and the simulator library's state, which outlive the process.
// Whatever the point, the library authorized once, confirmed at most once
// and never undid a confirmed transaction; the sale holds one payment and no
// copy was confirmed twice.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QUuid>
#include <map>

#include "composition/tests/CheckoutSiTefTeste.h"
#include "payments/tef/CartaoSiTefNFCe.h"
#include "payments/tef/ComprovantesSiTef.h"
#include "payments/tef/RecuperacaoSiTef.h"
#include "payments/tef/RespostaSiTef.h"
#include "payments/tef/SessaoSiTef.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::PDV::Composicao::Teste;
using Vendas::TEstadoPagamento;

namespace {

struct TPagamentoInterrompido : TCheckoutSiTefPDV {
    const QString Venda = QStringLiteral("VENDA-MORTA");
    QString Impressao;
    int CobrancaAdquirente = 1;
    Kestro::Teste::TExecucaoArmada Execucao;

    // The helper run to its end with only the listing (an empty point), or
    // killed at `ponto` ("name" or "name:n").
    TPagamentoInterrompido(const QString& ponto, bool nsuAntesDasVias) {
        Impressao = CliSiTef.Pasta + QStringLiteral("/impressao.bin");
        CliSiTef.Cenario(QJsonObject{{QStringLiteral("funcoes"), QJsonArray{RoteiroDebitoSiTef(nsuAntesDasVias)}}});
        AbrirVenda(Venda);
        Soltar();
        Execucao = Kestro::Teste::ExecutarComPontoFalha(
            QStringLiteral("kestro_sitef_pdv_interrompido"),
            {Banco.Caminho(), CliSiTef.PastaBiblioteca, CliSiTef.PastaTrabalho, Impressao, Venda}, ponto);
        Reabrir();
        TSessaoComercialPDV sessao = T->PDV->SessaoComercial();
        sessao.ValidarSupervisorTEF = [] { return true; };
        sessao.CodigoSupervisor = [] { return 9; };
        sessao.CodigoOperador = [] { return Operador; };
        sessao.VendaSelecionada = [this] { return Venda; };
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

    bool Regularizar() {
        TDtmPDV::TPerguntasSiTefPendente perguntas;
        perguntas.PerguntarCobranca = [this](const QString&, const QString&, QString& referencia) {
            referencia = QStringLiteral("ADQ-REF-0777");
            return CobrancaAdquirente;
        };
        return T->PDV->RegularizarPagamentoSiTefComercial(Venda, Pagamento().ID, perguntas);
    }

    // A new debit card payment of the sale after the attempt was undone.
    Vendas::TPagamentoVenda PagarDeNovo() {
        // The first script is used up; the second serves the new payment (a file of its own: the library
        // reads a scenario again when it is named anew).
        CliSiTef.ArquivoCenario = CliSiTef.Pasta + QStringLiteral("/cenario-novo.json");
        CliSiTef.Cenario(QJsonObject{
            {QStringLiteral("funcoes"), QJsonArray{RoteiroDebitoSiTef(false), RoteiroDebitoSiTef(false)}}});
        const Pagamentos::TPedidoPagamento pedido = T->PDV->PrepararPedidoSiTefComercial(
            TEF::TDadosPedidoSiTef::IniciarNoCheckout(
                Venda, 7, FinalizadoraCartao, TEF::OperacaoSiTefDebito, Vendas::Teste::M("10.00"),
                [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
            TAmbienteSiTef::ambHomologacao, CliSiTef.PastaBiblioteca, {});
        return T->PDV
            ->ProcessarPagamentoSiTefComercial(pedido, TAmbienteSiTef::ambHomologacao, CliSiTef.PastaBiblioteca,
                                               false)
            .Pagamento;
    }

    // Holds whatever the point: at most one authorization and one
    // confirmation, never an undo after it, no copy confirmed twice, the
    // library's state agreeing with the payment.
    void ConferirInvariantes() {
        EXPECT_LE(Cobrancas(), 1);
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
        const bool aprovado = Pagamento().Estado == TEstadoPagamento::epAprovado;
        EXPECT_EQ(CliSiTef.Transacoes(QStringLiteral("confirmada")).size(), aprovado ? 1 : 0);
        EXPECT_FALSE(T->PDV->SiTefComercialEmAndamento());
        // A safety copy left of an approved payment is marked: no later start reads it as pending.
        if (aprovado && QFile::exists(CliSiTef.PastaTrabalho + QStringLiteral("/Kac_999.tef"))) {
            TEF::TKacTEFRespCliSiTef copia;
            copia.LeArquivo(CliSiTef.PastaTrabalho + QStringLiteral("/Kac_999.tef"));
            EXPECT_TRUE(copia.CNFEnviado());
        }
    }
};

// The points an uninterrupted run of the helper passes, in order (once per script variant).
const QStringList& EstradaDoPagamento(bool nsuAntesDasVias) {
    static std::map<bool, QStringList> estradas;
    auto it = estradas.find(nsuAntesDasVias);
    if (it == estradas.end()) {
        TPagamentoInterrompido inteiro(QString(), nsuAntesDasVias);
        EXPECT_TRUE(inteiro.Execucao.Saida.contains("TERMINOU")) << inteiro.Execucao.Saida.constData();
        it = estradas.emplace(nsuAntesDasVias, inteiro.Execucao.Pontos).first;
    }
    return it->second;
}

// "ponto:n": its first pass at or after the first pass of `apos` (the road's start when empty).
QString PassagemNaEstrada(const QStringList& estrada, const QString& ponto, const QString& apos) {
    const qsizetype inicio = apos.isEmpty() ? 0 : estrada.indexOf(apos);
    if (inicio < 0) return ponto;
    const qsizetype i = estrada.indexOf(ponto, inicio);
    if (i < 0) return ponto;
    return ponto + u':' + QString::number(estrada.mid(0, i + 1).count(ponto));
}

// What the next start does with the payment the kill left.
enum class TRetomada {
    Silenciosa,           // the attempt stays created; the check says nothing
    Desfeita,             // undone at the library: "Tentativa SiTef encerrada"
    Recuperada,           // copies printed, confirmed: "Pagamento SiTef recuperado e confirmado"
    ViaEmImpressao,       // a copy's print is still reserved: named; once lapsed, reprinted, then confirmed
    SomenteConsulta,      // only the library's pending query knows it: undone under the supervisor
    SemDadosFiscais,      // its safety copy lacks the card's fiscal data: undone under the supervisor, paid again
    ConfirmacaoReenviada, // the confirmation never reached the library: one more under the supervisor
    PelaAdquirente,       // the library settled it: the supervisor regularises with the acquirer's reference
    Confirmada,           // nothing left to do
};

struct TPontoPagamento {
    const char* Ponto;
    const char* Apos; // the pass counted from this point's first pass (empty: the first pass)
    bool NSUAntesDasVias;
    TEstadoPagamento Deixado; // the payment the killed process left
    int ViasDeixadas;         // copies it printed
    TRetomada Retomada;
    int ViasNaRetomada; // copies printed by the next start
};

void PrintTo(const TPontoPagamento& p, std::ostream* os) {
    *os << p.Ponto << (p.NSUAntesDasVias ? " (NSU antes das vias)" : "");
}

class PagamentoSiTefInterrompidoNaEtapa : public Mensagens::Teste::TesteComJanelas,
                                          public ::testing::WithParamInterface<TPontoPagamento> {};

} // namespace

// Killed at each durable step of a card payment (the journal's commits, the
// library's calls, the response files, the copies' print rows), the next
// start settles the payment from evidence: the journal, the response files,
// the copies' rows and the library's pending count; the library is never
// asked to charge again and the sale's state agrees with the simulator's.
TEST_P(PagamentoSiTefInterrompidoNaEtapa, ProximaPartidaLiquidaSemNovaCobranca) {
    const TPontoPagamento& e = GetParam();
    const QString ponto = PassagemNaEstrada(EstradaDoPagamento(e.NSUAntesDasVias), QString::fromLatin1(e.Ponto),
                                            QString::fromLatin1(e.Apos));
    TPagamentoInterrompido t(ponto, e.NSUAntesDasVias);
    ASSERT_TRUE(t.Execucao.Morto) << ponto.toStdString() << "\n"
                                  << t.Execucao.Saida.constData() << t.Execucao.Pontos.join(u' ').toStdString();
    EXPECT_EQ(t.Pagamento().Estado, e.Deixado);
    const QByteArray impresso = t.Impresso();
    EXPECT_EQ(impresso.contains("VIA CLIENTE"), e.ViasDeixadas >= 1);
    EXPECT_EQ(impresso.contains("VIA LOJA"), e.ViasDeixadas >= 2);

    bool semPendencias = false;
    QString mensagem, somenteConsulta;
    try {
        mensagem = t.T->PDV->VerificarPagamentoSiTef(t.Venda, semPendencias);
    } catch (const TEF::ETentativaSomenteConsultaSiTef& falha) {
        somenteConsulta = falha.Mensagem();
    }
    const bool supervisionada = e.Retomada == TRetomada::SomenteConsulta || e.Retomada == TRetomada::SemDadosFiscais;
    EXPECT_EQ(somenteConsulta.isEmpty(), !supervisionada) << somenteConsulta.toStdString();
    switch (e.Retomada) {
    case TRetomada::SomenteConsulta:
    case TRetomada::SemDadosFiscais:
        EXPECT_EQ(somenteConsulta, QString::fromLatin1(e.Retomada == TRetomada::SomenteConsulta
                                                           ? TEF::MensagemTentativaSomenteConsultaSiTef
                                                           : TEF::MensagemTentativaSemDadosFiscaisSiTef));
        EXPECT_EQ(t.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), 1);
        EXPECT_TRUE(t.Regularizar());
        EXPECT_EQ(t.Pagamento().Estado, TEstadoPagamento::epCancelado);
        EXPECT_EQ(t.Liquidacoes(), QStringList{QStringLiteral("0")});
        EXPECT_EQ(t.CliSiTef.Transacoes(QStringLiteral("desfeita")).size(), 1);
        if (e.Retomada == TRetomada::SemDadosFiscais) {
            // The operator takes the payment again: a new card, confirmed once, carrying the NFC-e's card data.
            const Vendas::TPagamentoVenda novo = t.PagarDeNovo();
            EXPECT_EQ(novo.Estado, TEstadoPagamento::epAprovado) << novo.DadosRecuperacao.toStdString();
            EXPECT_EQ(TEF::DadosCartaoSiTefNFCe(t.Venda, novo, true).Bandeira, QStringLiteral("01"));
            EXPECT_EQ(t.Liquidacoes(), (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
            return;
        }
        break;
    case TRetomada::Silenciosa:
        EXPECT_EQ(mensagem, QString());
        EXPECT_EQ(t.Pagamento().Estado, TEstadoPagamento::epCriado);
        EXPECT_EQ(t.Cobrancas(), 0);
        break;
    case TRetomada::Desfeita:
        EXPECT_EQ(mensagem, QString::fromLatin1(TEF::MensagemSiTefEncerrado));
        EXPECT_EQ(t.Pagamento().Estado, TEstadoPagamento::epCancelado);
        EXPECT_TRUE(t.Pagamento().DadosRecuperacao.contains(QLatin1String(TEF::ErroNaoConfirmacaoCliSiTef)));
        EXPECT_EQ(t.Liquidacoes(), QStringList{QStringLiteral("0")});
        // Nothing of the undone attempt stays in the working folder for a later start to read as owed.
        EXPECT_EQ(QDir(t.CliSiTef.PastaTrabalho).entryList({QStringLiteral("Kac_*.tef")}, QDir::Files), QStringList());
        break;
    case TRetomada::Recuperada:
    case TRetomada::Confirmada:
        EXPECT_EQ(mensagem,
                  e.Retomada == TRetomada::Recuperada ? QString::fromLatin1(TEF::MensagemSiTefRecuperado) : QString());
        EXPECT_EQ(t.Pagamento().Estado, TEstadoPagamento::epAprovado);
        EXPECT_EQ(t.Pagamento().IdentificacaoExterna, QStringLiteral("000777"));
        EXPECT_EQ(t.Liquidacoes(), QStringList{QStringLiteral("1")});
        break;
    case TRetomada::ViaEmImpressao: {
        // The pass number is the copy's.
        const bool loja = ponto.endsWith(QStringLiteral(":2"));
        const QString via = loja ? QStringLiteral("da loja") : QStringLiteral("do cliente");
        EXPECT_EQ(mensagem, QStringLiteral("A via %1 do pagamento SiTef esta em impressao. Aguarde e use "
                                           "Verificar TEF; nao cobre novamente.")
                                .arg(via));
        EXPECT_EQ(t.Pagamento().Estado, TEstadoPagamento::epResultadoDesconhecido);
        EXPECT_EQ(t.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), 1);
        EXPECT_TRUE(t.Liquidacoes().isEmpty());
        // The road out: the dead process's reservation lapses (at once at a guarded start), the copy is
        // uncertain, the operator reprints it and the check prints the other, confirming once.
        BancoDados::TConexao banco = t.Banco.Conectar();
        EXPECT_EQ(TEF::ExpirarReservasViasSiTefInstanciaAnterior(banco, t.T->PDV->NumeroTerminal()), 1);
        EXPECT_EQ(t.T->PDV->VerificarPagamentoSiTef(t.Venda, semPendencias),
                  QStringLiteral("A impressao da via %1 do pagamento SiTef ficou incerta. Confira o papel, "
                                 "reimprima a via com Ctrl+Shift+R se preciso e use Verificar TEF para concluir; nao "
                                 "cobre novamente.")
                      .arg(via));
        EXPECT_TRUE(t.Liquidacoes().isEmpty());
        EXPECT_EQ(t.T->PDV->ReimprimirSiTefComercial(t.Venda, t.Pagamento().ID,
                                                     loja ? TEF::ViaLojaSiTef : TEF::ViaClienteSiTef, false),
                  TEF::TSituacaoViaSiTef::vsConfirmada);
        EXPECT_EQ(t.T->PDV->VerificarPagamentoSiTef(t.Venda, semPendencias),
                  QString::fromLatin1(TEF::MensagemSiTefRecuperado));
        EXPECT_EQ(t.Pagamento().Estado, TEstadoPagamento::epAprovado);
        EXPECT_EQ(t.Liquidacoes(), QStringList{QStringLiteral("1")});
        break;
    }
    case TRetomada::ConfirmacaoReenviada:
        EXPECT_EQ(mensagem,
                  QStringLiteral("SiTef encontrou 1 transacao(oes) aguardando confirmacao para este documento. ") +
                      QString::fromLatin1(TEF::TextoBasePendenciaSiTef));
        EXPECT_FALSE(semPendencias);
        EXPECT_EQ(t.Pagamento().Estado, TEstadoPagamento::epResultadoDesconhecido);
        EXPECT_TRUE(t.Regularizar());
        EXPECT_EQ(t.Pagamento().Estado, TEstadoPagamento::epAprovado);
        EXPECT_EQ(t.Liquidacoes(), QStringList{QStringLiteral("1")});
        break;
    case TRetomada::PelaAdquirente:
        EXPECT_TRUE(mensagem.startsWith(QStringLiteral("O SiTef nao retornou transacao aguardando confirmacao")))
            << mensagem.toStdString();
        EXPECT_TRUE(semPendencias);
        EXPECT_TRUE(t.Regularizar());
        EXPECT_EQ(t.Pagamento().Estado, TEstadoPagamento::epAprovado);
        EXPECT_TRUE(t.Pagamento().DadosRecuperacao.contains(QStringLiteral("SITEF_REGULARIZACAO")));
        EXPECT_EQ(t.Liquidacoes(), QStringList{QStringLiteral("1")});
        break;
    }
    // Copies already confirmed as printed are not printed again.
    (void)t.Impressora.AguardarSilencio();
    const QByteArray retomada = t.Impressora.Recebido();
    EXPECT_EQ(retomada.count("VIA CLIENTE") + retomada.count("VIA LOJA"), e.ViasNaRetomada) << retomada.constData();
    if (t.Pagamento().Estado == TEstadoPagamento::epAprovado) {
        EXPECT_EQ(t.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), 0);
        // Settled once: the response is marked, the next check finds nothing.
        EXPECT_EQ(t.T->PDV->VerificarPagamentoSiTef(t.Venda, semPendencias), QString());
    }
    t.ConferirInvariantes();
}

using enum TRetomada;
const TEstadoPagamento Criado = TEstadoPagamento::epCriado, Iniciado = TEstadoPagamento::epEmProcessamento,
                       Desconhecido = TEstadoPagamento::epResultadoDesconhecido,
                       Aprovado = TEstadoPagamento::epAprovado;

INSTANTIATE_TEST_SUITE_P(
    Etapas, PagamentoSiTefInterrompidoNaEtapa,
    ::testing::Values(
        TPontoPagamento{"tef.pagamento.criado", "", false, Criado, 0, Silenciosa, 0},
        TPontoPagamento{"tef.clisitef.inicia", "tef.pagamento.criado", false, Iniciado, 0, Desfeita, 0},
        TPontoPagamento{"tef.clisitef.iniciada", "tef.pagamento.criado", false, Iniciado, 0, Desfeita, 0},
        TPontoPagamento{"tef.clisitef.continuada", "tef.pagamento.criado", false, Iniciado, 0, Desfeita, 0},
        // SiTef's NSU handed out, no copy written: the library holds the transaction, this terminal only its start.
        TPontoPagamento{"tef.dialogo.nsu_recebido", "", false, Iniciado, 0, SomenteConsulta, 0},
        TPontoPagamento{"tef.dialogo.nsu_recebido", "", true, Iniciado, 0, SomenteConsulta, 0},
        // The copy written at SiTef's NSU lacks the card's fiscal data (950-952): confirming it would leave the
        // charge without its NFC-e, so it is undone under the supervisor; the one rewritten at 952 has them.
        TPontoPagamento{"tef.copia_seguranca.gravada", "", false, Iniciado, 0, SemDadosFiscais, 0},
        TPontoPagamento{"tef.copia_seguranca.gravada:2", "", false, Iniciado, 0, Recuperada, 2},
        // The NSU came before the copies: the safety copy proves nothing to print, so it is undone.
        TPontoPagamento{"tef.copia_seguranca.gravada", "", true, Iniciado, 0, Desfeita, 0},
        TPontoPagamento{"tef.resposta.gravada", "tef.copia_seguranca.gravada", false, Iniciado, 0, Recuperada, 2},
        TPontoPagamento{"tef.copia_seguranca.removida", "", false, Iniciado, 0, Recuperada, 2},
        TPontoPagamento{"tef.pagamento.autorizada", "", false, Iniciado, 0, Recuperada, 2},
        TPontoPagamento{"tef.pagamento.autorizacao_gravada", "", false, Desconhecido, 0, Recuperada, 2},
        TPontoPagamento{"tef.vias.preparadas", "", false, Desconhecido, 0, Recuperada, 2},
        TPontoPagamento{"tef.via.reservada", "", false, Desconhecido, 0, ViaEmImpressao, 2},
        TPontoPagamento{"tef.via.impressa", "", false, Desconhecido, 1, ViaEmImpressao, 2},
        TPontoPagamento{"tef.via.confirmada", "", false, Desconhecido, 1, Recuperada, 1},
        TPontoPagamento{"tef.via.reservada:2", "", false, Desconhecido, 1, ViaEmImpressao, 1},
        TPontoPagamento{"tef.via.impressa:2", "", false, Desconhecido, 2, ViaEmImpressao, 1},
        TPontoPagamento{"tef.via.confirmada:2", "", false, Desconhecido, 2, Recuperada, 0},
        TPontoPagamento{"tef.pagamento.confirmacao_reservada", "", false, Desconhecido, 2, ConfirmacaoReenviada, 0},
        TPontoPagamento{"tef.clisitef.finaliza", "tef.pagamento.confirmacao_reservada", false, Desconhecido, 2,
                        ConfirmacaoReenviada, 0},
        TPontoPagamento{"tef.clisitef.finalizada", "tef.pagamento.confirmacao_reservada", false, Desconhecido, 2,
                        PelaAdquirente, 0},
        TPontoPagamento{"tef.pagamento.confirmacao_gravada", "", false, Aprovado, 2, Recuperada, 0},
        TPontoPagamento{"tef.resposta.marcada", "tef.pagamento.confirmacao_gravada", false, Aprovado, 2, Confirmada,
                        0}),
    [](const ::testing::TestParamInfo<TPontoPagamento>& i) {
        QString nome = QString::fromLatin1(i.param.Ponto).mid(4);
        nome.replace(u'.', u'_').replace(u':', u'_');
        if (i.param.NSUAntesDasVias) nome += QStringLiteral("_nsu_antes_das_vias");
        return nome.toStdString();
    });
