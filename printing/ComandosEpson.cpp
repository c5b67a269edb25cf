// The Epson command set and the sets derived from it.
#include <algorithm>
#include <optional>

#include "printing/ComandosModelos.h"
#include "printing/PosPrinter.h"
#include "printing/internal/Bytes.h"

namespace Kestro::PDV::Impressao {

using namespace Interno;

namespace {

const QStringList kTagsModoPagina = {
    QStringLiteral("<mp>"),          QStringLiteral("</mp>"),       QStringLiteral("</mp_imprimir>"),
    QStringLiteral("<mp_direcao>"),  QStringLiteral("<mp_esquerda>"), QStringLiteral("<mp_topo>"),
    QStringLiteral("<mp_largura>"),  QStringLiteral("<mp_altura>"), QStringLiteral("<mp_espaco>"),
    QStringLiteral("</mp_configurar>")};

// Each query of a status read; a failure ends the reading with stErroLeitura.
template <typename F>
void ConsultarStatus(TKacPosPrinterStatus& status, F&& consultas) {
    // Flags gathered before the failure stay in status, so a caller sees both the partial reading
    // and stErroLeitura.
    try {
        consultas();
    } catch (...) {
        status.Incluir(stErroLeitura);
    }
}

// The value of the two key codes written as characters ("0"/"1" → 1); nothing when not a number.
std::optional<int> NumeroKeyCodes(const TKacConfigLogo& logo) {
    // The characters '1' and '2' read as 12, while the raw bytes 1 and 2 are control characters
    // and give nothing.
    bool ok = false;
    const int n = QString::fromLatin1(Bytes({logo.KeyCode1, logo.KeyCode2})).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

QByteArray SemTerminador(QByteArray r, char terminador) {
    if (r.endsWith(terminador))
        r.chop(1);
    return r;
}

} // namespace

// Lets a key code be configured as a digit character or as a plain number: '1' (49) and 1 both
// give 1, and 'A' stays 65.
int ValorKeyCode(std::uint8_t keyCode) { return keyCode >= '0' && keyCode <= '9' ? keyCode - '0' : keyCode; }

// Sends the picture as ESC * bands of 24 dots, each column packed into three bytes with the
// topmost dot in the highest bit. The line spacing is changed for the bands and set back to the
// configured one at the end, so text after the picture keeps its spacing.
QByteArray ImagemEmColunas(TKacPosPrinterClass& comandos, const TRasterImagem& raster, bool pularLinhaPorBanda) {
    if (raster.Vazio())
        return {};
    QByteArray r = comandos.ComandoEspacoEntreLinhas(16);
    // A height of 50 gives bands at 0, 24 and 48, the last asking for rows up to 71, so Ponto has
    // to accept rows past Altura.
    for (int y0 = 0; y0 < raster.Altura; y0 += 24) {
        r += Bytes({0x1B, 0x2A, 0x21}) + LE16(raster.Largura);
        for (int x = 0; x < raster.Largura; ++x)
            for (int k = 0; k < 3; ++k) {
                int b = 0;
                for (int bit = 0; bit < 8; ++bit)
                    if (raster.Ponto(x, y0 + k * 8 + bit))
                        b |= 0x80 >> bit;
                r += Byte(b);
            }
        if (pularLinhaPorBanda)
            r += Byte(0x0A);
    }
    return r + comandos.ComandoEspacoEntreLinhas(comandos.PosPrinter().EspacoEntreLinhas);
}

// The 1 after the FS q opcode announces a single image, hence position 1 as the sole one accepted.
// Columns run left to right, each packed top down into h8 bytes.
QByteArray GravarLogoLegado(const TRasterImagem& raster, int posicao) {
    if (posicao != 1)
        throw EPosPrinterException(
            QStringLiteral("KacPosPrinter gravando Logo em modo Legado (FS q), somente aceita a posição \"1\""));
    const int h8 = (raster.Altura + 7) / 8;
    QByteArray dados;
    for (int x = 0; x < raster.Largura; ++x)
        for (int k = 0; k < h8; ++k) {
            int b = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (raster.Ponto(x, k * 8 + bit))
                    b |= 0x80 >> bit;
            dados += Byte(b);
        }
    // The sizes in the header announce Largura * h8 * 8 data bytes, and the printer would take
    // later commands as image data if fewer came. For Largura 16 and Altura 24, h8 is 3, the loops
    // yield 48 bytes and 336 zeros complete the 384.
    const qsizetype total = static_cast<qsizetype>(h8) * 8 * raster.Largura;
    if (dados.size() < total)
        dados += QByteArray(total - dados.size(), '\0');
    return Bytes({0x1C, 0x71, 0x01}) + LE16(raster.Largura) + LE16(h8) + dados;
}

// Barcode command of the GS k family, shared by the ESC/POS sets.
QByteArray ComandoCodBarrasGS(const TKacECFConfigBarras& barras, const QString& tag, const QByteArray& codigo) {
    // Numbers from 65 up select the GS k form with an explicit length byte, so the data may hold
    // control values, as the packed pairs of subset C need.
    int m = 0;
    QByteArray dados = codigo;
    if (tag == QLatin1String("<upca>")) m = 65;
    else if (tag == QLatin1String("<upce>")) m = 66;
    else if (tag == QLatin1String("<ean13>")) m = 67;
    else if (tag == QLatin1String("<ean8>")) m = 68;
    else if (tag == QLatin1String("<code39>")) m = 69;
    else if (tag == QLatin1String("<inter>")) m = 70;
    else if (tag == QLatin1String("<codabar>")) m = 71;
    else if (tag == QLatin1String("<code93>")) m = 72;
    else if (tag == QLatin1String("<msi>")) m = 82;
    else if (tag == QLatin1String("<code128>") || tag == QLatin1String("<code128b>") ||
             tag == QLatin1String("<code128a>") || tag == QLatin1String("<code128c>")) {
        m = 73;
        // Data that already opens with '{' carries its own subset choice and is left alone.
        if (!dados.startsWith('{')) {
            if (tag == QLatin1String("<code128a>"))
                dados = "{A" + dados;
            else if (tag == QLatin1String("<code128c>")) {
                // Subset C stores two digits per byte, so an odd count gets a leading zero: "123"
                // becomes "0123" and then the bytes 1 and 23. The arithmetic takes each character
                // as a digit, so the data must be digits only.
                QByteArray digitos = dados;
                if (digitos.size() % 2)
                    digitos.prepend('0');
                QByteArray pares;
                for (qsizetype i = 0; i + 1 < digitos.size(); i += 2)
                    pares += Byte((digitos[i] - '0') * 10 + (digitos[i + 1] - '0'));
                dados = "{C" + pares;
            } else {
                dados = "{B" + dados;
            }
        }
    } else {
        return codigo;
    }
    // Zero in the configuration means not set and takes the default, width 2 or height 50. The
    // size commands go out before GS k because they apply to barcodes printed after them.
    const int a = barras.LarguraLinha == 0 ? 2 : Limitar(barras.LarguraLinha, 1, 4);
    const int b = barras.Altura == 0 ? 50 : Limitar(barras.Altura, 1, 255);
    const int c = barras.MostrarCodigo ? 2 : 0;
    return Bytes({0x1D, 0x77, a, 0x1D, 0x68, b, 0x1D, 0x48, c, 0x1D, 0x6B, m}) + Byte(static_cast<int>(dados.size())) +
           dados;
}

// Code 128 without a subset prefix (Bematech, Elgin, Diebold).
QByteArray ComandoCodBarrasSemSubconjunto(const TKacECFConfigBarras& barras, const QString& tag,
                                         const QByteArray& codigo) {
    // The whole Code 128 family is requested as plain code128, so digits under code128c stay as
    // characters and are not packed in pairs.
    const bool code128 = tag.startsWith(QLatin1String("<code128"));
    QByteArray r = ComandoCodBarrasGS(barras, code128 ? QStringLiteral("<code128>") : tag, codigo);
    if (!code128)
        return r;
    // The data begins after GS k m n (12 bytes of size commands, then 1D 6B 49 n).
    const qsizetype chave = r.indexOf('{', 12);
    // The search starts past the size commands because a height of 123 is the same byte as '{'.
    // For "ABC" the two prefix bytes go and the length drops from 5 to 3.
    if (chave > 0) {
        r.remove(chave, 2);
        r[chave - 1] = static_cast<char>(codigo.size());
    }
    return r;
}

// --- Epson ---------------------------------------------------------------------

TKacEscPosEpson::TKacEscPosEpson(TKacPosPrinter& printer) : TKacPosPrinterClass(printer) {
    ModeloStr = QStringLiteral("EscPosEpson");
    Cmd.Zera = Bytes({0x1B, 0x40});
    Cmd.EspacoEntreLinhasPadrao = Bytes({0x1B, 0x32});
    Cmd.EspacoEntreLinhas = Bytes({0x1B, 0x33});
    Cmd.FonteNormal = Bytes({0x1B, 0x21, 0x00});
    Cmd.FonteA = Bytes({0x1B, 0x4D, 0x00});
    Cmd.FonteB = Bytes({0x1B, 0x4D, 0x01});
    Cmd.LigaNegrito = Bytes({0x1B, 0x45, 0x01});
    Cmd.DesligaNegrito = Bytes({0x1B, 0x45, 0x00});
    // Width and height share the single GS ! byte, so each of these four commands replaces both:
    // 0x01 after 0x10 leaves double height only, and 0x00 ends both. ComandoFonte avoids this by
    // sending the whole style at once through ESC !.
    Cmd.LigaExpandido = Bytes({0x1D, 0x21, 0x10});
    Cmd.DesligaExpandido = Bytes({0x1D, 0x21, 0x00});
    Cmd.LigaAlturaDupla = Bytes({0x1D, 0x21, 0x01});
    Cmd.DesligaAlturaDupla = Bytes({0x1D, 0x21, 0x00});
    Cmd.LigaSublinhado = Bytes({0x1B, 0x2D, 0x01});
    Cmd.DesligaSublinhado = Bytes({0x1B, 0x2D, 0x00});
    Cmd.LigaInvertido = Bytes({0x1D, 0x42, 0x01});
    Cmd.DesligaInvertido = Bytes({0x1D, 0x42, 0x00});
    Cmd.LigaCondensado = Bytes({0x0F});
    Cmd.DesligaCondensado = Bytes({0x12});
    Cmd.AlinhadoEsquerda = Bytes({0x1B, 0x61, 0x00});
    Cmd.AlinhadoCentro = Bytes({0x1B, 0x61, 0x01});
    Cmd.AlinhadoDireita = Bytes({0x1B, 0x61, 0x02});
    Cmd.CorteTotal = Bytes({0x1D, 0x56, 0x00});
    Cmd.CorteParcial = Bytes({0x1D, 0x56, 0x01});
    Cmd.Beep = Bytes({0x1B, 0x28, 0x41, 0x05, 0x00, 0x61, 0x64, 0x01, 0x32, 0x32});
    Cmd.LigaModoPagina = Bytes({0x1B, 0x4C});
    Cmd.DesligaModoPagina = Bytes({0x1B, 0x53});
    Cmd.ImprimePagina = Bytes({0x1B, 0x0C});
    TagsNaoSuportadas = {QStringLiteral("<msi>"), QStringLiteral("<i>"), QStringLiteral("</i>")};
}

QByteArray TKacEscPosEpson::ComandoCodBarras(const QString& tag, const QByteArray& codigo) {
    return ComandoCodBarrasGS(PosPrinter().ConfigBarras, tag, codigo);
}

// Sends module size, error level, data and print command in that sequence, after primeiro, which
// holds the set's own first setting. The settings must be in force before the last command prints
// the stored symbol. cabecalho is the lead byte, GS for Epson and ESC for Diebold.
QByteArray TKacEscPosEpson::QrCodeEpson(const QByteArray& codigo, const QByteArray& primeiro, int cabecalho) const {
    const TKacConfigQRCode& q = PosPrinter().ConfigQRCode;
    // The length in the store command also counts the three bytes 31 50 30 ahead of the data, so
    // 100 bytes of data announce 103.
    const int k = static_cast<int>(codigo.size());
    return primeiro + Bytes({cabecalho, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, q.LarguraModulo()}) +
           Bytes({cabecalho, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, '0' + q.ErrorLevel()}) +
           Bytes({cabecalho, 0x28, 0x6B}) + LE16(k + 3) + Bytes({0x31, 0x50, 0x30}) + codigo +
           Bytes({cabecalho, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30});
}

QByteArray TKacEscPosEpson::ComandoQrCode(const QByteArray& codigo) {
    return QrCodeEpson(codigo, Bytes({0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, '0' + PosPrinter().ConfigQRCode.Tipo(), 0x00}),
                       0x1D);
}

// The table number has to select the same page ConverterParaPaginaCodigo encodes for, or accented
// letters print as other symbols. pcNone and pcUTF8 send nothing, so the printer stays on the
// table it had.
QByteArray TKacEscPosEpson::ComandoPaginaCodigo(TKacPosPaginaCodigo pagina) {
    switch (pagina) {
    case pc437: return Bytes({0x1B, 0x74, 0});
    case pc850: return Bytes({0x1B, 0x74, 2});
    case pc852: return Bytes({0x1B, 0x74, 18});
    case pc860: return Bytes({0x1B, 0x74, 3});
    case pc1252: return Bytes({0x1B, 0x74, 16});
    default: return {};
    }
}

QByteArray TKacEscPosEpson::ComandoGaveta(int numGaveta) {
    const TKacConfigGaveta& g = PosPrinter().ConfigGaveta;
    return Bytes({0x1B, 0x70, numGaveta <= 1 ? 0 : 1, g.TempoON, g.TempoOFF});
}

// ESC ! sets all its styles in one byte, so sending one style alone would switch the others off.
// The method starts from a copy of the current FonteStatus, adds or removes tipo, and rebuilds the
// byte: bold already on plus ftExpandido gives 0x08 + 0x20 = 0x28. The printer's own status is not
// changed here.
QByteArray TKacEscPosEpson::FonteEscExclamacao(TKacPosTipoFonte tipo, bool ligar, bool italicoNoBit6,
                                               bool fonteBNoBit0) {
    TKacPosFonte f = PosPrinter().FonteStatus();
    if (ligar)
        f.Incluir(tipo);
    else
        f.Excluir(tipo);
    int n = 0;
    if (f.Tem(ftCondensado) || (fonteBNoBit0 && f.Tem(ftFonteB)))
        n |= 0x01;
    if (f.Tem(ftNegrito))
        n |= 0x08;
    if (f.Tem(ftAlturaDupla))
        n |= 0x10;
    if (f.Tem(ftExpandido))
        n |= 0x20;
    if (italicoNoBit6 && f.Tem(ftItalico))
        n |= 0x40;
    if (f.Tem(ftSublinhado))
        n |= 0x80;
    QByteArray r = Bytes({0x1B, 0x21, n});
    // Inverted print has no bit in n, so its own command follows while it is active. Italic does
    // the same unless italicoNoBit6 put it in the byte, and needs Cmd.LigaItalico filled by the
    // derived set.
    if (f.Tem(ftInvertido))
        r += Cmd.LigaInvertido;
    if (!italicoNoBit6 && f.Tem(ftItalico))
        r += Cmd.LigaItalico;
    return r;
}

QByteArray TKacEscPosEpson::ComandoFonte(TKacPosTipoFonte tipo, bool ligar) {
    switch (tipo) {
    case ftCondensado:
    case ftExpandido:
    case ftNegrito:
    case ftSublinhado:
    case ftAlturaDupla:
        return FonteEscExclamacao(tipo, ligar, false, false);
    default:
        return TKacPosPrinterClass::ComandoFonte(tipo, ligar);
    }
}

QByteArray TKacEscPosEpson::ComandoConfiguraModoPagina() {
    const TKacConfigModoPagina& m = PosPrinter().ConfigModoPagina;
    // Indexed by Direcao, which must be 0 to 3. ESC T counts the directions the other way round,
    // so 1 becomes 3 and 3 becomes 1.
    static const int direcoes[] = {0, 3, 2, 1};
    return Bytes({0x1B, 0x54, direcoes[m.Direcao]}) + ComandoEspacoEntreLinhas(m.EspacoEntreLinhas) +
           Bytes({0x1B, 0x57}) + LE16(m.Esquerda) + LE16(m.Topo) + LE16(m.Largura) + LE16(m.Altura);
}

QByteArray TKacEscPosEpson::ComandoPosicionaModoPagina(QPoint ponto) {
    return Bytes({0x1B, 0x24}) + LE16(ponto.x()) + Bytes({0x1D, 0x24}) + LE16(ponto.y());
}

QByteArray TKacEscPosEpson::PreambuloCheque(std::uint8_t segundos) const {
    // The wait is sent in tenths of a second, so 5 seconds become 50, and segundos must not pass
    // 25 for the product to fit in its byte.
    return Bytes({0x1B, 0x3D, 0x01, 0x1B, 0x66, 0x00, segundos * 10, 0x1B, 0x4A, 0x00});
}

QByteArray TKacEscPosEpson::ComandoCarregaCheque(bool lerCMC7, std::uint8_t segundosEspera) {
    return (lerCMC7 ? ComandoLerCMC7(0) : PreambuloCheque(segundosEspera)) +
           Bytes({0x1D, 0x28, 0x47, 0x02, 0x00, 0x30, 0x04, 0x1D, 0x28, 0x47, 0x02, 0x00, 0x54, 0x01});
}

QByteArray TKacEscPosEpson::ComandoEjetarCheque() {
    return Bytes({0x10, 0x05, 0x03, 0x18}) + Cmd.DesligaModoPagina + Bytes({0x1C, 0x61, 0x32}) + Cmd.PuloDePagina;
}

// Only starts the reading; the characters are fetched afterwards by LeituraCheque. The 0x08 0x00
// in FS ( f announces the eight parameter bytes after it and has to follow any change in their
// number.
QByteArray TKacEscPosEpson::ComandoLerCMC7(std::uint8_t segundosEspera) {
    return PreambuloCheque(segundosEspera) +
           Bytes({0x1C, 0x28, 0x66, 0x08, 0x00, 0x00, 0xFF, 0x01, 0x01, 0x02, 0x01, 0x03, 0x00}) +
           Bytes({0x1C, 0x61, 0x30, 0x01});
}

QString TKacEscPosEpson::LeituraCheque() {
    const int timeout = std::max(PosPrinter().Device().TimeOutMilissegundos(), 2000);
    QByteArray r = SemTerminador(PosPrinter().TxRx(Bytes({0x1C, 0x62}), 0, timeout, true), '\0');
    // The first bytes of the reply tell its layout: '_' has a status byte second, "7*" has one
    // third, and '=' opens the text directly with no header. An unknown start gives an empty
    // string.
    int cabecalho = 0;
    if (r.startsWith('_'))
        cabecalho = 2;
    else if (r.startsWith("7*"))
        cabecalho = 3;
    else if (r.startsWith('='))
        cabecalho = 1;
    else
        return {};
    QString texto;
    if (cabecalho == 1) {
        texto = QString::fromLatin1(r).trimmed();
    } else {
        // Bit 0x20 in the status byte rejects the reading. The size check comes first so that a
        // lone '_' does not index past the end.
        if (r.size() < cabecalho || (static_cast<unsigned char>(r[cabecalho - 1]) & 0x20) != 0)
            return {};
        texto = QString::fromLatin1(r.mid(cabecalho)).trimmed();
    }
    // Blanks are removed before the search, and anything ahead of the first '=' is dropped: "12
    // =34 5" becomes "=345". Text without '=' comes back whole.
    texto.remove(u' ');
    const qsizetype igual = texto.indexOf(u'=');
    return igual >= 0 ? texto.mid(igual) : texto;
}

void TKacEscPosEpson::LerStatus(TKacPosPrinterStatus& status) {
    TKacPosPrinter& p = PosPrinter();
    p.Ativar();
    ConsultarStatus(status, [&] {
        // Some conditions are reported by a clear bit, hence the negated tests. A reply of 0x12
        // has bit 2 off and reads as stGavetaAberta; 0x16 has it on and does not. An empty reply
        // is passed over and adds no flag.
        QByteArray r = p.TxRx(Bytes({0x10, 0x04, 0x01}));
        if (!r.isEmpty()) {
            if (!BitLigado(r, 0, 2)) status.Incluir(stGavetaAberta);
            if (BitLigado(r, 0, 3)) status.Incluir(stOffLine);
            if (BitLigado(r, 0, 5)) status.Incluir(stErro);
            if (BitLigado(r, 0, 6)) status.Incluir(stImprimindo);
        }
        r = p.TxRx(Bytes({0x10, 0x04, 0x02}));
        if (!r.isEmpty()) {
            if (BitLigado(r, 0, 2)) status.Incluir(stTampaAberta);
            if (BitLigado(r, 0, 3)) status.Incluir(stImprimindo);
            if (BitLigado(r, 0, 5)) status.Incluir(stSemPapel);
            if (BitLigado(r, 0, 6)) status.Incluir(stErro);
        }
        r = p.TxRx(Bytes({0x10, 0x04, 0x04}));
        if (!r.isEmpty()) {
            // The paper sensors report in pairs and both bits have to be set: 0x1E gives
            // stPoucoPapel, 0x72 gives stSemPapel.
            if (BitLigado(r, 0, 2) && BitLigado(r, 0, 3)) status.Incluir(stPoucoPapel);
            if (BitLigado(r, 0, 5) && BitLigado(r, 0, 6)) status.Incluir(stSemPapel);
        }
        // Returns from the lambda alone; the slip and MICR queries are sent just when TemCheque
        // answers 1.
        if (p.TemCheque() != 1)
            return;
        r = p.TxRx(Bytes({0x10, 0x04, 0x05}));
        if (!r.isEmpty()) {
            if (!BitLigado(r, 0, 2)) status.Incluir(stSlip);
            if (BitLigado(r, 0, 3)) status.Incluir(stAguardandoSlip);
            if (!BitLigado(r, 0, 5)) status.Incluir(stTOF);
            if (!BitLigado(r, 0, 6)) status.Incluir(stBOF);
        }
        r = p.TxRx(Bytes({0x10, 0x04, 0x08, 0x01}));
        if (!r.isEmpty()) {
            if (!BitLigado(r, 0, 2)) status.Incluir(stMICR);
            if (BitLigado(r, 0, 3)) status.Incluir(stAguardandoSlip);
            if (!BitLigado(r, 0, 5)) status.Incluir(stTOF);
            if (!BitLigado(r, 0, 6)) status.Incluir(stBOF);
        }
    });
}

// Appends to Info and returns all of it, so the caller clears Info first. The queries are guarded
// separately: one that throws leaves out its own lines and the rest still run.
QString TKacEscPosEpson::LerInfoEpson(bool repetirSerial) {
    TKacPosPrinter& p = PosPrinter();
    auto ate0 = [&](int funcao) {
        return QString::fromLatin1(SemTerminador(p.TxRx(Bytes({0x1D, 0x49, funcao}), 0, 0, true), '\0'));
    };
    auto tentar = [&](const char* nome, int funcao) {
        try {
            AdicionarInfo(QString::fromLatin1(nome), ate0(funcao));
        } catch (...) {
        }
    };
    tentar("Fabricante", 0x42);
    tentar("Firmware", 0x41);
    tentar("Modelo", 0x43);
    try {
        QString serial = ate0(0x44);
        if (repetirSerial && serial.trimmed().isEmpty())
            serial = QString::fromLatin1(p.TxRx(Bytes({0x1D, 0x49, 0x44}), 0, 0, false));
        AdicionarInfo(QStringLiteral("Serial"), serial);
    } catch (...) {
    }
    try {
        const QByteArray r = p.TxRx(Bytes({0x1D, 0x49, 0x32}));
        AdicionarInfo(QStringLiteral("Guilhotina"), BitLigado(r, 0, 1));
        AdicionarInfo(QStringLiteral("Cheque"), BitLigado(r, 0, 3));
        AdicionarInfo(QStringLiteral(" MICR"), BitLigado(r, 0, 3));
        AdicionarInfo(QStringLiteral("Autenticacao"), BitLigado(r, 0, 6));
    } catch (...) {
    }
    return Info.join(QStringLiteral("\r\n"));
}

QString TKacEscPosEpson::LerInfo() {
    Info.clear();
    return LerInfoEpson(true);
}

QByteArray TKacEscPosEpson::ComandoImprimirImagemRasterStr(const TRasterImagem& raster) {
    if (raster.Vazio())
        return {};
    // KeyCode2 at 0 selects the older commands throughout this class: column bands here, FS p to
    // print a logo, FS q to store one.
    if (PosPrinter().ConfigLogo.KeyCode2 == 0)
        return ImagemEmColunas(*this, raster, true);
    // The ten parameter bytes before Dados count toward the length, so up to 65525 bytes of data
    // fit the two-byte length of GS ( L; beyond that GS 8 L carries four bytes. This command only
    // fills the printer's graphics buffer, and the one added at the end prints it.
    const QByteArray corpo =
        QByteArray("0p0") + Bytes({0x01, 0x01}) + "1" + LE16(raster.Largura) + LE16(raster.Altura) + raster.Dados;
    const QByteArray cabecalho = corpo.size() <= 65535 ? Bytes({0x1D, 0x28, 0x4C}) + LE16(corpo.size())
                                                         : Bytes({0x1D, 0x38, 0x4C}) + LE32(corpo.size());
    return cabecalho + corpo + Bytes({0x1D, 0x28, 0x4C, 0x02, 0x00, 0x30, 0x32});
}

void TKacEscPosEpson::VerificarKeyCodes() {
    const TKacConfigLogo& l = PosPrinter().ConfigLogo;
    if (l.KeyCode1 < 32 || l.KeyCode1 > 126)
        throw EPosPrinterException(QStringLiteral("KeyCode1 deve estar entre 32 a 126"));
    if (l.KeyCode2 < 32 || l.KeyCode2 > 126)
        throw EPosPrinterException(QStringLiteral("KeyCode2 deve estar entre 32 a 126"));
}

QByteArray TKacEscPosEpson::ComandoLogo() {
    const TKacConfigLogo& l = PosPrinter().ConfigLogo;
    if (l.KeyCode2 != 0) {
        VerificarKeyCodes();
        return Bytes({0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x45, l.KeyCode1, l.KeyCode2, l.FatorX, l.FatorY});
    }
    // FS p takes the scale as two flags, 1 for double width and 2 for double height: FatorX 2 with
    // FatorY 1 gives 1, both at 2 give 3. Factors above 2 count as 2.
    const int m = (l.FatorX > 1 ? 1 : 0) + (l.FatorY > 1 ? 2 : 0);
    return Bytes({0x1C, 0x70, ValorKeyCode(l.KeyCode1), m});
}

QByteArray TKacEscPosEpson::ComandoGravarLogoRasterStr(const TRasterImagem& raster) {
    const TKacConfigLogo& l = PosPrinter().ConfigLogo;
    // The older store command accepts only position 1, so KeyCode1 has to be 1 or '1' here or an
    // exception comes out.
    if (l.KeyCode2 == 0)
        return GravarLogoLegado(raster, ValorKeyCode(l.KeyCode1));
    VerificarKeyCodes();
    const QByteArray corpo = QByteArray("0C0") + Bytes({l.KeyCode1, l.KeyCode2, 0x01}) + LE16(raster.Largura) +
                             LE16(raster.Altura) + "1" + raster.Dados + Byte(0x01);
    const QByteArray cabecalho = corpo.size() <= 65535 ? Bytes({0x1D, 0x28, 0x4C}) + LE16(corpo.size())
                                                         : Bytes({0x1D, 0x38, 0x4C}) + LE32(corpo.size());
    return cabecalho + corpo;
}

QByteArray TKacEscPosEpson::ComandoApagarLogo() {
    const TKacConfigLogo& l = PosPrinter().ConfigLogo;
    // This path has no delete command to send, so the logo is replaced by a blank 1 x 1 image.
    // GravarLogoLegado turns it into one zero byte, then pads to the eight announced.
    if (l.KeyCode2 == 0) {
        TRasterImagem vazio;
        vazio.Largura = 1;
        vazio.Altura = 1;
        vazio.Dados = QByteArray(1, '\0');
        return GravarLogoLegado(vazio, ValorKeyCode(l.KeyCode1));
    }
    VerificarKeyCodes();
    return Bytes({0x1D, 0x28, 0x4C, 0x04, 0x00, 0x30, 0x42, l.KeyCode1, l.KeyCode2});
}

// --- Diebold ---------------------------------------------------------------------

TKacEscDiebold::TKacEscDiebold(TKacPosPrinter& printer) : TKacEscPosEpson(printer) {
    ModeloStr = QStringLiteral("EscDiebold");
    Cmd.DesligaExpandido = Bytes({0x1B, 0x21, 0x00});
    Cmd.LigaItalico = Bytes({0x1B, 0x34});
    Cmd.DesligaItalico = Bytes({0x1B, 0x35});
    // The inherited list is replaced, not extended, because italic has commands in this set and
    // its tags must no longer count as unsupported. FonteEscExclamacao then resends LigaItalico
    // when another style changes.
    TagsNaoSuportadas = {QStringLiteral("<msi>"), QStringLiteral("<code128c>")};
}

QByteArray TKacEscDiebold::ComandoCodBarras(const QString& tag, const QByteArray& codigo) {
    return ComandoCodBarrasSemSubconjunto(PosPrinter().ConfigBarras, tag, codigo);
}

QByteArray TKacEscDiebold::ComandoQrCode(const QByteArray& codigo) {
    const int a = PosPrinter().Alinhamento() == alEsquerda ? 0x30 : 0x31; // '0' / '1'
    return QrCodeEpson(codigo, Bytes({0x1B, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x42, a}), 0x1B);
}

QString TKacEscDiebold::LerInfo() {
    Info.clear();
    AdicionarInfo(QStringLiteral("Fabricante"), QStringLiteral("Diebold"));
    return Info.join(QStringLiteral("\r\n"));
}

QByteArray TKacEscDiebold::ComandoLogo() {
    // Logo number from 0 to 9: '0' with '7' gives 7, '1' with '2' gives 12 and is lowered to 9,
    // and codes that form no number fall back to 0.
    int n = NumeroKeyCodes(PosPrinter().ConfigLogo).value_or(0);
    if (n > 9)
        n = 9;
    if (n < 0)
        n = 0;
    return Bytes({0x1D, 0x30, 0x39, n});
}

// --- CustomPos -------------------------------------------------------------------

TKacEscCustomPos::TKacEscCustomPos(TKacPosPrinter& printer) : TKacEscPosEpson(printer) {
    ModeloStr = QStringLiteral("EscCustomPos");
    Cmd.CorteTotal = Bytes({0x1B, 0x69});
    Cmd.CorteParcial = Bytes({0x1B, 0x6D});
    Cmd.Beep.clear();
    Cmd.LigaModoPagina.clear();
    Cmd.DesligaModoPagina.clear();
    Cmd.ImprimePagina.clear();
    // Condensed print still works, since ComandoFonte sets it through ESC ! and does not use these
    // two entries.
    Cmd.LigaCondensado.clear();
    Cmd.DesligaCondensado.clear();
    TagsNaoSuportadas = QStringList{QStringLiteral("<msi>"), QStringLiteral("</beep>")} + kTagsModoPagina;
}

QByteArray TKacEscCustomPos::ComandoQrCode(const QByteArray& codigo) {
    const TKacConfigQRCode& q = PosPrinter().ConfigQRCode;
    const int k = static_cast<int>(codigo.size());
    // Differs from QrCodeEpson in its values: Tipo 2 is sent as 0 and others as 1, the error level
    // goes as a plain number instead of a digit character, and the module width is at least 2.
    return Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x41, q.Tipo() == 2 ? 0 : 1}) +
           Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x42, std::max(2, q.LarguraModulo())}) +
           Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, q.ErrorLevel()}) + Bytes({0x1D, 0x28, 0x6B}) +
           LE16(k + 3) + Bytes({0x31, 0x50, 0x31}) + codigo + Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x31});
}

