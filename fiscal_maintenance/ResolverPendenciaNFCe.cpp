/*
 * Resolves one pending note and also assembles the batch of legacy coupons that may share one CFOP
 * review. ResolverPendencia sends a note with a persisted sale to ResolverVenda and any other to
 * ResolverLegado, which acts on the diagnosis of the stored XML and may go on to
 * ConsultarOuEnviar. The work itself is done by closures in the operations record; some are
 * optional and tested before use, and their absence closes that route. Each route ends in a result
 * that is either concluded or asks for intervention, with a text or the fiscal return attached.
 * The order of steps matters, since a correction must come before the sending that relies on it.
 */
#include "fiscal_maintenance/ResolverPendenciaNFCe.h"

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal::Manutencao {

using Correcoes::TDiagnosticoItemNFCe;
using Correcoes::TRevisaoCFOPLegado;

// ---- the batch ----

bool TRevisaoLoteFiscal::PodeAnalisar(const TCupomLegadoConsulta& cupom) const {
    // A batch candidate has rejection 180 or 386, no protocol, a stored XML and a key of exactly
    // 44 characters. The XML must therefore be loaded into the coupon before this is asked.
    const int rejeicao = RejeicaoTratavelLegada(cupom.Status, cupom.MensagemStatus);
    return (rejeicao == 180 || rejeicao == 386) && cupom.Protocolo.trimmed().isEmpty() &&
           !cupom.XML.trimmed().isEmpty() && cupom.Chave.size() == 44;
}

bool TRevisaoLoteFiscal::Incluir(const TCupomLegadoConsulta& cupom, const TRevisaoCFOPLegado& proposta) {
    if (!PodeAnalisar(cupom) || proposta.Itens.isEmpty()) return false;
    const int rejeicao = RejeicaoTratavelLegada(cupom.Status, cupom.MensagemStatus);
    // The first coupon fixes the proposal and the rejection of the whole batch; later ones must
    // match both. With a first coupon of rejection 386, one of 180 is refused and the batch stays
    // as it was.
    if (FCupons.isEmpty()) {
        FProposta = proposta;
        FRejeicao = rejeicao;
    } else if (rejeicao != FRejeicao || !proposta.Corresponde(FProposta)) {
        return false;
    }
    FCupons.append(cupom);
    return true;
}

bool TRevisaoLoteFiscal::Abrange(const TCupomLegadoConsulta& cupom, const TRevisaoCFOPLegado& proposta) const {
    // A single coupon is no batch, so it is never covered by one.
    if (FCupons.size() < 2 || !PodeAnalisar(cupom)) return false;
    if (RejeicaoTratavelLegada(cupom.Status, cupom.MensagemStatus) != FRejeicao) return false;
    if (!proposta.Corresponde(FProposta)) return false;
    // Being similar is not enough: the coupon must be one of those included, with the same XML. If
    // its XML changed after the batch was assembled, it no longer counts as covered.
    for (const TCupomLegadoConsulta& c : FCupons)
        if (c.Terminal == cupom.Terminal && c.Emissao == cupom.Emissao && c.Chave == cupom.Chave && c.XML == cupom.XML)
            return true;
    return false;
}

void TRevisaoLoteFiscal::RegistrarConfirmacao(bool aprovada, const QString& motivo) {
    FRecusada = !aprovada;
    FMotivo = motivo.trimmed();
}

TRevisaoLoteFiscal
MontarRevisaoLote(int quantidade, const std::function<TNotaRevisaoLote(int indice)>& localizar,
                  const std::function<QString()>& lerXML,
                  const std::function<TRevisaoCFOPLegado(const TCupomLegadoConsulta& cupom)>& examinar,
                  const QDate& referencia) {
    // All or nothing: one note that does not fit, or a Kestro::Exception from a closure, gives an
    // empty batch instead of a smaller one. Exceptions of other types pass to the caller.
    if (quantidade <= 1) return {};
    try {
        TRevisaoLoteFiscal lote;
        for (int indice = 0; indice < quantidade; ++indice) {
            TNotaRevisaoLote nota = localizar(indice);
            if (!nota.Encontrada || nota.VendaPersistida) return {};
            if (!DataNoPeriodoDeConsulta(referencia, nota.Cupom.Emissao.date())) return {};
            // lerXML receives no index, so it has to follow the localizar call of the same note.
            nota.Cupom.XML = lerXML();
            // Incluir repeats this check, but here it spares examinar a coupon that cannot
            // qualify.
            if (!lote.PodeAnalisar(nota.Cupom)) return {};
            if (!lote.Incluir(nota.Cupom, examinar(nota.Cupom))) return {};
        }
        return lote;
    } catch (const Kestro::Exception&) {
        return {};
    }
}

// ---- texts ----

QString TextoDiagnosticoItem(const TDiagnosticoItemNFCe& d) {
    if (d.Situacao == siIdentificado) {
        const QString original = d.ValorOriginal.isEmpty() ? QStringLiteral("ausente") : d.ValorOriginal;
        const QString cadastro = !d.CadastroLocalizado       ? QStringLiteral("cadastro nao localizado")
                                 : d.ValorCadastro.isEmpty() ? QStringLiteral("ausente")
                                                             : d.ValorCadastro;
        // The multi-argument arg replaces all markers in one pass, so a "%1" inside a product
        // value is not taken for a marker.
        return QStringLiteral("Produto %1, item %2. %3 no XML original: %4. Cadastro atual: %5. Confira o cadastro e "
                              "valide a classificacao da venda com o supervisor.")
            .arg(d.CodigoProduto, d.NumeroItem, d.Campo, original, cadastro);
    }
    QString texto = QStringLiteral("Rejeicao %1. Confira %2 no cadastro do produto e compare com o XML da venda.")
                        .arg(d.Rejeicao)
                        .arg(d.Campo);
    switch (d.Situacao) {
    case siSemItem:
        texto += QStringLiteral(" O item ainda nao foi identificado pelo retorno ou pelo XML disponivel.");
        break;
    case siXMLIlegivel: texto += QStringLiteral(" XML original ilegivel. Recupere o original antes da revisao."); break;
    case siItemNaoConfirmado:
        texto += QStringLiteral(" O XML nao confirma o item ") + d.NumeroItem + QStringLiteral(".");
        break;
    // Already answered above; listed so that the switch names this case without a default.
    case siIdentificado: break;
    }
    return texto;
}

// ---- one pending note ----

namespace {

const QString TextoRegularizacaoNaoConcluida =
    QStringLiteral("Regularizacao ainda nao concluida. Confira a reserva e o resultado fiscal da nota.");

TResultadoResolucaoPendencia Intervencao(const QString& texto) {
    TResultadoResolucaoPendencia r;
    r.Situacao = rpIntervencao;
    r.Orientacao = texto;
    return r;
}

TResultadoResolucaoPendencia ComRetorno(TSituacaoResolucaoPendencia situacao, const TRetornoFiscal& retorno) {
    TResultadoResolucaoPendencia r;
    r.Situacao = situacao;
    r.TemRetornoLegado = true;
    r.RetornoLegado = retorno;
    return r;
}

TResultadoResolucaoPendencia ConcluirPorProcessamento(const TResultadoProcessamentoNFCe& p) {
    // An authorised situation without a protocol does not conclude the note; it goes to
    // intervention with the message or the fixed text.
    if (p.Situacao == pnAutorizada && !p.Protocolo.isEmpty()) {
        TResultadoResolucaoPendencia r;
        r.Situacao = rpConcluida;
        r.Orientacao = QStringLiteral("Autorizada. Protocolo ") + p.Protocolo + QStringLiteral(".");
        return r;
    }
    return Intervencao(p.Mensagem.isEmpty() ? TextoRegularizacaoNaoConcluida : p.Mensagem);
}

TResultadoResolucaoPendencia ConcluirPorResposta(const TRetornoFiscal& t) {
    // Authorisation counts only with code 100 or 150 and a protocol. Code 100 with an empty
    // protocol, for example, asks for intervention.
    if (t.Tipo == rfAutorizado) {
        if ((t.CStat == 100 || t.CStat == 150) && !t.Protocolo.isEmpty()) return ComRetorno(rpConcluida, t);
        return Intervencao(
            QStringLiteral("Retorno de autorizacao sem protocolo confirmado. Confira o resultado fiscal da nota."));
    }
    TResultadoResolucaoPendencia r = ComRetorno(rpIntervencao, t);
    r.Orientacao = QStringLiteral("Regularizacao ainda nao concluida.");
    return r;
}

TResultadoResolucaoPendencia ResolverVenda(const QString& venda, const TOperacoesResolverPendencia& op) {
    const TResultadoProcessamentoNFCe r = op.ProcessarVenda(venda);
    // Relies on the enumeration's order: situations placed before pnIntervencao need no corrective
    // step and are concluded directly.
    if (r.Situacao < pnIntervencao) return ConcluirPorProcessamento(r);
    if (r.Acao == QStringLiteral("REASSINAR")) return Intervencao(r.Mensagem);
    if (!r.IDDocumento.isEmpty() && op.RegularizarCRT) {
        TResultadoResolucaoPendencia crt;
        // True means the closure dealt with the note and filled crt. If that put the note in the
        // queue, the sale is processed a second time and that outcome counts; otherwise crt is
        // returned as it is. False lets the XML review below have its turn.
        if (op.RegularizarCRT(venda, r.IDDocumento, crt)) {
            if (crt.Situacao == rpNaFila) return ConcluirPorProcessamento(op.ProcessarVenda(venda));
            return crt;
        }
    }
    if (op.RevisarXMLManual) {
        const QString revisao = op.RevisarXMLManual(venda);
        if (!revisao.isEmpty()) {
            // A non-empty review text ends the resolution, but when the review applied a
            // correction the sale is processed again and its new outcome replaces the text.
            if (op.RevisaoAplicouCorrecao && op.RevisaoAplicouCorrecao())
                return ConcluirPorProcessamento(op.ProcessarVenda(venda));
            return Intervencao(revisao);
        }
    }
    return Intervencao(r.Mensagem.isEmpty()
                           ? QStringLiteral("Confira o resultado fiscal desta venda antes de tentar novamente.")
                           : r.Mensagem);
}

TResultadoResolucaoPendencia Integro(const TCupomParaResolver& cupom) {
    // An intact XML concludes the note only together with the protocol held in the coupon.
    if (cupom.Protocolo.isEmpty()) return Intervencao(QStringLiteral("Protocolo de autorizacao ainda nao confirmado."));
    TResultadoResolucaoPendencia r;
    r.Situacao = rpConcluida;
    r.Orientacao = QStringLiteral("Autorizacao ja conferida. Protocolo ") + cupom.Protocolo + QStringLiteral(".");
    return r;
}

// The stored XML lets the coupon be queried, sent or completed with its protocol.
TResultadoResolucaoPendencia ConsultarOuEnviar(const TCupomParaResolver& cupom, TSituacaoXMLLegado situacao,
                                               const TOperacoesResolverPendencia& op) {
    const bool semProtocolo = cupom.Protocolo.isEmpty();
    const int c = cupom.RejeicaoTributaria;
    const bool rejeicaoItem = c == 778 || c == 806;
    // When DiagnosticarRejeicaoItem is supplied, its text ends the resolution here, before any
    // query or sending. The exception is rejection 778 or 806 with RegularizarTributacaoLegada
    // also supplied: that note goes on, so that the correction can be tried further down.
    if (situacao == xlConsultarOuEnviar && semProtocolo && op.DiagnosticarRejeicaoItem &&
        !(rejeicaoItem && op.RegularizarTributacaoLegada))
        return Intervencao(op.DiagnosticarRejeicaoItem());

    // The closure is asked only when the coupon lacks number and series; without a closure the
    // identity counts as unconfirmed.
    const bool identidade =
        cupom.TemNumeroESerie || (op.IdentidadeLegadaConfirmada ? op.IdentidadeLegadaConfirmada() : false);

    // Signing again comes before the ordinary query and its outcome is final. It needs a confirmed
    // identity, because the number and series are what the operator is asked to check first.
    if (cupom.ExigeReassinatura && semProtocolo) {
        if (!identidade || !op.ReassinarLegado)
            return Intervencao(QStringLiteral("Confira o numero e a serie gravados antes de reassinar a NFC-e."));
        const TRetornoFiscal t = op.ReassinarLegado();
        if (t.Tipo != rfAutorizado) return ComRetorno(rpIntervencao, t);
        return ConcluirPorResposta(t);
    }

    if (situacao == xlConsultarOuEnviar && semProtocolo && identidade && c == 0 && op.RevisarXMLManual) {
        // There is no persisted sale on this route, hence the empty argument. Any text stops here;
        // an empty one lets the query go ahead.
        const QString revisao = op.RevisarXMLManual(QString());
        if (!revisao.isEmpty()) return Intervencao(revisao);
    }

    // A coupon with a pending rejection is not sent on the first call. With c = 386 and no
    // protocol the call is RecuperarLegado(false, false), and only after a successful correction
    // does enviarEConcluir call it with true.
    const bool podeEnviar = c == 0 && semProtocolo && identidade;
    const TRetornoFiscal t = op.RecuperarLegado(podeEnviar, situacao == xlCompletarProtocolo);
    if (t.Tipo == rfAutorizado) return ConcluirPorResposta(t);
    // Only code 217 on a coupon without protocol leads to the corrections; any other unauthorised
    // return is handed back unchanged.
    if (t.CStat != 217 || !semProtocolo) return ComRetorno(rpIntervencao, t);

    // Not found at the authority: the tax corrections may let it be sent.
    if (t.Tipo == rfNaoLocalizado && identidade) {
        const auto enviarEConcluir = [&] { return ConcluirPorResposta(op.RecuperarLegado(true, false)); };
        // This correction returns no verdict that is looked at: unless it raises, the coupon is
        // sent.
        if (c == 532 && op.CorrigirICMSTotalLegado) {
            op.CorrigirICMSTotalLegado(
                QStringLiteral("Recalculo do ICMS total a partir dos itens do XML original assinado"));
            return enviarEConcluir();
        }
        if (rejeicaoItem && op.RegularizarTributacaoLegada) {
            // For 778 and 806 a correction that returns false falls back to the item diagnosis put
            // off earlier. For 180, 382 and 386 it falls to the general text below.
            if (op.RegularizarTributacaoLegada()) return enviarEConcluir();
            if (op.DiagnosticarRejeicaoItem) return Intervencao(op.DiagnosticarRejeicaoItem());
        } else if ((c == 180 || c == 382 || c == 386) && op.RegularizarTributacaoLegada &&
                   op.RegularizarTributacaoLegada()) {
            return enviarEConcluir();
        }
    }

    if (c != 0)
        return Intervencao(
            QStringLiteral("Rejeição %1 ainda pendente. Peça ao supervisor para conferir os dados fiscais "
                           "da venda. Use Copiar diagnóstico para suporte se a correção não estiver "
                           "disponível.")
                .arg(c));
    // Here c is 0 and the protocol is empty. If sending was allowed, the return itself is the
    // answer; otherwise the identity is what was missing, which the last text says.
    if (podeEnviar) return ComRetorno(rpIntervencao, t);
    return Intervencao(QStringLiteral("Chave nao localizada. Confira o numero e a serie gravados antes de reenviar."));
}

TResultadoResolucaoPendencia ResolverLegado(const TCupomParaResolver& cupom, const TOperacoesResolverPendencia& op) {
    TSituacaoXMLLegado situacao = op.DiagnosticarXML();
    switch (situacao) {
    case xlSemChave:
        // Without a key there is nothing to query, so only a confirmed reconciliation can conclude
        // the note.
        if (op.ConciliarLegado && op.ConciliarLegado()) {
            TResultadoResolucaoPendencia r;
            r.Situacao = rpConcluida;
            r.Orientacao = QStringLiteral("Vinculo com a NFC-e autorizada conferido e registrado.");
            return r;
        }
        return Intervencao(
            QStringLiteral("A venda está sem chave fiscal confirmada. Localize o DANFE ou o XML original "
                           "e peça ao supervisor para conferir o vínculo com a venda."));
    case xlForaDoAmbiente:
        return Intervencao(QStringLiteral("O XML pertence a outro ambiente fiscal. Peça ao suporte para conferir o "
                                          "ambiente configurado neste terminal antes de tentar novamente."));
    case xlIntegro: return Integro(cupom);
    case xlRecuperar:
    case xlOutraChave: {
        QString nota;
        // Sources are tried in order and the first that succeeds ends the search; importing comes
        // last and needs the coupon's permission. The text in nota doubles as the sign that an XML
        // was obtained.
        if (op.RecuperarXMLDoHistorico && op.RecuperarXMLDoHistorico())
            nota = QStringLiteral("XML original recuperado do historico de envio.");
        else if (op.RecuperarXMLDeArquivos && op.RecuperarXMLDeArquivos())
            nota = QStringLiteral("XML original recuperado dos arquivos do PDV.");
        else if (cupom.ImportacaoPermitida && op.ImportarOriginal && op.ImportarOriginal())
            nota = QStringLiteral("XML original importado.");
        if (nota.isEmpty()) {
            // A stored XML with another key is not reported as absent: only the xlRecuperar case
            // sets XMLOriginalAusente.
            if (situacao == xlOutraChave) {
                QString texto = QStringLiteral("A chave do XML gravado é diferente da chave da nota. Localize o XML "
                                               "original, selecione somente esta nota e importe pelo Resolver "
                                               "pendência.");
                if (op.DiagnosticarChavesDivergentes) texto += QStringLiteral(" ") + op.DiagnosticarChavesDivergentes();
                return Intervencao(texto);
            }
            TResultadoResolucaoPendencia r = Intervencao(QStringLiteral(
                "O XML original não foi encontrado no histórico nem nos arquivos do PDV. Se localizar o arquivo, "
                "selecione somente esta nota e abra Resolver pendência para importá-lo. Se o arquivo continuar "
                "ausente, peça ao supervisor para comprovar descrição, NCM, CEST, CSOSN e pagamentos da venda com o "
                "suporte."));
            r.XMLOriginalAusente = true;
            return r;
        }
        // The earlier diagnosis described the XML before recovery, so it is made again. Recovery
        // is not repeated: a document that still does not fit ends in intervention.
        situacao = op.DiagnosticarXML();
        if (situacao == xlIntegro) return Integro(cupom);
        if (situacao != xlCompletarProtocolo && situacao != xlConsultarOuEnviar)
            return Intervencao(nota + QStringLiteral(" O documento recuperado ainda nao permite concluir a nota."));
        return ConsultarOuEnviar(cupom, situacao, op);
    }
    case xlCompletarProtocolo:
    case xlConsultarOuEnviar: return ConsultarOuEnviar(cupom, situacao, op);
    }
    // Every enumerator returns above; this covers a value outside them.
    return {};
}

} // namespace

TResultadoResolucaoPendencia ResolverPendencia(const TCupomParaResolver& cupom, const TOperacoesResolverPendencia& op) {
    // Notes that are not NFC-e or not finalised get a default result, and no closure is called for
    // them.
    if (!cupom.NFCe || !cupom.Finalizado) return {};
    // BuscarVenda is called without a test, as are ProcessarVenda, DiagnosticarXML and
    // RecuperarLegado on their routes, so the caller must supply them. A sale found here takes
    // precedence over the legacy route.
    const QString venda = op.BuscarVenda();
    if (!venda.isEmpty()) return ResolverVenda(venda, op);
    return ResolverLegado(cupom, op);
}

} // namespace Kestro::PDV::Fiscal::Manutencao
