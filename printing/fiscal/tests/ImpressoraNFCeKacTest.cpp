// The DANFE printer of the print orchestration over the real NF-e component:
// NFC-e signed with the test certificate, the checks of the XML against the
// record, and whole prints under a reservation on a real database to an
// Epson printer on a loopback TCP port.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <optional>
#include <QFile>
#include <QRegularExpression>

#include "nfce/printing/ImpressaoNFCeFireDAC.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "printing/PosPrinter.h"
#include "printing/danfe/ConfiguracaoDANFE.h"
#include "printing/fiscal/ImpressoraNFCeKac.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/nfce/AssinaturaNFeTeste.h"
#include "testsupport/nfce/DocumentoNFeTeste.h"
#include "testsupport/nfce/EscritaNFeTeste.h"
#include "testsupport/printing/PerifericoTeste.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using namespace NFe;
using Impressao::TKacNFeDANFCEClass;
using NFe::Teste::D;

// The report the composition attaches to the component, as far as this
// printer sees it: the NFC-e layout behind it.
class TRelatorioLayout final : public IDANFeReport {
public:
    explicit TRelatorioLayout(std::shared_ptr<Impressao::TKacDFeDANFeReport> layout) : Layout(std::move(layout)) {}
    std::shared_ptr<Impressao::TKacDFeDANFeReport> Layout;

    TKacTipoImpressao TipoDANFE() const override { return Layout->TipoDANFE; }
    QString ArquivoPDF() const override { return Layout->ArquivoPDF(); }
    void SetIndiceImpressaoIndividual(int i) override { Layout->SetIndexImpressaoIndividual(i); }
    void SetKacNFe(TKacNFe*) override {}
    void ImprimirDANFE(const TNFe* nfe) override { Layout->ImprimirDANFE(nfe); }
    void ImprimirDANFECancelado(const TNFe* nfe) override { Layout->ImprimirDANFECancelado(nfe); }
    void ImprimirDANFEResumido(const TNFe* nfe) override { Layout->ImprimirDANFEResumido(nfe); }
    void ImprimirDANFEPDF(const TNFe* nfe) override { Layout->ImprimirDANFEPDF(nfe); }
    void ImprimirDANFEPDF(QIODevice& d, const TNFe& nfe) override { Layout->ImprimirDANFEPDF(d, &nfe); }
    void ImprimirDANFEResumidoPDF(const TNFe* nfe) override { Layout->ImprimirDANFEResumidoPDF(nfe); }
    void ImprimirDANFEResumidoPDF(QIODevice& d, const TNFe& nfe) override { Layout->ImprimirDANFEResumidoPDF(d, &nfe); }
    void ImprimirEVENTO() override { Layout->ImprimirEVENTO(); }
    void ImprimirEVENTOPDF() override { Layout->ImprimirEVENTOPDF(); }
    void ImprimirINUTILIZACAO() override { Layout->ImprimirINUTILIZACAO(); }
    void ImprimirINUTILIZACAOPDF() override { Layout->ImprimirINUTILIZACAOPDF(); }
};

TKacNFeDANFCEClass* LayoutNFCe(IDANFeReport& r) {
    auto* relatorio = dynamic_cast<TRelatorioLayout*>(&r);
    return relatorio ? dynamic_cast<TKacNFeDANFCEClass*>(relatorio->Layout.get()) : nullptr;
}

// A signed NFC-e with its QR code, and its authorised form.
struct TNFCeTeste {
    QString Chave;
    QString Assinado; // the signed NFe element with its declaration
    QString Digest;
};

// `itens` 0: the typical sale of two items.
TNFCeTeste NFCe(bool offline, int numero, int modelo = 65, int itens = 0) {
    TNFe nfe;
    if (itens > 0)
        NFe::Teste::PreencherVenda(nfe, itens);
    else
        NFe::Teste::PreencherVendaTipica(nfe);
    nfe.Ide.nNF = numero;
    nfe.Ide.modelo = modelo;
    if (offline) {
        nfe.Ide.tpEmis = teOffLine;
        nfe.Ide.dhCont = QDateTime(QDate(2026, 1, 10), QTime(10, 29, 0), Qt::UTC);
        nfe.Ide.xJust = QStringLiteral("SEM COMUNICACAO COM A SEFAZ");
    }
    NFe::Teste::Escrever(nfe);
    TNFCeTeste r;
    r.Chave = nfe.infNFe.ID.mid(3);
    nfe.infNFeSupl.qrCode = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=") + r.Chave +
                            QStringLiteral("|2|1|1|5A0C3E9F1B2D4C6E8A0B1C2D3E4F5A6B7C8D9E0F");
    nfe.infNFeSupl.urlChave = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/consulta");
    r.Assinado = QString::fromUtf8(NFe::Teste::Assinar(NFe::Teste::Escrever(nfe).Xml));
    const auto i = r.Assinado.indexOf(QStringLiteral("<DigestValue>")) + 13;
    r.Digest = r.Assinado.mid(i, r.Assinado.indexOf(u'<', i) - i);
    return r;
}

