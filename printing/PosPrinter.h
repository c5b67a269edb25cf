#pragma once
// TKacPosPrinter: the receipt printer through which every receipt is
// printed. Callers hand it text in the printer tag language ("<n>bold</n>",
// "</corte>", "<qrcode>…</qrcode>", the 78 tags of RetornarTags); it turns
// the tags into the command bytes of the configured model (Modelo), converts
// the plain text into the printer's code page and sends the result through
// its device port. It also reads the printer's status and identification,
// drives its page mode, logos, images and cheque station, and logs every step.
//
// Not thread-safe: one instance belongs to one thread. The status probe uses
// a clone of its own (CriarCloneSondaStatus) on a pool thread; the device
// layer's per-port lock keeps the two from interleaving on the wire, and the
// probe's clone yields the port to a print that asks for it.
// Every failure is an exception (EPosPrinterException for its own refusals,
// EKacDevice for the port's); a failing status query becomes stErroLeitura.
#include <QByteArray>
#include <QIODevice>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "printing/Cheque.h"
#include "printing/PosPrinterClass.h"
#include "printing/TagProcessor.h"
#include "printing/TiposPosPrinter.h"
#include "printing/device/Dispositivo.h"

namespace Kestro::PDV::Impressao {

// Receives a log line; setting tratado keeps it out of ArqLOG.
using TKacGravarLog = std::function<void(const QString& linha, bool& tratado)>;
// Takes over the transmission of the final bytes; tratado set means sent.
using TKacEnviarStringDevice = std::function<void(const QByteArray& dados, bool& tratado)>;
using TKacPosOnAguardarCheque =
    std::function<void(TKacPosPrinterStatus status, TKacPosOperacaoCheque operacao, bool& cancelarEspera)>;

// The waits of the printer (after a cut or drawer, between queries, the
// cheque wait); tests put a clock of their own here.
struct TRelogioImpressora {
    std::function<void(int ms)> Esperar;
    std::function<qint64()> AgoraMs;
};
TRelogioImpressora RelogioPadrao();

class TKacPosPrinter {
public:
    TKacPosPrinter();
    ~TKacPosPrinter();
    TKacPosPrinter(const TKacPosPrinter&) = delete;
    TKacPosPrinter& operator=(const TKacPosPrinter&) = delete;

    // --- Settings ----------------------------------------------------------
    TKacPosPrinterModelo Modelo() const { return FModelo; }
    // Deactivates, logs "SetModelo(<name>)" and creates the model's command set;
    // ppExterno without ModeloExterno raises "Nenhum Modelo Externo atribuído".
    void SetModelo(TKacPosPrinterModelo modelo);
    // A command set supplied by the owner (ppExterno); not owned. Null selects ppTexto.
    TKacPosPrinterClass* ModeloExterno() const { return FModeloExterno; }
    void SetModeloExterno(TKacPosPrinterClass* externo);

    QString Porta() const { return FDevice.Porta(); }
    void SetPorta(const QString& porta) { FDevice.SetPorta(porta); }
    TKacDevice& Device() { return FDevice; }
    const TKacDevice& Device() const { return FDevice; }

    TKacPosPaginaCodigo PaginaDeCodigo = pc850;
    int ColunasFonteNormal = 48;
    std::uint8_t EspacoEntreLinhas = 0;
    TKacECFConfigBarras ConfigBarras;
    TKacConfigQRCode ConfigQRCode;
    TKacConfigLogo ConfigLogo;
    TKacConfigGaveta ConfigGaveta;
    TKacConfigModoPagina ConfigModoPagina;
    int LinhasEntreCupons = 0;
    bool CortaPapel = true;
    TKacPosTipoCorte TipoCorte = ctTotal;
    bool TraduzirTags() const { return FTagProcessor.TraduzirTags; }
    void SetTraduzirTags(bool v) { FTagProcessor.TraduzirTags = v; }
    bool IgnorarTags() const { return FTagProcessor.IgnorarTags; }
    void SetIgnorarTags(bool v) { FTagProcessor.IgnorarTags = v; }
    // Lines in Buffer above which it prints by itself; 0 never.
    int LinhasBuffer = 0;
    // The port is opened for each transmission and closed after it.
    bool ControlePorta = false;
    // Imprimir reads the status first and refuses a printer that is not ready.
    bool VerificarImpressora = false;
    TKacGravarLog OnGravarLog;
    QString ArqLOG;
    TKacEnviarStringDevice OnEnviarStringDevice;
    TKacPosOnAguardarCheque OnAguardarCheque;
    TRelogioImpressora Relogio = RelogioPadrao();
    // Remembers the current OnEnviarStringDevice as the one restored when an
    // external model is left (the value set up with the component).
    void Carregado() { FOnEnviarStringDevicePadrao = OnEnviarStringDevice; }

