// The checks of a legacy XML against its coupon: totals and payments by
// ABNT NBR 5891, the item bounds over real coupon items, and the validation
// of an offered copy signed with the test certificate.
#include "nfce/legacy/tests/FixtureLegado.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "nfce/legacy/ConferenciaXMLLegado.h"
#include "nfce/legacy/OperacoesNFCeLegada.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using NFe::TDecimal;
using Kestro::Teste::TerminalFiscalTeste;

// Amounts come in as text and are parsed as decimals, so a value such as 3.335 reaches the check
// exactly, without binary rounding. An empty payment list yields a note without any payment.
NFe::TNFe Nota(const char* total, std::initializer_list<const char*> pagamentos, const char* troco = "0") {
    NFe::TNFe n;
    n.Total.ICMSTot.vNF = TDecimal::Parse(QString::fromLatin1(total));
    for (const char* p : pagamentos)
        n.pag.New().vPag = TDecimal::Parse(QString::fromLatin1(p));
    n.pag.vTroco = TDecimal::Parse(QString::fromLatin1(troco));
    return n;
}

// The parse result is dereferenced unchecked, so the argument must be a valid amount.
Currency Moeda(const char* t) { return *Currency::FromString(QString::fromLatin1(t)); }

TEST(ConferenciaTotalNFe, TotalEPagamentosArredondadosACentavos) {
    const QString diverge = QStringLiteral("Pagamentos e troco originais divergem da venda; confira os comprovantes antes de corrigir");
    // An empty Erro means that the check must pass. In the first case 5.00 + 6.00 less 1.00 of
    // change gives the 10.00 sold. The negative payment also balances, -1.00 + 11.00 = 10.00, and
    // is still refused, so each payment's sign is checked apart from the sum. The negative change
    // gets its own message instead of the divergence one.
    const struct {
        const char* Caso;
        NFe::TNFe Nota;
        const char* Venda;
        QString Erro;
    } casos[] = {
        {"confere", Nota("10.00", {"5.00", "6.00"}, "1.00"), "10.00", {}},
        {"total zero", Nota("0", {"0"}), "10.00", QStringLiteral("Total fiscal invalido; revise a origem comercial")},
        {"venda diferente", Nota("10.00", {"10.00"}), "10.01",
         QStringLiteral("Total fiscal diverge da venda registrada; revise a origem sem alterar pagamentos")},
        {"pagamento negativo", Nota("10.00", {"-1.00", "11.00"}), "10.00", QStringLiteral("Pagamento fiscal invalido")},
        {"troco negativo", Nota("10.00", {"10.00"}, "-0.01"), "10.00", QStringLiteral("Troco fiscal invalido")},
        {"sem pagamento", Nota("10.00", {}), "10.00", diverge},
        // 3.335 + 3.335 + 3.33 is 10.00, but cent by cent 3.34 + 3.34 + 3.33.
        {"so soma antes de arredondar", Nota("10.00", {"3.335", "3.335", "3.33"}), "10.00", diverge},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Falha([&] { ConferirTotalEPagamentosNFe(&c.Nota, Moeda(c.Venda)); }), c.Erro) << c.Caso;
    // A missing note is a caller's error with its own exception type, so it is tested by type and
    // not by message as in the table.
    EXPECT_THROW(ConferirTotalEPagamentosNFe(nullptr, Moeda("1")), EArgumentNilException);
}

