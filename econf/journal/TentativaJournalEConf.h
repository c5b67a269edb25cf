#pragma once
// The steps of a send-attempt journal shared by the reconciliation event and
// its cancellation: read an attempt with its origin's state, its result and
// its situation; capture the raw answer once; classify it once. A traits
// type `T` names:
//   Tentativa, Resultado, Situacao, Contexto, Leitor          the types
//   TabelaTentativa, TabelaOrigem, TabelaResultado            the SQL names
//   ColunaOrigem, ColunaRecuperacao
//   IDOrigem                                                  a member pointer
//   Textos                                                    the messages
//   CarregarXML(contexto, tx, idOrigem), LerRecuperacao(tx, id, tentativa),
//   TravarTentativa(contexto, tx, id) -> idOrigem, TravarClassificacao(contexto,
//   tx, tentativa), MesmoPedido(a, b), Conferir(pedido, retorno)
//   TabelaConsulta, TipoEvento                                the resend's proof
// and TJournal<T> is the journal of one event's attempts over them.
//
// Thread: the caller's; a connection of the caller's own.
#include <QString>
#include <any>

#include "econf/CamposJournalEConf.h"
#include "econf/EConf.h"
#include "econf/EConfJSON.h"
#include "econf/TransacaoEConf.h"
#include "econf/journal/EConfFireDAC.h"
#include "foundation/core/Excecao.h"
#include "foundation/startup/DadosTerminal.h"
#include "nfce/regularization/ReenvioAposAusencia.h"

