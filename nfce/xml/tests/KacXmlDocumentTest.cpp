#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <cstring>

#include "nfce/xml/KacXmlDocument.h"

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::Xml;

namespace {
const QString NsNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

std::string Std(const QString& s) { return s.toStdString(); }
} // namespace

TEST(KacXmlDocument, GravaComoOEscritorPrecisa) {
    TKacXmlDocument doc;
    auto raiz = doc.CreateElement(QStringLiteral("NFe"), NsNFe);
    doc.SetRoot(raiz);
    // Same namespace again on a child: must not be declared twice.
    auto inf = raiz.AppendChild(doc.CreateElement(QStringLiteral("infNFe"), NsNFe));
    inf.SetAttribute(QStringLiteral("Id"), QStringLiteral("NFe123"));
    auto ide = inf.AppendChild(doc.CreateElement(QStringLiteral("ide")));
    ide.AppendChild(doc.CreateElement(QStringLiteral("vazio")));
    auto x = ide.AppendChild(doc.CreateElement(QStringLiteral("xNome")));
    x.SetContent(QStringLiteral("A & B <Ltda> \"João\""));
    auto q = inf.AppendChild(doc.CreateElement(QStringLiteral("qrCode")));
    q.SetContentCDATA(QStringLiteral("https://x/?a=1&b=2"));

    EXPECT_EQ(Std(doc.SaveToXml({.OmitirDeclaracao = true})),
              "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe123\"><ide><vazio></vazio>"
              "<xNome>A &amp; B &lt;Ltda&gt; \"João\"</xNome></ide>"
              "<qrCode><![CDATA[https://x/?a=1&b=2]]></qrCode></infNFe></NFe>");
    // With the declaration: no line break after it nor at the end.
    const QByteArray comDecl = doc.SaveToBytes();
    EXPECT_TRUE(comDecl.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe ")) << comDecl.constData();
    EXPECT_FALSE(comDecl.contains('\n'));
    EXPECT_EQ(Std(x.OuterXml()), "<xNome>A &amp; B &lt;Ltda&gt; \"João\"</xNome>");
    EXPECT_EQ(xmlDocGetRootElement(doc.NativeHandle()), raiz.NativeHandle());
}

TEST(KacXmlDocument, ArvoreMontadaTemOsNamespacesDoTexto) {
    // What the tree says must be what its text reads back as: elements made
    // without a namespace belong to the default one in scope once attached.
    TKacXmlDocument doc;
    auto raiz = doc.CreateElement(QStringLiteral("NFe"), NsNFe);
    doc.SetRoot(raiz);
    auto inf = doc.CreateElement(QStringLiteral("infNFe"));
    auto ide = inf.AppendChild(doc.CreateElement(QStringLiteral("ide")));
    auto proprio = inf.AppendChild(doc.CreateElement(QStringLiteral("Signature"), QStringLiteral("urn:sig")));
    auto dentro = proprio.AppendChild(doc.CreateElement(QStringLiteral("SignedInfo")));
    auto literal = inf.AppendChild(doc.CreateElement(QStringLiteral("p:x")));
    EXPECT_TRUE(ide.NamespaceURI().isEmpty()) << "nothing in scope yet";
    raiz.AppendChild(inf);
    EXPECT_EQ(Std(inf.NamespaceURI()), Std(NsNFe));
    EXPECT_EQ(Std(ide.NamespaceURI()), Std(NsNFe));
    EXPECT_EQ(Std(proprio.NamespaceURI()), "urn:sig");
    EXPECT_EQ(Std(dentro.NamespaceURI()), "urn:sig");
    EXPECT_TRUE(literal.NamespaceURI().isEmpty());
    auto tarde = ide.AppendChild(doc.CreateElement(QStringLiteral("cUF")));
    EXPECT_EQ(Std(tarde.NamespaceURI()), Std(NsNFe));

    TKacXmlDocument lido;
    lido.LoadFromXml(doc.SaveToBytes());
    EXPECT_EQ(Std(lido.Root().FindAnyNs(QStringLiteral("infNFe")).FindAnyNs(QStringLiteral("ide")).NamespaceURI()),
              Std(NsNFe));
    EXPECT_EQ(Std(doc.SaveToXml({.OmitirDeclaracao = true})),
              "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe><ide><cUF></cUF></ide>"
              "<Signature xmlns=\"urn:sig\"><SignedInfo></SignedInfo></Signature><p:x></p:x></infNFe></NFe>");

    // A removed child stays usable and leaves the tree.
    inf.RemoveChild(ide);
    EXPECT_EQ(Std(tarde.Name()), "cUF");
    EXPECT_TRUE(inf.FindAnyNs(QStringLiteral("ide")).IsNull());
}

TEST(KacXmlDocument, AtributoXmlnsViraNamespace) {
    TKacXmlDocument doc;
    auto raiz = doc.CreateElement(QStringLiteral("nfeProc"));
    raiz.SetAttribute(QStringLiteral("xmlns"), NsNFe);
    raiz.SetAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    doc.SetRoot(raiz);
    auto sig = raiz.AppendChild(
        doc.CreateElement(QStringLiteral("ds:Signature"), QStringLiteral("http://www.w3.org/2000/09/xmldsig#")));
    EXPECT_EQ(Std(raiz.NamespaceURI()), Std(NsNFe));
    EXPECT_EQ(Std(sig.Prefix()), "ds");
    EXPECT_EQ(Std(sig.LocalName()), "Signature");
    EXPECT_EQ(Std(doc.SaveToXml({.OmitirDeclaracao = true})),
              "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
              "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"></ds:Signature></nfeProc>");
}

TEST(KacXmlDocument, LeituraEBuscas) {
    TKacXmlDocument doc;
    doc.LoadFromXml(QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">\n"
        "  <NFe><infNFe Id=\"NFe35\" versao=\"4.00\"><det nItem=\"1\"/><det nItem=\"2\"/>"
        "<xNome> Jo&#227;o &amp; Cia </xNome><q><![CDATA[a<b]]></q></infNFe>"
        "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"/></NFe>\n"
        "</nfeProc>\n"));
    auto raiz = doc.Root();
    ASSERT_TRUE(raiz);
    EXPECT_EQ(Std(raiz.Attribute(QStringLiteral("versao")).Content()), "4.00");
    EXPECT_TRUE(raiz.Attribute(QStringLiteral("Id")).IsNull());
    ASSERT_EQ(raiz.Childrens().size(), 1u); // the blank text around NFe is skipped
    auto nfe = raiz.Find(QStringLiteral("NFe"));
    auto inf = nfe.FindAnyNs(QStringLiteral("infNFe"));
    ASSERT_TRUE(inf);
    EXPECT_EQ(inf.FindAll(QStringLiteral("det")).size(), 2u);
    EXPECT_EQ(Std(inf.FindAll(QStringLiteral("det"))[1].Attribute(QStringLiteral("nItem")).Content()), "2");
    EXPECT_EQ(Std(inf.Find(QStringLiteral("xNome")).Content()), " João & Cia ");
    EXPECT_EQ(Std(inf.Find(QStringLiteral("q")).Content()), "a<b");
    // Exact name needs the prefix; the local-name search ignores it.
    EXPECT_TRUE(nfe.Find(QStringLiteral("Signature")).IsNull());
    EXPECT_TRUE(nfe.Find(QStringLiteral("ds:Signature")));
    EXPECT_TRUE(nfe.FindAnyNs(QStringLiteral("Signature")));
    EXPECT_EQ(nfe.FindAllAnyNs(QStringLiteral("Signature")).size(), 1u);
    EXPECT_EQ(inf.Parent(), nfe);
    EXPECT_TRUE(raiz.Parent().IsNull());
    // Null handles answer empty.
    TKacXmlNode nada;
    EXPECT_TRUE(nada.Find(QStringLiteral("x")).IsNull());
    EXPECT_TRUE(nada.Content().isEmpty());
    EXPECT_TRUE(nada.Childrens().empty());
}

TEST(KacXmlDocument, CodificacaoDaDeclaracao) {
    TKacXmlDocument doc;
    QByteArray latin1("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Jo\xe3o</a>");
    doc.LoadFromXml(latin1);
    EXPECT_EQ(Std(doc.Root().Content()), "João");
    // Saved back always as UTF-8 with the declaration saying so.
    EXPECT_EQ(doc.SaveToBytes(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>Jo\xc3\xa3o</a>"));
    // Text already decoded: the declared encoding is ignored.
    doc.LoadFromXml(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Avó</a>"));
    EXPECT_EQ(Std(doc.Root().Content()), "Avó");
}

TEST(KacXmlDocument, TextoGravadoComoUtf8ByteAByte) {
    // A tree built here carries no encoding of its own: the text is still
    // UTF-8 as is, never character references, and a control character in a
    // text is kept, not dropped.
    TKacXmlDocument doc;
    auto raiz = doc.CreateElement(QStringLiteral("a"));
    doc.SetRoot(raiz);
    raiz.SetAttribute(QStringLiteral("x"), QStringLiteral("Jo\u00e3o \u20ac \u65e5 \"q\" <&> \t\n\r"));
    auto t = raiz.AppendChild(doc.CreateElement(QStringLiteral("t")));
    t.SetContent(QStringLiteral("Av\u00f3 \u20ac \u65e5\u672c <&> \" ' \t\r\u0001"));
    raiz.AppendChild(doc.CreateElement(QStringLiteral("c"))).SetContentCDATA(QStringLiteral("a<b a\u00e7\u00e3o"));
    raiz.AppendChild(doc.CreateElement(QStringLiteral("v")));
    const QByteArray corpo =
        "<a x=\"Jo\xc3\xa3o \xe2\x82\xac \xe6\x97\xa5 &quot;q&quot; &lt;&amp;&gt; &#9;&#10;&#13;\">"
        "<t>Av\xc3\xb3 \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac &lt;&amp;&gt; \" ' \t&#13;\x01</t>"
        "<c><![CDATA[a<b a\xc3\xa7\xc3\xa3o]]></c><v></v></a>";
    EXPECT_EQ(doc.SaveToBytes({.OmitirDeclaracao = true}), corpo);
    EXPECT_EQ(doc.SaveToBytes(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + corpo);
    EXPECT_EQ(doc.SaveToXml({.OmitirDeclaracao = true}).toUtf8(), corpo);
    EXPECT_EQ(t.OuterXml().toUtf8(), corpo.mid(corpo.indexOf("<t>"), corpo.indexOf("<c>") - corpo.indexOf("<t>")));

    // Indented: the declaration and every element on a line of its own.
    TKacXmlDocument curto;
    curto.LoadFromXml(QByteArray("<r><b>1</b></r>"));
    EXPECT_EQ(curto.SaveToBytes({.Identar = true}),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n  <b>1</b>\n</r>\n"));

    // Far beyond the pieces libxml2 hands over at a time, with characters of
    // two and three bytes across every boundary: nothing lost or repeated.
    QString longo;
    QByteArray longoUtf8;
    for (int i = 0; i < 6000; ++i) {
        longo += QStringLiteral("\u00e3\u20ac&");
        longoUtf8 += "\xc3\xa3\xe2\x82\xac&amp;";
    }
    TKacXmlDocument grande;
    auto g = grande.CreateElement(QStringLiteral("g"));
    grande.SetRoot(g);
    g.SetAttribute(QStringLiteral("v"), longo);
    g.SetContent(longo);
    EXPECT_EQ(grande.SaveToBytes({.OmitirDeclaracao = true}), "<g v=\"" + longoUtf8 + "\">" + longoUtf8 + "</g>");
}

TEST(KacXmlDocument, LeitorSeguroRecusaDoctypeEEntidades) {
    const char* casos[] = {
        // entity expansion
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]><r>&b;</r>",
        // external entity
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>",
        // external DTD over the network
        "<!DOCTYPE r SYSTEM \"http://127.0.0.1:1/x.dtd\"><r/>",
    };
    for (const char* c : casos) {
        TKacXmlDocument doc;
        try {
            doc.LoadFromXml(QByteArray(c));
            ADD_FAILURE() << "aceitou: " << c;
        } catch (const EKacXmlException& e) {
            EXPECT_EQ(Std(e.Mensagem()), "XML com declaração DOCTYPE não é aceito.");
        }
        EXPECT_TRUE(doc.Root().IsNull());
    }
    // An undeclared entity is a plain parse error; nothing is fetched.
    TKacXmlDocument doc;
    EXPECT_THROW(doc.LoadFromXml(QByteArray("<r>&x;</r>")), EKacXmlException);
}

TEST(KacXmlDocument, ErroDeLeituraDeixaDocumentoVazioEUtil) {
    TKacXmlDocument doc;
    doc.LoadFromXml(QByteArray("<a><b/></a>"));
    auto antigo = doc.CreateElement(QStringLiteral("solto")); // never attached
    (void)antigo;
    for (const char* ruim : {"", "<a>", "<a></b>", "texto"}) {
        try {
            doc.LoadFromXml(QByteArray(ruim));
            ADD_FAILURE() << ruim;
        } catch (const EKacXmlException& e) {
            EXPECT_FALSE(e.Mensagem().isEmpty()) << ruim;
        }
        EXPECT_TRUE(doc.Root().IsNull());
    }
    doc.SetRoot(doc.CreateElement(QStringLiteral("ok")));
    EXPECT_EQ(Std(doc.SaveToXml({.OmitirDeclaracao = true})), "<ok></ok>");
}

TEST(KacXmlDocument, NosSoltosETrocadosSobrevivemAteOFim) {
    // Handles to removed or replaced nodes stay valid while the document lives.
    TKacXmlDocument doc;
    auto a = doc.CreateElement(QStringLiteral("a"));
    doc.SetRoot(a);
    auto b = a.AppendChild(doc.CreateElement(QStringLiteral("b")));
    b.AppendChild(doc.CreateElement(QStringLiteral("c")));
    a.SetContent(QStringLiteral("texto")); // b leaves the tree
    EXPECT_EQ(Std(b.Name()), "b");
    EXPECT_EQ(b.Childrens().size(), 1u);
    auto nova = doc.CreateElement(QStringLiteral("nova"));
    doc.SetRoot(nova); // a leaves as the former root
    nova.AppendChild(b); // moved back in
    EXPECT_EQ(Std(doc.SaveToXml({.OmitirDeclaracao = true})), "<nova><b><c></c></b></nova>");
    EXPECT_EQ(Std(a.Content()), "texto");
    EXPECT_THROW(b.AppendChild(nova), EKacXmlException); // a node cannot hold its ancestor
    TKacXmlDocument outro;
    EXPECT_THROW(nova.AppendChild(outro.CreateElement(QStringLiteral("x"))), EKacXmlException);
}

// libxml2 keeps one text to 10,000,000 bytes only where it joins pieces of
// it; a text taken in one piece must be refused all the same.
TEST(KacXmlDocument, TextoAcimaDoLimiteDoLeitorRecusado) {
    const QByteArray grande(10000001, 'a');
    const QByteArray casos[] = {
        "<a><c>z</c><b>" + grande + "</b><c>z</c></a>",
        "<a><b><![CDATA[" + grande + "]]></b></a>",
        "<a><b x=\"" + grande + "\"/></a>",
    };
    for (const QByteArray& xml : casos) {
        const bool atributo = &xml == &casos[2];
        for (bool comoTexto : {false, true}) {
            TKacXmlDocument doc;
            try {
                if (comoTexto)
                    doc.LoadFromXml(QString::fromLatin1(xml));
                else
                    doc.LoadFromXml(xml);
                ADD_FAILURE() << "aceito: " << xml.left(20).constData();
            } catch (const EKacXmlException& e) {
                // An attribute that long may fail the parse on its way (its tag never ends).
                EXPECT_TRUE(atributo || e.Mensagem().startsWith(QStringLiteral("O XML excede um limite do leitor de XML")))
                    << Std(e.Mensagem());
            }
            EXPECT_TRUE(doc.Root().IsNull());
        }
    }
    // At the limit it reads.
    TKacXmlDocument doc;
    doc.LoadFromXml("<a><b>" + QByteArray(10000000, 'a') + "</b></a>");
    EXPECT_EQ(doc.Root().Content().size(), 10000000);
}

// An element named by a C string takes the text the string holds now, in
// whatever document the name was last used, and the same namespaces as one
// named by a text.
TEST(KacXmlDocument, ElementoNomeadoPorTextoCAsciiComoPorTexto) {
    char nome[8] = "vProd";
    TKacXmlDocument doc;
    auto raiz = doc.CreateElement(QStringLiteral("det"), NsNFe);
    doc.SetRoot(raiz);
    raiz.AppendChild(doc.CreateElementAscii(nome)).SetContentUtf8("1.50", 4);
    std::strcpy(nome, "vDesc");
    raiz.AppendChild(doc.CreateElementAscii(nome)).SetContent(QStringLiteral("0.10"));
    raiz.AppendChild(doc.CreateElement(QStringLiteral("vDesc"))).SetContentUtf8("", 0);
    EXPECT_EQ(Std(doc.SaveToXml({.OmitirDeclaracao = true})),
              "<det xmlns=\"http://www.portalfiscal.inf.br/nfe\"><vProd>1.50</vProd><vDesc>0.10</vDesc>"
              "<vDesc></vDesc></det>");
    for (const auto& no : raiz.Childrens())
        EXPECT_EQ(Std(no.NamespaceURI()), Std(NsNFe));

    // After the document starts over (a new dictionary), and after a read.
    doc.Clear();
    doc.SetRoot(doc.CreateElementAscii(nome));
    EXPECT_EQ(Std(doc.Root().Name()), "vDesc");
    doc.LoadFromXml(QByteArrayLiteral("<a><vDesc/></a>"));
    doc.Root().AppendChild(doc.CreateElementAscii(nome));
    EXPECT_EQ(Std(doc.SaveToXml({.OmitirDeclaracao = true})), "<a><vDesc></vDesc><vDesc></vDesc></a>");
}

// Short texts are held inside their node: read, replaced, copied and
// written like any other, on either side of the length that fits.
TEST(KacXmlDocument, TextoCurtoGuardadoNoProprioNo) {
    TKacXmlDocument doc;
    auto raiz = doc.CreateElement(QStringLiteral("r"));
    doc.SetRoot(raiz);
    const char* textos[] = {"1", "123456789012345", "1234567890123456", "A&B<C>"};
    for (const char* t : textos) {
        auto no = raiz.AppendChild(doc.CreateElementAscii("v"));
        no.SetContentUtf8(t, int(std::strlen(t)));
        EXPECT_EQ(Std(no.Content()), t);
        EXPECT_EQ(Std(no.ChildrensWithText().at(0).Content()), t);
    }
    EXPECT_EQ(Std(raiz.OuterXmlAutonomo()),
              "<r><v>1</v><v>123456789012345</v><v>1234567890123456</v><v>A&amp;B&lt;C&gt;</v></r>");
    auto primeiro = raiz.Childrens().at(0);
    auto texto = primeiro.ChildrensWithText().at(0);
    primeiro.SetContent(QStringLiteral("trocado"));
    EXPECT_EQ(Std(texto.Content()), "1"); // the former text node stays readable
    raiz.RemoveChild(raiz.Childrens().at(1));
    EXPECT_EQ(Std(doc.SaveToXml({.OmitirDeclaracao = true})),
              "<r><v>trocado</v><v>1234567890123456</v><v>A&amp;B&lt;C&gt;</v></r>");
}
