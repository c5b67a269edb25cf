/*
 * Opens the Firebird client interfaces once per process and turns failed calls into EBancoDados.
 * Util and Provedor both go through Master, so the environment is prepared before any of them is
 * used. Each TXpb passes its own TStatus to the engine and checks it after every call, and a
 * failure travels from Verificar to LancarErro, which gathers the codes, message and SQL state.
 */
#include "foundation/database/internal/Firebird.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "foundation/database/internal/Codificacao.h"

namespace Kestro::BancoDados::Interno {

namespace {

// Users outside Debian's firebird group cannot write /tmp/firebird, the
// engine's lock folder; give them one of their own (see Conexao.h for why
// this is safe with ServerMode Super).
void PrepararAmbienteEmbarcado() {
    // A folder already chosen in the environment is kept, and root needs no other.
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK") || geteuid() == 0) return;
    const QByteArray padrao = "/tmp/firebird";
    // Creating files in a folder takes both write and search permission. A missing folder fails
    // this test too.
    if (access(padrao.constData(), W_OK | X_OK) == 0) return;
    const QString pasta = QDir::temp().filePath(QStringLiteral("firebird-%1").arg(geteuid()));
    QDir().mkpath(pasta);
    QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(pasta));
}

std::vector<intptr_t> CodigosDoStatus(const intptr_t* v) {
    std::vector<intptr_t> codigos;
    if (!v) return codigos;
    // Entries vary in length: a code or plain argument takes two slots, a counted string three
    // (tag, length, pointer). A wrong step would read a pointer as a tag.
    for (size_t i = 0; v[i] != isc_arg_end;) {
        switch (v[i]) {
        case isc_arg_gds:
            codigos.push_back(v[i + 1]);
            i += 2;
            break;
        case isc_arg_cstring: i += 3; break;
        default: i += 2; break;
        }
    }
    return codigos;
}

} // namespace

Firebird::IMaster* Master() {
    static Firebird::IMaster* master = [] {
        // Must run before the client library is first called, so that the engine finds the lock
        // folder set. The static initializer runs once, even with several threads.
        PrepararAmbienteEmbarcado();
        return Firebird::fb_get_master_interface();
    }();
    return master;
}

Firebird::IUtil* Util() {
    static Firebird::IUtil* util = Master()->getUtilInterface();
    return util;
}

Firebird::IProvider* Provedor() {
    static Firebird::IProvider* provedor = Master()->getDispatcher();
    return provedor;
}

void ErroUso(const QString& texto) {
    throw EBancoDados(TTipoErroBanco::UsoIndevido, texto);
}

void LancarErro(Firebird::IStatus* status, std::optional<TTipoErroBanco> tipo) {
    const intptr_t* erros = status->getErrors();
    std::vector<intptr_t> codigos = CodigosDoStatus(erros);
    char buffer[4096];
    Util()->formatStatus(buffer, sizeof(buffer), status);
    QString texto = DecodificarMensagem(QByteArray(buffer)).trimmed();
    const int sqlCode = int(isc_sqlcode(erros));
    char estado[6] = {};
    fb_sqlstate(estado, erros);
    // The kind is settled before the throw, which moves codigos away.
    const TTipoErroBanco t = tipo.value_or(ClassificarCodigos(codigos));
    // SQLSTATE has five characters; the sixth byte of estado is the terminator.
    throw EBancoDados(t, texto, std::move(codigos), sqlCode, QString::fromLatin1(estado, qstrnlen(estado, 5)));
}

// FStatus is declared before FWrapper, and must stay so, because the wrapper is built over it.
TStatus::TStatus() : FStatus(Master()->getStatus()), FWrapper(FStatus) {}

TStatus::~TStatus() { FStatus->dispose(); }

bool TStatus::Falhou() const {
    // Tests only the error bit, so a status with just warnings is no failure. The cast is there
    // because getState() is not const.
    return (const_cast<Firebird::CheckStatusWrapper&>(FWrapper).getState() & Firebird::IStatus::STATE_ERRORS) != 0;
}

void TStatus::Verificar(std::optional<TTipoErroBanco> tipo) {
    if (Falhou()) LancarErro(&FWrapper, tipo);
}

TXpb::TXpb(unsigned tipo) {
    // No initial buffer is given, so the block starts empty.
    FBuilder = Util()->getXpbBuilder(FStatus.p(), tipo, nullptr, 0);
    FStatus.Verificar();
}

TXpb::~TXpb() {
    if (FBuilder) FBuilder->dispose();
}

void TXpb::Texto(unsigned char tag, const QByteArray& valor) {
    // The length is passed explicitly, so the value may contain zero bytes.
    FBuilder->insertBytes(FStatus.p(), tag, valor.constData(), unsigned(valor.size()));
    FStatus.Verificar();
}

void TXpb::Inteiro(unsigned char tag, int valor) {
    FBuilder->insertInt(FStatus.p(), tag, valor);
    FStatus.Verificar();
}

void TXpb::Marca(unsigned char tag) {
    FBuilder->insertTag(FStatus.p(), tag);
    FStatus.Verificar();
}

unsigned TXpb::Tamanho() {
    const unsigned n = FBuilder->getBufferLength(FStatus.p());
    FStatus.Verificar();
    return n;
}

const unsigned char* TXpb::Buffer() {
    // The memory belongs to the builder: use it while this object lives, before inserting more,
    // and with the length from Tamanho, since the block is binary.
    const unsigned char* b = FBuilder->getBuffer(FStatus.p());
    FStatus.Verificar();
    return b;
}

} // namespace Kestro::BancoDados::Interno
