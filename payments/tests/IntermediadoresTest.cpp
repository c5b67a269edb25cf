// Payment intermediaries: when one is required, the record's rules, and the
// register over the real database with two writers.
#include <gtest/gtest.h>

#include "foundation/database/Transacao.h"
#include "nfce/document/ValidadorDocumentos.h"
#include "payments/IntermediadoresFireDAC.h"
#include "payments/tests/PagamentosTeste.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Pagamentos {
namespace {

using M_ = Vendas::TMeioPagamentoVenda;

// The CNPJ check is passed in as a function, so the rules and the store take it from the caller.
// An empty function is refused with EArgumentNilException.
const TValidarCNPJ CNPJValido = [](const QString& c) { return Fiscal::NFe::ValidarCNPJ(c); };

using Teste::Recusa;

TIdentidadeIntermediadorPagamento Banco() {
    return {QStringLiteral("BCO"), QStringLiteral("Banco Teste"), QStringLiteral("11222333000181"),
            QStringLiteral("LOJA-9"), 1};
}

// A record that was never saved: its revision is left at the default, which a save takes as new
// and IdentidadePagamento refuses. Its data matches the identity in Banco.
TIntermediador Registro(const char* codigo = "BCO") {
    TIntermediador i;
    i.Codigo = QString::fromUtf8(codigo);
    i.Nome = QStringLiteral("Banco Teste");
    i.CNPJ = QStringLiteral("11222333000181");
    i.IdentificacaoEstabelecimento = QStringLiteral("LOJA-9");
    return i;
}

TEST(Intermediadores, ObrigatorioSoEmSCParaPixSiTefEPOS) {
    struct TCaso {
        const char* UF;
        M_ Meio;
        bool Obrigatorio;
    };
    // The state is compared trimmed and without regard to case, so " sc " counts as SC. Even in
    // SC, cash, store credit and manually entered credit need no intermediary, and an empty state
    // requires none.
    const TCaso casos[] = {
        {" sc ", M_::mpPOS, true},     {"SC", M_::mpSiTef, true},        {"Sc", M_::mpPixManual, true},
        {"SP", M_::mpPOS, false},      {"SC", M_::mpDinheiro, false},    {"SC", M_::mpCrediario, false},
        {"SC", M_::mpCreditoManual, false}, {"", M_::mpPOS, false},
    };
    for (const TCaso& c : casos) {
        const QString uf = QString::fromLatin1(c.UF);
        EXPECT_EQ(IntermediadorObrigatorio(uf, c.Meio), c.Obrigatorio) << c.UF << static_cast<int>(c.Meio);
        // Recusa gives the message of the refusal, and the empty text stands for no refusal.
        EXPECT_EQ(Recusa([&] { ValidarIntermediadorPagamento(uf, c.Meio, {}); }),
                  c.Obrigatorio ? "Selecione o intermediador antes de iniciar este pagamento." : "");
        // Without a selection procedure the required identity is refused too.
        EXPECT_EQ(Recusa([&] { (void)ResolverIntermediadorPagamento(uf, c.Meio, {}, {}); }),
                  c.Obrigatorio ? "Selecione o intermediador antes de iniciar este pagamento." : "");
    }
    // The checks above compare only the message, so the exception type is pinned separately.
    EXPECT_THROW(ValidarIntermediadorPagamento(QStringLiteral(" sc "), M_::mpPOS, {}), EIntermediador);
}

TEST(Intermediadores, ResolverMantemAIdentidadeJaNoPagamento) {
    int selecoes = 0;
    const TSelecionarIntermediador selecionar = [&](TIdentidadeIntermediadorPagamento& i) {
        ++selecoes;
        i = Banco();
    };
    // An identity already on the payment is returned as it is, whether the state requires one or
    // not, and the selection is not called.
    for (const char* uf : {"SC", "SP"})
        EXPECT_EQ(ResolverIntermediadorPagamento(QString::fromLatin1(uf), M_::mpPOS, Banco(), selecionar), Banco());
    EXPECT_EQ(selecoes, 0);
    // With nothing carried and nothing required, the operator is not asked and the identity stays
    // empty.
    EXPECT_FALSE(ResolverIntermediadorPagamento("SP", M_::mpPOS, {}, selecionar).PossuiDados());
    EXPECT_EQ(selecoes, 0);
    EXPECT_EQ(ResolverIntermediadorPagamento("SC", M_::mpPOS, {}, selecionar), Banco());
    EXPECT_EQ(selecoes, 1);
    // An invalid carried identity is refused by the identity's rules.
    TIdentidadeIntermediadorPagamento ruim = Banco();
    // Revision 0 makes the identity invalid. It is refused even for cash in SP, where none is
    // needed: carried data is checked whenever it is there.
    ruim.Revisao = 0;
    EXPECT_EQ(Recusa([&] { (void)ResolverIntermediadorPagamento("SP", M_::mpDinheiro, ruim, selecionar); }),
              "Identidade do intermediador: CNPJ ou revisao invalida");
    // A selection that fills nothing is refused.
    EXPECT_EQ(Recusa([] { (void)ResolverIntermediadorPagamento("SC", M_::mpPixManual, {}, [](auto&) {}); }),
              "Selecione o intermediador antes de iniciar este pagamento.");
}

TEST(Intermediadores, RegrasDoCadastro) {
    struct TCaso {
        const char* Nome;
        std::function<void(TIntermediador&)> Mudar;
        const char* Mensagem;
    };
    // Each case breaks one rule of a valid record. The masked CNPJ has 18 characters and fails on
    // the length limit before its digits are looked at, while the one with 13 digits passes the
    // limit and fails the CNPJ check. The largest 32-bit revision is refused, as a save could not
    // add one to it.
    const TCaso casos[] = {
        {"codigo acentuado", [](auto& i) { i.Codigo = "ação"; },
         "Codigo do intermediador: use letras sem acento, numeros, _ ou -."},
        {"codigo de 11", [](auto& i) { i.Codigo = "ABCDEFGHIJK"; }, "Codigo do intermediador: limite de 10 caracteres."},
        {"sem codigo", [](auto& i) { i.Codigo = ""; }, "Preencha Codigo do intermediador."},
        {"nome com tab", [](auto& i) { i.Nome = "Banco\tX"; },
         "Nome fantasia do intermediador: caractere de controle invalido."},
        {"sem identificacao", [](auto& i) { i.IdentificacaoEstabelecimento = ""; },
         "Preencha Identificacao do estabelecimento na plataforma."},
        {"cnpj com mascara", [](auto& i) { i.CNPJ = "11.222.333/0001-81"; },
         "CNPJ do intermediador: limite de 14 caracteres."},
        {"cnpj com digito errado", [](auto& i) { i.CNPJ = "11222333000182"; },
         "CNPJ do intermediador invalido. Informe os 14 digitos."},
        {"cnpj curto", [](auto& i) { i.CNPJ = "1122233300018"; },
         "CNPJ do intermediador invalido. Informe os 14 digitos."},
        {"revisao negativa", [](auto& i) { i.Revisao = -1; }, "Revisao do cadastro invalida."},
        {"revisao maxima", [](auto& i) { i.Revisao = 2147483647; }, "Revisao do cadastro invalida."},
        {"valido", [](auto&) {}, ""},
    };
    for (const TCaso& c : casos) {
        TIntermediador i = Registro();
        c.Mudar(i);
        // Normalising comes first, so the rules see the trimmed code in capitals.
        EXPECT_EQ(Recusa([&] { i.Normalizado().Validar(CNPJValido); }), QString::fromUtf8(c.Mensagem)) << c.Nome;
    }
    EXPECT_THROW(Registro().Validar({}), EArgumentNilException);
    EXPECT_EQ(Registro(" ab-1 ").Normalizado().Codigo, "AB-1");

    TIntermediador salvo = Registro();
    salvo.Revisao = 4;
    // The record has a revision, so its code is fixed: "OUTRO" is ignored and "BCO" stays, as does
    // revision 4. A record not yet saved takes the new code, as "NOVO" shows below.
    const TIntermediador editado = salvo.ComAlteracoes("OUTRO", "Novo Nome", "11444777000161", "L2", false);
    EXPECT_EQ(editado.Codigo, "BCO");
    EXPECT_EQ(editado.Revisao, 4);
    EXPECT_EQ(editado.Nome, "Novo Nome");
    EXPECT_FALSE(editado.Ativo);
    EXPECT_EQ(Registro().ComAlteracoes("NOVO", "n", "c", "i", true).Codigo, "NOVO");

    EXPECT_EQ(Recusa([&] { (void)Registro().IdentidadePagamento(); }),
              "Grave o cadastro do intermediador antes de utiliza-lo.");
    // The edited record has revision 4 and so counts as saved; being inactive is what refuses it.
    EXPECT_EQ(Recusa([&] { (void)editado.IdentidadePagamento(); }), "Intermediador inativo. Selecione um cadastro ativo.");
    // The identity is built from the normalised record, so " bco " comes out as "BCO".
    salvo.Codigo = QStringLiteral(" bco ");
    EXPECT_EQ(salvo.IdentidadePagamento(),
              (TIdentidadeIntermediadorPagamento{"BCO", "Banco Teste", "11222333000181", "LOJA-9", 4}));
}

class IntermediadoresFireDACTest : public ::testing::Test {
protected:
    void SetUp() override { FBanco = Kestro::Teste::TBancoTeste::Novo(Vendas::Teste::ModeloEsquema()); }
    // Opens a new connection on each call, all to the same test database. The tests with two
    // writers depend on the connections being separate.
    std::shared_ptr<BancoDados::TConexao> Conexao() {
        auto c = std::make_shared<BancoDados::TConexao>(FBanco.Parametros());
        c->Abrir();
        return c;
    }
    // Belongs to the fixture, so it outlives the stores and connections local to a test body.
    Kestro::Teste::TBancoTeste FBanco;
};

TEST_F(IntermediadoresFireDACTest, SalvaCarregaListaEConfereRevisao) {
    TIntermediadoresFireDAC loja(Conexao(), CNPJValido);
    TIntermediador novo = Registro(" ab-1 ");
    novo.Nome = QStringLiteral("  Plataforma Ç  ");
    // The returned record is the normalised one with its new revision, and later edits must start
    // from it, not from the record passed in.
    const TIntermediador salvo = loja.Salvar(novo);
    EXPECT_EQ(salvo.Codigo, "AB-1");
    EXPECT_EQ(salvo.Nome, "Plataforma Ç");
    EXPECT_EQ(salvo.Revisao, 1);
    EXPECT_EQ(loja.Carregar(QStringLiteral(" ab-1")), salvo);
    loja.Salvar(Registro("ZZ"));
    TIntermediador inativo = Registro("MM");
    inativo.Ativo = false;
    loja.Salvar(inativo);
    QStringList codigos;
    for (const TIntermediador& i : loja.Listar()) codigos << i.Codigo;
    // The list follows the code, not the order of saving, and includes the inactive MM;
    // IntermediadoresAtivos leaves that one out.
    EXPECT_EQ(codigos.join(','), "AB-1,MM,ZZ");
    EXPECT_EQ(IntermediadoresAtivos(loja).size(), 2);

    TIntermediador mudado = salvo;
    mudado.IdentificacaoEstabelecimento = QStringLiteral("LOJA-10");
    // The edit carries revision 1, which matches the row, so the save goes through and the row
    // moves to 2.
    const TIntermediador segundo = loja.Salvar(mudado);
    EXPECT_EQ(segundo.Revisao, 2);
    EXPECT_EQ(loja.Carregar("AB-1").IdentificacaoEstabelecimento, "LOJA-10");

    // Without a revision the save is an insertion, and "ab-1" normalises to the existing "AB-1".
    EXPECT_EQ(Recusa([&] { (void)loja.Salvar(Registro("ab-1")); }), "Codigo do intermediador ja cadastrado.");
    // This copy still carries revision 1 while the row is at 2, so it is stale and must not
    // overwrite the newer data.
    EXPECT_EQ(Recusa([&] { (void)loja.Salvar(mudado); }),
              "Cadastro alterado por outra operacao. Recarregue antes de salvar.");
    EXPECT_EQ(Recusa([&] { (void)loja.Carregar("XX"); }), "Intermediador nao encontrado.");
    // A rule broken before the database is touched.
    EXPECT_EQ(Recusa([&] { (void)loja.Salvar(Registro("a b")); }),
              "Codigo do intermediador: use letras sem acento, numeros, _ ou -.");
    // None of the refused saves moved the revision.
    EXPECT_EQ(loja.Carregar("AB-1").Revisao, 2);
}

TEST_F(IntermediadoresFireDACTest, DuasJanelasSalvandoOMesmoCadastro) {
    auto c1 = Conexao();
    auto c2 = Conexao();
    TIntermediadoresFireDAC janela1(c1, CNPJValido);
    TIntermediadoresFireDAC janela2(c2, CNPJValido);
    // Both windows start from revision 1. The first save takes the row to 2, so the second
    // window's copy, still at 1, is refused.
    const TIntermediador lido = janela1.Salvar(Registro());
    ASSERT_EQ(janela2.Carregar("BCO"), lido);

    TIntermediador a = lido;
    a.Nome = QStringLiteral("Primeira");
    janela1.Salvar(a);
    TIntermediador b = lido;
    b.Nome = QStringLiteral("Segunda");
    EXPECT_EQ(Recusa([&] { (void)janela2.Salvar(b); }),
              "Cadastro alterado por outra operacao. Recarregue antes de salvar.");

    // While another save holds the row, the same answer, at once.
    const TIntermediador atual = janela2.Carregar("BCO");
    BancoDados::TTransacao segurando = c1->IniciarTransacao();
    // The update stays uncommitted, so its transaction keeps the row locked for the other
    // connection.
    segurando.Executar(QStringLiteral("update TB_PDV_INTERMEDIADOR set NOME = 'X' where CODIGO = 'BCO'"));
    TIntermediador c = atual;
    c.Nome = QStringLiteral("Terceira");
    // The revision carried here is the current one, so it is the lock that causes this refusal and
    // not the comparison of revisions.
    EXPECT_EQ(Recusa([&] { (void)janela2.Salvar(c); }),
              "Cadastro alterado por outra operacao. Recarregue antes de salvar.");
    // A connection inside a transaction may not save.
    EXPECT_EQ(Recusa([&] { (void)janela1.Salvar(c); }), "Cadastro exige transacao propria.");
    // The rollback drops the name 'X' and frees the row. The same record, still at revision 2, now
    // saves and becomes 3.
    segurando.Desfazer();
    EXPECT_EQ(janela2.Salvar(c).Revisao, 3);
    EXPECT_EQ(janela1.Carregar("BCO").Nome, "Terceira");
}

TEST_F(IntermediadoresFireDACTest, ConfirmacaoReleOCadastro) {
    TIntermediadoresFireDAC loja(Conexao(), CNPJValido);
    const TIntermediador escolhido = loja.Salvar(Registro());
    QStringList recargas;
    // Keeps the code that each reload asks to select, with "-" for an empty one. The first
    // confirmation finds the record unchanged and asks for no reload.
    const auto recarregar = [&](const QString& codigo) { recargas << (codigo.isEmpty() ? "-" : codigo); };
    EXPECT_EQ(ConfirmarIntermediador(escolhido, loja, recarregar), escolhido.IdentidadePagamento());

    TIntermediador mudado = escolhido;
    mudado.Nome = QStringLiteral("Banco Renomeado");
    const TIntermediador novo = loja.Salvar(mudado);
    // The chosen copy has revision 1 and the stored row 2, so the operator must confirm again, and
    // the reload is asked for with the code "BCO".
    EXPECT_EQ(Recusa([&] { (void)ConfirmarIntermediador(escolhido, loja, recarregar); }),
              "Cadastro atualizado. Confira os dados e confirme novamente.");
    TIntermediador inativo = novo;
    inativo.Ativo = false;
    loja.Salvar(inativo);
    // This copy is stale as well, at 2 against 3, but being inactive is reported first. The reload
    // gets an empty code, as the record can no longer be chosen.
    EXPECT_EQ(Recusa([&] { (void)ConfirmarIntermediador(novo, loja, recarregar); }),
              "Intermediador inativado. Selecione outro cadastro ativo.");
    EXPECT_EQ(recargas.join(','), "BCO,-");
}

TEST_F(IntermediadoresFireDACTest, SessaoLocalAbreEFechaAConexao) {
    QString nome;
    // The first function fills in the connection parameters and the last one does the work on a
    // store that is handed to it by reference for that session.
    TIntermediadoresFireDAC::EmSessaoLocal([&](BancoDados::TParametrosConexao& p) { p = FBanco.Parametros(); },
                                           CNPJValido,
                                           [&](IIntermediadores& r) { nome = r.Salvar(Registro()).Nome; });
    EXPECT_EQ(nome, "Banco Teste");
    // A refusal raised inside the work passes out of the session with its type intact.
    EXPECT_THROW(TIntermediadoresFireDAC::EmSessaoLocal(
                     [&](BancoDados::TParametrosConexao& p) { p = FBanco.Parametros(); }, CNPJValido,
                     [](IIntermediadores& r) { (void)r.Carregar("NADA"); }),
                 EIntermediador);
    EXPECT_THROW((void)TIntermediadoresFireDAC(nullptr, CNPJValido), EArgumentNilException);
    EXPECT_THROW((void)TIntermediadoresFireDAC(Conexao(), {}), EArgumentNilException);
    // Every session's connection was closed: the store still opens afresh.
    TIntermediadoresFireDAC loja(Conexao(), CNPJValido);
    // The one record was saved by the first session; the second only tried to load a code that
    // does not exist.
    EXPECT_EQ(loja.Listar().size(), 1);
}

} // namespace
} // namespace Kestro::PDV::Pagamentos
