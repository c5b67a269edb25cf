/*
 * Converts requests, cancellations and returns to one canonical JSON text and back, and supplies
 * the hashes and date serials built on it. Each document reader parses the text, requires version
 * 1, takes the members strictly and then writes the result again, refusing a text that differs by
 * a single character. The writers therefore define the stored form: changing member order, escapes
 * or number format makes stored documents unreadable and alters their hashes.
 */
#include "econf/EConfJSON.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"

namespace Kestro::PDV::Fiscal {

namespace {

// Day 0 of the serials, so 1 January 1900 is day 2.
const QDate DataZero(1899, 12, 30);

// The canonical object writer: members in the order they are added.
class TEscritorJSON {
public:
    TEscritorJSON() {
        FTexto.reserve(512);
        FTexto += u'{';
    }
    TEscritorJSON& Texto(const char* nome, const QString& valor) {
        Nome(nome);
        FTexto += u'"';
        for (const QChar c : valor) {
            const char16_t u = c.unicode();
            switch (u) {
            case u'"': FTexto += QLatin1String("\\\""); break;
            case u'\\': FTexto += QLatin1String("\\\\"); break;
            case 8: FTexto += QLatin1String("\\b"); break;
            case 9: FTexto += QLatin1String("\\t"); break;
            case 10: FTexto += QLatin1String("\\n"); break;
            case 12: FTexto += QLatin1String("\\f"); break;
            case 13: FTexto += QLatin1String("\\r"); break;
            default:
                if (u < 32 || u > 127)
                    FTexto += QLatin1String("\\u") +
                              QString::number(static_cast<uint>(u), 16).rightJustified(4, u'0').toUpper();
                else
                    FTexto += c;
            }
        }
        FTexto += u'"';
        return *this;
    }
    TEscritorJSON& Inteiro(const char* nome, qint64 valor) {
        Nome(nome);
        FTexto += QString::number(valor);
        return *this;
    }
    // Fifteen significant digits leave ten decimals for a five-digit day, finer than a
    // millisecond, and such a text reads back to a number that prints the same. Whole values get a
    // decimal part: 45292 is written 45292.0 and an unset date 0.0.
    TEscritorJSON& Data(const char* nome, double valor) {
        Nome(nome);
        const QString t = QString::number(valor, 'g', 15);
        FTexto += t;
        if (!t.contains(u'.') && !t.contains(u'e') && !t.contains(u'E')) FTexto += QLatin1String(".0");
        return *this;
    }
    // Inserts the text unescaped and unchecked, so the caller must pass JSON that is already
    // canonical.
    TEscritorJSON& Bruto(const char* nome, const QString& json) {
        Nome(nome);
        FTexto += json;
        return *this;
    }
    // Moves the text out, so the writer must not be used afterwards.
    QString Fechar() {
        FTexto += u'}';
        return std::move(FTexto);
    }

private:
    // The opening brace is the first character, so a size above 1 means a member is already there
    // and a comma is due. Names are not escaped and must be plain literals.
    void Nome(const char* nome) {
        if (FTexto.size() > 1) FTexto += u',';
        FTexto += u'"';
        FTexto += QLatin1String(nome);
        FTexto += QLatin1String("\":");
    }
    QString FTexto;
};

[[noreturn]] void MembroInvalido(const QString& nome) {
    throw EConvertError(QStringLiteral("Membro JSON ausente ou invalido: %1").arg(nome));
}

// An absent member reads as undefined, so missing, null and wrongly typed members all fail the
// same test.
QString LerTexto(const QJsonObject& o, const QString& nome) {
    const QJsonValue v = o.value(nome);
    if (!v.isString()) MembroInvalido(nome);
    return v.toString();
}

// JSON numbers arrive as doubles. Fractions such as 1.5 and values beyond int are refused first,
// because casting an out-of-range double is undefined behaviour.
int LerInteiro(const QJsonObject& o, const QString& nome) {
    const QJsonValue v = o.value(nome);
    if (!v.isDouble()) MembroInvalido(nome);
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        MembroInvalido(nome);
    return static_cast<int>(d);
}

// Money travels as text, never as a JSON number, which keeps it clear of binary rounding.
Currency LerValor(const QJsonObject& o, const QString& nome) {
    const std::optional<Currency> c = Currency::FromString(LerTexto(o, nome));
    if (!c) MembroInvalido(nome);
    return *c;
}

QJsonObject Objeto(const QString& texto, const QString& semObjeto) {
    QJsonParseError erro{};
    const QJsonDocument d = QJsonDocument::fromJson(texto.toUtf8(), &erro);
    if (erro.error != QJsonParseError::NoError || !d.isObject()) throw EConvertError(semObjeto);
    return d.object();
}

// Called before other members are read, so a document of another layout is reported as an unknown
// version and not as a missing member.
void ExigirVersao(const QJsonObject& o, const QString& mensagem) {
    const QJsonValue v = o.value(QStringLiteral("versao"));
    if (!v.isDouble() || v.toDouble() != 1.0) throw EConvertError(mensagem);
}

// The order here is part of the canonical form and differs from the struct's: Valor and
// DataPagamento come last.
QString PagamentoParaJSON(const TPagamentoEConf& p) {
    return TEscritorJSON()
        .Texto("IDPagamento", p.IDPagamento)
        .Texto("Indicador", p.Indicador)
        .Texto("Meio", p.Meio)
        .Texto("Descricao", p.Descricao)
        .Texto("CNPJTransacional", p.CNPJTransacional)
        .Texto("UFTransacional", p.UFTransacional)
        .Texto("CNPJInstituicao", p.CNPJInstituicao)
        .Texto("Bandeira", p.Bandeira)
        .Texto("Autorizacao", p.Autorizacao)
        .Texto("CNPJRecebedor", p.CNPJRecebedor)
        .Texto("UFRecebedor", p.UFRecebedor)
        .Texto("Valor", p.Valor.TextoInvariante())
        .Data("DataPagamento", p.DataPagamento)
        .Fechar();
}

} // namespace

QString HashTextoEConf(const QString& texto) { return Sha256Hex(texto); }

// Follows a dotted path one object at a time: "a.b" takes member a, which must be an object, then
// b, which must be a number. A name without dots is a single step. The error names the whole path,
// not the part that failed.
double LerNumeroJSON(const QJsonValue& valor, const QString& caminho) {
    QJsonValue v = valor;
    for (const QString& parte : caminho.split(u'.')) {
        if (!v.isObject()) MembroInvalido(caminho);
        v = v.toObject().value(parte);
    }
    if (!v.isDouble()) MembroInvalido(caminho);
    return v.toDouble();
}

namespace {
// Whole days since DataZero plus the fraction of the day: 2 January 1900 at 18:00 is 3.75. Taking
// date and time apart keeps time zones out of the sum.
double Serial(const QDate& data, const QTime& hora) {
    return static_cast<double>(DataZero.daysTo(data)) + static_cast<double>(hora.msecsSinceStartOfDay()) / 86400000.0;
}
} // namespace

double SerialDeDataHora(const QDateTime& dataHora) {
    if (!dataHora.isValid()) return 0;
    return Serial(dataHora.date(), dataHora.time());
}

// Floor rather than truncation keeps the fraction positive below zero, matching Serial: -0.25 is
// day -1 plus 0.75, 29 December 1899 at 18:00. A serial of 0 means not set, so DataZero at
// midnight itself cannot be expressed.
QDateTime DataHoraDeSerial(double serial) {
    if (!std::isfinite(serial) || serial == 0) return {};
    const double dias = std::floor(serial);
    qint64 ms = std::llround((serial - dias) * 86400000.0);
    QDate d = DataZero.addDays(static_cast<qint64>(dias));
    // Rounding can reach a full day: a fraction of 0.999999999999 gives 86400000 ms, which is no
    // valid time, so it carries to midnight of the next day.
    if (ms >= 86400000) {
        d = d.addDays(1);
        ms = 0;
    }
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

// "2024-01-01T00:00:00-03:00" is 03:00 in UTC and gives 45292.125. Unreadable text gives 0, which
// ConferirRetorno refuses for a registered event. Qt takes a text without an offset as local time.
double SerialUTCDeISO8601(const QString& texto) {
    const QDateTime d = QDateTime::fromString(texto.trimmed(), Qt::ISODateWithMs);
    if (!d.isValid()) return 0;
    // Read off the UTC moment itself: a local copy of it would ask the zone again.
    const QDateTime utc = d.toUTC();
    return Serial(utc.date(), utc.time());
}

// The array is joined by hand without blanks, so an empty list is written as [] and the payments
// keep their list order, which counts for the hash.
QString PedidoEConfParaJSON(const TPedidoEConf& p) {
    QString pagamentos = QStringLiteral("[");
    for (qsizetype i = 0; i < p.Pagamentos.size(); ++i) {
        if (i > 0) pagamentos += u',';
        pagamentos += PagamentoParaJSON(p.Pagamentos[i]);
    }
    pagamentos += u']';
    return TEscritorJSON()
        .Inteiro("versao", 1)
        .Texto("ID", p.ID)
        .Texto("IDDocumento", p.IDDocumento)
        .Texto("CNPJ", p.CNPJ)
        .Texto("UF", p.UF)
        .Texto("Chave", p.Chave)
        .Texto("VersaoAplicativo", p.VersaoAplicativo)
        .Inteiro("Ambiente", p.Ambiente)
        .Inteiro("Sequencia", p.Sequencia)
        .Inteiro("Terminal", p.Terminal)
        .Inteiro("Operador", p.Operador)
        .Data("DataEvento", p.DataEvento)
        .Bruto("Pagamentos", pagamentos)
        .Fechar();
}

TPedidoEConf PedidoEConfDeJSON(const QString& texto) {
    const QJsonObject o = Objeto(texto, QStringLiteral("Pedido EConf sem objeto JSON"));
    ExigirVersao(o, QStringLiteral("Versao do pedido EConf desconhecida"));
    TPedidoEConf p;
    p.ID = LerTexto(o, QStringLiteral("ID"));
    p.IDDocumento = LerTexto(o, QStringLiteral("IDDocumento"));
    p.CNPJ = LerTexto(o, QStringLiteral("CNPJ"));
    p.UF = LerTexto(o, QStringLiteral("UF"));
    p.Chave = LerTexto(o, QStringLiteral("Chave"));
    p.VersaoAplicativo = LerTexto(o, QStringLiteral("VersaoAplicativo"));
    p.Ambiente = LerInteiro(o, QStringLiteral("Ambiente"));
    p.Sequencia = LerInteiro(o, QStringLiteral("Sequencia"));
    p.Terminal = LerInteiro(o, QStringLiteral("Terminal"));
    p.Operador = LerInteiro(o, QStringLiteral("Operador"));
    p.DataEvento = LerNumeroJSON(o, QStringLiteral("DataEvento"));
    const QJsonValue lista = o.value(QStringLiteral("Pagamentos"));
    if (!lista.isArray()) MembroInvalido(QStringLiteral("Pagamentos"));
    for (const QJsonValue& item : lista.toArray()) {
        if (!item.isObject()) throw EConvertError(QStringLiteral("Pagamento EConf invalido"));
        const QJsonObject j = item.toObject();
        TPagamentoEConf g;
        g.IDPagamento = LerTexto(j, QStringLiteral("IDPagamento"));
        g.Indicador = LerTexto(j, QStringLiteral("Indicador"));
        g.Meio = LerTexto(j, QStringLiteral("Meio"));
        g.Descricao = LerTexto(j, QStringLiteral("Descricao"));
        g.CNPJTransacional = LerTexto(j, QStringLiteral("CNPJTransacional"));
        g.UFTransacional = LerTexto(j, QStringLiteral("UFTransacional"));
        g.CNPJInstituicao = LerTexto(j, QStringLiteral("CNPJInstituicao"));
        g.Bandeira = LerTexto(j, QStringLiteral("Bandeira"));
        g.Autorizacao = LerTexto(j, QStringLiteral("Autorizacao"));
        g.CNPJRecebedor = LerTexto(j, QStringLiteral("CNPJRecebedor"));
        g.UFRecebedor = LerTexto(j, QStringLiteral("UFRecebedor"));
        g.Valor = LerValor(j, QStringLiteral("Valor"));
        g.DataPagamento = LerNumeroJSON(j, QStringLiteral("DataPagamento"));
        p.Pagamentos.append(g);
    }
    // Catches what the member reads let through: extra or reordered members, blanks, other
    // escapes, or a date written 45292 instead of 45292.0.
    if (PedidoEConfParaJSON(p) != texto)
        throw EConvertError(QStringLiteral("Pedido EConf fora da representacao canonica"));
    return p;
}

// Sequence and event time are cleared on a copy, so a request hashes the same before and after
// they are assigned. Everything else counts, including the ID and the order of the payments.
QString HashSolicitacaoEConf(const TPedidoEConf& pedido) {
    TPedidoEConf c = pedido;
    c.Sequencia = 0;
    c.DataEvento = 0;
    return HashTextoEConf(PedidoEConfParaJSON(c));
}

QString CancelamentoEConfParaJSON(const TPedidoCancelamentoEConf& p) {
    return TEscritorJSON()
        .Inteiro("versao", 1)
        .Texto("ID", p.ID)
        .Texto("IDPedidoEConf", p.IDPedidoEConf)
        .Texto("CNPJ", p.CNPJ)
        .Texto("UF", p.UF)
        .Texto("Chave", p.Chave)
        .Texto("ProtocoloEConf", p.ProtocoloEConf)
        .Texto("VersaoAplicativo", p.VersaoAplicativo)
        .Inteiro("Ambiente", p.Ambiente)
        .Inteiro("Sequencia", p.Sequencia)
        .Inteiro("SequenciaOriginal", p.SequenciaOriginal)
        .Inteiro("Terminal", p.Terminal)
        .Inteiro("Operador", p.Operador)
        .Data("DataEvento", p.DataEvento)
        .Fechar();
}

TPedidoCancelamentoEConf CancelamentoEConfDeJSON(const QString& texto) {
    const QJsonObject o = Objeto(texto, QStringLiteral("Cancelamento EConf sem objeto JSON"));
    ExigirVersao(o, QStringLiteral("Versao do cancelamento EConf desconhecida"));
    TPedidoCancelamentoEConf p;
    p.ID = LerTexto(o, QStringLiteral("ID"));
    p.IDPedidoEConf = LerTexto(o, QStringLiteral("IDPedidoEConf"));
    p.CNPJ = LerTexto(o, QStringLiteral("CNPJ"));
    p.UF = LerTexto(o, QStringLiteral("UF"));
    p.Chave = LerTexto(o, QStringLiteral("Chave"));
    p.ProtocoloEConf = LerTexto(o, QStringLiteral("ProtocoloEConf"));
    p.VersaoAplicativo = LerTexto(o, QStringLiteral("VersaoAplicativo"));
    p.Ambiente = LerInteiro(o, QStringLiteral("Ambiente"));
    p.Sequencia = LerInteiro(o, QStringLiteral("Sequencia"));
    p.SequenciaOriginal = LerInteiro(o, QStringLiteral("SequenciaOriginal"));
    p.Terminal = LerInteiro(o, QStringLiteral("Terminal"));
    p.Operador = LerInteiro(o, QStringLiteral("Operador"));
    p.DataEvento = LerNumeroJSON(o, QStringLiteral("DataEvento"));
    if (CancelamentoEConfParaJSON(p) != texto)
        throw EConvertError(QStringLiteral("Cancelamento EConf fora da representacao canonica"));
    return p;
}

// As for a request, but SequenciaOriginal and ProtocoloEConf stay in the hash, so cancelling
// another registration gives another hash.
QString HashSolicitacaoCancelamentoEConf(const TPedidoCancelamentoEConf& pedido) {
    TPedidoCancelamentoEConf c = pedido;
    c.Sequencia = 0;
    c.DataEvento = 0;
    return HashTextoEConf(CancelamentoEConfParaJSON(c));
}

// XML and RegistradoEmUTC are left out: a return read back has an empty XML, and its UTC time is
// worked out again from DataRegistro.
QString RetornoEConfParaJSON(const TRetornoEConf& r) {
    return TEscritorJSON()
        .Inteiro("versao", 1)
        .Inteiro("Tipo", static_cast<int>(r.Tipo))
        .Inteiro("CStat", r.CStat)
        .Texto("Mensagem", r.Mensagem)
        .Texto("Chave", r.Chave)
        .Inteiro("Ambiente", r.Ambiente)
        .Inteiro("TipoEvento", r.TipoEvento)
        .Inteiro("Sequencia", r.Sequencia)
        .Texto("Protocolo", r.Protocolo)
        .Texto("DataRegistro", r.DataRegistro)
        .Fechar();
}

TRetornoEConf RetornoEConfDeJSON(const QString& texto) {
    const QJsonObject o = Objeto(texto, QStringLiteral("Resultado EConf sem objeto JSON"));
    ExigirVersao(o, QStringLiteral("Versao do resultado EConf desconhecida"));
    TRetornoEConf r;
    const int tipo = LerInteiro(o, QStringLiteral("Tipo"));
    // Checked before the cast, so no value outside the enumeration gets into a stored return's
    // type.
    if (tipo < 0 || tipo > 4) throw EConvertError(QStringLiteral("Tipo de resultado EConf invalido"));
    r.Tipo = static_cast<TTipoRetornoEConf>(tipo);
    r.CStat = LerInteiro(o, QStringLiteral("CStat"));
    r.Mensagem = LerTexto(o, QStringLiteral("Mensagem"));
    r.Chave = LerTexto(o, QStringLiteral("Chave"));
    r.Ambiente = LerInteiro(o, QStringLiteral("Ambiente"));
    r.TipoEvento = LerInteiro(o, QStringLiteral("TipoEvento"));
    r.Sequencia = LerInteiro(o, QStringLiteral("Sequencia"));
    r.Protocolo = LerTexto(o, QStringLiteral("Protocolo"));
    r.DataRegistro = LerTexto(o, QStringLiteral("DataRegistro"));
    r.RegistradoEmUTC = SerialUTCDeISO8601(r.DataRegistro);
    if (RetornoEConfParaJSON(r) != texto)
        throw EConvertError(QStringLiteral("Resultado EConf fora da representacao canonica"));
    return r;
}

// The length before each part fixes where it ends: "ab" with "c" gives 2:ab1:c, while "a" with
// "bc" gives 1:a2:bc. Joined without lengths, both would hash alike. Lengths count UTF-16 units,
// and a null text counts as an empty one.
QString HashEvidenciaEConf(const QString& xml, const QString& erro) {
    return HashTextoEConf(QString::number(xml.size()) + u':' + xml + QString::number(erro.size()) + u':' + erro);
}

} // namespace Kestro::PDV::Fiscal
