/*
 * Makes template databases and script folders from the schema in the source tree, and offers small
 * helpers to query or change a database. Both templates go through ModeloDeScripts; the one for
 * the earlier release first copies the scripts to a temporary folder and rewrites two of them by
 * exact text replacement. The helpers at the end work on the caller's open connection, each in a
 * transaction of its own that it commits.
 */
#include "testsupport/database/EsquemaTeste.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <initializer_list>
#include <utility>

#include "foundation/core/Excecao.h"
#include "foundation/database/Transacao.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::Teste {

using namespace BancoDados;

QString PastaScriptsEsquema() { return PastaFontes() + QStringLiteral("/foundation/schema/SCRIPTS"); }

TModeloBanco ModeloEsquema() { return ModeloDeScripts(QStringLiteral("esquema"), PastaScriptsEsquema()); }

QString CopiaScriptsEsquema() {
    const QString pasta = NovaPastaTemporaria(QStringLiteral("kestro_scripts"));
    const QDir fonte(PastaScriptsEsquema());
    // Just the UP*.SQL files are copied, while ModeloEsquema runs whatever matches the wider *.sql
    // filters.
    for (const QString& nome : fonte.entryList({QStringLiteral("UP*.SQL")}, QDir::Files))
        if (!QFile::copy(fonte.filePath(nome), pasta + u'/' + nome))
            throw Kestro::Exception(QStringLiteral("Nao foi possivel copiar o script %1").arg(nome));
    return pasta;
}

namespace {

// `texto` with each pair's first text replaced by its second; a text not
// found (the script changed since) raises, so the fixture never drifts.
QByteArray Substituir(QByteArray texto, const QString& arquivo,
                      std::initializer_list<std::pair<const char*, const char*>> trocas) {
    // The pairs are applied in order to the text as changed so far, so a search text can also
    // match what an earlier pair put in. Each replacement covers every occurrence.
    for (const auto& [de, para] : trocas) {
        if (!texto.contains(de))
            throw Kestro::Exception(
                QStringLiteral("%1 mudou: nao contem mais \"%2\"").arg(arquivo, QString::fromLatin1(de)));
        texto.replace(de, para);
    }
    return texto;
}

void Reescrever(const QString& caminho, std::initializer_list<std::pair<const char*, const char*>> trocas) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Kestro::Exception(QStringLiteral("Nao foi possivel ler o script %1").arg(caminho));
    // The replacements are worked out before the file is reopened and truncated, so a text that is
    // not found leaves the script as it was.
    const QByteArray texto = Substituir(arquivo.readAll(), QFileInfo(caminho).fileName(), trocas);
    arquivo.close();
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || arquivo.write(texto) != texto.size())
        throw Kestro::Exception(QStringLiteral("Nao foi possivel gravar o script %1").arg(caminho));
}

} // namespace

// The search texts span line ends and must match the scripts byte for byte. The change matters for
// closed rows: the index over open rows computes NULL for ESTADO 'NAO_REGISTRADO', and a unique
// index accepts repeated NULLs. With one such row stored, a second row of the same CHAVE and
// AMBIENTE fits under the index but breaks the constraint put in its place.
QString ScriptsEsquemaEConfPedidoUnico() {
    const QString pasta = CopiaScriptsEsquema();
    // That release's tables: unique constraints instead of the indexes over open rows.
    Reescrever(pasta + QStringLiteral("/UP2063.SQL"),
               {{"  CONSTRAINT PK_PDV_ECONF_PEDIDO PRIMARY KEY (ID)\n);",
                 "  CONSTRAINT PK_PDV_ECONF_PEDIDO PRIMARY KEY (ID),\n"
                 "  CONSTRAINT UQ_PDV_ECONF_PEDIDO_CHAVE UNIQUE (CHAVE, AMBIENTE)\n);"},
                {"CREATE INDEX IX_PDV_ECONF_PEDIDO_CHAVE ON TB_PDV_ECONF_PEDIDO (CHAVE, AMBIENTE);\n"
                 "CREATE UNIQUE INDEX UQ_PDV_ECONF_PEDIDO_ABERTO ON TB_PDV_ECONF_PEDIDO\n"
                 "  COMPUTED BY (IIF(ESTADO = 'NAO_REGISTRADO', NULL, CHAVE || '|' || AMBIENTE));\n",
                 ""},
                {"  CONSTRAINT PK_PDV_ECONF_CANCELAMENTO PRIMARY KEY (ID),\n",
                 "  CONSTRAINT PK_PDV_ECONF_CANCELAMENTO PRIMARY KEY (ID),\n"
                 "  CONSTRAINT UQ_PDV_ECONF_CANCELAMENTO_PED UNIQUE (ID_PEDIDO),\n"},
                {"CREATE UNIQUE INDEX UQ_PDV_ECONF_CANC_ABERTO ON TB_PDV_ECONF_CANCELAMENTO\n"
                 "  COMPUTED BY (IIF(ESTADO = 'NAO_REGISTRADO', NULL, ID_PEDIDO));\n",
                 ""}});
    // ...and the object list it checked.
    Reescrever(pasta + QStringLiteral("/UP2210.SQL"),
               {{"          UNION ALL SELECT 'UQ_PDV_ECONF_PEDIDO_ABERTO', 'I' FROM RDB$DATABASE\n"
                 "          UNION ALL SELECT 'IX_PDV_ECONF_PEDIDO_CHAVE', 'I' FROM RDB$DATABASE\n"
                 "          UNION ALL SELECT 'UQ_PDV_ECONF_CANC_ABERTO', 'I' FROM RDB$DATABASE\n",
                 "          UNION ALL SELECT 'UQ_PDV_ECONF_PEDIDO_CHAVE', 'I' FROM RDB$DATABASE\n"}});
    return pasta;
}

// Each call makes a new folder, but the template's key holds the name and the fingerprint of the
// scripts, not their path. Equal scripts therefore still find the template built before.
TModeloBanco ModeloEsquemaEConfPedidoUnico() {
    return ModeloDeScripts(QStringLiteral("esquema_econf_pedido_unico"), ScriptsEsquemaEConfPedidoUnico());
}

int VersaoBanco(TConexao& c) {
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    const int v = tx.ConsultarValor(QStringLiteral("select VERSAO_BANCO from TB_CONTROLE")).ComoInteiro();
    tx.Confirmar();
    return v;
}

// The name is compared as the catalogue stores it, so a table created without quotes must be given
// in capitals: "TB_CONTROLE" is found, "tb_controle" is not. Views are listed in RDB$RELATIONS too
// and also give true.
bool TabelaExiste(TConexao& c, const QString& tabela) {
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    const bool r = tx.ConsultarRegistro(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :T"),
                                        {{QStringLiteral("T"), tabela}})
                       .has_value();
    tx.Confirmar();
    return r;
}

void Executar(TConexao& c, const QString& sql) {
    TTransacao tx = c.IniciarTransacao();
    tx.Executar(sql);
    // Without this commit other transactions would not see the change, and a table just created
    // could not yet be used.
    tx.Confirmar();
}

} // namespace Kestro::Teste
