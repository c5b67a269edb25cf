// Capture of a product's fiscal data and IBS/CBS rules on real Firebird: the
// register read and completed, the back-office rule in force, and the rules
// registered from web-service sales.
#include <gtest/gtest.h>

#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"
#include "nfce/emission/context/CapturaProdutoFiscal.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/EsquemaTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

using namespace Qt::Literals::StringLiterals;
using BancoDados::TConexao;

// Builds amounts from decimal text, so the expected values never pass through a double.
Currency M(const char* t) { return Currency::Parse(QString::fromLatin1(t)); }

// The fiscal date of the captures. The time is well past midnight on purpose for the validity
// tests: a rule ending on this day at 00:00 must still apply.
const QDateTime Hoje(QDate(2026, 3, 10), QTime(15, 20));

// Gives each test its own database and connection, so product numbers can be reused and rule
// counts start from what the test itself inserts. The lookups are closures with fixed answers,
// which makes every refusal depend on the values a test chooses.
class CapturaProdutoFiscal : public ::testing::Test {
protected:
    void SetUp() override {
        FBanco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
        FConexao = std::make_unique<TConexao>(FBanco.Parametros());
        FConexao->Abrir();
        // One NCM is unknown to the table: 99999999, well formed but refused.
        FConsultas.NCMExiste = [](const QString& ncm) { return ncm != u"99999999"; };
        // Only 22021000 has a CEST to offer; for other codes the empty answer leaves the field
        // missing.
        FConsultas.BuscarCEST = [](const QString& ncm) { return ncm == u"22021000" ? u"0300700"_s : QString(); };
        FConsultas.BuscarANP = [](int anp) { return anp == CodigoANPGLP ? u"GLP"_s : QString(); };
        FConsultas.BuscarAdRem = [](int) { return M("1.5"); };
        FConsultas.CFOPPermitido = CFOPPermitidoNFCe;
    }

    // Runs one statement in its own transaction and commits it before returning, so the capture
    // that follows finds the data in place.
    void Sql(const QString& sql, BancoDados::TListaParametros p = {}) {
        BancoDados::TTransacao tx = FConexao->IniciarTransacao();
        tx.Executar(sql, p);
        tx.Confirmar();
    }
    // Inserts a product with fixed rates: ICMS 18, PIS 1.65, COFINS 7.6, IBS 0.1 and 0, CBS 0.9.
    // The description is padded with blanks, while the expected messages show it trimmed.
    void Produto(int id, const char* cst, const char* ncm, int cfop, const char* cest = "", const char* classe = "") {
        Sql(u"insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, CST, NCM, CFOP, CEST, CCLASSTRIB, ALIQUOTA_VALOR, "
            "PIS_CST, PIS_ALIQ, COFINS_CST, COFINS_ALIQ, ALIQ_IBSUF, ALIQ_IBSMUN, ALIQ_CBS) values (:ID, :D, :CST, "
            ":NCM, :CFOP, :CEST, :CL, 18, '01', 1.65, '01', 7.6, 0.1, 0, 0.9)"_s,
            {{"ID", id},
             {"D", QStringLiteral(" Produto %1 ").arg(id)},
             {"CST", QString::fromLatin1(cst)},
             {"NCM", QString::fromLatin1(ncm)},
             {"CFOP", cfop},
             {"CEST", QString::fromLatin1(cest)},
             {"CL", QString::fromLatin1(classe)}});
    }
    // An active back-office batch with the classification enabled for NFC-e.
    QString Lote(const char* classe, const char* cst, const char* nfce = "1") {
        // The batch ID derives from the classification ("L-200001"), so a test creates one batch
        // per classification.
        const QString lote = u"L-"_s + QString::fromLatin1(classe);
        Sql(u"insert into TB_PDV_RTC_LOTE (ID, ORIGEM, ATIVO, PUBLICADO_EM) values (:ID, 'R', 'S', current_timestamp)"_s,
            {{"ID", lote}});
        Sql(u"insert into TB_PDV_RTC_CLASSE (ID_LOTE, CCLASSTRIB, CST_IBSCBS, IND_NFCE) values (:L, :C, :CST, :N)"_s,
            {{"L", lote},
             {"C", QString::fromLatin1(classe)},
             {"CST", QString::fromLatin1(cst)},
             {"N", QString::fromLatin1(nfce)}});
        return lote;
    }
    // `reducaoCBS` is bound to all three reduction columns, not just the CBS one. The municipal
    // rate of 0.05 differs from the 0 in the register, which lets a test see where a captured rate
    // came from. Without `fim` the end is stored as NULL, an open validity.
    void Regra(const QString& id, const QString& lote, const char* classe, const char* cst, const QDateTime& inicio,
               const QDateTime& fim = {}, const char* reducaoCBS = "0") {
        Sql(u"insert into TB_PDV_RTC_REGRA (ID, ID_LOTE, ORIGEM, CCLASSTRIB, CST_IBSCBS, INICIO_VIGENCIA, "
            "FIM_VIGENCIA, ALIQ_IBSUF, ALIQ_IBSMUN, ALIQ_CBS, P_RED_IBSUF, P_RED_IBSMUN, P_RED_CBS) values (:ID, :L, "
            "'R', :C, :CST, :I, :F, 0.1, 0.05, 0.9, :R, :R, :R)"_s,
            {{"ID", id},
             {"L", lote},
             {"C", QString::fromLatin1(classe)},
             {"CST", QString::fromLatin1(cst)},
             {"I", inicio},
             {"F", fim.isValid() ? BancoDados::TValor(fim) : BancoDados::TValor()},
             {"R", M(reducaoCBS)}});
    }
    // With `retaguarda` the capture demands a published rule in force; without it the register's
    // own rates are enough. Bar code, state and date are the same for every call.
    TProdutoFiscalNFCe Capturar(int id, bool retaguarda = false, const TConfiguracaoCFOP& cfop = {}) {
        return CapturarProdutoFiscal(*FConexao, id, u"7891000315507"_s, u"SP"_s, cfop, FConsultas, retaguarda, Hoje);
    }
    int Regras(const char* origem) {
        BancoDados::TTransacao tx = FConexao->IniciarTransacao();
        return tx
            .ConsultarValor(u"select count(*) from TB_PDV_RTC_REGRA where ORIGEM = :O"_s,
                            {{"O", QString::fromLatin1(origem)}})
            .ComoInteiro();
    }

