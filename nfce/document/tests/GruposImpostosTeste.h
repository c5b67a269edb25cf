#pragma once
// Fixture of the tax-group tests: a document of layout 4.00 (an NFC-e of
// São Paulo by a normal-regime issuer, one item) with the tax-group writer
// on a minimal engine, whose alert lines read "ID/TAG(DESCRICAO) - MSG".
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nfce/document/KacXmlWriter.h"
#include "nfce/document/model/NFe.h"
#include "nfce/document/writer/GeradorImpostos.h"

namespace Kestro::PDV::Fiscal::NFe::Teste {

class TEscritorImpostosTeste : public TKacXmlWriter {
public:
    struct TOpcoes : TKacXmlWriterOptions, TOpcoesImpostosNFe {};

    TEscritorImpostosTeste() { Opcoes().FormatoAlerta = QStringLiteral("%ID%/%TAG%(%DESCRICAO%) - %MSG%"); }
    bool GerarXml() override { return true; }
    TOpcoes& OpcoesImpostos() { return static_cast<TOpcoes&>(Opcoes()); }

protected:
    std::unique_ptr<TKacXmlWriterOptions> CreateOptions() override { return std::make_unique<TOpcoes>(); }
};

struct TCenarioImpostos {
    TNFe NFe;
    TEscritorImpostosTeste Escritor;
    TGeradorImpostosNFe Gerador{Escritor, NFe, Escritor.OpcoesImpostos()};

    TCenarioImpostos() {
        NFe.infNFe.Versao = 4.00;
        NFe.Ide.modelo = 65;
        NFe.Ide.cUF = 35;
        NFe.Emit.CRT = crtRegimeNormal;
        NFe.Det.New().Prod.CFOP = QStringLiteral("5102");
        Gerador.IniciarDocumento();
        Gerador.ModelosDFe = mdfNFCe;
    }

    TDetCollectionItem& Item() { return NFe.Det.Items(0); }
    TImposto& Imposto() { return Item().Imposto; }
    TOpcoesImpostosNFe& Opcoes() { return Escritor.OpcoesImpostos(); }
    std::string Alertas() const { return Escritor.ListaDeAlertas.join(u'\n').toStdString(); }
};

// The element as text; "-" for nothing.
inline std::string Xml(const TKacXmlNode& no) { return no.IsNull() ? "-" : no.OuterXml().toStdString(); }
inline std::string Xml(const std::vector<TKacXmlNode>& nos) {
    std::string s;
    for (const auto& no : nos)
        s += Xml(no);
    return s.empty() ? "-" : s;
}

inline TDecimal D(const char* s) { return TDecimal::Parse(QString::fromLatin1(s)); }

// One row of a golden-fragment table: the data put into the scenario and
// the exact element text and alert lines expected back.
struct TCasoGrupo {
    const char* Nome;
    std::function<void(TCenarioImpostos&)> Preparar;
    std::string Xml;
    std::string Alertas;
};

// Runs every row with a fresh scenario through the routine under test.
inline void ConferirCasos(const std::vector<TCasoGrupo>& casos,
                          const std::function<std::string(TCenarioImpostos&)>& gerar) {
    for (const TCasoGrupo& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        TCenarioImpostos c;
        caso.Preparar(c);
        EXPECT_EQ(gerar(c), caso.Xml);
        EXPECT_EQ(c.Alertas(), caso.Alertas);
    }
}

} // namespace Kestro::PDV::Fiscal::NFe::Teste
