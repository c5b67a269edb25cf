// The register of manual voidings over a migrated database and two
// connections: what it accepts, what it refuses and that a refusal leaves
// nothing behind.
#include <QElapsedTimer>
#include <QUuid>
#include <functional>

#include "foundation/database/ErroBanco.h"
#include "nfce/regularization/InutilizacaoManualFireDAC.h"
#include "nfce/regularization/tests/FixtureRegularizacao.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using namespace Kestro::Teste;
namespace EM = EstadoInutilizacaoManual;

// Gives a new 36-character upper-case UUID per call, hyphens kept and braces dropped, so the
// requests, attempts and documents made here do not collide on their keys.
QString NovoID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Accepts an XML that names the request's range, as the signed request does.
class TValidadorFaixa final : public IValidadorInutilizacaoManual {
public:
    // Compares the first number alone; the final number and the rest of the XML are not looked at.
    // An XML with a space added at the end therefore still passes, so the immutability refusal
    // tested below has to come from the register itself.
    void Validar(const TPedidoInutilizacaoManual& p, const QString& xml) override {
        if (!xml.contains(QStringLiteral("<nNFIni>%1</nNFIni>").arg(p.Faixa.NumeroInicial)))
            throw EArgumentException(QStringLiteral("XML nao corresponde ao pedido"));
    }
};

// The register under test works on FConexao. FOutra is a second connection to the same data, used
// to hold a row lock against the register and to read the history from outside it.
class FixtureRegistroManual : public FixtureRegularizacao {
protected:
    void SetUp() override {
        FixtureRegularizacao::SetUp();
        // Seeds the numbering at 100, which decides what counts as a future range. The requests
        // below stay at 81 or lower, apart from 95 to 101, which is meant to be refused for
        // running past it.
        FDados->SemearNumeracao(100);
        FRegistro = std::make_shared<TRegistroInutilizacaoManualFireDAC>(FConexao);
        FOutra = FDados->NovaConexao();
    }

