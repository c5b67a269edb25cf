#include "econf/journal/ConsultaEConfFireDAC.h"

#include "econf/journal/ConsultaJournalEConf.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TTransacao;

namespace {

using JournalEConf::ExigirConexao;

// The queries of event 110750 over the request's send attempts.
struct TConsultasEConf {
    using Consulta = TConsultaEConf;
    using Tentativa = TTentativaEConf;
    using Origem = TRegistroEConfFireDAC;
    using ValidadorXML = IValidadorXMLEConf;
    using Leitor = ILeitorConsultaEConf;
    static constexpr const char* Tabela = "TB_PDV_ECONF_CONSULTA";
    static constexpr const char* ColunaOrigem = "ID_PEDIDO";
    static constexpr auto IDOrigemConsulta = &TConsultaEConf::IDPedido;
    static constexpr auto IDOrigemTentativa = &TTentativaEConf::IDPedido;
    static constexpr bool IdentificadorSemEspacos = false;
    static inline const QString Nome = QStringLiteral("Consulta EConf");
    static inline const QString Objeto = QStringLiteral("consulta EConf");
    static constexpr const char* PontoIniciada = "econf.consulta_iniciada";
    static constexpr const char* PontoCapturada = "econf.consulta_capturada";

    // Writing the request's row locks it against a concurrent send or query.
    static void Travar(Origem&, TTransacao& tx, const QString& idPedido) {
        if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = ESTADO where ID = :ID"),
                        {{"ID", idPedido}}) != 1)
            throw Infraestrutura::EDatabaseError(QStringLiteral("Pedido da consulta EConf nao encontrado"));
    }
    static QString Pedido(const Tentativa& t) { return PedidoEConfParaJSON(t.Preparado.Pedido); }
    static void Conferir(const TPedidoEConf& p, const TRetornoEConf& r) { ConferirRetornoEConf(p, r); }
};

using Journal = TConsultasEConf;

} // namespace

TRegistroConsultaEConfFireDAC::TRegistroConsultaEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                                             std::shared_ptr<IValidadorPedidoEConf> validador)
    : FConexao(ExigirConexao(std::move(conexao))), FOrigem(FConexao, std::move(validador)) {}

TConsultaEConf TRegistroConsultaEConfFireDAC::Iniciar(const QString& idTentativa, const QString& idConsulta,
                                                      IValidadorXMLEConf* validador) {
    return ConsultaJournalEConf::Iniciar<Journal>(FConexao.get(), FOrigem, idTentativa, idConsulta, validador);
}

TConsultaEConf TRegistroConsultaEConfFireDAC::Carregar(const QString& id) {
    return ConsultaJournalEConf::Carregar<Journal>(FConexao.get(), FOrigem, id);
}

TConsultaEConf TRegistroConsultaEConfFireDAC::CarregarNaTransacao(TTransacao& tx, const QString& id) {
    return ConsultaJournalEConf::CarregarNaTransacao<Journal>(tx, FOrigem, id);
}

TConsultaEConf TRegistroConsultaEConfFireDAC::Capturar(const QString& id, const QString& xml, const QString& erro) {
    return ConsultaJournalEConf::Capturar<Journal>(FConexao.get(), FOrigem, id, xml, erro);
}

TConsultaEConf TRegistroConsultaEConfFireDAC::Classificar(const QString& id, ILeitorConsultaEConf* leitor) {
    return ConsultaJournalEConf::Classificar<Journal>(FConexao.get(), FOrigem, id, leitor);
}

} // namespace Kestro::PDV::Fiscal
