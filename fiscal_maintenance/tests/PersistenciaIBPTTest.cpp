// The IBPT writer on a real database: rounded rates, the trimmed exception,
// the table's header row, CEST kept across updates, and one transaction that
// others see only once committed or not at all.
#include <gtest/gtest.h>

#include "fiscal_maintenance/PersistenciaIBPT.h"
#include "fiscal_maintenance/tests/TabelaIBPTTeste.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/database/Transacao.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/EsquemaTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

using BancoDados::TConexao;
using BancoDados::TOpcoesTransacao;
using BancoDados::TTransacao;

// Small tables are written through the writer and read back as joined text, so one list comparison
// covers rounding, row order, kept rows and the CEST. Second connections and throwing callbacks
// then show what a failed write leaves behind. Rows are built here with the imported rate one
// above the national one, so swapped columns would show: 13.456 is expected back as 13.4600 and
// 14.4600.
TItemTabelaIBPT Item(const char* codigo, const char* excecao, double nacional, double estadual = 0, int tabela = 0) {
    TItemTabelaIBPT i;
    i.Tabela = tabela;
    i.Codigo = QString::fromLatin1(codigo);
    i.Excecao = QString::fromLatin1(excecao);
    i.FederalNacional = nacional;
    i.FederalImportado = nacional + 1;
    i.Estadual = estadual;
    return i;
}

// The validity dates, key and source expected in the header row come from the shared helper; a
// test chooses just the items and the version.
TDadosTabelaIBPT Tabela(std::vector<TItemTabelaIBPT> itens, const char* versao) {
    return Teste::TabelaIBPT(std::move(itens), versao);
}

class PersistenciaIBPT : public Teste::FixtureBanco {
protected:
    Teste::TModeloBanco Modelo() const override { return Teste::ModeloEsquema(); }

    // "CODIGO|EX|NACIONAL|IMPORTADO|ESTADUAL|MUNICIPAL|CEST" of every row, by code.
    static QStringList Linhas(TConexao& c) {
        // Opens its own read transaction on the connection given, which lets a second connection
        // look at the table while the first is still writing.
        TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
        // coalesce turns a null CEST into empty text, so a row without one ends in "|". TABELA
        // sorts before CODIGO, which puts code 1.0101.10.00 of table 1 after the codes of table 0.
        auto r = tx.Consultar(
            QStringLiteral("select CODIGO, EX, ALI_NACIONAL, ALI_IMPORTADO, ALIQ_ESTADUAL, ALIQ_MUNICIPAL, "
                           "coalesce(CEST, '') from TB_IBPT order by TABELA, CODIGO, EX"));
        QStringList l;
        while (r.Proximo())
            l << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                     .arg(r.Texto(0), r.Texto(1), r.Moeda(2).TextoCompleto(), r.Moeda(3).TextoCompleto(),
                          r.Moeda(4).TextoCompleto(), r.Moeda(5).TextoCompleto(), r.Texto(6));
        return l;
    }
    // Returns an empty string when row 1 is missing. The count in the subquery shows that an
    // update rewrites this row instead of adding another.
    static QString Cabecalho(TConexao& c) {
        TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
        const auto r = tx.ConsultarRegistro(QStringLiteral(
            "select VIGENCIA_INICIO, VIGENCIA_FIM, CHAVE, VERSAO, FONTE, (select count(*) from TB_IBPT_TABELA) "
            "from TB_IBPT_TABELA where ID = 1"));
        if (!r) return {};
        // The first arg() call fills the five texts and leaves %6 for the number in the second. A
        // null date becomes empty text, hence the "||" expected for a table without validity
        // dates.
        return QStringLiteral("%1|%2|%3|%4|%5|%6")
            .arg(r->Data(0).toString(Qt::ISODate), r->Data(1).toString(Qt::ISODate), r->Texto(2), r->Texto(3),
                 r->Texto(4))
            .arg(r->Inteiro(5));
    }
};

