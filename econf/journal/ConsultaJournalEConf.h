#pragma once
// The steps of a situation-query journal shared by the reconciliation event
// and its cancellation: start, read, capture and classify a query over the
// send attempt it asks about. A traits type `T` names the records, the
// table, the origin column, the texts and how the origin is locked:
//   Consulta, Tentativa, Origem, ValidadorXML, Leitor      the types
//   TabelaConsulta, ColunaOrigem (TTabelasEConf)            the SQL names
//   Nome ("Consulta …"), Objeto ("consulta …")              the texts
//   IDOrigemConsulta, IDOrigemTentativa                     member pointers
//   IdentificadorSemEspacos                                 a stricter id
//   Travar(origem, tx, idOrigem), Pedido(tentativa), Conferir(pedido, retorno)
//   PontoIniciada, PontoCapturada                           the crash points
// TConsultasJournalEConf<T> is the store of one event's queries over them.
//
// Thread: the caller's; a connection of the caller's own.
#include <QString>
#include <memory>

#include "econf/CamposJournalEConf.h"
#include "econf/EConf.h"
#include "econf/EConfJSON.h"
#include "econf/TransacaoEConf.h"
#include "econf/journal/EConfFireDAC.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::Fiscal::ConsultaJournalEConf {

using JournalEConf::Serial;
using JournalEConf::TextoOuVazio;

inline Infraestrutura::EDatabaseError Erro(const QString& texto) { return Infraestrutura::EDatabaseError(texto); }

// What a query's load reads (q), the loader's statement by its key.
template <class T>
QString ColunasConsulta() {
    return QStringLiteral("q.") + T::ColunaOrigem +
           QStringLiteral(", q.ID_TENTATIVA, q.HASH_XML, q.ESTADO, q.INICIADA_EM, q.CAPTURADA_EM, q.CLASSIFICADA_EM, "
                          "q.XML_RETORNO, q.ERRO, q.HASH_RETORNO, q.CLASSIFICACAO, q.DADOS_RESULTADO, "
                          "q.HASH_RESULTADO");
}
template <class T>
QString SqlConsulta() {
    return QStringLiteral("select ") + ColunasConsulta<T>() + QStringLiteral(" from ") + T::TabelaConsulta +
           QStringLiteral(" q where q.ID = :ID");
}

// The open queries (not classified) of the requests of `escopo`, read at once
// for a listing's snapshot (TLeituraUnicaPedidosEConf::LerEmConjunto).
template <class T>
void LerEmConjunto(BancoDados::TTransacao& tx, const TEscopoPedidosEConf& escopo) {
    (void)TLeituraUnicaPedidosEConf::LerEmConjunto(
        tx, SqlConsulta<T>(),
        QStringLiteral("select q.ID as K_LEITURA, ") + ColunasConsulta<T>() + QStringLiteral(" from ") +
            T::TabelaOrigem + QStringLiteral(" o left join ") + T::TabelaConsulta + QStringLiteral(" q on q.") +
            T::ColunaOrigem + QStringLiteral(" = o.ID where ") +
            escopo.Condicao.arg(QStringLiteral("o.") + T::PedidoDaOrigem) +
            QStringLiteral(" and q.ID is not null and q.ESTADO <> 'CLASSIFICADA'"),
        escopo);
}

