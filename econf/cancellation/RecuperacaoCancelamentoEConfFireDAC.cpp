#include "econf/cancellation/RecuperacaoCancelamentoEConfFireDAC.h"

#include "econf/EConfJSON.h"
#include "econf/journal/RecuperacaoJournalEConf.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TTransacao;

namespace {

using JournalEConf::ExigirConexao;

// The recoveries of event 110751: a proven query moves the cancellation.
struct TRecuperacoesCancelamentoEConf {
    using Recuperacao = TRecuperacaoCancelamentoEConf;
    using Consulta = TConsultaCancelamentoEConf;
    using Origem = TJournalCancelamentoEConf;
    using Consultas = TConsultaCancelamentoEConfFireDAC;
    static constexpr const char* Tabela = "TB_PDV_ECONF_CAN_RECUPERACAO";
    static constexpr const char* TabelaOrigem = "TB_PDV_ECONF_CANCELAMENTO";
    static constexpr const char* ColunaOrigem = "ID_CANCELAMENTO";
    static constexpr const char* ColunaRecuperacao = "ID_RECUPERACAO_CANCELAMENTO";
    static constexpr auto IDOrigemConsulta = &TConsultaCancelamentoEConf::IDCancelamento;
    static inline const QString Nome = QStringLiteral("Recuperacao do cancelamento EConf");

    // Loading the attempt in a writing transaction locks the original
    // request and the cancellation.
    static void Travar(Origem& origem, TTransacao& tx, const Consulta& consulta) {
        (void)origem.CarregarTentativaNaTransacao(tx, consulta.IDTentativa);
    }
    static QString Pedido(const TTentativaCancelamentoEConf& t) {
        return CancelamentoEConfParaJSON(t.Preparado.Pedido);
    }
    static Recuperacao Ler(TTransacao& tx, const QString& id, const TTentativaCancelamentoEConf& t) {
        return LerRecuperacaoCancelamento(tx, id, t);
    }
};

} // namespace

TRecuperacaoCancelamentoEConfFireDAC::TRecuperacaoCancelamentoEConfFireDAC(
    std::shared_ptr<BancoDados::TConexao> conexao, std::shared_ptr<IValidadorPedidoEConf> original,
    std::shared_ptr<IValidadorPedidoCancelamentoEConf> validador)
    : FConexao(ExigirConexao(std::move(conexao))), FOrigem(FConexao, original, validador),
      FConsultas(FConexao, original, validador) {}

TRecuperacaoCancelamentoEConf TRecuperacaoCancelamentoEConfFireDAC::Carregar(const QString& id) {
    return RecuperacaoJournalEConf::Carregar<TRecuperacoesCancelamentoEConf>(FConexao.get(), FOrigem, id);
}

TRecuperacaoCancelamentoEConf TRecuperacaoCancelamentoEConfFireDAC::Aplicar(const QString& idConsulta) {
    return RecuperacaoJournalEConf::Aplicar<TRecuperacoesCancelamentoEConf>(FConexao.get(), FOrigem, FConsultas,
                                                                            idConsulta);
}

TFluxoRecuperacaoCancelamentoEConf::TFluxoRecuperacaoCancelamentoEConf(
    std::shared_ptr<BancoDados::TConexao> conexao, std::shared_ptr<IValidadorPedidoEConf> original,
    std::shared_ptr<IValidadorPedidoCancelamentoEConf> validador)
    : FConsultas(conexao, original, validador), FRecuperacoes(conexao, original, validador),
      FOrigem(conexao, original, validador) {}

TConsultaCancelamentoEConf TFluxoRecuperacaoCancelamentoEConf::Iniciar(const QString& idTentativa,
                                                                       const QString& idConsulta,
                                                                       IValidadorXMLCancelamentoEConf* validador) {
    return FConsultas.Iniciar(idTentativa, idConsulta, validador);
}

TConsultaCancelamentoEConf TFluxoRecuperacaoCancelamentoEConf::Carregar(const QString& id) {
    return FConsultas.Carregar(id);
}

TConsultaCancelamentoEConf TFluxoRecuperacaoCancelamentoEConf::Capturar(const QString& id, const QString& xml,
                                                                        const QString& erro) {
    return FConsultas.Capturar(id, xml, erro);
}

TConsultaCancelamentoEConf TFluxoRecuperacaoCancelamentoEConf::Classificar(const QString& id,
                                                                           ILeitorConsultaCancelamentoEConf* leitor) {
    return FConsultas.Classificar(id, leitor);
}

TRecuperacaoCancelamentoEConf TFluxoRecuperacaoCancelamentoEConf::Aplicar(const QString& idConsulta) {
    return FRecuperacoes.Aplicar(idConsulta);
}

TSituacaoCancelamentoEConf TFluxoRecuperacaoCancelamentoEConf::Situacao(const QString& idTentativa) {
    return FOrigem.CarregarSituacao(idTentativa);
}

} // namespace Kestro::PDV::Fiscal
