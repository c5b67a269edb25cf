// The crash tests of the integrated sale: the program serving POST
// "/api/venda" kills itself (SIGKILL) at a named crash point of the order's
// road; the program started again over the same database, its
// single-instance guard proving the dead one gone, recovers at once (no
// lease of the dead run is waited for, none is rewound) and the order ends
// by itself, judged against the simulator's records: delivered when the
// authority authorised its own send, else ended before sending; one sale, at
// most one number, never a second authorisation request, no number left
// unresolved, no authorised NFC-e cancelled.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <ostream>
#include <thread>

#include "composition/tests/ProgramaRESTFiscalTeste.h"

using namespace Kestro;
using namespace Kestro::Teste;

namespace {

enum class TDesfecho {
    Cancelada,              // ended before sending: the repeat answers 409 "CANCELADA", no document
    EncerradaSemEnvio,      // the send never left: queried by the queue, ended by the program, its number voided
    Entregue,               // authorised by its own send: the repeat answers 200 with the stored sale
    EntregueSemReimpressao, // the same, its DANFE cut by the kill: uncertain, not printed again
};

struct TCasoInterrompido {
    const char* Ponto;
    TDesfecho Desfecho;
};

void PrintTo(const TCasoInterrompido& c, std::ostream* saida) { *saida << c.Ponto; }

// The helper program, armed to die at `ponto`, running one order until it
// dies; false when it did not die there within a minute.
bool MorrerNoPonto(TProgramaRESTFiscal& p, const QString& ponto, const QString& pedido, QByteArray& saida) {
    QProcess filho;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("KESTRO_PONTO_FALHA"), ponto);
    filho.setProcessEnvironment(ambiente);
    filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    filho.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kestro_composition_venda_rest_interrompida"),
                {p.T.Banco.Caminho(), p.T.Config.Pasta, QString::number(p.Porta), p.PortaDANFE()});
    if (!filho.waitForStarted(10000)) return false;
    std::thread cliente;
    QElapsedTimer relogio;
    relogio.start();
    while (filho.state() == QProcess::Running && relogio.elapsed() < 60000) {
        filho.waitForReadyRead(50);
        saida += filho.readAllStandardOutput();
        if (!cliente.joinable() && saida.contains("PRONTO"))
            cliente = std::thread([porta = p.Porta, pedido] {
                (void)ChamarDeOutraThread(porta, "POST", QStringLiteral("/api/pdv/abrirdia"), R"({"valor":0})");
                (void)ChamarDeOutraThread(porta, "POST", QStringLiteral("/api/venda"), CorpoVendaFiscal(pedido));
            });
    }
    const bool morto = filho.state() == QProcess::NotRunning && filho.exitStatus() == QProcess::CrashExit;
    if (filho.state() != QProcess::NotRunning) {
        filho.kill();
        filho.waitForFinished(10000);
    }
    if (cliente.joinable()) cliente.join();
    return morto;
}

class VendaRESTInterrompida : public ::testing::TestWithParam<TCasoInterrompido> {};

} // namespace

