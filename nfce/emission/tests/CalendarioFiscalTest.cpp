// The fiscal calendar and the legal deadline of an offline NFC-e.
#include <gtest/gtest.h>

#include <QHash>
#include <QTimeZone>
#include <map>

#include "foundation/config/ConfiguracaoBanco.h"
#include "nfce/emission/calendar/CalendarioFiscal.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/GatewayNFCeSimulador.h"

namespace Kestro::PDV::Fiscal {
namespace {

// Gives the text of the Exception that f raises, or an empty text when it returns normally, so a
// table can expect "accepted" and "refused with this message" through one comparison.
QString Mensagem(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Mensagem();
    }
    return {};
}

using TValores = std::map<QString, QString>;

// Reads the settings from a map in place of the database. An absent key gets the default that the
// loader itself passes in, so an empty map shows the loader's own defaults; a key present with an
// empty text stays empty.
TCalendarioFiscal Carregar(const TValores& valores) {
    return TCalendarioFiscal::Carregar([&](const QString& chave, const QString& padrao) {
        const auto it = valores.find(chave);
        return it == valores.end() ? padrao : it->second;
    });
}

// Florianopolis, 2026, Monday to Friday by default; 20/04 closed, 11/04 (a Saturday) open.
TValores Base() {
    // A complete and valid calendar from which the tests depart. The blanks around Fim have to be
    // trimmed for it to load, and no weekday key is given, so the default week applies.
    return {{"Confirmado", "1"},
            {"Municipio", "4205407"},
            {"Inicio", "01/01/2026"},
            {"Fim", " 31/12/2026 "},
            {"Fonte", "Decreto 1/2026 https://sef.sc.gov.br/calendario"},
            {"SemExpediente", "20/04/2026"},
            {"ExpedienteExcepcional", "11/04/2026"}};
}

// The issuer's wall clock, labelled UTC so that the zone of the computer running the test cannot
// shift its digits. The real offset travels beside it as a number of minutes.
QDateTime Local(int d, int m, int a, int h, int min) { return QDateTime(QDate(a, m, d), QTime(h, min), Qt::UTC); }
QDateTime Utc(int d, int m, int a, int h, int min) { return QDateTime(QDate(a, m, d), QTime(h, min), Qt::UTC); }

// The limit is the end of the first working day after the day of emission, whatever the hour:
// 00:01 on Thursday 12/03 still gives Friday 13/03. From Friday 17/04 the search passes the
// weekend and the closed Monday 20/04 and stops at 21/04.
TEST(CalendarioFiscal, PrazoPorDiaEHora) {
    const TCalendarioFiscal c = Carregar(Base());
    const struct {
        QDateTime Emissao;
        // Minutes from UTC, negative to the west: -180 is -03:00.
        int Offset;
        QDateTime Agora;
        const char* Limite; // local, "dd/MM/yyyy"; nullptr: not determined
        int HorasUTC;       // LimiteUTC - LimiteLocal
        bool Vencido;
    } casos[] = {
        {Local(6, 3, 2026, 10, 0), -180, Utc(6, 3, 2026, 14, 0), "09/03/2026", 3, false},   // Friday -> Monday
        {Local(7, 3, 2026, 9, 0), -180, Utc(7, 3, 2026, 13, 0), "09/03/2026", 3, false},    // Saturday
        {Local(8, 3, 2026, 23, 59), -180, Utc(9, 3, 2026, 3, 0), "09/03/2026", 3, false},   // Sunday night
        {Local(12, 3, 2026, 0, 1), -180, Utc(12, 3, 2026, 4, 0), "13/03/2026", 3, false},   // Thursday
        {Local(10, 4, 2026, 18, 0), -180, Utc(10, 4, 2026, 22, 0), "11/04/2026", 3, false}, // exceptional Saturday
        {Local(17, 4, 2026, 18, 0), -180, Utc(17, 4, 2026, 22, 0), "21/04/2026", 3, false}, // Monday closed
        {Local(6, 3, 2026, 10, 0), -240, Utc(6, 3, 2026, 14, 0), "09/03/2026", 4, false},
        {Local(6, 3, 2026, 10, 0), -180, Utc(10, 3, 2026, 3, 0), "09/03/2026", 3, true}, // after 02:59:59.999 UTC
        {Local(6, 3, 2026, 10, 0), -180, Utc(10, 3, 2026, 2, 59), "09/03/2026", 3, false},
    };
    for (const auto& k : casos) {
        const TPrazoOffline p = c.Calcular(4205407, k.Emissao, k.Offset, k.Agora);
        SCOPED_TRACE(k.Emissao.toString(Qt::ISODate).toStdString());
        // Stops the test here, since the limits compared below mean nothing when the term was not
        // determined.
        ASSERT_TRUE(p.Apurado) << p.Mensagem.toStdString();
        EXPECT_EQ(p.LimiteLocal.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz")),
                  QString::fromLatin1(k.Limite) + QStringLiteral(" 23:59:59.999"));
        // The local limit carries wall-clock digits, so its distance to the UTC limit is the
        // offset with the sign reversed: 09/03 23:59:59.999 at -180 is 10/03 02:59:59.999 UTC,
        // three hours on.
        EXPECT_EQ(p.LimiteLocal.secsTo(p.LimiteUTC), k.HorasUTC * 3600);
        // Expiry is judged on the UTC limit: 03:00 UTC on 10/03 is one millisecond past it, while
        // 02:59 is still in time.
        EXPECT_EQ(p.Vencido, k.Vencido);
        EXPECT_EQ(p.Mensagem,
                  (k.Vencido ? QStringLiteral("Prazo legal ultrapassado: ") : QStringLiteral("Limite legal: ")) +
                      QString::fromLatin1(k.Limite) +
                      QStringLiteral(" 23:59 (fuso do emitente). Transmitir imediatamente ao recuperar "
                                     "comunicacao."));
    }
}

// A term that cannot be determined comes back as a result with Apurado false and a message naming
// what to check, not as an exception.
TEST(CalendarioFiscal, PrazoNaoApurado) {
    const QString config = QStringLiteral(
        "Prazo legal nao apurado: confira calendario fiscal em /CONFIG. Transmitir assim que a comunicacao voltar.");
    const QString fuso =
        QStringLiteral("Prazo legal nao apurado: confira data e fuso do XML. A pendencia continua na fila.");
    const TCalendarioFiscal c = Carregar(Base());
    const QDateTime agora = Utc(6, 3, 2026, 14, 0);
    // The -60 row puts the emission at 11:00 UTC, before now, so it is the offset itself that is
    // refused. At -180, 11:06 is 14:06 UTC, 360 s ahead of now. An emission on 31/12/2026 lies
    // within the validity, but its next working day would fall in 2027, after Fim.
    const struct {
        int Municipio;
        QDateTime Emissao;
        int Offset;
        QDateTime Agora;
        QString Mensagem;
    } casos[] = {
        {4205407, Local(6, 3, 2026, 10, 0), -60, agora, fuso},
        {4205407, Local(6, 3, 2026, 10, 0), -360, agora, fuso},
        {4205407, Local(6, 3, 2026, 11, 6), -180, agora, fuso}, // more than 300 s after now
        {4205407, QDateTime(), -180, agora, fuso},
        {3550308, Local(6, 3, 2026, 10, 0), -180, agora,
         QStringLiteral("Prazo legal nao apurado: calendario de outro municipio. Transmitir assim que a comunicacao "
                        "voltar.")},
        {4205407, Local(31, 12, 2025, 10, 0), -180, Utc(31, 12, 2025, 14, 0), config},
        {4205407, Local(31, 12, 2026, 10, 0), -180, Utc(31, 12, 2026, 14, 0),
         QStringLiteral(
             "Prazo legal nao apurado: vigencia insuficiente para o proximo dia util. Atualize o calendario; "
             "a fila continua ativa.")},
    };
    for (const auto& k : casos) {
        const TPrazoOffline p = c.Calcular(k.Municipio, k.Emissao, k.Offset, k.Agora);
        EXPECT_FALSE(p.Apurado);
        EXPECT_EQ(p.Mensagem, k.Mensagem) << k.Emissao.toString(Qt::ISODate).toStdString();
    }
    // An empty catalogue loads without an error; the missing confirmation shows up here, when a
    // term is asked for.
    EXPECT_EQ(Carregar({}).Calcular(4205407, Local(6, 3, 2026, 10, 0), -180, agora).Mensagem, config);
    // Exactly 300 s ahead of now is still plausible.
    EXPECT_TRUE(c.Calcular(4205407, Local(6, 3, 2026, 11, 5), -180, agora).Apurado);
}

// Loading is where a calendar is checked: a bad one raises and no object comes out of it.
TEST(CalendarioFiscal, Validacao) {
    // Applies the changes to a fresh copy of the valid calendar, so a refusal can be put down to
    // the keys that the row names.
    const auto com = [](std::initializer_list<std::pair<const char*, const char*>> mudancas) {
        TValores v = Base();
        for (const auto& [k, valor] : mudancas)
            v[QString::fromLatin1(k)] = QString::fromLatin1(valor);
        return v;
    };
    // The row with Fim before Inicio empties both exception lists, so that their dates cannot
    // cause another refusal. The row that closes Dia2 to Dia6 also drops the exceptional opening,
    // leaving no open day of either kind. The repeated date shows that a semicolon with a line
    // break separates entries. The last row is accepted without a municipality or an end date
    // because the calendar is not confirmed.
    const struct {
        TValores Valores;
        const char* Mensagem; // nullptr: valid
    } casos[] = {
        {{}, nullptr},
        {com({{"Inicio", "5/3/2026"}}), "Calendario fiscal: use datas completas em dd/mm/aaaa"},
        {com({{"Fim", "31/12/26"}}), "Calendario fiscal: use datas completas em dd/mm/aaaa"},
        {com({{"SemExpediente", "31/02/2026"}}), "Calendario fiscal: use datas completas em dd/mm/aaaa"},
        {com({{"SemExpediente", "01/02/2026;\r\n01/02/2026"}}), "Calendario fiscal: data de excecao repetida"},
        {com({{"ExpedienteExcepcional", "20/04/2026"}}),
         "Calendario fiscal: uma data nao pode abrir e fechar expediente"},
        {com({{"Inicio", "01/02/2026"}, {"Fim", "31/01/2026"}, {"SemExpediente", ""}, {"ExpedienteExcepcional", ""}}),
         "Calendario fiscal: fim da vigencia anterior ao inicio"},
        {com({{"Municipio", "999999"}}), "Calendario fiscal: informe municipio IBGE e vigencia"},
        {com({{"Municipio", "10000000"}}), "Calendario fiscal: informe municipio IBGE e vigencia"},
        {com({{"Municipio", "abc"}}), "Calendario fiscal: municipio IBGE invalido"},
        {com({{"Fim", ""}}), "Calendario fiscal: informe municipio IBGE e vigencia"},
        {com({{"Fonte", "HTTPS://a.gov.b"}}), nullptr},
        {com({{"Fonte", "HTTPS://a.gov."}}), "Calendario fiscal: informe ato e endereco HTTPS da fonte oficial"},
        {com({{"Fonte", "http://sef.sc.gov.br/calendario"}}),
         "Calendario fiscal: informe ato e endereco HTTPS da fonte oficial"},
        {com({{"Dia2", "0"},
              {"Dia3", "0"},
              {"Dia4", "0"},
              {"Dia5", "0"},
              {"Dia6", "0"},
              {"ExpedienteExcepcional", ""}}),
         "Calendario fiscal: nenhum dia de expediente informado"},
        {com({{"SemExpediente", "01/01/2027"}}), "Calendario fiscal: fechamento fora da vigencia"},
        {com({{"ExpedienteExcepcional", "31/12/2025"}}), "Calendario fiscal: abertura excepcional fora da vigencia"},
        {com({{"Confirmado", "0"}, {"Municipio", "0"}, {"Fim", ""}}), nullptr},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Mensagem([&] { (void)Carregar(c.Valores); }),
                  c.Mensagem ? QString::fromLatin1(c.Mensagem) : QString())
            << (c.Mensagem ? c.Mensagem : "valido");
    const TCalendarioFiscal padrao = Carregar({});
    // Index 0 is Sunday and index 6 Saturday, while the stored keys count from one: Dia2 is index
    // 1, Monday.
    EXPECT_EQ(padrao.DiasSemana, (std::array<bool, 7>{false, true, true, true, true, true, false}));
}

// Builds the smallest document the reader accepts. The x:ide element has the local name of a
// fiscal element but another namespace, so it must not count as a repeated ide. The text in extra
// lands between ide and emit, which lets a caller add a second emit. The values go in through one
// arg call, so a percent sign in one of them is not taken for a placeholder.
QString NFCeOffline(const QString& dhEmi, const QString& tpEmis = QStringLiteral("9"), const QString& extra = {}) {
    return QStringLiteral(
               "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe><ide><mod>65</mod><tpEmis>%1</tpEmis>"
               "<dhEmi>%2</dhEmi><x:ide xmlns:x=\"urn:outro\"/></ide>%3<emit><enderEmit><cMun>4205407</cMun>"
               "</enderEmit></emit></infNFe></NFe>")
        .arg(tpEmis, dhEmi, extra);
}

TEST(CalendarioFiscal, LeituraDoXMLOffline) {
    // Four decimals of a second are accepted, and -03:00 becomes -180 minutes while the local
    // digits stay as written.
    const TEmissaoNFCeOffline e = LerEmissaoNFCeOffline(NFCeOffline(QStringLiteral("2026-03-05T10:00:00.1234-03:00")));
    EXPECT_EQ(e.Municipio, 4205407);
    EXPECT_EQ(e.OffsetMinutos, -180);
    EXPECT_EQ(e.EmissaoLocal.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), QStringLiteral("05/03/2026 10:00:00"));
    // An hour offset of -15 and a minute part of 75 are refused as a bad zone, whereas a blank in
    // place of the T, or 30 February, is refused as a bad date. The last document lacks dhEmi as
    // well as emit, and the message shows that the missing emit is noticed first.
    const struct {
        QString Xml;
        const char* Mensagem;
    } recusas[] = {
        {QStringLiteral("<!doctype NFe>") + NFCeOffline(QStringLiteral("2026-03-05T10:00:00-03:00")),
         "XML nao permite leitura segura do prazo"},
        {QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\">") +
             NFCeOffline(QStringLiteral("2026-03-05T10:00:00-03:00")) + QStringLiteral("</nfeProc>"),
         "Prazo exige XML original da NFC-e offline sem protocolo"},
        {NFCeOffline(QStringLiteral("2026-03-05T10:00:00-03:00"), QStringLiteral("1")),
         "XML nao corresponde a NFC-e offline"},
        {NFCeOffline(QStringLiteral("2026-03-05T10:00:00-03:75")), "Fuso da NFC-e invalido"},
        {NFCeOffline(QStringLiteral("2026-03-05T10:00:00-15:00")), "Fuso da NFC-e invalido"},
        {NFCeOffline(QStringLiteral("2026-03-05 10:00:00-03:00")), "Data/fuso da NFC-e invalido"},
        {NFCeOffline(QStringLiteral("2026-02-30T10:00:00-03:00")), "Data/fuso da NFC-e invalido"},
        {NFCeOffline(QStringLiteral("2026-03-05T10:00:00-03:00"), QStringLiteral("9"),
                     QStringLiteral("<emit><enderEmit><cMun>1</cMun></enderEmit></emit>")),
         "Elemento fiscal repetido: emit"},
        {QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe><ide><mod>65</mod><tpEmis>9</tpEmis>"
                        "</ide></infNFe></NFe>"),
         "Elemento fiscal ausente: emit"},
    };
    for (const auto& r : recusas)
        EXPECT_EQ(Mensagem([&] { (void)LerEmissaoNFCeOffline(r.Xml); }), QString::fromLatin1(r.Mensagem));
}