struct TProtocolo {
    int CStat = 100;
    QString NProt = QStringLiteral("135260000000101");
    QString Chave; // empty: the document's
    int TpAmb = 1;
    bool Recebimento = true;
};

TProtocolo Protocolo(const std::function<void(TProtocolo&)>& ajustar) {
    TProtocolo p;
    ajustar(p);
    return p;
}

QString Autorizado(const TNFCeTeste& d, const TProtocolo& p = {}) {
    QString nfe = d.Assinado;
    if (nfe.startsWith(QStringLiteral("<?xml"))) nfe = nfe.mid(nfe.indexOf(QStringLiteral("?>")) + 2);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
                          "xmlns=\"http://www.portalfiscal.inf.br/nfe\">") +
           nfe +
           QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>%1</tpAmb><verAplic>SP_NFCE</verAplic><chNFe>")
               .arg(p.TpAmb) +
           (p.Chave.isEmpty() ? d.Chave : p.Chave) + QStringLiteral("</chNFe>") +
           (p.Recebimento ? QStringLiteral("<dhRecbto>2026-01-10T10:30:02-03:00</dhRecbto>") : QString()) +
           QStringLiteral("<nProt>") + p.NProt + QStringLiteral("</nProt><digVal>") + d.Digest +
           QStringLiteral("</digVal><cStat>%1</cStat><xMotivo>Autorizado</xMotivo></infProt></protNFe></nfeProc>")
               .arg(p.CStat);
}

TDocumentoImpressaoNFCe Documento(const TNFCeTeste& d, const QString& xml, bool offline,
                                  const QString& protocolo = QStringLiteral("135260000000101")) {
    TDocumentoImpressaoNFCe doc;
    doc.ID = QStringLiteral("DOC");
    doc.Venda = QStringLiteral("VENDA");
    doc.Chave = d.Chave;
    doc.Protocolo = offline ? QString() : protocolo;
    doc.XML = xml;
    doc.Terminal = Kestro::Teste::TerminalFiscalTeste;
    doc.TipoEmissao = offline ? 9 : 1;
    doc.Offline = offline;
    return doc;
}

// The terminal's tag layout on an Epson printer behind a loopback TCP port,
// attached to a real NF-e component.
class ImpressoraNFCeKac : public ::testing::Test {
protected:
    void SetUp() override {
        Impressora = std::make_shared<Impressao::TKacPosPrinter>();
        Impressora->SetModelo(Impressao::ppEscPosEpson);
        Impressora->SetPorta(Periferico.Porta());
        Impressora->ControlePorta = true;
        Layout = std::make_shared<Impressao::TKacNFeDANFeESCPOS>();
        Layout->MostraPreview = false;
        Layout->SetPosPrinter(Impressora);
        Layout->SetNumCopias(2);
        Componente.SetDANFE(std::make_shared<TRelatorioLayout>(Layout));
    }
    QString Falha(const TDocumentoImpressaoNFCe& d) {
        try {
            TImpressoraNFCeKac(&Componente, LayoutNFCe).Validar(d);
        } catch (const EImpressaoNFCe& e) {
            return e.Mensagem();
        }
        return {};
    }

    Impressao::Teste::TImpressoraTcpTeste Periferico;
    std::shared_ptr<Impressao::TKacPosPrinter> Impressora;
    std::shared_ptr<Impressao::TKacNFeDANFeESCPOS> Layout;
    TKacNFe Componente;
};

