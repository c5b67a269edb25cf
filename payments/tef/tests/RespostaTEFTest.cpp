// The response record and the working folder: what the fields derive, the
// files the stored responses keep, their load order and names.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "payments/tef/RespostasTEF.h"
#include "testsupport/ArquivosHostis.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::TEF;
using Kestro::Currency;

namespace {

// Goes from text to Currency without a double in between, so the expected amounts are exact.
Currency Reais(const char* texto) { return Currency::Parse(QString::fromLatin1(texto)); }

// Builds a response from lines as its file holds them: identification, sequence, then the value
// after the equals sign. The lines alone do not set the properties; ConteudoToProperty derives
// them and has to come after the last line.
TKacTEFRespCliSiTef Resposta(const QStringList& linhas) {
    TKacTEFRespCliSiTef r;
    for (const QString& l : linhas)
        r.Conteudo.AdicionarLinha(l);
    r.ConteudoToProperty();
    return r;
}

// The collection receives this factory so that it can create its responses as the CliSiTef type, a
// new object for each call.
TKacTEFRespClass ClasseCliSiTef() {
    return [] { return std::make_unique<TKacTEFRespCliSiTef>(); };
}

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray LerBytes(const QString& arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open ends this helper but not the test that called it. The file is closed, and so
// written out, when f goes out of scope.
void Gravar(const QString& arquivo, const QByteArray& conteudo) {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

} // namespace

TEST(RespostaTEF, CamposDerivamAsPropriedades) {
    {
        // Amounts arrive in cents without a separator: 1000 is 10.00 and 250 is 2.50. The total is
        // the withdrawal less the discount, 10.00 - 2.50 = 7.50.
        const auto r = Resposta({"130-000 = 1000", "4029-000 = 250"});
        EXPECT_EQ(r.Saque, Reais("10.00"));
        EXPECT_EQ(r.Desconto, Reais("2.50"));
        EXPECT_EQ(r.ValorTotal, Reais("7.50"));
    }
    {
        // With field 146 present the total comes from it, 5000 being 50.00. Field 899-103 then
        // reads "0" and not the single blank that an absent field gives.
        auto r = Resposta({"146-000 = 5000"});
        EXPECT_EQ(r.ValorTotal, Reais("50.00"));
        EXPECT_EQ(r.LeInformacao(899, 103).AsString(), "0");
    }
    // Field 100 is read in two pairs of digits. The first gives the kind, 01 debit and 02 credit.
    // The second gives the operation: 00 at sight, 01 predated, 02 instalments by the shop, 03
    // instalments by parcADM. So 0102 is a debit in shop instalments.
    const struct {
        const char* Campo100;
        bool Debito, Credito;
        TKacTEFRespParceladoPor Por;
        TKacTEFRespTipoOperacao Tipo;
    } modalidades[] = {
        {"0201", false, true, TKacTEFRespParceladoPor::parcNenhum, TKacTEFRespTipoOperacao::opPreDatado},
        {"0102", true, false, TKacTEFRespParceladoPor::parcLoja, TKacTEFRespTipoOperacao::opParcelado},
        {"0200", false, true, TKacTEFRespParceladoPor::parcNenhum, TKacTEFRespTipoOperacao::opAvista},
        {"0103", true, false, TKacTEFRespParceladoPor::parcADM, TKacTEFRespTipoOperacao::opParcelado},
    };
    for (const auto& m : modalidades) {
        const auto r = Resposta({QStringLiteral("100-000 = ") + m.Campo100});
        EXPECT_EQ(r.Debito, m.Debito) << m.Campo100;
        EXPECT_EQ(r.Credito, m.Credito) << m.Campo100;
        EXPECT_EQ(r.ParceladoPor, m.Por) << m.Campo100;
        EXPECT_EQ(r.TipoOperacao, m.Tipo) << m.Campo100;
        // The code itself is kept as received, beside the properties derived from it.
        EXPECT_EQ(r.Finalizacao, QString::fromLatin1(m.Campo100));
    }
    {
        // The library's line feed arrives escaped and breaks the copy into lines.
        TKacTEFRespCliSiTef r;
        // Inside the content the break is the four characters \x0A, so one field stays one line of
        // the file. ConteudoToProperty turns it back into a break, and the single field gives two
        // receipt lines.
        r.GravaInformacao(121, QByteArray("LINHA UM\nLINHA DOIS"));
        EXPECT_EQ(r.LeInformacao(121).AsString(), "LINHA UM\\x0ALINHA DOIS");
        r.ConteudoToProperty();
        EXPECT_EQ(r.ImagemComprovante1aVia, (QStringList{"LINHA UM", "LINHA DOIS"}));
        EXPECT_EQ(r.QtdLinhasComprovante, 2);
    }
    {
        // 10000 cents in 3 parts is 33.33 each, which makes 99.99. The missing cent goes to the
        // last instalment, so the sum is 100.00 again.
        const auto r = Resposta({"505-000 = 3", "899-103 = 10000", "105-000 = 20240110120000"});
        ASSERT_EQ(r.Parcelas.size(), 3);
        EXPECT_EQ(r.Parcelas[0].Valor, Reais("33.33"));
        EXPECT_EQ(r.Parcelas[1].Valor, Reais("33.33"));
        EXPECT_EQ(r.Parcelas[2].Valor, Reais("33.34"));
        // Instalments fall due in steps of 30 days and not of calendar months: 10 January, then 9
        // February, 10 March and 9 April. Monthly steps would give 10 April.
        EXPECT_EQ(r.Parcelas[2].Vencimento.date(), QDate(2024, 4, 9));
    }
    {
        // Without receipt lines only a pending transaction (899-110 130) is to be confirmed.
        EXPECT_FALSE(Resposta({"899-105 = True", "899-110 = 3"}).Confirmar);
        EXPECT_TRUE(Resposta({"899-105 = True", "899-110 = 130"}).Confirmar);
        EXPECT_TRUE(Resposta({"121-000 = VIA", "899-110 = 3"}).Confirmar);
        // An explicit FALSE in 899-105 outweighs the receipt, which alone would ask for a
        // confirmation. The value is written here in capitals and above as True.
        EXPECT_FALSE(Resposta({"121-000 = VIA", "899-105 = FALSE"}).Confirmar);
        // Field 133 marks success. Field 134 alone does not.
        EXPECT_TRUE(Resposta({"133-000 = 1"}).Sucesso);
        EXPECT_FALSE(Resposta({"134-000 = 1"}).Sucesso);
    }
    {
        // The card number arrives masked. Its first six characters become the BIN and its last
        // four the final digits.
        auto r = Resposta({"2021-000 = 411111******1111", "1003-000 = FULANO"});
        EXPECT_EQ(r.BIN, "411111");
        EXPECT_EQ(r.NFCeSAT.UltimosQuatroDigitos, "1111");
        EXPECT_EQ(r.NFCeSAT.DonoCartao, "FULANO");
    }
}

TEST(RespostaTEF, ConteudoOrdenadoEscapadoEDatas) {
    TKacTEFRespCliSiTef r;
    // Fields are written in a mixed order and listed sorted as text, which puts 1319 before 133.
    // The second 160 does not replace the first but takes the next sequence, 002.
    r.GravaInformacao(160, "A");
    r.GravaInformacao(160, "B");
    r.GravaInformacao(1319, "100");
    // The length is given because these are raw bytes. Those outside printable ASCII are escaped
    // in the line, and AsBinary gives the three original bytes back.
    r.GravaInformacao(133, QByteArray("N\xC3\x01", 3));
    // Cents are padded to three digits, so 0.05 is written as 005.
    r.Conteudo.GravaValor(899, 103, Reais("0.05"));
    r.Conteudo.GravaData(506, 0, QDate(2024, 2, 29));
    EXPECT_EQ(r.Conteudo.Linhas(), (QStringList{"1319-001 = 100", "133-000 = N\\xC3\\x01", "160-001 = A", "160-002 = B",
                                                "506-000 = 29022024", "899-103 = 005"}));
    EXPECT_EQ(r.LeInformacao(133).AsBinary(), QByteArray("N\xC3\x01", 3));
    EXPECT_EQ(r.LeInformacao(506).AsDate(), QDate(2024, 2, 29));
    // An absent field reads as one blank and not as an empty text, so a test for emptiness does
    // not detect it. Contem does.
    EXPECT_EQ(r.LeInformacao(777).AsString(), " ");
    // Writing a zero amount removes the line, here the 005 written above, instead of storing
    // zeros.
    r.Conteudo.GravaValor(899, 103, Currency());
    EXPECT_FALSE(r.Conteudo.Contem(899, 103));
    // The first equals sign separates the value. Later ones belong to it, so "1 = 2" stays whole.
    const TKacTEFLinha l = TKacTEFLinha::Ler(QStringLiteral("1319-002 = 1 = 2"));
    EXPECT_EQ(l.Identificacao, 1319);
    EXPECT_EQ(l.Sequencia, 2);
    EXPECT_EQ(l.Informacao, "1 = 2");
}

TEST(RespostaTEF, PastaCarregaEmOrdemDeNomeEIdentificadorDoUltimo) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria() + QStringLiteral("/TEF/COMERCIAL");
    QDir().mkpath(pasta);
    // File 001 is written before 000, so the order found after loading comes from the names and
    // not from the moment of creation.
    Gravar(pasta + "/Kac_001.tef", "899-102 = DOC1\r\n105-000 = 20240102030405\r\n121-000 = VIA\r\n");
    Gravar(pasta + "/Kac_000.tef", "899-102 = DOC0\r\n121-000 = VIA\r\n");
    // Names must match in case and extension: kac_002.tef and Kac_003.txt are passed over, and two
    // responses remain.
    Gravar(pasta + "/kac_002.tef", "899-102 = MINUSCULO\r\n");
    Gravar(pasta + "/Kac_003.txt", "899-102 = OUTRO\r\n");
    TKacTEFAPIRespostas respostas(ClasseCliSiTef(), pasta, true, false);
    respostas.CarregarRespostasDoDiretorioTrabalho();
    ASSERT_EQ(respostas.Count(), 2);
    EXPECT_EQ(respostas.Items(0).DocumentoVinculado, "DOC0");
    EXPECT_EQ(respostas.Items(1).DocumentoVinculado, "DOC1");
    EXPECT_EQ(respostas.Items(1).ArqBackup(), pasta + "/Kac_001.tef");
    // Taken from the last response loaded, DOC1, together with the moment in its field 105.
    EXPECT_EQ(respostas.IdentificadorTransacao(), "DOC1");
    EXPECT_EQ(respostas.DataHoraIdentificador(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));

    // The same identifier clears nothing; a new one does when asked to; an empty one is the moment.
    TKacTEFAPIRespostas limpando(ClasseCliSiTef(), pasta, true, true);
    limpando.CarregarRespostasDoDiretorioTrabalho();
    // The identifier is trimmed before it is compared, so " DOC1 " is the current one and nothing
    // is cleared.
    limpando.SetIdentificadorTransacao(QStringLiteral(" DOC1 "));
    EXPECT_EQ(limpando.Count(), 2);
    limpando.SetIdentificadorTransacao(QString());
    EXPECT_EQ(limpando.Count(), 0);
    EXPECT_FALSE(QFile::exists(pasta + "/Kac_000.tef"));
    EXPECT_EQ(limpando.IdentificadorTransacao().size(), 14);
    // The clock runs on between the call and the check, so a difference of up to two seconds is
    // accepted.
    EXPECT_LE(qAbs(QDateTime::fromString(limpando.IdentificadorTransacao(), "yyyyMMddHHmmss")
                       .secsTo(QDateTime::currentDateTime())),
              2);
}

TEST(RespostaTEF, NovaRespostaNaoSobrescreveArquivoDeOutra) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria() + QStringLiteral("/trabalho");
    TKacTEFAPIRespostas respostas(ClasseCliSiTef(), pasta, true, false);
    // The three responses are stored as Kac_000, Kac_001 and Kac_002 in this order.
    for (const char* nsu : {"1", "2", "3"}) {
        auto r = Resposta({QStringLiteral("156-000 = REDE"), QStringLiteral("134-000 = ") + nsu, "121-000 = VIA"});
        respostas.AdicionarRespostaTEF(r);
    }
    EXPECT_TRUE(QFile::exists(pasta + "/Kac_002.tef"));
    // Removing index 1 moves NSU 3 from index 2 to index 1, but its file is still Kac_002. From
    // here on an index no longer tells the name of a file.
    respostas.ApagarRespostaTEF(1);
    EXPECT_FALSE(QFile::exists(pasta + "/Kac_001.tef"));
    // Index 2 again: its name belongs to the response of NSU 3.
    const int i = respostas.AdicionarRespostaTEF(Resposta({"156-000 = REDE", "134-000 = 4", "121-000 = VIA"}));
    // With two responses left the next number would be 002. That name is taken, so 003 is used,
    // and reading Kac_002 below shows that NSU 3 was not overwritten.
    EXPECT_EQ(respostas.Items(i).ArqBackup(), pasta + "/Kac_003.tef");
    TKacTEFRespCliSiTef lida;
    lida.LeArquivo(pasta + "/Kac_002.tef");
    EXPECT_EQ(lida.NSU, "3");
    // The same network and NSU (any case of the network) of the same document is found, not added again.
    EXPECT_EQ(respostas.AdicionarRespostaTEF(Resposta({"156-000 = rede", "134-000 = 3", "121-000 = VIA"})), 1);
    // The three are NSU 1, 3 and 4. Their files are Kac_000, Kac_002 and Kac_003.
    EXPECT_EQ(respostas.Count(), 3);
    // The third leg rewrites the file; no temporary stays behind.
    respostas.AtualizarTransacaoComTerceiraPerna(QStringLiteral("REDE"), QStringLiteral("3"), QString(), QString());
    // Read again from disk, because the flag has to be in the file and not just in the response in
    // memory.
    lida.LeArquivo(pasta + "/Kac_002.tef");
    EXPECT_TRUE(lida.CNFEnviado());
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden).size(), 3);
    // A response without receipts or confirmation is kept in memory only.
    respostas.AdicionarRespostaTEF(Resposta({"156-000 = REDE", "134-000 = 9"}));
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files).size(), 3);
}

