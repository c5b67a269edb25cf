#pragma once
// The recovery of a send of event 110750 whose outcome is unknown,
// duplicate or interrupted: a classified query that proves exactly the
// reserved event registered is written once as a recovery and moves the
// request to REGISTRADO or SEM_VINCULO; a registration already known is
// confirmed or upgraded, never contradicted or downgraded ("Recuperacao EConf
// nao pode rebaixar registro vinculado"). The recovery flow is its port over
// the query journal, this store and the request store.
//
// Thread: main; a connection of the caller's own.
#include <memory>

#include "econf/EConf.h"
#include "econf/journal/ConsultaEConfFireDAC.h"
#include "econf/journal/EConfFireDAC.h"
#include "econf/journal/RecuperacaoJournalEConf.h"

namespace Kestro::PDV::Fiscal {

// The recoveries of event 110750: a proven query moves the request.
struct TRecuperacoesEConf : JournalEConf::TTabelasEConf {
    using Recuperacao = TRecuperacaoEConf;
    using Consulta = TConsultaEConf;
    using Situacao = TSituacaoEConf;
    using Origem = TRegistroEConfFireDAC;
    using Consultas = TRegistroConsultaEConfFireDAC;
    using Porta = IFluxoRecuperacaoEConf;
    using ValidadorXML = IValidadorXMLEConf;
    using Leitor = ILeitorConsultaEConf;
    static constexpr auto IDOrigemConsulta = &TConsultaEConf::IDPedido;
    static inline const QString Nome = QStringLiteral("Recuperacao EConf");

    // Writing the request's row locks it against a concurrent send or query.
    static void Travar(Origem& origem, BancoDados::TTransacao& tx, const Consulta& consulta);
    static QString Pedido(const TTentativaEConf& t);
    static Recuperacao Ler(BancoDados::TTransacao& tx, const QString& id, const TTentativaEConf& t);
};

// (conexao, validador): EArgumentNilException "Conexao".
using TRecuperacaoEConfFireDAC = TRecuperacoesJournalEConf<TRecuperacoesEConf>;
using TFluxoRecuperacaoEConfFireDAC = TFluxoRecuperacaoJournalEConf<TRecuperacoesEConf>;

} // namespace Kestro::PDV::Fiscal
