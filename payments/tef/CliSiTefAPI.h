#pragma once
// The binding of the CliSiTef TEF client library: the only code that calls
// it. The library is `<PathDLL>/libclisitef.so` (C linkage, zero-terminated
// 8-bit strings in the system code page), loaded with dlopen from an
// absolute folder only; sixteen functions are resolved by name (eleven
// mandatory, five optional). Each wrapper makes sure the library is loaded,
// logs the call and its result through OnGravarLog (a hidden answer and a
// registration token only as asterisks) and converts the fixed-size buffers.
// A shop puts the real library in the configured folder; the tests use the
// project's simulator, built with the same name.
//
// One binding per back end, main thread only. Loading failures raise
// EKacTEFCliSiTef (logged first as "EKacTEFCliSiTef: " + message).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>

#include "payments/tef/TiposTEF.h"

namespace Kestro::PDV::TEF {

// The library's file name inside the configured folder.
inline constexpr char NomeBibliotecaCliSiTef[] = "libclisitef.so";

class TKacTEFCliSiTefAPI {
public:
    TKacTEFCliSiTefAPI();
    ~TKacTEFCliSiTefAPI();
    TKacTEFCliSiTefAPI(const TKacTEFCliSiTefAPI&) = delete;
    TKacTEFCliSiTefAPI& operator=(const TKacTEFCliSiTefAPI&) = delete;

    TKacGravarLog OnGravarLog;

    // The library's functions are resolved; true loads, false unloads.
    bool Inicializada() const { return fInicializada; }
    void SetInicializada(bool valor);
    const QString& PathDLL() const { return fPathDLL; }
    void SetPathDLL(const QString& pasta);
    // The folder with a trailing "/" and the library's name.
    QString NomeBiblioteca() const;

    // Refuses an empty or relative folder ("Diretorio SiTef deve ser
    // absoluto") and a folder or file writable by group or others or owned
    // by another user than root or the program's ("Biblioteca SiTef com
    // permissao insegura: %s") before dlopen. A missing library or
    // mandatory function raises "Erro ao carregar método \"%s\" da
    // biblioteca: %s"; the functions already found stay, and the next call
    // goes on from the first missing one. A missing optional function is only logged.
    void LoadDLLFunctions();
    void UnLoadDLLFunctions();

    int ConfiguraIntSiTefInterativo(const QByteArray& enderecoIP, const QByteArray& codigoLoja,
                                    const QByteArray& numeroTerminal, int16_t configuraResultado,
                                    const QByteArray& parametrosAdicionais);
    int IniciaFuncaoSiTefInterativo(int modalidade, const QByteArray& valor, const QByteArray& numeroCuponFiscal,
                                    const QByteArray& dataFiscal, const QByteArray& horario, const QByteArray& operador,
                                    const QByteArray& paramAdic);
    // bufferOculto: the buffer carries the answer of a hidden capture; its log shows asterisks.
    int ContinuaFuncaoSiTefInterativo(int& proximoComando, int& tipoCampo, int16_t& tamanhoMinimo,
                                      int16_t& tamanhoMaximo, char* buffer, int tamMaxBuffer, int continuaNavegacao,
                                      bool bufferOculto = false);
    // confirma 1 confirms, 0 undoes; the library answers nothing.
    void FinalizaFuncaoSiTefInterativo(int16_t confirma, const QByteArray& cupomFiscal, const QByteArray& dataFiscal,
                                       const QByteArray& horaFiscal, const QByteArray& paramAdic);
    int EscreveMensagemPinPad(const QByteArray& mensagem);
    int DefineMensagemPermanentePinPad(const QByteArray& mensagem);
    // The count of transactions of that document awaiting confirmation, or the library's negative status.
    int ObtemQuantidadeTransacoesPendentes(const QDate& data, const QByteArray& cupomFiscal);
    int ValidaCampoCodigoEmBarras(const QByteArray& dados, int16_t& tipo);
    int EnviaRecebeSiTefDireto(int16_t redeDestino, int16_t funcaoSiTef, int16_t offsetCartao,
                               const QByteArray& dadosTx, QByteArray& dadosRx, int16_t& codigoResposta,
                               int16_t tempoEsperaRx, const QByteArray& cupomFiscal, bool confirmar,
                               const QByteArray& operador);
    // KeepAlivePinPad when the library has it, else VerificaPresencaPinPad; true when it returns 1.
    bool VerificaPresencaPinPad();
    int ObtemVersao(QString& versaoCliSiTef, QString& versaoCliSiTefI);
    // Types 1 (CPF), 2 (CNPJ) and 3 (mobile number); any other type gives "" without calling the library.
    QByteArray ObtemDadoPinPadDiretoEx(int tipoDocumento, const QByteArray& chaveAcesso,
                                       const QByteArray& identificador);
    QByteArray LeDigitoPinPad(const QByteArray& mensagemDisplay);
    int LeSimNaoPinPad(const QByteArray& mensagemDisplay);
    int ObtemInformacoesPinPad(QString& infoPinPad);

    // The texts of the library's statuses; "" for no error.
    static QString TraduzirErroInicializacao(int sts);
    static QString TraduzirErroTransacao(int sts);

private:
    struct TFuncoes;
    void GravarLog(const QString& linha);
    [[noreturn]] void Recusar(const QString& mensagem);
    void ConferirPermissoes(const QString& caminho);
    void Garantir();

    bool fInicializada = false;
    QString fPathDLL;
    void* fModulo = nullptr;
    std::unique_ptr<TFuncoes> fFuncoes;
};

} // namespace Kestro::PDV::TEF
