#pragma once
// The settings centre as the program opens it: "/CONFIG" at start-up (the
// start-up's editor hook, ConfigurarEditorConfiguracaoInicial), with the
// context filled from the connection module and the lower layers (CUPS
// queues, serial and USB ports, the PFX folder, the supervisor screen).
//
//   Infraestrutura::ConfigurarEditorConfiguracaoInicial(
//       [](Infraestrutura::TDtmConexao& m) { return Composicao::EditarConfiguracaoNoInicio(m); });
//
// Main thread; needs a QApplication.
#include <QString>

#include "composition/settings/ContextoCentral.h"
#include "foundation/startup/DtmConexao.h"

class QWidget;

namespace Kestro::PDV::Composicao {

// The folder of PFX files that stands in for the certificate store:
// "CERTIFICADOS" beside the executable.
QString PastaCertificadosPDV();

// The certificates of the folder that open with the password.
std::vector<TDetalhesCertificadoCentral> ListarCertificadosPasta(const QString& pasta, const QString& senha);

// The settings centre's context over the started connection module.
TContextoCentralConfiguracao ContextoCentralDoModulo(Infraestrutura::TDtmConexao& modulo);

// What the settings centre starts beyond the connection module: the
// initial load from the back office, its summary and the product search.
struct TServicosCargaCentral {
    std::function<void()> AtualizarCadastros;
    std::function<std::optional<Aplicacao::TResumoProcessamento>()> ResumoCarga;
    std::function<std::optional<TProdutoEscolhido>(QWidget* dono)> BuscarProduto;
};

// Opens the settings centre modally; true when it was saved (closed with OK),
// false after cancel or after a save that needs the program reopened (retry).
bool EditarConfiguracaoNoInicio(Infraestrutura::TDtmConexao& modulo, QWidget* dono = nullptr,
                                const TServicosCargaCentral& servicos = {});

} // namespace Kestro::PDV::Composicao
