/*
 * Loads a terminal's calendar from configuration text, reads the emission data out of an offline
 * NFC-e XML, and combines both into the last moment at which the note may be transmitted. Carregar
 * fills the calendar and ends in Validar, and Calcular runs Validar again before it trusts a
 * confirmed calendar. Malformed input raises, while a deadline that simply cannot be worked out
 * comes back as a message with Apurado false. CalcularPrazoOfflineDaNFCe joins the two halves: XML
 * first, then calendar.
 */
#include "nfce/emission/calendar/CalendarioFiscal.h"

#include <QRegularExpression>
#include <algorithm>

#include "foundation/config/ConfiguracaoBanco.h"
#include "foundation/core/Excecao.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal {

namespace {

const QString MensagemNaoApurado = QStringLiteral(
    "Prazo legal nao apurado: confira calendario fiscal em /CONFIG. Transmitir assim que a comunicacao voltar.");

[[noreturn]] void Recusar(const char* mensagem) { throw EArgumentException(QString::fromUtf8(mensagem)); }

// The parsed date is formatted back and must reproduce the trimmed text, so 5/3/2026 cannot pass
// as 05/03/2026.
QDate LerData(const QString& texto) {
    const QString t = texto.trimmed();
    const QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid() || d.toString(QStringLiteral("dd/MM/yyyy")) != t)
        Recusar("Calendario fiscal: use datas completas em dd/mm/aaaa");
    return d;
}

// Splits on semicolon, CR or LF; a CRLF pair or a trailing separator yields blank items, which are
// skipped. Repeated dates are refused rather than merged.
std::vector<QDate> LerDatas(const QString& texto) {
    std::vector<QDate> datas;
    for (const QString& item : texto.split(QRegularExpression(QStringLiteral("[;\r\n]")))) {
        if (item.trimmed().isEmpty())
            continue;
        const QDate d = LerData(item);
        if (std::find(datas.begin(), datas.end(), d) != datas.end())
            Recusar("Calendario fiscal: data de excecao repetida");
        datas.push_back(d);
    }
    return datas;
}

bool Contem(const std::vector<QDate>& datas, const QDate& d) {
    return std::find(datas.begin(), datas.end(), d) != datas.end();
}

// The naive wall-clock value of a date-time (see the header).
QDateTime Ingenuo(const QDate& d, const QTime& t) { return QDateTime(d, t, Qt::UTC); }

} // namespace

TCalendarioFiscal TCalendarioFiscal::Carregar(const TLeituraCalendarioFiscal& ler) {
    TCalendarioFiscal c;
    // Only the exact text 1 confirms; any other value leaves the calendar as a draft, for which
    // Calcular gives no deadline.
    c.Confirmado = ler(QStringLiteral("Confirmado"), QStringLiteral("0")) == u"1";
    bool ok = false;
    // An absent key reads as 0 and passes here, but blank or non-numeric text raises even in a
    // draft. Validar checks the seven-digit range once the calendar is confirmed.
    c.Municipio = ler(QStringLiteral("Municipio"), QStringLiteral("0")).trimmed().toInt(&ok);
    if (!ok)
        Recusar("Calendario fiscal: municipio IBGE invalido");
    c.Fonte = ler(QStringLiteral("Fonte"), QString()).trimmed();
    const QString inicio = ler(QStringLiteral("Inicio"), QString());
    if (!inicio.trimmed().isEmpty())
        c.Inicio = LerData(inicio);
    const QString fim = ler(QStringLiteral("Fim"), QString());
    if (!fim.trimmed().isEmpty())
        c.Fim = LerData(fim);
    for (int dia = 1; dia <= 7; ++dia) {
        // Keys run from Dia1 (Sunday) to Dia7 (Saturday) and land at index dia - 1. Without stored
        // values, Monday to Friday are working days.
        const QString padrao = dia == 1 || dia == 7 ? QStringLiteral("0") : QStringLiteral("1");
        c.DiasSemana[dia - 1] = ler(QStringLiteral("Dia%1").arg(dia), padrao) == u"1";
    }
    c.SemExpediente = LerDatas(ler(QStringLiteral("SemExpediente"), QString()));
    c.ExpedienteExcepcional = LerDatas(ler(QStringLiteral("ExpedienteExcepcional"), QString()));
    c.Validar();
    return c;
}

