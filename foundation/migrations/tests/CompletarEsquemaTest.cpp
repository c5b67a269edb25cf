#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <future>
#include <thread>

#include "foundation/database/Transacao.h"
#include "foundation/migrations/AtualizacaoBanco.h"
#include "foundation/migrations/CompletarEsquema.h"
#include "testsupport/environment/AmbienteTeste.h"

using namespace Kestro::BancoDados;
using namespace Kestro::Teste;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::PDV::Infraestrutura;

namespace {

using T = TTipoObjetoEsquema;

// The update module over a database at 2210 (the schema template) with a
// copy of the schema scripts that a test may extend, as another area would.
struct TBaseEm2210 {
    explicit TBaseEm2210(const TModeloBanco& modelo = ModeloEsquema()) : Banco(TBancoTeste::Novo(modelo)) {}
    TBancoTeste Banco;
    TConfiguracaoTeste Config{Banco.Parametros()};
    QString Scripts = CopiaScriptsEsquema();
    QString Log = NovaPastaTemporaria(QStringLiteral("kestro_log"));
    QStringList Fatais;

    // A legacy script of another area and the entries it adds to the list of UP2210.SQL.
    void ScriptDeArea(const QString& nome, const QString& texto, const QStringList& lista) {
        GravarTexto(Scripts + u'/' + nome, texto);
        const QString passo = Scripts + QStringLiteral("/UP2210.SQL");
        QString up2210 = LerTexto(passo);
        QString linhas;
        for (const QString& item : lista)
            linhas += QStringLiteral("          UNION ALL SELECT %1 FROM RDB$DATABASE\n").arg(item);
        const QString ancora = QStringLiteral("        ) E\n");
        up2210.replace(ancora, linhas + ancora);
        QFile::remove(passo);
        GravarTexto(passo, up2210);
    }
    void Sql(const QString& sql) {
        TConexao c = Banco.Conectar();
        Executar(c, sql);
    }
    QString Valor(const QString& sql) {
        TConexao c = Banco.Conectar();
        TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
        return tx.ConsultarValor(sql).ComoTexto();
    }
    bool Existe(const QString& sistema, const QString& campo, const QString& nome) {
        return Valor(QStringLiteral("select count(*) from %1 where %2 = '%3'").arg(sistema, campo, nome)) == u"1";
    }
    bool Restricao(const QString& nome) {
        return Existe(QStringLiteral("RDB$RELATION_CONSTRAINTS"), QStringLiteral("RDB$CONSTRAINT_NAME"), nome);
    }
    bool Indice(const QString& nome) {
        return Existe(QStringLiteral("RDB$INDICES"), QStringLiteral("RDB$INDEX_NAME"), nome);
    }
    QString LogDoDia() const { return LerTexto(Log + QStringLiteral("/ATUBD_20261205.LOG")); }
    // One start of the update module; the message it failed with, empty when none.
    QString Partida() {
        TPortasAtualizacaoBanco p;
        p.PastaScripts = Scripts;
        p.PastaLog = Log;
        p.Agora = [] { return QDateTime(QDate(2026, 12, 5), QTime(10, 0)); };
        p.EncerrarFatal = [this](const QString& m) { Fatais << m; };
        TDtmBancoDadosAtualizacao modulo(p);
        modulo.Configurar(Config.Config->ConexaoLocal(), Config.Config->Backup());
        try {
            modulo.VerificarVersaoEAtualizar();
        } catch (const Kestro::Exception& e) {
            return e.Mensagem();
        }
        return {};
    }
};

const QString kScriptDeArea =
    QStringLiteral("-- Objetos de uma area nova.\n"
                   "CREATE TABLE TB_H1_NOTA (\n"
                   "  ID INTEGER NOT NULL,\n"
                   "  SITUACAO CHAR(1) DEFAULT 'A' NOT NULL,\n"
                   "  CONSTRAINT PK_H1_NOTA PRIMARY KEY (ID)\n"
                   ");\n"
                   "CREATE SEQUENCE GEN_H1_NOTA;\n"
                   "CREATE EXCEPTION EX_H1_NOTA 'Nota recusada';\n"
                   "ALTER TABLE TB_ECF ADD APELIDO VARCHAR(20);\n"
                   "CREATE INDEX IX_H1_NOTA_SITUACAO ON TB_H1_NOTA (SITUACAO);\n"
                   "SET TERM ^ ;\n"
                   "CREATE OR ALTER TRIGGER TG_H1_NOTA_BI FOR TB_H1_NOTA ACTIVE BEFORE INSERT POSITION 0 AS\n"
                   "BEGIN\n"
                   "  IF (NEW.ID IS NULL) THEN NEW.ID = NEXT VALUE FOR GEN_H1_NOTA;\n"
                   "  IF (NEW.SITUACAO = 'X') THEN EXCEPTION EX_H1_NOTA;\n"
                   "END^\n"
                   "SET TERM ; ^\n"
                   "CREATE OR ALTER VIEW VW_H1_NOTA AS SELECT N.ID, E.APELIDO FROM TB_H1_NOTA N CROSS JOIN TB_ECF E;\n"
                   "COMMIT;\n"
                   "UPDATE TB_CONTROLE SET VERSAO_BANCO = 2050;\n"
                   "COMMIT;\n");

const QStringList kListaDaArea = {
    QStringLiteral("'TB_H1_NOTA', 'R'"),          QStringLiteral("'GEN_H1_NOTA', 'G'"),
    QStringLiteral("'EX_H1_NOTA', 'E'"),          QStringLiteral("'TB_ECF.APELIDO', 'C'"),
    QStringLiteral("'IX_H1_NOTA_SITUACAO', 'I'"), QStringLiteral("'TG_H1_NOTA_BI', 'T'"),
    QStringLiteral("'VW_H1_NOTA', 'R'"),
};

} // namespace

