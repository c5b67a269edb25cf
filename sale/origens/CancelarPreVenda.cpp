/*
 * Cancels a pre-sale in three stages: the request is committed to the control row, the gateway is
 * called, and the outcome is committed to the same row. TProcessarCancelamentoPreVenda drives the
 * order, while TRegistroCancelamentoPreVendaFireDAC does the database work, with its own unit of
 * work per stage so that no transaction of its own is open during the gateway call. The request
 * ID, terminal and operator returned by Solicitar travel through Executar and must match the row
 * again when the result is recorded. Both database stages need a connection with no transaction in
 * progress.
 */
#include "sale/origens/CancelarPreVenda.h"

#include "foundation/core/Identificador.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/database/Transacao.h"
#include "sale/VendaJSON.h"
#include "sale/store/TravasComerciais.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Vendas {

TProcessarCancelamentoPreVenda::TProcessarCancelamentoPreVenda(std::shared_ptr<IRegistroCancelamentoPreVenda> registro,
                                                               std::shared_ptr<ICancelarPreVenda> gateway)
    : FRegistro(std::move(registro)), FGateway(std::move(gateway)) {
    if (!FRegistro || !FGateway) throw EArgumentNilException(QStringLiteral("Registro/Gateway"));
}

TCancelamentoPreVenda TProcessarCancelamentoPreVenda::Executar(int preVenda, int terminal, int operador) {
    // Stays outside the try: when the request itself is refused there is nothing pending, so no
    // failure is recorded and the gateway is not called.
    TCancelamentoPreVenda r = FRegistro->Solicitar(preVenda, terminal, operador);
    // A repeated call for a finished cancellation ends here, without a second gateway call.
    if (r.Estado == QLatin1String("CONFIRMADA")) return r;
    try {
        // The gateway call and the recording of its success share one try. If the recording
        // throws, the request is treated as failed and a later Executar calls Cancelar again for
        // the same pre-sale.
        FGateway->Cancelar(preVenda);
        FRegistro->RegistrarResultado(r, true, {});
        r.Estado = QStringLiteral("CONFIRMADA");
        r.Erro.clear();
        return r;
    } catch (const Exception& e) {
        QString mensagem = e.Mensagem();
        try {
            FRegistro->RegistrarResultado(r, false, e.Mensagem());
        } catch (const Exception& segundo) {
            // When even the failure cannot be stored, both messages are joined in a plain
            // Exception, so the caller loses the type of the first error but not its text.
            mensagem += QStringLiteral(" | Falha ao registrar o cancelamento da pre-venda: ") + segundo.Mensagem();
            throw Exception(mensagem);
        }
        // Rethrows the original exception with its own type once the failure is stored.
        throw;
    }
}

void ExecutarSeAutorizado(int preVenda, const std::function<bool()>& autorizar,
                          const std::function<void(int)>& cancelar) {
    // An empty autorizar counts as a refusal, and the authorisation is asked at most once.
    if (autorizar && autorizar() && cancelar) cancelar(preVenda);
}

BancoDados::TTransacao IniciarTransacaoCancelamento(BancoDados::TConexao& conexao) {
    if (conexao.EmTransacao()) throw EInvalidOpException(QStringLiteral("Cancelamento exige conexao livre"));
    conexao.Abrir();
    return conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Padrao());
}

TRegistroCancelamentoPreVendaFireDAC::TRegistroCancelamentoPreVendaFireDAC(BancoDados::TConexao* conexao)
    : FConexao(conexao) {
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
}