// The period order and the clash between the two exception lists are checked even in a draft. The
// completeness rules below apply only after confirmation, so an operator can save a partly filled
// calendar.
void TCalendarioFiscal::Validar() const {
    if (Inicio.isValid() && Fim.isValid() && Inicio > Fim)
        Recusar("Calendario fiscal: fim da vigencia anterior ao inicio");
    for (const QDate& d : SemExpediente)
        if (Contem(ExpedienteExcepcional, d))
            Recusar("Calendario fiscal: uma data nao pode abrir e fechar expediente");
    if (!Confirmado)
        return;
    if (Municipio < 1000000 || Municipio > 9999999 || !Inicio.isValid() || !Fim.isValid())
        Recusar("Calendario fiscal: informe municipio IBGE e vigencia");
    if (Fonte.size() < 15 || Fonte.size() > 1000 || !Fonte.contains(QStringLiteral("https://"), Qt::CaseInsensitive))
        Recusar("Calendario fiscal: informe ato e endereco HTTPS da fonte oficial");
    // A calendar with no working weekday is still accepted if it lists at least one exceptional
    // opening.
    if (std::none_of(DiasSemana.begin(), DiasSemana.end(), [](bool b) { return b; }) && ExpedienteExcepcional.empty())
        Recusar("Calendario fiscal: nenhum dia de expediente informado");
    for (const QDate& d : SemExpediente)
        if (d < Inicio || d > Fim)
            Recusar("Calendario fiscal: fechamento fora da vigencia");
    for (const QDate& d : ExpedienteExcepcional)
        if (d < Inicio || d > Fim)
            Recusar("Calendario fiscal: abertura excepcional fora da vigencia");
}

