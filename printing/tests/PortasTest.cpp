// The receipt printer on real ports: a loopback TCP printer, a serial
// printer on a pseudo-terminal, files, raw queues; status and information
// answered by the printer; one lock per port.
#include <gtest/gtest.h>

#include <QFile>
#include <QtConcurrent/QtConcurrent>
#include <thread>

#include "printing/tests/BancadaTeste.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Impressao::Teste {
namespace {

// An Epson printer answering its identification: guillotine, no cheque station.
void ResponderIdentificacaoEpson(TPerifericoTeste& p, int capacidades = 0x02) {
    // Text replies carry a "_" header and a NUL terminator around the value, as an Epson printer
    // sends them. The last reply is a bare byte of capability bits, so 0x02 gives the guillotine
    // alone.
    p.Responder(Hex("1D 49 42"), QByteArray("_EPSON", 6) + QByteArray(1, '\0'));
    p.Responder(Hex("1D 49 41"), QByteArray("_1.05") + QByteArray(1, '\0'));
    p.Responder(Hex("1D 49 43"), QByteArray("_TM-T20X") + QByteArray(1, '\0'));
    p.Responder(Hex("1D 49 44"), QByteArray("_X4K1234") + QByteArray(1, '\0'));
    p.Responder(Hex("1D 49 32"), QByteArray(1, static_cast<char>(capacidades)));
}

// s1, s2 and s4 answer DLE EOT 1, 2 and 4, one byte each: printer, offline cause and paper sensor.
void ResponderStatusEpson(TPerifericoTeste& p, int s1, int s2, int s4) {
    p.Responder(Hex("10 04 01"), QByteArray(1, static_cast<char>(s1)));
    p.Responder(Hex("10 04 02"), QByteArray(1, static_cast<char>(s2)));
    p.Responder(Hex("10 04 04"), QByteArray(1, static_cast<char>(s4)));
}

// Tests each value from stErro to stBOF, so the names come out in the order of the enumeration and
// expected lists must follow it. A status declared outside that range would go unseen.
QStringList Nomes(TKacPosPrinterStatus s) {
    QStringList r;
    for (int i = stErro; i <= stBOF; ++i)
        if (s.Tem(static_cast<TKacPosTipoStatus>(i)))
            r << TipoStatusToStr(static_cast<TKacPosTipoStatus>(i));
    return r;
}

// With ControlePorta on, printing and opening the drawer each use a connection of their own, so
// the count of closed connections tells when a job has arrived whole. Recebido accumulates over
// the connections.
TEST(PortaTcp, RecebeOsBytesExatosEmCadaConexao) {
    TImpressoraTcpTeste periferico;
    TKacPosPrinter p;
    p.SetModelo(ppEscPosEpson);
    p.SetPorta(periferico.Porta());
    p.ControlePorta = true;
    p.Relogio = RelogioInstantaneo();
    // The second argument adds the final 0A. "á" is the single byte A0 in code page 850, and 1B 21
    // 01 and 1B 21 00 around the text switch the condensed font on and off.
    p.Imprimir(QStringLiteral("<c>Olá</c>"), true);
    ASSERT_TRUE(periferico.AguardarConexoesFechadas(1));
    // The initialisation goes first, then the text in code page 850.
    EXPECT_EQ(ParaHex(periferico.Recebido()), ParaHex(Hex("1B 32 1B 74 02 1B 21 01 4F 6C A0 1B 21 00 0A")));
    p.AbrirGaveta(1);
    ASSERT_TRUE(periferico.AguardarConexoesFechadas(2));
    // Compares the tail only, as the first job is still in the buffer. Drawer 1 becomes pin 00 of
    // 1B 70, followed by its two pulse bytes.
    EXPECT_TRUE(periferico.Recebido().endsWith(Hex("1B 32 1B 74 02 1B 70 00 32 C8")));
}

// A job on TCP is sent only when the printer's network stack acknowledged
// every byte and did not reset the connection; the job is larger than the
// peer's receive buffer, so bytes it never took stay queued on this side.
TEST(PortaTcp, TrabalhoEntregueSoComCadaByteConfirmadoESemReset) {
    const QByteArray trabalho(256 * 1024, 'x');
    // Returns the error message, or an empty string once the job was confirmed. Ativar stays
    // outside the try, so a failed connection fails the test instead of passing for an undelivered
    // job.
    const auto enviar = [&](const QString& porta) -> QString {
        TKacDevice d;
        d.SetPorta(porta);
        d.Ativar();
        try {
            d.EnviaString(trabalho);
        } catch (const EKacDevice& e) {
            d.Desativar();
            return e.Mensagem();
        }
        d.Desativar();
        return {};
    };

    TImpressoraTcpTeste boa;
    EXPECT_EQ(enviar(boa.Porta()), QString());
    ASSERT_TRUE(boa.AguardarBytes(trabalho.size()));

    TImpressoraTcpSurdaTeste surda(4096);
    // The case proves something only while the peer's buffer is smaller than the 262144 bytes of
    // the job, so the size in effect is checked, not the 4096 passed in.
    ASSERT_LT(surda.BufferRecepcao(), trabalho.size());
    const QString semLeitura = enviar(surda.Porta());
    EXPECT_TRUE(semLeitura.contains(QStringLiteral("nao confirmou o recebimento"))) << semLeitura.toStdString();

    TImpressoraTcpSurdaTeste reset(4096, 200);
    const QString interrompida = enviar(reset.Porta());
    // No fixed text is expected, since a reset may show up while bytes are written or later, while
    // waiting for their confirmation.
    EXPECT_FALSE(interrompida.isEmpty());
    EXPECT_EQ(reset.Lidos(), 200);
}

// The last argument of Imprimir asks for two copies. On TCP each is a connection of its own, so
// the 5 initialisation bytes come before both "V" (56).
TEST(PortaTcp, CadaViaDeUmaPortaNaoSerialComecaPelaInicializacao) {
    TImpressoraTcpTeste periferico;
    TKacPosPrinter p;
    p.SetModelo(ppEscPosEpson);
    p.SetPorta(periferico.Porta());
    p.ControlePorta = true;
    p.Imprimir(QStringLiteral("V"), false, true, true, 2);
    ASSERT_TRUE(periferico.AguardarConexoesFechadas(2));
    EXPECT_EQ(ParaHex(periferico.Recebido()), ParaHex(Hex("1B 32 1B 74 02 56 1B 32 1B 74 02 56")));
}

// The two copies share one initialisation here: 5 bytes plus two "V" make the 7 awaited.
TEST(PortaSerial, SoAPrimeiraTransmissaoAposAtivarLevaAInicializacao) {
    TPseudoTerminalTeste pty;
    TKacPosPrinter p;
    p.SetModelo(ppEscPosEpson);
    p.SetPorta(pty.Porta());
    p.ControlePorta = true;
    p.Imprimir(QStringLiteral("V"), false, true, true, 2);
    ASSERT_TRUE(pty.AguardarBytes(7));
    // The wait above is met by 7 bytes; the pause gives a wrong second initialisation, which would
    // make 12, time to arrive before the comparison.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ParaHex(pty.Recebido()), ParaHex(Hex("1B 32 1B 74 02 56 56")));
    EXPECT_EQ(p.Device().DeviceType(), dtSerial);
}

struct TCasoStatus {
    const char* Nome;
    int S1, S2, S4;
    QStringList Esperado;
    const char* Mensagem; // of Imprimir with VerificarImpressora, or null
};

// GoogleTest finds this by argument-dependent lookup and shows the case name; without it the
// parameter would be printed as raw bytes.
void PrintTo(const TCasoStatus& c, std::ostream* os) { *os << c.Nome; }

class StatusEpson : public ::testing::TestWithParam<TCasoStatus> {};

// Uses the same scripted answers twice: through LerStatusImpressora, then through the check that
// VerificarImpressora makes Imprimir run before it sends. A case without a message passes by
// raising nothing.
TEST_P(StatusEpson, BytesDeStatusViramSituacaoEMensagem) {
    const TCasoStatus& c = GetParam();
    TImpressoraTcpTeste periferico;
    ResponderIdentificacaoEpson(periferico);
    ResponderStatusEpson(periferico, c.S1, c.S2, c.S4);
    TKacPosPrinter p;
    p.SetModelo(ppEscPosEpson);
    p.SetPorta(periferico.Porta());
    p.ControlePorta = true;
    p.Relogio = RelogioInstantaneo();
    EXPECT_EQ(Nomes(p.LerStatusImpressora()), c.Esperado);
    EXPECT_FALSE(p.Device().Ativo());
    p.VerificarImpressora = true;
    if (!c.Mensagem) {
        p.Imprimir(QStringLiteral("ok"));
        return;
    }
    try {
        p.Imprimir(QStringLiteral("nao sai"));
        FAIL() << "sem exceção";
    } catch (const EPosPrinterException& e) {
        EXPECT_EQ(e.Mensagem(), QString::fromUtf8(c.Mensagem));
    }
    EXPECT_FALSE(periferico.Recebido().contains("nao sai"));
}

// 0x12 holds the fixed bits of a status byte. In S1, 0x04 means drawer closed, so 0x16 is the idle
// state and 0x12 an open drawer; 0x08 is offline (0x1E) and 0x20 an error (0x36). In S2, 0x04 is
// an open cover and 0x20 paper end, so 0x36 gives both and the cover wins the message. In S4, 0x0C
// is low paper (0x1E) and 0x60 paper end (0x72). An open drawer or low paper does not stop a
// print.
INSTANTIATE_TEST_SUITE_P(
    Respostas, StatusEpson,
    ::testing::Values(TCasoStatus{"pronta", 0x16, 0x12, 0x12, {}, nullptr},
                      TCasoStatus{"gaveta_aberta", 0x12, 0x12, 0x12, {QStringLiteral("stGavetaAberta")}, nullptr},
                      TCasoStatus{"sem_papel", 0x16, 0x32, 0x72, {QStringLiteral("stSemPapel")}, "Impressora Sem Papel"},
                      TCasoStatus{"pouco_papel", 0x16, 0x12, 0x1E, {QStringLiteral("stPoucoPapel")}, nullptr},
                      TCasoStatus{"tampa_aberta", 0x16, 0x16, 0x12, {QStringLiteral("stTampaAberta")},
                                  "Impressora com Tampa Aberta"},
                      TCasoStatus{"desligada", 0x1E, 0x12, 0x12, {QStringLiteral("stOffLine")}, "Impressora Desligada"},
                      TCasoStatus{"erro", 0x36, 0x12, 0x12, {QStringLiteral("stErro")}, "Impressora em Erro"},
                      TCasoStatus{"tampa_e_papel", 0x16, 0x36, 0x12,
                                  {QStringLiteral("stSemPapel"), QStringLiteral("stTampaAberta")},
                                  "Impressora com Tampa Aberta"}));

// The query bytes and the meaning of the reply bits change from model to model, so each case
// scripts its own. A new pseudo-terminal per case keeps one model's answers from reaching the
// next.
TEST(StatusModelos, OutrosModelosDecodificamSuasRespostas) {
    struct TCaso {
        TKacPosPrinterModelo Modelo;
        std::vector<std::pair<const char*, QByteArray>> Respostas;
        QStringList Esperado;
    };
    const std::vector<TCaso> casos = {
        {ppEscBematech, {{"1D F8 31", Hex("00 B4 00 00 00")}}, {QStringLiteral("stSemPapel")}},
        {ppEscBematech, {{"1D F8 31", Hex("08 10 00 00 00")}}, {QStringLiteral("stOffLine"), QStringLiteral("stTampaAberta")}},
        {ppEscVox, {{"05", Hex("0B")}}, {QStringLiteral("stSemPapel")}},
        {ppEscDaruma, {{"05", Hex("30")}, {"1D 05", Hex("90")}}, {QStringLiteral("stSemPapel"), QStringLiteral("stGavetaAberta")}},
        {ppEscPosStar, {{"1D 72 01", Hex("0C")}, {"1D 72 02", Hex("01")}},
         {QStringLiteral("stSemPapel"), QStringLiteral("stGavetaAberta")}},
    };
    for (const TCaso& c : casos) {
        TPseudoTerminalTeste pty;
        for (const auto& [consulta, resposta] : c.Respostas)
            pty.Responder(Hex(consulta), resposta);
        // Daruma gets three more replies, which are text closed by a CR; the last is 49 zeros plus
        // the CR, 50 bytes.
        if (c.Modelo == ppEscDaruma) {
            pty.Responder(Hex("1B C7"), QByteArray("1\r"));
            pty.Responder(Hex("1B C3"), QByteArray("2100\r"));
            pty.Responder(Hex("1B E5"), QByteArray(49, '0') + "\r");
        }
        TKacPosPrinter p;
        p.SetModelo(c.Modelo);
        p.SetPorta(pty.Porta());
        p.ControlePorta = true;
        p.Relogio = RelogioInstantaneo();
        EXPECT_EQ(Nomes(p.LerStatusImpressora()), c.Esperado) << ModeloToStr(c.Modelo).toStdString();
    }
}

// The pseudo-terminal has no scripted replies. The argument 3 is the number of attempts, and the
// first query is seen once per attempt.
TEST(StatusSemResposta, TentativasRepetemALeituraEDaoErroDeLeitura) {
    TPseudoTerminalTeste pty;
    TKacPosPrinter p;
    p.SetModelo(ppEscPosEpson);
    p.SetPorta(pty.Porta());
    p.Device().SetTimeOutMilissegundos(100);
    p.ControlePorta = true;
    EXPECT_EQ(Nomes(p.LerStatusImpressora(3)), QStringList{QStringLiteral("stErroLeitura")});
    EXPECT_EQ(pty.Recebido().count(Hex("10 04 01")), 3);
    EXPECT_FALSE(p.Ativo());
}

// The status comes from the port type alone, so the queue need not exist and the device stays
// closed. Asking for information raises instead, and the capability query gives -1 for unknown,
// apart from 0 and 1.
TEST(StatusSemResposta, PortaSomenteEscritaNaoEhTocada) {
    TKacPosPrinter p;
    p.SetModelo(ppEscPosEpson);
    p.SetPorta(QStringLiteral("RAW:fila_inexistente"));
    EXPECT_EQ(Nomes(p.LerStatusImpressora(3)), QStringList{QStringLiteral("stApenasEscrita")});
    EXPECT_FALSE(p.Device().Ativo());
    try {
        p.LerInfoImpressora();
        FAIL() << "sem exceção";
    } catch (const EPosPrinterException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Leitura de Informações não disponível na porta: dtRawPrinter"));
    }
    EXPECT_EQ(p.TemGuilhotina(), -1);
}

// 0x16 reads as a closed drawer in the StatusEpson cases; with SinalInvertido the same 0x04 bit
// reads as open.
TEST(StatusGaveta, SinalInvertidoInverteAGaveta) {
    TImpressoraTcpTeste periferico;
    ResponderIdentificacaoEpson(periferico);
    ResponderStatusEpson(periferico, 0x16, 0x12, 0x12);
    TKacPosPrinter p;
    p.SetModelo(ppEscPosEpson);
    p.SetPorta(periferico.Porta());
    p.ControlePorta = true;
    p.ConfigGaveta.SinalInvertido = true;
    EXPECT_EQ(Nomes(p.LerStatusImpressora()), QStringList{QStringLiteral("stGavetaAberta")});
}

// 0x0A is 0x02 plus 0x08: the first bit gives the guillotine, the second both the cheque station
// and the MICR reader, and authentication stays 0. The "_" header of the replies does not reach
// the values.
TEST(InformacaoImpressora, CapacidadesVemDaIdentificacao) {
    TImpressoraTcpTeste periferico;
    ResponderIdentificacaoEpson(periferico, 0x0A);
    TKacPosPrinter p;
    p.SetModelo(ppEscPosEpson);
    p.SetPorta(periferico.Porta());
    p.ControlePorta = true;
    const QString info = p.LerInfoImpressora();
    EXPECT_TRUE(info.contains(QStringLiteral("Fabricante=EPSON")));
    EXPECT_TRUE(info.contains(QStringLiteral("Modelo=TM-T20X")));
    EXPECT_EQ(p.TemGuilhotina(), 1);
    EXPECT_EQ(p.TemCheque(), 1);
    EXPECT_EQ(p.TemMICR(), 1);
    EXPECT_EQ(p.TemAutenticacao(), 0);
}

TEST(TravaPorta, SegundaInstanciaEsperaAPortaDaPrimeira) {
    TPseudoTerminalTeste pty;
    TKacDevice primeiro;
    primeiro.SetPorta(pty.Porta());
    primeiro.Ativar();
    QString erro;
    // The second instance needs a thread of its own: the lock is recursive, so the thread that
    // holds it would get in again.
    std::thread outra([&] {
        TKacDevice segundo;
        // Another spelling of the same port.
        segundo.SetPorta(QStringLiteral("  ") + pty.Porta());
        segundo.EsperaTravaMs = 100;
        try {
            segundo.Ativar();
        } catch (const EKacDevice& e) {
            erro = e.Mensagem();
        }
    });
    // Joining first makes it sound to read erro, which the other thread writes. The message names
    // the port without the leading spaces given to segundo.
    outra.join();
    EXPECT_EQ(erro, QStringLiteral("Porta %1 em uso por outra operação").arg(pty.Porta()));
    primeiro.Desativar();
    TKacDevice terceiro;
    terceiro.SetPorta(pty.Porta());
    EXPECT_NO_THROW(terceiro.Ativar());
}

// The status probe yields the port: a print that asks for it while the
// probe waits for an answer that does not come takes the port from it (the
// probe reads no answer and says it gave way), and the two never mix on the
// wire. A probe that finds a print waiting gives way before it opens.
TEST(TravaPorta, SondaDeStatusCedeAPortaAImpressaoSemSeMisturar) {
    TPseudoTerminalTeste pty; // answers nothing: the probe's first query waits its 500 ms
    TKacPosPrinter principal;
    principal.SetModelo(ppEscPosEpson);
    principal.SetPorta(pty.Porta());
    principal.ControlePorta = true;
    ASSERT_TRUE(principal.PodeSondarStatus());
    const QString grande(64 * 1024, u'A');
    auto sonda = principal.CriarCloneSondaStatus();
    TKacPosPrinterStatus lido;
    std::thread t([&] { lido = sonda->LerStatusImpressora(1); });
    // The print must start only once the probe's query is on the wire; earlier, the probe could
    // find the print waiting and send nothing.
    ASSERT_TRUE(pty.AguardarFim(Hex("10 04 01")));
    principal.Imprimir(grande);
    t.join();
    EXPECT_TRUE(sonda->Device().PortaCedida());
    EXPECT_EQ(Nomes(lido), QStringList{QStringLiteral("stErroLeitura")});
    const QByteArray impressao = Hex("1B 32 1B 74 02") + QByteArray(grande.size(), 'A');
    // 3 query bytes, 5 of initialisation and 65536 of text make 65544. The comparison below then
    // proves that no other probe byte fell among them.
    ASSERT_TRUE(pty.AguardarBytes(3 + impressao.size()));
    EXPECT_EQ(pty.Recebido(), Hex("10 04 01") + impressao);

    // A print waiting for the port: a probe that gets it (here on the holder's
    // own thread, the lock being recursive) gives way without opening it.
    TKacDevice trabalho;
    trabalho.SetPorta(pty.Porta());
    trabalho.Ativar();
    std::thread espera([&] {
        TKacDevice outro;
        outro.SetPorta(pty.Porta());
        outro.Ativar(); // waits for the first one
        outro.Desativar();
    });
    // Spins until the other thread has registered its request; before that the probe would find
    // nobody waiting and open the port.
    while (TravaDaPorta(pty.Porta())->Pedidos.load() == 0)
        std::this_thread::yield();
    TKacDevice cede;
    cede.SetPorta(pty.Porta());
    cede.CedePorta = true;
    EXPECT_THROW(cede.Ativar(), EKacDevicePortaCedida);
    EXPECT_TRUE(cede.PortaCedida());
    EXPECT_FALSE(cede.Ativo());
    // Must come before the join, because the other thread is waiting for this lock.
    trabalho.Desativar();
    espera.join();
}

// Each line opens and closes the file under ControlePorta, so the second one proves that opening
// appends and does not truncate. No model is set, and the tags leave no bytes behind.
TEST(PortaArquivo, ModoValidacaoAcrescentaAoArquivo) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    TKacPosPrinter p;
    p.SetPorta(QStringLiteral("FILE:") + pasta + QStringLiteral("/impressao-validacao.txt"));
    p.ControlePorta = true;
    p.ImprimirLinha(QStringLiteral("<n>primeira</n>"));
    p.ImprimirLinha(QStringLiteral("</corte>segunda"));
    QFile f(pasta + QStringLiteral("/impressao-validacao.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("primeira\nsegunda\n"));
    EXPECT_EQ(Nomes(p.LerStatusImpressora()), QStringList{QStringLiteral("stApenasEscrita")});
}

TEST(PortasRecusadas, MensagensDasPortasQueNaoAbrem) {
    struct TCaso {
        QString Porta;
        QString Mensagem;
    };
    const std::vector<TCaso> casos = {
        {QStringLiteral("DLL"), QStringLiteral("Nenhuma biblioteca de modo USB encontrada")},
        {QStringLiteral("DLL:epson"), QStringLiteral("Marca EPSON, não tem suporte em modo USB")},
        {QStringLiteral("TCP:127.0.0.1:1"), QStringLiteral("Erro ao conectar a impressora 127.0.0.1:1")},
        {QStringLiteral("/dev/ttyKestroInexistente"), QStringLiteral("Erro ao abrir a porta /dev/ttyKestroInexistente")},
    };
    for (const TCaso& c : casos) {
        TKacPosPrinter p;
        p.SetPorta(c.Porta);
        try {
            p.Ativar();
            // Records the failure without leaving the loop, so the other ports are still tried.
            ADD_FAILURE() << c.Porta.toStdString();
        } catch (const Kestro::Exception& e) {
            EXPECT_TRUE(e.Mensagem().startsWith(c.Mensagem)) << e.Mensagem().toStdString();
        }
        EXPECT_FALSE(p.Ativo());
    }
}

TEST(PortasRecusadas, FilaRawSemServidorCupsFalhaComAFila) {
    // Points the CUPS client at an address where no print server is expected, so the result does
    // not hang on the machine's own queues. The variable is process-wide and would steer later
    // tests if left set.
    qputenv("CUPS_SERVER", "127.0.0.1:1");
    TKacPosPrinter p;
    p.SetPorta(QStringLiteral("RAW:Bobina"));
    p.ControlePorta = true;
    try {
        p.Imprimir(QStringLiteral("x"));
        FAIL() << "sem exceção";
    } catch (const EKacDevice& e) {
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Erro ao criar trabalho na fila RAW:Bobina")))
            << e.Mensagem().toStdString();
    }
    qunsetenv("CUPS_SERVER");
}

// A prefix counts in either case ("raw:"), a device path is told by its name, and a path of no
// known device is a file. The canonical form lowers the host and adds port 9100 when absent, so "
// tcp:A " and "TCP:a:9100" share one lock; otherwise two spellings could use one printer at once.
TEST(Portas, NomesDePortaEscolhemOTipo) {
    EXPECT_EQ(TipoDaPorta(QString()), dtNenhum);
    EXPECT_EQ(TipoDaPorta(QStringLiteral("TCP:10.0.0.5")), dtTCP);
    EXPECT_EQ(TipoDaPorta(QStringLiteral("raw:EPSON_TM")), dtRawPrinter);
    EXPECT_EQ(TipoDaPorta(QStringLiteral("/dev/usb/lp0")), dtUSB);
    EXPECT_EQ(TipoDaPorta(QStringLiteral("/dev/lp0")), dtParalela);
    EXPECT_EQ(TipoDaPorta(QStringLiteral("/dev/ttyUSB0")), dtSerial);
    EXPECT_EQ(TipoDaPorta(QStringLiteral("/dev/rfcomm0")), dtBluetooth);
    EXPECT_EQ(TipoDaPorta(QStringLiteral("/tmp/saida.prn")), dtArquivo);
    EXPECT_EQ(PortaCanonica(QStringLiteral("TCP:Impressora.Local")), QStringLiteral("TCP:impressora.local:9100"));
    EXPECT_EQ(TravaDaPorta(QStringLiteral("TCP:a:9100")), TravaDaPorta(QStringLiteral(" tcp:A ")));
}

} // namespace
} // namespace Kestro::PDV::Impressao::Teste
