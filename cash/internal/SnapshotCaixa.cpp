/*
 * Turns a cash operation request into versioned JSON and back. SnapshotOperacao writes the fields
 * in one fixed sequence and leaves out the optional blocks that hold nothing; LerSnapshotOperacao
 * parses the text, checks the version of the root and of each optional block, and reads every
 * field through small helpers that throw EConvertError when a member is missing or of the wrong
 * kind. Money travels as text, not as a JSON number. Writer and reader have to change together: a
 * new key, another order or a different omission rule alters the rewritten text, and with it the
 * hash compared on load.
 */
#include "cash/internal/SnapshotCaixa.h"

#include <limits>

#include "sale/JsonCompacto.h"
#include "sale/VendaJSON.h"

namespace Kestro::PDV::Caixa::Interno {

using Vendas::TEscritorJson;
using Vendas::TValorJson;

namespace {

// Being noreturn, it lets callers dereference a pointer or optional right after their check, with
// no further branch.
[[noreturn]] void Ilegivel(const QString& mensagem) { throw EConvertError(mensagem); }

// The result refers to the member that Membro found, so the parsed object has to stay alive while
// it is used.
const TValorJson& Exigir(const TValorJson& objeto, const char16_t* nome) {
    const TValorJson* m = objeto.Membro(QStringView(nome));
    if (!m) Ilegivel(QStringLiteral("Operacao sem snapshot valido: falta ") + QString::fromUtf16(nome));
    return *m;
}

int64_t Inteiro64(const TValorJson& objeto, const char16_t* nome) {
    int64_t n = 0;
    if (!Exigir(objeto, nome).Inteiro(n))
        Ilegivel(QStringLiteral("Operacao sem snapshot valido: ") + QString::fromUtf16(nome) +
                 QStringLiteral(" nao numerico"));
    return n;
}

// Reads 64 bits first and checks the range before narrowing: 2147483648 is refused here, where the
// bare cast would give a wrong number.
int Inteiro(const TValorJson& objeto, const char16_t* nome) {
    const int64_t n = Inteiro64(objeto, nome);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        Ilegivel(QStringLiteral("Operacao sem snapshot valido: ") + QString::fromUtf16(nome) +
                 QStringLiteral(" fora do limite"));
    return int(n);
}

// A number where text is expected is refused, not converted.
QString Texto(const TValorJson& objeto, const char16_t* nome) {
    const TValorJson& v = Exigir(objeto, nome);
    if (!v.EhTexto())
        Ilegivel(QStringLiteral("Operacao sem snapshot valido: ") + QString::fromUtf16(nome) +
                 QStringLiteral(" nao textual"));
    return v.Texto();
}

// Texto runs first, so an amount stored as a JSON number is refused before the currency parser
// sees it.
Currency Dinheiro(const TValorJson& objeto, const char16_t* nome) {
    const std::optional<Currency> c = Currency::FromString(Texto(objeto, nome));
    if (!c)
        Ilegivel(QStringLiteral("Operacao sem snapshot valido: ") + QString::fromUtf16(nome) +
                 QStringLiteral(" invalido"));
    return *c;
}

// A missing version, one that is not an integer and one other than 1 all end in the caller's
// message.
void Versao1(const TValorJson& objeto, const char* mensagem) {
    int64_t n = 0;
    const TValorJson* v = objeto.Membro(u"versao");
    if (!v || !v->Inteiro(n) || n != 1) Ilegivel(QString::fromUtf8(mensagem));
}

void EscreverOrigem(TEscritorJson& e, const TOrigemFinanceiraCaixa& o) {
    e.IniciarObjeto();
    e.Chave(u"versao");
    e.Numero(1);
    e.Chave(u"meio");
    e.Texto(o.MeioFiscal);
    e.Chave(u"recebido");
    e.Texto(o.Recebido.TextoInvariante());
    e.Chave(u"troco");
    e.Texto(o.Troco.TextoInvariante());
    // Without data the key is left out, and LerOrigem takes its absence as a default
    // intermediador.
    if (o.Intermediador.PossuiDados()) {
        e.Chave(u"intermediador");
        // The value is already JSON text, so it goes in raw; Texto would store it as a quoted
        // string.
        e.Bruto(Vendas::IntermediadorParaJSON(o.Intermediador));
    }
    e.FimObjeto();
}

TOrigemFinanceiraCaixa LerOrigem(const TValorJson& v) {
    if (!v.EhObjeto()) Ilegivel(QStringLiteral("Origem financeira ilegivel"));
    Versao1(v, "Versao da origem financeira invalida");
    TOrigemFinanceiraCaixa o;
    o.MeioFiscal = Texto(v, u"meio");
    o.Recebido = Dinheiro(v, u"recebido");
    o.Troco = Dinheiro(v, u"troco");
    if (const TValorJson* i = v.Membro(u"intermediador")) {
        // IntermediadorDeJSON takes text, so the parsed member is written out again through a
        // scratch writer.
        TEscritorJson e;
        i->Escrever(e);
        o.Intermediador = Vendas::IntermediadorDeJSON(e.Resultado());
    }
    // The writer stores an origin only when it is Preenchida. An empty one would also disappear on
    // rewriting and change the text.
    if (!o.Preenchida()) Ilegivel(QStringLiteral("Origem financeira vazia"));
    return o;
}

} // namespace

QString SnapshotOperacao(const TPedidoOperacaoCaixa& p) {
    TEscritorJson e;
    e.IniciarObjeto();
    e.Chave(u"versao");
    e.Numero(1);
    e.Chave(u"terminal");
    e.Numero(p.Terminal);
    e.Chave(u"operador");
    e.Numero(p.Operador);
    e.Chave(u"supervisor");
    e.Numero(p.Supervisor);
    e.Chave(u"turno");
    e.Numero(p.Turno);
    e.Chave(u"tipo");
    // Stored as a code that TipoOperacaoDeCodigo turns back on reading, so the two functions must
    // remain inverses.
    e.Texto(CodigoTipoOperacao(p.Tipo));
    e.Chave(u"linhas");
    e.IniciarLista();
    // Lines keep the order of the request; sorting them would yield a different snapshot for the
    // same operation.
    for (const TLinhaOperacaoCaixa& l : p.Linhas) {
        e.IniciarObjeto();
        e.Chave(u"forma");
        e.Numero(l.Finalizadora);
        e.Chave(u"descricao");
        e.Texto(l.Descricao);
        e.Chave(u"valor");
        e.Texto(l.Valor.TextoInvariante());
        if (l.OrigemFinanceira.Preenchida()) {
            e.Chave(u"origem_financeira");
            EscreverOrigem(e, l.OrigemFinanceira);
        }
        e.FimObjeto();
    }
    e.FimLista();
    // This block carries its own version, so its layout can change apart from the root's.
    if (p.Recebimento.Preenchido()) {
        e.Chave(u"recebimento_cliente");
        e.IniciarObjeto();
        e.Chave(u"versao");
        e.Numero(1);
        e.Chave(u"cliente");
        e.Numero(p.Recebimento.Cliente);
        e.Chave(u"comprovante");
        e.Texto(p.Recebimento.Comprovante);
        e.Chave(u"titulos");
        e.IniciarLista();
        for (int64_t t : p.Recebimento.Titulos) e.Numero(t);
        e.FimLista();
        e.FimObjeto();
    }
    e.FimObjeto();
    return e.Resultado();
}

TPedidoOperacaoCaixa LerSnapshotOperacao(const QString& json) {
    TValorJson raiz;
    try {
        // Only the parse sits inside the try: its message is replaced by the fixed one, while
        // later errors keep the name of the field at fault.
        raiz = TValorJson::Ler(json);
    } catch (const EConvertError&) {
        Ilegivel(QStringLiteral("Operacao sem snapshot valido"));
    }
    // Valid JSON can still be a list or a plain value, which has no members to read.
    if (!raiz.EhObjeto()) Ilegivel(QStringLiteral("Operacao sem snapshot valido"));
    Versao1(raiz, "Versao de operacao de caixa invalida");
    TPedidoOperacaoCaixa p;
    p.Terminal = Inteiro(raiz, u"terminal");
    p.Operador = Inteiro(raiz, u"operador");
    p.Supervisor = Inteiro(raiz, u"supervisor");
    p.Turno = Inteiro(raiz, u"turno");
    p.Tipo = TipoOperacaoDeCodigo(Texto(raiz, u"tipo"));
    const TValorJson& linhas = Exigir(raiz, u"linhas");
    if (!linhas.EhLista()) Ilegivel(QStringLiteral("Operacao sem snapshot valido: linhas"));
    // An empty list is accepted and gives a request without lines.
    for (const TValorJson& v : linhas.Elementos()) {
        if (!v.EhObjeto()) Ilegivel(QStringLiteral("Operacao sem snapshot valido: linhas"));
        TLinhaOperacaoCaixa l;
        l.Finalizadora = Inteiro(v, u"forma");
        l.Descricao = Texto(v, u"descricao");
        l.Valor = Dinheiro(v, u"valor");
        if (const TValorJson* o = v.Membro(u"origem_financeira")) l.OrigemFinanceira = LerOrigem(*o);
        p.Linhas.append(l);
    }
    // Without this key p.Recebimento keeps its defaults, matching a request whose Recebimento was
    // not Preenchido.
    if (const TValorJson* r = raiz.Membro(u"recebimento_cliente")) {
        if (!r->EhObjeto()) Ilegivel(QStringLiteral("Contexto de recebimento ilegivel"));
        Versao1(*r, "Versao do contexto de recebimento invalida");
        p.Recebimento.Cliente = Inteiro(*r, u"cliente");
        p.Recebimento.Comprovante = Texto(*r, u"comprovante");
        const TValorJson& titulos = Exigir(*r, u"titulos");
        if (!titulos.EhLista()) Ilegivel(QStringLiteral("Contexto de recebimento ilegivel"));
        for (const TValorJson& t : titulos.Elementos()) {
            int64_t n = 0;
            // Titles are kept as 64-bit numbers, so they skip the int range check that the client
            // code goes through.
            if (!t.Inteiro(n)) Ilegivel(QStringLiteral("Contexto de recebimento ilegivel"));
            p.Recebimento.Titulos.append(n);
        }
    }
    return p;
}

} // namespace Kestro::PDV::Caixa::Interno