// Starts from the general not-determined message and replaces it as soon as a more exact reason is
// known. The fields are public, so Validar runs again here, and a confirmed calendar that breaks a
// rule raises instead of returning a message.
TPrazoOffline TCalendarioFiscal::Calcular(int municipioEmissor, const QDateTime& emissaoLocal, int offsetMinutos,
                                          const QDateTime& agoraUTC) const {
    TPrazoOffline p;
    p.Mensagem = MensagemNaoApurado;
    if (!Confirmado)
        return p;
    Validar();
    if (municipioEmissor != Municipio) {
        p.Mensagem = QStringLiteral(
            "Prazo legal nao apurado: calendario de outro municipio. Transmitir assim que a comunicacao voltar.");
        return p;
    }
    // Rebuilt from date and time alone, so the time spec the caller attached to the value has no
    // influence.
    const QDateTime emissao = Ingenuo(emissaoLocal.date(), emissaoLocal.time());
    // Accepts offsets from UTC-5 to UTC-2 and an emission at most 300 seconds ahead of the current
    // instant, which tolerates small clock differences. Local time minus offset gives UTC: 10:00
    // at -180 minutes is 13:00 UTC.
    const bool plausivel = emissaoLocal.isValid() && emissao > Ingenuo(QDate(1899, 12, 30), QTime(0, 0)) &&
                           offsetMinutos >= -300 && offsetMinutos <= -120 &&
                           emissao.addSecs(-qint64(offsetMinutos) * 60) <= agoraUTC.toUTC().addSecs(300);
    if (!plausivel) {
        p.Mensagem =
            QStringLiteral("Prazo legal nao apurado: confira data e fuso do XML. A pendencia continua na fila.");
        return p;
    }
    QDate d = emissao.date();
    if (Inicio > d)
        return p;
    // The day of emission itself never counts.
    for (;;) {
        d = d.addDays(1);
        // Fim is valid here because Validar demanded it, so this test also guarantees that the
        // loop ends. The period has to reach the next working day, not just the day of emission.
        if (d > Fim) {
            p.Mensagem = QStringLiteral("Prazo legal nao apurado: vigencia insuficiente para o proximo dia util. "
                                        "Atualize o calendario; a fila continua ativa.");
            return p;
        }
        if (d < Inicio)
            continue;
        // An exceptional opening wins over the weekday table, while a closure only cancels a
        // normal working day. Qt numbers Monday 1 to Sunday 7, and the remainder by 7 moves Sunday
        // to index 0. With a Monday-to-Friday week, a Friday emission skips indexes 6 and 0 and
        // stops on Monday.
        if (Contem(ExpedienteExcepcional, d) || (DiasSemana[d.dayOfWeek() % 7] && !Contem(SemExpediente, d)))
            break;
    }
    p.Apurado = true;
    p.LimiteLocal = Ingenuo(d, QTime(23, 59, 59, 999));
    // At -180 minutes the limit of 23:59:59.999 local becomes 02:59:59.999 UTC on the following
    // day. Vencido compares these UTC instants, never the wall-clock value.
    p.LimiteUTC = p.LimiteLocal.addSecs(-qint64(offsetMinutos) * 60);
    p.Vencido = agoraUTC.toUTC() > p.LimiteUTC;
    p.Mensagem = (p.Vencido ? QStringLiteral("Prazo legal ultrapassado: ") : QStringLiteral("Limite legal: ")) +
                 p.LimiteLocal.toString(QStringLiteral("dd/MM/yyyy HH:mm")) +
                 QStringLiteral(" (fuso do emitente). Transmitir imediatamente ao recuperar comunicacao.");
    return p;
}

TCalendarioFiscal TPrazoOfflineConsulta::Carregar(BancoDados::TConexao& conexao, int terminal) {
    const auto valores =
        Configuracao::TConfiguracaoBancoPDV(&conexao, terminal).LerGrupo(QStringLiteral("CALENDARIO_FISCAL"));
    return TCalendarioFiscal::Carregar([&](const QString& chave, const QString& padrao) {
        const QChar esperado = chave == u"Municipio"                                ? u'I'
                               : chave == u"Confirmado" || chave.startsWith(u"Dia") ? u'B'
                                                                                    : u'S';
        for (const auto& v : valores) {
            if (v.Chave.compare(chave, Qt::CaseInsensitive) != 0)
                continue;
            if (v.Tipo != esperado)
                throw EInvalidOpException(QStringLiteral("Tipo divergente no calendario fiscal: ") + chave);
            return v.Valor;
        }
        return padrao;
    });
}

TCalendarioFiscal LerCalendarioFiscalDoTerminal(int terminal, const TCriarConexaoLocal& criarConexao) {
    std::unique_ptr<BancoDados::TConexao> conexao = criarConexao();
    conexao->Abrir();
    return TPrazoOfflineConsulta::Carregar(*conexao, terminal);
}

namespace {

const QString NamespaceNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// The one child element of that local name in the NF-e namespace.
Xml::TKacXmlNode Filho(const Xml::TKacXmlNode& pai, const QString& nome) {
    // Looks at direct children only and skips other names and namespaces. A second match is an
    // error, since taking the first would silently choose between two fiscal values.
    Xml::TKacXmlNode achado;
    for (const Xml::TKacXmlNode& n : pai.Childrens()) {
        if (n.LocalName() != nome || n.NamespaceURI() != NamespaceNFe)
            continue;
        if (achado)
            throw EArgumentException(QStringLiteral("Elemento fiscal repetido: ") + nome);
        achado = n;
    }
    if (!achado)
        throw EArgumentException(QStringLiteral("Elemento fiscal ausente: ") + nome);
    return achado;
}

} // namespace

