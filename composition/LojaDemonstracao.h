#pragma once
// The demonstration shop a newcomer gets on a database without a company: a
// clearly marked company "LOJA DEMONSTRACAO" (test CNPJ 11.222.333/0001-81),
// the terminal as non-fiscal with its receipts written to a file beside the
// executable, an operator and a supervisor with the passwords given, the
// payment forms and twenty products with EAN-13 codes (one sold by weight).
// There is no built-in password: the first-run screen asks them, or the
// "/DEMO" switch takes them from KESTRO_DEMO_SENHA_OPERADOR and
// KESTRO_DEMO_SENHA_SUPERVISOR.
#include <QString>
#include <QStringList>

#include "foundation/core/Excecao.h"
#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Composicao {

inline constexpr char VariavelSenhaOperadorDemonstracao[] = "KESTRO_DEMO_SENHA_OPERADOR";
inline constexpr char VariavelSenhaSupervisorDemonstracao[] = "KESTRO_DEMO_SENHA_SUPERVISOR";
inline constexpr char ChaveLojaDemonstracao[] = "/DEMO";
inline constexpr char CNPJDemonstracao[] = "11222333000181";
inline constexpr char RazaoDemonstracao[] = "LOJA DEMONSTRACAO";
// Passes SP's check digits, so a terminal made fiscal can issue for the shop.
inline constexpr char IEDemonstracao[] = "110042490114";

struct TSenhasDemonstracao {
    QString Operador;
    QString Supervisor;
};

// A password the operator types at the checkout: 4 to 20 characters, no
// blank at either end. Empty when it is fine, else the reason.
QString ValidarSenhaDemonstracao(const QString& papel, const QString& senha);

// The switch among the program's arguments (any letter case).
bool SolicitouLojaDemonstracao(const QStringList& argumentos);
// Both passwords from the environment; EArgumentException naming the
// variables when either is unset or invalid.
TSenhasDemonstracao SenhasDemonstracaoDoAmbiente();

// True when the database has a company row.
bool EmpresaCadastrada(BancoDados::TConexao& conexao);

// Creates the shop in one transaction on the open connection (with its
// session value): nothing of it stays when any statement fails, and a
// database that has a company by then is refused (EInvalidOpException
// "A loja de demonstracao so e criada em um banco sem empresa cadastrada.").
// `pastaAplicacao` receives the receipt file "impressao-demonstracao.txt".
void CriarLojaDemonstracao(BancoDados::TConexao& conexao, int terminal, const TSenhasDemonstracao& senhas,
                           const QString& pastaAplicacao);

// A company row that is still the demonstration's (its CNPJ and name) but
// was made before it carried a state registration ("ISENTO" or empty) gets
// the shop's registration. True when the row was corrected.
bool CorrigirEmpresaDemonstracao(BancoDados::TConexao& conexao);

// The EAN-13 codes of the products, in product order (the weighed one last).
QStringList CodigosProdutosDemonstracao();

} // namespace Kestro::PDV::Composicao
