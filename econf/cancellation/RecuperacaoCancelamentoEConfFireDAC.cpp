#include "econf/cancellation/RecuperacaoCancelamentoEConfFireDAC.h"

#include "econf/EConfJSON.h"
#include "econf/TransacaoEConf.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/Identificador.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TTransacao;
using Infraestrutura::EDatabaseError;

namespace {

std::shared_ptr<BancoDados::TConexao> ExigirConexao(std::shared_ptr<BancoDados::TConexao> conexao) {
    if (!conexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    return conexao;
}

bool Registrado(TTipoRetornoEConf t) {
    return t == TTipoRetornoEConf::reRegistradoVinculado || t == TTipoRetornoEConf::reRegistradoSemVinculo;
}

bool ComprovaRegistro(const TConsultaCancelamentoEConf& c) {
    return c.Estado == u"CLASSIFICADA" && Registrado(c.Retorno.Tipo);
}

} // namespace

TRecuperacaoCancelamentoEConfFireDAC::TRecuperacaoCancelamentoEConfFireDAC(
    std::shared_ptr<BancoDados::TConexao> conexao, std::shared_ptr<IValidadorPedidoEConf> original,
    std::shared_ptr<IValidadorPedidoCancelamentoEConf> validador)
    : FConexao(ExigirConexao(std::move(conexao))), FOrigem(FConexao, original, validador),
      FConsultas(FConexao, original, validador) {}

TRecuperacaoCancelamentoEConf TRecuperacaoCancelamentoEConfFireDAC::Carregar(const QString& id) {
    TRecuperacaoCancelamentoEConf r;
    ExecutarTransacaoEConf(FConexao.get(), false, [&](TTransacao& tx) {
        const auto l = tx.ConsultarRegistro(
            QStringLiteral("select ID_TENTATIVA from TB_PDV_ECONF_CAN_RECUPERACAO where ID = :ID"), {{"ID", id}});
        if (!l) throw EDatabaseError(QStringLiteral("Recuperacao do cancelamento EConf nao encontrada"));
        r = LerRecuperacaoCancelamento(tx, id, FOrigem.CarregarTentativaNaTransacao(tx, l->Texto("ID_TENTATIVA")));
    });
    return r;
}

TRecuperacaoCancelamentoEConf TRecuperacaoCancelamentoEConfFireDAC::Aplicar(const QString& idConsulta) {
    const TConsultaCancelamentoEConf antes = FConsultas.Carregar(idConsulta);
    if (!ComprovaRegistro(antes))
        throw EDatabaseError(QStringLiteral("Consulta EConf ainda nao comprova registro para recuperar"));
    TRecuperacaoCancelamentoEConf r;
    ExecutarTransacaoEConf(FConexao.get(), true, [&](TTransacao& tx) {
        (void)FOrigem.CarregarTentativaNaTransacao(tx, antes.IDTentativa);
        const TConsultaCancelamentoEConf l = FConsultas.CarregarNaTransacao(tx, idConsulta);
        if (!ComprovaRegistro(l) || l.IDCancelamento != antes.IDCancelamento || l.IDTentativa != antes.IDTentativa ||
            l.HashXML != antes.HashXML || l.HashRetorno != antes.HashRetorno ||
            l.HashResultado != antes.HashResultado ||
            CancelamentoEConfParaJSON(l.Tentativa.Preparado.Pedido) !=
                CancelamentoEConfParaJSON(antes.Tentativa.Preparado.Pedido))
            throw EDatabaseError(QStringLiteral("Evidencia EConf mudou antes da recuperacao"));
        const TSituacaoCancelamentoEConf s = FOrigem.CarregarSituacaoNaTransacao(tx, l.IDTentativa);
        if (const auto existente = tx.ConsultarRegistro(
                QStringLiteral("select ID from TB_PDV_ECONF_CAN_RECUPERACAO where ID_CONSULTA = :C"),
                {{"C", idConsulta}})) {
            r = LerRecuperacaoCancelamento(tx, existente->Texto("ID"), s.Tentativa);
            return;
        }
        static const QStringList recuperaveis = {QStringLiteral("TRANSMITINDO"), QStringLiteral("DESCONHECIDO"),
                                                 QStringLiteral("DUPLICIDADE"), QStringLiteral("REGISTRADO"),
                                                 QStringLiteral("SEM_VINCULO")};
        if (!recuperaveis.contains(s.Estado))
            throw EDatabaseError(QStringLiteral("Situacao fiscal EConf exige conciliacao propria antes de recuperar"));
        if (Registrado(s.Retorno.Tipo)) {
            if (s.Retorno.Protocolo != l.Retorno.Protocolo)
                throw EDatabaseError(QStringLiteral("Protocolo da consulta EConf diverge do registro preservado"));
            if (s.Retorno.Tipo == TTipoRetornoEConf::reRegistradoVinculado &&
                l.Retorno.Tipo == TTipoRetornoEConf::reRegistradoSemVinculo)
                throw EDatabaseError(
                    QStringLiteral("Recuperacao do cancelamento EConf nao pode rebaixar registro vinculado"));
        }
        const QString id = NovoIdentificador();
        const QString estado = TipoRetornoEConfParaEstado(l.Retorno.Tipo);
        tx.Executar(QStringLiteral("insert into TB_PDV_ECONF_CAN_RECUPERACAO (ID, ID_CANCELAMENTO, ID_TENTATIVA, "
                                   "ID_CONSULTA, ESTADO, PROTOCOLO, HASH_XML, HASH_RETORNO, HASH_RESULTADO) values "
                                   "(:ID, :K, :T, :C, :E, :PR, :HX, :HR, :HD)"),
                    {{"ID", id},
                     {"K", l.IDCancelamento},
                     {"T", l.IDTentativa},
                     {"C", idConsulta},
                     {"E", estado},
                     {"PR", l.Retorno.Protocolo},
                     {"HX", l.HashXML},
                     {"HR", l.HashRetorno},
                     {"HD", l.HashResultado}});
        if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_CANCELAMENTO set ESTADO = :E, "
                                       "ID_RECUPERACAO_CANCELAMENTO = :R where ID = :K and ESTADO = :ANTES"),
                        {{"E", estado}, {"R", id}, {"K", l.IDCancelamento}, {"ANTES", s.Estado}}) != 1)
            throw EDatabaseError(QStringLiteral("Situacao EConf mudou durante recuperacao"));
        r = LerRecuperacaoCancelamento(tx, id, FOrigem.CarregarTentativaNaTransacao(tx, l.IDTentativa));
    });
    return r;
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
