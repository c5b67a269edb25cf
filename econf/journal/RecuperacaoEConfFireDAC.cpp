#include "econf/journal/RecuperacaoEConfFireDAC.h"

#include "econf/EConfJSON.h"
#include "econf/LeitorRecuperacaoEConf.h"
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

bool ComprovaRegistro(const TConsultaEConf& c) { return c.Estado == u"CLASSIFICADA" && Registrado(c.Retorno.Tipo); }

} // namespace

TRecuperacaoEConfFireDAC::TRecuperacaoEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                                   std::shared_ptr<IValidadorPedidoEConf> validador)
    : FConexao(ExigirConexao(std::move(conexao))), FOrigem(FConexao, validador), FConsultas(FConexao, validador) {}

TRecuperacaoEConf TRecuperacaoEConfFireDAC::Carregar(const QString& id) {
    TRecuperacaoEConf r;
    ExecutarTransacaoEConf(FConexao.get(), false, [&](TTransacao& tx) {
        const auto l = tx.ConsultarRegistro(
            QStringLiteral("select ID_TENTATIVA from TB_PDV_ECONF_RECUPERACAO where ID = :ID"), {{"ID", id}});
        if (!l) throw EDatabaseError(QStringLiteral("Recuperacao EConf nao encontrada"));
        r = LerRecuperacaoEConf(tx, id, FOrigem.CarregarTentativaNaTransacao(tx, l->Texto("ID_TENTATIVA")));
    });
    return r;
}

TRecuperacaoEConf TRecuperacaoEConfFireDAC::Aplicar(const QString& idConsulta) {
    const TConsultaEConf c = FConsultas.Carregar(idConsulta);
    if (!ComprovaRegistro(c))
        throw EDatabaseError(QStringLiteral("Consulta EConf ainda nao comprova registro para recuperar"));
    TRecuperacaoEConf r;
    ExecutarTransacaoEConf(FConexao.get(), true, [&](TTransacao& tx) {
        if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = ESTADO where ID = (select ID_PEDIDO "
                                       "from TB_PDV_ECONF_CONSULTA where ID = :ID)"),
                        {{"ID", idConsulta}}) != 1)
            throw EDatabaseError(QStringLiteral("Pedido da recuperacao EConf nao encontrado"));
        const TConsultaEConf l = FConsultas.CarregarNaTransacao(tx, idConsulta);
        if (!ComprovaRegistro(l) || l.IDPedido != c.IDPedido || l.IDTentativa != c.IDTentativa ||
            l.HashXML != c.HashXML || l.HashRetorno != c.HashRetorno || l.HashResultado != c.HashResultado ||
            PedidoEConfParaJSON(l.Tentativa.Preparado.Pedido) != PedidoEConfParaJSON(c.Tentativa.Preparado.Pedido))
            throw EDatabaseError(QStringLiteral("Evidencia EConf mudou antes da recuperacao"));
        const TSituacaoEConf s = FOrigem.CarregarSituacaoNaTransacao(tx, l.IDTentativa);
        if (const auto existente =
                tx.ConsultarRegistro(QStringLiteral("select ID from TB_PDV_ECONF_RECUPERACAO where ID_CONSULTA = :C"),
                                     {{"C", idConsulta}})) {
            r = LerRecuperacaoEConf(tx, existente->Texto("ID"), s.Tentativa);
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
                throw EDatabaseError(QStringLiteral("Recuperacao EConf nao pode rebaixar registro vinculado"));
        }
        const QString id = NovoIdentificador();
        const QString estado = TipoRetornoEConfParaEstado(l.Retorno.Tipo);
        tx.Executar(QStringLiteral("insert into TB_PDV_ECONF_RECUPERACAO (ID, ID_PEDIDO, ID_TENTATIVA, ID_CONSULTA, "
                                   "ESTADO, PROTOCOLO, HASH_XML, HASH_RETORNO, HASH_RESULTADO) values (:ID, :P, :T, "
                                   ":C, :E, :PR, :HX, :HR, :HD)"),
                    {{"ID", id},
                     {"P", l.IDPedido},
                     {"T", l.IDTentativa},
                     {"C", idConsulta},
                     {"E", estado},
                     {"PR", l.Retorno.Protocolo},
                     {"HX", l.HashXML},
                     {"HR", l.HashRetorno},
                     {"HD", l.HashResultado}});
        if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = :E, ID_RECUPERACAO = :R where ID = :P "
                                       "and ESTADO = :ANTES"),
                        {{"E", estado}, {"R", id}, {"P", l.IDPedido}, {"ANTES", s.Estado}}) != 1)
            throw EDatabaseError(QStringLiteral("Situacao EConf mudou durante recuperacao"));
        r = LerRecuperacaoEConf(tx, id, FOrigem.CarregarTentativaNaTransacao(tx, l.IDTentativa));
    });
    return r;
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
