/*
 * Drives the sale service against a test database and reads the tables back, to check how a
 * concluded sale is reopened before its fiscal send, how an integrated order is closed, and how a
 * terminal's history and the sale's origins are stored. The reopening fixture concludes a sale and
 * then plants document and attempt rows that play the part of the fiscal queue. The order matters:
 * the queue row must exist before a document, and the document before an attempt. The history
 * tests write bare sale rows instead wherever exact moments or a large volume count.
 */
#include <gtest/gtest.h>

#include "foundation/core/Excecao.h"
#include "sale/Venda.h"
#include "sale/store/ConsultaVendas.h"
#include "sale/store/OrigensVenda.h"
#include "testsupport/database/LeiturasTabela.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Vendas::Teste {
namespace {

using namespace BancoDados;

// Except for Concluir, the helpers work on sale V1 unless told otherwise, and attempts are always
// tied to document D1, so a test plants at most one document under that ID.
class ReaberturaTest : public FixtureVenda {
protected:
    // A fiscal sale of 20.00 paid in cash, concluded, linked to DAV 7.
    TDadosVenda Concluir(const QString& id = "V1", const QString& integracao = {}) {
        // The command keys are built from the sale's ID (AB-V1, IT-V1, INI-V1, PG-V1, FIM-V1).
        // They therefore stay apart from INI-2 and FIM-2, which the second conclusion of the same
        // sale uses.
        TServicoVendas& s = *FLoja.Servico;
        TPedidoAberturaVenda p = TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), Terminal, Operador, 1);
        p.ID = id;
        p.Chave = "AB-" + id;
        p.Vinculos.DAV = 7;
        // A sale without an integration code is opened first and gets its item in a second
        // command. An integrated one receives its items in the opening itself, here with both
        // adjustments at zero.
        if (integracao.isEmpty()) {
            s.Abrir(p);
            s.AdicionarItem(id, "IT-" + id, ItemFiscal("I1", "2", "10"));
        } else {
            p.Vinculos.Integracao = integracao;
            s.AbrirIntegrada(p, {ItemFiscal("I1", "2", "10")}, Currency(), Currency());
        }
        s.IniciarPagamentos(id, "INI-" + id);
        // 2 units at 10 make 20, so this single cash payment covers the whole total and the sale
        // can be concluded.
        PagarDinheiro(s, id, "PG-" + id, "20");
        return s.Concluir(id, "FIM-" + id, false);
    }
    // ID of the queue row that the conclusion left for the sale. Documento needs it as its link,
    // so calling that helper before Concluir would find no row.
    QString Pendencia(const QString& venda = "V1") {
        return Valor("select ID from TB_PDV_FISCAL_PENDENCIA where ID_VENDA = :V", {{"V", venda}}).ComoTexto();
    }
    // The state goes in as given, with no check of the steps that would lead to it. extra is
    // pasted into the update's SET clause as raw SQL, so quotes and commas in it must already be
    // valid SQL.
    void Documento(const QString& id, const QString& estado, const QString& extra = {}) {
        // The access key is the digit 3 repeated 44 times. The consultation planted further down
        // has to return this same key to count as an answer about this document.
        Sql("insert into TB_PDV_FISCAL_DOCUMENTO (ID, ID_PENDENCIA, ESTADO, TP_EMISSAO, CHAVE, CNPJ, AMBIENTE, "
            "SERIE, NUMERO, DADOS_MONTAGEM, XML_PREPARADO) values (:ID, :P, :E, 1, :K, '11222333000181', 2, 1, 15, "
            "'{\"montagem\":1}', '<NFe/>')",
            {{"ID", id}, {"P", Pendencia()}, {"E", estado}, {"K", QString(44, u'3')}});
        if (!extra.isEmpty()) Sql("update TB_PDV_FISCAL_DOCUMENTO set " + extra + " where ID = :ID", {{"ID", id}});
    }
    // Start and end get the same moment, so the order between attempts depends on inicio alone.
    void Tentativa(const QString& id, const QString& acao, const QString& resultado, int cstat, const QString& inicio,
                   const QString& extra = {}) {
        Sql("insert into TB_PDV_FISCAL_TENTATIVA (ID, ID_DOCUMENTO, ACAO, RESULTADO, CSTAT, INICIADA_EM, CONCLUIDA_EM) "
            "values (:ID, 'D1', :A, :R, :C, :I, :I)",
            {{"ID", id}, {"A", acao}, {"R", resultado}, {"C", cstat}, {"I", inicio}});
        if (!extra.isEmpty()) Sql("update TB_PDV_FISCAL_TENTATIVA set " + extra + " where ID = :ID", {{"ID", id}});
        // The queue's counter has to keep pace with the attempt rows: a counter of 1 with no
        // attempt behind it is refused as an uncertain send. The update has no filter, which suits
        // tests that hold a single sale.
        Sql("update TB_PDV_FISCAL_PENDENCIA set TENTATIVAS = TENTATIVAS + 1");
    }
    // The default key is the same on each call, so two calls with no argument are one command and
    // its retry, not two reopenings.
    TPedidoReaberturaVenda Pedido(const QString& chave = "REAB-1") {
        return TPedidoReaberturaVenda::ParaEditarItens("V1", chave, "Cliente trocou o produto", Operador);
    }
};

