#pragma once
// The vocabulary of the TEF component: its enumerations (with the names its
// log lines print), the settings of the automation, the establishment and
// the terminal, the definition of a field to capture, the events through
// which a transaction reaches the operator, and the exceptions of the TEF
// units. Plain values; no thread of their own.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <set>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::TEF {

// Root of the TEF failures; files, the component and the library binding each
// have their own kind.
KESTRO_DECLARAR_EXCECAO(EKacTEFErro, Exception);
KESTRO_DECLARAR_EXCECAO(EKacTEFArquivo, EKacTEFErro);
KESTRO_DECLARAR_EXCECAO(EKacTEFAPIErro, EKacTEFErro);
KESTRO_DECLARAR_EXCECAO(EKacTEFCliSiTef, EKacTEFErro);

enum class TKacTEFTipoCartao {
    teftcNaoDefinido,
    teftcCredito,
    teftcDebito,
    teftcVoucher,
    teftcFrota,
    teftcPrivateLabel,
    teftcOutros
};
using TKacTEFTiposCartao = std::set<TKacTEFTipoCartao>;

enum class TKacTEFModalidadePagamento {
    tefmpNaoDefinido,
    tefmpCartao,
    tefmpDinheiro,
    tefmpCheque,
    tefmpCarteiraVirtual
};

enum class TKacTEFModalidadeFinanciamento {
    tefmfNaoDefinido,
    tefmfAVista,
    tefmfParceladoEmissor,
    tefmfParceladoEstabelecimento,
    tefmfPredatado,
    tefmfCreditoEmissor
};

enum class TKacTEFStatusTransacao {
    tefstsSucessoAutomatico,
    tefstsSucessoManual,
    tefstsErroImpressao,
    tefstsErroDispesador,
    tefstsErroEnergia,
    tefstsErroDiverso
};

enum class TKacTEFOperacao {
    tefopNenhuma,
    tefopPagamento,
    tefopAdministrativo,
    tefopTesteComunicacao,
    tefopVersao,
    tefopFechamento,
    tefopCancelamento,
    tefopReimpressao,
    tefopPrePago,
    tefopPreAutorizacao,
    tefopConsultaSaldo,
    tefopConsultaCheque,
    tefopPagamentoConta,
    tefopRelatResumido,
    tefopRelatSintetico,
    tefopRelatDetalhado,
    tefopCargaTabelas,
    tefopManutencao
};

enum class TKacTEFTratamentoTransacaoPendente { tefpenConfirmar, tefpenEstornar, tefpenPerguntar };
enum class TKacTEFTratamentoTransacaoInicializacao { tefopiNenhum, tefopiProcessarPendentes, tefopiCancelarOuEstornar };
enum class TKacTEFAPIIdioma { idPortugues, idIngles, idEspanhol };
enum class TKacTEFAPIAmbiente { ambNaoDefinido, ambHomologacao, ambProducao };
enum class TKacTEFAPIMetodo { tefmtdNenhuma, tefmtdPagamento, tefmtdCancelamento, tefmtdAdministrativa };
enum class TKacTEFAPIExibicaoQRCode { qrapiNaoSuportado, qrapiAuto, qrapiExibirPinPad, qrapiExibirAplicacao };
enum class TKacTEFAPIOperacaoAPI {
    opapiFluxoAPI,
    opapiAguardaUsuario,
    opapiPinPad,
    opapiPinPadLerCartao,
    opapiPinPadDigitacao,
    opapiRemoveCartao,
    opapiLeituraQRCode
};
enum class TKacTEFAPITela { telaTodas, telaOperador, telaCliente };
enum class TKacTEFAPITiposEntrada { tedApenasLeitura, tedTodos, tedNumerico, tedAlfabetico, tedAlfaNum };
enum class TKacTEFAPIValidacaoDado {
    valdNenhuma,
    valdNaoVazio,
    valdDigMod10,
    valdCPF,
    valdCNPJ,
    valdCPFouCNPJ,
    valdMesAno,
    valdDiaMesAno,
    valdDuplaDigitacao,
    valdSenhaGerente,
    valdSenhaLojista,
    valdSenhaTecnica,
    valdQuantidadeParcelas
};
enum class TKacTEFAPITipoBarras { tbQualquer, tbDigitado, tbLeitor };
enum class TKacTEFAPIImagemPinPad { imgJPG, imgPNG };

// Only the values this system uses; the others select back ends it does not have.
enum class TKacTEFAPITipo { tefApiNenhum = 0, tefApiCliSiTEF = 2 };

enum class TKacTEFAPIDadoPinPad {
    dpDDD,
    dpRedDDD,
    dpFone,
    dpRedFone,
    dpDDDeFone,
    dpRedDDDeFone,
    dpCPF,
    dpRedCPF,
    dpRG,
    dpRedRG,
    dp4UltDigitos,
    dpCodSeguranca,
    dpCNPJ,
    dpRedCNPJ,
    dpDataDDMMAAAA,
    dpDataDDMMAA,
    dpDataDDMM,
    dpDiaDD,
    dpMesMM,
    dpAnoAA,
    dpAnoAAAA,
    dpDataNascimentoDDMMAAAA,
    dpDataNascimentoDDMMAA,
    dpDataNascimentoDDMM,
    dpDiaNascimentoDD,
    dpMesNascimentoMM,
    dpAnoNascimentoAA,
    dpAnoNascimentoAAAA,
    dpIdentificacao,
    dpCodFidelidade,
    dpNumeroMesa,
    dpQtdPessoas,
    dpQuantidade,
    dpNumeroBomba,
    dpNumeroVaga,
    dpNumeroGuiche,
    dpCodVendedor,
    dpCodGarcom,
    dpNotaAtendimento,
    dpNumeroNotaFiscal,
    dpNumeroComanda,
    dpPlacaVeiculo,
    dpQuilometragem,
    dpQuilometragemInicial,
    dpQuilometragemFinal,
    dpPorcentagem,
    dpPesquisaSatisfacao0_10,
    dpAvalieAtendimento0_10,
    dpToken,
    dpNumeroCartao,
    dpNumeroParcelas,
    dpCodigoPlano,
    dpCodigoProduto
};

