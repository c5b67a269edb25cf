/*
 * Works out from the embedded service table who answers for a state, and writes times as that
 * authoriser's clock shows them. AutorizadorDe gives the identity whose UFRelogio
 * DataHoraAutorizador then uses, while EnderecoPublicado reads the state's own section of the same
 * table.
 */
#include "Autorizador.h"

#include "nfce/document/CodigosUF.h"
#include "nfce/document/FusoHorarioUF.h"
#include "nfce/sefaz/ServicosEmbutidos.h"
#include "nfce/sefaz/TabelaServicos.h"

#include <QDateTime>

namespace Kestro::Teste::Simulador {

namespace NFe = Kestro::PDV::Fiscal::NFe;

namespace {

// Parsed on the first call and shared afterwards; the initialisation of a local static is
// thread-safe.
const PDV::Fiscal::TTabelaServicos& Tabela() {
    static const PDV::Fiscal::TTabelaServicos t = [] {
        PDV::Fiscal::TTabelaServicos r;
        r.Carregar(QString::fromUtf8(PDV::Fiscal::ServicosEmbutidos(QStringLiteral("KestroNFeServicos"))).split(u'\n'));
        return r;
    }();
    return t;
}

} // namespace

TAutorizador AutorizadorDe(int cUF, int modelo, int tpAmb) {
    QString uf = NFe::CUFtoUF(cUF);
    if (uf.isEmpty()) uf = QStringLiteral("SP");
    // The table's section name: code 35, model 65 and environment 2 give "NFCe_SP_H". Any model
    // but 55 counts as NFC-e, and any environment but 1 as "H".
    const QString secao = QStringLiteral("%1_%2_%3")
                              .arg(modelo == 55 ? QStringLiteral("NFe") : QStringLiteral("NFCe"), uf,
                                   tpAmb == 1 ? QStringLiteral("P") : QStringLiteral("H"));
    // "Usar=NFCe_SVRS_P": the state is served by the shared service.
    const QString usar = Tabela().Ler(secao, QStringLiteral("Usar")).section(u'_', 1, 1).toUpper();
    TAutorizador a;
    // Without a "Usar" entry, or with one naming anything else, the state answers for itself.
    if (usar == u"SVRS" || usar == u"SVAN") {
        a.Sigla = usar;
        a.UFRelogio = usar == u"SVRS" ? QStringLiteral("RS") : QStringLiteral("DF");
    } else {
        a.Sigla = uf;
        a.UFRelogio = uf;
    }
    a.VerAplic = a.Sigla + QStringLiteral("_SIM_4.00");
    return a;
}

// Unlike AutorizadorDe, an unknown code does not fall back to SP here but gives an empty address.
QString EnderecoPublicado(int cUF, int tpAmb, const QString& chave) {
    const QString uf = NFe::CUFtoUF(cUF);
    if (uf.isEmpty()) return {};
    return Tabela().Ler(QStringLiteral("NFCe_%1_%2").arg(uf, tpAmb == 1 ? QStringLiteral("P") : QStringLiteral("H")),
                        chave);
}

// The instant is read as UTC and moved to the authoriser's civil time. The format has no zone, so
// the offset is added separately, taken from the converted time so that both agree.
QString DataHoraAutorizador(const TAutorizador& a, qint64 instanteMs) {
    NFe::TTimeZoneConf conf;
    conf.ModoDeteccao = NFe::tzPCN;
    const QDateTime local = NFe::DataHoraUF(conf, a.UFRelogio, QDateTime::fromMSecsSinceEpoch(instanteMs, Qt::UTC));
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + NFe::FormatarOffset(local.offsetFromUtc());
}

} // namespace Kestro::Teste::Simulador
