#pragma once
// Writer of an NF-e (model 55) or NFC-e (model 65) of layout 4.00, with the
// IBS/CBS/IS groups of the tax reform: turns one TNFe into the document XML
// and a list of alerts, never refusing a document for its data. When the
// document carries a protocol number the root is its authorised form
// `nfeProc` with `protNFe` after the document.
//
// Use: set Opcoes(), the component values (ModeloDF, IdCSRT, CSRT…) and
// TimeZoneConf, call GerarXml, then read Xml() and ListaDeAlertas. The
// writer completes the document it writes (ID, cDV, cNF, signature URI,
// "SEM GTIN", homologation texts); writing it twice gives the same text.
// A writer and its document belong to one thread at a time.
#include <QString>
#include <memory>
#include <vector>

#include "nfce/document/ConversaoNFe.h"
#include "nfce/document/FusoHorarioUF.h"
#include "nfce/document/KacXmlWriter.h"
#include "nfce/document/writer/GeradorImpostos.h"

namespace Kestro::PDV::Fiscal::NFe {

struct TNFe;
struct TLocal;
struct TgIdentificacaoAdicional;

// Namespace of the published NF-e layout.
inline constexpr const char* NamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

class TNFeXmlWriterOptions : public TKacXmlWriterOptions, public TOpcoesImpostosNFe {
public:
    // Street numbers of one or two digits padded with zeros to three.
    bool AjustarTagNro = false;
    // Municipality code or name completed from the IBGE table.
    bool NormatizarMunicipios = false;
    QString PathArquivoMunicipios;
    TKacTagAssinatura GerarTagAssinatura = taSomenteSeAssinada;
    // State-registration and SUFRAMA checks of the parties.
    bool ValidarInscricoes = false;
    bool ValidarListaServicos = false;
    TGerargIBSCBSEgTribSN GerargIBSCBSEgTribSN = fggSomentegIBSCBS;
};

class TNFeXmlWriter : public TKacXmlWriter {
public:
    // The document is not owned and must outlive the writer.
    explicit TNFeXmlWriter(TNFe& nfe);
    ~TNFeXmlWriter() override;

    TNFe& NFe() { return FNFe; }
    TNFeXmlWriterOptions& Opcoes() { return static_cast<TNFeXmlWriterOptions&>(TKacXmlWriter::Opcoes()); }

    // Component values, set by the caller before each generation; only
    // ModeloDF is read by the writer itself.
    TVersaoDF VersaoDF = ve400;
    TModeloDF ModeloDF = moNFCe;
    TKacTipoAmbiente tpAmb = taProducao;
    TKacTipoEmissao tpEmis = teNormal;
    // Technical-responsible registration: identifier and token. The token
    // is only ever written as its hash.
    int IdCSRT = 0;
    QString CSRT;
    // How the UTC offsets of dhEmi, dhCont and dhRecbto are found.
    TTimeZoneConf TimeZoneConf;

    // Builds the whole document into Document() and fills ListaDeAlertas.
    // Raises only for a municipality table that cannot be read when
    // NormatizarMunicipios is on.
    bool GerarXml() override;
    // The 44 key digits followed by "-nfe.xml".
    QString ObterNomeArquivo() const override;

    // Writes infNFeSupl from the model into the generated document, in place
    // of the one there or right after infNFe (a signature stays after it):
    // the QR code of a document signed in the tree is added without writing
    // the document again. Nothing is added when the model has no QR code.
    void AtualizarInfNFeSupl();

    // The access key of the last generation (44 digits).
    const QString& ChaveNFe() const { return FpChaveNFe; }
    // The tax-group writers, for callers that need one group alone.
    TGeradorImpostosNFe& Impostos() { return *FImpostos; }

protected:
    std::unique_ptr<TKacXmlWriterOptions> CreateOptions() override;

private:
    // Frame and identification.
    // infNFe as the last child of nfe, each group appended as soon as it is
    // made: the namespace in scope reaches a group while it is fresh in the
    // cache, instead of in one walk over the whole finished subtree.
    TKacXmlNode Gerar_infNFe(TKacXmlNode nfe);
    TKacXmlNode Gerar_ide();
    std::vector<TKacXmlNode> Gerar_NFref();
    TKacXmlNode Gerar_refNFe(int i);
    TKacXmlNode Gerar_refNF(int i);
    TKacXmlNode Gerar_refNFP(int i);
    TKacXmlNode Gerar_refCTe(int i);
    TKacXmlNode Gerar_refECF(int i);
    TKacXmlNode Gerar_agropecuario();
    std::vector<TKacXmlNode> Gerar_defensivo();
    TKacXmlNode Gerar_infNFeSupl();
    QString DataHoraComFuso(const QDateTime& dt) const;

