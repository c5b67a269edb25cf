#pragma once
// TKacLFD: the writer of the Federal District's digital fiscal book (LFD,
// layout "LFPD"), a pipe-delimited text file. The caller fills the register
// model of blocks 0 and C, sets the period and the file, and calls
// SaveFileTXT: the blocks are written in their fixed order (0, A, B, C, D, E,
// H, 8, 9), each with its opening and closing line and its line count, and
// block 9 closes the file with the count of every register code and of all
// lines.
//
// Built here are the registers the program fills (0000, 0001, 0005, 0100,
// 0125, C001, C020, C550, C600) and the lines of the blocks it leaves empty;
// the other registers of the layout have no model, so their counters stay 0
// and they never reach block 9.
//
// Checks of the period and of the documents are reported only through
// OnError; without a handler the file is written with the values as they are.
// Money is written with a decimal comma whatever the process locale.
//
// Thread: one generation at a time, on the caller's thread. Blocks on the disk.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "fiscal_files/RegistrosPAF.h"
#include "fiscal_files/TextoFiscal.h"
#include "nfce/document/TextoXml.h"
#include "foundation/core/Currency.h"

namespace Kestro::PDV::Fiscal {

enum class TKacLIndicadorMovimento { imlComDados = 0, imlSemDados = 1 };
enum class TKacLVersaoLeiaute { vlVersao1001, vlVersao1002, vlVersao1003, vlVersao1004, vlVersao1005, vlVersao2000 };
enum class TKacLCodFinalidade {
    ralRegular,
    ralSubstituto,
    ralDadosAdicionais,
    ralIntimacaoEsp,
    ralCorrecaoIDP,
    ralPubDiarioOficial,
    ralSintegraRegular,
    ralSintegraSubstituto,
    ralSintegraDadosAdicionais,
    ralSintegraRegularICMSST,
    ralSintegraSubstitutoICMSST,
    ralSintegraDadosAdicionaisICMSST,
    ralRegularSefin,
    ralSubstitutoSefin,
    ralDadosAdicionaisSefin,
    ralEmissaoDocumento,
    ralEmissaoDocAvulso,
    ralSolicAuditorFical,
    ralEntregaSecretariaReceita,
    ralInfComplementarSefaz
};
enum class TKacConteudoArquivo {
    coDocFiscal,
    coEscrFiscal,
    coControlesFiscais,
    coInfEconoFiscal,
    coEscrContabil,
    coDemoContabeis,
    coExtratos
};
enum class TKaclSituacaoDocto {
    sdlRegular,
    sdlExtempRegular,
    sdlCancelado,
    sdlCancelamentoDocAnterior,
    sdlCanceladoExtemp,
    sdlDesfazimentoNegocio,
    sdlDocumentoReferenciado,
    sdlRegularSimples,
    sdlExtempRegularSimples,
    sdlLancDoctoregular,
    sdlLancExtempDoctoRegular,
    sdlLancDoctoCancelado,
    sdlLancCancelamentoDocAnterior,
    sdlLancCanceladoExtemp,
    sdlLancDesfazimentoNegocio,
    sdlLancDocumentoReferenciado,
    sdlLancDoctoOutrasSituacoes,
    sdlLancDoctoRepercNevativa
};
enum class TKacLTipoOperacao { tplEntradaAquisicao, tplSaidaPrestacao };
enum class TKaclEmitente { edlEmissaoPropria, edlTerceiros };
enum class TKaclTipoPagamento { tplVista, tplPrazo };
enum class TKacTipoFrete { tflPorContaEmitente, tflPorContaDestinatario, tflSemIndicacaoFrete, tflPorContaTerceiros };

// The codes written for the enumerations ("2000", "00", "02"...).
[[nodiscard]] QString CodigoVersaoLFD(TKacLVersaoLeiaute valor);
[[nodiscard]] QString CodigoFinalidadeLFD(TKacLCodFinalidade valor);
[[nodiscard]] QString CodigoSituacaoLFD(TKaclSituacaoDocto valor);

// Opening register of a block.
struct TOpenBlocos {
    int COD_MUN = 0;
    TKacLIndicadorMovimento IND_MOV = TKacLIndicadorMovimento::imlSemDados;
};

// ---- block 0 ----

struct TRegistro0000 {
    TKacLVersaoLeiaute COD_VER = TKacLVersaoLeiaute::vlVersao1001;
    TKacLCodFinalidade COD_FIN = TKacLCodFinalidade::ralRegular;
    QDate DT_INI, DT_FIN;
    QString NOME, CNPJ, UF, IE;
    int COD_MUN = 0;
    QString IM, SUFRAMA;
    // Held, not written.
    TKacConteudoArquivo COD_CONTEUDO = TKacConteudoArquivo::coDocFiscal;
    QString FANTASIA;
    int NIRE = 0;
};

struct TRegistro0005 {
    QString NOMERESP, CEP, ENDERECO, NUM, COMPL, BAIRRO, CEP_CP;
    // A count of days since 30 December 1899, written as a date (0: empty).
    int CP = 0;
    QString FONE, FAX, EMAIL;
    // Held, not written.
    int COD_ASS = 0;
    QString CPFRESP;
};

struct TRegistro0100 {
    QString NOME, CNPJ, CPF, CRC, UF, CEP, ENDERECO, NUM, COMPL, BAIRRO, CEP_CF, CP, FONE, FAX, EMAIL;
    // Held, not written.
    int COD_MUN = 0;
    QString COD_ASS;
};

struct TRegistro0125 {
    QString NOME, CNPJ, CPF, FONE, FAX, EMAIL;
};

struct TRegistro0001 : TOpenBlocos {
    TRegistro0001() { IND_MOV = TKacLIndicadorMovimento::imlComDados; }
    TRegistro0005 Registro0005;
    TRegistro0100 Registro0100;
    TRegistro0125 Registro0125;
};

// ---- block C ----

struct TRegistroC020 {
    TKacLTipoOperacao IND_OPER = TKacLTipoOperacao::tplEntradaAquisicao;
    TKaclEmitente IND_EMIT = TKaclEmitente::edlEmissaoPropria;
    QString COD_PART, COD_MOD;
    TKaclSituacaoDocto COD_SIT = TKaclSituacaoDocto::sdlRegular;
    QString SER, NUM_DOC, CHV_NFE;
    QDate DT_EMIS, DT_DOC;
    QString COD_NAT;
    Currency VL_DOC;
    TKaclTipoPagamento IND_PGTO = TKaclTipoPagamento::tplVista;
    Currency VL_DESC, VL_ACMO, VL_MERC;
    TKacTipoFrete IND_FRT = TKacTipoFrete::tflPorContaEmitente;
    Currency VL_FRT, VL_SEG, VL_OUT_DA, VL_BC_ICMS, VL_ICMS, VL_BC_ST, VL_ICMS_ST, VL_AT, VL_IPI;
    QString COD_INF_OBS;
};

struct TRegistroC550 {
    QString CPF_CONS, CNPJ_CONS, COD_MOD;
    TKaclSituacaoDocto COD_SIT = TKaclSituacaoDocto::sdlRegular;
    QString SER, SUB, NUM_DOC;
    QDate DT_DOC;
    QString COP;
    Currency VL_DOC, VL_DESC, VL_ACMO, VL_MERC, VL_BC_ICMS, VL_ICMS;
    QString COD_INF_OBS;
};

struct TRegistroC600 {
    QString CPF_CONS, CNPJ_CONS, COD_MOD;
    TKaclSituacaoDocto COD_SIT = TKaclSituacaoDocto::sdlRegular;
    int ECF_CX = 0;
    QString ECF_FAB;
    int CRO = 0, CRZ = 0;
    QString NUM_DOC;
    QDate DT_DOC;
    QString COP;
    Currency VL_DOC, VL_CANC_ISS, VL_CANC_ICMS, VL_DESC_ISS, VL_DESC_ICMS, VL_ACMO_ISS, VL_ACMO_ICMS, VL_ISS,
        VL_BC_ICMS, VL_ICMS, VL_ISN, VL_NT, VL_ST, VL_ICMS_ST;
};

struct TRegistroC001 : TOpenBlocos {
    TListaRegistros<TRegistroC020> RegistroC020;
    TListaRegistros<TRegistroC550> RegistroC550;
    TListaRegistros<TRegistroC600> RegistroC600;
};

// ---- blocks H and 8 ----

struct TRegistroH020 {
    QDate DT_INV;
    Currency VL_ESTQ;
};

struct TRegistroH001 : TOpenBlocos {
    TRegistroH020 RegistroH020;
};

struct TRegistro8020 {
    TKacLIndicadorMovimento IND_DAD = TKacLIndicadorMovimento::imlSemDados;
};

struct TRegistro8001 : TOpenBlocos {
    TRegistro8020 Registro8020;
};

// ---- block 9 ----

struct TRegistro9900 {
    QString REG_BLC;
    int QTD_REG_BLC = 0;
};

// ---- blocks ----

class TBloco_9;

// A block's line writer: its period, whether it was written, its line
// counter and one counter per register code of its children.
class TKacLFD3505 : public TKacTXTClass {
public:
    QDate DT_INI, DT_FIN;
    bool Gravado = false;
    // Lines of the block written so far (its closing register's count).
    [[nodiscard]] int QuantidadeLinhas() const { return FLinhas; }
    // Lines of that code written so far.
    [[nodiscard]] int Contador(const QString& codigo) const;

protected:
    // Adds the line of `codigo` with its fields (each already preceded by the
    // delimiter), counting it for the block and, with `filho`, for the code.
    void Linha(const QString& codigo, const QString& campos, bool filho = false);
    void ZerarContadores();

