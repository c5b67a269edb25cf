#pragma once
// A terminal ready for cash movements, for any area's tests: the terminal
// registered (TB_ECF, TB_ECF_CONFIGURACAO with its shift control, the cash
// payment form and the operator), its fiscal day open and, with shift
// control, a shift open, all through the cash register's own stores, so the
// rows are those the program writes.
#include <QDate>
#include <QDateTime>
#include <QString>

#include "cash/OperacoesPDV.h"
#include "foundation/core/Currency.h"
#include "foundation/database/Conexao.h"
#include "testsupport/database/BancoTeste.h"

namespace Kestro::PDV::Caixa::Teste {

// A database with the whole local schema (every migration script).
Kestro::Teste::TModeloBanco ModeloEsquemaCaixa();

struct TOpcoesTerminalCaixa {
    int Terminal = 3;
    int Operador = 7;
    int Supervisor = 0;
    int FinalizadoraDinheiro = 1;  // "DINHEIRO", type 1, opens the drawer
    bool ControlaTurno = true;
    bool AbrirDia = true;
    bool AbrirTurno = true;        // only with AbrirDia and ControlaTurno
    Currency FundoDia;             // registered only without shift control
    Currency FundoTurno;
    // The terminal clock at the openings (the day is its date).
    QDateTime Abertura = QDateTime(QDate(2026, 3, 20), QTime(8, 0));
    QString Estacao = QStringLiteral("CAIXA-TESTE");
};

struct TTerminalCaixaTeste {
    int Terminal = 0;
    int Operador = 0;
    int Supervisor = 0;
    int FinalizadoraDinheiro = 0;
    QDate Dia;
    int Turno = 0;  // legacy shift number; 0 without a shift
    QString IDAbertura, IDTurno;
    QString IDFundoDia, IDFundoTurno;  // the funds' cash operations, when any
};

// Inserts what the terminal needs and is still missing (one transaction).
void CadastrarTerminalCaixa(const BancoDados::TParametrosConexao& banco, const TOpcoesTerminalCaixa& opcoes = {});
// CadastrarTerminalCaixa, then the day (and shift) opening; raises what the stores raise.
TTerminalCaixaTeste PrepararTerminalCaixa(const BancoDados::TParametrosConexao& banco,
                                          const TOpcoesTerminalCaixa& opcoes = {});

// The terminal's cash facade wired as the program wires it: a connection of
// `banco` per call and the computer's clock, receipts on the Epson printer at
// `portaImpressora` ("TCP:127.0.0.1:<port>", no real waits), the terminal's
// operator signed in and its supervisor, shift control and the open shift as
// the terminal's rows say. Pendencies and log lines go to standard error.
TMovimentacoesCaixaPDV FacadeCaixaTeste(const BancoDados::TParametrosConexao& banco, const QString& portaImpressora,
                                        const TOpcoesTerminalCaixa& opcoes = {});

} // namespace Kestro::PDV::Caixa::Teste