TEmissaoNFCeOffline LerEmissaoNFCeOffline(const QString& xml) {
    // The uppercase copy makes the DTD and entity search independent of letter case. It has to run
    // before LoadFromXml, so that such text never reaches the parser.
    const QString maiusculo = xml.toUpper();
    if (xml.size() > 10485760 || maiusculo.contains(QStringLiteral("<!DOCTYPE")) ||
        maiusculo.contains(QStringLiteral("<!ENTITY")))
        Recusar("XML nao permite leitura segura do prazo");
    Xml::TKacXmlDocument doc;
    doc.LoadFromXml(xml);
    const Xml::TKacXmlNode raiz = doc.Root();
    if (!raiz || raiz.LocalName() != u"NFe" || raiz.NamespaceURI() != NamespaceNFe)
        Recusar("Prazo exige XML original da NFC-e offline sem protocolo");
    const Xml::TKacXmlNode inf = Filho(raiz, QStringLiteral("infNFe"));
    const Xml::TKacXmlNode ide = Filho(inf, QStringLiteral("ide"));
    if (Filho(ide, QStringLiteral("mod")).Content() != u"65" || Filho(ide, QStringLiteral("tpEmis")).Content() != u"9")
        Recusar("XML nao corresponde a NFC-e offline");

    TEmissaoNFCeOffline e;
    const QString cMun =
        Filho(Filho(Filho(inf, QStringLiteral("emit")), QStringLiteral("enderEmit")), QStringLiteral("cMun")).Content();
    bool ok = false;
    e.Municipio = cMun.toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' nao e um valor inteiro valido").arg(cMun));

    const QString dhEmi = Filho(ide, QStringLiteral("dhEmi")).Content();
    // The offset is mandatory, so a time ending in Z is refused. A fraction of one to four digits
    // is accepted but dropped, because hora is read from the eight characters after the T.
    static const QRegularExpression forma(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d{1,4})?[+-]\\d{2}:\\d{2}$"));
    const QDate data = QDate::fromString(dhEmi.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime hora = QTime::fromString(dhEmi.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (!forma.match(dhEmi).hasMatch() || !data.isValid() || !hora.isValid())
        Recusar("Data/fuso da NFC-e invalido");
    const QString fuso = dhEmi.right(6);
    // The pattern has already guaranteed digits here. For -03:00 this gives 3 and 0, and the sign
    // makes the offset -180. The ceiling of 840 minutes is 14 hours; Calcular narrows the range
    // further.
    const int horas = fuso.mid(1, 2).toInt(), minutos = fuso.mid(4, 2).toInt();
    if (minutos > 59 || horas * 60 + minutos > 840)
        Recusar("Fuso da NFC-e invalido");
    e.OffsetMinutos = (fuso.startsWith(u'-') ? -1 : 1) * (horas * 60 + minutos);
    const QDateTime utc = Ingenuo(data, hora).addSecs(-qint64(e.OffsetMinutos) * 60);
    e.EmissaoLocal = utc.addSecs(qint64(e.OffsetMinutos) * 60);
    if (e.EmissaoLocal.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) != dhEmi.left(19))
        Recusar("Data da NFC-e nao corresponde ao calendario");
    return e;
}

// Problems in the XML raise from the reading step, so a returned message always speaks of the
// calendar, the emission time or the deadline itself.
TPrazoOffline CalcularPrazoOfflineDaNFCe(const TCalendarioFiscal& calendario, const QString& xml,
                                         const QDateTime& agoraUTC) {
    const TEmissaoNFCeOffline e = LerEmissaoNFCeOffline(xml);
    return calendario.Calcular(e.Municipio, e.EmissaoLocal, e.OffsetMinutos, agoraUTC);
}

} // namespace Kestro::PDV::Fiscal
