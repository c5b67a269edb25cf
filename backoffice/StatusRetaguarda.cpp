/*
 * Decides what still waits to be sent, and keeps and words the terminal's synchronisation status.
 * RegistrarVerificacaoRetaguarda writes the outcome of a load or send to the terminal's row;
 * CarregarStatusRetaguarda reads it back and adds the pending counts, and Legenda turns the result
 * into text. Loads and sends have separate failure flags but share one timestamp, so a success of
 * either kind renews it.
 */
#include "backoffice/StatusRetaguarda.h"

#include "foundation/core/Excecao.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::IntegracaoRetaguarda {

using namespace Kestro::BancoDados;

// A coupon in situation 'C' counts only if it left a trace: a DFE_CHAVE, a payment row or a
// concluded sale. The revision pair reopens a coupon already sent: revision 2 with 1 acknowledged
// is pending whatever ENVIADO says, while revision 1 with 0 acknowledged also needs ENVIADO 'N'.
// The alternatives are bracketed, so the text can follow an "and" in a larger query.
QString CondicaoCupomPendente() {
    return QStringLiteral("(c.SITUACAO = 'F' "
                          "       or (c.SITUACAO = 'C' "
                          "           and (coalesce(trim(c.DFE_CHAVE), '') <> '' "
                          "                or exists (select 1 from TB_CUPOM_FINALIZADORA f "
                          "                           where f.ECF = c.ECF and f.DT_EMISSAO = c.DT_EMISSAO) "
                          "                or exists (select 1 from TB_PDV_VENDA v "
                          "                           where v.LEGADO_ECF = c.ECF and v.LEGADO_EMISSAO = c.DT_EMISSAO "
                          "                             and v.CONCLUIDA_EM is not null)))) "
                          "  and coalesce(trim(c.CEGID_TICKET), '') = '' "
                          "  and not exists (select 1 from TB_PDV_VENDA v "
                          "                  where v.LEGADO_ECF = c.ECF and v.LEGADO_EMISSAO = c.DT_EMISSAO "
                          "                    and v.DADOS_HISTORICOS containing '\"integracao\":') "
                          "  and c.REVISAO_RETAGUARDA > c.REVISAO_RETAGUARDA_OK "
                          "  and (c.ENVIADO = 'N' or c.REVISAO_RETAGUARDA > 1)");
}

namespace {

const QString SqlVendasPendentes =
    QStringLiteral("select count(*) from TB_CUPOM c where c.ECF = :ECF and ") + CondicaoCupomPendente();

const QString SqlCaixaPendente =
    QStringLiteral("select count(*) from TB_CAIXA where ECF = :ECF and SINCRONIZADO = 'N' and TIPO in ('SG', 'SP')");

// Both limits are inclusive: with a limit of 10 minutes at 12:00:00, stamps from 11:50:00 to
// 12:01:00 are on time and 11:49:59 is late. The minute of tolerance ahead allows for clocks that
// differ slightly. Widening to qint64 comes before the multiplication, so a large limit does not
// overflow int.
bool Atrasada(const QDateTime& verificacao, const QDateTime& agora, int limiteMinutos) {
    return verificacao > agora.addSecs(60) || verificacao < agora.addSecs(-qint64(limiteMinutos) * 60);
}

} // namespace

QString TStatusRetaguarda::Legenda(const QDateTime& agora, int limiteMinutos, bool& falha) const {
    const bool verificada = Verificacao.isValid();
    const bool atrasada = verificada && Atrasada(Verificacao, agora, limiteMinutos);
    falha = FalhaCarga || FalhaEnvio || atrasada;
    // The pending count takes precedence in the text only: 3 pending with FalhaEnvio set reads "3
    // pend." while falha stays true.
    if (Pendentes > 0) return QString::number(Pendentes) + QStringLiteral(" pend.");
    if (FalhaCarga || FalhaEnvio) return QStringLiteral("Falha");
    if (!verificada) return QStringLiteral("Sem verificacao");
    falha = atrasada;
    return atrasada ? QStringLiteral("Sem verificar") : QStringLiteral("Em dia");
}

