/*
 * Runs the connection module against real test databases, from start-up to the queries it offers
 * the rest of the program. Tests on the fixture begin with a module already started; those about
 * converting clear values insert their rows first and start the module themselves, since the
 * conversion happens during start-up. Results are read back through separate connections or from
 * the database file's raw bytes, so they do not depend on what the module holds in memory. Failure
 * points interrupt the file rebuild at chosen steps, and their actions must be removed before the
 * next run.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include "foundation/core/PontoFalha.h"
#include "foundation/core/SenhaArmazenada.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/database/Transacao.h"
#include "foundation/startup/Consulta.h"
#include "foundation/startup/ReescritaBanco.h"
#include "testsupport/environment/ConexaoTeste.h"

using namespace Kestro::BancoDados;
using namespace Kestro::Teste;
using namespace Kestro::PDV::Infraestrutura;

namespace {

// Gives the tests a module that has completed its start-up on a new database.
class DtmConexao : public ::testing::Test {
protected:
    void SetUp() override {
        FTeste = std::make_unique<TConexaoTeste>();
        FTeste->Iniciar();
        // A fatal check in SetUp keeps the test body from running, so no test works on a module
        // whose start-up was interrupted; the recorded errors explain why.
        ASSERT_FALSE(Modulo().InicializacaoInterrompida()) << FTeste->Erros.join(QStringLiteral("; ")).toStdString();
    }
    TDtmConexao& Modulo() { return *FTeste->Modulo; }
    // Counts through a new connection, which sees committed rows alone: a change the module left
    // uncommitted would not be counted.
    int Contar(const QString& sql) {
        TConexao c = FTeste->Banco.Conectar();
        TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
        return tx.ConsultarValor(sql).ComoInteiro();
    }
    std::unique_ptr<TConexaoTeste> FTeste;
};

} // namespace

TEST_F(DtmConexao, ConfiguracaoDoTerminalCriadaUmaVezEReparada) {
    // Opening the configuration is what creates the row: the new database gets row 7 with the
    // defaults checked below.
    TConsulta c = Modulo().AbrirConfiguracaoTerminal();
    ASSERT_EQ(c.Quantidade(), 1);
    const TRegistro& r = c.Primeiro();
    EXPECT_EQ(r.Inteiro(QStringLiteral("ID_CONFIGURACAO")), 7);
    EXPECT_EQ(r.Texto(QStringLiteral("APP_TIPO")), QStringLiteral("NFCE"));
    EXPECT_EQ(r.Texto(QStringLiteral("MODO_ROBO")), QStringLiteral("N"));
    EXPECT_EQ(r.Inteiro(QStringLiteral("ECF_DATA_BITS")), 8);
    EXPECT_EQ(r.Texto(QStringLiteral("ECF_CONTROLE_FLUXO")), QStringLiteral("hsNenhum"));
    EXPECT_EQ(r.Inteiro(QStringLiteral("ECF_LINHAS_ENTRE_CUPOM")), 6);

    // A null in an existing row is repaired by the next opening. The count confirms that the row
    // was updated in place and no second one was added.
    FTeste->Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set MODO_ROBO = null"));
    EXPECT_EQ(Modulo().AbrirConfiguracaoTerminal().Primeiro().Texto(QStringLiteral("MODO_ROBO")), QStringLiteral("N"));
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from TB_ECF_CONFIGURACAO")), 1);
}

TEST_F(DtmConexao, MovimentoEOperadorDoCaixa) {
    try {
        Modulo().RegistrarOperadorCaixa(5, 9);
        // Reached just when no exception was thrown, so a registration accepted without a movement
        // row fails the test.
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Movimento de caixa do terminal nao encontrado"));
    }
    // The registration updates an existing movement and does not create one, so the row must be
    // there before the second attempt.
    FTeste->Sql(QStringLiteral("insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO, DATA_ATUAL) values (7, 'S', '2026-12-05')"));
    Modulo().RegistrarOperadorCaixa(5, 9);
    // MovimentoCaixa returns the values held by the module, and the reload brings in what was just
    // written to the table.
    Modulo().RecarregarMovimentoCaixa();
    EXPECT_EQ(Modulo().MovimentoCaixa().Operador, 5);
    EXPECT_EQ(Modulo().MovimentoCaixa().Supervisor, 9);
    EXPECT_EQ(Modulo().MovimentoCaixa().DiaAberto, QStringLiteral("S"));
    EXPECT_EQ(Modulo().MovimentoCaixa().DataAtual, QDate(2026, 12, 5));

    // Operator 0 is stored as null, and supervisor 9 is dropped with it, although it was passed.
    Modulo().RegistrarOperadorCaixa(0, 9);  // no operator: no supervisor either
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from TB_ECF_MOVIMENTO where ID_OPERADOR is null and ID_SUPERVISOR is null")), 1);
}

TEST_F(DtmConexao, ParametrosSeguemOCatalogoComAColunaComoPadrao) {
    Modulo().RecarregarParametrosPDV();
    EXPECT_EQ(Modulo().ParametrosPDV().AjusteTotalCupom, QStringLiteral("N"));
    EXPECT_EQ(Modulo().ParametrosPDV().VendaQtdeZero, QStringLiteral("S"));
    // The INI entry takes precedence over the default: the 1 written here is read as S. The change
    // shows after the reload, while DigitaVendaPOS, which has no entry written, keeps its default.
    FTeste->Config.Config->WriteString(QStringLiteral("VENDA"), QStringLiteral("AjusteTotalCupom"), QStringLiteral("1"));
    Modulo().RecarregarParametrosPDV();
    EXPECT_EQ(Modulo().ParametrosPDV().AjusteTotalCupom, QStringLiteral("S"));
    EXPECT_EQ(Modulo().ParametrosPDV().DigitaVendaPOS, QStringLiteral("N"));
}

TEST_F(DtmConexao, EmpresaEmitenteClicheEPix) {
    // The company row holds just the city's name and state, so this row is what supplies the
    // municipality code 4205407 read below.
    FTeste->Sql(QStringLiteral("insert into TB_CIDADE (COD_IBGE, DESCRICAO, UF) values (4205407, 'FLORIANOPOLIS', 'SC')"));
    FTeste->Sql(QStringLiteral(
        "insert into TB_EMPRESA (ID_EMPRESA, CNPJ, RAZAO_SOCIAL, NOME_FANTASIA, INSCR_ESTADUAL, ENDERECO, NUMERO, BAIRRO, "
        "CIDADE, UF, CEP, FONE, CRT) values (1, '12345678000199', 'LOJA TESTE LTDA', 'LOJA', '123', 'RUA A', '10', "
        "'CENTRO', 'FLORIANOPOLIS', 'SC', '88010000', '4833334444', 1)"));
    // The postal code is stored as text and delivered as a number: '88010000' becomes 88010000.
    const TEmitenteNFCe e = Modulo().LerEmitenteFiscal();
    EXPECT_EQ(e.CNPJ, QStringLiteral("12345678000199"));
    EXPECT_EQ(e.CodigoMunicipio, 4205407);
    EXPECT_EQ(e.CEP, 88010000);
    EXPECT_EQ(e.CRT, 1);
    EXPECT_EQ(Modulo().ConsultarUFEmpresa(), QStringLiteral("SC"));
    EXPECT_EQ(Modulo().RegimeTributarioEmpresa(), 1);
    // The three lines are assembled from separate columns, with the postal code and telephone
    // masked for display: 4833334444 becomes (48) 3333.4444.
    EXPECT_EQ(Modulo().GetClicheEmpresa(),
              QStringLiteral("LOJA TESTE LTDA\nRUA A, 10 - CENTRO\nFLORIANOPOLIS/SC Cep:88.010-000 Tel:(48) 3333.4444"));
    // The state's profile comes through the city.
    FTeste->Sql(QStringLiteral("update TB_UF set PERFIL = 'A' where UF = 'SC'"));
    // Opened again after the update, because the result set holds the rows as they were read.
    const TConsulta empresa = Modulo().AbrirEmpresa();
    EXPECT_EQ(empresa.Primeiro().Texto(QStringLiteral("PERFIL")), QStringLiteral("A"));

    (void)Modulo().AbrirConfiguracaoTerminal();
    // The update needs the configuration row to exist, and the opening just above creates it;
    // without that call the statement would change nothing and the key would be missing.
    FTeste->Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set PIX_CHAVE = 'chave@exemplo.com'"));
    // The key comes from the terminal's configuration, while the name and city come from the
    // company row.
    const TDadosPixManual pix = Modulo().LerDadosPixManual();
    EXPECT_EQ(pix.Chave, QStringLiteral("chave@exemplo.com"));
    EXPECT_EQ(pix.Nome, QStringLiteral("LOJA TESTE LTDA"));
    EXPECT_EQ(pix.Cidade, QStringLiteral("FLORIANOPOLIS"));
}

TEST_F(DtmConexao, UsuariosSemSenhaNasListasEConferenciaNoBanco) {
    const auto inserir = [this](int id, const char* nome, const char* senha, const char* tipo, const char* ativo) {
        // The id is replaced first and the four texts together in a second pass. Replacing them in
        // one pass keeps a percent sign inside a value from being taken for the next placeholder.
        FTeste->Sql(QStringLiteral("insert into TB_USUARIO (ID_USUARIO, NOME, SENHA, TIPO, ATIVO) values (%1, '%2', "
                                   "'%3', '%4', '%5')")
                        .arg(id)
                        .arg(QLatin1String(nome), Kestro::FormaArmazenadaSenha(QLatin1String(senha)),
                             QLatin1String(tipo), QLatin1String(ativo)));
    };
    inserir(1, "ANA", "Abc1", "O", "S");
    inserir(2, "JOAO", "sup9", "S", "S");
    inserir(3, "MARIA", "x", "O", "N");
    // MARIA is inactive and left out, while JOAO, a supervisor, is listed among the operators too:
    // two rows from three users. The password column is not selected at all, so a list on screen
    // cannot carry it.
    const TConsulta operadores = Modulo().AbrirOperadores();
    EXPECT_EQ(operadores.Quantidade(), 2);
    EXPECT_FALSE(operadores.Primeiro().TemColuna(QStringLiteral("SENHA")));
    // JOAO alone is both active and of type S.
    TConsulta supervisores;
    Modulo().AbrirSupervisoresAtivos(supervisores);
    EXPECT_EQ(supervisores.Quantidade(), 1);
    EXPECT_FALSE(supervisores.Primeiro().TemColuna(QStringLiteral("SENHA")));

    // The answers follow ConferirSenhaUsuario: 2 for a match, 1 for a wrong password and 0 when no
    // eligible user is found. The stored Abc1 accepts aBC1, since letter case is ignored.
    EXPECT_EQ(Modulo().ConferirSenhaOperador(1, QStringLiteral("aBC1")), 2);
    EXPECT_EQ(Modulo().ConferirSenhaOperador(1, QStringLiteral("abc2")), 1);
    EXPECT_EQ(Modulo().ConferirSenhaOperador(3, QStringLiteral("x")), 0);  // inactive
    EXPECT_EQ(Modulo().ConferirSenhaSupervisor(1, QStringLiteral("Abc1")), 0);  // not a supervisor
    EXPECT_EQ(Modulo().ConferirSenhaSupervisor(2, QStringLiteral("SUP9")), 2);
    EXPECT_EQ(Modulo().GetNomeUsuario(2), QStringLiteral("JOAO"));
    EXPECT_EQ(Modulo().GetNomeUsuario(99), QString());

    // CONFIRMA_SUPERVISOR 'N': no screen is shown.
    Modulo().RecarregarParametrosPDV();
    EXPECT_TRUE(Modulo().ValidarSupervisor());
}

// Rows of an older database, in clear, are converted at start; the checks
// read the stored form only.
TEST(SenhasUsuarios, EmClaroConvertidasNaPartidaEConferidasPelaFormaArmazenada) {
    TConexaoTeste t;
    // Has the beginning of a stored form but nothing after its last separator. It must not be
    // mistaken for clear text, or the damaged text itself would become a working password.
    const QString corrompida = QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$c2FsdGFsZ2E$");
    const QString protegida = Kestro::FormaArmazenadaSenha(QStringLiteral("Zz-9"));
    // A null QString becomes the SQL literal null instead of a quoted empty text, which lets user
    // 3 stand for a row that had no password recorded.
    const auto inserir = [&t](int id, const QString& senha) {
        t.Sql(
            QStringLiteral("insert into TB_USUARIO (ID_USUARIO, NOME, SENHA, TIPO, ATIVO) values (%1, 'U%1', %2, 'O', "
                           "'S')")
                .arg(id)
                .arg(senha.isNull() ? QStringLiteral("null") : u'\'' + senha + u'\''));
    };
    inserir(1, QStringLiteral("Abc1"));
    inserir(2, QStringLiteral("Çafé9"));
    inserir(3, QString());
    inserir(4, corrompida);
    inserir(5, protegida);
    // The rows are already in place, so this start-up is the one that converts them.
    t.Iniciar();
    ASSERT_FALSE(t.Modulo->InicializacaoInterrompida()) << t.Erros.join(QStringLiteral("; ")).toStdString();

    TConexao c = t.Banco.Conectar();
    const auto senha = [&c](int id) {
        TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
        return tx.ConsultarValor(QStringLiteral("select SENHA from TB_USUARIO where ID_USUARIO = %1").arg(id))
            .ComoTexto();
    };
    // The row with null is converted as well and receives the stored form of an empty password.
    for (int id : {1, 2, 3})
        EXPECT_TRUE(senha(id).startsWith(QStringLiteral("$argon2id$v=19$"))) << id;
    EXPECT_EQ(senha(4), corrompida); // never made into a password of its own
    EXPECT_EQ(senha(5), protegida);
    // A second pass finds nothing to do: the stored form is recognised and not protected twice,
    // and the corrupt row is not counted either.
    EXPECT_EQ(ConverterSenhasEmClaro(c), 0);

    const struct {
        int Usuario;
        const char* Digitada;
        int Resultado;
    } casos[] = {
        {1, "Abc1", 2},  {1, "aBC1", 2},  {1, "Abc2", 1},  {1, "", 1}, // converted row
        {2, "ÇAFé9", 2}, {2, "çafé9", 1}, {2, "Çafe9", 1},             // only ASCII letters fold
        {3, "", 2},      {3, " ", 1},                                  // NULL stood for empty
        {4, "", 1},      {4, "x", 1},                                  // corrupt row
        {5, "zZ-9", 2},  {5, "Zz-8", 1},  {99, "Abc1", 0},             // stored form; no user
    };
    // The typed text is decoded as UTF-8 because Ç and é take two bytes there; reading them as
    // Latin-1 would turn them into other characters and the accented cases would not match.
    for (const auto& caso : casos)
        EXPECT_EQ(t.Modulo->ConferirSenhaOperador(caso.Usuario, QString::fromUtf8(caso.Digitada)), caso.Resultado)
            << caso.Usuario << " " << caso.Digitada;
}

// Converted values leave their clear form in the file's old record versions
// and freed pages; the start that converts rebuilds the file through its
// backup and restore, the original kept until the copy is proven.
TEST(ValoresEmClaro, PartidaQueConverteReescreveOBancoSemDeixarOValorAntigoNoArquivo) {
    // Goes through four starts on one database: rebuild interrupted, rebuild put off because of
    // another connection, rebuild completed, and nothing left to do. The marker file beside the
    // database carries the pending state from one start to the next.
    TConexaoTeste t;
    t.Sql(QStringLiteral("insert into TB_USUARIO (ID_USUARIO, NOME, SENHA, TIPO, ATIVO) values (1, 'ANA', "
                         "'CLEARPWDQX9917', 'O', 'S')"));
    // Works whether or not row 7 exists yet, as the module has not been started on this database.
    t.Sql(QStringLiteral("update or insert into TB_ECF_CONFIGURACAO (ID_CONFIGURACAO, SMTP_SENHA) values (7, "
                         "'LEGACYSMTPCLEAR55') matching (ID_CONFIGURACAO)"));
    const QString arquivo = t.Banco.Caminho();
    const QString marca = arquivo + QStringLiteral(".reescrever");
    // Looks for both clear values in the raw bytes, which also covers old record versions that no
    // query returns. The list has a fixed place for each value, with an empty text where it was
    // not found.
    const auto noArquivo = [&arquivo] {
        QFile f(arquivo);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        return QStringList{} << (bytes.contains("CLEARPWDQX9917") ? QStringLiteral("senha") : QString())
                             << (bytes.contains("LEGACYSMTPCLEAR55") ? QStringLiteral("smtp") : QString());
    };
    const QStringList ambos{QStringLiteral("senha"), QStringLiteral("smtp")};
    const QStringList nenhum{QString(), QString()};
    // Joins both row counts with a slash, so one comparison before and after the rebuild shows
    // whether rows were lost or duplicated in either table.
    const auto linhas = [&t] {
        TConexao c = t.Banco.Conectar();
        TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
        return tx.ConsultarValor(QStringLiteral("select (select count(*) from TB_USUARIO) || '/' || (select count(*) "
                                                "from TB_ECF_CONFIGURACAO) from RDB$DATABASE"))
            .ComoTexto();
    };
    // Proves that the search finds the values while they are in clear; otherwise their absence
    // later would mean nothing.
    ASSERT_EQ(noArquivo(), ambos);

    // Killed just before the proven copy replaces the file: the original
    // (converted, with the old bytes) stays, and the rebuild stays owed.
    Kestro::PontosFalha::DefinirAcao("banco.reescrita.substituicao",
                                     [] { throw Kestro::EAbort(QStringLiteral("interrompido")); });
    // An interrupted rebuild does not stop the start-up: the module comes up on the original file,
    // as the check below requires.
    t.Iniciar();
    // The actions are registered program-wide and would interrupt the later starts, too.
    Kestro::PontosFalha::RemoverAcoes();
    ASSERT_FALSE(t.Modulo->InicializacaoInterrompida()) << t.Erros.join(QStringLiteral("; ")).toStdString();
    // Releases the module's connections, so the following start meets no attachment other than
    // those the test opens on purpose.
    t.Modulo.reset();
    EXPECT_EQ(noArquivo(), ambos);
    EXPECT_TRUE(QFile::exists(marca));

    // Another attachment open: never rebuilt under it.
    {
        TConexao outra = t.Banco.Conectar();
        // This start still owes the rebuild but finds the other connection attached. It carries on
        // without rebuilding, and the marker stays for a later start.
        t.Iniciar();
        ASSERT_FALSE(t.Modulo->InicializacaoInterrompida());
        t.Modulo.reset();
    }
    EXPECT_EQ(noArquivo(), ambos);
    EXPECT_TRUE(QFile::exists(marca));

    const QString antes = linhas();
    // With no other attachment and no failure action, the pending rebuild now completes, although
    // the rows themselves were converted by an earlier start.
    t.Iniciar();
    ASSERT_FALSE(t.Modulo->InicializacaoInterrompida()) << t.Erros.join(QStringLiteral("; ")).toStdString();
    // The former clear text still works as the user's password, so the conversion kept the meaning
    // while removing the bytes.
    EXPECT_EQ(t.Modulo->ConferirSenhaOperador(1, QStringLiteral("CLEARPWDQX9917")), 2);
    t.Modulo.reset();
    EXPECT_EQ(noArquivo(), nenhum);
    EXPECT_FALSE(QFile::exists(marca));
    EXPECT_EQ(linhas(), antes);
    {
        TConexao c = t.Banco.Conectar();
        TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
        // The mail password is checked by its prefix, which differs from that of user passwords.
        EXPECT_TRUE(tx.ConsultarValor(QStringLiteral("select SMTP_SENHA from TB_ECF_CONFIGURACAO where "
                                                     "ID_CONFIGURACAO = 7"))
                        .ComoTexto()
                        .startsWith(QStringLiteral("KS1:")));
    }

    // Nothing left to convert: the next start leaves the file alone.
    const auto inode = [&arquivo] {
        struct stat st{};
        EXPECT_EQ(::stat(QFile::encodeName(arquivo).constData(), &st), 0);
        return st.st_ino;
    };
    // A replaced file gets a different inode, so an equal number after the next start shows that
    // the file was not swapped for a new copy, which the contents alone could not tell.
    const auto reescrito = inode();
    t.Iniciar();
    t.Modulo.reset();
    EXPECT_FALSE(QFile::exists(marca));
    EXPECT_EQ(inode(), reescrito);
}

// The rebuild's copies are whole copies of the database: owner-only while
// they exist, and gone when the rebuild gives way to another client or
// fails; the rebuilt file keeps the original's permissions.
TEST(ValoresEmClaro, ReescritaNaoDeixaCopiaDoBancoAoAlcanceDeOutros) {
    TConexaoTeste t;
    const QString arquivo = t.Banco.Caminho();
    const QString copia = arquivo + QStringLiteral(".reescrita.fbk");
    const QString novo = arquivo + QStringLiteral(".reescrita.fdb");
    // Returns the permission bits without the file type, or -1 when the file cannot be examined,
    // so a missing copy fails the comparison with 0600.
    const auto modo = [](const QString& caminho) {
        struct stat st{};
        return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    // The original is given a mode different from the copies' 0600. The final check can then tell
    // preserved permissions from ones left over from the restored copy.
    ASSERT_EQ(::chmod(QFile::encodeName(arquivo).constData(), 0640), 0);

    // Another client attaches and writes while the backup is restored: the
    // rebuild gives way and leaves nothing beside the database.
    std::unique_ptr<TConexao> outra;
    // Runs inside the rebuild, when the backup already exists. The connection is stored outside
    // the action so that it stays attached after the action returns, and the committed row makes
    // the original differ from the backup.
    Kestro::PontosFalha::DefinirAcao("banco.reescrita.restauracao", [&] {
        EXPECT_EQ(modo(copia), 0600);
        outra = std::make_unique<TConexao>(t.Banco.Conectar());
        TTransacao tx = outra->IniciarTransacao();
        tx.Executar(QStringLiteral("insert into TB_USUARIO (ID_USUARIO, NOME, SENHA, TIPO, ATIVO) values (9, 'NOVO', "
                                   "'x', 'O', 'S')"));
        tx.Confirmar();
    });
    try {
        // Two endings are accepted: the rebuild reports that it was put off, or it refuses because
        // the restored copy differs from the original. Either way the checks below require both
        // copies to be gone. A different message or result fails the test.
        EXPECT_EQ(ReescreverBanco(t.Banco.Parametros()), TResultadoReescrita::rrAdiado);
    } catch (const Kestro::Exception& e) {
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Banco restaurado diverge do original")))
            << e.Mensagem().toStdString();
    }
    Kestro::PontosFalha::RemoverAcoes();
    // Shows that the action really ran; without the intruding client the checks on the copies
    // would pass for the wrong reason.
    ASSERT_TRUE(outra);
    // Detaches the other client, because the second rebuild must have the database to itself.
    outra.reset();
    EXPECT_FALSE(QFile::exists(copia));
    EXPECT_FALSE(QFile::exists(novo));

    // Alone, it replaces the file; the restored copy was owner-only until then.
    Kestro::PontosFalha::DefinirAcao("banco.reescrita.substituicao", [&] {
        // At this step the backup has already been removed and the restored file is waiting to
        // take the original's place.
        EXPECT_EQ(modo(novo), 0600);
        EXPECT_FALSE(QFile::exists(copia));
    });
    EXPECT_EQ(ReescreverBanco(t.Banco.Parametros()), TResultadoReescrita::rrReescrito);
    Kestro::PontosFalha::RemoverAcoes();
    // The original's 0640 is back, although the file that replaced it was 0600 a step earlier.
    EXPECT_EQ(modo(arquivo), 0640);
    EXPECT_FALSE(QFile::exists(novo));
}

TEST_F(DtmConexao, ConsultasDeApoio) {
    FTeste->Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO) values (3, 'DINHEIRO')"));
    FTeste->Sql(QStringLiteral("insert into TB_IBPT (TABELA, CODIGO, CEST) values (0, '22.03.00.0.0', '03.021.00')"));
    FTeste->Sql(QStringLiteral("insert into TB_CODIGO_ANP (ID_CODIGO_ANP, PRODUTO) values (820101001, ' GASOLINA ')"));
    // The description is matched without regard to surrounding spaces or letter case. One that is
    // not registered yields 1, not an error or zero.
    EXPECT_EQ(Modulo().GetIDFinalizadora(QStringLiteral(" dinheiro ")), 3);
    EXPECT_EQ(Modulo().GetIDFinalizadora(QStringLiteral("cheque")), 1);
    // The plain digits are brought to the table's format before the search, as FormatarCodigoNCM
    // does: 22030000 becomes 22.03.00.0.0, the code inserted above. Changing the last digit finds
    // no row.
    EXPECT_TRUE(Modulo().IsNCMExisteIBPT(QStringLiteral("22030000")));
    EXPECT_FALSE(Modulo().IsNCMExisteIBPT(QStringLiteral("22030001")));
    // The result comes back as digits, so 03.021.00 in the table is returned as 0302100.
    EXPECT_EQ(Modulo().GetCEST(QStringLiteral("2203.00.00")), QStringLiteral("0302100"));
    EXPECT_EQ(Modulo().GetDescricaoANP(820101001), QStringLiteral("GASOLINA"));
    FTeste->Sql(QStringLiteral("insert into TB_IBPT_TABELA (ID, VIGENCIA_INICIO, VIGENCIA_FIM, CHAVE, VERSAO, FONTE) "
                               "values (1, '2026-11-01', '2026-12-31', 'K1', '26.2.A', 'IBPT')"));
    // The object keeps the values it last read, so it has to be refreshed after the row is
    // inserted.
    Modulo().IBPTTabela().AtualizarDados(*Modulo().ConexaoDatasets());
    EXPECT_EQ(Modulo().IBPTTabela().Versao, QStringLiteral("26.2.A"));
    EXPECT_EQ(Modulo().IBPTTabela().VigenciaFim, QDate(2026, 12, 31));

    TConsulta retaguarda;
    Modulo().PrepararConsultaRetaguarda(retaguarda);
    // Preparing the same query twice must keep its connection: the equal pointers show that the
    // second call did not replace it.
    TConexao* primeira = retaguarda.Conexao();
    Modulo().PrepararConsultaRetaguarda(retaguarda);
    EXPECT_EQ(retaguarda.Conexao(), primeira);
    EXPECT_TRUE(retaguarda.PossuiConexao(QStringLiteral("ConexaoOrigemRetaguarda")));
    EXPECT_TRUE(retaguarda.SomenteLeitura);
}

// Freeing the module closes every connection it opened, the configuration
// store's included: only then may another process open the embedded file.
TEST_F(DtmConexao, LiberadoNaoDeixaConexaoComOBanco) {
    FTeste->Modulo.reset();
    EXPECT_FALSE((*FTeste->Config).Conectado());
    // Counts the attachments the server still sees, leaving out the one doing the counting and the
    // system's own. Zero means that neither the module nor the configuration store kept one open.
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from MON$ATTACHMENTS "
                                    "where MON$ATTACHMENT_ID <> current_connection and MON$SYSTEM_FLAG = 0")),
              0);
    // The next module connects the store again.
    FTeste->Iniciar();
    EXPECT_TRUE((*FTeste->Config).Conectado());
}

// A query run again keeps its statement: new rows and new parameter values
// show, another select is prepared afresh, and a connection reopened in
// between (the statement is gone with it) still answers.
TEST_F(DtmConexao, ConsultaRepetidaMantemOComandoEAcompanhaOBanco) {
    // The query has its own connection, while the rows are inserted through others, so new rows
    // must arrive from outside.
    TConexao conexao = FTeste->Banco.Conectar();
    TConsulta c(conexao);
    const QString sql = QStringLiteral("select ID_FINALIZADORA from TB_FINALIZADORA where ID_FINALIZADORA >= :M "
                                       "order by ID_FINALIZADORA");
    FTeste->Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO) values (7, 'SETE')"));
    const auto ids = [&c] {
        QList<int> r;
        for (const TRegistro& l : c.Registros())
            r.append(l.Inteiro("ID_FINALIZADORA"));
        return r;
    };
    // Preparar sets the text and parameters and Abrir runs them, which is why the later Abrir
    // without arguments repeats the same select.
    c.Preparar(sql, {{QStringLiteral("M"), 7}});
    c.Abrir();
    EXPECT_EQ(ids(), QList<int>({7}));
    FTeste->Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO) values (8, 'OITO')"));
    // Row 8 was inserted after the first run. Seeing it shows that the query reads the database
    // again and is not tied to the view of its first transaction.
    c.Abrir();
    EXPECT_EQ(ids(), QList<int>({7, 8}));
    c.Preparar(sql, {{QStringLiteral("M"), 8}});
    c.Abrir();
    EXPECT_EQ(ids(), QList<int>({8}));
    // A different text must not reuse the kept statement: the result is 7 alone, where the earlier
    // select with 8 as its minimum gave 8.
    c.Abrir(QStringLiteral("select ID_FINALIZADORA from TB_FINALIZADORA where ID_FINALIZADORA = 7"));
    EXPECT_EQ(ids(), QList<int>({7}));

    c.Abrir(sql, {{QStringLiteral("M"), 7}});
    // Closing the connection discards the statement on the server, but the query keeps its text
    // and parameter, so the next Abrir can prepare it again and return 7 and 8.
    conexao.Fechar();
    conexao.Abrir();
    c.Abrir();
    EXPECT_EQ(ids(), QList<int>({7, 8}));
    // An error of the database still reaches the caller, with no rows left.
    c.Preparar(QStringLiteral("select NAO_EXISTE from TB_FINALIZADORA"));
    // The wrong column is reported by Abrir and not by Preparar, which stands outside the check.
    // The rows of the previous run must be gone as well, so a caller that catches the error does
    // not read old data.
    EXPECT_THROW(c.Abrir(), EBancoDados);
    EXPECT_TRUE(c.Vazia());
}