    // Builds the request in memory; nothing is stored until Solicitar receives it. The default ID
    // is evaluated again at each call, so two calls with the same range are two different
    // requests, while repeating a request means passing the same object twice.
    TPedidoInutilizacaoManual Pedido(int inicio, int fim, const QString& id = NovoID()) {
        TPedidoInutilizacaoManual p;
        p.ID = id;
        p.CNPJ = CNPJFiscalTeste;
        p.UF = QStringLiteral("MG");
        p.Ambiente = AmbienteFiscalTeste;
        p.Terminal = TerminalFiscalTeste;
        p.Operador = OperadorFiscalTeste;
        p.Faixa.Ano = QDate::currentDate().year();
        p.Faixa.Serie = SerieFiscalTeste;
        p.Faixa.NumeroInicial = inicio;
        p.Faixa.NumeroFinal = fim;
        p.Faixa.Justificativa = QStringLiteral("Numeracao pulada por falha do sistema");
        return p;
    }
    // Writes the number tags from the request itself, so TValidadorFaixa accepts the XML for the
    // request it was made from and refuses it for one with another first number.
    static QString Xml(const TPedidoInutilizacaoManual& p) {
        return QStringLiteral("<inutNFe><infInut><nNFIni>%1</nNFIni><nNFFin>%2</nNFFin></infInut></inutNFe>")
            .arg(p.Faixa.NumeroInicial)
            .arg(p.Faixa.NumeroFinal);
    }
    // Requests and prepares in one go. A refusal from either step leaves through here, so a case
    // wrapping this call in MensagemDaFalha checks the message and not which of the two steps
    // raised it.
    TInutilizacaoManual Preparado(int inicio, int fim) {
        const TPedidoInutilizacaoManual p = Pedido(inicio, fim);
        FRegistro->Solicitar(p);
        return FRegistro->Preparar(p.ID, Xml(p), FValidador);
    }
    // An open attempt started `idade` seconds ago with a 120-second lease.
    QString EmEnvio(const TInutilizacaoManual& m, int idade = 0) {
        // Returns the attempt's ID, which the caller needs to conclude or recover it. A refused
        // start is recorded as a test failure, but the helper goes on and still returns the ID.
        const QString t = NovoID();
        EXPECT_TRUE(FRegistro->IniciarEnvio(m.Pedido.ID, t, 120));
        // Ages the attempt in the table instead of waiting. With idade 119 the start moves to 119
        // seconds ago and the lease ends 120 - 119 = 1 second from now, so it is nearly over but
        // still valid.
        if (idade > 0)
            FDados->Sql(QStringLiteral("update TB_PDV_INUT_MAN_TENT set INICIADA_EM = dateadd(%1 second to "
                                       "current_timestamp), RESERVADA_ATE = dateadd(%2 second to current_timestamp) "
                                       "where ID = :T")
                            .arg(-idade)
                            .arg(120 - idade),
                        {{"T", t}});
        return t;
    }
    // Copies the identity from the request, so the answer always matches it and a refusal can only
    // come from what the caller varies: the type, the status code or the protocol, which is empty
    // unless given.
    TRetornoInutilizacaoNFCe Retorno(const TInutilizacaoManual& m, TTipoRetornoInutilizacao tipo, int cstat,
                                     const QString& protocolo = {}) {
        TRetornoInutilizacaoNFCe r;
        r.Tipo = tipo;
        r.CNPJ = m.Pedido.CNPJ;
        r.UF = m.Pedido.UF;
        r.Ambiente = m.Pedido.Ambiente;
        r.Ano = m.Pedido.Faixa.Ano;
        r.Modelo = 65;
        r.Serie = m.Pedido.Faixa.Serie;
        r.NumeroInicial = m.Pedido.Faixa.NumeroInicial;
        r.NumeroFinal = m.Pedido.Faixa.NumeroFinal;
        r.CStat = cstat;
        r.Protocolo = protocolo;
        r.XML = QStringLiteral("<retInutNFe><cStat>%1</cStat></retInutNFe>").arg(cstat);
        r.RecebidoEm = QDateTime::currentDateTime();
        return r;
    }
    // Loads the request anew from the database, so it shows what was persisted and not what an
    // earlier call returned.
    QString Estado(const QString& id) { return FRegistro->Carregar(id).Estado; }
    // A reserved document of the number, left behind by a sale cancelled
    // after it was reopened, with its cancelled legacy coupon.
    QString ReservaAbandonada(int numero) {
        // Starts from a concluded sale with a coupon and rewrites its rows directly, since the
        // state wanted spans the sale, the pendency, the coupon, the document, the reopening and
        // the draft. They must agree with each other for the register to recognise the reservation
        // as abandoned.
        TOpcoesVendaFiscal o;
        o.Cupom = true;
        const TVendaFiscalTeste v = FDados->VendaConcluida(o);
        const QString doc = NovoID();
        const QString reab = NovoID();
        FDados->Sql(QStringLiteral("update TB_PDV_VENDA set ESTADO = 'CANCELADA' where ID = :V"), {{"V", v.Venda}});
        FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'SUSPENSA' where ID = :P"),
                    {{"P", v.Pendencia}});
        // The coupon holds no sale ID in this statement; it is found by the ECF and issue date the
        // sale keeps of it. It gets the same model, series and number as the document inserted
        // next, which links both to one number.
        FDados->Sql(
            QStringLiteral("update TB_CUPOM C set SITUACAO = 'C', CANCELADO = 'S', DFE_MODELO = 65, DFE_SERIE = "
                           ":S, DFE_NUMERO = :N where exists (select 1 from TB_PDV_VENDA V where V.ID = :V and "
                           "V.LEGADO_ECF = C.ECF and V.LEGADO_EMISSAO = C.DT_EMISSAO)"),
            {{"S", SerieFiscalTeste}, {"N", numero}, {"V", v.Venda}});
        FDados->Sql(
            QStringLiteral("insert into TB_PDV_FISCAL_DOCUMENTO (ID, ID_PENDENCIA, CNPJ, AMBIENTE, SERIE, NUMERO, "
                           "TP_EMISSAO, EMISSAO, ESTADO, RECONSTRUIR) values (:D, :P, :C, :A, :S, :N, 1, "
                           "current_timestamp, 'RESERVADO', 1)"),
            {{"D", doc},
             {"P", v.Pendencia},
             {"C", CNPJFiscalTeste},
             {"A", AmbienteFiscalTeste},
             {"S", SerieFiscalTeste},
             {"N", numero}});
        // The command key is built from the reopening's own ID, so it stays distinct when a case
        // calls this helper twice, as the one for number 42 does.
        FDados->Sql(QStringLiteral("insert into TB_PDV_REABERTURA (ID, ID_VENDA, CHAVE_COMANDO, REVISAO_ANTERIOR, "
                                   "ID_OPERADOR, MOTIVO, DESTINO) values (:R, :V, :K, 1, 7, 'Cliente desistiu', "
                                   "'EDICAO')"),
                    {{"R", reab}, {"V", v.Venda}, {"K", QStringLiteral("RB-") + reab}});
        // The draft joins the document to the reopening, so it is inserted after both rows exist.
        FDados->Sql(
            QStringLiteral("insert into TB_PDV_FISCAL_RASCUNHO (ID, ID_DOCUMENTO, ID_REABERTURA, ESTADO) values "
                           "(:ID, :D, :R, 'RESERVADO')"),
            {{"ID", NovoID()}, {"D", doc}, {"R", reab}});
        return doc;
    }

    std::shared_ptr<TRegistroInutilizacaoManualFireDAC> FRegistro;
    std::shared_ptr<BancoDados::TConexao> FOutra;
    TValidadorFaixa FValidador;
};

