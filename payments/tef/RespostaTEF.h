#pragma once
// The response of one TEF transaction: the numbered fields the TEF library
// handed back, kept as sorted "key = value" lines (the key is the field
// number, at least three digits, "-" and a three-digit sequence: "121-000",
// "899-100", "1319-001"), and the properties derived from them. The content
// is what is stored: response files hold exactly these lines. Internal fields
// of the component and its back end use number 899 (see TKacTEFResp).
// Main thread only, like the component that owns the responses.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/core/Currency.h"
#include "payments/tef/TiposTEF.h"

namespace Kestro::PDV::TEF {

using Kestro::Currency;

// A response with its receipts is a few kilobytes; more is no response.
inline constexpr qint64 TamanhoMaximoRespostaTEF = 1024 * 1024;

// The value of one key and its typed readings. An absent key reads as one
// blank, so every trimmed reading sees it as empty.
class TKacTEFLinhaInformacao {
public:
    explicit TKacTEFLinhaInformacao(QString valor = QStringLiteral(" ")) : FValor(std::move(valor)) {}
    const QString& AsString() const { return FValor; }
    // The trimmed text as a whole number; 0 when it is not one.
    int64_t AsInt64() const;
    int AsInteger() const { return static_cast<int>(AsInt64()); }
    // The trimmed text without "," and "." as a count of cents ("1050" is 10.50); 0 when unreadable.
    Currency AsValor() const;
    // The digits as DDMMYYYY (six digits: DDMMYY in the current century); null when invalid.
    QDate AsDate() const;
    // The digits as YYYYMMDDHHNNSS; null when invalid.
    QDateTime AsTimeStamp() const;
    // The TEF library's 8-bit text: every "\x" + two hexadecimal digits back to its byte.
    QByteArray AsBinary() const;
    // AsBinary decoded from the system's 8-bit code page.
    QString AsTexto() const;

private:
    QString FValor;
};

// One parsed content line.
struct TKacTEFLinha {
    int Identificacao = 0;
    int Sequencia = 0;
    QString Informacao;
    QString Linha;

    // Split at the first " = "; a line without it has number 0, sequence 0 and an empty value.
    static TKacTEFLinha Ler(const QString& linha);
};

// The content of a response: one line per key, sorted by the line text
// (case-insensitive), so it is processed and written in key order.
class TKacTEFArquivo {
public:
    static QString Chave(int identificacao, int sequencia);
    // The TEF library's 8-bit text with every byte below 32 or above 127 as "\x" + two upper-case hex digits.
    static QString Escapar(const QByteArray& bytes);

    void Clear() { FLinhas.clear(); }
    int Count() const { return static_cast<int>(FLinhas.size()); }
    const QStringList& Linhas() const { return FLinhas; }
    bool Vazio() const { return FLinhas.isEmpty(); }

    TKacTEFLinhaInformacao LeInformacao(int identificacao, int sequencia = 0) const;
    bool Contem(int identificacao, int sequencia = 0) const;
    // Replaces the key's line; an empty value removes it.
    void GravaInformacao(int identificacao, int sequencia, const QString& valor);
    // 0 removes the line.
    void GravaInteiro(int identificacao, int sequencia, int64_t valor);
    // Cents, rounded half away from zero, at least three digits; 0 removes the line.
    void GravaValor(int identificacao, int sequencia, Currency valor);
    // "DDMMYYYY"; a null date removes the line.
    void GravaData(int identificacao, int sequencia, const QDate& data);
    // "YYYYMMDDHHNNSS"; a null moment removes the line.
    void GravaDataHora(int identificacao, int sequencia, const QDateTime& momento);
    // The library's 8-bit text, escaped (Escapar).
    void GravaBinario(int identificacao, int sequencia, const QByteArray& bytes);

    // A raw line as read from a file: replaces the line of the same key.
    void AdicionarLinha(const QString& linha);

