#pragma once
// The checkout window's records over a test database, for any area's tests:
// the local connection module over a migrated database with terminal 7
// registered and its day open, the sale service over the real store with the
// legacy projections, the cash register and shift facades, the selected sale,
// and every record of the window filled from them. What belongs to a part of
// the system that is not there is a plain value the test may set (the fiscal
// queue's summary, the printer's answer, the back-office texts) or is left
// empty (the window then answers "... indisponivel nesta versao").
#include <QDateTime>
#include <QStringList>
#include <functional>
#include <memory>

#include "cash/OperacoesPDV.h"
#include "cash/OperacoesTurno.h"
#include "checkout/SelecaoVendaCheckout.h"
#include "checkout/TelaPrincipal.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "sale/ServicoVendas.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "testsupport/environment/ConexaoTeste.h"

namespace Kestro::PDV::Apresentacao::Teste {

inline constexpr int TerminalTela = 7;
inline constexpr int OperadorTela = 7;
// Day of the movement and of the test clock.
inline QDate DiaTela() { return QDate(2026, 3, 20); }

struct TOpcoesTelaTeste {
    bool AbrirDia = true;
    bool ControlaTurno = false;
    QString Empresa = QStringLiteral("MERCADO BOA VISTA LTDA");
    QString CNPJ = QStringLiteral("12345678000195");
};

class TTelaPrincipalTeste {
public:
    explicit TTelaPrincipalTeste(const TOpcoesTelaTeste& opcoes = {});
    ~TTelaPrincipalTeste();
    TTelaPrincipalTeste(const TTelaPrincipalTeste&) = delete;
    TTelaPrincipalTeste& operator=(const TTelaPrincipalTeste&) = delete;

    // Every record of the window over this database.
    [[nodiscard]] TRegistrosTelaPrincipal Registros();
    // Creates the window, gives it the records and points the selection's projection at it.
    std::unique_ptr<TFrmKestroVevUVU> CriarTela();

    // A new sale of terminal 7 opened through the service (selected once the window exists); its ID.
    QString AbrirVenda();
    // One product line added under a new key (product 10, 20 or 30 of the register).
    Vendas::TDadosVenda AdicionarItem(const QString& venda, int produto, const char* quantidade, const char* unitario);
    void Sql(const QString& sql, BancoDados::TListaParametros parametros = {});
    // A new connection, store and sale service (after the old connection was lost).
    void Reconectar();
    // The embedded engine holds the file for one process: lets go of every
    // connection (before a helper process uses the database) and takes them back.
    void Liberar();
    void Retomar();

private:
    void CriarCaixa();

public:

    Kestro::Teste::TConexaoTeste Conexao;
    Infraestrutura::TDtmConexao* Modulo = nullptr;
    std::shared_ptr<BancoDados::TConexao> ConexaoVendas;
    std::shared_ptr<Vendas::TArmazenamentoVendaFireDAC> Armazenamento;
    std::shared_ptr<Vendas::TServicoVendas> Servico;
    std::unique_ptr<Caixa::TMovimentacoesCaixaPDV> Caixa;
    std::unique_ptr<Caixa::TTurno> Turno;
    Vendas::TSelecaoVendaCheckout Selecao;
    TFrmKestroVevUVU* Tela = nullptr;

    // What the test may set.
    QDateTime Agora = QDateTime(DiaTela(), QTime(10, 15, 30));
    bool UsaRetaguarda = true;
    bool UsaREST = false;
    bool ForcarOffline = false;
    bool BloqueiaComandos = false;
    QString EnderecoRetaguarda = QStringLiteral("127.0.0.1");
    QString UltimaCarga, UltimoEnvio;
    bool NFCeHabilitada = true;
    bool EmHomologacao = false;
    bool ModoOffline = false;
    bool EnviandoOffline = false;
    bool ProcessandoFila = false;
    QString ErroFila;
    Fiscal::TResumoPendenciaFiscal ResumoFila;
    int DiasCertificado = 200;
    bool TEFDisponivel = false;
    bool FecharDiaAnterior = true;
    QString NomeRepresentante = QStringLiteral("Revenda Sul");
    QString TelefoneRepresentante = QStringLiteral("(48) 3333-0000");
    bool ServicosEncerrados = true;
    int TentativasEncerrar = 0;
    QStringList Chamadas; // closures of chores the window called, in order
    // The payment screen's context (what the closing composition fills).
    bool VendaFiscal = false;       // the terminal issues NFC-e
    bool EmissaoNFCe = false;       // the fiscal step's emission is wired
    int TempoResumoFinal = 1;       // seconds of the final summary
    QStringList ChavesGeradas;      // every command key the payment screen drew, in order
    std::function<void(const QString& chave)> AoGerarChave;
    std::function<void(TContextoTelaFechamentoVenda&)> AjustarContextoFechamento;
    TContextoTelaFechamentoVenda ContextoFechamento();
    TContextoTelaAberturaVenda ContextoAbertura();
    // Changes the records before CriarTela hands them over.
    std::function<void(TRegistrosTelaPrincipal&)> AjustarRegistros;
    QList<bool> ModosOffline; // what DefinirModoOffline received
};

} // namespace Kestro::PDV::Apresentacao::Teste
