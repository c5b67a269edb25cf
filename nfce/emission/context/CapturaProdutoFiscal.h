#pragma once
// Capture of a product's fiscal data from the local register (TB_PRODUTO)
// into its snapshot when an item is registered in a fiscal sale, completed
// from the terminal's defaults and lookups, with the IBS/CBS rule in force:
// published by the back office (origin "R", TB_PDV_RTC_*) or registered here
// from the rates a web-service sale carries (origin "W").
//
// Thread: the caller's; everything runs on the caller's connection and
// blocks on the database. Refusals are EDatabaseError (the register lacks
// or holds something an NFC-e cannot carry) or EArgumentException as
// each member says; engine failures pass as BancoDados::EBancoDados.
#include <QDateTime>
#include <QString>
#include <functional>

#include "foundation/core/Excecao.h"
#include "foundation/startup/DadosTerminal.h"
#include "nfce/emission/context/ProdutoFiscalNFCe.h"

namespace Kestro::BancoDados {
class TConexao;
class TTransacao;
class TRegistro;
} // namespace Kestro::BancoDados

namespace Kestro::PDV::Fiscal {

// The local fiscal data does not allow the NFC-e (a product or rule that is
// missing or incomplete): the database error of the terminal's data.
using Infraestrutura::EDatabaseError;
// No IBS/CBS rule in force for the classification on the fiscal date.
KESTRO_DECLARAR_EXCECAO(ERegraRTCVigenteNaoEncontrada, EDatabaseError);

// Lookups of the terminal's fiscal tables, supplied by the composition.
struct TConsultasCadastroFiscal {
    std::function<bool(const QString& ncm)> NCMExiste;     // in the IBPT table
    std::function<QString(const QString& ncm)> BuscarCEST; // empty when none
    std::function<QString(int codigoANP)> BuscarANP;       // description; empty when unknown
    std::function<Currency(int codigoANP)> BuscarAdRem;    // ICMS ad rem rate; 0 when none
    std::function<bool(int cfop)> CFOPPermitido;           // normally CFOPPermitidoNFCe
};

// The terminal's default CFOPs (section PDV; defaults 5102, 5405, 5102).
struct TConfiguracaoCFOP {
    int CFOPTributados = 5102;
    int CFOPST = 5405;
    int CFOPNaoTributados = 5102;
};

// Reads product `idProduto` with the code it was sold with; with
// `usarRetaguardaRTC` attaches the back-office rule in force on
// `dataFiscal`. EDatabaseError "O produto %d não está na base local do
// PDV. ..." for a product the terminal lacks.
[[nodiscard]] TProdutoFiscalNFCe CapturarProdutoFiscal(BancoDados::TConexao& conexao, int idProduto, const QString& ean,
                                                       const QString& uf, const TConfiguracaoCFOP& cfop,
                                                       const TConsultasCadastroFiscal& consultas,
                                                       bool usarRetaguardaRTC, const QDateTime& dataFiscal);

// Completes a captured product of a web-service sale with the rule of the
// rates it sent (registered once per terminal, classification and rates).
void CapturarProdutoFiscalWeb(BancoDados::TConexao& conexao, int terminal, const QString& classificacao,
                              Currency aliquotaUF, Currency aliquotaMunicipio, Currency aliquotaCBS,
                              const QDateTime& dataFiscal, TProdutoFiscalNFCe& produto,
                              BancoDados::TTransacao* transacao = nullptr);

// The one back-office rule in force for the classification on the date
// (days only), checked for what this terminal can emit.
[[nodiscard]] TRegraRTC CarregarRegraRTCVigente(BancoDados::TConexao& conexao, const QString& classificacao,
                                                int codigoANP, const QDateTime& dataFiscal);

// The web-service rule of these rates, registered when the last one of the
// terminal and classification has other rates. Runs in `transacao` when
// given, else in its own transaction (committed at the end, rolled back on
// error); the control row's lock serialises registrations across terminals.
[[nodiscard]] TRegraRTC GarantirRegraRTCWeb(BancoDados::TConexao& conexao, int terminal, const QString& classificacao,
                                            Currency aliquotaUF, Currency aliquotaMunicipio, Currency aliquotaCBS,
                                            const QDateTime& dataFiscal, BancoDados::TTransacao* transacao = nullptr);

// A TB_PRODUTO row (with the sale's code as EAN) into a snapshot.
[[nodiscard]] TProdutoFiscalNFCe ProdutoFiscalDeRegistro(const BancoDados::TRegistro& registro, const QString& uf,
                                                         const TConfiguracaoCFOP& cfop,
                                                         const TConsultasCadastroFiscal& consultas);

// A rule row of TB_PDV_RTC_REGRA (optional RTC_UNIDADE_MONO, RTC_ADREM_IBS,
// RTC_ADREM_CBS read when the row has them).
[[nodiscard]] TRegraRTC LerRegraRTC(const BancoDados::TRegistro& registro);

} // namespace Kestro::PDV::Fiscal
