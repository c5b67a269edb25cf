/*
 * Returns the XML the signing, sending and validation tests start from, put together as raw bytes,
 * together with small text helpers to wrap it and look into it. The company and most values are
 * fixed, and the arguments are inserted as given, without escaping. Where a value appears both in
 * an Id or access key and in the body, the two have to be changed together. ChaveNFCe feeds NFCe,
 * SemDeclaracao feeds EnvelopeSoap, and Valor works on what Elemento finds.
 */
#pragma once
// Small documents for the signing and validation tests.
#include <QByteArray>

namespace Kestro::PDV::Fiscal::Teste {

// 44 digits in the access key's order: UF 35, year and month 2601, CNPJ, model 65, series 001,
// number 000000001, emission type 1, code 00000001 and a last digit.
inline const QByteArray kChaveTeste = "35260111222333000181650010000000011000000010";

// An NF-e shaped document (not a complete layout: enough to sign).
inline QByteArray NFeMinima(const QByteArray& infAdic = "Obrigado pela preferencia") {
    // The declaration, the &amp; and the empty <vazio/> are there for canonicalization to work on:
    // it drops the first, keeps the second escaped and writes the third as a start and an end tag.
    // Since infAdic goes in unescaped, a text with & or < has to come already escaped.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" + kChaveTeste + "\">"
           "<ide><cUF>35</cUF><nNF>1</nNF><natOp>VENDA AO CONSUMIDOR &amp; CIA</natOp></ide>"
           "<emit><CNPJ>11222333000181</CNPJ><xNome>EMPRESA TESTE LTDA</xNome></emit>"
           "<infAdic><infCpl>" + infAdic + "</infCpl></infAdic><vazio/></infNFe></NFe>";
}

// A number-voiding request valid against inutNFe_v4.00.xsd once signed.
inline QByteArray InutNFe() {
    // The Id repeats the fields below it: 35, year 26, the CNPJ, model 65, series 001, then the
    // first and last numbers with nine digits each. Changing any of these fields means changing
    // the Id too.
    return "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
           "<infInut Id=\"ID35261122233300018165001000000001000000001\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>"
           "<cUF>35</cUF><ano>26</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie>"
           "<nNFIni>1</nNFIni><nNFFin>1</nNFFin><xJust>Numeracao pulada por falha do sistema</xJust></infInut></inutNFe>";
}

inline QByteArray Evento(const QByteArray& chave = kChaveTeste, const QByteArray& nProt = "135260000000001") {
    // The Id is "ID", the event type 110111, the access key and the sequence number in two digits.
    // The key argument goes into both the Id and chNFe, so they agree for whatever key is passed.
    return "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
           "<infEvento Id=\"ID110111" + chave + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
           "<CNPJ>11222333000181</CNPJ><chNFe>" + chave + "</chNFe><dhEvento>2026-01-10T10:00:00-03:00</dhEvento>"
           "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
           "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>" + nProt + "</nProt>"
           "<xJust>Cliente desistiu da compra</xJust></detEvento></infEvento></evento>";
}

// Access key of an NFC-e of the test company (UF 35, January 2026), with its check digit.
inline QByteArray ChaveNFCe(int nNF, char tpEmis = '1') {
    // 43 digits before the check digit. The number is padded to nine, so nNF has to lie between 0
    // and 999999999; a longer one would shift the length of the key.
    QByteArray k = "3526011122233300018165001" + QByteArray::number(nNF).rightJustified(9, '0') + tpEmis + "00000001";
    int soma = 0, peso = 2;
    for (int i = k.size() - 1; i >= 0; --i) {
        soma += (k[i] - '0') * peso;
        // Weights run 2 to 9 from the rightmost digit and start over at 2, the modulo 11 scheme of
        // the access key.
        peso = peso == 9 ? 2 : peso + 1;
    }
    // For nNF 1 and tpEmis '1' the sum is 315, the remainder 7 and the digit 4. Remainders 0 and 1
    // would give 11 and 10, which do not fit one digit, and become 0.
    const int dv = 11 - soma % 11;
    return k + QByteArray::number(dv >= 10 ? 0 : dv);
}

// A complete NFC-e of layout 4.00 (unsigned), valid against nfe_v4.00.xsd once signed.
inline QByteArray NFCe(int nNF, char tpEmis = '1', const QByteArray& dhEmi = "2026-01-10T10:00:00-03:00") {
    // The number, the emission type and the check digit in the body come from the same arguments
    // as the key, so they cannot drift apart. The key's year and month stay 2601 whatever dhEmi
    // says, so a date outside January 2026 no longer matches it. The single item has no tax, hence
    // vProd, vNF and vPag are all 10.00.
    const QByteArray chave = ChaveNFCe(nNF, tpEmis);
    return "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" + chave + "\"><ide>"
           "<cUF>35</cUF><cNF>00000001</cNF><natOp>VENDA</natOp><mod>65</mod><serie>1</serie><nNF>" + QByteArray::number(nNF) +
           "</nNF><dhEmi>" + dhEmi + "</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG><tpImp>4</tpImp>"
           "<tpEmis>" + QByteArray(1, tpEmis) + "</tpEmis><cDV>" + chave.right(1) + "</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe>"
           "<indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi><verProc>Kestro 1.0</verProc></ide>"
           "<emit><CNPJ>11222333000181</CNPJ><xNome>EMPRESA TESTE LTDA</xNome><enderEmit><xLgr>RUA A</xLgr><nro>1</nro>"
           "<xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP>"
           "<cPais>1058</cPais><xPais>BRASIL</xPais></enderEmit><IE>111111111111</IE><CRT>1</CRT></emit>"
           "<det nItem=\"1\"><prod><cProd>1</cProd><cEAN>SEM GTIN</cEAN>"
           "<xProd>NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xProd><NCM>21069090</NCM>"
           "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>10.00</vUnCom><vProd>10.00</vProd>"
           "<cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>1.0000</qTrib><vUnTrib>10.00</vUnTrib><indTot>1</indTot></prod>"
           "<imposto><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS><PIS><PISNT><CST>07</CST></PISNT></PIS>"
           "<COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS></imposto></det><total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS>"
           "<vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST>"
           "<vFCPSTRet>0.00</vFCPSTRet><vProd>10.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc>"
           "<vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS>"
           "<vOutro>0.00</vOutro><vNF>10.00</vNF></ICMSTot></total><transp><modFrete>9</modFrete></transp>"
           "<pag><detPag><tPag>01</tPag><vPag>10.00</vPag></detPag></pag></infNFe></NFe>";
}

inline QByteArray SemDeclaracao(QByteArray xml) {
    // An XML declaration is allowed only at the start of a document, so one left inside the SOAP
    // body would make the envelope malformed. A message without it comes back unchanged.
    if (xml.startsWith("<?")) xml.remove(0, xml.indexOf("?>") + 2);
    return xml;
}

// The SOAP 1.2 envelope of a request to one of the services of layout 4.00.
inline QByteArray EnvelopeSoap(const QByteArray& servico, const QByteArray& mensagem) {
    // The service name becomes the last part of nfeDadosMsg's namespace. The message goes in as
    // child markup, not as escaped text, so it has to be well formed by itself.
    return "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" + servico + "\">" + SemDeclaracao(mensagem) +
           "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

// The text of the first element of that name (no nesting of the same name).
inline QByteArray Elemento(const QByteArray& xml, const QByteArray& nome) {
    // Searched without the closing ">", so a start tag with attributes is found as well.
    const int ini = xml.indexOf("<" + nome);
    const int fim = xml.indexOf("</" + nome + ">", ini);
    // The 3 counts "</" and ">". In "<nNF>1</nNF>" the end tag starts at 6, and 6 + 3 + 3 gives
    // the full 12 bytes.
    return ini < 0 || fim < 0 ? QByteArray() : xml.mid(ini, fim + nome.size() + 3 - ini);
}

inline QByteArray Valor(const QByteArray& xml, const QByteArray& nome) {
    const QByteArray e = Elemento(xml, nome);
    // In "<nNF>1</nNF>" the content starts at 5 and is 12 - 5 - 3 - 3 = 1 byte long. Entities stay
    // escaped and inner tags are kept. A missing element and an empty one both give an empty
    // result.
    const int ini = e.indexOf('>') + 1;
    return e.mid(ini, e.size() - ini - nome.size() - 3);
}

} // namespace Kestro::PDV::Fiscal::Teste
