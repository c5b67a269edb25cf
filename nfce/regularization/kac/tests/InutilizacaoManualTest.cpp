// The manual voiding of a range: the request's signature, and the
// coordinator over the real component against the simulator, with the
// register kept in memory as the maintenance's register will keep it.
#include <gtest/gtest.h>

#include <QMap>

#include "foundation/core/Hash.h"
#include "nfce/regularization/InutilizacaoManual.h"
#include "nfce/regularization/kac/InutilizacaoKac.h"
#include "nfce/regularization/kac/tests/ComponenteRegularizacaoTeste.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::PDV::Fiscal {
namespace {

using namespace Kestro::Teste;
namespace EM = EstadoInutilizacaoManual;

// Checks how a voiding request is normalised and signed, then drives the coordinator from a stored
// request to the authority's answer. The fixture gives each coordinator the same in-memory
// register and NF-e component, with the component pointed at the simulator. State moves through
// the register's maps, which the tests also edit directly to age an attempt or alter a prepared
// XML. The simulator's request counter shows whether a voiding really went out.
TPedidoInutilizacaoManual PedidoManual(int inicio, int fim) {
    TPedidoInutilizacaoManual p;
    p.ID = QStringLiteral("6f9619ff-8b86-d011-b42d-00cf4fc964ff");
    p.CNPJ = QStringLiteral("11222333000181");
    // Lowercase with a trailing space, and the ID above is lowercase too, so that normalisation
    // has something to change.
    p.UF = QStringLiteral("sc ");
    p.Ambiente = 2;
    p.Terminal = 3;
    p.Operador = 7;
    p.Faixa = {QDate::currentDate().year(), 1, inicio, fim, QStringLiteral("Numeracao pulada por falha do PDV")};
    return p;
}

// The signature must not depend on how the request was typed: case, spaces and braces around the
// ID disappear before hashing.
TEST(PedidoInutilizacaoManual, NormalizacaoEAssinatura) {
    TPedidoInutilizacaoManual p = PedidoManual(10, 12);
    const TPedidoInutilizacaoManual n = p.Normalizado();
    EXPECT_EQ(n.ID, QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF"));
    EXPECT_EQ(n.UF, QStringLiteral("SC"));
    TPedidoInutilizacaoManual chaves = p;
    // Braces are an accepted spelling of the same ID, so both forms must give one signature.
    chaves.ID = u'{' + p.ID + u'}';
    EXPECT_EQ(chaves.Assinatura(), n.Assinatura());
    TPedidoInutilizacaoManual curto = p;
    // 35 characters instead of 36: normalisation refuses the ID rather than signing a damaged one.
    curto.ID.chop(1);
    EXPECT_EQ(MensagemDaFalha([&] { (void)curto.Normalizado(); }), QStringLiteral("Identificacao da inutilizacao invalida"));
    // The stored form: fixed members, accents and controls as \\u escapes, the slash as it is.
    p.Faixa.Justificativa = QStringLiteral("Numera\u00e7ao pulada 1/2 \"PDV\"");
    const QString ano = QString::number(QDate::currentDate().year());
    const QString json = QStringLiteral("{\"versao\":1,\"id\":\"6F9619FF-8B86-D011-B42D-00CF4FC964FF\",\"cnpj\":"
                                        "\"11222333000181\",\"uf\":\"SC\",\"ambiente\":2,\"modelo\":65,\"terminal\":3,"
                                        "\"operador\":7,\"ano\":") +
                         ano +
                         QStringLiteral(",\"serie\":1,\"inicio\":10,\"fim\":12,\"justificativa\":\"Numera\\u00E7ao "
                                        "pulada 1/2 \\\"PDV\\\"\"}");
    EXPECT_EQ(p.Assinatura(), Sha256Hex(json.toUtf8()));
    TPedidoInutilizacaoManual cnpj = PedidoManual(1, 1);
    // Still 14 characters, but the last is a letter, so a length check alone would let it through.
    cnpj.CNPJ = QStringLiteral("1122233300018A");
    EXPECT_EQ(MensagemDaFalha([&] { cnpj.Validar(QDateTime::currentDateTime()); }), QStringLiteral("CNPJ invalido"));
}

// The maintenance's register, in memory.
class TRegistroMemoria final : public IRegistroInutilizacaoManual {
public:
    // Keyed by the normalised ID, the form Solicitar returns in its result; look up with that one,
    // not with the ID as typed.
    QMap<QString, TInutilizacaoManual> Pedidos;
    // Attempts by request ID, in the order they were started.
    QMap<QString, QList<TTentativaInutilizacaoManual>> Tentativas;

    // Validates first, so a refused request leaves no entry. The hash is taken from the normalised
    // request, and asking again with the same ID replaces the entry.
    TInutilizacaoManual Solicitar(const TPedidoInutilizacaoManual& pedido) override {
        pedido.Validar(QDateTime::currentDateTime());
        TInutilizacaoManual m;
        m.Pedido = pedido.Normalizado();
        m.Estado = EM::Solicitado;
        m.Hash = m.Pedido.Assinatura();
        m.CriadaEm = QDateTime::currentDateTime();
        Pedidos[m.Pedido.ID] = m;
        return m;
    }
    // Signs the stored request again and compares it with the hash kept by Solicitar. This covers
    // the request's own fields only; a change to the prepared XML passes here.
    TInutilizacaoManual Carregar(const QString& id) override {
        const TInutilizacaoManual m = Pedidos.value(id);
        if (m.Pedido.Assinatura() != m.Hash)
            throw EInvalidOpException(QStringLiteral("Pedido alterado"));
        return m;
    }
    TInutilizacaoManual Preparar(const QString& id, const QString& xml, IValidadorInutilizacaoManual& v) override {
        TInutilizacaoManual& m = Pedidos[id];
        // Runs before the fields are written: if the validator throws, the entry keeps its earlier
        // XML and state.
        v.Validar(m.Pedido, xml);
        m.XMLPreparado = xml;
        m.XMLHash = Sha256Hex(xml.toUtf8());
        m.Estado = EM::Preparado;
        return m;
    }
    // Journals the attempt with its deadline before the request becomes Transmitindo. An attempt
    // ID already listed gives false and changes nothing, so one ID cannot start two sends.
    bool IniciarEnvio(const QString& id, const QString& tentativa, int segundos) override {
        for (const auto& t : Tentativas[id])
            if (t.ID == tentativa)
                return false;
        TTentativaInutilizacaoManual t;
        t.ID = tentativa;
        t.IniciadaEm = QDateTime::currentDateTime();
        t.ReservaAte = t.IniciadaEm.addSecs(segundos);
        Tentativas[id] << t;
        Pedidos[id].Estado = EM::Transmitindo;
        return true;
    }
    // Closes the attempt as unknown only if it is the one named, has no conclusion and its
    // deadline has passed. Otherwise the request comes back unchanged, still Transmitindo if a
    // send holds it.
    TInutilizacaoManual RecuperarEnvio(const QString& id, const QString& tentativa) override {
        for (auto& t : Tentativas[id])
            if (t.ID == tentativa && !t.ConcluidaEm.isValid() && t.ReservaAte < QDateTime::currentDateTime()) {
                t.ConcluidaEm = QDateTime::currentDateTime();
                t.Resultado = QStringLiteral("DESCONHECIDO");
                Pedidos[id].Estado = EM::Desconhecido;
            }
        return Pedidos[id];
    }
    TInutilizacaoManual ReconciliarRetornoTardio(const QString& id, const QString&,
                                                 ILeitorRetornoInutilizacaoManual&) override {
        return Pedidos[id];
    }
    TInutilizacaoManual ArquivarSolicitacao(const QString& id, int, int, const QString&) override {
        return Pedidos[id];
    }
    QList<TTentativaInutilizacaoManual> ListarTentativas(const QString& id) override { return Tentativas[id]; }
    // The filters are ignored; the requests come in ID order, as QMap sorts its keys.
    QList<TInutilizacaoManual> Listar(int, bool, int) override { return Pedidos.values(); }
    TInutilizacaoManual ConcluirEnvio(const QString& id, const QString& tentativa,
                                      const TRetornoInutilizacaoNFCe& r) override {
        for (auto& t : Tentativas[id])
            if (t.ID == tentativa) {
                t.ConcluidaEm = QDateTime::currentDateTime();
                t.Resultado = NomeTipoRetornoInutilizacao(r.Tipo);
                t.Mensagem = r.Mensagem;
            }
        TInutilizacaoManual& m = Pedidos[id];
        // Only a homologation or a rejection settles the request; every other kind of answer
        // leaves the outcome open as Desconhecido.
        m.Estado = r.Tipo == riHomologado ? QString(EM::Homologado)
                   : r.Tipo == riRejeitado ? QString(EM::Rejeitado)
                                           : QString(EM::Desconhecido);
        m.Protocolo = r.Protocolo;
        return m;
    }
};

class InutilizacaoManual : public ::testing::Test {
protected:
    void SetUp() override {
        QString base = FSefaz.Url(QStringLiteral("X"));
        // Removes the six characters of "X.asmx", leaving the base address to which the
        // component's services are added.
        base.chop(QStringLiteral("X.asmx").size());
        ConfigurarComponenteRegularizacao(FNFe, base);
        FNFe.Configuracoes().WebServices().SetUF(QStringLiteral("SC"));
        FRegistro = std::make_shared<TRegistroMemoria>();
    }
    // One gateway and one validator each fill two of the coordinator's roles. The spaced CNPJ and
    // lowercase UF must still match the request's terminal data. Attempt IDs run T1, T2 and so on
    // from the fixture's counter, so they stay distinct across coordinators of one test.
    TCoordenadorInutilizacaoManual Coordenador(std::function<void(const TPedidoInutilizacaoManual&)> antes = {}) {
        auto validador = std::make_shared<TValidadorInutilizacaoManualKac>(FNFe);
        auto gateway = std::make_shared<TGatewayInutilizacaoManualKac>(FNFe);
        return TCoordenadorInutilizacaoManual(FRegistro, gateway, gateway, validador, validador,
                                              {3, 2, QStringLiteral(" 11222333000181"), QStringLiteral("sc")},
                                              [this] { return QStringLiteral("T%1").arg(++FTentativas); },
                                              std::move(antes));
    }
    // Skips the answer's three-character prefix and reads the count after it.
    int Envios() { return FSefaz.Comando(QStringLiteral("requisicoes=inutilizacao")).mid(3).toInt(); }

    // Declared before the component, so the simulator is destroyed after it.
    TSimuladorSefaz FSefaz;
    TKacNFe FNFe;
    std::shared_ptr<TRegistroMemoria> FRegistro;
    int FTentativas = 0;
};

// A single Retomar prepares and sends a request that was only asked for, calling the hook once on
// the way.
TEST_F(InutilizacaoManual, SolicitadaPreparadaEnviadaNaMesmaRetomada) {
    const TInutilizacaoManual m = FRegistro->Solicitar(PedidoManual(500, 504));
    int antes = 0;
    TCoordenadorInutilizacaoManual c = Coordenador([&](const TPedidoInutilizacaoManual&) { ++antes; });
    const TInutilizacaoManual r = c.Retomar(m.Pedido.ID);
    EXPECT_EQ(antes, 1);
    EXPECT_EQ(r.Estado, QString(EM::Homologado));
    EXPECT_EQ(r.Protocolo.size(), 15);
    EXPECT_EQ(Envios(), 1);
    // Final: returned as it is.
    EXPECT_EQ(c.Retomar(m.Pedido.ID).Estado, QString(EM::Homologado));
    EXPECT_EQ(Envios(), 1);
}

TEST_F(InutilizacaoManual, EnvioEmCursoOuPreparacaoAlteradaNaoEnvia) {
    TInutilizacaoManual m = FRegistro->Solicitar(PedidoManual(600, 600));
    TValidadorInutilizacaoManualKac validador(FNFe);
    m = FRegistro->Preparar(m.Pedido.ID, validador.Preparar(m.Pedido), validador);
    // Another attempt holds the send for 120 seconds, so resuming must report Transmitindo and
    // send nothing.
    ASSERT_TRUE(FRegistro->IniciarEnvio(m.Pedido.ID, QStringLiteral("OUTRO"), 120));
    EXPECT_EQ(Coordenador().Retomar(m.Pedido.ID).Estado, QString(EM::Transmitindo));
    EXPECT_EQ(Envios(), 0);
    // Its deadline passed: settled as open, then sent under a new attempt.
    FRegistro->Tentativas[m.Pedido.ID][0].ReservaAte = QDateTime::currentDateTime().addSecs(-1);
    // Changes a word of the justification in the XML but leaves XMLHash as it was. The request
    // still matches its own hash, so the refusal comes from the preparation check, before any
    // send.
    FRegistro->Pedidos[m.Pedido.ID].XMLPreparado.replace(QStringLiteral("pulada"), QStringLiteral("pulado"));
    EXPECT_EQ(MensagemDaFalha([&] { (void)Coordenador().Retomar(m.Pedido.ID); }),
              QStringLiteral("Integridade da preparacao manual invalida"));
    EXPECT_EQ(Envios(), 0);
    // Terminal 4 asks for a request of terminal 3. The XML is still altered, yet the terminal
    // message is the one raised, so ownership is checked before the preparation's integrity.
    EXPECT_EQ(MensagemDaFalha([&] {
                  TCoordenadorInutilizacaoManual(FRegistro, std::make_shared<TGatewayInutilizacaoManualKac>(FNFe),
                                                 std::make_shared<TGatewayInutilizacaoManualKac>(FNFe),
                                                 std::make_shared<TValidadorInutilizacaoManualKac>(FNFe),
                                                 std::make_shared<TValidadorInutilizacaoManualKac>(FNFe),
                                                 {4, 2, QStringLiteral("11222333000181"), QStringLiteral("SC")},
                                                 [] { return QStringLiteral("X"); })
                      .Retomar(m.Pedido.ID);
              }),
              QStringLiteral("Pedido pertence a outro terminal"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal
