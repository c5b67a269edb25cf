#pragma once
// The journal of the event queries of a send attempt of event 110750: a
// query is committed as started before the authority is asked, its raw
// answer captured before anything reads it, then classified. A query proves
// a registration or nothing; it never proves a rejection or a duplicate and
// never allows a second send. A request has at most one open query.
// Messages: "Identificador da consulta EConf obrigatorio, ate 36 caracteres",
// "Consulta EConf ja iniciada ou pendente; recuperar evidencia antes de outra
// consulta", "Consulta EConf ja possui outra resposta preservada", "Consulta
// EConf nao comprova rejeicao ou autoriza reenvio".
//
// Thread: main; a connection of the caller's own.
#include <memory>

#include "econf/EConf.h"
#include "econf/journal/ConsultaJournalEConf.h"
#include "econf/journal/EConfFireDAC.h"

namespace Kestro::PDV::Fiscal {

// The queries of event 110750 over the request's send attempts.
struct TConsultasEConf : JournalEConf::TTabelasEConf {
    using Consulta = TConsultaEConf;
    using Tentativa = TTentativaEConf;
    using Origem = TRegistroEConfFireDAC;
    using ValidadorXML = IValidadorXMLEConf;
    using Leitor = ILeitorConsultaEConf;
    static constexpr auto IDOrigemConsulta = &TConsultaEConf::IDPedido;
    static constexpr auto IDOrigemTentativa = &TTentativaEConf::IDPedido;
    static constexpr bool IdentificadorSemEspacos = false;
    static inline const QString Nome = QStringLiteral("Consulta EConf");
    static inline const QString Objeto = QStringLiteral("consulta EConf");
    static constexpr const char* PontoIniciada = "econf.consulta_iniciada";
    static constexpr const char* PontoCapturada = "econf.consulta_capturada";

    // Writing the request's row locks it against a concurrent send or query.
    static void Travar(Origem& origem, BancoDados::TTransacao& tx, const QString& idPedido);
    static QString Pedido(const Tentativa& t);
    static void Conferir(const TPedidoEConf& p, const TRetornoEConf& r);
};

// (conexao, validador): EArgumentNilException "Conexao".
using TRegistroConsultaEConfFireDAC = TConsultasJournalEConf<TConsultasEConf>;

} // namespace Kestro::PDV::Fiscal
