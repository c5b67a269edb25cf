// The cash register's windows: the day and the shift, withdrawals and
// supplies, who is at the terminal, and the customer receivables.
#include "cash/telas/FechamentoCaixa.h"
#include "cash/telas/TelaFechamentoDia.h"
#include "cash/telas/TelaFechamentoTurno.h"
#include "cash/telas/TelaResumoTurno.h"
#include "cash/telas/TelaValidarUsuario.h"
#include "checkout/TelaClienteContaReceber.h"
#include "checkout/acoes/TelasCaixaCheckout.h"
#include "composition/tests/galeria/Galeria.h"
#include "foundation/commercial/ComercialModelos.h"

namespace Kestro::PDV::Galeria {

using namespace Apresentacao;
using namespace Caixa;

namespace {

// Stands in for the checkout's authorisation when the two closing windows are opened. No callback
// asks anything, so neither window waits on a second dialog that nobody would answer. Each call
// builds a fresh set, and the lambdas capture nothing, so the copies a context keeps don't depend
// on this function's locals.
TAutorizacaoFechamentoCaixa Autorizacao() {
    TAutorizacaoFechamentoCaixa a;
    a.Operador = [] { return Apresentacao::Teste::OperadorTela; };
    a.Supervisor = [] { return 0; };
    // The supervisor comes back through the reference and the result says whether to go on: a
    // caller passing 5 gets true and finds 0, the same value `Supervisor` gives.
    a.AutorizarSupervisor = [](int& s) {
        s = 0;
        return true;
    };
    // Unlike the callback above, this one leaves a nonzero supervisor, 2, which is also what the
    // validation windows' callbacks below return.
    a.ExigirSupervisor = [](int& s) {
        s = 2;
        return true;
    };
    return a;
}

// Has static storage, so the lambdas that return it need no capture and can still run after
// `JanelasCaixa` has returned.
const QString Fiscal = QStringLiteral("NFC-e pendentes de envio: 0 · Contingencia: nenhuma");

} // namespace

// Only describes the windows: each factory runs when its entry's `Abrir` is called, with the
// environment given then. The factories therefore capture nothing from here and take what they
// need from `a`.
QList<TJanelaGaleria> JanelasCaixa() {
    const QString caixa = QStringLiteral("Cash (F1 > \"Caixa\", Alt+F7)");
    return {
        Janela<TFrmDiaAbertura>(caixa, QStringLiteral("F2: \"Abertura do dia\" (or \"Abertura do Turno\")."),
                                [](TAmbienteGaleria& a) {
                                    // Made entirely of stubs, so the window opens the same way
                                    // whatever state the test terminal's day and shift are in.
                                    TContextoAberturaDia c;
                                    c.AbrirOperadores = [] {
                                        return QList<TOperadorAbertura>{{7, QStringLiteral("OPERADOR 7")},
                                                                        {8, QStringLiteral("ANA PAULA FERREIRA")}};
                                    };
                                    c.ControlaTurno = [] { return true; };
                                    c.DiaAberto = [] { return false; };
                                    c.Autorizar = [] { return true; };
                                    // Both openings do nothing, so confirming the window leaves
                                    // the database as it was for the windows opened after it.
                                    c.AbrirDia = [](int, Currency, const QString&) {};
                                    c.AbrirTurno = [](int, Currency, const QString&) {};
                                    return std::make_unique<TFrmDiaAbertura>(a.Dono(), c);
                                }),
        Janela<TFrmValidarOperador>(caixa, QStringLiteral("F3: \"Entrada do operador\"."),
                                    [](TAmbienteGaleria& a) {
                                        // The callback outlives this factory, so it holds a copy
                                        // of the pointer, not a reference to a local. `Janela`
                                        // destroys the window before `Abrir` returns, while the
                                        // checkout still exists.
                                        auto* m = a.Checkout.Modulo;
                                        return std::make_unique<TFrmValidarOperador>(
                                            a.Dono(), [m] { return m->AbrirOperadores(); },
                                            [](int, const QString&) { return 2; });
                                    }),
        Janela<TFrmValidarSupervisor>(caixa, QStringLiteral("Any operation the supervisor must consent to."),
                                      [](TAmbienteGaleria& a) {
                                          // Kept in the shared resources because the window is
                                          // used after this factory returns. `Recurso` casts from
                                          // a void pointer without checking, so the name
                                          // "supervisor" must always be asked for with this same
                                          // type.
                                          auto& supervisor = a.Recurso<Comercial::IOperadorComercial>(
                                              QStringLiteral("supervisor"), [] { return Comercial::CriarOperadorComercial(); });
                                          Infraestrutura::TConsulta supervisores;
                                          // Has to run before the window is built, as the
                                          // constructor receives the opened query.
                                          a.Checkout.Modulo->AbrirSupervisoresAtivos(supervisores);
                                          return std::make_unique<TFrmValidarSupervisor>(
                                              a.Dono(), supervisores, [](int, const QString&) { return 2; },
                                              supervisor);
                                      }),
        Janela<TFrmCaixaSangria>(caixa, QStringLiteral("F5: \"Sangria de caixa\"."),
                                 [](TAmbienteGaleria& a) {
                                     // Hides the heading of the same name from here on; the
                                     // checkout keeps ownership.
                                     auto* caixa = a.Checkout.Caixa.get();
                                     return std::make_unique<TFrmCaixaSangria>(
                                         a.Dono(), [caixa] { return caixa->SaldosSangria(QDate()); },
                                         [] { return true; },
                                         [caixa](const QString& k) {
                                             // The balances and the order come from the test
                                             // terminal's cash register, but the last callback
                                             // drops the order, so no withdrawal is recorded from
                                             // here.
                                             return caixa->NovoPedido(TTipoOperacaoCaixa::ocSangria, k);
                                         },
                                         [](const TPedidoOperacaoCaixa&) {});
                                 }),
        Janela<TFrmCaixaSuprimento>(caixa, QStringLiteral("F6: \"Suprimento de caixa\"."),
                                    [](TAmbienteGaleria& a) {
                                        // Needs nothing from the cash register: permission is
                                        // always granted and the confirmed amount is discarded.
                                        return std::make_unique<TFrmCaixaSuprimento>(
                                            a.Dono(), [] { return true; }, [](Currency, const QString&) {});
                                    }),
        Janela<TFrmTurnoPreview>(caixa, QStringLiteral("F7: \"Exibir Turno Atual\"."),
                                 [](TAmbienteGaleria& a) {
                                     auto tela = std::make_unique<TFrmTurnoPreview>(
                                         a.Dono(), CriarContextoResumoTurno(*a.Checkout.Caixa, *a.Checkout.Turno), 0);
                                     // Loaded before the window is handed back, so the summary is
                                     // already there when `Janela` first shows it; a `preparar`
                                     // step would run only after that.
                                     tela->CarregarResumo();
                                     return tela;
                                 }),
        Janela<TFrmTurnoConsulta>(caixa, QStringLiteral("F8: \"Exibir Consulta de Turnos\"."),
                                  [](TAmbienteGaleria& a) {
                                      // Reads through the environment's shared connection, on the
                                      // test's fixed day; the two callbacks are left empty.
                                      return std::make_unique<TFrmTurnoConsulta>(a.Dono(), a.Conexao(), [](int) {},
                                                                                 [](int) {}, Apresentacao::Teste::DiaTela());
                                  }),
        Janela<TFrmTurnoFechamento>(caixa, QStringLiteral("F9: \"Fechamento do Turno\"."),
                                    [](TAmbienteGaleria& a) {
                                        // Works on the checkout's own cash register and shift,
                                        // unlike the opening window; only the authorisation, the
                                        // fiscal text and the final callback are stubs.
                                        return std::make_unique<TFrmTurnoFechamento>(
                                            a.Dono(),
                                            CriarContextoFechamentoTurno(*a.Checkout.Caixa, *a.Checkout.Turno,
                                                                         Autorizacao(), [] { return Fiscal; },
                                                                         [](int) {}));
                                    }),
        Janela<TFrmDiaFechamento>(caixa, QStringLiteral("F10: \"Fechamento do dia\"."),
                                  [](TAmbienteGaleria& a) {
                                      return std::make_unique<TFrmDiaFechamento>(
                                          a.Dono(), CriarContextoFechamentoDia(*a.Checkout.Caixa, Autorizacao(),
                                                                               [] { return Fiscal; }));
                                  }),
    };
}

} // namespace Kestro::PDV::Galeria
