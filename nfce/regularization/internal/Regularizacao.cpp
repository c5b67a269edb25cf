#include "nfce/regularization/internal/Regularizacao.h"

#include "foundation/database/ErroBanco.h"
#include "foundation/database/Transacao.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"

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
    const QString sufixo = prefixo + falha;
    try {
        std::rethrow_exception(original);
    } catch (const EComunicacaoFiscalAdiada& e) {
        throw EComunicacaoFiscalAdiada(e.Segundos(), e.Mensagem() + sufixo);
    } catch (const EDocumentoFiscal& e) {
        throw EDocumentoFiscal(e.Mensagem() + sufixo);
    } catch (const BancoDados::EBancoDados& e) {
        throw BancoDados::EBancoDados(e.Tipo(), e.TextoMotor() + sufixo, e.Codigos(), e.SqlCode(), e.SqlState());
    } catch (const EArgumentException& e) {
        throw EArgumentException(e.Mensagem() + sufixo);
    } catch (const EInvalidOpException& e) {
        throw EInvalidOpException(e.Mensagem() + sufixo);
    } catch (const Exception& e) {
        throw Exception(e.Mensagem() + sufixo);
    }
}

void ExecutarAvulso(BancoDados::TConexao& conexao, const QString& sql, BancoDados::TListaParametros parametros) {
    BancoDados::TTransacao t = conexao.IniciarTransacao();
    t.Executar(sql, parametros);
    t.Confirmar();
}

QString NovaIdentidadeRegularizacao() { return NovoIdentificadorFiscal(); }

} // namespace Kestro::PDV::Fiscal
