#pragma once
// The records of closures through which the checkout window reaches
// everything outside itself: the sale service, the cash register, the
// terminal, the catalogue, the scale, the fiscal queue, TEF and the back
// office. The window holds no business rule and no database access of its
// own; the composition fills these records once, before the window is shown,
// and the window keeps copies of them for its lifetime.
//
// Threads: every closure is called on the main thread (most use the shared
// dataset connection or main-thread components). An empty closure is never
// called, except where a member says what the window does then. Every
// closure may raise; the window reports what reaches it.
#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "backoffice/StatusRetaguarda.h"
#include "cash/Movimentos.h"
#include "checkout/entrada/TelaItensVendidos.h"
#include "fiscal_maintenance/DadosIBPT.h"
#include "foundation/commercial/ComercialContratos.h"
#include "foundation/core/Currency.h"
#include "foundation/core/MembrosRegistro.h"
#include "foundation/startup/Consulta.h"
#include "foundation/startup/DadosTerminal.h"
#include "sale/ArmazenamentoVenda.h"
#include "sale/DadosVenda.h"
#include "sale/InclusaoItemCheckout.h"

class QLabel;
class QWidget;

// Types of other areas the records only name; their own headers give them
// whole to whoever fills or calls the closures that use them.
namespace Kestro::PDV::Fiscal {
struct TResumoPendenciaFiscal;
}
namespace Kestro::PDV::Pagamentos {
struct TCliPagtoRet;
struct TContextoTelaContasReceber;
} // namespace Kestro::PDV::Pagamentos
namespace Kestro::PDV::Vendas {
struct TDecomposicaoQuantidade;
struct TDocumentoOrigemComercial;
class TFrmProdutoBusca;
class TFrmProdutoGrade;

// Completes one item of an origin while it is read.
using TEnriquecerItemLoteOrigem = std::function<void(TItemVenda& item)>;
// Reads one DAV ("DAV") or pre-sale (any other kind), calling the callback for each item.
using TLerDocumentoOrigem =
    std::function<TDocumentoOrigemComercial(const QString& tipo, int id, const TEnriquecerItemLoteOrigem& enriquecer)>;
// Applies an origin batch to the sale under the key on the given revision; the sale after it.
using TImportarOrigemCheckout = std::function<TDadosVenda(
    const QString& venda, const QString& comando, int32_t revisao, const TVinculosVenda& vinculos,
    const TConsumidorVenda& consumidor, const QList<TItemVenda>& itens)>;
} // namespace Kestro::PDV::Vendas

