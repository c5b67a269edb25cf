#include "foundation/tablecontrol/ControleInclusaoExclusao.h"

#include <QFile>
#include <gtest/gtest.h>

#include "foundation/config/Credenciais.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/EsquemaTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

using BancoDados::TConexao;
using BancoDados::TOpcoesTransacao;
using BancoDados::TTransacao;

const QString Sal = QStringLiteral("k3Y9salT0x");

class ControleInExTest : public Teste::FixtureBanco {
protected:
    Teste::TModeloBanco Modelo() const override { return Teste::ModeloEsquema(); }

    // A row of TB_ECF, as the program's register or an outsider writes it.
    static void InserirTerminal(TTransacao& tx, int id) {
        tx.Executar(QStringLiteral("insert into TB_ECF (ECF_ID, TIPO) values (:ID, 'NFCE')"), {{"ID", id}});
    }

    bool Verificar(const QString& tabela) {
        TConexao c = Conectar();
        return FControle.VerificarTabela(c, tabela);
    }

    // isql on the database file, as somebody at the shop would do it.
    void ExecutarIsql(const QString& sql) { Kestro::Teste::ExecutarIsql(FBanco, sql); }

    TControleInEx FControle{Sal};
};

TEST(ControleInExDigestoTest, DigestosSaoMD5DoTextoComASalEmMaiusculas) {
    // RFC 1321 test vectors: the digest is the plain MD5 of the Windows-1252 text.
    EXPECT_EQ(MD5TextoAnsi(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_EQ(MD5TextoAnsi(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));

    const TControleInEx c(QStringLiteral("0123456789"));
    EXPECT_EQ(c.CalcularHashTabela(QStringLiteral("ab")), MD5TextoAnsi(QStringLiteral("ab0123456789")));
    EXPECT_EQ(c.CalcularHashTabela(QStringLiteral(" TB_ECF ")), c.CalcularHashTabela(QStringLiteral("TB_ECF")));
    EXPECT_EQ(c.CalcularHashCount(42), MD5TextoAnsi(QStringLiteral("420123456789")));
    EXPECT_NE(TControleInEx(QStringLiteral("9876543210")).CalcularHashCount(42), c.CalcularHashCount(42));

    EXPECT_RECUSA(TControleInEx(QStringLiteral("curta")), EArgumentException,
                  "Chave do controle das tabelas fiscais deve ter 10 caracteres");
}

TEST(ControleInExSalTest, SalEhCriadaUmaVezPorInstalacaoNoArquivoDeCredenciais) {
    const QString pasta = Teste::NovaPastaTemporaria(QStringLiteral("sal"));
    Configuracao::TCredenciaisPDV credenciais(pasta + QStringLiteral("/pdv.credenciais.ini"));
    const QString sal = SalControleInEx(credenciais);
    EXPECT_EQ(sal.size(), TamanhoSalControleInEx);
    EXPECT_EQ(SalControleInEx(credenciais), sal);
    Configuracao::TCredenciaisPDV relida(pasta + QStringLiteral("/pdv.credenciais.ini"));
    EXPECT_EQ(relida.Ler(QStringLiteral("SEGURANCA"), QStringLiteral("ChaveControleTabelas")), sal);
    EXPECT_EQ(QFile::permissions(credenciais.Arquivo()) & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_TRUE(Configuracao::ChaveSecreta(QStringLiteral("SEGURANCA"), QStringLiteral("ChaveControleTabelas")));

    const QString outra = Teste::NovaPastaTemporaria(QStringLiteral("sal"));
    Configuracao::TCredenciaisPDV outraInstalacao(outra + QStringLiteral("/pdv.credenciais.ini"));
    EXPECT_NE(SalControleInEx(outraInstalacao), sal);
}

TEST_F(ControleInExTest, PrimeiraVerificacaoGravaEUmaLinhaDeForaFalhaAte_ANovaContagem) {
    {
        TConexao c = Conectar();
        TTransacao tx = c.IniciarTransacao();
        InserirTerminal(tx, 1);
        tx.Confirmar();
    }
    EXPECT_TRUE(Verificar(QStringLiteral("TB_ECF"))); // no record yet: trusted and recorded
    EXPECT_TRUE(Verificar(QStringLiteral("TB_ECF")));
    EXPECT_TRUE(Verificar(QStringLiteral(" TB_ECF"))); // the same control row

    {
        TConexao c = Conectar();
        TTransacao tx = c.IniciarTransacao();
        InserirTerminal(tx, 2); // not through the control
        tx.Confirmar();
    }
    EXPECT_FALSE(Verificar(QStringLiteral("TB_ECF")));
    EXPECT_FALSE(Verificar(QStringLiteral("TB_ECF")));

    {
        TConexao c = Conectar();
        FControle.AtualizarTabela(c, QStringLiteral("TB_ECF"));
    }
    EXPECT_TRUE(Verificar(QStringLiteral("TB_ECF")));

    // One row out and another in keeps the count.
    {
        TConexao c = Conectar();
        TTransacao tx = c.IniciarTransacao();
        tx.Executar(QStringLiteral("delete from TB_ECF where ECF_ID = 1"));
        InserirTerminal(tx, 3);
        tx.Confirmar();
    }
    EXPECT_TRUE(Verificar(QStringLiteral("TB_ECF")));

    // The rows hold digests only, never the name or the salt.
    TConexao c = Conectar();
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    const auto r = tx.ConsultarRegistro(QStringLiteral("select TABELA, REG, CONTAGEM from TB_CONTROLE_IE"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Texto("TABELA"), FControle.CalcularHashTabela(QStringLiteral("TB_ECF")));
    EXPECT_EQ(r->Texto("REG"), FControle.CalcularHashCount(2));
    EXPECT_EQ(r->Inteiro64("CONTAGEM"), 2);
}

TEST_F(ControleInExTest, InclusoesDoProgramaFicamEmDiaMasALinhaDeForaContinuaAparecendo) {
    EXPECT_TRUE(Verificar(QStringLiteral("TB_ECF"))); // 0 rows recorded
    auto incluirPeloPrograma = [this](int id) {
        TConexao c = Conectar();
        TTransacao tx = c.IniciarTransacao();
        InserirTerminal(tx, id);
        FControle.RegistrarInclusoes(tx, QStringLiteral("TB_ECF"), 1);
        tx.Confirmar();
    };
    incluirPeloPrograma(1);
    incluirPeloPrograma(2);
    EXPECT_TRUE(Verificar(QStringLiteral("TB_ECF")));

    // A write that rolls back leaves the control as it was.
    {
        TConexao c = Conectar();
        TTransacao tx = c.IniciarTransacao();
        InserirTerminal(tx, 9);
        FControle.RegistrarInclusoes(tx, QStringLiteral("TB_ECF"), 1);
        tx.Desfazer();
    }
    EXPECT_TRUE(Verificar(QStringLiteral("TB_ECF")));

    EXPECT_TRUE(Verificar(QStringLiteral("TB_CUPOM")));
    ExecutarIsql(QStringLiteral("insert into TB_ECF (ECF_ID, TIPO) values (50, 'NFCE');\n"
                                "insert into TB_CUPOM (ECF, DT_EMISSAO) values (50, '2026-03-20 10:00:00');"));
    EXPECT_FALSE(Verificar(QStringLiteral("TB_ECF")));
    EXPECT_FALSE(Verificar(QStringLiteral("TB_CUPOM")));
    // The program's next writes do not make the outsider's row its own.
    incluirPeloPrograma(3);
    EXPECT_FALSE(Verificar(QStringLiteral("TB_ECF")));

    // A record changed from outside is not brought back in step by the program.
    {
        TConexao c = Conectar();
        TTransacao tx = c.IniciarTransacao();
        tx.Executar(QStringLiteral("update TB_CONTROLE_IE set CONTAGEM = CONTAGEM + 1"));
        tx.Confirmar();
    }
    incluirPeloPrograma(4);
    EXPECT_FALSE(Verificar(QStringLiteral("TB_ECF")));
}

TEST_F(ControleInExTest, PrimeiraInclusaoDoProgramaContaATabelaNaPropriaTransacao) {
    TConexao c = Conectar();
    {
        TTransacao tx = c.IniciarTransacao();
        InserirTerminal(tx, 1);
        InserirTerminal(tx, 2);
        FControle.RegistrarInclusoes(tx, QStringLiteral("TB_ECF"), 1);
        FControle.RegistrarInclusoes(tx, QStringLiteral("TB_ECF"), 0); // nothing changed: nothing read
        tx.Confirmar();
    }
    EXPECT_TRUE(FControle.VerificarTabela(c, QStringLiteral("TB_ECF")));
    {
        TTransacao tx = c.IniciarTransacao();
        tx.Executar(QStringLiteral("delete from TB_ECF where ECF_ID = 2"));
        FControle.RegistrarInclusoes(tx, QStringLiteral("TB_ECF"), -1);
        tx.Confirmar();
    }
    EXPECT_TRUE(FControle.VerificarTabela(c, QStringLiteral("TB_ECF")));
}

TEST_F(ControleInExTest, FalhasDoBancoTrazemOsTextosDoControle) {
    TConexao c = Conectar();
    // A table the database does not have: the check's text.
    EXPECT_TRUE(
        Teste::MensagemDaFalha([&] {
            (void)FControle.VerificarTabela(c, QStringLiteral("TB_SEM_TABELA"));
        }).startsWith(QStringLiteral("Ocorreu o seguinte erro ao tentar atualizar a tabela de control\r\n\r\n")));
    // A read-only transaction cannot record: the update's text.
    {
        TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
        EXPECT_TRUE(Teste::MensagemDaFalha([&] { FControle.Atualizar(tx, QStringLiteral("TB_ECF"), 1); })
                        .startsWith(QStringLiteral("Ocorreu o seguinte erro ao tentar atualizar a tabela de "
                                                   "controle.\r\n\r\n")));
    }
    // Only a plain identifier reaches the statement.
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    EXPECT_THROW((void)FControle.GetCountTabela(tx, QStringLiteral("TB_ECF; delete from TB_ECF")),
                 BancoDados::EBancoDados);
}

} // namespace
} // namespace Kestro::PDV::Fiscal