QByteArray TKacEscCustomPos::ComandoFonte(TKacPosTipoFonte tipo, bool ligar) {
    switch (tipo) {
    case ftCondensado:
    case ftExpandido:
    case ftNegrito:
    case ftSublinhado:
    case ftItalico:
    case ftAlturaDupla:
        // Italic travels as bit 6 of the same byte here, so bold plus italic gives 0x48.
        return FonteEscExclamacao(tipo, ligar, true, false);
    default:
        return TKacEscPosEpson::ComandoFonte(tipo, ligar);
    }
}

QByteArray TKacEscCustomPos::ComandoConfiguraModoPagina() { return {}; }

QString TKacEscCustomPos::LerInfo() {
    Info.clear();
    TKacPosPrinter& p = PosPrinter();
    AdicionarInfo(QStringLiteral("Fabricante"), QStringLiteral("CUSTOM"));
    try {
        AdicionarInfo(QStringLiteral("Firmware"), QString::fromLatin1(p.TxRx(Bytes({0x1D, 0x49, 0x03}), 4)));
    } catch (...) {
    }
    try {
        const QByteArray r = p.TxRx(Bytes({0x1D, 0x49, 0x01}), 1);
        QString nome;
        QByteArray ultima = r;
        const auto b = r.isEmpty() ? 0 : static_cast<unsigned char>(r[0]);
        // The first identification byte decides the second question: '_' or 'e' leads to a
        // one-byte answer, 0x8E or 0xFF to a two-byte one. Other values end the search, and
        // ultima, the latest reply, is then shown as translated bytes.
        if (b != 0x8E && b != 0xFF && (r == "_" || r == "e")) {
            ultima = p.TxRx(Bytes({0x1D, 0x49, 0x05}), 1);
            const auto v = ultima.isEmpty() ? 0 : static_cast<unsigned char>(ultima[0]);
            if (v == 0xBC) nome = QStringLiteral("KUBE II");
            else if (v == 0xA6) nome = QStringLiteral("KUBE II ETH");
        } else if (b == 0x8E || b == 0xFF) {
            ultima = p.TxRx(Bytes({0x1D, 0x49, 0xFF}), 2);
            if (ultima == Bytes({0x02, 0x0A})) nome = QStringLiteral("K3");
            else if (ultima == Bytes({0x02, 0x29})) nome = QStringLiteral("Q3X");
            else if (ultima == Bytes({0x02, 0x4F})) nome = QStringLiteral("Q3X ETH");
        }
        AdicionarInfo(QStringLiteral("Modelo"), nome.isEmpty() ? TKacPosPrinter::TraduzirBytes(ultima) : nome);
    } catch (...) {
    }
    try {
        AdicionarInfo(QStringLiteral("Guilhotina"), BitLigado(p.TxRx(Bytes({0x1D, 0x49, 0x02}), 1), 0, 1));
    } catch (...) {
    }
    return Info.join(QStringLiteral("\r\n"));
}

