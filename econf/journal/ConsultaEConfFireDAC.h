#pragma once
// The journal of the event queries of a send attempt of event 110750: a
// query is committed as started before the authority is asked, its raw
// answer captured before anything reads it, then classified. A query proves
// a registration or nothing; it never proves a rejection or a duplicate and
// never allows a second send. A request has at most one open query.
//
// Thread: main; a connection of the caller's own.
#include <memory>

#include "econf/EConf.h"
#include "econf/journal/EConfFireDAC.h"

namespace Kestro::PDV::Fiscal {

class TRegistroConsultaEConfFireDAC {
public:
    // EArgumentNilException "Conexao".
    TRegistroConsultaEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                  std::shared_ptr<IValidadorPedidoEConf> validador);

    // EArgumentException "Identificador da consulta EConf obrigatorio, ate 36
    // caracteres"; "Consulta EConf ja iniciada ou pendente; recuperar
    // evidencia antes de outra consulta".
    TConsultaEConf Iniciar(const QString& idTentativa, const QString& idConsulta, IValidadorXMLEConf* validador);
    TConsultaEConf Carregar(const QString& id);
    // EInvalidOpException "Consulta composta EConf exige transacao ativa" or
    // "... exige snapshot ou escrita com bloqueio"; a writing one locks the request.
    TConsultaEConf CarregarNaTransacao(BancoDados::TTransacao& tx, const QString& id);
    // The same answer again is harmless; another "Consulta EConf ja possui outra resposta preservada".
    TConsultaEConf Capturar(const QString& id, const QString& xml, const QString& erro);
    // EArgumentException "Consulta EConf nao comprova rejeicao ou autoriza
    // reenvio" for a reader that answers a rejection or a duplicate.
    TConsultaEConf Classificar(const QString& id, ILeitorConsultaEConf* leitor);

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
    TRegistroEConfFireDAC FOrigem;
};

} // namespace Kestro::PDV::Fiscal