TEST_F(PersistenciaIBPT, GravaArredondadoMantemCESTEAtualizaOCabecalho) {
    TConexao c = Conectar();
    {
        TTransacao tx = c.IniciarTransacao();
        // This code is also in the incoming table, but the incoming item carries no CEST, so
        // 0302100 can survive only if the update leaves that column alone.
        tx.Executar(QStringLiteral("insert into TB_IBPT (TABELA, CODIGO, EX, ALI_NACIONAL, CEST) values "
                                   "(0, '22.03.00.0.0', '', 1, '0302100')"));
        tx.Executar(
            QStringLiteral("insert into TB_IBPT (TABELA, CODIGO, EX, ALI_NACIONAL) values (0, '01.01.21.0.0', '', 3)"));
        tx.Executar(
            QStringLiteral("insert into TB_IBPT_TABELA (ID, CHAVE, VERSAO, FONTE) values (1, 'OLD', '25.2.B', 'X')"));
        // Committed before the writer runs, so the writer's own transaction finds these rows as
        // existing data.
        tx.Confirmar();
    }
    int iniciado = -1, avancos = 0;
    // 2.675 must become 2.6800 although the nearest double lies slightly below it, so cutting or
    // rounding the raw binary value would give 2.67. " 01 " is stored as "01", and the same code
    // with an empty exception remains a separate row.
    PersistirTabelaIBPT(
        c,
        Tabela({Item("22.03.00.0.0", "", 13.456, 18), Item("12.34.56.7.8", " 01 ", 0), Item("12.34.56.7.8", "", 2.675),
                Item("1.0101.10.00", "", 5.5, 0, 1)},
               "26.1.A"),
        [&](int n) { iniciado = n; }, [&] { ++avancos; });
    EXPECT_EQ(iniciado, 4);
    EXPECT_EQ(avancos, 4);
    EXPECT_EQ(Linhas(c),
              (QStringList{
                  QStringLiteral("01.01.21.0.0||3.0000|0.0000|0.0000|0.0000|"), // not in the new table: stays
                  QStringLiteral("12.34.56.7.8||2.6800|3.6800|0.0000|0.0000|"),
                  QStringLiteral("12.34.56.7.8|01|0.0000|1.0000|0.0000|0.0000|"),
                  QStringLiteral("22.03.00.0.0||13.4600|14.4600|18.0000|0.0000|0302100"),
                  QStringLiteral("1.0101.10.00||5.5000|6.5000|0.0000|0.0000|"),
              }));
    EXPECT_EQ(Cabecalho(c), QStringLiteral("2026-01-01|2026-06-30|A1B2C3|26.1.A|IBPT|1"));

    // Without validity dates the row keeps none.
    TDadosTabelaIBPT semDatas = Tabela({Item("22.03.00.0.0", "", 1)}, "26.2.A");
    semDatas.VigenciaInicio = semDatas.VigenciaFim = QDate();
    // This entry point takes a function that opens the connection rather than an open one, and it
    // accepts empty progress callbacks.
    SalvarTabelaIBPT([this] { return FBanco.Conectar(); }, semDatas, {}, {});
    EXPECT_EQ(Cabecalho(c), QStringLiteral("||A1B2C3|26.2.A|IBPT|1"));
    EXPECT_TRUE(Linhas(c).contains(QStringLiteral("22.03.00.0.0||1.0000|2.0000|0.0000|0.0000|0302100")));
}

TEST_F(PersistenciaIBPT, FalhaNoMeioDesfazATabelaInteira) {
    TConexao c = Conectar();
    PersistirTabelaIBPT(c, Tabela({Item("22.03.00.0.0", "", 1), Item("12.34.56.7.8", "", 2)}, "25.2.B"));
    const QStringList antes = Linhas(c);
    const QString cabecalhoAntes = Cabecalho(c);

    // While the new table is being written another connection sees the old one.
    TConexao outra = Conectar();
    QStringList vistoNoMeio;
    // The third code is too long for its column, so the database refuses it after two good rows
    // have been written.
    TDadosTabelaIBPT nova = Tabela(
        {Item("22.03.00.0.0", "", 9), Item("12.34.56.7.8", "", 9), Item("99.99.99.9.9.CODIGO-LONGO-DEMAIS", "", 9)},
        "26.1.A");
    int avancos = 0;
    EXPECT_THROW(PersistirTabelaIBPT(c, nova, {},
                                     [&] {
                                         // Read after the second row is written but before any
                                         // commit, so the other connection must still see the old
                                         // table.
                                         if (++avancos == 2) vistoNoMeio = Linhas(outra);
                                     }),
                 BancoDados::EBancoDados);
    // Progress is reported after a row is stored: the refused third row gets no call, so the count
    // stays at 2.
    EXPECT_EQ(avancos, 2);
    EXPECT_EQ(vistoNoMeio, antes);
    EXPECT_EQ(Linhas(c), antes);
    EXPECT_EQ(Cabecalho(c), cabecalhoAntes);

    // A failing progress callback rolls back just the same.
    EXPECT_THROW(PersistirTabelaIBPT(c, Tabela({Item("22.03.00.0.0", "", 7)}, "26.1.A"), {},
                                     [] { throw Kestro::Exception(QStringLiteral("parou")); }),
                 Kestro::Exception);
    // Read through the other connection, which sees committed data, so a 7 here would mean that
    // the table was committed despite the exception.
    EXPECT_EQ(Linhas(outra), antes);
}

} // namespace
} // namespace Kestro::PDV::Fiscal