    // --- State ---------------------------------------------------------------
    TKacPosPrinterClass& PosPrinter() const { return *FPosPrinter; }
    TKacTagProcessor& TagProcessor() { return FTagProcessor; }
    const QStringList& TagsNaoSuportadas() const { return FPosPrinter->TagsNaoSuportadas; }
    bool Ativo() const { return FAtivo; }
    void SetAtivo(bool ativo);
    bool Inicializada() const { return FInicializada; }
    bool ModoPagina() const { return FModoPagina; }
    TKacPosFonte FonteStatus() const { return FFonteStatus; }
    TKacPosTipoAlinhamento Alinhamento() const { return FAlinhamento; }

    // Lines waiting to be printed; every change checks LinhasBuffer.
    const QStringList& Buffer() const { return FBuffer; }
    void BufferAdd(const QString& linha);
    void BufferAddStrings(const QStringList& linhas);
    void BufferClear() { FBuffer.clear(); }

    int Colunas() const;
    int ColunasFonteExpandida() const;
    int ColunasFonteCondensada() const;

    // -2 not read yet, -1 cannot be read on this port, 0 absent, 1 present.
    int TemGuilhotina();
    int TemCheque();
    int TemAutenticacao();
    int TemMICR();

    // --- Operations ------------------------------------------------------------
    void Ativar();
    void Desativar();
    void Imprimir(const QString& texto = {}, bool pulaLinha = false, bool decodificarTags = true,
                  bool codificarPagina = true, int copias = 1);
    void ImprimirLinha(const QString& texto) { Imprimir(texto, true, true, true, 1); }
    // Prints what Buffer holds, then sends the bytes as they stand.
    void ImprimirCmd(const QByteArray& bytes);
    void PularLinhas(int numLinhas = 0);
    void CortarPapel(bool parcial = false);
    void AbrirGaveta(int numGaveta = 1);
    void Zerar();
    void Inicializar();
    void Reset();
    // Never raises for a query that fails: stErroLeitura. A port that cannot be
    // read answers [stApenasEscrita] without being touched.
    TKacPosPrinterStatus LerStatusImpressora(int tentativas = 1);
    QString LerInfoImpressora();
    bool PodeLerDaPorta() const;
    // One query: the command, then BytesToRead bytes (or up to the byte of
    // that value with aguardarTerminador); timeout 0 is the device's, at
    // least 1500 ms on TCP.
    QByteArray TxRx(const QByteArray& cmd, int bytesToRead = 1, int timeoutMs = 0, bool aguardarTerminador = false);

    void ImprimirLogo(int kc1 = -1, int kc2 = -1, int fatorX = -1, int fatorY = -1);
    void GravarLogoArquivo(const QString& arquivoBmp, int kc1 = -1, int kc2 = -1);
    void GravarLogoStream(QIODevice& bmp, int kc1 = -1, int kc2 = -1);
    void ApagarLogo(int kc1 = -1, int kc2 = -1);
    void ImprimirImagemArquivo(const QString& arquivoBmp);
    void ImprimirImagemStream(QIODevice& bmp);
    void ImprimirImagemRasterStr(const TRasterImagem& raster);
    // A monochrome BMP file ("BM", one plane, one bit per pixel).
    bool ValidaLogoBmp(const QString& arquivo) const;