    [[nodiscard]] QString Texto(const QString& valor) const { return LFill(valor, 0); }
    // A CNPJ, CPF or state registration: a numeric field of the layout, its digits only.
    [[nodiscard]] QString Digitos(const QString& valor) const { return LFill(NFe::ApenasNumeros(valor), 0); }
    // Cut to its first 8 characters or "0"-filled to 8.
    [[nodiscard]] QString Texto8(const QString& valor) const { return LFill(valor, 8); }
    [[nodiscard]] QString Inteiro(qint64 valor, int tamanho = 0) const { return LFill(valor, tamanho); }
    [[nodiscard]] QString Data(const QDate& valor) const { return LFill(valor, QStringLiteral("ddmmyyyy")); }
    [[nodiscard]] QString Moeda(Currency valor) const { return LFill(valor, 0, 2, false, u'0', CurMascara); }
    [[nodiscard]] QString Indicador(TKacLIndicadorMovimento valor) const { return Inteiro(int(valor)); }

private:
    int FLinhas = 0;
    std::vector<std::pair<QString, int>> FContadores;
};

class TBloco_0 : public TKacLFD3505 {
public:
    TRegistro0000& Registro0000New() { return Registro0000; }
    TRegistro0001& Registro0001New() { return Registro0001; }
    TRegistro0005& Registro0005New() { return Registro0001.Registro0005; }
    TRegistro0100& Registro0100New() { return Registro0001.Registro0100; }
    TRegistro0125& Registro0125New() { return Registro0001.Registro0125; }
    void LimpaRegistros();

