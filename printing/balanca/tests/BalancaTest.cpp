/*
 * Drives the scale class over a pseudo-terminal whose peer end plays the scale, so requests,
 * frames, time-outs and log lines are exercised without hardware. A test scripts the peer's reply
 * to ENQ, calls LePeso and compares its result with UltimoPesoLido, the OnLePeso event and the
 * bytes the peer received. Frames sent without a request are read on the Qt event loop, so the
 * tests that send them must run it through Aguardar. The last two tests talk to no scale: they
 * hold the model list against the README table and check the messages for refused models and a
 * port that cannot be opened.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <chrono>
#include <functional>
#include <thread>

#include "printing/balanca/Balanca.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/printing/PerifericoTeste.h"

using namespace Kestro::PDV::Impressao;
using Kestro::PDV::Impressao::Teste::TPseudoTerminalTeste;

namespace {

const QByteArray ENQ("\x05", 1);

QByteArray Quadro(const char* campo) { return QByteArray("\x02") + campo + QByteArray("\x03"); }

// A scale on a pseudo-terminal: the peer answers ENQ as the scale would.
struct TBalancaPty {
    // Declared before Balanca so that it exists first and is destroyed last: the scale object lets
    // go of its port while the peer is still there.
    TPseudoTerminalTeste Peer;
    TKacBAL Balanca;
    explicit TBalancaPty(const char* modelo) {
        Balanca.SetModelo(QString::fromLatin1(modelo));
        Balanca.SetPorta(Peer.Porta());
    }
};

} // namespace

TEST(Balanca, CadaProtocoloRespondeAoPedidoComPesoOuCodigo) {
    struct Caso {
        const char* Modelo;
        QByteArray Resposta;
        double Esperado;
    };
    // "01250" has no decimal point, so it is 1250 g and reads 1.25; "00.350" is already in
    // kilograms and reads 0.35. In the Urano frames the status letter outranks the digits:
    // "I001,250" gives -1, not 1.25. "12A45" and the status "X" come in whole frames and still
    // give -9.
    const Caso casos[] = {
        {"balToledo", Quadro("01250"), 1.25},
        {"balToledoPrix3", Quadro("00.350"), 0.35},
        {"balToledo", Quadro("IIIII"), PesoInstavel},
        {"balToledo", Quadro("NNNNN"), PesoNegativo},
        {"balToledo", Quadro("SSSSS"), PesoSobrecarga},
        {"balToledo", Quadro("12A45"), PesoIlegivel},
        {"balFilizola", Quadro("00500"), 0.5},
        {"balFilizolaCS", Quadro("SSSSS"), PesoSobrecarga},
        {"balFilizola", Quadro("IIIII"), PesoInstavel},
        {"balUrano", Quadro("E002,000"), 2.0},
        {"balUranoPOP", Quadro("I001,250"), PesoInstavel},
        {"balUrano", Quadro("N000,120"), PesoNegativo},
        {"balUrano", Quadro("S000,000"), PesoSobrecarga},
        {"balUrano", Quadro("X001,000"), PesoIlegivel},
        // Noise before the frame is skipped.
        {"balUrano", QByteArray("\x11\x13") + Quadro("E000,905"), 0.905},
        // Makes read by the Toledo/Filizola frame their checkout scales offer.
        {"balElgin", Quadro("01250"), 1.25},
        {"balRamuza", Quadro("00.350"), 0.35},
        {"balBalmak", Quadro("IIIII"), PesoInstavel},
        {"balWelmy", Quadro("SSSSS"), PesoSobrecarga},
        {"balWeightech", Quadro("NNNNN"), PesoNegativo},
    };
    for (const Caso& c : casos) {
        // A new terminal and scale for each case, so neither unread bytes nor the count of
        // requests carries over.
        TBalancaPty b(c.Modelo);
        b.Peer.Responder(ENQ, c.Resposta);
        // No case expects 99, so an event that is never raised fails the comparison below.
        double evento = 99;
        b.Balanca.OnLePeso = [&](double p) { evento = p; };
        b.Balanca.Ativar();
        const double lido = b.Balanca.LePeso(3000);
        EXPECT_DOUBLE_EQ(lido, c.Esperado) << c.Modelo << ' ' << c.Resposta.toStdString();
        EXPECT_DOUBLE_EQ(b.Balanca.UltimoPesoLido(), c.Esperado);
        EXPECT_DOUBLE_EQ(evento, c.Esperado);
        EXPECT_EQ(b.Peer.Recebido(), ENQ); // one request byte per reading
        b.Balanca.Desativar();
    }
}

TEST(Balanca, SilencioEsperaOPrazoERespostaTruncadaNaoEPeso) {
    TBalancaPty b("balToledo");
    QElapsedTimer relogio;
    relogio.start();
    // Ativar was not called: LePeso has to open the port itself.
    EXPECT_DOUBLE_EQ(b.Balanca.LePeso(400), PesoTimeOut);
    // The lower bound leaves 10 ms for timer rounding; the upper one catches a wait that runs far
    // past the 400 ms asked for.
    EXPECT_GE(relogio.elapsed(), 390);
    EXPECT_LT(relogio.elapsed(), 2000);
    // The request goes out once and is not repeated during the silence.
    EXPECT_EQ(b.Peer.Recebido(), ENQ);

    // A frame that never ends is unreadable, not a time-out.
    b.Peer.Responder(ENQ, QByteArray("\x02" "012"));
    // STX and "012" are in hand but no ETX when the time ends, hence -9; the 0 of a time-out is
    // kept for when nothing came at all.
    EXPECT_DOUBLE_EQ(b.Balanca.LePeso(400), PesoIlegivel);
    // The next reading starts afresh.
    b.Peer.LimparRespostas();
    // The "012" of the failed reading must not be joined to this frame: "02000" by itself is 2000
    // g, so 2.0.
    b.Peer.Responder(ENQ, Quadro("02000"));
    EXPECT_DOUBLE_EQ(b.Balanca.LePeso(2000), 2.0);
}

namespace {

// Runs the event loop until `pronto` or the time ends.
bool Aguardar(const std::function<bool()>& pronto, int ms = 2000) {
    QElapsedTimer relogio;
    relogio.start();
    while (!pronto() && relogio.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pronto();
}

} // namespace

// A late answer or a frame sent unasked waits on a port kept open: the next
// request is answered afresh, never by it. Monitored, that frame is itself a
// reading when it arrives; unmonitored it is only dropped.
TEST(Balanca, QuadroQueChegaAntesDoPedidoNaoEARespostaDele) {
    // OnLePeso also fires for codes, so the time-out is event 1 in both runs. Monitored, the late
    // frame is event 2 and the requested one event 3; unmonitored, the late frame raises none and
    // the requested one is event 2.
    for (const bool monitorar : {false, true}) {
        SCOPED_TRACE(monitorar ? "monitorada" : "sem monitoramento");
        TBalancaPty b("balToledo");
        b.Balanca.SetMonitorar(monitorar);
        int eventos = 0;
        b.Balanca.OnLePeso = [&](double) { ++eventos; };
        b.Balanca.Ativar();
        EXPECT_DOUBLE_EQ(b.Balanca.LePeso(150), PesoTimeOut);
        // The answer to the timed-out request comes late, split in two.
        const QByteArray atrasado = Quadro("01000");
        b.Peer.Enviar(atrasado.left(3));
        // Lets the monitor take STX, "0" and "1" alone; it must hold them until the rest arrives
        // instead of reporting an unreadable frame.
        Aguardar([] { return false; }, 60);
        b.Peer.Enviar(atrasado.mid(3));
        // Unmonitored, no second event may come, so the whole 150 ms are waited out; monitored,
        // the wait ends as soon as the frame is read.
        const bool lido = Aguardar([&] { return eventos == 2; }, monitorar ? 2000 : 150);
        EXPECT_EQ(lido, monitorar);
        EXPECT_DOUBLE_EQ(b.Balanca.UltimoPesoLido(), monitorar ? 1.0 : PesoTimeOut);
        if (monitorar) {
            EXPECT_EQ(b.Balanca.UltimaResposta(), Quadro("01000"));
        }

        b.Peer.Responder(ENQ, Quadro("02000"));
        EXPECT_DOUBLE_EQ(b.Balanca.LePeso(2000), 2.0);
        EXPECT_EQ(b.Balanca.UltimaResposta(), Quadro("02000"));
        // Read once, by the request, not again by the watch.
        Aguardar([] { return false; }, 60);
        EXPECT_EQ(eventos, monitorar ? 3 : 2);
        // One ENQ from the request that timed out and one from the second; monitoring itself sends
        // nothing.
        EXPECT_EQ(b.Peer.Recebido(), ENQ + ENQ);
    }
}

// The day's log tells what the scale was told and what it answered.
TEST(Balanca, LogDaBalancaRegistraPedidoRespostaELeitura) {
    const QString arquivo = QDir(Kestro::Teste::NovaPastaTemporaria()).filePath(QStringLiteral("BAL_20260110.LOG"));
    TPseudoTerminalTeste peer;
    TKacBAL balanca;
    balanca.ArqLOG = arquivo;
    // The log is set before this call because a refusal must leave a line too, the first one
    // expected below.
    EXPECT_THROW(balanca.SetModelo(QStringLiteral("balMagna")), EKacBAL);
    balanca.SetModelo(QStringLiteral("balToledo"));
    balanca.SetPorta(peer.Porta());
    balanca.SetMonitorar(true);
    balanca.Ativar();
    // A lone NAK is not a frame: it is logged on arrival, raises no reading, and is dropped and
    // logged again at the next request.
    peer.Enviar(QByteArray("\x15"));
    // Without this pause the event loop would not read the NAK before LePeso, and the "RX
    // (monitor)" line would be missing.
    Aguardar([] { return false; }, 60);
    peer.Responder(ENQ, Quadro("01250"));
    EXPECT_DOUBLE_EQ(balanca.LePeso(2000), 1.25);
    balanca.Desativar();

    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Order matters as much as wording. The 9600 is the default speed, as no SetVelocidade is
    // called, and 1.25 is written with a decimal comma and three places.
    const QStringList esperadas{
        QStringLiteral("Modelo de balança não suportado: balMagna"),
        QStringLiteral("SetModelo(balToledo)"),
        QStringLiteral("Ativar: porta %1, 9600 bps, balToledo, monitorando").arg(peer.Porta()),
        QStringLiteral("RX (monitor): [NAK]"),
        QStringLiteral("Descartado antes do pedido: [NAK]"),
        QStringLiteral("LePeso(2000): TX [ENQ]"),
        QStringLiteral("RX: [STX]01250[ETX]"),
        QStringLiteral("Leitura: peso 1,250 kg"),
        QStringLiteral("Desativar: porta ") + peer.Porta(),
    };
    // Stops the test on a difference, since the loop below indexes both lists with the same i.
    ASSERT_EQ(linhas.size(), esperadas.size()) << linhas.join(u'\n').toStdString();
    // The time varies from run to run, so only the shape of the stamp is checked; group 1 is the
    // text after it.
    const QRegularExpression carimbo(QStringLiteral("^-- \\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} - (.*)$"));
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const auto m = carimbo.match(linhas[i]);
        ASSERT_TRUE(m.hasMatch()) << linhas[i].toStdString();
        EXPECT_EQ(m.captured(1), esperadas[i]);
    }
}

// The README's sale section names every model with the protocol it is read by.
TEST(Balanca, ReadmeDizOProtocoloDeCadaModelo) {
    QFile f(QDir(Kestro::Teste::PastaFontes()).filePath(QStringLiteral("README.md")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QMap<QString, QString> grupoDe;
    const QRegularExpression nome(QStringLiteral("`(bal\\w+)`"));
    for (const QString& texto : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QString linha = texto.trimmed();
        if (!linha.startsWith(QStringLiteral("| ")) || !linha.contains(QStringLiteral("`bal"))) continue;
        // The row opens with a bar, so section 0 is empty and section 1 is the first cell: "|
        // Toledo | `balToledo` |" gives the group "Toledo", and the model names are sought from
        // section 2 on.
        const QString grupo = linha.section(u'|', 1, 1).trimmed();
        for (auto it = nome.globalMatch(linha.section(u'|', 2)); it.hasNext();) {
            const QString modelo = it.next().captured(1);
            // Checked before insert, which would silently replace the group of a model named in
            // two rows.
            EXPECT_FALSE(grupoDe.contains(modelo)) << modelo.toStdString();
            grupoDe.insert(modelo, grupo);
        }
    }
    // Equal sizes, with each listed model found below, also rule out README names that are not on
    // the list.
    EXPECT_EQ(grupoDe.size(), ModelosBalanca().size());
    for (const QString& m : ModelosBalanca()) {
        // A model absent from the README gives an empty group, which fails the prefix check below.
        const QString grupo = grupoDe.value(m);
        QString esperado;
        try {
            switch (ProtocoloDoModelo(m)) {
            case TProtocoloBalanca::Nenhum: esperado = QStringLiteral("none"); break;
            case TProtocoloBalanca::Toledo: esperado = QStringLiteral("Toledo"); break;
            case TProtocoloBalanca::Filizola: esperado = QStringLiteral("Filizola"); break;
            case TProtocoloBalanca::Urano: esperado = QStringLiteral("Urano"); break;
            }
        } catch (const EKacBAL&) {
            esperado = QStringLiteral("refused");
        }
        // Only the start is compared, so the cell may go on with further text after the protocol.
        EXPECT_TRUE(grupo.startsWith(esperado)) << m.toStdString() << ": " << grupo.toStdString();
    }
}

TEST(Balanca, ModelosOferecidosMapeadosOuRecusadosPeloNome) {
    const QStringList& modelos = ModelosBalanca();
    // Must hold before front and back are read, which an empty list does not allow.
    ASSERT_EQ(modelos.size(), 41);
    EXPECT_EQ(modelos.front(), QStringLiteral("balNenhum"));
    EXPECT_EQ(modelos.back(), QStringLiteral("balI9ID12B"));
    int suportados = 0;
    for (const QString& m : modelos) {
        try {
            // "balNenhum" maps to Nenhum without raising, so it counts neither as supported nor as
            // refused.
            if (ProtocoloDoModelo(m) != TProtocoloBalanca::Nenhum) ++suportados;
        } catch (const EKacBAL& e) {
            EXPECT_EQ(e.Mensagem(), QStringLiteral("Modelo de balança não suportado: ") + m);
        }
    }
    EXPECT_GE(suportados, 3);
    EXPECT_EQ(ProtocoloDoModelo(QString()), TProtocoloBalanca::Nenhum);
    EXPECT_EQ(ProtocoloDoModelo(QStringLiteral("balToledo")), TProtocoloBalanca::Toledo);
    EXPECT_EQ(ProtocoloDoModelo(QStringLiteral("balFilizola")), TProtocoloBalanca::Filizola);
    EXPECT_EQ(ProtocoloDoModelo(QStringLiteral("balUrano")), TProtocoloBalanca::Urano);
    try {
        ProtocoloDoModelo(QStringLiteral("balInventada"));
        // Reached only when no exception was raised.
        ADD_FAILURE();
    } catch (const EKacBAL& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Modelo de balança não suportado: balInventada"));
    }

    TKacBAL balanca;
    balanca.SetModelo(QStringLiteral("balToledo"));
    balanca.SetPorta(QStringLiteral("/dev/ttyInexistente9"));
    try {
        balanca.Ativar();
        ADD_FAILURE();
    } catch (const EKacBAL& e) {
        // Only the beginning is compared, because the reason after the port name depends on the
        // system.
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Não foi possível abrir a porta da balança /dev/ttyInexistente9")))
            << e.Mensagem().toStdString();
    }
}
