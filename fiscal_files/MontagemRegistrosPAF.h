#pragma once
// The assembly of the PAF-NFC-e files from the local database: the register
// blocks of a period (U1, A2, P2, E2, D2/D3, S2/S3, J1/J2) with the row-count
// check of the fiscal tables, and the Z block of the sales identified by
// CPF/CNPJ in a month. Every query reads in one read-only snapshot of the
// caller's connection; nothing here writes but the control's own record.
//
// Documents are written by their digits (a CNPJ stored as
// "11.222.333/0001-81" gives 11222333000181), so a fixed-width field never
// keeps a punctuated, cut value.
//
// Thread: the connection's. Blocks on the database.
#include <QDate>
#include <QList>
#include <QString>
#include <functional>

#include "fiscal_files/ExportadorPAFNFCe.h"
#include "fiscal_files/IdentificacaoAplicativo.h"
#include "foundation/core/Excecao.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Resultado.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Fiscal {

// One line of the program's log.
using TRegistrarLogPAF = std::function<void(const QString& linha)>;
// The row-count check of one watched table (true: in step).
using TVerificarIntegridadeTabela = std::function<bool(const QString& tabela)>;

// Refusals of the assembly (the empty identified-sales month).
KESTRO_DECLARAR_EXCECAO(EExportacaoPAF, Exception);

// The message when the identified-sales file has nothing to write.
inline constexpr char SemVendasIdentificadasPAF[] = "Sem movimento de vendas para CPF/CNPJ no mês informado!";

// CNPJ, IE, IM, RAZAOSOCIAL and UF of the company row (CNPJ, INSCR_ESTADUAL,
// INSCR_MUNICIPAL, RAZAO_SOCIAL, UF).
void PreencherEstabelecimentoPAF(TRegistroX1& registro, const BancoDados::TRegistro& empresa);
// The type followed by the rate times 100 in four digits when the type begins
// with "T" ("T" and 18.00 give "T1800"); otherwise the type.
[[nodiscard]] QString TotalizadorParcialPAF(const QString& aliquotaTipo, Currency aliquotaValor);

// The blocks, one by one, read on `tx` for the period (whole days of the
// shop's state, `uf` or the company row's UF: a moment stored in the
// computer's time belongs to the day it was there, and its date and time are
// written on that state's clock).
void MontarRegistrosAutorizacoesPAF(BancoDados::TTransacao& tx, TExportadorPAFNFCe& exportador, const QDate& inicio,
                                    const QDate& fim);
void MontarRegistrosProdutosPAF(BancoDados::TTransacao& tx, const BancoDados::TRegistro& empresa,
                                TExportadorPAFNFCe& exportador);
// `produtos` empty: the whole stock; otherwise only those products.
void MontarRegistrosEstoquePAF(BancoDados::TTransacao& tx, const BancoDados::TRegistro& empresa,
                               TExportadorPAFNFCe& exportador, const QList<int>& produtos);
void MontarRegistrosDAVPAF(BancoDados::TTransacao& tx, const BancoDados::TRegistro& empresa,
                           TExportadorPAFNFCe& exportador, const QDate& inicio, const QDate& fim);
void MontarRegistrosContasClientePAF(BancoDados::TTransacao& tx, const QString& uf, TExportadorPAFNFCe& exportador,
                                     const QDate& inicio, const QDate& fim);
// J1 lists the period's NFC-e (model 65 with its key); J2 the items of those
// issued in offline contingency.
void MontarRegistrosVendasPAF(BancoDados::TTransacao& tx, const QString& uf, TExportadorPAFNFCe& exportador,
                              const QDate& inicio, const QDate& fim);

// Every register block of the period; then the watched tables checked in
// their order, the first one out of step marking U1. `verificar` empty
// raises EInvalidOpException.
void MontarRegistrosPAFNFCe(BancoDados::TConexao& conexao, const BancoDados::TRegistro& empresa,
                            const QList<int>& produtos, const TRegistrarLogPAF& log,
                            const TVerificarIntegridadeTabela& verificar, TExportadorPAFNFCe& exportador,
                            const QDate& inicio, const QDate& fim);

// The Z block of the month and the identified-sales file written as `arquivo`:
// the sales the J1 lists (NFC-e with a key) that were sold, neither cancelled
// nor refused (authorised, or offline and not yet sent), in the month of the
// shop's state, one Z4 per buyer (DocumentoCompradorPAF), however the CPF/CNPJ
// was typed, naming its first coupon. A CPF/CNPJ filter is compared the same
// way. EExportacaoPAF SemVendasIdentificadasPAF when nothing is left.
void MontarVendasIdentificadasPAF(int mes, int ano, const QString& cpfCnpj, TExportadorPAFNFCe& exportador,
                                  const TIdentificacaoAplicativo& identificacao, const BancoDados::TRegistro& empresa,
                                  BancoDados::TConexao& conexao, const QString& arquivo);

} // namespace Kestro::PDV::Fiscal
