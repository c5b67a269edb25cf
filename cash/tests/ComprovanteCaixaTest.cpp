// Cash receipts on a receipt printer that is a loopback TCP listener: the
// receipt text, copies and tags, what a failed print leaves, remote reports
// split at "/CORTE", and the drawer of a concluded sale.
#include <gtest/gtest.h>

#include <QFile>
#include <QUuid>

#include "cash/ComprovanteCaixa.h"
#include "cash/ImpressaoDAVFireDAC.h"
#include "cash/ImpressoraCaixa.h"
#include "cash/ProcessarCaixa.h"
#include "cash/RelatorioRemoto.h"
#include "cash/tests/CaixaTeste.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Caixa::Teste {
namespace {

using Impressao::Teste::Hex;
using Impressao::Teste::ParaHex;


QByteArray Golden(const char* nome) {
    QFile f(Kestro::Teste::PastaFontes() + QStringLiteral("/cash/tests/golden/") + QString::fromLatin1(nome));
    // A file that can't be opened fails the test but doesn't stop it: the comparison then runs
    // against empty bytes.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
    return f.readAll();
}

// The same text with LF only, as a file keeps it.
QByteArray SemCR(const QString& texto) {
    // One byte per character, as the printer gets it. CompararGolden writes UTF-8 instead, so a
    // golden file serves both only while its text is ASCII.
    QByteArray b = texto.toLatin1();
    b.replace("\r\n", "\n");
    return b;
}

// Adds one recording printer to the fixture, and two requests whose ID and key are the same at
// every call. Executing the same helper's request twice in a test is therefore a replay of one
// command, which is what the tests on repetition rely on. A test that needs several distinct
// operations must replace both values.
class ComprovantesCaixa : public FixtureCaixa {
protected:
    std::shared_ptr<TImpressoraCaixaKac> Impressora(int vias, bool tags) {
        // Each adapter wraps the same bench printer, so pending text or a changed setting on it
        // reaches every adapter made here.
        return std::make_shared<TImpressoraCaixaKac>(Bancada.Impressora, vias, tags);
    }
    TPedidoOperacaoCaixa Suprimento(const char* valor) const {
        TPedidoOperacaoCaixa p = Pedido(TTipoOperacaoCaixa::ocSuprimento,
                                        QStringLiteral("5F0C2A9E-3B1D-4E8A-9C7F-1A2B3C4D5E6F"),
                                        QStringLiteral("SUPRIMENTO-1"));
        p.DefinirMovimentoEmDinheiro(1, C(valor));
        return p;
    }
    TPedidoOperacaoCaixa Recebimento(const QString& comprovante) const {
        TPedidoOperacaoCaixa p =
            Pedido(TTipoOperacaoCaixa::ocRecebimentoCliente, QStringLiteral("REC-1"), QStringLiteral("REC-1"));
        p.Linhas = {{1, QStringLiteral("DINHEIRO"), C("30"), {QStringLiteral("01"), {}, C("30"), {}}}};
        // The receipt brings its own finished text, and that is what gets printed, unlike a
        // suprimento, whose text is built from the stored operation.
        p.Recebimento = {42, {5}, comprovante};
        return p;
    }
    TBancadaImpressora Bancada;
};

// Follows one operation through its three cases: the first execution prints it, the replay returns
// the same ID without printing, and the explicit reprint sends the same bytes again. The record is
// cleared before the replay, so the last comparison covers the reprint alone.
TEST_F(ComprovantesCaixa, SuprimentoIgualAoGoldenEImpressoUmaVez) {
    auto caixa = NovoArmazenamento();
    TProcessarCaixa processar(caixa, Impressora(1, true));
    const TResultadoOperacaoCaixa r = processar.Executar(Suprimento("1234.5"));
    EXPECT_TRUE(r.ErroImpressao.isEmpty()) << r.ErroImpressao.toStdString();
    EXPECT_EQ(r.Operacao.Impressao, QStringLiteral("IMPRESSA"));
    const QByteArray golden = Golden("suprimento.txt");
    EXPECT_EQ(SemCR(TextoComprovanteCaixa(r.Operacao)).toStdString(), golden.toStdString());
    EXPECT_EQ(ParaHex(Bancada.Recebido()), ParaHex(ViaEpson(golden)));

    // The same command again: registered and printed already, nothing reaches the paper.
    Bancada.Periferico.LimparRecebido();
    const TResultadoOperacaoCaixa replay = processar.Executar(Suprimento("1234.5"));
    EXPECT_EQ(replay.Operacao.Pedido.ID, r.Operacao.Pedido.ID);
    EXPECT_TRUE(Bancada.Recebido().isEmpty());
    // A reprint prints it again.
    (void)processar.Reimprimir(r.Operacao.Pedido.ID);
    EXPECT_EQ(ParaHex(Bancada.Recebido()), ParaHex(ViaEpson(golden)));
}

// Executes the same request first on a dead printer and then on a working one, over the same
// store. The movement is registered before the print, so the failure leaves a row marked FALHOU.
// The second execution finds that row and only prints.
TEST_F(ComprovantesCaixa, FalhaDeImpressaoFicaGravadaERepeteSoOQueFalhou) {
    auto caixa = NovoArmazenamento();
    auto desligada = std::make_shared<Impressao::TKacPosPrinter>();
    desligada->SetModelo(Impressao::ppEscPosEpson);
    {
        // The inner block destroys the listener before the first print, leaving the printer with a
        // port where connections are refused.
        Impressao::Teste::TImpressoraTcpTeste fechada;
        desligada->SetPorta(fechada.Porta());
    }
    desligada->ControlePorta = true;
    TProcessarCaixa semPapel(caixa, std::make_shared<TImpressoraCaixaKac>(desligada, 1, true));
    const TResultadoOperacaoCaixa falha = semPapel.Executar(Suprimento("10"));
    EXPECT_FALSE(falha.ErroImpressao.isEmpty());
    EXPECT_EQ(falha.Operacao.Impressao, QStringLiteral("FALHOU"));
    // The row keeps at most the first 500 characters of the reason, while the result carries it
    // whole.
    EXPECT_EQ(falha.Operacao.ErroImpressao, falha.ErroImpressao.left(500));
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CAIXA")), 1);

    TProcessarCaixa processar(caixa, Impressora(1, true));
    const TResultadoOperacaoCaixa retomada = processar.Executar(Suprimento("10"));
    EXPECT_TRUE(retomada.ErroImpressao.isEmpty());
    EXPECT_EQ(retomada.Operacao.Impressao, QStringLiteral("IMPRESSA"));
    EXPECT_TRUE(Bancada.Recebido().contains("DINHEIRO: 10,00\nTOTAL: 10,00\n"));
    // Still one row in both tables: the retry didn't move the money twice.
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_CAIXA")), 1);
    EXPECT_EQ(Contar(QStringLiteral("TB_CAIXA")), 1);
}

// Where the printer's status can be read, a cash receipt counts as printed
// only when the status read after its job proves it, as a DANFE does: a
// printer that took the job and never answers, or answers off line, leaves
// the withdrawal failed and the customer's receipt and the DAV uncertain, for
// the reprint; a printer whose status cannot be read (a file) keeps the job's
// return as its proof.
TEST_F(ComprovantesCaixa, SoOStatusDepoisDoTrabalhoComprovaOComprovante) {
    // One listener stays silent and the other answers every status query with a byte that the
    // printer class reports as stOffLine.
    Impressao::Teste::TImpressoraTcpTeste muda, foraDeLinha;
    Impressao::Teste::ResponderEpsonPronta(foraDeLinha, 0x1E);
    const QString arquivo = Kestro::Teste::NovaPastaTemporaria() + QStringLiteral("/impressao.txt");
    const struct {
        const char* Caso;
        QString Porta;
        const char* Falha; // the start of the reason; empty: printed
    } casos[] = {
        {"sem resposta ao status", muda.Porta(), "Impressora sem resposta ao status depois do comprovante"},
        {"fora de linha", foraDeLinha.Porta(), "Impressora com problema depois do comprovante (stOffLine)"},
        {"sem status", QStringLiteral("FILE:") + arquivo, ""},
    };
    // The store and the DAV register are shared by the three cases, so every ID, key and DAV
    // number has to differ from case to case, or a later case would find the earlier one's record.
    auto caixa = NovoArmazenamento();
    auto davs = std::make_shared<TImpressaoDAVFireDAC>(NovaConexao());
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        ++n;
        // This printer's clock is not replaced as the bench's is, so any wait for a status takes
        // real time.
        auto impressora = std::make_shared<Impressao::TKacPosPrinter>();
        impressora->SetModelo(Impressao::ppEscPosEpson);
        impressora->SetPorta(c.Porta);
        impressora->ControlePorta = true;
        const QString falha = QString::fromLatin1(c.Falha);
        const bool impressa = falha.isEmpty();
        // Only the start of the reason is compared; for the case that must print, the reason has
        // to be empty.
        const auto motivo = [&](const QString& erro) { return impressa ? erro.isEmpty() : erro.startsWith(falha); };

        TPedidoOperacaoCaixa sangria =
            Pedido(TTipoOperacaoCaixa::ocSangria, QUuid::createUuid().toString(QUuid::WithoutBraces),
                   QStringLiteral("SANGRIA-%1").arg(n));
        sangria.DefinirMovimentoEmDinheiro(1, C("10"));
        const TResultadoOperacaoCaixa s =
            TProcessarCaixa(caixa, std::make_shared<TImpressoraCaixaKac>(impressora, 1, true)).Executar(sangria);
        // A withdrawal without proof is FALHOU, which a new execution may print again by itself.
        // The customer's receipt and the DAV below become INCERTA instead.
        EXPECT_EQ(s.Operacao.Impressao, impressa ? QStringLiteral("IMPRESSA") : QStringLiteral("FALHOU"));
        EXPECT_TRUE(motivo(s.ErroImpressao)) << s.ErroImpressao.toStdString();

        TPedidoOperacaoCaixa recibo = Recebimento(QStringLiteral("RECIBO %1").arg(n));
        // Replaces the helper's fixed REC-1, which would turn the second and third cases into
        // replays of the first.
        recibo.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
        recibo.Chave = QStringLiteral("REC-%1").arg(n);
        const TResultadoOperacaoCaixa r =
            TProcessarCaixa(caixa, std::make_shared<TImpressoraCaixaKac>(impressora, 2, false)).Executar(recibo);
        EXPECT_EQ(r.Operacao.Impressao, impressa ? QStringLiteral("IMPRESSA") : QStringLiteral("INCERTA"));
        EXPECT_TRUE(motivo(r.ErroImpressao)) << r.ErroImpressao.toStdString();

        const TImpressaoDAV dav =
            TProcessarImpressaoDAV(davs, std::make_shared<TImpressoraCaixaKac>(impressora, 1, true))
                .Executar(3, 76 + n, 7, QStringLiteral("DAV %1\r\nTotal 20,00").arg(76 + n), false);
        EXPECT_EQ(dav.Estado, impressa ? QStringLiteral("IMPRESSA") : QStringLiteral("INCERTA"));
        EXPECT_TRUE(motivo(dav.Erro)) << dav.Erro.toStdString();
    }
    // The jobs themselves reached the printers that took them.
    EXPECT_TRUE(muda.AguardarSilencio());
    for (const char* trecho : {"DINHEIRO: 10,00", "RECIBO 1", "DAV 77"})
        EXPECT_TRUE(muda.Recebido().contains(trecho)) << trecho;
}

