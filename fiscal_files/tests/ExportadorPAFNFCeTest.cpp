// The PAF-NFC-e register and identified-sales files from a seeded database:
// the blocks of a period, the NFC-e of J1 with the items of the offline ones
// in J2, the DAV items with their decimals, the mark of a table changed from
// outside, the Z block of a month, and the way a file reaches its name (the
// previous file whole when anything fails on the way).
#include "fiscal_files/ExportadorPAFNFCe.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <unistd.h>

#include "fiscal_files/MontagemRegistrosPAF.h"
#include "fiscal_files/tests/BaseFiscalTeste.h"
#include "fiscal_files/tests/LeitorRegistrosPAF.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Teste::GravarArquivoTeste;
using Teste::LerArquivoTeste;
using Teste::LerLinhaPAF;
using Teste::TLinhaPAF;

const QString Sal = QStringLiteral("k3Str0-Sal");
const QDate Dia(2026, 3, 10);
const QDateTime Manha(Dia, QTime(9, 15, 0));
const QDateTime Tarde(Dia, QTime(16, 40, 5));
const QString ChaveOnline = QStringLiteral("35260311222333000181650010000012341000012340");
const QString ChaveOffline = QStringLiteral("35260311222333000181650010000012359000012351");

QList<TLinhaPAF> Ler(const QStringList& linhas) { return Teste::LerLinhasConferidasPAF(linhas); }
QStringList Registros(const QList<TLinhaPAF>& linhas) { return Teste::RegistrosPAF(linhas); }

TIdentificacaoAplicativo Identificacao() {
    return TIdentificacaoAplicativo::Criar(QStringLiteral("2026.03.01"), [](const QString&, const QString& chave) {
        if (chave == u"IE") return QStringLiteral("110042490114");
        if (chave == u"UF") return QStringLiteral("SP");
        return QString();
    });
}

class ExportadorPAFNFCeTest : public ::testing::Test {
protected:
    void SetUp() override {
        B.Empresa();
        B.Produto(1, QStringLiteral("ARROZ TIPO 1 5KG"), QStringLiteral("UN"), "27.9", "12");
        B.Produto(2, QStringLiteral("BANANA PRATA KG"), QStringLiteral("KG"), "5.99", "3.5", QStringLiteral("F"), "0");
    }
    BancoDados::TRegistro Empresa() {
        BancoDados::TConexao c = B.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        return *tx.ConsultarRegistro(QStringLiteral("select * from TB_EMPRESA where ID_EMPRESA = 1"));
    }
    // The register file of the period, as the menu writes it; its lines without the EAD.
    QStringList Exportar(const QDate& inicio, const QDate& fim, const QList<int>& produtos = {}) {
        BancoDados::TConexao c = B.Conectar();
        MontarRegistrosPAFNFCe(
            c, Empresa(), produtos, [this](const QString& l) { Log << l; },
            [&](const QString& t) { return Controle.VerificarTabela(c, t); }, Exportador, inicio, fim);
        Exportador.GerarRegistros(QStringLiteral("RegistrosPAFNFCe.TXT"));
        return Teste::LinhasSemEAD(B.Arquivo(QStringLiteral("RegistrosPAFNFCe.TXT")));
    }
    QStringList Temporarios() const {
        return QDir(B.Pasta).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
    }

    Teste::TBaseFiscalTeste B;
    TControleInEx Controle{Sal};
    TExportadorPAFNFCe Exportador{B.Pasta, [this](const QString& a) { (void)B.EAD.AssinarArquivoComEAD(a); }};
    QStringList Log;
};

