#pragma once
// The NFC-e numbering of a terminal that comes from another system: the last
// number of its fiscal identity (CNPJ, environment, series) may be raised once,
// before the identity has reserved or issued any NFC-e, so that numbering
// continues where the old system stopped. It can never go down. The value
// lives in TB_PDV_FISCAL_NUMERACAO and is written in the settings centre's
// save transaction.
#include <QString>

#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Composicao {

struct TIdentidadeNumeracao {
    QString CNPJ;     // digits only
    int Ambiente = 2; // 1 production, 2 homologation
    int Serie = 0;    // the terminal number
    bool operator==(const TIdentidadeNumeracao&) const = default;
};

// "P" is production (1); anything else homologation (2).
int AmbienteNumeracao(const QString& tipoAmbiente);

struct TNumeracaoCarregada {
    TIdentidadeNumeracao Identidade;
    int Terminal = 0;
    int NumeroInicial = 0; // the last number in use when loaded
    // "CNPJ %s | Serie %.3d | Producao" or "... | Homologacao".
    QString LinhaIdentidade() const;
};

// The largest of the configured NumeroNFCe, the identity's counter and the
// highest legacy NFC-e number of the series.
TNumeracaoCarregada CarregarNumeracaoMigracao(BancoDados::TTransacao& transacao, const TIdentidadeNumeracao& identidade,
                                              int terminal, int numeroNFCeConfigurado);

class TNumeracaoMigracao {
public:
    // Raises the identity's last number to `novoUltimo` under a row lock, in the
    // caller's transaction. EInvalidOpException for a missing transaction, an
    // open sale or pendency, or an identity that already numbered something;
    // EArgumentException for an invalid identity or number and for a lower one
    // ("Nao e permitido reduzir a numeracao fiscal.").
    static void Aplicar(BancoDados::TTransacao& transacao, const QString& cnpj, int ambiente, int novoUltimo,
                        int numeroNFCeConfigurado, int terminal, int serie);
};

// The save step: nothing when the typed number equals the loaded one;
// otherwise the identity must be the one loaded (EInvalidOpException asking to
// save and reopen) and the number is applied. True when an adjustment was made.
bool AjustarNumeracaoNaGravacao(BancoDados::TTransacao& transacao, const QString& numeroDigitado,
                                const TNumeracaoCarregada& carregada, const TIdentidadeNumeracao& identidadeAtual,
                                int terminalConfigurado, int terminalDigitado, int numeroNFCeConfigurado);

} // namespace Kestro::PDV::Composicao