TEST(CalendarioFiscal, PrazoDeUmaNFCeOfflineEscritaEAssinada) {
    // An offline NFC-e as the writer makes it, for the fixture's Sao Paulo issuer.
    Kestro::Teste::TGatewayNFCeSimulador gateway({});
    TDocumentoFiscal d;
    d.CNPJ = Kestro::Teste::CNPJFiscalTeste;
    d.Ambiente = 2;
    d.Serie = 1;
    d.Numero = 12;
    d.CNF = 12345678;
    d.TipoEmissao = 9;
    // 10:00 in São Paulo, as the store gives it back on a computer in any zone.
    d.Emissao = QDateTime(QDate(2026, 3, 6), QTime(10, 0), QTimeZone(QByteArray("America/Sao_Paulo"))).toLocalTime();
    // Contingency has to begin before the document is issued; here it starts at 09:59 for an
    // emission at 10:00.
    d.InicioContingencia = d.Emissao.addSecs(-60);
    d.Justificativa = QStringLiteral("Problemas tecnicos de comunicacao com a SEFAZ");
    const TXMLPreparadoFiscal xml = gateway.Preparar(d);
    // The writer has to turn the computer's local time back into the issuer's zone. A wrong zone
    // here would move the legal limit computed from this text.
    EXPECT_TRUE(xml.XML.contains(QStringLiteral("<dhEmi>2026-03-06T10:00:00-03:00</dhEmi>")));
    // The calendar must be of the issuer's municipality, or the calculation would answer that it
    // belongs to another one.
    TValores sp = Base();
    sp["Municipio"] = QStringLiteral("3550308");
    const TPrazoOffline p = CalcularPrazoOfflineDaNFCe(Carregar(sp), xml.XML, Utc(6, 3, 2026, 14, 0));
    EXPECT_TRUE(p.Apurado) << p.Mensagem.toStdString();
    // Friday 06/03 leads to Monday 09/03 at 23:59:59.999 in Sao Paulo, which is this instant in
    // UTC.
    EXPECT_EQ(p.LimiteUTC, QDateTime(QDate(2026, 3, 10), QTime(2, 59, 59, 999), Qt::UTC));
}