TEST_F(ImpressoraNFCeKac, ConferenciaDoXMLContraORegistro) {
    const TNFCeTeste normal = NFCe(false, 201);
    const TNFCeTeste offline = NFCe(true, 202);
    const TNFCeTeste modelo55 = NFCe(false, 203, 55);
    TNFCeTeste semContingencia = NFCe(true, 204);
    semContingencia.Assinado.remove(QRegularExpression(QStringLiteral("<dhCont>[^<]*</dhCont>")));
    TNFCeTeste semAssinatura = offline;
    semAssinatura.Assinado.replace(offline.Digest, QString());

    const QString semAutorizacao = QStringLiteral("XML sem autorizacao de uso consistente para impressao");
    const QString contingencia = QStringLiteral("Contingencia exige XML assinado e DANFE NFC-e completo");
    struct TCaso {
        const char* Nome;
        TDocumentoImpressaoNFCe Documento;
        QString Esperado;
    };
    TDocumentoImpressaoNFCe outraChave = Documento(normal, Autorizado(normal), false);
    outraChave.Chave = offline.Chave;
    const std::vector<TCaso> casos = {
        {"autorizada 100", Documento(normal, Autorizado(normal), false), {}},
        {"autorizada fora de prazo 150", Documento(normal, Autorizado(normal, Protocolo([](TProtocolo& p) { p.CStat = 150; })), false), {}},
        {"status 110", Documento(normal, Autorizado(normal, Protocolo([](TProtocolo& p) { p.CStat = 110; })), false), semAutorizacao},
        {"protocolo de outro registro", Documento(normal, Autorizado(normal), false, QStringLiteral("135260000000999")),
         QStringLiteral("Protocolo do XML autorizado diverge do registro fiscal")},
        {"registro sem protocolo", Documento(normal, Autorizado(normal), false, QString()),
         QStringLiteral("Protocolo do XML autorizado diverge do registro fiscal")},
        {"protocolo de outra chave", Documento(normal, Autorizado(normal, Protocolo([&](TProtocolo& p) { p.Chave = offline.Chave; })), false),
         semAutorizacao},
        {"protocolo de outro ambiente", Documento(normal, Autorizado(normal, Protocolo([](TProtocolo& p) { p.TpAmb = 2; })), false), semAutorizacao},
        {"sem recebimento", Documento(normal, Autorizado(normal, Protocolo([](TProtocolo& p) { p.Recebimento = false; })), false), semAutorizacao},
        {"chave de outro documento", outraChave, QStringLiteral("Chave do XML diverge do registro fiscal")},
        {"modelo 55", Documento(modelo55, Autorizado(modelo55), false),
         QStringLiteral("Impressao NFC-e exige modelo 65")},
        {"texto que nao e NFC-e", Documento(normal, QStringLiteral("<nada/>"), false),
         QStringLiteral("XML autorizado invalido para impressao")},
        {"duas NFC-e", Documento(normal, Autorizado(normal) + Autorizado(normal).mid(38), false),
         QStringLiteral("XML autorizado invalido para impressao")},
        {"offline completa", Documento(offline, offline.Assinado, true), {}},
        {"offline sem entrada em contingencia", Documento(semContingencia, semContingencia.Assinado, true),
         contingencia},
        {"offline sem assinatura", Documento(semAssinatura, semAssinatura.Assinado, true), contingencia},
        {"normal impressa como offline", Documento(normal, normal.Assinado, true), contingencia},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.Nome);
        EXPECT_EQ(Falha(c.Documento), c.Esperado);
    }
    // On success the component holds the document; on a refusal nothing else.
    (void)Falha(Documento(normal, Autorizado(normal), false));
    ASSERT_EQ(Componente.NotasFiscais().Count(), 1);
    EXPECT_EQ(Componente.NotasFiscais().Items(0).NFe().procNFe.nProt, QStringLiteral("135260000000101"));

    // Without an NFC-e layout behind the report an offline document is refused;
    // without a report at all, everything.
    Componente.SetDANFE(std::make_shared<TRelatorioLayout>(std::make_shared<Impressao::TKacDFeDANFeReport>()));
    EXPECT_EQ(Falha(Documento(offline, offline.Assinado, true)), contingencia);
    Componente.SetDANFE(nullptr);
    EXPECT_EQ(Falha(Documento(normal, Autorizado(normal), false)), QStringLiteral("Configure a impressora DANFE"));
    EXPECT_RECUSA(TImpressoraNFCeKac(nullptr, LayoutNFCe), EArgumentNilException, "Componente");
}

