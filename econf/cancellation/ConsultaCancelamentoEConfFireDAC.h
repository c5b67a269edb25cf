#pragma once
// The journal of the queries of a cancellation's send attempt (event
// 110751): a query is committed as started before the authority is asked,
// its raw answer captured before anything reads it, then classified. A
// query proves a registration or nothing, never a rejection, and never
// allows a second send. A cancellation has at most one open query.
// Messages: "Consulta de cancelamento EConf ja iniciada ou pendente; recuperar
// evidencia antes de outra consulta" for a used identifier or an open query,
// "Consulta de cancelamento EConf ja possui outra resposta preservada",
// "Consulta de cancelamento EConf nao comprova rejeicao ou autoriza reenvio".
//
// Thread: main; a connection of the caller's own.
#include <memory>

#include "econf/cancellation/CancelamentoEConf.h"
#include "econf/cancellation/JournalCancelamentoEConf.h"
#include "econf/journal/ConsultaJournalEConf.h"

namespace Kestro::PDV::Fiscal {

// The queries of event 110751 over the cancellation's single send attempt.
struct TConsultasCancelamentoEConf : JournalEConf::TTabelasCancelamentoEConf {
    using Consulta = TConsultaCancelamentoEConf;
    using Tentativa = TTentativaCancelamentoEConf;
    using Origem = TJournalCancelamentoEConf;
    using ValidadorXML = IValidadorXMLCancelamentoEConf;
    using Leitor = ILeitorConsultaCancelamentoEConf;
    static constexpr auto IDOrigemConsulta = &TConsultaCancelamentoEConf::IDCancelamento;
    static constexpr auto IDOrigemTentativa = &TTentativaCancelamentoEConf::IDCancelamento;
    static constexpr bool IdentificadorSemEspacos = true;
    static inline const QString Nome = QStringLiteral("Consulta de cancelamento EConf");
    static inline const QString Objeto = QStringLiteral("consulta de cancelamento EConf");
    static constexpr const char* PontoIniciada = "econf.cancelamento_consulta_iniciada";
    static constexpr const char* PontoCapturada = "econf.cancelamento_consulta_capturada";

    // Loading the attempt in a writing transaction locks the original
    // request and the cancellation.
    static void Travar(Origem& origem, BancoDados::TTransacao& tx, const QString& idCancelamento);
    static QString Pedido(const Tentativa& t);
    static void Conferir(const TPedidoCancelamentoEConf& p, const TRetornoEConf& r);
};

// (conexao, original, validador): EArgumentNilException "Conexao"; a writing
// transaction locks the original request and the cancellation.
using TConsultaCancelamentoEConfFireDAC = TConsultasJournalEConf<TConsultasCancelamentoEConf>;

} // namespace Kestro::PDV::Fiscal
