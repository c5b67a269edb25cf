#pragma once
// Stand-ins for a receipt printer on a real port: a TCP listener on loopback
// (the 9100 port of a network printer) and a pseudo-terminal pair (a serial
// printer). Both record every byte received and answer the status and
// information queries of a table, as the printer would.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Kestro::PDV::Impressao::Teste {

QByteArray Hex(const char* texto);  // "1B 21 01" -> bytes
QString ParaHex(const QByteArray& bytes);

class TPerifericoTeste {
public:
    virtual ~TPerifericoTeste() = default;
    // When what arrived ends with `consulta`, the peer answers `resposta`.
    void Responder(const QByteArray& consulta, const QByteArray& resposta);
    void LimparRespostas();
    // From the moment `marca` has arrived, `consulta` is answered with
    // `resposta` instead (empty: no answer), as a printer that goes off or
    // stops answering in the middle of a job.
    void ResponderApos(const QByteArray& marca, const QByteArray& consulta, const QByteArray& resposta);
    QByteArray Recebido() const;
    void LimparRecebido();
    // Waits until at least n bytes arrived (or the time ends).
    bool AguardarBytes(qsizetype n, int ms = 3000) const;
    // Waits until what arrived ends with `fim`.
    bool AguardarFim(const QByteArray& fim, int ms = 3000) const;

protected:
    // Records the bytes and returns the answer to send, if any.
    QByteArray Chegou(const QByteArray& bytes);

private:
    mutable std::mutex FMutex;
    QByteArray FRecebido;
    qsizetype FConsumido = 0;
    std::vector<std::pair<QByteArray, QByteArray>> FRespostas;
    struct TRespostaApos {
        QByteArray Marca, Consulta, Resposta;
    };
    std::vector<TRespostaApos> FRespostasApos;
};

class TImpressoraTcpTeste final : public TPerifericoTeste {
public:
    TImpressoraTcpTeste();
    ~TImpressoraTcpTeste() override;
    quint16 NumeroPorta() const { return FPorta; }
    QString Porta() const { return QStringLiteral("TCP:127.0.0.1:%1").arg(FPorta); }
    int Conexoes() const { return FConexoes.load(); }
    // The largest number of connections open at the same time.
    int MaximoSimultaneas() const { return FMaximo.load(); }
    bool AguardarConexoesFechadas(int total, int ms = 3000) const;
    // Waits until no connection is open and nothing moved for `quietoMs`
    // (counted from the call at the earliest).
    bool AguardarSilencio(int quietoMs = 150, int ms = 5000) const;

private:
    void Servir();
    int FServidor = -1;
    quint16 FPorta = 0;
    std::atomic<bool> FParar{false};
    std::atomic<int> FConexoes{0};
    std::atomic<int> FAbertas{0};
    std::atomic<int> FFechadas{0};
    std::atomic<int> FMaximo{0};
    std::atomic<qint64> FUltimoMovimento{0};
    std::thread FThread;
};

// A network printer that takes the connection and then stops taking bytes:
// its receive buffer is `bufferRecepcao` bytes and it never reads
// (lerAntesDeResetar < 0), or it reads that many bytes and resets the
// connection (a printer that reboots or drops the job).
class TImpressoraTcpSurdaTeste final {
public:
    explicit TImpressoraTcpSurdaTeste(int bufferRecepcao, qsizetype lerAntesDeResetar = -1);
    ~TImpressoraTcpSurdaTeste();
    QString Porta() const { return QStringLiteral("TCP:127.0.0.1:%1").arg(FPorta); }
    // The receive buffer as the kernel sized it (it may round it up).
    int BufferRecepcao() const { return FBufferEfetivo.load(); }
    qsizetype Lidos() const { return FLidos.load(); }
    int Conexoes() const { return FConexoes.load(); }

private:
    void Servir();
    int FServidor = -1;
    quint16 FPorta = 0;
    qsizetype FLerAntesDeResetar;
    std::atomic<bool> FParar{false};
    std::atomic<int> FBufferEfetivo{0};
    std::atomic<qsizetype> FLidos{0};
    std::atomic<int> FConexoes{0};
    std::thread FThread;
};

// The answers of an Epson printer as the status read after a job sees them:
// its first status byte `s1` (0x16 ready, 0x1E off line), paper and cover
// fine, and its identification (a guillotine, no cheque station).
void ResponderEpsonPronta(TPerifericoTeste& periferico, int s1 = 0x16);
// The bytes without the queries ResponderEpsonPronta answers (the status read
// after a job), so that what is left is what the job printed.
QByteArray SemConsultasEpson(QByteArray bytes);

class TPseudoTerminalTeste final : public TPerifericoTeste {
public:
    TPseudoTerminalTeste();
    ~TPseudoTerminalTeste() override;
    // The slave side, opened by the printer as a serial port.
    QString Porta() const { return FNomeEscravo; }
    // Sends bytes unasked, now (a late answer, a scale that transmits alone).
    void Enviar(const QByteArray& bytes);

private:
    void Ler();
    int FMestre = -1;
    int FEscravoExtra = -1;
    QString FNomeEscravo;
    std::atomic<bool> FParar{false};
    std::thread FThread;
};

} // namespace Kestro::PDV::Impressao::Teste
