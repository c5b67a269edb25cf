// The interactive CliSiTef dialogue: each command the simulator asks for,
// what reaches the operator, what goes back to the library (the call log
// and the simulator's expected answers prove it) and what is stored.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

#include "testsupport/TesteUtil.h"
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"

using namespace Kestro::PDV::TEF;
using namespace Kestro::PDV::TEF::Teste;
using Kestro::Currency;
using Kestro::Teste::CampoCliSiTef;
using Kestro::Teste::TrocaCliSiTef;

namespace {

// The exchange is taken by value, so the caller's object stays as it was. The simulator compares
// the value under this key with the answer it gets back.
QJsonObject ComEspera(QJsonObject troca, const QString& espera) {
    troca.insert("espera", espera);
    return troca;
}

// Looks through hidden files and subfolders too and stops at the first hit. A file that cannot be
// opened counts as not containing the bytes.
bool ContemBytes(const QString& pasta, const QByteArray& procurado) {
    QDirIterator it(pasta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(procurado)) return true;
    }
    return false;
}

} // namespace

TEST(CliSiTefDialogo, MenuVoltaEValorDigitado) {
    TComponenteTEFTeste t;
    t.Inicializar(CenarioUmRoteiro({TrocaCliSiTef(4, 0, "FORMA@DE PAGAMENTO"),
                                    ComEspera(TrocaCliSiTef(21, 0, "1:A vista;2:Parcelado"), "2"),
                                    TrocaCliSiTef(21, 0, "1:Sim;2:Nao"),
                                    ComEspera(TrocaCliSiTef(34, 504, "VALOR"), "1.234,50"), TrocaCliSiTef(22, 0)}));
    int menus = 0;
    // The callback returns an index, not the option's own number: 1 picks the second entry, whose
    // key 2 is what the library receives. The value -2 asks to go back.
    t.Menu = [&](const QString& titulo, const QStringList&) {
        EXPECT_EQ(titulo, "FORMA\nDE PAGAMENTO");
        return ++menus == 2 ? -2 : 1; // the second menu goes back to the first
    };
    t.Campo = [](const TKacTEFAPIDefinicaoCampo& d, bool&) {
        EXPECT_EQ(d.MascaraDeCaptura, "@@@@@@@@@,@@");
        EXPECT_EQ(d.TipoDeEntrada, TKacTEFAPITiposEntrada::tedNumerico);
        // The typed text has a decimal point and one decimal place; the dialogue turns it into
        // 1.234,50 before sending and storing it.
        return QStringLiteral("1234.5");
    };
    ASSERT_TRUE(t.PagarCredito("DOC1", Currency::FromInt(50)));
    // Each entry is the buffer sent, a bar and the continue flag. The first |0 opens the dialogue
    // and the second answers the title. Then come 2|0 for the first menu, |1 to go back from the
    // second, 2|0 twice as both menus are shown again, the amount, and |0 for the final key press.
    EXPECT_EQ(RespostasEnviadas(t), (QStringList{"|0", "|0", "2|0", "|1", "2|0", "2|0", "1.234,50|0", "|0"}));
    EXPECT_EQ(t.TEF.UltimaRespostaTEF().LeInformacao(504).AsString(), "1.234,50");
    // The amount of field 504 also lands in the service fee: 1234 plus 50 hundredths.
    EXPECT_EQ(t.TEF.UltimaRespostaTEF().TaxaServico, Currency::FromInt(1234) + Currency::FromScaled(50, 2));
    // The screens are cleared when the dialogue ends, so the key-press prompt is the last message
    // but one.
    const TMensagemTEF& enter = t.Mensagens.at(t.Mensagens.size() - 2);
    EXPECT_EQ(enter.Texto, "PRESSIONE <ENTER>");
    EXPECT_EQ(enter.Tela, TKacTEFAPITela::telaOperador);
    EXPECT_EQ(enter.Milissegundos, 0);
}

TEST(CliSiTefDialogo, RespostaPreparadaServeUmaVez) {
    TComponenteTEFTeste t;
    t.Inicializar(CenarioUmRoteiro(
        {ComEspera(TrocaCliSiTef(30, 505, "PARCELAS"), "3"), ComEspera(TrocaCliSiTef(30, 505, "PARCELAS"), "9")}));
    t.Campo = [](const TKacTEFAPIDefinicaoCampo&, bool&) { return QStringLiteral("9"); };
    // The final argument, 3, is the number of instalments. It answers the first request for field
    // 505 and is then used up, so the second request goes to the operator, who types 9.
    ASSERT_TRUE(t.TEF.EfetuarPagamento("DOC1", Currency::FromInt(90), TKacTEFModalidadePagamento::tefmpCartao,
                                       {TKacTEFTipoCartao::teftcCredito},
                                       TKacTEFModalidadeFinanciamento::tefmfNaoDefinido, 3));
    ASSERT_EQ(t.Campos.size(), 1); // the first one was answered without asking
    EXPECT_EQ(t.Campos[0].TipoCampo, 505);
}

