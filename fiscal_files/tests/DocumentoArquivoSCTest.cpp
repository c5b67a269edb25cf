// The J documents of the SC file from their two sources: the coupon table and
// the fiscal document store, read from the kept XML and merged.
#include <gtest/gtest.h>

#include "fiscal_files/DocumentoArquivoSC.h"
#include "foundation/core/Identificador.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::MensagemDaFalha;

struct TNota {
    QString Chave;
    QString Assinado;   // as prepared (no protocol)
    QString Autorizado; // in its nfeProc with a protocol
    QDateTime Emissao;
};

TNota Nota(int numero, int tpEmis = 1, const QString& destinatario = {}) {
    Kestro::Teste::TNFCeSimulada n;
    n.Numero = numero;
    n.CUF = 42;
    n.TpEmis = tpEmis;
    n.CpfDestinatario = destinatario;
    // A whole second, as dhEmi carries it, so that the store's offsets below are exact.
    const QDateTime agora = QDateTime::currentDateTime().addSecs(-600);
    n.Emissao = QDateTime(agora.date(), QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
    const Kestro::Teste::TDocumentoAssinado a = Kestro::Teste::NFCeAssinada(n);
    TNota r;
    r.Chave = a.Chave;
    r.Emissao = n.Emissao;
    r.Assinado = QString::fromUtf8(a.Xml);
    r.Autorizado = QStringLiteral("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">") +
                   r.Assinado +
                   QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SC</verAplic><chNFe>") +
                   a.Chave + QStringLiteral("</chNFe><dhRecbto>") +
                   QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate) +
                   QStringLiteral("</dhRecbto><nProt>342260000000001</nProt><digVal>AAAA</digVal><cStat>100</cStat>"
                                  "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>");
    return r;
}

class DocumentoArquivoSC : public ::testing::Test {
protected:
    void SetUp() override {
        FBanco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
        FDados = std::make_unique<Kestro::Teste::TBancoFiscalTeste>(FBanco.Parametros());
        FConexao = FDados->NovaConexao();
    }
    // A store row of the note, written as the queue leaves it.
    void Documento(const TNota& n, const QString& estado, bool autorizado, int tpEmis = 1, int segundos = 0) {
        const Kestro::Teste::TVendaFiscalTeste v = FDados->VendaConcluida();
        FDados->Sql(QStringLiteral("insert into TB_PDV_FISCAL_DOCUMENTO (ID, ID_PENDENCIA, CNPJ, AMBIENTE, SERIE, "
                                   "NUMERO, CNF, TP_EMISSAO, EMISSAO, ESTADO, CHAVE, XML_PREPARADO, XML_AUTORIZADO, "
                                   "CSTAT, PROTOCOLO, IMPRESSAO_OFFLINE_CONF_EM) values (:ID, :P, :C, 2, 1, :N, 1, "
                                   ":TP, :E, :ES, :K, :XP, :XA, :CS, :PR, :CONF)"),
                    {{"ID", NovoIdentificador()},
                     {"P", v.Pendencia},
                     {"C", Kestro::Teste::CNPJFiscalTeste},
                     {"N", n.Chave.mid(25, 9).toInt()},
                     {"TP", tpEmis},
                     {"E", n.Emissao.addMSecs(segundos)},
                     {"ES", estado},
                     {"K", n.Chave},
                     {"XP", n.Assinado},
                     {"XA", autorizado ? BancoDados::TValor(n.Autorizado) : BancoDados::TValor()},
                     {"CS", autorizado ? 100 : 0},
                     {"PR", autorizado ? BancoDados::TValor(QStringLiteral("342260000000001")) : BancoDados::TValor()},
                     {"CONF", tpEmis == 9 ? BancoDados::TValor(QDateTime::currentDateTime()) : BancoDados::TValor()}});
    }
    void Cupom(const TNota& n, const QString& xml, int ecf = 3) {
        FDados->Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, COO, ID_OPERADOR, SITUACAO, CANCELADO, "
                                   "DFE_MODELO, DFE_CHAVE, DFE_XML) values (:T, :E, :COO, 7, 'F', 'N', 65, :K, :X)"),
                    {{"T", ecf}, {"E", n.Emissao}, {"COO", n.Chave.mid(25, 9).toInt()}, {"K", n.Chave}, {"X", xml}});
    }
    QList<TDocumentoArquivoSC> Ler() {
        BancoDados::TTransacao tx = FConexao->IniciarTransacao({BancoDados::TIsolamento::Instantaneo, true, 0});
        const QDate hoje = QDate::currentDate();
        return LerDocumentosSC(tx, hoje.addDays(-1), hoje.addDays(1));
    }

    Kestro::Teste::TBancoTeste FBanco;
    std::unique_ptr<Kestro::Teste::TBancoFiscalTeste> FDados;
    std::shared_ptr<BancoDados::TConexao> FConexao;
};