TEST(CompletarEsquema, ObjetosQueOsScriptsCriam) {
    const TScriptSql script{
        QStringLiteral("UP2040.SQL"),
        QStringLiteral("-- comentario antes\n"
                       "CREATE TABLE TB_A (\n"
                       "  ID INTEGER NOT NULL,\n"
                       "  NOME VARCHAR(40) DEFAULT 'a, b' NOT NULL, -- virgula no texto\n"
                       "  VALOR NUMERIC(15, 2),\n"
                       "  CONSTRAINT PK_A PRIMARY KEY (ID),\n"
                       "  CHECK (VALOR >= 0)\n"
                       ");\n"
                       "COMMIT;\n"
                       "INSERT INTO TB_A (ID, NOME) VALUES (1, 'x');\n"
                       "ALTER TABLE tb_a ADD EXTRA INTEGER, ADD CONSTRAINT UQ_A_NOME UNIQUE (NOME);\n"
                       "CREATE UNIQUE DESC INDEX IX_A_NOME ON TB_A (NOME);\n"
                       "CREATE SEQUENCE GEN_A;\nCREATE GENERATOR GEN_B;\nCREATE EXCEPTION EX_A 'falhou; de novo';\n"
                       "SET TERM ^ ;\n"
                       "CREATE OR ALTER PROCEDURE PR_A RETURNS (N INTEGER) AS BEGIN N = 1; SUSPEND; END^\n"
                       "CREATE TRIGGER \"tg_a\" FOR TB_A BEFORE INSERT AS BEGIN END^\n"
                       "SET TERM ; ^\n"
                       "CREATE OR ALTER VIEW VW_A AS SELECT ID FROM TB_A;\n"
                       "CREATE TABLE TB_TEMP (X INTEGER);\nDROP TABLE TB_TEMP;\n"
                       "ALTER TABLE TB_A DROP VALOR;\n"
                       "CREATE OR ALTER VIEW VW_A AS SELECT ID, NOME FROM TB_A;\n"
                       "ALTER TABLE \"Tb_Q\" ADD X INTEGER;\n")};
    const std::vector<TComandoEsquema> comandos = ComandosDeCriacao({script});
    struct TEsperado {
        T tipo;
        const char* nome;
        const char* tabela;
        int linha;
    };
    const TEsperado esperados[] = {
        {T::Tabela, "TB_A", "", 2},           {T::Coluna, "ID", "TB_A", 2},
        {T::Coluna, "NOME", "TB_A", 2},       {T::Restricao, "PK_A", "TB_A", 2},
        {T::Coluna, "EXTRA", "TB_A", 11},     {T::Restricao, "UQ_A_NOME", "TB_A", 11},
        {T::Indice, "IX_A_NOME", "TB_A", 12}, {T::Gerador, "GEN_A", "", 13},
        {T::Gerador, "GEN_B", "", 14},        {T::Excecao, "EX_A", "", 15},
        {T::Procedimento, "PR_A", "", 17},    {T::Gatilho, "tg_a", "", 18},
        {T::Visao, "VW_A", "", 20},           {T::Visao, "VW_A", "", 24},
        {T::Coluna, "X", "Tb_Q", 25},
    };
    ASSERT_EQ(comandos.size(), std::size(esperados));
    for (size_t i = 0; i < comandos.size(); ++i) {
        const auto& c = comandos[i];
        const auto& e = esperados[i];
        EXPECT_EQ(c.Objeto, (TObjetoEsquema{e.tipo, QString::fromLatin1(e.nome), QString::fromLatin1(e.tabela)})) << i;
        EXPECT_EQ(c.Linha, e.linha) << i;
        EXPECT_EQ(c.Script, QStringLiteral("UP2040.SQL"));
    }
    // A body column is added on its own to a table that exists; the text runs as it is.
    EXPECT_EQ(comandos[2].Texto, QStringLiteral("ALTER TABLE TB_A ADD NOME VARCHAR(40) DEFAULT 'a, b' NOT NULL"));
    EXPECT_EQ(comandos[5].Texto, QStringLiteral("ALTER TABLE TB_A ADD CONSTRAINT UQ_A_NOME UNIQUE (NOME)"));
    EXPECT_TRUE(comandos[10].Texto.endsWith(QStringLiteral("SUSPEND; END")));
    EXPECT_EQ(comandos.back().Texto, QStringLiteral("ALTER TABLE \"Tb_Q\" ADD X INTEGER"));
    EXPECT_EQ(comandos[1].Objeto.Descricao(), QStringLiteral("coluna TB_A.ID"));
}