// Runs the cases in one test over one database. They use separate numbers because the clean-up
// between them does not cover the sales, coupons and reopenings that ReservaAbandonada leaves
// behind.
TEST_F(FixtureRegistroManual, CasosDoRegistroAceitosERecusados) {
    struct TCaso {
        const char* Nome;
        std::function<QString()> Executar; // the refusal, empty when accepted
        QString Esperado;
    };
    // The lambdas capture the fixture by reference and run later, in the loop. A case that checks
    // its refusal inside, or expects none, returns an empty string to match an empty Esperado.
    const std::vector<TCaso> casos = {
        {"mesma identificacao e mesmos dados devolvem o mesmo pedido",
         [&] {
             const TPedidoInutilizacaoManual p = Pedido(1, 2);
             const TInutilizacaoManual a = FRegistro->Solicitar(p);
             const TInutilizacaoManual b = FRegistro->Solicitar(p);
             // Equal creation times and a single row show that the second call returned the stored
             // request instead of writing it again.
             EXPECT_EQ(a.CriadaEm, b.CriadaEm);
             EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_INUT_MANUAL")), 1);
             TPedidoInutilizacaoManual outro = p;
             // The operator belongs to the data compared under an ID: changing nothing else is
             // enough for the refusal.
             outro.Operador = 8;
             return MensagemDaFalha([&] { FRegistro->Solicitar(outro); });
         },
         QStringLiteral("Identificacao reutilizada com dados diferentes")},
        {"faixa sobreposta a pedido aberto ate o arquivamento deste",
         [&] {
             // The ranges 15 to 30 and 10 to 20 share 15 to 20. A partial overlap is enough to
             // refuse the second, and the message carries the ID of the request that holds the
             // range.
             const TPedidoInutilizacaoManual aberto = Pedido(15, 30);
             FRegistro->Solicitar(aberto);
             const TPedidoInutilizacaoManual novo = Pedido(10, 20);
             const QString falha = MensagemDaFalha([&] { FRegistro->Solicitar(novo); });
             EXPECT_EQ(falha, QStringLiteral("Faixa ja possui pedido: ") + aberto.ID);
             FRegistro->ArquivarSolicitacao(aberto.ID, TerminalFiscalTeste, 9,
                                            QStringLiteral("Pedido aberto por engano"));
             // The same request refused a moment ago is now accepted, so the refusal stored
             // nothing under its ID and archiving released the range.
             EXPECT_EQ(FRegistro->Solicitar(novo).Estado, EM::Solicitado);
             return QString();
         },
         {}},
        {"faixa adiante da numeracao", [&] { return MensagemDaFalha([&] { Preparado(95, 101); }); },
         QStringLiteral("Faixa futura nao permite inutilizacao; reconciliar a numeracao")},
        {"faixa com documento emitido",
         [&] {
             // The reservation is built as in the accepted case of number 41 and then turned into
             // an authorised document. That change alone makes the range refused, with the
             // document's ID in the message.
             const QString doc = ReservaAbandonada(40);
             FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'AUTORIZADO', PROTOCOLO = "
                                        "'135000000000001' where ID = :D"),
                         {{"D", doc}});
             const QString falha = MensagemDaFalha([&] { Preparado(40, 40); });
             EXPECT_EQ(falha, QStringLiteral("Faixa contem documento fiscal reservado ou emitido: ") + doc);
             return QString();
         },
         {}},
        {"numero unico de reserva abandonada de venda cancelada",
         [&] {
             ReservaAbandonada(41);
             EXPECT_EQ(Preparado(41, 41).Estado, EM::Preparado);
             return QString();
         },
         {}},
        {"duas reservas abandonadas do mesmo numero",
         [&] {
             // Two sales, each with its coupon and draft, now claim number 42. Either alone would
             // be accepted like 41, but together they do not identify a single reservation, so the
             // preparation is refused.
             ReservaAbandonada(42);
             ReservaAbandonada(42);
             return MensagemDaFalha([&] { Preparado(42, 42); });
         },
         QStringLiteral("Reserva abandonada com vinculo ambiguo")},
        {"historico legado sobreposto",
         [&] {
             // The legacy range ends at 55 and the request starts at 55. One shared number is a
             // conflict, so both bounds count as part of their ranges.
             FDados->Sql(QStringLiteral("insert into TB_NFE_INUTILIZACAO (ANO, NUM_INICIAL, NUM_FINAL, SERIE, "
                                        "PROTOCOLO) values (:A, 50, 55, 1, '135000000000009')"),
                         {{"A", QDate::currentDate().year()}});
             return MensagemDaFalha([&] { Preparado(55, 60); });
         },
         QStringLiteral("Faixa conflita com historico legado de inutilizacao; reconciliar")},
        {"XML preparado nao muda",
         [&] {
             const TInutilizacaoManual m = Preparado(61, 62);
             // Preparing again with the identical XML is accepted and leaves the state as it was,
             // so a caller may repeat the step. A single space more makes it another XML and is
             // refused.
             EXPECT_EQ(FRegistro->Preparar(m.Pedido.ID, m.XMLPreparado, FValidador).Estado, EM::Preparado);
             return MensagemDaFalha(
                 [&] { FRegistro->Preparar(m.Pedido.ID, m.XMLPreparado + QStringLiteral(" "), FValidador); });
         },
         QStringLiteral("XML preparado e imutavel")},
        {"prazo de envio fora do limite e tentativa repetida",
         [&] {
             const TInutilizacaoManual m = Preparado(63, 63);
             // A lease of 29 seconds is refused before any attempt exists; 3601, at the end of the
             // case, is refused with the same message while one is open. The duration is thus
             // judged ahead of the request's state.
             EXPECT_EQ(MensagemDaFalha([&] { (void)FRegistro->IniciarEnvio(m.Pedido.ID, NovoID(), 29); }),
                       QStringLiteral("Prazo de envio invalido"));
             const QString t = EmEnvio(m);
             // Repeating an attempt ID answers false instead of throwing and adds no row, so a
             // caller can tell a repeated start from a new one and must not send on false.
             EXPECT_FALSE(FRegistro->IniciarEnvio(m.Pedido.ID, t, 120));
             EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_INUT_MAN_TENT")), 1);
             return MensagemDaFalha([&] { (void)FRegistro->IniciarEnvio(m.Pedido.ID, NovoID(), 3601); });
         },
         QStringLiteral("Prazo de envio invalido")},
        {"recuperacao so depois do prazo; resposta tardia guardada uma vez",
         [&] {
             const TInutilizacaoManual m = Preparado(64, 64);
             const QString t = EmEnvio(m, 119);
             // With about one second of lease left, recovery changes nothing. Once the lease end
             // is moved to the present, the same call closes the attempt as unknown, because the
             // number may or may not have been voided.
             EXPECT_EQ(FRegistro->RecuperarEnvio(m.Pedido.ID, t).Estado, EM::Transmitindo);
             FDados->Sql(QStringLiteral("update TB_PDV_INUT_MAN_TENT set RESERVADA_ATE = current_timestamp where "
                                        "ID = :T"),
                         {{"T", t}});
             EXPECT_EQ(FRegistro->RecuperarEnvio(m.Pedido.ID, t).Estado, EM::Desconhecido);
             EXPECT_EQ(FRegistro->ListarTentativas(m.Pedido.ID).value(0).Mensagem,
                       QStringLiteral("Prazo de envio expirado sem conclusao; resultado fiscal desconhecido"));
             // The answer proves the voiding but comes after the recovery, so it is kept as
             // evidence and the state stays unknown. Sending the same answer twice is harmless; a
             // different one is refused, so the first late answer cannot be overwritten.
             const TRetornoInutilizacaoNFCe tardia = Retorno(m, riHomologado, 102, QStringLiteral("135260000000123"));
             EXPECT_EQ(FRegistro->ConcluirEnvio(m.Pedido.ID, t, tardia).Estado, EM::Desconhecido);
             EXPECT_EQ(FRegistro->ConcluirEnvio(m.Pedido.ID, t, tardia).Estado, EM::Desconhecido);
             EXPECT_TRUE(FRegistro->ListarTentativas(m.Pedido.ID).value(0).TemRetornoTardio);
             return MensagemDaFalha([&] { FRegistro->ConcluirEnvio(m.Pedido.ID, t, Retorno(m, riRejeitado, 241)); });
         },
         QStringLiteral("Resposta tardia ja registrada com outro conteudo")},
        {"homologacao com protocolo de 16 digitos",
         [&] {
             // The accepted protocols in these tests have 15 digits; this one has 16. The type and
             // status code are those of a valid homologation, so the protocol's length is what
             // fails.
             const TInutilizacaoManual m = Preparado(65, 65);
             const QString t = EmEnvio(m);
             return MensagemDaFalha([&] {
                 FRegistro->ConcluirEnvio(m.Pedido.ID, t,
                                          Retorno(m, riHomologado, 102, QStringLiteral("1352600000001234")));
             });
         },
         QStringLiteral("Homologacao sem prova fiscal")},
        {"rejeicao com 563",
         [&] {
             // Code 563 reports a number already voided, so it cannot be stored as a rejection:
             // that would deny a voiding that exists.
             const TInutilizacaoManual m = Preparado(66, 66);
             const QString t = EmEnvio(m);
             return MensagemDaFalha([&] { FRegistro->ConcluirEnvio(m.Pedido.ID, t, Retorno(m, riRejeitado, 563)); });
         },
         QStringLiteral("Rejeicao invalida")},
        {"retorno de nao enviado deixa a tentativa aberta",
         [&] {
             const TInutilizacaoManual m = Preparado(67, 67);
             const QString t = EmEnvio(m);
             const QString falha =
                 MensagemDaFalha([&] { FRegistro->ConcluirEnvio(m.Pedido.ID, t, Retorno(m, riNaoEnviado, 0)); });
             // The refused answer must not half-close the attempt. It has no conclusion time and
             // the request is still being transmitted, so a valid answer or a recovery can follow.
             EXPECT_FALSE(FRegistro->ListarTentativas(m.Pedido.ID).value(0).ConcluidaEm.isValid());
             EXPECT_EQ(Estado(m.Pedido.ID), EM::Transmitindo);
             return falha;
         },
         QStringLiteral("Tipo de retorno nao suportado")},
        {"motivo de 14 caracteres",
         [&] {
             // The reason has 14 characters, while the 24 of "Pedido aberto por engano" are
             // accepted above. Terminal and operator are the same in both cases, so the length
             // alone decides.
             const TPedidoInutilizacaoManual p = Pedido(68, 68);
             FRegistro->Solicitar(p);
             return MensagemDaFalha([&] {
                 FRegistro->ArquivarSolicitacao(p.ID, TerminalFiscalTeste, 9, QStringLiteral("12345678901234"));
             });
         },
         QStringLiteral("Operador, terminal ou motivo de arquivamento invalido")},
        {"arquivar pedido preparado",
         [&] {
             // Archiving applies to a bare request. Here the XML is already stored, so the same
             // terminal, operator and reason that archived one above are refused.
             const TInutilizacaoManual m = Preparado(69, 69);
             return MensagemDaFalha([&] {
                 FRegistro->ArquivarSolicitacao(m.Pedido.ID, TerminalFiscalTeste, 9,
                                                QStringLiteral("Pedido aberto por engano"));
             });
         },
         QStringLiteral("Somente solicitacao sem preparacao pode ser arquivada")},
        {"listagem com limite 501",
         [&] { return MensagemDaFalha([&] { FRegistro->Listar(TerminalFiscalTeste, false, 501); }); },
         QStringLiteral("Filtro de pedidos invalido")},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // every case on a clean register
        FDados->Sql(QStringLiteral("delete from TB_PDV_INUT_MAN_TENT"));
        // Rows that refer to others go first: the attempts before their requests, and below the
        // drafts before the documents they name.
        FDados->Sql(QStringLiteral("delete from TB_PDV_INUT_MANUAL"));
        FDados->Sql(QStringLiteral("delete from TB_NFE_INUTILIZACAO"));
        FDados->Sql(QStringLiteral("delete from TB_PDV_FISCAL_RASCUNHO"));
        FDados->Sql(QStringLiteral("delete from TB_PDV_FISCAL_DOCUMENTO"));
        EXPECT_EQ(caso.Executar(), caso.Esperado);
        // Whether accepted or refused, a case must leave no transaction open on the connection, or
        // the next one would run inside it.
        EXPECT_FALSE(FConexao->EmTransacao());
    }
}

