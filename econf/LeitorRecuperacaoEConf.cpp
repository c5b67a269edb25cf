#include "econf/LeitorRecuperacaoEConf.h"

#include "econf/EConfJSON.h"
#include "foundation/core/Excecao.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::Fiscal {

using Infraestrutura::EDatabaseError;

TRecuperacaoEConf LerRecuperacaoEConf(BancoDados::TTransacao& tx, const QString& idRecuperacao,
                                      const TTentativaEConf& tentativa) {
    if (!tx.Ativa()) throw EInvalidOpException(QStringLiteral("Leitura da recuperacao EConf exige transacao"));
    const auto l = tx.ConsultarRegistro(
        QStringLiteral(
            "select r.ID_PEDIDO, r.ID_TENTATIVA, r.ID_CONSULTA, r.ESTADO, r.PROTOCOLO, r.HASH_XML, "
            "r.HASH_RETORNO, r.HASH_RESULTADO, r.APLICADA_EM, p.ID_RECUPERACAO, p.ESTADO as ESTADO_PEDIDO, "
            "c.ID_PEDIDO as C_PEDIDO, c.ID_TENTATIVA as C_TENTATIVA, c.ESTADO as C_ESTADO, "
            "c.CLASSIFICACAO as C_CLASSIFICACAO, c.HASH_XML as C_HASH_XML, c.HASH_RETORNO as C_HASH_RETORNO, "
            "c.HASH_RESULTADO as C_HASH_RESULTADO, c.DADOS_RESULTADO as C_DADOS, c.XML_RETORNO as C_XML, "
            "c.ERRO as C_ERRO from TB_PDV_ECONF_RECUPERACAO r join TB_PDV_ECONF_PEDIDO p on p.ID = "
            "r.ID_PEDIDO join TB_PDV_ECONF_CONSULTA c on c.ID = r.ID_CONSULTA where r.ID = :ID"),
        {{"ID", idRecuperacao}});
    if (!l) throw EDatabaseError(QStringLiteral("Recuperacao EConf nao encontrada"));
    TRecuperacaoEConf r;
    r.ID = idRecuperacao;
    r.IDPedido = l->Texto("ID_PEDIDO");
    r.IDTentativa = l->Texto("ID_TENTATIVA");
    r.IDConsulta = l->Texto("ID_CONSULTA");
    r.Estado = l->Texto("ESTADO");
    r.Protocolo = l->Texto("PROTOCOLO");
    r.HashXML = l->Texto("HASH_XML");
    r.HashRetorno = l->Texto("HASH_RETORNO");
    r.HashResultado = l->Texto("HASH_RESULTADO");
    r.AplicadaEm = l->Nulo("APLICADA_EM") ? 0 : SerialDeDataHora(l->DataHora("APLICADA_EM"));
    r.Efetiva = !l->Nulo("ID_RECUPERACAO") && l->Texto("ID_RECUPERACAO") == idRecuperacao;
    if (r.IDPedido != tentativa.IDPedido || r.IDTentativa != tentativa.ID || l->Texto("C_PEDIDO") != r.IDPedido ||
        l->Texto("C_TENTATIVA") != r.IDTentativa || l->Texto("C_ESTADO") != u"CLASSIFICADA" || r.AplicadaEm <= 0 ||
        r.HashXML != tentativa.HashXML || r.HashXML != l->Texto("C_HASH_XML") ||
        r.HashRetorno != l->Texto("C_HASH_RETORNO") || r.HashResultado != l->Texto("C_HASH_RESULTADO"))
        throw EDatabaseError(QStringLiteral("Vinculo da recuperacao EConf diverge da tentativa ou consulta"));
    const QString dados = l->Texto("C_DADOS");
    const QString xml = l->Texto("C_XML");
    if (HashTextoEConf(dados) != r.HashResultado || HashEvidenciaEConf(xml, l->Texto("C_ERRO")) != r.HashRetorno)
        throw EDatabaseError(QStringLiteral("Hash da evidencia de recuperacao EConf divergente"));
    r.Retorno = RetornoEConfDeJSON(dados);
    r.Retorno.XML = xml;
    const bool registrado = r.Retorno.Tipo == TTipoRetornoEConf::reRegistradoVinculado ||
                            r.Retorno.Tipo == TTipoRetornoEConf::reRegistradoSemVinculo;
    if (!registrado || TipoRetornoEConfParaEstado(r.Retorno.Tipo) != r.Estado ||
        l->Texto("C_CLASSIFICACAO") != r.Estado || r.Protocolo != r.Retorno.Protocolo ||
        (r.Efetiva && l->Texto("ESTADO_PEDIDO") != r.Estado))
        throw EDatabaseError(QStringLiteral("Estado ou protocolo da recuperacao EConf divergente"));
    ConferirRetornoEConf(tentativa.Preparado.Pedido, r.Retorno);
    return r;
}

} // namespace Kestro::PDV::Fiscal
