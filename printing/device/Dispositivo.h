#pragma once
// TKacDevice: the port under the receipt printer. The port name chooses the
// kind of device:
//   ""                         none
//   "FILE:<path>"              a file, appended to (write only)
//   "RAW:<queue>"              a raw CUPS queue, one job from open to close (write only)
//   "TCP:<host>[:<port>]"      a TCP socket, port 9100 by default
//   "DLL" / "DLL:<brand>"      a vendor-library hook (the four hook events)
//   "/dev/usb/lp<N>"           a USB printer node (read and write)
//   "/dev/lp<N>", "/dev/parport<N>"  a parallel port (write only)
//   "/dev/rfcomm<N>"           a Bluetooth serial link
//   "/dev/tty…", "/dev/pts/…"  a serial port (termios; no modem-control lines used)
//   any other path             a file (write only)
//
// Every failure is an EKacDevice: the port cannot be opened, a write does not
// complete within the time-out, or a read ends without the bytes asked for.
//
// One port, one lock: while a device is open it holds the process-wide lock of
// its port, so a second instance on the same port waits for it instead of
// interleaving its bytes. A device that yields its port (the status probe on
// a pool thread, CedePorta) gives it up to a job that asks for it: the job
// waits at most PrazoCessaoMs and a few milliseconds more, never for the
// probe's whole read. A device belongs to one thread from Ativar to Desativar.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Impressao {

KESTRO_DECLARAR_EXCECAO(EKacDevice, Exception);
// A yielding device gave its port up to a job before its operation ended.
KESTRO_DECLARAR_EXCECAO(EKacDevicePortaCedida, EKacDevice);

// The process-wide lock of a port, and how many devices that do not yield
// (jobs) wait for it now.
struct TTravaPorta {
    std::recursive_timed_mutex Mutex;
    std::atomic<int> Pedidos{0};
    std::atomic<qint64> PedidoDesde{0}; // when the first of them began to wait (steady clock, ms)
};

enum TKacDeviceType { dtNenhum, dtArquivo, dtSerial, dtParalela, dtTCP, dtRawPrinter, dtHook, dtUSB, dtBluetooth };
// The enumeration name ("dtRawPrinter").
QString DeviceTypeToStr(TKacDeviceType tipo);
// The kind of device a port name stands for.
TKacDeviceType TipoDaPorta(const QString& porta);

enum TKacSerialParidade { spNenhuma, spImpar, spPar, spMarca, spEspaco };
enum TKacSerialStopBits { sb1, sb15, sb2 };
enum TKacHandShake { hsNenhum, hsXON_XOFF, hsRTS_CTS, hsDTR_DSR };

struct TKacConfigSerial {
    int Baud = 9600;
    int DataBits = 8;
    TKacSerialParidade Paridade = spNenhuma;
    TKacSerialStopBits StopBits = sb1;
    TKacHandShake HandShake = hsNenhum;
    bool SoftFlow = false;
    bool HardFlow = false;
    int MaxBandwidth = 0;
    int SendBytesCount = 0;
    bool operator==(const TKacConfigSerial&) const = default;
};

// Hardware found behind a serial or USB port.
enum TKacTipoHardwareUSB { hwImpressoraRecibo, hwImpressoraEtiqueta, hwImpressoraFiscal };

// A physical port: opened, written, read and closed by TKacDevice.
class IPortaFisica {
public:
    virtual ~IPortaFisica() = default;
    // A port of a yielding device: every wait (connect, write, read) looks at
    // `ceder` every few milliseconds and ends with EKacDevicePortaCedida once
    // it answers true. Ports without waits of their own ignore it.
    virtual void DefinirCessao(std::function<bool()> ceder) { (void)ceder; }
    virtual void Abrir() = 0;
    virtual void Fechar() = 0;
    // Every byte sent when it returns.
    virtual void Escrever(const QByteArray& dados, int timeoutMs) = 0;
    // Bytes available within the time-out (possibly none); never waits longer.
    virtual QByteArray Ler(int maximo, int timeoutMs) = 0;
    virtual void Limpar() = 0;
};

class TKacDevice {
public:
    TKacDevice();
    ~TKacDevice();
    TKacDevice(const TKacDevice&) = delete;
    TKacDevice& operator=(const TKacDevice&) = delete;