TEST_F(FixtureRegistroManual, LinhaAlteradaNoBancoInutilizaPedidoEListagem) {
    const TInutilizacaoManual m = Preparado(70, 72);
    EXPECT_EQ(FRegistro->Listar(TerminalFiscalTeste, true, 100).size(), 1);
    // Changes the stored range from 70-72 to 70-73 behind the register's back, so the row no
    // longer agrees with the signature saved with it.
    FDados->Sql(QStringLiteral("update TB_PDV_INUT_MANUAL set NUM_FINAL = 73 where ID = :ID"), {{"ID", m.Pedido.ID}});
    const QString esperado = QStringLiteral("Pedido de inutilizacao diverge da assinatura persistida");
    EXPECT_EQ(MensagemDaFalha([&] { FRegistro->Carregar(m.Pedido.ID); }), esperado);
    // One altered row makes the whole listing fail; it is not skipped, so the caller is not given
    // a list that silently lacks a request.
    EXPECT_EQ(MensagemDaFalha([&] { FRegistro->Listar(TerminalFiscalTeste, false, 100); }), esperado);
    EXPECT_EQ(MensagemDaFalha([&] { (void)FRegistro->IniciarEnvio(m.Pedido.ID, NovoID(), 120); }), esperado);
}

TEST_F(FixtureRegistroManual, PedidoTravadoPorOutraConexaoFalhaNaHora) {
    const TInutilizacaoManual m = Preparado(74, 74);
    // This transaction has to stay open through the attempt below: the select "with lock" holds
    // the row until the transaction ends.
    BancoDados::TTransacao outra = FOutra->IniciarTransacao();
    (void)outra.ConsultarRegistro(QStringLiteral("select ID from TB_PDV_INUT_MANUAL where ID = :ID with lock"),
                                  {{"ID", m.Pedido.ID}});
    QElapsedTimer relogio;
    relogio.start();
    // Stays false if the call succeeds or fails for another database reason, so the check after
    // the block accepts a lock conflict and nothing else.
    bool conflito = false;
    try {
        (void)FRegistro->IniciarEnvio(m.Pedido.ID, NovoID(), 120);
    } catch (const BancoDados::EBancoDados& e) {
        conflito = e.ConflitoBloqueio();
    }
    EXPECT_TRUE(conflito);
    // The bound shows that the register fails at once instead of waiting for the other connection
    // to let go; a waiting call would hang here, as the lock is released further down.
    EXPECT_LT(relogio.elapsed(), 2000);
    EXPECT_FALSE(FConexao->EmTransacao());
    outra.Desfazer();
    // Read after the rollback. The request is still prepared and no attempt was recorded, so the
    // send can simply be started again.
    EXPECT_EQ(Estado(m.Pedido.ID), EM::Preparado);
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_INUT_MAN_TENT")), 0);
}

