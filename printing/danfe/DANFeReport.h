#pragma once
// The settings and print operations every DANFE layout shares:
//   TKacDFeReport        printer, copies, preview, PDF folder and name, margins, logo, footer, decimals
//   TKacDFeDANFeReport   the link to the NF-e component, DANFE options, the print operations and
//                        the operations that turn document fields into printed text
//   TKacNFeDANFCEClass   the NFC-e receipt: paper width, item lines, QR beside the text, payments, copy
// The layouts (tags, graphic 80 mm, graphic A4) derive from the last one and
// override the print operations they have; the others raise "<operação> não
// implementado em: <class>". A layout reads the document and never changes it.
// One layout belongs to one thread at a time.
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

#include "foundation/core/Currency.h"
#include "foundation/core/Excecao.h"
#include "printing/TiposPosPrinter.h"
#include "printing/danfe/FormatacaoDANFE.h"
#include "printing/danfe/LigacaoNFe.h"

namespace Kestro::PDV::Impressao {

struct TOpcoesImpressaoGrafica;

// Failures of the DANFE layouts.
KESTRO_DECLARAR_EXCECAO(EKacNFeException, Exception);

enum TDetFormato { tdetInteger, tdetMascara };
enum TpcnTributos { trbNenhum, trbNormal, trbSeparadamente };
enum TinfAdcProd { infNenhum, infDescricao, infSeparadamente };
enum TLeiauteDANFE { ldPadrao, ldReformaTributaria };
enum TDescricaoPagamento { icaTipo, icaBandeira, icaAutorizacao };
using TDescricaoPagamentos = TConjunto<TDescricaoPagamento>;

class TCasasDecimais {
public:
    TDetFormato Formato = tdetInteger;
    QString MaskqCom = QStringLiteral(",0.00");
    QString MaskvUnCom = QStringLiteral(",0.00");
    QString MaskAliquota = QStringLiteral(",0.00");
    int qCom() const { return FqCom; }
    void SetqCom(int v) { FqCom = v < 0 ? 0 : (v > 4 ? 4 : v); }
    int vUnCom() const { return FvUnCom; }
    void SetvUnCom(int v) { FvUnCom = v < 0 ? 0 : (v > 10 ? 10 : v); }
    int Aliquota() const { return FAliquota; }
    void SetAliquota(int v) { FAliquota = v < 0 ? 0 : (v > 4 ? 4 : v); }

private:
    int FqCom = 2;
    int FvUnCom = 2;
    int FAliquota = 2;
};

// Stored with the report; no layout of this system applies it.
struct TExpandeLogoMarcaConfig {
    int Altura = 0, Esquerda = 0, Topo = 0, Largura = 0;
    bool Dimensionar = false;
    bool Esticar = true;
};

class TKacDFeReport {
public:
    virtual ~TKacDFeReport();

    QString Impressora;
    bool MostraPreview = true;
    bool MostraSetup = false;
    bool MostraStatus = true;
    bool UsaSeparadorPathPDF = false;
    QString Logo;      // a file name, or the image data itself
    QString Sistema = QStringLiteral("Kestro PDV");
    QString Usuario;
    QString Site;
    QString Email;
    double MargemInferior = 8;
    double MargemSuperior = 8;
    double MargemEsquerda = 6;
    double MargemDireita = 5.1;
    bool ExpandeLogoMarca = false;
    TExpandeLogoMarcaConfig ExpandeLogoMarcaConfig;
    TCasasDecimais CasasDecimais;
    bool AlterarEscalaPadrao = false;
    int NovaEscala = 96;
    bool FrenteVerso = false;

    int NumCopias() const { return FNumCopias; }
    // A negative value is ignored.
    void SetNumCopias(int v) {
        if (v >= 0)
            FNumCopias = v;
    }
    // The folder of the PDF files, always with a trailing "/": the stored one,
    // or the program's folder followed by "pdf/"; through AplicarSeparadorPathPDF
    // when UsaSeparadorPathPDF is set.
    QString PathPDF();
    // A value naming a file moves that name into NomeDocumento.
    void SetPathPDF(const QString& valor);
    const QString& NomeDocumento() const { return FNomeDocumento; }
    // A folder in the name goes to PathPDF; ".pdf" is added when there is no extension.
    void SetNomeDocumento(const QString& valor);
    // The full name of the last PDF written.
    const QString& ArquivoPDF() const { return FArquivoPDF; }
    // The document of the component's collection a print without document
    // takes (0, the first, unless the component prints a single one).
    int IndexImpressaoIndividual() const { return FIndiceImpressao; }
    void SetIndexImpressaoIndividual(int indice) { FIndiceImpressao = indice < 0 ? 0 : indice; }

