#pragma once
// The database start-up as the program's main calls it: the schema-update
// module and the connection module, created in that order and alive as long
// as the returned record.
//
//   Configuracao::TConfigFile& config = Configuracao::ConfigFile();
//   Infraestrutura::TBancoLocalPDV banco = Infraestrutura::IniciarBancoLocalPDV(config);
//   if (!banco.Pronto()) return 1;   // cancelled or failed; already told and logged
//
// With the default configuration (no CONEXAO_LOCAL caminho) the database is
// DADOS/KESTRO_PDV.FDB beside the executable, opened by the embedded engine;
// the first start creates it and runs every script of SCRIPTS (beside the
// executable) up to 2210 — on a new file under a temporary name, moved into
// place only once complete, so a failed first start leaves nothing. Main thread.
#include <memory>
#include <vector>

#include "composition/Ligacoes.h"
#include "foundation/config/ConfigFile.h"
#include "foundation/migrations/AtualizacaoBanco.h"
#include "foundation/startup/DtmConexao.h"

namespace Kestro::PDV::Infraestrutura {

struct TBancoLocalPDV {
    std::unique_ptr<Composicao::TDtmBancoDadosAtualizacao> Atualizacao;
    std::unique_ptr<TDtmConexao> Conexao;
    bool Pronto() const { return Conexao && Conexao->ConexaoDatasets() && !Conexao->InicializacaoInterrompida(); }
};

// The closures each module of the database start-up cannot do without, by
// name: the update module's start-up status; the connection module's error,
// warning, schema update and preparation of a new database.
std::vector<Composicao::TLigacao> LigacoesAtualizacaoBanco(const Composicao::TPortasAtualizacaoBanco& portas);
std::vector<Composicao::TLigacao> LigacoesConexaoPDV(const TAmbienteConexaoPDV& ambiente);

// The update module's ports with the defaults below filled in where empty.
Composicao::TPortasAtualizacaoBanco PortasAtualizacaoPDV(Configuracao::TConfigFile& config,
                                                         Composicao::TPortasAtualizacaoBanco portas);
// The connection module's closures with the defaults below (over the update
// module) filled in where empty.
TAmbienteConexaoPDV AmbienteConexaoPDV(Composicao::TDtmBancoDadosAtualizacao& atualizacao,
                                       TAmbienteConexaoPDV ambiente);
// A configuration without a terminal number gets terminal 1.
void GarantirNumeroTerminal(Configuracao::TConfigFile& config);
// Defines "CONEXAO_SERVIDOR_DMC" from CONEXAO_LOCAL; a refusal is logged (the
// start-up meets it again when it opens the database).
void DefinirConexaoServidorDMCDoLocal(Configuracao::TConfigFile& config);

// Creates the schema-update module (configured with CONEXAO_LOCAL and BACKUP),
// defines "CONEXAO_SERVIDOR_DMC", creates the connection module and runs its
// start-up. Empty members take these defaults: scripts from SCRIPTS beside
// the executable; status to the start-up status; errors and warnings to the
// general log and stderr; no settings screen (a database that cannot be
// opened ends the start-up); the terminal number of the configuration; no
// fiscal, scale or day-closing services. A configuration without a terminal
// number gets terminal 1, so a newcomer's first start works. Raises
// EComposicaoIncompleta, before the module concerned exists, when one of
// its closures above is still empty.
TBancoLocalPDV IniciarBancoLocalPDV(Configuracao::TConfigFile& config, TAmbienteConexaoPDV ambiente = {},
                                    TInicializacaoConexaoPDV operacoes = {}, Composicao::TPortasAtualizacaoBanco portas = {});

} // namespace Kestro::PDV::Infraestrutura
