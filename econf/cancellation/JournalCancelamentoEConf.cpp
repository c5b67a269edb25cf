#include "econf/cancellation/JournalCancelamentoEConf.h"

#include "econf/EConfJSON.h"
#include "econf/TransacaoEConf.h"
#include "foundation/core/Excecao.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TIsolamento;
using BancoDados::TTransacao;
using Infraestrutura::EDatabaseError;

namespace {

QString TextoOuVazio(const BancoDados::TRegistro& l, const char* coluna) {
    return l.Nulo(coluna) ? QString() : l.Texto(coluna);
}

double Serial(const BancoDados::TRegistro& l, const char* coluna) {
    return l.Nulo(coluna) ? 0 : SerialDeDataHora(l.DataHora(coluna));
}

bool Registrado(TTipoRetornoEConf tipo) {
    return tipo == TTipoRetornoEConf::reRegistradoVinculado || tipo == TTipoRetornoEConf::reRegistradoSemVinculo;
}

} // namespace

TRecuperacaoCancelamentoEConf LerRecuperacaoCancelamento(TTransacao& tx, const QString& idRecuperacao,
                                                         const TTentativaCancelamentoEConf& tentativa) {
    if (!tx.Ativa())
        throw EInvalidOpException(QStringLiteral("Leitura da recuperacao do cancelamento EConf exige transacao"));
    const auto l = tx.ConsultarRegistro(
        QStringLiteral(
            "select r.ID_CANCELAMENTO, r.ID_TENTATIVA, r.ID_CONSULTA, r.ESTADO, r.PROTOCOLO, r.HASH_XML, "
            "r.HASH_RETORNO, r.HASH_RESULTADO, r.APLICADA_EM, k.ID_RECUPERACAO_CANCELAMENTO, k.ESTADO as "
            "ESTADO_CANCELAMENTO, c.ID_CANCELAMENTO as C_CANCELAMENTO, c.ID_TENTATIVA as C_TENTATIVA, c.ESTADO as "
            "C_ESTADO, c.CLASSIFICACAO as C_CLASSIFICACAO, c.HASH_XML as C_HASH_XML, c.HASH_RETORNO as "
            "C_HASH_RETORNO, c.HASH_RESULTADO as C_HASH_RESULTADO, c.DADOS_RESULTADO as C_DADOS, c.XML_RETORNO as "
            "C_XML, c.ERRO as C_ERRO from TB_PDV_ECONF_CAN_RECUPERACAO r join TB_PDV_ECONF_CANCELAMENTO k on k.ID = "
            "r.ID_CANCELAMENTO join TB_PDV_ECONF_CAN_CONSULTA c on c.ID = r.ID_CONSULTA where r.ID = :ID"),
        {{"ID", idRecuperacao}});
    if (!l) throw EDatabaseError(QStringLiteral("Recuperacao do cancelamento EConf nao encontrada"));
    TRecuperacaoCancelamentoEConf r;
    r.ID = idRecuperacao;
    r.IDCancelamento = l->Texto("ID_CANCELAMENTO");
    r.IDTentativa = l->Texto("ID_TENTATIVA");
    r.IDConsulta = l->Texto("ID_CONSULTA");
    r.Estado = l->Texto("ESTADO");
    r.Protocolo = l->Texto("PROTOCOLO");
    r.HashXML = l->Texto("HASH_XML");
    r.HashRetorno = l->Texto("HASH_RETORNO");
    r.HashResultado = l->Texto("HASH_RESULTADO");
    r.AplicadaEm = Serial(*l, "APLICADA_EM");
    r.Efetiva = TextoOuVazio(*l, "ID_RECUPERACAO_CANCELAMENTO") == idRecuperacao;
    if (r.IDCancelamento != tentativa.IDCancelamento || r.IDTentativa != tentativa.ID ||
        l->Texto("C_CANCELAMENTO") != r.IDCancelamento || l->Texto("C_TENTATIVA") != r.IDTentativa ||
        l->Texto("C_ESTADO") != u"CLASSIFICADA" || r.AplicadaEm <= 0 || r.HashXML != tentativa.HashXML ||
        r.HashXML != l->Texto("C_HASH_XML") || r.HashRetorno != TextoOuVazio(*l, "C_HASH_RETORNO") ||
        r.HashResultado != TextoOuVazio(*l, "C_HASH_RESULTADO"))
        throw EDatabaseError(
            QStringLiteral("Vinculo da recuperacao do cancelamento EConf diverge da tentativa ou consulta"));
    const QString dados = TextoOuVazio(*l, "C_DADOS");
    const QString xml = TextoOuVazio(*l, "C_XML");
    if (HashTextoEConf(dados) != r.HashResultado ||
        HashEvidenciaEConf(xml, TextoOuVazio(*l, "C_ERRO")) != r.HashRetorno)
        throw EDatabaseError(QStringLiteral("Hash da evidencia de recuperacao do cancelamento EConf divergente"));
    r.Retorno = RetornoEConfDeJSON(dados);
    r.Retorno.XML = xml;
    if (!Registrado(r.Retorno.Tipo) || TipoRetornoEConfParaEstado(r.Retorno.Tipo) != r.Estado ||
        TextoOuVazio(*l, "C_CLASSIFICACAO") != r.Estado || r.Protocolo != r.Retorno.Protocolo ||
        (r.Efetiva && l->Texto("ESTADO_CANCELAMENTO") != r.Estado))
        throw EDatabaseError(QStringLiteral("Estado ou protocolo da recuperacao do cancelamento EConf divergente"));
    ConferirRetornoCancelamentoEConf(tentativa.Preparado.Pedido, r.Retorno);
    return r;
}

