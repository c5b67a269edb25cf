#pragma once
// TDtmConexao: the local connection module. It owns the shared open
// connection ConexaoDatasets that screens read through, hands out fresh
// connections and queries to every other user, runs the database side of the
// program's start-up (Inicializar), processes the day turnover, and is where
// the terminal's own data is read: company, issuer, terminal configuration
// row, cash movement, parameters, users, lookups.
//
// Created once by the program's composition, which gives it the configuration
// object and the record of what the rest of the program offers it
// (TAmbienteConexaoPDV), then calls Inicializar with the start-up closures
// (TInicializacaoConexaoPDV).
//
// Threads: the module and ConexaoDatasets belong to the main thread. Other
// threads take their own connection from CriarConexaoLocal/FabricaConexaoLocal.
// Database errors surface as BancoDados::EBancoDados.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/commercial/ComercialContratos.h"
#include "foundation/config/ConfigFile.h"
#include "foundation/database/Conexao.h"
#include "foundation/startup/ConexaoLocal.h"
#include "foundation/startup/Consulta.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::Infraestrutura {

// What the start-up uses of the terminal's cash-session facade.
struct TCaixaInicializacao {
    // The configured terminal number; EArgumentException "Configure o numero do
    // caixa antes de operar." when it is not positive.
    std::function<int()> TerminalAtual;
    // Closes the terminal's fiscal day (automatic: no shift operator or supervisor).
    std::function<void(bool automatico)> FecharDia;
};

// The start-up closures, filled by the composition.
struct TInicializacaoConexaoPDV {
    std::function<TCaixaInicializacao()> MontarCaixaETurno;  // once, before the database opens
    std::function<void()> VincularAssinatura;                // once, before the database opens
    std::function<void()> InicializarFiscal;                 // operating mode and fiscal components
    std::function<QString()> ConsultarCNPJ;                  // the company's 14 digits
    std::function<void()> InicializarBalanca;
    // Cancels the sale left open on the earlier movement day; its identification or empty.
    std::function<QString(int terminal, const QDate& dataMovimento, const QDate& hoje)> CancelarVendaAnterior;
};

using TFabricaConsulta = std::function<TConsulta()>;

// What the rest of the program offers the module; empty members do nothing
// (or, where said, take the default).
struct TAmbienteConexaoPDV {
    // The connection settings screen, showing why the database could not be
    // opened (Portuguese); true when new settings were tested and saved.
    std::function<bool(Configuracao::TConfigFile&, const QString& motivo)> ConfigurarConexaoLocal;
    // The message framework's error dialog and warning.
    std::function<void(const QString& mensagem)> MostrarErro;
    std::function<void(const QString& titulo, const QString& mensagem)> MostrarAviso;
    // Asks the application to terminate.
    std::function<void()> SolicitarEncerramento;
    // Brings the schema up to date (the update module); raises on failure.
    std::function<void()> AtualizarEsquema;
    // Brings a database just created (under its temporary name) to the
    // schema; raises on failure. Empty: the new database is only created and
    // AtualizarEsquema migrates it where it stands.
    std::function<void(const BancoDados::TParametrosConexao& banco)> PrepararBancoNovo;
    // The program's arguments without the program name; default: the process's.
    std::function<QStringList()> Argumentos;
    // Today's date of the terminal clock; default: DataRelogioPDV of now.
    std::function<QDate()> Hoje;
    // Creates ARQUIVOS, TEMAS, LOG, TEF and the fiscal sending folder; default: beside the executable.
    std::function<void()> CriarPastas;
    // Hands ConexaoDatasets to the row-count control of the fiscal files.
    std::function<void(BancoDados::TConexao&)> VincularControleInEx;
    // The operator and supervisor screens of the cash register; true when confirmed.
    std::function<bool(const TFabricaConsulta& operadores)> TelaValidarOperador;
    std::function<bool(BancoDados::TConexao& conexao, Comercial::IOperadorComercial& supervisor)> TelaValidarSupervisor;
};