TEST_F(ExportadorPAFNFCeTest, PeriodoSemMovimentoTemU1P2E2EOEADQueConfere) {
    const QStringList linhas = Exportar(QDate(2026, 2, 1), QDate(2026, 2, 28));
    const auto lidas = Ler(linhas);
    EXPECT_EQ(Registros(lidas), (QStringList{"U1", "P2", "P2", "E2", "E2"}));
    EXPECT_EQ(lidas[0].Valor("CNPJ"), QString::fromLatin1(Teste::CNPJLojaTeste));
    EXPECT_EQ(lidas[0].Valor("IE"), QStringLiteral("110042490114"));
    EXPECT_EQ(lidas[0].Valor("RAZAOSOCIAL"), QStringLiteral("LOJA DE TESTE LTDA"));
    EXPECT_FALSE(lidas[0].Marcado("RAZAOSOCIAL"));
    EXPECT_EQ(lidas[1].Valor("DESC_MERC_SERV"), QStringLiteral("ARROZ TIPO 1 5KG"));
    EXPECT_EQ(lidas[1].Valor("IAT"), QStringLiteral("A"));
    EXPECT_EQ(lidas[1].Valor("IPPT"), QStringLiteral("T"));
    EXPECT_EQ(lidas[1].Numero("ALIQ", 2), QStringLiteral("18.00"));
    EXPECT_EQ(lidas[1].Numero("VL_UNIT", 2), QStringLiteral("27.90"));
    EXPECT_EQ(lidas[4].Valor("DESC_MERC"), QStringLiteral("BANANA PRATA KG"));
    EXPECT_EQ(lidas[4].Numero("QTDE_EST", 3), QStringLiteral("3.500"));
    const QString arquivo = B.Arquivo(QStringLiteral("RegistrosPAFNFCe.TXT"));
    EXPECT_EQ(B.VerificarComOpenSSL(arquivo), QByteArray("Verified OK"));
    EXPECT_TRUE(LerArquivoTeste(arquivo).contains("\r\nEAD"));
    EXPECT_EQ(Temporarios(), QStringList());
    EXPECT_TRUE(Log.contains(QStringLiteral("Verificando integridade dos dados das tabelas TB_R07...")));
    // The blocks are cleared once the file is in place.
    EXPECT_EQ(Exportador.Produtos.RegistroP2.Count(), 0);
}

TEST_F(ExportadorPAFNFCeTest, TextoGravadoComQuebraOuTabulacaoNaoCriaLinhaNemMoveCampo) {
    B.Sql(QStringLiteral("update TB_EMPRESA set RAZAO_SOCIAL = :R"), {{QStringLiteral("R"), QStringLiteral("LOJA\tDE TESTE")}});
    B.Produto(3, QStringLiteral("PAO DE QUEIJO\r\nE2FALSO"), QStringLiteral("UN"), "1.5", "7");
    const QStringList linhas = Exportar(QDate(2026, 2, 1), QDate(2026, 2, 28));
    for (const QString& l : linhas)
        EXPECT_FALSE(l.contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f]")))) << l.toStdString();
    const auto lidas = Ler(linhas);
    EXPECT_EQ(Registros(lidas), (QStringList{"U1", "P2", "P2", "P2", "E2", "E2", "E2"}));
    EXPECT_EQ(lidas[0].Valor("RAZAOSOCIAL"), QStringLiteral("LOJA DE TESTE"));
    EXPECT_EQ(lidas[3].Valor("DESC_MERC_SERV"), QStringLiteral("PAO DE QUEIJO  E2FALSO"));
    EXPECT_EQ(lidas[3].Numero("VL_UNIT", 2), QStringLiteral("1.50"));
    EXPECT_EQ(lidas[6].Valor("DESC_MERC"), QStringLiteral("PAO DE QUEIJO  E2FALSO"));
    EXPECT_EQ(lidas[6].Valor("CNPJ"), QString::fromLatin1(Teste::CNPJLojaTeste));
    EXPECT_EQ(B.VerificarComOpenSSL(B.Arquivo(QStringLiteral("RegistrosPAFNFCe.TXT"))), QByteArray("Verified OK"));
}

