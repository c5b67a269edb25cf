// The NFC-e QR code against hand-computed SHA-1 texts, the consultation
// address, the shipped table's addresses and the contingency key's check digit.
#include "NFeComponenteTeste.h"

#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/DFeException.h"
#include "nfce/document/model/NFe.h"
#include "testsupport/TesteUtil.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <gtest/gtest.h>

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::NFe;
using namespace Kestro::Teste;

namespace {

// Upper-case hex of the SHA-1 over the UTF-8 text, the form in which the expected addresses end.
QString Sha1(const QString& s) {
    return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha1).toHex()).toUpper();
}

const QString kBase = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");

// The document is filled by hand and never signed, so the digest is a fixed text and the expected
// address can be worked out in full. Each test calls Chave before asking for the address, since
// the key is the first thing in it.
struct QRCode : ::testing::Test {
    QString Docs = NovaPastaTemporaria();
    TKacNFe Comp;
    TNFe Nfe;
    void SetUp() override {
        ConfigurarComponente(Comp, Docs);
        // The lookup's own table: only the 2.00 address.
        Comp.Configuracoes().WebServices().Params =
            QStringList{QStringLiteral("[NFCe_SP_H]"), QStringLiteral("URL-QRCode_2.00=") + kBase};
        // Reads the table again; without this the lookup would still have the one that
        // ConfigurarComponente loaded, which has no QR code address.
        Comp.LerParamsIni(false);
        Nfe.infNFe.Versao = 4.0;
        Nfe.Ide.modelo = 65;
        Nfe.Ide.cUF = 35;
        Nfe.Ide.tpAmb = taHomologacao;
        // A fixed offset of -03:00, not the computer's local time, so day and written time are the
        // same on every machine.
        Nfe.Ide.dEmi = QDateTime(QDate(2026, 3, 7), QTime(10, 15, 30), Qt::OffsetFromUTC, -3 * 3600);
        Nfe.Total.ICMSTot.vNF = TDecimal::Parse(u"25.50");
        Nfe.Total.ICMSTot.vICMS = TDecimal::Parse(u"4.59");
        // The characters /, + and = have a special meaning in an address, so a digest copied in
        // without hex encoding would show in the comparison.
        Nfe.signature.DigestValue = QStringLiteral("kX8/+AbC=");
    }
    // 34 fixed digits, one for the emission type and 8 for the code make 43; CalcularDigitoChave
    // returns the 44th in dv. The ID has the prefix NFe in front, which the tests take off with
    // mid(3).
    void Chave(QChar tpEmis) {
        QString c = QStringLiteral("3526031122233300018165001000000123") + tpEmis + QStringLiteral("10000123");
        int dv = 0;
        CalcularDigitoChave(c, dv);
        Nfe.infNFe.ID = QStringLiteral("NFe") + c + QString::number(dv);
    }
};

// Online the text is key|2|2|1|hash; offline day, total and digest come before the 1. The hash
// covers everything from the key to the CSC number, followed directly by the CSC. The bar in front
// of the hash is not part of the hashed text.
TEST_F(QRCode, Versao2OnlineEOfflineIgualAoCalculoAMao) {
    // The characters of the Base64 text are turned into hex, not the bytes they encode: k, X, 8
    // and / give 6b58382f.
    const QString digestHex = QString::fromLatin1(QByteArray("kX8/+AbC=").toHex()); // SP: lower case
    struct TCaso {
        QChar tpEmis;
        QString meio;
    } casos[] = {{u'1', QString()}, {u'9', QStringLiteral("07|25.50|") + digestHex + u'|'}};
    for (const TCaso& c : casos) {
        Chave(c.tpEmis);
        const QString chave = Nfe.infNFe.ID.mid(3);
        const QString texto = chave + QStringLiteral("|2|2|") + c.meio;
        EXPECT_EQ(Comp.GetURLQRCode(Nfe), kBase + QStringLiteral("?p=") + texto + QStringLiteral("1|") +
                                              Sha1(texto + QStringLiteral("1") + kCSCTeste))
            << "tpEmis " << c.tpEmis.toLatin1();
    }
}