    // Declared before the connection, so it is destroyed after it and the database outlives its
    // last user.
    Kestro::Teste::TBancoTeste FBanco;
    std::unique_ptr<TConexao> FConexao;
    TConsultasCadastroFiscal FConsultas;
};

TEST_F(CapturaProdutoFiscal, CadastroCompletadoPeloTerminal) {
    // The NCM is stored with punctuation and expected back as the eight digits 09012100.
    Produto(1, "000", "0901.21.00", 5101);
    // 5949 is not on the permitted list, so the capture has to replace it with the terminal's
    // default, 5102 for this taxed CST.
    Produto(2, "000", "09012100", 5949);
    // Tax substitution (situation 60) with no CEST in the register: the lookup by NCM supplies
    // 0300700, and 5405 is kept because it is permitted.
    Produto(3, "060", "22021000", 5405);
    Produto(4, "040", "09012100", 0, "", "200001");

    const TProdutoFiscalNFCe p1 = Capturar(1);
    EXPECT_EQ(p1.CFOP, u"5101");
    EXPECT_EQ(p1.NCM, u"09012100");
    EXPECT_EQ(p1.EAN, u"7891000315507");
    EXPECT_EQ(p1.UFConsumo, u"SP");
    EXPECT_EQ(p1.AliquotaICMS, M("18"));
    // No classification: the general rule with IBS 0.1 % and CBS 0.9 %.
    EXPECT_EQ(p1.CClassTrib, u"000001");
    EXPECT_EQ(p1.AliquotaIBSUF, M("0.1"));
    EXPECT_TRUE(p1.AliquotaIBSMun.IsZero());
    EXPECT_EQ(p1.AliquotaCBS, M("0.9"));
    EXPECT_EQ(Capturar(2).CFOP, u"5102");
    const TProdutoFiscalNFCe p3 = Capturar(3);
    EXPECT_EQ(p3.CEST, u"0300700");
    EXPECT_EQ(p3.CFOP, u"5405");
    EXPECT_EQ(Capturar(4).CClassTrib, u"200001");

    // With the terminal's default also set to 5949 there is nothing permitted to fall back on, so
    // the product that passed above is now refused.
    TConfiguracaoCFOP ruim;
    ruim.CFOPTributados = 5949;
    EXPECT_RECUSA((void)Capturar(2, false, ruim), EDatabaseError,
                  "Produto 2 - Produto 2. O CFOP do cadastro (5949) e o CFOP padrão do terminal (5949, tributado) "
                  "não são aceitos para esta NFC-e. Confira o CFOP do produto na retaguarda e o CFOP padrão em "
                  "/CONFIG → NFC-e. Atualize a carga se corrigir o produto.");
    EXPECT_RECUSA((void)Capturar(77), EDatabaseError,
                  "O produto 77 não está na base local do PDV. Confira o cadastro na retaguarda e atualize a carga "
                  "deste terminal.");
    // Product 1 has no classification. That was accepted above with the general rule 000001, but
    // is an error once a back-office rule is required.
    EXPECT_RECUSA((void)Capturar(1, true), EArgumentException,
                  "Produto 1 - Produto 1 sem classificação RTC. Informe o cClassTrib no cadastro do produto na "
                  "retaguarda e atualize a carga.");
}

