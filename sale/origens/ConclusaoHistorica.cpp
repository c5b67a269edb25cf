/*
 * Turns the record of a historic conclusion into JSON text and back, and hashes that text. Both
 * directions pass through Conferir, so an incomplete record can be neither written nor returned.
 * The date travels as milliseconds from a fixed epoch, which EpocaDelphi supplies to both sides.
 */
#include "sale/origens/ConclusaoHistorica.h"

#include <QTimeZone>

#include "foundation/core/Hash.h"
#include "sale/JsonCompacto.h"

namespace Kestro::PDV::Vendas {

namespace {

const QDateTime& EpocaDelphi() {
    static const QDateTime e(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return e;
}

// Naive date-time as milliseconds since 30/12/1899 (the clock of the stored form).
qint64 Milissegundos(const QDateTime& t) {
    // Date and clock time are relabelled as UTC without conversion, so the machine's time zone and
    // daylight saving cannot shift the count. 31/12/1899 06:00 gives 86,400,000 + 21,600,000 =
    // 108,000,000.
    return EpocaDelphi().msecsTo(QDateTime(t.date(), t.time(), Qt::UTC));
}

void Conferir(const TConclusaoHistorica& c) {
    // Identifiers and hashes are checked by length alone, not by their characters. Turno and
    // PreVenda may be zero, Operador may not.
    const bool ok = c.Pedido.size() == 36 && c.PedidoHash.size() == 64 && c.ComercialHash.size() == 64 &&
                    c.ResolucaoHash.size() == 64 && c.FiscalTentativa.size() == 36 && c.FiscalHash.size() == 64 &&
                    c.Operador > 0 && c.Turno >= 0 && c.PreVenda >= 0 && c.ConcluidaEm.isValid();
    if (!ok) throw EArgumentException(QStringLiteral("Conclusao historica incompleta"));
}

} // namespace

QString TConclusaoHistorica::ParaJSON() const {
    Conferir(*this);
    TEscritorJson j;
    j.IniciarObjeto();
    // Writes every value as a JSON string, numbers included, which is the form DeJSON demands.
    const auto par = [&j](const char* chave, const QString& valor) {
        j.Chave(QString::fromLatin1(chave));
        j.Texto(valor);
    };
    // The order of these calls is the key order of the text. Changing it changes the hash of an
    // otherwise equal record.
    par("versao", QStringLiteral("1"));
    par("pedido", Pedido);
    par("pedidoHash", PedidoHash);
    par("comercialHash", ComercialHash);
    par("resolucaoHash", ResolucaoHash);
    par("fiscalTentativa", FiscalTentativa);
    par("fiscalHash", FiscalHash);
    par("operador", QString::number(Operador));
    par("turno", QString::number(Turno));
    par("preVenda", QString::number(PreVenda));
    par("concluida", QString::number(Milissegundos(ConcluidaEm)));
    j.FimObjeto();
    return j.Resultado();
}

TConclusaoHistorica TConclusaoHistorica::DeJSON(const QString& texto) {
    TValorJson raiz;
    try {
        raiz = TValorJson::Ler(texto);
    } catch (const Exception&) {
        throw EConvertError(QStringLiteral("Conclusao historica ilegivel"));
    }
    if (!raiz.EhObjeto()) throw EConvertError(QStringLiteral("Conclusao historica ilegivel"));
    // A missing key and a value that is not a string, such as a bare 5, end in the same error.
    const auto texto_ = [&raiz](const char* chave) {
        const TValorJson* v = raiz.Membro(QString::fromLatin1(chave));
        if (!v || !v->EhTexto()) throw EConvertError(QStringLiteral("Conclusao historica ilegivel"));
        return v->Texto();
    };
    const auto inteiro = [&](const char* chave) {
        bool ok = false;
        // The whole string has to be a number: "12a" and an empty string are both refused.
        const qint64 n = texto_(chave).toLongLong(&ok);
        if (!ok) throw EConvertError(QStringLiteral("Conclusao historica ilegivel"));
        return n;
    };
    // Checked before the other fields, so a text of another version is reported as such and not as
    // unreadable.
    if (texto_("versao") != QLatin1String("1"))
        throw EConvertError(QStringLiteral("Versao de conclusao historica desconhecida"));
    TConclusaoHistorica c;
    c.Pedido = texto_("pedido");
    c.PedidoHash = texto_("pedidoHash");
    c.ComercialHash = texto_("comercialHash");
    c.ResolucaoHash = texto_("resolucaoHash");
    c.FiscalTentativa = texto_("fiscalTentativa");
    c.FiscalHash = texto_("fiscalHash");
    c.Operador = int(inteiro("operador"));
    c.Turno = int(inteiro("turno"));
    c.PreVenda = int(inteiro("preVenda"));
    // Reverses Milissegundos: the clock reading is taken in UTC and put unchanged into a date-time
    // without that label.
    const QDateTime utc = EpocaDelphi().addMSecs(inteiro("concluida"));
    c.ConcluidaEm = QDateTime(utc.date(), utc.time());
    // A readable text with bad contents fails here with EArgumentException, not EConvertError.
    Conferir(c);
    return c;
}

// Hashes the text exactly as given, so a change in spacing or key order gives another hash.
QString HashConclusaoHistorica(const QString& dados) { return Sha256Hex(dados.toUtf8()).toLower(); }

} // namespace Kestro::PDV::Vendas