// A reservation store on a fresh database with one concluded sale whose
// document is given as the rows the fiscal store leaves.
class ImpressaoReservada : public ImpressoraNFCeKac {
protected:
    void SetUp() override {
        ImpressoraNFCeKac::SetUp();
        // A printer that answers its status: ready.
        Impressao::Teste::ResponderEpsonPronta(Periferico);
        Banco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
        Dados = std::make_unique<Kestro::Teste::TBancoFiscalTeste>(Banco.Parametros());
        Loja = std::make_shared<TImpressaoNFCeFireDAC>(Dados->NovaConexao());
    }
    QString Registrar(const TNFCeTeste& d, bool offline) {
        const Kestro::Teste::TVendaFiscalTeste v = Dados->VendaConcluida();
        IDDocumento = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Dados->Sql(QStringLiteral("insert into TB_PDV_FISCAL_DOCUMENTO (ID, ID_PENDENCIA, CNPJ, AMBIENTE, SERIE, "
                                  "NUMERO, CNF, TP_EMISSAO, EMISSAO, ESTADO, CHAVE, XML_PREPARADO, XML_AUTORIZADO, "
                                  "PROTOCOLO) values (:ID, :P, '11222333000181', 1, 1, 201, 12345678, :TP, "
                                  "current_timestamp, :E, :K, :XP, :XA, :PR)"),
                   {{"ID", IDDocumento},
                    {"P", v.Pendencia},
                    {"TP", offline ? 9 : 1},
                    {"E", offline ? "PREPARADO" : "AUTORIZADO"},
                    {"K", d.Chave},
                    {"XP", d.Assinado},
                    {"XA", offline ? BancoDados::TValor() : BancoDados::TValor(Autorizado(d))},
                    {"PR", offline ? BancoDados::TValor() : BancoDados::TValor("135260000000101")}});
        Dados->Sql(QStringLiteral("insert into TB_PDV_FISCAL_IMPRESSAO (ID_DOCUMENTO, TIPO) values (:D, :T)"),
                   {{"D", IDDocumento}, {"T", offline ? "CONTINGENCIA" : "AUTORIZADA"}});
        return v.Venda;
    }
    // One print and, on this printer whose status can be read, its proof:
    // the outcome as the store keeps it once the proof came.
    TResultadoImpressaoNFCe Imprimir(const TPedidoImpressaoNFCe& p) {
        const TResultadoImpressaoNFCe r =
            TImprimirNFCe(Loja, std::make_shared<TImpressoraNFCeKac>(&Componente, LayoutNFCe)).Executar(p);
        if (r.Situacao != ipEnviada) return r;
        EXPECT_TRUE(AguardarConferencias());
        return {Estado() == u"CONFIRMADA" ? ipConfirmada : ipIncerta, UltimoErro()};
    }
    QString Estado() {
        return Dados->Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_IMPRESSAO where ID_DOCUMENTO = :D"),
                            {{"D", IDDocumento}})
            .ComoTexto()
            .trimmed();
    }
    QString UltimoErro() {
        return Dados->Valor(QStringLiteral("select ULTIMO_ERRO from TB_PDV_FISCAL_IMPRESSAO where ID_DOCUMENTO = :D"),
                            {{"D", IDDocumento}})
            .ComoTexto();
    }
    // Every status read after a job delivered to this thread.
    static bool AguardarConferencias(int ms = 10000) {
        QElapsedTimer t;
        t.start();
        while (ConferenciasEmAndamento() > 0 && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return ConferenciasEmAndamento() == 0;
    }
    QByteArray Recebido() {
        EXPECT_TRUE(Periferico.AguardarSilencio());
        return Periferico.Recebido();
    }

    Kestro::Teste::TBancoTeste Banco;
    std::unique_ptr<Kestro::Teste::TBancoFiscalTeste> Dados;
    std::shared_ptr<TImpressaoNFCeFireDAC> Loja;
    QString IDDocumento;
};