// Version 1 uses named parameters and keeps the zeros of the CSC number, 000001, where version 2
// writes 1. Its hash covers the text from chNFe= to the CSC number, with the CSC right behind it.
TEST_F(QRCode, Versao1EVersao3PelaConfiguracao) {
    Chave(u'1');
    const QString chave = Nfe.infNFe.ID.mid(3);
    Comp.Configuracoes().Geral().VersaoQRCode = veqr100;
    // The service table holds only the 2.00 address: version 1 takes the best key at or below it, none here.
    Comp.Configuracoes().WebServices().Params << QStringLiteral("URL-QRCode_1.00=") + kBase;
    Comp.LerParamsIni(false);
    // The time goes in with its offset, as hex of the written text, because : and + would not be
    // plain characters in the address.
    const QString dh = QString::fromLatin1(QByteArray("2026-03-07T10:15:30-03:00").toHex());
    const QString p = QStringLiteral("chNFe=%1&nVersao=100&tpAmb=2&dhEmi=%2&vNF=25.50&vICMS=4.59&digVal=%3&cIdToken=")
                          .arg(chave, dh, QString::fromLatin1(QByteArray("kX8/+AbC=").toHex()));
    EXPECT_EQ(Comp.GetURLQRCode(Nfe), kBase + u'?' + p + QStringLiteral("000001&cHashQRCode=") +
                                          Sha1(p + QStringLiteral("000001") + kCSCTeste));

    // An online note in version 3 has just key, version and environment, with no CSC number or
    // hash. The table has no 3.00 address, so one of a lower version serves.
    Comp.Configuracoes().Geral().VersaoQRCode = veqr300;
    EXPECT_EQ(Comp.GetURLQRCode(Nfe), kBase + QStringLiteral("?p=") + chave + QStringLiteral("|3|2"));
}

// Versions 1 and 2 both hash with the CSC, so both must refuse without it; version 3 has no such
// hash and is not in the list.
TEST_F(QRCode, SemCSCRecusado) {
    Chave(u'1');
    Comp.Configuracoes().Geral().SetCSC(QString());
    for (TVersaoQrCode v : {veqr100, veqr200}) {
        Comp.Configuracoes().Geral().VersaoQRCode = v;
        // Gives version 1 an address too, so the missing CSC is the one thing left to complain
        // about.
        Comp.Configuracoes().WebServices().Params << QStringLiteral("URL-QRCode_1.00=") + kBase;
        Comp.LerParamsIni(false);
        try {
            (void)Comp.GetURLQRCode(Nfe);
            ADD_FAILURE() << "sem exceção";
        } catch (const EKacNFeException& e) {
            EXPECT_EQ(e.Mensagem(), QStringLiteral("CSC nao configurado para o QR Code da NFC-e"));
        }
    }
}

