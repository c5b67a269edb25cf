/*
 * Prints a plain-text receipt through the shared TKacPosPrinter, and strips tag characters from
 * data fields for other tag text. Imprimir repeats Validar itself, then activates the printer if
 * needed, sends the text and optionally feeds and cuts. The printer's buffer and device handler
 * are shared state, so the first must be empty and the second is put back afterwards.
 */
#include "printing/ImpressoraTexto.h"

#include "foundation/config/CodificacaoTexto.h"
#include "printing/PosPrinter.h"

namespace Kestro::PDV::Impressao {

TImpressoraSiTefKac::TImpressoraSiTefKac(std::shared_ptr<TKacPosPrinter> impressora, bool finalizarVia)
    : FImpressora(std::move(impressora)), FFinalizarVia(finalizarVia) {
    if (!FImpressora)
        throw Kestro::EArgumentNilException(QStringLiteral("Impressora"));
}

void TImpressoraSiTefKac::Validar(const QString& texto) {
    if (texto.trimmed().isEmpty())
        throw EComprovanteSiTef(QStringLiteral("Comprovante SiTef vazio"));
    if (FImpressora->Porta().trimmed().isEmpty())
        throw EComprovanteSiTef(QStringLiteral("Configure a porta da impressora"));
    // TKacPosPrinter::Imprimir puts buffered lines ahead of its text, so leftovers would come out
    // on this receipt.
    if (!FImpressora->Buffer().isEmpty())
        throw EComprovanteSiTef(QStringLiteral("Impressora possui texto pendente de outra operacao"));
    for (QChar c : texto) {
        const char16_t u = c.unicode();
        if (u < 32 && u != 9 && u != 10 && u != 13)
            throw EComprovanteSiTef(QStringLiteral("Comprovante SiTef contem comando de controle"));
    }
}

void TImpressoraSiTefKac::Imprimir(const QString& texto) {
    Validar(texto);
    TKacPosPrinter& p = *FImpressora;
    // The destructor puts the handler back even when activation, encoding or printing raises.
    struct TRestaurar {
        TKacPosPrinter& p;
        TKacEnviarStringDevice handler;
        ~TRestaurar() { p.OnEnviarStringDevice = std::move(handler); }
    } restaurar{p, std::move(p.OnEnviarStringDevice)};
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    p.OnEnviarStringDevice = nullptr;
    if (!p.Ativo())
        p.Ativar();
    // Refuses what Windows-1252 cannot carry before anything reaches the paper.
    (void)Infraestrutura::ConverterTextoAnsiSemPerda(texto);
    p.Imprimir(texto, true, false, true, 1);
    if (FFinalizarVia) {
        p.PularLinhas(p.LinhasEntreCupons);
        if (p.CortaPapel)
            p.CortarPapel(false);
    }
}

QString LimparTextoComprovante(const QString& texto) {
    QString r = texto;
    r.remove(u'<');
    r.remove(u'>');
    r.replace(u'\r', u' ');
    r.replace(u'\n', u' ');
    return r;
}

} // namespace Kestro::PDV::Impressao
