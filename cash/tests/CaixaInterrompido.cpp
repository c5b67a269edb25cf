// Helper process of the cash crash-point roads, over the terminal's facade
// as the program wires it: "dia_turno" opens the day and a shift with its
// fund, closes the shift, then the day with its report; "recebimento"
// registers and prints a customer receipt in the open shift; "dav" prints a
// DAV once. The test kills it at an armed crash point.
//
//   kestro_cash_interrompido <database> <printer port> dia_turno|recebimento|dav
// The database password comes in KESTRO_TESTE_SENHA_BANCO.
#include <QCoreApplication>
#include <cstdio>

#include "cash/tests/CaixaEstradaTeste.h"
#include "testsupport/database/ServidorFirebird.h"

using namespace Kestro;
using namespace Kestro::PDV;
using Kestro::PDV::Caixa::TMovimentacoesCaixaPDV;
using Kestro::PDV::Caixa::TAberturaTurno;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    const TMovimentacoesCaixaPDV caixa = Caixa::Teste::FacadeCaixaTeste(
        Kestro::Teste::ParametrosDoAjudante(argv[1]), QString::fromLocal8Bit(argv[2]), Caixa::Teste::OpcoesEstradaCaixa());
    const QByteArray modo(argv[3]);
    std::printf("INICIO\n");
    std::fflush(stdout);
    if (modo == "dia_turno") {
        (void)caixa.AbrirDiaEAtualizarOperador(7, {}, QStringLiteral("DIA-K"), true);
        const TAberturaTurno turno = caixa.AbrirTurno(2, 7, Currency::Parse(u"50"), QStringLiteral("TURNO-K"), true);
        (void)caixa.FecharTurno(turno.Numero, false);
        (void)caixa.FecharDiaEFinalizar(false, false);
    } else if (modo == "recebimento") {
        (void)caixa.Executar(Caixa::Teste::RecebimentoEstrada(caixa), true, false);
    } else if (modo == "dav") {
        (void)caixa.ImprimirDAV(Caixa::Teste::DAVEstrada, Caixa::Teste::TextoDAVEstrada, false);
    } else {
        return 2;
    }
    std::printf("TERMINOU\n");
    return 0;
}