QByteArray TKacEscCustomPos::ComandoImprimirImagemRasterStr(const TRasterImagem& raster) {
    return ImagemEmColunas(*this, raster, true);
}

QByteArray TKacEscCustomPos::ComandoGravarLogoRasterStr(const TRasterImagem&) {
    throw EPosPrinterException(QStringLiteral("Comando GravarLogoRasterStr ainda não suportado na CustomPos"));
}

QByteArray TKacEscCustomPos::ComandoApagarLogo() {
    throw EPosPrinterException(QStringLiteral("Comando ApagarLogo ainda não suportado na CustomPos"));
}

// The inherited ComandoLogo calls this when KeyCode2 is not 0, a case refused here, so a logo can
// only go out through FS p.
void TKacEscCustomPos::VerificarKeyCodes() {
    const TKacConfigLogo& l = PosPrinter().ConfigLogo;
    if (l.KeyCode1 != 1 || l.KeyCode2 != 0)
        throw EPosPrinterException(QStringLiteral("Custom apenas aceitas KeyCode1=1, KeyCode2=0"));
}

// --- Star --------------------------------------------------------------------------

TKacEscPosStar::TKacEscPosStar(TKacPosPrinter& printer) : TKacEscPosEpson(printer) {
    ModeloStr = QStringLiteral("EscPosStar");
    Cmd.Beep = Bytes({0x1B, 0x1D, 0x07, 0x01, 0x02, 0x05});
}

