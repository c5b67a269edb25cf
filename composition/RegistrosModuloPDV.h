#pragma once
// The records of closures through which the composition gives the central
// PDV module (TDtmPDV) what it needs of the rest of the program: its clock,
// the state of the screens, the operator's idle time, its identity, its
// settings, the terminal context, the local persistence and the sale in
// progress. Every member is a closure, empty until the composition fills it;
// a closure reads its source at each call (a setting saved later is seen by
// the next call), so none of them is built over the database.
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

#include "foundation/core/MembrosRegistro.h"
#include "foundation/database/Conexao.h"
#include "foundation/startup/Consulta.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::Composicao {

using Infraestrutura::TConsulta;
using Infraestrutura::TEmitenteNFCe;

// The terminal's operating mode, from APP_TIPO of its configuration row.
enum class TModoOperacaoPDV { mopNaoConfigurado, mopNFCe, mopNaoFiscal };

// APP_TIPO trimmed and upper-cased: "NFCE" or "NAO_FISCAL"; anything else
// raises EArgumentException "Tipo de aplicativo invalido: configure NFC-e ou nao fiscal.".
TModoOperacaoPDV LerModoOperacaoPDV(const QString& texto);

// Any thread.
struct TRelogioModuloPDV {
    std::function<QDateTime()> Agora; // local date and time
    std::function<QDate()> DataCivil; // today's date
};
KESTRO_MEMBROS_REGISTRO(TRelogioModuloPDV, Agora, DataCivil)

// NaThreadPrincipal and ExecutarNaThreadPrincipal from any thread; the others
// on the main thread only.
struct TEstadoInterfacePDV {
    std::function<bool()> NaThreadPrincipal;
    std::function<bool()> PossuiJanelaModal;
    std::function<QObject*()> ProprietarioDialogo;
    std::function<void()> ProcessarMensagens;
    // Runs the procedure on the main thread and waits for it (at once when
    // called there); its exception reaches the caller.
    std::function<void(const std::function<void()>&)> ExecutarNaThreadPrincipal;
};
KESTRO_MEMBROS_REGISTRO(TEstadoInterfacePDV, NaThreadPrincipal, PossuiJanelaModal, ProprietarioDialogo,
                        ProcessarMensagens, ExecutarNaThreadPrincipal)

// False with 0 when the tick of the last keyboard or mouse input cannot be read.
using TLerUltimaEntradaPDV = std::function<bool(uint32_t& tick)>;

// Milliseconds that wrap at 2^32, like the platform's tick counter: compare
// by unsigned difference. Any thread.
struct TContadoresOciosidadePDV {
    TLerUltimaEntradaPDV UltimaEntrada;
    std::function<uint32_t()> ContadorAtual;
};
KESTRO_MEMBROS_REGISTRO(TContadoresOciosidadePDV, UltimaEntrada, ContadorAtual)

struct TIdentidadeConfiguradaPDV {
    std::function<int()> NumeroTerminal;
    std::function<int()> NumeroNFCe; // the configured last NFC-e number (the series is the terminal's number)
};
KESTRO_MEMBROS_REGISTRO(TIdentidadeConfiguradaPDV, NumeroTerminal, NumeroNFCe)

// Default CFOPs of items: taxed, tax substitution, untaxed.
struct TConfiguracaoCFOP {
    int Tributados = 5102;
    int ST = 5405;
    int NaoTributados = 5102;
};

// Web-service options of the NF-e component (times in ms).
struct TOpcoesWebserviceNFCe {
    bool Salvar = false;
    bool AjustaAguardaConsultaRet = true;
    int TimeOut = 60000;
    int AguardarConsultaRet = 15000;
    int IntervaloTentativas = 10000;
    int Tentativas = 10;
};

struct TConfiguracaoFiscalPDV {
    std::function<TConfiguracaoCFOP()> CFOP;
    std::function<TOpcoesWebserviceNFCe()> Webservice;
    std::function<bool()> PerguntarEmissao; // ask the operator whether to emit the NFC-e
};
KESTRO_MEMBROS_REGISTRO(TConfiguracaoFiscalPDV, CFOP, Webservice, PerguntarEmissao)

struct TConfiguracaoSiTefPDV {
    std::function<QString()> Ambiente; // "PRODUCAO" or "HOMOLOGACAO"
    std::function<QString()> DiretorioDLL;
    std::function<QString()> MensagemPinPad;
    // Days a confirmed response file stays in the working folder (the database backups' retention).
    std::function<int()> RetencaoRespostasDias;
};
KESTRO_MEMBROS_REGISTRO(TConfiguracaoSiTefPDV, Ambiente, DiretorioDLL, MensagemPinPad, RetencaoRespostasDias)

