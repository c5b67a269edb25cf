/*
 * Checks how queued work on sale origins and pre-sale cancellations moves from the local database
 * to the back office and how its outcome is written back. Tests insert rows already due, run a
 * cycle, the cancellation processor or the scheduler, then read both databases. A row starts as
 * PENDENTE and ends as CONFIRMADA, or as INTERVENCAO when the origin cannot take the requested
 * state; a cancellation that fails with an exception stays PENDENTE with its error. Rows must be
 * committed before a cycle runs, because the cycle receives connection parameters and not the
 * fixture's connections.
 */
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "backoffice/OrigensRetaguarda.h"
#include "foundation/core/Identificador.h"
#include "foundation/database/Transacao.h"
#include "sale/VendaJSON.h"
#include "sale/origens/ConclusaoHistorica.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/backoffice/RetaguardaTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/database/ServidorFirebird.h"

using namespace Kestro::PDV::Retaguarda;
using namespace Kestro::PDV::Vendas;
using Kestro::BancoDados::TConexao;
using Kestro::BancoDados::TTransacao;

namespace {

// Opens a new read transaction on each call, so it sees what a cycle has just committed. The
// result is empty when no row matches; callers that dereference it at once count on the row being
// there, as a count query guarantees.
std::optional<Kestro::BancoDados::TRegistro> Linha(TConexao& c, const QString& sql) {
    TTransacao tx = c.IniciarTransacao(Kestro::BancoDados::TOpcoesTransacao::Leitura());
    return tx.ConsultarRegistro(sql);
}

// Commits before returning, which makes the change visible to the cycle's own connections.
void Exec(TConexao& c, const QString& sql, Kestro::BancoDados::TListaParametros p = {}) {
    TTransacao tx = c.IniciarTransacao();
    tx.Executar(sql, p);
    tx.Confirmar();
}

// A sale row in the state given, with its snapshot.
QString InserirVenda(TConexao& c, const QString& estado, int preVenda = 0) {
    // The pre-sale link goes only into the JSON snapshot, as the insert has no column for it. The
    // sale's ID also serves as its command key.
    TDadosVenda d;
    d.ID = Kestro::NovoIdentificador();
    d.Terminal = 7;
    d.Operador = 1;
    d.Vinculos.PreVenda = preVenda;
    Exec(c,
         "insert into TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, CRIADA_EM, DADOS_HISTORICOS)"
         " values (:ID, :K, 7, 1, :E, current_timestamp, :J)",
         {{"ID", d.ID}, {"K", d.ID}, {"E", estado}, {"J", VendaParaJSON(d)}});
    return d.ID;
}

// The row is due one minute ago, so the next cycle may take it, and starts at revision 1. ESTADO
// is left to the table's default. Destination F asks for finalising and C for cancelling.
void InserirOrigem(TConexao& c, const QString& venda, const QString& tipo, int id, const QString& destino) {
    Exec(c,
         "insert into TB_PDV_ORIGEM_PENDENCIA (ID_VENDA, TIPO, ID_ORIGEM, REVISAO_ORIGEM, DESTINO,"
         " PROXIMA_EXECUCAO) values (:V, :T, :ID, 1, :D, dateadd(-1 minute to current_timestamp))",
         {{"V", venda}, {"T", tipo}, {"ID", id}, {"D", destino}});
}

class OrigensRetaguarda : public Kestro::Teste::FixtureRetaguarda {
protected:
    // Joins state and last error, so one comparison covers both: a confirmed row without error
    // reads "CONFIRMADA|". A missing row gives an empty text, which cannot match since the
    // expected values contain the bar.
    QString Estado(const QString& tipo, int id) {
        const auto r = Linha(*FLocal, QStringLiteral("select ESTADO, ULTIMO_ERRO from TB_PDV_ORIGEM_PENDENCIA"
                                                     " where TIPO = '%1' and ID_ORIGEM = %2").arg(tipo).arg(id));
        return r ? r->Texto(0) + u'|' + r->Texto(1) : QString();
    }
};

} // namespace

