/*
 * Turns text, tags and direct calls into the bytes of the current printer model and sends them to
 * the device. Text collects in FBuffer, and Imprimir joins, encodes and tag-decodes it before
 * EnviarStringDevice opens the port, adds the initialisation and writes. Model-specific bytes come
 * from FPosPrinter, which points at the object's own command set or at an external one. FAtivo
 * marks the session while the device has its own open state, and with ControlePorta the port is
 * closed after each send. FInicializada and FFonteStatus track what the printer was last told, so
 * the order of sends matters.
 */
#include "printing/PosPrinter.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <cmath>
#include <optional>

#include "foundation/config/CodificacaoTexto.h"
#include "printing/CodigoPagina.h"
#include "printing/ComandosModelos.h"
#include "printing/internal/Bytes.h"

namespace Kestro::PDV::Impressao {

using namespace Interno;

namespace {

// Position is the enum value: ModeloToStr indexes with it and StrToModelo casts the index back. A
// name added or moved here must keep step with the enum, with ppExterno last because the search
// loop ends there.
const char* const kNomesModelo[] = {"ppTexto",       "ppEscPosEpson", "ppEscBematech", "ppEscDaruma", "ppEscVox",
                                    "ppEscDiebold",  "ppEscEpsonP2",  "ppCustomPos",   "ppEscPosStar", "ppEscZJiang",
                                    "ppEscGPrinter", "ppEscDatecs",   "ppEscSunmi",    "ppExterno"};
const char* const kNomesPagina[] = {"pcNone", "pc437", "pc850", "pc852", "pc860", "pcUTF8", "pc1252"};
// Indexed by TKacPosTipoStatus. The names end up in the log and in the message of
// FalhaStatusAposImpressao.
const char* const kNomesStatus[] = {"stErro",         "stApenasEscrita", "stPoucoPapel", "stSemPapel",
                                    "stGavetaAberta", "stImprimindo",    "stOffLine",    "stTampaAberta",
                                    "stErroLeitura",  "stSlip",          "stMICR",       "stAguardandoSlip",
                                    "stTOF",          "stBOF"};

// The block tags that TraduzirBlocoPadrao sends to ComandoCodBarras. A new barcode tag needs an
// entry here and in RegistrarTags, and a branch in AjustarCodBarras if its content has to be
// filtered.
const QStringList kTagsCodBarras = {
    QStringLiteral("<ean8>"),   QStringLiteral("<ean13>"),    QStringLiteral("<std>"),
    QStringLiteral("<inter>"),  QStringLiteral("<code11>"),   QStringLiteral("<code39>"),
    QStringLiteral("<code93>"), QStringLiteral("<code128>"),  QStringLiteral("<upca>"),
    QStringLiteral("<upce>"),   QStringLiteral("<codabar>"),  QStringLiteral("<msi>"),
    QStringLiteral("<code128a>"), QStringLiteral("<code128b>"), QStringLiteral("<code128c>")};

QString Agora(const char* formato) { return QDateTime::currentDateTime().toString(QString::fromLatin1(formato)); }

// Gives no value instead of 0 for unreadable content, so a caller can tell "0" from garbage: " 12
// " gives 12, while "12a" and an empty text give nothing.
std::optional<int> Inteiro(const QByteArray& conteudo) {
    bool ok = false;
    const int v = QString::fromLatin1(conteudo).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// Takes True or False in any case, or an integer where nonzero is true. "1" gives true, "0" gives
// false and "abc" gives no value, which leaves the setting of the calling tag as it was.
std::optional<bool> Booleano(const QByteArray& conteudo) {
    const QString t = QString::fromLatin1(conteudo).trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (auto n = Inteiro(conteudo))
        return *n != 0;
    return std::nullopt;
}

// A negative count gives an empty array, so padding code needs no check of its own.
QByteArray Blancos(qsizetype n) { return n > 0 ? QByteArray(n, ' ') : QByteArray(); }

// Decides whether the content of a bmp tag is inline data or a file path. The length must be a
// multiple of 4, and "=" may stand only at the end, twice at most. A dot, colon or backslash fails
// the alphabet test, so "logo.bmp" is taken as a path.
bool EhBase64(const QByteArray& t) {
    if (t.isEmpty() || t.size() % 4 != 0)
        return false;
    qsizetype iguais = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '=') {
            ++iguais;
            continue;
        }
        if (iguais > 0)
            return false;
        if (!(c == '+' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return iguais <= 2;
}

} // namespace

QString ModeloToStr(TKacPosPrinterModelo m) { return QString::fromLatin1(kNomesModelo[m]); }

// Ignores case and outer blanks. An unknown name gives ppTexto, which is also a valid result, so
// only ok tells the two apart; ok may be null.
TKacPosPrinterModelo StrToModelo(const QString& nome, bool* ok) {
    for (int i = 0; i <= ppExterno; ++i)
        if (nome.trimmed().compare(QLatin1String(kNomesModelo[i]), Qt::CaseInsensitive) == 0) {
            if (ok)
                *ok = true;
            return static_cast<TKacPosPrinterModelo>(i);
        }
    if (ok)
        *ok = false;
    return ppTexto;
}

QString PaginaCodigoToStr(TKacPosPaginaCodigo p) { return QString::fromLatin1(kNomesPagina[p]); }

// Same contract as StrToModelo, with pc850 as the result for an unknown name.
TKacPosPaginaCodigo StrToPaginaCodigo(const QString& nome, bool* ok) {
    for (int i = 0; i <= pc1252; ++i)
        if (nome.trimmed().compare(QLatin1String(kNomesPagina[i]), Qt::CaseInsensitive) == 0) {
            if (ok)
                *ok = true;
            return static_cast<TKacPosPaginaCodigo>(i);
        }
    if (ok)
        *ok = false;
    return pc850;
}

// Indexed by the enum, in the same order as kNomesPagina. pcNone gives 0 and pcUTF8 gives 65001,
// the Windows number for UTF-8.
int NumeroPaginaCodigo(TKacPosPaginaCodigo p) {
    static const int numeros[] = {0, 437, 850, 852, 860, 65001, 1252};
    return numeros[p];
}

QString TipoStatusToStr(TKacPosTipoStatus s) { return QString::fromLatin1(kNomesStatus[s]); }

TRelogioImpressora RelogioPadrao() {
    TRelogioImpressora r;
    // Waiting goes through a replaceable function. The check keeps a negative value from becoming
    // a huge unsigned wait in msleep.
    r.Esperar = [](int ms) {
        if (ms > 0)
            QThread::msleep(static_cast<unsigned long>(ms));
    };
    r.AgoraMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return r;
}

// --- Construction ----------------------------------------------------------------------

TKacPosPrinter::TKacPosPrinter() : FCheques(std::make_unique<TKacPosCheques>()) {
    FDevice.SetTimeOutMilissegundos(300);
    // A command set must exist before the tag handlers below can run, since they go through
    // FPosPrinter. That pointer owns nothing: here it aliases FComandosProprios, later perhaps an
    // external model.
    FComandosProprios = CriarComandosModelo(ppTexto, *this);
    FPosPrinter = FComandosProprios.get();
    RegistrarTags();
    // The three handlers capture this, so they are valid only while the printer object stays at
    // the same address.
    FTagProcessor.OnTraduzirTag = [this](const QString& tag, QByteArray& r) { TraduzirTagHandler(tag, r); };
    FTagProcessor.OnTraduzirTagBloco = [this](const QString& tag, const QByteArray& c, QByteArray& r) {
        TraduzirTagBlocoHandler(tag, c, r);
    };
    FTagProcessor.OnAdicionarBlocoResposta = [this](const QByteArray& c) { FPosPrinter->AdicionarBlocoResposta(c); };
}

// An exception leaving a destructor would end the program, so a failure to close the device is
// dropped here.
TKacPosPrinter::~TKacPosPrinter() {
    try {
        Desativar();
    } catch (...) {
    }
}

// Each AddTags call takes two parallel lists, tag and help text, matched by position, so an entry
// must be added to both at the same place. Tags registered with false are answered by
// TraduzirTagPadrao, those with true carry content and are answered by TraduzirBlocoPadrao. A tag
// registered here but without a branch there gives no bytes in the first case and its bare content
// in the second.
void TKacPosPrinter::RegistrarTags() {
    auto q = [](const char* s) { return QString::fromUtf8(s); };
    FTagProcessor.AddTags(
        {q("<e>"), q("</e>"), q("<a>"), q("</a>"), q("<n>"), q("</n>"), q("<s>"), q("</s>"), q("<c>"), q("</c>"),
         q("<i>"), q("</i>"), q("</fn>"), q("</fa>"), q("</fb>"), q("<in>"), q("</in>"), q("</ae>"), q("</ce>"),
         q("</ad>"), q("</linha_simples>"), q("</linha_dupla>"), q("</pular_linhas>"), q("</logo>"), q("</corte>"),
         q("</corte_parcial>"), q("</corte_total>"), q("</abre_gaveta>"), q("</beep>"), q("</zera>"), q("</lf>"),
         q("</cr>"), q("</reset>")},
        {q("Liga Expandido"), q("Desliga Expandido"), q("Liga Altura Dupla"), q("Desliga Altura Dupla"),
         q("Liga Negrito"), q("Desliga Negrito"), q("Liga Sublinhado"), q("Desliga Sublinhado"),
         q("Liga Condensado"), q("Desliga Condensado"), q("Liga Italico"), q("Desliga Italico"), q("Fonte Normal"),
         q("Liga Fonte Tipo A (normal)"), q("Liga Fonte Tipo B (condensada)"), q("Liga Fonte Invertida (Fundo Preto)"),
         q("Desliga Fonte Invertida"), q("Liga Alinhamento a Esquerda"), q("Liga Alinhamento ao Centro"),
         q("Liga Alinhamento a Direita"), q("Imprime Linha Simples"), q("Imprime Linha Dupla"),
         q("Pula N Linhas de acordo com propriedade do componente"),
         q("Imprime Logotipo já gravado na Impressora (use utilitário do fabricante)"),
         q("Efetua Corte, conforme configuração de \"TipoCorte\""),
         q("Efetua Corte Parcial no Papel (não disponivel em alguns modelos)"), q("Efetua Corte Total no papel"),
         q("Aciona a abertura da Gaveta de Dinheiro"),
         q("Emite um Beep na Impressora (não disponivel em alguns modelos)"),
         q("Reseta as configurações de Fonte Alinhamento.\nAjusta Página de Código e Espaço entre Linhas"),
         q("Pula para a própxima linha"), q("Retorna para o Inicio da Linha"),
         q("Reseta as configurações de Fonte Alinhamento")},
        false);
    FTagProcessor.AddTags(
        {q("<ad>"), q("<ae>"), q("<ce>"), q("<ean8>"), q("<ean13>"), q("<std>"), q("<inter>"), q("<code11>"),
         q("<code39>"), q("<code93>"), q("<code128>"), q("<upca>"), q("<upce>"), q("<codabar>"), q("<msi>"),
         q("<code128a>"), q("<code128b>"), q("<code128c>"), q("<qrcode>")},
        {q("Texto Alinhado a Direita"), q("Texto Alinhado a Esquerda"), q("Texto Centralizado"),
         q("Cod.Barras EAN8 - 7 numeros e 1 dig.verificador"), q("Cod.Barras EAN13 - 12 numeros e 1 dig.verificador"),
         q("Cod.Barras \"Standard 2 of 5\" - apenas números, tamanho livre"),
         q("Cod.Barras \"Interleaved 2 of 5\" - apenas números, tamanho PAR"),
         q("Cod.Barras Code11 - apenas números, tamanho livre"),
         q("Cod.Barras Code39 - Aceita: 0..9,A..Z, ,$,%,*,+,-,.,/, tamanho livre"),
         q("Cod.Barras Code93 - Aceita: 0..9,A..Z,-,., ,$,/,+,%, tamanho livre"),
         q("Cod.Barras Code128 - Todos os caracteres ASCII, tamanho livre"),
         q("Cod.Barras UPCA - 11 numeros e 1 dig.verificador"), q("Cod.Barras UPCE - 11 numeros e 1 dig.verificador"),
         q("Cod.Barras CodaBar - Aceita: 0..9,A..D,a..d,$,+,-,.,/,:, tamanho livre"),
         q("Cod.Barra MSI - Apenas números, 1 dígito verificador"), q("Cod.Barras Code128 - Subtipo A"),
         q("Cod.Barras Code128 - Subtipo B (padrão) = <code128>"),
         q("Cod.Barras Code128 - Subtipo C (informar valores em BCD)"), q("Cod.Barras QrCode")},
        true);
    FTagProcessor.AddTags({q("<abre_gaveta>"), q("<barra_mostrar>"), q("<barra_largura>"), q("<barra_altura>"),
                           q("<qrcode>"), q("<qrcode_tipo>"), q("<qrcode_largura>"), q("<qrcode_error>"), q("<bmp>")},
                          {q("Abertura de Gaveta Específica (1 ou 2)"),
                           q("Configura se deve exibir conteudo abaixo do Cod.Barras: 0-NAO; 1-SIM"),
                           q("Configura a Largura das Barras do Cod.Barras: 0 a 5. (0=default)"),
                           q("Configura a Altura do Cod.Barras: 0 a 255. (0=default)"),
                           q("Imprime QRCode de acordo com \"ConfigQRCode\""), q("Configura o Tipo de QRCode: 1,2"),
                           q("Configura a Largura do QRCode: 1 a 16"), q("Configura o Error Level do QRCode: 0 a 3"),
                           q("Imprime Imagem BMP monocromática. Conteúdo pode ser: Path da Imagem, Stream em Base64 "
                             "ou AscII Art (0 e 1)")},
                          true);
    FTagProcessor.AddTags({q("<mp>"), q("</mp>"), q("</mp_imprimir>")},
                          {q("Liga Modo de Impressão em Página (em memória)"),
                           q("Desliga Modo de Impressão Página (em memória)"),
                           q("Comanda a Impressão da Página na memória")},
                          false);
    FTagProcessor.AddTags(
        {q("<mp_direcao>"), q("<mp_esquerda>"), q("<mp_topo>"), q("<mp_largura>"), q("<mp_altura>"), q("<mp_espaco>")},
        {q("Direção Texto no Modo Página: 0-Esquerda/Direta, 1-Topo/Baixo, 2-Direita/Esquerda, 3-Baixo/Topo"),
         q("Posição Inicial Horizontal Modo Página (Esquerda)"), q("Posição Inicial Vertical Modo Página (Topo)"),
         q("Largura da Região no Modo Página"), q("Altura da Região no Modo Página"),
         q("Espaço entre Linhas na Região no Modo Página")},
        true);
    FTagProcessor.AddTags({q("</mp_configurar>")},
                          {q("Envia a configuração de Coordenadas da Região e direção do Modo Página")}, false);
    // ignorar_tags has no branch in TraduzirBlocoPadrao, so its content comes back unchanged from
    // there.
    FTagProcessor.AddTags(
        {q("<mp_pos>"), q("<logo_imprimir>"), q("<logo_kc1>"), q("<logo_kc2>"), q("<logo_fatorx>"), q("<logo_fatory>"),
         q("<ignorar_tags>")},
        {q("Define Posição X,Y no Modo Página"), q("Configura a Impressão ou não do Logo Tipo: 0-NÃO, 1-SIM (default = 1)"),
         q("Configura a posição KC1 do Logo a ser impresso. Ex: 0=48"),
         q("Configura a posição KC2 do Logo a ser impresso. Ex: 1=49"),
         q("Configura o aumento Horizonal do Logo, de 1 a 4"), q("Configura o aumento Vertical do Logo, de 1 a 4"),
         q("Ignora todas as Tags contidas no Bloco")},
        true);
}

// --- Model -------------------------------------------------------------------------------

void TKacPosPrinter::CriarComandos(TKacPosPrinterModelo modelo) {
    // Leaving an external model gives back the default device handler. The second test matters
    // because two null pointers would also compare equal.
    if (FPosPrinter == FModeloExterno && FModeloExterno)
        OnEnviarStringDevice = FOnEnviarStringDevicePadrao;
    // FPosPrinter may point at the object destroyed here, so it has to be set again before
    // anything else uses it.
    FComandosProprios.reset();
    FComandosProprios = CriarComandosModelo(modelo, *this);
    FPosPrinter = FComandosProprios.get();
}

// Swaps the command set, closing an active session first because it was configured with the old
// model's commands. The printer is not activated again here: with ControlePorta off, the caller
// must call Ativar before the next Imprimir. Setting the current model again does nothing and
// keeps the session open.
void TKacPosPrinter::SetModelo(TKacPosPrinterModelo modelo) {
    if (modelo == FModelo)
        return;
    if (FAtivo)
        Desativar();
    GravarLog(QStringLiteral("SetModelo(") + ModeloToStr(modelo) + u')');
    if (modelo == ppExterno) {
        // Checked before anything is replaced, so the old command set and FModelo survive this
        // exception, though an active session has already been closed.
        if (!FModeloExterno)
            throw EPosPrinterException(QStringLiteral("Nenhum Modelo Externo atribuído"));
        FComandosProprios.reset();
        FPosPrinter = FModeloExterno;
    } else {
        CriarComandos(modelo);
    }
    FModelo = modelo;
}

// Installs an external command set, or removes it when given null; removal ends with ppTexto as
// the model in either branch. The pointer is kept raw and not deleted here, so its owner must keep
// the object alive while it is set.
void TKacPosPrinter::SetModeloExterno(TKacPosPrinterClass* externo) {
    if (externo == FModeloExterno)
        return;
    GravarLog(QStringLiteral("SetModeloExterno()"));
    if (!externo) {
        const bool eraExterno = FPosPrinter == FModeloExterno;
        if (eraExterno) {
            // Must run before FModeloExterno is cleared: CriarComandos compares against it to
            // decide whether to restore the default device handler.
            CriarComandos(ppTexto);
            FModelo = ppTexto;
        }
        FModeloExterno = nullptr;
        if (!eraExterno)
            SetModelo(ppTexto);
        return;
    }
    if (FAtivo)
        Desativar();
    FComandosProprios.reset();
    FModeloExterno = externo;
    FPosPrinter = externo;
    FModelo = ppExterno;
    FPosPrinter->Configurar();
}

// --- Columns -------------------------------------------------------------------------------

int TKacPosPrinter::ColunasFonteCondensada() const {
    // The ratio is the width of a condensed column against a normal one, and a part column is
    // dropped. With 48 normal columns and a ratio of 0.7, 68.57 becomes 68.
    return static_cast<int>(std::trunc(ColunasFonteNormal / FPosPrinter->RazaoColunaFonte.Condensada));
}

int TKacPosPrinter::ColunasFonteExpandida() const {
    return static_cast<int>(std::trunc(ColunasFonteNormal / FPosPrinter->RazaoColunaFonte.Expandida));
}

// Follows the font state left by the tags translated so far, so the same line tag can give
// different lengths within one text. Condensed is tested first and wins when both condensed and
// expanded are on.
int TKacPosPrinter::Colunas() const {
    if (FFonteStatus.Tem(ftCondensado))
        return ColunasFonteCondensada();
    if (FFonteStatus.Tem(ftExpandido))
        return ColunasFonteExpandida();
    return ColunasFonteNormal;
}

// --- Buffer ----------------------------------------------------------------------------------

void TKacPosPrinter::BufferAdd(const QString& linha) {
    FBuffer << linha;
    VerificarBuffer();
}

void TKacPosPrinter::BufferAddStrings(const QStringList& linhas) {
    // The whole list is added before the limit is checked, so the buffer can pass LinhasBuffer by
    // more than one line.
    FBuffer << linhas;
    VerificarBuffer();
}

void TKacPosPrinter::VerificarBuffer() {
    // A limit of 0 or less turns automatic printing off. With a limit of 10, the eleventh line
    // triggers the print and all eleven go out together.
    if (LinhasBuffer > 0 && FBuffer.size() > LinhasBuffer) {
        GravarLog(QStringLiteral("Esvaziando Buffer: %1 linhas").arg(FBuffer.size()));
        Imprimir();
    }
}

// --- Activation ------------------------------------------------------------------------------

void TKacPosPrinter::SetAtivo(bool ativo) {
    if (ativo)
        Ativar();
    else
        Desativar();
}

// Both paths raise, so Ativar does not get past this call for a DLL port. The text after the first
// colon is taken as the brand: a port ending in ":epson" is reported as "Marca EPSON".
void TKacPosPrinter::PrepararHook() {
    const QString porta = FDevice.Porta();
    const qsizetype doisPontos = porta.indexOf(u':');
    const QString marca = doisPontos >= 0 ? porta.mid(doisPontos + 1).trimmed().toUpper() : QString();
    // No vendor library of a receipt printer exists on this platform.
    if (marca.isEmpty())
        throw EPosPrinterException(QStringLiteral("Nenhuma biblioteca de modo USB encontrada"));
    throw EPosPrinterException(QStringLiteral("Marca ") + marca + QStringLiteral(", não tem suporte em modo USB"));
}

// Opens the session: checks the port, may correct the model, opens the device and lets the model
// configure itself. A second call while active returns at once, which lets the query methods call
// it freely.
void TKacPosPrinter::Ativar() {
    if (FAtivo)
        return;
    // The banner is logged before the first step that can raise, so a failed activation still
    // leaves its port and timeout in the log. It shows the model as it was before the detection
    // below.
    const QString linha = QString(80, u'-');
    QString banner = QStringLiteral("\r\n") + linha + QStringLiteral("\r\nATIVAR - ") +
                     Agora("dd/MM/yy hh:mm:ss:zzz") + QStringLiteral("\r\n  - Modelo.: ") + FPosPrinter->ModeloStr +
                     QStringLiteral("\r\n  - TimeOut: ") + QString::number(FDevice.TimeOutMilissegundos()) +
                     QStringLiteral(" milissegundos\r\n  - Porta..: ") + FDevice.Porta() +
                     QStringLiteral("\r\n  - Tipo...: ") + DeviceTypeToStr(FDevice.DeviceType()).mid(2);
    if (FDevice.IsSerialPort())
        banner += QStringLiteral("\r\n  - Params.: ") + FDevice.DeviceToString();
    banner += QStringLiteral("\r\n") + linha + QStringLiteral("\r\n");
    GravarLog(banner, false, false);

    if (FDevice.IsDLLPort())
        PrepararHook();
    FDevice.LimparEventosHook();

    if (FDevice.IsSerialPort() || FDevice.DeviceType() == dtUSB) {
        // These starting values pass both tests below, so a detection that leaves them untouched
        // changes nothing and activation goes on with the chosen model.
        TKacTipoHardwareUSB tipo = hwImpressoraRecibo;
        int modelo = 0;
        FDevice.DetectarTipoEProtocoloDispositivoUSB(tipo, modelo);
        if (tipo != hwImpressoraRecibo)
            throw EPosPrinterException(QStringLiteral("Porta: ") + FDevice.Porta() +
                                       QStringLiteral(" não está conectada a uma Impressora"));
        // A detected model replaces the configured one. FAtivo is still false here, so SetModelo
        // does not try to close a session.
        if (modelo > 0)
            SetModelo(static_cast<TKacPosPrinterModelo>(modelo));
    }

    FDevice.Ativar();
    // Set before Configurar, so a nested Ativar from the model returns at once. If Configurar
    // raises, the flag is taken back and the device closed, leaving no half-open session.
    FAtivo = true;
    try {
        FPosPrinter->Configurar();
    } catch (...) {
        FAtivo = false;
        FDevice.Desativar();
        throw;
    }
    // Nothing has been initialised in this new session yet, so the first send adds the model's
    // initialisation.
    FInicializada = false;
    // -2 means not asked yet. The cached capabilities are dropped since another printer may now be
    // on the port.
    FTemGuilhotina = FTemCheque = FTemAutenticacao = FTemMICR = -2;
}

void TKacPosPrinter::Desativar() {
    if (!FAtivo)
        return;
    const QString linha = QString(80, u'-');
    GravarLog(QStringLiteral("\r\n") + linha + QStringLiteral("\r\nDESATIVAR - ") + Agora("dd/MM/yy hh:mm:ss:zzz") +
                  QStringLiteral("\r\n") + linha + QStringLiteral("\r\n"),
              false, false);
    // The state is cleared before the device is closed, so if closing raises, the object already
    // counts as inactive.
    FAtivo = false;
    FInicializada = false;
    FTemGuilhotina = FTemCheque = FTemAutenticacao = FTemMICR = -2;
    FDevice.Desativar();
}

// Opens only the device and leaves FAtivo alone, so within one session the port can be closed and
// opened many times.
void TKacPosPrinter::AtivarPorta() {
    if (FDevice.Ativo())
        return;
    GravarLog(QStringLiteral("Ativando a porta: ") + FDevice.Porta());
    FDevice.Ativar();
}

void TKacPosPrinter::DesativarPorta() {
    if (!FDevice.Ativo())
        return;
    GravarLog(QStringLiteral("Desativando a porta: ") + FDevice.Porta());
    FDevice.Desativar();
    // On a port that is not serial the next send starts with the initialisation again. A serial
    // port keeps the flag, so reopening it does not repeat those bytes.
    if (!FDevice.IsSerialPort())
        FInicializada = false;
}

// Files, parallel ports and the raw print queue are treated as write-only. The status and
// capability queries test this first, so they do not wait for an answer there.
bool TKacPosPrinter::PodeLerDaPorta() const {
    switch (FDevice.DeviceType()) {
    case dtArquivo:
    case dtParalela:
    case dtRawPrinter:
        return false;
    default:
        return true;
    }
}

// --- Printing -------------------------------------------------------------------------------

QByteArray TKacPosPrinter::CodificarPaginaDeCodigo(const QString& texto) const {
    return ConverterParaPaginaCodigo(texto, PaginaDeCodigo);
}

// Prints the buffered lines followed by texto as one block. The order is fixed: check the printer,
// take the buffer, encode, unify line breaks, then translate tags, and only then send.
void TKacPosPrinter::Imprimir(const QString& texto, bool pulaLinha, bool decodificarTags, bool codificarPagina,
                              int copias) {
    QString conteudo;
    try {
        // Without ControlePorta the caller manages the session and must have activated it; with
        // ControlePorta it is opened here on demand.
        if (!ControlePorta && !FAtivo)
            throw EPosPrinterException(QStringLiteral("Não está Ativo"));
        if (!FAtivo)
            Ativar();
        // One status read before printing. Cover, paper and offline are tested ahead of the
        // general error, so the message names the most specific cause.
        if (VerificarImpressora) {
            const TKacPosPrinterStatus s = LerStatusImpressora(1);
            if (s.Tem(stTampaAberta))
                throw EPosPrinterException(QStringLiteral("Impressora com Tampa Aberta"));
            if (s.Tem(stSemPapel))
                throw EPosPrinterException(QStringLiteral("Impressora Sem Papel"));
            if (s.Tem(stOffLine))
                throw EPosPrinterException(QStringLiteral("Impressora Desligada"));
            if (s.Tem(stErro))
                throw EPosPrinterException(QStringLiteral("Impressora em Erro"));
        }
    } catch (...) {
        // The queued lines are dropped when the checks fail, otherwise they would come out at the
        // top of the next, unrelated document.
        FBuffer.clear();
        throw;
    }
    const QString pulo = QString::fromLatin1(FPosPrinter->Cmd.PuloDeLinha);
    conteudo = FBuffer.join(pulo);
    // Emptied before sending. This ends the loop between ImprimirCmd and Imprimir, and it also
    // means that a failed send does not keep the lines for a retry.
    FBuffer.clear();
    conteudo += texto;

    GravarLog(QStringLiteral("Imprimir, Copias:%1, DecodificarTags:%2, TraduzirTags:%3")
                  .arg(copias)
                  .arg(decodificarTags ? QStringLiteral("SIM") : QStringLiteral("NAO"))
                  .arg(TraduzirTags() ? QStringLiteral("SIM") : QStringLiteral("NAO")));
    GravarLog(conteudo, true);

    QByteArray dados = codificarPagina ? CodificarPaginaDeCodigo(conteudo)
                                       : Infraestrutura::CodificacaoWin1252()->Codificar(conteudo);
    // Line breaks are unified on the encoded text before the tags are translated, so bytes 10 and
    // 13 inside a printer command are left alone. CR LF goes first so that a pair counts as one
    // break: with LF as the model's break, "A CR LF B CR C" becomes "A LF B LF C".
    const QByteArray& pl = FPosPrinter->Cmd.PuloDeLinha;
    if (pl != "\r\n")
        dados.replace("\r\n", pl);
    if (pl != "\r")
        dados.replace('\r', pl);
    if (pl != "\n")
        dados.replace('\n', pl);
    if (pulaLinha)
        dados += pl;
    // The model may adjust the data on both sides of the translation. Decoding runs once for all
    // copies, so configuration tags take effect once.
    if (decodificarTags) {
        FPosPrinter->AntesDecodificar(dados);
        dados = FTagProcessor.DecodificarTagsFormatacao(dados);
        FPosPrinter->DepoisDecodificar(dados);
    }
    // With zero copies nothing is sent, yet the buffer is already gone. Under ControlePorta each
    // copy opens and closes the port.
    for (int i = 0; i < copias; ++i)
        EnviarStringDevice(dados);
}

// Prints the pending text first, so a cut, feed or drawer command cannot overtake lines queued
// before it. The direct commands of this class go through here for that reason.
void TKacPosPrinter::ImprimirCmd(const QByteArray& bytes) {
    if (!FBuffer.isEmpty())
        Imprimir();
    EnviarStringDevice(bytes);
}

// The exit for everything printed: opens the port, adds the initialisation when due, offers the
// bytes to the handler and otherwise writes them to the device. TxRx queries do not pass through
// here.
void TKacPosPrinter::EnviarStringDevice(QByteArray dados) {
    if (dados.isEmpty())
        return;
    AtivarPorta();
    // Closes the port on every way out from here on, including the early return for handled data
    // and any exception. Errors while closing are swallowed because they would otherwise leave a
    // destructor.
    struct TFechar {
        TKacPosPrinter& p;
        ~TFechar() {
            if (p.ControlePorta) {
                try {
                    p.DesativarPorta();
                } catch (...) {
                }
            }
        }
    } fechar{*this};
    if (!FInicializada) {
        const QByteArray inicio = FPosPrinter->ComandoInicializa();
        // Data that already carries the initialisation, or a model without one, counts as
        // initialised and nothing is added.
        FInicializada = inicio.isEmpty() || dados.contains(inicio);
        // A bare Zera command goes out alone and leaves the flag false, so the initialisation is
        // left to a later send. Zerar relies on this order.
        if (!FInicializada && dados != FPosPrinter->Cmd.Zera) {
            GravarLog(QStringLiteral("EnviarStringDevice - Inicializando: ") + TraduzirBytes(inicio));
            dados.prepend(inicio);
            FInicializada = true;
        }
    }
    bool tratado = false;
    // A handler that sets tratado takes the data over and nothing is written to the device. The
    // port has been opened by then all the same.
    if (OnEnviarStringDevice)
        OnEnviarStringDevice(dados, tratado);
    if (tratado) {
        GravarLog(QStringLiteral("OnEnviarStringDevice(") + TraduzirBytes(dados) + u')');
        return;
    }
    GravarLog(QStringLiteral("EnviarStringDevice(") + TraduzirBytes(dados) + u')');
    FDevice.EnviaString(dados);
}

void TKacPosPrinter::PularLinhas(int numLinhas) {
    GravarLog(QStringLiteral("PularLinhas(%1)").arg(numLinhas));
    // 0 stands for the configured gap between receipts, not for no feed.
    ImprimirCmd(FPosPrinter->ComandoPuloLinhas(numLinhas == 0 ? LinhasEntreCupons : numLinhas));
}

// Sends the cut without looking at CortaPapel, so a caller that honours that setting tests it
// first, as TImpressoraSiTefKac::Imprimir does. The cut tags make the same test themselves.
void TKacPosPrinter::CortarPapel(bool parcial) {
    GravarLog(QStringLiteral("CortarPapel(") + (parcial ? QStringLiteral("Parcial") : QStringLiteral("Total")) + u')');
    ImprimirCmd(parcial ? FPosPrinter->Cmd.CorteParcial : FPosPrinter->Cmd.CorteTotal);
    // Gives the cutter time before the next command.
    Relogio.Esperar(500);
}

void TKacPosPrinter::AbrirGaveta(int numGaveta) {
    GravarLog(QStringLiteral("AbrirGaveta"));
    ImprimirCmd(FPosPrinter->ComandoGaveta(numGaveta));
    Relogio.Esperar(500);
}

// Resets the printer and then initialises it as two separate sends. The font state goes back to
// normal without keeping font B, unlike in Reset.
void TKacPosPrinter::Zerar() {
    GravarLog(QStringLiteral("Zerar"));
    ImprimirCmd(FPosPrinter->Cmd.Zera);
    FInicializada = false;
    FFonteStatus = TKacPosFonte{ftNormal};
    Inicializar();
}

void TKacPosPrinter::Inicializar() {
    GravarLog(QStringLiteral("Inicializar"));
    const QByteArray c = FPosPrinter->ComandoInicializa();
    // Set before sending so that EnviarStringDevice does not put the same initialisation in front
    // of itself.
    FInicializada = true;
    ImprimirCmd(c);
    // Set again because, under ControlePorta, closing a port that is not serial has just cleared
    // it.
    FInicializada = true;
}

// Resets without initialising, so the flag stays false and the next send with data adds the
// initialisation. Font B survives in the recorded state, while the other styles are forgotten.
void TKacPosPrinter::Reset() {
    GravarLog(QStringLiteral("Reset"));
    ImprimirCmd(FPosPrinter->Cmd.Zera);
    FInicializada = false;
    const bool fonteB = FFonteStatus.Tem(ftFonteB);
    FFonteStatus = TKacPosFonte{ftNormal};
    if (fonteB)
        FFonteStatus.Incluir(ftFonteB);
}

// --- Tag translation -------------------------------------------------------------------------

void TKacPosPrinter::AtualizarEstadoTag(const QString& t) {
    struct TPar {
        const char* liga;
        const char* desliga;
        TKacPosTipoFonte fonte;
    };
    // The last pair is not an open and close pair: "</fb>" selects font B and "</fa>" goes back to
    // font A.
    static const TPar pares[] = {{"<e>", "</e>", ftExpandido},   {"<a>", "</a>", ftAlturaDupla},
                                 {"<n>", "</n>", ftNegrito},     {"<s>", "</s>", ftSublinhado},
                                 {"<c>", "</c>", ftCondensado},  {"<i>", "</i>", ftItalico},
                                 {"<in>", "</in>", ftInvertido}, {"</fb>", "</fa>", ftFonteB}};
    for (const TPar& p : pares) {
        if (t == QLatin1String(p.liga)) {
            FFonteStatus.Incluir(p.fonte);
            return;
        }
        if (t == QLatin1String(p.desliga)) {
            FFonteStatus.Excluir(p.fonte);
            return;
        }
    }
    if (t == QLatin1String("</ae>"))
        FAlinhamento = alEsquerda;
    else if (t == QLatin1String("</ce>"))
        FAlinhamento = alCentro;
    else if (t == QLatin1String("</ad>"))
        FAlinhamento = alDireita;
    else if (t == QLatin1String("<mp>"))
        FModoPagina = true;
    else if (t == QLatin1String("</mp>"))
        FModoPagina = false;
    else if (t == QLatin1String("</fn>"))
        FFonteStatus = TKacPosFonte{ftNormal};
    else if (t == QLatin1String("</zera>") || t == QLatin1String("</reset>")) {
        // The bytes of "</zera>" already include the initialisation, so the flag is true and no
        // second one is added. Those of "</reset>" do not, so it is false. Both keep font B in the
        // recorded state, whereas "</fn>" clears it.
        FInicializada = t == QLatin1String("</zera>");
        const bool fonteB = FFonteStatus.Tem(ftFonteB);
        FFonteStatus = TKacPosFonte{ftNormal};
        if (fonteB)
            FFonteStatus.Incluir(ftFonteB);
    }
}

// The default bytes of a tag without content, used when the model has no translation of its own.
// It only builds bytes: the font and alignment state is changed by AtualizarEstadoTag. An unknown
// tag gives an empty result.
QByteArray TKacPosPrinter::TraduzirTagPadrao(const QString& t) {
    TKacPosPrinterClass& c = *FPosPrinter;
    auto eh = [&t](const char* nome) { return t == QLatin1String(nome); };
    if (eh("<e>")) return c.ComandoFonte(ftExpandido, true);
    if (eh("</e>")) return c.ComandoFonte(ftExpandido, false);
    if (eh("<a>")) return c.ComandoFonte(ftAlturaDupla, true);
    if (eh("</a>")) return c.ComandoFonte(ftAlturaDupla, false);
    if (eh("<n>")) return c.ComandoFonte(ftNegrito, true);
    if (eh("</n>")) return c.ComandoFonte(ftNegrito, false);
    if (eh("<s>")) return c.ComandoFonte(ftSublinhado, true);
    if (eh("</s>")) return c.ComandoFonte(ftSublinhado, false);
    if (eh("<c>")) return c.ComandoFonte(ftCondensado, true);
    if (eh("</c>")) return c.ComandoFonte(ftCondensado, false);
    if (eh("<i>")) return c.ComandoFonte(ftItalico, true);
    if (eh("</i>")) return c.ComandoFonte(ftItalico, false);
    if (eh("</fn>")) return c.Cmd.FonteNormal;
    if (eh("</fa>")) return c.ComandoFonte(ftFonteB, false);
    if (eh("</fb>")) return c.ComandoFonte(ftFonteB, true);
    if (eh("<in>")) return c.ComandoFonte(ftInvertido, true);
    if (eh("</in>")) return c.ComandoFonte(ftInvertido, false);
    if (eh("</ae>")) return c.Cmd.AlinhadoEsquerda;
    if (eh("</ce>")) return c.Cmd.AlinhadoCentro;
    if (eh("</ad>")) return c.Cmd.AlinhadoDireita;
    // The rule fills one line at the current font width, so "<c>" earlier in the text makes it
    // longer and "<e>" makes it shorter.
    if (eh("</linha_simples>")) return QByteArray(Colunas(), '-');
    if (eh("</linha_dupla>")) return QByteArray(Colunas(), '=');
    if (eh("</pular_linhas>")) return c.ComandoPuloLinhas(LinhasEntreCupons);
    // The switch is set by the logo_imprimir block and stays in ConfigLogo for later prints too.
    if (eh("</logo>")) return ConfigLogo.IgnorarLogo ? QByteArray() : c.ComandoLogo();
    // Calls itself once with the tag that TipoCorte selects; neither of those two calls back.
    if (eh("</corte>"))
        return TraduzirTagPadrao(TipoCorte == ctParcial ? QStringLiteral("</corte_parcial>")
                                                        : QStringLiteral("</corte_total>"));
    // The feed is sent even when CortaPapel is off, so the paper still comes out far enough to be
    // torn by hand.
    if (eh("</corte_parcial>"))
        return c.ComandoPuloLinhas(LinhasEntreCupons) + (CortaPapel ? c.Cmd.CorteParcial : QByteArray());
    if (eh("</corte_total>"))
        return c.ComandoPuloLinhas(LinhasEntreCupons) + (CortaPapel ? c.Cmd.CorteTotal : QByteArray());
    if (eh("</abre_gaveta>")) return c.ComandoGaveta(1);
    if (eh("</beep>")) return c.Cmd.Beep;
    if (eh("</zera>")) return c.Cmd.Zera + c.ComandoInicializa();
    if (eh("</lf>")) return c.ComandoPuloLinhas(1);
    if (eh("</cr>")) return Byte(0x0D);
    if (eh("</reset>")) return c.Cmd.Zera;
    if (eh("<mp>")) return c.Cmd.LigaModoPagina;
    // Prints the page held in memory before leaving page mode, so the closing tag alone is enough
    // to get it on paper.
    if (eh("</mp>")) return c.Cmd.ImprimePagina + c.Cmd.DesligaModoPagina;
    if (eh("</mp_imprimir>")) return c.Cmd.ImprimePagina;
    if (eh("</mp_configurar>")) return c.ComandoConfiguraModoPagina();
    return {};
}

void TKacPosPrinter::TraduzirTagHandler(const QString& tag, QByteArray& traduzida) {
    // An unsupported tag disappears from the text and does not touch the recorded state, so
    // Colunas keeps matching what the printer really does.
    if (FPosPrinter->TagsNaoSuportadas.contains(tag)) {
        traduzida.clear();
        return;
    }
    QByteArray r;
    // The model goes first and the default table only fills in for tags it declines.
    if (!FPosPrinter->TraduzirTag(tag, r))
        r = TraduzirTagPadrao(tag);
    // Runs after the translation, and also when the model supplied the bytes. A tag that changes
    // the font therefore counts only from the next tag on.
    AtualizarEstadoTag(tag);
    GravarLog(QStringLiteral("TraduzirTag(") + tag + QStringLiteral(") -> ") + TraduzirBytes(r));
    traduzida = r;
}

// Accepts three kinds of content and tries them in this order: rows of 0 and 1, Base64 data, and a
// file path. The order matters because a row of digits could also pass as Base64. Blank content
// prints nothing.
QByteArray TKacPosPrinter::ComandoImagemBmp(const QByteArray& conteudoBruto) {
    const QByteArray conteudo = conteudoBruto.trimmed();
    if (conteudo.isEmpty())
        return {};
    // The first ten characters decide, so drawn art needs a first row at least ten wide.
    const QByteArray inicio = conteudo.left(10);
    bool arte = inicio.size() == 10;
    for (char ch : inicio)
        arte = arte && (ch == '0' || ch == '1');
    if (arte) {
        const QList<QByteArray> linhas = conteudo.split('\n');
        TRasterImagem r;
        // Blank rows are dropped and each row is trimmed, which also removes a CR left at its end.
        QList<QByteArray> validas;
        for (QByteArray l : linhas) {
            l = l.trimmed();
            if (!l.isEmpty())
                validas << l;
        }
        // The widest row sets the width. Shorter rows stay blank on the right because the array
        // starts filled with zeros.
        for (const QByteArray& l : validas)
            r.Largura = std::max(r.Largura, static_cast<int>(l.size()));
        r.Altura = static_cast<int>(validas.size());
        r.Dados = QByteArray(static_cast<qsizetype>(r.BytesPorLinha()) * r.Altura, '\0');
        // Packs eight dots to a byte, leftmost dot in the highest bit. For x = 10 the byte is 10 /
        // 8 = 1 within the row and the mask is 0x80 >> 2 = 0x20. A character other than "1" leaves
        // the dot white.
        for (int y = 0; y < r.Altura; ++y)
            for (int x = 0; x < validas[y].size(); ++x)
                if (validas[y][x] == '1')
                    r.Dados[static_cast<qsizetype>(y) * r.BytesPorLinha() + x / 8] = static_cast<char>(
                        r.Dados[static_cast<qsizetype>(y) * r.BytesPorLinha() + x / 8] | (0x80 >> (x % 8)));
        if (r.Vazio())
            return {};
        return FPosPrinter->ComandoImprimirImagemRasterStr(r);
    }
    if (EhBase64(conteudo))
        return FPosPrinter->ComandoImprimirImagemRasterStr(TKacPosPrinterClass::ImagemToRaster(QByteArray::fromBase64(conteudo)));
    return FPosPrinter->ComandoImprimirImagemArquivo(QString::fromLocal8Bit(conteudo));
}

// The default result for a tag with content. Printing tags return bytes; configuration tags change
// a Config member, return nothing and so affect the tags after them. These members are not
// restored when the print ends, and unreadable content mostly leaves the current value in place.
QByteArray TKacPosPrinter::TraduzirBlocoPadrao(const QString& t, const QByteArray& conteudo) {
    TKacPosPrinterClass& c = *FPosPrinter;
    auto eh = [&t](const char* nome) { return t == QLatin1String(nome); };
    const int colunas = Colunas();
    if (eh("<ad>") || eh("<ae>") || eh("<ce>")) {
        // Longer content is cut to the line, not wrapped. Lengths are counted in encoded bytes,
        // not in characters.
        const QByteArray texto = conteudo.left(colunas);
        const qsizetype falta = colunas - texto.size();
        if (eh("<ad>"))
            return Blancos(falta) + texto;
        if (eh("<ae>"))
            return texto + Blancos(falta);
        // An odd blank goes to the right: "TOTAL" on 48 columns leaves 43 blanks, 21 before and 22
        // after.
        const qsizetype antes = falta / 2;
        return Blancos(antes) + texto + Blancos(falta - antes);
    }
    // Passes on the spelling from the table, so the model receives the tag in lower case whatever
    // t looked like.
    for (const QString& barra : kTagsCodBarras)
        if (t.compare(barra, Qt::CaseInsensitive) == 0)
            return c.ComandoCodBarras(barra, AjustarCodBarras(conteudo, barra));
    if (eh("<qrcode>")) return c.ComandoQrCode(conteudo);
    // Unreadable or empty content opens drawer 1.
    if (eh("<abre_gaveta>")) return c.ComandoGaveta(Inteiro(conteudo).value_or(1));
    if (eh("<barra_mostrar>")) {
        if (auto b = Booleano(conteudo)) ConfigBarras.MostrarCodigo = *b;
        return {};
    }
    if (eh("<barra_largura>")) {
        if (auto n = Inteiro(conteudo)) ConfigBarras.LarguraLinha = *n;
        return {};
    }
    if (eh("<barra_altura>")) {
        if (auto n = Inteiro(conteudo)) ConfigBarras.Altura = *n;
        return {};
    }
    if (eh("<qrcode_tipo>")) {
        if (auto n = Inteiro(conteudo)) ConfigQRCode.SetTipo(*n);
        return {};
    }
    if (eh("<qrcode_largura>")) {
        if (auto n = Inteiro(conteudo)) ConfigQRCode.SetLarguraModulo(*n);
        return {};
    }
    if (eh("<qrcode_error>")) {
        if (auto n = Inteiro(conteudo)) ConfigQRCode.SetErrorLevel(*n);
        return {};
    }
    if (eh("<bmp>")) return ComandoImagemBmp(conteudo);
    if (eh("<mp_direcao>")) {
        // Unlike its neighbours, this tag does not keep the old value: unreadable content or a
        // number outside 0 to 3 selects direction 0, which also keeps the cast within the range
        // offered to the user.
        const int d = Inteiro(conteudo).value_or(0);
        ConfigModoPagina.Direcao = static_cast<TKacPosDirecao>(d >= 0 && d <= 3 ? d : 0);
        return {};
    }
    if (eh("<mp_esquerda>")) {
        if (auto n = Inteiro(conteudo)) ConfigModoPagina.Esquerda = *n;
        return {};
    }
    if (eh("<mp_topo>")) {
        if (auto n = Inteiro(conteudo)) ConfigModoPagina.Topo = *n;
        return {};
    }
    if (eh("<mp_largura>")) {
        if (auto n = Inteiro(conteudo)) ConfigModoPagina.Largura = *n;
        return {};
    }
    if (eh("<mp_altura>")) {
        if (auto n = Inteiro(conteudo)) ConfigModoPagina.Altura = *n;
        return {};
    }
    if (eh("<mp_espaco>")) {
        // Only the low byte is kept, so 300 becomes 44.
        if (auto n = Inteiro(conteudo)) ConfigModoPagina.EspacoEntreLinhas = static_cast<std::uint8_t>(*n & 0xFF);
        return {};
    }
    if (eh("<mp_pos>")) {
        // Reads "x,y". A missing or unreadable part counts as 0, since value() gives an empty
        // array past the end: "10" positions at 10,0.
        const QList<QByteArray> partes = conteudo.split(',');
        const int x = Inteiro(partes.value(0)).value_or(0);
        const int y = Inteiro(partes.value(1)).value_or(0);
        return c.ComandoPosicionaModoPagina(QPoint(x, y));
    }
    if (eh("<logo_imprimir>")) {
        // The tag says whether to print the logo and the member says whether to ignore it, hence
        // the negation.
        if (auto b = Booleano(conteudo)) ConfigLogo.IgnorarLogo = !*b;
        return {};
    }
    // Stores the low byte of the number in the given setting, or leaves it alone when the content
    // is no number. The empty result means the tag itself prints nothing.
    auto byteDe = [&](std::uint8_t& destino) {
        if (auto n = Inteiro(conteudo))
            destino = static_cast<std::uint8_t>(*n & 0xFF);
        return QByteArray();
    };
    if (eh("<logo_kc1>")) return byteDe(ConfigLogo.KeyCode1);
    if (eh("<logo_kc2>")) return byteDe(ConfigLogo.KeyCode2);
    if (eh("<logo_fatorx>")) return byteDe(ConfigLogo.FatorX);
    if (eh("<logo_fatory>")) return byteDe(ConfigLogo.FatorY);
    // A tag without a branch loses its markers and keeps its content.
    return conteudo;
}

void TKacPosPrinter::TraduzirTagBlocoHandler(const QString& tag, const QByteArray& conteudo, QByteArray& traduzido) {
    // Set first so that an unsupported tag still prints its plain content, where an unsupported
    // tag without content prints nothing.
    traduzido = conteudo;
    if (FPosPrinter->TagsNaoSuportadas.contains(tag))
        return;
    // The model has the first word. When it returns false, whatever it wrote to traduzido is
    // replaced by the default below.
    if (FPosPrinter->TraduzirTagBloco(tag, conteudo, traduzido))
        return;
    traduzido = TraduzirBlocoPadrao(tag, conteudo);
    GravarLog(QStringLiteral("TraduzirTagBloco(") + tag + QStringLiteral(", ") + TraduzirBytes(conteudo) +
              QStringLiteral(") -> ") + TraduzirBytes(traduzido));
}

// Reduces the content to what the barcode type can carry before the model builds the command.
// Invalid characters are dropped silently, not reported. Types without a branch, such as code128,
// pass through unchanged apart from the length limit.
QByteArray TKacPosPrinter::AjustarCodBarras(const QByteArray& codigo, const QString& tag) const {
    auto soDigitos = [](const QByteArray& s) {
        QByteArray r;
        for (char c : s)
            if (c >= '0' && c <= '9')
                r += c;
        return r;
    };
    // Brings the digits to exactly n. "123" for ean13 becomes "000000000123", while a full
    // 13-digit code loses its last digit, the check digit, and keeps the first 12.
    auto preencher = [](QByteArray s, int n) {
        if (s.size() > n)
            return s.left(n);
        return QByteArray(n - s.size(), '0') + s;
    };
    auto filtrar = [&codigo](auto&& aceita) {
        QByteArray r;
        for (char c : codigo)
            if (aceita(static_cast<unsigned char>(c)))
                r += c;
        return r;
    };
    const QString t = tag.toLower();
    QByteArray r = codigo;
    if (t == QLatin1String("<upca>"))
        r = preencher(soDigitos(codigo), 11);
    else if (t == QLatin1String("<ean13>"))
        r = preencher(soDigitos(codigo), 12);
    else if (t == QLatin1String("<ean8>"))
        r = preencher(soDigitos(codigo), 7);
    else if (t == QLatin1String("<upce>") || t == QLatin1String("<code128c>") || t == QLatin1String("<std>") ||
             t == QLatin1String("<code11>") || t == QLatin1String("<msi>"))
        r = soDigitos(codigo);
    else if (t == QLatin1String("<inter>")) {
        // Interleaved 2 of 5 encodes digits in pairs, so an odd count gets a leading zero: "123"
        // becomes "0123".
        r = soDigitos(codigo);
        if (r.size() % 2)
            r.prepend('0');
    } else if (t == QLatin1String("<code39>"))
        r = filtrar([](unsigned char c) {
            // Lower-case letters are not converted but dropped: "Ab1" becomes "A1".
            return c == ' ' || c == '$' || c == '%' || c == '*' || c == '+' || c == '-' || c == '.' || c == '/' ||
                   (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
        });
    else if (t == QLatin1String("<code93>"))
        r = filtrar([](unsigned char c) { return c <= 127; });
    else if (t == QLatin1String("<codabar>"))
        r = filtrar([](unsigned char c) {
            return c == '$' || c == '+' || c == '-' || c == '.' || c == '/' || c == ':' || (c >= '0' && c <= '9') ||
                   (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd');
        });
    // Caps the data at 255 bytes, the largest length one byte can hold.
    return r.left(255);
}

// --- Queries --------------------------------------------------------------------------------

QByteArray TKacPosPrinter::TxRx(const QByteArray& cmd, int bytesToRead, int timeoutMs, bool aguardarTerminador) {
    // Discards old input first, so the answer read below belongs to this command and not to an
    // earlier one.
    FDevice.Limpar();
    GravarLog(QStringLiteral("TX -> ") + TraduzirBytes(cmd));
    // 0 means the device's own timeout. A TCP port gets at least 1500 ms, so an explicit 500
    // becomes 1500 there.
    int timeout = timeoutMs == 0 ? FDevice.TimeOutMilissegundos() : timeoutMs;
    if (FDevice.IsTCPPort() && timeout < 1500)
        timeout = 1500;
    // Both settings are changed for this exchange only. They are restored on the normal path and
    // in the handler, so a failed query does not leave later prints with its timeout.
    const int timeoutSalvo = FDevice.TimeOutMilissegundos();
    const int intervaloSalvo = FDevice.SendBytesInterval();
    FDevice.SetTimeOutMilissegundos(timeout);
    QByteArray resposta;
    try {
        if (!cmd.isEmpty()) {
            FDevice.SetSendBytesInterval(0);
            FDevice.EnviaString(cmd);
            Relogio.Esperar(10);
        }
        // bytesToRead has two meanings: normally the number of bytes expected, but with
        // aguardarTerminador the code of the character that ends the answer.
        resposta = aguardarTerminador ? FDevice.LeString(timeout, 0, static_cast<char>(bytesToRead))
                                      : FDevice.LeString(timeout, bytesToRead);
    } catch (...) {
        FDevice.SetTimeOutMilissegundos(timeoutSalvo);
        FDevice.SetSendBytesInterval(intervaloSalvo);
        throw;
    }
    FDevice.SetTimeOutMilissegundos(timeoutSalvo);
    FDevice.SetSendBytesInterval(intervaloSalvo);
    GravarLog(QStringLiteral("RX <- ") + TraduzirBytes(resposta));
    return resposta;
}

// Asks the model for the status, up to tentativas times, and leaves session and port as it found
// them. A count below 1 is treated as 1. On a write-only port it returns stApenasEscrita without
// touching the device.
TKacPosPrinterStatus TKacPosPrinter::LerStatusImpressora(int tentativas) {
    if (tentativas < 1)
        tentativas = 1;
    GravarLog(QStringLiteral("LerStatusImpressora( %1 )").arg(tentativas));
    if (!PodeLerDaPorta())
        return TKacPosPrinterStatus{stApenasEscrita};
    // Taken before Ativar, which opens the device as well. Reading them later would make the
    // session and port look open from the start and restaurar would leave them so.
    const bool ativoAntes = FAtivo;
    const bool portaAntes = FDevice.Ativo();
    TKacPosPrinterStatus status;
    auto restaurar = [&] {
        if (!ativoAntes)
            Desativar();
        if (ControlePorta && !portaAntes)
            DesativarPorta();
    };
    try {
        Ativar();
        AtivarPorta();
        for (int i = 0; i < tentativas; ++i) {
            // Each attempt starts from an empty status, so a read error from an earlier try does
            // not stick to a good one.
            status = TKacPosPrinterStatus{};
            FPosPrinter->LerStatus(status);
            if (!status.Tem(stErroLeitura))
                break;
        }
        // Some drawers signal the other way round. The correction is made once, after the last
        // attempt, since doing it in each round could cancel itself out.
        if (ConfigGaveta.SinalInvertido)
            status.Inverter(stGavetaAberta);
    } catch (...) {
        restaurar();
        throw;
    }
    restaurar();
    if (!status.Vazio()) {
        QString nomes;
        // Relies on stErro being the first and stBOF the last status value, as in kNomesStatus.
        for (int s = stErro; s <= stBOF; ++s)
            if (status.Tem(static_cast<TKacPosTipoStatus>(s)))
                nomes += TipoStatusToStr(static_cast<TKacPosTipoStatus>(s)) + QStringLiteral(", ");
        GravarLog(QStringLiteral("   ") + nomes);
    }
    return status;
}

// Same session and port handling as LerStatusImpressora, but a write-only port raises here because
// an empty text could not be told from a printer with nothing to say.
QString TKacPosPrinter::LerInfoImpressora() {
    GravarLog(QStringLiteral("LerInfoImpressora"));
    if (!PodeLerDaPorta())
        throw EPosPrinterException(QStringLiteral("Leitura de Informações não disponível na porta: ") +
                                   DeviceTypeToStr(FDevice.DeviceType()));
    const bool ativoAntes = FAtivo;
    const bool portaAntes = FDevice.Ativo();
    auto restaurar = [&] {
        if (!ativoAntes)
            Desativar();
        if (ControlePorta && !portaAntes)
            DesativarPorta();
    };
    QString r;
    try {
        Ativar();
        AtivarPorta();
        r = FPosPrinter->LerInfo();
    } catch (...) {
        restaurar();
        throw;
    }
    restaurar();
    if (!r.isEmpty())
        GravarLog(QStringLiteral("   ") + r, true);
    return r;
}

// Fills all four cached capabilities from one query, so asking for one of them answers the others
// too. On a write-only port they become -1, which differs from -2 and therefore stops further
// attempts.
void TKacPosPrinter::LerCapacidades() {
    if (!PodeLerDaPorta()) {
        FTemGuilhotina = FTemCheque = FTemAutenticacao = FTemMICR = -1;
        return;
    }
    // A run of CR and LF counts as one separator, so CR LF gives no empty line in between.
    const QStringList linhas = LerInfoImpressora().split(QRegularExpression(QStringLiteral("[\r\n]+")));
    // Finds the first "nome=value" line and reads its number; a missing name or a value that is no
    // number gives 0. "Guilhotina=1" gives 1.
    auto valor = [&linhas](const char* nome) {
        const QString prefixo = QString::fromLatin1(nome) + u'=';
        for (const QString& l : linhas)
            if (l.startsWith(prefixo))
                return l.mid(prefixo.size()).trimmed().toInt();
        return 0;
    };
    // Assigned after the query, because the Ativar and Desativar inside it put these members back
    // to -2.
    FTemGuilhotina = valor("Guilhotina");
    FTemCheque = valor("Cheque");
    FTemAutenticacao = valor("Autenticacao");
    FTemMICR = valor(" MICR");
}

// Asks the printer on the first call only and answers from the cache until Ativar or Desativar
// clears it. -1 means the port cannot be read, so a nonzero test alone does not prove a cutter.
// The next three work the same way.
int TKacPosPrinter::TemGuilhotina() {
    if (FTemGuilhotina == -2)
        LerCapacidades();
    return FTemGuilhotina;
}
int TKacPosPrinter::TemCheque() {
    if (FTemCheque == -2)
        LerCapacidades();
    return FTemCheque;
}
int TKacPosPrinter::TemAutenticacao() {
    if (FTemAutenticacao == -2)
        LerCapacidades();
    return FTemAutenticacao;
}
int TKacPosPrinter::TemMICR() {
    if (FTemMICR == -2)
        LerCapacidades();
    return FTemMICR;
}

// --- Logos and images ------------------------------------------------------------------------

void TKacPosPrinter::ImprimirLogo(int kc1, int kc2, int fatorX, int fatorY) {
    GravarLog(QStringLiteral("ImprimirLogo( %1, %2, %3, %4 )").arg(kc1).arg(kc2).arg(fatorX).arg(fatorY));
    // A negative argument keeps the configured value. Others are stored in ConfigLogo, so they
    // also apply to later logo tags, not just to this print.
    if (kc1 >= 0) ConfigLogo.KeyCode1 = static_cast<std::uint8_t>(kc1);
    if (kc2 >= 0) ConfigLogo.KeyCode2 = static_cast<std::uint8_t>(kc2);
    if (fatorX >= 0) ConfigLogo.FatorX = static_cast<std::uint8_t>(fatorX);
    if (fatorY >= 0) ConfigLogo.FatorY = static_cast<std::uint8_t>(fatorY);
    ImprimirCmd(FPosPrinter->ComandoLogo());
}

void TKacPosPrinter::GravarLogoArquivo(const QString& arquivoBmp, int kc1, int kc2) {
    GravarLog(QStringLiteral("GravarLogoArquivo( %1, %2, %3 )").arg(arquivoBmp).arg(kc1).arg(kc2));
    if (kc1 >= 0) ConfigLogo.KeyCode1 = static_cast<std::uint8_t>(kc1);
    if (kc2 >= 0) ConfigLogo.KeyCode2 = static_cast<std::uint8_t>(kc2);
    // The model takes the key codes from the configuration, not from arguments, so they must be
    // stored before this call.
    ImprimirCmd(FPosPrinter->ComandoGravarLogoArquivo(arquivoBmp));
}

void TKacPosPrinter::GravarLogoStream(QIODevice& bmp, int kc1, int kc2) {
    GravarLog(QStringLiteral("GravarLogoStream( %1 bytes, %2, %3 )").arg(bmp.size()).arg(kc1).arg(kc2));
    if (kc1 >= 0) ConfigLogo.KeyCode1 = static_cast<std::uint8_t>(kc1);
    if (kc2 >= 0) ConfigLogo.KeyCode2 = static_cast<std::uint8_t>(kc2);
    ImprimirCmd(FPosPrinter->ComandoGravarLogoStream(bmp));
}

void TKacPosPrinter::ApagarLogo(int kc1, int kc2) {
    GravarLog(QStringLiteral("ApagarLogo( %1, %2 )").arg(kc1).arg(kc2));
    if (kc1 >= 0) ConfigLogo.KeyCode1 = static_cast<std::uint8_t>(kc1);
    if (kc2 >= 0) ConfigLogo.KeyCode2 = static_cast<std::uint8_t>(kc2);
    ImprimirCmd(FPosPrinter->ComandoApagarLogo());
}

// A file that is not a monochrome BMP is logged and skipped without an exception, so the caller
// gets no sign that nothing was printed.
void TKacPosPrinter::ImprimirImagemArquivo(const QString& arquivoBmp) {
    if (!ValidaLogoBmp(arquivoBmp)) {
        GravarLog(QStringLiteral("ImprimirImagemArquivo( ") + arquivoBmp + QStringLiteral(" ) é inválido"));
        return;
    }
    GravarLog(QStringLiteral("ImprimirImagemArquivo( ") + arquivoBmp + QStringLiteral(" )"));
    ImprimirCmd(FPosPrinter->ComandoImprimirImagemArquivo(arquivoBmp));
}

void TKacPosPrinter::ImprimirImagemStream(QIODevice& bmp) {
    GravarLog(QStringLiteral("ImprimirImagemStream( %1 bytes )").arg(bmp.size()));
    ImprimirCmd(FPosPrinter->ComandoImprimirImagemStream(bmp));
}

void TKacPosPrinter::ImprimirImagemRasterStr(const TRasterImagem& raster) {
    GravarLog(QStringLiteral("ImprimirImagemRasterStr( %1 bytes, %2, %3 )")
                  .arg(raster.Dados.size())
                  .arg(raster.Largura)
                  .arg(raster.Altura));
    ImprimirCmd(FPosPrinter->ComandoImprimirImagemRasterStr(raster));
}

// Reads just the header: the "BM" mark, one colour plane and one bit per pixel. The image data
// itself is not checked.
bool TKacPosPrinter::ValidaLogoBmp(const QString& arquivo) const {
    const QString nome = arquivo.trimmed();
    if (nome.isEmpty() || !QFile::exists(nome))
        return false;
    QFile f(nome);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // 30 bytes reach exactly to the end of the bit depth field, which lies at offsets 28 and 29.
    // The size test also keeps the reads below inside the array.
    const QByteArray h = f.read(30);
    if (h.size() < 30 || !h.startsWith("BM"))
        return false;
    // BMP numbers are little-endian: the bytes 01 00 give 1. The casts keep a byte above 127 from
    // turning negative.
    auto le16 = [&h](int i) { return static_cast<unsigned char>(h[i]) | (static_cast<unsigned char>(h[i + 1]) << 8); };
    return le16(26) == 1 && le16(28) == 1;
}

// --- Sizes -----------------------------------------------------------------------------------

int TKacPosPrinter::CalcularAlturaTexto(int linhas) const {
    // A spacing of 0 counts as 60. Three lines then take 3 * (60 + 2) = 186, and with a spacing of
    // 30 they take 3 * 32 = 96.
    return linhas * ((EspacoEntreLinhas == 0 ? 60 : EspacoEntreLinhas) + 2);
}

int TKacPosPrinter::CalcularLinhasAltura(int altura) const {
    const double q = static_cast<double>(altura) / (EspacoEntreLinhas + 2);
    return static_cast<int>(std::nearbyint(q)); // the default rounding mode: halves to even
}

// Finds the first limit above the text length and derives the height from that QR version, whose
// side is 21 + 4 * v modules with v starting at 0. For 25 characters v is 1 and the result is (21
// + 4 + 10) * 8 = 280. The comparison is strict, so exactly 20 characters already move to the next
// size, and 600 or more raise.
int TKacPosPrinter::CalcularAlturaQRCodeAlfaNumM(const QString& dados) const {
    static const int limites[] = {20, 38, 61, 90, 122, 154, 178, 221, 262, 311, 366, 419, 483, 528, 600};
    const auto tamanho = dados.size();
    for (int v = 0; v < 15; ++v)
        if (limites[v] > tamanho)
            return (21 + 4 * v + 10) * 8;
    throw EPosPrinterException(QStringLiteral("QRCode muito grande"));
}

// Builds only the tag text; nothing changes until it is printed with tag decoding on. The closing
// "</mp_configurar>" must stay last, since it sends the values the tags before it have stored.
QString TKacPosPrinter::ConfigurarRegiaoModoPagina(int esquerda, int topo, int altura, int largura,
                                                   int direcao) const {
    return QStringLiteral("<mp_direcao>%1</mp_direcao><mp_esquerda>%2</mp_esquerda><mp_topo>%3</mp_topo>"
                          "<mp_altura>%4</mp_altura><mp_largura>%5</mp_largura><mp_espaco>%6</mp_espaco>"
                          "</mp_configurar>")
        .arg(direcao)
        .arg(esquerda)
        .arg(topo)
        .arg(altura)
        .arg(largura)
        .arg(EspacoEntreLinhas);
}

void TKacPosPrinter::ImprimirTags() {
    GravarLog(QStringLiteral("ImprimirTags"));
    QStringList tags;
    RetornarTags(tags, true);
    // Discards lines queued by others, so the tag list comes out alone.
    FBuffer.clear();
    // The list is wrapped in ignorar_tags so that the tags are printed by name and not carried
    // out. The reset, the condensed font and the cut stay outside it and do take effect.
    FBuffer << QStringLiteral("</zera><c><ignorar_tags>") << tags << QStringLiteral("</ignorar_tags>")
            << QStringLiteral("</corte_total>");
    Imprimir();
}

// --- Log -------------------------------------------------------------------------------------

QString TKacPosPrinter::TraduzirBytes(const QByteArray& bytes) {
    // Makes command bytes readable in the log: named control codes in brackets, printable ASCII as
    // it is, and other bytes as a decimal number. The bytes 1B 40 80 become "[ESC]@[128]".
    QString r;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        switch (b) {
        case 0x00: r += QStringLiteral("[NUL]"); break;
        case 0x01: r += QStringLiteral("[SOH]"); break;
        case 0x02: r += QStringLiteral("[STX]"); break;
        case 0x03: r += QStringLiteral("[ETX]"); break;
        case 0x05: r += QStringLiteral("[ENQ]"); break;
        case 0x06: r += QStringLiteral("[ACK]"); break;
        case 0x08: r += QStringLiteral("[BS]"); break;
        case 0x09: r += QStringLiteral("[TAB]"); break;
        case 0x0A: r += QStringLiteral("[LF]"); break;
        case 0x0C: r += QStringLiteral("[FF]"); break;
        case 0x0D: r += QStringLiteral("[CR]"); break;
        case 0x11: r += QStringLiteral("[WAK]"); break;
        case 0x15: r += QStringLiteral("[NAK]"); break;
        case 0x1B: r += QStringLiteral("[ESC]"); break;
        case 0x1C: r += QStringLiteral("[FS]"); break;
        case 0x1D: r += QStringLiteral("[GS]"); break;
        default:
            if (b >= 32 && b <= 126)
                r += QChar::fromLatin1(static_cast<char>(b));
            else
                r += u'[' + QString::number(b) + u']';
        }
    }
    return r;
}

// Offers the line to OnGravarLog first and then appends it to ArqLOG, unless the handler marked it
// as handled. Without a handler and a file name it returns before doing any work.
void TKacPosPrinter::GravarLog(const QString& texto, bool traduz, bool adicionaTempo) {
    if (!OnGravarLog && ArqLOG.isEmpty())
        return;
    QString linha = texto;
    // Only control characters are replaced, so accented letters stay legible, unlike in
    // TraduzirBytes.
    if (traduz) {
        linha.clear();
        for (QChar c : texto) {
            if (c.unicode() < 32)
                linha += TraduzirBytes(QByteArray(1, static_cast<char>(c.unicode())));
            else
                linha += c;
        }
    }
    bool tratado = false;
    if (OnGravarLog)
        OnGravarLog(linha, tratado);
    if (tratado || ArqLOG.isEmpty())
        return;
    // Added after the handler has run, so the handler receives the line without the time.
    if (adicionaTempo)
        linha = QStringLiteral("-- ") + Agora("dd/MM hh:mm:ss:zzz") + QStringLiteral(" - ") + linha;
    QFile f(ArqLOG);
    // A log file that cannot be opened is ignored, so logging problems do not stop a print.
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(linha.toUtf8() + "\n");
}

// --- Probe ---------------------------------------------------------------------------------------

std::unique_ptr<TKacPosPrinter> TKacPosPrinter::CriarCloneSondaStatus() const {
    // Builds a separate printer object for status reads, with its own session, buffer and device
    // state, so that probing does not disturb those of the original.
    auto clone = std::make_unique<TKacPosPrinter>();
    // The external command set belongs to someone else and is not shared with the clone, which
    // then keeps the model it was constructed with.
    if (FModelo != ppExterno)
        clone->SetModelo(FModelo);
    clone->Device().Serial() = FDevice.Serial();
    clone->Device().SetSendBytesInterval(FDevice.SendBytesInterval());
    clone->SetPorta(FDevice.Porta());
    clone->Device().SetTimeOutMilissegundos(500);
    // A print never waits for the probe's read: the probe gives the port up.
    clone->Device().CedePorta = true;
    // Makes LerStatusImpressora close the port again after each read, so the probe does not hold
    // it between reads.
    clone->ControlePorta = true;
    // Without the drawer setting, the clone would report an inverted drawer signal the wrong way
    // round.
    clone->ConfigGaveta = ConfigGaveta;
    return clone;
}

// True only when a probe can neither cut into pending text nor compete for an open port, and when
// an answer can be expected at all. ppTexto, write-only, DLL and blank ports are ruled out for the
// latter reason.
bool TKacPosPrinter::PodeSondarStatus() const {
    return FBuffer.isEmpty() && !FDevice.Ativo() && PodeLerDaPorta() && FModelo != ppTexto &&
           !FDevice.IsDLLPort() && !FDevice.Porta().trimmed().isEmpty();
}

// Turns the status read after a print into a message for the user; an empty result means no
// problem was found. documento names what was printed and orientacao is added at the end as
// advice.
QString FalhaStatusAposImpressao(const TKacPosPrinterStatus& status, const QString& documento,
                                 const QString& orientacao) {
    // Tested first, because without a real answer the other flags prove nothing. The print is
    // reported as unconfirmed, not as failed.
    if (status.Tem(stErroLeitura) || status.Tem(stApenasEscrita))
        return QStringLiteral("Impressora sem resposta ao status depois do %1: a impressao nao foi confirmada. %2")
            .arg(documento, orientacao);
    QStringList falhas;
    // Only these four count as failures; low paper or an open drawer does not. With stSemPapel and
    // stTampaAberta set, the brackets hold "stSemPapel, stTampaAberta", in the order of this list.
    for (const TKacPosTipoStatus s : {stOffLine, stSemPapel, stTampaAberta, stErro})
        if (status.Tem(s)) falhas << TipoStatusToStr(s);
    if (falhas.isEmpty()) return {};
    return QStringLiteral("Impressora com problema depois do %1 (%2). %3")
        .arg(documento, falhas.join(QStringLiteral(", ")), orientacao);
}

} // namespace Kestro::PDV::Impressao
