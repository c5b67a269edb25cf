#pragma once
// Enumerations, sets and settings objects of the receipt printer.
#include <QString>
#include <cstdint>
#include <initializer_list>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Impressao {

// Every refusal of the receipt printer and its command sets.
KESTRO_DECLARAR_EXCECAO(EPosPrinterException, Exception);

// A set of enumeration values; value n is bit n.
template <typename E>
class TConjunto {
public:
    constexpr TConjunto() = default;
    constexpr TConjunto(std::initializer_list<E> valores) {
        for (E v : valores)
            FBits |= Bit(v);
    }
    constexpr bool Tem(E v) const { return (FBits & Bit(v)) != 0; }
    constexpr void Incluir(E v) { FBits |= Bit(v); }
    constexpr void Excluir(E v) { FBits &= ~Bit(v); }
    constexpr void Inverter(E v) { FBits ^= Bit(v); }
    constexpr bool Vazio() const { return FBits == 0; }
    constexpr std::uint32_t Bits() const { return FBits; }
    constexpr bool operator==(const TConjunto&) const = default;

private:
    static constexpr std::uint32_t Bit(E v) { return std::uint32_t{1} << static_cast<unsigned>(v); }
    std::uint32_t FBits = 0;
};

enum TKacPosPrinterModelo {
    ppTexto, ppEscPosEpson, ppEscBematech, ppEscDaruma, ppEscVox, ppEscDiebold, ppEscEpsonP2, ppCustomPos,
    ppEscPosStar, ppEscZJiang, ppEscGPrinter, ppEscDatecs, ppEscSunmi, ppExterno
};
// "ppEscPosEpson"; the names stored in IMP_MODELO.
QString ModeloToStr(TKacPosPrinterModelo m);
// The value of a name (case ignored); ok false and ppTexto for any other text.
TKacPosPrinterModelo StrToModelo(const QString& nome, bool* ok = nullptr);

enum TKacPosTipoFonte {
    ftNormal, ftCondensado, ftExpandido, ftNegrito, ftSublinhado, ftInvertido, ftItalico, ftFonteB, ftAlturaDupla
};
using TKacPosFonte = TConjunto<TKacPosTipoFonte>;

enum TKacPosTipoAlinhamento { alEsquerda, alCentro, alDireita };

enum TKacPosPaginaCodigo { pcNone, pc437, pc850, pc852, pc860, pcUTF8, pc1252 };
// "pc850"; the names stored in IMP_PAGINA_CODIGO.
QString PaginaCodigoToStr(TKacPosPaginaCodigo p);
TKacPosPaginaCodigo StrToPaginaCodigo(const QString& nome, bool* ok = nullptr);
// 437, 850, 852, 860, 65001, 1252; 0 for pcNone.
int NumeroPaginaCodigo(TKacPosPaginaCodigo p);

enum TKacPosDirecao { dirEsquerdaParaDireita, dirTopoParaBaixo, dirDireitaParaEsquerda, dirBaixoParaTopo };

enum TKacPosTipoStatus {
    stErro, stApenasEscrita, stPoucoPapel, stSemPapel, stGavetaAberta, stImprimindo, stOffLine, stTampaAberta,
    stErroLeitura, stSlip, stMICR, stAguardandoSlip, stTOF, stBOF
};
using TKacPosPrinterStatus = TConjunto<TKacPosTipoStatus>;
// "stSemPapel".
QString TipoStatusToStr(TKacPosTipoStatus s);

enum TKacPosTipoCorte { ctTotal, ctParcial };

enum TKacPosOperacaoCheque { agcCancelado, agcConcluido, agcSleep, agcImpressao, agcLerCMC7 };

// Barcode settings; zero width or height means the model's default.
struct TKacECFConfigBarras {
    bool MostrarCodigo = false;
    int LarguraLinha = 0;
    int Altura = 0;
    int Margem = 0;
};

// QR code settings, clamped when set.
class TKacConfigQRCode {
public:
    int Tipo() const { return FTipo; }
    void SetTipo(int v) { FTipo = v < 1 ? 1 : (v > 2 ? 2 : v); }
    int LarguraModulo() const { return FLarguraModulo; }
    void SetLarguraModulo(int v) { FLarguraModulo = v < 1 ? 1 : (v > 16 ? 16 : v); }
    int ErrorLevel() const { return FErrorLevel; }
    void SetErrorLevel(int v) { FErrorLevel = v < 0 ? 0 : (v > 3 ? 3 : v); }

private:
    int FTipo = 2;
    int FLarguraModulo = 4;
    int FErrorLevel = 0;
};

struct TKacConfigLogo {
    bool IgnorarLogo = false;
    std::uint8_t KeyCode1 = 32;
    std::uint8_t KeyCode2 = 32;
    std::uint8_t FatorX = 1;
    std::uint8_t FatorY = 1;
};

struct TKacConfigGaveta {
    bool SinalInvertido = false;
    std::uint8_t TempoON = 50;
    std::uint8_t TempoOFF = 200;
};

struct TKacConfigModoPagina {
    int Largura = 0;
    int Altura = 0;
    int Esquerda = 0;
    int Topo = 0;
    TKacPosDirecao Direcao = dirEsquerdaParaDireita;
    std::uint8_t EspacoEntreLinhas = 0;
};

// Columns of the fonts relative to the normal one.
struct TKacPosRazaoColunaFonte {
    double Condensada = 0.75;
    double Expandida = 2.0;
};

} // namespace Kestro::PDV::Impressao
