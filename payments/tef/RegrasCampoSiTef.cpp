/*
 * Judges the text typed for one dialogue field and throws on the first broken rule, with a message
 * meant for the operator. ValidarRespostaCampoTEF drives the other checks and is the place where
 * their order is fixed. The mask decides between money and character rules, and the range check
 * reads the text as money in either case. Nothing is stored or normalised between the steps.
 */
#include "payments/tef/RegrasCampoSiTef.h"

#include <optional>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::TEF {

namespace {

[[noreturn]] void Recusar(const char* mensagem) { throw EArgumentException(QString::fromUtf8(mensagem)); }

// A point as the only decimal separator, as the library writes amounts.
std::optional<Currency> MoedaInvariante(const QString& texto) {
    // Refused before parsing, so "10,50" yields no value instead of depending on how the parser
    // reads a comma.
    if (texto.contains(u',')) return std::nullopt;
    return Currency::FromString(texto);
}

// QChar::isDigit would also accept digits of other scripts; this admits ASCII digits only.
bool Digito09(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

bool CampoMonetarioSiTef(const TKacTEFAPIDefinicaoCampo& Definicao) {
    return !Definicao.OcultarDadosDigitados && Definicao.TipoDeEntrada != TKacTEFAPITiposEntrada::tedApenasLeitura &&
           (Definicao.MascaraDeCaptura.contains(QStringLiteral("R$")) ||
            Definicao.MascaraDeCaptura.contains(QStringLiteral("@,@@")));
}

void ValidarFormatoMonetarioTEF(const QString& Texto) {
    qsizetype ponto = -1;
    for (qsizetype i = 0; i < Texto.size(); ++i) {
        if (Texto[i] == u'.') {
            if (ponto >= 0) Recusar("Formato monetario TEF invalido.");
            ponto = i;
        } else if (!Digito09(Texto[i])) {
            Recusar("Formato monetario TEF invalido.");
        }
    }
    // For "12.345" the point is at 2 and the size is 6, so 6 - 2 - 1 = 3 decimals are refused;
    // "12.5" passes.
    if (ponto >= 0 && Texto.size() - ponto - 1 > 2) Recusar("Use ate duas casas decimais no valor TEF.");
    // Empty text passes the loop untouched, so this parse is what decides on it.
    if (!MoedaInvariante(Texto)) Recusar("Valor monetario TEF invalido.");
}

void ValidarCaracteresCampoTEF(const TKacTEFAPIDefinicaoCampo& Definicao, const QString& Texto) {
    for (const QChar c : Texto) {
        switch (Definicao.TipoDeEntrada) {
        case TKacTEFAPITiposEntrada::tedNumerico:
            if (!Digito09(c)) Recusar("Informe somente numeros.");
            break;
        case TKacTEFAPITiposEntrada::tedAlfabetico:
            if (!c.isLetter() && c != u' ') Recusar("Informe somente letras.");
            break;
        case TKacTEFAPITiposEntrada::tedAlfaNum:
            if (!c.isLetter() && !c.isDigit() && c != u' ') Recusar("Informe letras e numeros.");
            break;
        case TKacTEFAPITiposEntrada::tedTodos:
        // Leaves the whole function, since these types restrict no character.
        case TKacTEFAPITiposEntrada::tedApenasLeitura: return;
        }
    }
}

void ValidarIntervaloCampoTEF(const TKacTEFAPIDefinicaoCampo& Definicao, const QString& Texto) {
    if (Definicao.ValorMinimo == 0 && Definicao.ValorMaximo == 0) return;
    const std::optional<Currency> valor = MoedaInvariante(Texto);
    // A maximum of 0 means no upper limit: with 5 and 0, "4" is refused and "1000" passes.
    if (!valor || *valor < Currency::FromInt(Definicao.ValorMinimo) ||
        (Definicao.ValorMaximo != 0 && *valor > Currency::FromInt(Definicao.ValorMaximo)))
        Recusar("Valor fora do intervalo solicitado pelo TEF.");
}

QString ValidarRespostaCampoTEF(const TKacTEFAPIDefinicaoCampo& Definicao, const QString& Texto) {
    if ((Definicao.TamanhoMinimo > 0 && Texto.size() < Definicao.TamanhoMinimo) ||
        (Definicao.TamanhoMaximo > 0 && Texto.size() > Definicao.TamanhoMaximo))
        Recusar("Confira o tamanho da resposta solicitada pelo TEF.");
    // Returns before the format and range rules, so an unchanged initial value is accepted
    // whatever it contains.
    if (Definicao.TipoDeEntrada == TKacTEFAPITiposEntrada::tedApenasLeitura) {
        if (Texto != Definicao.ValorInicial) Recusar("Campo TEF somente leitura foi alterado.");
        return Texto;
    }
    if (CampoMonetarioSiTef(Definicao))
        ValidarFormatoMonetarioTEF(Texto);
    else
        ValidarCaracteresCampoTEF(Definicao, Texto);
    ValidarIntervaloCampoTEF(Definicao, Texto);
    return Texto;
}

} // namespace Kestro::PDV::TEF
