// The legacy offline queue, the maintenance list, the twin-coupon link and
// the local copies of a legacy XML, on real Firebird and a temporary folder.
#include "nfce/legacy/tests/FixtureLegado.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "foundation/core/Hash.h"
#include "nfce/legacy/ConsultaFiscalNFCe.h"
#include "testsupport/database/LeiturasTabela.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::AmbienteFiscalTeste;
using Kestro::Teste::TerminalFiscalTeste;

// Coupons are written to a Firebird database through the fixture, then listed, marked for review,
// linked or recovered, and the rows that come back are compared with what was written. An emission
// time travels as text with four decimals, the form Exata builds, because the same text sets a
// coupon's time, finds it again and serves as the cursor of the queue's next page. Tests of the
// queue and the list depend on these times being distinct and in order. The tests without the
// fixture need no database: they run tables of cases or files in a temporary folder through
// functions that take all their input as arguments.
QString Exata(int minuto) { return QStringLiteral("2026-12-21 10:%1:00.0000").arg(minuto, 2, 10, QLatin1Char('0')); }

// `quantidade` authorised coupons of the terminal, numbered from 1, the first
// at `primeira` and each `passo` seconds after the one before; every
// `semProtocolo`-th one (when given) still without its protocol.
void CuponsAutorizados(BancoDados::TConexao& conexao, int quantidade, const QDateTime& primeira, int passo,
                       int semProtocolo = 0) {
    BancoDados::TTransacao tx = conexao.IniciarTransacao();
    BancoDados::TComando inserir(
        tx, QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, COO, SITUACAO, CANCELADO, VL_TOTAL, DFE_MODELO, "
                           "DFE_NUMERO, DFE_SERIE, DFE_CHAVE, DFE_NFCE_OFFLINE, DFE_STATUS, DFE_PROTOCOLO) values "
                           "(:T, :E, :N, 'F', 'N', 10, 65, :N, 1, :K, 'N', 100, :P)"));
    // The trailing 0 is literal text after the milliseconds, which gives the four decimals of a
    // Firebird timestamp. The keys all take this first emission, so the number 1000 + i is what
    // tells them apart.
    const QString emissao = primeira.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz0"));
    for (int i = 1; i <= quantidade; ++i) {
        inserir.Definir(QStringLiteral("T"), Kestro::Teste::TerminalFiscalTeste);
        // The first coupon falls exactly on `primeira`, since i starts at 1: with a step of 600,
        // coupon 3 comes 1200 seconds later.
        inserir.Definir(QStringLiteral("E"), primeira.addSecs(qint64(passo) * (i - 1)));
        inserir.Definir(QStringLiteral("N"), i);
        inserir.Definir(QStringLiteral("K"), FixtureLegado::ChaveOffline(1000 + i, emissao, 1));
        // A default TValor is written as null, which is how a coupon without protocol looks here.
        // With 3000 coupons and semProtocolo 100, numbers 100, 200 and so on to 3000 get null, 30
        // in all; 0 turns this off before the remainder is taken, so there is no division by zero.
        inserir.Definir(QStringLiteral("P"), semProtocolo > 0 && i % semProtocolo == 0
                                                 ? BancoDados::TValor()
                                                 : BancoDados::TValor(QStringLiteral("135250000000001")));
        inserir.Executar();
    }
    // One commit for the whole batch; other transactions and connections see none of these coupons
    // before it.
    tx.Confirmar();
}

// Paging by cursor: a page holds at most ten coupons, oldest first, and the next one is asked for
// with the exact emission of the last coupon received.
TEST_F(FixtureLegado, DozeCuponsNaFilaSaoListadosComoDezEDois) {
    for (int i = 0; i < 12; ++i)
        Cupom({.Emissao = Exata(i), .Chave = ChaveOffline(100 + i, Exata(i))});
    const auto primeira = ListarFilaOfflineLegada(*FConexao, TerminalFiscalTeste, {}, AmbienteFiscalTeste);
    ASSERT_EQ(primeira.size(), 10);
    EXPECT_EQ(primeira.front().EmissaoExata, Exata(0));
    EXPECT_EQ(primeira.back().EmissaoExata, Exata(9));
    // The cursor is exclusive. The first page ended at 10:09, so this one starts at 10:10 and has
    // the two coupons left; an inclusive cursor would return 10:09 again and give three.
    const auto segunda =
        ListarFilaOfflineLegada(*FConexao, TerminalFiscalTeste, primeira.back().EmissaoExata, AmbienteFiscalTeste);
    ASSERT_EQ(segunda.size(), 2);
    EXPECT_EQ(segunda.back().EmissaoExata, Exata(11));
    EXPECT_EQ(segunda.back().Total, Currency::FromString(QStringLiteral("12.50")));
    // Asking after the last coupon gives an empty list, which is how a caller learns that the
    // queue has ended.
    EXPECT_TRUE(
        ListarFilaOfflineLegada(*FConexao, TerminalFiscalTeste, segunda.back().EmissaoExata, AmbienteFiscalTeste)
            .isEmpty());
}