TEST_F(ImpressaoReservada, OfflineDuasViasConsumidorPrimeiro) {
    const QString venda = Registrar(NFCe(true, 202), true);
    EXPECT_EQ(Loja->Pendentes(Kestro::Teste::TerminalFiscalTeste), QStringList{venda});
    const TResultadoImpressaoNFCe r =
        Imprimir(TPedidoImpressaoNFCe::Criar(venda, Kestro::Teste::TerminalFiscalTeste, false, QUuid::createUuid()));
    EXPECT_EQ(r.Situacao, ipConfirmada) << r.Mensagem.toStdString();
    const QByteArray bytes = Recebido();
    EXPECT_EQ(bytes.count("Via Consumidor"), 1);
    EXPECT_EQ(bytes.count("Via Empresa"), 1);
    EXPECT_LT(bytes.indexOf("Via Consumidor"), bytes.indexOf("Via Empresa"));
    // Two receipts, each with its cut; the layout as it was before.
    EXPECT_EQ(bytes.count(Impressao::Teste::Hex("1D 56 00")), 2);
    EXPECT_EQ(Layout->NumCopias(), 2);
    EXPECT_FALSE(Layout->ViaConsumidor);
    EXPECT_EQ(Dados
                  ->Valor(QStringLiteral("select count(*) from TB_PDV_FISCAL_DOCUMENTO where "
                                         "IMPRESSAO_OFFLINE_EM is not null and IMPRESSAO_OFFLINE_CONF_EM is not null"))
                  .ComoInteiro(),
              1);
}

TEST_F(ImpressaoReservada, AutorizadaComAsCopiasConfiguradasUmaVezPorChave) {
    const QString venda = Registrar(NFCe(false, 201), false);
    const TPedidoImpressaoNFCe pedido =
        TPedidoImpressaoNFCe::Criar(venda, Kestro::Teste::TerminalFiscalTeste, false, QUuid::createUuid());
    EXPECT_EQ(Imprimir(pedido).Situacao, ipConfirmada);
    const QByteArray bytes = Recebido();
    EXPECT_EQ(bytes.count("135260000000101"), 2); // protocol on each of the two configured copies
    EXPECT_FALSE(bytes.contains("Via Empresa"));
    EXPECT_EQ(Imprimir(pedido).Situacao, ipConfirmada);
    EXPECT_EQ(Recebido().size(), bytes.size());

    // A printer that cannot be reached: uncertain, with the port's message.
    Impressora->SetPorta(QStringLiteral("TCP:127.0.0.1:1"));
    const TResultadoImpressaoNFCe r =
        Imprimir(TPedidoImpressaoNFCe::Criar(venda, Kestro::Teste::TerminalFiscalTeste, true, QUuid::createUuid()));
    EXPECT_EQ(r.Situacao, ipIncerta);
    EXPECT_FALSE(r.Mensagem.isEmpty());
    EXPECT_EQ(Dados->Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_IMPRESSAO")).ComoTexto(),
              QStringLiteral("INCERTA"));
}

// A printer whose status can be read proves the print only by that status,
// read after the job on a pool thread: the print call returns at once with
// the job sent (never waiting for the read), and the proof then confirms
// the reservation or records it uncertain, for the reprint.
TEST_F(ImpressaoReservada, ImpressaoSoConfirmadaPeloStatusLidoDepoisDoTrabalho) {
    const struct {
        const char* Caso;
        int Depois; // what the status says once the job's cut arrived; 0: no answer
        const char* Estado;
        const char* Falha;
    } casos[] = {
        {"pronta", 0x16, "CONFIRMADA", ""},
        {"desligada durante o trabalho", 0x1E, "INCERTA", "stOffLine"},
        {"sem resposta ao status", 0, "INCERTA", "sem resposta ao status"},
    };
    const QString venda = Registrar(NFCe(false, 201), false);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        Periferico.LimparRespostas();
        Periferico.LimparRecebido();
        if (c.Depois) Impressao::Teste::ResponderEpsonPronta(Periferico, c.Depois);
        std::optional<QString> falha;
        bool naThreadPrincipal = false;
        const auto impressora = std::make_shared<TImpressoraNFCeKac>(
            &Componente, LayoutNFCe, [&](const Impressao::TKacPosPrinterStatus&, const QString& f) {
                falha = f;
                naThreadPrincipal = QThread::currentThread() == QCoreApplication::instance()->thread();
            });
        const TResultadoImpressaoNFCe r = TImprimirNFCe(Loja, impressora)
                                              .Executar(TPedidoImpressaoNFCe::Criar(
                                                  venda, Kestro::Teste::TerminalFiscalTeste, true, QUuid::createUuid()));
        EXPECT_EQ(r.Situacao, ipEnviada) << r.Mensagem.toStdString();
        // Returned before its proof: the reservation is still held.
        EXPECT_FALSE(falha.has_value());
        EXPECT_EQ(Estado(), QStringLiteral("IMPRIMINDO"));
        EXPECT_NO_THROW(r.ExigirConfirmacao());
        ASSERT_TRUE(AguardarConferencias());
        ASSERT_TRUE(falha.has_value());
        EXPECT_TRUE(naThreadPrincipal);
        EXPECT_TRUE(falha->contains(QString::fromLatin1(c.Falha))) << falha->toStdString();
        EXPECT_EQ(falha->isEmpty(), QByteArray(c.Falha).isEmpty()) << falha->toStdString();
        EXPECT_EQ(Estado(), QString::fromLatin1(c.Estado));
        EXPECT_EQ(UltimoErro(), *falha);
        const QByteArray bytes = Recebido();
        // The job first; the status query only after it.
        const qsizetype job = bytes.indexOf("135260000000101");
        ASSERT_GE(job, 0);
        EXPECT_GT(bytes.indexOf(Impressao::Teste::Hex("10 04 01")), job);
    }
}

