// The command sets with commands of their own: Bematech (and Elgin),
// Daruma and EpsonP2; and the factory of every model.
#include <algorithm>

#include "printing/ComandosModelos.h"
#include "printing/PosPrinter.h"
#include "printing/internal/Bytes.h"

namespace Kestro::PDV::Impressao {

using namespace Interno;

namespace {

// Runs a model's status queries and turns any exception, from the port or from the reply check,
// into stErroLeitura, so LerStatus does not throw because of a failed read. Flags included before
// the exception stay in status next to the error.
template <typename F>
void ConsultarStatus(TKacPosPrinterStatus& status, F&& consultas) {
    try {
        consultas();
    } catch (...) {
        status.Incluir(stErroLeitura);
    }
}

// Levels 1, 2 and 3 give 'M', 'Q' and 'H'; 0 and any value outside that range fall back to 'L'.
int LetraNivelErro(int nivel) { return nivel == 1 ? 'M' : nivel == 2 ? 'Q' : nivel == 3 ? 'H' : 'L'; }

// Guards both storing and erasing the logo. It compares the raw values, so KeyCode1 must be the
// number 1: the character '1' (49) is refused here, although ComandoLogo accepts it when printing.
void ExigirLogoPosicao1(const TKacConfigLogo& l) {
    if (l.KeyCode1 != 1 || l.KeyCode2 != 0)
        throw EPosPrinterException(QStringLiteral("Bematech apenas aceitas KeyCode1=1, KeyCode2=0"));
}

} // namespace

// --- EpsonP2 ----------------------------------------------------------------------

TKacEscEpsonP2::TKacEscEpsonP2(TKacPosPrinter& printer) : TKacPosPrinterClass(printer) {
    ModeloStr = QStringLiteral("EscEpsonP2");
    // The reset is followed by 0x0F, the same byte as LigaCondensado, so the printer comes out of
    // a reset in the pitch that FonteNormal selects.
    Cmd.Zera = Bytes({0x1B, 0x40, 0x0F});
    Cmd.EspacoEntreLinhasPadrao = Bytes({0x1B, 0x32});
    Cmd.EspacoEntreLinhas = Bytes({0x1B, 0x30});
    Cmd.LigaNegrito = Bytes({0x1B, 0x47});
    Cmd.DesligaNegrito = Bytes({0x1B, 0x48});
    Cmd.LigaExpandido = Bytes({0x1B, 0x57, 0x31});
    Cmd.DesligaExpandido = Bytes({0x1B, 0x57, 0x30});
    Cmd.LigaSublinhado = Bytes({0x1B, 0x2D, 0x01});
    Cmd.DesligaSublinhado = Bytes({0x1B, 0x2D, 0x00});
    Cmd.LigaItalico = Bytes({0x1B, 0x34});
    Cmd.DesligaItalico = Bytes({0x1B, 0x35});
    Cmd.LigaCondensado = Bytes({0x0F});
    Cmd.DesligaCondensado = Bytes({0x12});
    // The normal font of this set is the condensed one: FonteNormal, FonteB and LigaCondensado
    // share 0x0F, and FonteA is the 0x12 that cancels it. A change to one of these bytes has to be
    // carried to the others.
    Cmd.FonteNormal = Bytes({0x0F});
    Cmd.FonteA = Bytes({0x12});
    Cmd.FonteB = Bytes({0x0F});
    // This class overrides no command builder and sets no alignment, cut or beep command, so the
    // tags that would need them are listed as unsupported. Giving the set one of those commands
    // means taking its tag out of this list as well.
    TagsNaoSuportadas = {
        QStringLiteral("<ean8>"),      QStringLiteral("<ean13>"),       QStringLiteral("<std>"),
        QStringLiteral("<inter>"),     QStringLiteral("<code11>"),      QStringLiteral("<code39>"),
        QStringLiteral("<code93>"),    QStringLiteral("<code128>"),     QStringLiteral("<upca>"),
        QStringLiteral("<upce>"),      QStringLiteral("<codabar>"),     QStringLiteral("<msi>"),
        QStringLiteral("<code128a>"),  QStringLiteral("<code128b>"),    QStringLiteral("<code128c>"),
        QStringLiteral("<qrcode>"),    QStringLiteral("<ad>"),          QStringLiteral("<ae>"),
        QStringLiteral("<ce>"),        QStringLiteral("<in>"),          QStringLiteral("</in>"),
        QStringLiteral("</corte_parcial>"), QStringLiteral("</corte_total>"), QStringLiteral("<logo_imprimir>"),
        QStringLiteral("</abre_gaveta>"), QStringLiteral("<abre_gaveta>"), QStringLiteral("</beep>"),
        QStringLiteral("<mp>")};
}

// --- Bematech -----------------------------------------------------------------------

TKacEscBematech::TKacEscBematech(TKacPosPrinter& printer) : TKacPosPrinterClass(printer) {
    ModeloStr = QStringLiteral("EscBematech");
    Cmd.Zera = Bytes({0x1B, 0x40});
    Cmd.EspacoEntreLinhasPadrao = Bytes({0x1B, 0x32});
    Cmd.EspacoEntreLinhas = Bytes({0x1B, 0x33});
    Cmd.LigaNegrito = Bytes({0x1B, 0x45});
    Cmd.DesligaNegrito = Bytes({0x1B, 0x46});
    Cmd.LigaExpandido = Bytes({0x1B, 0x57, 0x01});
    Cmd.DesligaExpandido = Bytes({0x1B, 0x57, 0x00});
    Cmd.LigaAlturaDupla = Bytes({0x1B, 0x64, 0x01});
    Cmd.DesligaAlturaDupla = Bytes({0x1B, 0x64, 0x00});
    Cmd.LigaSublinhado = Bytes({0x1B, 0x2D, 0x01});
    Cmd.DesligaSublinhado = Bytes({0x1B, 0x2D, 0x00});
    Cmd.LigaItalico = Bytes({0x1B, 0x34});
    Cmd.DesligaItalico = Bytes({0x1B, 0x35});
    Cmd.LigaCondensado = Bytes({0x1B, 0x0F});
    Cmd.DesligaCondensado = Bytes({0x1B, 0x48});
    Cmd.AlinhadoEsquerda = Bytes({0x1B, 0x61, 0x00});
    Cmd.AlinhadoCentro = Bytes({0x1B, 0x61, 0x01});
    Cmd.AlinhadoDireita = Bytes({0x1B, 0x61, 0x02});
    Cmd.CorteTotal = Bytes({0x1B, 0x77});
    Cmd.CorteParcial = Bytes({0x1B, 0x6D});
    // Built from two commands assigned above, so it has to stay below them; placed earlier it
    // would pick up whatever they held before. The result is 1B 21 00, 1B 48, 1B 35, which also
    // ends condensed and italic text.
    Cmd.FonteNormal = Bytes({0x1B, 0x21, 0x00}) + Cmd.DesligaCondensado + Cmd.DesligaItalico;
    // Fonts A and B are the condensed switch under another name: A sends the bytes of
    // DesligaCondensado and B those of LigaCondensado. Choosing a font therefore also changes the
    // condensed state, and the reverse.
    Cmd.FonteA = Bytes({0x1B, 0x48});
    Cmd.FonteB = Bytes({0x1B, 0x0F});
    Cmd.Beep = Bytes({0x1B, 0x28, 0x41, 0x04, 0x00, 0x01, 0x02, 0x01, 0x00});
    TagsNaoSuportadas = {QStringLiteral("<msi>"), QStringLiteral("<code128c>"), QStringLiteral("<mp>")};
}

QByteArray TKacEscBematech::ComandoCodBarras(const QString& tag, const QByteArray& codigo) {
    return ComandoCodBarrasSemSubconjunto(PosPrinter().ConfigBarras, tag, codigo);
}

QByteArray TKacEscBematech::ComandoQrCode(const QByteArray& codigo) {
    const TKacConfigQRCode& q = PosPrinter().ConfigQRCode;
    // The module width is sent doubled, so a configured 6 goes out as 12. The error level is sent
    // as its number, not as the letter Elgin uses, and the data length comes just before the data,
    // with no terminator after it.
    return Bytes({0x1D, 0x6B, 0x51, q.ErrorLevel(), 2 * q.LarguraModulo(), 0x00, 0x01}) + LE16(codigo.size()) + codigo;
}

QByteArray TKacEscBematech::ComandoPaginaCodigo(TKacPosPaginaCodigo pagina) {
    // The last byte is this printer's own table number, not the code page number. A page without
    // an entry gives an empty command, so no page selection is sent for it.
    switch (pagina) {
    case pc437: return Bytes({0x1B, 0x74, 3});
    case pc850: return Bytes({0x1B, 0x74, 2});
    case pc860: return Bytes({0x1B, 0x74, 4});
    case pcUTF8: return Bytes({0x1B, 0x74, 8});
    default: return {};
    }
}

QByteArray TKacEscBematech::ComandoGaveta(int numGaveta) {
    const TKacConfigGaveta& g = PosPrinter().ConfigGaveta;
    // The command has room for one time only, so the longer of the two configured ones is used: 50
    // and 200 send 200. Drawer numbers of 1 or less, zero included, use the first drawer's
    // command, and higher ones share the second.
    const int n = std::max(g.TempoON, g.TempoOFF);
    return numGaveta <= 1 ? Bytes({0x1B, 0x76, n}) : Bytes({0x1B, 0x80, n});
}

QByteArray TKacEscBematech::ComandoInicializa() {
    // The set's own prefix goes out before the base sequence, so the printer has handled it by the
    // time the base commands arrive.
    return Bytes({0x1D, 0xF9, 0x20, 0x00}) + TKacPosPrinterClass::ComandoInicializa();
}

void TKacEscBematech::LerStatus(TKacPosPrinterStatus& status) {
    ConsultarStatus(status, [&] {
        const QByteArray r = PosPrinter().TxRx(Bytes({0x1D, 0xF8, 0x31}), 5);
        // The second byte is read below, so a shorter reply is rejected here. The exception goes
        // no further than ConsultarStatus, where it becomes stErroLeitura.
        if (r.size() < 2)
            throw EPosPrinterException(QStringLiteral("Leitura Status, retorno inválido"));
        if (BitLigado(r, 0, 2) || BitLigado(r, 0, 4)) status.Incluir(stImprimindo);
        if (BitLigado(r, 0, 3)) status.Incluir(stOffLine);
        if (BitLigado(r, 1, 1)) status.Incluir(stPoucoPapel);
        if (BitLigado(r, 1, 2) || BitLigado(r, 1, 5)) status.Incluir(stSemPapel);
        // Drawer and cover are reported with inverted bits: a clear bit 4 means drawer open and a
        // clear bit 7 means cover open. A second byte of 0x90 therefore raises no flag, while 0x00
        // raises both.
        if (!BitLigado(r, 1, 4)) status.Incluir(stGavetaAberta);
        if (BitLigado(r, 1, 6)) status.Incluir(stErro);
        if (!BitLigado(r, 1, 7)) status.Incluir(stTampaAberta);
    });
}

QString TKacEscBematech::LerInfo() {
    // Info is rebuilt on each call. Each query has its own try block, so a failed one only leaves
    // its line out and the following ones still run.
    Info.clear();
    TKacPosPrinter& p = PosPrinter();
    try {
        AdicionarInfo(QStringLiteral("Modelo"), QString::fromLatin1(p.TxRx(Bytes({0x1D, 0xF9, 0x27, 0x00}), 10)));
    } catch (...) {
    }
    try {
        AdicionarInfo(QStringLiteral("Serial"), QString::fromLatin1(p.TxRx(Bytes({0x1D, 0xF9, 0x27, 0x01}), 0)));
    } catch (...) {
    }
    try {
        AdicionarInfo(QStringLiteral("Firmware"), QString::fromLatin1(p.TxRx(Bytes({0x1D, 0xF9, 0x27, 0x03}), 3)));
    } catch (...) {
    }
    try {
        const QByteArray r = p.TxRx(Bytes({0x1D, 0xF8, 0x31}), 5);
        // This is the same request LerStatus sends, but here the third byte matters: a clear bit 2
        // is reported as a cutter being present. A reply under three bytes adds no line, rather
        // than a false one.
        if (r.size() >= 3)
            AdicionarInfo(QStringLiteral("Guilhotina"), !BitLigado(r, 2, 2));
    } catch (...) {
    }
    return Info.join(QStringLiteral("\r\n"));
}

QByteArray TKacEscBematech::ComandoImprimirImagemRasterStr(const TRasterImagem& raster) {
    // Pictures go out as column bands instead of a raster command; the last argument asks for a
    // line skip per band.
    return ImagemEmColunas(*this, raster, true);
}

QByteArray TKacEscBematech::ComandoLogo() {
    const TKacConfigLogo& l = PosPrinter().ConfigLogo;
    int n = 0;
    // With a second key code, the two are read together as decimal text: 49 and 50 make "12", so
    // logo 12. Text that is not a number selects logo 1. With KeyCode2 at zero the first code
    // counts alone, and the digit '3' (51) gives 3.
    if (l.KeyCode2 != 0) {
        bool ok = false;
        n = QString::fromLatin1(Bytes({l.KeyCode1, l.KeyCode2})).trimmed().toInt(&ok);
        if (!ok)
            n = 1;
    } else {
        n = ValorKeyCode(l.KeyCode1);
    }
    // Bit 0 doubles the width and bit 1 the height. Factors 2 and 1 give 1, and 2 and 2 give 3; a
    // factor above 2 has the same effect as 2.
    const int m = (l.FatorX > 1 ? 1 : 0) + (l.FatorY > 1 ? 2 : 0);
    return Bytes({0x1C, 0x70, n, m});
}

QByteArray TKacEscBematech::ComandoGravarLogoRasterStr(const TRasterImagem& raster) {
    ExigirLogoPosicao1(PosPrinter().ConfigLogo);
    return GravarLogoLegado(raster, 1);
}

QByteArray TKacEscBematech::ComandoApagarLogo() {
    ExigirLogoPosicao1(PosPrinter().ConfigLogo);
    // Erasing is done by storing a blank picture over position 1. One dot in one row is the
    // smallest image, and its row takes one whole byte.
    TRasterImagem vazio;
    vazio.Largura = 1;
    vazio.Altura = 1;
    vazio.Dados = QByteArray(1, '\0');
    return GravarLogoLegado(vazio, 1);
}

// --- Elgin -----------------------------------------------------------------------------

TKacEscElgin::TKacEscElgin(TKacPosPrinter& printer) : TKacEscBematech(printer) {
    // The Bematech constructor has already filled Cmd and the list of unsupported tags, so a
    // change there reaches Elgin too. Only the name is replaced here.
    ModeloStr = QStringLiteral("EscElgin");
}

QByteArray TKacEscElgin::ComandoQrCode(const QByteArray& codigo) {
    const TKacConfigQRCode& q = PosPrinter().ConfigQRCode;
    // Two commands in a row: the first sets module width and type, the second carries the level as
    // a letter and then the data. No length is sent; the closing zero byte marks the end.
    return Bytes({0x1D, 0x6F, 0x00, q.LarguraModulo(), 0x00, q.Tipo()}) +
           Bytes({0x1D, 0x6B, 0x0B, LetraNivelErro(q.ErrorLevel()), 0x41, 0x2C}) + codigo + Byte(0x00);
}

// The drawer number is ignored: each request sends the same command, with the longer of the two
// times.
QByteArray TKacEscElgin::ComandoGaveta(int) {
    const TKacConfigGaveta& g = PosPrinter().ConfigGaveta;
    return Bytes({0x1B, 0x76, 0x6E, std::max(g.TempoON, g.TempoOFF)});
}

void TKacEscElgin::LerStatus(TKacPosPrinterStatus& status) {
    ConsultarStatus(status, [&] {
        const QByteArray r = PosPrinter().TxRx(Bytes({0x05}));
        // An empty reply leaves status as it was, without the stErroLeitura that a short Bematech
        // reply causes; only an exception from TxRx adds it.
        if (r.isEmpty())
            return;
        // Bits 0 and 3 are inverted: clear means off line and cover open. A reply of 0x09 raises
        // no flag, and 0x00 raises both of those.
        if (!BitLigado(r, 0, 0)) status.Incluir(stOffLine);
        if (BitLigado(r, 0, 1)) status.Incluir(stSemPapel);
        if (BitLigado(r, 0, 2)) status.Incluir(stGavetaAberta);
        if (!BitLigado(r, 0, 3)) status.Incluir(stTampaAberta);
        if (BitLigado(r, 0, 4)) status.Incluir(stPoucoPapel);
    });
}

// --- Daruma ----------------------------------------------------------------------------

TKacEscDaruma::TKacEscDaruma(TKacPosPrinter& printer) : TKacPosPrinterClass(printer) {
    ModeloStr = QStringLiteral("EscDaruma");
    // Starting value for the condensed ratio; Configurar replaces it once it has read the
    // printer's model.
    RazaoColunaFonte.Condensada = 0.8421;
    Cmd.Zera = Bytes({0x1B, 0x40});
    Cmd.EspacoEntreLinhasPadrao = Bytes({0x1B, 0x32});
    Cmd.EspacoEntreLinhas = Bytes({0x1B, 0x33});
    // The trailing 0x12 is DesligaCondensado, so going back to the normal font also leaves
    // condensed mode, which FonteB switches on.
    Cmd.FonteNormal = Bytes({0x1B, 0x21, 0x00, 0x12});
    Cmd.FonteA = Bytes({0x14});
    Cmd.FonteB = Bytes({0x1B, 0x0F});
    Cmd.LigaNegrito = Bytes({0x1B, 0x45});
    Cmd.DesligaNegrito = Bytes({0x1B, 0x46});
    Cmd.LigaExpandido = Bytes({0x1B, 0x57, 0x01});
    Cmd.DesligaExpandido = Bytes({0x1B, 0x57, 0x00});
    Cmd.LigaAlturaDupla = Bytes({0x1B, 0x77, 0x01});
    Cmd.DesligaAlturaDupla = Bytes({0x1B, 0x77, 0x00});
    Cmd.LigaSublinhado = Bytes({0x1B, 0x2D, 0x01});
    Cmd.DesligaSublinhado = Bytes({0x1B, 0x2D, 0x00});
    Cmd.LigaItalico = Bytes({0x1B, 0x34, 0x01});
    Cmd.DesligaItalico = Bytes({0x1B, 0x34, 0x00});
    Cmd.LigaCondensado = Bytes({0x1B, 0x0F});
    Cmd.DesligaCondensado = Bytes({0x12});
    Cmd.AlinhadoEsquerda = Bytes({0x1B, 0x6A, 0x00});
    Cmd.AlinhadoCentro = Bytes({0x1B, 0x6A, 0x01});
    Cmd.AlinhadoDireita = Bytes({0x1B, 0x6A, 0x02});
    Cmd.CorteTotal = Bytes({0x1B, 0x6D});
    // Both cuts send the same bytes, so the choice between a full and a partial cut makes no
    // difference on this set.
    Cmd.CorteParcial = Bytes({0x1B, 0x6D});
    Cmd.Beep = Bytes({0x07});
    TagsNaoSuportadas = {QStringLiteral("<code128c>"), QStringLiteral("<mp>")};
}

QByteArray TKacEscDaruma::ComandoCodBarras(const QString& tag, const QByteArray& codigo) {
    // Picks the printer's symbology number. The Code 128 test matches by prefix, so the plain tag
    // and its a, b and c variants all give 5. A tag outside the list, such as <upce>, returns the
    // data unchanged, with no bar code command around it.
    int t = 0;
    if (tag == QLatin1String("<ean13>")) t = 1;
    else if (tag == QLatin1String("<ean8>")) t = 2;
    else if (tag == QLatin1String("<std>")) t = 3;
    else if (tag == QLatin1String("<inter>")) t = 4;
    else if (tag.startsWith(QLatin1String("<code128"))) t = 5;
    else if (tag == QLatin1String("<code39>")) t = 6;
    else if (tag == QLatin1String("<code93>")) t = 7;
    else if (tag == QLatin1String("<upca>")) t = 8;
    else if (tag == QLatin1String("<codabar>")) t = 9;
    else if (tag == QLatin1String("<msi>")) t = 10;
    else if (tag == QLatin1String("<code11>")) t = 11;
    else return codigo;
    const TKacECFConfigBarras& b = PosPrinter().ConfigBarras;
    // Zero means "not configured" and takes the default; other values are brought into the range.
    // A width of 9 becomes 5, and a height of 30 becomes 50.
    const int w = b.LarguraLinha == 0 ? 2 : Limitar(b.LarguraLinha, 2, 5);
    const int h = b.Altura == 0 ? 50 : Limitar(b.Altura, 50, 200);
    return Bytes({0x1B, 0x62, t, w, h, b.MostrarCodigo ? 1 : 0}) + codigo + Byte(0x00);
}

QByteArray TKacEscDaruma::ComandoQrCode(const QByteArray& codigo) {
    TKacConfigQRCode& q = PosPrinter().ConfigQRCode;
    const int k = static_cast<int>(codigo.size());
    // Zero takes the default of 5, and other widths are kept within 3 to 7, so 2 is sent as 3.
    const int w = q.LarguraModulo() == 0 ? 5 : Limitar(q.LarguraModulo(), 3, 7);
    // Level 0 is sent as a zero byte rather than a letter. Data over 256 bytes replaces that zero
    // with 'M' below, while an explicitly chosen level is kept.
    int c = q.ErrorLevel() == 1 ? 'M' : q.ErrorLevel() == 2 ? 'Q' : q.ErrorLevel() == 3 ? 'H' : 0;
    if (k > 256) {
        if (c == 0)
            c = 'M';
        if (q.LarguraModulo() < 4)
            q.SetLarguraModulo(4);
    }
    // The length counts the width and level bytes along with the data, hence the 2: 100 bytes of
    // data announce 102.
    return Bytes({0x1B, 0x81}) + LE16(k + 2) + Bytes({w, c}) + codigo;
}

QByteArray TKacEscDaruma::ComandoGaveta(int) { return Bytes({0x1B, 0x70}); }

// Builds the 40-position settings string, in which only position 31 carries a value and the others
// are filled with 'X'. The padding on both sides must keep the total at 40, or the flag lands on
// another setting.
QByteArray TKacEscDaruma::ComandoConfiguracao(char flag) const {
    return Bytes({0x1B, 0xC6}) + QByteArray(30, 'X') + QByteArray(1, flag) + QByteArray(9, 'X');
}

QByteArray TKacEscDaruma::ComandoInicializa() {
    QByteArray r = TKacPosPrinterClass::ComandoInicializa();
    // Until Configurar has run to its end, each initialization carries the configuration with the
    // flag for older models. Afterwards it is left out, because Configurar has already sent the
    // one that suits the printer.
    if (!FConfigurado)
        r.prepend(ComandoConfiguracao('1'));
    return r;
}

void TKacEscDaruma::Configurar() {
    // Cleared first, so that an early return or an exception further down leaves ComandoInicializa
    // sending the default configuration.
    FConfigurado = false;
    TKacPosPrinter& p = PosPrinter();
    const TKacDeviceType tipo = p.Device().DeviceType();
    if (tipo != dtSerial && tipo != dtTCP && tipo != dtHook && tipo != dtBluetooth)
        return;
    // Called for its effect on Info, which the loop below parses; the returned text is not used.
    // The prefixes "Colunas=" and "Modelo=" must match the names LerInfo adds, and the 8 and 7
    // below are their lengths.
    LerInfo();
    int modelo = 0;
    for (const QString& linha : Info) {
        if (linha.startsWith(QLatin1String("Colunas=")))
            p.ColunasFonteNormal = linha.mid(8).toInt();
        else if (linha.startsWith(QLatin1String("Modelo=")))
            modelo = linha.mid(7).trimmed().toInt();
    }
    // A model that could not be read, or is not a number, stays 0 and counts as old. Model 20000
    // is still old, with ratio 0.8421 and flag '1'; 20001 gets 0.75 and flag '0'.
    const bool antigo = modelo <= 20000;
    RazaoColunaFonte.Condensada = antigo ? 0.8421 : 0.75;
    p.Device().EnviaString(ComandoConfiguracao(antigo ? '1' : '0'));
    // Set only after the send has returned, so a failed send leaves the printer marked as not
    // configured.
    FConfigurado = true;
}

void TKacEscDaruma::LerStatus(TKacPosPrinterStatus& status) {
    ConsultarStatus(status, [&] {
        TKacPosPrinter& p = PosPrinter();
        // Two separate queries are combined, and each reply is read only if it is not empty. If
        // the second throws, the flags from the first remain and stErroLeitura joins them.
        QByteArray r = p.TxRx(Bytes({0x05}));
        if (!r.isEmpty()) {
            if (BitLigado(r, 0, 0)) status.Incluir(stImprimindo);
            if (BitLigado(r, 0, 3)) status.Incluir(stErro);
            // Bit 4 is inverted in both replies: clear means off line in this one and cover open
            // in the second. A reply of 0x10 to each query raises no flag.
            if (!BitLigado(r, 0, 4)) status.Incluir(stOffLine);
            if (BitLigado(r, 0, 5)) status.Incluir(stSemPapel);
            if (BitLigado(r, 0, 7)) status.Incluir(stTampaAberta);
        }
        r = p.TxRx(Bytes({0x1D, 0x05}));
        if (!r.isEmpty()) {
            if (BitLigado(r, 0, 0)) status.Incluir(stPoucoPapel);
            if (BitLigado(r, 0, 1)) status.Incluir(stSemPapel);
            if (BitLigado(r, 0, 3)) status.Incluir(stOffLine);
            if (!BitLigado(r, 0, 4)) status.Incluir(stTampaAberta);
            if (BitLigado(r, 0, 6)) status.Incluir(stErro);
            if (BitLigado(r, 0, 7)) status.Incluir(stGavetaAberta);
        }
    });
}

QString TKacEscDaruma::LerInfo() {
    Info.clear();
    TKacPosPrinter& p = PosPrinter();
    // Sends a query and drops the carriage return that ends the reply, so that it does not end up
    // in the Info lines Configurar parses.
    auto ateCR = [&](int cmd) {
        QByteArray r = p.TxRx(Bytes({0x1B, cmd}), 13, 0, true);
        if (r.endsWith('\r'))
            r.chop(1);
        return QString::fromLatin1(r);
    };
    AdicionarInfo(QStringLiteral("Fabricante"), QStringLiteral("Daruma"));
    try {
        AdicionarInfo(QStringLiteral("Firmware"), ateCR(0xC7));
    } catch (...) {
    }
    try {
        AdicionarInfo(QStringLiteral("Modelo"), ateCR(0xC3));
    } catch (...) {
    }
    try {
        // One reply holds several settings at fixed zero-based positions: 8, 11 and 39. Past the
        // end, mid gives an empty string, so a short reply does not fail.
        const QString r = ateCR(0xE5);
        AdicionarInfo(QStringLiteral("Guilhotina"), r.mid(8, 1));
        // '1' means 52 columns and '2' means 34. Anything else, a missing character included, is
        // reported as 48, which Configurar then copies into ColunasFonteNormal.
        const QString c12 = r.mid(11, 1);
        AdicionarInfo(QStringLiteral("Colunas"),
                      c12 == QLatin1String("1") ? QStringLiteral("52") : c12 == QLatin1String("2") ? QStringLiteral("34")
                                                                                                    : QStringLiteral("48"));
        AdicionarInfo(QStringLiteral("CodPage"), r.mid(39, 1));
    } catch (...) {
    }
    return Info.join(QStringLiteral("\r\n"));
}

// A fixed sequence: the key codes and scale factors in ConfigLogo have no effect on this set.
QByteArray TKacEscDaruma::ComandoLogo() { return Bytes({0x16, 0x08, 0x16, 0x09}); }

// --- Factory -------------------------------------------------------------------------

std::unique_ptr<TKacPosPrinterClass> CriarComandosModelo(TKacPosPrinterModelo modelo, TKacPosPrinter& printer) {
    switch (modelo) {
    case ppEscPosEpson: return std::make_unique<TKacEscPosEpson>(printer);
    case ppEscBematech: return std::make_unique<TKacEscBematech>(printer);
    case ppEscDaruma: return std::make_unique<TKacEscDaruma>(printer);
    // This model is driven by the Elgin set, so its ModeloStr reads "EscElgin".
    case ppEscVox: return std::make_unique<TKacEscElgin>(printer);
    case ppEscDiebold: return std::make_unique<TKacEscDiebold>(printer);
    case ppEscEpsonP2: return std::make_unique<TKacEscEpsonP2>(printer);
    case ppCustomPos: return std::make_unique<TKacEscCustomPos>(printer);
    case ppEscPosStar: return std::make_unique<TKacEscPosStar>(printer);
    case ppEscZJiang: return std::make_unique<TKacEscZJiang>(printer);
    case ppEscGPrinter: return std::make_unique<TKacEscGPrinter>(printer);
    case ppEscDatecs: return std::make_unique<TKacEscDatecs>(printer);
    case ppEscSunmi: return std::make_unique<TKacEscSunmi>(printer);
    // ppExterno has no case and would end up here with the text set, so the caller has to deal
    // with it beforehand.
    default: {
        auto texto = std::make_unique<TKacPosPrinterClass>(printer);
        texto->RazaoColunaFonte.Condensada = 1.0;
        texto->RazaoColunaFonte.Expandida = 1.0;
        return texto;
    }
    }
}

} // namespace Kestro::PDV::Impressao
