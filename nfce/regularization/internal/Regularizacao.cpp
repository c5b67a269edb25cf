#include "nfce/regularization/internal/Regularizacao.h"

#include "foundation/database/Transacao.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/ProcessarNFCe.h"

namespace Kestro::PDV::Fiscal {

void LiberarERelancar(std::exception_ptr original, const std::function<void()>& liberar, const QString& prefixo) {
    QString falha;
    try {
        liberar();
    } catch (const std::exception& e) {
        falha = MensagemExcecao(e);
    }
    if (falha.isNull())
        std::rethrow_exception(original);
    RelancarComAcrescimo(original, prefixo + falha);
}

void ExecutarAvulso(BancoDados::TConexao& conexao, const QString& sql, BancoDados::TListaParametros parametros) {
    BancoDados::TTransacao t = conexao.IniciarTransacao();
    t.Executar(sql, parametros);
    t.Confirmar();
}

QString NovaIdentidadeRegularizacao() { return NovoIdentificadorFiscal(); }

} // namespace Kestro::PDV::Fiscal
