#pragma once
// The NF-e component's document collection. NotaFiscal holds one document:
// its object tree (NFe), the generated or loaded XML (XMLOriginal, always
// UTF-8 text with the UTF-8 declaration), the signed XML, the writer's
// alerts, the validation and rule-check errors and its file name.
// TNotasFiscais generates, signs, validates, checks, loads and saves them.
//
// Threads: none inside; a collection and its documents belong to their
// component's thread. Every member blocks while it writes, signs or saves.
// Throws: EKacNFeException for the collection's own failures (texts below);
// the signer's, the schema lookup's and the file writer's EKacDFeException
// pass through unchanged; the reader's exceptions pass through from LerXML.
#include "nfce/document/model/NFe.h"
#include "nfce/sefaz/nfe/DANFeReport.h"

#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace Kestro::PDV::Fiscal {

namespace NFe {
class TNFeXmlWriter;
}
class TKacNFe;
class TConfiguracoesNFe;
class TNotasFiscais;

class NotaFiscal {
public:
    explicit NotaFiscal(TNotasFiscais& colecao);
    ~NotaFiscal();
    NotaFiscal(const NotaFiscal&) = delete;
    NotaFiscal& operator=(const NotaFiscal&) = delete;

    NFe::TNFe& NFe() { return *FNFe; }
    const NFe::TNFe& NFe() const { return *FNFe; }

    // Writes the document from NFe into XMLOriginal (and Alertas); returns it.
    QString GerarXML();
    // Checks the issuer's CNPJ against the certificate, writes the document
    // once into a tree, signs it there and, for an NFC-e, puts the QR code and
    // urlChave in it (infNFe, infNFeSupl, Signature); its text is made once.
    // Saves the signed file when Arquivos.Salvar is on and
    // SalvarApenasNFeProcessadas off.
    void Assinar();
    // Schema validation of the NFe element (of the tree Assinar signed, while
    // XMLOriginal is still its text); throws EKacNFeException
    // ErroValidacao (ErroValidacaoCompleto with Geral.ExibirErroSchema).
    void Validar();
    // False with ErroValidacao filled when the signature does not hold.
    [[nodiscard]] bool VerificarAssinatura();
    // The local rejection-rule check; false with ErroRegrasdeNegocios filled.
    // The time rules judge against the issuing state's clock now, or against
    // `agora` when given (a stored NFC-e checked as it stood when issued).
    [[nodiscard]] bool ValidarRegrasdeNegocios();
    [[nodiscard]] bool ValidarRegrasdeNegocios(const QDateTime& agora);
    // XMLOriginal from the text (the declaration rule), then NFe from it.
    bool LerXML(const QString& xml);
    // Saves XMLOriginal (generated first when empty) as CalcularNomeArquivoCompleto of the arguments.
    bool GravarXML(const QString& nomeArquivo = {}, const QString& pathArquivo = {});
    bool GravarStream(QIODevice& destino);
    // Folder + name: the default name is the key + "-nfe.xml" (EKacNFeException
    // "ID Inválido. Impossível Salvar XML" without a key); a name with a folder
    // is used as it is; an empty folder is the document folder (GetPathNFe).
    QString CalcularNomeArquivoCompleto(QString nomeArquivo = {}, QString pathArquivo = {});
    QString NomeArquivoPadrao() const;

    // Through the component's DANFE; EKacNFeException "Componente DANFCe não
    // associado." (or DANFe) without one.
    void Imprimir();
    void ImprimirPDF();
    bool ImprimirPDF(QIODevice& destino);
    // The XML (and the PDF when asked and a DANFE is linked) by e-mail.
    void EnviarEmail(const QString& sPara, const QString& sAssunto, const QString& sMensagem, bool enviaPDF = true,
                     const QStringList& sCC = {}, const QStringList& anexos = {}, const QStringList& sReplyTo = {},
                     bool manterPDFSalvo = true, const QStringList& sBCC = {});