TEST_F(ReaberturaTest, ReabreAntesDoEnvioEConcluiDeNovoComAMesmaFila) {
    Concluir();
    Documento("D1", "PREPARADO");
    // Read before the reopening, because that clears the column on the sale and leaves the old
    // moment only in the reopening's record.
    const QDateTime concluidaEm = Valor("select CONCLUIDA_EM from TB_PDV_VENDA").ComoDataHora();

    const TDadosVenda reaberta = FLoja.Servico->ReabrirAntesEnvio(Pedido());
    EXPECT_EQ(reaberta.Estado, TEstadoVenda::evEmEdicao);
    // Destination, previous revision and reason in one text: the concluded sale stood at revision
    // 6 when it was sent back to editing.
    EXPECT_EQ(Valor("select DESTINO || '/' || REVISAO_ANTERIOR || '/' || MOTIVO from TB_PDV_REABERTURA").ComoTexto(),
              "EDICAO/6/Cliente trocou o produto");
    EXPECT_EQ(Valor("select CONCLUIDA_ANTERIOR_EM from TB_PDV_REABERTURA").ComoDataHora(), concluidaEm);
    EXPECT_TRUE(Valor("select CONCLUIDA_EM from TB_PDV_VENDA").Nulo());
    // The queue row is suspended rather than deleted, and its reservation version rises to 1. The
    // reason is kept as its last error.
    EXPECT_EQ(
        Valor("select ESTADO || '/' || VERSAO_RESERVA || '/' || ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA").ComoTexto(),
        "SUSPENSA/1/Venda reaberta antes do envio: Cliente trocou o produto");
    // The document's assembly is kept as a draft and reset for a fresh one.
    EXPECT_EQ(Valor("select ESTADO || '/' || CHAVE || '/' || DADOS_MONTAGEM from TB_PDV_FISCAL_RASCUNHO").ComoTexto(),
              "PREPARADO/" + QString(44, u'3') + "/{\"montagem\":1}");
    // The key and the prepared XML are dropped and RECONSTRUIR is set, so the old assembly can't
    // be sent for a sale whose items may have changed.
    EXPECT_EQ(Valor("select ESTADO || '/' || RECONSTRUIR || '/' || coalesce(CHAVE, 'sem chave') || '/' || "
                    "coalesce(XML_PREPARADO, 'sem xml') from TB_PDV_FISCAL_DOCUMENTO")
                  .ComoTexto(),
              "RESERVADO/1/sem chave/sem xml");
    // A retry of the same reopening replays.
    EXPECT_EQ(FLoja.Servico->ReabrirAntesEnvio(Pedido()), reaberta);
    EXPECT_EQ(Contar("TB_PDV_REABERTURA"), 1);

    // The cash payment of 20 survives the reopening, so the second round only starts payments and
    // concludes, with no new payment. Its keys are new because those of the first round are
    // already taken.
    FLoja.Servico->IniciarPagamentos("V1", "INI-2");
    const TDadosVenda outraVez = FLoja.Servico->Concluir("V1", "FIM-2", false);
    EXPECT_EQ(outraVez.Estado, TEstadoVenda::evConcluida);
    // A count of 1 shows that the suspended row went back to work instead of a second one being
    // created. The version moves from 1 to 2 and the error is null again, which coalesce turns
    // into 'limpo'.
    EXPECT_EQ(Valor("select count(*) || '/' || max(ESTADO) || '/' || max(VERSAO_RESERVA) || '/' || "
                    "coalesce(max(ULTIMO_ERRO), 'limpo') from TB_PDV_FISCAL_PENDENCIA")
                  .ComoTexto(),
              "1/PENDENTE/2/limpo");
    EXPECT_FALSE(Valor("select CONCLUIDA_EM from TB_PDV_VENDA").Nulo());
    // Concluding twice must still leave a single closing row for DAV 7, or the same origin would
    // be closed twice.
    EXPECT_EQ(Contar("TB_PDV_ORIGEM_PENDENCIA", "TIPO = 'DAV' and ID_ORIGEM = 7 and DESTINO = 'F'"), 1);
}