TJournalCancelamentoEConf::TJournalCancelamentoEConf(std::shared_ptr<BancoDados::TConexao> conexao,
                                                     std::shared_ptr<IValidadorPedidoEConf> original,
                                                     std::shared_ptr<IValidadorPedidoCancelamentoEConf> validador)
    : FConexao(conexao), FReserva(conexao, std::move(original), std::move(validador)) {}

void TJournalCancelamentoEConf::TravarTentativa(TTransacao& tx, const QString& id) {
    const auto l = tx.ConsultarRegistro(
        QStringLiteral("select ID_CANCELAMENTO from TB_PDV_ECONF_CAN_TENTATIVA where ID = :ID"), {{"ID", id}});
    if (!l) throw EDatabaseError(QStringLiteral("Tentativa de cancelamento EConf nao encontrada"));
    (void)FReserva.CarregarXMLNaTransacao(tx, l->Texto("ID_CANCELAMENTO"));
}

TJournalCancelamentoEConf::TLida TJournalCancelamentoEConf::LerTentativa(TTransacao& tx, const QString& id) {
    const auto l = tx.ConsultarRegistro(
        QStringLiteral("select t.ID_CANCELAMENTO, t.HASH_XML, t.ESTADO, t.INICIADA_EM, t.CAPTURADA_EM, "
                       "t.XML_RETORNO, t.ERRO, t.HASH_RETORNO, k.ESTADO as ESTADO_CANCELAMENTO, "
                       "k.ID_RECUPERACAO_CANCELAMENTO, r.CLASSIFICACAO, case when r.ID_TENTATIVA is null then 0 else "
                       "1 end as TEM_RESULTADO from TB_PDV_ECONF_CAN_TENTATIVA t join TB_PDV_ECONF_CANCELAMENTO k "
                       "on k.ID = t.ID_CANCELAMENTO left join TB_PDV_ECONF_CAN_RESULTADO r on r.ID_TENTATIVA = t.ID "
                       "where t.ID = :ID"),
        {{"ID", id}});
    if (!l) throw EDatabaseError(QStringLiteral("Tentativa de cancelamento EConf nao encontrada"));
    TLida r;
    TTentativaCancelamentoEConf& t = r.Tentativa;
    t.ID = id;
    t.IDCancelamento = l->Texto("ID_CANCELAMENTO");
    t.HashXML = l->Texto("HASH_XML");
    t.Estado = l->Texto("ESTADO");
    t.IniciadaEm = Serial(*l, "INICIADA_EM");
    t.CapturadaEm = Serial(*l, "CAPTURADA_EM");
    t.XMLRetorno = TextoOuVazio(*l, "XML_RETORNO");
    t.Erro = TextoOuVazio(*l, "ERRO");
    t.HashRetorno = TextoOuVazio(*l, "HASH_RETORNO");
    r.EstadoCancelamento = l->Texto("ESTADO_CANCELAMENTO");
    r.Recuperacao = TextoOuVazio(*l, "ID_RECUPERACAO_CANCELAMENTO");
    r.TemResultado = l->Inteiro("TEM_RESULTADO") == 1;
    const QString classificacao =
        r.TemResultado ? l->Texto("CLASSIFICACAO") : TipoRetornoEConfParaEstado(TTipoRetornoEConf::reDesconhecido);
    const QString divergente = QStringLiteral("Estado da tentativa de cancelamento diverge do pedido");
    const bool iniciada = t.Estado == u"INICIADA", capturada = t.Estado == u"CAPTURADA";
    if (iniciada && r.TemResultado) throw EDatabaseError(divergente);
    if (r.Recuperacao.isEmpty() && ((iniciada && r.EstadoCancelamento != QLatin1String(EstadoEConfTransmitindo)) ||
                                    (capturada && r.EstadoCancelamento != classificacao)))
        throw EDatabaseError(divergente);
    if (!iniciada && !capturada) throw EDatabaseError(divergente);
    if (capturada && t.HashRetorno != HashEvidenciaEConf(t.XMLRetorno, t.Erro))
        throw EDatabaseError(QStringLiteral("Hash do retorno de cancelamento divergente"));
    t.Preparado = FReserva.CarregarXMLNaTransacao(tx, t.IDCancelamento);
    if (t.Preparado.XML.isEmpty() || t.Preparado.Hash != t.HashXML)
        throw EDatabaseError(QStringLiteral("Tentativa diverge do XML de cancelamento preservado"));
    if (!r.Recuperacao.isEmpty()) {
        const TRecuperacaoCancelamentoEConf rec = LerRecuperacaoCancelamento(tx, r.Recuperacao, t);
        if (!rec.Efetiva || rec.Estado != r.EstadoCancelamento)
            throw EDatabaseError(QStringLiteral("Referencia corrente da recuperacao de cancelamento divergente"));
    }
    return r;
}