    // The lines in the system's 8-bit code page, CR LF after each.
    QByteArray ParaBytes() const;
    // Replaces the content by the lines of the bytes (CR LF, LF or CR).
    void LerBytes(const QByteArray& bytes);

private:
    void Inserir(const QString& linha);
    qsizetype IndiceChave(const QString& chave) const;
    QStringList FLinhas;
};

struct TKacTEFRespNFCeSAT {
    QString CodCredenciadora, Autorizacao, Bandeira, CNPJCredenciadora, DonoCartao, DataExpiracao, UltimosQuatroDigitos;
    void Clear() { *this = {}; }
};

struct TKacTEFRespParcela {
    QDateTime Vencimento;
    Currency Valor;
    QString NSUParcela;
};
using TKacTEFRespParcelas = QList<TKacTEFRespParcela>;

// One bill paid through a bank correspondent.
struct TKacTEFRespCB {
    Currency Acrescimo;
    QDateTime DataPagamento, DataVencimento;
    Currency Desconto;
    QString Documento, NSUCancelamento, NSUTransacaoCB;
    int TipoDocumento = 0;
    Currency ValorOriginal, ValorPago;
};

struct TKacTEFRespListaCB {
    QList<TKacTEFRespCB> Itens;
    Currency TotalTitulos, TotalTitulosNaoPago;
    void Clear() { *this = {}; }
};

enum class TKacTEFRespParceladoPor { parcNenhum, parcADM, parcLoja };
enum class TKacTEFRespTipoOperacao { opOutras, opAvista, opParcelado, opPreDatado };

class TKacTEFResp;
// The class of the responses a back end produces: a factory of new ones.
using TKacTEFRespClass = std::function<std::unique_ptr<TKacTEFResp>()>;

// Internal fields (number 899), written by the component and its back end.
namespace Interno {
constexpr int Campo = 899;
constexpr int CNFEnviado = 1; // "S" confirmation (third leg) sent, "N" not
constexpr int Header = 100;   // "CRT" payment, "CNC" cancellation, "ADM" administrative
constexpr int ID = 101;
constexpr int DocumentoVinculado = 102; // document number sent to the library
constexpr int ValorTotal = 103;         // cents added to ValorTotal
constexpr int Rede = 104;
constexpr int Confirmar = 105; // "True" when the transaction must be confirmed
constexpr int Momento = 106;   // moment of the request "YYYYMMDDHHNNSS"
constexpr int Identificador = 107; // the component's transaction identifier when the request started
constexpr int Funcao = 110;    // CliSiTef function; "999" safety copy, "130" pending transaction
constexpr int IdPagamento = 500;
constexpr int IdRespostaFiscal = 501;
constexpr int SerialPOS = 502;
constexpr int Estabelecimento = 503;
} // namespace Interno

// A response record. Copyable; Assign copies and derives the properties again.
class TKacTEFResp {
public:
    TKacTEFResp() = default;
    virtual ~TKacTEFResp() = default;
    TKacTEFResp(const TKacTEFResp&) = default;
    TKacTEFResp& operator=(const TKacTEFResp&) = default;

    // A new, empty response of the same class.
    virtual std::unique_ptr<TKacTEFResp> NovaInstancia() const { return std::make_unique<TKacTEFResp>(); }
    virtual bool GetTransacaoAprovada() const { return Sucesso; }
    bool TransacaoAprovada() const { return GetTransacaoAprovada(); }
    // Copies the other response's content and fields, then derives the properties from the content.
    virtual void Assign(const TKacTEFResp& origem);
    // Derives the properties from the content. The base reads the internal fields only.
    virtual void ConteudoToProperty();
    // Maps one 899 line to its property; 899-103 adds its amount to ValorTotal.
    virtual void ProcessarTipoInterno(const TKacTEFLinha& linha);
    // Empties the content and every field.
    virtual void Clear();

    // Clear, read the file, derive the properties. A missing file raises
    // EKacTEFArquivo "Arquivo: %s não encontrado"; a link, a FIFO or a file
    // over TamanhoMaximoRespostaTEF raises it with LerArquivoRegular's text
    // (nothing read); a field that cannot be read keeps its failure, with the
    // file's name in the message.
    void LeArquivo(const QString& nomeArquivo);
    TKacTEFLinhaInformacao LeInformacao(int identificacao, int sequencia = 0) const {
        return Conteudo.LeInformacao(identificacao, sequencia);
    }