template <class T>
typename T::Consulta Ler(BancoDados::TTransacao& tx, typename T::Origem& origem, const QString& id) {
    const auto l = TLeituraUnicaPedidosEConf::Linha(tx, SqlConsulta<T>(), id);
    if (!l) throw Erro(T::Nome + QStringLiteral(" nao encontrada"));
    typename T::Consulta c;
    c.ID = id;
    c.*T::IDOrigemConsulta = l->Texto(T::ColunaOrigem);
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
        throw Erro(QStringLiteral("Estado da ") + T::Objeto + QStringLiteral(" desconhecido"));
    if (c.Estado != u"INICIADA" && c.HashRetorno != HashEvidenciaEConf(c.XMLRetorno, c.Erro))
        throw Erro(QStringLiteral("Hash da resposta da ") + T::Objeto + QStringLiteral(" divergente"));
    if (classificada && c.HashResultado != HashTextoEConf(dados))
        throw Erro(QStringLiteral("Hash do resultado da ") + T::Objeto + QStringLiteral(" divergente"));
    c.Tentativa = origem.CarregarTentativaNaTransacao(tx, c.IDTentativa);
    if (c.*T::IDOrigemConsulta != c.Tentativa.*T::IDOrigemTentativa || c.HashXML != c.Tentativa.Preparado.Hash)
        throw Erro(T::Nome + QStringLiteral(" diverge do envio e XML de origem"));
    if (classificada) {
        c.Retorno = RetornoEConfDeJSON(dados);
        c.Retorno.XML = c.XMLRetorno;
        const TTipoRetornoEConf t = c.Retorno.Tipo;
        if ((t != TTipoRetornoEConf::reDesconhecido && t != TTipoRetornoEConf::reRegistradoVinculado &&
             t != TTipoRetornoEConf::reRegistradoSemVinculo) ||
            TipoRetornoEConfParaEstado(t) != TextoOuVazio(*l, "CLASSIFICACAO"))
            throw Erro(QStringLiteral("Classificacao da ") + T::Objeto + QStringLiteral(" invalida"));
        T::Conferir(c.Tentativa.Preparado.Pedido, c.Retorno);
    }
    return c;
}

template <class T>
typename T::Consulta Iniciar(BancoDados::TConexao* conexao, typename T::Origem& origem, const QString& idTentativa,
                             const QString& idConsulta, typename T::ValidadorXML* validador) {
    if (idConsulta.trimmed().isEmpty() || (T::IdentificadorSemEspacos && idConsulta.trimmed() != idConsulta) ||
        idConsulta.size() > 36)
        throw EArgumentException(QStringLiteral("Identificador da ") + T::Objeto +
                                 QStringLiteral(" obrigatorio, ate 36 caracteres"));
    if (validador == nullptr) throw EArgumentNilException(QStringLiteral("Validador XML EConf"));
    const typename T::Tentativa antes = origem.CarregarTentativa(idTentativa);
    validador->Validar(antes.Preparado.Pedido, antes.Preparado.XML);
    typename T::Consulta r;
    ExecutarTransacaoEConf(conexao, true, [&](BancoDados::TTransacao& tx) {
        T::Travar(origem, tx, antes.*T::IDOrigemTentativa);
        const typename T::Tentativa t = origem.CarregarTentativaNaTransacao(tx, idTentativa);
        if (t.*T::IDOrigemTentativa != antes.*T::IDOrigemTentativa || t.Preparado.XML != antes.Preparado.XML ||
            T::Pedido(t) != T::Pedido(antes))
            throw Erro(QStringLiteral("Origem da ") + T::Objeto + QStringLiteral(" mudou durante a validacao"));
        if (tx.ConsultarRegistro(QStringLiteral("select first 1 ID from ") + T::TabelaConsulta +
                                     QStringLiteral(" where ID = :ID or (") + T::ColunaOrigem +
                                     QStringLiteral(" = :O and ESTADO <> 'CLASSIFICADA')"),
                                 {{"ID", idConsulta}, {"O", t.*T::IDOrigemTentativa}}))
            throw Erro(T::Nome +
                       QStringLiteral(" ja iniciada ou pendente; recuperar evidencia antes de outra consulta"));
        tx.Executar(QStringLiteral("insert into ") + T::TabelaConsulta + QStringLiteral(" (ID, ") + T::ColunaOrigem +
                        QStringLiteral(", ID_TENTATIVA, HASH_XML) values (:ID, :O, :T, :H)"),
                    {{"ID", idConsulta}, {"O", t.*T::IDOrigemTentativa}, {"T", t.ID}, {"H", t.Preparado.Hash}});
        r = Ler<T>(tx, origem, idConsulta);
    });
    PontoFalha(T::PontoIniciada);
    return r;
}

template <class T>
typename T::Consulta Carregar(BancoDados::TConexao* conexao, typename T::Origem& origem, const QString& id) {
    typename T::Consulta r;
    ExecutarTransacaoEConf(conexao, false, [&](BancoDados::TTransacao& tx) { r = Ler<T>(tx, origem, id); });
    return r;
}

