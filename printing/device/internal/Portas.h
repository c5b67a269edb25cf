#pragma once
// The physical ports behind TKacDevice. Private to the device layer.
#include <QString>
#include <functional>
#include <memory>

#include "printing/device/Dispositivo.h"

namespace Kestro::PDV::Impressao::Interno {

// termios serial line in raw mode; flow control only as configured (a
// pseudo-terminal has no modem-control lines, so none is read or set).
std::unique_ptr<IPortaFisica> CriarPortaSerial(const QString& caminho, const TKacConfigSerial& config);
// TCP client; connects within max(timeout, 1500) ms.
std::unique_ptr<IPortaFisica> CriarPortaTCP(const QString& host, quint16 porta, int timeoutConexaoMs);
// A device node or file: `leitura` opens it read-write (USB printer class),
// otherwise write only; `anexar` appends (files).
std::unique_ptr<IPortaFisica> CriarPortaNo(const QString& caminho, bool leitura, bool anexar);
// Raw CUPS queue: the job starts with the first byte written and ends when the port closes.
std::unique_ptr<IPortaFisica> CriarPortaCups(const QString& fila);
// Vendor-library hook: the device's four hook events.
struct TEventosHook {
    std::function<void()> Abrir;
    std::function<void()> Fechar;
    std::function<void(const QByteArray&)> Escrever;
    std::function<QByteArray(int, int)> Ler;
};
std::unique_ptr<IPortaFisica> CriarPortaHook(TEventosHook eventos);

} // namespace Kestro::PDV::Impressao::Interno