// Each case changes one or two facts of a coupon that would otherwise be in the queue. Status 532
// keeps its place when the coupon has an operator and loses it with operator 0, while 539 takes it
// out. With status -1 the code is read from the start of the message, so "532 - Rejeicao" counts
// as 532.
TEST_F(FixtureLegado, RegraDaFilaOffline) {
    const struct {
        const char* Caso;
        TCupomTeste Cupom;
        bool NaFila;
    } casos[] = {
        {"offline sem protocolo", {.Chave = ChaveOffline(201)}, true},
        {"emitida online", {.Chave = ChaveOffline(202), .Offline = QStringLiteral("N")}, false},
        {"com protocolo", {.Chave = ChaveOffline(203), .Protocolo = QStringLiteral("135260000000009")}, false},
        {"erro 539", {.Chave = ChaveOffline(204), .Status = 539, .Erros = 1}, false},
        {"erro 532 com operador", {.Chave = ChaveOffline(205), .Status = 532, .Erros = 1}, true},
        {"erro 532 sem operador", {.Chave = ChaveOffline(206), .Status = 532, .Erros = 1, .Operador = 0}, false},
        {"532 na mensagem", {.Chave = ChaveOffline(207), .Status = -1, .Mensagem = QStringLiteral("532 - Rejeicao"),
                             .Erros = 1}, true},
        {"marcado para revisao",
         {.Chave = ChaveOffline(208), .Mensagem = QStringLiteral("NFC-e legada (cStat 532): Fila requer revisao: x")},
         false},
        {"aberto", {.Chave = ChaveOffline(209), .Situacao = QStringLiteral("A")}, false},
    };
    int minuto = 0;
    for (const auto& c : casos) {
        TCupomTeste cupom = c.Cupom;
        // A minute and a key of its own for each case, so that no case is refused by the rule on
        // repeated keys instead of the one it tests.
        cupom.Emissao = Exata(minuto++);
        Cupom(cupom);
        EXPECT_EQ(CupomNaFilaOfflineLegada(*FConexao, TerminalFiscalTeste, cupom.Chave, AmbienteFiscalTeste), c.NaFila)
            << c.Caso;
    }
    // The same key on two coupons of the terminal: neither is listed.
    const QString gemea = ChaveOffline(210);
    Cupom({.Emissao = Exata(30), .Chave = gemea});
    Cupom({.Emissao = Exata(31), .Chave = gemea});
    // Either coupon alone would pass the rule of the queue; the repeated key is what keeps both
    // out, because a reply for that key could not be tied to one of them.
    EXPECT_FALSE(CupomNaFilaOfflineLegada(*FConexao, TerminalFiscalTeste, gemea, AmbienteFiscalTeste));
    // Intervention in the journal takes it out, in that environment only.
    const TCupomTeste intervencao = Cupom({.Emissao = Exata(40), .Chave = ChaveOffline(211)});
    // The inner cast to varchar makes the parameter a string, so Firebird itself parses the text
    // and keeps its four decimals. The row is written for environment 2.
    FDados->Sql(QStringLiteral("insert into TB_PDV_FISC_LEG_RES (CHAVE, AMBIENTE, CNPJ, TERMINAL, EMISSAO, XML_HASH, "
                               "INTERVENCAO) values (:K, 2, :C, :T, cast(cast(:E as varchar(30)) as timestamp), :H, 1)"),
                {{"K", intervencao.Chave}, {"C", CNPJFiscalTeste}, {"T", TerminalFiscalTeste}, {"E", intervencao.Emissao},
                 {"H", Sha256Hex(intervencao.XML)}});
    EXPECT_FALSE(CupomNaFilaOfflineLegada(*FConexao, TerminalFiscalTeste, intervencao.Chave, AmbienteFiscalTeste));
    // The journal row belongs to environment 2, so the same coupon asked for in environment 1 is
    // still in the queue.
    EXPECT_TRUE(CupomNaFilaOfflineLegada(*FConexao, TerminalFiscalTeste, intervencao.Chave, 1));
}

// The queue's twin check looks the key up, not the terminal's coupons: the
// offline sender's listing after its cursor, and the maintenance lists of a
// day that evaluate the queue rule, fetch the same pages beside months of the
// terminal's older coupons as without them.
TEST_F(FixtureLegado, FilaEListaDoDiaNaoLeemOsCuponsAntigosDoTerminal) {
    for (int i = 0; i < 20; ++i)
        Cupom({.Emissao = Exata(i), .Chave = ChaveOffline(300 + i, Exata(i))});
    const QDate dia(2026, 12, 21);
    // Runs the three queries and returns the pages each one read, in this order: the queue, filter
    // 8, filter 9. The row counts are checked on every run, so a cheap query that returns the
    // wrong rows does not pass.
    const auto paginas = [&] {
        QList<int64_t> r;
        int64_t antes = Kestro::Teste::PaginasLidas(*FConexao);
        const auto medir = [&](int linhas, int esperadas) {
            EXPECT_EQ(linhas, esperadas);
            const int64_t agora = Kestro::Teste::PaginasLidas(*FConexao);
            r << agora - antes;
            // The counter is read again instead of reusing `agora`, so that the cost of reading it
            // is not charged to the next query.
            antes = Kestro::Teste::PaginasLidas(*FConexao);
        };
        // The cursor is one minute before the first coupon, so all twenty qualify and the page
        // limit cuts them to ten.
        medir(int(ListarFilaOfflineLegada(*FConexao, TerminalFiscalTeste, QStringLiteral("2026-12-21 09:59:00.0000"),
                                          AmbienteFiscalTeste)
                      .size()),
              10);
        // The day's twenty coupons without protocol all match filter 8 and none matches filter 9;
        // an empty result has to be cheap too.
        for (const int filtro : {8, 9})
            medir(int(ConsultarManutencaoNFCe(*FConexao, filtro, dia, dia, {}, AmbienteFiscalTeste).size()),
                  filtro == 8 ? 20 : 0);
        return r;
    };
    (void)paginas(); // the statements' first preparation reads the catalogue
    const QList<int64_t> sem = paginas();
    // 12000 coupons 600 seconds apart cover about 83 days from September 2025. They are authorised
    // and far from the day listed, so the expected row counts stay the same and the pages read are
    // all that could change.
    CuponsAutorizados(*FConexao, 12000, QDateTime(QDate(2025, 9, 18), QTime(8, 0)), 600);
    const QList<int64_t> com = paginas();
    ASSERT_EQ(com.size(), 3);
    // The margin of 40 pages leaves room for one extra page for each of the twenty rows, and is
    // far below what a scan of the 12000 older coupons would need.
    for (int i = 0; i < 3; ++i)
        // An index a level deeper costs a page a row; the terminal's coupons would cost them all.
        EXPECT_LE(com[i], sem[i] + 40) << "consulta " << i << ": " << sem[i] << " paginas sem os antigos";
}

