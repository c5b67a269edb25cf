#include "econf/cancellation/ConsultaCancelamentoEConfFireDAC.h"

#include "econf/EConfJSON.h"
#include "econf/TransacaoEConf.h"
#include "foundation/core/Excecao.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TIsolamento;
using BancoDados::TTransacao;
using Infraestrutura::EDatabaseError;

namespace {

std::shared_ptr<BancoDados::TConexao> ExigirConexao(std::shared_ptr<BancoDados::TConexao> conexao) {
    if (!conexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    return conexao;
}

double Serial(const BancoDados::TRegistro& l, const char* coluna) {
    return l.Nulo(coluna) ? 0 : SerialDeDataHora(l.DataHora(coluna));
}

QString TextoOuVazio(const BancoDados::TRegistro& l, const char* coluna) {
    return l.Nulo(coluna) ? QString() : l.Texto(coluna);
}

// The cancellation request's identity as the query's checks compare it.
QString Pedido(const TConsultaCancelamentoEConf& c) { return CancelamentoEConfParaJSON(c.Tentativa.Preparado.Pedido); }

} // namespace

TConsultaCancelamentoEConfFireDAC::TConsultaCancelamentoEConfFireDAC(
    std::shared_ptr<BancoDados::TConexao> conexao, std::shared_ptr<IValidadorPedidoEConf> original,
    std::shared_ptr<IValidadorPedidoCancelamentoEConf> validador)
    : FConexao(ExigirConexao(std::move(conexao))), FOrigem(FConexao, std::move(original), std::move(validador)) {}

void TConsultaCancelamentoEConfFireDAC::TravarCancelamentoConsulta(TTransacao& tx, const QString& idCancelamento) {
    const auto l = tx.ConsultarRegistro(
        QStringLiteral("select first 1 ID from TB_PDV_ECONF_CAN_TENTATIVA where ID_CANCELAMENTO = :C"),
        {{"C", idCancelamento}});
    if (!l) throw EDatabaseError(QStringLiteral("Tentativa da consulta de cancelamento nao encontrada"));
    (void)FOrigem.CarregarTentativaNaTransacao(tx, l->Texto("ID"));
}

TConsultaCancelamentoEConf TConsultaCancelamentoEConfFireDAC::LerConsulta(TTransacao& tx, const QString& id) {
    const auto l = tx.ConsultarRegistro(
        QStringLiteral("select ID_CANCELAMENTO, ID_TENTATIVA, HASH_XML, ESTADO, INICIADA_EM, CAPTURADA_EM, "
                       "CLASSIFICADA_EM, XML_RETORNO, ERRO, HASH_RETORNO, CLASSIFICACAO, DADOS_RESULTADO, "
                       "HASH_RESULTADO from TB_PDV_ECONF_CAN_CONSULTA where ID = :ID"),
        {{"ID", id}});
    if (!l) throw EDatabaseError(QStringLiteral("Consulta de cancelamento EConf nao encontrada"));
    TConsultaCancelamentoEConf c;
    c.ID = id;
    c.IDCancelamento = l->Texto("ID_CANCELAMENTO");
    c.IDTentativa = l->Texto("ID_TENTATIVA");
    c.HashXML = l->Texto("HASH_XML");
    c.Estado = l->Texto("ESTADO");
    c.IniciadaEm = Serial(*l, "INICIADA_EM");
    c.CapturadaEm = Serial(*l, "CAPTURADA_EM");
    c.ClassificadaEm = Serial(*l, "CLASSIFICADA_EM");
    c.XMLRetorno = TextoOuVazio(*l, "XML_RETORNO");
    c.Erro = TextoOuVazio(*l, "ERRO");
    c.HashRetorno = TextoOuVazio(*l, "HASH_RETORNO");
    c.HashResultado = TextoOuVazio(*l, "HASH_RESULTADO");
    const QString dados = TextoOuVazio(*l, "DADOS_RESULTADO");
    const bool classificada = c.Estado == u"CLASSIFICADA";
    if (c.Estado != u"INICIADA" && c.Estado != u"CAPTURADA" && !classificada)
        throw EDatabaseError(QStringLiteral("Estado da consulta de cancelamento EConf desconhecido"));
    if (c.Estado != u"INICIADA" && c.HashRetorno != HashEvidenciaEConf(c.XMLRetorno, c.Erro))
        throw EDatabaseError(QStringLiteral("Hash da resposta da consulta de cancelamento EConf divergente"));
    if (classificada && c.HashResultado != HashTextoEConf(dados))
        throw EDatabaseError(QStringLiteral("Hash do resultado da consulta de cancelamento EConf divergente"));
    c.Tentativa = FOrigem.CarregarTentativaNaTransacao(tx, c.IDTentativa);
    if (c.IDCancelamento != c.Tentativa.IDCancelamento || c.HashXML != c.Tentativa.Preparado.Hash)
        throw EDatabaseError(QStringLiteral("Consulta de cancelamento EConf diverge do envio e XML de origem"));
    if (classificada) {
        c.Retorno = RetornoEConfDeJSON(dados);
        c.Retorno.XML = c.XMLRetorno;
        const TTipoRetornoEConf t = c.Retorno.Tipo;
        if ((t != TTipoRetornoEConf::reDesconhecido && t != TTipoRetornoEConf::reRegistradoVinculado &&
             t != TTipoRetornoEConf::reRegistradoSemVinculo) ||
            TipoRetornoEConfParaEstado(t) != TextoOuVazio(*l, "CLASSIFICACAO"))
            throw EDatabaseError(QStringLiteral("Classificacao da consulta de cancelamento EConf invalida"));
        ConferirRetornoCancelamentoEConf(c.Tentativa.Preparado.Pedido, c.Retorno);
    }
    return c;
}

TConsultaCancelamentoEConf TConsultaCancelamentoEConfFireDAC::Iniciar(const QString& idTentativa,
                                                                      const QString& idConsulta,
                                                                      IValidadorXMLCancelamentoEConf* validador) {
    if (idConsulta.trimmed().isEmpty() || idConsulta.trimmed() != idConsulta || idConsulta.size() > 36)
        throw EArgumentException(
            QStringLiteral("Identificador da consulta de cancelamento EConf obrigatorio, ate 36 caracteres"));
    if (validador == nullptr) throw EArgumentNilException(QStringLiteral("Validador XML EConf"));
    const TTentativaCancelamentoEConf antes = FOrigem.CarregarTentativa(idTentativa);
    validador->Validar(antes.Preparado.Pedido, antes.Preparado.XML);
    TConsultaCancelamentoEConf r;
    ExecutarTransacaoEConf(FConexao.get(), true, [&](TTransacao& tx) {
        TravarCancelamentoConsulta(tx, antes.IDCancelamento);
        const TTentativaCancelamentoEConf t = FOrigem.CarregarTentativaNaTransacao(tx, idTentativa);
        if (t.IDCancelamento != antes.IDCancelamento || t.Preparado.XML != antes.Preparado.XML ||
            CancelamentoEConfParaJSON(t.Preparado.Pedido) != CancelamentoEConfParaJSON(antes.Preparado.Pedido))
            throw EDatabaseError(QStringLiteral("Origem da consulta de cancelamento EConf mudou durante a validacao"));
        if (tx.ConsultarRegistro(QStringLiteral("select first 1 ID from TB_PDV_ECONF_CAN_CONSULTA where ID = :ID or "
                                                "(ID_CANCELAMENTO = :C and ESTADO <> 'CLASSIFICADA')"),
                                 {{"ID", idConsulta}, {"C", t.IDCancelamento}}))
            throw EDatabaseError(QStringLiteral("Consulta de cancelamento EConf ja iniciada ou pendente; recuperar "
                                                "evidencia antes de outra consulta"));
        tx.Executar(QStringLiteral("insert into TB_PDV_ECONF_CAN_CONSULTA (ID, ID_CANCELAMENTO, ID_TENTATIVA, "
                                   "HASH_XML) values (:ID, :C, :T, :H)"),
                    {{"ID", idConsulta}, {"C", t.IDCancelamento}, {"T", t.ID}, {"H", t.Preparado.Hash}});
        r = LerConsulta(tx, idConsulta);
    });
    return r;
}

TConsultaCancelamentoEConf TConsultaCancelamentoEConfFireDAC::Carregar(const QString& id) {
    TConsultaCancelamentoEConf r;
    ExecutarTransacaoEConf(FConexao.get(), false, [&](TTransacao& tx) { r = LerConsulta(tx, id); });
    return r;
}

TConsultaCancelamentoEConf TConsultaCancelamentoEConfFireDAC::CarregarNaTransacao(TTransacao& tx, const QString& id) {
    if (!tx.Ativa()) throw EInvalidOpException(QStringLiteral("Consulta composta EConf exige transacao ativa"));
    const auto& o = tx.Opcoes();
    if (o.Isolamento == TIsolamento::LeituraConfirmada && !o.SomenteLeitura) {
        const auto l = tx.ConsultarRegistro(
            QStringLiteral("select ID_CANCELAMENTO from TB_PDV_ECONF_CAN_CONSULTA where ID = :ID"), {{"ID", id}});
        if (!l) throw EDatabaseError(QStringLiteral("Consulta de cancelamento EConf nao encontrada"));
        TravarCancelamentoConsulta(tx, l->Texto("ID_CANCELAMENTO"));
    } else if (o.Isolamento != TIsolamento::Instantaneo) {
        throw EInvalidOpException(QStringLiteral("Consulta composta EConf exige snapshot ou escrita com bloqueio"));
    }
    return LerConsulta(tx, id);
}

TConsultaCancelamentoEConf TConsultaCancelamentoEConfFireDAC::Capturar(const QString& id, const QString& xml,
                                                                       const QString& erro) {
    const TConsultaCancelamentoEConf antes = Carregar(id);
    TConsultaCancelamentoEConf r;
    ExecutarTransacaoEConf(FConexao.get(), true, [&](TTransacao& tx) {
        TravarCancelamentoConsulta(tx, antes.IDCancelamento);
        const TConsultaCancelamentoEConf c = LerConsulta(tx, id);
        if (c.Estado != u"INICIADA") {
            if (c.XMLRetorno != xml || c.Erro != erro)
                throw EDatabaseError(
                    QStringLiteral("Consulta de cancelamento EConf ja possui outra resposta preservada"));
            r = c;
            return;
        }
        if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_CAN_CONSULTA set ESTADO = 'CAPTURADA', CAPTURADA_EM = "
                                       "current_timestamp, XML_RETORNO = :X, ERRO = :E, HASH_RETORNO = :H where ID = "
                                       ":ID and ESTADO = 'INICIADA'"),
                        {{"X", xml}, {"E", erro}, {"H", HashEvidenciaEConf(xml, erro)}, {"ID", id}}) != 1)
            throw EDatabaseError(QStringLiteral("Consulta de cancelamento EConf mudou durante captura"));
        r = LerConsulta(tx, id);
    });
    return r;
}