namespace Kestro::PDV::Fiscal::TentativaJournalEConf {

struct TTextos {
    QString NaoEncontrada, EstadoDivergente, HashRetorno, XMLDivergente, RecuperacaoDivergente;
    QString ResultadoAusente, HashResultado, ClassificacaoDivergente;
    QString OutroRetorno, MudouCaptura, OrigemMudouCaptura;
    QString Leitor, SemResposta, LeitorOutraResposta, MudouClassificacao, OutroResultado, OrigemMudouClassificacao;
    QString LeituraSemTransacao, LeituraSemBloqueio, EnvioIniciado;
};

template <class R>
struct TLida {
    R Tentativa;
    QString EstadoOrigem, Recuperacao;
    bool TemResultado = false;
};

using JournalEConf::Registrado;
using JournalEConf::Serial;
using JournalEConf::TextoOuVazio;

// What an attempt's load reads: its row with its origin's state and whether
// a result exists (t, o, r), and the result's row (r); each the columns and
// the tables, the loader's statement adding the key, the listing's pass the
// requests.
template <class T>
QString ColunasTentativa() {
    return QStringLiteral("t.") + T::ColunaOrigem +
           QStringLiteral(", t.HASH_XML, t.ESTADO, t.INICIADA_EM, t.CAPTURADA_EM, t.REENVIADA_EM, t.XML_RETORNO, "
                          "t.ERRO, t.HASH_RETORNO, o.ESTADO as ESTADO_ORIGEM, o.") +
           T::ColunaRecuperacao +
           QStringLiteral(" as RECUPERACAO_ORIGEM, r.CLASSIFICACAO, case when r.ID_TENTATIVA is null then 0 else 1 "
                          "end as TEM_RESULTADO");
}
template <class T>
QString OrigemTentativa() {
    return QStringLiteral(" from ") + T::TabelaTentativa + QStringLiteral(" t join ") + T::TabelaOrigem +
           QStringLiteral(" o on o.ID = t.") + T::ColunaOrigem + QStringLiteral(" left join ") + T::TabelaResultado +
           QStringLiteral(" r on r.ID_TENTATIVA = t.ID");
}
template <class T>
QString SqlTentativa() {
    return QStringLiteral("select ") + ColunasTentativa<T>() + OrigemTentativa<T>() +
           QStringLiteral(" where t.ID = :ID");
}
inline const QString ColunasResultado =
    QStringLiteral("r.CLASSIFICACAO, r.HASH_RETORNO, r.DADOS_RESULTADO, r.HASH_RESULTADO, r.CONCILIADO_EM");
template <class T>
QString SqlResultado() {
    return QStringLiteral("select ") + ColunasResultado + QStringLiteral(" from ") + T::TabelaResultado +
           QStringLiteral(" r where r.ID_TENTATIVA = :ID");
}

// The attempts and results of the requests of `escopo`, read at once for a
// listing's snapshot (TLeituraUnicaPedidosEConf::LerEmConjunto). The outer
// joins keep the origin first, led by its request column's index, as the
// optimiser would not.
template <class T>
void LerEmConjunto(BancoDados::TTransacao& tx, const TEscopoPedidosEConf& escopo) {
    const QString origem = QStringLiteral(" from ") + T::TabelaOrigem + QStringLiteral(" o left join ") +
                           T::TabelaTentativa + QStringLiteral(" t on t.") + T::ColunaOrigem +
                           QStringLiteral(" = o.ID left join ") + T::TabelaResultado +
                           QStringLiteral(" r on r.ID_TENTATIVA = t.ID where ") +
                           escopo.Condicao.arg(QStringLiteral("o.") + T::PedidoDaOrigem);
    const QStringList tentativas =
        TLeituraUnicaPedidosEConf::LerEmConjunto(tx, SqlTentativa<T>(),
                                                 QStringLiteral("select t.ID as K_LEITURA, ") + ColunasTentativa<T>() +
                                                     origem + QStringLiteral(" and t.ID is not null"),
                                                 escopo);
    (void)TLeituraUnicaPedidosEConf::LerEmConjunto(tx, SqlResultado<T>(),
                                                   QStringLiteral("select r.ID_TENTATIVA as K_LEITURA, ") +
                                                       ColunasResultado + origem +
                                                       QStringLiteral(" and r.ID_TENTATIVA is not null"),
                                                   escopo, tentativas);
}

template <class T>
TLida<typename T::Tentativa> LerTentativaConferida(BancoDados::TTransacao& tx, typename T::Contexto& contexto,
                                                   const QString& id) {
    using Infraestrutura::EDatabaseError;
    const TTextos& m = T::Textos;
    const auto l = TLeituraUnicaPedidosEConf::Linha(tx, SqlTentativa<T>(), id);
    if (!l) throw EDatabaseError(m.NaoEncontrada);
    TLida<typename T::Tentativa> r;
    typename T::Tentativa& t = r.Tentativa;
    t.ID = id;
    t.*T::IDOrigem = l->Texto(T::ColunaOrigem);
    t.HashXML = l->Texto("HASH_XML");
    t.Estado = l->Texto("ESTADO");
    t.IniciadaEm = Serial(*l, "INICIADA_EM");
    t.CapturadaEm = Serial(*l, "CAPTURADA_EM");
    t.ReenviadaEm = Serial(*l, "REENVIADA_EM");
    t.XMLRetorno = TextoOuVazio(*l, "XML_RETORNO");
    t.Erro = TextoOuVazio(*l, "ERRO");
    t.HashRetorno = TextoOuVazio(*l, "HASH_RETORNO");
    r.EstadoOrigem = l->Texto("ESTADO_ORIGEM");
    r.Recuperacao = TextoOuVazio(*l, "RECUPERACAO_ORIGEM");
    r.TemResultado = l->Inteiro("TEM_RESULTADO") == 1;
    const QString classificacao =
        r.TemResultado ? l->Texto("CLASSIFICACAO") : TipoRetornoEConfParaEstado(TTipoRetornoEConf::reDesconhecido);
    const bool iniciada = t.Estado == u"INICIADA", capturada = t.Estado == u"CAPTURADA";
    if (iniciada && r.TemResultado) throw EDatabaseError(m.EstadoDivergente);
    // Only an attempt whose two sends never answered closes its origin as never registered.
    const bool encerrada = r.EstadoOrigem == QLatin1String(EstadoEConfNaoRegistrado);
    if (encerrada && (!iniciada || t.ReenviadaEm <= 0 || !r.Recuperacao.isEmpty()))
        throw EDatabaseError(m.EstadoDivergente);
    if (r.Recuperacao.isEmpty() &&
        ((iniciada && !encerrada && r.EstadoOrigem != QLatin1String(EstadoEConfTransmitindo)) ||
         (capturada && r.EstadoOrigem != classificacao)))
        throw EDatabaseError(m.EstadoDivergente);
    if (!iniciada && !capturada) throw EDatabaseError(m.EstadoDivergente);
    if (capturada && t.HashRetorno != HashEvidenciaEConf(t.XMLRetorno, t.Erro)) throw EDatabaseError(m.HashRetorno);
    t.Preparado = T::CarregarXML(contexto, tx, t.*T::IDOrigem);
    if (t.Preparado.XML.isEmpty() || t.HashXML != t.Preparado.Hash) throw EDatabaseError(m.XMLDivergente);
    if (!r.Recuperacao.isEmpty()) {
        const auto rec = T::LerRecuperacao(tx, r.Recuperacao, t);
        if (!rec.Efetiva || rec.Estado != r.EstadoOrigem) throw EDatabaseError(m.RecuperacaoDivergente);
    }
    return r;
}

// Within a TLeituraUnicaPedidosEConf snapshot an attempt is checked once; a
// later read passes the origin through this loader's own validator again.
template <class T>
TLida<typename T::Tentativa> LerTentativa(BancoDados::TTransacao& tx, typename T::Contexto& contexto,
                                          const QString& id) {
    TLeituraUnicaPedidosEConf::TMemo* memo = TLeituraUnicaPedidosEConf::Memo(tx);
    if (const std::any* lido = TLeituraUnicaPedidosEConf::Lido(memo, T::TabelaTentativa, id)) {
        const auto& r = std::any_cast<const TLida<typename T::Tentativa>&>(*lido);
        (void)T::CarregarXML(contexto, tx, r.Tentativa.*T::IDOrigem);
        return r;
    }
    TLida<typename T::Tentativa> r = LerTentativaConferida<T>(tx, contexto, id);
    TLeituraUnicaPedidosEConf::Guardar(memo, T::TabelaTentativa, id, r);
    return r;
}

template <class T>
typename T::Resultado LerResultadoConferido(BancoDados::TTransacao& tx, typename T::Contexto& contexto,
                                            const QString& id) {
    using Infraestrutura::EDatabaseError;
    const TTextos& m = T::Textos;
    typename T::Resultado r;
    r.Tentativa = LerTentativa<T>(tx, contexto, id).Tentativa;
    const auto l = TLeituraUnicaPedidosEConf::Linha(tx, SqlResultado<T>(), id);
    if (!l) throw EDatabaseError(m.ResultadoAusente);
    r.Hash = l->Texto("HASH_RESULTADO");
    const QString dados = l->Texto("DADOS_RESULTADO");
    if (r.Hash != HashTextoEConf(dados) || l->Texto("HASH_RETORNO") != r.Tentativa.HashRetorno)
        throw EDatabaseError(m.HashResultado);
    r.Retorno = RetornoEConfDeJSON(dados);
    r.Retorno.XML = r.Tentativa.XMLRetorno;
    T::Conferir(r.Tentativa.Preparado.Pedido, r.Retorno);
    if (l->Texto("CLASSIFICACAO") != TipoRetornoEConfParaEstado(r.Retorno.Tipo))
        throw EDatabaseError(m.ClassificacaoDivergente);
    r.ConciliadoEm = Serial(*l, "CONCILIADO_EM");
    return r;
}

// As LerTentativa: checked once within a snapshot.
template <class T>
typename T::Resultado LerResultado(BancoDados::TTransacao& tx, typename T::Contexto& contexto, const QString& id) {
    TLeituraUnicaPedidosEConf::TMemo* memo = TLeituraUnicaPedidosEConf::Memo(tx);
    if (const std::any* lido = TLeituraUnicaPedidosEConf::Lido(memo, T::TabelaResultado, id)) {
        (void)LerTentativa<T>(tx, contexto, id);
        return std::any_cast<const typename T::Resultado&>(*lido);
    }
    typename T::Resultado r = LerResultadoConferido<T>(tx, contexto, id);
    TLeituraUnicaPedidosEConf::Guardar(memo, T::TabelaResultado, id, r);
    return r;
}

template <class T>
typename T::Situacao LerSituacao(BancoDados::TTransacao& tx, typename T::Contexto& contexto, const QString& id) {
    const TLida<typename T::Tentativa> l = LerTentativa<T>(tx, contexto, id);
    typename T::Situacao s;
    s.Tentativa = l.Tentativa;
    s.Estado = l.EstadoOrigem;
    if (!l.Recuperacao.isEmpty()) {
        s.Recuperacao = T::LerRecuperacao(tx, l.Recuperacao, l.Tentativa);
        s.Retorno = s.Recuperacao.Retorno;
    } else if (!l.TemResultado) {
        s.Retorno.XML = l.Tentativa.XMLRetorno;
        s.Retorno.Mensagem = l.Tentativa.Erro;
    } else {
        s.Retorno = LerResultado<T>(tx, contexto, id).Retorno;
    }
    return s;
}

// Whatever came back is kept exactly once; the same texts again are
// harmless. After a recovery the origin keeps the state the recovery proved.
template <class T>
typename T::Tentativa Capturar(BancoDados::TConexao* conexao, typename T::Contexto& contexto, const QString& id,
                               const QString& xml, const QString& erro) {
    using Infraestrutura::EDatabaseError;
    const TTextos& m = T::Textos;
    typename T::Tentativa r;
    ExecutarTransacaoEConf(conexao, true, [&](BancoDados::TTransacao& tx) {
        const QString origem = T::TravarTentativa(contexto, tx, id);
        const typename T::Tentativa t = LerTentativa<T>(tx, contexto, id).Tentativa;
        if (t.Estado == u"CAPTURADA") {
            if (t.XMLRetorno != xml || t.Erro != erro) throw EDatabaseError(m.OutroRetorno);
            r = t;
            return;
        }
        if (tx.Executar(QStringLiteral("update ") + T::TabelaTentativa +
                            QStringLiteral(" set ESTADO = 'CAPTURADA', CAPTURADA_EM = current_timestamp, XML_RETORNO = "
                                           ":X, ERRO = :E, HASH_RETORNO = :H where ID = :ID and ESTADO = 'INICIADA'"),
                        {{"X", xml}, {"E", erro}, {"H", HashEvidenciaEConf(xml, erro)}, {"ID", id}}) != 1)
            throw EDatabaseError(m.MudouCaptura);
        if (tx.Executar(QStringLiteral("update ") + T::TabelaOrigem + QStringLiteral(" set ESTADO = case when ") +
                            T::ColunaRecuperacao +
                            QStringLiteral(" is null then 'DESCONHECIDO' else ESTADO end where ID = :ID and (ESTADO = "
                                           "'TRANSMITINDO' or ") +
                            T::ColunaRecuperacao + QStringLiteral(" is not null)"),
                        {{"ID", origem}}) != 1)
            throw EDatabaseError(m.OrigemMudouCaptura);
        r = LerTentativa<T>(tx, contexto, id).Tentativa;
    });
    return r;
}

// The captured answer is read outside the transaction and its result stored
// once; without a recovery the origin takes its state, after one it is kept
// beside it as a late answer that may not contradict the recovery.
template <class T>
typename T::Resultado Classificar(BancoDados::TConexao* conexao, typename T::Contexto& contexto, const QString& id,
                                  typename T::Leitor* leitor) {
    using Infraestrutura::EDatabaseError;
    const TTextos& m = T::Textos;
    if (leitor == nullptr) throw EArgumentNilException(m.Leitor);
    typename T::Tentativa antes;
    ExecutarTransacaoEConf(conexao, false,
                           [&](BancoDados::TTransacao& tx) { antes = LerTentativa<T>(tx, contexto, id).Tentativa; });
    if (antes.Estado != u"CAPTURADA") throw EDatabaseError(m.SemResposta);
    const TRetornoEConf retorno = leitor->Interpretar(antes.Preparado.Pedido, antes.XMLRetorno);
    if (retorno.XML != antes.XMLRetorno) throw EDatabaseError(m.LeitorOutraResposta);
    T::Conferir(antes.Preparado.Pedido, retorno);
    const QString dados = RetornoEConfParaJSON(retorno);
    const QString classificacao = TipoRetornoEConfParaEstado(retorno.Tipo);
    typename T::Resultado r;
    ExecutarTransacaoEConf(conexao, true, [&](BancoDados::TTransacao& tx) {
        T::TravarClassificacao(contexto, tx, antes);
        const TLida<typename T::Tentativa> atual = LerTentativa<T>(tx, contexto, id);
        const typename T::Tentativa& t = atual.Tentativa;
        if (t.Estado != u"CAPTURADA" || t.HashRetorno != antes.HashRetorno || t.XMLRetorno != antes.XMLRetorno ||
            t.Erro != antes.Erro || t.HashXML != antes.HashXML || !T::MesmoPedido(t, antes))
            throw EDatabaseError(m.MudouClassificacao);
        if (atual.TemResultado) {
            r = LerResultado<T>(tx, contexto, id);
            if (RetornoEConfParaJSON(r.Retorno) != dados) throw EDatabaseError(m.OutroResultado);
            return;
        }
        tx.Executar(
            QStringLiteral("insert into ") + T::TabelaResultado +
                QStringLiteral(" (ID_TENTATIVA, CLASSIFICACAO, HASH_RETORNO, DADOS_RESULTADO, HASH_RESULTADO) "
                               "values (:ID, :C, :HR, :D, :HD)"),
            {{"ID", id}, {"C", classificacao}, {"HR", t.HashRetorno}, {"D", dados}, {"HD", HashTextoEConf(dados)}});
        if (!atual.Recuperacao.isEmpty()) {
            const auto rec = T::LerRecuperacao(tx, atual.Recuperacao, t);
            if (Registrado(retorno.Tipo) && retorno.Protocolo != rec.Protocolo)
                throw EDatabaseError(QStringLiteral(
                    "Protocolo da resposta tardia diverge da recuperacao; conciliar evidencia capturada"));
        } else if (tx.Executar(QStringLiteral("update ") + T::TabelaOrigem +
                                   QStringLiteral(" set ESTADO = :E where ID = :ID and ESTADO = 'DESCONHECIDO'"),
                               {{"E", classificacao}, {"ID", t.*T::IDOrigem}}) != 1) {
            throw EDatabaseError(m.OrigemMudouClassificacao);
        }
        r = LerResultado<T>(tx, contexto, id);
    });
    return r;
}

// How long a send may still be on its way after it opened: longer than any
// web-service time-out the terminal accepts. A query proves an absence only
// when it started after that.
inline constexpr int ReservaEnvioSegundos = 180;

inline const QString EnvioEsgotado = QStringLiteral(
    "Evento EConf enviado duas vezes sem registro na SEFAZ; o supervisor pode encerra-lo como nao registrado");

inline const QString EncerramentoRecusado =
    QStringLiteral("So um evento enviado duas vezes sem resposta, com uma consulta posterior que mostre a NFC-e sem "
                   "o evento na SEFAZ, pode ser encerrado como nao registrado");

// An attempt still open at its origin, with what PodeReenviarAposAusencia
// reads of its journal: the sends (the first, and the second once opened)
// with their reservations, then the attempt's queries.
template <class T>
struct TJornalTentativa {
    TLida<typename T::Tentativa> Lida;
    QList<TTentativaEventoJornal> Jornal;
    TEventoProcurado Evento;
    bool Reenviada = false;
};

// In the caller's writing transaction that holds the origin's lock; `recusa`
// unless the attempt never answered and no recovery moved its origin.
template <class T>
TJornalTentativa<T> LerJornalTentativa(BancoDados::TTransacao& tx, typename T::Contexto& contexto,
                                       const QString& id, const QString& recusa) {
    using Infraestrutura::EDatabaseError;
    TJornalTentativa<T> r;
    r.Lida = LerTentativa<T>(tx, contexto, id);
    const typename T::Tentativa& t = r.Lida.Tentativa;
    if (t.Estado != u"INICIADA" || !r.Lida.Recuperacao.isEmpty() || r.Lida.EstadoOrigem != u"TRANSMITINDO")
        throw EDatabaseError(recusa);
    const auto envio = tx.ConsultarRegistro(QStringLiteral("select INICIADA_EM, REENVIADA_EM, current_timestamp as "
                                                           "AGORA from ") +
                                                T::TabelaTentativa + QStringLiteral(" where ID = :ID"),
                                            {{"ID", id}});
    if (!envio) throw EDatabaseError(T::Textos.NaoEncontrada);
    const QDateTime agora = envio->DataHora("AGORA");
    // A send that never answered is over once its reservation has passed.
    const auto enviada = [&](const QDateTime& inicio) {
        const QDateTime fim = inicio.addSecs(ReservaEnvioSegundos);
        r.Jornal.append({true, inicio, fim, agora >= fim ? fim : QDateTime(), {}, {}});
    };
    enviada(envio->DataHora("INICIADA_EM"));
    r.Reenviada = !envio->Nulo("REENVIADA_EM");
    if (r.Reenviada) enviada(envio->DataHora("REENVIADA_EM"));
    BancoDados::TResultado c = tx.Consultar(QStringLiteral("select INICIADA_EM, CLASSIFICADA_EM, XML_RETORNO from ") +
                                                T::TabelaConsulta + QStringLiteral(" where ID_TENTATIVA = :ID"),
                                            {{"ID", id}});
    while (c.Proximo())
        r.Jornal.append({false,
                         c.DataHora("INICIADA_EM"),
                         {},
                         c.Nulo("CLASSIFICADA_EM") ? QDateTime() : c.DataHora("CLASSIFICADA_EM"),
                         TextoOuVazio(c, "XML_RETORNO"),
                         {}});
    const auto& pedido = t.Preparado.Pedido;
    r.Evento = {pedido.Chave, pedido.Ambiente, T::TipoEvento};
    return r;
}

// Opens the one attempt's second send, in the caller's writing transaction
// that holds the origin's lock: the attempt never answered, no recovery
// moved the origin, and the journal (the sends' reservations and the
// attempt's queries) proves the event absent at the authority
// (PodeReenviarAposAusencia, two sends in all). Otherwise refused:
// `EnvioEsgotado` when both sends are spent and the absence proven again,
// `recusa` else.
template <class T>
void AbrirReenvio(BancoDados::TTransacao& tx, typename T::Contexto& contexto, const QString& id,
                  const QString& recusa) {
    using Infraestrutura::EDatabaseError;
    const TJornalTentativa<T> j = LerJornalTentativa<T>(tx, contexto, id, recusa);
    if (!PodeReenviarAposAusencia(j.Jornal, j.Evento, 2)) {
        if (j.Reenviada && PodeReenviarAposAusencia(j.Jornal, j.Evento, 3)) throw EDatabaseError(EnvioEsgotado);
        throw EDatabaseError(recusa);
    }
    if (tx.Executar(QStringLiteral("update ") + T::TabelaTentativa +
                        QStringLiteral(" set REENVIADA_EM = current_timestamp where ID = :ID and ESTADO = 'INICIADA' "
                                       "and REENVIADA_EM is null"),
                    {{"ID", id}}) != 1)
        throw EDatabaseError(recusa);
}

// Closes the origin of an attempt whose two sends never answered as never
// registered, in the caller's writing transaction that holds the origin's
// lock: the journal's newest query, started after the second send's
// reservation ended, shows the NFC-e authorised without any event of the
// type (what would have opened a third send). A new request (or
// cancellation) may then take its place; its own sequence keeps it apart
// from this one at the authority. Otherwise EInvalidOpException
// `EncerramentoRecusado`.
template <class T>
void EncerrarNaoRegistrado(BancoDados::TTransacao& tx, typename T::Contexto& contexto, const QString& id) {
    const TJornalTentativa<T> j = [&] {
        try {
            return LerJornalTentativa<T>(tx, contexto, id, EncerramentoRecusado);
        } catch (const Infraestrutura::EDatabaseError& e) {
            if (e.Mensagem() == EncerramentoRecusado) throw EInvalidOpException(EncerramentoRecusado);
            throw;
        }
    }();
    if (!j.Reenviada || !PodeReenviarAposAusencia(j.Jornal, j.Evento, 3))
        throw EInvalidOpException(EncerramentoRecusado);
    if (tx.Executar(QStringLiteral("update ") + T::TabelaOrigem +
                        QStringLiteral(" set ESTADO = 'NAO_REGISTRADO' where ID = :ID and ESTADO = 'TRANSMITINDO'"),
                    {{"ID", j.Lida.Tentativa.*T::IDOrigem}}) != 1)
        throw EInvalidOpException(EncerramentoRecusado);
}

// The attempts' journal of one event, over the caller's connection and
// context: each operation is one short transaction of its own or, ending in
// NaTransacao, runs in the caller's. The event's journal names them.
template <class T>
class TJournal {
public:
    using Tentativa = typename T::Tentativa;
    using Resultado = typename T::Resultado;
    using Situacao = typename T::Situacao;

