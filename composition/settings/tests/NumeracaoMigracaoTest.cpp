/*
 * Exercises the adjustment of the last used NFC-e number against a database: how far it may move,
 * what refuses it, and how the text typed at saving time becomes an adjustment. Aplicar turns each
 * attempt into a text and commits on success, while Carregar and Ultimo read in transactions of
 * their own and so see what was committed. Venda and Sql prepare the rows that open or close the
 * numbering. These helpers share FConexao, which SetUp must have created first.
 */
#include <gtest/gtest.h>

#include "composition/settings/NumeracaoMigracao.h"
#include "composition/settings/VerificacoesCentral.h"
#include "foundation/database/Transacao.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/EsquemaTeste.h"

using namespace Kestro;
using namespace Kestro::BancoDados;
using namespace Kestro::PDV::Composicao;

namespace {

const QString kCnpj = QStringLiteral("11222333000181");

class NumeracaoMigracao : public Teste::FixtureBanco {
protected:
    Teste::TModeloBanco Modelo() const override { return Teste::ModeloEsquema(); }
    void SetUp() override {
        FixtureBanco::SetUp();
        // Connects after the base SetUp, since the database has to exist by then. A repeated SetUp
        // assigns over the old connection, which is destroyed once the new one is made.
        FConexao = std::make_unique<TConexao>(Conectar());
    }
    void Sql(const QString& sql) { Teste::Executar(*FConexao, sql); }
    // Applies in a transaction of its own; the refusal's text, or "<aceito>".
    QString Aplicar(int novo, int numeroNFCe = 0, int serie = 7, const QString& cnpj = kCnpj, int ambiente = 2) {
        try {
            TTransacao tx = FConexao->IniciarTransacao();
            TNumeracaoMigracao::Aplicar(tx, cnpj, ambiente, novo, numeroNFCe, serie, serie);
            tx.Confirmar();
        } catch (const Kestro::Exception& e) {
            return e.Mensagem();
        }
        return QStringLiteral("<aceito>");
    }
    int Ultimo() {
        TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
        // max over no rows is null and coalesce turns that into -1, so a counter not yet written
        // differs from one standing at 0. The filter is fixed to the default identity of Aplicar.
        return tx
            .ConsultarValor(QStringLiteral("select coalesce(max(ULTIMO_NUMERO), -1) from TB_PDV_FISCAL_NUMERACAO "
                                           "where CNPJ = :C and AMBIENTE = 2 and SERIE = 7"),
                            {{QStringLiteral("C"), kCnpj}})
            .ComoInteiro();
    }
    TNumeracaoCarregada Carregar(int numeroNFCe) {
        TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
        return CarregarNumeracaoMigracao(tx, {kCnpj, 2, 7}, 7, numeroNFCe);
    }
    // A sale of terminal 7 in `estado`, with a fiscal pendency in `pendencia` when given.
    void Venda(const QString& id, const QString& estado, const QString& pendencia = {}) {
        Sql(QStringLiteral("insert into TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, CRIADA_EM, "
                           "DADOS_HISTORICOS) values ('%1', 'CMD-%1', 7, 1, '%2', current_timestamp, '{}')")
                .arg(id, estado));
        // The pendency's key is derived from the sale's: sale V4 gets P-V4, which a fiscal
        // document can then refer to.
        if (!pendencia.isEmpty())
            Sql(QStringLiteral("insert into TB_PDV_FISCAL_PENDENCIA (ID, ID_VENDA, ESTADO) values ('P-%1', '%1', '%2')")
                    .arg(id, pendencia));
    }
    std::unique_ptr<TConexao> FConexao;
};

} // namespace

TEST_F(NumeracaoMigracao, SoAvancaENaoPassaDoLimite) {
    EXPECT_EQ(Carregar(0).NumeroInicial, 0);
    EXPECT_EQ(Carregar(0).LinhaIdentidade(), QStringLiteral("CNPJ 11222333000181 | Serie 007 | Homologacao"));
    EXPECT_EQ(Aplicar(500), QStringLiteral("<aceito>"));
    EXPECT_EQ(Ultimo(), 500); // the next NFC-e takes 501
    EXPECT_EQ(Carregar(0).NumeroInicial, 500);
    EXPECT_EQ(Aplicar(499), QStringLiteral("Nao e permitido reduzir a numeracao fiscal."));
    // 600 is above the counter's 500 but below the configured 700: the new number may fall under
    // neither.
    EXPECT_EQ(Aplicar(600, 700), QStringLiteral("Nao e permitido reduzir a numeracao fiscal."));
    EXPECT_EQ(Aplicar(999999999), QStringLiteral("Ultimo numero: informe de 0 a 999999998."));
    // The top is 999999998 because the next NFC-e takes the number after it, 999999999, the last
    // one with nine digits.
    EXPECT_EQ(Aplicar(999999998), QStringLiteral("<aceito>"));
    EXPECT_EQ(Ultimo(), 999999998);
    // Each tuple spoils one part of the identity: series 0 and 1000 lie just outside 1 to 999, the
    // CNPJ has 13 digits instead of 14, and the environment is 3.
    for (const auto& [serie, cnpj, ambiente] :
         {std::tuple{0, kCnpj, 2}, std::tuple{1000, kCnpj, 2}, std::tuple{7, QStringLiteral("1122233300018"), 2},
          std::tuple{7, kCnpj, 3}})
        EXPECT_EQ(Aplicar(10, 0, serie, cnpj, ambiente), QStringLiteral("Identidade fiscal do terminal invalida."));

    // The largest of the configured number, the counter and the legacy coupons.
    Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, DFE_SERIE, DFE_NUMERO, DFE_MODELO) "
                       "values (7, current_timestamp, 7, 2000000000, 65)"));
    // The coupon's 2000000000 beats both the argument 5 and the counter at 999999998. Loading thus
    // reports a number above the limit that Aplicar accepts.
    EXPECT_EQ(Carregar(5).NumeroInicial, 2000000000);

    // Default constructed, not started by a connection. The number 1 would also be a reduction,
    // yet the missing transaction is what gets reported.
    TTransacao inativa;
    EXPECT_RECUSA(TNumeracaoMigracao::Aplicar(inativa, kCnpj, 2, 1, 0, 7, 7), EInvalidOpException,
                  "Ajuste de numeracao exige transacao da central.");
}

