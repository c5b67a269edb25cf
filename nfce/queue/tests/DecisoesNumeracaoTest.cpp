// Numbering decisions of replaced originals over the real database.
#include <QTimeZone>

#include "nfce/emission/RegrasInutilizacao.h"
#include "nfce/queue/DecisoesNumeracao.h"
#include "testsupport/fiscal/FixtureFiscal.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/CenarioSubstituicao.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::MontarCenarioSubstituicao;
using Kestro::Teste::TDesfechoOriginal;

// Builds replaced originals in the test database and checks which numbering decision is stored for
// each one. MontarCenarioSubstituicao creates the sale, original, substitute and query for a
// numeric state code, and concluding a query that does not find the original is what writes the
// row in TB_PDV_REG_NUMERACAO. The fixture's tests read that row back through Decisao or
// CarregarDecisaoNumeracao, then try to store a voiding XML against it. The last test needs no
// database: it calls the date, state and range rules directly with fixed instants.
class DecisoesNumeracao : public FixtureFiscal {
protected:
    // Joins five columns with '/' so that one comparison covers the whole decision. In SQL a null
    // operand makes the whole concatenation null, hence the coalesce on the justification. The
    // trim removes the blanks Firebird pads 'aberta' with to match the length of 'finalizada'.
    QString Decisao(const QString& original) {
        return FDados
            ->Valor(QStringLiteral("select ACAO || '/' || ESTADO || '/' || REGRA || '/' || coalesce(JUSTIFICATIVA, "
                                   "'-') || '/' || trim(iif(FINALIZADA_EM is null, 'aberta', 'finalizada')) from "
                                   "TB_PDV_REG_NUMERACAO where ID_DOCUMENTO = :D"),
                    {{"D", original}})
            .ComoTexto();
    }
};

TEST_F(DecisoesNumeracao, SantaCatarinaInutilizaEPreparaUmaVez) {
    // 42 is the state code of SC, where voiding still applies, so the decision stays open waiting
    // for its XML.
    const auto c = MontarCenarioSubstituicao(*FDados, *FArmazenamento, 42, TDesfechoOriginal::NaoRecebida);
    EXPECT_EQ(Decisao(c.Original).toStdString(),
              std::string("INUTILIZAR/PENDENTE/SINIEF19-16-C16/Numeracao normal nao autorizada; operacao acobertada "
                             "por NFC-e emitida em contingencia./aberta"));
    EXPECT_EQ(EstadoDocumento(c.Original), QStringLiteral("DESCONHECIDO"));
    const TPedidoInutilizacaoNFCe p = CarregarDecisaoNumeracao(*FConexao, c.Original);
    EXPECT_EQ(p.IDPendencia, c.Venda.Pendencia);
    EXPECT_EQ(p.IDSubstituta, c.Substituta);
    EXPECT_EQ(p.IDConsulta, c.Consulta);
    EXPECT_EQ(p.UF, QStringLiteral("SC"));
    EXPECT_EQ(p.ChaveOriginal, c.ChaveOriginal);
    // The number is the nine digits at offset 25 of the 44-digit key, after state (2), year and
    // month (4), CNPJ (14), model (2) and series (3). Digits 000000180 there give 180.
    EXPECT_EQ(p.Numero, c.ChaveOriginal.mid(25, 9).toInt());
    EXPECT_EQ(p.Ano, QDate::currentDate().year());
    // Asking by the substitute gives an empty request, not an error: the decision belongs to the
    // original alone.
    EXPECT_TRUE(CarregarDecisaoNumeracao(*FConexao, c.Substituta).IDOriginal.isEmpty());

    GravarXMLInutilizacaoDecidida(*FConexao, c.Original, QStringLiteral("<inutNFe/>"));
    // Storing the same XML twice is accepted, so a repeated preparation does no harm; only
    // different content is refused once the decision is PREPARADO.
    GravarXMLInutilizacaoDecidida(*FConexao, c.Original, QStringLiteral("<inutNFe/>"));
    EXPECT_EQ(CarregarDecisaoNumeracao(*FConexao, c.Original).Estado, QStringLiteral("PREPARADO"));
    EXPECT_EQ(Falha([&] { GravarXMLInutilizacaoDecidida(*FConexao, c.Original, QStringLiteral("<outro/>")); }),
              QStringLiteral("Decisao nao permite substituir o XML preparado"));
    // A leased row is not prepared under a worker's feet.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'PROCESSANDO'"));
    // This XML equals the stored one and was accepted above, so the refusal comes from the row's
    // PROCESSANDO state alone.
    EXPECT_EQ(Falha([&] { GravarXMLInutilizacaoDecidida(*FConexao, c.Original, QStringLiteral("<inutNFe/>")); }),
              QStringLiteral("Aguarde a liberacao da pendencia para preparar inutilizacao"));
}

