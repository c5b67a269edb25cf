/*
 * Reads and writes the members of payment recovery records over TValorJson and TEscritorJson. The
 * strict readers all go through Membro and CampoInvalido, so that a missing key and a wrong type
 * raise the same error with the key's name, and the optional readers fall back on them once the
 * key is present. LerObjeto and OrigemVersao1 answer bad input without raising, which lets a
 * caller test a text before reading it strictly.
 */
#include "payments/internal/JsonPagamento.h"

#include <limits>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Pagamentos::Interno {

namespace {

[[noreturn]] void CampoInvalido(QStringView nome) {
    throw EConvertError(QStringLiteral("Registro de pagamento sem campo valido: ") + nome.toString());
}

const QDate DiaZero(1899, 12, 30);

} // namespace

// Valid JSON of another kind, such as an array, gives nothing as well; exceptions other than
// EConvertError pass through.
std::optional<TValorJson> LerObjeto(const QString& texto) {
    try {
        TValorJson v = TValorJson::Ler(texto);
        if (v.EhObjeto()) return v;
    } catch (const EConvertError&) {
    }
    return std::nullopt;
}

const TValorJson& Membro(const TValorJson& objeto, QStringView nome) {
    const TValorJson* m = objeto.Membro(nome);
    if (!m) CampoInvalido(nome);
    return *m;
}

QString Texto(const TValorJson& objeto, QStringView nome) {
    const TValorJson& m = Membro(objeto, nome);
    if (!m.EhTexto()) CampoInvalido(nome);
    return m.Texto();
}

int64_t Inteiro(const TValorJson& objeto, QStringView nome) {
    int64_t valor = 0;
    if (!Membro(objeto, nome).Inteiro(valor)) CampoInvalido(nome);
    return valor;
}

int32_t Inteiro32(const TValorJson& objeto, QStringView nome) {
    const int64_t valor = Inteiro(objeto, nome);
    // Checked before the cast, which would otherwise change the value: 2147483648 raises instead
    // of turning negative.
    if (valor < std::numeric_limits<int32_t>::min() || valor > std::numeric_limits<int32_t>::max())
        CampoInvalido(nome);
    return static_cast<int32_t>(valor);
}

bool Logico(const TValorJson& objeto, QStringView nome) {
    const TValorJson& m = Membro(objeto, nome);
    if (!m.EhLogico()) CampoInvalido(nome);
    return m.Logico();
}

Currency Valor(const TValorJson& objeto, QStringView nome) {
    const QString texto = Texto(objeto, nome);
    // The invariant form has a point or nothing; a comma is a foreign format.
    const std::optional<Currency> valor =
        texto.contains(u',') ? std::nullopt : Currency::FromString(texto);
    if (!valor) CampoInvalido(nome);
    return *valor;
}

QString TextoOpcional(const TValorJson& objeto, QStringView nome) {
    return objeto.Membro(nome) ? Texto(objeto, nome) : QString();
}

bool LogicoOpcional(const TValorJson& objeto, QStringView nome) {
    return objeto.Membro(nome) ? Logico(objeto, nome) : false;
}

bool OrigemVersao1(const TValorJson& objeto, QStringView origem) {
    const TValorJson* o = objeto.Membro(u"origem");
    const TValorJson* v = objeto.Membro(u"versao");
    // A quoted "1" is refused by the number test, though its text would match.
    return o && o->EhTexto() && o->Texto() == origem && v && v->EhNumero() && v->Texto() == u"1";
}

// 1 January 1900 gives 2. The 0 of an invalid date is also the number of 30 December 1899, so
// DataDoDiaSerial(0) returns that valid date and not an invalid one.
int64_t DiaSerial(const QDate& data) { return data.isValid() ? DiaZero.daysTo(data) : 0; }

QDate DataDoDiaSerial(int64_t dia) { return DiaZero.addDays(dia); }

// Leaves the object open: the caller adds its members and must close it.
void IniciarRegistro(Vendas::TEscritorJson& e, const QString& origem) {
    e.IniciarObjeto();
    Escrever(e, u"origem", origem);
    Escrever(e, u"versao", 1);
}

void Escrever(Vendas::TEscritorJson& e, QStringView nome, const QString& texto) {
    e.Chave(nome);
    e.Texto(texto);
}

void Escrever(Vendas::TEscritorJson& e, QStringView nome, int64_t numero) {
    e.Chave(nome);
    e.Numero(numero);
}

// The separate name matters: a bool passed to Escrever would convert to int64_t and be written as
// a number.
void EscreverLogico(Vendas::TEscritorJson& e, QStringView nome, bool valor) {
    e.Chave(nome);
    e.Logico(valor);
}

QString Compacto(const TValorJson& valor) {
    Vendas::TEscritorJson e;
    valor.Escrever(e);
    return e.Resultado();
}

} // namespace Kestro::PDV::Pagamentos::Interno
