/*
 * Turns a port text into a physical port and controls who may use it. The prefix or device path
 * decides the kind of port, and CriarPortaFisica builds the matching IPortaFisica. Ativar takes a
 * lock shared within the process by canonical port name and then opens the port; sending and
 * reading require that state, and Desativar closes and unlocks. A device with CedePorta set gives
 * way to waiting jobs, which it sees through the request counter kept beside the shared mutex.
 */
#include "printing/device/Dispositivo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QThread>
#include <chrono>
#include <map>

#include "printing/device/internal/Portas.h"

namespace Kestro::PDV::Impressao {

namespace {

bool ComecaCom(const QString& texto, const char* prefixo) {
    return texto.startsWith(QLatin1String(prefixo), Qt::CaseInsensitive);
}

// "TCP:host[:port]" split into host and port (9100 by default).
bool LerEnderecoTcp(const QString& porta, QString& host, quint16& numero) {
    // Skips the four characters of "TCP:", so the caller must already have recognised the prefix.
    QString resto = porta.trimmed().mid(4).trimmed();
    numero = 9100;
    // Brackets separate an IPv6 address from its port: "[::1]:9200" gives host "::1" and port
    // 9200.
    if (resto.startsWith(u'[')) {
        const qsizetype fim = resto.indexOf(u']');
        if (fim < 0)
            return false;
        host = resto.mid(1, fim - 1);
        resto = resto.mid(fim + 1);
        if (resto.startsWith(u':')) {
            bool ok = false;
            numero = resto.mid(1).toUShort(&ok);
            return ok && numero > 0;
        }
        return !host.isEmpty();
    }
    const qsizetype doisPontos = resto.lastIndexOf(u':');
    // A colon marks a port only when it is the sole one, so a bare "fe80::1" stays whole as the
    // host and keeps 9100. Zero, text or a number above 65535 makes the address invalid.
    if (doisPontos >= 0 && resto.indexOf(u':') == doisPontos) {
        bool ok = false;
        numero = resto.mid(doisPontos + 1).toUShort(&ok);
        if (!ok || numero == 0)
            return false;
        resto = resto.left(doisPontos);
    }
    host = resto;
    return !host.isEmpty();
}

// A steady clock keeps waiting times right when the system time is changed.
qint64 AgoraMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A local static is initialised on first use, even with several threads arriving at once.
std::mutex& MutexRegistro() {
    static std::mutex m;
    return m;
}

} // namespace

QString DeviceTypeToStr(TKacDeviceType tipo) {
    // Indexed by the enum value, so the order of the names must follow TKacDeviceType.
    static const char* nomes[] = {"dtNenhum", "dtArquivo", "dtSerial", "dtParalela", "dtTCP",
                                  "dtRawPrinter", "dtHook", "dtUSB", "dtBluetooth"};
    return QString::fromLatin1(nomes[tipo]);
}

// Prefixes ignore case, device paths do not. Whatever matches no rule is taken as a file, so
// "LPT1" means a file of that name and not a parallel port.
TKacDeviceType TipoDaPorta(const QString& portaInformada) {
    const QString porta = portaInformada.trimmed();
    if (porta.isEmpty())
        return dtNenhum;
    if (ComecaCom(porta, "FILE:"))
        return dtArquivo;
    if (ComecaCom(porta, "RAW:"))
        return dtRawPrinter;
    if (ComecaCom(porta, "TCP:"))
        return dtTCP;
    if (porta.compare(QLatin1String("DLL"), Qt::CaseInsensitive) == 0 || ComecaCom(porta, "DLL:"))
        return dtHook;
    if (porta.startsWith(QLatin1String("/dev/usb/lp")))
        return dtUSB;
    if (porta.startsWith(QLatin1String("/dev/lp")) || porta.startsWith(QLatin1String("/dev/parport")))
        return dtParalela;
    if (porta.startsWith(QLatin1String("/dev/rfcomm")))
        return dtBluetooth;
    if (porta.startsWith(QLatin1String("/dev/tty")) || porta.startsWith(QLatin1String("/dev/pts/")))
        return dtSerial;
    return dtArquivo;
}

// Gives different spellings of a port one key for the lock: "tcp:Printer1" and "TCP:PRINTER1:9100"
// both become "TCP:printer1:9100".
QString PortaCanonica(const QString& portaInformada) {
    const QString porta = portaInformada.trimmed();
    switch (TipoDaPorta(porta)) {
    case dtNenhum:
        return {};
    case dtTCP: {
        QString host;
        quint16 numero = 0;
        // A malformed address still gets a key here; the error is raised when the port is created.
        if (!LerEnderecoTcp(porta, host, numero))
            return porta.toUpper();
        return QStringLiteral("TCP:%1:%2").arg(host.toLower()).arg(numero);
    }
    case dtRawPrinter:
        return QStringLiteral("RAW:") + porta.mid(4).trimmed();
    case dtHook:
        return porta.toUpper();
    case dtArquivo: {
        const QString caminho = ComecaCom(porta, "FILE:") ? porta.mid(5).trimmed() : porta;
        // Resolves symbolic links, but returns empty for a file that does not exist yet; the
        // absolute path then stands in.
        const QString canon = QFileInfo(caminho).canonicalFilePath();
        return QStringLiteral("FILE:") + (canon.isEmpty() ? QFileInfo(caminho).absoluteFilePath() : canon);
    }
    default: {
        const QString canon = QFileInfo(porta).canonicalFilePath();
        return canon.isEmpty() ? porta : canon;
    }
    }
}

// Devices on the same canonical port share one lock object. The map holds weak pointers, so the
// object lives as long as some device uses it and is made anew afterwards. The key is worked out
// before the registry mutex is taken, which keeps file system access outside it.
std::shared_ptr<TTravaPorta> TravaDaPorta(const QString& porta) {
    static std::map<QString, std::weak_ptr<TTravaPorta>> travas;
    const QString chave = PortaCanonica(porta);
    std::lock_guard guarda(MutexRegistro());
    auto& fraca = travas[chave];
    auto forte = fraca.lock();
    if (!forte) {
        forte = std::make_shared<TTravaPorta>();
        fraca = forte;
    }
    return forte;
}

TKacDevice::TKacDevice() = default;

// An exception leaving a destructor would end the program. Desativar releases the lock even when
// closing fails, so swallowing the error does not leave the port locked.
TKacDevice::~TKacDevice() {
    try {
        Desativar();
    } catch (...) {
    }
}

// An open port is closed under its old name before the name changes. If closing throws, the old
// name stays; setting the same text again leaves the port open.
void TKacDevice::SetPorta(const QString& porta) {
    if (porta == FPorta)
        return;
    Desativar();
    FPorta = porta;
}

// Builds text such as "9600,8,N,1,NONE". The tables are indexed by the enum values and depend on
// their order.
QString TKacDevice::DeviceToString() const {
    static const char paridades[] = {'N', 'O', 'E', 'M', 'S'};
    static const char* stops[] = {"1", "1.5", "2"};
    static const char* fluxos[] = {"NONE", "XON/XOFF", "RTS/CTS", "DTR/DSR"};
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(FSerial.Baud)
        .arg(FSerial.DataBits)
        .arg(QChar::fromLatin1(paridades[FSerial.Paridade]))
        .arg(QString::fromLatin1(stops[FSerial.StopBits]))
        .arg(QString::fromLatin1(fluxos[FSerial.HandShake]));
}

// Only builds the port object; Ativar opens it. Configuration errors surface here as EKacDevice,
// after the lock was taken, and Ativar undoes that.
std::unique_ptr<IPortaFisica> TKacDevice::CriarPortaFisica() const {
    const QString porta = FPorta.trimmed();
    switch (DeviceType()) {
    case dtNenhum:
        throw EKacDevice(QStringLiteral("Porta não definida"));
    case dtArquivo:
        return Interno::CriarPortaNo(ComecaCom(porta, "FILE:") ? porta.mid(5).trimmed() : porta, false, true);
    case dtParalela:
        return Interno::CriarPortaNo(porta, false, false);
    case dtUSB:
        return Interno::CriarPortaNo(porta, true, false);
    case dtSerial:
    case dtBluetooth:
        return Interno::CriarPortaSerial(porta, FSerial);
    case dtTCP: {
        QString host;
        quint16 numero = 0;
        if (!LerEnderecoTcp(porta, host, numero))
            throw EKacDevice(QStringLiteral("Endereço TCP inválido: %1").arg(porta));
        return Interno::CriarPortaTCP(host, numero, FTimeOut);
    }
    case dtRawPrinter: {
        const QString fila = porta.mid(4).trimmed();
        if (fila.isEmpty())
            throw EKacDevice(QStringLiteral("Nome da fila de impressão não informado"));
        return Interno::CriarPortaCups(fila);
    }
    case dtHook: {
        Interno::TEventosHook e;
        // The open and close callbacks look up their handlers when they run, while the write and
        // read handlers are copied now. Replacing the latter on an active device takes effect at
        // the next activation.
        e.Abrir = [this] {
            if (OnHookAtivar)
                OnHookAtivar(FPorta);
        };
        e.Fechar = [this] {
            if (OnHookDesativar)
                OnHookDesativar();
        };
        if (OnHookEnviaString)
            e.Escrever = OnHookEnviaString;
        if (OnHookLeString)
            e.Ler = OnHookLeString;
        return Interno::CriarPortaHook(std::move(e));
    }
    }
    throw EKacDevice(QStringLiteral("Porta não suportada: %1").arg(porta));
}

void TKacDevice::Travar() {
    FTrava = TravaDaPorta(FPorta);
    FCedida = false;
    // Drops the reference to the lock before throwing, so a failed attempt leaves the device as if
    // it had not tried.
    const auto emUso = [this] {
        FTrava.reset();
        throw EKacDevice(QStringLiteral("Porta %1 em uso por outra operação").arg(FPorta.trimmed()));
    };
    if (CedePorta) {
        // A yielding device steps back even after winning the mutex if another job is counted as
        // waiting. FCedida and the separate exception type let the caller tell this from a busy
        // port.
        if (!FTrava->Mutex.try_lock_for(std::chrono::milliseconds(EsperaTravaMs))) emUso();
        if (FTrava->Pedidos.load() > 0) {
            // A job is waiting: it goes first.
            FTrava->Mutex.unlock();
            FTrava.reset();
            FCedida = true;
            throw EKacDevicePortaCedida(QStringLiteral("Porta %1 cedida a outra impressao").arg(FPorta.trimmed()));
        }
    } else {
        // Counted while waiting, so a yielding holder sees the request.
        // (The time first: a holder that sees the request must see when it began.)
        if (FTrava->Pedidos.load() == 0) FTrava->PedidoDesde.store(AgoraMs());
        // Later waiters find the counter above zero and leave PedidoDesde alone, so the wait is
        // measured from the first of them.
        FTrava->Pedidos.fetch_add(1);
        const bool travou = FTrava->Mutex.try_lock_for(std::chrono::milliseconds(EsperaTravaMs));
        // Taken back whether or not the lock was won; a leftover count would make yielding devices
        // give way to a job that is gone.
        FTrava->Pedidos.fetch_sub(1);
        if (!travou) emUso();
    }
    FTravado = true;
}

// Can be called when nothing is held. Unlocking comes before the reset, since dropping the last
// reference destroys the mutex.
void TKacDevice::Destravar() {
    if (FTravado && FTrava)
        FTrava->Mutex.unlock();
    FTravado = false;
    FTrava.reset();
}

// Polled by the physical port through the callback set in Ativar. With PrazoCessaoMs at 500 and a
// request stamped at 10000, it answers false at 10400 and true at 10500.
bool TKacDevice::DeveCeder() {
    if (!CedePorta || !FTrava || FTrava->Pedidos.load() == 0) return false;
    if (AgoraMs() - FTrava->PedidoDesde.load() < PrazoCessaoMs) return false;
    FCedida = true;
    return true;
}

// The lock comes first so that two devices cannot open the same port together. FAtivo is set last,
// which means an active device has both the lock and an open port.
void TKacDevice::Ativar() {
    if (FAtivo)
        return;
    Travar();
    try {
        FFisica = CriarPortaFisica();
        // Set before Abrir, so the callback is already in place while the port opens.
        if (CedePorta) FFisica->DefinirCessao([this] { return DeveCeder(); });
        FFisica->Abrir();
    } catch (...) {
        // The port object goes before the lock, so the next job does not meet a half-open port.
        FFisica.reset();
        Destravar();
        throw;
    }
    FAtivo = true;
}

void TKacDevice::Desativar() {
    if (!FAtivo)
        return;
    // Cleared before closing: if Fechar throws, a second call does nothing, and the lock is
    // released on either path.
    FAtivo = false;
    std::unique_ptr<IPortaFisica> fisica = std::move(FFisica);
    try {
        fisica->Fechar();
    } catch (...) {
        Destravar();
        throw;
    }
    Destravar();
}

void TKacDevice::EnviaString(const QByteArray& dados) {
    if (!FAtivo)
        throw EKacDevice(QStringLiteral("Porta %1 não está aberta").arg(FPorta.trimmed()));
    // Blocks apply to serial ports only, and only when a pause is set too; otherwise the data goes
    // out in one write. The write timeout is at least 5000 ms, so an FTimeOut of 3000 is raised to
    // that.
    const int bloco = IsSerialPort() && FSerial.SendBytesCount > 0 ? FSerial.SendBytesCount : 0;
    if (bloco == 0 || FSendBytesInterval == 0) {
        FFisica->Escrever(dados, FTimeOut < 5000 ? 5000 : FTimeOut);
        return;
    }
    // Ten bytes in blocks of 4 go out as 4, 4 and 2 with two pauses; none follows the last block.
    for (qsizetype i = 0; i < dados.size(); i += bloco) {
        FFisica->Escrever(dados.mid(i, bloco), FTimeOut < 5000 ? 5000 : FTimeOut);
        if (i + bloco < dados.size())
            QThread::msleep(static_cast<unsigned long>(FSendBytesInterval));
    }
}

// With a positive count it returns once that many bytes have arrived, or throws at the timeout and
// drops the partial reply. With zero or less it collects for the whole timeout and returns what
// came, possibly nothing.
QByteArray TKacDevice::LeString(int timeoutMs, int quantidade) {
    if (!FAtivo)
        throw EKacDevice(QStringLiteral("Porta %1 não está aberta").arg(FPorta.trimmed()));
    QByteArray r;
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        // Each read gets only the time left, so many short reads cannot stretch the total wait.
        const int resto = timeoutMs - static_cast<int>(relogio.elapsed());
        // Checked before the time, so a reply that completes just at the limit is still accepted.
        if (quantidade > 0 && r.size() >= quantidade)
            break;
        if (resto <= 0)
            break;
        r += FFisica->Ler(quantidade > 0 ? quantidade - static_cast<int>(r.size()) : 0, resto);
    }
    if (quantidade > 0 && r.size() < quantidade)
        throw EKacDevice(QStringLiteral("Tempo esgotado aguardando resposta da porta %1").arg(FPorta.trimmed()));
    return r;
}