TEST_F(FixtureRegistroManual, HistoricoJuntaLegadoEPedidosHomologadosSemRepetir) {
    const TInutilizacaoManual m = Preparado(80, 81);
    const QString t = EmEnvio(m);
    FRegistro->ConcluirEnvio(m.Pedido.ID, t, Retorno(m, riHomologado, 102, QStringLiteral("135260000000200")));
    const int ano = QDate::currentDate().year();
    // A legacy copy of the voiding just homologated, with the same range, year and protocol. The
    // history has to show it once.
    FDados->Sql(QStringLiteral("insert into TB_NFE_INUTILIZACAO (ANO, NUM_INICIAL, NUM_FINAL, SERIE, PROTOCOLO) values "
                               "(:A, 80, 81, 1, '135260000000200')"),
                {{"A", ano}});
    // A legacy row that no request matches, with its year in two digits. It must still appear,
    // after the current one.
    FDados->Sql(QStringLiteral("insert into TB_NFE_INUTILIZACAO (DTHR_CADASTRO, ANO, NUM_INICIAL, NUM_FINAL, SERIE, "
                               "PROTOCOLO) values ('2020-01-01', 20, 5, 6, 1, '135200000000001')"));
    // Reads through the other connection, so what it sees was committed by the register. The
    // transaction is declared before the result and outlives it, as the rows are fetched while it
    // is open.
    BancoDados::TTransacao tx = FOutra->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    BancoDados::TResultado r = TRegistroInutilizacaoManualFireDAC::AbrirHistorico(&tx, CNPJFiscalTeste, 2);
    QStringList protocolos;
    while (r.Proximo())
        protocolos << r.Texto("PROTOCOLO").trimmed();
    EXPECT_EQ(protocolos, (QStringList{QStringLiteral("135260000000200"), QStringLiteral("135200000000001")}));
    EXPECT_EQ(Estado(m.Pedido.ID), EM::Homologado);
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