QByteArray TKacEscPosStar::ComandoPaginaCodigo(TKacPosPaginaCodigo pagina) {
    // FS . leaves the two-byte character mode, in which accented bytes would be taken in pairs; it
    // goes out even when the page itself has no command.
    return Bytes({0x1C, 0x2E}) + TKacEscPosEpson::ComandoPaginaCodigo(pagina);
}

QByteArray TKacEscPosStar::ComandoGaveta(int) {
    const TKacConfigGaveta& g = PosPrinter().ConfigGaveta;
    // The drawer number is ignored. Whole division by 31 brings 0..255 down to 0..8: 200 gives 6
    // and anything under 31 gives 0.
    return Bytes({0x10, 0x14, 0x01, g.SinalInvertido ? 1 : 0, g.TempoOFF / 31});
}

void TKacEscPosStar::LerStatus(TKacPosPrinterStatus& status) {
    TKacPosPrinter& p = PosPrinter();
    p.Ativar();
    ConsultarStatus(status, [&] {
        // Either bit of a pair is enough here, and a set bit means an open drawer, the reverse of
        // the Epson replies.
        QByteArray r = p.TxRx(Bytes({0x1D, 0x72, 0x01}));
        if (!r.isEmpty()) {
            if (BitLigado(r, 0, 0) || BitLigado(r, 0, 1)) status.Incluir(stPoucoPapel);
            if (BitLigado(r, 0, 2) || BitLigado(r, 0, 3)) status.Incluir(stSemPapel);
        }
        r = p.TxRx(Bytes({0x1D, 0x72, 0x02}));
        if (!r.isEmpty() && BitLigado(r, 0, 0))
            status.Incluir(stGavetaAberta);
    });
}

