#pragma once
// Private to the data-access layer: the Firebird object API and the helpers
// every unit of the layer shares. Never included outside foundation/database.
#include <firebird/Interface.h>

#include <QByteArray>
#include <QString>
#include <optional>

#include "foundation/database/ErroBanco.h"

namespace Kestro::BancoDados::Interno {

// The master interface; the first call prepares the process environment of
// the embedded engine (lock folder, see Conexao.h).
Firebird::IMaster* Master();
Firebird::IUtil* Util();
// The dispatcher (kept for the life of the process).
Firebird::IProvider* Provedor();

[[noreturn]] void ErroUso(const QString& texto);
// Raises EBancoDados from a failed status; `tipo` forces the kind (e.g.
// FalhaConexao for any error while connecting). The engine's text is read as
// UTF-8 when valid, else as WIN1252.
[[noreturn]] void LancarErro(Firebird::IStatus* status, std::optional<TTipoErroBanco> tipo = std::nullopt);

// A status for one or a few calls.
class TStatus {
public:
    TStatus();
    ~TStatus();
    TStatus(const TStatus&) = delete;
    TStatus& operator=(const TStatus&) = delete;

    Firebird::CheckStatusWrapper* operator->() { return &FWrapper; }
    Firebird::CheckStatusWrapper* p() { return &FWrapper; }
    bool Falhou() const;
    void Limpar() { FWrapper.init(); }
    // Raises when the last call failed.
    void Verificar(std::optional<TTipoErroBanco> tipo = std::nullopt);

private:
    Firebird::IStatus* FStatus;
    Firebird::CheckStatusWrapper FWrapper;
};

// Owns an IXpbBuilder.
class TXpb {
public:
    explicit TXpb(unsigned tipo);
    ~TXpb();
    TXpb(const TXpb&) = delete;
    TXpb& operator=(const TXpb&) = delete;
    Firebird::IXpbBuilder* operator->() { return FBuilder; }
    TStatus& Status() { return FStatus; }
    void Texto(unsigned char tag, const QByteArray& valor);
    void Inteiro(unsigned char tag, int valor);
    void Marca(unsigned char tag);
    unsigned Tamanho();
    const unsigned char* Buffer();

private:
    TStatus FStatus;
    Firebird::IXpbBuilder* FBuilder = nullptr;
};

} // namespace Kestro::BancoDados::Interno
