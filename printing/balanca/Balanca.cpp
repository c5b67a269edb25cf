/*
 * Reads weights from a checkout scale on a serial port, either on request or by watching the line.
 * SetModelo turns a model name into a protocol, and Ativar opens the port with the settings of
 * that moment. LePeso sends a request and gathers bytes until a frame is whole or the time is up,
 * while LerMonitorado takes frames as the event loop delivers them. Both use FimQuadro to cut and
 * read a frame, and both end in Registrar, which stores, logs and announces the result. FLendo
 * keeps the watch from taking bytes that belong to a request in progress.
 */
#include "printing/balanca/Balanca.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>
#include <array>

#include "foundation/core/RelogioPrograma.h"

namespace Kestro::PDV::Impressao {

namespace {

using enum TProtocoloBalanca;

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char ENQ = 0x05;

// Suportado tells "balNenhum", which is accepted as no scale, from the listed models that share
// its Nenhum protocol but are refused.
struct TModelo {
    const char* Nome;
    TProtocoloBalanca Protocolo;
    bool Suportado;
};

// The settings centre's order. Elgin, Ramuza, Balmak, Welmy and Weightech
// checkout scales offer the Toledo/Filizola protocol (one and the same frame)
// and are read by it. Models whose protocol is not built here stay on the
// list (a row may name them) and are refused by name.
// clang-format off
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
    {"balWeightech", Toledo, true},       {"balMarte", Nenhum, false},
    {"balBalmak", Toledo, true},          {"balElgin", Toledo, true},
    {"balRamuza", Toledo, true},          {"balWelmy", Toledo, true},
    {"balDatalogic", Nenhum, false},      {"balCapital", Nenhum, false},
    {"balSelf", Nenhum, false},           {"balOnix", Nenhum, false},
    {"balI9ID12B", Nenhum, false},
}};
// clang-format on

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
    // A point decides the unit: "1.250" is read as kilograms and "01250" as grams, both giving
    // 1.25.
    if (campo.contains('.')) {
        const double kg = campo.trimmed().toDouble(&ok);
        return ok && kg >= 0 ? kg : PesoIlegivel;
    }
    // Checked byte by byte because toLongLong would also accept a sign. After this, ok is false
    // only for a number too large.
    for (const char c : campo)
        if (c < '0' || c > '9') return PesoIlegivel;
    const long long gramas = campo.toLongLong(&ok);
    return ok ? gramas / 1000.0 : PesoIlegivel;
}

