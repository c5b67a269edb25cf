/*
 * Takes the next due origin of a finished sale, applies it through the gateway and writes the
 * outcome back to the local pending table. Executar handles at most one origin per call, and its
 * result tells the caller how that one ended. Each storage method opens and confirms its own
 * transaction, so the storage holds none while the gateway works. An origin left PENDENTE becomes
 * due again after 30 seconds; the other outcomes take it out of the selection.
 */
#include "sale/origens/ProcessarOrigens.h"

#include "foundation/core/PontoFalha.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Vendas {

TProcessarOrigens::TProcessarOrigens(std::shared_ptr<IArmazenamentoOrigens> armazenamento,
                                     std::shared_ptr<IGatewayOrigens> gateway)
    : FArmazenamento(std::move(armazenamento)), FGateway(std::move(gateway)) {
    if (!FArmazenamento || !FGateway)
        throw EArgumentNilException(QStringLiteral("Armazenamento e gateway obrigatorios"));
}

// The outcome is recorded after Aplicar returns. If the process stops between the two, the row is
// still PENDENTE and the same origin goes to the gateway again.
TSituacaoProcessamentoOrigem TProcessarOrigens::Executar() {
    TPendenciaOrigem origem;
    if (!FArmazenamento->Proxima(origem)) return TSituacaoProcessamentoOrigem::poSemPendencia;
    QString estado, erro;
    TSituacaoProcessamentoOrigem resultado;
    try {
        FGateway->Aplicar(origem);
        estado = QStringLiteral("CONFIRMADA");
        resultado = TSituacaoProcessamentoOrigem::poConfirmada;
    } catch (const EOrigemInvalida& e) {
        estado = QStringLiteral("INTERVENCAO");
        erro = e.Mensagem();
        resultado = TSituacaoProcessamentoOrigem::poIntervencao;
    } catch (const Exception& e) {
        estado = QStringLiteral("PENDENTE");
        erro = e.Mensagem();
        resultado = TSituacaoProcessamentoOrigem::poAguardando;
    } catch (const std::exception& e) {
        estado = QStringLiteral("PENDENTE");
        erro = QString::fromUtf8(e.what());
        resultado = TSituacaoProcessamentoOrigem::poAguardando;
    }
    // False means the pending row no longer matched, so poSuperada replaces whatever the gateway's
    // outcome was.
    if (!FArmazenamento->RegistrarResultado(origem, estado, erro)) return TSituacaoProcessamentoOrigem::poSuperada;
    return resultado;
}

TArmazenamentoOrigensFireDAC::TArmazenamentoOrigensFireDAC(BancoDados::TConexao* conexao) : FConexao(conexao) {
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
}

bool TArmazenamentoOrigensFireDAC::Proxima(TPendenciaOrigem& origem) {
    if (FConexao->EmTransacao()) throw Exception(QStringLiteral("Origens exigem conexao local livre"));
    BancoDados::TTransacao tx = FConexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    // Origins of sales that are neither concluded nor cancelled wait, even when due. The longest
    // due comes first, and the remaining columns settle ties in a fixed order.
    const auto r = tx.ConsultarRegistro(QStringLiteral(
        "select first 1 P.ID_VENDA, P.TIPO, P.ID_ORIGEM, P.REVISAO_ORIGEM, P.DESTINO"
        " from TB_PDV_ORIGEM_PENDENCIA P join TB_PDV_VENDA V on V.ID = P.ID_VENDA"
        " where P.ESTADO = 'PENDENTE' and P.PROXIMA_EXECUCAO <= current_timestamp"
        " and V.ESTADO in ('CONCLUIDA', 'CANCELADA')"
        " order by P.PROXIMA_EXECUCAO, P.REGISTRADA_EM, P.ID_VENDA, P.TIPO, P.ID_ORIGEM"));
    tx.Confirmar();
    // With nothing due, origem is left untouched.
    if (!r) return false;
    origem.Venda = r->Texto("ID_VENDA");
    origem.Tipo = r->Texto("TIPO").trimmed();
    origem.ID = r->Inteiro("ID_ORIGEM");
    origem.Revisao = r->Inteiro("REVISAO_ORIGEM");
    const QString d = r->Texto("DESTINO");
    // at(0) needs a non-empty text, so an empty DESTINO becomes a null QChar.
    origem.Destino = d.isEmpty() ? QChar() : d.at(0);
    return true;
}

bool TArmazenamentoOrigensFireDAC::RegistrarResultado(const TPendenciaOrigem& origem, const QString& estado,
                                                      const QString& erro) {
    if (FConexao->EmTransacao()) throw Exception(QStringLiteral("Resultado exige conexao local livre"));
    if (estado != QLatin1String("CONFIRMADA") && estado != QLatin1String("INTERVENCAO") &&
        estado != QLatin1String("PENDENTE"))
        throw EArgumentException(QStringLiteral("Resultado de origem invalido"));
    BancoDados::TTransacao tx = FConexao->IniciarTransacao();
    // The where repeats the revision and the PENDENTE state read by Proxima: if the row moved from
    // revision 4 to 5 meanwhile, nothing is updated and the method answers false. TENTATIVAS
    // counts successful attempts too. An empty error is stored as null, a long one is cut to 1000
    // characters.
    const int64_t n = tx.Executar(
        QStringLiteral("update TB_PDV_ORIGEM_PENDENCIA set ESTADO = :ESTADO, ULTIMO_ERRO = :ERRO,"
                       " TENTATIVAS = TENTATIVAS + 1, PROXIMA_EXECUCAO = dateadd(30 second to current_timestamp),"
                       " CONFIRMADA_EM = case when :CONF = 1 then current_timestamp else null end"
                       " where ID_VENDA = :VENDA and TIPO = :TIPO and ID_ORIGEM = :ID and REVISAO_ORIGEM = :REV"
                       " and DESTINO = :DESTINO and ESTADO = 'PENDENTE'"),
        {{QStringLiteral("ESTADO"), estado},
         {QStringLiteral("ERRO"), erro.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(erro.left(1000))},
         {QStringLiteral("CONF"), estado == QLatin1String("CONFIRMADA") ? 1 : 0},
         {QStringLiteral("VENDA"), origem.Venda},
         {QStringLiteral("TIPO"), origem.Tipo},
         {QStringLiteral("ID"), origem.ID},
         {QStringLiteral("REV"), origem.Revisao},
         {QStringLiteral("DESTINO"), QString(origem.Destino)}});
    tx.Confirmar();
    PontoFalha("venda.origem_registrada");
    return n == 1;
}

} // namespace Kestro::PDV::Vendas
