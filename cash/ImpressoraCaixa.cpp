#include "cash/ImpressoraCaixa.h"

#include <utility>

#include "foundation/config/CodificacaoTexto.h"
#include "printing/PosPrinter.h"

namespace Kestro::PDV::Caixa {

using Impressao::TKacPosPrinter;

namespace {

void ExigirVias(int vias) {
    if (vias <= 0) throw EArgumentException(QStringLiteral("Quantidade de vias deve ser positiva"));
}

void ExigirBufferVazio(const TKacPosPrinter& p) {
    if (!p.Buffer().isEmpty())
        throw EInvalidOpException(QStringLiteral("Impressora possui texto pendente de outra operacao"));
}

// Runs on the printer's own port: the device hook another module may have
// set is detached for the call and restored afterwards, also on failure.
template <typename Acao>
void NaPortaDaImpressora(TKacPosPrinter& p, Acao&& acao) {
    Impressao::TKacEnviarStringDevice gancho = std::exchange(p.OnEnviarStringDevice, nullptr);
    try {
        if (!p.Ativo()) p.Ativar();
        acao();
    } catch (...) {
        p.OnEnviarStringDevice = std::move(gancho);
        throw;
    }
    p.OnEnviarStringDevice = std::move(gancho);
}

} // namespace

TImpressoraCaixaKac::TImpressoraCaixaKac(std::shared_ptr<TKacPosPrinter> Impressora, int Vias, bool InterpretarTags)
    : FImpressora(std::move(Impressora)), FVias(Vias), FInterpretarTags(InterpretarTags) {
    if (!FImpressora) throw EArgumentNilException(QStringLiteral("Impressora"));
    ExigirVias(FVias);
}

void TImpressoraCaixaKac::Imprimir(const QString& Texto) { ImprimirVias(Texto, FVias); }

void TImpressoraCaixaKac::ImprimirVias(const QString& Texto, int Vias) {
    ExigirVias(Vias);
    TKacPosPrinter& p = *FImpressora;
    if (!FInterpretarTags) ExigirBufferVazio(p);
    // What Windows-1252 cannot carry stops the print before any paper moves.
    (void)Infraestrutura::ConverterTextoAnsiSemPerda(Texto);
    NaPortaDaImpressora(p, [&] {
        for (int i = 0; i < Vias; ++i) {
            p.Imprimir(Texto, true, FInterpretarTags, true, 1);
            p.PularLinhas(p.LinhasEntreCupons);
            if (p.CortaPapel) p.CortarPapel(false);
        }
    });
    ComprovarPeloStatus();
}

void TImpressoraCaixaKac::ComprovarPeloStatus() {
    TKacPosPrinter& p = *FImpressora;
    // Bytes that left prove nothing about the paper: where the status can be
    // read, only a status read after the job does, as for the DANFE.
    if (!p.PodeSondarStatus()) return;
    const QString falha =
        Impressao::FalhaStatusAposImpressao(p.LerStatusImpressora(1), QStringLiteral("comprovante"),
                                            QStringLiteral("Confira o papel antes de imprimir de novo."));
    if (!falha.isEmpty()) throw Impressao::EPosPrinterException(falha);
}

void TImpressoraCaixaKac::AvancarPapel(int Linhas, bool Cortar, bool Parcial) {
    if (Linhas < 0) throw EArgumentException(QStringLiteral("Quantidade de linhas invalida"));
    if (Linhas == 0 && !Cortar) return;
    TKacPosPrinter& p = *FImpressora;
    ExigirBufferVazio(p);
    NaPortaDaImpressora(p, [&] {
        if (Linhas > 0) p.PularLinhas(Linhas);
        if (Cortar) p.CortarPapel(Parcial);
    });
}

void TImpressoraCaixaKac::AbrirGaveta() {
    NaPortaDaImpressora(*FImpressora, [this] { FImpressora->AbrirGaveta(1); });
}

void TImpressoraCaixaKac::CortarPapel(bool Parcial) {
    NaPortaDaImpressora(*FImpressora, [&] { FImpressora->CortarPapel(Parcial); });
}

} // namespace Kestro::PDV::Caixa