// A writing transaction locks the origin first; a snapshot only reads.
template <class T>
typename T::Consulta CarregarNaTransacao(BancoDados::TTransacao& tx, typename T::Origem& origem, const QString& id) {
    if (!tx.Ativa()) throw EInvalidOpException(QStringLiteral("Consulta composta EConf exige transacao ativa"));
    const auto& o = tx.Opcoes();
    if (o.Isolamento == BancoDados::TIsolamento::LeituraConfirmada && !o.SomenteLeitura) {
        const auto l = tx.ConsultarRegistro(QStringLiteral("select ") + T::ColunaOrigem + QStringLiteral(" from ") +
                                                T::TabelaConsulta + QStringLiteral(" where ID = :ID"),
                                            {{"ID", id}});
        if (!l) throw Erro(T::Nome + QStringLiteral(" nao encontrada"));
        T::Travar(origem, tx, l->Texto(T::ColunaOrigem));
    } else if (o.Isolamento != BancoDados::TIsolamento::Instantaneo) {
        throw EInvalidOpException(QStringLiteral("Consulta composta EConf exige snapshot ou escrita com bloqueio"));
    }
    return Ler<T>(tx, origem, id);
}

// The same answer again is harmless; another one is refused.
template <class T>
typename T::Consulta Capturar(BancoDados::TConexao* conexao, typename T::Origem& origem, const QString& id,
                              const QString& xml, const QString& erro) {
    const typename T::Consulta antes = Carregar<T>(conexao, origem, id);
    typename T::Consulta r;
    ExecutarTransacaoEConf(conexao, true, [&](BancoDados::TTransacao& tx) {
        T::Travar(origem, tx, antes.*T::IDOrigemConsulta);
        const typename T::Consulta c = Ler<T>(tx, origem, id);
        if (c.Estado != u"INICIADA") {
            if (c.XMLRetorno != xml || c.Erro != erro)
                throw Erro(T::Nome + QStringLiteral(" ja possui outra resposta preservada"));
            r = c;
            return;
        }
        if (tx.Executar(QStringLiteral("update ") + T::TabelaConsulta +
                            QStringLiteral(" set ESTADO = 'CAPTURADA', CAPTURADA_EM = current_timestamp, XML_RETORNO = "
                                           ":X, ERRO = :E, HASH_RETORNO = :H where ID = :ID and ESTADO = 'INICIADA'"),
                        {{"X", xml}, {"E", erro}, {"H", HashEvidenciaEConf(xml, erro)}, {"ID", id}}) != 1)
            throw Erro(T::Nome + QStringLiteral(" mudou durante captura"));
        r = Ler<T>(tx, origem, id);
    });
    PontoFalha(T::PontoCapturada);
    return r;
}

// A query proves a registration or nothing: a reader answering a rejection
// or a duplicate is refused.
template <class T>
typename T::Consulta Classificar(BancoDados::TConexao* conexao, typename T::Origem& origem, const QString& id,
                                 typename T::Leitor* leitor) {
    if (leitor == nullptr) throw EArgumentNilException(QStringLiteral("Leitor de ") + T::Objeto);
    const typename T::Consulta antes = Carregar<T>(conexao, origem, id);
    if (antes.Estado == u"INICIADA") throw Erro(T::Nome + QStringLiteral(" sem resposta capturada para classificar"));
    const TRetornoEConf retorno = leitor->Interpretar(antes.Tentativa.Preparado, antes.XMLRetorno);
    if (retorno.XML != antes.XMLRetorno)
        throw Erro(QStringLiteral("Leitor da ") + T::Objeto + QStringLiteral(" devolveu outra resposta"));
    if (retorno.Tipo != TTipoRetornoEConf::reDesconhecido && retorno.Tipo != TTipoRetornoEConf::reRegistradoVinculado &&
        retorno.Tipo != TTipoRetornoEConf::reRegistradoSemVinculo)
        throw EArgumentException(T::Nome + QStringLiteral(" nao comprova rejeicao ou autoriza reenvio"));
    T::Conferir(antes.Tentativa.Preparado.Pedido, retorno);
    const QString dados = RetornoEConfParaJSON(retorno);
    typename T::Consulta r;
    ExecutarTransacaoEConf(conexao, true, [&](BancoDados::TTransacao& tx) {
        T::Travar(origem, tx, antes.*T::IDOrigemConsulta);
        const typename T::Consulta l = Ler<T>(tx, origem, id);
        if (l.*T::IDOrigemConsulta != antes.*T::IDOrigemConsulta || l.IDTentativa != antes.IDTentativa ||
            l.HashXML != antes.HashXML || l.XMLRetorno != antes.XMLRetorno || l.Erro != antes.Erro ||
            l.HashRetorno != antes.HashRetorno || T::Pedido(l.Tentativa) != T::Pedido(antes.Tentativa))
            throw Erro(T::Nome + QStringLiteral(" mudou durante a classificacao"));
        if (l.Estado == u"CLASSIFICADA") {
            if (RetornoEConfParaJSON(l.Retorno) != dados)
                throw Erro(T::Nome + QStringLiteral(" ja possui outro resultado preservado"));
            r = l;
            return;
        }
        if (tx.Executar(QStringLiteral("update ") + T::TabelaConsulta +
                            QStringLiteral(" set ESTADO = 'CLASSIFICADA', CLASSIFICACAO = :C, DADOS_RESULTADO = :D, "
                                           "HASH_RESULTADO = :H, CLASSIFICADA_EM = current_timestamp where ID = :ID "
                                           "and ESTADO = 'CAPTURADA'"),
                        {{"C", TipoRetornoEConfParaEstado(retorno.Tipo)},
                         {"D", dados},
                         {"H", HashTextoEConf(dados)},
                         {"ID", id}}) != 1)
            throw Erro(T::Nome + QStringLiteral(" mudou durante classificacao"));
        r = Ler<T>(tx, origem, id);
    });
    return r;
}

} // namespace Kestro::PDV::Fiscal::ConsultaJournalEConf