TEST(CompletarEsquema, BaseEm2210RecebeOQueFaltaNaPartidaEUmaSoVez) {
    TBaseEm2210 b;
    // Objects of the published scripts lost from the database...
    b.Sql(QStringLiteral("drop table TB_PDV_RETAGUARDA_STATUS"));
    b.Sql(QStringLiteral("alter table TB_ECF drop NUMERO_IP"));
    b.Sql(QStringLiteral("drop procedure PR_FINALIZADORA_CONS"));
    b.Sql(QStringLiteral("drop index IX_CLIENTE_NOME"));
    b.Sql(QStringLiteral("insert into TB_ECF (ECF_ID, TIPO) values (3, 'NFCE')"));
    // ...and those another area added to its own script and to the list.
    b.ScriptDeArea(QStringLiteral("UP2050.SQL"), kScriptDeArea, kListaDaArea);

    ASSERT_EQ(b.Partida(), QString());
    EXPECT_TRUE(b.Fatais.isEmpty());
    EXPECT_TRUE(b.Existe(QStringLiteral("RDB$RELATIONS"), QStringLiteral("RDB$RELATION_NAME"),
                         QStringLiteral("TB_PDV_RETAGUARDA_STATUS")));
    EXPECT_TRUE(b.Existe(QStringLiteral("RDB$PROCEDURES"), QStringLiteral("RDB$PROCEDURE_NAME"),
                         QStringLiteral("PR_FINALIZADORA_CONS")));
    EXPECT_TRUE(
        b.Existe(QStringLiteral("RDB$INDICES"), QStringLiteral("RDB$INDEX_NAME"), QStringLiteral("IX_CLIENTE_NOME")));
    EXPECT_TRUE(b.Existe(QStringLiteral("RDB$RELATION_CONSTRAINTS"), QStringLiteral("RDB$CONSTRAINT_NAME"),
                         QStringLiteral("CK_PDV_RETAGUARDA_STATUS_FALHA")));
    // The row already there keeps its data and gets the new columns.
    EXPECT_EQ(b.Valor(QStringLiteral(
                  "select coalesce(NUMERO_IP, '-') || coalesce(APELIDO, '-') from TB_ECF where ECF_ID = 3")),
              QStringLiteral("--"));
    // The area's objects work together: trigger, generator and view.
    b.Sql(QStringLiteral("insert into TB_H1_NOTA (SITUACAO) values ('A')"));
    EXPECT_EQ(b.Valor(QStringLiteral("select count(*) from VW_H1_NOTA where ID = 1")), QStringLiteral("1"));
    EXPECT_EQ(b.Valor(QStringLiteral("select VERSAO_BANCO from TB_CONTROLE")), QStringLiteral("2210"));

    const QString log = b.LogDoDia();
    EXPECT_TRUE(
        log.contains(QStringLiteral("10:00:00 - Criado(a) tabela TB_PDV_RETAGUARDA_STATUS (UP2005.SQL, linha 104)")));
    EXPECT_TRUE(log.contains(QStringLiteral("Criado(a) coluna TB_ECF.NUMERO_IP (UP2001.SQL, linha 37)")));
    EXPECT_TRUE(log.contains(QStringLiteral("Criado(a) procedimento PR_FINALIZADORA_CONS (UP2002.SQL")));
    EXPECT_TRUE(log.contains(QStringLiteral("Criado(a) índice IX_CLIENTE_NOME (UP2002.SQL, linha 88)")));
    EXPECT_TRUE(log.contains(QStringLiteral("Criado(a) coluna TB_ECF.APELIDO (UP2050.SQL, linha 9)")));
    EXPECT_TRUE(log.contains(QStringLiteral("Esquema completado: 11 objeto(s) criado(s)")));

    // The next start finds nothing missing and changes nothing.
    QFile::remove(b.Log + QStringLiteral("/ATUBD_20261205.LOG"));
    ASSERT_EQ(b.Partida(), QString());
    EXPECT_FALSE(b.LogDoDia().contains(QStringLiteral("Criado")));
    EXPECT_EQ(b.Valor(QStringLiteral("select count(*) from TB_H1_NOTA")), QStringLiteral("1"));
}

