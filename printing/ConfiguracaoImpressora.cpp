/*
 * Fills in the properties of a TKacPosPrinter owned by the caller. PrepararImpressoraPDV gives the
 * starting values and the log hook and ends with Carregado. The other two functions choose where
 * receipts go, a configured printer or a text file, and both begin by deactivating the printer and
 * selecting the text model. The terminal settings overwrite some starting values, such as the cut
 * type and the line buffer, but do not touch the bar code, QR code or log settings.
 */
#include "printing/ConfiguracaoImpressora.h"

#include <QDir>

#include "foundation/log/RegistroLog.h"
#include "printing/PosPrinter.h"

namespace Kestro::PDV::Impressao {

void PrepararImpressoraPDV(TKacPosPrinter& impressora, const QString& pastaLog, const QDate& data) {
    impressora.ConfigBarras = TKacECFConfigBarras{};
    impressora.ConfigQRCode.SetTipo(2);
    impressora.ConfigQRCode.SetLarguraModulo(6);
    impressora.ConfigQRCode.SetErrorLevel(0);
    impressora.LinhasEntreCupons = 0;
    impressora.TipoCorte = ctParcial;
    impressora.LinhasBuffer = 1;
    impressora.ControlePorta = true;
    impressora.OnGravarLog = [](const QString& linha, bool& tratado) {
        Infraestrutura::RegistrarLogPDV(linha, QStringLiteral("POS_PRINTER"));
        // Marks the line as not handled, so it still goes to the file in ArqLOG as well.
        tratado = false;
    };
    impressora.ArqLOG = QDir(pastaLog).filePath(QStringLiteral("POSPRINTER_") + data.toString(QStringLiteral("yyyyMMdd")) +
                                                QStringLiteral(".LOG"));
    impressora.Carregado();
}

void ConfigurarImpressoraTerminal(TKacPosPrinter& impressora, const TConfiguracaoImpressoraTerminal& c) {
    impressora.Desativar();
    impressora.SetModelo(ppTexto);
    const TKacPosPrinterModelo modelo = StrToModelo(c.Modelo);
    // ppExterno is applied only when an external model object is present; otherwise the text model
    // set above stays.
    if (modelo != ppExterno || impressora.ModeloExterno())
        impressora.SetModelo(modelo);
    impressora.ControlePorta = true;
    impressora.CortaPapel = c.CortarPapel;
    impressora.LinhasBuffer = 0;
    impressora.LinhasEntreCupons = c.LinhasEntreCupons;
    impressora.PaginaDeCodigo = StrToPaginaCodigo(c.PaginaCodigo);
    impressora.SetIgnorarTags(c.IgnorarFormatacao.trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0);
    // Only the low byte is kept, so 300 becomes 44.
    impressora.EspacoEntreLinhas = static_cast<std::uint8_t>(c.EspacoEntreLinhas & 0xFF);
    impressora.Device().Serial().Baud = c.Velocidade;
    impressora.Device().SetTimeOutMilissegundos(c.TimeOutMs);
    impressora.ConfigLogo.IgnorarLogo = !c.ImprimirLogo;
    impressora.ColunasFonteNormal = c.ColunasNaoFiscal;
    impressora.TipoCorte = c.CortePacial ? ctParcial : ctTotal;
    // The text must match the direct port's name exactly apart from surrounding spaces; anything
    // else is taken as a queue name, and c.Porta is then ignored.
    if (c.Impressora.trimmed() == QString::fromUtf8(ImpressoraEscPosDireta))
        impressora.SetPorta(c.Porta);
    else
        impressora.SetPorta(QStringLiteral("RAW:") + c.Impressora.trimmed());
    impressora.VerificarImpressora = false;
}

void ConfigurarImpressoraValidacao(TKacPosPrinter& impressora, const QString& pastaPrograma) {
    impressora.Desativar();
    impressora.SetModelo(ppTexto);
    impressora.ControlePorta = true;
    impressora.SetPorta(QStringLiteral("FILE:") + QDir(pastaPrograma).filePath(QStringLiteral("impressao-validacao.txt")));
}

} // namespace Kestro::PDV::Impressao
