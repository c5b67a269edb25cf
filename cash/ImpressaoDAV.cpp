/*
 * Drives one DAV print through the store and the printer: prepare, reserve, print, conclude,
 * reload. The result is the stored row, also when the reservation was refused.
 */
#include "cash/ImpressaoDAV.h"

#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"

namespace Kestro::PDV::Caixa {

TProcessarImpressaoDAV::TProcessarImpressaoDAV(std::shared_ptr<IArmazenamentoImpressaoDAV> Repositorio,
                                               std::shared_ptr<IImpressoraCaixa> Impressora)
    : FRepositorio(std::move(Repositorio)), FImpressora(std::move(Impressora)) {
    if (!FRepositorio || !FImpressora) throw EArgumentNilException(QStringLiteral("Repositorio/Impressora"));
}

TImpressaoDAV TProcessarImpressaoDAV::Executar(int Terminal, int DAV, int Operador, const QString& Texto, bool Copia) {
    if (Operador < 1) throw EArgumentException(QStringLiteral("Identifique o operador"));
    const TImpressaoDAV preparada = FRepositorio->Preparar(Terminal, DAV, Texto);
    QString token;
    // A refusal is no error: nothing is printed and the row's ESTADO shows where the DAV stands,
    // for example IMPRESSA from an earlier run.
    if (!FRepositorio->Reservar(Terminal, DAV, Operador, Copia, token)) return FRepositorio->Carregar(Terminal, DAV);
    QString erro;
    try {
        FImpressora->Imprimir(preparada.Texto);
        PontoFalha("caixa.dav.impresso");
    } catch (const std::exception& e) {
        erro = MensagemExcecao(e);
        // Concluir takes an empty erro as success, so an exception without a message needs this
        // text or the failed print would be stored as IMPRESSA.
        if (erro.isEmpty()) erro = QStringLiteral("Falha na impressao do DAV");
    }
    FRepositorio->Concluir(Terminal, DAV, token, erro.isEmpty(), erro);
    return FRepositorio->Carregar(Terminal, DAV);
}

} // namespace Kestro::PDV::Caixa
