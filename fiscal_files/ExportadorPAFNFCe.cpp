/*
 * Writes the two PAF files from blocks that the caller has filled beforehand. GerarRegistros and
 * GerarVendasIdentificadas each supply the function that writes the lines, and Gravar wraps it
 * with the folder, the temporary file, the signature and the final name. The blocks are shared
 * state: they are emptied only after a file succeeds, so a failed export leaves its registers in
 * them.
 */
#include "fiscal_files/ExportadorPAFNFCe.h"

#include <QDir>
#include <QFileInfo>

#include "fiscal_files/ArquivoFiscal.h"
#include "fiscal_files/MenuFiscalPAFNFCe.h"
#include "foundation/core/ArquivoAtomico.h"

namespace Kestro::PDV::Fiscal {

namespace {

// Aborts the file at the first failed register check.
void Preparar(TBlocoPAF& bloco) {
    bloco.TrimString = false;
    bloco.SetLinhasBuffer(LinhasBufferPAF);
    // The exception leaves the Write method and the writing function, so the signing step is not
    // reached for a file with a bad register.
    bloco.OnError = [](const QString& mensagem) { throw EKacTXTClassErro(mensagem); };
}

// The block starts the file's next lines with an empty buffer.
void Iniciar(TBlocoPAF& bloco, const QString& arquivo) {
    // Lines left in the buffer by an export that failed would otherwise go into the next file.
    bloco.NomeArquivo = arquivo;
    bloco.Conteudo().clear();
}

} // namespace

TExportadorPAFNFCe::TExportadorPAFNFCe(const QString& diretorio, TAssinarArquivoFiscal assinar)
    : FAssinar(std::move(assinar)) {
    // Refused here, at construction, so that the lack of a signer does not show up only after a
    // file has been written.
    if (!FAssinar) throw EArgumentException(QStringLiteral("Assinatura do arquivo fiscal nao configurada."));
    // Made absolute once, so a later change of the working directory does not move the files.
    FDiretorio = QDir::cleanPath(QFileInfo(diretorio).absoluteFilePath());
    if (!FDiretorio.endsWith(u'/')) FDiretorio += u'/';
    for (TBlocoPAF* b : std::initializer_list<TBlocoPAF*>{&Identificacao, &Autorizacoes, &Produtos, &Estoque,
                                                          &Documentos, &Servicos, &Vendas, &VendasIdentificadas})
        Preparar(*b);
    // The program's one writer is made at its start: what a dead run left goes now.
    (void)RemoverTemporariosArquivosFiscais(FDiretorio);
}

QString TExportadorPAFNFCe::CaminhoArquivo(const QString& arquivo) const {
    const QString nome = arquivo.trimmed();
    if (nome.isEmpty()) throw EArgumentException(QStringLiteral("Informe o nome do arquivo fiscal."));
    // A bare name goes to the configured folder: with "/paf/", "a.txt" becomes "/paf/a.txt". A
    // name with any folder, such as "sub/a.txt", is used as given and resolves against the working
    // directory.
    const QString caminho = QFileInfo(nome).fileName() == nome ? FDiretorio + nome : nome;
    return QDir::cleanPath(QFileInfo(caminho).absoluteFilePath());
}

void TExportadorPAFNFCe::IniciarRegistros() {
    Identificacao.LimpaRegistros();
    Autorizacoes.LimpaRegistros();
    Produtos.LimpaRegistros();
    Estoque.LimpaRegistros();
    Documentos.LimpaRegistros();
    Servicos.LimpaRegistros();
    Vendas.LimpaRegistros();
    VendasIdentificadas.LimpaRegistros();
}

void TExportadorPAFNFCe::Gravar(const QString& arquivo,
                                const std::function<void(const QString& temporario)>& escrever) {
    const QString destino = CaminhoArquivo(arquivo);
    // mkpath also succeeds when the folder already exists, so only a real failure gets here.
    if (!QDir().mkpath(QFileInfo(destino).absolutePath()))
        throw EArquivo(QStringLiteral("Nao foi possivel criar o diretorio do arquivo fiscal."));
    (void)RemoverTemporariosArquivosFiscais(QFileInfo(destino).absolutePath());
    // The older XML goes before the new file takes the name, never after.
    GravarArquivoFiscal(destino, escrever, [this, &destino](const QString& temporario) {
        // Signing comes first: if it fails, the previous file still has its complementary XML.
        FAssinar(temporario);
        // Takes the final name, not the temporary one, because the XML to remove belongs to the
        // file being replaced.
        RemoverXMLComplementarPAF(destino);
    });
}

void TExportadorPAFNFCe::GerarRegistros(const QString& arquivo) {
    Gravar(arquivo, [this](const QString& temporario) {
        // The seven blocks share one temporary file, so the order of the WriteBuffer calls below
        // is the order of the registers in it. The Z block has a file of its own and is left out.
        for (TBlocoPAF* b : std::initializer_list<TBlocoPAF*>{&Identificacao, &Autorizacoes, &Produtos, &Estoque,
                                                              &Documentos, &Servicos, &Vendas})
            Iniciar(*b, temporario);
        // U1 is written without a test; the other registers appear only when they have data.
        Identificacao.WriteRegistroU1();
        Identificacao.WriteBuffer();
        if (Autorizacoes.RegistroA2.Count() > 0) {
            Autorizacoes.WriteRegistroA2();
            Autorizacoes.WriteBuffer();
        }
        if (Produtos.RegistroP2.Count() > 0) {
            Produtos.WriteRegistroP2();
            Produtos.WriteBuffer();
        }
        const bool e2 = Estoque.RegistroE2.Count() > 0;
        // E3 is a single record, not a list, so its valid date tells whether it was filled. E2 and
        // E3 share a block and are flushed together.
        const bool e3 = Estoque.RegistroE3.DT_EST.isValid();
        if (e2) Estoque.WriteRegistroE2();
        if (e3) Estoque.WriteRegistroE3();
        if (e2 || e3) Estoque.WriteBuffer();
        if (Documentos.RegistroD2.Count() > 0) {
            Documentos.WriteRegistroD2();
            Documentos.WriteBuffer();
        }
        if (Servicos.RegistroS2.Count() > 0) {
            Servicos.WriteRegistroS2();
            Servicos.WriteBuffer();
        }
        if (Vendas.RegistroJ1.Count() > 0) {
            Vendas.WriteRegistroJ1();
            Vendas.WriteBuffer();
        }
    });
    // Not reached when Gravar throws. It also empties the Z block.
    IniciarRegistros();
}

void TExportadorPAFNFCe::GerarVendasIdentificadas(const QString& arquivo) {
    Gravar(arquivo, [this](const QString& temporario) {
        Iniciar(VendasIdentificadas, temporario);
        VendasIdentificadas.WriteRegistroZ1();
        VendasIdentificadas.WriteBuffer();
    });
    // Clears this block alone, so registers already gathered for the other file stay.
    VendasIdentificadas.LimpaRegistros();
}

} // namespace Kestro::PDV::Fiscal
