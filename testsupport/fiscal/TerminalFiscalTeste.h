#pragma once
// A fiscal terminal made as the README's "Trying a fiscal sale" makes it:
// the program's folder as scripts/sefaz-simulada.sh leaves it (the shop's
// password-protected PFX in CERTIFICADOS, the published schemas in SCHEMAS, a
// KestroNFeServicos.ini that sends the state's homologation services to a
// SEFAZ simulator, the test CA among the trusted authorities), then the
// terminal's row saved by the program's own settings centre ("/CONFIG"), by
// keys, the certificate chosen by serial number in its list. Nothing else
// sets a fiscal field: the program configures both NF-e components from that
// row as it does at a shop.
//
// The program reads all of that beside its executable and trusts only the
// system's authorities, so a test process that links this gets, before its
// main, a mount namespace of its own (root, `unshare -m`): the executable's
// folder under a private overlay and a private copy of the system's bundle.
// Neither the build tree nor the machine changes, and parallel tests (each
// with its own simulator) never see each other's folder. The helpers a test
// starts inherit that view.
#include <QString>

#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Fiscal {
class TKacNFe;
} // namespace Kestro::PDV::Fiscal

namespace Kestro::Teste {

class TSimuladorSefaz;

// What the shop types in the settings centre's fiscal page. The CSC is the
// one the simulator knows for the test company; the password opens the test
// certificates (CertificadosTeste().Senha).
struct TTerminalFiscalTeste {
    QString UF = QStringLiteral("SP");
    QString IdCSC = QStringLiteral("000001");
    QString CSC = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    QString SenhaCertificado;
    // The supervisor's password the save asks for (the demonstration shop's).
    QString SenhaSupervisor = QStringLiteral("4321");
    // Set: the integration webservice enabled on this port ("Webservice de integração").
    int PortaWebservice = 0;
    TTerminalFiscalTeste();
};

// Empty when this process has its own view of the program's folder and of
// the trusted authorities; else why not (a test GTEST_SKIPs with it).
QString SemPastaProgramaPropria();

// The program's folder as the fiscal script leaves it, for `sefaz` and the
// issuing state `uf` (its section and, outside SP, SVRS's point at the
// simulator, in front of the built-in table). Again with another simulator
// replaces the table. EArquivo-like std::runtime_error when it cannot.
void PrepararPastaProgramaFiscal(TSimuladorSefaz& sefaz, const QString& uf = QStringLiteral("SP"));

// Terminal `terminal` of the embedded database `banco` made fiscal by the
// program's settings centre, by keys, in a helper program that starts as
// "/CONFIG" over the configuration folder `pastaConfig` (the same folder,
// so the same key, as the program that later reads the secrets). The
// database must be free meanwhile (no connection of the caller open).
// std::runtime_error with the helper's output when the save did not happen.
void TornarTerminalFiscal(const QString& banco, int terminal, const QString& pastaConfig,
                          const TTerminalFiscalTeste& valores = {});
// The same over a database of the loopback server (its TCP text and
// password; the helper gets the password in its environment), which the
// caller's connections may keep open meanwhile.
void TornarTerminalFiscal(const BancoDados::TParametrosConexao& banco, int terminal, const QString& pastaConfig,
                          const TTerminalFiscalTeste& valores = {});

// For a road below the composition, which cannot run the program's own set-up:
// `nfe` configured from the row the settings centre saved, as the program
// configures its components (ConfigurarTerminalNFCe over the company and
// terminal rows, the secrets opened with the key of `pastaConfig`, the
// schemas and the CERTIFICADOS folder beside the program, its service table).
void ConfigurarComponenteDoTerminal(PDV::Fiscal::TKacNFe& nfe, const BancoDados::TParametrosConexao& banco,
                                    int terminal, const QString& pastaConfig);
// Such a road's helper: the test names the terminal's configuration folder
// in this variable of the helper's environment.
inline constexpr const char* VariavelTerminalFiscal = "KESTRO_TESTE_TERMINAL_FISCAL";
// In that helper: `nfe` configured from terminal `terminal`'s row of the
// database the helper got (`banco`, as ParametrosDoAjudante reads it); false
// when the test made no fiscal terminal (the helper configures it as before).
bool ConfigurarComponenteDoAjudante(PDV::Fiscal::TKacNFe& nfe, const char* banco, int terminal);

} // namespace Kestro::Teste
