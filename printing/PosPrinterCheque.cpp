// The cheque station of the receipt printer: loading, waiting for the
// cheque, the texts placed in page mode, the CMC7 line.
#include <algorithm>
#include <cmath>

#include "printing/CodigoPagina.h"
#include "printing/PosPrinter.h"

namespace Kestro::PDV::Impressao {

// Also ends a wait that AguardarCheque is running, since its loops test the flag set here. Outside
// a wait the flag stays set until the next AguardarCheque clears it.
void TKacPosPrinter::EjetarCheque() {
    GravarLog(QStringLiteral("EjetarCheque"));
    ImprimirCmd(FPosPrinter->ComandoEjetarCheque());
    FCancelarEsperaCheque = true;
}

bool TKacPosPrinter::AguardarCheque(TKacPosOperacaoCheque operacao, int segundosEspera) {
    // Only a definite 1 from TemCheque allows a wait. The printing methods refuse only 0, so with
    // any other value they go on while this returns false at once.
    if (!PodeLerDaPorta() || TemCheque() != 1)
        return false;
    const bool portaAntes = FDevice.Ativo();
    AtivarPorta();
    // Runs on every exit, exceptions included. It closes the port only if it was closed on entry
    // and ControlePorta is on. The catch is needed because an exception leaving a destructor ends
    // the program.
    struct TFechar {
        TKacPosPrinter& p;
        bool portaAntes;
        ~TFechar() {
            p.FCancelarEsperaCheque = false;
            if (p.ControlePorta && !portaAntes) {
                try {
                    p.DesativarPorta();
                } catch (...) {
                }
            }
        }
    } fechar{*this, portaAntes};

    TKacPosPrinterStatus status;
    FPosPrinter->LerStatus(status);
    if (!status.Tem(stAguardandoSlip))
        return false;
    // Cleared just before the loop so that a cancel left by an earlier EjetarCheque does not end
    // this wait at once.
    FCancelarEsperaCheque = false;
    auto avisar = [&](TKacPosOperacaoCheque op) {
        if (OnAguardarCheque)
            OnAguardarCheque(status, op, FCancelarEsperaCheque);
    };
    // The printer that never reports the cheque ends the wait like a cancel.
    const qint64 limite = Relogio.AgoraMs() + static_cast<qint64>(segundosEspera < 0 ? 0 : segundosEspera) * 1000;
    // A cheque already in place skips the loop. Otherwise each round calls the handler with the
    // operation, then about every 50 ms with agcSleep, and reads the status again after 500 ms.
    while (!FCancelarEsperaCheque && !status.Tem(stTOF)) {
        const qint64 prazo = Relogio.AgoraMs() + 500;
        avisar(operacao);
        while (!FCancelarEsperaCheque && Relogio.AgoraMs() < prazo) {
            avisar(agcSleep);
            Relogio.Esperar(50);
        }
        // A command set may leave the argument untouched, as the base LerStatus does, and old
        // flags would then pass for new ones.
        status = TKacPosPrinterStatus{};
        FPosPrinter->LerStatus(status);
        // Tested only after a fresh read without a cheque, so a cheque found in the last round
        // still counts. With 0 or negative seconds the wait gives up after one round of about 500
        // ms.
        if (!status.Tem(stTOF) && Relogio.AgoraMs() >= limite) {
            GravarLog(QStringLiteral("   Cheque nao detectado em %1 segundos").arg(segundosEspera));
            FCancelarEsperaCheque = true;
        }
    }
    // A cancel wins even if the last read found the cheque. EjetarCheque sets the flag again and
    // the guard clears it on return.
    if (FCancelarEsperaCheque) {
        avisar(agcCancelado);
        EjetarCheque();
        return false;
    }
    avisar(agcConcluido);
    return true;
}

// The settings are filled in first because a command set builds its commands from them. They keep
// these values after the cheque is printed.
QByteArray TKacPosPrinter::PreambuloModoPaginaCheque() {
    ConfigModoPagina.EspacoEntreLinhas = 0;
    ConfigModoPagina.Direcao = dirBaixoParaTopo;
    ConfigModoPagina.Esquerda = 0;
    ConfigModoPagina.Topo = 0;
    ConfigModoPagina.Largura = 540;
    ConfigModoPagina.Altura = 858;
    return FPosPrinter->Cmd.LigaModoPagina + FPosPrinter->ComandoConfiguraModoPagina();
}

QByteArray TKacPosPrinter::FimModoPaginaCheque() {
    const TKacPosComandos& c = FPosPrinter->Cmd;
    return c.ImprimePagina + c.DesligaModoPagina + c.PuloDePagina;
}

// Measures from the opposite edges of the cheque, then scales and truncates. With a Dimensao of
// 170 by 80, position (20, 10) gives 150 * 5.65 = 847 and 70 * 6.2 = 434. A position on or past
// the edge counts as 1, giving 5 and 6, so no coordinate is zero or negative.
QByteArray TKacPosPrinter::TextoNaPosicaoCheque(QPoint posicao, const QString& texto) {
    const QPoint dim = FCheques->Dimensao();
    const int x = static_cast<int>(std::trunc(std::max(dim.x() - posicao.x(), 1) * 5.65));
    const int y = static_cast<int>(std::trunc(std::max(dim.y() - posicao.y(), 1) * 6.2));
    return FPosPrinter->ComandoPosicionaModoPagina(QPoint(x, y)) +
           FTagProcessor.DecodificarTagsFormatacao(CodificarPaginaDeCodigo(texto)) + FPosPrinter->Cmd.PuloDeLinha;
}

void TKacPosPrinter::ImprimirCheque(int codBanco, Kestro::Currency valor, const QDate& dataEmissao,
                                    const QString& favorecido, const QString& cidade, const QString& complemento,
                                    bool lerCMC7, int segundosEspera) {
    GravarLog(QStringLiteral("ImprimirCheque( %1, %2, %3, %4, %5, %6, %7, %8 )")
                  .arg(codBanco)
                  .arg(valor.TextoInvariante(), dataEmissao.toString(QStringLiteral("dd/MM/yyyy")), favorecido, cidade,
                       complemento, lerCMC7 ? QStringLiteral("LerCMC7") : QStringLiteral("NaoLerCMC7"))
                  .arg(segundosEspera));
    if (TemCheque() == 0)
        throw EPosPrinterException(QStringLiteral("Sem Impressora de Cheques"));
    // Without a readable port or a definite MICR reader the cheque is printed with codBanco and no
    // wait.
    const bool lerCmc7 = lerCMC7 && PodeLerDaPorta() && TemMICR() == 1;
    FBuffer.clear();
    ImprimirCmd(FPosPrinter->ComandoCarregaCheque(lerCmc7, static_cast<std::uint8_t>(segundosEspera)));
    int banco = codBanco;
    if (lerCmc7) {
        if (!AguardarCheque(agcImpressao, segundosEspera))
            return;
        // A failed reading does not stop the printing: codBanco stays in use, as it does when the
        // line yields no bank above 0.
        try {
            const int lido = BancoDoCMC7(LeituraCheque());
            if (lido > 0 && lido != banco) {
                GravarLog(QStringLiteral("   Usando CodBanco %1, lido do CMC7").arg(lido));
                banco = lido;
            }
        } catch (...) {
        }
    }
    // The layout found may be that of another bank, which is why its CodBanco is compared below.
    const TKacPosCheque* layout = FCheques->FindPosCheque(banco, true);
    if (!layout)
        throw EPosPrinterException(QStringLiteral("Erro ao ler coordenadas do Banco: %1").arg(banco));
    if (layout->CodBanco != banco)
        GravarLog(QStringLiteral("   Banco %1 nao encontrado, usando Banco: %2").arg(banco).arg(layout->CodBanco));

    QByteArray dados = PreambuloModoPaginaCheque();
    dados += TextoNaPosicaoCheque(layout->Valor, ValorChequeFormatado(valor));
    dados += TextoNaPosicaoCheque(layout->Extenso, u'#' + ValorPorExtenso(valor) + u'#');
    dados += TextoNaPosicaoCheque(layout->Favorecido, favorecido);
    dados += TextoNaPosicaoCheque(layout->Cidade, cidade);
    dados += TextoNaPosicaoCheque(layout->Dia, QStringLiteral("%1").arg(dataEmissao.day(), 2, 10, QChar(u'0')));
    dados += TextoNaPosicaoCheque(layout->Mes, NomeMes(dataEmissao.month()));
    dados += TextoNaPosicaoCheque(layout->Ano, QStringLiteral("%1").arg(dataEmissao.year(), 4, 10, QChar(u'0')));
    dados += TextoNaPosicaoCheque(layout->Complemento, complemento);
    dados += FimModoPaginaCheque();
    ImprimirCmd(dados);
}

void TKacPosPrinter::ImprimirTextoCheque(int x, int y, const QString& texto, bool aguardaCheque, int segundosEspera) {
    GravarLog(QStringLiteral("ImprimirTextoCheque( %1, %2, %3 )").arg(x).arg(y).arg(texto));
    if (TemCheque() == 0)
        throw EPosPrinterException(QStringLiteral("Sem Impressora de Cheques"));
    FBuffer.clear();
    ImprimirCmd(FPosPrinter->ComandoCarregaCheque(false, static_cast<std::uint8_t>(segundosEspera)));
    // When the port cannot be read the wait is skipped even if asked for, and the text follows the
    // load command directly.
    if (aguardaCheque && PodeLerDaPorta() && !AguardarCheque(agcImpressao, segundosEspera))
        return;
    ImprimirCmd(PreambuloModoPaginaCheque() + TextoNaPosicaoCheque(QPoint(x, y), texto) + FimModoPaginaCheque());
}

// Only starts the reading; LeituraCheque fetches the line afterwards.
void TKacPosPrinter::LerCMC7(bool aguardaCheque, int segundosEspera) {
    GravarLog(QStringLiteral("LerCMC7"));
    if (!PodeLerDaPorta())
        throw EPosPrinterException(QStringLiteral("Leitura de Informações não disponível na porta: ") +
                                   DeviceTypeToStr(FDevice.DeviceType()));
    if (TemMICR() == 0)
        throw EPosPrinterException(QStringLiteral("Sem leitor MICR"));
    ImprimirCmd(FPosPrinter->ComandoLerCMC7(0));
    if (aguardaCheque)
        AguardarCheque(agcLerCMC7, segundosEspera);
}

// Leaves the port as it found it, whether the read succeeds or throws.
QString TKacPosPrinter::LeituraCheque() {
    GravarLog(QStringLiteral("GetLeituraCheque"));
    const bool portaAntes = FDevice.Ativo();
    AtivarPorta();
    QString r;
    try {
        r = FPosPrinter->LeituraCheque();
    } catch (...) {
        if (ControlePorta && !portaAntes)
            DesativarPorta();
        throw;
    }
    if (ControlePorta && !portaAntes)
        DesativarPorta();
    return r;
}

} // namespace Kestro::PDV::Impressao