// Every product here has a single fault, so the message must name exactly that field: a one-digit
// CST, a four-digit NCM, an NCM outside the table, and a missing CEST.
TEST_F(CapturaProdutoFiscal, CadastroRecusado) {
    Produto(1, "0", "09012100", 5102);
    Produto(2, "000", "0901", 5102);
    Produto(3, "000", "99999999", 5102);
    // Situation 60 needs a CEST, and the lookup has none for 09012100, so the gap cannot be
    // filled.
    Produto(4, "060", "09012100", 5405);
    const QString conselho =
        u"Confira o campo no cadastro fiscal do produto na retaguarda e atualize a carga do PDV."_s;
    EXPECT_RECUSA((void)Capturar(1), EDatabaseError,
                  ("Produto 1 - Produto 1. O campo CST está vazio ou incompleto. " + conselho).toStdString());
    EXPECT_RECUSA(
        (void)Capturar(2), EDatabaseError,
        ("Produto 2 - Produto 2. O NCM informado (0901) deve conter oito dígitos. " + conselho).toStdString());
    EXPECT_RECUSA((void)Capturar(3), EDatabaseError,
                  "Produto 3 - Produto 3. O NCM 99999999 não foi encontrado na tabela IBPT do PDV. Confira o NCM na "
                  "retaguarda e atualize a carga. Se o NCM estiver correto, peça ao suporte para verificar a "
                  "tabela IBPT.");
    EXPECT_RECUSA((void)Capturar(4), EDatabaseError,
                  ("Produto 4 - Produto 4. O CEST está ausente para o produto com substituição tributária. " + conselho)
                      .toStdString());
}

TEST_F(CapturaProdutoFiscal, RegraDaRetaguardaEmVigor) {
    Produto(5, "000", "09012100", 5102, "", "200001");
    const QString lote = Lote("200001", "200");
    // Ends on the fiscal date: still in force that day.
    Regra(u"R-200001"_s, lote, "200001", "200", QDateTime(QDate(2026, 1, 1), QTime()),
          QDateTime(QDate(2026, 3, 10), QTime(0, 0)), "60");
    // Captured at 15:20 against an end stored as 00:00 of the same day, so comparing full
    // date-times would wrongly find the rule expired.
    const TProdutoFiscalNFCe p = Capturar(5, true);
    EXPECT_EQ(p.RegraRTC.ID, u"R-200001");
    EXPECT_EQ(p.RegraRTC.CST, u"200");
    EXPECT_EQ(p.RegraRTC.ReducaoCBS, M("60"));
    EXPECT_TRUE(p.RegraRTC.TemFim);
    EXPECT_TRUE(p.RegraRTC.AliquotaCBSInformada);
    // The register holds 0 for this rate; 0.05 can only come from the rule.
    EXPECT_EQ(p.AliquotaIBSMun, M("0.05"));
    // Round trip of a snapshot that carries a rule, the case in which the "rtc" group is written
    // and read.
    EXPECT_EQ(TProdutoFiscalNFCe::DeJSON(p.ParaJSON()), p);

    // A second rule in force: the overlap is refused even though the first is valid.
    Regra(u"R-200001-B"_s, lote, "200001", "200", QDateTime(QDate(2026, 2, 1), QTime()), {}, "60");
    // The second rule starts on 1 February and has no end, so both cover 10 March.
    EXPECT_RECUSA((void)Capturar(5, true), EDatabaseError, "Vigencias RTC sobrepostas para 200001.");
}

