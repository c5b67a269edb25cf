// The digital fiscal book writer: the frame of an empty model, block C with
// documents, block 9's counts, the checks that only OnError hears, money
// with a decimal comma, and the file's own life (deleted at the start,
// written from an empty model the second time).
#include "fiscal_files/LivroFiscalLFD.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "fiscal_files/tests/LeitorLFD.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Teste::ConferirArquivoLFD;
using Teste::LerLinhaLFD;
using Teste::LinhasArquivoLFD;

// The amount is typed with a point as the decimal mark, while the file shows a comma and two
// decimals: M("1234.5") comes out as 1234,50.
Currency M(const char* texto) { return Currency::Parse(QString::fromLatin1(texto)); }

// Each test gets its own writer and temporary folder, so a file or a record from one test can't
// reach the next. The tests fill FLFD through its blocks and then call Gravar, which writes the
// file and reads it back.
class LivroFiscalLFDTest : public ::testing::Test {
protected:
    void SetUp() override {
        FPasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("lfd"));
        FLFD.SetPath(FPasta);
        FLFD.SetArquivo(QStringLiteral("livro.txt"));
        // The writer's idea of today is fixed at 31/07/2026. The check that the final date is not
        // in the future compares against it and quotes it in its message, so with the real clock
        // the expected text would change from day to day.
        FLFD.Hoje = [] { return QDate(2026, 7, 31); };
    }
    // Writes the model to disk and returns the lines read back from the file, not from memory. The
    // structural check runs on every call, so a test that looks at a few lines still fails when
    // another line breaks the layout. Writing also empties the model: a test that calls this twice
    // must fill its records again.
    QStringList Gravar() {
        FLFD.SaveFileTXT();
        const QStringList linhas = LinhasArquivoLFD(QDir(FPasta).filePath(QStringLiteral("livro.txt")));
        EXPECT_EQ(ConferirArquivoLFD(linhas), QStringList()) << linhas.join(u'\n').toStdString();
        return linhas;
    }
    static QStringList Codigos(const QStringList& linhas) {
        QStringList r;
        for (const QString& l : linhas)
            r << LerLinhaLFD(l).Registro;
        return r;
    }
    // Reduces each 9900 line to "register=count", so |9900|C020|2| becomes "C020=2". Field 1 is
    // the register code itself, which is why the data starts at field 2.
    static QStringList Entradas9900(const QStringList& linhas) {
        QStringList r;
        for (const QString& l : linhas) {
            const Teste::TLinhaLFD lida = LerLinhaLFD(l);
            if (lida.Registro == u"9900") r << lida.Campo(2) + u'=' + lida.Campo(3);
        }
        return r;
    }

    QString FPasta;
    TKacLFD FLFD;
};

// The 49 lines are 22 lines from 0000 to 9001, then 25 lines of 9900, then 9990 and 9999. There
// are 25 entries because each of the 22 codes gets one, and so do 9900, 9990 and 9999. The fixed
// indexes below depend on this order.
TEST_F(LivroFiscalLFDTest, ModeloVazioDaUmArquivoCompletoDe49Linhas) {
    const QStringList linhas = Gravar();
    EXPECT_EQ(Codigos(linhas),
              (QStringList{"0000", "0001", "0005", "0100", "0125", "0990", "A001", "A990", "B001", "B990", "C001",
                           "C990", "D001", "D990", "E001", "E990", "H001", "H020", "H990", "8001", "8990", "9001"} +
               QStringList(25, QStringLiteral("9900")) + QStringList{"9990", "9999"}));
    EXPECT_EQ(linhas.size(), 49);
    EXPECT_EQ(linhas.first(), QStringLiteral("|0000|LFPD|001|0|00|||2|0||||0|||0000000|||"));
    EXPECT_EQ(linhas.at(1), QStringLiteral("|0001|0|"));
    EXPECT_EQ(linhas.at(2), QStringLiteral("|0005||00000000|||||00000000|||||"));
    EXPECT_EQ(linhas.at(3), QStringLiteral("|0100||||||00000000|||||00000000|||||"));
    // A block's closing line counts itself: 0000, 0001, 0005, 0100 and 0125 make five, and 0990 is
    // the sixth.
    EXPECT_EQ(linhas.at(5), QStringLiteral("|0990|6|"));
    EXPECT_EQ(linhas.at(6), QStringLiteral("|A001|1|0000000|"));
    EXPECT_EQ(linhas.at(10), QStringLiteral("|C001|1|"));
    EXPECT_EQ(linhas.at(11), QStringLiteral("|C990|2|"));
    EXPECT_EQ(linhas.at(17), QStringLiteral("|H020||0|"));
    EXPECT_EQ(linhas.at(18), QStringLiteral("|H990|3|"));
    EXPECT_EQ(linhas.at(19), QStringLiteral("|8001|1|DF|"));
    // The 9900 lines count themselves too, including this one.
    EXPECT_TRUE(Entradas9900(linhas).contains(QStringLiteral("9900=25")));
    // Block 9's total takes in the 9999 line after it: 9001, the 25 entries, 9990 and 9999 give
    // 28.
    EXPECT_EQ(linhas.at(47), QStringLiteral("|9990|28|"));
    EXPECT_EQ(linhas.last(), QStringLiteral("|9999|49|"));
}