TEST_F(FixtureLegado, ItensDoCupomContraOsDoXMLComSuasTolerancias) {
    const TCupomTeste c = Cupom({.Chave = ChaveOffline(901)});
    // The emission is passed as text and cast in the database, so that the item row gets the
    // coupon's four decimals. Bound as a QDateTime it could lose the last one and no longer match
    // the coupon.
    FDados->Sql(QStringLiteral("insert into TB_CUPOM_ITEM (ECF, DT_EMISSAO, ID_ITEM, ID_PRODUTO, QUANTIDADE, VL_UNITARIO, "
                               "VL_DESCONTO, CANCELADO, CFOP) values (:T, cast(cast(:E as varchar(30)) as timestamp), 1, "
                               "1001, 1, 10, 0, 'N', 5102)"),
                {{"T", TerminalFiscalTeste}, {"E", c.Emissao}});
    // Builds a one-item note for the same product and CFOP as the coupon row, so that each case
    // differs in quantity, price or discount alone.
    const auto nota = [](const char* q, const char* preco, const char* desconto) {
        NFe::TNFe n;
        NFe::TProd& p = n.Det.New().Prod;
        p.cProd = QStringLiteral("1001");
        p.CFOP = QStringLiteral("5102");
        p.qCom = TDecimal::Parse(QString::fromLatin1(q));
        p.vUnCom = TDecimal::Parse(QString::fromLatin1(preco));
        p.vDesc = TDecimal::Parse(QString::fromLatin1(desconto));
        return n;
    };
    const QString diverge = QStringLiteral("Os produtos, quantidades ou precos do XML divergem do cupom.");
    // The coupon item is 1 unit at 10 without discount. The first case is off by 0.000005 in
    // quantity and 0.0005 in price and discount, and passes. Each of the others breaks one bound:
    // 0.0001 in quantity, 0.01 in price or 0.01 in discount.
    const struct {
        const char *Q, *Preco, *Desconto;
        QString Erro;
    } casos[] = {
        {"1.000005", "10.0005", "0.0005", {}},
        {"1.0001", "10", "0", diverge},
        {"1", "10.01", "0", diverge},
        {"1", "10", "0.01", diverge},
    };
    const TDocumentoFiscal d = Documento(c);
    for (const auto& k : casos)
        EXPECT_EQ(Falha([&] { ConferirXMLComItensCupom(*FConexao, d, c.Terminal, DataDe(c.Emissao), nota(k.Q, k.Preco, k.Desconto)); }),
                  k.Erro)
            << k.Q << ' ' << k.Preco << ' ' << k.Desconto;
    // Quantity and price agree here and the CFOP alone differs, 5405 against 5102. This check
    // names the item and product, so an operator can find the line.
    NFe::TNFe outroCFOP = nota("1", "10", "0");
    outroCFOP.Det[0].Prod.CFOP = QStringLiteral("5405");
    EXPECT_RECUSA((void)ConferirItensCupomComXML(*FConexao, d, c.Terminal, DataDe(c.Emissao), outroCFOP), EDocumentoFiscal,
                  "Dados da venda divergem do XML no item 1 (produto 1001).");
    // A note without items leaves the coupon's item unmatched. The comparison therefore runs both
    // ways and does not stop at the items the XML lists.
    EXPECT_RECUSA(ConferirXMLComItensCupom(*FConexao, d, c.Terminal, DataDe(c.Emissao), NFe::TNFe{}), EDocumentoFiscal,
                  "O cupom contem itens adicionais.");
}