class TDtmConexao {
public:
    TDtmConexao(Configuracao::TConfigFile& config, TAmbienteConexaoPDV ambiente = {});
    // Closes ConexaoDatasets and lets go of the configuration store it connected
    // (which holds a connection of its own).
    ~TDtmConexao();
    TDtmConexao(const TDtmConexao&) = delete;
    TDtmConexao& operator=(const TDtmConexao&) = delete;

    Configuracao::TConfigFile& Config() { return FConfig; }

    // ---- connections ----
    // Parameters of the local (true) or back-office (false) connection.
    BancoDados::TParametrosConexao ConfigurarConexao(bool local) const;
    // A new local connection, not opened; the caller owns it.
    BancoDados::TConexao CriarConexaoLocal() const;
    TFabricaConexaoLocal FabricaConexaoLocal() const;
    // A new query owning a new local connection of its own (freed with it); not opened.
    TConsulta CriarConsultaLocal() const;
    // Binds the query to a back-office connection it owns ("ConexaoOrigemRetaguarda",
    // reused when prepared again) and makes it read-only.
    void PrepararConsultaRetaguarda(TConsulta& consulta) const;
    // The shared open connection; null until Inicializar opened it.
    BancoDados::TConexao* ConexaoDatasets() const { return FConexaoDatasets.get(); }
    // A second local connection (not opened) kept for the POS card list.
    BancoDados::TConexao* ConexaoVendaPOS() const { return FConexaoVendaPOS.get(); }
    // Sets the session key on a connection of this terminal.
    void DefinirChaveSessao(BancoDados::TConexao& conexao) const;
    // Registers this terminal in TB_ECF (modo 1 NFC-e, 2 non-fiscal) on a connection of its own.
    void RegistrarTerminal(int modo) const;

    // ---- start-up (see Inicializar in the source) ----
    void Inicializar(const TInicializacaoConexaoPDV& operacoes);
    bool InicializacaoInterrompida() const { return FInicializacaoInterrompida; }
    // The day turnover for `dataAtual`; returns what the sale cancellation returned.
    QString ProcessarViradaMovimento(const QDate& dataAtual);
    QDate DataViradaConferida() const { return FDataViradaConferida; }
    // The turnover notice, handed out once.
    QString RetirarAvisoFechamentoInicializacao();

    // ---- company and issuer ----
    TConsulta AbrirEmpresa() const;
    TEmitenteNFCe LerEmitenteFiscal() const;
    QString ConsultarUFEmpresa() const;
    // The program's clock on the zone of the company's state `uf` (Kestro::Relogio), logged when it changes.
    static void AdotarRelogioDaEmpresa(const QString& uf);
    int RegimeTributarioEmpresa() const;
    QString GetClicheEmpresa() const;
    TDadosPixManual LerDadosPixManual() const;
    TConsulta AbrirContador() const;

    // ---- terminal configuration row (created when missing) ----
    void PrepararConsultaConfiguracaoTerminal(TConsulta& consulta) const;
    TConsulta AbrirConfiguracaoTerminal() const;

    // ---- cash movement and parameters ----
    void RecarregarMovimentoCaixa();
    // EDatabaseError "Movimento de caixa do terminal nao encontrado" unless exactly one row changed.
    void RegistrarOperadorCaixa(int operador, int supervisor);
    void RecarregarParametrosPDV();
    const TMovimentoCaixa& MovimentoCaixa() const { return FMovimentoCaixa; }
    const TParametrosPDV& ParametrosPDV() const { return FParametrosPDV; }

    // ---- users: lists carry ID_USUARIO and NOME, never the password ----
    TConsulta AbrirOperadores() const;
    void AbrirSupervisoresAtivos(TConsulta& consulta) const;
    void AbrirUsuariosAtivos(TConsulta& consulta) const;
    // The typed password of an active operator or supervisor (or supervisor
    // only), checked on a connection of its own: 0 not found, 1 wrong, 2 right.
    int ConferirSenhaOperador(int idUsuario, const QString& senhaDigitada) const;
    int ConferirSenhaSupervisor(int idUsuario, const QString& senhaDigitada) const;
    bool ValidarOperador();
    bool ValidarSupervisor();  // true at once unless ConfirmaSupervisor is "S"
    bool ValidarSupervisorObrigatorio();
    bool ValidarSupervisorTEF();

