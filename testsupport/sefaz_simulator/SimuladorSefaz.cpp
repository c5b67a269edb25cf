/*
 * Runs the simulator program as a child process, or attaches to one already running, and talks to
 * it in single text lines. The constructor turns the options into switches, starts the child and
 * waits for its PORTA line. The typed members build a control line and hand it to Exigir, which
 * sends it through Comando: over the child's pipes when FProcesso is set, otherwise through
 * ComandoLocal and the Unix socket at FControle. Lines and answers pair up one to one, so two
 * calls on the same object must not overlap.
 */
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

#include "nfce/sefaz/ServicosEmbutidos.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <cstring>
#include <stdexcept>

namespace Kestro::Teste {

QStringList TabelaServicosCom(const QStringList& antes) {
    return antes + QString::fromUtf8(PDV::Fiscal::ServicosEmbutidos(QStringLiteral("KestroNFeServicos"))).split(u'\n');
}

QString TSimuladorSefaz::Programa() { return QString::fromUtf8(KESTRO_SIMULADOR_SEFAZ); }

TSimuladorSefaz::TSimuladorSefaz(TOpcoesSimulador opcoes) : FProcesso(std::make_unique<QProcess>()) {
    const auto& c = CertificadosTeste();
    const TParChave* par = &c.ServidorLocalhost;
    switch (opcoes.Certificado) {
    case TCertificadoServidor::Localhost: break;
    case TCertificadoServidor::OutroHost: par = &c.ServidorOutroHost; break;
    case TCertificadoServidor::Expirado: par = &c.ServidorExpirado; break;
    case TCertificadoServidor::NaoConfiavel: par = &c.ServidorNaoConfiavel; break;
    case TCertificadoServidor::UsoIndevido: par = &c.ServidorUsoIndevido; break;
    }
    QStringList args{QStringLiteral("--certificado"), par->Certificado, QStringLiteral("--chave"), par->Chave,
                     QStringLiteral("--ac-clientes"), c.AcPem, QStringLiteral("--schemas"), PastaSchemas()};
    if (!opcoes.PastaRequisicoes.isEmpty()) args << QStringLiteral("--pasta-requisicoes") << opcoes.PastaRequisicoes;
    if (!opcoes.ArquivoEstado.isEmpty()) args << QStringLiteral("--estado") << opcoes.ArquivoEstado;
    for (const QString& csc : opcoes.CSCs)
        args << QStringLiteral("--csc") << csc;
    if (opcoes.ControleLocal) {
        FControle = NovaPastaTemporaria(QStringLiteral("sefaz-controle")) + QStringLiteral("/c");
        args << QStringLiteral("--controle") << FControle;
    }
    // Added last: main keeps the last value of a repeated single-value switch, so Argumentos can
    // replace those above, while a further --csc adds to the list.
    args << opcoes.Argumentos;
    // Standard error goes to the test's own; standard output stays piped, as the port and the
    // answers are read from it.
    FProcesso->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcesso->start(Programa(), args);
    if (!FProcesso->waitForStarted(5000)) throw std::runtime_error("simulador SEFAZ não iniciou");
    // The wait succeeds on new data, which may be half a line; canReadLine also picks up lines
    // already buffered when nothing new comes. The five seconds count for each wait, and lines
    // before PORTA are dropped.
    while (FProcesso->waitForReadyRead(5000) || FProcesso->canReadLine()) {
        if (!FProcesso->canReadLine()) continue;
        const QByteArray linha = FProcesso->readLine().trimmed();
        if (linha.startsWith("PORTA ")) {
            FPorta = linha.mid(6).toInt();
            return;
        }
    }
    // The destructor does not run when a constructor throws, so the child is stopped here.
    Parar();
    throw std::runtime_error("simulador SEFAZ não informou a porta");
}

TSimuladorSefaz::TSimuladorSefaz(int porta, QString controle) : FPorta(porta), FControle(std::move(controle)) {}

std::unique_ptr<TSimuladorSefaz> TSimuladorSefaz::Existente(int porta, const QString& controle) {
    return std::unique_ptr<TSimuladorSefaz>(new TSimuladorSefaz(porta, controle));
}

TSimuladorSefaz::~TSimuladorSefaz() { Parar(); }

QString TSimuladorSefaz::Url(const QString& servico) const {
    return QStringLiteral("https://localhost:%1/ws/%2.asmx").arg(FPorta).arg(servico);
}

// Expects one non-empty line without a line break: main answers nothing to a blank line or to
// sair, and a break inside would bring two answers.
QString TSimuladorSefaz::Comando(const QString& linha) {
    if (!FProcesso) return ComandoLocal(linha);
    FProcesso->write(linha.toUtf8() + '\n');
    FProcesso->waitForBytesWritten(2000);
    // Checked before waiting, since the answer may have arrived during waitForBytesWritten and
    // waitForReadyRead only reports newer data.
    while (!FProcesso->canReadLine())
        if (!FProcesso->waitForReadyRead(5000)) return QStringLiteral("ERRO sem resposta");
    return QString::fromUtf8(FProcesso->readLine()).trimmed();
}

QString TSimuladorSefaz::ComandoLocal(const QString& linha) {
    const QByteArray caminho = FControle.toLocal8Bit();
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    if (caminho.isEmpty() || caminho.size() >= static_cast<qsizetype>(sizeof(endereco.sun_path)))
        return QStringLiteral("ERRO sem controle local");
    std::memcpy(endereco.sun_path, caminho.constData(), static_cast<size_t>(caminho.size()));
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return QStringLiteral("ERRO sem resposta");
    const timeval limite{5, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof(limite));
    QByteArray resposta;
    const QByteArray pedido = linha.toUtf8() + '\n';
    // MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE that would end the
    // test process.
    if (::connect(s, reinterpret_cast<const sockaddr*>(&endereco), sizeof(endereco)) == 0 &&
        ::send(s, pedido.constData(), static_cast<size_t>(pedido.size()), MSG_NOSIGNAL) == pedido.size()) {
        char bloco[4096];
        while (!resposta.contains('\n')) {
            const ssize_t n = ::read(s, bloco, sizeof(bloco));
            if (n <= 0) break;
            resposta.append(bloco, n);
        }
    }
    ::close(s);
    if (!resposta.contains('\n')) return QStringLiteral("ERRO sem resposta");
    return QString::fromUtf8(resposta.left(resposta.indexOf('\n'))).trimmed();
}

// A timeout counts as a refusal too, its text starting with ERRO. The OK stays in the result, so
// callers cut three characters: "OK 12" gives "12".
QString TSimuladorSefaz::Exigir(const QString& linha) {
    const QString r = Comando(linha);
    if (!r.startsWith(u"OK")) throw std::runtime_error(("simulador SEFAZ recusou \"" + linha + "\": " + r).toStdString());
    return r;
}

int TSimuladorSefaz::Contagem(const QString& linha) { return Exigir(linha).mid(3).toInt(); }

int TSimuladorSefaz::Requisicoes() { return Contagem(QStringLiteral("requisicoes")); }

int TSimuladorSefaz::RequisicoesAutorizacao(const QString& chave) {
    return Contagem(QStringLiteral("requisicoes=") + chave);
}

int TSimuladorSefaz::RequisicoesAutorizacao(const QString& cnpj, int modelo, int serie, int numero) {
    return Contagem(QStringLiteral("requisicoes=numero:%1:%2:%3:%4").arg(cnpj).arg(modelo).arg(serie).arg(numero));
}

QString TSimuladorSefaz::Situacao(const QString& chave) { return Exigir(QStringLiteral("situacao=") + chave).mid(3); }

void TSimuladorSefaz::Programar(const QString& servico, const QStringList& comportamentos) {
    Exigir(QStringLiteral("programar=%1:%2").arg(servico, comportamentos.join(u',')));
}

void TSimuladorSefaz::Misturar(const QString& servico, const QList<QPair<QString, int>>& pesos, quint32 semente) {
    QStringList itens;
    // The pairs fechar with 1 and 108 with 3 travel as "fechar*1,108*3".
    for (const auto& [comportamento, peso] : pesos) itens << QStringLiteral("%1*%2").arg(comportamento).arg(peso);
    Exigir(QStringLiteral("semente=%1").arg(semente));
    Exigir(QStringLiteral("misturar=%1:%2").arg(servico, itens.join(u',')));
}

void TSimuladorSefaz::AjustarRelogio(const QDateTime& instante) {
    // Sent in UTC, so the answer does not hang on the local zone: 09:00 at UTC-3 goes out as 12:00
    // with a Z.
    Exigir(QStringLiteral("relogio=") + instante.toUTC().toString(Qt::ISODateWithMs));
}

void TSimuladorSefaz::AvancarRelogio(qint64 segundos) { Exigir(QStringLiteral("avancar=%1").arg(segundos)); }

QDateTime TSimuladorSefaz::Agora() {
    return QDateTime::fromString(Exigir(QStringLiteral("relogio")).mid(3), Qt::ISODateWithMs);
}

// Does nothing for an attached simulator or a child already ended, so the destructor may follow an
// explicit call. Otherwise it sends sair and end of input, and kills the child if two seconds are
// not enough.
void TSimuladorSefaz::Parar() {
    if (!FProcesso || FProcesso->state() == QProcess::NotRunning) return;
    FProcesso->write("sair\n");
    FProcesso->closeWriteChannel();
    if (!FProcesso->waitForFinished(2000)) {
        FProcesso->kill();
        FProcesso->waitForFinished(2000);
    }
}

} // namespace Kestro::Teste