// A network printer that takes the bytes into its buffer and never prints
// them (it never reads): the kernel acknowledges the job, at the default
// buffer size the whole DANFE fits, and only the status read after it shows
// that nothing answers. The print stays uncertain, for the reprint.
TEST_F(ImpressaoReservada, ImpressoraQueAceitaOTrabalhoENuncaLeFicaIncerta) {
    const QString venda = Registrar(NFCe(false, 201), false);
    Impressao::Teste::TImpressoraTcpSurdaTeste surda(0);
    Impressora->SetPorta(surda.Porta());
    const TResultadoImpressaoNFCe r =
        Imprimir(TPedidoImpressaoNFCe::Criar(venda, Kestro::Teste::TerminalFiscalTeste, false, QUuid::createUuid()));
    EXPECT_EQ(r.Situacao, ipIncerta) << r.Mensagem.toStdString();
    EXPECT_TRUE(r.Mensagem.contains(QStringLiteral("sem resposta ao status"))) << r.Mensagem.toStdString();
    EXPECT_EQ(surda.Lidos(), 0);
    EXPECT_GE(surda.Conexoes(), 2); // the job, then the status read
}

// Two DANFE printed one right after the other: the second never waits for
// the first one's status read (the probe gives the port up, its read then
// comes after both jobs); each job reaches the printer whole and in order,
// and a print is confirmed only by an answer, however its probe gave way.
TEST_F(ImpressaoReservada, ImpressaoLogoAposOutraNaoEsperaAConferenciaDaPrimeira) {
    const TNFCeTeste notaA = NFCe(false, 201), notaB = NFCe(false, 202);
    const QString vendaA = Registrar(notaA, false);
    const QString documentoA = IDDocumento;
    const QString vendaB = Registrar(notaB, false);
    const QString documentoB = IDDocumento;
    const auto estado = [&](const QString& documento) {
        return Dados->Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_IMPRESSAO where ID_DOCUMENTO = :D"),
                            {{"D", documento}})
            .ComoTexto()
            .trimmed();
    };
    const struct {
        const char* Caso;
        bool Responde;
        const char* Estado;
    } casos[] = {{"impressora que responde", true, "CONFIRMADA"}, {"impressora sem resposta", false, "INCERTA"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        Periferico.LimparRespostas();
        Periferico.LimparRecebido();
        if (c.Responde) Impressao::Teste::ResponderEpsonPronta(Periferico);
        const auto imprimir = [&](const QString& venda) {
            return TImprimirNFCe(Loja, std::make_shared<TImpressoraNFCeKac>(&Componente, LayoutNFCe))
                .Executar(TPedidoImpressaoNFCe::Criar(venda, Kestro::Teste::TerminalFiscalTeste, true,
                                                      QUuid::createUuid()));
        };
        EXPECT_EQ(imprimir(vendaA).Situacao, ipEnviada);
        QElapsedTimer relogio;
        relogio.start();
        EXPECT_EQ(imprimir(vendaB).Situacao, ipEnviada);
        // Far below the 1.5 s the first probe's read would have held the port.
        EXPECT_LT(relogio.elapsed(), 1000);
        ASSERT_TRUE(AguardarConferencias());
        EXPECT_EQ(estado(documentoA), QString::fromLatin1(c.Estado));
        EXPECT_EQ(estado(documentoB), QString::fromLatin1(c.Estado));

        // Each copy whole (from its reset to its cut, no status query inside),
        // the first sale's two before the second's.
        const QByteArray bytes = Recebido();
        QStringList ordem;
        for (qsizetype inicio = bytes.indexOf(Impressao::Teste::Hex("1B 40")); inicio >= 0;) {
            const qsizetype corte = bytes.indexOf(Impressao::Teste::Hex("1D 56 00"), inicio);
            ASSERT_GT(corte, inicio);
            const QByteArray copia = bytes.mid(inicio, corte - inicio);
            EXPECT_FALSE(copia.contains(Impressao::Teste::Hex("10 04"))) << inicio;
            ordem << (copia.contains(notaA.Chave.toLatin1()) ? QStringLiteral("A") : QStringLiteral("B"));
            inicio = bytes.indexOf(Impressao::Teste::Hex("1B 40"), corte);
        }
        EXPECT_EQ(ordem, QStringList({QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B"),
                                      QStringLiteral("B")}));
    }
}