TEST_F(LivroFiscalLFDTest, BlocoCComDocumentosNaOrdemEComAsContagens) {
    TBloco_C& c = FLFD.Bloco_C();
    // Without data, the documents are held but not written.
    c.RegistroC020New();
    c.RegistroC550New();
    // The letter C appears in no register code outside block C, so the filter picks out exactly
    // that block.
    EXPECT_EQ(Codigos(Gravar()).filter(QStringLiteral("C")), (QStringList{"C001", "C990"}));

    // The same reference c is used after a file was written, so the writer has to empty the block
    // without replacing the object. The two records held above must be gone by now; a leftover
    // C020 would make the count below 3 instead of 2.
    c.RegistroC001New().IND_MOV = TKacLIndicadorMovimento::imlComDados;
    TRegistroC020& nfe = c.RegistroC020New();
    nfe.IND_OPER = TKacLTipoOperacao::tplSaidaPrestacao;
    nfe.COD_MOD = QStringLiteral("55");
    nfe.SER = QStringLiteral("1");
    nfe.NUM_DOC = QStringLiteral("123");
    nfe.DT_DOC = QDate(2026, 7, 3);
    nfe.DT_EMIS = QDate(2026, 7, 2);
    nfe.VL_DOC = M("1234.5");
    // Half a cent is rounded up here: 1000.005 must come out as 1000,01, where rounding to the
    // even digit would give 1000,00.
    nfe.VL_MERC = M("1000.005");
    nfe.IND_FRT = TKacTipoFrete::tflSemIndicacaoFrete;
    c.RegistroC020New();
    TRegistroC550& nf = c.RegistroC550New();
    nf.CNPJ_CONS = QStringLiteral("11222333000181");
    TRegistroC600& cupom = c.RegistroC600New();
    cupom.COD_SIT = TKaclSituacaoDocto::sdlCancelado;
    cupom.ECF_CX = 3;
    cupom.VL_DOC = M("-2.5");
    cupom.VL_DESC_ISS = M("0.25");
    cupom.VL_DESC_ICMS = M("1.5");
    const QStringList linhas = Gravar();
    EXPECT_EQ(Codigos(linhas).filter(QStringLiteral("C")),
              (QStringList{"C001", "C020", "C020", "C550", "C600", "C990"}));
    EXPECT_TRUE(linhas.contains(QStringLiteral("|C001|0|")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("|C990|6|")));
    EXPECT_TRUE(linhas.contains(QStringLiteral(
        "|C020|1|0||55|00|1|123|03072026|02072026||1234,50|0|0,00|1000,01|2|0,00|0,00|0,00|0,00|0,00|0,00|"
        "0,00|0,00||")));
    // VL_DESC_ISS and VL_DESC_ICMS are written as 0,25 and 1,50, and the 1,75 after them is their
    // sum, which the test never sets. The negative VL_DOC keeps its sign.
    EXPECT_TRUE(linhas.contains(QStringLiteral(
        "|C600||||02|3||0|0|||-2,50|0,00|0,00|0,00|0,25|1,50|1,75|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|")));
    const QStringList entradas = Entradas9900(linhas);
    // A repeated register gets one 9900 entry with its count, not one entry for each line.
    EXPECT_TRUE(entradas.contains(QStringLiteral("C020=2")));
    EXPECT_TRUE(entradas.contains(QStringLiteral("C550=1")));
    EXPECT_TRUE(entradas.contains(QStringLiteral("C600=1")));
    EXPECT_EQ(linhas.last(), QStringLiteral("|9999|%1|").arg(linhas.size()));
    // The model is gone after the file: the next one is empty again.
    EXPECT_EQ(Gravar().size(), 49);
}