    virtual QString AplicarSeparadorPathPDF(const QString& path);
    virtual QString FormatarQuantidade(const TDecimal& valor, bool forcarDecimais = true) const;
    virtual QString FormatarValorUnitario(const TDecimal& valor) const;
    virtual QString FormatarAliquota(const TDecimal& valor) const;

protected:
    // Printer, copies, duplex, preview and dialog of the graphic layouts.
    TOpcoesImpressaoGrafica OpcoesImpressaoGrafica() const;
    QString FArquivoPDF;
    // The document whose folder AplicarSeparadorPathPDF builds (multi-document export).
    int FIndiceImpressao = 0;

private:
    QString FPathPDF;
    QString FNomeDocumento;
    int FNumCopias = 1;
};

class TKacDFeDANFeReport : public TKacDFeReport {
public:
    ~TKacDFeDANFeReport() override;

    NFe::TKacTipoImpressao TipoDANFE = NFe::tiRetrato;
    bool QuebraLinhaEmDetalhamentos = true;
    bool ImprimeTotalLiquido = false;
    TpcnTributos ImprimeTributos = trbNormal;
    bool ExibeICMSDesoneradoComoDesconto = false;
    bool ExibeTotalTributosItem = false;
    TinfAdcProd ExibeInforAdicProduto = infDescricao;
    bool ImprimeCodigoEan = false;
    bool ImprimeCodigoProduto = true;
    bool ImprimeInfContr = true;
    bool ImprimeNomeFantasia = false;
    bool ImprimeXPedNItemPed = false;

    QString Protocolo;
    bool Cancelada = false;
    Kestro::Currency vTribFed, vTribEst, vTribMun;
    QString FonteTributos;
    QString ChaveTributos;
    TLeiauteDANFE LeiauteDANFE = ldPadrao;

    // The NF-e component; setting it links both ways (the previous component
    // forgets this layout, the new one takes it as its DANFE).
    std::shared_ptr<IKacNFeDANFE> KacNFe() const { return FKacNFe.lock(); }
    void SetKacNFe(const std::shared_ptr<IKacNFeDANFE>& componente);