TConsultaCancelamentoEConf TConsultaCancelamentoEConfFireDAC::Classificar(const QString& id,
                                                                          ILeitorConsultaCancelamentoEConf* leitor) {
    if (leitor == nullptr) throw EArgumentNilException(QStringLiteral("Leitor de consulta de cancelamento EConf"));
    const TConsultaCancelamentoEConf antes = Carregar(id);
    if (antes.Estado == u"INICIADA")
        throw EDatabaseError(QStringLiteral("Consulta de cancelamento EConf sem resposta capturada para classificar"));
    const TRetornoEConf retorno = leitor->Interpretar(antes.Tentativa.Preparado, antes.XMLRetorno);
    if (retorno.XML != antes.XMLRetorno)
        throw EDatabaseError(QStringLiteral("Leitor da consulta de cancelamento EConf devolveu outra resposta"));
    if (retorno.Tipo != TTipoRetornoEConf::reDesconhecido && retorno.Tipo != TTipoRetornoEConf::reRegistradoVinculado &&
        retorno.Tipo != TTipoRetornoEConf::reRegistradoSemVinculo)
        throw EArgumentException(
            QStringLiteral("Consulta de cancelamento EConf nao comprova rejeicao ou autoriza reenvio"));
    ConferirRetornoCancelamentoEConf(antes.Tentativa.Preparado.Pedido, retorno);
    const QString dados = RetornoEConfParaJSON(retorno);
    TConsultaCancelamentoEConf r;
    ExecutarTransacaoEConf(FConexao.get(), true, [&](TTransacao& tx) {
        TravarCancelamentoConsulta(tx, antes.IDCancelamento);
        const TConsultaCancelamentoEConf l = LerConsulta(tx, id);
        if (l.IDCancelamento != antes.IDCancelamento || l.IDTentativa != antes.IDTentativa ||
            l.HashXML != antes.HashXML || l.XMLRetorno != antes.XMLRetorno || l.Erro != antes.Erro ||
            l.HashRetorno != antes.HashRetorno || Pedido(l) != Pedido(antes))
            throw EDatabaseError(QStringLiteral("Consulta de cancelamento EConf mudou durante a classificacao"));
        if (l.Estado == u"CLASSIFICADA") {
            if (RetornoEConfParaJSON(l.Retorno) != dados)
                throw EDatabaseError(
                    QStringLiteral("Consulta de cancelamento EConf ja possui outro resultado preservado"));
            r = l;
            return;
        }
        if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_CAN_CONSULTA set ESTADO = 'CLASSIFICADA', CLASSIFICACAO = "
                                       ":C, DADOS_RESULTADO = :D, HASH_RESULTADO = :H, CLASSIFICADA_EM = "
                                       "current_timestamp where ID = :ID and ESTADO = 'CAPTURADA'"),
                        {{"C", TipoRetornoEConfParaEstado(retorno.Tipo)},
                         {"D", dados},
                         {"H", HashTextoEConf(dados)},
                         {"ID", id}}) != 1)
            throw EDatabaseError(QStringLiteral("Consulta de cancelamento EConf mudou durante classificacao"));
        r = LerConsulta(tx, id);
    });
    return r;
}

} // namespace Kestro::PDV::Fiscal