TEST_F(ReaberturaTest, AlterarNuncaReabreUmaVendaConcluida) {
    Concluir();
    // The change calls the sale's own reopening method inside the store's general update. It's
    // refused there because that path does nothing about the fiscal queue, which ReabrirAntesEnvio
    // on the service suspends along with the sale.
    EXPECT_RECUSA(
        FLoja.Armazenamento->Alterar("V1", "X", QString(64, u'a'), [](TVenda& v) { v.ReabrirAntesEnvio(true); }),
        EConflitoVenda, "Reabertura exige coordenacao fiscal explicita");
    // The operator is filled in, so it's the two-letter reason that gets this request refused.
    EXPECT_RECUSA(FLoja.Servico->ReabrirAntesEnvio(TPedidoReaberturaVenda::ParaEditarItens("V1", "R", "ok", Operador)),
                  EVenda, "Informe responsavel e motivo da reabertura");
}

TEST_F(ReaberturaTest, ReservaFiscalAtivaBloqueiaReabertura) {
    Concluir();
    // A live lease: the row is being processed, has a holder, and expires five minutes from now by
    // the database's clock.
    Sql("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'PROCESSANDO', RESERVADA_POR = 'FILA', "
        "RESERVADA_ATE = dateadd(minute, 5, CURRENT_TIMESTAMP)");
    EXPECT_RECUSA(FLoja.Servico->ReabrirAntesEnvio(Pedido()), EConflitoVenda,
                  "Aguarde o processamento fiscal em andamento");
    EXPECT_EQ(FLoja.Servico->Recuperar("V1").Estado, TEstadoVenda::evConcluida);
    // An expired lease does not block.
    Sql("update TB_PDV_FISCAL_PENDENCIA set RESERVADA_ATE = dateadd(minute, -5, CURRENT_TIMESTAMP)");
    // Only the expiry was changed; the state is still PROCESSANDO and the holder still FILA. The
    // same key also works after its earlier refusal, so a refused command isn't remembered as
    // done.
    EXPECT_EQ(FLoja.Servico->ReabrirAntesEnvio(Pedido()).Estado, TEstadoVenda::evEmEdicao);
}

