#pragma once
// The RSA private key that signs the fiscal text files (the EAD line). Each
// installation has its own key: a PEM file owned by the program's user with
// mode 0600 or stricter, whose path is a setting (by default beside the
// configuration file) and whose expected SHA-256 (of the key's DER bytes, the
// decoded Base64 body) is recorded in the settings when the key is installed
// by the program's command "/INSTALAR_CHAVE_EAD:<arquivo>". No key is built
// into the program.
//
// Thread: any. Blocks on the file system. Nothing here logs or shows the key.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Configuracao {
class TIniTipado;
}

namespace Kestro::PDV::Fiscal {

// Every refusal of the key loader and of the installation.
KESTRO_DECLARAR_EXCECAO(EChaveAssinaturaEAD, Exception);

// Settings: section "EAD", keys "ArquivoChave" and "SHA256".
struct TConfiguracaoChaveEAD {
    QString Arquivo;
    QString DigestoSHA256; // 64 hexadecimal digits; empty while no key was installed

    // The default file is "KESTRO_PDV_CHAVE_EAD.pem" in `pastaConfiguracao`.
    static TConfiguracaoChaveEAD Ler(const Configuracao::TIniTipado& config, const QString& pastaConfiguracao);
};

// Limits of the PEM text, in bytes.
inline constexpr int TamanhoMaximoChaveEAD = 2560;
// The EAD line carries 256 hexadecimal digits: only an RSA key of 1024 bits signs it.
inline constexpr int BitsChaveEAD = 1024;
// The signer's refusal of a signature of `digitos` hexadecimal digits.
[[nodiscard]] QString MensagemTamanhoChaveEAD(int digitos);
// The installation's refusal of a key of `bits` bits, its size as it is (a
// key of 1023 bits signs 256 digits too, and is still not the EAD's key).
[[nodiscard]] QString MensagemBitsChaveEAD(int bits);

// The key as PEM text (exactly the file's bytes). Refused with
// EChaveAssinaturaEAD when the file is missing or no digest was recorded
// ("Recurso de assinatura EAD ausente. ..." naming the file to install), when
// it is not a regular file of the program's user with mode 0600 or stricter,
// when it is empty, longer than 2560 bytes or its body is not Base64
// ("Recurso de assinatura EAD invalido."), and when the SHA-256 of the
// decoded body is not the recorded one ("Recurso diverge da assinatura EAD
// do PDV."). The decoded bytes are zeroed before it returns.
QByteArray CarregarChaveAssinaturaEAD(const TConfiguracaoChaveEAD& configuracao);

// Installs a key file (a regular file of 1 to 2560 bytes, never a link or a
// FIFO): checks it as the loader does (size and Base64) and proves it is an
// RSA private key that signs ("Recurso de assinatura EAD invalido."
// otherwise) with 1024 bits (MensagemBitsChaveEAD otherwise; nothing is
// written nor recorded on a refusal), writes it to the configured path with mode 0600 (through a
// temporary, flushed and renamed), records the path and its digest in
// `config`, loads it back and returns the digest.
QString InstalarChaveAssinaturaEAD(const QString& origem, Configuracao::TIniTipado& config,
                                   const QString& pastaConfiguracao);

// The command line: the file after "/INSTALAR_CHAVE_EAD:" (the prefix in any
// case, the path as written); nothing when the argument is absent.
std::optional<QString> ArquivoParaInstalarChaveEAD(const QStringList& argumentos);

// The program's command: with the argument present, installs the key and
// writes one line to standard output (or the refusal to standard error) and
// returns the exit code (0 installed, 1 refused); nothing otherwise.
std::optional<int> ExecutarComandoInstalarChaveEAD(const QStringList& argumentos, Configuracao::TIniTipado& config,
                                                   const QString& pastaConfiguracao);

} // namespace Kestro::PDV::Fiscal
