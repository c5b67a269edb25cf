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
// A reading is the weight in kilograms, or a code: 0 nothing answered within
// the time-out, -1 unstable, -2 negative, -9 an answer that cannot be read,
// -10 overload.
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
    void SetVelocidade(int baud) { FVelocidade = baud; }

    // Opens the port (8 data bits, no parity, one stop bit, no flow control);
    // EKacBAL "Não foi possível abrir a porta da balança <porta>: <motivo>".
    void Ativar();
    void Desativar();
    [[nodiscard]] bool Ativo() const;

    // Asks for the weight and waits for the answer up to the time-out; the
    // reading (weight or code) is also kept as UltimoPesoLido and passed to
    // OnLePeso. Opens the port when it is closed.
    double LePeso(int timeoutMs);
    [[nodiscard]] double UltimoPesoLido() const { return FUltimoPeso; }
    [[nodiscard]] const QByteArray& UltimaResposta() const { return FUltimaResposta; }
    void LimparLeitura();

    std::function<void(double)> OnLePeso;

private:
    QString FModelo = QStringLiteral("balNenhum");
    TProtocoloBalanca FProtocolo = TProtocoloBalanca::Nenhum;
    QString FPorta;
    int FVelocidade = 9600;
    double FUltimoPeso = 0;
    QByteArray FUltimaResposta;
    std::unique_ptr<QSerialPort> FSerial;
};

} // namespace Kestro::PDV::Impressao
