// The reconciliation panel opened from the data module: the terminal's
// context, a connection of the panel's own and the panel's store and
// operations over the interactive NF-e component, all freed when the panel
// closes, also by an exception.
#include "composition/ModuloPDV.h"
#include "econf/CriarPedidoEConfFireDAC.h"
#include "econf/PainelEConfFireDAC.h"
#include "econf/telas/TelaCriarPedidoEConf.h"
#include "econf/telas/TelaPainelEConf.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Composicao {

// The refusals run before anything is read or opened: wrong thread, no operator, then fiscal or
// bank work in progress. The supervisor check is not called here but handed to the panel, which
// receives it together with the two operations that close a request.
void TDtmPDV::AnalisarConciliacaoFinanceira(const std::function<bool()>& validarSupervisor) {
    if (!NaThreadPrincipal()) throw EInvalidOpException(QStringLiteral("Analise exige thread da interface"));
    if (!FSessaoComercial.PossuiOperador || !FSessaoComercial.PossuiOperador())
        throw EInvalidOpException(QStringLiteral("Identifique o operador para consultar a conciliacao financeira"));
    if (OcupadoFiscalOuBancario())
        throw EInvalidOpException(QStringLiteral("Aguarde o processamento fiscal ou bancario"));
    const TContextoEmissaoPDV emissao = ContextoEmissaoPDV(FTerminal.LerEmitente());
    Fiscal::TContextoOperacaoEConf contexto;
    contexto.CNPJ = emissao.Emitente.CNPJ;
    // The terminal's own lookup wins over the issuer's record, and the result is normalised: " sp
    // " becomes "SP".
    contexto.UF = (FTerminal.ConsultarUF ? FTerminal.ConsultarUF() : emissao.Emitente.UF).trimmed().toUpper();
    // Numbered as in the NF-e: 1 for production, 2 for anything else.
    contexto.Ambiente = emissao.Producao ? 1 : 2;
    contexto.Terminal = FMovimentacoesCaixa.TerminalAtual();
    contexto.Operador = OperadorAtual();
    // Cut before trimming, so the text has at most 20 characters and does not end in a blank when
    // the cut falls on one.
    const QString versao = emissao.Versao.left(20).trimmed();
    if (!FPersistenciaLocal.CriarConexao) throw EArgumentNilException(QStringLiteral("CriarConexao"));
    // The panel, the queries, the sending and the creation share this one connection, which closes
    // when the last of them is gone.
    auto conexao = std::make_shared<BancoDados::TConexao>(FPersistenciaLocal.CriarConexao());
    conexao->Abrir();
    Fiscal::TPainelEConfFireDAC painel(conexao, contexto);
    // The NF-e component is lent as a bare pointer; the module keeps owning it.
    Fiscal::TOperacoesConsultaPainelEConf consulta(conexao, FNFe.get(), contexto);
    Fiscal::TOperacoesEnvioPainelEConf envio(conexao, {}, {}, versao, FNFe.get(), contexto);
    Fiscal::TCriarPedidoEConfFireDAC criacao(conexao, versao, contexto);
    // Stays null when no owner is registered or it is not a widget.
    QWidget* dono = nullptr;
    if (FEstadoInterface.ProprietarioDialogo) dono = qobject_cast<QWidget*>(FEstadoInterface.ProprietarioDialogo());
    // The closures refer to local objects of this method, so Exibir has to be finished with them
    // when it returns.
    Fiscal::TFrmPainelEConf::Exibir(
        contexto, [&painel] { return painel.Listar(); },
        [&consulta](const QString& pedido, bool cancelamento) { return consulta.Consultar(pedido, cancelamento); },
        [&criacao, &contexto, dono] {
            return Fiscal::TFrmCriarPedidoEConf::Exibir(
                contexto, [&criacao](const QString& chave) { return criacao.Carregar(chave); },
                [&criacao](const Fiscal::TPedidoEConf& pedido) { return criacao.Gravar(pedido); }, dono);
        },
        [&envio](const QString& pedido, bool cancelamento) { return envio.Enviar(pedido, cancelamento); },
        {validarSupervisor,
         [&consulta](const QString& pedido, bool cancelamento, const QString& motivo) {
             return consulta.FinalizarInterrompida(pedido, cancelamento, motivo);
         },
         [&consulta](const QString& pedido, bool cancelamento) {
             return consulta.EncerrarNaoRegistrado(pedido, cancelamento);
         }},
        dono, [&painel] { return painel.AbrirListagem(); });
}

} // namespace Kestro::PDV::Composicao