    const QString& ArqBackup() const { return FArqBackup; }
    void SetArqBackup(const QString& arquivo) { FArqBackup = arquivo.trimmed(); }
    bool CNFEnviado() const { return FCNFEnviado; }
    // Also writes 899-001 "S" or "N".
    void SetCNFEnviado(bool enviado);
    const QString& PAN() const { return FPAN; }
    // Trimmed; a new non-empty PAN fills an empty BIN (leading digits, at
    // most 6, kept with 6 of them or a "*" in the PAN) and empty last four digits.
    void SetPAN(const QString& pan);

    TKacTEFArquivo Conteudo;
    QString Agencia, AgenciaDC, Autenticacao;
    QString ArqRespPendente;
    bool ViaClienteReduzida = false;
    QString Banco, Cheque, ChequeDC, CMC7;
    QString CodigoAutorizacaoTransacao, CodigoOperadoraCelular, Conta, ContaDC;
    TKacTEFRespListaCB CorrespBancarios;
    QDateTime DataCheque, DataHoraTransacaoCancelada, DataHoraTransacaoComprovante, DataHoraTransacaoHost,
        DataHoraTransacaoLocal, DataPreDatado;
    QString DocumentoPessoa, Finalizacao, Header;
    int ID = 0;
    int Moeda = 0;
    QString NomeAdministradora, NomeOperadoraCelular, NSU, NSUTransacaoCancelada;
    int64_t NumeroLoteTransacao = 0;
    QString NumeroRecargaCelular;
    int QtdLinhasComprovante = 0;
    int QtdParcelas = 0;
    QString Rede, StatusTransacao, TextoEspecialCliente, TextoEspecialOperador;
    QChar TipoPessoa = u' ';
    int TipoTransacao = 0;
    QString Trailer, BIN;
    Currency ValorTotal, ValorOriginal, ValorRecargaCelular, Saque, Desconto, TaxaServico;
    QString DocumentoVinculado;
    int TipoParcelamento = 0;
    TKacTEFRespParcelas Parcelas;
    QStringList ImagemComprovante1aVia; // the customer's copy, one printed line each
    QStringList ImagemComprovante2aVia; // the establishment's copy
    QDateTime DataVencimento;
    QString Instituicao, ModalidadePagto, ModalidadePagtoDescrita, ModalidadePagtoExtenso, CodigoRedeAutorizada;
    bool Debito = false, Credito = false, Voucher = false, Digitado = false;
    TKacTEFRespParceladoPor ParceladoPor = TKacTEFRespParceladoPor::parcNenhum;
    Currency ValorEntradaCDC;
    QDateTime DataEntradaCDC;
    TKacTEFRespTipoOperacao TipoOperacao = TKacTEFRespTipoOperacao::opOutras;
    TKacTEFRespNFCeSAT NFCeSAT;
    int IdPagamento = 0;
    int IdRespostaFiscal = 0;
    QString SerialPOS, Estabelecimento, CodigoBandeiraPadrao;
    bool Confirmar = false;
    QString QRCode, IdCarteiraDigital, NomeCarteiraDigital, CodigoPSP, NSU_TEF, EndToEndID;
    bool Sucesso = false;

private:
    QString FArqBackup;
    bool FCNFEnviado = false;
    QString FPAN;
};

// The CliSiTef form: the library's field numbers and their properties.
class TKacTEFRespCliSiTef : public TKacTEFResp {
public:
    std::unique_ptr<TKacTEFResp> NovaInstancia() const override { return std::make_unique<TKacTEFRespCliSiTef>(); }
    // Fields that repeat in one response go to sequences 1, 2, ... in arrival order.
    static bool CampoRepetido(int identificacao);
    void ConteudoToProperty() override;
    // Stores a value the library handed back (its 8-bit text, escaped) under
    // the field code: the next free sequence from 1 for the repeating
    // fields, sequence 0 for the others.
    void GravaInformacao(int identificacao, const QByteArray& informacao);
};

} // namespace Kestro::PDV::TEF
