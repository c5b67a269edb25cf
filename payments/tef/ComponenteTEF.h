#pragma once
// The TEF component through which the program talks to a card-payment
// client: its settings, the working folder with the stored responses, the
// last response and the events of the interactive dialogue. Every
// transaction goes to a back end (TKacTEFAPIComumClass and its subclasses);
// the component wraps each one with its checks and log lines and ends it the
// same way: the response is interpreted, stored when successful, confirmed
// when asked to, and QuandoFinalizarOperacao is raised — also when the back
// end raised.
//
// Calling order: create; SetModelo (replaces the back end, so PathDLL and the
// back end's own settings come after it); working folder, settings and
// events; Inicializar; transactions; DesInicializar.
//
// Main thread only: a transaction call returns when its dialogue has ended
// and raises the events synchronously from inside it. Failures are
// EKacTEFAPIErro through DoException (logged first as "EKacTEFAPIErro: ...").
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "foundation/core/Currency.h"
#include "payments/tef/RespostaTEF.h"
#include "payments/tef/RespostasTEF.h"
#include "payments/tef/TiposTEF.h"

namespace Kestro::PDV::TEF {

class TKacTEFAPIComum;
class TKacTEFAPI;

// The base back end: implements no transaction.
class TKacTEFAPIComumClass {
public:
    // Raises EKacTEFAPIErro "O componente TKacTEFAPIComumClass, deve ser filho de TKacTEFAPIComum" without a component.
    explicit TKacTEFAPIComumClass(TKacTEFAPIComum* componente);
    virtual ~TKacTEFAPIComumClass() = default;
    TKacTEFAPIComumClass(const TKacTEFAPIComumClass&) = delete;
    TKacTEFAPIComumClass& operator=(const TKacTEFAPIComumClass&) = delete;

    virtual QString NomeClasse() const { return QStringLiteral("TKacTEFAPIComumClass"); }
    bool Inicializado() const { return fpInicializado; }
    TKacTEFAPIMetodo OperacaoEmAndamento() const { return fpMetodoOperacao; }
    const TKacTEFRespClass& TEFRespClass() const { return fpTEFRespClass; }
    virtual QString PathDLL() const { return fpPathDll; }
    virtual void SetPathDLL(const QString& pasta) { fpPathDll = pasta; }

    virtual void IniciarOperacao(TKacTEFAPIMetodo metodo);
    virtual void FinalizarOperacao();
    virtual void InterpretarRespostaAPI();
    virtual void CarregarRespostasPendentes(TKacTEFAPIRespostas& respostas);
    // The common end of an operation: interpret, header 899-100, store when
    // successful, confirm a new one when asked to, raise QuandoFinalizarOperacao.
    virtual void ProcessarRespostaOperacao();
    virtual void Inicializar();
    virtual void DesInicializar();
    virtual void Autenticar() {}
    virtual bool EfetuarPagamento(Currency valorPagto, TKacTEFModalidadePagamento modalidade,
                                  const TKacTEFTiposCartao& cartoesAceitos,
                                  TKacTEFModalidadeFinanciamento financiamento, int parcelas,
                                  const QDate& dataPreDatado, const QString& dadosAdicionais);
    virtual bool EfetuarAdministrativa(TKacTEFOperacao operacaoAdm);
    virtual bool EfetuarAdministrativa(const QString& codOperacaoAdm);
    virtual bool CancelarTransacao(const QString& nsu, const QString& codigoAutorizacaoTransacao,
                                   const QDateTime& dataHoraTransacao, Currency valor, const QString& codigoFinalizacao,
                                   const QString& rede);
    virtual void FinalizarTransacao(const QString& rede, const QString& nsu, const QString& codigoFinalizacao,
                                    const QString& documento, TKacTEFStatusTransacao status);
    virtual void ResolverTransacaoPendente(TKacTEFStatusTransacao status);
    virtual void AbortarTransacaoEmAndamento();
    virtual void FinalizarVenda() {}

protected:
    // After the response was stored (when successful), before it is
    // confirmed and the end of the operation is announced.
    virtual void RespostaArmazenada() {}
    // "CRT" for a payment, "CNC" for a cancellation, "ADM" for anything else (899-100).
    QString HeaderDaOperacao() const;
    // A payment or a cancellation: what must be confirmed.
    bool OperacaoConfirmavel() const {
        return fpMetodoOperacao == TKacTEFAPIMetodo::tefmtdPagamento ||
               fpMetodoOperacao == TKacTEFAPIMetodo::tefmtdCancelamento;
    }
    // Raises "Método: %s \r\nnão implementado para o TEF: %s" through the component.
    void NaoImplementado(const QString& operacao) const;
    TKacTEFAPIComum& Componente() const { return *fpKacTEFAPI; }