QByteArray TKacEscPosStar::ComandoImprimirImagemRasterStr(const TRasterImagem& raster) {
    return ImagemEmColunas(*this, raster, false);
}

// --- ZJiang, GPrinter, Datecs ---------------------------------------------------------

TKacEscZJiang::TKacEscZJiang(TKacPosPrinter& printer) : TKacEscPosEpson(printer) {
    ModeloStr = QStringLiteral("EscZJiang");
    // Full cut sends the same bytes as the inherited partial cut.
    Cmd.CorteTotal = Bytes({0x1D, 0x56, 0x01});
    Cmd.Beep = Bytes({0x1B, 0x42, 0x01, 0x03});
    Cmd.LigaModoPagina.clear();
    Cmd.DesligaModoPagina.clear();
    Cmd.ImprimePagina.clear();
    TagsNaoSuportadas += kTagsModoPagina;
}

namespace {
// Levels outside 1 to 3, 0 included, fall to 'L', the lowest correction.
int LetraNivelErro(int nivel) { return nivel == 1 ? 'M' : nivel == 2 ? 'Q' : nivel == 3 ? 'H' : 'L'; }
} // namespace

QByteArray TKacEscZJiang::ComandoQrCode(const QByteArray& codigo) {
    const TKacConfigQRCode& q = PosPrinter().ConfigQRCode;
    // A single command carries settings and data, with the length counting the data alone, unlike
    // the k + 3 of QrCodeEpson. A module width above 8 is lowered to 8.
    return Bytes({0x1B, 0x5A, 0x00, LetraNivelErro(q.ErrorLevel()), std::min(8, q.LarguraModulo())}) +
           LE16(codigo.size()) + codigo;
}