TEST_F(ExportadorPAFNFCeTest, BlocosDoPeriodoSoComAsNFCeEItensDecimaisDoDAV) {
    B.Sql(QStringLiteral("insert into TB_A2 (DATA, MEIO_PAGAMENTO, TIPO_DOCUMENTO, VALOR) values "
                         "('2026-03-10', 'Dinheiro', '1', 150.75)"));
    B.Sql(QStringLiteral("insert into TB_A2 (DATA, MEIO_PAGAMENTO, TIPO_DOCUMENTO, VALOR) values "
                         "('2026-03-10', 'Cheque', '1', 0)"));
    B.Sql(QStringLiteral("insert into TB_A2 (DATA, MEIO_PAGAMENTO, TIPO_DOCUMENTO, VALOR) values "
                         "('2026-03-11', 'Pix', '1', 9)"));
    B.Cupom(3, Manha, 65, ChaveOnline, QStringLiteral("N"), "27.90", QStringLiteral("123.456.789-09"));
    B.ItemCupom(3, Manha, 1, 1, "1", "27.90", "27.90");
    B.Cupom(3, Tarde, 65, ChaveOffline, QStringLiteral("S"), "30.90");
    B.ItemCupom(3, Tarde, 1, 1, "1", "27.90", "27.90");
    B.ItemCupom(3, Tarde, 2, 2, "0.5", "5.99", "3.00");
    // A non-fiscal coupon and one still open: no key, no number.
    B.Cupom(3, Manha.addSecs(60), 99, {}, {}, "10");
    B.Cupom(3, Manha.addSecs(120), 65, {}, {}, "0", {}, QStringLiteral("A"));
    B.Sql(QStringLiteral("insert into TB_DAV (ID_DAV, DT_CADASTRO, COO_CUPOM, VL_TOTAL) values "
                         "(77, '2026-03-10 23:30:00', 15, 30.90)"));
    B.Sql(QStringLiteral("insert into TB_DAV_ITEM (ID_DAV, ID_ITEM, ID_PRODUTO, QUANTIDADE, VL_UNITARIO, "
                         "ALIQUOTA_TIPO, ALIQUOTA_VALOR) values (77, 1, 2, 0.5, 5.99, 'F', 0)"));

    const auto lidas = Ler(Exportar(Dia, Dia));
    EXPECT_EQ(Registros(lidas), (QStringList{"U1", "A2", "P2", "P2", "E2", "E2", "D2", "D3", "J1", "J1", "J2", "J2"}));
    // A2: only the positive value of the period; the CNPJ is 14 blanks, the document ten zeros.
    EXPECT_EQ(lidas[1].Valor("MEIO_PGTO"), QStringLiteral("Dinheiro"));
    EXPECT_EQ(lidas[1].Bruto("CNPJ"), QString(14, u' '));
    EXPECT_EQ(lidas[1].Bruto("NUMDOCUMENTO"), QString(10, u'0'));
    EXPECT_EQ(lidas[1].Numero("VL", 2), QStringLiteral("150.75"));
    // D3: half a kilo stays half a kilo.
    EXPECT_EQ(lidas[6].Valor("NUM_DAV"), QStringLiteral("0000000000077"));
    EXPECT_EQ(lidas[7].Numero("QTDE_ITEM", 3), QStringLiteral("0.500"));
    EXPECT_EQ(lidas[7].Numero("VL_UNIT", 2), QStringLiteral("5.99"));
    EXPECT_EQ(lidas[7].Valor("DEC_QTDE_ITEM"), QStringLiteral("3"));
    EXPECT_EQ(lidas[7].Valor("DEC_VL_UNIT"), QStringLiteral("2"));
    // J1: the two NFC-e, online "1" then offline "9"; J2 only for the offline one.
    EXPECT_EQ(lidas[8].Valor("TIPOEMISSAO"), QStringLiteral("1"));
    EXPECT_EQ(lidas[8].Valor("CHAVE_NF"), ChaveOnline);
    EXPECT_EQ(lidas[8].Valor("CPFCNPJ_CLIENTE"), QStringLiteral("00012345678909"));
    EXPECT_EQ(lidas[9].Valor("TIPOEMISSAO"), QStringLiteral("9"));
    EXPECT_EQ(lidas[9].Valor("NUMERO_NOTA"), QStringLiteral("0000001235"));
    EXPECT_EQ(lidas[10].Valor("NUMERO_ITEM"), QStringLiteral("001"));
    EXPECT_EQ(lidas[10].Valor("TOTALIZADOR_PARCIAL"), QStringLiteral("T1800"));
    EXPECT_EQ(lidas[10].Valor("CHAVE_NF"), ChaveOffline);
    EXPECT_EQ(lidas[11].Valor("NUMERO_ITEM"), QStringLiteral("002"));
    EXPECT_EQ(lidas[11].Valor("DESCRICAO"), QStringLiteral("BANANA PRATA KG"));
    EXPECT_EQ(lidas[11].Valor("TOTALIZADOR_PARCIAL"), QStringLiteral("F"));

    // A partial stock: only the chosen product.
    const auto parcial = Ler(Exportar(Dia, Dia, {2}));
    EXPECT_EQ(Registros(parcial).count(QStringLiteral("E2")), 1);
    EXPECT_EQ(parcial[Registros(parcial).indexOf(QStringLiteral("E2"))].Valor("COD_MERC"), QStringLiteral("2"));
}