// A host NSU repeats (another day, another host): the same network, NSU and
// modality under another document is another attempt, stored on its own and
// marked on its own; the earlier one's file is left as it was.
TEST(RespostaTEF, MesmoNSUDeOutroDocumentoEOutraResposta) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria() + QStringLiteral("/trabalho");
    TKacTEFAPIRespostas respostas(ClasseCliSiTef(), pasta, true, false);
    // Network, NSU, modality and receipt are the same in each response built here, so the document
    // alone tells them apart.
    const auto doDocumento = [](const char* documento) {
        return Resposta({"156-000 = REDE", "134-000 = 000778", "100-000 = 0200", "121-000 = VIA",
                         QStringLiteral("899-102 = ") + documento});
    };
    ASSERT_EQ(respostas.AdicionarRespostaTEF(doDocumento("100000000001")), 0);
    respostas.AtualizarTransacaoComTerceiraPerna(QStringLiteral("REDE"), QStringLiteral("000778"),
                                                 QStringLiteral("0200"), QStringLiteral("100000000001"));
    // Taken after the first response was marked. The comparison at the end then shows that neither
    // adding nor marking the second one changed this file.
    const QByteArray primeira = LerBytes(pasta + "/Kac_000.tef");
    ASSERT_EQ(respostas.AdicionarRespostaTEF(doDocumento("100000000002")), 1);
    EXPECT_EQ(respostas.AcharTransacao(QStringLiteral("REDE"), QStringLiteral("000778"), QStringLiteral("0200"),
                                       QStringLiteral("100000000002")),
              1);
    // A document that matches nothing gives -1, even though network and NSU exist twice.
    EXPECT_EQ(respostas.AcharTransacao(QStringLiteral("REDE"), QStringLiteral("000778"), QString(),
                                       QStringLiteral("100000000003")),
              -1);
    respostas.AtualizarTransacaoComTerceiraPerna(QStringLiteral("REDE"), QStringLiteral("000778"),
                                                 QStringLiteral("0200"), QStringLiteral("100000000002"));
    EXPECT_TRUE(respostas.Items(1).CNFEnviado());
    EXPECT_EQ(LerBytes(pasta + "/Kac_000.tef"), primeira);
    TKacTEFRespCliSiTef segunda;
    segunda.LeArquivo(pasta + "/Kac_001.tef");
    EXPECT_EQ(segunda.DocumentoVinculado, QStringLiteral("100000000002"));
    EXPECT_TRUE(segunda.CNFEnviado());
}

