// Event reception (NFeRecepcaoEvento4): cancellation (110111), cancellation
// by substitution (110112) and every other event type with a detail schema
// (financial reconciliation 110750, its lot checked against its own envelope
// schema, and its cancellation 110751…).
#include "SefazSimuladaInterno.h"

#include "nfce/document/CodigosUF.h"

#include <libxml/tree.h>

#include <cstdlib>

namespace Kestro::Teste::Simulador {

namespace {

constexpr int kCancelamento = 110111;
constexpr int kCancelamentoSubstituicao = 110112;

// Both types share the checks in RetornoEvento and mark the document as cancelled once registered.
bool Cancelamento(int tipo) { return tipo == kCancelamento || tipo == kCancelamentoSubstituicao; }

// A registered 110750 of the document with that protocol that no registered
// 110751 cancels yet.
bool ConciliacaoCancelavel(const TNota& n, const QString& protocolo) {
    bool registrada = false;
    for (const auto& e : n.Eventos) {
        if (e.Tipo == kConciliacao && e.NProt == protocolo && !protocolo.isEmpty()) registrada = true;
        // The cancelled protocol is found by searching the stored event text for the exact
        // element, so this depends on how the event was serialised. One match settles the answer,
        // wherever it stands in the list.
        if (e.Tipo == kCancelamentoConciliacao &&
            e.Proc.contains(("<nProtEvento>" + protocolo + "</nProtEvento>").toUtf8()))
            return false;
    }
    return registrada;
}

} // namespace

// The envelope is built from the first event, and RetornoEvento then decides each event on its
// own.
QByteArray TSefazSimulada::Evento(TContexto& c) {
    const QString idLote = Texto(c.Msg, "idLote");
    const std::vector<xmlNode*> eventos = Filhos(c.Msg, "evento");
    xmlNode* primeiro = Filho(eventos.empty() ? nullptr : eventos.front(), "infEvento");
    const QString orgao = Texto(primeiro, "cOrgao");
    const QString chave = Texto(primeiro, "chNFe");
    // The state comes from cOrgao, with the first two digits of the key as the fallback.
    const int cUF = CUFOu(orgao, CUFOu(chave.left(2)));
    const TAutorizador a = AutorizadorDe(cUF, ModeloDaChave(chave), FConfig.Ambiente);
    auto lote = [&](int cStat, const QString& motivo, const QByteArray& resto) {
        return "<retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
               Campo("idLote", Casa(idLote, "[0-9]{1,15}") ? idLote : QStringLiteral("0")) +
               Campo("tpAmb", QString::number(FConfig.Ambiente)) + Campo("verAplic", a.VerAplic) +
               Campo("cOrgao", OrgaoValido(orgao) ? orgao : QString::number(cUF)) +
               Campo("cStat", QString::number(cStat)) + Campo("xMotivo", motivo.left(255)) + resto + "</retEnvEvento>";
    };
    if (!c.SchemaOk) return lote(215, Motivo(215), {});
    // Other programmed codes are left to RetornoEvento, which applies them per event.
    if (CodigoDoLote(c.Forcado())) return lote(c.Forcado(), c.MotivoForcado(), {});
    QByteArray resultados;
    // Events run in order and change the stored document at once, so a second cancellation in the
    // same batch meets the first. The batch answers 128 even when its events were rejected, and
    // they all use the first event's authoriser.
    for (xmlNode* ev : eventos) resultados += RetornoEvento(c, ev, a);
    return lote(128, Motivo(128), resultados);
}

// The reference of a cancellation by substitution: the substitute must be
// an authorised NFC-e issued offline (tpEmis 9) within 2 hours of the
// cancelled one, for the same recipient, total, ICMS and first item.
std::pair<int, QString> TSefazSimulada::ReferenciaSubstituicao(const TNota& cancelada, const QString& chaveRef) {
    // Code 0 means the substitute is acceptable. One that is unknown, the cancelled document
    // itself, already cancelled or denied gets 683.
    auto it = FEstado.Notas.find(chaveRef);
    if (it == FEstado.Notas.end() || chaveRef == cancelada.Chave || it->second.Cancelada ||
        CodigoDenegacao(it->second.CStat))
        return {683, Motivo(683).arg(chaveRef)};
    const TNota& s = it->second;
    if (s.TpEmis != 9) return {684, Motivo(684)};
    // The distance counts in both directions, so the substitute may be issued before or after the
    // other. Exactly two hours still passes.
    if (std::llabs(s.EmitidaEm - cancelada.EmitidaEm) > 2 * kHoraMs) return {686, Motivo(686)};
    if (s.Destinatario != cancelada.Destinatario) return {687, Motivo(687)};
    // Totals are compared as text, not as amounts: 10.0 and 10.00 would differ.
    if (s.VNF != cancelada.VNF) return {688, Motivo(688)};
    if (s.VICMS != cancelada.VICMS) return {689, Motivo(689)};
    if (s.PrimeiroItem != cancelada.PrimeiroItem) return {692, Motivo(692)};
    return {0, {}};
}

// One chain of checks picks the code, and 135 survives if none objects. The answer is built next,
// and the event is stored last because the stored record contains that answer.
QByteArray TSefazSimulada::RetornoEvento(TContexto& c, xmlNode* no, const TAutorizador& a) {
    TDoc isolado = Isolar(no);
    xmlNode* inf = Filho(Raiz(isolado.get()), "infEvento");
    xmlNode* det = Filho(inf, "detEvento");
    const QString chave = Texto(Filho(inf, "chNFe"), "chNFe");
    const QString tipoTexto = Texto(Filho(inf, "tpEvento"), "tpEvento");
    const QString seqTexto = Texto(Filho(inf, "nSeqEvento"), "nSeqEvento");
    const QString orgao = Texto(Filho(inf, "cOrgao"), "cOrgao");
    const int tipo = tipoTexto.toInt(), seq = seqTexto.toInt();
    auto nota = FEstado.Notas.find(chave);
    // n points into the map entry, so changes through it at the end update the stored document. It
    // is null for an unknown key.
    TNota* n = nota == FEstado.Notas.end() ? nullptr : &nota->second;

    int cStat = 135;
    QString motivo;
    // Type 110111 looks for e110111_v1.00.xsd. A type without such a schema isn't checked against
    // one here.
    const QString schemaDetalhe = QStringLiteral("e%1_v1.00.xsd").arg(tipoTexto);
    // This dereferences n and may run only after the chain has ruled out an unknown document.
    auto duplicado = [&] {
        for (const auto& e : n->Eventos)
            if (e.Tipo == tipo && e.Sequencia == seq) return true;
        return false;
    };
    if (!FAssinaturas->Valida(isolado.get(), "infEvento")) cStat = 297;
    else if (det && Casa(tipoTexto, "[0-9]{6}") && FSchemas->Existe(schemaDetalhe) &&
             !FSchemas->Validar(Isolar(det).get(), schemaDetalhe))
        cStat = 215;
    else if (c.Forcado()) {
        cStat = c.Forcado();
        motivo = c.MotivoForcado();
    } else if (EventoConciliacao(tipo) && Texto(inf, "tpAmb") != QString::number(FConfig.Ambiente))
        cStat = 252;
    else if (!n)
        cStat = 494;
    else if (Instante(Texto(inf, "dhEvento")) > c.Agora + 5 * kMinutoMs) cStat = 578;
    else if (duplicado()) cStat = 573;
    else if (tipo == kCancelamentoConciliacao && !ConciliacaoCancelavel(*n, Texto(det, "nProtEvento")))
        cStat = kProtocoloConciliacaoInvalido;
    else if (Cancelamento(tipo)) {
        // The deadline runs from authorisation, not from issue.
        const qint64 decorrido = c.Agora - n->AutorizadaEm;
        if (n->Cancelada) {
            cStat = 218;
            motivo = Motivo(218).arg(n->NProtCancelamento, n->DhCancelamento);
        } else if (CodigoDenegacao(n->CStat)) {
            cStat = 205;
            motivo = Motivo(205).arg(n->NProt, n->DhRecbto);
        } else if (Texto(det, "nProt") != n->NProt) {
            cStat = 222;
        } else if (tipo == kCancelamento && decorrido > (n->Modelo == 65 ? 30 * kMinutoMs : 24 * kHoraMs)) {
            const QString uf = PDV::Fiscal::NFe::CUFtoUF(chave.left(2).toInt());
            const bool aceita = FConfig.CancelamentoTardio.contains(QStringLiteral("*")) ||
                                FConfig.CancelamentoTardio.contains(uf);
            cStat = aceita ? 155 : 501;
        } else if (tipo == kCancelamentoSubstituicao && decorrido > 168 * kHoraMs) {
            cStat = 501;
        } else if (tipo == kCancelamentoSubstituicao) {
            const auto [codigo, texto] = ReferenciaSubstituicao(*n, Texto(det, "chNFeRef"));
            // Code 0 leaves the 135 set at the start in place.
            if (codigo) {
                cStat = codigo;
                motivo = texto;
            }
        }
    }
    if (motivo.isEmpty()) motivo = Motivo(cStat);
    // The test of n is needed because a programmed 135 can reach this line for an unknown key;
    // such an event is answered but not recorded.
    const bool registrado = n && (cStat == 135 || cStat == 136 || cStat == 155);
    QString dh = DataHoraAutorizador(a, c.Agora);
    // The reconciliation answers carry offsets of -01:00 to -04:00 only;
    // a clock outside them answers in Brasilia's.
    if (EventoConciliacao(tipo) && !Casa(dh.right(6), "-0[1-4]:00"))
        dh = QDateTime::fromMSecsSinceEpoch(c.Agora, Qt::OffsetFromUTC, -3 * 3600)
                 .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
             QStringLiteral("-03:00");
    // A rejected event consumes no protocol number.
    const QString nProt = registrado ? NovoProtocolo(CUFOu(chave.left(2)), c.Agora) : QString();
    QString xEvento = Texto(det, "descEvento");
    // Fields copied from the request are included only if they have a valid form, so a malformed
    // request doesn't spoil the answer. cOrgao is required and falls back to the state of the key.
    const QByteArray ret =
        "<retEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infEvento>" +
        Campo("tpAmb", QString::number(FConfig.Ambiente)) + Campo("verAplic", a.VerAplic) +
        Campo("cOrgao", OrgaoValido(orgao) ? orgao : QString::number(CUFOu(chave.left(2)))) +
        Campo("cStat", QString::number(cStat)) + Campo("xMotivo", motivo.left(255)) +
        (ChaveValida(chave) ? Campo("chNFe", chave) : QByteArray()) +
        (Casa(tipoTexto, "[0-9]{6}") ? Campo("tpEvento", tipoTexto) : QByteArray()) +
        (Casa(xEvento, "[!-\\x{ff}][ -\\x{ff}]{3,58}[!-\\x{ff}]") ? Campo("xEvento", xEvento) : QByteArray()) +
        (Casa(seqTexto, "[1-9][0-9]?") ? Campo("nSeqEvento", seqTexto) : QByteArray()) + Campo("dhRegEvento", dh) +
        (nProt.isEmpty() ? QByteArray() : Campo("nProt", nProt)) + "</infEvento></retEvento>";
    if (registrado) {
        // Consulta returns this pair of event and answer as it stands, and ConciliacaoCancelavel
        // searches it for nProtEvento.
        const QByteArray proc = "<procEventoNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
                                Serializar(isolado.get()) + ret + "</procEventoNFe>";
        // Type and sequence stored here are what duplicado compares, so a second event with both
        // equal gets 573.
        n->Eventos.push_back({tipo, seq, nProt, dh, proc});
        if (Cancelamento(tipo)) {
            n->Cancelada = true;
            // 155 marks acceptance after the deadline.
            n->CanceladaForaDePrazo = cStat == 155;
            n->NProtCancelamento = nProt;
            n->DhCancelamento = dh;
        }
    }
    return ret;
}

} // namespace Kestro::Teste::Simulador