TEST_F(ExportadorPAFNFCeTest, TabelaAlteradaForaDoProgramaMarcaOU1) {
    EXPECT_FALSE(Ler(Exportar(Dia, Dia))[0].Marcado("RAZAOSOCIAL"));
    EXPECT_EQ(B.Valor(QStringLiteral("select count(*) from TB_CONTROLE_IE")), QStringLiteral("12"));
    B.Isql(QStringLiteral("insert into TB_A2 (DATA, MEIO_PAGAMENTO, TIPO_DOCUMENTO, VALOR) "
                          "values ('2025-01-01', 'Dinheiro', '1', 1);"));
    Log.clear();
    const auto lidas = Ler(Exportar(Dia, Dia));
    EXPECT_TRUE(lidas[0].Marcado("RAZAOSOCIAL")) << lidas[0].Bruto("RAZAOSOCIAL").toStdString();
    // The check stops at the first table out of step.
    EXPECT_EQ(Log.last(), QStringLiteral("Verificando integridade dos dados das tabelas TB_A2..."));
}

TEST_F(ExportadorPAFNFCeTest, VendasIdentificadasDoMesSoDoQueFoiVendidoPorDigitosDoDocumento) {
    B.Cupom(3, Manha, 65, ChaveOnline, QStringLiteral("N"), "27.90", QStringLiteral("123.456.789-09"));
    // Offline and not yet sent: a sale already; the same buyer typed without punctuation.
    B.Cupom(3, Tarde, 65, ChaveOffline, QStringLiteral("S"), "30.90", QStringLiteral("12345678909"));
    B.Cupom(4, Tarde.addDays(3), 65, ChaveOnline, QStringLiteral("N"), "10", QStringLiteral("11222333000181"));
    B.Cupom(4, Tarde.addMonths(1), 65, ChaveOnline, QStringLiteral("N"), "10", QStringLiteral("11222333000181"));
    B.Sql(QStringLiteral("update TB_CUPOM set DFE_STATUS = 100 where DFE_NFCE_OFFLINE = 'N'"));
    // Never sales: a cancelled NFC-e, a refused one, a model-65 coupon without a key (the J1 lists none of them).
    B.Cupom(3, Manha.addSecs(60), 65, ChaveOnline, QStringLiteral("N"), "500", QStringLiteral("123.456.789-09"),
            QStringLiteral("C"));
    B.Sql(QStringLiteral("update TB_CUPOM set CANCELADO = 'S', DFE_STATUS = 135 where VL_TOTAL = 500"));
    B.Cupom(3, Manha.addSecs(120), 65, ChaveOnline, QStringLiteral("N"), "600", QStringLiteral("12345678909"));
    B.Sql(QStringLiteral("update TB_CUPOM set DFE_STATUS = 704 where VL_TOTAL = 600"));
    B.Cupom(3, Manha.addSecs(180), 65, {}, {}, "700", QStringLiteral("12345678909"));
    BancoDados::TConexao c = B.Conectar();
    const QString arquivo = B.Arquivo(QStringLiteral("ArqZ_20260401120000.TXT"));
    MontarVendasIdentificadasPAF(3, 2026, {}, Exportador, Identificacao(), Empresa(), c, arquivo);
    const auto lidas = Ler(Teste::LinhasSemEAD(arquivo));
    EXPECT_EQ(Registros(lidas), (QStringList{"Z1", "Z2", "Z3", "Z4", "Z4", "Z9"}));
    // In the order of the digits.
    EXPECT_EQ(lidas[3].Valor("CPF_CNPJ"), QStringLiteral("11222333000181"));
    EXPECT_EQ(lidas[3].Numero("VL_TOTAL_VENDAS", 2), QStringLiteral("10.00"));
    EXPECT_EQ(lidas[3].Valor("DATA_INI"), QStringLiteral("20260313"));
    EXPECT_EQ(lidas[4].Valor("CPF_CNPJ"), QStringLiteral("00012345678909"));
    EXPECT_EQ(lidas[4].Numero("VL_TOTAL_VENDAS", 2), QStringLiteral("58.80"));
    EXPECT_EQ(lidas[4].Valor("DATA_INI"), QStringLiteral("20260310"));
    EXPECT_EQ(lidas[4].Valor("DATA_FIM"), QStringLiteral("20260310"));
    EXPECT_EQ(lidas[5].Valor("TOT_REG"), QStringLiteral("000002"));
    EXPECT_EQ(B.VerificarComOpenSSL(arquivo), QByteArray("Verified OK"));

    // The filter by its digits, typed either way.
    for (const QString& filtro : {QStringLiteral(" 123.456.789-09 "), QStringLiteral("12345678909")}) {
        MontarVendasIdentificadasPAF(3, 2026, filtro, Exportador, Identificacao(), Empresa(), c, arquivo);
        const auto filtradas = Ler(Teste::LinhasSemEAD(arquivo));
        EXPECT_EQ(Registros(filtradas), (QStringList{"Z1", "Z2", "Z3", "Z4", "Z9"})) << filtro.toStdString();
        EXPECT_EQ(filtradas[3].Numero("VL_TOTAL_VENDAS", 2), QStringLiteral("58.80")) << filtro.toStdString();
    }
    for (const QString& filtro : {QStringLiteral("98765432100"), QStringLiteral("CPF")})
        EXPECT_RECUSA(MontarVendasIdentificadasPAF(3, 2026, filtro, Exportador, Identificacao(), Empresa(), c, arquivo),
                      EExportacaoPAF, "Sem movimento de vendas para CPF/CNPJ no mês informado!");
    EXPECT_RECUSA(MontarVendasIdentificadasPAF(5, 2026, {}, Exportador, Identificacao(), Empresa(), c, arquivo),
                  EExportacaoPAF, "Sem movimento de vendas para CPF/CNPJ no mês informado!");
    // The refusals left the last file as it was.
    EXPECT_EQ(Registros(Ler(Teste::LinhasSemEAD(arquivo))), (QStringList{"Z1", "Z2", "Z3", "Z4", "Z9"}));
}