// A printer whose failure carries no text.
class TImpressoraMuda final : public IImpressoraCaixa {
public:
    void Imprimir(const QString&) override { throw Kestro::Exception(QString()); }
};

// An empty ErroImpressao means success to whoever reads the result. An exception without text must
// therefore still produce a reason, and the state must follow the exception and not the message:
// FALHOU for the suprimento, INCERTA for the customer's receipt.
TEST_F(ComprovantesCaixa, FalhaSemMensagemNaoPassaPorImpressa) {
    auto caixa = NovoArmazenamento();
    TProcessarCaixa processar(caixa, std::make_shared<TImpressoraMuda>());
    const TResultadoOperacaoCaixa r = processar.Executar(Suprimento("10"));
    EXPECT_EQ(r.Operacao.Impressao, QStringLiteral("FALHOU"));
    EXPECT_FALSE(r.ErroImpressao.isEmpty());
    const TResultadoOperacaoCaixa recibo = processar.Executar(Recebimento(QStringLiteral("RECIBO")));
    EXPECT_EQ(recibo.Operacao.Impressao, QStringLiteral("INCERTA"));
    EXPECT_FALSE(recibo.ErroImpressao.isEmpty());
}

// Data placed in the receipt can't carry printer tags or break lines: angle brackets are dropped
// and CR and LF each become a space. "SG<1>" comes out as "SG1", and "<n>CHEQUE</n>", CR LF, "PRE"
// as "nCHEQUE/n  PRE" with two spaces.
TEST_F(ComprovantesCaixa, TextoDoComprovanteLimpaDadosEAceitaLinhaLegada) {
    auto caixa = NovoArmazenamento();
    TPedidoOperacaoCaixa p = Pedido(TTipoOperacaoCaixa::ocSangria, QStringLiteral("SG<1>"), QStringLiteral("SG-1"));
    p.Linhas = {{2, QStringLiteral("<n>CHEQUE</n>\r\nPRE"), C("3.5"), {}}};
    TOperacaoCaixa o = caixa->Registrar(p);
    // An old row: no exact time and no movement day.
    Sql(QStringLiteral("update TB_PDV_CAIXA set OCORRIDA_EM = null, DATA_MOVIMENTO = null"));
    // Loaded again because the object returned by Registrar still has the values the update
    // removed. Without the exact time the text falls back to the legacy date line, and without the
    // movement day it leaves out "Movimento:".
    o = caixa->Carregar(o.Pedido.ID);
    const QString texto = TextoComprovanteCaixa(o);
    EXPECT_TRUE(texto.contains(QStringLiteral("SANGRIA\r\nOperacao: SG1\r\nData registrada no legado: 20/03/2026 "
                                              "10:00:00\r\nTerminal: 3  Operador: 7\r\n")));
    EXPECT_FALSE(texto.contains(QStringLiteral("Movimento:")));
    EXPECT_TRUE(texto.contains(QStringLiteral("\r\nnCHEQUE/n  PRE: 3,50\r\nTOTAL: 3,50\r\n")));
    // An operation that was never stored has no receipt: the default value is refused.
    EXPECT_EQ(Recusa<EArgumentException>([] { (void)TextoComprovanteCaixa({}); }),
              "Comprovante exige operacao persistida");
}