TResultadoCancelamentoEConf TJournalCancelamentoEConf::LerResultado(TTransacao& tx, const QString& id) {
    TResultadoCancelamentoEConf r;
    r.Tentativa = LerTentativa(tx, id).Tentativa;
    const auto l = tx.ConsultarRegistro(QStringLiteral("select CLASSIFICACAO, HASH_RETORNO, DADOS_RESULTADO, "
                                                       "HASH_RESULTADO, CONCILIADO_EM from TB_PDV_ECONF_CAN_RESULTADO "
                                                       "where ID_TENTATIVA = :ID"),
                                        {{"ID", id}});
    if (!l) throw EDatabaseError(QStringLiteral("Resultado do cancelamento ainda nao classificado"));
    r.Hash = l->Texto("HASH_RESULTADO");
    const QString dados = l->Texto("DADOS_RESULTADO");
    if (r.Hash != HashTextoEConf(dados) || l->Texto("HASH_RETORNO") != r.Tentativa.HashRetorno)
        throw EDatabaseError(QStringLiteral("Hash do resultado de cancelamento ou vinculo ao retorno divergente"));
    r.Retorno = RetornoEConfDeJSON(dados);
    r.Retorno.XML = r.Tentativa.XMLRetorno;
    ConferirRetornoCancelamentoEConf(r.Tentativa.Preparado.Pedido, r.Retorno);
    if (l->Texto("CLASSIFICACAO") != TipoRetornoEConfParaEstado(r.Retorno.Tipo))
        throw EDatabaseError(QStringLiteral("Classificacao preservada diverge do cancelamento"));
    r.ConciliadoEm = Serial(*l, "CONCILIADO_EM");
    return r;
}

TSituacaoCancelamentoEConf TJournalCancelamentoEConf::LerSituacao(TTransacao& tx, const QString& id) {
    const TLida l = LerTentativa(tx, id);
    TSituacaoCancelamentoEConf s;
    s.Tentativa = l.Tentativa;
    s.Estado = l.EstadoCancelamento;
    if (!l.Recuperacao.isEmpty()) {
        s.Recuperacao = LerRecuperacaoCancelamento(tx, l.Recuperacao, l.Tentativa);
        s.Retorno = s.Recuperacao.Retorno;
    } else if (!l.TemResultado) {
        s.Retorno.XML = l.Tentativa.XMLRetorno;
        s.Retorno.Mensagem = l.Tentativa.Erro;
    } else {
        s.Retorno = LerResultado(tx, id).Retorno;
    }
    return s;
}