// Marking compares the coupon with the copy the caller was given by the listing, so a coupon that
// changed in the meantime is left alone.
TEST_F(FixtureLegado, MarcacaoDeRevisaoSoNoCupomComoFoiListado) {
    Cupom({.Chave = ChaveOffline(301), .Status = 532, .Erros = 1});
    auto fila = ListarFilaOfflineLegada(*FConexao, TerminalFiscalTeste, {}, AmbienteFiscalTeste);
    ASSERT_EQ(fila.size(), 1);
    TCupomOfflineLegado visto = fila.front();
    // A different message in the copy stands for a coupon that another process changed after it
    // was listed. The call then writes nothing and raises no error, and the coupon stays in the
    // queue.
    visto.MensagemStatus = QStringLiteral("outra");
    MarcarRevisaoFilaOfflineLegada(*FConexao, TerminalFiscalTeste, AmbienteFiscalTeste, 532, visto, QStringLiteral("x"));
    EXPECT_TRUE(CupomNaFilaOfflineLegada(*FConexao, TerminalFiscalTeste, visto.Chave, AmbienteFiscalTeste));
    MarcarRevisaoFilaOfflineLegada(*FConexao, TerminalFiscalTeste, AmbienteFiscalTeste, 532, fila.front(),
                                   QStringLiteral("XML ausente"));
    // The stored text joins the cStat, the fixed mark and the caller's reason. The mark is what
    // the queue rule recognises: status 532 by itself would leave the coupon listed.
    EXPECT_EQ(Coluna("DFE_STATUS_MSG", "TB_CUPOM", visto.Chave).ComoTexto(),
              QStringLiteral("NFC-e legada (cStat 532): Fila requer revisao: XML ausente"));
    EXPECT_FALSE(CupomNaFilaOfflineLegada(*FConexao, TerminalFiscalTeste, visto.Chave, AmbienteFiscalTeste));
}

TEST_F(FixtureLegado, ListaDaManutencaoPorDatasFiltrosEChave) {
    // The last second of March and the first instant of April, one on each side of the limit of an
    // end date.
    const TCupomTeste fimDoDia = Cupom({.Emissao = QStringLiteral("2026-03-31 23:59:59.0000"), .Chave = ChaveOffline(401)});
    const TCupomTeste outroDia = Cupom({.Emissao = QStringLiteral("2026-04-01 00:00:00.0000"), .Chave = ChaveOffline(402)});
    // A coupon without a key of its own whose journal row carries one.
    const QString chaveJournal = ChaveOffline(403);
    Cupom({.Emissao = QStringLiteral("2026-02-10 09:00:00.0000"), .Chave = QStringLiteral(""), .XML = QStringLiteral("")});
    // The journal row has the terminal and the emission of the coupon above, which lets the list
    // show that coupon when the journal's key is searched.
    FDados->Sql(QStringLiteral("insert into TB_PDV_FISC_LEG_RES (CHAVE, AMBIENTE, CNPJ, TERMINAL, EMISSAO, XML_HASH) "
                               "values (:K, 2, :C, :T, cast('2026-02-10 09:00:00.0000' as timestamp), :H)"),
                {{"K", chaveJournal}, {"C", CNPJFiscalTeste}, {"T", TerminalFiscalTeste}, {"H", Sha256Hex(QStringLiteral("x"))}});

    // The end date covers its whole day: 23:59:59 on 31 March is in, midnight on 1 April is out,
    // and the February coupon comes before the start.
    const auto porData = ConsultarManutencaoNFCe(*FConexao, 0, QDate(2026, 3, 1), QDate(2026, 3, 31), {}, 2);
    ASSERT_EQ(porData.size(), 1);
    EXPECT_EQ(porData.front().Texto("DFE_CHAVE"), fimDoDia.Chave);
    EXPECT_EQ(porData.front().Inteiro("PENDENCIA_FISCAL"), 1);
    EXPECT_EQ(porData.front().Inteiro("PRECISA_ACAO"), 0); // the offline queue takes it
    EXPECT_EQ(porData.front().Inteiro("POSSUI_XML"), 1);
    // Accented letters must come back from the database unchanged, so a wrong character set on the
    // connection would show here.
    EXPECT_EQ(porData.front().Texto("NOME"), QStringLiteral("JOSÉ DA CONCEIÇÃO"));
    // Filter 7 matches neither coupon, which the search by key below relies on to prove that the
    // filter is ignored.
    EXPECT_TRUE(ConsultarManutencaoNFCe(*FConexao, 7, QDate(2026, 3, 1), QDate(2026, 4, 30), {}, 2).isEmpty());
    EXPECT_EQ(ConsultarManutencaoNFCe(*FConexao, 2, QDate(2026, 3, 1), QDate(2026, 4, 30), {}, 2).size(), 2);
    // One issued in series 0, before each terminal took its own series, is still an issued document.
    FDados->Sql(QStringLiteral("update TB_CUPOM set DFE_SERIE = 0 where DFE_CHAVE = :K"), {{"K", outroDia.Chave}});
    EXPECT_EQ(ConsultarManutencaoNFCe(*FConexao, 2, QDate(2026, 3, 1), QDate(2026, 4, 30), {}, 2).size(), 2);

    // A key ignores the dates and the filter.
    const auto porChave = ConsultarManutencaoNFCe(*FConexao, 7, QDate(2020, 1, 1), QDate(2020, 1, 2), outroDia.Chave, 2);
    ASSERT_EQ(porChave.size(), 1);
    EXPECT_EQ(porChave.front().DataHora("DT_EMISSAO"), DataDe(outroDia.Emissao));
    const auto semChavePropria =
        ConsultarManutencaoNFCe(*FConexao, 5, QDate(2020, 1, 1), QDate(2020, 1, 2), chaveJournal, 2);
    ASSERT_EQ(semChavePropria.size(), 1);
    EXPECT_EQ(semChavePropria.front().Inteiro("POSSUI_XML"), 0);
    EXPECT_EQ(semChavePropria.front().Inteiro("PRECISA_ACAO"), 1); // no queue takes a coupon without a key

    // No items or payments were written for this coupon; the summary states both zeros instead of
    // coming back empty.
    EXPECT_EQ(ResumirRegistrosCupom(*FConexao, TerminalFiscalTeste, fimDoDia.Emissao),
              QStringLiteral("Registros no banco para este cupom: 0 de itens e 0 de pagamentos."));
    // The report takes the one-letter situation as its filter and gives it back as a word. Its end
    // date also covers the day, as the coupon of midnight on 1 April is counted.
    const auto relatorio = ConsultarRelatorioNFCe(*FConexao, QStringLiteral("F"), QDate(2026, 3, 31), QDate(2026, 4, 1));
    ASSERT_EQ(relatorio.size(), 2);
    EXPECT_EQ(relatorio.front().Texto("SITUACAO"), QStringLiteral("FECHADO"));
}