    TJournal(BancoDados::TConexao* conexao, typename T::Contexto& contexto) : FConexao(conexao), FContexto(contexto) {}

    struct TAberta {
        typename T::Tentativa Tentativa;
        bool Reenvio = false;
    };

    // In the caller's writing transaction that holds the origin's lock and
    // has checked its prepared XML: the same attempt again is its second
    // send, on the journal's proof of absence; else the origin moves
    // PREPARADO -> TRANSMITINDO once and the attempt is inserted INICIADA.
    TAberta Abrir(BancoDados::TTransacao& tx, const QString& idOrigem, const QString& idTentativa,
                  const QString& hashXML) {
        using Infraestrutura::EDatabaseError;
        TAberta r;
        r.Reenvio =
            tx.ConsultarRegistro(QStringLiteral("select ID from ") + T::TabelaTentativa +
                                     QStringLiteral(" where ID = :T and ") + T::ColunaOrigem + QStringLiteral(" = :O"),
                                 {{"T", idTentativa}, {"O", idOrigem}})
                .has_value();
        if (r.Reenvio) {
            AbrirReenvio<T>(tx, FContexto, idTentativa, T::Textos.EnvioIniciado);
        } else {
            if (tx.Executar(QStringLiteral("update ") + T::TabelaOrigem +
                                QStringLiteral(" set ESTADO = 'TRANSMITINDO' where ID = :ID and ESTADO = 'PREPARADO'"),
                            {{"ID", idOrigem}}) != 1)
                throw EDatabaseError(T::Textos.EnvioIniciado);
            tx.Executar(QStringLiteral("insert into ") + T::TabelaTentativa + QStringLiteral(" (ID, ") +
                            T::ColunaOrigem + QStringLiteral(", HASH_XML) values (:ID, :O, :H)"),
                        {{"ID", idTentativa}, {"O", idOrigem}, {"H", hashXML}});
        }
        r.Tentativa = LerTentativa<T>(tx, FContexto, idTentativa).Tentativa;
        return r;
    }

