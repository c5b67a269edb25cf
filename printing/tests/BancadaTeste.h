#pragma once
// A receipt printer wired to a printer stand-in on a real port, with a clock
// that does not sleep.
#include <QByteArray>
#include <QString>
#include <memory>

#include "printing/PosPrinter.h"
#include "testsupport/printing/PerifericoTeste.h"

namespace Kestro::PDV::Impressao::Teste {

// Waits advance a counter instead of the wall clock.
inline TRelogioImpressora RelogioInstantaneo(std::shared_ptr<qint64> agora = std::make_shared<qint64>(0)) {
    TRelogioImpressora r;
    r.Esperar = [agora](int ms) { *agora += ms; };
    r.AgoraMs = [agora] { return *agora; };
    return r;
}

// A printer of one model on a loopback TCP printer.
class TBancadaTcp {
public:
    explicit TBancadaTcp(TKacPosPrinterModelo modelo = ppEscPosEpson) : Impressora(std::make_unique<TKacPosPrinter>()) {
        Impressora->SetModelo(modelo);
        Impressora->SetPorta(Periferico.Porta());
        Impressora->Relogio = RelogioInstantaneo();
    }

    // The bytes one Imprimir puts on the wire, after activation and the
    // initialisation (marked by a sentinel the stand-in ignores).
    QByteArray Bytes(const QString& texto, bool pulaLinha = false) {
        Impressora->ControlePorta = false;
        Impressora->Ativar();
        Impressora->ImprimirCmd(QByteArray("\x02SYNC\x03"));
        Periferico.AguardarFim(QByteArray("\x02SYNC\x03"));
        Periferico.LimparRecebido();
        Impressora->Imprimir(texto, pulaLinha);
        const int antes = Periferico.Conexoes();
        Impressora->Desativar();
        Periferico.AguardarConexoesFechadas(antes);
        return Periferico.Recebido();
    }

    TImpressoraTcpTeste Periferico;
    std::unique_ptr<TKacPosPrinter> Impressora;
};

} // namespace Kestro::PDV::Impressao::Teste