TTentativaCancelamentoEConf TJournalCancelamentoEConf::Iniciar(const QString& idCancelamento,
                                                               const QString& idTentativa,
                                                               IValidadorXMLCancelamentoEConf* validador) {
    if (idTentativa.trimmed().isEmpty() || idTentativa.trimmed() != idTentativa || idTentativa.size() > 36)
        throw EArgumentException(
            QStringLiteral("Identificador da tentativa de cancelamento obrigatorio, ate 36 caracteres"));
    if (!validador) throw EArgumentNilException(QStringLiteral("Validador XML do cancelamento"));
    const TXMLPreparadoCancelamentoEConf antes = FReserva.CarregarXML(idCancelamento);
    if (antes.XML.isEmpty()) throw EDatabaseError(QStringLiteral("Cancelamento ainda nao preparado"));
    // The envelope is checked again before it may leave.
    validador->Validar(antes.Pedido, antes.XML);
    TTentativaCancelamentoEConf r;
    ExecutarTransacaoEConf(FConexao.get(), true, [&](TTransacao& tx) {
        const TXMLPreparadoCancelamentoEConf atual = FReserva.CarregarXMLNaTransacao(tx, idCancelamento);
        if (atual.XML != antes.XML ||
            CancelamentoEConfParaJSON(atual.Pedido) != CancelamentoEConfParaJSON(antes.Pedido))
            throw EDatabaseError(QStringLiteral("Preparacao de cancelamento mudou durante validacao"));
        if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_CANCELAMENTO set ESTADO = 'TRANSMITINDO' where ID = :ID "
                                       "and ESTADO = 'PREPARADO'"),
                        {{"ID", idCancelamento}}) != 1)
            throw EDatabaseError(QStringLiteral("Cancelamento ja possui envio iniciado; conciliar antes de reenviar"));
        tx.Executar(QStringLiteral("insert into TB_PDV_ECONF_CAN_TENTATIVA (ID, ID_CANCELAMENTO, HASH_XML) values "
                                   "(:ID, :C, :H)"),
                    {{"ID", idTentativa}, {"C", idCancelamento}, {"H", atual.Hash}});
        r = LerTentativa(tx, idTentativa).Tentativa;
    });
    return r;
}

TTentativaCancelamentoEConf TJournalCancelamentoEConf::CarregarTentativa(const QString& id) {
    TTentativaCancelamentoEConf r;
    ExecutarTransacaoEConf(FConexao.get(), false, [&](TTransacao& tx) { r = LerTentativa(tx, id).Tentativa; });
    return r;
}

TTentativaCancelamentoEConf TJournalCancelamentoEConf::CarregarTentativaNaTransacao(TTransacao& tx, const QString& id) {
    if (!tx.Ativa())
        throw EInvalidOpException(QStringLiteral("Leitura composta de cancelamento exige transacao ativa"));
    const auto& o = tx.Opcoes();
    if (o.Isolamento == TIsolamento::LeituraConfirmada && !o.SomenteLeitura)
        TravarTentativa(tx, id);
    else if (o.Isolamento != TIsolamento::Instantaneo)
        throw EInvalidOpException(QStringLiteral("Leitura composta exige snapshot ou escrita com bloqueio"));
    return LerTentativa(tx, id).Tentativa;
}

TTentativaCancelamentoEConf TJournalCancelamentoEConf::Capturar(const QString& id, const QString& xml,
                                                                const QString& erro) {
    TTentativaCancelamentoEConf r;
    ExecutarTransacaoEConf(FConexao.get(), true, [&](TTransacao& tx) {
        TravarTentativa(tx, id);
        const TLida atual = LerTentativa(tx, id);
        if (atual.Tentativa.Estado == u"CAPTURADA") {
            if (atual.Tentativa.XMLRetorno != xml || atual.Tentativa.Erro != erro)
                throw EDatabaseError(QStringLiteral("Tentativa de cancelamento ja possui outro retorno preservado"));
            r = atual.Tentativa;
            return;
        }
        if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_CAN_TENTATIVA set ESTADO = 'CAPTURADA', CAPTURADA_EM = "
                                       "current_timestamp, XML_RETORNO = :X, ERRO = :E, HASH_RETORNO = :H where ID = "
                                       ":ID and ESTADO = 'INICIADA'"),
                        {{"X", xml}, {"E", erro}, {"H", HashEvidenciaEConf(xml, erro)}, {"ID", id}}) != 1)
            throw EDatabaseError(QStringLiteral("Tentativa de cancelamento mudou durante captura"));
        // After a recovery the outcome stays as the recovery proved it.
        if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_CANCELAMENTO set ESTADO = case when "
                                       "ID_RECUPERACAO_CANCELAMENTO is null then 'DESCONHECIDO' else ESTADO end where "
                                       "ID = :C and (ESTADO = 'TRANSMITINDO' or ID_RECUPERACAO_CANCELAMENTO is not "
                                       "null)"),
                        {{"C", atual.Tentativa.IDCancelamento}}) != 1)
            throw EDatabaseError(QStringLiteral("Cancelamento mudou durante captura"));
        r = LerTentativa(tx, id).Tentativa;
    });
    return r;
}