TEST_F(OrigensRetaguarda, CicloAplicaNoMaximoDezEDestinosRecusados) {
    const QString venda = InserirVenda(*FLocal, QStringLiteral("CONCLUIDA"));
    // With at most 10 rows per cycle, the 25 rows take three cycles: 10, 10 and 5.
    for (int i = 1; i <= 25; ++i) {
        Exec(*FLocal, "insert into TB_DAV (ID_DAV, SITUACAO) values (:ID, 'L')", {{"ID", i}});
        InserirOrigem(*FLocal, venda, QStringLiteral("DAV"), i, QStringLiteral("F"));
    }
    // The stop check handed to the cycle; answering false lets it run to its limit.
    const auto nunca = [] { return false; };
    EXPECT_EQ(CicloOrigens(FLocalBanco.Parametros(), FRetBanco.Parametros(), nunca), 10);
    EXPECT_EQ(Linha(*FLocal, "select count(*) from TB_PDV_ORIGEM_PENDENCIA where ESTADO = 'CONFIRMADA'")->Inteiro(0), 10);
    // Finalising a DAV also leaves it marked as not sent.
    EXPECT_EQ(Linha(*FLocal, "select count(*) from TB_DAV where SITUACAO = 'F' and ENVIADO = 'N'")->Inteiro(0), 10);
    CicloOrigens(FLocalBanco.Parametros(), FRetBanco.Parametros(), nunca);
    CicloOrigens(FLocalBanco.Parametros(), FRetBanco.Parametros(), nunca);
    EXPECT_EQ(Linha(*FLocal, "select count(*) from TB_PDV_ORIGEM_PENDENCIA where ESTADO = 'CONFIRMADA'")->Inteiro(0), 25);

    // A DAV is never given back; a pre-sale cancelled on the back office cannot be finalised.
    const QString cancelada = InserirVenda(*FLocal, QStringLiteral("CANCELADA"));
    Exec(*FLocal, "insert into TB_DAV (ID_DAV, SITUACAO) values (90, 'F')");
    InserirOrigem(*FLocal, cancelada, QStringLiteral("DAV"), 90, QStringLiteral("C"));
    // Three pre-sales for three outcomes: 91 is cancelled but asked to be finalised, 92 is
    // cancelled and asked to be cancelled, 93 is open and asked to be finalised.
    Kestro::Teste::InserirPreVenda(*FRet, 91, 0, QStringLiteral("C"));
    Kestro::Teste::InserirPreVenda(*FRet, 92, 0, QStringLiteral("C"));
    Kestro::Teste::InserirPreVenda(*FRet, 93, 0, QStringLiteral("A"));
    InserirOrigem(*FLocal, venda, QStringLiteral("PREVENDA"), 91, QStringLiteral("F"));
    InserirOrigem(*FLocal, cancelada, QStringLiteral("PREVENDA"), 92, QStringLiteral("C"));
    InserirOrigem(*FLocal, venda, QStringLiteral("PREVENDA"), 93, QStringLiteral("F"));
    // The four new rows fit in one cycle, and a refused row does not keep the others from being
    // applied.
    CicloOrigens(FLocalBanco.Parametros(), FRetBanco.Parametros(), nunca);
    EXPECT_EQ(Estado("DAV", 90), QStringLiteral("INTERVENCAO|DAV nao permite cancelamento por esta rotina"));
    EXPECT_EQ(Estado("PREVENDA", 91), QStringLiteral("INTERVENCAO|Situacao da origem impede a operacao: C"));
    // Already in the requested state, so it is confirmed and not refused.
    EXPECT_EQ(Estado("PREVENDA", 92), QStringLiteral("CONFIRMADA|"));
    EXPECT_EQ(Estado("PREVENDA", 93), QStringLiteral("CONFIRMADA|"));
    EXPECT_EQ(Kestro::Teste::SituacaoPreVenda(*FRet, 93), QStringLiteral("F"));
}