namespace Kestro::PDV::Apresentacao {

using Infraestrutura::TConsulta;
using Kestro::Currency;

// State of the window system.
struct TEstadoVCLTelaPrincipal {
    std::function<bool()> FormularioAtivo;    // the window is the active one (F12 acts only then)
    std::function<bool()> PossuiJanelaModal;  // a modal window is open
    std::function<void()> ProcessarMensagens; // lets pending window events run once
};
KESTRO_MEMBROS_REGISTRO(TEstadoVCLTelaPrincipal, FormularioAtivo, PossuiJanelaModal, ProcessarMensagens)

struct TRelogioTelaPrincipal {
    std::function<QDateTime()> Agora;
    std::function<QDate()> DataCivil;
    // The operational date of a moment (the date part, or the validation clock's date).
    std::function<QDate(const QDateTime& instante)> DataOperacional;
};
KESTRO_MEMBROS_REGISTRO(TRelogioTelaPrincipal, Agora, DataCivil, DataOperacional)

struct TConfiguracaoIntegracaoTela {
    std::function<bool()> UsaREST;
    std::function<bool()> UsaRetaguarda;
    std::function<int()> LimiteAtrasoMinutos;
    std::function<QString()> EnderecoRetaguarda;
    std::function<bool()> BloqueiaComandos;
    std::function<bool()> ForcarOffline;
};
KESTRO_MEMBROS_REGISTRO(TConfiguracaoIntegracaoTela, UsaREST, UsaRetaguarda, LimiteAtrasoMinutos, EnderecoRetaguarda,
                        BloqueiaComandos, ForcarOffline)

// The open local connection as the status screen shows it; empty texts when
// not connected, an empty version when unreadable.
struct TDadosBancoLocalTela {
    QString Servidor;
    QString Porta;
    QString Caminho;
    QString Versao;
};

struct TConfiguracaoTerminalTela {
    std::function<int()> Numero;
    std::function<TDadosBancoLocalTela()> ConsultarBancoLocal;
    std::function<bool()> SolicitaObservacao; // ask a note for bar and kitchen items
    std::function<QString()> NomeRepresentante;
    std::function<QString()> TelefoneRepresentante;
    std::function<int()> QuantidadeBackups;
    std::function<bool()> FecharDiaAnterior; // the previous day is closed automatically
};
KESTRO_MEMBROS_REGISTRO(TConfiguracaoTerminalTela, Numero, ConsultarBancoLocal, SolicitaObservacao, NomeRepresentante,
                        TelefoneRepresentante, QuantidadeBackups, FecharDiaAnterior)

using TRegistrarOperadorTela = std::function<void(int operador, int supervisor)>;

struct TOperacoesCaixaTela {
    std::function<QDate()> DataViradaConferida;
    // Runs the day turnover for the date; the ID of a sale it cancelled, or empty.
    std::function<QString(const QDate& data)> ProcessarVirada;
    // Takes (and clears) the start-up closing notice.
    std::function<QString()> RetirarAvisoFechamento;
    std::function<bool()> DiaAberto;
    std::function<bool()> DiaFechado;
    std::function<QDate()> DataMovimento;
    std::function<bool()> TemOperadorMovimento;
    // The terminal's current operator (shared; its code and name may be set).
    std::function<std::shared_ptr<Comercial::IOperadorComercial>()> Operador;
    std::function<int()> CodigoSupervisor;
    // The operators for a dialog (the caller owns the query).
    std::function<TConsulta()> AbrirOperadores;
    // Ask credentials; false when refused.
    std::function<bool()> ValidarSupervisor;
    std::function<bool()> ValidarOperador;
    // Registers the operator in the movement (0, 0 on exit).
    TRegistrarOperadorTela RegistrarOperador;
    std::function<QList<Caixa::TSaldoFinalizadoraSangria>(TConsulta& consulta)> ConsultarSaldosSangria;
};
KESTRO_MEMBROS_REGISTRO(TOperacoesCaixaTela, DataViradaConferida, ProcessarVirada, RetirarAvisoFechamento, DiaAberto,
                        DiaFechado, DataMovimento, TemOperadorMovimento, Operador, CodigoSupervisor, AbrirOperadores,
                        ValidarSupervisor, ValidarOperador, RegistrarOperador, ConsultarSaldosSangria)

// Keeps only the newest `quantManter` files of the mask in the folder.
using TLimparDiretorioTela = std::function<void(const QString& diretorio, const QString& mascara, int quantManter)>;

struct TOperacoesTerminalTela {
    std::function<TConsulta()> AbrirConfiguracao; // TB_ECF_CONFIGURACAO row (the caller owns it)
    std::function<TConsulta()> AbrirEmpresa;      // TB_EMPRESA row (the caller owns it)
    std::function<QString()> ConsultarUF;
    std::function<QString()> ClicheEmpresa;
    std::function<void()> IniciarBackup; // returns at once; the backup runs on its own thread
    std::function<void()> ImportarTabelaCEST;
    TLimparDiretorioTela LimparDiretorio;
    std::function<bool()> BloquearQuantidadeZero; // sales beyond stock are refused
};
KESTRO_MEMBROS_REGISTRO(TOperacoesTerminalTela, AbrirConfiguracao, AbrirEmpresa, ConsultarUF, ClicheEmpresa,
                        IniciarBackup, ImportarTabelaCEST, LimparDiretorio, BloquearQuantidadeZero)

using TImprimirDAVBusca = std::function<void(int dav, bool reimpressao)>;

struct TOperacoesDocumentosTela {
    std::function<void(TConsulta& consulta, const QDate& dataFinal, const QDate& dataInicial)> ConsultarDAVLiberado;
    TImprimirDAVBusca ImprimirDAV;
    std::function<void(TConsulta& consulta)> ConsultarPreVendaAberta;
    // Writes the Federal District fiscal book; the file's name.
    std::function<QString(const QDateTime& momento, const QDate& fim, const QDate& inicio)> GerarSped;
    std::function<void()> AbrirHistoricoCancelamento;
    // The cancellation screen of a sale; true when the sale ends cancelled.
    std::function<bool(const QString& venda)> AbrirCancelamentoVenda;
    std::function<void()> SolicitarFilaFiscal;
};
KESTRO_MEMBROS_REGISTRO(TOperacoesDocumentosTela, ConsultarDAVLiberado, ImprimirDAV, ConsultarPreVendaAberta, GerarSped,
                        AbrirHistoricoCancelamento, AbrirCancelamentoVenda, SolicitarFilaFiscal)

struct TOperacoesFinanceiroTela {
    std::function<void()> AnalisarConciliacao;
    std::function<void()> ManterIntermediadores;
    // Payment of a customer receipt.
    std::function<Pagamentos::TCliPagtoRet(Currency valor, QWidget* dono)> MostrarPagamento;
    std::function<void(QWidget* dono, const Pagamentos::TContextoTelaContasReceber& contexto)> AbrirContasReceber;
};
KESTRO_MEMBROS_REGISTRO(TOperacoesFinanceiroTela, AnalisarConciliacao, ManterIntermediadores, MostrarPagamento,
                        AbrirContasReceber)

using TIdentificarConsumidorCheckout =
    std::function<void(const QString& venda, const Vendas::TConsumidorVenda& consumidor, int32_t revisaoEsperada)>;
using TCancelarItemTela = std::function<void(const QString& venda, int numeroItem, int32_t produto)>;
using TDefinirAjusteItemVendido = std::function<void(const QString& venda, const QString& comando, const QString& item,
                                                     int32_t revisaoEsperada, Currency desconto, Currency acrescimo)>;
// The product's fiscal snapshot text for an item (empty when its taxation may wait).
using TCapturarFiscalItemTela = std::function<QString(int32_t produto, const QString& codigo)>;

// Editing of the selected sale.
struct TOperacoesEdicaoVendaTela {
    // The next sale's shared objects (the same object on every call).
    std::function<std::shared_ptr<Comercial::IClienteComercial>()> Cliente;
    std::function<std::shared_ptr<Comercial::IOperadorComercial>()> Vendedor;
    std::function<std::shared_ptr<Comercial::IDescontoComercial>()> Desconto;
    std::function<std::shared_ptr<Comercial::IAcrescimoComercial>()> Acrescimo;
    std::function<void()> LimparSelecao;
    TIdentificarConsumidorCheckout IdentificarConsumidor;
    TCancelarItemTela CancelarItem;
    TDefinirAjusteItemVendido DefinirAjusteItem;
    // The item-adding command; an empty closure when the sale service is missing.
    std::function<Vendas::TAdicionarItemCheckout()> AdicionarItem;
    // The origin-import command; an empty closure when the sale service is missing.
    std::function<Vendas::TImportarOrigemCheckout()> ImportarOrigem;
    // Opens a new sale for an origin import.
    std::function<Vendas::TDadosVenda()> AbrirVendaOrigem;
    Vendas::TLerDocumentoOrigem LerDocumentoOrigem;
    TCapturarFiscalItemTela CapturarFiscalItem;
    // Prepares ahead what the sale store's item command runs (writes nothing).
    std::function<void()> PrepararComandos;
    // The coupon item rows the sale store's last committed write wrote; nothing when unknown.
    std::function<std::optional<Vendas::TItensGravadosVenda>()> ItensGravados;
};
KESTRO_MEMBROS_REGISTRO(TOperacoesEdicaoVendaTela, Cliente, Vendedor, Desconto, Acrescimo, LimparSelecao,
                        IdentificarConsumidor, CancelarItem, DefinirAjusteItem, AdicionarItem, ImportarOrigem,
                        AbrirVendaOrigem, LerDocumentoOrigem, CapturarFiscalItem, PrepararComandos, ItensGravados)

using TSelecionarClienteTela =
    std::function<bool(QWidget* dono, Vendas::TConsumidorVenda& consumidor, QString& situacao)>;
// The grid dialog already shown; the caller reads it and frees it.
using TSelecionarGradeTela = std::function<std::unique_ptr<Vendas::TFrmProdutoGrade>(
    QWidget* dono, int32_t produto, const QString& descricao, int& resposta)>;

struct TOperacoesCatalogoTela {
    std::function<TConsulta()> CriarConsultaProduto; // a new read query (the caller owns it)
    // Connection parameters for a background search's own connection.
    std::function<QStringList()> ParametrosSugestoes;
    std::function<std::unique_ptr<Vendas::TFrmProdutoBusca>(QWidget* dono)> CriarBuscaProduto;
    TSelecionarClienteTela SelecionarCliente;
    TSelecionarGradeTela SelecionarGrade;
};
KESTRO_MEMBROS_REGISTRO(TOperacoesCatalogoTela, CriarConsultaProduto, ParametrosSugestoes, CriarBuscaProduto,
                        SelecionarCliente, SelecionarGrade)

using TProjetarCupomTela = std::function<void(TConsulta& cabecalho, const QString& venda)>;
// Stores a whole IBPT table: told the number of items before writing, called after each one.
using TGravarIBPTTela = Fiscal::TGravarTabelaIBPT;
using TConsultarTurnosTela =
    std::function<void(const std::function<void(int turno)>& mostrar, const std::function<void(int turno)>& imprimir)>;

struct TOperacoesDadosTela {
    // Binds the coupon item query to the shared local connection.
    std::function<void(TConsulta& itens)> VincularItensCupom;
    TProjetarCupomTela ProjetarCupom;
    TGravarIBPTTela GravarIBPT;
    TConsultarTurnosTela ConsultarTurnos;
    // Shared visual styles (values, not closures).
    QString EstiloGrade;
    TEstiloLinhaGrade EstiloCancelado;
};
KESTRO_MEMBROS_REGISTRO(TOperacoesDadosTela, VincularItensCupom, ProjetarCupom, GravarIBPT, ConsultarTurnos,
                        EstiloGrade, EstiloCancelado)

struct TOperacoesBalancaTela {
    std::function<bool()> Inicializar; // false when no scale model is configured
    std::function<void()> Ativar;
    std::function<void()> Desativar;
    std::function<double()> LerPeso;    // waits up to 10000 ms; <= 0 on failure
    std::function<double()> UltimoPeso; // a negative code on failure
    std::function<void()> ConfigurarEtiqueta;
    std::function<QString()> PrefixoEtiqueta;
    std::function<bool()> EtiquetaPorPeso; // the label mask holds a weight
    std::function<Vendas::TDecomposicaoQuantidade(const QString& etiqueta)> LerEtiqueta;
    std::function<Currency()> TotalEtiqueta; // total price of the last decoded label
};
KESTRO_MEMBROS_REGISTRO(TOperacoesBalancaTela, Inicializar, Ativar, Desativar, LerPeso, UltimoPeso, ConfigurarEtiqueta,
                        PrefixoEtiqueta, EtiquetaPorPeso, LerEtiqueta, TotalEtiqueta)

// The background emission of a sale: its message, and whether it ended and the sale was released.
using TConsultarEmissaoCheckout = std::function<QString(const QString& venda, bool& finalizado, bool& liberado)>;

struct TOperacoesFiscalTelaPrincipal {
    std::function<bool()> ModoOffline;
    std::function<bool()> EnviandoOffline;
    std::function<bool()> Processando;
    std::function<QString()> ErroProcessamento;
    std::function<Fiscal::TResumoPendenciaFiscal()> ResumoFila;
    std::function<Fiscal::TResumoPendenciaFiscal()> ResumoSemAutorizacao;
    std::function<QString()> PrimeiraPendencia;
    TConsultarEmissaoCheckout SituacaoEmissao;
    std::function<bool()> NFCeHabilitada;
    std::function<bool()> EmHomologacao;
    std::function<int()> DiasCertificado; // may raise
    std::function<void(bool offline)> DefinirModoOffline;
    std::function<void()> AbrirMenu;
    std::function<void(QWidget* dono)> AbrirManutencao;
};
KESTRO_MEMBROS_REGISTRO(TOperacoesFiscalTelaPrincipal, ModoOffline, EnviandoOffline, Processando, ErroProcessamento,
                        ResumoFila, ResumoSemAutorizacao, PrimeiraPendencia, SituacaoEmissao, NFCeHabilitada,
                        EmHomologacao, DiasCertificado, DefinirModoOffline, AbrirMenu, AbrirManutencao)

// Card payment recovery: the operator's text, and whether nothing waits for confirmation.
using TConsultarPendenciaSiTef = std::function<QString(bool& semPendencias)>;

struct TOperacoesTEFTelaPrincipal {
    std::function<bool()> Disponivel;
    std::function<bool()> EmAndamento;
    std::function<void()> Administrar;
    TConsultarPendenciaSiTef ConsultarPendencia;
};
KESTRO_MEMBROS_REGISTRO(TOperacoesTEFTelaPrincipal, Disponivel, EmAndamento, Administrar, ConsultarPendencia)

using TCarregarImagemRetaguarda = std::function<void(int32_t produto, QLabel* imagem, bool& possuiImagem)>;

struct TDependenciasRetaguardaTela {
    std::function<bool()> Ativa;
    // Reachability probe of the back-office server, already started on the thread pool.
    std::function<QFuture<bool>()> ConsultarServidor;
    std::function<IntegracaoRetaguarda::TStatusRetaguarda()> LerEstado;
    // Time text of the last load (false) or send (true).
    std::function<QString(bool envio)> LerUltimaSincronizacao;
    TCarregarImagemRetaguarda CarregarImagem;
};
KESTRO_MEMBROS_REGISTRO(TDependenciasRetaguardaTela, Ativa, ConsultarServidor, LerEstado, LerUltimaSincronizacao,
                        CarregarImagem)

// Whether product pictures can be loaded: both flags on and both the trimmed
// back-office address and database path non-empty.
[[nodiscard]] bool ImagemProdutoDisponivel(bool utilizaImagemProduto, bool integracaoRetaguarda, const QString& ip,
                                           const QString& caminho);

} // namespace Kestro::PDV::Apresentacao