void TKacEscZJiang::VerificarKeyCodes() {
    const TKacConfigLogo& l = PosPrinter().ConfigLogo;
    // Since a KeyCode2 other than 0 fails here, the inherited storing, printing and deleting of
    // logos can only go through FS q and FS p.
    if (l.KeyCode1 != 1 || l.KeyCode2 != 0)
        throw EPosPrinterException(ModeloStr + QStringLiteral(" apenas aceitas KeyCode1=1, KeyCode2=0"));
}

TKacEscGPrinter::TKacEscGPrinter(TKacPosPrinter& printer) : TKacEscPosEpson(printer) {
    ModeloStr = QStringLiteral("EscGPrinter");
    Cmd.Beep = Bytes({0x1B, 0x42, 0x01, 0x03});
}

TKacEscDatecs::TKacEscDatecs(TKacPosPrinter& printer) : TKacEscPosEpson(printer) {
    ModeloStr = QStringLiteral("EscDatecs");
    Cmd.Beep = Bytes({0x07});
}

QByteArray TKacEscDatecs::ComandoQrCode(const QByteArray& codigo) {
    const TKacConfigQRCode& q = PosPrinter().ConfigQRCode;
    // Error levels are counted from 1 in this command, so level 0 is sent as 1; the module width
    // is capped at 14.
    return Bytes({0x1D, 0x53, 0x00, 0x1D, 0x51, 0x06, std::min(14, q.LarguraModulo()), q.ErrorLevel() + 1}) +
           LE16(codigo.size()) + codigo;
}