TEST(RespostaTEF, RespostaIlegivelFalhaComONomeDoArquivo) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    // Field 161 should hold a number. The failure has to name both the bad value and the file, so
    // that one damaged response can be found among many.
    Gravar(pasta + "/Kac_000.tef", "161-000 = A1\r\n121-000 = VIA\r\n");
    TKacTEFAPIRespostas respostas(ClasseCliSiTef(), pasta, true, false);
    const QString falha = Kestro::Teste::MensagemDaFalha([&] { respostas.CarregarRespostasDoDiretorioTrabalho(); });
    EXPECT_TRUE(falha.contains("'A1'")) << falha.toStdString();
    EXPECT_TRUE(falha.contains(pasta + "/Kac_000.tef")) << falha.toStdString();
    EXPECT_RECUSA(TKacTEFRespCliSiTef().LeArquivo(pasta + "/Kac_404.tef"), EKacTEFArquivo,
                  ("Arquivo: " + pasta + "/Kac_404.tef não encontrado").toStdString());
}

// A FIFO, a link or a huge file named like a response is refused unread,
// with its name; a loading folder with one stops at it.
TEST(RespostaTEF, SoArquivoComumDentroDoLimite) {
    const Kestro::Teste::TArquivosHostis h = Kestro::Teste::CriarArquivosHostis(
        Kestro::Teste::NovaPastaTemporaria(), QStringLiteral("Kac_000.tef"), 200LL * 1024 * 1024);
    // Opening a FIFO for reading waits for a writer, so it must be refused by its kind before it
    // is opened in the ordinary way or the test would hang. The link and the oversized file go
    // through the same check.
    for (const QString& arquivo : {h.Fifo, h.Link, h.Grande}) {
        TKacTEFRespCliSiTef r;
        const QString falha = Kestro::Teste::MensagemDaFalha([&] { r.LeArquivo(arquivo); });
        EXPECT_TRUE(falha.contains(arquivo)) << falha.toStdString();
        // The refusal comes before any line is taken in, so no half-read response is left.
        EXPECT_TRUE(r.Conteudo.Linhas().isEmpty());
    }
}
