// The master-data upload into the local database: text cleaning, the batch
// size, the row-count control kept in step, the transaction of a DAV, and the
// users' passwords in the terminal's stored form.
#include <gtest/gtest.h>

#include "foundation/core/SenhaArmazenada.h"
#include "foundation/database/Transacao.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/environment/ConexaoTeste.h"
#include "webservice/GravacaoCadastros.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::IntegracaoWS;

namespace {

class GravacaoCadastros : public Teste::FixtureBanco {
protected:
    Teste::TModeloBanco Modelo() const override { return Teste::ModeloEsquema(); }
    // The services and Confere share this one object, so the counts kept by an upload are verified
    // by the same control that wrote them.
    std::shared_ptr<const Fiscal::TControleInEx> Controle =
        std::make_shared<const Fiscal::TControleInEx>(QStringLiteral("salDaLoja9"));

    TDependenciasGravacao Dependencias() {
        // The factory captures the fixture, so the returned dependencies must not outlive it.
        return {[this] { return Conectar(); }, Controle};
    }
    // Reads through a connection of its own, so it sees only what the service has committed. Null
    // comes back as "<nulo>" to differ from an empty text, and trimming drops the padding of CHAR
    // columns.
    QString Texto(const QString& sql) {
        BancoDados::TConexao c = Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        const BancoDados::TValor v = tx.ConsultarValor(sql);
        return v.Nulo() ? QStringLiteral("<nulo>") : v.ComoTexto().trimmed();
    }
    bool Confere(const char* tabela) {
        BancoDados::TConexao c = Conectar();
        return Controle->VerificarTabela(c, QString::fromLatin1(tabela));
    }
    static TProduto Produto(int id, std::vector<TProdutoEan> eans = {}) {
        TProduto p;
        p.ID_PRODUTO = id;
        p.DESCRICAO = QStringLiteral("PRODUTO %1").arg(id);
        p.Eans = std::move(eans);
        return p;
    }
};

} // namespace

// The replacement is one for one: the ampersand in "O'Brien & Filhos*" becomes a blank between two
// blanks, so three remain, and the final asterisk becomes a blank that the trimming removes.
TEST(LimparTexto, TrocaOsCincoCaracteresPorBrancoEApara) {
    const struct {
        const char* Entrada;
        const char* Saida;
    } Casos[] = {
        {"O'Brien & Filhos*", "O Brien   Filhos"}, {"  \"50%\"  ", "50"},    {"***", ""},
        {"a'b\"c%d&e*f", "a b c d e f"},           {"sem nada", "sem nada"},
    };
    for (const auto& c : Casos)
        EXPECT_EQ(LimparTexto(QString::fromLatin1(c.Entrada)), QString::fromLatin1(c.Saida));
    // Control characters become blanks, as the NFC-e's XML writes them, line breaks too.
    EXPECT_EQ(LimparTexto(QStringLiteral("AGUA") + QChar(0) +
                          QStringLiteral("MINERAL\t500\x7f"
                                         "ML\x1b")),
              QStringLiteral("AGUA MINERAL 500 ML"));
    // Carriage return and line feed count separately, hence two blanks after "linha 1". The
    // closing U+2029 also turns into a blank, but at the end it is trimmed away.
    EXPECT_EQ(LimparTexto(QStringLiteral("linha 1\r\nlinha 2") + QChar(0x85) + u'3' + QChar(0x2029)),
              QStringLiteral("linha 1  linha 2 3"));
    // The accepted range runs from 0 to 2147483647, the largest 32-bit int. One more, 2147483648,
    // is refused instead of wrapping to a negative size.
    EXPECT_EQ(TamanhoLote(0), 0);
    EXPECT_EQ(TamanhoLote(2147483647), 2147483647);
    EXPECT_RECUSA((void)TamanhoLote(-1), EGravacaoCadastro, "Quantidade de registros fora do limite do lote");
    EXPECT_RECUSA((void)TamanhoLote(2147483648LL), EGravacaoCadastro, "Quantidade de registros fora do limite do lote");
}