TStatusRetaguarda CarregarStatusRetaguarda(TConexao& conexao, int terminal) {
    TStatusRetaguarda estado;
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    TResultado linha =
        tx.Consultar(QStringLiteral("select ULTIMA_VERIFICACAO, FALHA_CARGA, FALHA_ENVIO from TB_PDV_RETAGUARDA_STATUS "
                                    "where ID_TERMINAL = :ID_TERMINAL"),
                     {{"ID_TERMINAL", terminal}});
    if (linha.Proximo()) {
        // The time is written only on success, so a terminal that has so far only failed can have
        // null here. Verificacao then stays invalid, which Legenda treats as never verified.
        if (!linha.Nulo("ULTIMA_VERIFICACAO")) estado.Verificacao = linha.DataHora("ULTIMA_VERIFICACAO");
        estado.FalhaCarga = linha.Inteiro("FALHA_CARGA") != 0;
        estado.FalhaEnvio = linha.Inteiro("FALHA_ENVIO") != 0;
    }
    const int vendas = tx.ConsultarValor(SqlVendasPendentes, {{"ECF", terminal}}).ComoInteiro();
    const int caixa = tx.ConsultarValor(SqlCaixaPendente, {{"ECF", terminal}}).ComoInteiro();
    estado.Pendentes = vendas + caixa;
    tx.Confirmar();
    return estado;
}

void RegistrarVerificacaoRetaguarda(TConexao& conexao, int terminal, bool envio, bool sucesso) {
    if (terminal <= 0 || !conexao.Aberta() || conexao.EmTransacao())
        throw EInvalidOpException(QStringLiteral("Verificacao exige terminal e conexao local sem transacao"));
    // The column comes from this fixed pair, never from outside.
    const QString coluna = envio ? QStringLiteral("FALHA_ENVIO") : QStringLiteral("FALHA_CARGA");
    TTransacao tx = conexao.IniciarTransacao();
    // Only the key is named, so an existing row keeps its flags and time, and the updates below
    // have a row to change. Both statements share one transaction.
    tx.Executar(QStringLiteral("update or insert into TB_PDV_RETAGUARDA_STATUS (ID_TERMINAL) values (:ID_TERMINAL) "
                               "matching (ID_TERMINAL)"),
                {{"ID_TERMINAL", terminal}});
    // Only the flag of the kind being recorded changes: a successful load leaves an earlier
    // FALHA_ENVIO standing until a send succeeds.
    if (sucesso)
        tx.Executar(QStringLiteral("update TB_PDV_RETAGUARDA_STATUS set %1 = 0, ULTIMA_VERIFICACAO = CURRENT_TIMESTAMP "
                                   "where ID_TERMINAL = :ID_TERMINAL")
                        .arg(coluna),
                    {{"ID_TERMINAL", terminal}});
    else
        tx.Executar(
            QStringLiteral("update TB_PDV_RETAGUARDA_STATUS set %1 = 1 where ID_TERMINAL = :ID_TERMINAL").arg(coluna),
            {{"ID_TERMINAL", terminal}});
    tx.Confirmar();
}

void AtualizarEstadoRetaguarda(bool ativa, TStatusRetaguarda& estado, QString& textoCarga,
                               const std::function<QString(bool envio)>& lerUltimaSincronizacao,
                               const std::function<TStatusRetaguarda()>& lerEstado, QString& textoEnvio) {
    textoCarga.clear();
    textoEnvio.clear();
    // While inactive, estado keeps its previous value; only the texts are emptied.
    if (!ativa) return;
    try {
        estado = lerEstado();
    } catch (...) {
        // Unreadable status shows as a send failure, never as an error.
        estado = TStatusRetaguarda();
        // The fresh state also drops the old counts, so Legenda shows "Falha" rather than a stale
        // pending number.
        estado.FalhaEnvio = true;
    }
    textoCarga = lerUltimaSincronizacao(false);
    textoEnvio = lerUltimaSincronizacao(true);
}

} // namespace Kestro::PDV::IntegracaoRetaguarda
