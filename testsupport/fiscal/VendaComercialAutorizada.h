#pragma once
// A sale concluded through the real sale service whose NFC-e the SEFAZ
// simulator authorised through the emission step the fiscal queue runs (on a
// store, sale service and NF-e component of its own over the same database),
// as the cancellation finds it.
#include <QString>
#include <functional>

#include "foundation/database/Conexao.h"
#include "nfce/queue/ProcessarNFCe.h"

namespace Kestro::PDV::Fiscal {
class TKacNFe;
} // namespace Kestro::PDV::Fiscal

namespace Kestro::Teste {

struct TNFCeAutorizadaTeste {
    QString Documento, Chave, Protocolo;
};

// `venda` is concluded already (fiscal, by any service over `banco`);
// `urlBase` is the simulator's address without its service path; the
// numbering starts after `ultimoNumero` (the simulator remembers every
// number it saw). The issuer is EmitenteNFCeTeste (SP, homologation).
// `esperada` is the outcome the emission must give (the simulator may be told to refuse).
// `doTerminal`, when given, configures the component instead (from a fiscal
// terminal's row, MundoVendaSefaz.h) when it answers true.
TNFCeAutorizadaTeste EmitirVendaConcluida(const BancoDados::TParametrosConexao& banco, const QString& venda,
                                          const QString& urlBase, int ultimoNumero,
                                          PDV::Fiscal::TSituacaoProcessamentoNFCe esperada = PDV::Fiscal::pnAutorizada,
                                          const std::function<bool(PDV::Fiscal::TKacNFe&)>& doTerminal = {});

} // namespace Kestro::Teste
