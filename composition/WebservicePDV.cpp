#include "composition/WebservicePDV.h"

#include "composition/ProgramaPDV.h"
#include "foundation/database/DefinicoesConexao.h"
#include "foundation/startup/ConexaoLocal.h"
#include "sale/StatusPDV.h"
#include "webservice/DiaIntegrado.h"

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

std::unique_ptr<IntegracaoWS::TWebserviceIntegracao> CriarWebservicePDV(Configuracao::TConfigFile& config,
                                                                        TModulosPDV& modulos) {
    auto webservice = std::make_unique<TWebserviceIntegracao>(DependenciasWebservicePDV(config, modulos));
    Configuracao::TConfigFile* c = &config;
    webservice->Configurar(c->Integracao().UtilizaIntegracaoWS(), [c] { return c->Integracao().PortaWs(); });
    return webservice;
}

} // namespace Kestro::PDV::Composicao