TEST_F(ReaberturaTest, RecusasDaReaberturaNaoMudamNada) {
    struct Caso {
        const char* nome;
        const char* sql;
        const char* mensagem;
    };
    // The first three cases block through the commercial day and the terminal, the last three
    // through the fiscal queue. Each statement spoils one condition of a sale that could otherwise
    // be reopened.
    const Caso casos[] = {
        {"dia fechado", "update TB_ECF_MOVIMENTO set DIA_ABERTO = 'N'", "Dia fechado nao permite reabrir venda"},
        {"outro movimento", "update TB_ECF_MOVIMENTO set DATA_ATUAL = '2026-03-21'",
         "Venda nao pertence ao movimento comercial aberto"},
        {"cupom legado aberto",
         "insert into TB_CUPOM (ECF, DT_EMISSAO, SITUACAO) values (3, '2026-03-20 08:00:00', 'A')",
         "Existe cupom comercial aberto no terminal"},
        {"fila concluida", "update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'CONCLUIDA'",
         "Ja houve processamento fiscal externo; consulte ou regularize a nota"},
        {"sem fila", "delete from TB_PDV_FISCAL_PENDENCIA", "Venda concluida sem pendencia fiscal"},
        {"tentativas nao registradas", "update TB_PDV_FISCAL_PENDENCIA set TENTATIVAS = 1",
         "Envio iniciado ou resultado incerto; consulte ou regularize a nota"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The fixture is set up again for each case, so that V1 can be concluded anew and the
        // damage done by one statement doesn't reach the next.
        SetUp();
        Concluir();
        Sql(c.sql);
        EXPECT_RECUSA(FLoja.Servico->ReabrirAntesEnvio(Pedido()), EConflitoVenda, c.mensagem);
        // A refusal must leave nothing half done: the sale stays concluded, no reopening is
        // recorded and the command's key isn't stored.
        EXPECT_EQ(Valor("select ESTADO from TB_PDV_VENDA").ComoTexto(), "CONCLUIDA");
        EXPECT_EQ(Contar("TB_PDV_REABERTURA"), 0);
        EXPECT_EQ(Contar("TB_PDV_COMANDO", "CHAVE = 'REAB-1'"), 0);
    }
}

TEST_F(ReaberturaTest, DocumentoAutorizadoOuRejeitadoNaoReabre) {
    Concluir();
    Documento("D1", "AUTORIZADO", "PROTOCOLO = '135260000000001'");
    EXPECT_RECUSA(FLoja.Servico->ReabrirAntesEnvio(Pedido()), EConflitoVenda,
                  "Documento emitido ou com resultado fiscal incerto nao permite reabertura");
    // Clearing the protocol shows that the state alone is enough to refuse: a rejected document
    // has already been answered, even with no authorisation on it.
    Sql("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'REJEITADO', PROTOCOLO = null");
    EXPECT_RECUSA(FLoja.Servico->ReabrirAntesEnvio(Pedido()), EConflitoVenda,
                  "Documento emitido ou com resultado fiscal incerto nao permite reabertura");
    // Still PENDENTE after two refusals, so the queue isn't suspended before the document has been
    // checked.
    EXPECT_EQ(Valor("select ESTADO from TB_PDV_FISCAL_PENDENCIA").ComoTexto(), "PENDENTE");
}

class EncerramentoRESTTest : public ReaberturaTest {
protected:
    // EncerrarREST picks the closing instead of a reopening, and it also gives the request a
    // signature of its own, ENCERRAR_REST_V1. EditarItens is left at its default.
    TPedidoReaberturaVenda Encerrar() {
        TPedidoReaberturaVenda p;
        p.IDVenda = "V1";
        p.Chave = "ENC-1";
        p.Motivo = "Pedido cancelado pelo integrador";
        p.Operador = Operador;
        p.EncerrarREST = true;
        return p;
    }
    // The send had an unknown outcome; the later consultation did not find the note.
    void EnvioIncertoConsultadoSemNota() {
        // The integration code makes Concluir open the sale as an integrated order.
        Concluir("V1", "PED-9");
        Documento("D1", "DESCONHECIDO");
        Tentativa("T1", "ENVIAR", "DESCONHECIDO", 0, "2026-03-20 10:20:00");
        // The consultation starts five minutes after the send, which is what lets it speak for
        // that send. It also carries the matching key, a stored reply and an HTTP status; the
        // refusal cases below take such pieces away one at a time.
        Tentativa("T2", "CONSULTAR", "NAO_LOCALIZADO", 217, "2026-03-20 10:25:00",
                  "CHAVE_RETORNO = '" + QString(44, u'3') + "', XML_RETORNO = '<retConsSitNFe/>', CODIGO_HTTP = 200");
    }
};

TEST_F(EncerramentoRESTTest, ConsultaComCstat217ProvaQueANotaNaoExisteEEncerra) {
    EnvioIncertoConsultadoSemNota();
    const TDadosVenda d = FLoja.Servico->EncerrarREST(Encerrar());
    EXPECT_EQ(d.Estado, TEstadoVenda::evCancelada);
    // Both columns joined: situation C and cancelled S.
    EXPECT_EQ(Valor("select SITUACAO || CANCELADO from TB_CUPOM").ComoTexto(), "CS");
    // With the proof the document keeps its state (nothing to rebuild).
    EXPECT_EQ(Valor("select ESTADO || '/' || RECONSTRUIR from TB_PDV_FISCAL_DOCUMENTO").ComoTexto(), "DESCONHECIDO/0");
    EXPECT_EQ(Valor("select ESTADO from TB_PDV_FISCAL_PENDENCIA").ComoTexto(), "SUSPENSA");
    // The closing also leaves a reopening record, but with PAGAMENTO as its destination, where a
    // reopening for editing writes EDICAO.
    EXPECT_EQ(Valor("select DESTINO from TB_PDV_REABERTURA").ComoTexto(), "PAGAMENTO");
    EXPECT_EQ(Estoque(10), M("100"));
}

TEST_F(EncerramentoRESTTest, SemProvaCompletaOEncerramentoEhRecusado) {
    struct Caso {
        const char* nome;
        const char* sql;
    };
    // Each statement breaks one link of the proof that EnvioIncertoConsultadoSemNota builds.
    // Moving T1 to 10:30, for example, puts it after the 10:25 consultation, which then says
    // nothing about it.
    const Caso casos[] = {
        {"consulta com outra chave", "update TB_PDV_FISCAL_TENTATIVA set CHAVE_RETORNO = 'X' where ID = 'T2'"},
        {"consulta com falha de comunicacao",
         "update TB_PDV_FISCAL_TENTATIVA set FALHA_COMUNICACAO = 1 where ID = 'T2'"},
        {"consulta sem retorno", "update TB_PDV_FISCAL_TENTATIVA set XML_RETORNO = null where ID = 'T2'"},
        {"resposta 539 em outra tentativa", "update TB_PDV_FISCAL_TENTATIVA set CSTAT = 539 where ID = 'T1'"},
        {"tentativa depois da consulta",
         "update TB_PDV_FISCAL_TENTATIVA set INICIADA_EM = '2026-03-20 10:30:00' where ID = 'T1'"},
        {"documento impresso offline",
         "update TB_PDV_FISCAL_DOCUMENTO set IMPRESSAO_OFFLINE_EM = '2026-03-20 10:21:00'"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SetUp();
        EnvioIncertoConsultadoSemNota();
        Sql(c.sql);
        // Only the exception's type matters here, as the messages aren't compared. ADD_FAILURE
        // doesn't leave the loop, so the state checks below still run for a case that closed
        // wrongly.
        try {
            (void)FLoja.Servico->EncerrarREST(Encerrar());
            ADD_FAILURE() << "encerrou sem prova";
        } catch (const EConflitoVenda&) {
        }
        EXPECT_EQ(Valor("select ESTADO from TB_PDV_VENDA").ComoTexto(), "CONCLUIDA");
        EXPECT_EQ(Valor("select ESTADO from TB_PDV_FISCAL_PENDENCIA").ComoTexto(), "PENDENTE");
    }
}

class ConsultaVendasTest : public FixtureVenda {};

TEST_F(ConsultaVendasTest, PeriodoEArgumentosDaConsulta) {
    const QDateTime inicio(QDate(2025, 3, 20), QTime(0, 0));
    struct Caso {
        int terminal;
        int maximo;
        QDateTime de, ate;
        bool aceito;
    };
    // Values on both sides of each limit: 366 days pass and 367 don't, 500 rows pass and 501 or 0
    // don't, and terminals 0 and 32768 are refused. An inverted period and a null start are
    // refused too.
    const Caso casos[] = {
        {3, 500, inicio, inicio.addDays(366), true},
        {3, 10, inicio, inicio.addDays(367), false},
        {0, 10, inicio, inicio, false},
        {32768, 10, inicio, inicio, false},
        {3, 501, inicio, inicio, false},
        {3, 0, inicio, inicio, false},
        {3, 10, inicio.addDays(1), inicio, false},
        {3, 10, QDateTime(), inicio, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.terminal * 1000 + c.maximo);
        try {
            (void)ConsultarVendasTerminal(*FLoja.Conexao, c.terminal, c.maximo, c.de, c.ate);
            // Reaching this point means that the query accepted the arguments; every refusal has
            // to come through the catch, with the same message.
            EXPECT_TRUE(c.aceito);
        } catch (const EArgumentException& e) {
            EXPECT_FALSE(c.aceito);
            EXPECT_EQ(e.Mensagem(), "Informe terminal e periodo validos, de ate um ano");
        }
    }
}

TEST_F(ConsultaVendasTest, ListaVendasFinalizadasMaisNovasPrimeiro) {
    VendaConcluida(*FLoja.Servico, "V1", {Item("I1", "1", "10")}, "10", false);
    // The fixture's clock is moved by hand, so that V1 and V2 get different moments and their
    // order in the list is certain.
    FAgora = FAgora.addSecs(60);
    VendaConcluida(*FLoja.Servico, "V2", {Item("I1", "2", "10")}, "20", false);
    FAgora = FAgora.addSecs(60);
    FLoja.Servico->Abrir("V3", "AB-V3", Terminal, Operador, 1);
    EXPECT_EQ(ExisteVendaAbertaNoTerminal(*FLoja.Conexao, Terminal), TOrigemVendaAberta::vaVendaComercial);
    // The last argument leaves one sale out of the search. V3 is the only open one, so without it
    // the terminal is free.
    EXPECT_EQ(ExisteVendaAbertaNoTerminal(*FLoja.Conexao, Terminal, "V3"), TOrigemVendaAberta::vaNenhuma);

    // Start and end are the same instant, yet V1 and V2, made up to two minutes earlier, are
    // expected. The period therefore counts whole days, not exact times.
    const auto lista = ConsultarVendasTerminal(*FLoja.Conexao, Terminal, 10, FAgora, FAgora);
    ASSERT_EQ(lista.size(), 2);
    EXPECT_EQ(lista[0].ID, "V2");
    EXPECT_EQ(lista[0].Total, M("20"));
    EXPECT_EQ(lista[0].Estado, "CONCLUIDA");
    EXPECT_EQ(lista[1].ID, "V1");
    EXPECT_EQ(ConsultarVendasTerminal(*FLoja.Conexao, Terminal, 1, FAgora, FAgora).size(), 1);
    EXPECT_TRUE(ConsultarVendasTerminal(*FLoja.Conexao, Terminal, 10, FAgora.addDays(1), FAgora.addDays(2)).isEmpty());

    const QDateTime emissao = Valor("select LEGADO_EMISSAO from TB_PDV_VENDA where ID = 'V2'").ComoDataHora();
    EXPECT_EQ(VendaDoCupomLegado(*FLoja.Conexao, Terminal, emissao), "V2");
    EXPECT_EQ(VendaDoCupomLegado(*FLoja.Conexao, Terminal, emissao.addSecs(-3600)), "");
    // Two sales now share one legacy emission moment. The lookup has to fail rather than pick one
    // of them.
    Sql("update TB_PDV_VENDA set LEGADO_EMISSAO = :D where ID = 'V1'", {{"D", emissao}});
    EXPECT_RECUSA((void)VendaDoCupomLegado(*FLoja.Conexao, Terminal, emissao), Kestro::Exception,
                  "Vinculo comercial ambiguo");
}

// The newest N of the period in the history's order (moment descending,
// then id), the sales tied at the N-th moment included in that order; other
// terminals, open sales and moments outside the period never count.
TEST_F(ConsultaVendasTest, MaisNovasComEmpateNoLimite) {
    // Noon keeps the offsets used below, from 5 to 40 minutes, inside the same day.
    const QDateTime base(FAgora.date(), QTime(12, 0));
    const auto vender = [&](const char* id, int terminal, const char* estado, int minutos) {
        Sql("insert into TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, CRIADA_EM, "
            "DADOS_HISTORICOS, TOTAL) values (:ID, :ID, :T, 1, :E, :EM, '{}', 10)",
            {{"ID", id}, {"T", terminal}, {"E", estado}, {"EM", base.addSecs(60 * minutos)}});
    };
    // C, A and B are tied at minute 10 and inserted out of order, so only a real sort by ID can
    // give A B C.
    vender("K", Terminal, "CONCLUIDA", 30);
    vender("J", Terminal, "CANCELADA", 20);
    vender("C", Terminal, "CONCLUIDA", 10);
    vender("A", Terminal, "CONCLUIDA", 10);
    vender("B", Terminal, "CANCELADA", 10);
    vender("Z", Terminal, "CONCLUIDA", 5);
    // OUTRO and ABERTA are newer than K. If the query counted them before filtering, they would
    // use up places and a limit of 1 would no longer give K.
    vender("OUTRO", Terminal + 1, "CONCLUIDA", 40);
    vender("ABERTA", Terminal, "EDICAO", 35);
    vender("ONTEM", Terminal, "CONCLUIDA", -24 * 60);
    struct Caso {
        int Maximo;
        const char* Ids;
    };
    // Limits 3 and 4 cut through the tie, where a query that took tied rows in arbitrary order
    // would fail. With 50 the list simply ends at the six sales that qualify.
    for (const Caso& c : {Caso{1, "K"}, Caso{2, "K J"}, Caso{3, "K J A"}, Caso{4, "K J A B"}, Caso{5, "K J A B C"},
                          Caso{6, "K J A B C Z"}, Caso{50, "K J A B C Z"}}) {
        SCOPED_TRACE(c.Maximo);
        QStringList ids;
        for (const TResumoVendaPDV& v : ConsultarVendasTerminal(*FLoja.Conexao, Terminal, c.Maximo, base, base))
            ids << v.ID;
        EXPECT_EQ(ids.join(u' ').toStdString(), c.Ids);
    }
}

// The history reads the sales it shows, not the period: beside another
// terminal's busy day a quiet terminal reads its own few sales, and the busy
// terminal its newest N (the boundary's walk and the rows from it), each
// list in the history's order.
TEST_F(ConsultaVendasTest, HistoricoLeSoAsVendasQueMostra) {
    // The busy terminal's oldest sale lies 1199 x 50 = 59950 seconds back, about 16 hours 39
    // minutes. Counting from 23:00 keeps all 1200 on the same day, while 86400 seconds falls on
    // the day before.
    const QDateTime base(FAgora.date(), QTime(23, 0));
    {
        // All the rows go in under one transaction, confirmed before the block ends, so the reads
        // measured below see them and the inserts stay out of the count.
        BancoDados::TTransacao tx = FLeitura->IniciarTransacao();
        const auto vender = [&](const QString& id, int terminal, int segundos) {
            tx.Executar(QStringLiteral("insert into TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, "
                                       "CRIADA_EM, DADOS_HISTORICOS, TOTAL) values (:ID, :ID, :T, 1, 'CONCLUIDA', "
                                       ":EM, '{}', 10)"),
                        {{"ID", id}, {"T", terminal}, {"EM", base.addSecs(-segundos)}});
        };
        for (int i = 0; i < 1200; ++i)
            vender(QStringLiteral("M%1").arg(i, 4, 10, QChar(u'0')), Terminal + 1, 50 * i);
        vender(QStringLiteral("Q2"), Terminal, 600);
        vender(QStringLiteral("Q1"), Terminal, 100);
        vender(QStringLiteral("Q3"), Terminal, 30000);
        vender(QStringLiteral("ONTEM"), Terminal, 86400);
        tx.Confirmar();
    }
    struct Caso {
        int Terminal, Maximo;
        const char* Ids;
    };
    for (const Caso& c : {Caso{Terminal, 10, "Q1 Q2 Q3"}, Caso{Terminal + 1, 5, "M0000 M0001 M0002 M0003 M0004"}}) {
        SCOPED_TRACE(c.Terminal);
        // The counter is cumulative, so the cost of the query is the difference between this
        // reading and the one taken after it.
        const int64_t antes = Kestro::Teste::LeiturasTabela(*FLeitura, QStringLiteral("TB_PDV_VENDA"));
        QStringList ids;
        for (const TResumoVendaPDV& v : ConsultarVendasTerminal(*FLeitura, c.Terminal, c.Maximo, base, base))
            ids << v.ID;
        const int64_t lidas = Kestro::Teste::LeiturasTabela(*FLeitura, QStringLiteral("TB_PDV_VENDA")) - antes;
        EXPECT_EQ(ids.join(u' ').toStdString(), c.Ids);
        // At most 40 reads for the quiet terminal and 20 for the busy one. Walking the whole day
        // would take 1200 or more, so the bound leaves room for the boundary search but not for a
        // scan of the period.
        EXPECT_LE(lidas, 4 * c.Maximo) << "a consulta leu o periodo de todos os terminais";
    }
}

TEST_F(ConsultaVendasTest, OrigensDaConclusaoEDoCancelamento) {
    TServicoVendas& s = *FLoja.Servico;
    TPedidoAberturaVenda p = TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), Terminal, Operador, 1);
    p.ID = "V1";
    p.Vinculos.DAV = 7;
    p.Vinculos.DAVsAdicionais = {8};
    p.Vinculos.PreVenda = 55;
    s.Abrir(p);
    s.AdicionarItem("V1", "C1", Item("I1", "1", "10"));
    s.IniciarPagamentos("V1", "C2");
    PagarDinheiro(s, "V1", "P1", "10");
    const TDadosVenda concluida = s.ConcluirNaoFiscal("V1", "FIM");
    // One row for each origin, the additional DAV included, all bound for F and stamped with the
    // concluded sale's revision 6. The inner ordering keeps the joined text stable.
    EXPECT_EQ(Valor("select list(TIPO || ':' || ID_ORIGEM || ':' || DESTINO || ':' || ESTADO || ':' || REVISAO_ORIGEM, "
                    "' ') from (select * from TB_PDV_ORIGEM_PENDENCIA order by TIPO, ID_ORIGEM)")
                  .ComoTexto(),
              "DAV:7:F:PENDENTE:6 DAV:8:F:PENDENTE:6 PREVENDA:55:F:PENDENTE:6");

    // The pre-sale finalised and already confirmed goes back when the sale is cancelled.
    Sql("update TB_PDV_ORIGEM_PENDENCIA set ESTADO = 'CONFIRMADA', CONFIRMADA_EM = CURRENT_TIMESTAMP");
    // The cancelled sale is a copy changed by hand, so the origin functions are tested without the
    // service's cancellation. Revision 9 tells its writes apart from those of revision 6.
    TDadosVenda cancelada = concluida;
    cancelada.Estado = TEstadoVenda::evCancelada;
    cancelada.Revisao = 9;
    {
        TUnidadeTrabalho u(*FLoja.Conexao, nullptr);
        LiberarOrigensCancelamento(u, cancelada);
        // Each function accepts only its own state: registering needs a concluded sale and
        // releasing a cancelled one. Both refusals happen inside the unit of work, and the earlier
        // release can still be confirmed.
        EXPECT_RECUSA(RegistrarOrigensConclusao(u, cancelada), EVenda, "Fechamento de origem exige venda concluida");
        EXPECT_RECUSA(LiberarOrigensCancelamento(u, concluida), EVenda, "Origem exige a transacao do cancelamento");
        u.Confirmar();
    }
    // The pre-sale turns from F to C, is pending again under revision 9 and loses its
    // confirmation, so the return has to be confirmed anew.
    EXPECT_EQ(Valor("select DESTINO || ':' || ESTADO || ':' || REVISAO_ORIGEM || ':' || "
                    "coalesce(CONFIRMADA_EM, 'nula') from TB_PDV_ORIGEM_PENDENCIA where TIPO = 'PREVENDA'")
                  .ComoTexto(),
              "C:PENDENTE:9:nula");
    // Both DAVs keep F: the cancellation gives back the pre-sale but not them.
    EXPECT_EQ(Contar("TB_PDV_ORIGEM_PENDENCIA", "TIPO = 'DAV' and DESTINO = 'F'"), 2);

    // An open sale cancelled gives its pre-sale back with a new row.
    TPedidoAberturaVenda outra = TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), Terminal, Operador, 1);
    outra.ID = "V2";
    outra.Vinculos.PreVenda = 56;
    s.Abrir(outra);
    // V2 was never concluded, so no closing row exists to be turned around, and the cancellation
    // has to create the one bound for C.
    s.Cancelar("V2", "CANC", Operador, "Desistencia");
    EXPECT_EQ(Contar("TB_PDV_ORIGEM_PENDENCIA", "ID_VENDA = 'V2' and TIPO = 'PREVENDA' and DESTINO = 'C'"), 1);
}

} // namespace
} // namespace Kestro::PDV::Vendas::Teste