    TRegistro0000 Registro0000;
    TRegistro0001 Registro0001;

private:
    friend class TKacLFD;
    void WriteRegistro0000();
    void WriteRegistro0001();
    void WriteRegistro0990();
};

// A block the program leaves empty: its opening line (IND_MOV and the
// block's fields after it), its fixed children and its closing line.
class TBlocoVazioLFD : public TKacLFD3505 {
public:
    explicit TBlocoVazioLFD(QChar letra, TKacLIndicadorMovimento inicial = TKacLIndicadorMovimento::imlSemDados);
    virtual ~TBlocoVazioLFD() = default;
    virtual void LimpaRegistros();
    [[nodiscard]] QString CodigoAbertura() const { return FLetra + QStringLiteral("001"); }
    [[nodiscard]] QString CodigoFechamento() const { return FLetra + QStringLiteral("990"); }

protected:
    friend class TKacLFD;
    virtual TOpenBlocos& Abertura() { return FAbertura; }
    // The opening line's fields after IND_MOV.
    virtual QString CamposAbertura() { return {}; }
    // Lines written after the opening one whatever IND_MOV says (with their codes).
    virtual QStringList WriteFilhosFixos() { return {}; }

    TOpenBlocos FAbertura;

private:
    QChar FLetra;
    TKacLIndicadorMovimento FInicial;
};

class TBloco_A : public TBlocoVazioLFD {
public:
    TBloco_A() : TBlocoVazioLFD(u'A') {}
    TOpenBlocos& RegistroA001() { return FAbertura; }

protected:
    QString CamposAbertura() override { return Inteiro(FAbertura.COD_MUN, 7); }
};

class TBloco_B : public TBlocoVazioLFD {
public:
    TBloco_B() : TBlocoVazioLFD(u'B') {}
    TOpenBlocos& RegistroB001() { return FAbertura; }

protected:
    QString CamposAbertura() override { return Inteiro(FAbertura.COD_MUN, 7); }
};

class TBloco_C : public TKacLFD3505 {
public:
    TRegistroC001& RegistroC001New() { return RegistroC001; }
    TRegistroC020& RegistroC020New() { return RegistroC001.RegistroC020.New(); }
    TRegistroC550& RegistroC550New() { return RegistroC001.RegistroC550.New(); }
    TRegistroC600& RegistroC600New() { return RegistroC001.RegistroC600.New(); }
    void LimpaRegistros();