TEST(CalendarioFiscal, CatalogoDoTerminal) {
    auto banco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
    auto conexao = std::make_unique<BancoDados::TConexao>(banco.Parametros());
    conexao->Abrir();
    using Configuracao::TValorConfiguracaoPDV;
    // Stores the calendar under terminal 3, each value with its type letter. Dia7 is the one
    // weekday stored, so the rest of the week comes from the defaults.
    Configuracao::TConfiguracaoBancoPDV(conexao.get(), 3)
        .GravarLote({TValorConfiguracaoPDV::Criar("CALENDARIO_FISCAL", "Confirmado", 'B', "1"),
                     TValorConfiguracaoPDV::Criar("CALENDARIO_FISCAL", "Municipio", 'I', "4205407"),
                     TValorConfiguracaoPDV::Criar("CALENDARIO_FISCAL", "Inicio", 'S', "01/01/2026"),
                     TValorConfiguracaoPDV::Criar("CALENDARIO_FISCAL", "Fim", 'S', "31/12/2026"),
                     TValorConfiguracaoPDV::Criar("CALENDARIO_FISCAL", "Fonte", 'S', "Portaria https://sef.sc.gov.br"),
                     TValorConfiguracaoPDV::Criar("CALENDARIO_FISCAL", "Dia7", 'B', "1")},
                    false);
    int conexoes = 0;
    // The factory does not call Abrir, unlike the test's own connection above, so opening is left
    // to the reader. The counter shows that one read asks for one connection.
    const TCalendarioFiscal c = LerCalendarioFiscalDoTerminal(3, [&] {
        ++conexoes;
        return std::make_unique<BancoDados::TConexao>(banco.Parametros());
    });
    EXPECT_EQ(conexoes, 1);
    EXPECT_TRUE(c.Confirmado);
    EXPECT_EQ(c.Municipio, 4205407);
    EXPECT_TRUE(c.DiasSemana[6]);  // Saturday stored
    EXPECT_TRUE(c.DiasSemana[1]);  // Monday by default
    EXPECT_FALSE(c.DiasSemana[0]); // Sunday by default
    // With Saturday stored as a working day, Friday's emission is due on 07/03 rather than on
    // Monday 09/03.
    EXPECT_EQ(c.Calcular(4205407, Local(6, 3, 2026, 10, 0), -180, Utc(6, 3, 2026, 14, 0)).LimiteLocal.date(),
              QDate(2026, 3, 7));
    EXPECT_FALSE(TPrazoOfflineConsulta::Carregar(*conexao, 4).Confirmado); // another terminal: nothing stored
    // The text is a valid number but is stored as 'S', where terminal 3 stored it as 'I'. The type
    // alone makes the load raise, and the message names the key.
    Configuracao::TConfiguracaoBancoPDV(conexao.get(), 5)
        .GravarLote({TValorConfiguracaoPDV::Criar("CALENDARIO_FISCAL", "Municipio", 'S', "4205407")}, false);
    EXPECT_EQ(Mensagem([&] { (void)TPrazoOfflineConsulta::Carregar(*conexao, 5); }),
              QStringLiteral("Tipo divergente no calendario fiscal: Municipio"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal
