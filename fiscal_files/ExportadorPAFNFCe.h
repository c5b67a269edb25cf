#pragma once
// TExportadorPAFNFCe: the eight PAF block writers of the fiscal menu and the
// way their files reach the disk. The assembly (MontagemRegistrosPAF.h) fills
// the blocks; GerarRegistros writes the register file (U to J blocks),
// GerarVendasIdentificadas the identified-sales file (Z block). Each file is
// written to a temporary beside its name, signed there with the EAD line and
// only then moved over the name (ArquivoFiscal.h): a failure at any step
// leaves the previous file of that name whole and no temporary behind. The
// complementary XML of the previous file (MenuFiscalPAFNFCe.h) is removed
// just before the new file takes the name. The temporaries a killed run left
// are removed when the writer is made (the program's start) and before each
// file.
//
// Every writer reports a failed register check by raising EKacTXTClassErro
// with the check's message, so no file with an invalid register is written.
//
// Thread: one export at a time, on the caller's thread. Blocks on the disk.
#include <QString>
#include <functional>

#include "fiscal_files/BlocosPAF.h"

namespace Kestro::PDV::Fiscal {

// Signs the file in place (appends its EAD line).
using TAssinarArquivoFiscal = std::function<void(const QString& arquivo)>;
// Told the full name of the file written.
using TNotificarArquivoPaf = std::function<void(const QString& arquivo)>;

class TExportadorPAFNFCe {
public:
    // `diretorio` holds the files named without a folder; a dead run's
    // temporaries there are removed. EArgumentException "Assinatura do
    // arquivo fiscal nao configurada." without a signer.
    TExportadorPAFNFCe(const QString& diretorio, TAssinarArquivoFiscal assinar);
    TExportadorPAFNFCe(const TExportadorPAFNFCe&) = delete;
    TExportadorPAFNFCe& operator=(const TExportadorPAFNFCe&) = delete;

    TPAF_U Identificacao;
    TPAF_A Autorizacoes;
    TPAF_P Produtos;
    TPAF_E Estoque;
    TPAF_D Documentos;
    TPAF_S Servicos;
    TPAF_J Vendas;
    TPAF_Z VendasIdentificadas;

    // The expanded folder, with a trailing "/".
    [[nodiscard]] const QString& Diretorio() const { return FDiretorio; }
    // The full name a file name is written under (in Diretorio when it has no folder).
    [[nodiscard]] QString CaminhoArquivo(const QString& arquivo) const;

    // Clears every block.
    void IniciarRegistros();
    // The register file from the U to J blocks as they are filled; they are
    // cleared once the file is in place. EArgumentException "Informe o nome do
    // arquivo fiscal."; EArquivo "Nao foi possivel criar o diretorio do
    // arquivo fiscal."; the writers', the signer's and the disk's errors pass.
    void GerarRegistros(const QString& arquivo);
    // The same for the identified-sales file from the Z block (only it is cleared).
    void GerarVendasIdentificadas(const QString& arquivo);

private:
    void Gravar(const QString& arquivo, const std::function<void(const QString& temporario)>& escrever);

    QString FDiretorio;
    TAssinarArquivoFiscal FAssinar;
};

} // namespace Kestro::PDV::Fiscal