TEST(CompletarEsquema, CriacaoQueFalhaNaoDeixaNadaEParaAPartida) {
    TBaseEm2210 b;
    b.Sql(QStringLiteral("drop index IX_CLIENTE_NOME"));
    b.ScriptDeArea(QStringLiteral("UP2051.SQL"),
                   QStringLiteral("CREATE TABLE TB_H1_NOVA (ID INTEGER);\n"
                                  "ALTER TABLE TB_ECF ADD APELIDO VARCHAR(20);\n"
                                  "CREATE INDEX IX_H1_NOVA_X ON TB_H1_NOVA (COLUNA_QUE_NAO_HA);\n"),
                   {QStringLiteral("'TB_H1_NOVA', 'R'")});
    for (int partida = 1; partida <= 2; ++partida) {
        const QString erro = b.Partida();
        EXPECT_TRUE(
            erro.startsWith(QStringLiteral("Não foi possível criar índice IX_H1_NOVA_X (UP2051.SQL, linha 3) no "
                                           "banco de dados local: ")))
            << partida << ": " << erro.toStdString();
        EXPECT_TRUE(erro.endsWith(QStringLiteral("Nenhuma alteração foi gravada; informe ao suporte técnico.")))
            << partida;
        // Nothing of the run stays: not the objects before the failure, not the lost index.
        EXPECT_FALSE(b.Existe(QStringLiteral("RDB$RELATIONS"), QStringLiteral("RDB$RELATION_NAME"),
                              QStringLiteral("TB_H1_NOVA")));
        EXPECT_FALSE(b.Existe(QStringLiteral("RDB$RELATION_FIELDS"), QStringLiteral("RDB$FIELD_NAME"),
                              QStringLiteral("APELIDO")));
        EXPECT_FALSE(b.Existe(QStringLiteral("RDB$INDICES"), QStringLiteral("RDB$INDEX_NAME"),
                              QStringLiteral("IX_CLIENTE_NOME")));
    }
    EXPECT_TRUE(b.LogDoDia().contains(QStringLiteral("ERRO ao criar índice IX_H1_NOVA_X (UP2051.SQL, linha 3)")));
    EXPECT_TRUE(b.Fatais.isEmpty()); // the version is right; the start-up shows the error and stops
}

