/*
 * Tests the store that keeps a terminal's settings in TB_PDV_CONFIGURACAO, against a real Firebird
 * database. Creating the store imports what the table lacks; from then on reads come from its
 * cache and writes go to the table, either at once or gathered in an edit that is committed as a
 * whole. The tests cover the store itself, the TConfiguracaoBancoPDV repository and TConfigFile
 * once it is connected to a store. The store works on a connection of its own, so the fixture
 * reads rows back through FOrigem and sees only what was committed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/config/ArquivoIni.h"
#include "foundation/config/PersistenciaConfiguracao.h"
#include "foundation/config/tests/ArquivosTeste.h"
#include "foundation/database/BancoDados.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/BancoTeste.h"

using namespace Kestro::PDV::Configuracao;
using namespace Kestro::PDV::Infraestrutura;
using Kestro::BancoDados::TConexao;
using Kestro::BancoDados::TTransacao;
using Kestro::Teste::Gravar;
using Kestro::Teste::Ler;

namespace {

// The table as the schema scripts create it; the other three stand for the
// legacy and address tables the store reads.
const char* const DdlConfiguracao = R"(
create table TB_PDV_CONFIGURACAO (
  ID_TERMINAL integer not null,
  GRUPO varchar(40) character set WIN1252 not null,
  CHAVE varchar(64) character set WIN1252 not null,
  TIPO char(1) character set WIN1252 not null,
  VALOR varchar(2048) character set WIN1252 default '' not null,
  REVISAO integer default 0 not null,
  ALTERADO_EM timestamp default current_timestamp not null,
  constraint PK_PDV_CONFIGURACAO primary key (ID_TERMINAL, GRUPO, CHAVE),
  constraint CK_PDV_CONFIGURACAO_TERMINAL check (ID_TERMINAL between 1 and 999),
  constraint CK_PDV_CONFIGURACAO_GRUPO check (GRUPO = upper(GRUPO) and trim(GRUPO) <> ''
    and position('=' in GRUPO) = 0 and position('|' in GRUPO) = 0),
  constraint CK_PDV_CONFIGURACAO_CHAVE check (CHAVE = upper(CHAVE) and trim(CHAVE) <> ''
    and position('=' in CHAVE) = 0 and position('|' in CHAVE) = 0),
  constraint CK_PDV_CONFIGURACAO_TIPO check (TIPO in ('B', 'I', 'D', 'S'))
))";

// Impressao is built from the DDL text and a suffix, so it follows changes to that DDL. The
// statements written directly in Preparar are not part of it; for those only the suffix can change
// it.
Kestro::Teste::TModeloBanco Modelo() {
    Kestro::Teste::TModeloBanco m;
    m.Nome = QStringLiteral("configuracao_pdv");
    m.Impressao = QString::fromLatin1(DdlConfiguracao) + QStringLiteral("v1");
    m.Preparar = [](TConexao& c) {
        TTransacao tx = c.IniciarTransacao();
        tx.Executar(QString::fromLatin1(DdlConfiguracao));
        tx.Executar(QStringLiteral("create table TB_UF (UF char(2) not null primary key)"));
        tx.Executar(QStringLiteral("create table TB_CIDADE (UF char(2) not null, DESCRICAO varchar(60) not null)"));
        tx.Executar(QStringLiteral("create table TB_ECF_PARAMETRO (ID_PARAMETRO integer not null primary key, "
                                   "DESCACRES_TOTAL_CUPOM char(1), DIGITA_VENDA_POS char(1))"));
        tx.Executar(QStringLiteral("create table TB_TESTE_CENTRAL (NOME varchar(20) not null)"));
        // Firebird lets a new table be used for data only after the transaction that created it is
        // committed, hence the separate transaction for the rows.
        tx.Confirmar();
        TTransacao dados = c.IniciarTransacao();
        dados.Executar(QStringLiteral("insert into TB_UF (UF) values ('SC')"));
        dados.Executar(QStringLiteral("insert into TB_CIDADE (UF, DESCRICAO) values ('SC', 'São José')"));
        // There is no column list, so the values follow the order of the create table: total
        // adjustment S, sale typing N. The import test expects 1 and 0 from them.
        dados.Executar(QStringLiteral("insert into TB_ECF_PARAMETRO values (1, 'S', 'N')"));
        dados.Confirmar();
    };
    return m;
}

struct TLinha {
    QString Tipo, Valor;
    // A new row starts at revision 0, so -1 cannot be mistaken for a stored revision.
    int Revisao = -1;
    QDateTime AlteradoEm;
};

// Gives the message of an expected refusal, or <aceito> when the call goes through, so a missing
// refusal shows up as a text mismatch.
template <typename E> QString Recusa(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Mensagem();
    }
    return QStringLiteral("<aceito>");
}

class PersistenciaConfiguracao : public Kestro::Teste::FixtureBanco {
protected:
    // The :: is needed: inside the class the plain name finds this member, which would call itself
    // without end.
    Kestro::Teste::TModeloBanco Modelo() const override { return ::Modelo(); }

    void SetUp() override {
        FixtureBanco::SetUp();
        FOrigem = std::make_unique<TConexao>(Conectar());
        // Set before any store exists, so that the import test can look for it on the store's own
        // connection.
        FOrigem->DefinirVariavelSessao(QStringLiteral("kestro_key"), QStringLiteral("k3y-t3"));
        FPasta = Kestro::Teste::NovaPastaTemporaria();
        FConfig = FPasta + QStringLiteral("/config.ini");
    }

    // Group and key must be given in capitals, as the table's checks force them to be stored. Each
    // call opens and commits its own transaction: it reads a fresh state and leaves FOrigem free,
    // which the repository demands. An absent row gives nullopt, so dereferencing the result
    // asserts that the row exists.
    std::optional<TLinha> Linha(const QString& grupo, const QString& chave, int terminal = 7) {
        TTransacao tx = FOrigem->IniciarTransacao();
        const auto r = tx.ConsultarRegistro(
            QStringLiteral("select TIPO, VALOR, REVISAO, ALTERADO_EM from TB_PDV_CONFIGURACAO "
                           "where ID_TERMINAL = :T and GRUPO = :G and CHAVE = :C"),
            {{"T", terminal}, {"G", grupo}, {"C", chave}});
        tx.Confirmar();
        if (!r) return std::nullopt;
        return TLinha{r->Texto(0), r->Texto(1), r->Inteiro(2), r->DataHora(3)};
    }

    void Executar(const QString& sql) {
        TTransacao tx = FOrigem->IniciarTransacao();
        tx.Executar(sql);
        tx.Confirmar();
    }

    int Contar(const QString& sql) {
        TTransacao tx = FOrigem->IniciarTransacao();
        const int n = tx.ConsultarValor(sql).ComoInteiro();
        tx.Confirmar();
        return n;
    }

    // Building the store already runs the import, so a refused INI value or terminal number is
    // thrown from here. With no INI the rows get their other sources or defaults. Terminal 7
    // matches the default of Linha.
    std::unique_ptr<TPersistenciaConfiguracao> Criar(const QByteArray& ini = {}, int terminal = 7) {
        return std::make_unique<TPersistenciaConfiguracao>(*FOrigem, terminal, TArquivoIni::DeBytes(ini));
    }

    std::unique_ptr<TConexao> FOrigem;
    QString FPasta, FConfig;
};

} // namespace

TEST_F(PersistenciaConfiguracao, PrimeiraConexaoImportaOQueFalta) {
    // A row another process already wrote is kept as it is.
    Executar(QStringLiteral("insert into TB_PDV_CONFIGURACAO (ID_TERMINAL, GRUPO, CHAVE, TIPO, VALOR) values (7, 'PDV', 'CORTEPARCIAL', 'B', '1')"));
    auto store = Criar("[INTEGRACAO]\nConectaAutomacao=1\n[pdv]\ncfopst=5102\nImprimirLogo=0\nCortarPapelEntreVias=0\n"
                       "LimiteVendaSemIdentificacao=2500,5\nColunasNaoFiscal=40\n[TEF]\nMensagemPinPad=Loja S\xE3o Jo\xE3o\n");  // the file is Windows-1252
    // The total includes the row inserted above, so 81 were imported. It changes when the set of
    // imported entries does.
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from TB_PDV_CONFIGURACAO where ID_TERMINAL = 7")), 82);
    EXPECT_EQ(Linha("INTEGRACAO", "INTEGRACAORETAGUARDA")->Valor, QStringLiteral("1"));
    EXPECT_EQ(Linha("PDV", "CFOPST")->Valor, QStringLiteral("5102"));
    EXPECT_EQ(Linha("PDV", "CFOPST")->Tipo, QStringLiteral("I"));
    EXPECT_EQ(Linha("PDV", "IMPRIMIRLOGO")->Valor, QStringLiteral("0"));
    EXPECT_EQ(Linha("PDV", "LIMITEVENDASEMIDENTIFICACAO")->Valor, QStringLiteral("2500.5"));
    EXPECT_EQ(Linha("PDV", "CORTEPARCIAL")->Valor, QStringLiteral("1"));
    EXPECT_EQ(Linha("VENDA", "AJUSTETOTALCUPOM")->Valor, QStringLiteral("1"));  // from TB_ECF_PARAMETRO
    EXPECT_EQ(Linha("VENDA", "DIGITAVENDAPOS")->Valor, QStringLiteral("0"));
    EXPECT_EQ(Linha("TEF", "MENSAGEMPINPAD")->Valor, QStringLiteral("Loja São João"));
    // The INI says nothing about this key, so the default is stored.
    EXPECT_EQ(Linha("WEBSERVICE", "TIMEOUT")->Valor, QStringLiteral("60000"));
    // The fallback "x" would show a key the store does not hold; 40 proves it was found, and in
    // spite of the small letters of the group.
    EXPECT_EQ(store->Ler("pdv", "ColunasNaoFiscal", "x"), QStringLiteral("40"));
    // NumeroTerminal is outside the catalogue, so a read hands back the caller's default. A write
    // of the same key is refused.
    EXPECT_EQ(store->Ler("PDV", "NumeroTerminal", "padrao"), QStringLiteral("padrao"));

    // The session key of the caller's connection goes with the store's own.
    {
        TTransacao tx = store->Conexao().IniciarTransacao();
        EXPECT_EQ(tx.ConsultarValor("select rdb$get_context('USER_SESSION', 'kestro_key') from rdb$database").ComoTexto(),
                  QStringLiteral("k3y-t3"));
        tx.Confirmar();
    }
    // The first store is gone before the second is built, so the values checked next can only come
    // from the table.
    store.reset();

    // Later changes of the legacy switches in the file are ignored.
    auto denovo = Criar("[INTEGRACAO]\nConectaAutomacao=0\nIntegracaoRetaguarda=0\n");
    // The new INI holds 0 under the entry's own key, which would win in an import. The row already
    // exists, so nothing is imported, and its revision stays at 0.
    EXPECT_EQ(denovo->Ler("INTEGRACAO", "IntegracaoRetaguarda", ""), QStringLiteral("1"));
    EXPECT_EQ(Linha("INTEGRACAO", "INTEGRACAORETAGUARDA")->Revisao, 0);
}

TEST_F(PersistenciaConfiguracao, ValorAntigoRecusadoImpedeACriacao) {
    EXPECT_EQ(Recusa<EArgumentException>([&] { Criar("[PDV]\nColunasNaoFiscal=300\n"); }),
              QStringLiteral("Colunas dos comprovantes: informe um inteiro entre 1 e 255"));
    // One bad value stops the whole import: the valid entries are not written either.
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from TB_PDV_CONFIGURACAO")), 0);
    // 0 and 1000 lie just outside the 1 to 999 that the table's check allows.
    EXPECT_EQ(Recusa<EArgumentException>([&] { Criar({}, 0); }), QStringLiteral("Terminal de configuracao invalido"));
    EXPECT_EQ(Recusa<EArgumentException>([&] { Criar({}, 1000); }), QStringLiteral("Terminal de configuracao invalido"));
}

TEST_F(PersistenciaConfiguracao, GravarSoAlteraARevisaoQuandoOValorMuda) {
    auto store = Criar();
    // The starting point for the revision: a write adds one only if the normalised value differs
    // from the stored one.
    const TLinha antes = *Linha("PDV", "IMPRIMIRLOGO");
    store->Gravar("PDV", "ImprimirLogo", "1");  // same value
    EXPECT_EQ(Linha("PDV", "IMPRIMIRLOGO")->Revisao, antes.Revisao);
    store->Gravar("pdv", "imprimirlogo", "2");  // normalised to the same "1"
    EXPECT_EQ(Linha("PDV", "IMPRIMIRLOGO")->Revisao, antes.Revisao);
    store->Gravar("PDV", "ImprimirLogo", " 0 ");
    const TLinha depois = *Linha("PDV", "IMPRIMIRLOGO");
    EXPECT_EQ(depois.Valor, QStringLiteral("0"));
    EXPECT_EQ(depois.Revisao, antes.Revisao + 1);
    // Equal is allowed, since both writes may fall on the same clock reading.
    EXPECT_GE(depois.AlteradoEm, antes.AlteradoEm);
    EXPECT_EQ(store->Ler("PDV", "ImprimirLogo", ""), QStringLiteral("0"));
    store->Gravar("PDV", "ImprimirLogo", "0");
    EXPECT_EQ(Linha("PDV", "IMPRIMIRLOGO")->Revisao, antes.Revisao + 1);

    // One ç and 2047 x make 2048 characters, exactly the column's size. The ç takes one byte in
    // Windows-1252 but two in UTF-8, so a limit counted in UTF-8 bytes would refuse this text.
    const QString longo = QStringLiteral("ç") + QString(2047, QLatin1Char('x'));
    store->Gravar("PDV", "MascaraEtiquetaBalanca", longo);
    EXPECT_EQ(Linha("PDV", "MASCARAETIQUETABALANCA")->Valor, longo);

    // Refusals leave row and cache as they were.
    const TLinha cfop = *Linha("PDV", "CFOPST");
    EXPECT_EQ(Recusa<EArgumentException>([&] { store->Gravar("PDV", "CFOPST", "0"); }),
              QStringLiteral("CFOP de substituicao tributaria: informe um inteiro entre 1000 e 7999"));
    EXPECT_EQ(Recusa<EArgumentException>([&] { store->Gravar("PDV", "MascaraEtiquetaBalanca", QString(2049, 'x')); }),
              QStringLiteral("Mascara da etiqueta de balanca: texto excede o limite"));
    // The omega does not exist in Windows-1252. It is refused instead of being stored as a
    // substitute character.
    EXPECT_EQ(Recusa<EEncodingError>([&] { store->Gravar("TEF", "MensagemPinPad", QStringLiteral("Ωmega")); }),
              QStringLiteral("Texto nao representavel sem perda na codificacao solicitada."));
    EXPECT_EQ(Recusa<EArgumentException>([&] { store->Gravar("PDV", "NumeroTerminal", "1"); }),
              QStringLiteral("Configuracao ausente do catalogo"));
    EXPECT_EQ(Linha("PDV", "CFOPST")->Revisao, cfop.Revisao);
    EXPECT_EQ(store->Ler("PDV", "CFOPST", ""), QStringLiteral("5405"));

    // A row stored with another type is never overwritten.
    Executar(QStringLiteral("update TB_PDV_CONFIGURACAO set TIPO = 'S' where GRUPO = 'PDV' and CHAVE = 'CFOPST'"));
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { store->Gravar("PDV", "CFOPST", "5102"); }),
              QStringLiteral("Tipo persistido de configuracao divergente"));
    EXPECT_EQ(Linha("PDV", "CFOPST")->Valor, QStringLiteral("5405"));
    // The repository works directly on the connection it is given. Its read refuses the row too,
    // rather than returning the default passed to it.
    TConfiguracaoBancoPDV repositorio(FOrigem.get(), 7);
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { repositorio.Ler("PDV", "CFOPST", 'I', "5405"); }),
              QStringLiteral("Tipo persistido de configuracao divergente"));
}

TEST_F(PersistenciaConfiguracao, RepositorioExigeConexaoLivre) {
    TConfiguracaoBancoPDV repositorio(FOrigem.get(), 7);
    // Criar puts group and key in capitals, so calendario_fiscal and CALENDARIO_FISCAL end up as
    // one group.
    repositorio.GravarLote({TValorConfiguracaoPDV::Criar("calendario_fiscal", "dia1", 'B', "1"),
                            TValorConfiguracaoPDV::Criar("CALENDARIO_FISCAL", "Fonte", 'S', "https://exemplo")},
                           false);
    const auto grupo = repositorio.LerGrupo("Calendario_Fiscal");
    ASSERT_EQ(grupo.size(), 2u);
    EXPECT_EQ(grupo[0].Chave, QStringLiteral("DIA1"));
    EXPECT_EQ(grupo[1].Valor, QStringLiteral("https://exemplo"));

    {
        // While this transaction is open the repository's own read refuses to run. A write that is
        // handed the transaction works inside it, and the caller decides its fate: after the
        // rollback no row remains.
        TTransacao aberta = FOrigem->IniciarTransacao();
        EXPECT_EQ(Recusa<EInvalidOpException>([&] { repositorio.Ler("PDV", "X", 'S', ""); }),
                  QStringLiteral("Configuracao exige conexao sem transacao ativa"));
        repositorio.GravarNaTransacao(aberta, {TValorConfiguracaoPDV::Criar("PDV", "X", 'S', "na transacao")});
        aberta.Desfazer();
        // Never started, so it is refused even though the batch is empty.
        TTransacao encerrada;
        EXPECT_EQ(Recusa<EInvalidOpException>([&] { repositorio.GravarNaTransacao(encerrada, {}); }),
                  QStringLiteral("Transacao da central nao iniciada"));
    }
    EXPECT_FALSE(Linha("PDV", "X"));
    // At this level a boolean must already be normalised: "2" is refused here, whereas the store's
    // Gravar turns it into "1". The valid A comes first in the batch, which shows that checking
    // precedes writing.
    EXPECT_EQ(Recusa<EArgumentException>([&] { repositorio.GravarLote({TValorConfiguracaoPDV::Criar("PDV", "A", 'B', "1"),
                                                                       TValorConfiguracaoPDV::Criar("PDV", "B", 'B', "2")}, false); }),
              QStringLiteral("Booleano de configuracao invalido"));
    EXPECT_FALSE(Linha("PDV", "A"));  // nothing of a refused batch is written
    // Has to come after the last use of Linha, which reads through this same connection.
    FOrigem->Fechar();
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { repositorio.LerGrupo("PDV"); }), QStringLiteral("Banco de configuracoes desconectado"));
    EXPECT_EQ(Recusa<EArgumentNilException>([&] { TConfiguracaoBancoPDV(nullptr, 1); }), QStringLiteral("Conexao"));
}

TEST_F(PersistenciaConfiguracao, ConfigFileUsaOBancoDepoisDeConectar) {
    Gravar(FConfig, "[PDV]\nNumeroTerminal=7\nImprimirLogo=0\n; nota\n[CONEXAO_AUTOMACAO]\nip=retaguarda\n");
    TConfigFile cfg(FConfig, FPasta);
    // Connecting imports the file's values, which is why the logo is off and the address is
    // retaguarda just below.
    cfg.ConectarBanco(TPersistenciaConfiguracao::Fabrica(*FOrigem));
    ASSERT_TRUE(PersistenciaConfiguracaoDe(cfg));
    EXPECT_FALSE(cfg.PDV().ImprimirLogo());
    EXPECT_EQ(cfg.ConexaoAutomacao().Ip(), QStringLiteral("retaguarda"));

    // The bytes are kept to show that the setters of catalogue keys now write to the table and
    // leave the file alone.
    const QByteArray arquivo = Ler(FConfig);
    cfg.PDV().SetImprimirLogo(true);
    cfg.ConexaoAutomacao().SetIp("outro");
    cfg.PDV().SetLimiteVendaSemIdentificacao(Kestro::Currency::Parse(u"1999.9"));
    EXPECT_EQ(Ler(FConfig), arquivo);
    EXPECT_EQ(Linha("PDV", "IMPRIMIRLOGO")->Valor, QStringLiteral("1"));
    EXPECT_EQ(Linha("CONEXAO_AUTOMACAO", "IP")->Valor, QStringLiteral("outro"));
    EXPECT_EQ(cfg.PDV().LimiteVendaSemIdentificacao(), Kestro::Currency::Parse(u"1999.9"));
    EXPECT_THROW(cfg.PDV().SetCFOPST(0), EArgumentException);
    // The refused 0 did not reach the cache: the default is still read.
    EXPECT_EQ(cfg.PDV().CFOPST(), 5405);

    // This key is outside the catalogue, so its setter still writes to the INI after the
    // connection.
    cfg.PDV().SetNumeroTerminal(8);  // a file key
    EXPECT_TRUE(Ler(FConfig).contains("NumeroTerminal=8"));

    // Clearing the INI takes out what the database now keeps, with a copy.
    auto store = PersistenciaConfiguracaoDe(cfg);
    store->LimparIni(FConfig, false);
    EXPECT_EQ(Ler(FConfig), QByteArray("[PDV]\nNumeroTerminal=8\n; nota\n[CONEXAO_AUTOMACAO]\n"));
    EXPECT_EQ(Kestro::Teste::Arquivos(FPasta).filter(QStringLiteral(".antes-central-")).size(), 1);
    store->IniciarEdicao();
    // Cleaning is refused while an edit is open. The edit was opened by hand here, so it also has
    // to be cancelled by hand.
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { store->LimparIni(FConfig, false); }),
              QStringLiteral("Conclua a edicao antes de limpar o INI"));
    store->CancelarEdicao();
}

TEST_F(PersistenciaConfiguracao, EdicaoGravaTudoNumaTransacao) {
    Gravar(FConfig, "[PDV]\nNumeroTerminal=7\n");
    TConfigFile cfg(FConfig, FPasta);
    cfg.ConectarBanco(TPersistenciaConfiguracao::Fabrica(*FOrigem));
    auto store = PersistenciaConfiguracaoDe(cfg);
    const int revisao = Linha("PDV", "CFOPST")->Revisao;

    bool gravada = false;
    // The first callback gathers the changes, the second adds the caller's own statements to the
    // same transaction, and the third runs after the commit, which is why it can already read 5102
    // through FOrigem. gravada tells whether the commit happened, even when the call ends in an
    // exception.
    store->SalvarEdicao(
        [&] {
            cfg.PDV().SetCFOPST(5102);
            cfg.Webservice().SetTentativas(3);
            EXPECT_EQ(cfg.PDV().CFOPST(), 5405);  // still the cached value until the edit ends
            // The row is unchanged as well: the setter only queued the value.
            EXPECT_FALSE(Linha("PDV", "CFOPST")->Valor == "5102");
        },
        [&](TTransacao& tx) { tx.Executar("insert into TB_TESTE_CENTRAL (NOME) values ('terminal')"); },
        [&] { EXPECT_EQ(Linha("PDV", "CFOPST")->Valor, QStringLiteral("5102")); }, gravada);
    EXPECT_TRUE(gravada);
    EXPECT_EQ(cfg.PDV().CFOPST(), 5102);
    EXPECT_EQ(cfg.Webservice().Tentativas(), 3);
    // One edit adds one revision, like a single write.
    EXPECT_EQ(Linha("PDV", "CFOPST")->Revisao, revisao + 1);
    EXPECT_EQ(Contar("select count(*) from TB_TESTE_CENTRAL"), 1);
    EXPECT_FALSE(store->EdicaoAberta());

    // A failure inside the transaction undoes everything of it.
    EXPECT_THROW(store->SalvarEdicao([&] { cfg.PDV().SetCFOPST(5405); },
                                     [&](TTransacao& tx) {
                                         tx.Executar("insert into TB_TESTE_CENTRAL (NOME) values ('segunda')");
                                         throw Kestro::Exception(QStringLiteral("falha da central"));
                                     },
                                     {}, gravada),
                 Kestro::Exception);
    // It was true after the first edit, so the failed call must have set it back.
    EXPECT_FALSE(gravada);
    EXPECT_EQ(Linha("PDV", "CFOPST")->Valor, QStringLiteral("5102"));
    EXPECT_EQ(cfg.PDV().CFOPST(), 5102);
    // Still the one row of the first edit: the insert of segunda was rolled back along with the
    // setting.
    EXPECT_EQ(Contar("select count(*) from TB_TESTE_CENTRAL"), 1);
    EXPECT_FALSE(store->EdicaoAberta());

    // A failure after the commit still leaves the cache showing what was committed.
    EXPECT_THROW(store->SalvarEdicao([&] { cfg.PDV().SetCFOPST(5405); }, {},
                                     [] { throw Kestro::Exception(QStringLiteral("falha depois")); }, gravada),
                 Kestro::Exception);
    // The call threw, yet the data is stored. The flag is how a caller tells this case from the
    // rollback above.
    EXPECT_TRUE(gravada);
    EXPECT_EQ(Linha("PDV", "CFOPST")->Valor, QStringLiteral("5405"));
    EXPECT_EQ(cfg.PDV().CFOPST(), 5405);

    // A refused value inside the edit is refused at once and the edit goes on.
    EXPECT_THROW(store->SalvarEdicao([&] { cfg.PDV().SetCFOPST(1); }, {}, {}, gravada), EArgumentException);
    // The exception leaves the first callback, so nothing is committed and the edit ends closed.
    // The empty callbacks passed for the other two steps are accepted.
    EXPECT_FALSE(gravada);
    EXPECT_FALSE(store->EdicaoAberta());
}

TEST_F(PersistenciaConfiguracao, EdicaoSeguraAsOutrasThreads) {
    auto store = Criar();
    store->IniciarEdicao();
    // A second start on the same thread raises an error at once; it does not wait for itself.
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { store->IniciarEdicao(); }), QStringLiteral("Edicao de configuracoes ja iniciada"));
    store->Gravar("PDV", "CFOPST", "5102");
    // Even the thread that is editing reads the old value until the edit is concluded.
    EXPECT_EQ(store->Ler("PDV", "CFOPST", ""), QStringLiteral("5405"));

    std::atomic<bool> terminou{false};
    // From here to the join the checks must not return early: destroying a thread that is still
    // joinable ends the whole process.
    std::thread outra([&] {
        store->Gravar("PDV", "ImprimirLogo", "0");
        terminou = true;
    });
    // Gives the other thread time to reach Gravar. If the store does hold it back, the check below
    // passes whatever the timing.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(terminou.load());  // waits for the edit
    {
        // A hand-made edit keeps this order: write the queued values in a transaction of the
        // store's connection, commit it, and only then conclude. Concluding is what shows the new
        // values to readers and lets the waiting thread go on.
        TTransacao tx = store->Conexao().IniciarTransacao();
        store->GravarEdicaoNaTransacao(tx);
        tx.Confirmar();
    }
    store->ConcluirEdicao();
    // Joining before the edit is concluded would wait forever, since the other thread is held by
    // that edit.
    outra.join();
    EXPECT_TRUE(terminou.load());
    EXPECT_EQ(store->Ler("PDV", "CFOPST", ""), QStringLiteral("5102"));
    // The held write was delayed, not lost.
    EXPECT_EQ(Linha("PDV", "IMPRIMIRLOGO")->Valor, QStringLiteral("0"));
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { store->ConcluirEdicao(); }), QStringLiteral("Edicao de configuracoes nao iniciada"));
}

TEST_F(PersistenciaConfiguracao, ValidarEnderecoPelasTabelas) {
    auto store = Criar();
    // The state is trimmed and compared in capitals, so " sc " finds the SC row.
    EXPECT_EQ(store->ValidarEndereco(" sc ", "São José"), TFalhaEnderecoEmpresa::Nenhuma);
    // With no state the address is not checked at all, whatever the city says.
    EXPECT_EQ(store->ValidarEndereco("", "qualquer"), TFalhaEnderecoEmpresa::Nenhuma);
    // TB_UF holds only SC here, so PR is unknown, and the state is reported rather than the empty
    // city.
    EXPECT_EQ(store->ValidarEndereco("PR", ""), TFalhaEnderecoEmpresa::UFInvalida);
    // The state is valid, but TB_CIDADE has only São José for it.
    EXPECT_EQ(store->ValidarEndereco("SC", "Curitiba"), TFalhaEnderecoEmpresa::MunicipioInvalido);
}
