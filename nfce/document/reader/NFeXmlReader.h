#pragma once
// Reader of one NF-e/NFC-e of layout 4.00 (and, as far as they differ in
// the tags read, 3.10 and 2.00) into a TNFe: the signed or unsigned
// document (root `NFe`) or its authorised form (root `nfeProc` or
// `procNFe`), whose protocol goes to `procNFe`.
//
// Use: construct with a freshly created TNFe (not owned), set Arquivo (the
// document's text) and call LerXml. Elements are found by local name among
// the direct children of their group, the first of a name counting; an
// absent element is the empty value of its type and an absent group leaves
// the model's defaults. Date-times keep their wall clock and apply the
// offset written (see CamposLeitura.h). The tags read depend on
// infNFe.Versao ("3.10" switches off the 4.00 tags, "2.00" the 3.00 ones).
//
// Failures, all leaving what was read so far in the TNFe (discard it):
//  - ELeituraXml: "Destino não informado, informe a classe [TNFe] de
//    destino.", "Arquivo xml da Nfe não carregado.", the size limit (see
//    TKacXmlReader::TamanhoMaximo), "O documento tem N itens (det); o
//    máximo permitido é 990.", "Arquivo xml incorreto.", "Não encontrei o atributo: Id", "Não encontrei o
//    atributo: versao", "A tag <tpAmb> está ausente no grupo <infProt> do
//    XML carregado.";
//  - EKacXmlException: text not well-formed, or a DOCTYPE;
//  - EKacException: a strict code outside its table, such as "Valor string
//    inválido para TTipoNFe: 9";
//  - Kestro::EConvertError: a version, date or time that does not convert.
// Numbers that cannot be read are read as 0 (or as their digits) and listed
// in ListaDeAlertas with their field.
// One reader and its document belong to one thread at a time.
#include "nfce/document/model/NFe.h"
#include "nfce/document/reader/DFeRTCXmlReader.h"

namespace Kestro::PDV::Fiscal::NFe {

class TNFeXmlReader : public TDFeRTCXmlReader {
public:
    // Items of one document in the published layout.
    static constexpr std::size_t kMaximoItens = 990;

    explicit TNFeXmlReader(TNFe *nfe) : FNFe(nfe) {}
    explicit TNFeXmlReader(TNFe &nfe) : FNFe(&nfe) {}

    TNFe *NFe() const { return FNFe; }
    void SetNFe(TNFe *nfe) { FNFe = nfe; }

    bool LerXml() override;

private:
    // Document, protocol and header.
    void Ler_protNFe(const TNo &no);
    void Ler_infNFe(const TNo &no);
    void Ler_ide(const TNo &no);
    void Ler_NFref(const TNo &no);
    void Ler_ide_gPagAntecipado(const TNo &no);
    void Ler_emit(const TNo &no);
    void Ler_enderEmit(const TNo &no);
    void Ler_gIdentificacaoAdicional(const TNo &no, TgIdentificacaoAdicional &g);
    void Ler_gContranotaPR(const TNo &no);
    void Ler_avulsa(const TNo &no);
    void Ler_dest(const TNo &no);
    void Ler_enderDest(const TNo &no);
    void Ler_local(const TNo &no, TLocal &local);
    void Ler_agropecuario(const TNo &no);
    void Ler_infNFeSupl(const TNo &no);
    void Ler_infPAA(const TNo &no);

    // Items.
    void Ler_det(const TNo &no);
    void Ler_prod(TDetCollectionItem &item, const TNo &no);
    void Ler_DI(TProd &prod, const TNo &no);
    void Ler_detExport(TProd &prod, const TNo &no);
    void Ler_rastro(TProd &prod, const TNo &no);
    void Ler_veicProd(TProd &prod, const TNo &no);
    void Ler_med(TProd &prod, const TNo &no);
    void Ler_arma(TProd &prod, const TNo &no);
    void Ler_comb(TProd &prod, const TNo &no);
    void Ler_identProd(TProd &prod, const TNo &no);
    void Ler_obsItem(TDetCollectionItem &item, const TNo &no);
    void Ler_det_gPagAntecipado(TDetCollectionItem &item, const TNo &no);

    // Item taxes.
    void Ler_imposto(TDetCollectionItem &item, const TNo &no);
    void Ler_GrupoICMS(TICMS &icms, const TNo &grupo);

    // Closing groups.
    void Ler_total(const TNo &no);
    void Ler_transp(const TNo &no);
    void Ler_vol(const TNo &no);
    void Ler_cobr_pag(const TNo &infNFe);
    void Ler_detPag(const TNo &no);
    void Ler_infIntermed(const TNo &no);
    void Ler_infAdic(const TNo &no);
    void Ler_exporta(const TNo &no);
    void Ler_compra(const TNo &no);
    void Ler_cana(const TNo &no);
    void Ler_infRespTec(const TNo &no);

    double Versao() const { return FNFe->infNFe.Versao; }

    TNFe *FNFe = nullptr;
};

} // namespace Kestro::PDV::Fiscal::NFe