    TKacTEFAPIComum* fpKacTEFAPI;
    bool fpInicializado = false;
    TKacTEFAPIMetodo fpMetodoOperacao = TKacTEFAPIMetodo::tefmtdNenhuma;
    TKacTEFRespClass fpTEFRespClass;
    QString fpPathDll;
};

// Back end with the pin-pad operations; its end of an operation runs the
// common processing first.
class TKacTEFAPIClass : public TKacTEFAPIComumClass {
public:
    using TKacTEFAPIComumClass::TKacTEFAPIComumClass;
    QString NomeClasse() const override { return QStringLiteral("TKacTEFAPIClass"); }
    void FinalizarOperacao() override;

    virtual void ExibirMensagemPinPad(const QString& mensagem);
    virtual QString ObterDadoPinPad(TKacTEFAPIDadoPinPad tipoDado, int timeOut, int minLen, int maxLen);
    virtual int MenuPinPad(const QString& titulo, const QStringList& opcoes, int timeOut);
    virtual uint8_t VerificarPresencaPinPad();
    virtual void ObterListaImagensPinPad(QStringList& lista);
    virtual void ObterDimensoesVisorPinPad(uint16_t& largura, uint16_t& altura);
    virtual void ExibirImagemPinPad(const QString& nomeImagem);
    virtual void ApagarImagemPinPad(const QString& nomeImagem);
    virtual void CarregarImagemPinPad(const QString& nomeImagem, const QByteArray& imagem,
                                      TKacTEFAPIImagemPinPad tipoImagem);
    virtual QString VersaoAPI();
};

class TKacTEFAPIComum {
public:
    TKacTEFAPIComum();
    virtual ~TKacTEFAPIComum();
    TKacTEFAPIComum(const TKacTEFAPIComum&) = delete;
    TKacTEFAPIComum& operator=(const TKacTEFAPIComum&) = delete;

    virtual QString NomeClasse() const { return QStringLiteral("TKacTEFAPIComum"); }

    // Log file; a bare file name goes into the application folder at Inicializar.
    QString ArqLOG;
    bool ConfirmarTransacaoAutomaticamente = true;
    TKacTEFAPIDadosAutomacao DadosAutomacao;
    TKacTEFAPIDadosEstabelecimento DadosEstabelecimento;
    TKacTEFAPIDadosTerminal DadosTerminal;

    TKacGravarLog QuandoGravarLog;
    TKacTEFAPIEventoTransacao QuandoFinalizarOperacao;
    TKacTEFAPIEventoTransacaoStatus QuandoFinalizarTransacao;
    TKacTEFAPIEventoTransacaoErro QuandoDetectarTransacaoPendente;

    // Settings locked once initialised ("%s não pode ser modificado após TEF Inicializado").
    // The working folder, with a trailing "/"; while empty it reads as the application folder + "tef/".
    QString DiretorioTrabalho() const;
    void SetDiretorioTrabalho(const QString& pasta);
    bool GravarRespostas() const { return fGravarRespostas; }
    void SetGravarRespostas(bool valor);
    bool LimparRespostasQuandoNovoIdentificador() const { return fLimparRespostasQuandoNovoIdentificador; }
    void SetLimparRespostasQuandoNovoIdentificador(bool valor);
    TKacTEFTratamentoTransacaoPendente TratamentoTransacaoPendente() const { return fTratamentoTransacaoPendente; }
    void SetTratamentoTransacaoPendente(TKacTEFTratamentoTransacaoPendente valor);
    TKacTEFTratamentoTransacaoInicializacao TratamentoTransacaoInicializacao() const {
        return fTratamentoTransacaoInicializacao;
    }
    void SetTratamentoTransacaoInicializacao(TKacTEFTratamentoTransacaoInicializacao valor);