TEST_F(DocumentoArquivoSC, AsDuasOrigensViramUmDocumentoComAAutorizacaoDoArmazenamento) {
    const TNota a = Nota(11);
    Cupom(a, a.Assinado); // the coupon kept the XML before its protocol
    Documento(a, QStringLiteral("AUTORIZADO"), true);
    const TNota so = Nota(12, 9);
    Documento(so, QStringLiteral("PREPARADO"), false, 9, 500); // offline, in the store alone, half a second off
    const QList<TDocumentoArquivoSC> d = Ler();
    ASSERT_EQ(d.size(), 2);
    EXPECT_EQ(d[0].Chave, a.Chave);
    EXPECT_TRUE(d[0].Autorizacao.isValid());
    EXPECT_EQ(d[0].Numero, 11);
    EXPECT_EQ(d[0].Serie, QStringLiteral("1"));
    EXPECT_FALSE(d[0].Offline);
    EXPECT_TRUE(d[0].CPF.isEmpty());
    EXPECT_EQ(d[0].ValorLiquido, Currency::Parse(u"10"));
    EXPECT_TRUE(d[1].Offline);
    EXPECT_FALSE(d[1].Autorizacao.isValid());
    // Only inside the collector's snapshot.
    BancoDados::TTransacao escrita = FConexao->IniciarTransacao();
    EXPECT_EQ(MensagemDaFalha([&] { (void)LerDocumentosSC(escrita, QDate::currentDate(), QDate::currentDate()); }),
              QStringLiteral("Documentos de SC exigem snapshot somente leitura"));
}

TEST_F(DocumentoArquivoSC, RecusasDasOrigens) {
    const TNota t = Nota(21);
    Documento(t, QStringLiteral("TRANSMITINDO"), false);
    EXPECT_EQ(MensagemDaFalha([&] { (void)Ler(); }),
              QStringLiteral("Documento ") + t.Chave + QStringLiteral(" exige consulta ou comprovacao de emissao"));
    FDados->Sql(QStringLiteral("delete from TB_PDV_FISCAL_DOCUMENTO"));

    const TNota cnpj = Nota(22, 1, QStringLiteral("33444555000181"));
    Documento(cnpj, QStringLiteral("AUTORIZADO"), true);
    Cupom(cnpj, cnpj.Autorizado);
    EXPECT_EQ(MensagemDaFalha([&] { (void)Ler(); }),
              QStringLiteral("NFC-e ") + cnpj.Chave +
                  QStringLiteral(": NFC-e do arquivo de SC contem adquirente sem CPF de onze digitos"));
    FDados->Sql(QStringLiteral("delete from TB_CUPOM"));
    FDados->Sql(QStringLiteral("delete from TB_PDV_FISCAL_DOCUMENTO"));

    // A coupon key twice in its own source, even when the store holds it once.
    const TNota dupla = Nota(23);
    Documento(dupla, QStringLiteral("AUTORIZADO"), true);
    Cupom(dupla, dupla.Autorizado, 3);
    Cupom(dupla, dupla.Autorizado, 4);
    EXPECT_EQ(MensagemDaFalha([&] { (void)Ler(); }),
              QStringLiteral("Documento duplicado ou sem chave na mesma origem"));
    FDados->Sql(QStringLiteral("delete from TB_CUPOM"));
    FDados->Sql(QStringLiteral("delete from TB_PDV_FISCAL_DOCUMENTO"));

    const TNota atrasada = Nota(24);
    Documento(atrasada, QStringLiteral("AUTORIZADO"), true, 1, 2000);
    EXPECT_EQ(MensagemDaFalha([&] { (void)Ler(); }), QStringLiteral("Documento ") + atrasada.Chave +
                                                         QStringLiteral(" diverge da identidade ou prova persistida"));

    EXPECT_EQ(MensagemDaFalha([&] { (void)DocumentoArquivoSCDeXML(atrasada.Autorizado, t.Chave); }),
              QStringLiteral("XML do arquivo de SC pertence a outro documento"));
    TDocumentoArquivoSC x = DocumentoArquivoSCDeXML(atrasada.Autorizado, atrasada.Chave);
    TDocumentoArquivoSC y = x;
    y.ValorLiquido = Currency::Parse(u"10.01");
    EXPECT_EQ(MensagemDaFalha([&] { (void)UnirDocumentosSC({x}, {y}); }),
              QStringLiteral("Projecao diverge do documento preservado ") + x.Chave);
    y = x;
    y.Autorizacao = y.Autorizacao.addSecs(1);
    EXPECT_EQ(MensagemDaFalha([&] { (void)UnirDocumentosSC({x}, {y}); }),
              QStringLiteral("Projecao diverge do documento preservado ") + x.Chave);
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
