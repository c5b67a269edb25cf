/*
 * Builds and checks the rules for one requested value. Criar gives bounds and decimals to suit the
 * kind, the caller may adjust them, and ValidarConfiguracao rejects impossible settings by
 * throwing. ValidarValor then judges a typed text or chosen index: built-in checks first, the
 * caller's ValidarTexto last. ValidarValorSemExcecao wraps it for windows that must stay open on
 * an error.
 */
#include "foundation/messages/Entrada.h"

#include <cmath>

#include "foundation/messages/Excecoes.h"
#include "foundation/messages/Regional.h"

namespace Kestro::Mensagens {

// Kinds without a case keep the struct defaults: teQuantidade, for instance, allows 3 decimals and
// values within 1e15 either way.
TEntradaMensagem TEntradaMensagem::Criar(TTipoEntrada tipo, const QString& titulo, const QString& instrucao) {
    TEntradaMensagem e;
    e.Tipo = tipo;
    e.Titulo = titulo;
    e.Instrucao = instrucao;
    switch (tipo) {
    case teInteiro:
        e.CasasDecimais = 0;
        e.Minimo = -2147483648.0;
        e.Maximo = 2147483647.0;
        break;
    case teValor:
        e.CasasDecimais = 2;
        break;
    case tePercentual:
        e.CasasDecimais = 2;
        e.Minimo = 0;
        e.Maximo = 100;
        break;
    default:
        break;
    }
    return e;
}

void TEntradaMensagem::ValidarConfiguracao() const {
    // The finite test also rejects NaN, which would make the range comparisons in ValidarNumero
    // false and let any number pass. Equal limits are allowed.
    const bool ok = TamanhoMinimo >= 0 && TamanhoMaximo >= TamanhoMinimo && TamanhoMaximo <= 1048576 &&
                    CasasDecimais >= 0 && CasasDecimais <= 6 && std::isfinite(Minimo) && std::isfinite(Maximo) &&
                    Minimo <= Maximo;
    if (!ok) throw EArgumentException(QStringLiteral("Limites de entrada invalidos."));
    if (Tipo == teSelecao && Opcoes.isEmpty()) throw EArgumentException(QStringLiteral("Informe as opcoes de selecao."));
}

namespace {

bool Numerico(TTipoEntrada t) { return t == teInteiro || t == teQuantidade || t == teValor || t == tePercentual; }

// Expects trimmed, non-empty text and returns an empty string when it is accepted.
QString ValidarNumero(const TEntradaMensagem& e, const QString& t) {
    if (e.Tipo == teInteiro && !LerInteiroRegional(t)) return QStringLiteral("Informe um numero inteiro.");
    const auto numero = LerNumeroRegional(t);
    if (!numero) return QStringLiteral("Informe um numero valido.");
    if (*numero < e.Minimo || *numero > e.Maximo)
        return QStringLiteral("Informe um valor entre %1 e %2.").arg(NumeroRegional(e.Minimo), NumeroRegional(e.Maximo));
    QString erro;
    const QString separador = LocaleRegional().decimalPoint();
    const int pos = t.indexOf(separador);
    // Counts the typed digits, zeros included. With a comma as separator, "12,345" gives 6 - 2 - 1
    // = 3, too many when CasasDecimais is 2.
    if (pos >= 0 && t.size() - pos - separador.size() > e.CasasDecimais)
        erro = QStringLiteral("Use ate %1 casas decimais.").arg(e.CasasDecimais);
    // Comes last so that its message replaces the one about decimals.
    if (t.contains(QLatin1Char('e'), Qt::CaseInsensitive)) erro = QStringLiteral("Use a notacao decimal.");
    return erro;
}

} // namespace

bool TEntradaMensagem::ValidarValor(const QString& texto, int indice, QString& erro) const {
    erro.clear();
    const QString t = texto.trimmed();
    if (Tipo == teSelecao) {
        if (indice < 0 || indice >= Opcoes.size()) erro = QStringLiteral("Selecione uma opcao.");
    } else if (t.isEmpty()) {
        if (Obrigatorio) erro = QStringLiteral("Preencha este campo.");
    } else if (t.size() < TamanhoMinimo || texto.size() > TamanhoMaximo) {
        erro = QStringLiteral("Informe entre %1 e %2 caracteres.").arg(TamanhoMinimo).arg(TamanhoMaximo);
    } else if (Tipo == teData) {
        if (!LerDataRegional(t)) erro = QStringLiteral("Informe uma data valida no formato regional.");
    } else if (Numerico(Tipo)) {
        erro = ValidarNumero(*this, t);
    }
    // Receives the untrimmed text, and runs for an empty optional value too.
    if (erro.isEmpty() && ValidarTexto) erro = ValidarTexto(texto);
    return erro.isEmpty();
}

bool TEntradaMensagem::ValidarValorSemExcecao(const QString& texto, int indice, QString& erro) const {
    try {
        return ValidarValor(texto, indice, erro);
    } catch (const Kestro::Exception& e) {
        erro = e.Mensagem();
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    // Reached only after an exception, so the value is refused even if the message is empty.
    return false;
}

} // namespace Kestro::Mensagens
