#include "econf/journal/ConsultaEConfFireDAC.h"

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

} // namespace

TRegistroConsultaEConfFireDAC::TRegistroConsultaEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                                             std::shared_ptr<IValidadorPedidoEConf> validador)
    : FConexao(ExigirConexao(std::move(conexao))), FOrigem(FConexao, std::move(validador)) {}

void TRegistroConsultaEConfFireDAC::TocarPedido(TTransacao& tx, const QString& idConsulta) {
    if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = ESTADO where ID = (select ID_PEDIDO from "
                                   "TB_PDV_ECONF_CONSULTA where ID = :ID)"),
                    {{"ID", idConsulta}}) != 1)
        throw EDatabaseError(QStringLiteral("Pedido da consulta EConf nao encontrado"));
}

TConsultaEConf TRegistroConsultaEConfFireDAC::LerConsulta(TTransacao& tx, const QString& id) {
    const auto l = tx.ConsultarRegistro(
        QStringLiteral("select ID_PEDIDO, ID_TENTATIVA, HASH_XML, ESTADO, INICIADA_EM, CAPTURADA_EM, CLASSIFICADA_EM, "
                       "XML_RETORNO, ERRO, HASH_RETORNO, CLASSIFICACAO, DADOS_RESULTADO, HASH_RESULTADO from "
                       "TB_PDV_ECONF_CONSULTA where ID = :ID"),
        {{"ID", id}});
    if (!l) throw EDatabaseError(QStringLiteral("Consulta EConf nao encontrada"));
    TConsultaEConf c;
    c.ID = id;
    c.IDPedido = l->Texto("ID_PEDIDO");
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
        throw EDatabaseError(QStringLiteral("Estado da consulta EConf desconhecido"));
    if (c.Estado != u"INICIADA" && c.HashRetorno != HashEvidenciaEConf(c.XMLRetorno, c.Erro))
        throw EDatabaseError(QStringLiteral("Hash da resposta da consulta EConf divergente"));
    if (classificada && c.HashResultado != HashTextoEConf(dados))
        throw EDatabaseError(QStringLiteral("Hash do resultado da consulta EConf divergente"));
    c.Tentativa = FOrigem.CarregarTentativaNaTransacao(tx, c.IDTentativa);
    if (c.IDPedido != c.Tentativa.IDPedido || c.HashXML != c.Tentativa.Preparado.Hash)
        throw EDatabaseError(QStringLiteral("Consulta EConf diverge do envio e XML de origem"));
    if (classificada) {
        c.Retorno = RetornoEConfDeJSON(dados);
        c.Retorno.XML = c.XMLRetorno;
        const TTipoRetornoEConf t = c.Retorno.Tipo;
        if ((t != TTipoRetornoEConf::reDesconhecido && t != TTipoRetornoEConf::reRegistradoVinculado &&
             t != TTipoRetornoEConf::reRegistradoSemVinculo) ||
            TipoRetornoEConfParaEstado(t) != TextoOuVazio(*l, "CLASSIFICACAO"))
            throw EDatabaseError(QStringLiteral("Classificacao da consulta EConf invalida"));
        ConferirRetornoEConf(c.Tentativa.Preparado.Pedido, c.Retorno);
    }
    return c;
}

TConsultaEConf TRegistroConsultaEConfFireDAC::Iniciar(const QString& idTentativa, const QString& idConsulta,
                                                      IValidadorXMLEConf* validador) {
    if (idConsulta.trimmed().isEmpty() || idConsulta.size() > 36)
        throw EArgumentException(QStringLiteral("Identificador da consulta EConf obrigatorio, ate 36 caracteres"));
    if (validador == nullptr) throw EArgumentNilException(QStringLiteral("Validador XML EConf"));
    const TTentativaEConf validada = FOrigem.CarregarTentativa(idTentativa);
    validador->Validar(validada.Preparado.Pedido, validada.Preparado.XML);
    TConsultaEConf r;
    ExecutarTransacaoEConf(FConexao.get(), true, [&](TTransacao& tx) {
        if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = ESTADO where ID = :ID"),
                        {{"ID", validada.IDPedido}}) != 1)
            throw EDatabaseError(QStringLiteral("Pedido da consulta EConf nao encontrado"));
        const TTentativaEConf t = FOrigem.CarregarTentativaNaTransacao(tx, idTentativa);
        if (t.IDPedido != validada.IDPedido || t.Preparado.XML != validada.Preparado.XML ||
            PedidoEConfParaJSON(t.Preparado.Pedido) != PedidoEConfParaJSON(validada.Preparado.Pedido))
            throw EDatabaseError(QStringLiteral("Origem da consulta EConf mudou durante a validacao"));
        if (tx.ConsultarRegistro(QStringLiteral("select first 1 ID from TB_PDV_ECONF_CONSULTA where ID = :ID or "
                                                "(ID_PEDIDO = :P and ESTADO <> 'CLASSIFICADA')"),
                                 {{"ID", idConsulta}, {"P", t.IDPedido}}))
            throw EDatabaseError(
                QStringLiteral("Consulta EConf ja iniciada ou pendente; recuperar evidencia antes de outra consulta"));
        tx.Executar(QStringLiteral("insert into TB_PDV_ECONF_CONSULTA (ID, ID_PEDIDO, ID_TENTATIVA, HASH_XML) values "
                                   "(:ID, :P, :T, :H)"),
                    {{"ID", idConsulta}, {"P", t.IDPedido}, {"T", t.ID}, {"H", t.Preparado.Hash}});
        r = LerConsulta(tx, idConsulta);
    });
    return r;
}