    TKacTEFAPIRespostas& RespostasTEF() { return *fRespostasTEF; }
    TKacTEFResp& UltimaRespostaTEF() { return *fUltimaRespostaTEF; }
    bool Inicializando() const { return fpInicializando; }
    bool EmTransacao() const;
    bool Inicializado() const;
    void SetInicializado(bool valor);
    TKacTEFAPIComumClass& BackEnd() const { return *fpTEFAPIClass; }

    virtual void Inicializar();
    virtual void DesInicializar();
    // A blank message does nothing; otherwise logs "EKacTEFAPIErro: " + message and raises EKacTEFAPIErro.
    virtual void DoException(const QString& mensagem);
    virtual bool EfetuarAdministrativa(TKacTEFOperacao operacao, const QString& identificadorTransacao = {});
    virtual bool EfetuarAdministrativa(const QString& operacao, const QString& identificadorTransacao = {});
    virtual bool
    EfetuarPagamento(const QString& identificadorTransacao, Currency valorPagto,
                     TKacTEFModalidadePagamento modalidade = TKacTEFModalidadePagamento::tefmpCartao,
                     const TKacTEFTiposCartao& cartoesAceitos = {},
                     TKacTEFModalidadeFinanciamento financiamento = TKacTEFModalidadeFinanciamento::tefmfNaoDefinido,
                     int parcelas = 0, const QDate& dataPreDatado = {}, const QString& dadosAdicionais = {});
    // Leaves the transaction identifier as it is.
    virtual bool CancelarTransacao(const QString& nsu, const QString& codigoAutorizacaoTransacao,
                                   const QDateTime& dataHoraTransacao, Currency valor,
                                   const QString& codigoFinalizacao = {}, const QString& rede = {});
    // The back end confirms or undoes; a stored response of that identity
    // (network, NSU, finalisation code and document) is then marked as
    // confirmation sent (its file rewritten) and QuandoFinalizarTransacao
    // raised with it. An identity not stored still reaches the back end.
    virtual void FinalizarTransacao(const QString& rede, const QString& nsu, const QString& codigoFinalizacao,
                                    const QString& documento, TKacTEFStatusTransacao status);
    // The last response, by its network, NSU, finalisation code and document.
    virtual void FinalizarTransacao(TKacTEFStatusTransacao status);
    virtual void ProcessarTransacaoPendente(const QString& msgErro);
    virtual void ResolverTransacaoPendente(TKacTEFStatusTransacao status);
    virtual void CarregarRespostasPendentes();
    // To QuandoGravarLog; unless handled, "dd/mm/yy hh:nn:ss:zzz - " + line into ArqLOG (errors ignored).
    virtual void GravarLog(const QString& linha);

    void AbortarTransacaoEmAndamento();
    void LimparRespostasTEF();
    void CarregarRespostasDoDiretorioTrabalho();
    void VerificarTransacoesPendentes();
    void ConfirmarTransacoesPendentes();
    void EstornarTransacoesPendentes();
    void CancelarOuEstornarTransacoesDiretorioTrabalho();
    void FinalizarTransacoesPendentes(TKacTEFStatusTransacao status);
    void FinalizarVenda();

protected:
    // The stored-response list and the last response, anew, of the back end's response class.
    void CriarObjetosResposta();
    void TrocarBackEnd(std::unique_ptr<TKacTEFAPIComumClass> novo);
    void RecusarSeInicializado(const QString& propriedade);
    // Runs one operation of the back end between IniciarOperacao and FinalizarOperacao.
    template <typename F>
    bool ExecutarOperacao(TKacTEFAPIMetodo metodo, F&& operacao);

