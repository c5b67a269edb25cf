/*
 * Builds NFC-e texts in memory and runs them through the reader, so a test needs no sample file.
 * The usual path starts at NFCeLeitura, goes through Trocar for each change and optionally through
 * Processado for the authorised form, and ends in Ler for the model or ErroDaLeitura for the
 * message. Everything is passed and returned by value, so no state is shared between tests.
 */
#pragma once
// A small hand-written NFC-e of layout 4.00 for the reader's tests: tests
// change it by replacing one bit of text, so each shows its one point.
#include <QString>
#include <ostream>
#include <stdexcept>

#include "nfce/document/model/NFe.h"
#include "nfce/document/reader/NFeXmlReader.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal::NFe::Teste {

// The 44 digits agree with the document below: cUF 35, year and month 2601, the issuer's CNPJ, mod
// 65, serie 001, nNF 000000001, tpEmis 1, cNF 00000001 and cDV 0.
inline const QString kChave = QStringLiteral("35260111222333000181650010000000011000000010");

inline QString NFCeLeitura() {
    return QStringLiteral(
               R"(<?xml version="1.0" encoding="UTF-8"?>)"
               R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe"><infNFe versao="4.00" Id="NFe%1">)"
               R"(<ide><cUF>35</cUF><cNF>00000001</cNF><natOp>VENDA</natOp><mod>65</mod><serie>1</serie>)"
               R"(<nNF>1</nNF><dhEmi>2026-01-10T10:15:30-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest>)"
               R"(<cMunFG>3550308</cMunFG><tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>0</cDV><tpAmb>2</tpAmb>)"
               R"(<finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><indIntermed>0</indIntermed>)"
               R"(<procEmi>0</procEmi><verProc>Kestro 1.0</verProc></ide>)"
               R"(<emit><CNPJ>11222333000181</CNPJ><xNome>EMPRESA TESTE LTDA</xNome><enderEmit><xLgr>RUA A</xLgr>)"
               R"(<nro>1</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>)"
               R"(<CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais></enderEmit><IE>111111111111</IE>)"
               R"(<CRT>3</CRT></emit>)"
               R"(<det nItem="1"><prod><cProd>1</cProd><cEAN>SEM GTIN</cEAN><xProd>CAFE</xProd><NCM>09012100</NCM>)"
               R"(<CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>10.00</vUnCom><vProd>10.00</vProd>)"
               R"(<cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>1.0000</qTrib><vUnTrib>10.00</vUnTrib>)"
               R"(<indTot>1</indTot></prod><imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC>)"
               R"(<vBC>10.00</vBC><pICMS>18.00</pICMS><vICMS>1.80</vICMS></ICMS00></ICMS>)"
               R"(<PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>)"
               R"(</imposto></det>)"
               R"(<total><ICMSTot><vBC>10.00</vBC><vICMS>1.80</vICMS><vProd>10.00</vProd><vNF>10.00</vNF></ICMSTot></total>)"
               R"(<transp><modFrete>9</modFrete></transp>)"
               R"(<pag><detPag><tPag>01</tPag><vPag>10.00</vPag></detPag></pag>)"
               R"(</infNFe></NFe>)")
        .arg(kChave);
}

// The document with `de` replaced by `para` (the text must be there).
inline QString Trocar(QString xml, const QString &de, const QString &para) {
    // Without this check a text that no longer matches would leave the document unchanged, and the
    // test would run on the wrong input.
    if (!xml.contains(de))
        throw std::logic_error("texto de teste ausente: " + de.toStdString());
    // Replaces every occurrence, so `de` needs enough context: <vICMS>1.80</vICMS> alone would
    // change both the item and the total.
    return xml.replace(de, para);
}

// The authorised form around a document (without its declaration).
inline QString Processado(const QString &raiz, const QString &nfe, const QString &infProt) {
    QString doc = nfe;
    // An XML declaration is only allowed at the very start, so one left inside the wrapper would
    // make the text malformed.
    doc.remove(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)"));
    // %1 names both the opening and the closing tag. The three texts go in with one arg call, so a
    // % inside the document is not taken for a placeholder.
    return QStringLiteral(R"(<%1 xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00">%2)"
                          R"(<protNFe versao="4.00"><infProt>%3</infProt></protNFe></%1>)")
        .arg(raiz, doc, infProt);
}

inline TNFe Ler(const QString &xml) {
    TNFe nfe;
    TNFeXmlReader leitor(nfe);
    leitor.Arquivo = xml;
    leitor.LerXml();
    return nfe;
}

// The message of the Kestro exception the read raises; empty when none.
inline QString ErroDaLeitura(const QString &xml) {
    try {
        // The model is dropped; only the exception matters.
        Ler(xml);
    } catch (const Kestro::Exception &e) {
        return e.Mensagem();
    }
    return {};
}

} // namespace Kestro::PDV::Fiscal::NFe::Teste