    // Parties and places.
    TKacXmlNode Gerar_emit();
    TKacXmlNode Gerar_enderEmit();
    TKacXmlNode Gerar_gIdentificacaoAdicional(const TgIdentificacaoAdicional& g);
    TKacXmlNode Gerar_gContranotaPR();
    TKacXmlNode Gerar_avulsa();
    TKacXmlNode Gerar_dest();
    TKacXmlNode Gerar_enderDest(QString& ufDest);
    TKacXmlNode Gerar_local(const TLocal& local, const char* tagGrupo, char letra);
    std::vector<TKacXmlNode> Gerar_autXML();
    void AjustarMunicipioUF(int& cMun, QString& xMun, QString& uf, int cPais);

    // Items.
    TKacXmlNode Gerar_det(int i);
    TKacXmlNode Gerar_prod(int i);
    std::vector<TKacXmlNode> Gerar_NVE(int i);
    std::vector<TKacXmlNode> Gerar_DI(int i);
    std::vector<TKacXmlNode> Gerar_adi(int i, int di);
    std::vector<TKacXmlNode> Gerar_detExport(int i);
    std::vector<TKacXmlNode> Gerar_rastro(int i);
    TKacXmlNode Gerar_veicProd(int i);
    std::vector<TKacXmlNode> Gerar_med(int i);
    std::vector<TKacXmlNode> Gerar_arma(int i);
    TKacXmlNode Gerar_comb(int i);
    TKacXmlNode Gerar_CIDE(int i);
    TKacXmlNode Gerar_encerrante(int i);
    std::vector<TKacXmlNode> Gerar_origComb(int i);
    TKacXmlNode Gerar_ICMSComb(int i);
    TKacXmlNode Gerar_ICMSInter(int i);
    TKacXmlNode Gerar_ICMSCons(int i);
    TKacXmlNode Gerar_identProd(int i);
    TKacXmlNode Gerar_detgPagAntecipado(int i);

    // Payment, transport and closing groups.
    std::vector<TKacXmlNode> Gerar_pag();
    TKacXmlNode Gerar_detPag(int i, bool comIndPag, const QString& tag);
    TKacXmlNode Gerar_transp();
    TKacXmlNode Gerar_transporta();
    TKacXmlNode Gerar_retTransp();
    TKacXmlNode Gerar_veicTransp();
    std::vector<TKacXmlNode> Gerar_reboque();
    std::vector<TKacXmlNode> Gerar_vol();
    std::vector<TKacXmlNode> Gerar_lacres(int vol);
    TKacXmlNode Gerar_infAdic();
    std::vector<TKacXmlNode> Gerar_obsCont();
    std::vector<TKacXmlNode> Gerar_obsFisco();
    std::vector<TKacXmlNode> Gerar_procRef();
    TKacXmlNode Gerar_infIntermed();
    TKacXmlNode Gerar_exporta();
    TKacXmlNode Gerar_compra();
    TKacXmlNode Gerar_cana();
    std::vector<TKacXmlNode> Gerar_forDia();
    std::vector<TKacXmlNode> Gerar_deduc();
    TKacXmlNode Gerar_infRespTec();
    TKacXmlNode Gerar_protNFe();

    // "Número de ocorrências maior que o máximo permitido - Máximo " + limit.
    void AlertaOcorrencias(const char* id, const char* tag, const QString& descricao, int limite);

    TNFe& FNFe;
    std::unique_ptr<TGeradorImpostosNFe> FImpostos;

    // State of one generation.
    double FVersao = 0;
    // Unit values: tcDe10 from layout 2.00 (the tax groups keep their own
    // version-dependent formats).
    TKacTipoCampo FormatoValor10ou4 = tcDe10;
    QString FpChaveNFe;
};

} // namespace Kestro::PDV::Fiscal::NFe
