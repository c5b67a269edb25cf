#pragma once
// The CliSiTef back end of the TEF component: configures the library once
// per initialisation and runs every CliSiTef function as an interactive
// dialogue — the function is started, then each command the library asks
// for (ProximoComando) becomes an event of the component (message, menu,
// field capture, wait, QR code) or a value stored into the last response,
// until the library reports the end. An approved transaction leaves a safety
// copy "Kac_999.tef" in the working folder while its dialogue runs, so a
// crash after approval keeps what must be confirmed or undone.
//
// Transactions: payments (functions 0, 1, 2, 3, 5, 7, 15, 122 with their menu
// restrictions), administrative functions (110 the menu), cancellations (200,
// or 211/210 by the finalisation code), the confirmation or undoing of a
// document (once per request unless FinalizarTransacaoIndividual), the
// pending-transaction query (130) at initialisation, and the pin pad.
//
// Main thread only; the events are raised from inside the transaction call.
// A handler that raises ends the dialogue (screens cleared, prepared answers
// dropped, request flag reset) without telling the library.
#include <QDateTime>
#include <QString>

#include "payments/tef/CliSiTefAPI.h"
#include "payments/tef/ComponenteTEF.h"
#include "payments/tef/ParametrosTEF.h"

namespace Kestro::PDV::TEF {

// Statuses of the dialogue.
inline constexpr int StatusContinuar = 10000;
inline constexpr int StatusAbortado = -10000;
inline constexpr int TamanhoBufferDialogo = 20480;

class TKacTEFAPIClassCliSiTef : public TKacTEFAPIClass {
public:
    explicit TKacTEFAPIClassCliSiTef(TKacTEFAPI* componente);
    // The component is going away: the library is unloaded without logging to it.
    ~TKacTEFAPIClassCliSiTef() override { fTEFCliSiTefAPI.OnGravarLog = nullptr; }
    QString NomeClasse() const override { return QStringLiteral("TKacTEFAPIClassCliSiTef"); }

    bool IniciouRequisicao() const { return fIniciouRequisicao; }
    // Whether the pending query of the last load (CarregarRespostasPendentes)
    // answered, and whether it listed the document.
    bool ConsultouPendencias() const { return fConsultouPendencias; }
    bool PendenciaListada(const QString& documento) const { return fDocumentosPendentes.contains(documento); }
    int UltimoRetornoAPI() const { return fUltimoRetornoAPI; }
    TKacTEFParametros& ParamAdicConfig() { return fParamAdicConfig; }
    TKacTEFParametros& ParamAdicFinalizacao() { return fParamAdicFinalizacao; }
    TKacTEFParametros& ParamAdicFuncao() { return fParamAdicFuncao; }
    // Answers given to the library without asking, keyed by field code; they live for one dialogue.
    TKacTEFParametros& RespostasPorTipo() { return fRespostasPorTipo; }
    TKacTEFCliSiTefAPI& TEFCliSiTefAPI() { return fTEFCliSiTefAPI; }

    // The cancellation's function (200); the reversal sets 211, 210 or 201 for one call.
    int OperacaoCancelamento = 200;
    // Confirm each payment of a document on its own ("{NumeroPagamentoCupom=n}").
    bool FinalizarTransacaoIndividual = false;
    // The host of the SiTef production TLS gateway, when the installation
    // names it: a server equal to it means production, and a production
    // terminal without a server uses it. None is assumed: left empty, the
    // address proves nothing and production needs the terminal's server.
    QString EnderecoTLSProducao;
    // The server of a homologation terminal without one.
    QString EnderecoLoopback = QStringLiteral("127.0.0.1");

    // Loads and configures the library. A homologation terminal pointed at
    // the production gateway or given production communication parameters
    // is refused ("Ambiente SiTef em homologacao com endereco de producao");
    // production without a server: "Servidor SiTef de producao nao
    // informado: configure SITEF_IP do terminal".
    void Inicializar() override;
    void DesInicializar() override;
    void InterpretarRespostaAPI() override;
    void CarregarRespostasPendentes(TKacTEFAPIRespostas& respostas) override;
    void ProcessarRespostaOperacao() override;

