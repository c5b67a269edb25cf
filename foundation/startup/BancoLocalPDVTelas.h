#pragma once
// The database start-up with the program's screens: the connection settings
// screen when the local database cannot be opened, and the message
// framework's error dialog and warning. Needs a QApplication; main thread.
//
//   Infraestrutura::TBancoLocalPDV banco = Infraestrutura::IniciarBancoLocalPDVComTelas(Configuracao::ConfigFile());
//   if (!banco.Pronto()) return 1;
#include "foundation/startup/BancoLocalPDV.h"

namespace Kestro::PDV::Infraestrutura {

// IniciarBancoLocalPDV with the screens filled in where `ambiente` leaves them empty.
TBancoLocalPDV IniciarBancoLocalPDVComTelas(Configuracao::TConfigFile& config, TAmbienteConexaoPDV ambiente = {},
                                            TInicializacaoConexaoPDV operacoes = {},
                                            Composicao::TPortasAtualizacaoBanco portas = {});

} // namespace Kestro::PDV::Infraestrutura
