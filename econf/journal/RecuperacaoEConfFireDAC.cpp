#include "econf/journal/RecuperacaoEConfFireDAC.h"

#include "econf/EConfJSON.h"
#include "econf/LeitorRecuperacaoEConf.h"
#include "econf/journal/RecuperacaoJournalEConf.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TTransacao;
using Infraestrutura::EDatabaseError;

namespace {

using JournalEConf::ExigirConexao;

// The recoveries of event 110750: a proven query moves the request.
struct TRecuperacoesEConf {
    using Recuperacao = TRecuperacaoEConf;
    using Consulta = TConsultaEConf;
    using Origem = TRegistroEConfFireDAC;
    using Consultas = TRegistroConsultaEConfFireDAC;
    static constexpr const char* Tabela = "TB_PDV_ECONF_RECUPERACAO";
    static constexpr const char* TabelaOrigem = "TB_PDV_ECONF_PEDIDO";
    static constexpr const char* ColunaOrigem = "ID_PEDIDO";
    static constexpr const char* ColunaRecuperacao = "ID_RECUPERACAO";
    static constexpr auto IDOrigemConsulta = &TConsultaEConf::IDPedido;
    static inline const QString Nome = QStringLiteral("Recuperacao EConf");

    // Writing the request's row locks it against a concurrent send or query.
    static void Travar(Origem&, TTransacao& tx, const Consulta& consulta) {
        if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = ESTADO where ID = (select ID_PEDIDO "
                                       "from TB_PDV_ECONF_CONSULTA where ID = :ID)"),
                        {{"ID", consulta.ID}}) != 1)
            throw EDatabaseError(QStringLiteral("Pedido da recuperacao EConf nao encontrado"));
    }
    static QString Pedido(const TTentativaEConf& t) { return PedidoEConfParaJSON(t.Preparado.Pedido); }
    static Recuperacao Ler(TTransacao& tx, const QString& id, const TTentativaEConf& t) {
        return LerRecuperacaoEConf(tx, id, t);
    }
};

} // namespace

TRecuperacaoEConfFireDAC::TRecuperacaoEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                                   std::shared_ptr<IValidadorPedidoEConf> validador)
    : FConexao(ExigirConexao(std::move(conexao))), FOrigem(FConexao, validador), FConsultas(FConexao, validador) {}

TRecuperacaoEConf TRecuperacaoEConfFireDAC::Carregar(const QString& id) {
    return RecuperacaoJournalEConf::Carregar<TRecuperacoesEConf>(FConexao.get(), FOrigem, id);
}

TRecuperacaoEConf TRecuperacaoEConfFireDAC::Aplicar(const QString& idConsulta) {
    return RecuperacaoJournalEConf::Aplicar<TRecuperacoesEConf>(FConexao.get(), FOrigem, FConsultas, idConsulta);
}

TFluxoRecuperacaoEConfFireDAC::TFluxoRecuperacaoEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                                             std::shared_ptr<IValidadorPedidoEConf> validador)
    : FConsultas(conexao, validador), FRecuperacoes(conexao, validador), FOrigem(conexao, validador) {}

TConsultaEConf TFluxoRecuperacaoEConfFireDAC::Iniciar(const QString& idTentativa, const QString& idConsulta,
                                                      IValidadorXMLEConf* validador) {
    return FConsultas.Iniciar(idTentativa, idConsulta, validador);
}

TConsultaEConf TFluxoRecuperacaoEConfFireDAC::Carregar(const QString& id) { return FConsultas.Carregar(id); }

TConsultaEConf TFluxoRecuperacaoEConfFireDAC::Capturar(const QString& id, const QString& xml, const QString& erro) {
    return FConsultas.Capturar(id, xml, erro);
}

TConsultaEConf TFluxoRecuperacaoEConfFireDAC::Classificar(const QString& id, ILeitorConsultaEConf* leitor) {
    return FConsultas.Classificar(id, leitor);
}

TRecuperacaoEConf TFluxoRecuperacaoEConfFireDAC::Aplicar(const QString& idConsulta) {
    return FRecuperacoes.Aplicar(idConsulta);
}

TSituacaoEConf TFluxoRecuperacaoEConfFireDAC::Situacao(const QString& idTentativa) {
    return FOrigem.CarregarSituacao(idTentativa);
}

} // namespace Kestro::PDV::Fiscal