    bool EfetuarPagamento(Currency valorPagto, TKacTEFModalidadePagamento modalidade,
                          const TKacTEFTiposCartao& cartoesAceitos, TKacTEFModalidadeFinanciamento financiamento,
                          int parcelas, const QDate& dataPreDatado, const QString& dadosAdicionais) override;
    bool EfetuarAdministrativa(TKacTEFOperacao operacaoAdm) override;
    bool EfetuarAdministrativa(const QString& codOperacaoAdm) override;
    bool CancelarTransacao(const QString& nsu, const QString& codigoAutorizacaoTransacao,
                           const QDateTime& dataHoraTransacao, Currency valor, const QString& codigoFinalizacao,
                           const QString& rede) override;
    void FinalizarTransacao(const QString& rede, const QString& nsu, const QString& codigoFinalizacao,
                            const QString& documento, TKacTEFStatusTransacao status) override;
    void ResolverTransacaoPendente(TKacTEFStatusTransacao status) override;
    // Ends the running dialogue after its current exchange (status -10000).
    void AbortarTransacaoEmAndamento() override;

    void ExibirMensagemPinPad(const QString& mensagem) override;
    QString ObterDadoPinPad(TKacTEFAPIDadoPinPad tipoDado, int timeOut, int minLen, int maxLen) override;
    uint8_t VerificarPresencaPinPad() override;
    QString VersaoAPI() override;

    // Undoes in the library whatever it holds for the document and moment
    // (confirm 0, no parameters) and ends a request whose start never
    // answered 10000, so the next one may start.
    void DesfazerRequisicao(const QByteArray& documento, const QByteArray& data, const QByteArray& hora);
    // Removes the pending query's entries of the document (function 130, no
    // NSU, nothing confirmed) from the responses and their files; how many.
    int DescartarConsultasPendencias(TKacTEFAPIRespostas& respostas, const QString& documento);
    // Runs one CliSiTef function to its end; true when the final status is 0.
    bool ExecutarTransacao(int funcao, Currency valor);
    // The safety copy's file in the working folder.
    QString ArquivoBackupTransacao() const;

protected:
    void RespostaArmazenada() override;

private:
    TKacTEFAPI& ComponenteAPI() const { return static_cast<TKacTEFAPI&>(Componente()); }
    TKacTEFRespCliSiTef& Ultima() const;
    // A payment or cancellation, or an administrative function during which
    // the library handed out a SiTef NSU (a reversal made at the menu): the
    // library keeps it pending until it is confirmed.
    bool TransacaoConfirmavel() const;
    void IniciarRequisicao(int funcao, Currency valor);
    void ContinuarRequisicao();
    void GravarBackupTransacao();
    void FinalizarRequisicao(bool confirmar, QString documento, QDateTime momento);

    void DoExibirMensagem(const QString& mensagem, TKacTEFAPITela terminal, int milissegundos);
    bool DoEsperarOperacao(TKacTEFAPIOperacaoAPI operacao);
    QString DoPerguntarMenu(const QString& titulo, const QStringList& opcoes);
    QString DoPerguntarCampo(const TKacTEFAPIDefinicaoCampo& definicao);
    void DoExibirQRCode(const QString& dados);

    bool fIniciouRequisicao = false;
    Currency fValorRequisicao; // the amount of the function running
    int fUltimoRetornoAPI = 0;
    QString fDocumentosFinalizados;
    bool fConsultouPendencias = false;
    QStringList fDocumentosPendentes; // what the last pending query listed
    TKacTEFParametros fParamAdicConfig;
    TKacTEFParametros fParamAdicFinalizacao;
    TKacTEFParametros fParamAdicFuncao;
    TKacTEFParametros fRespostasPorTipo;
    TKacTEFCliSiTefAPI fTEFCliSiTefAPI;
    bool fApagarBackup = false;
};

// The pin pad's idle text: "|" a line break, wrapped into at most two lines
// of 16, each padded to 16, joined, trailing blanks removed.
QString FormatarMensagemPinPad(const QString& mensagem);
// An amount typed by the operator (decimal "," or "."), 0 when unreadable, as "1.234,50".
QString NormalizarValorDigitado(const QString& texto);

} // namespace Kestro::PDV::TEF
