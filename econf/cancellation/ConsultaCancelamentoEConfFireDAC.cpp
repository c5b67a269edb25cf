#include "econf/cancellation/ConsultaCancelamentoEConfFireDAC.h"

#include "econf/journal/ConsultaJournalEConf.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TTransacao;

namespace {

using JournalEConf::ExigirConexao;

// The queries of event 110751 over the cancellation's single send attempt.
struct TConsultasCancelamentoEConf {
    using Consulta = TConsultaCancelamentoEConf;
    using Tentativa = TTentativaCancelamentoEConf;
    using Origem = TJournalCancelamentoEConf;
    using ValidadorXML = IValidadorXMLCancelamentoEConf;
    using Leitor = ILeitorConsultaCancelamentoEConf;
    static constexpr const char* Tabela = "TB_PDV_ECONF_CAN_CONSULTA";
    static constexpr const char* ColunaOrigem = "ID_CANCELAMENTO";
    static constexpr auto IDOrigemConsulta = &TConsultaCancelamentoEConf::IDCancelamento;
    static constexpr auto IDOrigemTentativa = &TTentativaCancelamentoEConf::IDCancelamento;
    static constexpr bool IdentificadorSemEspacos = true;
    static inline const QString Nome = QStringLiteral("Consulta de cancelamento EConf");
    static inline const QString Objeto = QStringLiteral("consulta de cancelamento EConf");
    static constexpr const char* PontoIniciada = "econf.cancelamento_consulta_iniciada";
    static constexpr const char* PontoCapturada = "econf.cancelamento_consulta_capturada";

    // Loading the attempt in a writing transaction locks the original
    // request and the cancellation.
    static void Travar(Origem& origem, TTransacao& tx, const QString& idCancelamento) {
        const auto l = tx.ConsultarRegistro(
            QStringLiteral("select first 1 ID from TB_PDV_ECONF_CAN_TENTATIVA where ID_CANCELAMENTO = :C"),
            {{"C", idCancelamento}});
        if (!l)
            throw Infraestrutura::EDatabaseError(
                QStringLiteral("Tentativa da consulta de cancelamento nao encontrada"));
        (void)origem.CarregarTentativaNaTransacao(tx, l->Texto("ID"));
    }
    static QString Pedido(const Tentativa& t) { return CancelamentoEConfParaJSON(t.Preparado.Pedido); }
    static void Conferir(const TPedidoCancelamentoEConf& p, const TRetornoEConf& r) {
        ConferirRetornoCancelamentoEConf(p, r);
    }
};

using Journal = TConsultasCancelamentoEConf;

} // namespace

TConsultaCancelamentoEConfFireDAC::TConsultaCancelamentoEConfFireDAC(
    std::shared_ptr<BancoDados::TConexao> conexao, std::shared_ptr<IValidadorPedidoEConf> original,
    std::shared_ptr<IValidadorPedidoCancelamentoEConf> validador)
    : FConexao(ExigirConexao(std::move(conexao))), FOrigem(FConexao, std::move(original), std::move(validador)) {}

TConsultaCancelamentoEConf TConsultaCancelamentoEConfFireDAC::Iniciar(const QString& idTentativa,
                                                                      const QString& idConsulta,
                                                                      IValidadorXMLCancelamentoEConf* validador) {
    return ConsultaJournalEConf::Iniciar<Journal>(FConexao.get(), FOrigem, idTentativa, idConsulta, validador);
}

TConsultaCancelamentoEConf TConsultaCancelamentoEConfFireDAC::Carregar(const QString& id) {
    return ConsultaJournalEConf::Carregar<Journal>(FConexao.get(), FOrigem, id);
}

TConsultaCancelamentoEConf TConsultaCancelamentoEConfFireDAC::CarregarNaTransacao(TTransacao& tx, const QString& id) {
    return ConsultaJournalEConf::CarregarNaTransacao<Journal>(tx, FOrigem, id);
}

TConsultaCancelamentoEConf TConsultaCancelamentoEConfFireDAC::Capturar(const QString& id, const QString& xml,
                                                                       const QString& erro) {
    return ConsultaJournalEConf::Capturar<Journal>(FConexao.get(), FOrigem, id, xml, erro);
}

TConsultaCancelamentoEConf TConsultaCancelamentoEConfFireDAC::Classificar(const QString& id,
                                                                          ILeitorConsultaCancelamentoEConf* leitor) {
    return ConsultaJournalEConf::Classificar<Journal>(FConexao.get(), FOrigem, id, leitor);
}

} // namespace Kestro::PDV::Fiscal
