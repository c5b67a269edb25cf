/*
 * Runs the callbacks of one queue run in sequence and stops at the first step that settles the
 * sale, so emission is reached only when the earlier steps left it open. The emission's result is
 * then refined: a query-only run may end as a key conflict, while a selected or automatic
 * correction gets one follow-up for a rejected document. A second function reports recovery
 * failures without letting an exception out.
 */
#include "nfce/queue/ProcessarEmissaoFila.h"

#include <cstdio>

#include "foundation/core/Excecao.h"
#include "foundation/log/RegistroLog.h"

namespace Kestro::PDV::Fiscal {

TResultadoProcessamentoNFCe ProcessarEmissaoFila(bool q, bool s, bool c, bool t, const TOperacoesEmissaoFila& o) {
    // An empty std::function would throw only when reached, halfway through a run. Testing them
    // all first means that no step has run when this is raised.
    if (!o.RegularizarData || !o.RecalcularTotais || !o.ConferirConflito || !o.Emitir || !o.DocumentoRejeitado ||
        !o.LerDiagnosticoConflito || !o.AtingiuLimiteAutomatico)
        throw EArgumentNilException(QStringLiteral("Operacoes da emissao da fila"));

    if (s) {
        TResultadoEtapaEmissaoFila data = o.RegularizarData();
        if (data.Tratada)
            return data.Resultado;
    }
    if (c && !q) {
        TResultadoEtapaEmissaoFila totais = o.RecalcularTotais();
        // The conflict check is skipped when the totals step handled the sale. A conflict resets
        // the result, so this intervention carries no document identifier.
        if (!totais.Tratada && o.ConferirConflito(false)) {
            totais.Tratada = true;
            totais.Resultado = {};
            totais.Resultado.Situacao = pnIntervencao;
        }
        if (totais.Tratada)
            return totais.Resultado;
    }

    TResultadoProcessamentoNFCe r = o.Emitir(q, s);
    if (q && !s) {
        if ((r.Situacao == pnOcupada || r.Situacao == pnIntervencao) && !t && o.ConferirConflito(true)) {
            r.Situacao = pnIntervencao;
            r.Encaminhamento = efIntervencao;
            r.Mensagem = o.LerDiagnosticoConflito(QString());
        }
        return r;
    }
    if ((s || (c && !q)) && r.Situacao == pnIntervencao && !r.IDDocumento.isEmpty()) {
        const QString documento = r.IDDocumento;
        if (s && o.DocumentoRejeitado(documento, 562)) {
            // Without a conflict, one plain emission is tried with both flags off, and its result
            // is returned without the 704 follow-up.
            if (o.ConferirConflito(false))
                r.Mensagem = o.LerDiagnosticoConflito(documento);
            else
                r = o.Emitir(false, false);
        } else if (o.DocumentoRejeitado(documento, 704)) {
            if (o.AtingiuLimiteAutomatico(documento)) {
                r.Mensagem = QStringLiteral("Limite de tentativas automaticas atingido. Consulte a manutencao de NFC-e.");
            } else {
                TResultadoEtapaEmissaoFila data = o.RegularizarData();
                if (data.Tratada) {
                    r = data.Resultado;
                } else {
                    r.Encaminhamento = efIntervencao;
                    r.Mensagem = QStringLiteral("Rejeicao 704 sem progresso na regularizacao. Confira a data fiscal "
                                                "na manutencao de NFC-e.");
                }
            }
        }
    }
    return r;
}

void RegistrarFalhaRecuperacao(const QString& contexto, const std::exception& erro) noexcept {
    // Declared outside the try so the handler can still print it; it stays empty if building the
    // text is what failed.
    QString texto;
    try {
        texto = contexto + QStringLiteral(": ") + NomeClasseExcecao(erro) + QStringLiteral(": ") + MensagemExcecao(erro);
        Infraestrutura::RegistrarLogPDV(texto, QStringLiteral("RECUPERACAO"));
    } catch (const std::exception& falha) {
        try {
            const QString linha = texto + QStringLiteral(" | Falha no registro do diagnostico: ") +
                                  NomeClasseExcecao(falha) + QStringLiteral(": ") + MensagemExcecao(falha);
            std::fprintf(stderr, "%s\n", linha.toLocal8Bit().constData());
        } catch (...) {
        }
    } catch (...) {
    }
}

} // namespace Kestro::PDV::Fiscal