TResultadoCancelamentoEConf TJournalCancelamentoEConf::Classificar(const QString& id,
                                                                   ILeitorRetornoCancelamentoEConf* leitor) {
    if (!leitor) throw EArgumentNilException(QStringLiteral("Leitor do retorno de cancelamento"));
    const TTentativaCancelamentoEConf antes = CarregarTentativa(id);
    if (antes.Estado != u"CAPTURADA")
        throw EDatabaseError(QStringLiteral("Cancelamento sem resposta capturada para classificar"));
    const TRetornoEConf retorno = leitor->Interpretar(antes.Preparado.Pedido, antes.XMLRetorno);
    if (retorno.XML != antes.XMLRetorno)
        throw EDatabaseError(QStringLiteral("Leitor do cancelamento devolveu outra resposta"));
    ConferirRetornoCancelamentoEConf(antes.Preparado.Pedido, retorno);
    const QString dados = RetornoEConfParaJSON(retorno);
    const QString classificacao = TipoRetornoEConfParaEstado(retorno.Tipo);
    TResultadoCancelamentoEConf r;
    ExecutarTransacaoEConf(FConexao.get(), true, [&](TTransacao& tx) {
        TravarTentativa(tx, id);
        const TLida atual = LerTentativa(tx, id);
        const TTentativaCancelamentoEConf& t = atual.Tentativa;
        if (t.Estado != u"CAPTURADA" || t.HashRetorno != antes.HashRetorno || t.XMLRetorno != antes.XMLRetorno ||
            t.Erro != antes.Erro || t.HashXML != antes.HashXML ||
            CancelamentoEConfParaJSON(t.Preparado.Pedido) != CancelamentoEConfParaJSON(antes.Preparado.Pedido))
            throw EDatabaseError(QStringLiteral("Tentativa de cancelamento mudou durante classificacao"));
        if (atual.TemResultado) {
            r = LerResultado(tx, id);
            if (RetornoEConfParaJSON(r.Retorno) != dados)
                throw EDatabaseError(QStringLiteral("Cancelamento ja possui outro resultado preservado"));
            return;
        }
        tx.Executar(
            QStringLiteral("insert into TB_PDV_ECONF_CAN_RESULTADO (ID_TENTATIVA, CLASSIFICACAO, "
                           "HASH_RETORNO, DADOS_RESULTADO, HASH_RESULTADO) values (:ID, :C, :HR, :D, :H)"),
            {{"ID", id}, {"C", classificacao}, {"HR", t.HashRetorno}, {"D", dados}, {"H", HashTextoEConf(dados)}});
        if (atual.Recuperacao.isEmpty()) {
            if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_CANCELAMENTO set ESTADO = :E where ID = :ID and "
                                           "ESTADO = 'DESCONHECIDO'"),
                            {{"E", classificacao}, {"ID", t.IDCancelamento}}) != 1)
                throw EDatabaseError(QStringLiteral("Cancelamento mudou durante classificacao"));
        } else if (Registrado(retorno.Tipo) &&
                   retorno.Protocolo != LerRecuperacaoCancelamento(tx, atual.Recuperacao, t).Protocolo) {
            throw EDatabaseError(
                QStringLiteral("Protocolo da resposta tardia diverge da recuperacao; conciliar evidencia capturada"));
        }
        r = LerResultado(tx, id);
    });
    return r;
}

TResultadoCancelamentoEConf TJournalCancelamentoEConf::CarregarResultado(const QString& id) {
    TResultadoCancelamentoEConf r;
    ExecutarTransacaoEConf(FConexao.get(), false, [&](TTransacao& tx) { r = LerResultado(tx, id); });
    return r;
}

TSituacaoCancelamentoEConf TJournalCancelamentoEConf::CarregarSituacao(const QString& idTentativa) {
    TSituacaoCancelamentoEConf r;
    ExecutarTransacaoEConf(FConexao.get(), false, [&](TTransacao& tx) { r = LerSituacao(tx, idTentativa); });
    return r;
}

TSituacaoCancelamentoEConf TJournalCancelamentoEConf::CarregarSituacaoNaTransacao(TTransacao& tx,
                                                                                  const QString& idTentativa) {
    (void)CarregarTentativaNaTransacao(tx, idTentativa);
    return LerSituacao(tx, idTentativa);
}

} // namespace Kestro::PDV::Fiscal