// On TCP a DANFE counts as printed only when the printer's network stack
// took every byte: a printer that never reads (its buffer smaller than the
// job) or resets the connection leaves the print uncertain, for the reprint.
TEST_F(ImpressaoReservada, ImpressoraTcpQueNaoRecebeTudoDeixaAImpressaoIncerta) {
    const QString venda = Registrar(NFCe(false, 201, 65, 200), false);
    // On a printer that reads, the same DANFE is confirmed; each of its two
    // copies goes out in a connection of its own.
    EXPECT_EQ(
        Imprimir(TPedidoImpressaoNFCe::Criar(venda, Kestro::Teste::TerminalFiscalTeste, false, QUuid::createUuid()))
            .Situacao,
        ipConfirmada);
    const qsizetype copia = Recebido().size() / 2;
    const struct {
        const char* Caso;
        qsizetype LerAntesDeResetar;
    } casos[] = {{"nunca le", -1}, {"reinicia depois de 200 bytes", 200}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        Impressao::Teste::TImpressoraTcpSurdaTeste surda(1024, c.LerAntesDeResetar);
        ASSERT_GT(copia, surda.BufferRecepcao());
        Impressora->SetPorta(surda.Porta());
        const TResultadoImpressaoNFCe r =
            Imprimir(TPedidoImpressaoNFCe::Criar(venda, Kestro::Teste::TerminalFiscalTeste, true, QUuid::createUuid()));
        EXPECT_EQ(r.Situacao, ipIncerta) << r.Mensagem.toStdString();
        EXPECT_GE(surda.Conexoes(), 1);
        EXPECT_EQ(Dados->Valor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_IMPRESSAO")).ComoTexto(),
                  QStringLiteral("INCERTA"));
        EXPECT_TRUE(r.Mensagem.contains(QStringLiteral("127.0.0.1"))) << r.Mensagem.toStdString();
    }
}

TEST_F(ImpressoraNFCeKac, ExportacaoPDFDevolveORelatorioAnterior) {
    const TNFCeTeste normal = NFCe(false, 201);
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    const auto anterior = Componente.DANFE();
    auto grafico = std::make_shared<Impressao::TKacNFeDANFCeFortes>();
    const QString arquivo = ExportarDANFEEmPDF(
        Componente, pasta, [&] { Componente.SetDANFE(std::make_shared<TRelatorioLayout>(grafico)); }, LayoutNFCe,
        [&] { return Autorizado(normal); });
    EXPECT_EQ(QDir::cleanPath(arquivo), QDir::cleanPath(pasta + u'/' + normal.Chave + QStringLiteral("-nfe.pdf")));
    QFile pdf(arquivo);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_EQ(Componente.DANFE(), anterior);
    // Also when the export fails.
    EXPECT_ANY_THROW((void)ExportarDANFEEmPDF(
        Componente, pasta,
        [&] {
            Componente.SetDANFE(std::make_shared<TRelatorioLayout>(grafico));
            throw Kestro::Exception(QStringLiteral("Impressora A4 nao configurada"));
        },
        LayoutNFCe, [&] { return Autorizado(normal); }));
    EXPECT_EQ(Componente.DANFE(), anterior);
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
