/*
 * Applies a file of CEST codes to TB_IBPT as a single script run. Each accepted line becomes one
 * UPDATE with its bound values, and the file is removed only after the run succeeds.
 */
#include "fiscal_maintenance/LinhaCEST.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "fiscal_maintenance/KacIBPTax.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/startup/DadosTerminal.h"
#include "nfce/document/TextoXml.h"

namespace Kestro::PDV::Fiscal {

namespace {

const QString NomeArquivoCEST = QStringLiteral("TAB_CEST.txt");

} // namespace

bool LerLinhaCEST(const QString& linha, TLinhaCEST& resultado) {
    // Blanks are kept here, unlike in the IBPT table, so the exception is compared exactly as
    // written.
    const QStringList campos = DividirCamposIBPT(linha, u'|', false);
    if (campos.size() != 3) return false;
    resultado.NCM = Infraestrutura::FormatarCodigoNCM(campos[0]);
    resultado.Excecao = campos[1];
    resultado.CEST = NFe::ApenasNumeros(campos[2]);
    return true;
}

QString ArquivoTabelaCEST(const QString& pastaAplicacao) {
    return QDir(pastaAplicacao).filePath(QStringLiteral("RECEBER/") + NomeArquivoCEST);
}

void ImportarTabelaCEST(BancoDados::TExecutorScript* script, BancoDados::TConexao& conexao, const QString& arquivo) {
    if (!script || !QFileInfo::exists(arquivo)) return;
    const QStringList linhas = LerLinhasArquivo(arquivo, TamanhoMaximoTabelaCEST);
    if (linhas.isEmpty()) return;

    BancoDados::TScriptSql s{NomeArquivoCEST, {}};
    for (const QString& linha : linhas) {
        TLinhaCEST l;
        // A line without exactly three fields is skipped and does not stop the import.
        if (!LerLinhaCEST(linha, l)) continue;
        // As the literal would, an exception longer than the column matches no row instead of failing the run.
        s.Texto += QStringLiteral(
            "UPDATE TB_IBPT SET CEST = ? WHERE (TABELA = 0) AND (CODIGO = ?) AND (EX = CAST(? AS VARCHAR(1024)));\n");
        // The values follow the order of the question marks: CEST, code, exception. Each statement
        // gets its own list, so text and values must grow together.
        s.Valores.push_back({l.CEST, l.NCM, l.Excecao});
    }
    if (s.Valores.empty()) return;
    // Leaving here on an error keeps the file, so the import can be run again.
    if (!script->Executar(conexao, {s}).Sucesso()) return;
    if (!QFile::remove(arquivo))
        Infraestrutura::RegistrarLogPDV(QStringLiteral("Nao foi possivel apagar o arquivo importado ") + arquivo);
}

} // namespace Kestro::PDV::Fiscal