TEST_F(DecisoesNumeracao, SaoPauloDispensaERegularizaNaMesmaTransacao) {
    // The database clock is past 1 November 2026: SP no longer voids.
    ASSERT_FALSE(InutilizacaoAplicavel(QStringLiteral("SP"), QDateTime::currentDateTime()));
    const auto c = MontarCenarioSubstituicao(*FDados, *FArmazenamento, 35, TDesfechoOriginal::NaoRecebida);
    // A waived number is finalised at once, with no justification ('-'), and its document becomes
    // REGULARIZADO, while SC's stays DESCONHECIDO until the voiding is done.
    EXPECT_EQ(Decisao(c.Original), QStringLiteral("DISPENSADA/DISPENSADA/SINIEF38-26-C16P6/-/finalizada"));
    EXPECT_EQ(EstadoDocumento(c.Original), QStringLiteral("REGULARIZADO"));
    EXPECT_EQ(Falha([&] { GravarXMLInutilizacaoDecidida(*FConexao, c.Original, QStringLiteral("<inutNFe/>")); }),
              QStringLiteral("SP: desde 01/11/2026 nao se aplica pedido de inutilizacao de numero de NFC-e. Preserve "
                             "o historico da numeracao e prossiga com o numero seguinte."));
}

TEST_F(DecisoesNumeracao, SemDecisaoQuandoAProvaNaoBasta) {
    // A state without a rule fails the conclusion of the query and nothing of it is kept.
    EXPECT_EQ(Falha([&] { MontarCenarioSubstituicao(*FDados, *FArmazenamento, 33, TDesfechoOriginal::NaoRecebida); }),
              QStringLiteral("UF sem regra de inutilizacao verificada neste PDV"));
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_REG_NUMERACAO")), 0);
    // Only concluded queries are counted, so an attempt left open by the failed conclusion would
    // not break this check.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_TENTATIVA"), QStringLiteral("ACAO = 'CONSULTAR' and "
                                                                                       "CONCLUIDA_EM is not null")),
              0);

    // An original that once answered a duplicity is never decided.
    const auto c = MontarCenarioSubstituicao(*FDados, *FArmazenamento, 42, TDesfechoOriginal::Aberto);
    // The 539 has to be in the history before the query below is concluded, since that conclusion
    // is where a decision would be written.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_TENTATIVA set CSTAT = 539 where ID_DOCUMENTO = :D"),
                {{"D", c.Original}});
    TReservaFiscal r = Reservar(c.Venda);
    const QString t = NovoIdentificadorFiscal();
    ASSERT_TRUE(FArmazenamento->IniciarTentativa(r, c.Original, t, AcaoConsultar));
    TRetornoFiscal nl;
    // An ordinary "not found" answer, 217 with the original's own key.
    nl.Tipo = rfNaoLocalizado;
    nl.CStat = 217;
    nl.Chave = c.ChaveOriginal;
    nl.XML = QStringLiteral("<retConsSitNFe/>");
    FArmazenamento->ConcluirTentativa(r, t, nl);
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_REG_NUMERACAO")), 0);
}