// The key has 36 digits: state 2, emission type 1, CNPJ or CPF 14, total in cents 14, one flag
// each for ICMS and ST, day 2 and the check digit. The three cases differ in all the parts before
// that digit.
TEST(ChaveContingencia, DigitoVerificadorPorTabela) {
    struct TCaso {
        QString uf, doc, vNF, vICMS, vST;
        TKacTipoEmissao tpEmis;
        int dia;
    } casos[] = {
        {QStringLiteral("SP"), QStringLiteral("12345678909"), QStringLiteral("150.00"), QStringLiteral("27.00"),
         QStringLiteral("0"), teContingencia, 5},
        {QStringLiteral("EX"), QStringLiteral("12345678909"), QStringLiteral("0.125"), QStringLiteral("0"),
         QStringLiteral("0"), teNormal, 28},
        {QStringLiteral("MT"), QStringLiteral("11222333000181"), QStringLiteral("99999.995"), QStringLiteral("0"),
         QStringLiteral("1.00"), teSVCRS, 31},
    };
    // The two fractional totals are exact ties: 12.5 cents gives 12 and 9999999.5 gives 10000000,
    // so ties go to the even cent. Rounding up or cutting off would each fail one of them.
    for (const TCaso& c : casos) {
        TNFe nfe;
        nfe.Ide.tpNF = tnSaida;
        nfe.Ide.tpEmis = c.tpEmis;
        nfe.Ide.dEmi = QDateTime(QDate(2026, 1, c.dia), QTime(12, 0));
        nfe.Dest.EnderDest.UF = c.uf;
        // The customer abroad has UF EX but a São Paulo city code, and 99 is still expected: EX
        // decides, not the city.
        nfe.Dest.EnderDest.cMun = c.uf == u"MT" ? 5103403 : 3550308;
        nfe.Dest.CNPJCPF = c.doc;
        nfe.Total.ICMSTot.vNF = TDecimal::Parse(c.vNF);
        nfe.Total.ICMSTot.vICMS = TDecimal::Parse(c.vICMS);
        nfe.Total.ICMSTot.vST = TDecimal::Parse(c.vST);
        const QString chave = TKacNFe::GerarChaveContingencia(nfe);
        ASSERT_EQ(chave.size(), 36) << chave.toStdString();
        // Expected body built by hand; the digit is mod 11 weights 2..9 from the right.
        const QString uf = c.uf == u"EX" ? QStringLiteral("99") : c.uf == u"MT" ? QStringLiteral("51") : QStringLiteral("35");
        // Contingency gives 2 and SVC-RS gives 7, while normal emission gives 0.
        const QString tipo = c.tpEmis == teContingencia ? QStringLiteral("2") : c.tpEmis == teSVCRS ? QStringLiteral("7") : QStringLiteral("0");
        // A customer abroad gets 14 zeros although a document number is set; an 11-digit CPF is
        // filled up on the left to 14.
        const QString doc = c.uf == u"EX" ? QString(14, u'0') : c.doc.rightJustified(14, u'0');
        const QString cents = c.vNF == u"0.125" ? QStringLiteral("12") : c.vNF == u"99999.995" ? QStringLiteral("10000000") : QStringLiteral("15000");
        // The flags are 1 when there is an ICMS or ST amount and 2 when it is zero; day 5 is
        // written as 05.
        const QString corpo = uf + tipo + doc + cents.rightJustified(14, u'0') +
                              (c.vICMS == u"0" ? u'2' : u'1') + (c.vST == u"0" ? u'2' : u'1') +
                              QStringLiteral("%1").arg(c.dia, 2, 10, QChar(u'0'));
        EXPECT_EQ(chave.left(35), corpo);
        int soma = 0;
        // i counts from the right, and i % 8 makes the weights run 2 to 9 and start again at 2 on
        // the ninth digit.
        for (int i = 0; i < 35; ++i) soma += corpo.at(34 - i).digitValue() * (2 + i % 8);
        // Remainders 0 and 1 both give 0, since 11 and 10 are not single digits. The first case
        // sums to 407, which is 37 times 11, so its digit is 0.
        const int dv = soma % 11 <= 1 ? 0 : 11 - soma % 11;
        EXPECT_EQ(chave.right(1), QString::number(dv));
    }
}

} // namespace