// With tags off, "<n>" and "</corte>" must reach the paper as plain characters. If "</corte>" were
// interpreted, the customer's text could cut the paper halfway through a copy.
TEST_F(ComprovantesCaixa, RecebimentoDoClienteEmDuasViasSemInterpretarTags) {
    const QString comprovante = QStringLiteral("<n>RECIBO</n>\r\nTitulo 5: 30,00\r\n</corte>");
    auto caixa = NovoArmazenamento();
    TProcessarCaixa processar(caixa, Impressora(2, false));
    const TResultadoOperacaoCaixa r = processar.Executar(Recebimento(comprovante));
    EXPECT_TRUE(r.ErroImpressao.isEmpty()) << r.ErroImpressao.toStdString();
    EXPECT_EQ(r.Operacao.Impressao, QStringLiteral("IMPRESSA"));
    const QByteArray via = ViaEpson(comprovante.toLatin1());
    // Each copy is complete, with its own initialisation and cut, so two copies are the same bytes
    // twice.
    EXPECT_EQ(ParaHex(Bancada.Recebido()), ParaHex(via + via));

    // A replay finds it printed: no paper, no pendency.
    Bancada.Periferico.LimparRecebido();
    const TResultadoOperacaoCaixa replay = processar.Executar(Recebimento(comprovante));
    EXPECT_TRUE(replay.ErroImpressao.isEmpty());
    EXPECT_TRUE(Bancada.Recebido().isEmpty());
}