// The steps build on each other with the same product: each one changes the stored rule or its
// classification so that the capture gets past the previous refusal and meets the next.
TEST_F(CapturaProdutoFiscal, RegraDaRetaguardaRecusada) {
    Produto(6, "000", "09012100", 5102, "", "000001");
    EXPECT_RECUSA((void)Capturar(6, true), ERegraRTCVigenteNaoEncontrada,
                  "Regra RTC vigente não encontrada para o cClassTrib 000001 do produto 6 - Produto 6. Cadastre ou "
                  "ajuste a vigência da regra na retaguarda e atualize a carga.");
    // Not in force yet on the fiscal date.
    const QString lote = Lote("000001", "000", "0");
    // Starts one day after the fiscal date, so the outcome must be the same as with no rule at
    // all.
    Regra(u"R-FUTURA"_s, lote, "000001", "000", QDateTime(QDate(2026, 3, 11), QTime()));
    EXPECT_THROW((void)Capturar(6, true), ERegraRTCVigenteNaoEncontrada);
    Regra(u"R-000001"_s, lote, "000001", "000", QDateTime(QDate(2026, 1, 1), QTime()));
    // The rule is now in force, and what stops it is the batch's classification, created with
    // IND_NFCE 0.
    EXPECT_RECUSA((void)Capturar(6, true), EDatabaseError, "Classificacao RTC 000001 nao esta habilitada para NFC-e.");
    Sql(u"update TB_PDV_RTC_CLASSE set IND_NFCE = '1'"_s);
    Sql(u"update TB_PDV_RTC_REGRA set P_RED_CBS = 10 where ID = 'R-000001'"_s);
    // A reduction of 10 is refused under CST 000, whereas the previous test had 60 accepted under
    // CST 200.
    EXPECT_RECUSA((void)Capturar(6, true), EDatabaseError, "Reducao RTC incompativel com a classificacao 000001.");
    // Clears the reduction and sets a presumed credit percentage without its code, leaving that
    // group half filled.
    Sql(u"update TB_PDV_RTC_REGRA set P_RED_CBS = 0, P_CREDPRES_CBS = 1 where ID = 'R-000001'"_s);
    EXPECT_RECUSA((void)Capturar(6, true), EDatabaseError, "Grupo RTC incompleto na classificacao 000001.");
    Sql(u"update TB_PDV_RTC_REGRA set P_CREDPRES_CBS = 0 where ID = 'R-000001'"_s);
    // Accepted once the values are back to zero. The future rule is still stored and must not
    // count as an overlap on 10 March.
    EXPECT_EQ(Capturar(6, true).RegraRTC.ID, u"R-000001");
    // An inactive batch publishes nothing.
    Sql(u"update TB_PDV_RTC_LOTE set ATIVO = 'N'"_s);
    EXPECT_THROW((void)Capturar(6, true), ERegraRTCVigenteNaoEncontrada);
}

TEST_F(CapturaProdutoFiscal, RegraDoWebserviceRegistradaUmaVez) {
    Produto(7, "000", "09012100", 5102, "", "000001");
    TProdutoFiscalNFCe p = Capturar(7);
    // The product was captured first without a rule; this call registers one from the rates of the
    // sale and attaches it.
    CapturarProdutoFiscalWeb(*FConexao, 3, u"000001"_s, M("0.1"), M("0"), M("0.9"), Hoje, p);
    const TRegraRTC primeira = p.RegraRTC;
    EXPECT_EQ(primeira.Origem, u"W");
    EXPECT_EQ(primeira.CST, u"000");
    // The sale sent a municipal rate of zero, which must count as informed and not as missing.
    EXPECT_TRUE(primeira.AliquotaMunicipioInformada);
    EXPECT_EQ(p.AliquotaCBS, M("0.9"));

    TProdutoFiscalNFCe q = Capturar(7);
    // The same classification, rates and date again: the stored rule must be found and reused,
    // leaving the count at one.
    CapturarProdutoFiscalWeb(*FConexao, 3, u"000001"_s, M("0.1"), M("0"), M("0.9"), Hoje, q);
    EXPECT_EQ(q.RegraRTC.ID, primeira.ID);
    EXPECT_EQ(Regras("W"), 1);

    // Only the CBS rate differs, 0.8 instead of 0.9, and that is enough for a second rule with its
    // own ID.
    const TRegraRTC outra = GarantirRegraRTCWeb(*FConexao, 3, u"000001"_s, M("0.1"), M("0"), M("0.8"), Hoje);
    EXPECT_NE(outra.ID, primeira.ID);
    EXPECT_EQ(Regras("W"), 2);
    // Reads both ORDEM values in one row; RDB$DATABASE is Firebird's single-row system table. The
    // later rule must have the greater number.
    BancoDados::TTransacao tx = FConexao->IniciarTransacao();
    const auto ordens =
        tx.ConsultarRegistro(u"select (select ORDEM from TB_PDV_RTC_REGRA where ID = :A) as A, "
                             "(select ORDEM from TB_PDV_RTC_REGRA where ID = :B) as B from RDB$DATABASE"_s,
                             {{"A", primeira.ID}, {"B", outra.ID}});
    EXPECT_GT(ordens->Inteiro64("B"), ordens->Inteiro64("A"));
    // Nothing was written, so the transaction is rolled back, and it ends before the next call
    // uses the same connection.
    tx.Desfazer();
    EXPECT_RECUSA((void)GarantirRegraRTCWeb(*FConexao, 0, u"000001"_s, M("0"), M("0"), M("0"), Hoje),
                  EArgumentException, "Dados RTC do webservice invalidos");
}

} // namespace
} // namespace Kestro::PDV::Fiscal