QString TKacEscDatecs::LerInfo() {
    Info.clear();
    TKacPosPrinter& p = PosPrinter();
    AdicionarInfo(QStringLiteral("Fabricante"), QStringLiteral("Datecs"));
    try {
        const QString r = QString::fromLatin1(SemTerminador(p.TxRx(Bytes({0x1B, 0x5A}), 0, 0, false), '\0'));
        // The reply is cut at fixed positions: characters 0 to 21 are the model, 22 to 24 the
        // firmware. A short reply gives shorter or empty text, not an error.
        AdicionarInfo(QStringLiteral("Firmware"), r.mid(22, 3).trimmed());
        AdicionarInfo(QStringLiteral("Modelo"), r.left(22).trimmed());
    } catch (...) {
    }
    try {
        AdicionarInfo(QStringLiteral("Serial"),
                      QString::fromLatin1(SemTerminador(p.TxRx(Bytes({0x1B, 0x4E}), 0, 0, false), '\0')).trimmed());
    } catch (...) {
    }
    AdicionarInfo(QStringLiteral("Guilhotina"), false);
    return Info.join(QStringLiteral("\r\n"));
}

void TKacEscDatecs::VerificarKeyCodes() {
    const TKacConfigLogo& l = PosPrinter().ConfigLogo;
    if (l.KeyCode1 != 1 || l.KeyCode2 != 0)
        throw EPosPrinterException(ModeloStr + QStringLiteral(" apenas aceitas KeyCode1=1, KeyCode2=0"));
}