// Text left in the printer's buffer by another operation makes the print stop before sending a
// byte. The receipt still becomes INCERTA, and from there only Reimprimir prints it.
TEST_F(ComprovantesCaixa, RecebimentoComImpressoraOcupadaFicaIncertoENaoRepeteSozinho) {
    auto caixa = NovoArmazenamento();
    TProcessarCaixa processar(caixa, Impressora(2, false));
    Bancada.Impressora->BufferAdd(QStringLiteral("linha de outra operacao"));
    const TResultadoOperacaoCaixa r = processar.Executar(Recebimento(QStringLiteral("RECIBO")));
    EXPECT_EQ(r.ErroImpressao, QStringLiteral("Impressora possui texto pendente de outra operacao"));
    EXPECT_EQ(r.Operacao.Impressao, QStringLiteral("INCERTA"));
    // Frees the printer, so that the next refusal can come only from the recorded state and not
    // from the buffer.
    Bancada.Impressora->BufferClear();
    // Not printed again without an explicit reprint.
    const TResultadoOperacaoCaixa depois = processar.Executar(Recebimento(QStringLiteral("RECIBO")));
    EXPECT_EQ(depois.ErroImpressao, MensagemRecebimentoPendente);
    EXPECT_TRUE(Bancada.Recebido().isEmpty());
    const TResultadoOperacaoCaixa reimpresso = processar.Reimprimir(QStringLiteral("REC-1"));
    EXPECT_TRUE(reimpresso.ErroImpressao.isEmpty());
    EXPECT_EQ(reimpresso.Operacao.Impressao, QStringLiteral("IMPRESSA"));
    const QByteArray via = ViaEpson("RECIBO");
    // The reprint also makes both copies.
    EXPECT_EQ(ParaHex(Bancada.Recebido()), ParaHex(via + via));
}

