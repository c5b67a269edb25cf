// The numbering conference over a database backed up and restored through
// the services API of the loopback Firebird server, with an authorised
// NFC-e of the outside archive signed by the test certificate.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

#include "foundation/config/ConfiguracaoBanco.h"
#include "foundation/database/Backup.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/pending/ConferenciaRestauracaoNFCe.h"
#include "nfce/sefaz/ssl/DFeSSL.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Kestro::Teste::CNPJFiscalTeste;
using Kestro::Teste::MensagemDaFalha;

// Terminal and series are the same number in these tests: Autorizada puts 5 in the note's series,
// and Cupom stores its series in both ECF and DFE_SERIE.
constexpr int Terminal = 5;

// Stores one finished model 65 coupon. An empty key or protocol is bound as null rather than as an
// empty text, so the legacy coupons of SetUp count through their number alone.
void Cupom(Kestro::Teste::TBancoFiscalTeste& banco, int serie, int numero, const QString& chave = {},
           const QString& protocolo = {}) {
    // The number also serves as the seconds added to the issue time, so a higher number has a
    // later date: 118 is issued at 08:01:58 and 120 at 08:02:00.
    banco.Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, SITUACAO, DFE_MODELO, DFE_SERIE, DFE_NUMERO, "
                             "DFE_CHAVE, DFE_PROTOCOLO) values (:E, dateadd(:N second to timestamp '2026-12-01 "
                             "08:00:00'), 'F', 65, :S, :N, :K, :P)"),
              {{"E", serie},
               {"S", serie},
               {"N", numero},
               {"K", chave.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(chave)},
               {"P", protocolo.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(protocolo)}});
}

// An authorised NFC-e of the terminal's series (nfeProc).
QString Autorizada(int numero, const QString& protocolo) {
    // The key and the digest of the protocol come from the same signed document, so the two halves
    // agree. The protocol text goes in as given, which lets a test pass one that is too short.
    Kestro::Teste::TNFCeSimulada s;
    s.Numero = numero;
    s.Serie = Terminal;
    const Kestro::Teste::TDocumentoAssinado a = Kestro::Teste::NFCeAssinada(s);
    // The envelope is joined as text around the signed NFe, so what was signed is not parsed or
    // written out again, which could upset the signature.
    return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") +
           QString::fromUtf8(a.Xml) +
           QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_SIM_4.00</verAplic><chNFe>") +
           a.Chave + QStringLiteral("</chNFe><dhRecbto>2026-12-21T10:00:00-03:00</dhRecbto><nProt>") + protocolo +
           QStringLiteral("</nProt><digVal>") + QString::fromLatin1(a.DigestValue) +
           QStringLiteral("</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt>"
                          "</protNFe></nfeProc>");
}

