#include "printing/balanca/Balanca.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <array>

namespace Kestro::PDV::Impressao {

namespace {

using enum TProtocoloBalanca;

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char ENQ = 0x05;

struct TModelo {
    const char* Nome;
    TProtocoloBalanca Protocolo;
    bool Suportado;
};

// The settings centre's order. Models whose protocol is not one of the three
// built here stay on the list (a row may name them) and are refused by name.
constexpr std::array<TModelo, 41> kModelos{{
    {"balNenhum", Nenhum, true},          {"balFilizola", Filizola, true},
    {"balToledo", Toledo, true},          {"balUrano", Urano, true},
    {"balLucasta", Nenhum, false},        {"balMagna", Nenhum, false},
    {"balDigitron", Nenhum, false},       {"balMagellan", Nenhum, false},
    {"balUranoPOP", Urano, true},         {"balLider", Nenhum, false},
    {"balRinnert", Nenhum, false},        {"balMuller", Nenhum, false},
    {"balSaturno", Nenhum, false},        {"balAFTS", Nenhum, false},
    {"balGenerica", Nenhum, false},       {"balLibratek", Nenhum, false},
    {"balMicheletti", Nenhum, false},     {"balAlfa", Nenhum, false},
    {"balToledo9091", Toledo, true},      {"balToledo2090", Toledo, true},
    {"balToledo2180", Toledo, true},      {"balToledoPrix3", Toledo, true},
    {"balToledoPrix4", Toledo, true},     {"balFilizolaBP", Filizola, true},
    {"balFilizolaCS", Filizola, true},    {"balFilizolaID", Filizola, true},
    {"balFilizolaPlatina", Filizola, true}, {"balUranoUDC", Urano, true},
    {"balUranoUS", Urano, true},          {"balUranoPOPZ", Urano, true},
    {"balWeightech", Nenhum, false},      {"balMarte", Nenhum, false},
    {"balBalmak", Nenhum, false},         {"balElgin", Nenhum, false},
    {"balRamuza", Nenhum, false},         {"balWelmy", Nenhum, false},
    {"balDatalogic", Nenhum, false},      {"balCapital", Nenhum, false},
    {"balSelf", Nenhum, false},           {"balOnix", Nenhum, false},
    {"balI9ID12B", Nenhum, false},
}};

EKacBAL NaoSuportado(const QString& modelo) {
    return EKacBAL(QStringLiteral("Modelo de balança não suportado: ") + modelo);
}

// Toledo / Filizola field: grams, kilograms with a point, or a flag repeated.
double LerCampoLetras(const QByteArray& campo) {
    if (campo.isEmpty()) return PesoIlegivel;
    if (campo.count('I') == campo.size()) return PesoInstavel;
    if (campo.count('N') == campo.size()) return PesoNegativo;
    if (campo.count('S') == campo.size()) return PesoSobrecarga;
    bool ok = false;
    if (campo.contains('.')) {
        const double kg = campo.trimmed().toDouble(&ok);
        return ok && kg >= 0 ? kg : PesoIlegivel;
    }
    for (const char c : campo)
        if (c < '0' || c > '9') return PesoIlegivel;
    const long long gramas = campo.toLongLong(&ok);
    return ok ? gramas / 1000.0 : PesoIlegivel;
}

// Urano field: a status letter and the weight in kilograms with a comma.
double LerCampoUrano(const QByteArray& campo) {
    if (campo.size() < 2) return PesoIlegivel;
    switch (campo[0]) {
    case 'I': return PesoInstavel;
    case 'N': return PesoNegativo;
    case 'S': return PesoSobrecarga;
    case 'E': break;
    default: return PesoIlegivel;
    }
    QByteArray peso = campo.mid(1).trimmed();
    peso.replace(',', '.');
    bool ok = false;
    const double kg = peso.toDouble(&ok);
    return ok && kg >= 0 ? kg : PesoIlegivel;
}

} // namespace

const QStringList& ModelosBalanca() {
    static const QStringList nomes = [] {
        QStringList l;
        for (const TModelo& m : kModelos) l << QString::fromLatin1(m.Nome);
        return l;
    }();
    return nomes;
}

TProtocoloBalanca ProtocoloDoModelo(const QString& modelo) {
    const QString nome = modelo.trimmed();
    if (nome.isEmpty()) return Nenhum;
    for (const TModelo& m : kModelos)
        if (nome.compare(QLatin1String(m.Nome), Qt::CaseInsensitive) == 0) {
            if (!m.Suportado) throw NaoSuportado(nome);
            return m.Protocolo;
        }
    throw NaoSuportado(nome);
}

bool InterpretarRespostaBalanca(TProtocoloBalanca protocolo, const QByteArray& recebido, double& leitura) {
    const qsizetype inicio = recebido.indexOf(STX);
    const qsizetype fim = inicio < 0 ? -1 : recebido.indexOf(ETX, inicio + 1);
    if (fim < 0) return false;
    const QByteArray campo = recebido.mid(inicio + 1, fim - inicio - 1);
    switch (protocolo) {
    case Toledo:
    case Filizola: leitura = LerCampoLetras(campo); break;
    case Urano: leitura = LerCampoUrano(campo); break;
    case Nenhum: leitura = PesoIlegivel; break;
    }
    return true;
}

TKacBAL::TKacBAL() = default;

TKacBAL::~TKacBAL() { Desativar(); }

void TKacBAL::SetModelo(const QString& modelo) {
    const TProtocoloBalanca protocolo = ProtocoloDoModelo(modelo);
    Desativar();
    FModelo = modelo.trimmed().isEmpty() ? QStringLiteral("balNenhum") : modelo.trimmed();
    FProtocolo = protocolo;
}

void TKacBAL::Ativar() {
    if (Ativo()) return;
    if (FProtocolo == Nenhum) throw EKacBAL(QStringLiteral("Nenhum modelo de balança configurado."));
    auto serial = std::make_unique<QSerialPort>();
    serial->setPortName(FPorta);
    serial->setBaudRate(FVelocidade);
    serial->setDataBits(QSerialPort::Data8);
    serial->setParity(QSerialPort::NoParity);
    serial->setStopBits(QSerialPort::OneStop);
    serial->setFlowControl(QSerialPort::NoFlowControl);
    if (!serial->open(QIODevice::ReadWrite))
        throw EKacBAL(QStringLiteral("Não foi possível abrir a porta da balança %1: %2").arg(FPorta, serial->errorString()));
    FSerial = std::move(serial);
}

void TKacBAL::Desativar() {
    if (FSerial) FSerial->close();
    FSerial.reset();
}

bool TKacBAL::Ativo() const { return FSerial && FSerial->isOpen(); }

void TKacBAL::LimparLeitura() {
    FUltimoPeso = 0;
    FUltimaResposta.clear();
}

double TKacBAL::LePeso(int timeoutMs) {
    Ativar();
    LimparLeitura();
    FSerial->clear(QSerialPort::Input);
    FSerial->readAll();
    const QDeadlineTimer prazo(std::max(timeoutMs, 0));
    FSerial->write(QByteArray(1, ENQ));
    FSerial->waitForBytesWritten(int(prazo.remainingTime()));
    double leitura = PesoTimeOut;
    bool completa = false;
    while (!completa) {
        FUltimaResposta += FSerial->readAll();
        completa = InterpretarRespostaBalanca(FProtocolo, FUltimaResposta, leitura);
        if (completa || prazo.hasExpired()) break;
        FSerial->waitForReadyRead(int(std::max<qint64>(prazo.remainingTime(), 1)));
    }
    // Bytes that never made a frame are a garbled answer, not silence.
    if (!completa) leitura = FUltimaResposta.isEmpty() ? PesoTimeOut : PesoIlegivel;
    FUltimoPeso = leitura;
    if (OnLePeso) OnLePeso(leitura);
    return leitura;
}

} // namespace Kestro::PDV::Impressao