// Urano field: a status letter and the weight in kilograms with a comma.
double LerCampoUrano(const QByteArray& campo) {
    // Needs the status letter and at least one byte after it.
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

// The first complete frame: its reading and the position just past its ETX,
// or -1 while it is not whole.
qsizetype FimQuadro(TProtocoloBalanca protocolo, const QByteArray& recebido, double& leitura) {
    // Bytes before the STX are skipped, and an ETX counts only after it, so the tail of a broken
    // frame does not end the next one.
    const qsizetype inicio = recebido.indexOf(STX);
    const qsizetype fim = inicio < 0 ? -1 : recebido.indexOf(ETX, inicio + 1);
    // leitura is left untouched here, so callers keep their own starting value until a frame is
    // whole.
    if (fim < 0) return -1;
    const QByteArray campo = recebido.mid(inicio + 1, fim - inicio - 1);
    switch (protocolo) {
    case Toledo:
    case Filizola: leitura = LerCampoLetras(campo); break;
    case Urano: leitura = LerCampoUrano(campo); break;
    case Nenhum: leitura = PesoIlegivel; break;
    }
    // For STX, "01250", ETX the marks stand at 0 and 6, so 7 is returned: the number of bytes to
    // cut off. Noise in front is counted in it.
    return fim + 1;
}

// Bytes as the log shows them: control characters by name.
QString Traduzir(const QByteArray& bytes) {
    static constexpr std::array<const char*, 32> kNomes{
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",  "VT",  "FF", "CR", "SO", "SI",
        "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"};
    QString r;
    for (const char c : bytes) {
        // Plain char may be signed, and a byte such as 0xE7 would turn negative and index outside
        // the names. Unsigned, it is shown as "[E7]".
        const auto b = static_cast<unsigned char>(c);
        if (b < kNomes.size())
            r += u'[' + QLatin1String(kNomes[b]) + u']';
        else if (b < 127)
            r += QChar::fromLatin1(c);
        else
            r += QStringLiteral("[%1]").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return r;
}

// Exact comparison of doubles works because the codes are assigned as they are, never calculated.
// Whatever matches no earlier case is described as unreadable.
QString DescreverLeitura(double leitura) {
    if (leitura > 0) return QStringLiteral("peso %1 kg").arg(QString::number(leitura, 'f', 3).replace(u'.', u','));
    if (leitura == PesoTimeOut) return QStringLiteral("sem resposta no prazo (0)");
    if (leitura == PesoInstavel) return QStringLiteral("peso instavel (-1)");
    if (leitura == PesoNegativo) return QStringLiteral("peso negativo (-2)");
    if (leitura == PesoSobrecarga) return QStringLiteral("sobrecarga (-10)");
    return QStringLiteral("resposta ilegivel (-9)");
}

} // namespace

// Built once, on the first call; the reference stays valid until the program ends.
const QStringList& ModelosBalanca() {
    static const QStringList nomes = [] {
        QStringList l;
        for (const TModelo& m : kModelos) l << QString::fromLatin1(m.Nome);
        return l;
    }();
    return nomes;
}

// Blank means no scale and is no error. Both a listed model without support and a name not on the
// list throw, with the trimmed name in the message.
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

// leitura changes only when this returns true, and only the first whole frame is read.
bool InterpretarRespostaBalanca(TProtocoloBalanca protocolo, const QByteArray& recebido, double& leitura) {
    return FimQuadro(protocolo, recebido, leitura) >= 0;
}

TKacBAL::TKacBAL() = default;

// Closes quietly: a destructor writes no log.
TKacBAL::~TKacBAL() {
    if (FSerial) FSerial->close();
}

// Opens and closes the file for every line, so nothing stays open between entries. An empty ArqLOG
// turns the log off.
void TKacBAL::GravarLog(const QString& texto) const {
    if (ArqLOG.isEmpty()) return;
    QFile f(ArqLOG);
    // A log that cannot be written never stops a weighing.
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write((QStringLiteral("-- ") + Kestro::Relogio::Agora().toString(QStringLiteral("dd/MM hh:mm:ss:zzz")) +
                 QStringLiteral(" - ") + texto)
                    .toUtf8() +
                "\n");
}

// The name is resolved before anything changes, so a refused model leaves the open port and the
// current model as they were. An accepted one closes the port, even if it is the same model, and
// the next Ativar or LePeso opens it again.
void TKacBAL::SetModelo(const QString& modelo) {
    TProtocoloBalanca protocolo = Nenhum;
    try {
        protocolo = ProtocoloDoModelo(modelo);
    } catch (const EKacBAL& e) {
        GravarLog(e.Mensagem());
        throw;
    }
    Desativar();
    FModelo = modelo.trimmed().isEmpty() ? QStringLiteral("balNenhum") : modelo.trimmed();
    FProtocolo = protocolo;
    if (FProtocolo != Nenhum) GravarLog(QStringLiteral("SetModelo(") + FModelo + u')');
}

void TKacBAL::SetMonitorar(bool monitorar) {
    // Without this test, setting the same value again would close a working port.
    if (monitorar == FMonitorar) return;
    // The watch is wired when the port opens.
    Desativar();
    FMonitorar = monitorar;
}

void TKacBAL::Ativar() {
    if (Ativo()) return;
    if (FProtocolo == Nenhum) throw EKacBAL(QStringLiteral("Nenhum modelo de balança configurado."));
    // Held locally until it is open and wired, so a failure frees it and leaves FSerial as it was.
    auto serial = std::make_unique<QSerialPort>();
    serial->setPortName(FPorta);
    serial->setBaudRate(FVelocidade);
    serial->setDataBits(QSerialPort::Data8);
    serial->setParity(QSerialPort::NoParity);
    serial->setStopBits(QSerialPort::OneStop);
    serial->setFlowControl(QSerialPort::NoFlowControl);
    if (!serial->open(QIODevice::ReadWrite)) {
        // The text is taken while the port object still exists; the throw destroys it.
        const QString erro =
            QStringLiteral("Não foi possível abrir a porta da balança %1: %2").arg(FPorta, serial->errorString());
        GravarLog(erro);
        throw EKacBAL(erro);
    }
    FMonitorado.clear();
    if (FMonitorar) {
        // What waited on the line before the watch began is no reading.
        serial->clear(QSerialPort::Input);
        // The port is also the context object, so the connection ends with it and the lambda
        // cannot run after Desativar has destroyed the port.
        QObject::connect(serial.get(), &QSerialPort::readyRead, serial.get(), [this] { LerMonitorado(); });
    }
    FSerial = std::move(serial);
    GravarLog(QStringLiteral("Ativar: porta %1, %2 bps, %3%4")
                  .arg(FPorta)
                  .arg(FVelocidade)
                  .arg(FModelo, FMonitorar ? QStringLiteral(", monitorando") : QString()));
}

// Does nothing, not even a log line, when no port is held, so callers need not test first. Half a
// frame from the old connection is dropped so that it cannot join bytes of the next one.
void TKacBAL::Desativar() {
    if (!FSerial) return;
    FSerial->close();
    FSerial.reset();
    FMonitorado.clear();
    GravarLog(QStringLiteral("Desativar: porta ") + FPorta);
}

bool TKacBAL::Ativo() const { return FSerial && FSerial->isOpen(); }

// Without this, a request that throws midway would leave the previous weight looking like its
// result.
void TKacBAL::LimparLeitura() {
    FUltimoPeso = 0;
    FUltimaResposta.clear();
}

// The fields are set before the handler is called, so it can already read the new values. It is
// told of timeouts and error codes as well as weights.
void TKacBAL::Registrar(double leitura, const QByteArray& resposta) {
    FUltimoPeso = leitura;
    FUltimaResposta = resposta;
    GravarLog(QStringLiteral("Leitura: ") + DescreverLeitura(leitura));
    if (OnLePeso) OnLePeso(leitura);
}

void TKacBAL::LerMonitorado() {
    // LePeso waits on the same port, and that wait also emits readyRead. Reading here would take
    // the answer away from it.
    if (FLendo || !FSerial) return;
    // A slot: nothing may escape to the event loop.
    try {
        const QByteArray chegou = FSerial->readAll();
        GravarLog(QStringLiteral("RX (monitor): ") + Traduzir(chegou));
        // One signal may bring only part of a frame: STX "012" now and "50" ETX later are joined
        // here into one reading of 1.25.
        FMonitorado += chegou;
        double leitura = PesoIlegivel;
        qsizetype fim = 0;
        while ((fim = FimQuadro(FProtocolo, FMonitorado, leitura)) >= 0) {
            const QByteArray quadro = FMonitorado.left(fim);
            // Cut off before the handler runs, so that a handler that throws does not leave the
            // same frame to be announced again.
            FMonitorado.remove(0, fim);
            Registrar(leitura, quadro);
        }
        // Noise that never makes a frame does not grow without end.
        if (FMonitorado.size() > 256) {
            // Keeps only a possible frame start. In 300 bytes with the last STX at 290, the final
            // 10 stay; with it at 20, the remaining 280 exceed the limit and everything is
            // dropped.
            const qsizetype inicio = FMonitorado.lastIndexOf(STX);
            FMonitorado = inicio < 0 || FMonitorado.size() - inicio > 256 ? QByteArray() : FMonitorado.mid(inicio);
        }
    } catch (const std::exception& e) {
        GravarLog(QStringLiteral("Falha no monitoramento: ") + MensagemExcecao(e));
    } catch (...) {
        GravarLog(QStringLiteral("Falha no monitoramento."));
    }
}

// Blocks until a whole frame or the end of the time, and returns the weight in kilograms or one of
// the codes. It opens the port if needed and leaves it open; a port that cannot be opened throws,
// and the previous reading is then kept.
double TKacBAL::LePeso(int timeoutMs) {
    Ativar();
    LimparLeitura();
    // Set before the first wait below, since that wait can already fire the monitor's slot.
    FLendo = true;
    // Clears the flag even if the OnLePeso handler throws; a flag left set would silence the
    // monitor for good.
    struct TFimLeitura {
        bool& Lendo;
        ~TFimLeitura() { Lendo = false; }
    } fimLeitura{FLendo};
    // A late answer to an earlier request, or a frame sent unasked, is not
    // this reading: what waits in the port and the line is dropped first.
    FSerial->waitForReadyRead(0);
    const QByteArray antes = FMonitorado + FSerial->readAll();
    FMonitorado.clear();
    FSerial->clear(QSerialPort::Input);
    if (!antes.isEmpty()) GravarLog(QStringLiteral("Descartado antes do pedido: ") + Traduzir(antes));
    // One deadline covers both the sending and the answer, so a slow write shortens the wait that
    // follows. Negative times count as 0.
    const QDeadlineTimer prazo(std::max(timeoutMs, 0));
    GravarLog(QStringLiteral("LePeso(%1): TX ").arg(timeoutMs) + Traduzir(QByteArray(1, ENQ)));
    FSerial->write(QByteArray(1, ENQ));
    FSerial->waitForBytesWritten(int(prazo.remainingTime()));
    QByteArray resposta;
    double leitura = PesoTimeOut;
    bool completa = false;
    while (!completa) {
        // Reading comes before the deadline test, so bytes that arrived during the last wait still
        // count, and even a timeout of 0 looks at the line once.
        resposta += FSerial->readAll();
        completa = InterpretarRespostaBalanca(FProtocolo, resposta, leitura);
        if (completa || prazo.hasExpired()) break;
        // The time can run out between the test above and this call; the minimum of 1 ms keeps the
        // wait from being zero.
        FSerial->waitForReadyRead(int(std::max<qint64>(prazo.remainingTime(), 1)));
    }
    if (!resposta.isEmpty()) GravarLog(QStringLiteral("RX: ") + Traduzir(resposta));
    // Bytes that never made a frame are a garbled answer, not silence.
    if (!completa) leitura = resposta.isEmpty() ? PesoTimeOut : PesoIlegivel;
    Registrar(leitura, resposta);
    return leitura;
}

} // namespace Kestro::PDV::Impressao