// One buyer however the document was typed: a CPF zero-filled to 14 digits,
// bare and with blanks is one Z4 line, and the J1 field holds its digits only;
// a document that is none refuses the month naming the coupon and what it is.
TEST_F(ExportadorPAFNFCeTest, UmCompradorComoQuerQueODocumentoTenhaSidoDigitado) {
    const QTimeZone saoPaulo(QByteArray("America/Sao_Paulo"));
    const QDateTime manha(Dia, QTime(9, 15), saoPaulo), tarde(Dia, QTime(16, 40, 5), saoPaulo);
    B.Cupom(3, manha, 65, ChaveOnline, QStringLiteral("N"), "10", QStringLiteral("00012345678909"));
    B.Cupom(3, manha.addSecs(60), 65, ChaveOnline, QStringLiteral("N"), "20", QStringLiteral("12345678909"));
    B.Cupom(3, tarde, 65, ChaveOffline, QStringLiteral("N"), "30", QStringLiteral(" 123 456 789 09 "));
    B.Cupom(4, tarde, 65, ChaveOnline, QStringLiteral("N"), "5", QStringLiteral("11.222.333/0001-81"));
    B.Sql(QStringLiteral("update TB_CUPOM set DFE_STATUS = 100"));
    BancoDados::TConexao c = B.Conectar();
    const QString arquivo = B.Arquivo(QStringLiteral("ArqZ.TXT"));
    MontarVendasIdentificadasPAF(3, 2026, {}, Exportador, Identificacao(), Empresa(), c, arquivo);
    const auto z = Ler(Teste::LinhasSemEAD(arquivo));
    ASSERT_EQ(Registros(z), (QStringList{"Z1", "Z2", "Z3", "Z4", "Z4", "Z9"}));
    EXPECT_EQ(z[3].Valor("CPF_CNPJ"), QStringLiteral("11222333000181"));
    EXPECT_EQ(z[4].Valor("CPF_CNPJ"), QStringLiteral("00012345678909"));
    EXPECT_EQ(z[4].Numero("VL_TOTAL_VENDAS", 2), QStringLiteral("60.00"));
    // The filter, typed any of those ways, finds the one buyer.
    MontarVendasIdentificadasPAF(3, 2026, QStringLiteral("00012345678909"), Exportador, Identificacao(), Empresa(), c,
                                 arquivo);
    EXPECT_EQ(Ler(Teste::LinhasSemEAD(arquivo))[3].Numero("VL_TOTAL_VENDAS", 2), QStringLiteral("60.00"));

    // The register file's zero-filled field: digits only.
    QStringList documentos;
    for (const TLinhaPAF& l : Ler(Exportar(Dia, Dia)))
        if (l.Registro == u"J1") documentos << l.Bruto("CPFCNPJ_CLIENTE");
    EXPECT_EQ(documentos, (QStringList{"00012345678909", "00012345678909", "00012345678909", "11222333000181"}));

    // A CPF with wrong check digits, a CNPJ with wrong ones: the coupon and what it is.
    const struct {
        const char* Documento;
        const char* Mensagem;
    } recusas[] = {
        {"123.456.789-00",
         "(Z4) Totalização de vendas a CPF/CNPJ: O CPF \"123.456.789-00\" do cupom COO 33255 de 10/03/2026 é inválido!"},
        {"11222333000100",
         "(Z4) Totalização de vendas a CPF/CNPJ: O CNPJ \"11222333000100\" do cupom COO 33255 de 10/03/2026 é "
         "inválido!"},
    };
    for (const auto& r : recusas) {
        B.Sql(QStringLiteral("delete from TB_CUPOM"));
        B.Cupom(3, manha.addSecs(-45), 65, ChaveOnline, QStringLiteral("N"), "10", QString::fromLatin1(r.Documento));
        B.Cupom(3, tarde, 65, ChaveOnline, QStringLiteral("N"), "10", QString::fromLatin1(r.Documento));
        B.Sql(QStringLiteral("update TB_CUPOM set DFE_STATUS = 100"));
        EXPECT_RECUSA(
            MontarVendasIdentificadasPAF(3, 2026, {}, Exportador, Identificacao(), Empresa(), c, arquivo),
            EKacTXTClassErro, r.Mensagem);
    }
}