TEST_F(GravacaoCadastros, TabelaSemColunasEDataNuncaDefinida) {
    BancoDados::TConexao c = Conectar();
    BancoDados::TTransacao tx = c.IniciarTransacao();
    EXPECT_RECUSA((void)LerColunasTabela(tx, QStringLiteral("TB_NAO_EXISTE")), EGravacaoCadastro,
                  "não foi possível obter a lista de campos da tabela \"TB_NAO_EXISTE\"");
    // Computed columns are not written.
    const auto colunas = LerColunasTabela(tx, QStringLiteral("TB_PDV_COMANDO"));
    for (const TColunaDestino& col : colunas)
        EXPECT_NE(col.Nome, QStringLiteral("EXECUTADO_EM"));
    // Ends the reading transaction before the service writes through its own connection.
    tx.Desfazer();

    TDAV dav;
    dav.ID_DAV = 5;
    // Only the number is set. In SQL a null on either side of || makes the whole text null, so the
    // expected string also proves that both dates were stored as the zero date and not left null.
    TDAVService(Dependencias()).Atualizar(dav);
    EXPECT_EQ(Texto(QStringLiteral("select DT_CADASTRO || '|' || DT_FECHAMENTO from TB_DAV where ID_DAV = 5")),
              QStringLiteral("1899-12-30 00:00:00.0000|1899-12-30 00:00:00.0000"));
}

TEST_F(GravacaoCadastros, ProdutosEDAVsMantemOControleDeRegistrosEmDia) {
    // An export before the upload records the tables as they are.
    EXPECT_TRUE(Confere("TB_PRODUTO"));
    EXPECT_TRUE(Confere("TB_DAV"));
    EXPECT_TRUE(Confere("TB_DAV_ITEM"));

    const std::vector<TProduto> primeira{Produto(1),
                                         Produto(2, {{QStringLiteral("7891234567895"), QStringLiteral("UN"), 1}})};
    TProdutoService(Dependencias()).Atualizar(&primeira);
    EXPECT_TRUE(Confere("TB_PRODUTO"));
    // Updating product 2 and adding 3 counts one row more.
    const std::vector<TProduto> segunda{Produto(2), Produto(3)};
    // Product 2 already exists, so the count goes from 2 to 3. Adding the batch size instead would
    // record 4 against 3 rows and the check would fail.
    TProdutoService(Dependencias()).Atualizar(&segunda);
    EXPECT_TRUE(Confere("TB_PRODUTO"));
    EXPECT_EQ(Texto(QStringLiteral("select count(*) from TB_PRODUTO")), QStringLiteral("3"));
    TProdutoService(Dependencias()).CadastrarItem(Produto(4));
    EXPECT_TRUE(Confere("TB_PRODUTO"));

    TDAV dav;
    dav.ID_DAV = 10;
    for (int i = 1; i <= 3; ++i) {
        TDAVItem item;
        item.ID_ITEM = i;
        item.ID_PRODUTO = 1;
        dav.Itens.push_back(item);
    }
    // The first upload writes three items; the second sends the same three and a fourth. The table
    // must end with 4 rows, not 7, and the control must follow.
    TDAVService(Dependencias()).Atualizar(dav);
    TDAVItem quarto;
    quarto.ID_ITEM = 4;
    dav.Itens.push_back(quarto);
    TDAVService(Dependencias()).Atualizar(dav);
    EXPECT_TRUE(Confere("TB_DAV"));
    EXPECT_TRUE(Confere("TB_DAV_ITEM"));
    EXPECT_EQ(Texto(QStringLiteral("select count(*) from TB_DAV_ITEM where ID_DAV = 10")), QStringLiteral("4"));

    // A row somebody else adds is still seen.
    BancoDados::TConexao c = Conectar();
    BancoDados::TTransacao tx = c.IniciarTransacao();
    // Written past the control on purpose. Products 1 to 4 are counted, this row makes 5 and
    // CadastrarItem makes 6 against a recorded 5. The service must add only its own row and not
    // recount the table, or it would hide the foreign one.
    tx.Executar(QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO) values (99, 'DE FORA')"));
    tx.Confirmar();
    TProdutoService(Dependencias()).CadastrarItem(Produto(5));
    EXPECT_FALSE(Confere("TB_PRODUTO"));
}