// Exercises the adapter directly, without the store: copies, tags, feed between receipts, refused
// arguments, drawer and cut. Each refusal must leave the paper untouched, which is checked once
// after all of them.
TEST_F(ComprovantesCaixa, ImpressoraDeCaixaViasGanchoECodificacao) {
    Bancada.Impressora->LinhasEntreCupons = 2;
    bool gancho = false;
    // The adapter has to take this handler off while it prints and put it back afterwards; the
    // flag shows whether it was called meanwhile.
    Bancada.Impressora->OnEnviarStringDevice = [&](const QByteArray&, bool&) { gancho = true; };
    TImpressoraCaixaKac impressora(Bancada.Impressora, 1, true);
    // The count given here wins over the 1 of the constructor.
    impressora.ImprimirVias(QStringLiteral("<n>A</n>"), 3);
    // With tags on, "<n>" and "</n>" become the commands that switch bold on and off. The two
    // lines between receipts go out as " \n \n", in a transmission of their own before the cut.
    const QByteArray via = InicioEpson() + Hex("1B 21 08") + "A" + Hex("1B 21 00") + "\n" + InicioEpson() +
                           " \n \n" + InicioEpson() + Hex("1D 56 00");
    EXPECT_EQ(ParaHex(Bancada.Recebido()), ParaHex(via + via + via));
    EXPECT_FALSE(gancho);
    EXPECT_TRUE(Bancada.Impressora->OnEnviarStringDevice) << "handler restored";

    Bancada.Periferico.LimparRecebido();
    // The check mark has no place in the printer's code page. The whole text is refused, including
    // the part that could be printed, so no receipt comes out with replaced characters.
    EXPECT_EQ(Recusa<Kestro::Exception>([&] { impressora.Imprimir(QStringLiteral("Sa\u00edda \u2713")); }),
              "Texto nao representavel sem perda na codificacao solicitada.");
    EXPECT_EQ(Recusa<EArgumentException>([&] { impressora.ImprimirVias(QStringLiteral("x"), 0); }),
              "Quantidade de vias deve ser positiva");
    EXPECT_EQ(Recusa<EArgumentException>([&] { impressora.AvancarPapel(-1, false, false); }),
              "Quantidade de linhas invalida");
    // Zero lines is valid and sends nothing, while -1 above is an error.
    impressora.AvancarPapel(0, false, false);
    EXPECT_TRUE(Bancada.Recebido().isEmpty());
    impressora.AbrirGaveta();
    impressora.CortarPapel(true);
    EXPECT_EQ(ParaHex(Bancada.Recebido()),
              ParaHex(InicioEpson() + Hex("1B 70 00 32 C8") + InicioEpson() + Hex("1D 56 01")));
    EXPECT_FALSE(gancho);
    // The handler refers to a local variable of this test, while the bench lives on until the
    // fixture is destroyed.
    Bancada.Impressora->OnEnviarStringDevice = nullptr;
    EXPECT_EQ(Recusa<EArgumentException>([&] { TImpressoraCaixaKac(Bancada.Impressora, 0, true); }),
              "Quantidade de vias deve ser positiva");
}

// A line that contains the mark, in any case and with other text around it, ends a part and is
// dropped whole. Parts left without content disappear, so marks at the start, in a row or at the
// end produce no blank copy. Line ends come out as CR LF, and a last line without one receives it:
// "SEM MARCA" gives "SEM MARCA\r\n".
TEST(RelatorioRemoto, CorteEmQualquerCaixaSeparaAsVias) {
    struct TCaso {
        QString Texto;
        QStringList Partes;
    };
    const std::vector<TCaso> casos = {
        {QStringLiteral("A\n/corte\nB\n/CORTE"), {QStringLiteral("A\r\n"), QStringLiteral("B\r\n")}},
        {QStringLiteral("/Corte\r\n/CORTE\r\nA\r\nB"), {QStringLiteral("A\r\nB\r\n")}},
        {QStringLiteral("A\n--- /cOrTe aqui ---\nB\n"), {QStringLiteral("A\r\n"), QStringLiteral("B\r\n")}},
        {QStringLiteral("/CORTE\n/corte\n"), {}},
        {QStringLiteral("  \n"), {}},
        {QStringLiteral("SEM MARCA"), {QStringLiteral("SEM MARCA\r\n")}},
    };
    for (const TCaso& c : casos) EXPECT_EQ(SepararViasRelatorio(c.Texto), c.Partes) << c.Texto.toStdString();
}

