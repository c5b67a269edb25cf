#pragma once
// Local validation mode (PDV_VALIDACAO_LOCAL=1): an isolated copy of the
// executable under ".codex-build/validation/" works against a database inside
// its own folder, the clock date can be pinned by a file and start-up writes a
// trace. Confinement is decided on canonical paths (links and ".." resolved),
// never on the raw text, so "../" or a symbolic link cannot lead outside.
//
// All functions may be called from any thread and keep no state. The forms
// without the executable use the running one.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include "foundation/config/Excecoes.h"
#include "foundation/core/ArquivoAtomico.h"  // EArquivo

namespace Kestro::PDV::Infraestrutura {

inline constexpr char VariavelValidacaoLocal[] = "PDV_VALIDACAO_LOCAL";
inline constexpr char ArquivoDataRelogioValidacao[] = "data-relogio-validacao.txt";
inline constexpr char ArquivoLogValidacao[] = "inicializacao-validacao.log";

// Absolute form with symbolic links, "." and ".." resolved; the trailing part
// that does not exist yet is cleaned lexically (nothing below it can be a link).
QString CaminhoCanonico(const QString& caminho);

// Reads the variable on every call: empty or "0" off, "1" on (after checking the
// executable), anything else EArgumentException "PDV_VALIDACAO_LOCAL deve ser 0 ou 1".
bool ModoValidacaoLocal();
bool ModoValidacaoLocal(const QByteArray& valorVariavel, const QString& executavel);

// EInvalidOpException "Validacao local exige executavel sob .codex-build/validation".
void ValidarExecutavelValidacao(const QString& caminho);
// The executable as above, then the database inside its folder with extension
// ".fdb"; otherwise EInvalidOpException
// "Validacao local exige banco dentro da pasta do executavel isolado".
void ValidarBancoValidacaoLocal(const QString& executavel, const QString& banco);
// In the mode, ValidarBancoValidacaoLocal of the running executable; else nothing.
void ValidarCaminhoBancoValidacao(const QString& banco);

// The date of `momento`; in the mode, when the pinned date file exists beside the
// executable, the ISO 8601 date it holds (EConvertError when it holds no date).
QDate DataRelogioPDV(const QDateTime& momento);
QDate DataRelogioPDV(const QDateTime& momento, bool modoValidacao, const QString& pastaExecutavel);

// In the mode, appends "yyyy-MM-dd hh:mm:ss.zzz texto" to the trace file beside
// the executable (EArquivo on failure); outside it, nothing.
void RegistrarLogValidacao(const QString& texto);
void RegistrarLogValidacao(const QString& texto, bool modoValidacao, const QString& pastaExecutavel);

} // namespace Kestro::PDV::Infraestrutura
