// Sending event 110750 once over a prepared request of a sale the SEFAZ
// simulator authorised, and reading the authority's answers: live answers
// of the simulator and a table of answers written here.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "econf/EConfJSON.h"
#include "econf/journal/EnviarEConf.h"
#include "econf/journal/GatewayEConfKac.h"
#include "econf/tests/FixtureEConf.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/Identificador.h"
#include "foundation/startup/DadosTerminal.h"
#include "nfce/emission/GatewayNFCe.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Infraestrutura::EDatabaseError;

// Comparing std::string rather than QString lets a failed EXPECT_EQ print readable text, and lets
// a plain literal stand on the other side.
std::string S(const QString& t) { return t.toStdString(); }

class EnvioEConf : public Teste::FixtureEConf {
protected:
    // Runs a whole send over the fixture's connection and component. With no gateway given, one
    // TGatewayEConfKac both transmits and validates; a given gateway replaces only the
    // transmitter. The default attempt identifier is evaluated on each call, so two calls without
    // it are two different attempts on the same request.
    TResultadoEConf Enviar(const TXMLPreparadoEConf& x, std::shared_ptr<IGatewayEConf> gateway = {},
                           const QString& tentativa = NovoIdentificador()) {
        auto kac = std::make_shared<TGatewayEConfKac>(&FNFe);
        // The arguments are journal, gateway, validator and reader, in that order; kac stays the
        // validator even when a test injects its own gateway.
        TEnviarEConf envio(
            std::make_shared<TRegistroEnvioEConfFireDAC>(FConexao, std::make_shared<TValidadorPedidoEConf>()),
            gateway ? std::move(gateway) : kac, kac, std::make_shared<TLeitorRetornoEConfKac>(&FNFe));
        return envio.Executar(x.Pedido.ID, tentativa);
    }
    // The query has no filter, so it is meaningful only while the test keeps a single request in
    // the table.
    QString EstadoPedido() { return Valor(QStringLiteral("select ESTADO from TB_PDV_ECONF_PEDIDO")).ComoTexto(); }
    // Every gateway and reader here works on the same FNFe. An event or envelope left in it would
    // still be there for the next operation, so the tests check this after a success, after a lost
    // answer and after a service that could not be created.
    void ExigirComponenteLimpo() {
        EXPECT_EQ(FNFe.EventoNFe().Evento.Count(), 0);
        EXPECT_TRUE(FNFe.EventoNFe().XmlEnvio.isEmpty());
    }
};