// Each test gets its own restored database, with FBanco to change rows and FConexao as the
// connection handed to the code under test. The helpers build the archive files and the context.
class ConferenciaRestauracao : public ::testing::Test {
protected:
    // The shop's database before the loss: terminal 5 issued legacy coupons
    // up to 120; terminal 6 up to 500. Then backup and restore into a new file.
    void SetUp() override {
        // The inner block below ends the fixture object on the source database before the backup
        // starts, so the coupons are written by then and that object no longer holds the source.
        const BancoDados::TParametrosConexao origem = Kestro::Teste::NovoBancoRemoto(Kestro::Teste::ModeloEsquema());
        {
            Kestro::Teste::TBancoFiscalTeste banco(origem);
            banco.Sql(QStringLiteral("insert into TB_ECF (ECF_ID, TIPO) values (6, 'NFCE')"));
            // Terminal 1000 is registered to show that a row in TB_ECF is not enough: it gets no
            // numbering text and is left out of the terminal list.
            banco.Sql(QStringLiteral("insert into TB_ECF (ECF_ID, TIPO) values (1000, 'NFCE')"));
            // Number 119 is left out on purpose of the sequence; the forecast follows the highest
            // coupon, 120, and not the first gap.
            Cupom(banco, Terminal, 118);
            Cupom(banco, Terminal, 120);
            Cupom(banco, 6, 500);
        }
        const QString pasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("kestro-restauracao"));
        const QString arquivo = QDir(pasta).filePath(QStringLiteral("KESTRO_PDV.FBK"));
        BancoDados::FazerBackup(origem, arquivo);
        // The restored base keeps the connection parameters of the source. Just the database name
        // changes, to a new file beside the backup, so the source is not overwritten.
        FRestaurado = origem;
        FRestaurado.Banco =
            BancoDados::TEnderecoBanco::Decompor(origem.Banco).ComNome(QDir(pasta).filePath(QStringLiteral("R.FDB")));
        BancoDados::RestaurarBackup(arquivo, FRestaurado);
        // From here on both the fixture and its connection are on the restored file; nothing in
        // the tests reads the source database again.
        FBanco = std::make_unique<Kestro::Teste::TBancoFiscalTeste>(FRestaurado);
        FConexao = FBanco->NovaConexao();
    }

    // The date is fixed at 27 December 2026, so the year compared with a voiding request does not
    // depend on the day the test runs. The default reference, 100, is lower than the last coupon.
    QString Numeracao(int terminal = Terminal, int referencia = 100, const QString& cnpj = CNPJFiscalTeste,
                      int ambiente = 2) {
        return DescreverNumeracaoLocal(*FConexao, cnpj, ambiente, terminal, referencia, QDate(2026, 12, 27));
    }

    // Sets the series counter for environment 2. The matching clause makes a second call replace
    // the row, so a test can go from 118 to 999999999 without a duplicate.
    void Contador(int ultimo) {
        FBanco->Sql(
            QStringLiteral("update or insert into TB_PDV_FISCAL_NUMERACAO (CNPJ, AMBIENTE, SERIE, ULTIMO_NUMERO) "
                           "values (:C, 2, :S, :N) matching (CNPJ, AMBIENTE, SERIE)"),
            {{"C", CNPJFiscalTeste}, {"S", Terminal}, {"N", ultimo}});
    }

    // The window's context, the identity read by the interactive component.
    static TContextoConferenciaRestauracao Contexto() {
        // The supervisor and log callbacks and SementeAtiva are not set here; the test that
        // registers a conclusion fills them in before it builds the conference.
        TContextoConferenciaRestauracao c;
        c.CNPJ = CNPJFiscalTeste;
        c.Ambiente = 2;
        c.TerminalAtivo = Terminal;
        c.LerIdentidade = [](const QString& xml) { return TLeitorDocumentoHistoricoKac().Ler(xml); };
        return c;
    }
    // The authorised XML with its NFe signed again by the certificate of `pfx`.
    static QString AssinadaPor(const QString& pfx, QString xml) {
        // Signs with a component of its own, loaded with the given PFX. The certificates share one
        // test password, so the path is all a caller has to choose.
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        ssl.SetArquivoPFX(pfx);
        ssl.SetSenha(Kestro::Teste::CertificadosTeste().Senha);
        // The search is case-sensitive, so "<NFe" passes over the "<nfeProc" envelope. The 6 is
        // the length of "</NFe>", which keeps the closing tag inside the cut piece.
        const qsizetype inicio = xml.indexOf(QStringLiteral("<NFe"));
        const qsizetype fim = xml.indexOf(QStringLiteral("</NFe>")) + 6;
        // An XML declaration is allowed only at the very start of a document, so one produced by
        // signing is removed before the NFe goes back inside nfeProc. The protNFe is not touched
        // and keeps the protocol, key and digest of the first signing.
        return xml.replace(inicio, fim - inicio,
                           QString::fromUtf8(ssl.Assinar(xml.mid(inicio, fim - inicio).toUtf8(), QStringLiteral("NFe"),
                                                         QStringLiteral("infNFe")))
                               .remove(QRegularExpression(QStringLiteral("^<\\?xml[^>]*\\?>"))));
    }
    // The XML as the file the supervisor picks from the outside archive.
    QString Arquivo(const QString& xml) {
        // The folder is made on the first call and reused for the rest of the test.
        if (FPastaArquivos.isEmpty())
            FPastaArquivos = Kestro::Teste::NovaPastaTemporaria();
        // A random name gives each call its own file, so one case cannot read or overwrite the XML
        // of another.
        const QString caminho =
            QDir(FPastaArquivos).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".xml");
        QFile f(caminho);
        // ASSERT_TRUE cannot be used in a function that returns a value, hence EXPECT_TRUE. The
        // QFile is closed on return, so the caller gets the path of a file already flushed.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml.toUtf8());
        return caminho;
    }

    // Empty until Arquivo is first called.
    QString FPastaArquivos;
    BancoDados::TParametrosConexao FRestaurado;
    // Members are destroyed in reverse order, so FConexao lets go of its connection before FBanco,
    // which created it, is destroyed.
    std::unique_ptr<Kestro::Teste::TBancoFiscalTeste> FBanco;
    std::shared_ptr<BancoDados::TConexao> FConexao;
};

