/*
 * Builds the request that opens a terminal's day and derives the signature that tells a true
 * repeat of a command from a reused key. Criar settles the key, fund and payment form, and
 * Assinatura then hashes the resulting values, so fields must not change between the two.
 */
#include "cash/AberturaDia.h"

#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"
#include "sale/JsonCompacto.h"

namespace Kestro::PDV::Caixa {

TPedidoAberturaDia TPedidoAberturaDia::Criar(const QString& ID, const QString& Chave, int Terminal, int Operador,
                                             int Supervisor, Currency Fundo, bool ControlaTurno,
                                             const std::function<int()>& ConsultarFinalizadora) {
    TPedidoAberturaDia p;
    p.ID = ID;
    p.Chave = Chave.isEmpty() ? ID : Chave;
    p.Terminal = Terminal;
    p.Operador = Operador;
    p.Supervisor = Supervisor;
    if (!ControlaTurno) p.Fundo = Fundo;
    p.FinalizadoraFundo = ConsultarFinalizadora ? ConsultarFinalizadora() : 0;
    return p;
}

// Element order and number format are part of the signature: changing either makes stored
// signatures differ, and repeats of earlier requests would then be refused as conflicts.
QString AssinaturaAbertura(int Terminal, int Operador, int Supervisor, int FinalizadoraFundo, Currency Fundo,
                           const QStringList& Textos) {
    Vendas::TEscritorJson e;
    e.IniciarLista();
    e.Numero(Terminal);
    e.Numero(Operador);
    e.Numero(Supervisor);
    e.Numero(FinalizadoraFundo);
    e.Texto(Fundo.TextoInvariante());
    for (const QString& t : Textos) e.Texto(t);
    e.FimLista();
    return Sha256Hex(e.Resultado());
}

QString TPedidoAberturaDia::Assinatura() const {
    return AssinaturaAbertura(Terminal, Operador, Supervisor, FinalizadoraFundo, Fundo);
}

void TAberturaDia::RetomarFundo(const std::function<void(const QString&)>& Retomar) const {
    if (Encerrada) throw EInvalidOpException(QStringLiteral("Esta abertura ja foi encerrada"));
    // An empty callback is skipped silently, as is an opening without a fund operation.
    if (!IDOperacaoFundo.isEmpty() && Retomar) Retomar(IDOperacaoFundo);
}

} // namespace Kestro::PDV::Caixa