TEST(CompletarEsquema, ObjetoDaListaQueNenhumScriptCriaRecusaCadaPartida) {
    TBaseEm2210 b;
    b.ScriptDeArea(QStringLiteral("UP2052.SQL"), QStringLiteral("CREATE TABLE TB_H1_CRIADA (ID INTEGER);\n"),
                   {QStringLiteral("'TB_H1_CRIADA', 'R'"), QStringLiteral("'TB_H1_ESQUECIDA', 'R'")});
    const QString erro = b.Partida();
    EXPECT_TRUE(
        erro.startsWith(QStringLiteral("O banco de dados local não passou na conferência do esquema (UP2210.SQL): ")))
        << erro.toStdString();
    EXPECT_TRUE(erro.contains(QStringLiteral("Esquema do banco do PDV incompleto: falta TB_H1_ESQUECIDA.")))
        << erro.toStdString();
    EXPECT_FALSE(
        b.Existe(QStringLiteral("RDB$RELATIONS"), QStringLiteral("RDB$RELATION_NAME"), QStringLiteral("TB_H1_CRIADA")));
    // Also when nothing is left to create.
    b.Sql(QStringLiteral("create table TB_H1_CRIADA (ID integer)"));
    EXPECT_TRUE(b.Partida().contains(QStringLiteral("falta TB_H1_ESQUECIDA")));
}

namespace {

// A reconciliation request row of key `chave` in `estado` (what the EConf store writes, in short).
QString PedidoEConf(const QString& id, const QString& chave, const QString& estado) {
    return QStringLiteral(
               "insert into TB_PDV_ECONF_PEDIDO (ID, ID_DOCUMENTO, ID_VENDA, CNPJ, AMBIENTE, CHAVE, SEQUENCIA, "
               "TERMINAL, OPERADOR, DATA_EVENTO, HASH_SOLICITACAO, DADOS_PEDIDO, HASH_PEDIDO, DADOS_ORIGEM, "
               "HASH_ORIGEM, HASH_XML, HASH_MONTAGEM, ESTADO) values ('%1', 'D1', 'V1', '12345678000195', 2, '%2', 1, "
               "3, 7, current_timestamp, 'h', '{}', 'h', '{}', 'h', 'h', 'h', '%3')")
        .arg(id, chave, estado);
}

const QString kChave = QStringLiteral("35261212345678000195650010000000011000000017");

} // namespace

