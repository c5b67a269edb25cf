#pragma once
// What the cash crash-point roads share between the test and its helper
// process: the terminal (3, operator 7, supervisor 2, shift control) and the
// customer receipt they register (customer 42, title 901, 15,00 in cash).
#include "cash/OperacoesPDV.h"
#include "testsupport/cash/TerminalCaixaTeste.h"

namespace Kestro::PDV::Caixa::Teste {

inline TOpcoesTerminalCaixa OpcoesEstradaCaixa() {
    TOpcoesTerminalCaixa o;
    o.Supervisor = 2;
    o.AbrirDia = false;
    o.Abertura = QDateTime::currentDateTime();
    return o;
}

inline const QString TextoRecebimentoEstrada = QStringLiteral("<n>RECIBO</n> titulo 901");
// The DAV the DAV road prints, and its text.
inline constexpr int DAVEstrada = 77;
inline const QString TextoDAVEstrada = QStringLiteral("ORCAMENTO DAV 77");

inline TPedidoOperacaoCaixa RecebimentoEstrada(const TMovimentacoesCaixaPDV& caixa) {
    TPedidoOperacaoCaixa p = caixa.NovoPedido(TTipoOperacaoCaixa::ocRecebimentoCliente, QStringLiteral("REC-K"));
    p.Linhas = {{1, QStringLiteral("DINHEIRO"), Currency::Parse(u"15"),
                 TOrigemFinanceiraCaixa::PrepararManual(QStringLiteral("MG"), 1, Currency::Parse(u"20"),
                                                        Currency::Parse(u"15"), true, Currency::Parse(u"10"), {})}};
    p.Recebimento = {42, {901}, TextoRecebimentoEstrada};
    return p;
}

} // namespace Kestro::PDV::Caixa::Teste
