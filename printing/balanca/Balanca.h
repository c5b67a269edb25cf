#pragma once
// TKacBAL: the checkout scale on a serial port (Qt SerialPort). The scale is
// asked for the weight and answers one frame; the model name chooses the
// makers' request-and-answer protocol:
//   Toledo and Filizola: ENQ (05h) -> STX (02h), five characters, ETX (03h);
//     five digits are the weight in grams, a field with a decimal point the
//     weight in kilograms; "IIIII" unstable, "NNNNN" negative, "SSSSS"
//     overload.
//   Urano: ENQ (05h) -> STX, a status letter ('E' stable, 'I' unstable,
//     'N' negative, 'S' overload), the weight in kilograms with a decimal
//     comma ("001,250"), ETX.
// Several other makes' checkout scales offer the Toledo or Filizola protocol
// and are driven by that frame (the scale set to it); the rest are refused by
// name. A reading is the weight in kilograms, or a code: 0 nothing answered
// within the time-out, -1 unstable, -2 negative, -9 an answer that cannot be
// read, -10 overload. Everything the scale is told and answers goes to ArqLOG.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "foundation/core/Excecao.h"

class QSerialPort;

namespace Kestro::PDV::Impressao {

KESTRO_DECLARAR_EXCECAO(EKacBAL, Exception);

enum class TProtocoloBalanca { Nenhum, Toledo, Filizola, Urano };

// The model names offered by the settings centre, "balNenhum" first.
const QStringList& ModelosBalanca();
// The protocol of a model name; an empty name is "balNenhum". A name that is
// not on the list, or whose protocol is not built, raises EKacBAL
// "Modelo de balança não suportado: <nome>".
TProtocoloBalanca ProtocoloDoModelo(const QString& modelo);

constexpr double PesoTimeOut = 0;
constexpr double PesoInstavel = -1;
constexpr double PesoNegativo = -2;
constexpr double PesoIlegivel = -9;
constexpr double PesoSobrecarga = -10;

// Reads a complete frame out of what arrived: true with the reading once the
// frame is whole, false while more bytes are awaited.
bool InterpretarRespostaBalanca(TProtocoloBalanca protocolo, const QByteArray& recebido, double& leitura);

class TKacBAL {
public:
    TKacBAL();
    ~TKacBAL();
    TKacBAL(const TKacBAL&) = delete;
    TKacBAL& operator=(const TKacBAL&) = delete;

    // Raises EKacBAL for a model that cannot be driven.
    void SetModelo(const QString& modelo);
    [[nodiscard]] const QString& Modelo() const { return FModelo; }
    [[nodiscard]] TProtocoloBalanca Protocolo() const { return FProtocolo; }
    void SetPorta(const QString& porta) { FPorta = porta; }
    [[nodiscard]] const QString& Porta() const { return FPorta; }
    void SetVelocidade(int baud) { FVelocidade = baud; }
    [[nodiscard]] int Velocidade() const { return FVelocidade; }
    // While the port is open, frames the scale sends unasked (its own key, a
    // continuous mode) are read as they arrive on the event loop and become
    // the last reading. Without it they are discarded at the next request.
    void SetMonitorar(bool monitorar);
    [[nodiscard]] bool Monitorar() const { return FMonitorar; }

    // Opens the port (8 data bits, no parity, one stop bit, no flow control);
    // EKacBAL "Não foi possível abrir a porta da balança <porta>: <motivo>".
    void Ativar();
    void Desativar();
    [[nodiscard]] bool Ativo() const;

    // Asks for the weight and waits for the answer up to the time-out; the
    // reading (weight or code) is also kept as UltimoPesoLido and passed to
    // OnLePeso. Opens the port when it is closed. What arrived before the
    // request (a late answer to an earlier one) is discarded, never read.
    double LePeso(int timeoutMs);
    [[nodiscard]] double UltimoPesoLido() const { return FUltimoPeso; }
    [[nodiscard]] const QByteArray& UltimaResposta() const { return FUltimaResposta; }
    void LimparLeitura();

    std::function<void(double)> OnLePeso;
    // The day's scale log ("BAL_YYYYMMDD.LOG"); empty writes none.
    QString ArqLOG;

private:
    void GravarLog(const QString& texto) const;
    void Registrar(double leitura, const QByteArray& resposta);
    void LerMonitorado();

    QString FModelo = QStringLiteral("balNenhum");
    TProtocoloBalanca FProtocolo = TProtocoloBalanca::Nenhum;
    QString FPorta;
    int FVelocidade = 9600;
    double FUltimoPeso = 0;
    QByteArray FUltimaResposta;
    bool FMonitorar = false;
    bool FLendo = false; // LePeso reads the port itself
    QByteArray FMonitorado;
    std::unique_ptr<QSerialPort> FSerial;
};

} // namespace Kestro::PDV::Impressao