    // ---- lookups ----
    int GetIDFinalizadora(const QString& descricao) const;  // 1 when none matches
    QString GetNomeUsuario(int idUsuario) const;
    bool IsNCMExisteIBPT(const QString& ncm) const;
    QString GetCEST(const QString& ncm) const;
    QString GetDescricaoANP(int codigoANP) const;
    static QString GetIpLocal();
    // Keeps only the `manter` newest files of the folder matching the mask.
    static void LimparDiretorio(const QString& diretorio, const QString& mascara, int manter);

    // ---- checkout objects ----
    std::shared_ptr<Comercial::IOperadorComercial> Operador() const { return FOperador; }
    std::shared_ptr<Comercial::IOperadorComercial> Supervisor() const { return FSupervisor; }
    std::shared_ptr<Comercial::IOperadorComercial> Vendedor() const { return FVendedor; }
    std::shared_ptr<Comercial::IClienteComercial> Cliente() const { return FCliente; }
    std::shared_ptr<Comercial::IValePresenteComercial> ValePresente() const { return FValePresente; }
    std::shared_ptr<Comercial::IDescontoComercial> Desconto() const { return FDesconto; }
    std::shared_ptr<Comercial::IAcrescimoComercial> Acrescimo() const { return FAcrescimo; }
    std::shared_ptr<Comercial::IRestauranteComercial> Restaurante() const { return FRestaurante; }
    TIBPTTabela& IBPTTabela() { return FIBPTTabela; }
    const QString& UFEmpresa() const { return FUFEmpresa; }
    void SetUFEmpresa(const QString& uf) { FUFEmpresa = uf; }
    const QString& CnpjEmpresa() const { return FCnpjEmpresa; }
    void SetCnpjEmpresa(const QString& cnpj) { FCnpjEmpresa = cnpj; }

private:
    void InicializarInterno(const TInicializacaoConexaoPDV& operacoes);
    bool AbrirConexaoDatasets();
    void ConverterValoresEmClaro();
    void CriarBancoPadrao(const QString& caminho, const BancoDados::TParametrosConexao& parametros);
    void Interromper();
    int Terminal() const;
    QDate Hoje() const;
    BancoDados::TConexao& Datasets() const;
    int ConferirSenha(int idUsuario, bool somenteSupervisor, const QString& senhaDigitada) const;

    Configuracao::TConfigFile& FConfig;
    TAmbienteConexaoPDV FAmbiente;

    std::function<QString()> FConsultarCNPJ;
    std::function<QString(int, const QDate&, const QDate&)> FCancelarVendaAnterior;
    TCaixaInicializacao FMovimentacoesCaixa;
    bool FInicializacaoInterrompida = false;
    TMovimentoCaixa FMovimentoCaixa;
    TParametrosPDV FParametrosPDV;
    std::shared_ptr<Comercial::IOperadorComercial> FOperador, FSupervisor, FVendedor;
    std::shared_ptr<Comercial::IClienteComercial> FCliente;
    std::shared_ptr<Comercial::IValePresenteComercial> FValePresente;
    std::shared_ptr<Comercial::IDescontoComercial> FDesconto;
    std::shared_ptr<Comercial::IAcrescimoComercial> FAcrescimo;
    std::shared_ptr<Comercial::IRestauranteComercial> FRestaurante;
    TIBPTTabela FIBPTTabela;
    std::shared_ptr<Configuracao::IPersistenciaConfiguracao> FPersistenciaConfiguracao;
    std::unique_ptr<BancoDados::TConexao> FConexaoDatasets;
    std::unique_ptr<BancoDados::TConexao> FConexaoVendaPOS;
    QString FUFEmpresa, FCnpjEmpresa;
    QString FAvisoFechamentoInicializacao;
    QDate FDataViradaConferida;
};

} // namespace Kestro::PDV::Infraestrutura