TEST_F(OrigensRetaguarda, ResultadoAntigoNaoSobrescreveLinhaReenfileirada) {
    const QString venda = InserirVenda(*FLocal, QStringLiteral("CONCLUIDA"));
    InserirOrigem(*FLocal, venda, QStringLiteral("PREVENDA"), 95, QStringLiteral("F"));
    TArmazenamentoOrigensFireDAC armazenamento(FLocal.get());
    TPendenciaOrigem p;
    // `p` keeps the row as it was read, with destination F and revision 1.
    ASSERT_TRUE(armazenamento.Proxima(p));
    // Plays a requeue that happens while the old work is under way: the row now asks for C at
    // revision 2.
    Exec(*FLocal, "update TB_PDV_ORIGEM_PENDENCIA set DESTINO = 'C', REVISAO_ORIGEM = 2");
    // The result belongs to revision 1 and the row is at 2, so nothing is written and false is
    // returned. Otherwise the new request would count as done without having been applied.
    EXPECT_FALSE(armazenamento.RegistrarResultado(p, QStringLiteral("CONFIRMADA"), {}));
    EXPECT_EQ(Estado("PREVENDA", 95), QStringLiteral("PENDENTE|"));
    // An unknown state name is a caller's error and throws, unlike the outdated result above.
    EXPECT_RECUSA(armazenamento.RegistrarResultado(p, QStringLiteral("OUTRO"), {}), Kestro::EArgumentException,
                  "Resultado de origem invalido");
}

TEST_F(OrigensRetaguarda, CancelamentoRecusaPreVendaDeVendaAbertaEConfirmaUmaVez) {
    // The sale is still being edited and holds pre-sale 600 through its snapshot, which is enough
    // to block the cancellation.
    InserirVenda(*FLocal, QStringLiteral("EDICAO"), 600);
    Kestro::Teste::InserirPreVenda(*FRet, 600, 0);
    Kestro::Teste::InserirPreVenda(*FRet, 601, 0, QStringLiteral("C"));
    // One adapter records the request in the local database, the other changes the back office.
    // Both get raw pointers to the fixture's connections, which must stay alive while the
    // processor is used.
    TProcessarCancelamentoPreVenda processar(std::make_shared<TRegistroCancelamentoPreVendaFireDAC>(FLocal.get()),
                                             std::make_shared<TCancelarPreVendaAbertaFireDAC>(FRet.get()));
    EXPECT_RECUSA((void)processar.Executar(600, 7, 3), Kestro::EInvalidOpException,
                  "Pre-venda vinculada a venda; trate a venda antes de cancelar");
    // Refused before anything is recorded.
    EXPECT_FALSE(Linha(*FLocal, "select ESTADO from TB_PDV_PREVENDA_CONTROLE where ID_PREVENDA = 600"));
    // Already cancelled on the back office: confirmed without a change there.
    EXPECT_EQ(processar.Executar(601, 7, 3).Estado, QStringLiteral("CONFIRMADA"));
    // Repeating the request from the same terminal returns the recorded result without a new
    // attempt, so TENTATIVAS stays at 1.
    EXPECT_EQ(processar.Executar(601, 7, 3).Estado, QStringLiteral("CONFIRMADA"));
    EXPECT_EQ(Linha(*FLocal, "select TENTATIVAS from TB_PDV_PREVENDA_CONTROLE where ID_PREVENDA = 601")->Inteiro(0), 1);
    // The cancellation belongs to terminal 7, which asked for it; terminal 8 is refused even
    // though it is already confirmed.
    EXPECT_RECUSA((void)processar.Executar(601, 8, 3), Kestro::EInvalidOpException,
                  "Retome cancelamento no terminal original");
}

