#include "composition/WebservicePDV.h"

#include "composition/ProgramaPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/fiscal/VerificacoesFiscaisVenda.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/database/DefinicoesConexao.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/startup/ConexaoLocal.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "sale/StatusPDV.h"
#include "webservice/ConsultasVenda.h"
#include "webservice/DiaIntegrado.h"
#include "webservice/VendaIntegrada.h"

namespace Kestro::PDV::Composicao {

using namespace IntegracaoWS;

namespace {

int OperadorAtual(const TModulosPDV& m) {
    const auto operador = m.Conexao ? m.Conexao->Operador() : nullptr;
    return operador ? operador->Codigo() : 0;
}

// The day's operations over the cash register of the central module; main thread.
TOperacoesDiaHTTP OperacoesDia(TModulosPDV* m) {
    if (!m->PDV || !m->Conexao) throw EInvalidOpException(QStringLiteral("Abertura do dia nao configurada"));
    TDtmPDV* pdv = m->PDV.get();
    TOperacoesDiaHTTP dia;
    dia.FOperadorAtual = [m] { return OperadorAtual(*m); };
    dia.FBuscarOperador = [m](int id) { return m->Conexao->GetNomeUsuario(id); };
    dia.FControlaTurno = [pdv] { return pdv->Turno() && pdv->Turno()->GetControlaTurno(); };
    dia.FAbrir = [pdv](const TPedidoDiaIntegrado& pedido) {
        (void)pdv->MovimentacoesCaixa().AbrirDiaEAtualizarOperador(pedido.Operador, pedido.Fundo, pedido.Chave, false);
    };
    dia.FFechar = [pdv] { (void)pdv->MovimentacoesCaixa().FecharDiaEFinalizar(true, false); };
    return dia;
}

// The registration's closures over the central module; `passagem` carries
// the fiscal steps that run on the connection thread to the main thread.
TDependenciasVendaServiceHTTP DependenciasVenda(Configuracao::TConfigFile* c, TModulosPDV* m,
                                                TPassagemThreadPrincipal& passagem) {
    if (!m->PDV || !m->Conexao) throw EInvalidOpException(QStringLiteral("Venda integrada nao configurada"));
    TDtmPDV* pdv = m->PDV.get();
    Infraestrutura::TDtmConexao* conexao = m->Conexao.get();
    TPassagemThreadPrincipal* p = &passagem;
    TDependenciasVendaServiceHTTP d;
    d.BloquearComandosPDV = [c] { c->Integracao().SetBloqueioComandos(true); };
    d.CriarConexao = [conexao] {
        BancoDados::TConexao banco = conexao->CriarConexaoLocal();
        banco.Abrir();
        return banco;
    };
    d.AtualizarIntegridadeProduto = [pdv, conexao] {
        if (const auto controle = pdv->ControleInEx()) {
            BancoDados::TConexao banco = conexao->CriarConexaoLocal();
            banco.Abrir();
            controle->AtualizarTabela(banco, QStringLiteral("TB_PRODUTO"));
        }
    };
    d.ConsultarCNPJEmpresa = [conexao] {
        const auto empresa = conexao->AbrirEmpresa();
        return empresa.Vazia() ? QString() : empresa.Primeiro().Texto(QStringLiteral("CNPJ"));
    };
    d.ConsultarUF = [conexao] { return conexao->UFEmpresa(); };
    d.ConsultarTerminal = [pdv] { return pdv->MovimentacoesCaixa().TerminalAtual(); };
    d.ConsultarDia = [pdv] { return pdv->MovimentacoesCaixa().EstadoDia(); };
    d.ConsultarOperador = [m] { return OperadorAtual(*m); };
    d.RegimeTributario = [conexao] { return conexao->RegimeTributarioEmpresa(); };
    d.ListarAbertas = [pdv](int terminal) { return pdv->VendasComerciais().EmAndamento(terminal); };
    d.Recuperar = [pdv](const QString& id) { return pdv->VendasComerciais().Recuperar(id); };
    d.CapturarFiscal = [pdv](int produto, const QString& ean, const QString& classificacao, Currency uf,
                             Currency municipio, Currency cbs) {
        return CriarVerificacoesFiscais(*pdv)
            ->CapturarFiscalVendaWeb(produto, ean, classificacao, uf, municipio, cbs)
            .ParaJSON();
    };
    d.AbrirIntegrada = [pdv](const Vendas::TPedidoAberturaVenda& pedido, const QList<Vendas::TItemVenda>& itens) {
        return pdv->VendasComerciais().AbrirIntegrada(pedido, itens, {}, {});
    };
    d.ConsultarCatalogo = [conexao] {
        BancoDados::TConexao banco = conexao->CriarConexaoLocal();
        banco.Abrir();
        return ConsultarFinalizadorasIntegracao(banco);
    };
    d.RegistrarPagamentos = [pdv](const Vendas::TPedidoPreparacaoPagamentos& pedido,
                                  const QList<Vendas::TPagamentoVenda>& pagamentos) {
        (void)pdv->VendasComerciais().RegistrarPagamentosREST(pedido, pagamentos);
    };
    d.ConcluirVenda = [pdv](const QString& id, const QString& comando) {
        (void)pdv->VendasComerciais().Concluir(id, comando, false);
    };
    d.Encerrar = [pdv](const Vendas::TPedidoReaberturaVenda& pedido) {
        (void)pdv->VendasComerciais().EncerrarREST(pedido);
    };
    d.ConsultarPedido = [pdv, conexao](const QString& idvenda) {
        const auto banco = std::make_shared<BancoDados::TConexao>(conexao->CriarConexaoLocal());
        banco->Abrir();
        return ConsultarVendasPedido(banco, pdv->IsNFCE(), idvenda);
    };
    d.PreencherDocumento = [pdv](const QString& venda, const QString& documento, TVenda& origem) {
        PreencherNFCeDaResposta(pdv->CarregarDocumentoNFCeComercial(venda, documento), origem);
    };
    d.ImprimirNFCe = [pdv](const QString& venda) { pdv->ImprimirNFCeComercial(venda, false); };
    d.DocumentoPrincipal = [pdv, conexao](const QString& venda) {
        BancoDados::TConexao banco = conexao->CriarConexaoLocal();
        banco.Abrir();
        if (!PossuiDocumentoFiscal(banco, venda)) return Fiscal::TDocumentoFiscal{};
        return pdv->DocumentoPrincipalNFCeComercial(venda);
    };
    d.LerDocumento = [pdv](const QString& venda, const QString& documento) {
        return pdv->CarregarDocumentoNFCeComercial(venda, documento);
    };
    d.CancelarDocumento = [pdv](int terminal, const QDateTime& emissao, const QString& motivo) {
        const Cancelamento::TResultadoCancelamentoDocumento r = pdv->CancelarDocumento(terminal, emissao, motivo);
        r.ExigirConcluido();
        return r.Pedido;
    };
    d.Processar = [pdv, p](const QString& venda, bool somenteConsulta) {
        Fiscal::TResultadoProcessamentoNFCe r;
        p->Executar([&] { r = pdv->ProcessarNFCeComercial(venda, somenteConsulta); });
        return r;
    };
    d.CancelarAutorizada = [pdv, p](const QString& venda, const QString& documento) {
        Fiscal::TPedidoCancelamentoNFCe pedido;
        p->Executar([&] {
            const Fiscal::TDocumentoFiscal doc = pdv->CarregarDocumentoNFCeComercial(venda, documento);
            if ((doc.Estado != u"AUTORIZADO" && doc.Estado != u"CANCELADO") || doc.TipoEmissao != 1)
                throw Fiscal::EDocumentoFiscal(
                    QStringLiteral("Cancelamento REST exige a NFC-e normal autorizada da venda"));
            pedido = pdv->LocalizarCancelamentoComercial(venda);
            if (pedido.ID.isEmpty()) {
                pedido = pdv->SolicitarCancelamentoComercial(venda, QStringLiteral("Cancelamento da venda via REST"));
                PontoFalha("rest.cancelamento_solicitado");
            }
            if (pedido.IDDocumento != documento)
                throw Fiscal::EDocumentoFiscal(QStringLiteral("Documento do cancelamento diverge da NFC-e autorizada"));
        });
        Cancelamento::TResultadoCancelamentoVenda r = pdv->CancelarNFCeREST(pedido.ID);
        PontoFalha("rest.cancelamento_processado");
        if (r.Fiscal.Estado != u"CONFIRMADO")
            return QStringLiteral("Cancelamento ainda nao confirmado. Retome o cancelamento pela API. Pedido ") +
                   pedido.ID;
        if (r.Situacao == Cancelamento::cvPagamentosPendentes) {
            p->Executar([&] {
                CancelarPagamentosLocalmente(
                    pdv->VendasComerciais().Recuperar(venda),
                    [&](const QString& comando, const Vendas::TPagamentoVenda& pg, Vendas::TEstadoPagamento estado) {
                        (void)pdv->VendasComerciais().AtualizarPagamento(venda, comando, pg.ID, estado,
                                                                         pg.IdentificacaoExterna, pg.DadosRecuperacao);
                        PontoFalha("rest.baixa_local");
                    });
            });
            r = pdv->CancelarNFCeREST(pedido.ID);
        }
        if (r.Situacao == Cancelamento::cvConcluido) return QString();
        return QStringLiteral("NFC-e cancelada. Baixa comercial ainda nao confirmada. Pedido ") + pedido.ID;
    };
    return d;
}

} // namespace

IntegracaoWS::TDependenciasWebservice DependenciasWebservicePDV(Configuracao::TConfigFile& config,
                                                                TModulosPDV& modulos) {
    Configuracao::TConfigFile* c = &config;
    TModulosPDV* m = &modulos;
    TDependenciasWebservice d;
    d.Config = c;
    d.PastaAplicacao = Infraestrutura::PastaAplicacaoDe(config);
    d.Gravacao.CriarConexao = [c] {
        BancoDados::TConexao conexao =
            BancoDados::TConexao::PorDefinicao(QLatin1String(Infraestrutura::NomeConexaoServidorDMC));
        conexao.Abrir();
        Infraestrutura::DefinirChaveSessao(conexao, *c);
        return conexao;
    };
    if (m->PDV) d.Gravacao.Controle = m->PDV->ControleInEx();
    d.Venda.GetStatusPDV = [m](const TRequisicaoHTTP&, TPassagemThreadPrincipal& passagem) {
        QString json;
        passagem.Executar([&] {
            if (!m->PDV || !m->Conexao)
                throw EInvalidOpException(QStringLiteral("Consulta de status do PDV nao configurada"));
            TDtmPDV* pdv = m->PDV.get();
            json = IntegracaoComercial::StatusPDVParaJSON(IntegracaoComercial::TStatusPDV::Consultar(
                pdv->MovimentacoesCaixa().EstadoDia(), OperadorAtual(*m), m->Selecao.ID(),
                [pdv](const QString& id) { return pdv->VendasComerciais().Recuperar(id); }));
        });
        return TRespostaHTTP::Json(200, QJsonDocument::fromJson(json.toUtf8()));
    };
    d.Venda.RegistrarVenda = [c, m](const TRequisicaoHTTP& requisicao, TPassagemThreadPrincipal& passagem) {
        TDependenciasVendaServiceHTTP dependencias;
        passagem.Executar([&] { dependencias = DependenciasVenda(c, m, passagem); });
        return RegistrarVendaHTTP(dependencias, requisicao, passagem);
    };
    d.Venda.CancelarVenda = [c, m](const TRequisicaoHTTP& requisicao, TPassagemThreadPrincipal& passagem) {
        TDependenciasVendaServiceHTTP dependencias;
        passagem.Executar([&] { dependencias = DependenciasVenda(c, m, passagem); });
        return CancelarVendaHTTP(dependencias, requisicao, passagem);
    };
    d.Venda.CancelarVendaId = [c, m](const TRequisicaoHTTP& requisicao, TPassagemThreadPrincipal& passagem) {
        TDependenciasVendaServiceHTTP dependencias;
        passagem.Executar([&] { dependencias = DependenciasVenda(c, m, passagem); });
        return CancelarVendaIdHTTP(dependencias, requisicao, passagem);
    };
    // The queries read on the connection thread, on connections of their own.
    const auto consultas = [m] {
        if (!m->PDV || !m->Conexao) throw EInvalidOpException(QStringLiteral("Consulta de vendas nao configurada"));
        Infraestrutura::TDtmConexao* conexao = m->Conexao.get();
        TDtmPDV* pdv = m->PDV.get();
        TDependenciasConsultaVendas c;
        c.CriarConexao = [conexao] {
            BancoDados::TConexao banco = conexao->CriarConexaoLocal();
            banco.Abrir();
            return banco;
        };
        // Fixed at start-up: safe to read off the main thread.
        c.UsaNFCe = [pdv] { return pdv->IsNFCE(); };
        return c;
    };
    d.Venda.GetVendaPorID = [consultas](const TRequisicaoHTTP& requisicao, TPassagemThreadPrincipal&) {
        return GetVendaPorIDHTTP(consultas(), requisicao);
    };
    d.Venda.GetVendaPorPeriodo = [consultas](const TRequisicaoHTTP& requisicao, TPassagemThreadPrincipal&) {
        return GetVendaPorPeriodoHTTP(consultas(), requisicao);
    };
    d.Venda.GetXMLCFe = [consultas](const TRequisicaoHTTP& requisicao, TPassagemThreadPrincipal&) {
        return GetXMLCFeHTTP(consultas(), requisicao);
    };
    d.Venda.PDVDiaAbrir = [m](const TRequisicaoHTTP& requisicao, TPassagemThreadPrincipal& passagem) {
        passagem.Executar([&] { OperacoesDia(m).Abrir(QString::fromUtf8(requisicao.Corpo)); });
        return TRespostaHTTP::Mensagem(200, QStringLiteral("Abertura do dia confirmada"));
    };
    d.Venda.PDVDiaFechar = [m](const TRequisicaoHTTP&, TPassagemThreadPrincipal& passagem) {
        passagem.Executar([&] { OperacoesDia(m).Fechar(); });
        return TRespostaHTTP::Mensagem(200, QStringLiteral("Fechamento financeiro do dia confirmado"));
    };
    return d;
}

void RecuperarPedidosRESTNaPartida(TModulosPDV& m) {
    if (!m.PDV || !m.Conexao) return;
    TDtmPDV& pdv = *m.PDV;
    const int terminal = pdv.NumeroTerminal();
    if (terminal <= 0) return;
    try {
        BancoDados::TConexao banco = m.Conexao->CriarConexaoLocal();
        banco.Abrir();
        Vendas::TServicoVendas& vendas = pdv.VendasComerciais();
        QList<Vendas::TDadosVenda> semDocumento;
        for (const QString& id : VendasRESTSemDocumento(banco, terminal))
            semDocumento << vendas.Recuperar(id);
        (void)EncerrarVendasRESTSemDocumento(
            semDocumento, [&vendas](const Vendas::TPedidoReaberturaVenda& pedido) { (void)vendas.EncerrarREST(pedido); });
    } catch (const std::exception& e) {
        Infraestrutura::RegistrarLogPDV(QStringLiteral("Recuperacao das vendas REST na partida: ") + MensagemExcecao(e),
                                        QStringLiteral("WEBSERVICE"));
    }
}

std::unique_ptr<IntegracaoWS::TWebserviceIntegracao> CriarWebservicePDV(Configuracao::TConfigFile& config,
                                                                        TModulosPDV& modulos) {
    auto webservice = std::make_unique<TWebserviceIntegracao>(DependenciasWebservicePDV(config, modulos));
    Configuracao::TConfigFile* c = &config;
    webservice->Configurar(c->Integracao().UtilizaIntegracaoWS(), [c] { return c->Integracao().PortaWs(); });
    return webservice;
}

} // namespace Kestro::PDV::Composicao