// A terminal installed when a historic cancellation's event went out twice
// at most keeps, at 2210, that check; the scripts now let it go out again on
// each proof that no earlier send arrived. The start adds the wider check and
// then retires the replaced one, logged.
TEST(CompletarEsquema, BaseDeDoisEnviosHistoricosRetiraAVerificacaoSubstituida) {
    TBaseEm2210 b;
    b.Sql(QStringLiteral("alter table TB_PDV_CANCEL_HIST_TENT drop constraint CK_PDV_CANCEL_HIST_TENT_ENVIOS"));
    b.Sql(QStringLiteral("alter table TB_PDV_CANCEL_HIST_TENT add constraint CK_PDV_CANCEL_HIST_TENT_ENVIO "
                         "check (ENVIO_UNICO is null or ENVIO_UNICO in (1, 2))"));
    // A check the shop added by hand is not the completion's to drop.
    b.Sql(QStringLiteral("alter table TB_PDV_CANCEL_HIST_TENT add constraint CK_LOJA_CANCEL_HIST_VERSAO "
                         "check (VERSAO >= 1)"));

    ASSERT_EQ(b.Partida(), QString());
    EXPECT_TRUE(b.Fatais.isEmpty());
    EXPECT_FALSE(b.Restricao(QStringLiteral("CK_PDV_CANCEL_HIST_TENT_ENVIO")));
    EXPECT_TRUE(b.Restricao(QStringLiteral("CK_PDV_CANCEL_HIST_TENT_ENVIOS")));
    EXPECT_TRUE(b.Restricao(QStringLiteral("CK_LOJA_CANCEL_HIST_VERSAO")));
    EXPECT_EQ(b.Valor(QStringLiteral("select VERSAO_BANCO from TB_CONTROLE")), QStringLiteral("2210"));
    const QString log = b.LogDoDia();
    EXPECT_TRUE(log.contains(QStringLiteral("Retirada restrição CK_PDV_CANCEL_HIST_TENT_ENVIO de "
                                            "TB_PDV_CANCEL_HIST_TENT, substituída pela restrição "
                                            "CK_PDV_CANCEL_HIST_TENT_ENVIOS")))
        << log.toStdString();
    // Started again: nothing left to retire.
    ASSERT_EQ(b.Partida(), QString());
    EXPECT_EQ(b.LogDoDia().count(QStringLiteral("Retirada restrição CK_PDV_CANCEL_HIST_TENT_ENVIO ")), 1);
}

