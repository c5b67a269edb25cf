#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "printing/balanca/Balanca.h"
#include "testsupport/printing/PerifericoTeste.h"

using namespace Kestro::PDV::Impressao;
using Kestro::PDV::Impressao::Teste::TPseudoTerminalTeste;

namespace {

const QByteArray ENQ("\x05", 1);

QByteArray Quadro(const char* campo) { return QByteArray("\x02") + campo + QByteArray("\x03"); }

// A scale on a pseudo-terminal: the peer answers ENQ as the scale would.
struct TBalancaPty {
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
    };
    for (const Caso& c : casos) {
        TBalancaPty b(c.Modelo);
        b.Peer.Responder(ENQ, c.Resposta);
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
    EXPECT_DOUBLE_EQ(b.Balanca.LePeso(400), PesoTimeOut);
    EXPECT_GE(relogio.elapsed(), 390);
    EXPECT_LT(relogio.elapsed(), 2000);
    EXPECT_EQ(b.Peer.Recebido(), ENQ);

    // A frame that never ends is unreadable, not a time-out.
    b.Peer.Responder(ENQ, QByteArray("\x02" "012"));
    EXPECT_DOUBLE_EQ(b.Balanca.LePeso(400), PesoIlegivel);
    // The next reading starts afresh.
    b.Peer.LimparRespostas();
    b.Peer.Responder(ENQ, Quadro("02000"));
    EXPECT_DOUBLE_EQ(b.Balanca.LePeso(2000), 2.0);
}

TEST(Balanca, ModelosOferecidosMapeadosOuRecusadosPeloNome) {
    const QStringList& modelos = ModelosBalanca();
    ASSERT_EQ(modelos.size(), 41);
    EXPECT_EQ(modelos.front(), QStringLiteral("balNenhum"));
    EXPECT_EQ(modelos.back(), QStringLiteral("balI9ID12B"));
    int suportados = 0;
    for (const QString& m : modelos) {
        try {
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
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Não foi possível abrir a porta da balança /dev/ttyInexistente9")))
            << e.Mensagem().toStdString();
    }
}