// The shipped service table against the published address lists it is made
// from: every state, both environments, QR versions 2 and 3; then an NFC-e of
// each state signed in homologation.
TEST(TabelaQRCode, TodoEstadoAmbienteEVersaoTemEnderecoEConsulta) {
    // Reads a tab-separated table, leaving out blank lines and those that start with #. EXPECT is
    // used because gtest's ASSERT cannot stand in a lambda that returns a value; an unreadable
    // file gives an empty list, and the lookups below then fail.
    const auto linhas = [](const char* arquivo) {
        QFile f(PastaFontes() + QStringLiteral("/nfce/sefaz/servicos/dados/") + QLatin1String(arquivo));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo;
        QList<QStringList> r;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (!l.startsWith('#') && !l.trimmed().isEmpty())
                r << QString::fromUtf8(l.trimmed()).split(u'\t');
        return r;
    };
    QHash<QString, QString> qr, consulta; // "SP|H|2" -> address, "SP|H" -> address
    // Takes the state from column 1, the environment from 2, the first character of the version
    // from 6 and the address from 7. value(3) returns an empty text for a short row, so such a row
    // is passed over without an index error.
    for (const QStringList& c : linhas("sefaz-services.tsv"))
        if (c.value(3) == u"NfeConsultaQR")
            qr.insert(c[1] + (c[2] == u"producao" ? QStringLiteral("|P|") : QStringLiteral("|H|")) + c[6].left(1),
                      c[7]);
    // Here column 0 holds the environment, 1 for production, and column 1 the state.
    for (const QStringList& c : linhas("nfce-consulta-urls.tsv"))
        consulta.insert(c[1] + (c[0] == u"1" ? QStringLiteral("|P") : QStringLiteral("|H")), c[2]);

    TKacNFe comp;
    ConfigurarComponente(comp, NovaPastaTemporaria());
    // Removes the test section put in by ConfigurarComponente, so the lookups use the shipped
    // table.
    comp.Configuracoes().WebServices().Params.clear();
    comp.LerParamsIni(false);
    TNFe nfe;
    nfe.infNFe.Versao = 4.0;
    nfe.Ide.modelo = 65;
    nfe.Ide.dEmi = QDateTime(QDate(2026, 3, 7), QTime(10, 15, 30), Qt::OffsetFromUTC, -3 * 3600);
    nfe.signature.DigestValue = QStringLiteral("kX8/+AbC=");
    int casos = 0;
    for (const QString& uf : SiglasUF()) {
        for (TKacTipoAmbiente amb : {taProducao, taHomologacao}) {
            const QString ua = uf + (amb == taProducao ? QStringLiteral("|P") : QStringLiteral("|H"));
            nfe.Ide.cUF = UFtoCUF(uf);
            nfe.Ide.tpAmb = amb;
            QString c =
                QStringLiteral("%1260311222333000181650010000001231").arg(nfe.Ide.cUF) + QStringLiteral("10000123");
            int dv = 0;
            CalcularDigitoChave(c, dv);
            nfe.infNFe.ID = QStringLiteral("NFe") + c + QString::number(dv);
            for (TVersaoQrCode v : {veqr200, veqr300}) {
                const QString n = v == veqr200 ? QStringLiteral("2") : QStringLiteral("3");
                // value gives an empty text for a missing key, so a gap in the published list is
                // reported by name and the loop goes on to the next combination.
                const QString publicado = qr.value(ua + u'|' + n);
                EXPECT_FALSE(publicado.isEmpty())
                    << "sem endereco publicado " << ua.toStdString() << " v" << n.toStdString();
                comp.Configuracoes().Geral().VersaoQRCode = v;
                QString url;
                // The failure is captured as text, so one state without an address does not end
                // the test before the others are tried.
                const QString falha = MensagemDaFalha([&] { url = comp.GetURLQRCode(nfe); });
                EXPECT_EQ(falha, QString()) << ua.toStdString() << " v" << n.toStdString();
                // Address, key and version are compared together; the bar after the version keeps
                // it from being just the start of a longer number.
                EXPECT_TRUE(url.startsWith(publicado + QStringLiteral("?p=") + nfe.infNFe.ID.mid(3) + u'|' + n + u'|'))
                    << ua.toStdString() << " v" << n.toStdString() << ": " << url.toStdString();
                // The consultation address depends on state and environment alone, so both QR
                // versions are compared with the same entry.
                const QString urlChave = comp.GetURLConsultaNFCe(nfe.Ide.cUF, amb, 4.0);
                EXPECT_FALSE(urlChave.isEmpty()) << ua.toStdString();
                EXPECT_EQ(urlChave, consulta.value(ua)) << ua.toStdString() << " v" << n.toStdString();
                ++casos;
            }
        }
    }
    // 27 states, 2 environments and 2 versions make 108. Without this count an empty or shortened
    // state list would let the loops pass unnoticed.
    EXPECT_EQ(casos, 27 * 2 * 2);

    // And an NFC-e of every state signs in homologation with the terminal's QR version 2.
    comp.Configuracoes().Geral().VersaoQRCode = veqr200;
    for (const QString& uf : SiglasUF()) {
        TNFCeSimulada nota = Nota(1);
        nota.CUF = UFtoCUF(uf);
        // Emptied for each state, so the collection holds one note at a time; n refers to a note
        // in it and must not be used past the next Clear.
        comp.NotasFiscais().Clear();
        NotaFiscal& n = AdicionarNFCe(comp, nota);
        EXPECT_EQ(MensagemDaFalha([&] { n.Assinar(); }), QString()) << uf.toStdString();
        // The QR code stored by Assinar must use the state's published homologation address, which
        // ties the signing path to the table checked above.
        EXPECT_TRUE(n.NFe().infNFeSupl.qrCode.startsWith(qr.value(uf + QStringLiteral("|H|2")) + QStringLiteral("?p=")))
            << uf.toStdString() << ": " << n.NFe().infNFeSupl.qrCode.toStdString();
        EXPECT_EQ(n.NFe().infNFeSupl.urlChave, consulta.value(uf + QStringLiteral("|H"))) << uf.toStdString();
    }
}