// "000" + a CPF that begins with 00 is a valid CNPJ too: both spellings print the same 14 digits, so they are
// one Z4 line, and every spelling of the filter finds all of it.
TEST_F(ExportadorPAFNFCeTest, CPFComZerosEOCNPJQueElePareceSaoUmaLinhaZ4) {
    B.Cupom(3, Manha, 65, ChaveOnline, QStringLiteral("N"), "10", QStringLiteral("001.234.567-97"));
    B.Cupom(3, Tarde, 65, ChaveOffline, QStringLiteral("N"), "25", QStringLiteral("00000123456797"));
    B.Sql(QStringLiteral("update TB_CUPOM set DFE_STATUS = 100"));
    BancoDados::TConexao c = B.Conectar();
    const QString arquivo = B.Arquivo(QStringLiteral("ArqZ.TXT"));
    for (const char* filtro : {"", "00123456797", "001.234.567-97", "00000123456797", "00.000.123/4567-97"}) {
        MontarVendasIdentificadasPAF(3, 2026, QString::fromLatin1(filtro), Exportador, Identificacao(), Empresa(), c,
                                     arquivo);
        const auto z = Ler(Teste::LinhasSemEAD(arquivo));
        ASSERT_EQ(Registros(z), (QStringList{"Z1", "Z2", "Z3", "Z4", "Z9"})) << filtro;
        EXPECT_EQ(z[3].Valor("CPF_CNPJ"), QStringLiteral("00000123456797")) << filtro;
        EXPECT_EQ(z[3].Numero("VL_TOTAL_VENDAS", 2), QStringLiteral("35.00")) << filtro;
        EXPECT_EQ(z[3].Valor("DATA_INI") + u'/' + z[3].Valor("DATA_FIM"), QStringLiteral("20260310/20260310"));
    }
}

// A stored document longer than its field is refused naming the coupon, never cut: cut to 14 digits,
// 112223330001819 is the shop's own CNPJ under a valid EAD.
TEST_F(ExportadorPAFNFCeTest, DocumentoMaiorQueOCampoRecusaOArquivoNomeandoOCupom) {
    B.Cupom(3, Manha, 65, ChaveOnline, QStringLiteral("N"), "10", QStringLiteral("112223330001819"));
    B.Sql(QStringLiteral("update TB_CUPOM set DFE_STATUS = 100"));
    const QString arquivo = B.Arquivo(QStringLiteral("RegistrosPAFNFCe.TXT"));
    QFile::remove(arquivo);
    EXPECT_RECUSA(Exportar(Dia, Dia), EKacTXTClassErro,
                  "(J1) DOCUMENTO FISCAL: O CPF/CNPJ do cliente \"112223330001819\" da NFC-e 1234 série 1 de "
                  "10/03/2026 excede o tamanho do campo!");
    EXPECT_FALSE(QFile::exists(arquivo));
}