struct TConfiguracaoImpressaoPDV {
    std::function<bool()> CortarEntreVias;
    std::function<bool()> ImprimirLogo;
    std::function<bool()> CorteParcial;
    std::function<int()> ColunasNaoFiscal;
    std::function<bool()> UtilizaA4;
};
KESTRO_MEMBROS_REGISTRO(TConfiguracaoImpressaoPDV, CortarEntreVias, ImprimirLogo, CorteParcial, ColunasNaoFiscal,
                        UtilizaA4)

struct TConfiguracaoCatalogoPDV {
    std::function<bool()> AtualizarNaBusca;
    std::function<QString()> MascaraEtiqueta;
};
KESTRO_MEMBROS_REGISTRO(TConfiguracaoCatalogoPDV, AtualizarNaBusca, MascaraEtiqueta)

// Main thread: the queries run on the connection module's shared connection.
struct TContextoTerminalPDV {
    std::function<TConsulta()> AbrirConfiguracao; // TB_ECF_CONFIGURACAO of the terminal, open
    std::function<TConsulta()> AbrirEmpresa;      // TB_EMPRESA, open
    std::function<TEmitenteNFCe()> LerEmitente;
    std::function<QString()> ConsultarUF;
    std::function<QString()> ConsultarCNPJ;
    std::function<QString()> ConsultarIP;
    std::function<QString()> MascaraEtiqueta;
};
KESTRO_MEMBROS_REGISTRO(TContextoTerminalPDV, AbrirConfiguracao, AbrirEmpresa, LerEmitente, ConsultarUF, ConsultarCNPJ,
                        ConsultarIP, MascaraEtiqueta)

struct TConsultaCadastroFiscalPDV {
    std::function<bool(const QString& ncm)> ExisteNCM;
    std::function<QString(const QString& ncm)> ConsultarCEST;
    std::function<QString(int codigoANP)> DescreverANP;
};
KESTRO_MEMBROS_REGISTRO(TConsultaCadastroFiscalPDV, ExisteNCM, ConsultarCEST, DescreverANP)

struct TPersistenciaLocalPDV {
    // A new local connection, not opened; the caller owns it. Any thread.
    std::function<BancoDados::TConexao()> CriarConexao;
    // A new query owning a new local connection. Any thread.
    std::function<TConsulta()> CriarConsulta;
    // The connection module's shared open connection (main thread; not to be closed).
    std::function<BancoDados::TConexao*()> ConexaoDatasets;
    // The parameters of the local (true) or back-office (false) database.
    std::function<BancoDados::TParametrosConexao(bool local)> Configurar;
    // Writes the session value a writing connection carries (on an open connection).
    std::function<void(BancoDados::TConexao&)> DefinirChaveSessao;
};
KESTRO_MEMBROS_REGISTRO(TPersistenciaLocalPDV, CriarConexao, CriarConsulta, ConexaoDatasets, Configurar,
                        DefinirChaveSessao)

// The sale selected at the checkout and the people behind it. Main thread.
struct TSessaoComercialPDV {
    std::function<QString()> VendaSelecionada; // empty when none
    std::function<void(const QString& id)> SelecionarVenda;
    std::function<void()> LimparVenda;
    std::function<int()> CodigoOperador; // 0 or less: no operator identified
    std::function<bool()> PossuiOperador;
    std::function<bool()> ValidarSupervisor;
    std::function<bool()> ValidarSupervisorTEF;
    std::function<QString()> NomeSupervisor;
    std::function<int()> CodigoSupervisor; // of the last authorization; 0 when none
};
KESTRO_MEMBROS_REGISTRO(TSessaoComercialPDV, VendaSelecionada, SelecionarVenda, LimparVenda, CodigoOperador,
                        PossuiOperador, ValidarSupervisor, ValidarSupervisorTEF, NomeSupervisor, CodigoSupervisor)

// What the fiscal scheduler reads of the terminal.
struct TDependenciasFilaFiscalPDV {
    std::function<QString()> ConsultarTipoAplicativo; // APP_TIPO of the terminal row
    std::function<BancoDados::TParametrosConexao()> ConfigurarPersistencia;
    std::function<TEmitenteNFCe()> LerEmitente;
    std::function<QString()> ConsultarUF;
};
KESTRO_MEMBROS_REGISTRO(TDependenciasFilaFiscalPDV, ConsultarTipoAplicativo, ConfigurarPersistencia, LerEmitente,
                        ConsultarUF)

// What an NFC-e of this terminal is issued with.
struct TContextoEmissaoPDV {
    TEmitenteNFCe Emitente; // CNPJ in digits only
    QString Versao;         // build stamp of the executable
    bool Producao = false;  // the interactive component's environment
    int Serie = 0;          // the terminal's number
    int UltimoNumero = 0;   // the configured last number, a seed of the series' numbering
    int Terminal = 0;
};

} // namespace Kestro::PDV::Composicao