    std::unique_ptr<TKacTEFAPIComumClass> fpTEFAPIClass;

private:
    std::unique_ptr<TKacTEFAPIRespostas> fRespostasTEF;
    std::unique_ptr<TKacTEFResp> fUltimaRespostaTEF;
    mutable QString fDiretorioTrabalho;
    bool fGravarRespostas = true;
    bool fLimparRespostasQuandoNovoIdentificador = true;
    TKacTEFTratamentoTransacaoInicializacao fTratamentoTransacaoInicializacao =
        TKacTEFTratamentoTransacaoInicializacao::tefopiProcessarPendentes;
    TKacTEFTratamentoTransacaoPendente fTratamentoTransacaoPendente =
        TKacTEFTratamentoTransacaoPendente::tefpenConfirmar;
    bool fpInicializando = false;
};

class TKacTEFAPI : public TKacTEFAPIComum {
public:
    TKacTEFAPI();
    QString NomeClasse() const override { return QStringLiteral("TKacTEFAPI"); }

    TKacTEFAPITipo Modelo() const { return fTEFModelo; }
    // Replaces the back end (tefApiCliSiTEF: the CliSiTef back end) and clears the stored responses.
    void SetModelo(TKacTEFAPITipo modelo);
    TKacTEFAPIExibicaoQRCode ExibicaoQRCode = TKacTEFAPIExibicaoQRCode::qrapiAuto;

    TKacTEFAPIQuandoExibirQRCode QuandoExibirQRCode;
    TKacTEFAPIQuandoEsperarFluxoAPI QuandoEsperarOperacao;
    TKacTEFAPIQuandoExibirMensagem QuandoExibirMensagem;
    TKacTEFAPIQuandoPerguntarMenu QuandoPerguntarMenu;
    TKacTEFAPIQuandoPerguntarCampo QuandoPerguntarCampo;

    // The folder of the back end's library.
    QString PathDLL() const { return fpTEFAPIClass->PathDLL(); }
    void SetPathDLL(const QString& pasta) { fpTEFAPIClass->SetPathDLL(pasta); }
    TKacTEFAPIClass& TEF() const;

    // Also requires QuandoExibirMensagem, QuandoPerguntarMenu and QuandoPerguntarCampo.
    void Inicializar() override;

    // "PAGAMENTO|APROVADO": the text before and after the first "|", each cut or padded to 16.
    void ExibirMensagemPinPad(const QString& mensagem);
    QString ObterDadoPinPad(TKacTEFAPIDadoPinPad tipoDado, int timeOut = 30000, int minLen = 0, int maxLen = 0);
    int MenuPinPad(const QString& titulo, const QStringList& opcoes, int timeOut = 30000);
    uint8_t VerificarPresencaPinPad();
    void ObterListaImagensPinPad(QStringList& lista);
    void ObterDimensoesVisorPinPad(uint16_t& largura, uint16_t& altura);
    void ExibirImagemPinPad(const QString& nomeImagem);
    void ExibirQRCodePinPad(const QString& dadosQRCode, const QString& nomeImg = QStringLiteral("QRCODE"),
                            int tamanho = 0);
    void ApagarImagemPinPad(const QString& nomeImagem);
    void CarregarImagemPinPad(const QString& nomeImagem, const QByteArray& imagem, TKacTEFAPIImagemPinPad tipoImagem);
    // From a file: ".png" as PNG, anything else as JPG; "Arquivo %s não Encontrado" when missing.
    void CarregarImagemPinPad(const QString& nomeImagem, const QString& arquivo);
    QString VersaoAPI();

private:
    TKacTEFAPITipo fTEFModelo = TKacTEFAPITipo::tefApiNenhum;
};

// Two lines of 16 characters for the pin pad, as ExibirMensagemPinPad lays them out (joined by a line break).
QString LinhasMensagemPinPad(const QString& mensagem);
// Letters and digits, upper case, cut or padded with "0" to 8 characters.
QString NomeImagemPinPad(const QString& nome);

} // namespace Kestro::PDV::TEF