// A coupon of 23:40 on 31 December on the state's clock is December's, dated
// the 31st, and one of 00:10 on 1 January is January's, in an SP and in an AM
// shop, whatever zone the computer runs in (each a child process with its own
// database): in the register file's J1 and in the identified-sales file's Z4.
TEST_F(ExportadorPAFNFCeTest, DiasDoEstadoEmQualquerFusoDoComputador) {
    if (Kestro::Teste::RodarEmCadaFusoDoComputador()) return;
    struct TCaso {
        const char* UF;
        const char* IE;
        int Offset;
    };
    for (const TCaso c : {TCaso{"SP", "110.042.490.114", -3 * 3600}, TCaso{"AM", "04.145.871-0", -4 * 3600}}) {
        SCOPED_TRACE(c.UF);
        B.Sql(QStringLiteral("delete from TB_CUPOM"));
        B.Sql(QStringLiteral("update TB_EMPRESA set UF = :UF, INSCR_ESTADUAL = :IE"),
              {{QStringLiteral("UF"), QString::fromLatin1(c.UF)}, {QStringLiteral("IE"), QString::fromLatin1(c.IE)}});
        const QDateTime dezembro(QDate(2026, 12, 31), QTime(23, 40), Qt::OffsetFromUTC, c.Offset);
        const QDateTime janeiro(QDate(2027, 1, 1), QTime(0, 10), Qt::OffsetFromUTC, c.Offset);
        B.Cupom(3, dezembro.toLocalTime(), 65, ChaveOnline, QStringLiteral("N"), "27.90", QStringLiteral("12345678909"));
        B.Cupom(3, janeiro.toLocalTime(), 65, ChaveOffline, QStringLiteral("N"), "30.90",
                QStringLiteral("11222333000181"));
        B.Sql(QStringLiteral("update TB_CUPOM set DFE_STATUS = 100"));

        const auto j1 = [&](const QDate& dia) {
            QStringList datas;
            for (const TLinhaPAF& l : Ler(Exportar(dia, dia)))
                if (l.Registro == u"J1") datas << l.Valor("DATA_EMISSAO") + u'/' + l.Valor("CHAVE_NF");
            return datas;
        };
        EXPECT_EQ(j1(QDate(2026, 12, 31)), QStringList{QStringLiteral("20261231/") + ChaveOnline});
        EXPECT_EQ(j1(QDate(2027, 1, 1)), QStringList{QStringLiteral("20270101/") + ChaveOffline});

        BancoDados::TConexao conexao = B.Conectar();
        const QString arquivo = B.Arquivo(QStringLiteral("ArqZ.TXT"));
        const auto z4 = [&](int mes, int ano) {
            MontarVendasIdentificadasPAF(mes, ano, {}, Exportador, Identificacao(), Empresa(), conexao, arquivo);
            QStringList linhas;
            for (const TLinhaPAF& l : Ler(Teste::LinhasSemEAD(arquivo)))
                if (l.Registro == u"Z4")
                    linhas << l.Valor("CPF_CNPJ") + u'/' + l.Valor("DATA_INI") + u'/' + l.Valor("DATA_FIM");
            return linhas;
        };
        EXPECT_EQ(z4(12, 2026), QStringList{QStringLiteral("00012345678909/20261231/20261231")});
        EXPECT_EQ(z4(1, 2027), QStringList{QStringLiteral("11222333000181/20270101/20270101")});
    }
}

TEST_F(ExportadorPAFNFCeTest, ArquivoAnteriorInteiroQuandoAGravacaoFalhaNoCaminho) {
    const QString arquivo = B.Arquivo(QStringLiteral("RegistrosPAFNFCe.TXT"));
    GravarArquivoTeste(arquivo, "arquivo anterior\r\n");
    QString assinado;
    TExportadorPAFNFCe falha(B.Pasta, [&](const QString& temporario) {
        assinado = temporario;
        throw EKacEADException(QStringLiteral("Chave recusada"));
    });
    BancoDados::TConexao c = B.Conectar();
    MontarRegistrosPAFNFCe(
        c, Empresa(), {}, {}, [&](const QString& t) { return Controle.VerificarTabela(c, t); }, falha, Dia, Dia);
    EXPECT_RECUSA(falha.GerarRegistros(QStringLiteral("RegistrosPAFNFCe.TXT")), EKacEADException, "Chave recusada");
    // The file was signed beside its name: the name, a braced GUID and ".tmp".
    static const QRegularExpression temporario(QStringLiteral("^RegistrosPAFNFCe\\.TXT\\.\\{[0-9a-f-]{36}\\}\\.tmp$"));
    EXPECT_TRUE(temporario.match(QFileInfo(assinado).fileName()).hasMatch()) << assinado.toStdString();
    EXPECT_EQ(LerArquivoTeste(arquivo), QByteArray("arquivo anterior\r\n"));
    EXPECT_EQ(Temporarios(), QStringList());

    EXPECT_RECUSA(Exportador.GerarRegistros(QStringLiteral("  ")), EArgumentException,
                  "Informe o nome do arquivo fiscal.");
    EXPECT_RECUSA(TExportadorPAFNFCe(B.Pasta, {}), EArgumentException, "Assinatura do arquivo fiscal nao configurada.");
}