TEST_P(VendaRESTInterrompida, TerminaSozinhaOuPelaPropriaRotaSemSegundaVendaNemNumeroEmAberto) {
    const TCasoInterrompido c = GetParam();
    const QString pedido = QStringLiteral("PED-MORTO");
    // A state that voids an unused number whatever the date.
    TProgramaRESTFiscal p(1, nullptr, QStringLiteral("SC"));
    QByteArray saida;
    ASSERT_TRUE(MorrerNoPonto(p, QString::fromLatin1(c.Ponto), pedido, saida)) << saida.toStdString();

    // Started again, as the shop would: the guard proves the dead copy gone.
    p.InstanciaUnica = true;
    ASSERT_TRUE(p.Iniciar()) << p.T.Erros.join(u'\n').toStdString();
    p.Modulos().Conexao->Operador()->SetCodigo(1);
    p.ImprimirEm(p.PortaDANFE());
    QElapsedTimer relogio;
    relogio.start();
    QFile danfe(p.T.Config.Pasta + QStringLiteral("/danfe.prn"));
    const qint64 impresso = danfe.size();
    // The integrator repeats its order while the program's own queue is still asking the authority.
    TRespostaREST r;
    do {
        r = p.Chamar(QStringLiteral("POST"), QStringLiteral("/api/venda"), CorpoVendaFiscal(pedido, 3));
        if (r.Status != 409 || r.Json().value(QStringLiteral("estado")).toString() != u"AGUARDANDO_CONSULTA") break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    } while (relogio.elapsed() < 60000);
    const bool entregue = c.Desfecho == TDesfecho::Entregue || c.Desfecho == TDesfecho::EntregueSemReimpressao;
    if (entregue) {
        EXPECT_EQ(r.Status, 200) << r.Corpo.constData();
        // The stored sale and its XML, not the three items of this request.
        EXPECT_EQ(r.Json().value(QStringLiteral("itens")).toArray().size(), 1);
        EXPECT_FALSE(r.Json().value(QStringLiteral("nfce")).toObject().value(QStringLiteral("xml")).toString().isEmpty())
            << r.Corpo.constData();
        if (c.Desfecho == TDesfecho::EntregueSemReimpressao) {
            // Whether paper came out is the operator's to see: the repeat prints nothing.
            EXPECT_EQ(p.Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_IMPRESSAO")), QStringLiteral("INCERTA"));
            EXPECT_EQ(danfe.size(), impresso);
        }
    } else {
        EXPECT_EQ(r.Status, 409) << r.Corpo.constData();
        EXPECT_EQ(r.Json().value(QStringLiteral("estado")).toString(), QStringLiteral("CANCELADA"));
    }
    // No lease of the dead run was waited for.
    EXPECT_LT(relogio.elapsed(), 60000);

    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_CUPOM where CEGID_TICKET = '%1'").arg(pedido)),
              QStringLiteral("1"));
    EXPECT_EQ(p.Valor(QStringLiteral("select count(*) from TB_PDV_VENDA")), QStringLiteral("1"));
    EXPECT_EQ(p.Valor(QStringLiteral("select ESTADO from TB_PDV_VENDA")),
              entregue ? QStringLiteral("CONCLUIDA") : QStringLiteral("CANCELADA"));
    const QString documentos = p.Valor(QStringLiteral("select count(*) from TB_PDV_FISCAL_DOCUMENTO"));
    EXPECT_EQ(documentos, c.Desfecho == TDesfecho::Cancelada ? QStringLiteral("0") : QStringLiteral("1"));
    if (documentos != u"1") return;
    const QString chave = p.Valor(QStringLiteral("select CHAVE from TB_PDV_FISCAL_DOCUMENTO"));
    const QString numero = p.Valor(QStringLiteral("select NUMERO from TB_PDV_FISCAL_DOCUMENTO"));
    EXPECT_EQ(p.Sefaz.RequisicoesAutorizacao(chave), c.Desfecho == TDesfecho::EncerradaSemEnvio ? 0 : 1);
    const QString inutilizacoes = p.Sefaz.Comando(QStringLiteral("requisicoes=inutilizacao"));
    if (c.Desfecho == TDesfecho::EncerradaSemEnvio) {
        // Proven never received: its number is voided at the authority, not left behind.
        EXPECT_EQ(inutilizacoes, QStringLiteral("OK 1"));
        EXPECT_EQ(p.Valor(QStringLiteral("select ESTADO from TB_PDV_INUT_MANUAL where NUM_INICIAL = %1 and "
                                         "NUM_FINAL = %1")
                              .arg(numero)),
                  QStringLiteral("HOMOLOGADO"));
    } else {
        EXPECT_EQ(inutilizacoes, QStringLiteral("OK 0"));
    }
    // The NFC-e the authority authorised through the order's own send stands.
    if (entregue) {
        EXPECT_EQ(p.Sefaz.Situacao(chave), QStringLiteral("100"));
    }
}

INSTANTIATE_TEST_SUITE_P(Pontos, VendaRESTInterrompida,
                         ::testing::Values(TCasoInterrompido{"rest.venda_aberta", TDesfecho::Cancelada},
                                           TCasoInterrompido{"rest.venda_concluida", TDesfecho::Cancelada},
                                           TCasoInterrompido{"fila.tentativa_gravada", TDesfecho::EncerradaSemEnvio},
                                           TCasoInterrompido{"fila.retorno_recebido", TDesfecho::Entregue},
                                           TCasoInterrompido{"rest.nfce_processada", TDesfecho::Entregue},
                                           TCasoInterrompido{"danfe.reserva_tomada", TDesfecho::EntregueSemReimpressao},
                                           TCasoInterrompido{"danfe.impressora_retornou",
                                                             TDesfecho::EntregueSemReimpressao}),
                         [](const ::testing::TestParamInfo<TCasoInterrompido>& i) {
                             QString nome = QString::fromLatin1(i.param.Ponto);
                             nome.replace(u'.', u'_');
                             return nome.toStdString();
                         });
