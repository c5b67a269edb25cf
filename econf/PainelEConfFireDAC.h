#pragma once
// What the reconciliation panel calls: the listing of every request of the
// operation context, each row re-verified through the journals (a row that
// does not verify is listed with its reason, never failing the list), and
// the send and query operations, which never send twice: a captured answer
// not yet classified is classified, any other started attempt refuses a new
// send, and an open query is resumed instead of starting another.
//
// Thread: main; the panel's own connection and the terminal's NF-e component.
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "econf/PainelEConf.h"
#include "econf/cancellation/ConsultaCancelamentoEConfKac.h"
#include "econf/cancellation/GatewayCancelamentoEConfKac.h"
#include "econf/cancellation/RecuperarCancelamentoEConf.h"
#include "econf/journal/ConsultaEConfKac.h"
#include "econf/journal/GatewayEConfKac.h"
#include "econf/journal/RecuperarEConf.h"
#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Fiscal {

class TPainelEConfFireDAC {
public:
    // EArgumentNilException "Conexao"; the context's refusals; EArgumentException
    // "CNPJ e UF do painel EConf devem ser validos".
    TPainelEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao, TContextoOperacaoEConf contexto);

    QList<TResumoPainelEConf> Listar();
    // The same listing told as it goes: `listadas` gets every request,
    // pending, once listed, then `conferida` each row re-verified, by its
    // index in the listing's order (false stops it).
    void Listar(const std::function<void(const QList<TResumoPainelEConf>&)>& listadas,
                const std::function<bool(int, const TResumoPainelEConf&)>& conferida);
    // The listing on a thread and a connection of its own (this one's parameters).
    [[nodiscard]] std::shared_ptr<IListagemPainelEConf> AbrirListagem() const;
    // EInvalidOpException "Pedido EConf fora do contexto atual do PDV".
    TPedidoEConf CarregarPedido(const QString& id);
    TPedidoCancelamentoEConf CarregarCancelamento(const QString& id);

    const std::shared_ptr<BancoDados::TConexao>& Conexao() const { return FConexao; }
    const TContextoOperacaoEConf& Contexto() const { return FContexto; }

private:
    struct TLinha;
    TResumoPainelEConf MontarResumo(BancoDados::TTransacao& tx, const TLinha& linha);
    // The row's cancellation fields for its current cancellation when an
    // earlier one was closed as never registered.
    static void LerCancelamentoCorrente(BancoDados::TTransacao& tx, TLinha& linha);
    // The operations' rows of a part's requests and the evidence their loaders check.
    static void LerParte(BancoDados::TTransacao& tx, const TEscopoPedidosEConf& parte, QList<TLinha>& lidas,
                         const QHash<QString, qsizetype>& indice);
    void ConferirEscopoPedido(BancoDados::TTransacao& tx, const QString& id);

    std::shared_ptr<BancoDados::TConexao> FConexao;
    TContextoOperacaoEConf FContexto;
};

class TOperacoesEnvioPainelEConf {
public:
    // EArgumentNilException "Componente NFC-e"; EArgumentException "Versao do
    // aplicativo obrigatoria, ate 20 caracteres".
    TOperacoesEnvioPainelEConf(std::shared_ptr<BancoDados::TConexao> conexao,
                               TFabricaEnvioCancelamentoEConf cancelamento, TFabricaServicoEConf original,
                               QString versao, TKacNFe* componente, TContextoOperacaoEConf contexto);
    // The operator's text of the result.
    QString Enviar(const QString& pedido, bool cancelamento);

private:
    QString EnviarCancelamento(const TPedidoEConf& pedido);
    QString EnviarRegistro(const TPedidoEConf& pedido);

    std::shared_ptr<BancoDados::TConexao> FConexao;
    TKacNFe* FComponente;
    TContextoOperacaoEConf FContexto;
    QString FVersao;
    TPainelEConfFireDAC FPainel;
    TFabricaServicoEConf FOriginal;
    TFabricaEnvioCancelamentoEConf FCancelamento;
};

class TOperacoesConsultaPainelEConf {
public:
    // EArgumentNilException "Componente NFC-e".
    TOperacoesConsultaPainelEConf(std::shared_ptr<BancoDados::TConexao> conexao, TKacNFe* componente,
                                  TContextoOperacaoEConf contexto, TFabricaConsultaEConf original = {},
                                  TFabricaConsultaCancelamentoEConf cancelamento = {});
    // Queries the event of the request or of its cancellation, resuming a
    // captured query instead of starting another.
    QString Consultar(const QString& pedido, bool cancelamento);
    // Ends a query that started and never captured its answer, with the
    // supervisor's reason; afterwards a new query may run.
    QString FinalizarInterrompida(const QString& pedido, bool cancelamento, const QString& motivo);
    // Closes the registration (or its cancellation) whose two sends never
    // answered as never registered, where the journal's newest query shows
    // the NFC-e without the event; afterwards a new request (or
    // cancellation) may be made. The journal's refusal otherwise.
    QString EncerrarNaoRegistrado(const QString& pedido, bool cancelamento);

private:
    struct TIdentificacao {
        QString Tentativa, Consulta, Estado;
    };
    TIdentificacao Identificar(const QString& pedido, bool cancelamento);
    TRecuperarEConf RecuperacaoRegistro();
    TRecuperarCancelamentoEConf RecuperacaoCancelamento();

    std::shared_ptr<BancoDados::TConexao> FConexao;
    TKacNFe* FComponente;
    TPainelEConfFireDAC FPainel;
    TFabricaConsultaEConf FOriginal;
    TFabricaConsultaCancelamentoEConf FCancelamento;
};

// The first line of a send's or classification's result, then its message
// and, for a registration, its protocol.
[[nodiscard]] QString TextoResultadoEnvioEConf(const TRetornoEConf& retorno);

} // namespace Kestro::PDV::Fiscal