    TRegistroC001 RegistroC001;

private:
    friend class TKacLFD;
    void WriteRegistroC001();
    void WriteRegistroC020(const TRegistroC020& r);
    void WriteRegistroC550(const TRegistroC550& r);
    void WriteRegistroC600(const TRegistroC600& r);
    void WriteRegistroC990();
};

class TBloco_D : public TBlocoVazioLFD {
public:
    TBloco_D() : TBlocoVazioLFD(u'D') {}
    TOpenBlocos& RegistroD001() { return FAbertura; }
};

class TBloco_E : public TBlocoVazioLFD {
public:
    TBloco_E() : TBlocoVazioLFD(u'E') {}
    TOpenBlocos& RegistroE001() { return FAbertura; }
};

class TBloco_H : public TBlocoVazioLFD {
public:
    TBloco_H() : TBlocoVazioLFD(u'H') {}
    TRegistroH001& RegistroH001New() { return RegistroH001; }
    TRegistroH020& RegistroH020New() { return RegistroH001.RegistroH020; }
    void LimpaRegistros() override;

    TRegistroH001 RegistroH001;

protected:
    TOpenBlocos& Abertura() override { return RegistroH001; }
    // H020 follows H001 whatever IND_MOV says.
    QStringList WriteFilhosFixos() override;
};

// Blocks I, J, K, L and Z: never written by SaveFileTXT.
class TBloco_I : public TBlocoVazioLFD {
public:
    TBloco_I() : TBlocoVazioLFD(u'I') {}
};
class TBloco_J : public TBlocoVazioLFD {
public:
    TBloco_J() : TBlocoVazioLFD(u'J') {}
};
class TBloco_K : public TBlocoVazioLFD {
public:
    TBloco_K() : TBlocoVazioLFD(u'K') {}
};
class TBloco_L : public TBlocoVazioLFD {
public:
    TBloco_L() : TBlocoVazioLFD(u'L') {}
};
class TBloco_Z : public TBlocoVazioLFD {
public:
    TBloco_Z() : TBlocoVazioLFD(u'Z', TKacLIndicadorMovimento::imlComDados) {}
};

class TBloco_8 : public TBlocoVazioLFD {
public:
    TBloco_8() : TBlocoVazioLFD(u'8') {}
    TRegistro8001& Registro8001New() { return Registro8001; }
    TRegistro8020& Registro8020New() { return Registro8001.Registro8020; }
    void LimpaRegistros() override;

    TRegistro8001 Registro8001;

protected:
    TOpenBlocos& Abertura() override { return Registro8001; }
    QString CamposAbertura() override { return Texto(QStringLiteral("DF")); }
};

class TBloco_9 : public TKacLFD3505 {
public:
    std::vector<TRegistro9900> Registro9900;
    TKacLIndicadorMovimento IND_MOV = TKacLIndicadorMovimento::imlComDados;
    int QTD_LIN = 0;
    void LimpaRegistros();
    // Adds an entry of the 9900 list.
    void Entrada(const QString& codigo, int quantidade) { Registro9900.push_back({codigo, quantidade}); }

private:
    friend class TKacLFD;
    // 9001, the 9900 lines, 9990 and 9999 (the sum of `linhasBlocos`).
    void WriteBloco(int linhasBlocos);
};

class TKacLFD {
public:
    TKacLFD();
    TKacLFD(const TKacLFD&) = delete;
    TKacLFD& operator=(const TKacLFD&) = delete;