// The states build on each other: first no counter row, then a voiding request, then a counter
// that is too low, and last one at the limit. Moving a step changes the texts expected after it.
TEST_F(ConferenciaRestauracao, NumeracaoLocalDaBaseRestaurada) {
    const QString cabecalho = QStringLiteral("Numeracao local do terminal 5, serie 5, ambiente 2. ");
    // With no counter, the forecast is one past the higher of the reference and the last coupon:
    // reference 100 and coupon 120 give 121. Below, reference 130 passes the coupon and gives 131.
    EXPECT_EQ(Numeracao(),
              cabecalho + QStringLiteral("Contador ainda nao inicializado. Proximo numero previsto 121, sem reserva."));
    EXPECT_EQ(Numeracao(Terminal, 130), cabecalho + QStringLiteral("Contador ainda nao inicializado. Proximo numero "
                                                                   "previsto 131, sem reserva."));
    // Arguments out of range give an empty text and not an exception: terminal 1000, terminal 0,
    // environment 3 and a CNPJ cut to 13 digits.
    EXPECT_EQ(Numeracao(1000), QString());
    EXPECT_EQ(Numeracao(0), QString());
    EXPECT_EQ(Numeracao(Terminal, 100, CNPJFiscalTeste, 3), QString());
    EXPECT_EQ(Numeracao(Terminal, 100, CNPJFiscalTeste.left(13)), QString());

    // A manual voiding request of this year covering the next number.
    FBanco->Sql(QStringLiteral("insert into TB_PDV_INUT_MANUAL (ID, CNPJ, UF, AMBIENTE, ANO, SERIE, NUM_INICIAL, "
                               "NUM_FINAL, JUSTIFICATIVA) values ('I1', :C, 'SP', 2, 26, 5, 121, 125, "
                               "'numeracao pulada na restauracao')"),
                {{"C", CNPJFiscalTeste}});
    // The next number, 121, is the first of the requested range 121 to 125, so the warning is
    // added after the forecast.
    EXPECT_TRUE(Numeracao().endsWith(QStringLiteral("Proximo numero previsto 121, sem reserva. Ha pedido de "
                                                    "inutilizacao local para esse numero. Confira antes de emitir.")));
    // Reference 125 moves the forecast to 126, one past the range, and the warning goes away. In
    // the next check the number is 121 again, but the date is in 2027 while the request is for
    // year 26.
    EXPECT_FALSE(Numeracao(Terminal, 125).contains(u"inutilizacao"));
    EXPECT_FALSE(DescreverNumeracaoLocal(*FConexao, CNPJFiscalTeste, 2, Terminal, 100, QDate(2027, 1, 2))
                     .contains(u"inutilizacao"));

    // The counter is held against the highest of the three local sources, here coupon 120. At 118
    // it is behind, so the text shows the three values and offers no next number.
    Contador(118);
    EXPECT_EQ(Numeracao(), cabecalho + QStringLiteral("Contador em 118, abaixo da referencia local (configuracao 100, "
                                                      "documento 0, cupom 120). Confira antes de emitir."));
    // This is the highest number of nine digits, the most an NFC-e number can have, so there is no
    // next one to forecast.
    Contador(999999999);
    EXPECT_EQ(Numeracao(), cabecalho + QStringLiteral("A serie atingiu o limite de numeracao."));

    // The second argument adds the active terminal to the registered ones: 5 is listed only when
    // it is passed. Terminal 1000 is both registered and passed in the second call and still does
    // not appear.
    EXPECT_EQ(ListarTerminaisConferencia(*FConexao, 5), (QList<int>{5, 6}));
    EXPECT_EQ(ListarTerminaisConferencia(*FConexao, 1000), (QList<int>{6}));
}