TEST(CliSiTefDialogo, MensagensSimNaoEEsperas) {
    TComponenteTEFTeste t;
    t.Inicializar(
        CenarioUmRoteiro({TrocaCliSiTef(1, 5005, "AGUARDE@SITEF"), TrocaCliSiTef(2, 0, "CLIENTE"),
                          ComEspera(TrocaCliSiTef(20, 0, ""), "0"), CampoCliSiTef(29, "1"), CampoCliSiTef(107, "QR"),
                          TrocaCliSiTef(3, 0, "LEIA O QR"), TrocaCliSiTef(50, 0, "PIX@123")},
                         -2));
    // The list gets only the text of command 50, with @ turned into a line break. The value of
    // field 107 is not passed to this handler.
    QStringList qr;
    t.TEF.QuandoExibirQRCode = [&](const QString& dados) { qr << dados; };
    t.Menu = [](const QString& titulo, const QStringList& opcoes) {
        EXPECT_EQ(titulo, "CONFIRMA ?");
        EXPECT_EQ(opcoes, (QStringList{"0:SIM", "1:NÃO"}));
        // Index 0 is the entry 0:SIM, so the library receives 0, as the script expects. The
        // confirmation had an empty text, which is why the default question appears.
        return 0;
    };
    QList<TKacTEFAPIOperacaoAPI> esperas;
    t.CancelarEspera = [&](TKacTEFAPIOperacaoAPI op) {
        esperas << op;
        return false;
    };
    EXPECT_FALSE(t.PagarCredito("DOC1", Currency::FromInt(5)));
    // The script ends with -2, so the payment fails and the translated status becomes the
    // operator's text.
    EXPECT_EQ(t.TEF.UltimaRespostaTEF().TextoEspecialOperador, "Operação cancelada pelo operador");
    ASSERT_GE(t.Mensagens.size(), 3);
    EXPECT_EQ(t.Mensagens[0].Texto, "AGUARDE\nSITEF");
    // The 5000 milliseconds come from the field number 5005 that accompanied the message.
    EXPECT_EQ(t.Mensagens[0].Milissegundos, 5000);
    EXPECT_EQ(t.Mensagens[1].Tela, TKacTEFAPITela::telaCliente);
    EXPECT_EQ(t.TEF.UltimaRespostaTEF().LeInformacao(29).AsString(), "True");
    // One single cancel query is made in the whole dialogue, and it carries the QR code operation.
    // Answering false lets the dialogue go on.
    EXPECT_EQ(esperas, QList<TKacTEFAPIOperacaoAPI>{TKacTEFAPIOperacaoAPI::opapiLeituraQRCode});
    EXPECT_EQ(qr, QStringList{"PIX\n123"});
    EXPECT_EQ(t.Mensagens.last().Texto, ""); // every screen cleared at the end
}

TEST(CliSiTefDialogo, CancelamentoNaEsperaDoPinPadEAborto) {
    {
        TComponenteTEFTeste t;
        t.Inicializar(CenarioUmRoteiro({TrocaCliSiTef(23, 0), CampoCliSiTef(133, "1")}));
        // Only the wait for the pin pad is cancelled. The continue flag then becomes -1 with an
        // empty buffer, and the call ends with -2.
        t.CancelarEspera = [](TKacTEFAPIOperacaoAPI op) { return op == TKacTEFAPIOperacaoAPI::opapiPinPad; };
        EXPECT_FALSE(t.PagarCredito("DOC1", Currency::FromInt(5)));
        EXPECT_EQ(RespostasEnviadas(t).last(), "|-1");
        EXPECT_EQ(t.CliSiTef().UltimoRetornoAPI(), -2);
    }
    {
        // The library keeps waiting; the handler aborts from inside the dialogue.
        TComponenteTEFTeste t;
        t.Inicializar(CenarioUmRoteiro({TrocaCliSiTef(1, 0, "AGUARDE")}, 10000));
        // The handler itself answers false, so nothing but the abort call can end this dialogue.
        // The request must be closed afterwards, or the next operation would be refused as
        // unfinished.
        t.CancelarEspera = [&](TKacTEFAPIOperacaoAPI) {
            t.TEF.AbortarTransacaoEmAndamento();
            return false;
        };
        EXPECT_FALSE(t.PagarCredito("DOC1", Currency::FromInt(5)));
        EXPECT_EQ(t.TEF.UltimaRespostaTEF().TextoEspecialOperador,
                  "Erros detectados internamente pela rotina (-10000)");
        EXPECT_FALSE(t.CliSiTef().IniciouRequisicao());
    }
}

