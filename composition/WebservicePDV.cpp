#include "composition/WebservicePDV.h"

#include "composition/ProgramaPDV.h"
#include "foundation/database/DefinicoesConexao.h"
#include "foundation/startup/ConexaoLocal.h"
#include "sale/StatusPDV.h"

namespace Kestro::PDV::Composicao {

using namespace IntegracaoWS;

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
            const auto operador = m->Conexao->Operador();
            json = IntegracaoComercial::StatusPDVParaJSON(IntegracaoComercial::TStatusPDV::Consultar(
                pdv->MovimentacoesCaixa().EstadoDia(), operador ? operador->Codigo() : 0, m->Selecao.ID(),
                [pdv](const QString& id) { return pdv->VendasComerciais().Recuperar(id); }));
        });
        return TRespostaHTTP::Json(200, QJsonDocument::fromJson(json.toUtf8()));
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