    // Folder of the file, with a trailing "/" (set trimmed).
    [[nodiscard]] const QString& Path() const { return FPath; }
    void SetPath(const QString& valor);
    // The file name only; a value with a folder also sets Path.
    [[nodiscard]] const QString& Arquivo() const { return FArquivo; }
    void SetArquivo(const QString& valor);
    [[nodiscard]] int LinhasBuffer() const { return FLinhasBuffer; }
    void SetLinhasBuffer(int linhas) { FLinhasBuffer = linhas; }
    // The rest is handed to every block.
    [[nodiscard]] const QString& Delimitador() const { return FDelimitador; }
    void SetDelimitador(const QString& valor);
    [[nodiscard]] bool ReplaceDelimitador() const { return FReplaceDelimitador; }
    void SetReplaceDelimitador(bool valor);
    [[nodiscard]] bool TrimString() const { return FTrimString; }
    void SetTrimString(bool valor);
    [[nodiscard]] const QString& CurMascara() const { return FCurMascara; }
    void SetCurMascara(const QString& valor);
    void SetOnError(TErrorEvent evento);
    [[nodiscard]] const QDate& DT_INI() const { return FDT_INI; }
    void SetDT_INI(const QDate& valor);
    [[nodiscard]] const QDate& DT_FIN() const { return FDT_FIN; }
    void SetDT_FIN(const QDate& valor);
    // Today, for the period check (the clock when empty).
    std::function<QDate()> Hoje;
    QStringList& Conteudo() { return FTexto.Conteudo(); }

    TBloco_0& Bloco_0() { return FBloco0; }
    TBloco_A& Bloco_A() { return FBlocoA; }
    TBloco_B& Bloco_B() { return FBlocoB; }
    TBloco_C& Bloco_C() { return FBlocoC; }
    TBloco_D& Bloco_D() { return FBlocoD; }
    TBloco_E& Bloco_E() { return FBlocoE; }
    TBloco_H& Bloco_H() { return FBlocoH; }
    TBloco_I& Bloco_I() { return FBlocoI; }
    TBloco_J& Bloco_J() { return FBlocoJ; }
    TBloco_K& Bloco_K() { return FBlocoK; }
    TBloco_L& Bloco_L() { return FBlocoL; }
    TBloco_Z& Bloco_Z() { return FBlocoZ; }
    TBloco_8& Bloco_8() { return FBloco8; }
    TBloco_9& Bloco_9() { return FBloco9; }

    // Prepares a generation: the file of Path + Arquivo is deleted, the
    // blocks point at it, the period is checked (OnError only). Does nothing
    // when already prepared. Raises "Caminho ou nome do arquivo não informado!".
    void IniciaGeracao();
    // The whole file; the model is cleared afterwards whatever happened.
    void SaveFileTXT();

    void WriteBloco_0();
    void WriteBloco_A();
    void WriteBloco_B();
    // Closed (C990) when fechaBloco or when C001 has no data.
    void WriteBloco_C(bool fechaBloco);
    void WriteBloco_D();
    void WriteBloco_E();
    void WriteBloco_H();
    void WriteBloco_I();
    void WriteBloco_J();
    void WriteBloco_K();
    void WriteBloco_L();
    void WriteBloco_Z();
    void WriteBloco_8();
    void WriteBloco_9();

private:
    std::vector<TKacLFD3505*> Blocos();
    void LimparTudo();
    void WriteVazio(TBlocoVazioLFD& bloco);

    QString FPath, FArquivo;
    int FLinhasBuffer = 1000;
    QString FDelimitador = QStringLiteral("|");
    bool FReplaceDelimitador = false;
    bool FTrimString = true;
    QString FCurMascara = QStringLiteral("#0.00");
    QDate FDT_INI, FDT_FIN;
    bool FInicializado = false;
    TKacTXTClass FTexto;
    TBloco_0 FBloco0;
    TBloco_A FBlocoA;
    TBloco_B FBlocoB;
    TBloco_C FBlocoC;
    TBloco_D FBlocoD;
    TBloco_E FBlocoE;
    TBloco_H FBlocoH;
    TBloco_I FBlocoI;
    TBloco_J FBlocoJ;
    TBloco_K FBlocoK;
    TBloco_L FBlocoL;
    TBloco_Z FBlocoZ;
    TBloco_8 FBloco8;
    TBloco_9 FBloco9;
};

} // namespace Kestro::PDV::Fiscal
