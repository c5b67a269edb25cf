/*
 * Saves the simulator's whole state as one JSON object and restores it. ParaJson and DeJson mirror
 * each other name by name: a field added to one must be added to the other, or it is silently lost
 * on a reload. Maps become objects under their own key and lists become arrays, which keeps their
 * order. The index by natural key is not saved; DeJson rebuilds it from the notes.
 */
#include "Estado.h"

#include <QJsonArray>

namespace Kestro::Teste::Simulador {

// Identifies a note by issuer, model, series, number and emission type, whatever its access key.
// The separators keep neighbouring numbers apart: series 1 with number 11 gives "1|11", series 11
// with number 1 gives "11|1".
QString ChaveNatural(const QString& cnpj, int modelo, int serie, int numero, int tpEmis) {
    return QStringLiteral("%1|%2|%3|%4|%5").arg(cnpj).arg(modelo).arg(serie).arg(numero).arg(tpEmis);
}

// A cancellation hides the note's original code: 101 when it came in time, 151 when it came late.
// The lateness flag counts only if the note is cancelled.
int CStatConsulta(const TNota& n) { return !n.Cancelada ? n.CStat : n.CanceladaForaDePrazo ? 151 : 101; }

namespace {

QJsonObject Contadores(const std::map<QString, int>& m) {
    QJsonObject o;
    for (const auto& [k, v] : m) o[k] = v;
    return o;
}

// The reverse of Contadores; a value that is not a number reads as 0, and a missing object gives
// an empty map.
std::map<QString, int> LerContadores(const QJsonObject& o) {
    std::map<QString, int> m;
    for (auto it = o.begin(); it != o.end(); ++it) m[it.key()] = it.value().toInt();
    return m;
}

// S and B are a pair that carries stored XML through JSON strings. The bytes come back unchanged
// only if they are valid UTF-8.
QString S(const QByteArray& b) { return QString::fromUtf8(b); }
QByteArray B(const QJsonValue& v) { return v.toString().toUtf8(); }

} // namespace

// The 64-bit values are written as doubles, which hold integers exactly up to 2^53, far above any
// current time in milliseconds.
QJsonObject TEstado::ParaJson() const {
    QJsonObject notas;
    for (const auto& [chave, n] : Notas) {
        QJsonArray eventos;
        for (const auto& e : n.Eventos)
            eventos.append(QJsonObject{{"tipo", e.Tipo}, {"seq", e.Sequencia}, {"nProt", e.NProt},
                                       {"dhReg", e.DhRegistro}, {"proc", S(e.Proc)}});
        // The access key is the member name and is not repeated inside; DeJson takes it back from
        // there.
        notas[chave] = QJsonObject{
            {"cnpj", n.Cnpj}, {"mod", n.Modelo}, {"serie", n.Serie}, {"nNF", n.Numero}, {"tpEmis", n.TpEmis},
            {"cStat", n.CStat}, {"nProt", n.NProt}, {"dhRecbto", n.DhRecbto},
            {"autorizadaEm", double(n.AutorizadaEm)}, {"emitidaEm", double(n.EmitidaEm)}, {"prot", S(n.ProtNFe)},
            {"dest", n.Destinatario}, {"vNF", n.VNF}, {"vICMS", n.VICMS}, {"item", n.PrimeiroItem},
            {"cancelada", n.Cancelada}, {"foraDePrazo", n.CanceladaForaDePrazo},
            {"nProtCanc", n.NProtCancelamento}, {"dhCanc", n.DhCancelamento}, {"eventos", eventos}};
    }
    QJsonObject lotes;
    for (const auto& [nRec, l] : Lotes) {
        QJsonArray prot;
        for (const auto& p : l.Protocolos) prot.append(S(p));
        // Lots are filed under their receipt number, with the answers still to be held back in
        // "restantes", so a lot half-way through continues after a reload.
        lotes[nRec] = QJsonObject{{"prot", prot}, {"restantes", l.Restantes}, {"cUF", l.CUF}, {"mod", l.Modelo}, {"tpAmb", l.TpAmb}};
    }
    // A list, not an object: the order of the voided ranges is kept and no field has to be unique.
    QJsonArray inut;
    for (const auto& i : Inutilizacoes)
        inut.append(QJsonObject{{"cUF", i.CUF}, {"tpAmb", i.TpAmb}, {"ano", i.Ano}, {"cnpj", i.Cnpj}, {"mod", i.Modelo},
                                {"serie", i.Serie}, {"ini", i.Inicio}, {"fim", i.Fim}, {"nProt", i.NProt},
                                {"dhRecbto", i.DhRecbto}});
    return QJsonObject{{"notas", notas},
                       {"lotes", lotes},
                       {"inutilizacoes", inut},
                       {"porChave", Contadores(AutorizacoesPorChave)},
                       {"porNumero", Contadores(AutorizacoesPorNumero)},
                       {"porServico", Contadores(RequisicoesPorServico)},
                       {"porTipoEvento", Contadores(EventosPorTipo)},
                       {"sequencia", double(Sequencia)},
                       {"requisicoes", Requisicoes}};
}

// Starts by resetting everything, so the result replaces the current state and is not merged with
// it. Missing members read as 0, false or empty, so an empty object gives a state without notes,
// lots or counts.
void TEstado::DeJson(const QJsonObject& o) {
    *this = TEstado{};
    const QJsonObject notas = o["notas"].toObject();
    for (auto it = notas.begin(); it != notas.end(); ++it) {
        const QJsonObject j = it.value().toObject();
        TNota n;
        n.Chave = it.key();
        n.Cnpj = j["cnpj"].toString();
        n.Modelo = j["mod"].toInt();
        n.Serie = j["serie"].toInt();
        n.Numero = j["nNF"].toInt();
        n.TpEmis = j["tpEmis"].toInt();
        n.CStat = j["cStat"].toInt();
        n.NProt = j["nProt"].toString();
        n.DhRecbto = j["dhRecbto"].toString();
        n.AutorizadaEm = qint64(j["autorizadaEm"].toDouble());
        n.EmitidaEm = qint64(j["emitidaEm"].toDouble());
        n.ProtNFe = B(j["prot"]);
        n.Destinatario = j["dest"].toString();
        n.VNF = j["vNF"].toString();
        n.VICMS = j["vICMS"].toString();
        n.PrimeiroItem = j["item"].toString();
        n.Cancelada = j["cancelada"].toBool();
        n.CanceladaForaDePrazo = j["foraDePrazo"].toBool();
        n.NProtCancelamento = j["nProtCanc"].toString();
        n.DhCancelamento = j["dhCanc"].toString();
        for (const auto& e : j["eventos"].toArray()) {
            const QJsonObject ej = e.toObject();
            // The values are positional: their order here must follow the event type's members.
            n.Eventos.push_back({ej["tipo"].toInt(), ej["seq"].toInt(), ej["nProt"].toString(), ej["dhReg"].toString(),
                                 B(ej["proc"])});
        }
        // Must come before the move below, which empties `n`. If two notes share a natural key,
        // the one read last keeps the index entry, though both stay in Notas.
        Naturais[ChaveNatural(n.Cnpj, n.Modelo, n.Serie, n.Numero, n.TpEmis)] = n.Chave;
        Notas[n.Chave] = std::move(n);
    }
    const QJsonObject lotes = o["lotes"].toObject();
    for (auto it = lotes.begin(); it != lotes.end(); ++it) {
        const QJsonObject j = it.value().toObject();
        TLote l;
        // The protocols return in their saved order.
        for (const auto& p : j["prot"].toArray()) l.Protocolos.push_back(B(p));
        l.Restantes = j["restantes"].toInt();
        l.CUF = j["cUF"].toInt();
        l.Modelo = j["mod"].toInt();
        l.TpAmb = j["tpAmb"].toInt();
        Lotes[it.key()] = std::move(l);
    }
    for (const auto& v : o["inutilizacoes"].toArray()) {
        const QJsonObject j = v.toObject();
        TInutilizacao i;
        i.CUF = j["cUF"].toInt();
        i.TpAmb = j["tpAmb"].toInt();
        i.Ano = j["ano"].toString();
        i.Cnpj = j["cnpj"].toString();
        i.Modelo = j["mod"].toInt();
        i.Serie = j["serie"].toInt();
        i.Inicio = j["ini"].toInt();
        i.Fim = j["fim"].toInt();
        i.NProt = j["nProt"].toString();
        i.DhRecbto = j["dhRecbto"].toString();
        Inutilizacoes.push_back(std::move(i));
    }
    // The counters are restored with the notes, so totals continue across a reload and do not
    // start again at zero.
    AutorizacoesPorChave = LerContadores(o["porChave"].toObject());
    AutorizacoesPorNumero = LerContadores(o["porNumero"].toObject());
    RequisicoesPorServico = LerContadores(o["porServico"].toObject());
    EventosPorTipo = LerContadores(o["porTipoEvento"].toObject());
    // Carries the numbering on from the saved point; starting again from the initial value could
    // repeat numbers already given out.
    Sequencia = qint64(o["sequencia"].toDouble());
    Requisicoes = o["requisicoes"].toInt();
}

} // namespace Kestro::Teste::Simulador
