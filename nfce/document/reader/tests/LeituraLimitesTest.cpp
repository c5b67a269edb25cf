// What the reader refuses before or while parsing (documents above its size
// limit, texts above the parser's, more items than the layout allows) and
// how it reports numbers it cannot read. Large inputs are made here, at run
// time; none is kept in the tree.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>

#include "nfce/document/reader/tests/LeituraTeste.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal::NFe {
namespace {

using namespace Teste;

const QString kDet = QStringLiteral(R"(<det nItem="1">)");

// The test NFC-e with its item repeated until it has `itens` of them.
QString ComItens(int itens) {
    const QString xml = NFCeLeitura();
    const qsizetype ini = xml.indexOf(kDet), fim = xml.indexOf(QStringLiteral("</det>")) + 6;
    const QString det = xml.mid(ini, fim - ini);
    QString todos;
    todos.reserve(det.size() * itens + 8 * itens);
    for (int i = 1; i <= itens; ++i)
        todos += QString(det).replace(kDet, QStringLiteral(R"(<det nItem="%1">)").arg(i));
    return xml.left(ini) + todos + xml.mid(fim);
}

template <typename E> QString Falha(const std::function<void()> &f) {
    try {
        f();
    } catch (const E &e) {
        return e.Mensagem();
    } catch (const std::exception &e) {
        return QStringLiteral("<outra exceção> ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("<aceito>");
}

TEST(LeituraLimites, NumerosIlegiveisSaoLidosComoZeroEApontadosComSeuCampo) {
    const struct {
        const char *de, *para;
        std::function<QString(const TNFe &)> valor; // what the model holds afterwards
        const char *alerta;                         // empty: none
    } casos[] = {
        {"<qCom>1.0000</qCom>", "<qCom>1e400</qCom>", [](const TNFe &n) { return n.Det[0].Prod.qCom.TextoInvariante(); },
         "Campo infNFe/det[1]/prod/qCom: valor numérico \"1e400\" ilegível, lido como 0"},
        {"<qCom>1.0000</qCom>", "<qCom>NaN</qCom>", [](const TNFe &n) { return n.Det[0].Prod.qCom.TextoInvariante(); },
         "Campo infNFe/det[1]/prod/qCom: valor numérico \"NaN\" ilegível, lido como 0"},
        {"<qCom>1.0000</qCom>", "<qCom>-INF</qCom>", [](const TNFe &n) { return n.Det[0].Prod.qCom.TextoInvariante(); },
         "Campo infNFe/det[1]/prod/qCom: valor numérico \"-INF\" ilegível, lido como 0"},
        {"<qCom>1.0000</qCom>", "<qCom>0x10</qCom>", [](const TNFe &n) { return n.Det[0].Prod.qCom.TextoInvariante(); },
         "Campo infNFe/det[1]/prod/qCom: valor numérico \"0x10\" ilegível, lido como 0"},
        {"<qCom>1.0000</qCom>", "<qCom>１.０</qCom>", [](const TNFe &n) { return n.Det[0].Prod.qCom.TextoInvariante(); },
         "Campo infNFe/det[1]/prod/qCom: valor numérico \"１.０\" ilegível, lido como 0"},
        {"<vICMS>1.80</vICMS><vProd>", "<vICMS>1234567890123456789012345678901234567890</vICMS><vProd>",
         [](const TNFe &n) { return n.Total.ICMSTot.vICMS.TextoInvariante(); },
         "Campo infNFe/total/ICMSTot/vICMS: valor numérico \"1234567890123456789012345678901234567890\" ilegível, "
         "lido como 0"},
        // Integers keep their digits, as they always did, and say so.
        {"<cNF>00000001</cNF>", "<cNF>0x10</cNF>", [](const TNFe &n) { return QString::number(n.Ide.cNF); },
         "Campo infNFe/ide/cNF: valor numérico \"0x10\" ilegível, lido como 10"},
        {"<nNF>1</nNF>", "<nNF>1234567890123456789012345678901234567890</nNF>",
         [](const TNFe &n) { return QString::number(n.Ide.nNF); },
         "Campo infNFe/ide/nNF: valor numérico \"1234567890123456789012345678901234567890\" ilegível, lido como 0"},
        {"<nNF>1</nNF>", "<nNF>１２</nNF>", [](const TNFe &n) { return QString::number(n.Ide.nNF); },
         "Campo infNFe/ide/nNF: valor numérico \"１２\" ilegível, lido como 0"},
        // What the layout writes reads without a word.
        {"<qCom>1.0000</qCom>", "<qCom>1.0000</qCom>", [](const TNFe &n) { return n.Det[0].Prod.qCom.TextoInvariante(); },
         ""},
        {"<qCom>1.0000</qCom>", "<qCom>  </qCom>", [](const TNFe &n) { return n.Det[0].Prod.qCom.TextoInvariante(); },
         ""},
    };
    const QString esperados[] = {"0", "0", "0", "0", "0", "0", "10", "0", "0", "1", "0"};
    int i = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.para);
        TNFe nfe;
        TNFeXmlReader leitor(nfe);
        leitor.Arquivo = Trocar(NFCeLeitura(), QString::fromUtf8(c.de), QString::fromUtf8(c.para));
        ASSERT_TRUE(leitor.LerXml());
        EXPECT_EQ(c.valor(nfe), esperados[i++]);
        EXPECT_EQ(leitor.ListaDeAlertas, *c.alerta ? QStringList{QString::fromUtf8(c.alerta)} : QStringList());
    }

    // A new read starts with no alert.
    TNFe nfe;
    TNFeXmlReader leitor(nfe);
    leitor.Arquivo = Trocar(NFCeLeitura(), QStringLiteral("<qCom>1.0000</qCom>"), QStringLiteral("<qCom>NaN</qCom>"));
    leitor.LerXml();
    TNFe outra;
    leitor.SetNFe(&outra);
    leitor.Arquivo = NFCeLeitura();
    leitor.LerXml();
    EXPECT_TRUE(leitor.ListaDeAlertas.isEmpty());
}

TEST(LeituraLimites, MaisDe990ItensSaoRecusados) {
    TNFe nfe;
    TNFeXmlReader leitor(nfe);
    leitor.Arquivo = ComItens(990);
    ASSERT_TRUE(leitor.LerXml());
    EXPECT_EQ(nfe.Det.Count(), 990);

    EXPECT_EQ(ErroDaLeitura(ComItens(991)), QStringLiteral("O documento tem 991 itens (det); o máximo permitido é 990."));
}

TEST(LeituraLimites, DocumentoAcimaDoLimiteRecusadoAntesDeSerLido) {
    const QString limite = QStringLiteral("O XML tem mais de %1 bytes, o limite aceito na leitura.");

    // Text: a document just above the default limit that is not even
    // well-formed; refused for its size, so the parser never sees it.
    QString grande = NFCeLeitura();
    grande.chop(QStringLiteral("</NFe>").size());
    grande += QString(TKacXmlReader::TamanhoMaximoPadrao, u'x');
    TNFe nfe;
    TNFeXmlReader leitor(nfe);
    leitor.Arquivo = grande;
    EXPECT_EQ(Falha<ELeituraXml>([&] { leitor.LerXml(); }), limite.arg(TKacXmlReader::TamanhoMaximoPadrao));
    grande.clear();

    // Multi-byte characters count as their UTF-8 bytes.
    leitor.TamanhoMaximo = 3000;
    leitor.Arquivo = Trocar(NFCeLeitura(), QStringLiteral("<xProd>CAFE</xProd>"),
                            QStringLiteral("<xProd>%1</xProd>").arg(QString(1000, QChar(0x20AC))));
    EXPECT_EQ(Falha<ELeituraXml>([&] { leitor.LerXml(); }), limite.arg(3000));
    leitor.TamanhoMaximo = 6000;
    EXPECT_TRUE(leitor.LerXml());

    // A 200 MB file (sparse: it costs no disk) is refused from its size, unread.
    const QString arquivo = QDir(Kestro::Teste::NovaPastaTemporaria()).filePath(QStringLiteral("grande.xml"));
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(NFCeLeitura().toUtf8());
        ASSERT_TRUE(f.resize(200LL * 1024 * 1024));
    }
    TNFeXmlReader deArquivo(nfe);
    EXPECT_EQ(Falha<ELeituraXml>([&] { deArquivo.CarregarArquivo(arquivo); }), limite.arg(TKacXmlReader::TamanhoMaximoPadrao));
    EXPECT_TRUE(deArquivo.Arquivo.isEmpty());

    // A stream without a size is read only up to the limit.
    QByteArray bytes(4096, 'x');
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    deArquivo.TamanhoMaximo = 1000;
    EXPECT_EQ(Falha<ELeituraXml>([&] { deArquivo.CarregarArquivo(buffer); }), limite.arg(1000));
}

TEST(LeituraLimites, TextoAcimaDoLimiteDoLeitorXmlRecusado) {
    // Under the size limit, but one text beyond the parser's 10,000,000 bytes.
    const QString xml = Trocar(NFCeLeitura(), QStringLiteral("<xProd>CAFE</xProd>"),
                               QStringLiteral("<xProd>%1</xProd>").arg(QString(10000001, u'a')));
    ASSERT_LT(xml.size(), TKacXmlReader::TamanhoMaximoPadrao);
    const QString erro = Falha<EKacXmlException>([&] { Ler(xml); });
    EXPECT_TRUE(erro.startsWith(QStringLiteral("O XML excede um limite do leitor de XML"))) << erro.toStdString();
}

} // namespace
} // namespace Kestro::PDV::Fiscal::NFe
