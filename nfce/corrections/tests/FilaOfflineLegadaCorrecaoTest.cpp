// The legacy offline step's corrections, as the fiscal cycle runs them: a
// coupon without XML gets its signed original back from the monthly backup
// (checked by the real component: signature, items, total), a coupon
// rejected 532 an XML recalculated after the journal's 217, both through the
// audited restoration; what cannot be handled leaves the queue for review.
#include "nfce/corrections/tests/FixtureRestauracao.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/corrections/IdentidadeRestauracaoNFCe.h"
#include "nfce/corrections/RestauracaoXMLLegado.h"
#include "nfce/legacy/ConferenciaXMLLegado.h"
#include "nfce/legacy/ExecutorOfflineLegado.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "testsupport/fiscal/GatewayRoteiro.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using namespace Correcoes;

// Keeps the first 23 characters, because QDateTime holds milliseconds and the coupon text has four
// fractional digits: "2026-09-01 10:00:00.0000" is parsed as 10:00:00.000.
QDateTime DataDe(const QString& exata) {
    return QDateTime::fromString(exata.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Runs the real executor against a migrated database, with the restoration and the copy checks
// wired to the real functions. The gateway answers from a script, and the ICMS recalculation
// returns a prepared XML, so each test controls what SEFAZ says and can see whether a correction
// was attempted.
class FilaOfflineLegadaCorrecao : public FixtureRestauracao {
protected:
    void SetUp() override {
        FixtureRestauracao::SetUp();
        GarantirTravaComunicacaoFiscal(*FConexao);
        ASSERT_TRUE(FBackup.isValid());
        // Replaces the base fixture's note, which was signed without a given emission, by one
        // issued at the time the coupon row stores.
        FNota = NotaAssinada(801, 9, Emissao());
        FGateway = std::make_shared<TGatewayRoteiro>();
        FComponente.Configuracoes().Geral().SetSSLLib(TSSLLib::libWinCrypt);
        // Trocar changes the first match only. In the NF-e layout the totals group has vICMSDeson
        // right after vICMS, so the longer text aims at the total, which goes from 1.80 to 1.70
        // before the document is signed again.
        FProposta = Trocar(FNota.XML, QStringLiteral("<vICMS>1.80</vICMS><vICMSDeson>"),
                           QStringLiteral("<vICMS>1.70</vICMS><vICMSDeson>"));
        TDependenciasOfflineLegado d;
        d.CNPJEmitente = [] { return CNPJFiscalTeste; };
        d.Ambiente = [] { return AmbienteFiscalTeste; };
        d.Gateway = FGateway;
        d.ValidarAutorizacao = [](const TDocumentoFiscal&, const TRetornoFiscal&) {};
        d.ValidarEnvio = [](const TDocumentoFiscal&, Currency) {};
        d.LimparDocumentos = [] {};
        d.RestaurarXML = PortaRestauracaoXMLLegado();
        // The copy is checked against the coupon being processed: the first callback compares its
        // identity with the document's key, series, number and protocol, the second its items with
        // the rows of the same terminal and emission.
        d.ValidarCopia = [this](BancoDados::TConexao& conexao, int terminal, const TDocumentoFiscal& doc,
                                Currency total, const QString& xml) {
            return ValidarCopiaXMLLegada(
                FComponente, doc, xml, total,
                [&](const QString& x) {
                    ValidarRestauracaoNFCe(x, doc.CNPJ, doc.Ambiente, doc.Protocolo, doc.Chave, doc.Serie, doc.Numero);
                },
                [&](const NFe::TNFe& nfe) { ConferirXMLComItensCupom(conexao, doc, terminal, doc.Emissao, nfe); });
        };
        // Stands in for the legacy taxation review, which recalculates the ICMS total.
        d.PrepararCorrecao532 = [this](BancoDados::TConexao&, int, const TDocumentoFiscal& doc, Currency) {
            // Only a coupon rejected with 532 may reach the recalculation; the counter lets a test
            // prove that it did not run.
            EXPECT_EQ(doc.CStat, 532);
            ++FRecalculos;
            return FProposta;
        };
        d.PastaBackupXMLLegado = [this] { return FBackup.path(); };
        // A fixed date keeps the period check independent of the clock: the coupon of 21 December
        // is 6 days old, the one of 1 September 117 days.
        d.Hoje = [] { return QDate(2026, 12, 27); };
        FExecutor = std::make_unique<TExecutorOfflineLegado>(std::move(d));
    }

    // One item of 1 x 10 matches both the note and the VL_TOTAL of 10 that Cupom stores. The
    // emission goes in as text and is cast by the database, since a QDateTime would cut .1235 to
    // .123 and the item would no longer share the coupon's timestamp.
    void Item(const QString& exata) {
        FDados->Sql(
            QStringLiteral("insert into TB_CUPOM_ITEM (ECF, DT_EMISSAO, ID_ITEM, ID_PRODUTO, QUANTIDADE, "
                           "VL_UNITARIO, VL_DESCONTO, CANCELADO, CFOP) values (:T, cast(cast(:E as varchar(30)) "
                           "as timestamp), 1, 1001, 1, 10, 0, 'N', 5102)"),
            {{"T", TerminalFiscalTeste}, {"E", exata}});
    }
    // Puts the copy in the folder of the emission month, under the name made from the key. The
    // added line break shows that the restored text is the file's own content.
    void Backup(const TNotaRestauracao& nota, const QDateTime& emissao) {
        const QString pasta = PastaBackupMensal(FBackup.path(), emissao.date());
        ASSERT_TRUE(QDir().mkpath(pasta));
        QFile f(pasta + QStringLiteral("NFe") + nota.Chave + QStringLiteral(".XML"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(nota.XML.toUtf8() + '\n');
    }
    QString Processar() { return FExecutor->ProcessarLegado(FConexao, TerminalFiscalTeste, {}); }
    // A column name cannot be a bound parameter, so it is joined into the SQL; pass literals only.
    QString Cupom_(const char* coluna, const QString& chave) {
        return FDados
            ->Valor(QStringLiteral("select ") + QLatin1String(coluna) +
                        QStringLiteral(" from TB_CUPOM where DFE_CHAVE = :K"),
                    {{"K", chave}})
            .ComoTexto();
    }

    QTemporaryDir FBackup;
    TKacNFe FComponente;
    std::shared_ptr<TGatewayRoteiro> FGateway;
    // Its callbacks capture the fixture and use the folder and component above, so it is declared
    // after them and destroyed first. Keep one executor per test, because its cursor lasts from
    // one pass to the next.
    std::unique_ptr<TExecutorOfflineLegado> FExecutor;
    QString FProposta;
    int FRecalculos = 0;
};

TEST_F(FilaOfflineLegadaCorrecao, CupomSemXMLRecuperaOOriginalOuSaiDaFilaParaRevisao) {
    const QString antiga = QStringLiteral("2026-09-01 10:00:00.0000");
    const QString semCopia = QStringLiteral("2026-12-22 09:00:00.0000");
    const TNotaRestauracao velha = NotaAssinada(790, 9, DataDe(antiga));
    const TNotaRestauracao perdida = NotaAssinada(802, 9, DataDe(semCopia));
    Cupom({}, 0, {}, QStringLiteral("S"), antiga, velha.Chave);
    Cupom({}, 0, {}, QStringLiteral("S"), Exata, FNota.Chave);
    Cupom({}, 0, {}, QStringLiteral("S"), semCopia, perdida.Chave);
    // Cupom inserts rows with an error count of 2; all three coupons start this pass at 0.
    FDados->Sql(QStringLiteral("update TB_CUPOM set DFE_ERRO_COUNT = 0"));
    // Only this coupon gets an item and a backup file. The other two have neither and must fail
    // for different reasons.
    Item(Exata);
    Backup(FNota, Emissao());

    // A single pass deals with all three coupons, and the two that cannot be restored do not make
    // it return an error.
    EXPECT_EQ(Processar(), QString());
    // The copy as the backup keeps it (with its line break).
    EXPECT_TRUE(Cupom_("DFE_XML", FNota.Chave).trimmed() == FNota.XML);
    EXPECT_EQ(Cupom_("DFE_STATUS_MSG", FNota.Chave),
              QStringLiteral("XML auditado; aguarda consulta e envio pela fila fiscal"));
    EXPECT_TRUE(FDados->Valor(QStringLiteral("select ARQUIVO_ORIGEM from TB_PDV_XML_RESTAURACAO"))
                    .ComoTexto()
                    .endsWith(QStringLiteral("NFe") + FNota.Chave + QStringLiteral(".XML")));
    // Left with the queue: no operator needed before it is queried and sent.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISC_LEG_RES"), QStringLiteral("CHAVE = :K and INTERVENCAO = 0"),
                             {{"K", FNota.Chave}}),
              1);
    // This coupon has no backup file either, yet the message is about the period: that check comes
    // before the search for a copy.
    EXPECT_EQ(Cupom_("DFE_STATUS_MSG", velha.Chave),
              QStringLiteral("Fila requer revisao: Confira periodo, operador e identidade original da NFC-e offline"));
    EXPECT_EQ(Cupom_("DFE_STATUS_MSG", perdida.Chave),
              QStringLiteral("Fila requer revisao: XML original nao encontrado no historico nem nos arquivos do PDV"));
    EXPECT_TRUE(FGateway->Chamadas.isEmpty());
    // Only the restored coupon stays in the queue, to be queried and sent.
    const auto fila = ListarFilaOfflineLegada(*FConexao, TerminalFiscalTeste, {}, AmbienteFiscalTeste);
    ASSERT_EQ(fila.size(), 1);
    EXPECT_EQ(fila.front().Chave, FNota.Chave);
}

TEST_F(FilaOfflineLegadaCorrecao, Rejeicao532ReservadaEsperaDepoisRecalculaApos217) {
    Cupom(FNota.XML, 532, QStringLiteral("NFC-e legada (cStat 532): Rejeicao: Total do ICMS difere"));
    TComunicacaoLegada journal(FConexao);
    TReservaComunicacaoLegada reserva;
    // While the key is reserved by another communication, the pass must neither query SEFAZ nor
    // recalculate, and the stored XML stays as it was.
    ASSERT_TRUE(journal.Reservar(FNota.Chave, CNPJFiscalTeste, FNota.XML, AmbienteFiscalTeste, TerminalFiscalTeste,
                                 Emissao(), reserva, true));
    EXPECT_EQ(Processar(), QString());
    EXPECT_TRUE(FGateway->Chamadas.isEmpty());
    EXPECT_EQ(FRecalculos, 0);
    EXPECT_EQ(Cupom_("DFE_XML", FNota.Chave), FNota.XML);

    journal.Liberar(reserva, QStringLiteral("teste"), 0, false);
    // Moves the next execution into the past, so the released key is due at once and the test need
    // not wait.
    FDados->Sql(
        QStringLiteral("update TB_PDV_FISC_LEG_RES set PROXIMA_EXECUCAO = dateadd(-1 second to current_timestamp)"));
    FGateway->Respostas.push_back(NaoLocalizada());
    EXPECT_EQ(Processar(), QString()); // past the last coupon: the cursor starts again
    EXPECT_EQ(Processar(), QString());
    // Two passes made one query and no send: the correction replaces the XML and resets the status
    // from 532 to 0, leaving the sending to a later pass.
    EXPECT_EQ(FGateway->Chamadas, QStringList{AcaoConsultar});
    EXPECT_TRUE(Cupom_("DFE_XML", FNota.Chave) == FProposta);
    EXPECT_EQ(Cupom_("DFE_STATUS", FNota.Chave), QStringLiteral("0"));
    // The audit row ties the change to its origin, its reason and the hash of the XML that was
    // stored.
    EXPECT_EQ(FDados
                  ->Valor(QStringLiteral("select ARQUIVO_ORIGEM || '/' || MOTIVO || '/' || HASH_PROPOSTO from "
                                         "TB_PDV_XML_RESTAURACAO"))
                  .ComoTexto(),
              OrigemCorrecaoTributariaLegada +
                  QStringLiteral("/Fila fiscal: ICMS total recalculado pelos itens do XML original assinado/") +
                  Sha256Hex(FProposta));
}

TEST_F(FilaOfflineLegadaCorrecao, Rejeicao532QueAConsultaConfirmaNaoECorrigida) {
    Cupom(FNota.XML, 532, QStringLiteral("NFC-e legada (cStat 532): Rejeicao: Total do ICMS difere"));
    // SEFAZ answers the query with the same rejection instead of 217, so the original XML must
    // stay and no restoration is recorded.
    FGateway->Respostas.push_back(Status(rfRejeitado, 532));
    EXPECT_EQ(Processar(), QString());
    EXPECT_EQ(FGateway->Chamadas.size(), 1);
    EXPECT_TRUE(Cupom_("DFE_XML", FNota.Chave) == FNota.XML);
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_XML_RESTAURACAO")), 0);
    // The journal put the key under intervention: the queue leaves it alone.
    EXPECT_FALSE(CupomNaFilaOfflineLegada(*FConexao, TerminalFiscalTeste, FNota.Chave, AmbienteFiscalTeste));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