TEST_F(NumeracaoMigracao, RecusadoDepoisDaPrimeiraReservaOuComVendaEsperandoANFCe) {
    struct TCaso {
        std::function<void()> Preparar;
        QString Resultado;
    };
    // The lambdas reach the fixture through `this`, so they use the connection that is current
    // when they run, not the one present when the table was built.
    const TCaso casos[] = {
        {[&] { Venda(QStringLiteral("V1"), QStringLiteral("EDICAO")); },
         QStringLiteral("Conclua as vendas e pendencias antes do ajuste inicial.")},
        // A concluded sale whose NFC-e is still pending keeps the numbering closed.
        {[&] { Venda(QStringLiteral("V2"), QStringLiteral("CONCLUIDA"), QStringLiteral("AGUARDANDO")); },
         QStringLiteral("Conclua as vendas e pendencias antes do ajuste inicial.")},
        {[&] { Venda(QStringLiteral("V3"), QStringLiteral("CONCLUIDA"), QStringLiteral("CONCLUIDA")); },
         QStringLiteral("<aceito>")},
        {[&] {
             // The sale is in the same state as the accepted V3, which leaves the reserved
             // document as the reason for the refusal.
             Venda(QStringLiteral("V4"), QStringLiteral("CONCLUIDA"), QStringLiteral("CONCLUIDA"));
             Sql(QStringLiteral("insert into TB_PDV_FISCAL_DOCUMENTO (ID, ID_PENDENCIA, CNPJ, AMBIENTE, SERIE, NUMERO, "
                                "TP_EMISSAO) values ('D4', 'P-V4', '%1', 2, 7, 1, 1)")
                     .arg(kCnpj));
         },
         QStringLiteral("Ajuste de migracao permitido somente antes da primeira reserva fiscal.")},
        {[&] {
             Sql(QStringLiteral(
                     "insert into TB_PDV_INUT_MANUAL (ID, CNPJ, UF, AMBIENTE, ANO, SERIE, NUM_INICIAL, NUM_FINAL, "
                     "JUSTIFICATIVA) values ('I1', '%1', 'SP', 2, 26, 7, 1, 5, 'numeracao pulada na migracao')")
                     .arg(kCnpj));
         },
         QStringLiteral("Ja existe pedido de inutilizacao nesta identidade fiscal.")},
        {[&] {
             // Coupon number 3 is far below the 500 asked for, so its presence refuses the
             // adjustment, not its size.
             Sql(QStringLiteral(
                 "insert into TB_CUPOM (ECF, DT_EMISSAO, DFE_SERIE, DFE_NUMERO) values (7, current_timestamp, 7, 3)"));
         },
         QStringLiteral("Ja existe numeracao no acervo de cupons desta serie.")},
    };
    for (const TCaso& c : casos) {
        SetUp(); // a fresh database for each case
        c.Preparar();
        EXPECT_EQ(Aplicar(500), c.Resultado);
        // A refusal must also leave the counter unwritten, hence -1.
        EXPECT_EQ(Ultimo(), c.Resultado == QStringLiteral("<aceito>") ? 500 : -1);
    }
}

TEST_F(NumeracaoMigracao, NaGravacaoOMesmoNumeroNadaFazEIdentidadeMudadaPedeReabrir) {
    const TNumeracaoCarregada carregada = Carregar(0);
    TTransacao tx = FConexao->IniciarTransacao();
    // The number shown, typed again: nothing, even with the environment changed.
    EXPECT_FALSE(AjustarNumeracaoNaGravacao(tx, QStringLiteral(" 0 "), carregada, {kCnpj, 1, 7}, 7, 7, 0));
    EXPECT_RECUSA((void)AjustarNumeracaoNaGravacao(tx, QStringLiteral("50"), carregada, {kCnpj, 1, 7}, 7, 7, 0),
                  EInvalidOpException,
                  "Salve e reabra a central apos alterar CNPJ, terminal ou ambiente antes de ajustar a numeracao.");
    // The identity is back to the loaded one; now the two numbers after it differ, 7 and 8, and
    // that alone brings the same refusal.
    EXPECT_RECUSA((void)AjustarNumeracaoNaGravacao(tx, QStringLiteral("50"), carregada, {kCnpj, 2, 7}, 7, 8, 0),
                  EInvalidOpException,
                  "Salve e reabra a central apos alterar CNPJ, terminal ou ambiente antes de ajustar a numeracao.");
    EXPECT_RECUSA((void)AjustarNumeracaoNaGravacao(tx, QStringLiteral("5x"), carregada, {kCnpj, 2, 7}, 7, 7, 0),
                  EArgumentException, "Informe o ultimo numero inteiro da NFC-e.");
    // The refusals above left the transaction usable. Ultimo reads from another transaction, so
    // Confirmar has to come before it.
    EXPECT_TRUE(AjustarNumeracaoNaGravacao(tx, QStringLiteral("50"), carregada, {kCnpj, 2, 7}, 7, 7, 0));
    tx.Confirmar();
    EXPECT_EQ(Ultimo(), 50);
}