    Tentativa CarregarTentativa(const QString& id) {
        return Lendo<Tentativa>(
            [&](BancoDados::TTransacao& tx) { return LerTentativa<T>(tx, FContexto, id).Tentativa; });
    }

    // A writing transaction locks the attempt's origin first; a snapshot reads as it is.
    Tentativa CarregarTentativaNaTransacao(BancoDados::TTransacao& tx, const QString& id) {
        JournalEConf::ExigirLeituraComposta(tx, T::Textos.LeituraSemTransacao, T::Textos.LeituraSemBloqueio,
                                            [&] { (void)T::TravarTentativa(FContexto, tx, id); });
        return LerTentativa<T>(tx, FContexto, id).Tentativa;
    }

    Tentativa Capturar(const QString& id, const QString& xml, const QString& erro) {
        return TentativaJournalEConf::Capturar<T>(FConexao, FContexto, id, xml, erro);
    }

    Resultado Classificar(const QString& id, typename T::Leitor* leitor) {
        return TentativaJournalEConf::Classificar<T>(FConexao, FContexto, id, leitor);
    }

    Resultado CarregarResultado(const QString& id) {
        return Lendo<Resultado>([&](BancoDados::TTransacao& tx) { return LerResultado<T>(tx, FContexto, id); });
    }