// The steps share one conference object while the database changes under it, so each Comparar has
// to see the coupons, the counter and the documents as they are at that moment.
TEST_F(ConferenciaRestauracao, XMLDoAcervoExternoContraABaseRestaurada) {
    TContextoConferenciaRestauracao contexto = Contexto();
    // The same value as the default reference of Numeracao, which is why Consultar for the active
    // terminal equals Numeracao() at the end of the test.
    contexto.SementeAtiva = 100;
    // Captured by reference, so the test can turn a refusal (0) into supervisor 9 after the
    // conference has been built.
    int supervisor = 0;
    contexto.AutorizarSupervisor = [&] { return supervisor; };
    QStringList log;
    contexto.RegistrarLog = [&](const QString& linha, const QString& categoria) {
        // The category is put in front of the line, so one text comparison covers both.
        log << categoria + QStringLiteral(": ") + linha;
    };
    TConferenciaRestauracaoNFCe conferencia(*FConexao, contexto);
    const auto arquivo = [this](const QString& xml) { return Arquivo(xml); };

    // Authorised after the backup: number 125 is not in the restored base.
    const TComparacaoAcervoNFCe depois = conferencia.Comparar(Terminal, arquivo(Autorizada(125, "135260000000125")));
    // No counter row exists yet in this test, and a missing counter counts as insufficient, just
    // as one below 125 would.
    EXPECT_EQ(depois.Situacao, saProtocoloAusente);
    EXPECT_TRUE(depois.ContadorInsuficiente);
    EXPECT_EQ(depois.Documento.Numero, 125);
    EXPECT_EQ(depois.Documento.Serie, Terminal);
    EXPECT_EQ(DescreverComparacaoAcervo(depois),
              QStringLiteral("Acervo externo: NFC-e 125, chave %1, protocolo 135260000000125. O protocolo desta chave "
                             "nao consta na base restaurada. O documento externo ultrapassa o contador local ou o "
                             "contador esta ausente. Encaminhe ao suporte antes de emitir.")
                  .arg(depois.Documento.Chave));

    // The same key and protocol already in the coupons, with a counter past it.
    Cupom(*FBanco, Terminal, 126, depois.Documento.Chave, QStringLiteral("135260000000125"));
    // 130 is past the note's number 125, so ContadorInsuficiente becomes false. The coupon was
    // stored under number 126, so it is found by its key and protocol and not by its number.
    Contador(130);
    // The note is built and signed again into another file. It matches the stored coupon because
    // the same series and number give the same key.
    const TComparacaoAcervoNFCe localizado =
        conferencia.Comparar(Terminal, arquivo(Autorizada(125, "135260000000125")));
    EXPECT_EQ(localizado.Situacao, saProtocoloLocalizado);
    EXPECT_FALSE(localizado.ContadorInsuficiente);
    EXPECT_TRUE(DescreverComparacaoAcervo(localizado)
                    .endsWith(QStringLiteral(
                        "A chave e o protocolo constam na base. A comparacao cobre somente o documento apresentado.")));

    // Another key reserved for number 127 in the fiscal documents.
    const Kestro::Teste::TVendaFiscalTeste venda = FBanco->VendaConcluida();
    // The row takes series 5, number 127 under a key of 44 ones. The XML for 127 has a different
    // key, so the number is already taken by another document, which is the conflict. The pending
    // record comes from a real concluded sale.
    FBanco->Sql(QStringLiteral("insert into TB_PDV_FISCAL_DOCUMENTO (ID, ID_PENDENCIA, CNPJ, AMBIENTE, SERIE, NUMERO, "
                               "TP_EMISSAO, CHAVE) values (:ID, :P, :C, 2, 5, 127, 1, :K)"),
                {{"ID", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                 {"P", venda.Pendencia},
                 {"C", CNPJFiscalTeste},
                 {"K", QString(44, u'1')}});
    EXPECT_EQ(conferencia.Comparar(Terminal, arquivo(Autorizada(127, "135260000000127"))).Situacao, saConflitoChave);

    const QString recusa =
        QStringLiteral("XML precisa ter autorizacao e pertencer ao emitente, ambiente e serie selecionados.");
    // The note is of series 5, so it is refused for terminal 6 although it is authorised and from
    // the right issuer.
    EXPECT_EQ(MensagemDaFalha([&] { (void)conferencia.Comparar(6, arquivo(Autorizada(125, "135260000000125"))); }),
              recusa);
    // Signed, with the right issuer and series, but with no protNFe around it: the lack of an
    // authorisation alone brings the same refusal.
    Kestro::Teste::TNFCeSimulada semProtocolo;
    semProtocolo.Serie = Terminal;
    semProtocolo.Numero = 128;
    EXPECT_EQ(MensagemDaFalha([&] {
                  (void)conferencia.Comparar(Terminal,
                                             arquivo(QString::fromUtf8(Kestro::Teste::NFCeAssinada(semProtocolo).Xml)));
              }),
              recusa);
    // This file fails earlier, while the identity is being read, so the message is the reader's
    // own and not the refusal above.
    EXPECT_EQ(MensagemDaFalha([&] { (void)conferencia.Comparar(Terminal, arquivo(QStringLiteral("<NFe/>"))); }),
              "XML historico deve conter uma unica NFC-e");
    // The restoration identity check: a protocol that is not a complete authorisation.
    EXPECT_EQ(MensagemDaFalha([&] { (void)conferencia.Comparar(Terminal, arquivo(Autorizada(129, "1352600001"))); }),
              "NFC-e sem protocolo de autorizacao completo");

    // Registering needs a supervisor; it only writes the log.
    EXPECT_FALSE(conferencia.RegistrarConclusao(Terminal, QStringLiteral("texto")));
    // A refused registration returns false and leaves no trace in the log.
    EXPECT_TRUE(log.isEmpty());
    supervisor = 9;
    EXPECT_TRUE(conferencia.RegistrarConclusao(Terminal, DescreverComparacaoAcervo(localizado)));
    // The check stops the test here if the log is empty, because the next one reads log[0].
    ASSERT_EQ(log.size(), 1);
    // The line names the supervisor, the issuer and the terminal before the text of the
    // conclusion, so the log entry can be understood without the window that produced it.
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("NFCe pos-restauracao: Supervisor 9, CNPJ 11222333000181, terminal 5, "
                                                 "serie 5, ambiente 2. Acervo externo: NFC-e 125")))
        << log[0].toStdString();
    // The active terminal uses SementeAtiva as its reference. Any other has no seed known here, so
    // terminal 6 is described with reference 0.
    EXPECT_EQ(conferencia.Consultar(Terminal), Numeracao());
    EXPECT_EQ(conferencia.Consultar(6), Numeracao(6, 0));
}