// The back office on a loopback server of its own, really stopped and started again.
TEST_F(OrigensRetaguarda, RetaguardaForaDoArFicaPendenteEConfirmaQuandoVolta) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("retaguarda"));
    Kestro::Teste::TServidorFirebird servidor = Kestro::Teste::IniciarServidorFirebird(pasta);
    // Stops the server on the way out, also when an exception ends the test early. Connections
    // declared after it are destroyed first, so they close before the server goes down.
    struct TParar {
        QString p;
        ~TParar() { Kestro::Teste::PararServidorFirebird(p); }
    } parar{pasta};
    {
        // The block closes this connection before the server is stopped; it is opened only after
        // the fixture has let go of the file.
        TConexao ret(servidor.Parametros(FRetBanco.Caminho()));
        FRet.reset();  // the embedded handle lets the server have the file
        ret.Abrir();
        Kestro::Teste::InserirPreVenda(ret, 700, 0);
    }
    Kestro::Teste::PararServidorFirebird(pasta);

    // Only built here, not opened: the server is down, and the failure has to come up inside
    // Executar.
    TConexao retFora(servidor.Parametros(FRetBanco.Caminho()));
    TProcessarCancelamentoPreVenda processar(std::make_shared<TRegistroCancelamentoPreVendaFireDAC>(FLocal.get()),
                                             std::make_shared<TCancelarPreVendaAbertaFireDAC>(&retFora));
    // The caller gets the exception, yet the request survives: it was recorded locally, with one
    // attempt and the error text, and waits for the queue.
    EXPECT_THROW((void)processar.Executar(700, 7, 3), Kestro::Exception);
    auto r = Linha(*FLocal, "select ESTADO, TENTATIVAS, ULTIMO_ERRO from TB_PDV_PREVENDA_CONTROLE where ID_PREVENDA = 700");
    EXPECT_EQ(r->Texto(0), QStringLiteral("PENDENTE"));
    EXPECT_EQ(r->Inteiro(1), 1);
    EXPECT_FALSE(r->Texto(2).isEmpty());

    // The new value replaces the old one because the connection parameters below are taken from
    // it.
    servidor = Kestro::Teste::IniciarServidorFirebird(pasta);
    // Due again without waiting the 30 s.
    Exec(*FLocal, "update TB_PDV_PREVENDA_CONTROLE set PROXIMA_EXECUCAO = dateadd(-1 second to current_timestamp)");
    CicloOrigens(FLocalBanco.Parametros(), servidor.Parametros(FRetBanco.Caminho()), [] { return false; });
    r = Linha(*FLocal, "select ESTADO, TENTATIVAS, ULTIMO_ERRO from TB_PDV_PREVENDA_CONTROLE where ID_PREVENDA = 700");
    EXPECT_EQ(r->Texto(0), QStringLiteral("CONFIRMADA"));
    // One failed attempt by the processor plus the successful one by the cycle.
    EXPECT_EQ(r->Inteiro(1), 2);
    // Success also clears the error left by the first attempt.
    EXPECT_TRUE(r->Nulo(2));
    TConexao ret(servidor.Parametros(FRetBanco.Caminho()));
    ret.Abrir();
    EXPECT_EQ(Kestro::Teste::SituacaoPreVenda(ret, 700), QStringLiteral("C"));
}