// The separation runs between copies and not after the last one: two parts call it once. Here it
// makes a partial cut, which must appear after the first copy's own full cut.
TEST(RelatorioRemoto, ImprimeCadaViaComSeparacaoEntreElas) {
    TBancadaImpressora bancada;
    auto impressora = std::make_shared<TImpressoraCaixaKac>(bancada.Impressora, 1, true);
    int separacoes = 0;
    TProcessarRelatorioRemoto relatorio(impressora, [&] {
        ++separacoes;
        impressora->CortarPapel(true);
    });
    relatorio.Executar(QStringLiteral("UM\n/corte\nDOIS\n/CORTE"));
    EXPECT_EQ(separacoes, 1);
    // The parts keep their line end and the copy adds another, so "UM" is followed by two line
    // feeds.
    EXPECT_EQ(ParaHex(bancada.Recebido()),
              ParaHex(ViaEpson("UM\n") + InicioEpson() + Hex("1D 56 01") + ViaEpson("DOIS\n")));
    relatorio.Executar(QStringLiteral("/CORTE\n"));
    // A report made only of marks has no parts, so the count stays at 1.
    EXPECT_EQ(separacoes, 1);
}

// The drawer opens when the sale is concluded and at least one payment is approved, above zero and
// of a form that opens it. The payments are added one at a time, each failing a single condition:
// P1 has the wrong form, P2 is worth 0 and P3 is declined. Approving P3 completes the set.
TEST(GavetaDaVenda, AbreSoParaVendaConcluidaComPagamentoQueAbre) {
    Vendas::TDadosVenda venda;
    venda.Terminal = 3;
    venda.Estado = Vendas::TEstadoVenda::evConcluida;
    venda.Pagamentos = {{QStringLiteral("P1"), {}, 2, Vendas::TMeioPagamentoVenda::mpPOS, C("10"),
                         Vendas::TEstadoPagamento::epAprovado, {}, {}, {}}};
    const auto abre = [](int forma) { return forma == 1; };
    EXPECT_FALSE(VendaAbreGaveta(venda, abre));
    venda.Pagamentos.append({QStringLiteral("P2"), {}, 1, Vendas::TMeioPagamentoVenda::mpDinheiro, C("0"),
                             Vendas::TEstadoPagamento::epAprovado, {}, {}, {}});
    EXPECT_FALSE(VendaAbreGaveta(venda, abre));  // the cash payment is 0
    venda.Pagamentos.append({QStringLiteral("P3"), {}, 1, Vendas::TMeioPagamentoVenda::mpDinheiro, C("5"),
                             Vendas::TEstadoPagamento::epRecusado, {}, {}, {}});
    EXPECT_FALSE(VendaAbreGaveta(venda, abre));
    venda.Pagamentos[2].Estado = Vendas::TEstadoPagamento::epAprovado;
    EXPECT_TRUE(VendaAbreGaveta(venda, abre));
    Vendas::TDadosVenda emPagamento = venda;
    emPagamento.Estado = Vendas::TEstadoVenda::evEmPagamento;
    // The same payments don't open the drawer while the sale is still being paid.
    EXPECT_FALSE(VendaAbreGaveta(emPagamento, abre));

    int aberturas = 0;
    AbrirGavetaDaVenda(venda, 3, abre, [&] { ++aberturas; });
    EXPECT_EQ(aberturas, 1);
    int perguntas = 0;
    EXPECT_EQ(Recusa<EInvalidOpException>([&] {
                  // The terminal is checked before any payment: a sale of terminal 3 asked for at
                  // terminal 4 raises without consulting the form or opening the drawer. The
                  // predicate would answer yes, so only the terminal can stop it.
                  AbrirGavetaDaVenda(venda, 4, [&](int) { return ++perguntas > 0; }, [&] { ++aberturas; });
              }),
              "Gaveta de venda de outro terminal");
    EXPECT_EQ(perguntas, 0);
    EXPECT_EQ(aberturas, 1);
}

} // namespace
} // namespace Kestro::PDV::Caixa::Teste
