/*
 * Takes the database through one schema step in a single transaction. Arguments are checked and
 * the script is read before the transaction opens; the locked version row then decides whether the
 * step is already done, refused or run. The script has to update the version itself, and that
 * update is read back before the commit. Every refusal leaves as an exception, which makes the
 * transaction object roll back.
 */
#include "foundation/migrations/ExecutorMigracoes.h"

#include "foundation/core/Excecao.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Infraestrutura {

using namespace Kestro::BancoDados;

bool ExecutarScriptVersao(TConexao* conexao, const QString& arquivo, int versaoAnterior, int versaoNova,
                          const TAoEscreverScript& aoEscrever) {
    if (!conexao) throw Kestro::EArgumentNilException(QStringLiteral("Conexao"));
    if (versaoAnterior + 1 != versaoNova)
        throw Kestro::EArgumentException(QStringLiteral("Versoes de atualizacao invalidas"));
    if (conexao->EmTransacao()) throw Kestro::EInvalidOpException(QStringLiteral("Atualizacao exige transacao propria"));

    // Read before the transaction starts, so a refused file never takes the lock on the version
    // row.
    const QString texto = LerArquivoScript(arquivo);
    // Read committed, no wait: a locked version row fails at once. The
    // destructor rolls back whatever did not reach the commit below.
    TTransacao tx = conexao->IniciarTransacao(TOpcoesTransacao::Padrao());
    int linhas = 0;
    int versao = 0;
    {
        // The block closes the cursor before the script runs on the same transaction. Counting the
        // rows tells an empty table from one with several, which a single-value read would not.
        TResultado r = tx.Consultar(QStringLiteral("select VERSAO_BANCO from TB_CONTROLE with lock"));
        while (r.Proximo()) {
            ++linhas;
            versao = r.Inteiro(0);
        }
    }
    if (linhas == 0) throw Kestro::EInvalidOpException(QStringLiteral("Controle de versao ausente"));
    if (linhas > 1) throw Kestro::EInvalidOpException(QStringLiteral("Controle de versao ambiguo"));
    // For the step 2209 to 2210, a row at 2210 returns false without running anything, while a row
    // at 2208 is refused below.
    if (versao == versaoNova) {
        tx.Confirmar();
        return false;
    }
    if (versao != versaoAnterior)
        throw Kestro::EInvalidOpException(QStringLiteral("Atualizacao PDV exige banco %1").arg(versaoAnterior));

    TOpcoesScript opcoes;
    opcoes.PararNoPrimeiroErro = true;
    opcoes.AutoDDL = false;
    opcoes.PermitirConfirmacoes = false;  // one step, one transaction: the script commits nothing
    opcoes.AoEscrever = aoEscrever;
    const TResultadoScript resultado = TExecutorScript(opcoes).Executar(tx, texto, arquivo);
    if (!resultado.Sucesso() || resultado.Interrompido)
        throw Kestro::EInvalidOpException(QStringLiteral("Falha ao executar atualizacao PDV: ") + arquivo);

    // Read in the same transaction, so it sees the script's uncommitted update. A script that ran
    // without error but left the version alone is rolled back here.
    if (tx.ConsultarValor(QStringLiteral("select VERSAO_BANCO from TB_CONTROLE")).ComoInteiro() != versaoNova)
        throw Kestro::EInvalidOpException(QStringLiteral("Script nao confirmou a versao esperada"));
    tx.Confirmar();
    return true;
}

} // namespace Kestro::PDV::Infraestrutura