// The count argument is ignored. The result includes the terminator, and a timeout throws away
// what was read.
QByteArray TKacDevice::LeString(int timeoutMs, int, char terminador) {
    if (!FAtivo)
        throw EKacDevice(QStringLiteral("Porta %1 não está aberta").arg(FPorta.trimmed()));
    QByteArray r;
    QElapsedTimer relogio;
    relogio.start();
    while (!r.contains(terminador)) {
        const int resto = timeoutMs - static_cast<int>(relogio.elapsed());
        if (resto <= 0)
            throw EKacDevice(QStringLiteral("Tempo esgotado aguardando resposta da porta %1").arg(FPorta.trimmed()));
        // Asks for one byte at a time so that data after the terminator stays in the port for the
        // next read.
        r += FFisica->Ler(1, resto);
    }
    return r;
}

void TKacDevice::Limpar() {
    if (FAtivo)
        FFisica->Limpar();
}

// A fixed answer: the device is not queried.
void TKacDevice::DetectarTipoEProtocoloDispositivoUSB(TKacTipoHardwareUSB& tipo, int& modelo) const {
    tipo = hwImpressoraRecibo;
    modelo = 0;
}

// On an active device the open port keeps its copies of the write and read handlers, but closing
// it will no longer call OnHookDesativar.
void TKacDevice::LimparEventosHook() {
    OnHookAtivar = nullptr;
    OnHookDesativar = nullptr;
    OnHookEnviaString = nullptr;
    OnHookLeString = nullptr;
}

// The maximum limits the serial ports only; the USB printer nodes are added on top. Device nodes
// are listed by QDir only with the System filter.
QStringList ListarPortasDiretas(int maximo) {
    QStringList r = TKacDevice::ListarPortasSeriais(maximo);
    for (const QFileInfo& no :
         QDir(QStringLiteral("/dev/usb")).entryInfoList({QStringLiteral("lp*")}, QDir::System, QDir::Name))
        r << no.absoluteFilePath();
    return r;
}

QStringList TKacDevice::ListarPortasSeriais(int maximo) {
    QStringList r;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (r.size() >= maximo)
            break;
        // The full path, such as "/dev/ttyUSB0", is needed because TipoDaPorta would take a bare
        // "ttyUSB0" for a file.
        r << info.systemLocation();
    }
    return r;
}

} // namespace Kestro::PDV::Impressao
