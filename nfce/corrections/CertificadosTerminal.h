#pragma once
// The certificates this terminal has loaded (TB_PDV_CERTIFICADO_TERMINAL):
// the proof that an XML signed before a renewal is the shop's own. Any
// thread, on the caller's connection.
#include <QDateTime>
#include <QString>
#include <optional>

#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Fiscal {
class TDadosCertificado;
}

namespace Kestro::PDV::Fiscal::Correcoes {

// Group and key (TB_PDV_CONFIGURACAO, text) of the folder where the shop
// keeps the trusted fiscal roots (ICP-Brasil) in PEM or DER.
inline constexpr char GrupoRaizesFiscais[] = "NFCE";
inline constexpr char ChaveRaizesFiscais[] = "PastaRaizesFiscais";

// Upper-case SHA-256 hex of a DER certificate given in Base64 ("" when it
// does not decode).
[[nodiscard]] QString ImpressaoCertificado(const QString& derBase64);

// Records the loaded certificate once (its fingerprint, holder's CNPJ and
// validity), in a transaction of its own; a certificate without DER, CNPJ of
// 14 digits or validity is not recorded.
void RegistrarCertificadoTerminal(BancoDados::TConexao& conexao, const TDadosCertificado& dados);

struct TCertificadoTerminal {
    QString CNPJ;
    QDateTime ValidoDe;
    QDateTime ValidoAte;
};
[[nodiscard]] std::optional<TCertificadoTerminal> CertificadoDoTerminal(BancoDados::TConexao& conexao,
                                                                       const QString& impressao);

} // namespace Kestro::PDV::Fiscal::Correcoes