TEST(CliSiTefDialogo, SegundoInicioDentroDoDialogoERecusado) {
    TComponenteTEFTeste t;
    t.Inicializar(CenarioUmRoteiro({TrocaCliSiTef(21, 0, "1:A;2:B")}));
    QString falha;
    // The menu callback runs while the payment is still open, which makes it the place to attempt
    // a nested start. The exception is caught here and kept as text, so it does not unwind through
    // the dialogue.
    t.Menu = [&](const QString&, const QStringList&) {
        falha =
            Kestro::Teste::MensagemDaFalha([&] { t.TEF.EfetuarAdministrativa(TKacTEFOperacao::tefopAdministrativo); });
        return 0;
    };
    EXPECT_TRUE(t.PagarCredito("DOC1", Currency::FromInt(5)));
    EXPECT_EQ(falha, "Requisição anterior não concluida");
    // The refused call did not end the payment running around it.
    EXPECT_EQ(t.OperacoesFinalizadas, 1);
    // The response still belongs to the payment, and the single start call shows that the second
    // operation was refused before it reached the library.
    EXPECT_EQ(t.TEF.UltimaRespostaTEF().Header, "CRT");
    EXPECT_EQ(t.Chamadas("IniciaFuncaoSiTefInterativo").size(), 1);
    EXPECT_FALSE(t.CliSiTef().IniciouRequisicao());
}

TEST(CliSiTefDialogo, CartaoDigitadoSoChegaABiblioteca) {
    TComponenteTEFTeste t;
    QJsonObject roteiro = RoteiroPagamentoAprovado();
    // The typed fields go in front of the approved script's own exchanges, so the password is the
    // fourth field asked, index 3 in Campos.
    QJsonArray trocas{ComEspera(TrocaCliSiTef(30, 512, "NUMERO DO CARTAO"), "4111111111111111"),
                      ComEspera(TrocaCliSiTef(31, 513, "VENCIMENTO MMAA"), "1230"),
                      ComEspera(TrocaCliSiTef(31, 514, "CODIGO DE SEGURANCA"), "123"),
                      ComEspera(TrocaCliSiTef(41, 0, "SENHA"), "9876")};
    for (const QJsonValue v : roteiro["trocas"].toArray())
        trocas.append(v);
    roteiro.insert("trocas", trocas);
    t.Inicializar(QJsonObject{{"funcoes", QJsonArray{roteiro}}});
    t.Campo = [](const TKacTEFAPIDefinicaoCampo& d, bool&) {
        switch (d.TipoCampo) {
        case 512: return QStringLiteral("4111111111111111");
        case 513: return QStringLiteral("1230");
        case 514: return QStringLiteral("123");
        // The password arrives with field number 0 and so falls to the default branch.
        default: return QStringLiteral("9876");
        }
    };
    ASSERT_TRUE(t.PagarCredito("DOC1", Currency::FromInt(150)));
    EXPECT_TRUE(t.Campos[3].OcultarDadosDigitados);
    // How a value would appear: a field's value in a response file, a buffer in the log, or the card number anywhere.
    QFile log(t.ArquivoLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray textoLog = log.readAll();
    // Values this short could turn up by chance inside a time or an amount, so they are searched
    // only in the forms a leak would take. The card number is long enough to be searched bare, and
    // its first six digits must be absent from the log as well.
    for (const QByteArray& dado : {QByteArray("1230"), QByteArray("123"), QByteArray("9876")}) {
        for (const QByteArray& forma : {"= " + dado + "\r", "[" + dado + "]"}) {
            EXPECT_FALSE(ContemBytes(t.Ambiente.PastaTrabalho, forma)) << forma.constData();
            EXPECT_FALSE(textoLog.contains(forma)) << forma.constData();
        }
    }
    EXPECT_FALSE(ContemBytes(t.Ambiente.PastaTrabalho, "4111111111111111"));
    EXPECT_FALSE(textoLog.contains("4111111111111111"));
    EXPECT_FALSE(textoLog.contains("411111"));
    // The mask keeps the length: sixteen for the card number, four for both the expiry date and
    // the password, hence two lines, and three for the security code.
    EXPECT_EQ(t.LinhasLog("Buffer: [****************]").size(), 1);
    EXPECT_EQ(t.LinhasLog("Buffer: [****]").size(), 2);
    EXPECT_EQ(t.LinhasLog("Buffer: [***]").size(), 1);
    EXPECT_FALSE(t.TEF.UltimaRespostaTEF().Conteudo.Contem(512));
    // The simulator checked each typed value: the payment went through.
    EXPECT_EQ(t.Ambiente.Transacoes("confirmada").size(), 1);
}