    int CalcularAlturaTexto(int linhas) const;
    int CalcularLinhasAltura(int altura) const;
    // Height in dots of a QR code of that text; "QRCode muito grande" from 600 characters.
    int CalcularAlturaQRCodeAlfaNumM(const QString& dados) const;
    QString ConfigurarRegiaoModoPagina(int esquerda, int topo, int altura, int largura, int direcao) const;
    QByteArray AjustarCodBarras(const QByteArray& codigo, const QString& tag) const;
    void RetornarTags(QStringList& lista, bool incluiAjuda) const { FTagProcessor.RetornarTags(lista, incluiAjuda); }
    void ImprimirTags();
    void GravarLog(const QString& texto, bool traduz = false, bool adicionaTempo = true);
    // Control bytes made readable ("[ESC]", "[LF]", "[200]").
    static QString TraduzirBytes(const QByteArray& bytes);

    // --- Cheques -----------------------------------------------------------------
    TKacPosCheques& Cheques() { return *FCheques; }
    void ImprimirCheque(int codBanco, Kestro::Currency valor, const QDate& dataEmissao, const QString& favorecido,
                        const QString& cidade, const QString& complemento, bool lerCMC7, int segundosEspera);
    void ImprimirTextoCheque(int x, int y, const QString& texto, bool aguardaCheque, int segundosEspera);
    void EjetarCheque();
    void LerCMC7(bool aguardaCheque, int segundosEspera);
    QString LeituraCheque();

    // A short-lived copy for the status probe: same model, port and serial
    // settings, read time-out 500 ms (1.5 s on TCP), ControlePorta on, its
    // device yielding the port (CedePorta): a print that asks for the port
    // ends the probe's read, which then reads as stErroLeitura.
    std::unique_ptr<TKacPosPrinter> CriarCloneSondaStatus() const;
    // The probe's conditions: empty buffer, device closed, readable port,
    // model not ppTexto, not a hook port, port not blank.
    bool PodeSondarStatus() const;

    // Used by the command sets.
    void AtivarPorta();
    void DesativarPorta();

private:
    void CriarComandos(TKacPosPrinterModelo modelo);
    void RegistrarTags();
    void VerificarBuffer();
    void EnviarStringDevice(QByteArray dados);
    QByteArray CodificarPaginaDeCodigo(const QString& texto) const;
    void TraduzirTagHandler(const QString& tag, QByteArray& traduzida);
    void TraduzirTagBlocoHandler(const QString& tag, const QByteArray& conteudo, QByteArray& traduzido);
    QByteArray TraduzirTagPadrao(const QString& tag);
    QByteArray TraduzirBlocoPadrao(const QString& tag, const QByteArray& conteudo);
    QByteArray ComandoImagemBmp(const QByteArray& conteudo);
    void AtualizarEstadoTag(const QString& tag);
    void PrepararHook();
    void LerCapacidades();
    bool AguardarCheque(TKacPosOperacaoCheque operacao, int segundosEspera);
    QByteArray TextoNaPosicaoCheque(QPoint posicao, const QString& texto);
    QByteArray PreambuloModoPaginaCheque();
    QByteArray FimModoPaginaCheque();

    TKacDevice FDevice;
    TKacTagProcessor FTagProcessor;
    TKacPosPrinterModelo FModelo = ppTexto;
    std::unique_ptr<TKacPosPrinterClass> FComandosProprios;
    TKacPosPrinterClass* FPosPrinter = nullptr;
    TKacPosPrinterClass* FModeloExterno = nullptr;
    TKacEnviarStringDevice FOnEnviarStringDevicePadrao;
    std::unique_ptr<TKacPosCheques> FCheques;
    QStringList FBuffer;
    bool FAtivo = false;
    bool FInicializada = false;
    bool FModoPagina = false;
    bool FCancelarEsperaCheque = false;
    TKacPosFonte FFonteStatus{ftNormal};
    TKacPosTipoAlinhamento FAlinhamento = alEsquerda;
    int FTemGuilhotina = -2;
    int FTemCheque = -2;
    int FTemAutenticacao = -2;
    int FTemMICR = -2;
};

// Why a print stays uncertain after the status read that follows its job:
// no answer (or only part of one, a probe that gave the port to the next
// print among them), off line, no paper, cover open, error; empty only when
// the printer answered and none of those holds. `documento` names what was
// printed ("DANFE", "comprovante"), `orientacao` what the operator does next.
[[nodiscard]] QString FalhaStatusAposImpressao(const TKacPosPrinterStatus& status, const QString& documento,
                                               const QString& orientacao);

} // namespace Kestro::PDV::Impressao
