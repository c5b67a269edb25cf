#pragma once
// The recovery of a cancellation (event 110751) whose send left the outcome
// unknown, duplicate or interrupted: a classified query proving exactly the
// reserved cancellation registered is written once as a recovery and moves
// the cancellation to REGISTRADO or SEM_VINCULO; a registration already
// known is confirmed or upgraded, never contradicted or downgraded
// ("Recuperacao do cancelamento EConf nao pode rebaixar registro vinculado").
// The flow is the recovery's port over the query journal, this store and the
// cancellation journal.
//
// Thread: main; a connection of the caller's own.
#include <memory>

#include "econf/cancellation/CancelamentoEConf.h"
#include "econf/cancellation/ConsultaCancelamentoEConfFireDAC.h"
#include "econf/cancellation/JournalCancelamentoEConf.h"
#include "econf/journal/RecuperacaoJournalEConf.h"

namespace Kestro::PDV::Fiscal {

// The recoveries of event 110751: a proven query moves the cancellation.
struct TRecuperacoesCancelamentoEConf : JournalEConf::TTabelasCancelamentoEConf {
    using Recuperacao = TRecuperacaoCancelamentoEConf;
    using Consulta = TConsultaCancelamentoEConf;
    using Situacao = TSituacaoCancelamentoEConf;
    using Origem = TJournalCancelamentoEConf;
    using Consultas = TConsultaCancelamentoEConfFireDAC;
    using Porta = IFluxoRecuperacaoCancelamentoEConf;
    using ValidadorXML = IValidadorXMLCancelamentoEConf;
    using Leitor = ILeitorConsultaCancelamentoEConf;
    static constexpr auto IDOrigemConsulta = &TConsultaCancelamentoEConf::IDCancelamento;
    static inline const QString Nome = QStringLiteral("Recuperacao do cancelamento EConf");

    // Loading the attempt in a writing transaction locks the original
    // request and the cancellation.
    static void Travar(Origem& origem, BancoDados::TTransacao& tx, const Consulta& consulta);
    static QString Pedido(const TTentativaCancelamentoEConf& t);
    static Recuperacao Ler(BancoDados::TTransacao& tx, const QString& id, const TTentativaCancelamentoEConf& t);
};

// (conexao, original, validador): EArgumentNilException "Conexao".
using TRecuperacaoCancelamentoEConfFireDAC = TRecuperacoesJournalEConf<TRecuperacoesCancelamentoEConf>;
using TFluxoRecuperacaoCancelamentoEConf = TFluxoRecuperacaoJournalEConf<TRecuperacoesCancelamentoEConf>;

} // namespace Kestro::PDV::Fiscal