    const QString& XMLOriginal() const { return FXMLOriginal; }
    QString XML() const { return FXMLOriginal; }
    // Declaration rule: a text declaring UTF-8 stays; any other loses its
    // declaration and gets the UTF-8 one. XMLAssinado follows when the text
    // holds a signature, else it is emptied.
    void SetXMLOriginal(const QString& xml);
    // The signed XML; signs first when empty (as Assinar, files included).
    const QString& XMLAssinado();
    void SetXMLAssinado(const QString& xml);
    const QString& Alertas() const { return FAlertas; }
    const QString& ErroValidacao() const { return FErroValidacao; }
    const QString& ErroValidacaoCompleto() const { return FErroValidacaoCompleto; }
    const QString& ErroRegrasdeNegocios() const { return FErroRegrasdeNegocios; }
    const QString& NomeArq() const { return FNomeArq; }
    void SetNomeArq(const QString& nome) { FNomeArq = nome; }

    int cStat() const;
    QString Msg() const;
    bool Confirmada() const;
    bool Processada() const;
    bool Cancelada() const;
    // The access key (infNFe Id without "NFe").
    QString NumID() const;

private:
    friend class TNotasFiscais;
    QString TextoParaValidar(QString& erro) const;
    void Gerar(bool comAlertas);
    std::unique_ptr<NFe::TNFeXmlWriter> Escrever(bool comAlertas);
    TKacNFe& Componente() const;
    TConfiguracoesNFe& Config() const;

    TNotasFiscais& FColecao;
    std::unique_ptr<NFe::TNFe> FNFe;
    // The document as Assinar left it (written, signed, with its QR code):
    // what Validar checks while XMLOriginal is still its text.
    std::unique_ptr<NFe::TNFeXmlWriter> FArvore;
    QString FXMLOriginal, FXMLAssinado, FAlertas, FErroValidacao, FErroValidacaoCompleto, FErroRegrasdeNegocios,
        FNomeArq;
};

class TNotasFiscais {
public:
    explicit TNotasFiscais(TKacNFe& componente);
    ~TNotasFiscais();
    TNotasFiscais(const TNotasFiscais&) = delete;
    TNotasFiscais& operator=(const TNotasFiscais&) = delete;

    TKacNFe& KacNFe() const { return FComponente; }
    int Count() const { return int(FItens.size()); }
    bool IsEmpty() const { return FItens.empty(); }
    NotaFiscal& Items(int indice) { return *FItens.at(std::size_t(indice)); }
    NotaFiscal& operator[](int indice) { return Items(indice); }
    int IndexOf(const NotaFiscal& nota) const;
    NotaFiscal& Add();
    NotaFiscal& Insert(int indice);
    void Delete(int indice);
    void Clear() { FItens.clear(); }

    void GerarNFe();
    void Assinar();
    void Validar();
    [[nodiscard]] bool VerificarAssinatura(QString& erros);
    [[nodiscard]] bool ValidarRegrasdeNegocios(QString& erros);
    // Cuts the text into NFe and nfeProc documents and adds one item per
    // document; true when the collection is then not empty. A text that
    // holds anything besides whole documents (a part before or after them,
    // an unclosed document) is refused with EKacNFeException and nothing is
    // added. Never signs or writes files.
    bool LoadFromString(const QString& xml, bool gerarNFe = false);
    // The file's bytes (UTF-8 unless declared otherwise); every document
    // added gets NomeArq = the path. "Arquivo: <path> não encontrado." when
    // missing; a link, a FIFO or device, or more than 5 MB (see
    // foundation/core/LeituraArquivo.h) is refused without being read.
    bool LoadFromFile(const QString& caminho, bool gerarNFe = false);
    bool LoadFromStream(QIODevice& origem, bool gerarNFe = false);
    bool GravarXML(const QString& pathNomeArquivo = {});

    void Imprimir();
    void ImprimirCancelado();
    void ImprimirResumido();
    void ImprimirPDF();
    void ImprimirResumidoPDF();

    auto begin() { return FItens.begin(); }
    auto end() { return FItens.end(); }

private:
    IDANFeReport& ExigirDANFE() const;

    TKacNFe& FComponente;
    std::vector<std::unique_ptr<NotaFiscal>> FItens;
};

} // namespace Kestro::PDV::Fiscal