// The names of the values, as the log lines print them ("tefmpCartao").
QString Nome(TKacTEFTipoCartao v);
QString Nome(TKacTEFModalidadePagamento v);
QString Nome(TKacTEFModalidadeFinanciamento v);
QString Nome(TKacTEFStatusTransacao v);
QString Nome(TKacTEFOperacao v);
QString Nome(TKacTEFAPITipo v);
QString Nome(TKacTEFAPIDadoPinPad v);
// "[ teftcCredito, teftcDebito ]" in the enumeration's order, "[]" when empty.
QString Nome(const TKacTEFTiposCartao& tipos);

struct TKacTEFAPIDadosAutomacao {
    bool AutoAtendimento = false;
    TKacTEFAPIIdioma Idioma = TKacTEFAPIIdioma::idPortugues;
    QString MensagemPinPad;
    bool SuportaSaque = false;
    bool SuportaDesconto = false;
    bool SuportaViasDiferenciadas = true;
    bool UtilizaSaldoTotalVoucher = false;
    bool ImprimeViaClienteReduzida = false;
    QString ParamAplicacao;
    QString CNPJSoftwareHouse;
    int MoedaISO4217 = 986;

    // Written trimmed and cut to 128 characters.
    void SetNomeSoftwareHouse(const QString& v);
    void SetNomeAplicacao(const QString& v);
    void SetVersaoAplicacao(const QString& v);
    const QString& NomeSoftwareHouse() const { return FNomeSoftwareHouse; }
    const QString& NomeAplicacao() const { return FNomeAplicacao; }
    const QString& VersaoAplicacao() const { return FVersaoAplicacao; }

    void Clear() { *this = {}; }

private:
    QString FNomeSoftwareHouse, FNomeAplicacao, FVersaoAplicacao;
};

struct TKacTEFAPIDadosEstabelecimento {
    QString CNPJ;
    void SetRazaoSocial(const QString& v) { FRazaoSocial = v.trimmed(); }
    const QString& RazaoSocial() const { return FRazaoSocial; }
    void Clear() { *this = {}; }

private:
    QString FRazaoSocial;
};

struct TKacTEFAPIDadosTerminal {
    TKacTEFAPIAmbiente Ambiente = TKacTEFAPIAmbiente::ambNaoDefinido;
    QString CodEmpresa;
    QString CodFilial;
    QString CodTerminal;
    QString EnderecoServidor;
    bool GravarLogTEF = false;
    QString Operador;
    QString ParamComunicacao;
    QString PortaPinPad;
    QString Senha;
    void Clear() { *this = {}; }
};

// One field the back end asks the operator to fill.
struct TKacTEFAPIDefinicaoCampo {
    QString TituloPergunta;
    QString MascaraDeCaptura; // "@" marks a typed character
    TKacTEFAPITiposEntrada TipoDeEntrada = TKacTEFAPITiposEntrada::tedApenasLeitura;
    int TamanhoMinimo = 0;
    int TamanhoMaximo = 0;
    uint32_t ValorMinimo = 0;
    uint32_t ValorMaximo = 0;
    bool OcultarDadosDigitados = false;
    TKacTEFAPIValidacaoDado ValidacaoDado = TKacTEFAPIValidacaoDado::valdNenhuma;
    QString ValorInicial;
    QString MsgErroDeValidacao;
    QString MsgErroDadoMaior;
    QString MsgErroDadoMenor;
    QString MsgConfirmacaoDuplaDigitacao;
    TKacTEFAPITipoBarras TipoEntradaCodigoBarras = TKacTEFAPITipoBarras::tbQualquer;
    int TipoCampo = 0; // the back end's field code
};

class TKacTEFResp;

// The events, raised synchronously on the caller's thread from inside the
// transaction call. A handler may raise: the transaction then ends (the
// operation is still finished and QuandoFinalizarOperacao raised) and the
// exception reaches the caller of the transaction.
using TKacGravarLog = std::function<void(const QString& linha, bool& tratado)>;
using TKacTEFAPIEventoTransacao = std::function<void(TKacTEFResp& resposta)>;
using TKacTEFAPIEventoTransacaoStatus = std::function<void(TKacTEFResp& resposta, TKacTEFStatusTransacao status)>;
using TKacTEFAPIEventoTransacaoErro = std::function<void(TKacTEFResp& resposta, const QString& msgErro)>;
using TKacTEFAPIQuandoEsperarFluxoAPI = std::function<void(TKacTEFAPIOperacaoAPI operacao, bool& cancelar)>;
// milissegundos: -1 shown until replaced, 0 wait for the operator, > 0 that long.
using TKacTEFAPIQuandoExibirMensagem =
    std::function<void(const QString& mensagem, TKacTEFAPITela terminal, int milissegundos)>;
// itemSelecionado arrives as -1; the handler returns an index of opcoes, -1 (cancel) or -2 (back).
using TKacTEFAPIQuandoPerguntarMenu =
    std::function<void(const QString& titulo, const QStringList& opcoes, int& itemSelecionado)>;
using TKacTEFAPIQuandoPerguntarCampo =
    std::function<void(const TKacTEFAPIDefinicaoCampo& definicao, QString& resposta, bool& validado, bool& cancelado)>;
using TKacTEFAPIQuandoExibirQRCode = std::function<void(const QString& dados)>;

} // namespace Kestro::PDV::TEF
