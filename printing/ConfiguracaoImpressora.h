#pragma once
// How the program sets up its receipt printer: the values it starts with,
// the terminal's printer settings (catalogue keys IMP_MODELO, IMP_PORTA,
// IMPRESSORA, IMP_PAGINA_CODIGO, …), and the validation-mode file port.
#include <QDate>
#include <QString>

namespace Kestro::PDV::Impressao {

class TKacPosPrinter;

// The text that selects the direct ESC/POS port in IMPRESSORA.
inline constexpr char ImpressoraEscPosDireta[] = "ESCPOS (COMUNICAÇÃO DIRETA)";

// The terminal's printer settings as the catalogue holds them.
struct TConfiguracaoImpressoraTerminal {
    QString Modelo;            // IMP_MODELO, an enumeration name ("ppEscPosEpson")
    QString Porta;             // IMP_PORTA (direct port)
    QString Impressora;        // IMPRESSORA: the direct text above, or a CUPS queue name
    QString PaginaCodigo;      // IMP_PAGINA_CODIGO ("pc850")
    QString IgnorarFormatacao; // IMP_IGNORA_FORMATACAO ("S" drops every tag)
    int EspacoEntreLinhas = 0; // IMP_ESPACOENTRELINHAS
    int Velocidade = 9600;     // IMP_VELOCIDADE (baud)
    int LinhasEntreCupons = 0; // ECF_LINHAS_ENTRE_CUPOM
    bool CortarPapel = true;   // cut between copies
    bool CortePacial = true;   // partial cut instead of a full one
    bool ImprimirLogo = false;
    int ColunasNaoFiscal = 48;
    int TimeOutMs = 300;
};

// The values the program's printer starts with: QR module 6, partial cut,
// buffer of one line, port opened per transmission, log lines to the rolling
// log ("POS_PRINTER") and to "POSPRINTER_YYYYMMDD.LOG" in the log folder.
void PrepararImpressoraPDV(TKacPosPrinter& impressora, const QString& pastaLog, const QDate& data);

// Applies the terminal's settings in the order the program always has:
// deactivate, text model, the configured model, … the port ("RAW:" + the
// IMPRESSORA value unless it names the direct port). Status is never read
// before printing. A model or code page name that is not known keeps
// ppTexto or pc850.
void ConfigurarImpressoraTerminal(TKacPosPrinter& impressora, const TConfiguracaoImpressoraTerminal& config);

// Local validation mode: text model, every receipt appended to
// "<pastaPrograma>/impressao-validacao.txt".
void ConfigurarImpressoraValidacao(TKacPosPrinter& impressora, const QString& pastaPrograma);

} // namespace Kestro::PDV::Impressao
