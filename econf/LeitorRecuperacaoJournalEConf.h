/*
 * Loads one recovery row joined to its origin and its query, copies it into the result and then
 * tests it in stages, stopping at the first mismatch. Links and stored hashes come first, then the
 * hashes are recomputed from the stored content, and only content that matches is parsed. The
 * traits type supplies the names and the last check, so both events share the same rules.
 */
#pragma once
// Reading back a recovery of either event with the classified query that
// proves it: links, evidence hashes, states and the return itself are
// checked before it is trusted. A traits type `T` names:
//   Recuperacao, Tentativa                                  the types
//   TabelaRecuperacao, TabelaOrigem, TabelaConsulta, ColunaOrigem,
//   ColunaRecuperacao                                       the SQL names
//   Nome ("Recuperacao …"), Objeto ("recuperacao …")        the texts
//   IDOrigemRecuperacao, IDOrigemTentativa                  member pointers
//   Conferir(pedido, retorno)
#include <QString>

#include "econf/CamposJournalEConf.h"
#include "econf/EConf.h"
#include "econf/EConfJSON.h"
#include "foundation/core/Excecao.h"
#include "foundation/database/Transacao.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::Fiscal::JournalEConf {

// In the caller's transaction.
template <class T>
typename T::Recuperacao LerRecuperacao(BancoDados::TTransacao& tx, const QString& idRecuperacao,
                                       const typename T::Tentativa& tentativa) {
    using Infraestrutura::EDatabaseError;
    if (!tx.Ativa())
        throw EInvalidOpException(QStringLiteral("Leitura da ") + T::Objeto + QStringLiteral(" exige transacao"));
    // SQL identifiers cannot be bound as parameters, so they are joined in from the traits and
    // only the ID is bound. The joins are inner: a recovery whose origin or query row is gone
    // gives no row and ends as not found.
    const auto l = tx.ConsultarRegistro(
        QStringLiteral("select r.") + T::ColunaOrigem +
            QStringLiteral(", r.ID_TENTATIVA, r.ID_CONSULTA, r.ESTADO, r.PROTOCOLO, r.HASH_XML, r.HASH_RETORNO, "
                           "r.HASH_RESULTADO, r.APLICADA_EM, o.") +
            T::ColunaRecuperacao + QStringLiteral(" as RECUPERACAO_ORIGEM, o.ESTADO as ESTADO_ORIGEM, c.") +
            T::ColunaOrigem +
            QStringLiteral(" as C_ORIGEM, c.ID_TENTATIVA as C_TENTATIVA, c.ESTADO as C_ESTADO, c.CLASSIFICACAO as "
                           "C_CLASSIFICACAO, c.HASH_XML as C_HASH_XML, c.HASH_RETORNO as C_HASH_RETORNO, "
                           "c.HASH_RESULTADO as C_HASH_RESULTADO, c.DADOS_RESULTADO as C_DADOS, c.XML_RETORNO as "
                           "C_XML, c.ERRO as C_ERRO from ") +
            T::TabelaRecuperacao + QStringLiteral(" r join ") + T::TabelaOrigem + QStringLiteral(" o on o.ID = r.") +
            T::ColunaOrigem + QStringLiteral(" join ") + T::TabelaConsulta +
            QStringLiteral(" c on c.ID = r.ID_CONSULTA where r.ID = :ID"),
        {{"ID", idRecuperacao}});
    if (!l) throw EDatabaseError(T::Nome + QStringLiteral(" nao encontrada"));
    typename T::Recuperacao r;
    r.ID = idRecuperacao;
    r.*T::IDOrigemRecuperacao = l->Texto(T::ColunaOrigem);
    r.IDTentativa = l->Texto("ID_TENTATIVA");
    r.IDConsulta = l->Texto("ID_CONSULTA");
    r.Estado = l->Texto("ESTADO");
    r.Protocolo = l->Texto("PROTOCOLO");
    r.HashXML = l->Texto("HASH_XML");
    r.HashRetorno = l->Texto("HASH_RETORNO");
    r.HashResultado = l->Texto("HASH_RESULTADO");
    r.AplicadaEm = Serial(*l, "APLICADA_EM");
    // The origin row names the recovery in force. One it does not point to is still returned, with
    // Efetiva false.
    r.Efetiva = TextoOuVazio(*l, "RECUPERACAO_ORIGEM") == idRecuperacao;
    const QString& origem = r.*T::IDOrigemRecuperacao;
    // The attempt, the recovery and the query must agree on origin, attempt ID and XML hash, and
    // the query must be classified. The two evidence hashes are compared here just as stored;
    // their content is tested next.
    if (origem != tentativa.*T::IDOrigemTentativa || r.IDTentativa != tentativa.ID || l->Texto("C_ORIGEM") != origem ||
        l->Texto("C_TENTATIVA") != r.IDTentativa || l->Texto("C_ESTADO") != u"CLASSIFICADA" || r.AplicadaEm <= 0 ||
        r.HashXML != tentativa.HashXML || r.HashXML != l->Texto("C_HASH_XML") ||
        r.HashRetorno != TextoOuVazio(*l, "C_HASH_RETORNO") || r.HashResultado != TextoOuVazio(*l, "C_HASH_RESULTADO"))
        throw EDatabaseError(QStringLiteral("Vinculo da ") + T::Objeto +
                             QStringLiteral(" diverge da tentativa ou consulta"));
    const QString dados = TextoOuVazio(*l, "C_DADOS");
    const QString xml = TextoOuVazio(*l, "C_XML");
    if (HashTextoEConf(dados) != r.HashResultado ||
        HashEvidenciaEConf(xml, TextoOuVazio(*l, "C_ERRO")) != r.HashRetorno)
        throw EDatabaseError(QStringLiteral("Hash da evidencia de ") + T::Objeto + QStringLiteral(" divergente"));
    // Parsed after the hash test, so altered JSON stops before it is read. The XML has its own
    // column, covered by the return hash together with the error text.
    r.Retorno = RetornoEConfDeJSON(dados);
    r.Retorno.XML = xml;
    // The state is derived from the parsed type and must equal both the recovery's state and the
    // query's classification. The origin's state is compared just for the effective recovery.
    if (!Registrado(r.Retorno.Tipo) || TipoRetornoEConfParaEstado(r.Retorno.Tipo) != r.Estado ||
        TextoOuVazio(*l, "C_CLASSIFICACAO") != r.Estado || r.Protocolo != r.Retorno.Protocolo ||
        (r.Efetiva && l->Texto("ESTADO_ORIGEM") != r.Estado))
        throw EDatabaseError(QStringLiteral("Estado ou protocolo da ") + T::Objeto + QStringLiteral(" divergente"));
    T::Conferir(tentativa.Preparado.Pedido, r.Retorno);
    return r;
}

} // namespace Kestro::PDV::Fiscal::JournalEConf