// --- Sunmi -----------------------------------------------------------------------------

TKacEscSunmi::TKacEscSunmi(TKacPosPrinter& printer) : TKacEscPosEpson(printer) {
    ModeloStr = QStringLiteral("EscSunmi");
    Cmd.Zera = Bytes({0x1B, 0x40, 0x1B, 0x4D, 0x00});
    Cmd.Beep = Bytes({0x1B, 0x1D, 0x07, 0x31, 0x02, 0x05});
    Cmd.LigaCondensado.clear();
    Cmd.DesligaCondensado.clear();
    // The logo tags are added because ComandoLogo and its two companions return nothing in this
    // set.
    TagsNaoSuportadas += {QStringLiteral("</logo>"), QStringLiteral("<logo_kc1>"), QStringLiteral("<logo_kc2>"),
                          QStringLiteral("<logo_fatorx>"), QStringLiteral("<logo_fatory>")};
}

QByteArray TKacEscSunmi::ComandoQrCode(const QByteArray& codigo) {
    return QrCodeEpson(codigo, Bytes({0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x00, 0x00}), 0x1D);
}

QByteArray TKacEscSunmi::ComandoPaginaCodigo(TKacPosPaginaCodigo pagina) {
    return Bytes({0x1C, 0x2E}) + TKacEscPosEpson::ComandoPaginaCodigo(pagina);
}

QByteArray TKacEscSunmi::ComandoFonte(TKacPosTipoFonte tipo, bool ligar) {
    // Normal and inverted have no bit in ESC !, so they keep the inherited commands. Font B does
    // use bit 0 here, and the rebuilt byte keeps it when bold or another style changes.
    if (tipo == ftNormal || tipo == ftInvertido)
        return TKacEscPosEpson::ComandoFonte(tipo, ligar);
    return FonteEscExclamacao(tipo, ligar, true, true);
}

QString TKacEscSunmi::LerInfo() {
    Info.clear();
    TKacPosPrinter& p = PosPrinter();
    auto ate0 = [&](int funcao) {
        return QString::fromLatin1(SemTerminador(p.TxRx(Bytes({0x1D, 0x49, funcao}), 0, 0, true), '\0')).trimmed();
    };
    QString firmware;
    try {
        // The firmware query doubles as a probe: when it throws or comes back empty, the remaining
        // questions are skipped and the result is built from the firmware entry alone.
        firmware = ate0(0x41);
    } catch (...) {
    }
    AdicionarInfo(QStringLiteral("Firmware"), firmware);
    if (firmware.isEmpty())
        return Info.join(QStringLiteral("\r\n"));
    QString fabricante, modelo;
    try {
        fabricante = ate0(0x42);
        AdicionarInfo(QStringLiteral("Fabricante"), fabricante);
    } catch (...) {
    }
    try {
        modelo = ate0(0x43);
        AdicionarInfo(QStringLiteral("Modelo"), modelo);
    } catch (...) {
    }
    try {
        AdicionarInfo(QStringLiteral("Serial"), ate0(0x44));
    } catch (...) {
    }
    // Deduced from the names, in any letter case: the maker must contain "sunmi" and the model
    // "nt". A failed query leaves its name empty and the answer false.
    AdicionarInfo(QStringLiteral("Guilhotina"),
                  fabricante.toLower().contains(QLatin1String("sunmi")) && modelo.toLower().contains(QLatin1String("nt")));
    return Info.join(QStringLiteral("\r\n"));
}

QByteArray TKacEscSunmi::ComandoImprimirImagemRasterStr(const TRasterImagem& raster) {
    return ImagemEmColunas(*this, raster, false);
}

// These three send nothing and raise nothing, so a logo request passes without effect, where
// CustomPos throws for storing and deleting.
QByteArray TKacEscSunmi::ComandoLogo() { return {}; }
QByteArray TKacEscSunmi::ComandoGravarLogoRasterStr(const TRasterImagem&) { return {}; }
QByteArray TKacEscSunmi::ComandoApagarLogo() { return {}; }

} // namespace Kestro::PDV::Impressao