// A terminal installed when a key had one EConf request for good keeps, at
// 2210, the unique constraints the scripts of that release made; the scripts
// now keep one open request per key (and one open cancellation per request)
// by indexes over open rows. The start creates those and retires exactly the
// two replaced constraints, so a request closed as never registered gives
// way to a new one; the rule on open requests still holds.
TEST(CompletarEsquema, BaseDaVersaoDePedidoEConfUnicoRetiraAsRestricoesSubstituidas) {
    TBaseEm2210 b(ModeloEsquemaEConfPedidoUnico());
    ASSERT_TRUE(b.Restricao(QStringLiteral("UQ_PDV_ECONF_PEDIDO_CHAVE")));
    ASSERT_TRUE(b.Restricao(QStringLiteral("UQ_PDV_ECONF_CANCELAMENTO_PED")));
    ASSERT_FALSE(b.Indice(QStringLiteral("UQ_PDV_ECONF_PEDIDO_ABERTO")));
    b.Sql(PedidoEConf(QStringLiteral("P1"), kChave, QStringLiteral("NAO_REGISTRADO")));
    // A unique constraint the shop added by hand, and one of the scripts: neither is the completion's to drop.
    b.Sql(QStringLiteral("alter table TB_PDV_ECONF_PEDIDO add constraint UQ_LOJA_ECONF_SEQUENCIA "
                         "unique (CHAVE, AMBIENTE, SEQUENCIA, ID)"));
    b.ScriptDeArea(
        QStringLiteral("UP2053.SQL"),
        QStringLiteral("CREATE TABLE TB_H1_UNICA (ID INTEGER NOT NULL, CONSTRAINT UQ_H1_UNICA UNIQUE (ID));\n"
                       "ALTER TABLE TB_H1_UNICA DROP CONSTRAINT UQ_H1_UNICA;\n"),
        {QStringLiteral("'TB_H1_UNICA', 'R'")});
    b.Sql(QStringLiteral("create table TB_H1_UNICA (ID integer not null, constraint UQ_H1_UNICA unique (ID))"));

    ASSERT_EQ(b.Partida(), QString());
    EXPECT_TRUE(b.Fatais.isEmpty());
    for (const char* retirada : {"UQ_PDV_ECONF_PEDIDO_CHAVE", "UQ_PDV_ECONF_CANCELAMENTO_PED"})
        EXPECT_FALSE(b.Restricao(QString::fromLatin1(retirada))) << retirada;
    for (const char* indice :
         {"UQ_PDV_ECONF_PEDIDO_ABERTO", "IX_PDV_ECONF_PEDIDO_CHAVE", "UQ_PDV_ECONF_CANC_ABERTO",
          "UQ_LOJA_ECONF_SEQUENCIA", "UQ_H1_UNICA", "PK_PDV_ECONF_PEDIDO", "FK_PDV_ECONF_CANCELAMENTO_PED"})
        EXPECT_TRUE(b.Indice(QString::fromLatin1(indice))) << indice;
    EXPECT_EQ(b.Valor(QStringLiteral("select VERSAO_BANCO from TB_CONTROLE")), QStringLiteral("2210"));
    const QString log = b.LogDoDia();
    EXPECT_TRUE(log.contains(QStringLiteral("10:00:00 - Retirada restrição UQ_PDV_ECONF_PEDIDO_CHAVE de "
                                            "TB_PDV_ECONF_PEDIDO, substituída pelo índice UQ_PDV_ECONF_PEDIDO_ABERTO")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Retirada restrição UQ_PDV_ECONF_CANCELAMENTO_PED de "
                                            "TB_PDV_ECONF_CANCELAMENTO, substituída pelo índice "
                                            "UQ_PDV_ECONF_CANC_ABERTO")));

    // The closed request gives way to a new one of its key; a second open one is still refused.
    b.Sql(PedidoEConf(QStringLiteral("P2"), kChave, QStringLiteral("RESERVADO")));
    try {
        b.Sql(PedidoEConf(QStringLiteral("P3"), kChave, QStringLiteral("RESERVADO")));
        ADD_FAILURE() << "dois pedidos abertos da mesma chave";
    } catch (const EBancoDados& e) {
        EXPECT_EQ(e.Tipo(), TTipoErroBanco::ViolacaoChaveUnica) << e.what();
    }

    // The next start finds nothing to retire.
    QFile::remove(b.Log + QStringLiteral("/ATUBD_20261205.LOG"));
    ASSERT_EQ(b.Partida(), QString());
    EXPECT_FALSE(b.LogDoDia().contains(QStringLiteral("Retirad")));
}

// The old index in a statement of another connection (a terminal at work):
// the drop cannot commit. The start goes on at once (the replacement already
// keeps the rule) and a later start retires it.
TEST(CompletarEsquema, RestricaoSubstituidaEmUsoFicaParaAProximaPartida) {
    TBaseEm2210 b(ModeloEsquemaEConfPedidoUnico());
    {
        TConexao outra = b.Banco.Conectar();
        TTransacao tx = outra.IniciarTransacao(TOpcoesTransacao::Leitura());
        TComando emUso =
            tx.Preparar(QStringLiteral("select count(*) from TB_PDV_ECONF_PEDIDO where CHAVE = :C and AMBIENTE = 2"));
        QElapsedTimer relogio;
        relogio.start();
        ASSERT_EQ(b.Partida(), QString());
        EXPECT_LT(relogio.elapsed(), 10000);
        EXPECT_TRUE(b.Indice(QStringLiteral("UQ_PDV_ECONF_PEDIDO_ABERTO")));
        EXPECT_TRUE(b.Restricao(QStringLiteral("UQ_PDV_ECONF_PEDIDO_CHAVE")));
        EXPECT_TRUE(b.Restricao(QStringLiteral("UQ_PDV_ECONF_CANCELAMENTO_PED")));
        const QString log = b.LogDoDia();
        EXPECT_TRUE(
            log.contains(QStringLiteral("Restrição(ões) UQ_PDV_ECONF_PEDIDO_CHAVE, UQ_PDV_ECONF_CANCELAMENTO_PED "
                                        "em uso por outra conexão: retirada(s) na próxima partida")))
            << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Aguardando outra atualizacao")));
    }
    ASSERT_EQ(b.Partida(), QString());
    EXPECT_FALSE(b.Restricao(QStringLiteral("UQ_PDV_ECONF_PEDIDO_CHAVE")));
    EXPECT_FALSE(b.Restricao(QStringLiteral("UQ_PDV_ECONF_CANCELAMENTO_PED")));
}

