#pragma once
// Shared by the simulator's service files: the context of one request and
// the small checks and writers of answer fields.
#include "Autorizador.h"
#include "Comportamentos.h"
#include "Mensagens.h"
#include "SefazSimulada.h"
#include "XmlSimulador.h"

#include <QDateTime>
#include <QRegularExpression>

namespace Kestro::Teste::Simulador {

struct TServico {
    const char* Nome;     // WSDL name, the last segment of the path and of the nfeDadosMsg namespace
    const char* Chave;    // switch key
    const char* Mensagem; // root of the request message
    const char* Schema;
};

struct TSefazSimulada::TContexto {
    const TServico* Servico = nullptr;
    const TRequisicao* Req = nullptr;
    _xmlNode* Msg = nullptr; // the message, alone in its own document
    bool SchemaOk = true;
    TComportamento Comportamento;
    qint64 Agora = 0; // receipt moment on the simulator's clock, ms since the epoch
    // A programmed answer code (0: none) and its text.
    int Forcado() const { return Comportamento.CStat; }
    QString MotivoForcado() const {
        return Comportamento.Motivo.isEmpty() ? Motivo(Comportamento.CStat) : Comportamento.Motivo;
    }
};

inline constexpr qint64 kMinutoMs = 60 * 1000;
inline constexpr qint64 kHoraMs = 60 * kMinutoMs;
inline constexpr const char* kNsNFe = "http://www.portalfiscal.inf.br/nfe";

inline bool Casa(const QString& valor, const char* padrao) {
    return QRegularExpression(QStringLiteral("^(?:%1)$").arg(QLatin1String(padrao))).match(valor).hasMatch();
}
// Values of the request that may be echoed: only when they fit the answer's
// schema; otherwise the service's own value stands in.
inline bool UFValida(const QString& cUF) {
    return Casa(cUF, "11|12|13|14|15|16|17|21|22|23|24|25|26|27|28|29|31|32|33|35|41|42|43|50|51|52|53");
}
inline bool OrgaoValido(const QString& c) { return UFValida(c) || c == u"90" || c == u"91" || c == u"92"; }
inline bool ChaveValida(const QString& chave) { return Casa(chave, "[0-9]{44}"); }
inline int CUFOu(const QString& cUF, int padrao = 35) { return UFValida(cUF) ? cUF.toInt() : padrao; }
inline int ModeloDaChave(const QString& chave) { return ChaveValida(chave) && chave.mid(20, 2) == u"55" ? 55 : 65; }

// The financial reconciliation events (110750 and its cancellation 110751).
inline constexpr int kConciliacao = 110750;
inline constexpr int kCancelamentoConciliacao = 110751;
inline bool EventoConciliacao(int tipo) { return tipo == kConciliacao || tipo == kCancelamentoConciliacao; }
// A lot whose first event is a reconciliation (110750).
inline bool LoteConciliacao(_xmlNode* envEvento) {
    const std::vector<_xmlNode*> eventos = Filhos(envEvento, "evento");
    return !eventos.empty() && Texto(Filho(eventos.front(), "infEvento"), "tpEvento") == u"110750";
}
// A lot whose first event cancels a reconciliation (110751).
inline bool LoteCancelamentoConciliacao(_xmlNode* envEvento) {
    const std::vector<_xmlNode*> eventos = Filhos(envEvento, "evento");
    return !eventos.empty() && Texto(Filho(eventos.front(), "infEvento"), "tpEvento") == u"110751";
}
// The simulator's own code for a 110751 whose nProtEvento names no
// registered, uncancelled 110750 of the key (the layout gives none).
inline constexpr int kProtocoloConciliacaoInvalido = 901;

// Milliseconds since the epoch of an ISO date-time with offset; 0 when it is not one.
inline qint64 Instante(const QString& texto) {
    const QDateTime d = QDateTime::fromString(texto, Qt::ISODate);
    return d.isValid() ? d.toMSecsSinceEpoch() : 0;
}

// tpAmb, verAplic, cStat, xMotivo: the head every answer starts with.
inline QByteArray Cabecalho(int tpAmb, const TAutorizador& a, int cStat, const QString& xMotivo) {
    return Campo("tpAmb", QString::number(tpAmb)) + Campo("verAplic", a.VerAplic) +
           Campo("cStat", QString::number(cStat)) + Campo("xMotivo", xMotivo.left(255));
}

inline QByteArray ProtNFeXml(int tpAmb, const TAutorizador& a, const QString& chave, const QString& dh,
                             const QString& nProt, const QString& digVal, int cStat, const QString& xMotivo) {
    return "<protNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infProt>" +
           Campo("tpAmb", QString::number(tpAmb)) + Campo("verAplic", a.VerAplic) + Campo("chNFe", chave) +
           Campo("dhRecbto", dh) + (nProt.isEmpty() ? QByteArray() : Campo("nProt", nProt)) +
           (digVal.isEmpty() ? QByteArray() : Campo("digVal", digVal)) + Campo("cStat", QString::number(cStat)) +
           Campo("xMotivo", xMotivo.left(255)) + "</infProt></protNFe>";
}

} // namespace Kestro::Teste::Simulador
