#pragma once
// The terminal's SiTef settings turned into the session configuration: the
// company row and the terminal's configuration row, the configured
// environment, and the folder that holds the CliSiTef library. They keep no
// state; the central PDV module calls them each time it builds a
// configuration. Refusals are EArgumentException (a missing row
// EArgumentNilException); nothing is written. Any thread.
#include <QString>

#include "foundation/database/Resultado.h"
#include "payments/tef/SessaoSiTef.h"

namespace Kestro::PDV::TEF {

// The base configuration (environment, folders, software house, application,
// pin-pad message, operator) completed from the rows: CNPJ (its digits),
// RazaoSocial, Servidor/Loja/Terminal (SITEF_IP, SITEF_LOJA, SITEF_TERMINAL,
// trimmed), PortaPinPad (SITEF_PORTAPINPAD as text, 0 or more) and
// Parametros (SITEF_PARAMETROS), then Validar. A null row: "Empresa/Configuracao";
// a row without data (closed or empty query): "Carregue empresa e
// configuracao do terminal antes de configurar SiTef"; TEF_SITEF other than
// "S": "SiTef nao habilitado neste terminal"; the port null or negative:
// "Configure a porta do pinpad SiTef".
[[nodiscard]] TConfiguracaoSessaoSiTef CarregarConfiguracaoSiTef(const TConfiguracaoSessaoSiTef& base,
                                                                 const BancoDados::TRegistro* empresa,
                                                                 const BancoDados::TRegistro* terminal);

// "PRODUCAO" or "HOMOLOGACAO", trimmed, any case; anything else (the empty
// text too): "Ambiente SiTef invalido: use PRODUCAO ou HOMOLOGACAO".
[[nodiscard]] TKacTEFAPIAmbiente AmbienteSiTef(const QString& texto);

// The folder of the library (NomeBibliotecaCliSiTef), the first rule that
// applies: the configured folder when not blank, the alternative one when
// not blank (both only through ValidarDiretorioDLLSiTef, whatever else holds
// a library), the program folder when the library is there; otherwise "DLL
// SiTef nao localizada na instalacao" (the dynamic loader's own search path
// is never used).
[[nodiscard]] QString LocalizarDiretorioDLLSiTef(const QString& configurado, const QString& alternativo,
                                                 const QString& programa);
// The folder made absolute after checking it holds the library: "Diretorio
// SiTef deve ser absoluto" for a relative one, "DLL SiTef ausente no
// diretorio configurado" without the library.
[[nodiscard]] QString ValidarDiretorioDLLSiTef(const QString& pasta);

} // namespace Kestro::PDV::TEF
