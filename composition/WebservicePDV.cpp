#include "composition/WebservicePDV.h"

#include <QUuid>

#include "composition/ProgramaPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/fiscal/VerificacoesFiscaisVenda.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/DefinicoesConexao.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/startup/ConexaoLocal.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/emission/RegrasInutilizacao.h"
#include "nfce/legacy/ImpressaoCorrecaoLegada.h"
#include "nfce/printing/ImpressaoNFCeFireDAC.h"
#include "nfce/queue/FilaFiscal.h"
#include "nfce/regularization/InutilizacaoManualFireDAC.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCeKac.h"
#include "nfce/regularization/cancelamento/RegistroCancelamentoNFCeFireDAC.h"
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

// The number a cancelled REST sale left behind, proven never received,
// voided through the manual voiding of one number (the maintenance's road,
// its request identified by the document so a repeat resumes it). Main thread.
QString InutilizarNumeroNaoRecebido(TDtmPDV& pdv, Infraestrutura::TDtmConexao& conexao, const QString& venda) {
    const auto banco = std::make_shared<BancoDados::TConexao>(conexao.CriarConexaoLocal());
    banco->Abrir();
    const std::optional<TNumeroNaoRecebido> n = LerNumeroNaoRecebido(*banco, venda);
    if (!n) return {};
    const QString uf = Fiscal::UFDaChaveNFCe(n->Chave);
    try {
        // Where the state dispenses the voiding the number simply stays behind (its proof with it).
        if (!Fiscal::InutilizacaoAplicavel(uf, Kestro::Relogio::Agora())) return {};
    } catch (const std::exception& e) {
        Infraestrutura::RegistrarLogPDV(QStringLiteral("Numero %1 da NFC-e nao recebida da venda REST %2 nao "
                                                       "inutilizado: %3")
                                            .arg(n->Numero)
                                            .arg(venda, MensagemExcecao(e)),
                                        QStringLiteral("WEBSERVICE"));
        return {};
    }
    Fiscal::TPedidoInutilizacaoManual pedido;
    pedido.ID = QUuid::createUuidV5(QUuid(QStringLiteral("{6f1c1b0e-3f0b-4a43-9a55-2f6b6c1d9a10}")),
                                    QStringLiteral("venda-rest:") + n->Documento)
                    .toString(QUuid::WithoutBraces)
                    .toUpper();
    pedido.CNPJ = n->CNPJ;
    pedido.UF = uf;
    pedido.Ambiente = n->Ambiente;
    pedido.Terminal = n->Terminal;
    pedido.Operador = n->Operador;
    pedido.Faixa.Ano = n->Ano;
    pedido.Faixa.Serie = n->Serie;
    pedido.Faixa.NumeroInicial = pedido.Faixa.NumeroFinal = n->Numero;
    pedido.Faixa.Justificativa = QStringLiteral("NFC-e nao recebida pela SEFAZ; venda encerrada antes da emissao");
    auto registro = std::make_shared<Fiscal::TRegistroInutilizacaoManualFireDAC>(banco);
    Fiscal::TInutilizacaoManual m = registro->Solicitar(pedido);
    PontoFalha("rest.inutilizacao_solicitada");
    if (m.Estado != Fiscal::EstadoInutilizacaoManual::Homologado)
        m = pdv.ProcessarInutilizacaoManual(
            pedido.ID, registro, {pedido.Terminal, pedido.Ambiente, pedido.CNPJ, pedido.UF},
            [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }, {});
    if (m.Estado == Fiscal::EstadoInutilizacaoManual::Homologado) return {};
    return QStringLiteral("Venda cancelada; inutilizacao do numero %1 da NFC-e ainda pendente (%2). Retome o "
                          "cancelamento pela API.")
        .arg(n->Numero)
        .arg(m.Estado);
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
    d.BloquearComandosPDV = [c] { MarcarBloqueioComandos(*c); };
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
    d.InutilizarNumero = [pdv, conexao, p](const QString& venda) {
        QString pendente;
        p->Executar([&] { pendente = InutilizarNumeroNaoRecebido(*pdv, *conexao, venda); });
        return pendente;
    };
    return d;
}

