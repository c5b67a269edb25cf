#include "checkout/SondasTelaPrincipal.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <QSysInfo>
#include <QTcpSocket>
#include <QtConcurrent/QtConcurrent>
#include <memory>

#include "printing/PosPrinter.h"

namespace Kestro::PDV::Apresentacao {

using namespace Kestro::PDV::Impressao;

bool ServidorAcessivel(const QString& host, int porta, int tempoLimiteMs) {
    if (host.trimmed().isEmpty() || porta <= 0 || porta > 65535) return false;
    try {
        QTcpSocket socket;
        socket.connectToHost(host.trimmed(), quint16(porta));
        const bool conectado = socket.waitForConnected(tempoLimiteMs);
        socket.abort();
        return conectado;
    } catch (...) {
        return false;
    }
}

bool InternetConectada() {
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto f = i.flags();
        if (!(f & QNetworkInterface::IsUp) || !(f & QNetworkInterface::IsRunning) ||
            (f & QNetworkInterface::IsLoopBack))
            continue;
        if (!i.addressEntries().isEmpty()) return true;
    }
    return false;
}

QString NomeComputador() { return QSysInfo::machineHostName().left(15); }

QString TextoStatusImpressora(const TKacPosPrinterStatus& s) {
    if (s.Tem(stApenasEscrita)) return QStringLiteral("Sem leitura");
    if (s.Tem(stErroLeitura)) return QStringLiteral("Sem resposta");
    if (s.Tem(stSemPapel)) return QStringLiteral("Sem papel");
    if (s.Tem(stTampaAberta)) return QStringLiteral("Tampa aberta");
    if (s.Tem(stOffLine)) return QStringLiteral("Offline");
    if (s.Tem(stErro)) return QStringLiteral("Erro");
    if (s.Tem(stPoucoPapel)) return QStringLiteral("Pouco papel");
    if (s.Tem(stImprimindo)) return QStringLiteral("Imprimindo");
    return QStringLiteral("Pronta");
}

QFuture<QString> IniciarConsultaStatusPosPrinter(const TKacPosPrinter& impressora) {
    // The clone lives in the task and goes with it; the configured printer is never touched.
    std::shared_ptr<TKacPosPrinter> sonda = impressora.CriarCloneSondaStatus();
    return QtConcurrent::run([sonda]() -> QString {
        try {
            const TKacPosPrinterStatus status = sonda->LerStatusImpressora(1);
            // It gave the port to a print: the printer is busy, not silent.
            if (sonda->Device().PortaCedida()) return TextoStatusImpressora(TKacPosPrinterStatus{stImprimindo});
            return TextoStatusImpressora(status);
        } catch (...) {
            return sonda->Device().PortaCedida() ? QStringLiteral("Imprimindo") : QStringLiteral("Sem resposta");
        }
    });
}

bool PodeConsultarPosPrinter(const TKacPosPrinter& impressora) { return impressora.PodeSondarStatus(); }

} // namespace Kestro::PDV::Apresentacao