// An archive XML changed after it was signed, or signed by anyone but the
// issuer, decides no conference: refused before anything is compared.
TEST_F(ConferenciaRestauracao, XMLDoAcervoSoValeComAssinaturaDoEmitente) {
    TConferenciaRestauracaoNFCe conferencia(*FConexao, Contexto());
    const auto arquivo = [this](const QString& xml) { return Arquivo(xml); };
    const QString original = Autorizada(125, "135260000000125");
    // The untouched file has to be accepted first. Otherwise the refusals below could come from
    // something other than the change made in each case.
    ASSERT_EQ(conferencia.Comparar(Terminal, arquivo(original)).Situacao, saProtocoloAusente);

    // The same NFe signed by a person's certificate (a CPF, not the issuer's CNPJ).
    const QString assinadaPorOutro = AssinadaPor(Kestro::Teste::CertificadosTeste().PessoaPfx, original);
    // The greedy pattern runs from the first "<Signature" to the last "</Signature>", so the inner
    // elements whose names start the same way go too.
    QString semAssinatura = original;
    semAssinatura.remove(QRegularExpression(QStringLiteral("<Signature.*</Signature>")));

    // Just the start of the message is compared; the detail in the parenthesis differs from case
    // to case.
    const QString alterado = QStringLiteral("A assinatura digital do XML nao confere (");
    // The first three cases break or lack the signature. In the last the signature itself is
    // valid, but its certificate belongs to another holder than the issuer, so a different message
    // is expected.
    const struct {
        const char* Caso;
        QString Xml;
        QString Inicio;
    } casos[] = {
        {"valor alterado",
         QString(original).replace(QStringLiteral("<vProd>10.00</vProd>"), QStringLiteral("<vProd>1.00</vProd>")),
         alterado},
        {"descricao alterada",
         QString(original).replace(QStringLiteral("SEM VALOR FISCAL</xProd>"),
                                   QStringLiteral("SEM VALOR FISCAL - BRINDE</xProd>")),
         alterado},
        {"sem assinatura", semAssinatura, alterado},
        {"assinada por outro titular", assinadaPorOutro,
         QStringLiteral("O XML nao foi assinado pelo certificado do emitente 11222333000181 (certificado de "
                        "12345678909).")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        // If a replacement found nothing to replace, the case would quietly test the original;
        // this stops the test instead.
        ASSERT_NE(c.Xml, original);
        const QString falha = MensagemDaFalha([&] { (void)conferencia.Comparar(Terminal, arquivo(c.Xml)); });
        EXPECT_TRUE(falha.startsWith(c.Inicio)) << falha.toStdString();
    }
}

// A CNPJ in the certificate is not proof: the signer is a certificate this
// terminal has held (also before a renewal) or one a root of the fiscal roots
// folder vouches for at the registered emission.
TEST_F(ConferenciaRestauracao, SignatarioProvadoPeloTerminalOuPelaRaizFiscal) {
    // The order of the steps matters: the certificates held by the terminal and the configured
    // roots folder change along the way, and each expected result depends on both.
    TConferenciaRestauracaoNFCe conferencia(*FConexao, Contexto());
    const auto& certificados = Kestro::Teste::CertificadosTeste();
    const QString original = Autorizada(125, "135260000000125");
    // The value is changed before signing, so the digest and the signature agree with the altered
    // text. What is left to refuse it is the question of who signed.
    const QString forjada = AssinadaPor(
        certificados.EstranhoPfx,
        QString(original).replace(QStringLiteral("<vProd>10.00</vProd>"), QStringLiteral("<vProd>0.01</vProd>")));
    // The content is the original's; only the signer differs, so these two cases turn on the
    // certificate alone.
    const QString renovada = AssinadaPor(certificados.EmpresaSanPfx, original);
    const QString expirada = AssinadaPor(certificados.ExpiradoPfx, original);
    const QString raizes = Kestro::Teste::NovaPastaTemporaria();
    ASSERT_TRUE(QFile::copy(certificados.AcPem, QDir(raizes).filePath(QStringLiteral("raiz-teste.pem"))));
    const QString recusa = QStringLiteral("O certificado que assinou o XML nao e um dos certificados deste terminal");
    // An empty expected text means the XML must be accepted. Otherwise the message must start with
    // the common refusal and also contain the reason given for the case.
    const auto conferir = [&](const char* caso, const QString& xml, const QString& falha) {
        SCOPED_TRACE(caso);
        const QString obtida = MensagemDaFalha([&] { (void)conferencia.Comparar(Terminal, Arquivo(xml)); });
        if (falha.isEmpty()) {
            EXPECT_TRUE(obtida.isEmpty()) << obtida.toStdString();
        } else {
            EXPECT_TRUE(obtida.startsWith(recusa)) << obtida.toStdString();
            EXPECT_TRUE(obtida.contains(falha)) << obtida.toStdString();
        }
    };
    // Writes the roots folder into the terminal's settings. The conference was built before, so it
    // has to read the setting again at each comparison.
    const auto pasta = [&](const QString& valor) {
        Configuracao::TConfiguracaoBancoPDV(FConexao.get(), Terminal)
            .GravarLote({Configuracao::TValorConfiguracaoPDV::Criar(QStringLiteral("NFCE"),
                                                                     QStringLiteral("PastaRaizesFiscais"), u'S', valor)},
                        false);
    };

    // No roots folder yet: only the terminal's own certificate proves.
    conferir("propria", original, {});
    conferir("forjada", forjada, QStringLiteral("pasta de raizes fiscais nao configurada"));
    conferir("outro certificado da AC", renovada, QStringLiteral("pasta de raizes fiscais nao configurada"));

    // The certificate is renewed: the old XML is still the shop's own.
    Kestro::Teste::RegistrarCertificadoTerminal(*FConexao, certificados.EmpresaSanPfx);
    // Registering the new certificate does not drop the earlier one: XML signed by either is
    // accepted, with no roots folder needed.
    conferir("anterior a troca", original, {});
    conferir("certificado novo", renovada, {});

    // With the roots folder, an unknown signer's chain decides at the emission.
    pasta(raizes);
    const QString comPasta = QStringLiteral("pasta de raizes fiscais \"%1\"").arg(raizes);
    // A configured folder does not help a signer whose chain does not lead to a root in it; the
    // message now names the folder that was searched.
    conferir("forjada por AC desconhecida", forjada, comPasta);
    conferir("expirada", expirada, QStringLiteral("certificate has expired, ") + comPasta);
    // Without the held certificates the original can be proved only by the root. If they stayed,
    // this case and the empty folder after it would be accepted without looking at any root.
    FBanco->Sql(QStringLiteral("delete from TB_PDV_CERTIFICADO_TERMINAL"));
    conferir("pela raiz", original, {});
    pasta(Kestro::Teste::NovaPastaTemporaria());
    conferir("pasta sem raiz", original, QStringLiteral("nenhuma raiz na pasta de raizes fiscais"));

    // A root another local user could have planted proves nothing: a folder
    // anyone may write, or a root file of another user or that others may
    // change. The forger's own CA put there does not make its XML the record's.
    const bool root = ::geteuid() == 0;
    // The %1 in each expected text is replaced by the folder made for the case. The sticky bit
    // stops users from removing each other's files but not from adding new ones, so that folder is
    // refused as well.
    const struct {
        const char* Caso;
        mode_t Pasta, Arquivo;
        bool OutroDono;
        const char* Falha;
    } plantadas[] = {
        {"pasta que todos escrevem", 0777, 0644, false, "pasta de raizes fiscais \"%1\" recusada"},
        {"pasta com sticky que todos escrevem", 01777, 0644, false, "pasta de raizes fiscais \"%1\" recusada"},
        {"raiz que outros alteram", 0755, 0666, false, "raiz \"%1/outra-ac.pem\" recusada"},
        {"raiz de outro usuario", 0755, 0644, true, "raiz \"%1/outra-ac.pem\" recusada"},
    };
    for (const auto& c : plantadas) {
        // Giving a file to another owner needs root, so that case is skipped when the tests run as
        // an ordinary user.
        if (c.OutroDono && !root) continue;
        const QString plantada = Kestro::Teste::NovaPastaTemporaria();
        const QString arquivo = QDir(plantada).filePath(QStringLiteral("outra-ac.pem"));
        ASSERT_TRUE(QFile::copy(certificados.OutraAcPem, arquivo));
        const QByteArray nome = QFile::encodeName(arquivo);
        // The mode is set with chmod after the copy because chmod is not reduced by the umask, so
        // 0666 really is 0666.
        ASSERT_EQ(::chmod(nome.constData(), c.Arquivo), 0);
        if (c.OutroDono) {
            ASSERT_EQ(::chown(nome.constData(), 65534, 65534), 0);
        }
        // The folder's mode is changed last, once the file inside it is in place.
        ASSERT_EQ(::chmod(QFile::encodeName(plantada).constData(), c.Pasta), 0);
        pasta(plantada);
        conferir(c.Caso, forjada, QString::fromLatin1(c.Falha).arg(plantada));
        ::chmod(QFile::encodeName(plantada).constData(), 0700);
    }
}

} // namespace
} // namespace Kestro::PDV::Fiscal