    Resultado CarregarResultadoNaTransacao(BancoDados::TTransacao& tx, const QString& id) {
        (void)CarregarTentativaNaTransacao(tx, id);
        return LerResultado<T>(tx, FContexto, id);
    }

    // EncerrarNaoRegistrado in a writing transaction of its own, the origin locked first.
    void EncerrarNaoRegistrado(const QString& id) {
        ExecutarTransacaoEConf(FConexao, true, [&](BancoDados::TTransacao& tx) {
            (void)T::TravarTentativa(FContexto, tx, id);
            TentativaJournalEConf::EncerrarNaoRegistrado<T>(tx, FContexto, id);
        });
    }

    Situacao CarregarSituacao(const QString& id) {
        return Lendo<Situacao>([&](BancoDados::TTransacao& tx) { return LerSituacao<T>(tx, FContexto, id); });
    }

    Situacao CarregarSituacaoNaTransacao(BancoDados::TTransacao& tx, const QString& id) {
        (void)CarregarTentativaNaTransacao(tx, id);
        return LerSituacao<T>(tx, FContexto, id);
    }

private:
    // In a short reading transaction of its own.
    template <class R, class F>
    R Lendo(F&& ler) {
        R r;
        ExecutarTransacaoEConf(FConexao, false, [&](BancoDados::TTransacao& tx) { r = ler(tx); });
        return r;
    }

    BancoDados::TConexao* FConexao;
    typename T::Contexto& FContexto;
};

} // namespace Kestro::PDV::Fiscal::TentativaJournalEConf