TConsultaEConf TRegistroConsultaEConfFireDAC::Carregar(const QString& id) {
    TConsultaEConf r;
    ExecutarTransacaoEConf(FConexao.get(), false, [&](TTransacao& tx) { r = LerConsulta(tx, id); });
    return r;
}

TConsultaEConf TRegistroConsultaEConfFireDAC::CarregarNaTransacao(TTransacao& tx, const QString& id) {
    if (!tx.Ativa()) throw EInvalidOpException(QStringLiteral("Consulta composta EConf exige transacao ativa"));
    const auto& o = tx.Opcoes();
    if (o.Isolamento == TIsolamento::LeituraConfirmada && !o.SomenteLeitura) {
        if (!tx.ConsultarRegistro(QStringLiteral("select ID from TB_PDV_ECONF_CONSULTA where ID = :ID"), {{"ID", id}}))
            throw EDatabaseError(QStringLiteral("Consulta EConf nao encontrada"));
        TocarPedido(tx, id);
    } else if (o.Isolamento != TIsolamento::Instantaneo) {
        throw EInvalidOpException(QStringLiteral("Consulta composta EConf exige snapshot ou escrita com bloqueio"));
    }
    return LerConsulta(tx, id);
}

TConsultaEConf TRegistroConsultaEConfFireDAC::Capturar(const QString& id, const QString& xml, const QString& erro) {
    (void)Carregar(id);
    TConsultaEConf r;
    ExecutarTransacaoEConf(FConexao.get(), true, [&](TTransacao& tx) {
        TocarPedido(tx, id);
        const TConsultaEConf c = LerConsulta(tx, id);
        if (c.Estado != u"INICIADA") {
            if (c.XMLRetorno != xml || c.Erro != erro)
                throw EDatabaseError(QStringLiteral("Consulta EConf ja possui outra resposta preservada"));
            r = c;
            return;
        }
        if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_CONSULTA set ESTADO = 'CAPTURADA', CAPTURADA_EM = "
                                       "current_timestamp, XML_RETORNO = :X, ERRO = :E, HASH_RETORNO = :H where ID = "
                                       ":ID and ESTADO = 'INICIADA'"),
                        {{"X", xml}, {"E", erro}, {"H", HashEvidenciaEConf(xml, erro)}, {"ID", id}}) != 1)
            throw EDatabaseError(QStringLiteral("Consulta EConf mudou durante captura"));
        r = LerConsulta(tx, id);
    });
    return r;
}

TConsultaEConf TRegistroConsultaEConfFireDAC::Classificar(const QString& id, ILeitorConsultaEConf* leitor) {
    if (leitor == nullptr) throw EArgumentNilException(QStringLiteral("Leitor de consulta EConf"));
    const TConsultaEConf c = Carregar(id);
    if (c.Estado == u"INICIADA")
        throw EDatabaseError(QStringLiteral("Consulta EConf sem resposta capturada para classificar"));
    const TRetornoEConf retorno = leitor->Interpretar(c.Tentativa.Preparado, c.XMLRetorno);
    if (retorno.XML != c.XMLRetorno)
        throw EDatabaseError(QStringLiteral("Leitor da consulta EConf devolveu outra resposta"));
    if (retorno.Tipo == TTipoRetornoEConf::reRejeitado || retorno.Tipo == TTipoRetornoEConf::reDuplicidade)
        throw EArgumentException(QStringLiteral("Consulta EConf nao comprova rejeicao ou autoriza reenvio"));
    ConferirRetornoEConf(c.Tentativa.Preparado.Pedido, retorno);
    const QString dados = RetornoEConfParaJSON(retorno);
    TConsultaEConf r;
    ExecutarTransacaoEConf(FConexao.get(), true, [&](TTransacao& tx) {
        TocarPedido(tx, id);
        const TConsultaEConf l = LerConsulta(tx, id);
        if (l.IDPedido != c.IDPedido || l.IDTentativa != c.IDTentativa || l.HashXML != c.HashXML ||
            l.XMLRetorno != c.XMLRetorno || l.Erro != c.Erro || l.HashRetorno != c.HashRetorno ||
            PedidoEConfParaJSON(l.Tentativa.Preparado.Pedido) != PedidoEConfParaJSON(c.Tentativa.Preparado.Pedido))
            throw EDatabaseError(QStringLiteral("Consulta EConf mudou durante a classificacao"));
        if (l.Estado == u"CLASSIFICADA") {
            if (RetornoEConfParaJSON(l.Retorno) != dados)
                throw EDatabaseError(QStringLiteral("Consulta EConf ja possui outro resultado preservado"));
            r = l;
            return;
        }
        if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_CONSULTA set ESTADO = 'CLASSIFICADA', CLASSIFICACAO = :C, "
                                       "DADOS_RESULTADO = :D, HASH_RESULTADO = :H, CLASSIFICADA_EM = current_timestamp "
                                       "where ID = :ID and ESTADO = 'CAPTURADA'"),
                        {{"C", TipoRetornoEConfParaEstado(retorno.Tipo)},
                         {"D", dados},
                         {"H", HashTextoEConf(dados)},
                         {"ID", id}}) != 1)
            throw EDatabaseError(QStringLiteral("Consulta EConf mudou durante classificacao"));
        r = LerConsulta(tx, id);
    });
    return r;
}

} // namespace Kestro::PDV::Fiscal