namespace Kestro::PDV::Fiscal {

// The queries of one event's send attempts, each step its own transaction
// over the event's attempt journal `T::Origem` (built from the connection and
// the validators given).
template <class T>
class TConsultasJournalEConf {
public:
    // EArgumentNilException "Conexao".
    template <class... V>
    explicit TConsultasJournalEConf(std::shared_ptr<BancoDados::TConexao> conexao, V... validadores)
        : FConexao(JournalEConf::ExigirConexao(std::move(conexao))), FOrigem(FConexao, std::move(validadores)...) {}

    // EArgumentException "Identificador da <consulta> obrigatorio, ate 36
    // caracteres"; "<Consulta> ja iniciada ou pendente; recuperar evidencia
    // antes de outra consulta".
    typename T::Consulta Iniciar(const QString& idTentativa, const QString& idConsulta,
                                 typename T::ValidadorXML* validador) {
        return ConsultaJournalEConf::Iniciar<T>(FConexao.get(), FOrigem, idTentativa, idConsulta, validador);
    }
    typename T::Consulta Carregar(const QString& id) {
        return ConsultaJournalEConf::Carregar<T>(FConexao.get(), FOrigem, id);
    }
    // EInvalidOpException "Consulta composta EConf exige transacao ativa" or
    // "... exige snapshot ou escrita com bloqueio"; a writing one locks the origin.
    typename T::Consulta CarregarNaTransacao(BancoDados::TTransacao& tx, const QString& id) {
        return ConsultaJournalEConf::CarregarNaTransacao<T>(tx, FOrigem, id);
    }
    // The open queries of the requests of `escopo`, read at once for a listing's snapshot.
    static void LerEmConjuntoNaTransacao(BancoDados::TTransacao& tx, const TEscopoPedidosEConf& escopo) {
        ConsultaJournalEConf::LerEmConjunto<T>(tx, escopo);
    }
    // The same answer again is harmless; another "<Consulta> ja possui outra resposta preservada".
    typename T::Consulta Capturar(const QString& id, const QString& xml, const QString& erro) {
        return ConsultaJournalEConf::Capturar<T>(FConexao.get(), FOrigem, id, xml, erro);
    }
    // EArgumentException "<Consulta> nao comprova rejeicao ou autoriza
    // reenvio" for a reader that answers a rejection or a duplicate.
    typename T::Consulta Classificar(const QString& id, typename T::Leitor* leitor) {
        return ConsultaJournalEConf::Classificar<T>(FConexao.get(), FOrigem, id, leitor);
    }

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
    typename T::Origem FOrigem;
};

} // namespace Kestro::PDV::Fiscal
