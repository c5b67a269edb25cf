/*
 * Validates the request that opens the terminal's day and runs the opening and closing through
 * closures. LerPedidoDiaIntegrado turns the body into a TPedidoDiaIntegrado, Executar checks it
 * against the operator register and the shift rule, and only then is the opening closure called.
 * Refusals are exceptions, so nothing is opened once a check fails.
 */
#include "webservice/DiaIntegrado.h"

#include "foundation/core/Excecao.h"
#include "sale/JsonCompacto.h"
#include "sale/Valores.h"

namespace Kestro::PDV::IntegracaoWS {

using Vendas::TValorJson;

namespace {

[[noreturn]] void Recusar(const char* texto) { throw EArgumentException(QString::fromUtf8(texto)); }

// Works on the written digits: "150.75" passes with two decimals, "10.505" is refused for having
// three, and "-5" and "1e2" stop at the first character that is neither digit nor point.
Currency LerFundo(const QString& escrito) {
    int pontos = 0;
    for (const QChar c : escrito) {
        if (c == u'.') {
            if (++pontos > 1) Recusar("Valor do fundo invalido");
        } else if (!c.isDigit() || c.unicode() > 127) {
            // isDigit also accepts digits of other scripts, hence the ASCII limit.
            Recusar("Fundo deve ser positivo ou zero, em centavos");
        }
    }
    const qsizetype ponto = escrito.indexOf(u'.');
    if (ponto >= 0) {
        const qsizetype casas = escrito.size() - ponto - 1;
        if (casas < 1 || casas > 2) Recusar("Fundo deve ter no maximo duas casas decimais");
    }
    const std::optional<Currency> fundo = Currency::FromString(escrito);
    if (!fundo) Recusar("Valor do fundo invalido");
    try {
        Vendas::ValidarValorMonetario(*fundo);
    } catch (const Exception& e) {
        // Rethrown so that callers see one exception type for a bad amount, with the message kept.
        throw EArgumentException(e.Mensagem());
    }
    return *fundo;
}

} // namespace

TPedidoDiaIntegrado LerPedidoDiaIntegrado(const QString& Corpo, int OperadorAtual) {
    TValorJson json;
    try {
        json = TValorJson::Ler(Corpo);
    } catch (const Exception&) {
        Recusar("Informe o objeto da abertura do dia");
    }
    if (!json.EhObjeto()) Recusar("Informe o objeto da abertura do dia");
    TPedidoDiaIntegrado pedido;
    const TValorJson* valor = json.Membro(u"valor");
    if (!valor || !valor->EhNumero()) Recusar("Valor do fundo deve ser numero JSON");
    pedido.Fundo = LerFundo(valor->Texto());
    pedido.Operador = OperadorAtual;
    if (const TValorJson* operador = json.Membro(u"operador")) {
        int64_t codigo = 0;
        if (!operador->EhNumero() || !operador->Inteiro(codigo)) Recusar("Operador deve ser inteiro");
        // Zero, negative and too large codes such as 2147483648 become 0 and are refused below; a
        // code that is present never falls back to the current operator.
        pedido.Operador = codigo > 0 && codigo <= INT32_MAX ? static_cast<int>(codigo) : 0;
    }
    if (pedido.Operador <= 0) Recusar("Informe operador real ou identifique o operador no PDV");
    if (const TValorJson* chave = json.Membro(u"chave")) {
        if (!chave->EhTexto()) Recusar("Chave da abertura deve ser texto");
        const QString& texto = chave->Texto();
        if (texto.isEmpty() || texto.size() > 60) Recusar("Chave da abertura deve ter de 1 a 60 caracteres");
        for (const QChar c : texto)
            if (c.unicode() <= 32 || c.unicode() >= 127) Recusar("Chave da abertura deve usar ASCII sem espacos");
        // The prefix is added after the length check, so a 60-character key is held as 64.
        pedido.Chave = QStringLiteral("API:") + texto;
    }
    return pedido;
}

void TPedidoDiaIntegrado::Executar(const std::function<QString(int)>& BuscarOperador,
                                   const std::function<bool()>& ControlaTurno,
                                   const std::function<void(const TPedidoDiaIntegrado&)>& Abrir) const {
    if (BuscarOperador(Operador).trimmed().isEmpty()) Recusar("Operador da abertura nao cadastrado");
    // A zero fund is accepted even under shift control.
    if (ControlaTurno() && !Fundo.IsZero())
        throw EInvalidOpException(QStringLiteral("Com controle de turno, informe o fundo na abertura do turno no PDV"));
    Abrir(*this);
}

void TOperacoesDiaHTTP::Abrir(const QString& Corpo) const {
    // The current operator is asked for on each call, as the default for a body without one.
    LerPedidoDiaIntegrado(Corpo, FOperadorAtual()).Executar(FBuscarOperador, FControlaTurno, FAbrir);
}

void TOperacoesDiaHTTP::Fechar() const { FFechar(); }

} // namespace Kestro::PDV::IntegracaoWS
