#pragma once
// The NFC-e queue as the checkout shows it: the short footer value, the
// status screen's detail and the day-closing line.
#include <QString>
#include <functional>

#include "nfce/emission/DocumentosFiscais.h"

namespace Kestro::PDV::Fiscal {

struct TIndicadorFiscal {
    QString Texto;      // the footer value
    QString Detalhe;    // the status screen's lines
    int Quantidade = 0; // pending documents; -1 when the queue cannot be read
};

// "Sem leitura" (-1), the mode text (0), "%d pend. - enviando" or "%d pend.".
[[nodiscard]] QString TextoCurtoFilaNFCe(int quantidade, bool processando, const QString& modo);
// The detail of a readable queue (quantidade >= 0).
[[nodiscard]] QString DetalheFilaNFCe(const TResumoPendenciaFiscal& resumo, bool processando, const QString& erro);
// The indicator from the queue summary. A summary that cannot be read gives
// -1 and "Sem leitura"; with the detail asked, failures go to `falha`.
[[nodiscard]] TIndicadorFiscal MontarIndicadorFiscal(const QString& modo, bool exibirDetalhe,
                                                     const std::function<TResumoPendenciaFiscal()>& resumoFila,
                                                     const std::function<QString()>& erroProcessamento,
                                                     const std::function<bool()>& processando,
                                                     const std::function<void(const QString&)>& falha);
// "NFC-e sem autorizacao neste caixa: %d | R$ %s".
[[nodiscard]] QString TextoNFCeSemAutorizacao(const TResumoPendenciaFiscal& resumo);

} // namespace Kestro::PDV::Fiscal