TEST(RegrasInutilizacao, EstadoDataEFaixa) {
    // SP's last day is São Paulo's, on a computer in any zone (the instants in its local time).
    const QTimeZone saoPaulo(QByteArray("America/Sao_Paulo"));
    // São Paulo is at UTC-3, so these instants are 02:59 and 03:00 UTC on 1 November. On a
    // computer at UTC+9 the first reads 11:59 of 1 November, yet voiding must still apply.
    const QDateTime antes(QDate(2026, 10, 31), QTime(23, 59), saoPaulo),
        depois(QDate(2026, 11, 1), QTime(0, 0), saoPaulo);
    for (const char* zona : Kestro::Teste::ZonasDoComputador) {
        // The process zone changes for this pass only, so toLocalTime has to be called inside the
        // loop.
        const Kestro::Teste::TFusoDoProcesso fuso(zona);
        EXPECT_TRUE(InutilizacaoAplicavel(QStringLiteral(" sp "), antes.toLocalTime())) << zona;
        EXPECT_FALSE(InutilizacaoAplicavel(QStringLiteral("SP"), depois.toLocalTime())) << zona;
    }
    EXPECT_TRUE(InutilizacaoAplicavel(QStringLiteral(" sp "), antes));
    EXPECT_FALSE(InutilizacaoAplicavel(QStringLiteral("SP"), depois));
    for (const char* uf : {"MG", "GO", "SC", "PR"})
        EXPECT_TRUE(InutilizacaoAplicavel(QString::fromLatin1(uf), depois)) << uf;
    // An unknown state raises an error instead of answering false, which would read as a waiver.
    EXPECT_EQ(Falha([&] { (void)InutilizacaoAplicavel(QStringLiteral("RJ"), depois); }),
              QStringLiteral("UF sem regra de inutilizacao verificada neste PDV"));
    EXPECT_THROW(ExigirInutilizacaoAplicavel(QStringLiteral("SP"), depois), EInutilizacaoNaoAplicavel);

    // An empty erro means the range must pass. Both ends count: 1 to 10000 is exactly 10000
    // numbers, 1 to 10001 is one too many. Tab and line break are accepted in the justification,
    // other control characters such as 0x01 are not.
    const struct {
        int ano, serie, inicio, fim;
        const char* justificativa;
        const char* erro;
    } casos[] = {
        {2026, 1, 1, 10000, "Numeracao sem uso no PDV", ""},
        {2026, 1, 1, 10001, "Numeracao sem uso no PDV", "Faixa limitada a 10000 numeros por pedido"},
        {2005, 1, 1, 1, "Numeracao sem uso no PDV", "Ano da inutilizacao invalido"},
        {2027, 1, 1, 1, "Numeracao sem uso no PDV", "Ano da inutilizacao invalido"},
        {2026, 1000, 1, 1, "Numeracao sem uso no PDV", "Serie deve estar entre 0 e 999"},
        {2026, 1, 5, 4, "Numeracao sem uso no PDV", "Faixa de numeros da inutilizacao invalida"},
        {2026, 1, 1, 1, "curta demais  ", "Justificativa deve ter entre 15 e 255 caracteres"},
        {2026, 1, 1, 1, "Numeracao\tsem uso\nno PDV", ""},
        {2026, 1, 1, 1, "Numeracao sem\x01uso no PDV", "Justificativa possui caractere de controle invalido"},
    };
    for (const auto& c : casos) {
        const TFaixaInutilizacaoNFCe f{c.ano, c.serie, c.inicio, c.fim, QString::fromLatin1(c.justificativa)};
        // The fixed date keeps 2026 as the current year whenever the test runs, which makes 2027 a
        // future year.
        EXPECT_EQ(Falha([&] { f.Validar(QStringLiteral("SC"), QDateTime(QDate(2026, 12, 1), QTime(10, 0))); }),
                  QString::fromLatin1(c.erro))
            << c.inicio << "-" << c.fim << " " << c.justificativa;
    }

    // The year is the state's of the instant asked, whatever offset it is
    // written with and whatever zone the computer runs in: 23:30 of
    // 31 December in MG is still 2026 written as +09:00 or as Tokyo's local time.
    const QDateTime ultimaMeiaHora(QDate(2026, 12, 31), QTime(23, 30), Qt::OffsetFromUTC, -3 * 3600);
    const TFaixaInutilizacaoNFCe de2027{2027, 1, 1, 1, QStringLiteral("Numeracao sem uso no PDV")};
    const TFaixaInutilizacaoNFCe de2026{2026, 1, 1, 1, QStringLiteral("Numeracao sem uso no PDV")};
    for (const char* zona : Kestro::Teste::ZonasDoComputador) {
        const Kestro::Teste::TFusoDoProcesso fuso(zona);
        // 23:30 at -03:00 is 11:30 of 1 January 2027 at +09:00. Taking the year from the date as
        // written would accept 2027 and refuse 2026.
        for (const QDateTime& d : {ultimaMeiaHora.toOffsetFromUtc(9 * 3600), ultimaMeiaHora.toLocalTime()}) {
            EXPECT_EQ(Falha([&] { de2027.Validar(QStringLiteral("MG"), d); }),
                      QStringLiteral("Ano da inutilizacao invalido"))
                << zona << " " << d.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(Falha([&] { de2026.Validar(QStringLiteral("MG"), d); }), QString()) << zona;
        }
    }
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