TCancelamentoPreVenda TRegistroCancelamentoPreVendaFireDAC::Solicitar(int preVenda, int terminal, int operador) {
    // Zero is refused here because it later stands for a null TERMINAL or OPERADOR.
    if (preVenda <= 0 || terminal <= 0 || operador <= 0)
        throw EArgumentException(QStringLiteral("Informe pre-venda, terminal e operador"));
    if (FConexao->EmTransacao()) throw EInvalidOpException(QStringLiteral("Cancelamento exige conexao livre"));
    TUnidadeTrabalho u(*FConexao, nullptr);
    // Just a free row is checked and given a new request. A row already PENDENTE or CONFIRMADA
    // keeps its first ID, terminal and operator: if operator 7 asked on terminal 2, a call by
    // operator 9 on terminal 2 gets back operator 7.
    if (TravarControlePreVenda(u, preVenda) == QLatin1String("LIVRE")) {
        // The link to the pre-sale is inside the JSON of DADOS_HISTORICOS, so SQL narrows the
        // sales by state and the loop reads each candidate.
        const auto vendas = u.Linhas(QStringLiteral(
            "select DADOS_HISTORICOS from TB_PDV_VENDA where ESTADO in ('EDICAO', 'PAGAMENTO')"
            " or (ESTADO = 'CONCLUIDA' and LEGADO_EMISSAO is null)"));
        for (const auto& v : vendas)
            if (VendaDeJSON(v.Texto("DADOS_HISTORICOS")).Vinculos.PreVenda == preVenda)
                throw EInvalidOpException(QStringLiteral("Pre-venda vinculada a venda; trate a venda antes de cancelar"));
        // Looks the column up in the Firebird catalogue first, since a query naming a missing
        // column would fail on databases without it.
        const bool colunaCupom =
            u.Registro(QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'TB_CUPOM'"
                                      " and RDB$FIELD_NAME = 'ID_PREVENDA'"))
                .has_value();
        if (colunaCupom &&
            u.Registro(QStringLiteral("select 1 from TB_CUPOM where ID_PREVENDA = :P and SITUACAO in ('A', 'F')"),
                       {{"P", preVenda}}))
            throw EInvalidOpException(QStringLiteral("Pre-venda vinculada a cupom legado"));
        // Setting PROXIMA_EXECUCAO to the current time makes the new request due at once.
        u.Executar(QStringLiteral("update TB_PDV_PREVENDA_CONTROLE set ESTADO = 'PENDENTE', ID_CANCELAMENTO = :C,"
                                  " TERMINAL = :T, OPERADOR = :O, SOLICITADA_EM = current_timestamp,"
                                  " PROXIMA_EXECUCAO = current_timestamp where ID_PREVENDA = :P"),
                   {{"C", NovoIdentificador()}, {"T", terminal}, {"O", operador}, {"P", preVenda}});
    }
    // Reading the row back serves both paths, the request just written and the one found.
    const auto r = u.Registro(QStringLiteral("select ID_CANCELAMENTO, ESTADO, ULTIMO_ERRO, TERMINAL, OPERADOR"
                                             " from TB_PDV_PREVENDA_CONTROLE where ID_PREVENDA = :P"),
                              {{"P", preVenda}});
    TCancelamentoPreVenda c;
    c.PreVenda = preVenda;
    c.ID = r->Texto("ID_CANCELAMENTO");
    c.Estado = r->Texto("ESTADO").trimmed();
    c.Erro = r->Texto("ULTIMO_ERRO");
    // A null terminal becomes 0, which cannot equal the positive argument, so the check below
    // refuses it.
    c.Terminal = r->Nulo("TERMINAL") ? 0 : r->Inteiro("TERMINAL");
    c.Operador = r->Nulo("OPERADOR") ? 0 : r->Inteiro("OPERADOR");
    // Can fail just for a request found in the row, as a new one has just stored this terminal. It
    // runs before Confirmar, so a refused call commits nothing.
    if (c.Terminal != terminal) throw EInvalidOpException(QStringLiteral("Retome cancelamento no terminal original"));
    // Commits before Executar reaches the gateway, so the request outlives a crash during that
    // call.
    u.Confirmar();
    PontoFalha("venda.prevenda_cancelamento_solicitado");
    return c;
}

void TRegistroCancelamentoPreVendaFireDAC::RegistrarResultado(const TCancelamentoPreVenda& pedido, bool sucesso,
                                                              const QString& erro) {
    if (pedido.ID.size() != 36 || pedido.PreVenda <= 0 || pedido.Terminal <= 0 || pedido.Operador <= 0)
        throw EArgumentException(QStringLiteral("Resultado sem pedido de cancelamento valido"));
    if (FConexao->EmTransacao()) throw EInvalidOpException(QStringLiteral("Cancelamento exige conexao livre"));
    TUnidadeTrabalho u(*FConexao, nullptr);
    const QString estado = TravarControlePreVenda(u, pedido.PreVenda).trimmed();
    const auto r = u.Registro(QStringLiteral("select ID_CANCELAMENTO, TERMINAL, OPERADOR from TB_PDV_PREVENDA_CONTROLE"
                                             " where ID_PREVENDA = :P"),
                              {{"P", pedido.PreVenda}});
    // ID, terminal and operator must all match, so a late result cannot be written over a
    // different request for the same pre-sale.
    if (!r || r->Texto("ID_CANCELAMENTO") != pedido.ID || r->Nulo("TERMINAL") ||
        r->Inteiro("TERMINAL") != pedido.Terminal || r->Nulo("OPERADOR") || r->Inteiro("OPERADOR") != pedido.Operador)
        throw EInvalidOpException(QStringLiteral("Resultado de outro cancelamento"));
    // CONFIRMADA is final: a failure reported afterwards changes neither the state nor the attempt
    // count.
    if (estado != QLatin1String("CONFIRMADA")) {
        if (sucesso)
            u.Executar(QStringLiteral("update TB_PDV_PREVENDA_CONTROLE set ESTADO = 'CONFIRMADA',"
                                      " CONFIRMADA_EM = current_timestamp, ULTIMO_ERRO = null,"
                                      " TENTATIVAS = TENTATIVAS + 1 where ID_PREVENDA = :P"),
                       {{"P", pedido.PreVenda}});
        else
            u.Executar(QStringLiteral("update TB_PDV_PREVENDA_CONTROLE set ULTIMO_ERRO = :E,"
                                      " TENTATIVAS = TENTATIVAS + 1,"
                                      " PROXIMA_EXECUCAO = dateadd(30 second to current_timestamp)"
                                      " where ID_PREVENDA = :P"),
                       {{"E", erro.left(500)}, {"P", pedido.PreVenda}});
    }
    u.Confirmar();
    PontoFalha("venda.prevenda_cancelamento_registrado");
}

} // namespace Kestro::PDV::Vendas