TEST_F(ExportadorPAFNFCeTest, RegistroInvalidoNaoProduzArquivo) {
    B.Sql(QStringLiteral("update TB_EMPRESA set CNPJ = '11222333000100'"));
    BancoDados::TConexao c = B.Conectar();
    MontarRegistrosPAFNFCe(
        c, Empresa(), {}, {}, [&](const QString& t) { return Controle.VerificarTabela(c, t); }, Exportador, Dia, Dia);
    EXPECT_RECUSA(Exportador.GerarRegistros(QStringLiteral("RegistrosPAFNFCe.TXT")), EKacTXTClassErro,
                  "(U1) ESTABELECIMENTO: O CNPJ \"11222333000100\" digitado é inválido!");
    EXPECT_FALSE(QFile::exists(B.Arquivo(QStringLiteral("RegistrosPAFNFCe.TXT"))));
    EXPECT_EQ(Temporarios(), QStringList());
}

TEST_F(ExportadorPAFNFCeTest, MortoDuranteAGravacaoNadaPelaMetadeComONomeFinal) {
    const QString arquivo = B.Arquivo(QStringLiteral("RegistrosPAFNFCe.TXT"));
    GravarArquivoTeste(arquivo, "arquivo anterior\r\n");
    const Kestro::Teste::TExecucaoArmada r = Kestro::Teste::ExecutarComPontoFalha(
        QStringLiteral("kestro_fiscal_files_gravacao_interrompida"), {B.Pasta, QStringLiteral("RegistrosPAFNFCe.TXT")},
        QStringLiteral("arquivo_fiscal.escrito"));
    ASSERT_TRUE(r.Morto) << r.Saida.constData();
    EXPECT_EQ(LerArquivoTeste(arquivo), QByteArray("arquivo anterior\r\n"));
    // What was half written carries only the temporary's name.
    const QStringList restos = Temporarios();
    ASSERT_EQ(restos.size(), 1);
    EXPECT_TRUE(restos.first().startsWith(QStringLiteral("RegistrosPAFNFCe.TXT.{")));
    EXPECT_GT(QFileInfo(B.Arquivo(restos.first())).size(), 0);

    // The next start's writer removes what the dead run left, and only that;
    // so does the next export, for a complementary XML's hidden temporary.
    GravarArquivoTeste(B.Arquivo(QStringLiteral("outro.tmp")), "de outro programa");
    { const TExportadorPAFNFCe partida(B.Pasta, [](const QString&) {}); }
    EXPECT_EQ(Temporarios(), QStringList{QStringLiteral("outro.tmp")});
    const QString xmlMorto = QStringLiteral(".RegistrosPAFNFCe.TXT.xml.0123456789abcdef0123456789abcdef.tmp");
    GravarArquivoTeste(B.Arquivo(xmlMorto), "<menuFiscal>");
    (void)Exportar(Dia, Dia);
    EXPECT_EQ(Temporarios(), QStringList{QStringLiteral("outro.tmp")});
}

TEST_F(ExportadorPAFNFCeTest, XMLComplementarAnteriorSaiAntesDoNovoArquivo) {
    const QString arquivo = B.Arquivo(QStringLiteral("RegistrosPAFNFCe.TXT"));
    const QString xml = arquivo + QStringLiteral(".xml");
    GravarArquivoTeste(arquivo, "arquivo anterior\r\n");
    GravarArquivoTeste(xml, "<menuFiscal>anterior</menuFiscal>");
    // A file that never reached its name keeps the XML of its own generation.
    TExportadorPAFNFCe falha(B.Pasta, [](const QString&) { throw EKacEADException(QStringLiteral("Chave recusada")); });
    EXPECT_RECUSA(falha.GerarRegistros(QStringLiteral("RegistrosPAFNFCe.TXT")), EKacEADException, "Chave recusada");
    EXPECT_EQ(LerArquivoTeste(xml), QByteArray("<menuFiscal>anterior</menuFiscal>"));
    // The new file stands alone until its own XML is written.
    (void)Exportar(Dia, Dia);
    EXPECT_NE(LerArquivoTeste(arquivo), QByteArray("arquivo anterior\r\n"));
    EXPECT_FALSE(QFile::exists(xml));
}

} // namespace
} // namespace Kestro::PDV::Fiscal