// Another terminal retiring them at the same moment holds the version row:
// this start waits for it, then finds them gone (it committed) or retires
// them itself (it was stopped before its commit); never an error.
TEST(CompletarEsquema, OutroTerminalRetirandoAsRestricoesAoMesmoTempo) {
    for (const bool outroConfirma : {true, false}) {
        SCOPED_TRACE(outroConfirma ? "o outro confirma" : "o outro para antes de confirmar");
        TBaseEm2210 b(ModeloEsquemaEConfPedidoUnico());
        // Where a start left it when the old index was in use: the replacements stand.
        {
            TConexao emUso = b.Banco.Conectar();
            TTransacao tx = emUso.IniciarTransacao(TOpcoesTransacao::Leitura());
            TComando c =
                tx.Preparar(QStringLiteral("select 1 from TB_PDV_ECONF_PEDIDO where CHAVE = '' and AMBIENTE = 2"));
            ASSERT_EQ(b.Partida(), QString());
        }
        ASSERT_TRUE(b.Restricao(QStringLiteral("UQ_PDV_ECONF_PEDIDO_CHAVE")));
        QFile::remove(b.Log + QStringLiteral("/ATUBD_20261205.LOG"));
        std::promise<void> travado;
        std::thread outro([&, caminho = b.Banco.Caminho()] {
            TConexao c = TBancoTeste::Existente(caminho).Conectar();
            TTransacao tx = c.IniciarTransacao();
            tx.Executar(QStringLiteral("update TB_CONTROLE set VERSAO_BANCO = VERSAO_BANCO"));
            tx.Executar(QStringLiteral("alter table TB_PDV_ECONF_PEDIDO drop constraint UQ_PDV_ECONF_PEDIDO_CHAVE"));
            tx.Executar(
                QStringLiteral("alter table TB_PDV_ECONF_CANCELAMENTO drop constraint UQ_PDV_ECONF_CANCELAMENTO_PED"));
            travado.set_value();
            QThread::msleep(600);
            if (outroConfirma)
                tx.Confirmar();
            else
                tx.Desfazer();
        });
        travado.get_future().wait();
        const QString erro = b.Partida();
        outro.join();
        EXPECT_EQ(erro, QString());
        EXPECT_FALSE(b.Restricao(QStringLiteral("UQ_PDV_ECONF_PEDIDO_CHAVE")));
        EXPECT_FALSE(b.Restricao(QStringLiteral("UQ_PDV_ECONF_CANCELAMENTO_PED")));
        EXPECT_TRUE(b.Indice(QStringLiteral("UQ_PDV_ECONF_CANC_ABERTO")));
        const QString log = b.LogDoDia();
        EXPECT_TRUE(log.contains(QStringLiteral("Aguardando outra atualizacao do banco em andamento...")))
            << log.toStdString();
        EXPECT_EQ(log.contains(QStringLiteral("Retirada restrição UQ_PDV_ECONF_PEDIDO_CHAVE")), !outroConfirma)
            << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("ERRO"))) << log.toStdString();
    }
}