TEST_F(EnvioEConf, RegistradoUmaVez) {
    const TXMLPreparadoEConf x = Preparado();
    // The attempt identifier is fixed because the journal is asked for this same attempt further
    // down.
    const TResultadoEConf r = Enviar(x, {}, QStringLiteral("T1"));
    EXPECT_EQ(r.Retorno.Tipo, TTipoRetornoEConf::reRegistradoVinculado) << S(r.Retorno.Mensagem);
    EXPECT_EQ(r.Retorno.CStat, 135);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{15}$")).match(r.Retorno.Protocolo).hasMatch());
    EXPECT_GT(r.Retorno.RegistradoEmUTC, 0);
    EXPECT_EQ(S(r.Tentativa.Estado), "CAPTURADA");
    EXPECT_TRUE(r.Tentativa.Erro.isEmpty());
    // The result must carry the very text captured with the attempt, not a rewritten form of it.
    EXPECT_EQ(S(r.Retorno.XML), S(r.Tentativa.XMLRetorno));
    EXPECT_EQ(S(EstadoPedido()), "REGISTRADO");
    EXPECT_EQ(Eventos(), 1);
    ExigirComponenteLimpo();

    // Loaded back, checked; classifying again returns the stored result.
    const TResultadoEConf carregado = Registro().CarregarResultado(QStringLiteral("T1"));
    // Comparing the JSON forms checks the whole answer at once instead of field by field.
    EXPECT_EQ(S(RetornoEConfParaJSON(carregado.Retorno)), S(RetornoEConfParaJSON(r.Retorno)));
    TLeitorRetornoEConfKac leitor(&FNFe);
    // The attempt already has a result, so a second classification must give the same hash and add
    // no row: the count below stays at 1.
    EXPECT_EQ(S(Registro().ClassificarRetorno(QStringLiteral("T1"), &leitor).Hash), S(carregado.Hash));
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_ECONF_RESULTADO")), 1);
    EXPECT_EQ(S(Registro().CarregarSituacao(QStringLiteral("T1")).Estado), "REGISTRADO");
    // This call brings a new attempt identifier, so the refusal depends on the request and not on
    // the attempt. It must come before transmission, which the unchanged event count below
    // confirms.
    EXPECT_RECUSA((void)Enviar(x), EDatabaseError, "EConf ja possui envio iniciado; conciliar antes de reenviar");
    EXPECT_EQ(Eventos(), 1);

    // A stored result edited by hand is refused.
    Sql(QStringLiteral("update TB_PDV_ECONF_RESULTADO set CLASSIFICACAO = 'SEM_VINCULO'"));
    // Both tables are changed to the same value, so they still agree with each other. The load can
    // notice the edit only by comparing with something else, such as the preserved answer, which
    // still says 135.
    Sql(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = 'SEM_VINCULO'"));
    EXPECT_RECUSA((void)Registro().CarregarResultado(QStringLiteral("T1")), EDatabaseError,
                  "Classificacao preservada diverge do resultado EConf");
}

// One request per key: each programmed answer is the only send of its sale.
struct TRespostaProgramada {
    // Given to the simulator as its programmed answer, and also used as the suffix of the test
    // name.
    const char* Programa;
    TTipoRetornoEConf Tipo;
    // Expected text of the request's ESTADO column once the send has returned.
    const char* Estado;
};

class EnvioEConfProgramado : public EnvioEConf, public ::testing::WithParamInterface<TRespostaProgramada> {};

TEST_P(EnvioEConfProgramado, ClassificadoPeloStatusDoEvento) {
    const TRespostaProgramada& c = GetParam();
    const TXMLPreparadoEConf x = Preparado();
    // The answer has to be programmed before the send that consumes it; the list holds one entry
    // because a single event is sent.
    FSefaz->Programar(QStringLiteral("evento"), {QString::fromLatin1(c.Programa)});
    const TResultadoEConf r = Enviar(x);
    EXPECT_EQ(r.Retorno.Tipo, c.Tipo) << S(r.Retorno.Mensagem);
    EXPECT_EQ(S(EstadoPedido()), c.Estado);
    EXPECT_EQ(Eventos(), 1);
}

// The last argument names each case, for example Status136. GoogleTest accepts only letters,
// digits and underscores there and wants no repeats, so a new Programa value must respect both.
INSTANTIATE_TEST_SUITE_P(
    Simulador, EnvioEConfProgramado,
    ::testing::Values(TRespostaProgramada{"136", TTipoRetornoEConf::reRegistradoSemVinculo, "SEM_VINCULO"},
                      TRespostaProgramada{"573", TTipoRetornoEConf::reDuplicidade, "DUPLICIDADE"},
                      TRespostaProgramada{"215", TTipoRetornoEConf::reRejeitado, "REJEITADO"},
                      // A refused batch says nothing of the event.
                      TRespostaProgramada{"999", TTipoRetornoEConf::reDesconhecido, "DESCONHECIDO"}),
    [](const ::testing::TestParamInfo<TRespostaProgramada>& i) { return std::string("Status") + i.param.Programa; });

// The event is registered but its answer never arrives. The request must end as DESCONHECIDO and
// not as refused, because the simulator does hold the event.
TEST_F(EnvioEConf, RespostaPerdidaDepoisDeRegistrada) {
    const TXMLPreparadoEConf x = Preparado();
    // Switched on only after the sale and the request are prepared, and off right after the send,
    // so that just this exchange loses its answer.
    FSefaz->Comando(QStringLiteral("fechar-apos-receber=1"));
    const TResultadoEConf r = Enviar(x);
    FSefaz->Comando(QStringLiteral("fechar-apos-receber=0"));
    EXPECT_EQ(r.Retorno.Tipo, TTipoRetornoEConf::reDesconhecido);
    EXPECT_TRUE(r.Tentativa.XMLRetorno.isEmpty());
    // The captured error has the form of an exception class, a colon and a message, as in
    // "EPreparacaoNFCe: Servico EConf nao criado".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^E\\w+: .+")).match(r.Tentativa.Erro).hasMatch())
        << S(r.Tentativa.Erro);
    EXPECT_EQ(S(EstadoPedido()), "DESCONHECIDO");
    EXPECT_EQ(Eventos(), 1);
    ExigirComponenteLimpo();
}

TEST_F(EnvioEConf, ServicoNaoCriado) {
    const TXMLPreparadoEConf x = Preparado();
    // The second argument is the factory of the send service. Returning an empty pointer makes the
    // gateway fail before anything reaches the network.
    auto nenhum = std::make_shared<TGatewayEConfKac>(
        &FNFe, [](TKacNFe&, const QString&) { return std::unique_ptr<TNFeEnvEvento>(); });
    const TResultadoEConf r = Enviar(x, nenhum);
    // The failure is recorded in the attempt instead of escaping from Enviar. The state is still
    // DESCONHECIDO although zero events were sent: an attempt that began and has no answer is not
    // reported as a refusal.
    EXPECT_EQ(S(r.Tentativa.Erro), "EPreparacaoNFCe: Servico EConf nao criado");
    EXPECT_EQ(r.Retorno.Tipo, TTipoRetornoEConf::reDesconhecido);
    EXPECT_EQ(S(EstadoPedido()), "DESCONHECIDO");
    EXPECT_EQ(Eventos(), 0);
    ExigirComponenteLimpo();

    // The gateway refuses an attempt that was not started over the preserved XML.
    TTentativaEConf falsa = r.Tentativa;
    // This attempt has already ended with an error. Called directly, Transmitir throws, whereas a
    // failure during Executar comes back as text in the attempt.
    EXPECT_RECUSA((void)TGatewayEConfKac(&FNFe).Transmitir(falsa), EPreparacaoNFCe,
                  "Tentativa EConf sem inicio confirmado ou XML preservado coerente");
    // Only the journal is null here; the message is a common one that names all four
    // collaborators.
    EXPECT_RECUSA(TEnviarEConf(nullptr, nenhum, nenhum, std::make_shared<TLeitorRetornoEConfKac>(&FNFe)),
                  EArgumentNilException, "Registro, gateway, validador e leitor EConf obrigatorios");
    EXPECT_RECUSA(TGatewayEConfKac(nullptr), EArgumentNilException, "Componente");
}

// A component that gives up after one second.
class EnvioEConfTempoEsgotado : public EnvioEConf {
protected:
    int TempoLimiteMs() const override { return 1000; }
};

TEST_F(EnvioEConfTempoEsgotado, CapturadoComoFalha) {
    const TXMLPreparadoEConf x = Preparado();
    // The programmed delay outlasts the 1000 ms limit, so the component stops waiting first.
    FSefaz->Programar(QStringLiteral("evento"), {QStringLiteral("atraso-3000")});
    const TResultadoEConf r = Enviar(x);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^E\\w+: .+")).match(r.Tentativa.Erro).hasMatch())
        << S(r.Tentativa.Erro);
    EXPECT_TRUE(r.Tentativa.XMLRetorno.isEmpty());
    EXPECT_EQ(r.Retorno.Tipo, TTipoRetornoEConf::reDesconhecido);
    EXPECT_EQ(S(EstadoPedido()), "DESCONHECIDO");
    // The event was counted even though the caller gave up, which is why a timeout cannot be read
    // as "not sent".
    EXPECT_EQ(Eventos(), 1);
}

// The reader over answers written here for the prepared request (SP, homologation, sequence 1).
class LeituraRetornoEConf : public EnvioEConf {
protected:
    struct TEvento {
        // The defaults describe an accepted event, except for chave, which stays empty until the
        // test copies the key of the request into it.
        QString cStat = QStringLiteral("135"), nProt = QStringLiteral("135260000000123"), chave, tpEvento = "110750",
                nSeq = "1", tpAmb = "2", cOrgao = "35", dh = "2026-12-27T20:00:00-03:00";
    };
    // The value is inserted without escaping, so it must not contain markup characters.
    static QString Campo(const char* nome, const QString& v) {
        return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(nome), v);
    }
    // The order of the fields matters, since the reader also checks the answer against the schema.
    // An empty nProt leaves the element out altogether, which is how the refused events are
    // written.
    static QString RetEvento(const TEvento& e) {
        return QStringLiteral("<retEvento versao=\"1.00\"><infEvento>") + Campo("tpAmb", e.tpAmb) +
               Campo("verAplic", "SP_SIM_4.00") + Campo("cOrgao", e.cOrgao) + Campo("cStat", e.cStat) +
               Campo("xMotivo", "Motivo do evento") + Campo("chNFe", e.chave) + Campo("tpEvento", e.tpEvento) +
               Campo("nSeqEvento", e.nSeq) + Campo("dhRegEvento", e.dh) +
               (e.nProt.isEmpty() ? QString() : Campo("nProt", e.nProt)) + QStringLiteral("</infEvento></retEvento>");
    }
    // With the defaults, the batch is processed (128) and matches the request. Environment and
    // authority are set here separately from those of the event, so a case can break either level
    // alone.
    static QString Lote(const QList<TEvento>& eventos, const QString& cStat = "128", const QString& idLote = "1",
                        const QString& tpAmb = "2", const QString& cOrgao = "35") {
        QString r = QStringLiteral("<retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">") +
                    Campo("idLote", idLote) + Campo("tpAmb", tpAmb) + Campo("verAplic", "SP_SIM_4.00") +
                    Campo("cOrgao", cOrgao) + Campo("cStat", cStat) + Campo("xMotivo", "Lote de Evento Processado");
        for (const TEvento& e : eventos)
            r += RetEvento(e);
        return r + QStringLiteral("</retEnvEvento>");
    }
};

TEST_F(LeituraRetornoEConf, TabelaDeRespostas) {
    // The request is only reserved: the reader needs it and a text, and nothing is transmitted in
    // this test.
    const TPedidoEConf p = Registro().Solicitar(Pedido());
    TEvento base;
    base.chave = p.Chave;
    // Works on a copy, so a change made for one row never reaches base or another row.
    auto com = [&](auto mudar) {
        TEvento e = base;
        mudar(e);
        return e;
    };
    const QString registrado = Lote({base});
    QString doctype = registrado;
    // Here and in the next text the keyword is not in the usual capitals, and a registered answer
    // follows it. The prefix alone must turn the result into reDesconhecido.
    doctype.insert(0, QStringLiteral("<!doctype x>"));
    QString entidade = registrado;
    entidade.insert(0, QStringLiteral("<!Entity x \"y\">"));
    // The first five rows are coherent answers classified by the event's status; every later row
    // expects reDesconhecido. The protocol has 15 digits, so appending one gives 16, and replacing
    // index 3 gives 135A60000000123. For "outra chave", index 43 is the last of the 44 characters
    // and becomes 2 if it was 1, otherwise 1, so it always differs.
    const struct {
        const char* nome;
        QString xml;
        TTipoRetornoEConf tipo;
    } casos[] = {
        {"135", registrado, TTipoRetornoEConf::reRegistradoVinculado},
        {"136", Lote({com([](TEvento& e) { e.cStat = "136"; })}), TTipoRetornoEConf::reRegistradoSemVinculo},
        {"573", Lote({com([](TEvento& e) {
             e.cStat = "573";
             e.nProt.clear();
         })}),
         TTipoRetornoEConf::reDuplicidade},
        {"215", Lote({com([](TEvento& e) {
             e.cStat = "215";
             e.nProt.clear();
         })}),
         TTipoRetornoEConf::reRejeitado},
        {"999", Lote({com([](TEvento& e) {
             // Inside a processed batch, 999 is the event's own status and counts as a refusal.
             // The simulator's 999 above refuses the batch, and so leaves the event unknown.
             e.cStat = "999";
             e.nProt.clear();
         })}),
         TTipoRetornoEConf::reRejeitado},
        {"150 no evento", Lote({com([](TEvento& e) { e.cStat = "150"; })}), TTipoRetornoEConf::reDesconhecido},
        {"protocolo de 16", Lote({com([](TEvento& e) { e.nProt += u'1'; })}), TTipoRetornoEConf::reDesconhecido},
        {"protocolo com letra", Lote({com([](TEvento& e) { e.nProt[3] = u'A'; })}), TTipoRetornoEConf::reDesconhecido},
        {"135 sem protocolo", Lote({com([](TEvento& e) { e.nProt.clear(); })}), TTipoRetornoEConf::reDesconhecido},
        {"lote 215", Lote({base}, "215"), TTipoRetornoEConf::reDesconhecido},
        {"dois eventos", Lote({base, base}), TTipoRetornoEConf::reDesconhecido},
        {"idLote 2", Lote({base}, "128", "2"), TTipoRetornoEConf::reDesconhecido},
        {"outro ambiente", Lote({base}, "128", "1", "1"), TTipoRetornoEConf::reDesconhecido},
        {"outro orgao", Lote({base}, "128", "1", "2", "41"), TTipoRetornoEConf::reDesconhecido},
        {"ambiente do evento", Lote({com([](TEvento& e) { e.tpAmb = "1"; })}), TTipoRetornoEConf::reDesconhecido},
        {"orgao do evento", Lote({com([](TEvento& e) { e.cOrgao = "41"; })}), TTipoRetornoEConf::reDesconhecido},
        {"outra chave", Lote({com([](TEvento& e) { e.chave[43] = e.chave[43] == u'1' ? u'2' : u'1'; })}),
         TTipoRetornoEConf::reDesconhecido},
        {"outro tipo", Lote({com([](TEvento& e) { e.tpEvento = "110751"; })}), TTipoRetornoEConf::reDesconhecido},
        {"outra sequencia", Lote({com([](TEvento& e) { e.nSeq = "2"; })}), TTipoRetornoEConf::reDesconhecido},
        {"fora do schema", QString(registrado).replace(QStringLiteral("-03:00"), QStringLiteral("Z")),
         TTipoRetornoEConf::reDesconhecido},
        {"doctype", doctype, TTipoRetornoEConf::reDesconhecido},
        {"entity", entidade, TTipoRetornoEConf::reDesconhecido},
        {"vazio", QStringLiteral("  "), TTipoRetornoEConf::reDesconhecido},
        {"nao XML", QStringLiteral("<retEnvEvento"), TTipoRetornoEConf::reDesconhecido},
    };
    // One reader serves all rows, so the outcome of a row must not depend on the one before it.
    TLeitorRetornoEConfKac leitor(&FNFe);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TRetornoEConf r = leitor.Interpretar(p, c.xml);
        EXPECT_EQ(r.Tipo, c.tipo) << S(r.Mensagem);
        // The text is kept exactly as received, even when it is blank or not XML.
        EXPECT_EQ(S(r.XML), S(c.xml));
        // An unknown result must also pass the consistency check against its request.
        EXPECT_NO_THROW(ConferirRetornoEConf(p, r));
        if (c.tipo == TTipoRetornoEConf::reRegistradoVinculado) {
            EXPECT_EQ(S(r.Protocolo), "135260000000123");
            EXPECT_EQ(S(r.DataRegistro), "2026-12-27T20:00:00-03:00");
            // 20:00 at -03:00 is 23:00 UTC, so the offset has to be applied and not dropped.
            EXPECT_EQ(r.RegistradoEmUTC, SerialUTCDeISO8601(r.DataRegistro));
            // The message is the event's reason, not the batch's "Lote de Evento Processado".
            EXPECT_EQ(S(r.Mensagem), "Motivo do evento");
        }
    }
    EXPECT_RECUSA(TLeitorRetornoEConfKac(nullptr), EArgumentNilException, "Componente");
}

} // namespace
} // namespace Kestro::PDV::Fiscal
