/*
 * Runs one pass over a terminal's legacy offline coupons: each listed coupon is turned into a
 * fiscal document and handed to the communication journal with the gateway and the validation
 * callbacks. FUltimaEmissaoLegada survives between calls as the listing's cursor, so successive
 * passes continue through the queue. A coupon's exception becomes result text, and the loop goes
 * on.
 */
#include "nfce/queue/legacy/ExecutorOfflineLegado.h"

#include <atomic>

#include "foundation/log/RegistroLog.h"
#include "nfce/queue/legacy/CupomLegado.h"

namespace Kestro::PDV::Fiscal {

namespace {

// Shared by all executors in the process, so the notice below is logged once per run, naming only
// the first coupon that met it.
std::atomic_bool GCorrecaoRegistrada{false};

} // namespace

TExecutorOfflineLegado::TExecutorOfflineLegado(TDependenciasOfflineLegado d) : F(std::move(d)) {
    // Tests F because d has already been moved from.
    if (!F.CNPJEmitente || !F.Ambiente || !F.Gateway || !F.ValidarAutorizacao || !F.ValidarEnvio ||
        !F.LimparDocumentos)
        throw EArgumentNilException(QStringLiteral("Dependencias do envio offline legado"));
}

TDocumentoFiscal TExecutorOfflineLegado::DocumentoDoCupom(const TCupomOfflineLegado& c, const QString& cnpj,
                                                          int ambiente) {
    TDocumentoFiscal d;
    d.XMLPreparado = c.XML;
    d.Chave = c.Chave;
    d.Numero = c.Numero;
    d.Serie = c.Serie;
    d.CNPJ = cnpj;
    d.Ambiente = ambiente;
    d.TipoEmissao = TipoEmissaoOffline;
    bool ok = false;
    // Positions 35 to 42 of the access key hold its numeric code: "00000042" gives 42. A key too
    // short or not numeric there gives 0.
    const int cnf = c.Chave.mid(35, 8).toInt(&ok);
    d.CNF = ok ? cnf : 0;
    d.Emissao = c.Emissao;
    return d;
}

QString TExecutorOfflineLegado::ProcessarLegado(const std::shared_ptr<BancoDados::TConexao>& conexao, int terminal,
                                                const std::function<bool()>& parar) {
    if (!conexao)
        throw EArgumentNilException(QStringLiteral("Conexao"));
    if (conexao->EmTransacao())
        throw EReservaFiscal(QStringLiteral("Fila legada exige conexao sem transacao"));
    QString resultado;
    const QString cnpj = F.CNPJEmitente();
    if (cnpj.size() != 14)
        return resultado;
    const int ambiente = F.Ambiente();
    F.LimparDocumentos();
    // Clears the documents on every exit, exceptions included; the destructor swallows errors
    // because one escaping during unwinding would end the process.
    struct TLimpar {
        const std::function<void()>& Limpar;
        ~TLimpar() {
            try {
                Limpar();
            } catch (...) {
            }
        }
    } limpar{F.LimparDocumentos};

    TComunicacaoLegada journal(conexao);
    const QList<TCupomOfflineLegado> cupons =
        ListarFilaOfflineLegada(*conexao, terminal, FUltimaEmissaoLegada, ambiente);
    // An empty listing resets the cursor, so the next call starts over.
    if (cupons.isEmpty())
        FUltimaEmissaoLegada.clear();
    for (const TCupomOfflineLegado& c : cupons) {
        if (parar && parar())
            break;
        // Advanced before the attempt, so a failing coupon does not hold back those after it; a
        // stop request leaves it at the last coupon tried.
        FUltimaEmissaoLegada = c.EmissaoExata; // also when the coupon then fails
        try {
            const TDocumentoFiscal d = DocumentoDoCupom(c, cnpj, ambiente);
            const int tratada = RejeicaoTratavelLegada(c.Status, c.MensagemStatus);
            if (!c.XML.trimmed().isEmpty() && tratada != 532) {
                const QString texto = journal.RecuperarOffline(
                    d, terminal, c.Emissao, F.Gateway, [&](const TRetornoFiscal& r) { F.ValidarAutorizacao(d, r); },
                    [&] { F.ValidarEnvio(d, c.Total); });
                if (!texto.isEmpty())
                    resultado = texto;
            } else if (!GCorrecaoRegistrada.exchange(true)) {
                Infraestrutura::RegistrarLogPDV(QStringLiteral("Correcao automatica de NFC-e offline legada sem XML ou com rejeicao "
                                               "532 indisponivel nesta versao; cupom ") +
                                    c.Chave,
                                QStringLiteral("FISCAL"));
            }
        } catch (const std::exception& e) {
            // A later coupon's text or error replaces this one; only the last is returned.
            resultado = QStringLiteral("Offline legado: ") + MensagemExcecao(e);
        }
    }
    return resultado;
}

} // namespace Kestro::PDV::Fiscal
