#pragma once
// The complementary XML of a PAF-NFC-e text file: the whole file, EAD line
// included, in Base64 inside a menuFiscal document with the generation date
// and time and the architecture of the system, signed (XML-DSig: Canonical
// XML 1.0, RSA-SHA1, SHA-1) with the shop's certificate. TKacPAFNFCe is the
// document component: its signer and certificate come from the terminal's
// NF-e component (CopiarConfiguracaoNFeParaPAF).
//
// Thread: the one component serves one export at a time. The signer's
// failures (no certificate, unreadable certificate) pass unchanged.
#include <QDateTime>
#include <QString>
#include <memory>

#include "foundation/core/Excecao.h"
#include "nfce/document/Signature.h"
#include "nfce/sefaz/KacDFe.h"

namespace Kestro::PDV::Fiscal {

KESTRO_DECLARAR_EXCECAO(EKacPAFNFCeException, Exception);

// The root's default namespace: the one Santa Catarina's finance secretariat
// publishes for the PAF-NFC-e menu-fiscal schema.
inline constexpr char NamespaceMenuFiscalPAFNFCe[] = "http://www.sef.sc.gov.br/nfce";

enum class TKacPAFNFCe_NumeroArquivo {
    tnroArq_None,
    tnroArq_Identificacao,
    tnroArq_Registros,
    tnroArq_SaidasIdentCPFCNPJ,
    tnroArq_ReqExternasReg,
    tnroArq_MesasAbertas,
    tnroArq_ControleDAV,
    tnroArq_ControleEncerrantes,
    tnroArq_AbastecimentosPendentes
};
enum class TKacPAFNFCe_ArquiteturaBD { tarqBD_None, tarqBD_Local, tarqBD_Interno, tarqBD_Corporativo, tarqBD_Nuvem };
enum class TKacPAFNFCe_ArquiteturaSistema {
    tarqSist_None,
    tarqSist_Local,
    tarqSist_Interno,
    tarqSist_Corporativo,
    tarqSist_Nuvem
};

// The attribute's text (empty for the values without one).
[[nodiscard]] QString TextoNumeroArquivo(TKacPAFNFCe_NumeroArquivo valor);
[[nodiscard]] QString TextoArquiteturaBD(TKacPAFNFCe_ArquiteturaBD valor);
[[nodiscard]] QString TextoArquiteturaSistema(TKacPAFNFCe_ArquiteturaSistema valor);

class TKacPAFNFCe;

class TKacPAFNFCe_BaseFile {
public:
    explicit TKacPAFNFCe_BaseFile(TKacPAFNFCe& dono) : FDono(dono) {}
    virtual ~TKacPAFNFCe_BaseFile() = default;
    TKacPAFNFCe_BaseFile(const TKacPAFNFCe_BaseFile&) = delete;
    TKacPAFNFCe_BaseFile& operator=(const TKacPAFNFCe_BaseFile&) = delete;

    [[nodiscard]] const QString& XMLOriginal() const { return FXMLOriginal; }
    [[nodiscard]] const QString& XMLAssinado() const { return FXMLAssinado; }
    bool RemoverEncodingXMLAssinado = false;

    // The base raises EKacPAFNFCeException "Método não implementado \"...\"".
    virtual void GerarXML(bool assinar);
    virtual void LoadFromFile(const QString& arquivo);
    virtual void SaveToFile(const QString& arquivoXML, bool assinar);

protected:
    TKacPAFNFCe& FDono;
    QString FXMLOriginal, FXMLAssinado;
};

class TKacPAFNFCe_MenuFiscal final : public TKacPAFNFCe_BaseFile {
public:
    using TKacPAFNFCe_BaseFile::TKacPAFNFCe_BaseFile;

    QString Arquivo;
    // Base64 of Arquivo in Windows-1252.
    QString ArquivoBase64;
    TKacPAFNFCe_NumeroArquivo NumeroArquivo = TKacPAFNFCe_NumeroArquivo::tnroArq_None;
    QDateTime DataGeracaoArquivo, HoraGeracaoArquivo;
    TKacPAFNFCe_ArquiteturaBD ArquiteturaBD = TKacPAFNFCe_ArquiteturaBD::tarqBD_None;
    TKacPAFNFCe_ArquiteturaSistema ArquiteturaSistema = TKacPAFNFCe_ArquiteturaSistema::tarqSist_None;
    NFe::TSignature Signature;

    void Inicializar();
    // The document without line breaks; signed, the Signature element
    // (rebuilt from the values the signer wrote) is its last child.
    void GerarXML(bool assinar) override;
    // The file's lines joined, each followed by CR LF.
    void LoadFromFile(const QString& arquivo) override;
    // Writes the signed (or unsigned) document followed by CR LF, replacing
    // the file through a temporary beside it.
    void SaveToFile(const QString& arquivoXML, bool assinar) override;
};

class TKacPAFNFCe : public TKacDFe {
public:
    TKacPAFNFCe();
    ~TKacPAFNFCe() override;
    TKacPAFNFCe_MenuFiscal& MenuFiscal() { return *FMenuFiscal; }

private:
    std::unique_ptr<TKacPAFNFCe_MenuFiscal> FMenuFiscal;
};

// False for an empty name or a missing file; otherwise loads it as the
// register file ("I"), generated at `momento`, internal database and system.
bool CarregarMenuFiscalDeArquivo(TKacPAFNFCe_MenuFiscal& menuFiscal, const QString& arquivo, const QDateTime& momento);

// Where the complementary XML of a PAF text file lives: `arquivo` + ".xml".
[[nodiscard]] QString CaminhoXMLComplementarPAF(const QString& arquivo);
// Removes the complementary XML of `arquivo` for good, before a new
// generation of the file replaces it: a file never stands beside the XML of
// another generation (a kill or a failed XML step then leaves the file
// without one, which the fiscal menu's warning names). EArquivo when it
// cannot be removed.
void RemoverXMLComplementarPAF(const QString& arquivo);

// The complementary XML of a PAF text file, as the central module offers it:
// nothing (false) outside NFC-e mode or without the file; otherwise the signed
// document saved as `arquivo` + ".xml" (true).
bool GravarXMLComplementarPAF(TKacPAFNFCe& componente, bool modoNFCe, const QString& arquivo, const QDateTime& momento);

} // namespace Kestro::PDV::Fiscal