TEST(CopiaXMLLegada, AssinaturaProtocoloDataEItensDaCopiaOferecida) {
    Kestro::Teste::TNFCeSimulada simulada;
    simulada.Numero = 902;
    // Emission type 9 is the offline contingency of the NFC-e, a document signed and handed out
    // before it is authorised, so a copy without protocol is legitimate.
    simulada.TpEmis = 9;
    const Kestro::Teste::TDocumentoAssinado assinado = Kestro::Teste::NFCeAssinada(simulada);
    const QString xml = QString::fromUtf8(assinado.Xml);
    TDocumentoFiscal d;
    d.Chave = assinado.Chave;
    // The expected emission is taken from the signed document itself, so the date agrees until the
    // test moves it by a day near the end.
    d.Emissao = QDateTime::fromString(assinado.DhEmi, Qt::ISODate);
    // Wraps the signed note in a processed document whose protocol carries the given digest. The
    // signed part is unchanged, so the signature stays valid and the digest decides the outcome.
    const auto autorizado = [&](const QString& digest) {
        return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") + xml +
               QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_SIM_4.00</verAplic><chNFe>") +
               assinado.Chave +
               QStringLiteral("</chNFe><dhRecbto>2026-12-21T10:00:00-03:00</dhRecbto><nProt>135260000000902</nProt><digVal>") +
               digest + QStringLiteral("</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt>"
                                       "</protNFe></nfeProc>");
    };
    TKacNFe componente;
    componente.Configuracoes().Geral().SetSSLLib(TSSLLib::libWinCrypt);
    // Counts how often the validation gets as far as the coupon's items, which the callback stands
    // for.
    int conferencias = 0;
    const auto validar = [&](const QString& texto, const char* total) {
        return ValidarCopiaXMLLegada(componente, d, texto, Moeda(total), {}, [&](const NFe::TNFe&) { ++conferencias; });
    };
    // An offline copy without protocol is accepted. Its identity carries the signature's digest
    // and an empty protocol, and the component's document list is left empty.
    const TIdentidadeCopiaXMLLegada original = validar(xml, "10.00");
    EXPECT_EQ(original.Digest, QString::fromLatin1(assinado.DigestValue));
    EXPECT_TRUE(original.Protocolo.isEmpty());
    EXPECT_EQ(componente.NotasFiscais().Count(), 0);
    EXPECT_EQ(validar(autorizado(original.Digest), "10.00").Protocolo, QStringLiteral("135260000000902"));

    // The note and its signature are intact, but the protocol's digest belongs to no such
    // signature, so the protocol cannot be taken as this document's.
    EXPECT_RECUSA((void)validar(autorizado(QStringLiteral("AAAA")), "10.00"), EDocumentoFiscal,
                  "O protocolo do XML nao corresponde a assinatura da NFC-e");
    QString adulterado = xml;
    // The product name is changed after signing, so the signed content no longer matches its
    // digest.
    adulterado.replace(QRegularExpression(QStringLiteral("<xProd>[^<]*</xProd>")), QStringLiteral("<xProd>OUTRO</xProd>"));
    EXPECT_RECUSA((void)validar(adulterado, "10.00"), EDocumentoFiscal,
                  "Recuperacao exige assinatura valida da NFC-e original");
    // The copy is intact but the coupon's total is 12.50 against 10.00 in the XML. This raises the
    // exception of the totals check, not EDocumentoFiscal as the other refusals do.
    EXPECT_RECUSA((void)validar(xml, "12.50"), EInvalidOpException,
                  "Total fiscal diverge da venda registrada; revise a origem sem alterar pagamentos");
    // Two notes in one text are refused even though they are identical: the copy must be one
    // document, with no choice between several.
    EXPECT_RECUSA((void)validar(xml + xml, "10.00"), EDocumentoFiscal, "Recuperacao exige uma unica NFC-e original");
    // The document now expects the day before. The XML is the same one accepted at the start, so
    // the date is the sole cause of the refusal.
    d.Emissao = d.Emissao.addDays(-1);
    EXPECT_RECUSA((void)validar(xml, "10.00"), EDocumentoFiscal, "Data ou itens do arquivo divergem da venda");
    // The list is empty after the refusals as well, so a failed validation leaves no document
    // behind for the component's next operation.
    EXPECT_EQ(componente.NotasFiscais().Count(), 0);
    // Seven copies were validated but the callback ran three times: four were refused before the
    // items were looked at.
    EXPECT_EQ(conferencias, 3);
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste

namespace Kestro::PDV::Fiscal::Teste {
namespace {

// The backup writes NFe<key>.XML; the recovery reads it back on this
// case-sensitive file system, validated by the component against the coupon.
TEST_F(FixtureLegado, RecuperacaoDaCopiaDoBackupComValidacaoReal) {
    Kestro::Teste::TNFCeSimulada simulada;
    simulada.Numero = 960;
    simulada.TpEmis = 9;
    // The emission decides the month folder, 2026_12, and has to lie within the recovery's two
    // months of the day given by Hoje below.
    simulada.Emissao = QDateTime(QDate(2026, 12, 21), QTime(10, 0));
    const Kestro::Teste::TDocumentoAssinado assinado = Kestro::Teste::NFCeAssinada(simulada);
    const QString exata = TextoDataEmissaoExata(simulada.Emissao);
    Cupom({.Emissao = exata, .Chave = assinado.Chave, .XML = QStringLiteral(""), .Total = QStringLiteral("10.00")});
    // Quantity 1 of product 1001 at 10 is what the simulated note has to agree with. The test
    // later changes this quantity to make the same copy fail.
    FDados->Sql(QStringLiteral("insert into TB_CUPOM_ITEM (ECF, DT_EMISSAO, ID_ITEM, ID_PRODUTO, QUANTIDADE, VL_UNITARIO, "
                               "VL_DESCONTO, CANCELADO) values (:T, cast(cast(:E as varchar(30)) as timestamp), 1, 1001, "
                               "1, 10, 0, 'N')"),
                {{"T", Kestro::Teste::TerminalFiscalTeste}, {"E", exata}});

    QTemporaryDir raiz;
    const QString backup = raiz.filePath(QStringLiteral("BACKUP_XML_VENDA"));
    // The closures supply, in order, the switch, the folder, the emission, the document's id, the
    // XML and the writer. QFile does not create folders, so the month folder must exist by the
    // time the writer runs.
    GravarBackupXMLNFCe({[] { return true; }, [&] { return backup; }, [&] { return simulada.Emissao; },
                         [&] { return QStringLiteral("NFe") + assinado.Chave; },
                         [&] { return QString::fromUtf8(assinado.Xml); },
                         [](const QString& arquivo, const QByteArray& bytes) {
                             QFile f(arquivo);
                             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                             f.write(bytes);
                         },
                         {}});

    TKacNFe componente;
    componente.Configuracoes().Geral().SetSSLLib(TSSLLib::libWinCrypt);
    // The requests are collected instead of being carried out, so the test can inspect them and
    // the coupon row stays as it was.
    QList<TPedidoRestauracaoXML> restauracoes;
    // Just the closures that the file recovery needs are filled. An operation that needs another
    // one would raise because it is empty.
    TDependenciasNFCeLegada d;
    d.CriarConexao = [this] { return FDados->NovaConexao(); };
    d.CNPJEstabelecimento = [] { return CNPJFiscalTeste; };
    d.Ambiente = [] { return Kestro::Teste::AmbienteFiscalTeste; };
    d.NumeroTerminal = [] { return Kestro::Teste::TerminalFiscalTeste; };
    d.OperadorAtual = [] { return 5; };
    // Six days after the emission, well inside the two-month limit.
    d.Hoje = [] { return QDate(2026, 12, 27); };
    d.LimparDocumentos = [&] { componente.NotasFiscais().Clear(); };
    // The test puts no file in this folder, so a copy that is found must come from the backup
    // folder.
    d.PastaNFe = [&](const QString&, const QDate&) { return raiz.filePath(QStringLiteral("NFe")); };
    d.PastaBackupXMLVenda = [&] { return backup; };
    // The real validator over the component, so that signature, date, items and total are checked
    // on the file's content and a matching file name is not enough.
    d.ValidarCopia = ValidadorCopiaXMLLegadaKac(componente, {});
    d.RestaurarXML = [&](const TPedidoRestauracaoXML& p) { restauracoes << p; };
    TOperacoesNFCeLegada op(d);

    // Terminal, key, number, series and total must agree with the signed note and with the
    // database, because the guards run before any file is opened and the validation compares the
    // rest.
    TCupomLegadoConsulta cupom;
    cupom.Terminal = Kestro::Teste::TerminalFiscalTeste;
    cupom.Emissao = simulada.Emissao;
    cupom.Chave = assinado.Chave;
    cupom.Numero = 960;
    cupom.Serie = 1;
    cupom.Total = Moeda("10.00");
    cupom.Offline = true;
    ASSERT_TRUE(op.RestaurarXMLDeArquivos(cupom));
    ASSERT_EQ(restauracoes.size(), 1);
    // The recorded origin is the path of the file found: the year and month folder, then NFe, the
    // key and the extension in capitals, which matters where file names are case-sensitive.
    EXPECT_TRUE(restauracoes.front().Arquivo.endsWith(QStringLiteral("/2026_12/NFe") + assinado.Chave +
                                                      QStringLiteral(".XML")))
        << restauracoes.front().Arquivo.toStdString();
    // Blanks around the recovered text are ignored; inside them it must equal what was signed,
    // since a changed character would break the signature.
    EXPECT_EQ(restauracoes.front().Recuperado.trimmed(), QString::fromUtf8(assinado.Xml));
    // The coupon is offline and the copy has no protocol, so the request also asks for its sending
    // to be resumed.
    EXPECT_TRUE(restauracoes.front().RetomarEnvio);

    // The coupon's item differs: the copy is not offered.
    FDados->Sql(QStringLiteral("update TB_CUPOM_ITEM set QUANTIDADE = 2"));
    QString arquivo;
    // The item now says 2 against the 1 in the XML. The search gives an empty text instead of
    // raising, and the file name stays empty too, so the caller cannot take the rejected file for
    // an origin.
    EXPECT_EQ(op.BuscarCopiaLocalXMLLegado(cupom, arquivo), QString());
    EXPECT_TRUE(arquivo.isEmpty());
    // A copy of another key under this key's name is refused too.
    FDados->Sql(QStringLiteral("update TB_CUPOM_ITEM set QUANTIDADE = 1"));
    // The quantity is back to 1, so what remains wrong is the identity: a validly signed note with
    // number 961, and so another key, stored under the first key's name.
    simulada.Numero = 961;
    const QString outra = QString::fromUtf8(Kestro::Teste::NFCeAssinada(simulada).Xml);
    // Opening for writing replaces the backup written earlier, so the folder holds no good copy
    // under this name.
    QFile f(backup + QStringLiteral("/2026_12/NFe") + assinado.Chave + QStringLiteral(".XML"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(outra.toUtf8());
    // Closed before the search, so that the buffered bytes are on disk when the file is read.
    f.close();
    EXPECT_EQ(op.BuscarCopiaLocalXMLLegado(cupom, arquivo), QString());
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste

namespace Kestro::PDV::Fiscal::Teste {
namespace {

TEST(ReassinaturaLegada, AssinaturaValidaDevolveOXMLGuardadoESoOfflineSemProtocoloEReassinado) {
    Kestro::Teste::TNFCeSimulada simulada;
    simulada.Numero = 970;
    simulada.TpEmis = 9;
    const Kestro::Teste::TDocumentoAssinado offline = Kestro::Teste::NFCeAssinada(simulada);
    // The second note differs in emission type, 1 for normal emission, and in number. It shows
    // that a valid signature does not make a document eligible.
    simulada.TpEmis = 1;
    simulada.Numero = 971;
    const Kestro::Teste::TDocumentoAssinado normal = Kestro::Teste::NFCeAssinada(simulada);
    TKacNFe componente;
    componente.Configuracoes().Geral().SetSSLLib(TSSLLib::libWinCrypt);
    // Key and emission come from the signed note itself and the total fits it, so each refusal
    // below comes from the emission type, the protocol or the missing XML.
    const auto reassinar = [&](const Kestro::Teste::TDocumentoAssinado& a, const QString& xml) {
        TDocumentoFiscal d;
        d.Chave = a.Chave;
        d.XMLPreparado = xml;
        return ReassinarNFCeOfflineLegada(componente, d, {}, {}, QDateTime::fromString(a.DhEmi, Qt::ISODate),
                                          Moeda("10.00"));
    };
    const QString xml = QString::fromUtf8(offline.Xml);
    // The signature is still valid, so the stored text comes back unchanged. The flow tested below
    // relies on this equality to tell whether the XML was really re-signed.
    EXPECT_EQ(reassinar(offline, xml), xml);
    const QString exige = QStringLiteral("A reassinatura exige a NFC-e offline original, com itens e sem protocolo");
    EXPECT_EQ(Falha([&] { (void)reassinar(normal, QString::fromUtf8(normal.Xml)); }), exige);
    // The same offline note, now with a protocol whose digest matches. It is already authorised,
    // and a new signature would no longer correspond to that protocol.
    EXPECT_EQ(Falha([&] {
                  (void)reassinar(offline, QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                                                          "versao=\"4.00\">") +
                                               xml +
                                               QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>"
                                                              "SP_SIM_4.00</verAplic><chNFe>") +
                                               offline.Chave +
                                               QStringLiteral("</chNFe><dhRecbto>2026-12-21T10:00:00-03:00</dhRecbto><nProt>"
                                                              "135260000000970</nProt><digVal>") +
                                               QString::fromLatin1(offline.DigestValue) +
                                               QStringLiteral("</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da "
                                                              "NF-e</xMotivo></infProt></protNFe></nfeProc>"));
              }),
              exige);
    // Without a stored XML there is nothing to compare the fiscal content with, so this has its
    // own message and does not fall under the eligibility one.
    EXPECT_EQ(Falha([&] { (void)reassinar(offline, QString()); }),
              QStringLiteral("XML original indisponivel para conferir a reassinatura"));
    EXPECT_EQ(componente.NotasFiscais().Count(), 0);
}

TEST(ReassinaturaLegada, ConsultaAntesDeReenviarSoQuandoAReassinaturaMudouOXML) {
    // The old XML is A, and Novo is what the re-signing returns. If it is still A, the flow
    // resends straight away and the row's answer goes unused. If it is B, the query decides: with
    // 217 the new XML is saved before it is sent, so what goes out is already on record. With 100
    // or 539 nothing is saved or sent.
    const struct {
        const char* Caso;
        const char* Novo;
        TTipoRetornoFiscal Tipo;
        int CStat;
        const char* Passos;
    } casos[] = {
        {"inalterado", "A", rfNaoLocalizado, 217, "reenviar:A"},
        {"217", "B", rfNaoLocalizado, 217, "consultar:B gravar:B reenviar:B"},
        {"autorizada", "B", rfAutorizado, 100, "consultar:B"},
        {"rejeitada", "B", rfRejeitado, 539, "consultar:B"},
    };
    for (const auto& c : casos) {
        QStringList passos;
        const auto retorno = [&](TTipoRetornoFiscal tipo, int cstat) {
            TRetornoFiscal r;
            r.Tipo = tipo;
            r.CStat = cstat;
            return r;
        };
        // The closures are, in order, the re-signing, the query, the saving and the resend. The
        // last three note their step and the XML they received, so both the order and the text
        // passed on are checked.
        const TRetornoFiscal r = ConsultarChaveLegada(
            QStringLiteral("A"),
            {[&] { return QString::fromLatin1(c.Novo); },
             [&](const QString& x) {
                 passos << QStringLiteral("consultar:") + x;
                 return retorno(c.Tipo, c.CStat);
             },
             [&](const QString& x) { passos << QStringLiteral("gravar:") + x; },
             [&](const QString& x) {
                 // The resend answers 100 whatever the row says, so in the 217 case the final code
                 // shows whether the result came from the resend or from the query.
                 passos << QStringLiteral("reenviar:") + x;
                 return retorno(rfAutorizado, 100);
             }});
        EXPECT_EQ(passos.join(u' '), QString::fromLatin1(c.Passos)) << c.Caso;
        // The result is that of the last step taken. In the authorised row both sources would give
        // 100, so there the list of steps is what proves that no resend took place.
        EXPECT_EQ(r.CStat, passos.last().startsWith(u"reenviar") ? 100 : c.CStat) << c.Caso;
    }
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