TEST_F(GravacaoCadastros, DAVComItemRecusadoNaoDeixaOCabecalho) {
    TDAV dav;
    dav.ID_DAV = 20;
    TDAVItem bom, ruim;
    bom.ID_ITEM = 1;
    ruim.ID_ITEM = 2;
    ruim.UNIDADE = QStringLiteral("UN");
    // Five digits do not fit the column, so the second item fails. The header and the valid first
    // item belong to the same transaction and must disappear with it.
    ruim.ALIQUOTA_TIPO = 12345; // CHAR(2)
    dav.Itens = {bom, ruim};
    EXPECT_THROW(TDAVService(Dependencias()).Atualizar(dav), BancoDados::EBancoDados);
    EXPECT_EQ(Texto(QStringLiteral("select count(*) from TB_DAV where ID_DAV = 20")), QStringLiteral("0"));
    EXPECT_EQ(Texto(QStringLiteral("select count(*) from TB_DAV_ITEM where ID_DAV = 20")), QStringLiteral("0"));
    // A value outside the CHECK fails with the database's message.
    dav.Itens = {bom};
    dav.SITUACAO = QStringLiteral("Z");
    // Caught by hand because the message matters: it has to carry the name of the violated
    // constraint.
    try {
        TDAVService(Dependencias()).Atualizar(dav);
        ADD_FAILURE() << "aceitou SITUACAO Z";
    } catch (const BancoDados::EBancoDados& e) {
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("CK_DAV_SITUACAO"))) << e.Mensagem().toStdString();
    }
    // Neither failed upload may have moved the recorded count.
    EXPECT_TRUE(Confere("TB_DAV"));
}

TEST(GravacaoUsuarios, SenhaNaFormaArmazenadaPassaNaConferenciaDoCaixa) {
    Teste::TConexaoTeste t;
    TDependenciasGravacao d;
    // No control is supplied here; the users' upload works with the connection factory alone.
    d.CriarConexao = [&t] { return t.Banco.Conectar(); };
    TUsuario sup, semSenha, operador;
    sup.ID_USUARIO = 50;
    sup.TIPO = QStringLiteral("S");
    sup.NOME = QStringLiteral("SUPERVISORA");
    // The asterisk and the percent sign are characters LimparTexto would blank. The refusal of
    // "Segr do 1" further down shows that the password is hashed as sent, without that cleaning.
    sup.SENHA = QStringLiteral("Segr*do%1");
    sup.ATIVO = QStringLiteral("S");
    semSenha = sup;
    semSenha.ID_USUARIO = 51;
    semSenha.SENHA = QStringLiteral("  ");
    operador = sup;
    operador.ID_USUARIO = 52;
    operador.TIPO = QStringLiteral("O");
    TUsuarioService(d).Atualizar({sup, semSenha, operador});
    {
        BancoDados::TConexao c = t.Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        const QString armazenada =
            tx.ConsultarValor(QStringLiteral("select SENHA from TB_USUARIO where ID_USUARIO = 50")).ComoTexto();
        EXPECT_TRUE(armazenada.startsWith(QStringLiteral("$argon2id$"))) << armazenada.toStdString();
        // The case is ignored so that a folded copy of the clear text would be noticed too.
        EXPECT_FALSE(armazenada.contains(QStringLiteral("Segr"), Qt::CaseInsensitive));
    }
    // The start-up converts passwords in clear: the empty one must stay unusable.
    auto& modulo = t.Iniciar();
    // As used here, 2 means the password matches, 1 that it does not, and 0 that the user is not a
    // supervisor. User 51, sent with a blank password, must get 1 for both an empty and a blank
    // attempt.
    EXPECT_EQ(modulo.ConferirSenhaSupervisor(50, QStringLiteral("Segr*do%1")), 2);
    EXPECT_EQ(modulo.ConferirSenhaSupervisor(50, QStringLiteral("Segr do 1")), 1);
    EXPECT_EQ(modulo.ConferirSenhaSupervisor(51, QString()), 1);
    EXPECT_EQ(modulo.ConferirSenhaSupervisor(51, QStringLiteral("  ")), 1);
    EXPECT_EQ(modulo.ConferirSenhaSupervisor(52, QStringLiteral("Segr*do%1")), 0); // an operator
    // The operator's check accepts "segr" for "Segr", so the case of the letters does not count
    // there.
    EXPECT_EQ(modulo.ConferirSenhaOperador(52, QStringLiteral("segr*do%1")), 2);
}
