#pragma once
// The database start-up with the program's screens: the connection settings
// screen when the local database cannot be opened, and the message
// framework's error dialog and warning. Needs a QApplication; main thread.
//
//   Infraestrutura::TBancoLocalPDV banco = Infraestrutura::IniciarBancoLocalPDVComTelas(Configuracao::ConfigFile());
//   if (!banco.Pronto()) return 1;
#include "composition/BancoLocalPDV.h"
#include "composition/settings/EdicaoInicial.h"

namespace Kestro::PDV::Infraestrutura {

// What the program's screens fill in: the settings screen, the error dialog,
// the warning and the fatal exit, by name.
std::vector<Composicao::TLigacao> LigacoesTelasPDV(const TAmbienteConexaoPDV& ambiente,
                                                   const Composicao::TPortasAtualizacaoBanco& portas);

// The screens, the error dialog, the warning and the fatal exit filled in where empty.
void TelasConexaoPDV(TAmbienteConexaoPDV& ambiente, Composicao::TPortasAtualizacaoBanco& portas);

// The start-up settings centre's initial load from the back office (the
// import, then the terminal's parameters reloaded), its summary, and the
// checkout's product search.
Composicao::TServicosCargaCentral ServicosCargaCentral(TDtmConexao& modulo);

// IniciarBancoLocalPDV with the screens filled in where `ambiente` leaves
// them empty (EComposicaoIncompleta when one of LigacoesTelasPDV stays empty).
TBancoLocalPDV IniciarBancoLocalPDVComTelas(Configuracao::TConfigFile& config, TAmbienteConexaoPDV ambiente = {},
                                            TInicializacaoConexaoPDV operacoes = {},
                                            Composicao::TPortasAtualizacaoBanco portas = {});

} // namespace Kestro::PDV::Infraestrutura