TEST_F(OrigensRetaguarda, AgendadorParaDuranteAEsperaEGuardaOErro) {
    Kestro::BancoDados::TParametrosConexao inexistente = FLocalBanco.Parametros();
    // No database exists at this path, so the cycle fails when it connects.
    inexistente.Banco += QStringLiteral(".nao-existe");
    QElapsedTimer relogio;
    relogio.start();
    {
        // After its first cycle the scheduler waits 60 s. The test allows 10 s in all, so it
        // passes only if the stop request cuts that wait short.
        TAgendadorOrigens agendador(inexistente, 60000, FRetBanco.Parametros());
        while (agendador.Ciclos() < 1 && relogio.elapsed() < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A failed cycle counts too, and its error is kept as class name and message instead of
        // ending the scheduler.
        EXPECT_EQ(agendador.Ciclos(), 1);
        EXPECT_TRUE(agendador.UltimoErro().startsWith(QStringLiteral("EBancoDados: "))) << agendador.UltimoErro().toStdString();
        agendador.SolicitarParada();
        while (!agendador.Encerrado() && relogio.elapsed() < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(agendador.Encerrado());
    }
    // Measured after the block, so the time taken by the scheduler's destructor is included.
    EXPECT_LT(relogio.elapsed(), 10000);
    // An interval of 0 is refused by the constructor.
    EXPECT_RECUSA(TAgendadorOrigens(inexistente, 0, FRetBanco.Parametros()), Kestro::EArgumentException,
                  "Conexoes e intervalo obrigatorios");
}

// A cancellation queued by a historic conclusion may cancel a finalised
// pre-sale, only while the stored conclusion still proves it.
TEST_F(OrigensRetaguarda, CancelamentoDeConclusaoHistoricaReprovadoAntesDeCancelarFinalizada) {
    // The queue row must agree with this conclusion: its cancellation ID is the order's ID, and
    // the pre-sale 710 and operator 3 are the same in both.
    TConclusaoHistorica c;
    c.Pedido = Kestro::NovoIdentificador();
    c.PedidoHash = QString(64, u'a');
    c.ComercialHash = QString(64, u'b');
    c.ResolucaoHash = QString(64, u'c');
    c.FiscalTentativa = Kestro::NovoIdentificador();
    c.FiscalHash = QString(64, u'd');
    c.Operador = 3;
    c.PreVenda = 710;
    c.ConcluidaEm = QDateTime(QDate(2026, 12, 20), QTime(9, 0));
    // Serialised once: the hash has to cover the very text that is stored.
    const QString dados = c.ParaJSON();
    Exec(*FLocal, "insert into TB_PDV_HIST_CONCLUSAO (ID_PEDIDO, FISCAL_TENTATIVA, DADOS, REGISTRO_HASH) values (:P, :F, :D, :H)",
         {{"P", c.Pedido}, {"F", c.FiscalTentativa}, {"D", dados}, {"H", HashConclusaoHistorica(dados)}});
    Exec(*FLocal,
         "insert into TB_PDV_PREVENDA_CONTROLE (ID_PREVENDA, ESTADO, ID_CANCELAMENTO, TERMINAL, OPERADOR, SOLICITADA_EM,"
         " PROXIMA_EXECUCAO) values (710, 'PENDENTE', :P, 7, 3, current_timestamp, dateadd(-1 second to current_timestamp))",
         {{"P", c.Pedido}});
    // Already finalised, a state the cycle may cancel here only because the conclusion backs the
    // request.
    Kestro::Teste::InserirPreVenda(*FRet, 710, 0, QStringLiteral("F"));

    // Tampered: refused, still pending with the reason.
    Exec(*FLocal, "update TB_PDV_PREVENDA_CONTROLE set OPERADOR = 4");
    // Operator 4 no longer matches the 3 in the conclusion. The cycle records the reason in the
    // row and then lets the exception out.
    EXPECT_THROW(CicloOrigens(FLocalBanco.Parametros(), FRetParametros, [] { return false; }), Kestro::Exception);
    auto r = Linha(*FLocal, "select ESTADO, ULTIMO_ERRO from TB_PDV_PREVENDA_CONTROLE where ID_PREVENDA = 710");
    EXPECT_EQ(r->Texto(0) + u'|' + r->Texto(1),
              QStringLiteral("PENDENTE|Fila da pre-venda diverge da conclusao historica"));
    // The comparison comes before any change in the back office, so the pre-sale is untouched.
    EXPECT_EQ(Kestro::Teste::SituacaoPreVenda(*FRet, 710), QStringLiteral("F"));

    // Restores the matching operator and makes the row due again, as the refused attempt may have
    // moved its next execution forward.
    Exec(*FLocal, "update TB_PDV_PREVENDA_CONTROLE set OPERADOR = 3, PROXIMA_EXECUCAO = dateadd(-1 second to current_timestamp)");
    CicloOrigens(FLocalBanco.Parametros(), FRetParametros, [] { return false; });
    r = Linha(*FLocal, "select ESTADO from TB_PDV_PREVENDA_CONTROLE where ID_PREVENDA = 710");
    EXPECT_EQ(r->Texto(0), QStringLiteral("CONFIRMADA"));
    EXPECT_EQ(Kestro::Teste::SituacaoPreVenda(*FRet, 710), QStringLiteral("C"));
}