// The list read ahead by its own thread gives the query's rows in its order
// however they are taken, counts once past its first rows, and holds its
// connection only while it reads: to the end, or until the list goes in the
// middle of a read; a read that fails is told once, then the list is over.
TEST_F(FixtureLegado, ListaLidaAFrenteDaAsLinhasDaConsultaEFechaSuaConexao) {
    // One in a hundred still without its protocol: a narrow filter (pending).
    CuponsAutorizados(*FConexao, 3000, QDateTime(QDate(2026, 3, 2), QTime(8, 0)), 10, 100);
    // Counts the database's connections from Firebird's monitoring table, leaving out its own
    // system ones. A connection left open by a list shows as a higher number than `antes`.
    const auto conexoes = [&] {
        return FDados->Valor(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0"))
            .ComoInteiro();
    };
    // Taken before any list is opened, so it already includes the fixture's connections.
    const int antes = conexoes();
    const QDate dia(2026, 3, 2);
    // 3000 coupons 10 seconds apart from 08:00 end at 16:19:50, so all fall on this one day.
    // Filter 0 takes a long result and filter 8 a sparse one, where the reader passes over many
    // coupons for each row it delivers.
    for (const int filtro : {0, 8}) {
        SCOPED_TRACE(filtro);
        // The plain query, read in one go, is the reference for both the rows and their order.
        const QList<BancoDados::TRegistro> todas = ConsultarManutencaoNFCe(*FConexao, filtro, dia, dia, {}, 2);
        TListaManutencaoNFCe lista = AbrirListaManutencaoNFCe(*FConexao, filtro, dia, dia, {}, 2, 10);
        EXPECT_EQ(lista.Quantidade(), todas.size());
        QList<BancoDados::TRegistro> lidas = lista.Proximas(3);
        // Rows are taken in blocks of 3, 7 and 50 by two different calls, to show that the size
        // and the way of taking them neither lose, repeat nor reorder a row. When nothing is ready
        // the loop simply goes round again until the list says it is over.
        while (lista.Pendente()) {
            lidas += lista.ProximasProntas(7);
            if (lista.Prontas(50))
                lidas += lista.Proximas(50);
        }
        ASSERT_EQ(lidas.size(), todas.size());
        for (int i = 0; i < lidas.size(); ++i)
            ASSERT_EQ(lidas[i].DataHora("DT_EMISSAO"), todas[i].DataHora("DT_EMISSAO")) << i;
        // `lista` is still alive at this point, so the connection was closed by reaching the end
        // and not by the destructor.
        EXPECT_EQ(conexoes(), antes) << "the end is told once the list's connection closed";
    }
    {
        TListaManutencaoNFCe pela = AbrirListaManutencaoNFCe(*FConexao, 0, dia, dia, {}, 2, 10);
        // The list runs from newest to oldest: these twenty are numbers 3000 down to 2981.
        EXPECT_EQ(pela.Proximas(20).size(), 20);
        TListaManutencaoNFCe copia = pela; // copies share the list
        // The copy goes on from where the original stopped, at 2980. A copy with a position of its
        // own would start again at 3000.
        EXPECT_EQ(copia.Proximas(1).front().Inteiro("DFE_NUMERO"), 2980);
    }
    // Both handles went out of scope with 21 rows taken. The count is compared at once, without a
    // wait, so the last handle to go must end the read and close the connection before its
    // destructor returns.
    EXPECT_EQ(conexoes(), antes) << "a list gone in the middle of its read";

    BancoDados::TParametrosConexao semBanco;
    // A database path that does not exist, so the failure happens when the list tries to connect.
    semBanco.Banco = FBanco.Caminho() + QStringLiteral(".nada");
    BancoDados::TConexao perdida(semBanco);
    TListaManutencaoNFCe falha = AbrirListaManutencaoNFCe(perdida, 0, dia, dia, {}, 2);
    // Opening the list and asking for its count do not throw; the count is 0 and the error is kept
    // for the first call that takes rows.
    EXPECT_EQ(falha.Quantidade(), 0);
    EXPECT_THROW((void)falha.Proximas(10), BancoDados::EBancoDados);
    EXPECT_FALSE(falha.Pendente());
    // After the error was delivered once, further calls give an empty list, so a caller's loop
    // ends instead of failing again and again.
    EXPECT_TRUE(falha.Proximas(10).isEmpty());
}

// Builds pairs of sales with equal contents, one with an authorised NFC-e and one with none, which
// is what the search for a matching coupon works on.
class VinculoCupom : public FixtureLegado {
protected:
    // Gives the coupon one item and one payment of 12.50 without change. The contents are the same
    // on every call, so any two coupons that pass through here match each other and differ in
    // their emission time.
    void Itens(const QString& emissao) {
        FDados->Sql(QStringLiteral("insert into TB_CUPOM_ITEM (ECF, DT_EMISSAO, ID_ITEM, ID_PRODUTO, QUANTIDADE, "
                                   "VL_UNITARIO, VL_DESCONTO, CANCELADO) values (:T, cast(cast(:E as varchar(30)) as "
                                   "timestamp), 1, 10, 1, 12.5, 0, 'N')"),
                    {{"T", TerminalFiscalTeste}, {"E", emissao}});
        FDados->Sql(QStringLiteral("insert into TB_CUPOM_FINALIZADORA (ECF, DT_EMISSAO, ID_FINALIZADORA, VL_PAGO, "
                                   "VL_TROCO) values (:T, cast(cast(:E as varchar(30)) as timestamp), 1, 12.5, 0)"),
                    {{"T", TerminalFiscalTeste}, {"E", emissao}});
    }
    QString Autorizado(int numero, const QString& emissao) {
        const QString chave = ChaveOffline(numero, emissao, 1);
        const QString protocolo = QStringLiteral("1352600000000%1").arg(numero);
        // The protocol is written both in the column and in the XML's nProt. Both are needed: a
        // coupon with the column alone is not offered as a match.
        Cupom({.Emissao = emissao, .Chave = chave,
               .XML = XMLDe(chave) + QStringLiteral("<nProt>") + protocolo + QStringLiteral("</nProt>"),
               .Offline = QStringLiteral("N"), .Status = 100, .Protocolo = protocolo});
        Itens(emissao);
        return chave;
    }
    // Writes a sale with no key and no XML, and returns its emission, which together with the
    // terminal identifies it in the search and in the link.
    QString SemNFCe(const QString& emissao) {
        Cupom({.Emissao = emissao, .Chave = QStringLiteral(""), .XML = QStringLiteral(""), .Offline = QStringLiteral("N")});
        Itens(emissao);
        return emissao;
    }
    TVinculoCupom Buscar(const QString& emissao) {
        // The search runs in a read transaction of its own that ends on return, so each call sees
        // what was committed before it, such as a second match added between two searches.
        Vendas::TUnidadeTrabalho u(*FConexao, nullptr, BancoDados::TOpcoesTransacao::Leitura());
        return BuscarNFCeCorrespondente(u, TerminalFiscalTeste, emissao, {});
    }
};

TEST_F(VinculoCupom, UmaGemeaAutorizadaSeVinculaUmaVezEDuasSeRecusam) {
    const QString origem = SemNFCe(Exata(1));
    const QString chave = Autorizado(501, Exata(2));
    const TVinculoCupom v = Buscar(origem);
    EXPECT_EQ(v.Chave, chave);
    EXPECT_EQ(v.Destino, Exata(2));
    RegistrarConciliacaoCupom(*FConexao, TerminalFiscalTeste, 5, origem, v, {});
    // Repeating the same link is accepted and adds nothing: the table still has one row, so a
    // retry after an uncertain result does no harm.
    RegistrarConciliacaoCupom(*FConexao, TerminalFiscalTeste, 5, origem, v, {});
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_CONCILIACAO_CUPOM_NFCE")), 1);
    // Linked: no longer a legacy pendency of the maintenance list.
    const auto lista = ConsultarManutencaoNFCe(*FConexao, 8, QDate(2026, 12, 21), QDate(2026, 12, 21), {}, 2);
    // The origin is the one coupon here without a key, so a row with an empty key would mean that
    // it is still listed.
    EXPECT_TRUE(std::none_of(lista.begin(), lista.end(), [](const auto& r) { return r.Texto("DFE_CHAVE").isEmpty(); }));

    // A second coupon with the same contents makes the match ambiguous. The search refuses instead
    // of picking one, even though the origin is already linked to the first.
    Autorizado(502, Exata(3));
    EXPECT_RECUSA((void)Buscar(origem), EInvalidOpException,
                  "Mais de uma NFC-e corresponde ao cupom. Confira as operacoes antes de vincular.");
    // The third argument is the operator; 0 means none, and the link is refused although `v` is a
    // match that was accepted above.
    EXPECT_RECUSA(RegistrarConciliacaoCupom(*FConexao, TerminalFiscalTeste, 0, origem, v, {}), EInvalidOpException,
                  "Conciliacao exige operador e transacao propria");
}

TEST_F(VinculoCupom, GemeaSemOProtocoloNoNProtNaoEOferecida) {
    const QString origem = SemNFCe(Exata(1));
    const QString chave = ChaveOffline(503, Exata(2), 1);
    // Same status and protocol column as an authorised coupon, but no nProt is added to the XML,
    // so the stored document does not prove the authorisation.
    Cupom({.Emissao = Exata(2), .Chave = chave, .Offline = QStringLiteral("N"), .Status = 100,
           .Protocolo = QStringLiteral("135260000000503")});
    Itens(Exata(2));
    EXPECT_RECUSA((void)Buscar(origem), EInvalidOpException,
                  "Nenhuma NFC-e autorizada corresponde integralmente ao cupom.");
}

TEST(CopiasLocaisLegadas, BackupGravadoEmMaiusculasEEncontradoEChaveInvalidaNaoViraCaminho) {
    QTemporaryDir raiz;
    const QString backup = raiz.filePath(QStringLiteral("BACKUP_XML_VENDA"));
    const QString pastaNFe = raiz.filePath(QStringLiteral("NFe"));
    // The NFe folder is created here but the backup folder is not: the backup has to create its
    // own folders before it calls the writer, because opening a QFile does not create them.
    QDir().mkpath(pastaNFe);
    const QDateTime emissao(QDate(2026, 12, 21), QTime(14, 5, 9));
    const QString chave = FixtureLegado::ChaveOffline(601);
    const QString xml = FixtureLegado::XMLDe(chave);
    QStringList log;
    // Everything the backup needs comes in as functions: whether it is on, the folder, the
    // emission, the name, the XML, the writer and the log. That lets the same call be repeated
    // below with a writer that fails.
    GravarBackupXMLNFCe({[] { return true; }, [&] { return backup; }, [&] { return emissao; },
                         [&] { return QStringLiteral("NFe") + chave; }, [&] { return xml; },
                         [](const QString& arquivo, const QByteArray& bytes) {
                             QFile f(arquivo);
                             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                             f.write(bytes);
                         },
                         [&](const QString& t) { log << t; }});
    ASSERT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    // The subfolder comes from the emission's year and month, and the extension is in capitals,
    // which matters where file names are case-sensitive.
    ASSERT_TRUE(QFileInfo::exists(backup + QStringLiteral("/2026_12/NFe") + chave + QStringLiteral(".XML")));

    int validacoes = 0;
    // Stands in for the real check of a copy: it throws for a document with another key, and
    // otherwise returns a hash of the trimmed content and a protocol, empty when there is no
    // nProt. The hash decides whether two copies are the same document.
    const auto validar = [&](const QString& texto) -> TIdentidadeCopiaXMLLegada {
        ++validacoes;
        if (!texto.contains(chave))
            throw EDocumentoFiscal(QStringLiteral("outra"));
        return {Sha256Hex(texto.trimmed()), texto.contains(QStringLiteral("<nProt>")) ? QStringLiteral("1") : QString()};
    };
    // The NFe folder is still empty, so the copy can come from the backup alone.
    TCopiaXMLLegada copia = LocalizarCopiaXMLLegada(pastaNFe, backup, chave, emissao, validar);
    EXPECT_TRUE(copia.Arquivo.endsWith(QStringLiteral(".XML"))) << copia.Arquivo.toStdString();
    EXPECT_EQ(copia.XML.trimmed(), xml);

    // The component's copy in lower case, the same content: found first; a different content is refused.
    {
        QFile f(pastaNFe + u'/' + chave + QStringLiteral("-NFE.XML"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The extra line break is trimmed before the hash, so this copy and the backup count as
        // one content and do not conflict.
        f.write(xml.toUtf8() + "\n");
    }
    copia = LocalizarCopiaXMLLegada(pastaNFe, backup, chave, emissao, validar);
    EXPECT_TRUE(copia.Arquivo.endsWith(QStringLiteral("-NFE.XML")));
    {
        QFile f(pastaNFe + u'/' + chave + QStringLiteral("-NFE.XML"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The key is still there, so the validator accepts the file, but its hash now differs from
        // the backup's. With two valid contents for one key the search refuses to choose.
        f.write(xml.toUtf8() + " <outra/>");
    }
    EXPECT_RECUSA((void)LocalizarCopiaXMLLegada(pastaNFe, backup, chave, emissao, validar), EDocumentoFiscal,
                  "Existem copias fiscais diferentes nos arquivos do PDV. Confira o historico da venda.");

    // Of two copies of one content, the authorised one is kept, whichever comes first.
    const auto porConteudo = [&](const QString& texto) -> TIdentidadeCopiaXMLLegada {
        QString sem = texto.trimmed();
        sem.remove(QStringLiteral("<nProt>1</nProt>"));
        return {Sha256Hex(sem), texto.contains(QStringLiteral("<nProt>")) ? QStringLiteral("1") : QString()};
    };
    {
        QFile f(pastaNFe + u'/' + chave + QStringLiteral("-NFE.XML"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml.toUtf8() + "<nProt>1</nProt>");
    }
    copia = LocalizarCopiaXMLLegada(pastaNFe, backup, chave, emissao, porConteudo);
    EXPECT_TRUE(copia.XML.contains(QStringLiteral("<nProt>1</nProt>")));
    EXPECT_TRUE(copia.Arquivo.endsWith(QStringLiteral("-NFE.XML")));

    // A failed backup is logged without the consumer's data of the XML.
    log.clear();
    // The writer's exception does not reach the caller: a sale goes on without its backup, and two
    // log lines are what remains.
    GravarBackupXMLNFCe({[] { return true; }, [&] { return backup; }, [&] { return emissao; },
                         [&] { return QStringLiteral("NFe") + chave; }, [&] { return xml; },
                         [](const QString&, const QByteArray&) { throw EInvalidOpException(QStringLiteral("disco cheio")); },
                         [&](const QString& t) { log << t; }});
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log.front(), QStringLiteral("Erro ao gravar backup do XML: disco cheio"));
    EXPECT_FALSE(log.join(u' ').contains(QStringLiteral("AÇÚCAR")));
    // The hash lets a maintainer match the log with a stored XML without the XML being in the log.
    EXPECT_TRUE(log.back().contains(Sha256Hex(xml)));

    validacoes = 0;
    // Three keys that are not 44 digits: one of 43, one of 44 characters ending in a letter, and
    // one of 44 that begins with a step to the parent folder. The last two show that checking the
    // length is not enough before a key becomes part of a path.
    for (const QString& ruim : {chave.left(43), chave.left(43) + u'A', QStringLiteral("../") + chave.left(41)}) {
        EXPECT_TRUE(CandidatasCopiaXMLLegada(pastaNFe, backup, ruim, emissao).isEmpty());
        EXPECT_TRUE(LocalizarCopiaXMLLegada(pastaNFe, backup, ruim, emissao, validar).Arquivo.isEmpty());
    }
    // No candidate path was produced, so the validator was not called for any of the three.
    EXPECT_EQ(validacoes, 0);
}

TEST(JanelasLegadas, PeriodoDeDoisMesesEIntervaloDaManutencao) {
    const QDate hoje(2026, 12, 21);
    // Both ends are included: for 21 December the period starts on 21 October and ends on the day
    // itself, so 20 October and 22 December are out.
    const struct {
        QDate Data;
        bool Dentro;
    } periodo[] = {{QDate(2026, 10, 21), true}, {QDate(2026, 10, 20), false}, {hoje, true},
                   {QDate(2026, 12, 22), false}, {QDate(2026, 11, 30), true}};
    for (const auto& c : periodo)
        EXPECT_EQ(DataNoPeriodoDeConsulta(hoje, c.Data), c.Dentro) << c.Data.toString(Qt::ISODate).toStdString();
    // The end of a month with no such day two months back.
    EXPECT_TRUE(DataNoPeriodoDeConsulta(QDate(2026, 4, 30), QDate(2026, 2, 28)));
    // Two months before 30 April would be 30 February, which is taken as the 28th; the 27th is
    // therefore one day too early.
    EXPECT_FALSE(DataNoPeriodoDeConsulta(QDate(2026, 4, 30), QDate(2026, 2, 27)));

    // Code 1 is a missing start, 2 a missing end, 3 dates in reverse order, 4 too long an interval
    // and 0 a valid one. Three months from 1 January end on 31 March: 1 April is already the first
    // day of a fourth.
    const struct {
        QDate Inicio, Fim;
        int Codigo;
    } intervalos[] = {{{}, QDate(2026, 1, 1), 1}, {QDate(2026, 1, 1), {}, 2},
                      {QDate(2026, 2, 1), QDate(2026, 1, 1), 3}, {QDate(2026, 1, 1), QDate(2026, 3, 31), 0},
                      {QDate(2026, 1, 1), QDate(2026, 4, 1), 4}};
    for (const auto& c : intervalos)
        EXPECT_EQ(ClassificarDataCupomLegado(c.Inicio, c.Fim), c.Codigo);
    EXPECT_EQ(MensagemDataCupomLegado(4), QStringLiteral("O intervalo máximo para consulta é de três meses."));
}

TEST(StatusLegado, LeituraDoCStatDaMensagem) {
    // A positive code wins over the message, as with 656. With 0 or -1 the code comes from the
    // "(cStat nnn)" prefix, in capitals or not, while a bare "539 - " is read with -1 alone. 099
    // is not taken as a code, so the result stays 0. Recovery is refused for 539 and for an
    // invalid signature.
    const struct {
        int Codigo;
        const char* Mensagem;
        int CStat;
        bool Recuperavel;
    } casos[] = {
        {0, "NFC-e legada (cStat 539): Duplicidade", 539, false},
        {-1, "NFC-e legada (cStat 539): Duplicidade", 539, false},
        {-1, "539 - Duplicidade", 539, false},
        {0, "539 - Duplicidade", 0, true},
        {-1, "NFC-e legada: Assinatura invalida: digest", -1, false},
        {-1, "falha qualquer", -1, true},
        {0, "nfc-e legada (cstat 532): Rejeicao", 532, true},
        {656, "qualquer", 656, true},
        {0, "NFC-e legada (cStat 099): x", 0, true},
    };
    for (const auto& c : casos) {
        const QString m = QString::fromUtf8(c.Mensagem);
        EXPECT_EQ(ExtrairCStatLegado(c.Codigo, m), c.CStat) << c.Mensagem;
        EXPECT_EQ(StatusLegadoAdmiteRecuperacao(c.Codigo, m), c.Recuperavel) << c.Mensagem;
    }
    // Returns the code itself when the rejection is one that can be handled, and 0 otherwise, as
    // for 539; the code can come from the message here too.
    EXPECT_EQ(RejeicaoTratavelLegada(0, QStringLiteral("NFC-e legada (cStat 778): x")), 778);
    EXPECT_EQ(RejeicaoTratavelLegada(539, {}), 0);
}

TEST(ItemXMLNFCe, LeituraDoProdutoDoItem) {
    // The item is numbered 2 though it is the first in the document, so a reader that went by
    // position would fail. The spaces around 1905 must be trimmed from the value.
    const QString nfe = QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\"><det "
                                       "nItem=\"2\"><prod><cProd>77</cProd><NCM> 1905 </NCM></prod></det></infNFe></NFe>");
    // Item numbers are compared as numbers, so "02" finds item 2, and an outer nfeProc makes no
    // difference. A missing item and an unreadable XML give different results, and a document with
    // a DOCTYPE counts as unreadable even if the rest is well formed.
    const struct {
        QString XML;
        const char* Item;
        TSituacaoItemNFCe Situacao;
        const char* Valor;
    } casos[] = {
        {nfe, "02", siIdentificado, "1905"},
        {QStringLiteral("<nfeProc>") + nfe + QStringLiteral("</nfeProc>"), "2", siIdentificado, "1905"},
        {nfe, "1", siItemNaoConfirmado, ""},
        {QStringLiteral("<!DOCTYPE x [<!ENTITY a \"b\">]>") + nfe, "2", siXMLIlegivel, ""},
        {QStringLiteral("<NFe><infNFe>"), "2", siXMLIlegivel, ""},
    };
    for (const auto& c : casos) {
        QString produto, valor;
        EXPECT_EQ(LerProdutoDoItemXML(c.XML, QString::fromLatin1(c.Item), QStringLiteral("NCM"), produto, valor),
                  c.Situacao);
        // On failure the value must be empty, so a caller that ignores the result does not pick up
        // a stale one.
        EXPECT_EQ(valor, QString::fromLatin1(c.Valor));
    }
}

TEST(XMLExterno, LimiteDeCincoMB) {
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("a.xml"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 5 * 1024 * 1024 bytes, exactly the limit, which is accepted; the one byte appended below
    // makes it too large. The content is not XML, so this function checks the size and not the
    // document.
    f.write(QByteArray(5242880, 'a'));
    // Closing flushes the buffer; without it the reader could find a shorter file than the test
    // wrote.
    f.close();
    EXPECT_EQ(LerXMLAutorizadoExterno(arquivo).size(), 5242880);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("a");
    f.close();
    EXPECT_RECUSA((void)LerXMLAutorizadoExterno(arquivo), EArgumentException, "Selecione um XML autorizado de ate 5 MB.");
    // 200 MB refused by its size, nothing read; a FIFO refused without waiting for a writer.
    ASSERT_TRUE(f.resize(200 * 1024 * 1024));
    EXPECT_RECUSA((void)LerXMLAutorizadoExterno(arquivo), EArgumentException,
                  "Selecione um XML autorizado de ate 5 MB.");
    const QString fifo = pasta.filePath(QStringLiteral("fila.xml"));
    // Opening a FIFO for reading normally blocks until something opens it for writing, so the kind
    // of file has to be checked before the open. Without that check this test would hang instead
    // of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_RECUSA((void)LerXMLAutorizadoExterno(fifo), EInvalidOpException,
                  QStringLiteral("\"%1\" nao e um arquivo comum e nao e usado.").arg(fifo).toStdString());
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste

namespace Kestro::PDV::Fiscal::Teste {
namespace {

TEST_F(FixtureLegado, DiagnosticoDaOrigemDeUmaChaveLegada) {
    const TCupomTeste c = Cupom({.Chave = ChaveOffline(950)});
    // The coupon exists and has its key, but nothing was sent for it yet, so there is no history
    // and the diagnosis is empty.
    EXPECT_EQ(DiagnosticarOrigemNFCe(*FConexao, c.Chave), QString());
    // The replies are used in order: the first query does not find the document, then the sending
    // is authorised. These two exchanges are the history read below.
    FGateway->Respostas = {NaoLocalizada(), Autorizada()};
    ASSERT_EQ(Recuperar(c), QString());
    const QStringList linhas = DiagnosticarOrigemNFCe(*FConexao, c.Chave).split(QStringLiteral("\r\n"));
    // One line for the summary and one for each of the two exchanges, separated by CR LF.
    ASSERT_EQ(linhas.size(), 3);
    // Compared up to the point where the time of the attempt begins, since that changes on each
    // run.
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Historico fiscal legado, terminal 3, ambiente 2. Registro de "
                                                     "comunicacao. Ha XML no acervo desta origem. Protocolo local "
                                                     "135260000000001. Última tentativa concluída em ")))
        << linhas[0].toStdString();
    EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("Envio mais recente em "))) << linhas[1].toStdString();
    // Exchanges are listed from the newest: the authorisation with 100 comes before the earlier
    // query that answered 217.
    EXPECT_TRUE(linhas[1].endsWith(QStringLiteral("(100). Resposta 100")));
    EXPECT_TRUE(linhas[2].endsWith(QStringLiteral("(217). Resposta 217")));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
