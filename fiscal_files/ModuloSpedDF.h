#pragma once
// The Federal District's digital fiscal book (the "Ato COTEPE/ICMS 35/05"
// file) of a period: the company and its accountant in block 0, the NF-e,
// consumer invoices and coupons of the period in block C, written by TKacLFD
// as "SpeedDF_<ddMMyyyyHHmmss>.txt", signed with the EAD line and only then
// moved under that name, so a failure never leaves a half or unsigned file
// and never removes the previous one.
//
// What the rows hold is written as it is, with three repairs: a "|" inside a
// text is dropped (no field of the line shifts), postal codes and the
// consumer's document go by their digits (a CPF typed with its punctuation
// is still a CPF), and a coupon whose terminal has no TB_ECF row stops the
// generation with a message naming it. The period is not checked.
//
// Thread: the connection's. Blocks on the database and the disk.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "fiscal_files/LivroFiscalLFD.h"
#include "foundation/core/Excecao.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Resultado.h"

namespace Kestro::PDV::Fiscal {

KESTRO_DECLARAR_EXCECAO(EArquivoSpedDF, Exception);

// The first row of the company or of the accountant query (none: empty fields).
using TAbrirConsultaSpedDF = std::function<std::optional<BancoDados::TRegistro>()>;
// Signs the file given by its full name.
using TAssinarArquivoSpedDF = std::function<void(const QString& arquivo)>;

// "SpeedDF_" + the moment as ddMMyyyyHHmmss + ".txt".
[[nodiscard]] QString NomeArquivoSpedDF(const QDateTime& momento);

class TDtmSpedDF {
public:
    TDtmSpedDF();

    // Writes the file of the period (whole days) into `diretorio` (created
    // when missing), named after `momento`, signs it and returns its full
    // name. Database, file and signer errors pass; EArquivoSpedDF for a
    // coupon without its terminal.
    static QString GerarArquivoSpedDF(const QDate& inicio, const QDate& fim, const QDateTime& momento,
                                      BancoDados::TConexao& conexao, const QString& diretorio,
                                      const TAbrirConsultaSpedDF& abrirEmpresa,
                                      const TAbrirConsultaSpedDF& abrirContador,
                                      const TAssinarArquivoSpedDF& assinarArquivo);

    TKacLFD KacLFD;

private:
    void PreencherBloco0(const std::optional<BancoDados::TRegistro>& empresa,
                         const std::optional<BancoDados::TRegistro>& contador);
    void PreencherBlocoC(BancoDados::TConexao& conexao);

    QDate FDataInicial, FDataFinal;
};

} // namespace Kestro::PDV::Fiscal