    // Print operations: the document, or the component's first one when null.
    virtual void ImprimirDANFE(const NFe::TNFe* nfe = nullptr);
    // Sets Cancelada for the print of ImprimirDANFE (cleared also on failure).
    virtual void ImprimirDANFECancelado(const NFe::TNFe* nfe = nullptr);
    virtual void ImprimirDANFEResumido(const NFe::TNFe* nfe = nullptr);
    virtual void ImprimirDANFEPDF(const NFe::TNFe* nfe = nullptr);
    virtual void ImprimirDANFEPDF(QIODevice& destino, const NFe::TNFe* nfe = nullptr);
    virtual void ImprimirDANFEResumidoPDF(const NFe::TNFe* nfe = nullptr);
    virtual void ImprimirDANFEResumidoPDF(QIODevice& destino, const NFe::TNFe* nfe = nullptr);
    virtual void ImprimirEVENTO(const NFe::TNFe* nfe = nullptr);
    virtual void ImprimirEVENTOPDF(const NFe::TNFe* nfe = nullptr);
    virtual void ImprimirEVENTOPDF(QIODevice& destino, const NFe::TNFe* nfe = nullptr);
    virtual void ImprimirINUTILIZACAO(const NFe::TNFe* nfe = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(const NFe::TNFe* nfe = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(QIODevice& destino, const NFe::TNFe* nfe = nullptr);
    virtual void ImprimirCupomVerde(const QString& qrCode, const QString& msgRodape, const NFe::TNFe* nfe = nullptr);

    // The character standing for a line break in free texts: "|", or the component's setting.
    QString CaractereQuebraDeLinha() const;

    // Text and value operations shared by the layouts.
    virtual QString SeparadorDetalhamentos() const;
    virtual QString ManterCodigo(const QString& cEAN, const QString& cProd) const;
    virtual QString ManterCodigoXProd(const QString& cProd, const QString& xProd) const;
    virtual QString ManterNomeImpresso(const QString& xNome, const QString& xFant) const;
    virtual QString ManterUnidades(const QString& uCom, const QString& uTrib) const;
    virtual QString ManterQuantidades(const TDecimal& qCom, const TDecimal& qTrib) const;
    virtual QString ManterValoresUnitarios(const TDecimal& vUnCom, const TDecimal& vUnTrib) const;
    virtual QString ManterInfAdFisco(const NFe::TNFe& nfe) const;
    virtual QString TrataDocumento(const QString& documento) const;
    virtual QString ManterinfAdProd(const NFe::TNFe& nfe, int item) const;
    virtual QString ManterXPedNItemPed(const NFe::TNFe& nfe, int item) const;
    QString ManterXProd(const NFe::TNFe& nfe, int item) const;
    virtual QString ManterInfCompl(const NFe::TNFe& nfe) const;
    virtual QString ManterInfContr(const NFe::TNFe& nfe) const;
    virtual QString ManterObsFisco(const NFe::TNFe& nfe) const;
    virtual QString ManterProcreferenciado(const NFe::TNFe& nfe) const;
    virtual QString ManterVprod(const TDecimal& vProd, const TDecimal& vDesc) const;
    virtual QString ManterCst(NFe::TCRT crt, NFe::TCSOSNIcms csosn, NFe::TCSTIcms cst) const;
    virtual QString ManterdvTotTrib(const TDecimal& v) const;

    enum TParteValorLiquido { TVLDesconto = 1, TVLOutros = 2, TVLFrete = 4, TVLSeguros = 8 };
    TDecimal CalcularValorDescontoItem(const NFe::TNFe& nfe, int item) const;
    TDecimal CalcularValorDescontoTotal(const NFe::TNFe& nfe) const;
    TDecimal CalcularValorLiquidoItem(const NFe::TNFe& nfe, int item, int partes = 15) const;

    // A data field as it may go into tag text (LimparTextoComprovante): without
    // "<" and ">", so a product named "</abre_gaveta>" cannot drive the printer.
    static QString Limpo(const QString& campo);

    // The component's folder for the document being printed, when it has documents.
    QString AplicarSeparadorPathPDF(const QString& path) override;

protected:
    [[noreturn]] void NaoImplementado(const char* operacao) const;
    virtual const char* NomeClasse() const { return "TKacDFeDANFeReport"; }
    // Each document of the component in turn, its index standing in
    // IndexImpressaoIndividual (0 again at the end, also on failure);
    // ArquivoPDF cleared first. "Componente KacNFe não atribuído" without one.
    void ParaCadaNota(const std::function<void(const NFe::TNFe&)>& imprimir);
    // The document given, or the component's (at IndexImpressaoIndividual);
    // "Componente KacNFe não atribuído".
    const NFe::TNFe& DocumentoOuPrimeiro(const NFe::TNFe* nfe) const;

private:
    std::weak_ptr<IKacNFeDANFE> FKacNFe;
};

class TKacNFeDANFCEClass : public TKacDFeDANFeReport {
public:
    int LarguraBobina = 302;
    bool ImprimeDescAcrescItem = true;
    bool ImprimeItens = true;
    bool ImprimeQRCodeLateral = false;
    bool ImprimeLogoLateral = false;
    int EspacoFinal = 38;
    TDescricaoPagamentos DescricaoPagamentos{icaTipo, icaBandeira};
    bool FormularioContinuo = false;
    bool FormatarNumeroDocumento = true;
    Kestro::Currency vTroco;
    bool ViaConsumidor = false;

    bool ImprimeEmUmaLinha() const { return FImprimeEmUmaLinha; }
    void SetImprimeEmUmaLinha(bool v) {
        FImprimeEmUmaLinha = v;
        if (v)
            FImprimeEmDuasLinhas = false;
    }
    bool ImprimeEmDuasLinhas() const { return FImprimeEmDuasLinhas; }
    void SetImprimeEmDuasLinhas(bool v) {
        FImprimeEmDuasLinhas = v;
        if (v)
            FImprimeEmUmaLinha = false;
    }

    virtual QString ManterDescricaoPagamentos(const NFe::TpagCollectionItem& pagamento) const;
    // zero(nNF, 9) when FormatarNumeroDocumento, else the plain number.
    QString NumeroTexto(const NFe::TNFe& nfe) const;
    // The change printed: pag.vTroco, or vTroco when that is zero.
    TDecimal Troco(const NFe::TNFe& nfe) const;

protected:
    const char* NomeClasse() const override { return "TKacNFeDANFCEClass"; }

private:
    bool FImprimeEmUmaLinha = false;
    bool FImprimeEmDuasLinhas = false;
};

// The 44 digits of the document's access key (from infNFe.ID).
QString ChaveDoDocumento(const NFe::TNFe& nfe);
// The emission is normal and the authority has not answered (cStat 0).
bool NaoEnviadaParaSefaz(const NFe::TNFe& nfe);

} // namespace Kestro::PDV::Impressao
