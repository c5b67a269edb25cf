#include "testsupport/database/EsquemaTeste.h"

#include <QDir>
#include <QFile>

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
    for (const QString& nome : fonte.entryList({QStringLiteral("UP*.SQL")}, QDir::Files))
        if (!QFile::copy(fonte.filePath(nome), pasta + u'/' + nome))
            throw Kestro::Exception(QStringLiteral("Nao foi possivel copiar o script %1").arg(nome));
    return pasta;
}

int VersaoBanco(TConexao& c) {
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    const int v = tx.ConsultarValor(QStringLiteral("select VERSAO_BANCO from TB_CONTROLE")).ComoInteiro();
    tx.Confirmar();
    return v;
}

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
    tx.Confirmar();
}

} // namespace Kestro::Teste