// The dead earlier copy's 110111 attempts and corrected-legacy prints, at
// once rather than after their 120 s and 300 s: its attempts closed unknown
// (the next call queries before any second send), its prints uncertain.
// Each lapses by itself still when this fails.
void LiberarCancelamentosEImpressoesLegadas(BancoDados::TConexao& banco, int terminal,
                                            const std::function<void(const QString&)>& log) {
    // The connection is the caller's.
    const std::shared_ptr<BancoDados::TConexao> conexao(&banco, [](BancoDados::TConexao*) {});
    try {
        const int n = Fiscal::TRegistroCancelamentoNFCeFireDAC(
                          conexao, std::make_shared<Fiscal::TValidadorPedidoCancelamentoNFCe>())
                          .RecuperarTentativasInstanciaAnterior(terminal);
        if (n > 0)
            log(QStringLiteral("Tentativas de cancelamento NFC-e de uma execucao anterior encerrada concluidas como "
                               "desconhecidas na partida: %1")
                    .arg(n));
    } catch (const std::exception& e) {
        log(QStringLiteral("Tentativas de cancelamento NFC-e de uma execucao anterior encerrada: ") +
            MensagemExcecao(e));
    }
    try {
        if (const int n = Fiscal::TImpressaoCorrecaoLegada(conexao).ExpirarInstanciaAnterior(terminal); n > 0)
            log(QStringLiteral("Impressoes de NFC-e corrigidas de uma execucao anterior encerrada incertas na "
                               "partida: %1")
                    .arg(n));
    } catch (const std::exception& e) {
        log(QStringLiteral("Impressoes de NFC-e corrigidas de uma execucao anterior encerrada: ") + MensagemExcecao(e));
    }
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

bool RecuperarPedidosRESTNaPartida(TModulosPDV& m, bool instanciaUnica) {
    if (!m.PDV || !m.Conexao) return false;
    TDtmPDV& pdv = *m.PDV;
    const int terminal = pdv.NumeroTerminal();
    if (terminal <= 0) return false;
    bool deixadas = false;
    const auto log = [](const QString& linha) { Infraestrutura::RegistrarLogPDV(linha, QStringLiteral("WEBSERVICE")); };
    try {
        BancoDados::TConexao banco = m.Conexao->CriarConexaoLocal();
        banco.Abrir();
        if (instanciaUnica) {
            const int liberadas = Fiscal::ExpirarReservasInstanciaAnterior(banco, terminal);
            deixadas = liberadas > 0;
            if (liberadas > 0)
                log(QStringLiteral("Reservas fiscais de uma execucao anterior encerrada liberadas na partida: %1")
                        .arg(liberadas));
            LiberarCancelamentosEImpressoesLegadas(banco, terminal, log);
        }
        const QStringList ids = VendasRESTSemDocumento(banco, terminal);
        if (ids.isEmpty()) return deixadas; // the sale service is built on first use only
        Vendas::TServicoVendas& vendas = pdv.VendasComerciais();
        QList<Vendas::TDadosVenda> semDocumento;
        for (const QString& id : ids)
            semDocumento << vendas.Recuperar(id);
        (void)EncerrarVendasRESTSemDocumento(semDocumento, [&vendas](const Vendas::TPedidoReaberturaVenda& pedido) {
            (void)vendas.EncerrarREST(pedido);
        });
    } catch (const std::exception& e) {
        log(QStringLiteral("Recuperacao das vendas REST na partida: ") + MensagemExcecao(e));
    }
    return deixadas;
}

std::unique_ptr<IntegracaoWS::TWebserviceIntegracao> CriarWebservicePDV(Configuracao::TConfigFile& config,
                                                                        TModulosPDV& modulos) {
    auto webservice = std::make_unique<TWebserviceIntegracao>(DependenciasWebservicePDV(config, modulos));
    Configuracao::TConfigFile* c = &config;
    webservice->Configurar(c->Integracao().UtilizaIntegracaoWS(), [c] { return c->Integracao().PortaWs(); });
    return webservice;
}

} // namespace Kestro::PDV::Composicao
