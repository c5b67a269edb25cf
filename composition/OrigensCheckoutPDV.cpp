/*
 * Gives the checkout screen the functions that list, print, read and cancel DAVs and pre-sales.
 * Each closure asks the import module for the connection parameters when it runs, then opens the
 * connections it needs or hands the parameters to the back-office functions. Connections opened
 * here are local to one call and are not kept between operations. The closures hold plain pointers
 * to the modules and the settings, which must outlive the screen's registers.
 */
#include "composition/OrigensCheckoutPDV.h"

#include <optional>

#include "backoffice/OrigensRetaguarda.h"
#include "backoffice/PedidosRetaguarda.h"
#include "checkout/TelaFechamentoVenda.h"
#include "composition/Indisponivel.h"
#include "foundation/config/ConfigFile.h"
#include "printing/PosPrinter.h"
#include "sale/origens/ImpressaoDAVGerencial.h"
#include "sale/origens/OrigensComerciais.h"

namespace Kestro::PDV::Composicao {

namespace {

struct TConexoesRetaguarda {
    BancoDados::TParametrosConexao Local, Retaguarda;
};

// Captures both sets of parameters even when the caller wants one of them. m.Importacao must exist
// by then, so the closures below work only after the import module has been created.
TConexoesRetaguarda Conexoes(TModulosPDV& m) {
    TConexoesRetaguarda c;
    m.Importacao->CapturarConexoes(c.Local, c.Retaguarda);
    return c;
}

// The back office's parameters; the operation's unavailable text while none is configured.
BancoDados::TParametrosConexao ExigirRetaguarda(TModulosPDV& m, Configuracao::TConfigFile& config,
                                                const QString& operacao) {
    // Checked before the capture, so that the parameters of an unconfigured back office are not
    // handed on.
    if (!config.Integracao().IntegracaoRetaguarda()) RecusarIndisponivel(operacao);
    return Conexoes(m).Retaguarda;
}

BancoDados::TConexao ConexaoAberta(const BancoDados::TParametrosConexao& parametros) {
    BancoDados::TConexao c(parametros);
    c.Abrir();
    return c;
}

// Copies the rows because the queries return a QList while TConsulta::Carregar is given a
// std::vector.
std::vector<BancoDados::TRegistro> Vetor(const QList<BancoDados::TRegistro>& linhas) {
    return std::vector<BancoDados::TRegistro>(linhas.begin(), linhas.end());
}

} // namespace

void CriarOrigensTela(TModulosPDV& m, Configuracao::TConfigFile& config, Apresentacao::TRegistrosTelaPrincipal& r) {
    TModulosPDV* modulos = &m;
    Configuracao::TConfigFile* c = &config;
    // Taken now rather than at each call, so the PDV module must already exist when the origins
    // are set up.
    TDtmPDV* p = m.PDV.get();
    // The back office only imports its pending orders first when it is configured.
    r.Documentos.ConsultarDAVLiberado = [modulos, c](Infraestrutura::TConsulta& consulta, const QDate& fim,
                                                     const QDate& inicio) {
        // Both parameter sets are handed over in either case; the flag passed beside them tells
        // whether the back office takes part.
        const TConexoesRetaguarda conexoes = Conexoes(*modulos);
        consulta.Carregar(Vetor(Retaguarda::AbrirDAVsLiberados(c->Integracao().IntegracaoRetaguarda(), conexoes.Local,
                                                               conexoes.Retaguarda, inicio, fim,
                                                               modulos->PDV->ControleInEx().get())));
    };
    r.Documentos.ImprimirDAV = [modulos, c, p](int dav, bool reimpressao) {
        // This connection serves the whole print and is released when the closure returns. The
        // column count and the terminal number go in as functions, asked during the print.
        BancoDados::TConexao local = ConexaoAberta(Conexoes(*modulos).Local);
        Vendas::DAV_ImprimirGerencial(
            local, dav, reimpressao, [p] { return p->PosPrinter()->Colunas(); },
            [c] { return c->PDV().NumeroTerminal(); },
            [p](int numero, const QString& texto, bool copia) {
                return p->MovimentacoesCaixa().ImprimirDAV(numero, texto, copia).Estado;
            });
    };
    r.Documentos.ConsultarPreVendaAberta = [modulos, c](Infraestrutura::TConsulta& consulta) {
        // Pre-sales are read straight from the back office, so no local connection is opened here.
        BancoDados::TConexao retaguarda =
            ConexaoAberta(ExigirRetaguarda(*modulos, *c, QStringLiteral("Consulta de pre-venda")));
        consulta.Carregar(Vetor(Vendas::PreVenda_Abrir(retaguarda, Vendas::TPreVendaSituacao::prvAberto)));
    };
    // A DAV is local; the back office is opened only for a pre-sale.
    r.Edicao.LerDocumentoOrigem = [modulos, c](const QString& tipo, int id,
                                               const Vendas::TEnriquecerItemLoteOrigem& enriquecer) {
        BancoDados::TConexao local = ConexaoAberta(Conexoes(*modulos).Local);
        // Empty until the reader first asks for it. The lambda below refers to this variable, so
        // both are valid only during this call.
        std::optional<BancoDados::TConexao> retaguarda;
        return Vendas::LerDocumentoOrigem(
            local,
            [&]() -> BancoDados::TConexao& {
                // Opened at the first request and reused at the next ones, so one reading opens at
                // most one back-office connection.
                if (!retaguarda)
                    retaguarda.emplace(ConexaoAberta(ExigirRetaguarda(*modulos, *c, QStringLiteral("Consulta de pre-venda"))));
                return *retaguarda;
            },
            tipo, id, enriquecer);
    };
}

Apresentacao::TDependenciasAcoesTela DependenciasAcoesTela(TModulosPDV& m, Configuracao::TConfigFile& config) {
    TModulosPDV* modulos = &m;
    Configuracao::TConfigFile* c = &config;
    Apresentacao::TDependenciasAcoesTela d;
    d.GerarComando = [] { return Apresentacao::GerarIdentificador(); };
    // Without a back office the cash register's own answer (unavailable).
    d.CancelarPreVenda = [modulos, c](int preVenda) {
        // Tested at each cancellation, so a change of the setting counts without building the
        // dependencies again.
        if (!c->Integracao().IntegracaoRetaguarda()) {
            modulos->PDV->MovimentacoesCaixa().CancelarPreVenda(preVenda);
            return;
        }
        const TConexoesRetaguarda conexoes = Conexoes(*modulos);
        // There may be no current operator; the cancellation then carries operator code 0.
        const auto operador = modulos->Conexao->Operador();
        (void)Retaguarda::CancelarPreVendaAberta(conexoes.Local, conexoes.Retaguarda, preVenda,
                                                 c->PDV().NumeroTerminal(), operador ? operador->Codigo() : 0);
    };
    return d;
}

} // namespace Kestro::PDV::Composicao