TEST_F(LivroFiscalLFDTest, ChecagensSoPeloOnErrorEArquivoGravadoAssimMesmo) {
    QStringList avisos;
    FLFD.SetDT_INI(QDate(2026, 7, 3));
    FLFD.SetDT_FIN(QDate(2026, 8, 2));
    TBloco_0& b = FLFD.Bloco_0();
    // Repeated calls of Registro0000New reach the same record: the CNPJ set here is still in the
    // line after the two calls below, and a single 0000 line is written.
    b.Registro0000New().CNPJ = QStringLiteral("11222333000100");
    b.Registro0000New().UF = QStringLiteral("DF");
    b.Registro0000New().IE = QStringLiteral("0734");
    b.Registro0005New().CEP = QStringLiteral("88010000");
    b.Registro0100New().CPF = QStringLiteral("11111111112");
    FLFD.Bloco_C().RegistroC001New().IND_MOV = TKacLIndicadorMovimento::imlComDados;
    FLFD.Bloco_C().RegistroC600New().CPF_CONS = QStringLiteral("123");
    // No handler: silent, the file is written as it is.
    const QStringList linhas = Gravar();
    // The 49 lines of the empty model plus the C600 line and its own 9900 entry.
    EXPECT_EQ(linhas.size(), 51);
    EXPECT_TRUE(
        linhas.first().startsWith(QStringLiteral("|0000|LFPD|001|0|00|03072026|02082026|2|0||11222333000100||")));

    // The handler stores into a local list by reference, so the files it listens to must be
    // written within this test.
    FLFD.SetOnError([&](const QString& m) { avisos << m; });
    // The first write emptied the records, so they are filled again. IE and the accountant's CPF
    // are left out this time, which is why the messages show an empty state registration and
    // nothing about that CPF. The period was not set again, yet it is still checked: it outlives
    // the write.
    b.Registro0000New().CNPJ = QStringLiteral("11222333000100");
    b.Registro0000New().UF = QStringLiteral("DF");
    b.Registro0005New().CEP = QStringLiteral("88010000");
    FLFD.Bloco_C().RegistroC001New().IND_MOV = TKacLIndicadorMovimento::imlComDados;
    FLFD.Bloco_C().RegistroC600New().CPF_CONS = QStringLiteral("123");
    (void)Gravar();
    // The whole list is compared, so an extra, missing or reordered message fails the test. The
    // period 03/07 to 02/08 breaks three rules at once: it does not start on the first day, it
    // ends after the fixed today, and it does not end on a month's last day.
    EXPECT_EQ(
        avisos,
        (QStringList{
            QStringLiteral("CHECAGEM INICIAL: A data inicial deve corresponder ao primeiro dia do mês informado!"),
            QStringLiteral("CHECAGEM INICIAL: A data final \"02/08/2026\" não pode ser superior a data atual "
                           "\"31/07/2026\"!"),
            QStringLiteral("CHECAGEM INICIAL: A data final deve corresponder ao último dia do mês informado!"),
            QStringLiteral("(0-0000) ENTIDADE: O CNPJ \"11222333000100\" digitado é inválido!"),
            QStringLiteral("(0-0000) ENTIDADE: A inscrição estadual \"\" digitada é inválida!"),
            QStringLiteral("(0-0005) COMPLEMENTO DO CONTRIBUINTE \"\": O CEP \"88010000\" digitada é inválido "
                           "para a unidade de federação \"DF\"!"),
            QStringLiteral("(0-0100) CONTADOR: O nome do contabilista/escritório é obrigatório!"),
            QStringLiteral("(0-0125) CONTADOR: O nome do contabilista/escritório é obrigatório!"),
            QStringLiteral("(C-C600) ENTIDADE: O CPF \"123\" digitado é inválido!")}));
}

TEST_F(LivroFiscalLFDTest, ArquivoAnteriorApagadoNoInicioEFaltaDeNomeRecusada) {
    const QString arquivo = QDir(FPasta).filePath(QStringLiteral("livro.txt"));
    {
        // The old file must exist before the write, or the test would prove nothing about removing
        // it. If the writer appended, the old line would show up in the lines read back.
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("conteudo antigo\r\n");
    }
    const QStringList linhas = Gravar();
    EXPECT_EQ(linhas.size(), 49);
    EXPECT_FALSE(linhas.contains(QStringLiteral("conteudo antigo")));

    // A separate writer is needed because the fixture's one already has its path and name. Writing
    // a block directly is refused as well, since no generation was started.
    TKacLFD semNome;
    EXPECT_RECUSA(semNome.SaveFileTXT(), EKacTXTClassErro, "Caminho ou nome do arquivo não informado!");
    EXPECT_RECUSA(semNome.WriteBloco_0(), EKacTXTClassErro, "Métodos \"IniciaGeracao\" não foi executado");
}

} // namespace
} // namespace Kestro::PDV::Fiscal
