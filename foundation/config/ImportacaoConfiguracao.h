#pragma once
// What the database store takes from the old INI file: the first import of the
// catalogue keys the terminal's rows lack, and the later clean-up that removes
// from the file the keys the database now holds.
#include <QString>
#include <functional>
#include <optional>

#include "foundation/config/CatalogoConfiguracao.h"
#include "foundation/config/IniTipado.h"

namespace Kestro::PDV::Configuracao {

// Row 1 of the legacy TB_ECF_PARAMETRO, when that table exists.
struct TParametrosVendaLegados {
    bool TabelaExiste = false;
    std::optional<QString> DescAcresTotalCupom;  // DESCACRES_TOTAL_CUPOM
    std::optional<QString> DigitaVendaPOS;       // DIGITA_VENDA_POS
};

// Stored value by identifier ("GRUPO|CHAVE"), nullopt when the terminal has none.
using TLeitorCacheConfiguracao = std::function<std::optional<QString>(const QString& identificador)>;

// The value a missing catalogue entry receives: its default, the legacy
// integration switches, the legacy sale parameters, the INI's own value, and
// finally the entry's normalisation (whose refusal stops the import).
QString ValorImportadoConfiguracao(const TDefinicaoConfigPDV& definicao, const TLeitorCacheConfiguracao& cache,
                                   const TIniTipado& ini, const TParametrosVendaLegados& parametros);

// Removes from `arquivo` the catalogue keys for which `noBanco` holds and the
// legacy keys, keeping the old content in arquivo + ".antes-central-{G}.bak".
// Refuses (EInvalidOpException) while the restaurant or delivery programs still
// sit in the folder, unless `consumidoresLegadosRevisados`, and when the file
// changes meanwhile. Returns whether the file changed; with nothing to remove
// it is left byte for byte and no temporary is made.
bool LimparIniConfiguracao(const QString& arquivo, bool consumidoresLegadosRevisados,
                           const std::function<bool(const QString& identificador)>& noBanco);

} // namespace Kestro::PDV::Configuracao