    // Changing the port of an open device closes it first.
    const QString& Porta() const { return FPorta; }
    void SetPorta(const QString& porta);
    TKacDeviceType DeviceType() const { return TipoDaPorta(FPorta); }
    bool IsSerialPort() const { return DeviceType() == dtSerial || DeviceType() == dtBluetooth; }
    bool IsTCPPort() const { return DeviceType() == dtTCP; }
    bool IsDLLPort() const { return DeviceType() == dtHook; }

    TKacConfigSerial& Serial() { return FSerial; }
    const TKacConfigSerial& Serial() const { return FSerial; }
    // "9600,8,N,1,NONE": the serial parameters as text.
    QString DeviceToString() const;

    int TimeOutMilissegundos() const { return FTimeOut; }
    void SetTimeOutMilissegundos(int ms) { FTimeOut = ms > 0 ? ms : 0; }
    int SendBytesInterval() const { return FSendBytesInterval; }
    void SetSendBytesInterval(int ms) { FSendBytesInterval = ms > 0 ? ms : 0; }
    // How long Ativar waits for a port held by another instance.
    int EsperaTravaMs = 10000;
    // Yields the port (the status probe): Ativar gives way at once to a job
    // that waits, and once a job asks, the operation in progress has until
    // PrazoCessaoMs after the request to end by itself (an answer already on
    // its way) before it ends with EKacDevicePortaCedida.
    bool CedePorta = false;
    int PrazoCessaoMs = 5;
    // The last Ativar or operation ended by giving the port up.
    bool PortaCedida() const { return FCedida; }

    // Opens the port (taking its lock); an open device does nothing.
    void Ativar();
    void Desativar();
    bool Ativo() const { return FAtivo; }

    // Sends every byte (in pieces of SendBytesCount with SendBytesInterval
    // between them on a serial port).
    void EnviaString(const QByteArray& dados);
    // Reads `quantidade` bytes within the time-out; quantidade 0 reads what
    // arrives until the time-out ends. Fewer bytes than asked raise.
    QByteArray LeString(int timeoutMs, int quantidade);
    // Reads up to and including the terminator byte; raises when it does not arrive.
    QByteArray LeString(int timeoutMs, int quantidade, char terminador);
    // Discards pending input.
    void Limpar();

    // No USB identification on this platform: a receipt printer, model 0.
    void DetectarTipoEProtocoloDispositivoUSB(TKacTipoHardwareUSB& tipo, int& modelo) const;

    // Hook ports: the vendor library's open, close, write and read.
    std::function<void(const QString& porta)> OnHookAtivar;
    std::function<void()> OnHookDesativar;
    std::function<void(const QByteArray& dados)> OnHookEnviaString;
    std::function<QByteArray(int quantidade, int timeoutMs)> OnHookLeString;
    void LimparEventosHook();

    // The serial ports of the machine, at most `maximo` names.
    static QStringList ListarPortasSeriais(int maximo = 64);

private:
    std::unique_ptr<IPortaFisica> CriarPortaFisica() const;
    void Travar();
    void Destravar();
    // True once a job has waited PrazoCessaoMs for the port.
    bool DeveCeder();

    QString FPorta;
    TKacConfigSerial FSerial;
    int FTimeOut = 300;
    int FSendBytesInterval = 0;
    bool FAtivo = false;
    std::unique_ptr<IPortaFisica> FFisica;
    std::shared_ptr<TTravaPorta> FTrava;
    bool FTravado = false;
    bool FCedida = false;
};

// The print queues of the system (CUPS destinations, instances as
// "queue/instance"), sorted; empty when the scheduler cannot be reached.
QStringList ListarImpressorasSistema();
// The direct ports a receipt printer can sit on: the serial ports found
// (at most `maximo`), then the USB printer nodes (/dev/usb/lp*).
QStringList ListarPortasDiretas(int maximo = 64);

// The process-wide lock of a port (the same object for every spelling of the
// same port: trimmed, case of "FILE:/RAW:/TCP:" prefixes and hosts ignored,
// symbolic links of device paths followed).
std::shared_ptr<TTravaPorta> TravaDaPorta(const QString& porta);
QString PortaCanonica(const QString& porta);

} // namespace Kestro::PDV::Impressao
