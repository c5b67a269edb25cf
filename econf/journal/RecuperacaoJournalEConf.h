#pragma once
// The steps of a recovery store shared by the reconciliation event and its
// cancellation: a classified query proving exactly the reserved event
// registered is written once as a recovery and moves the origin to its
// state; a registration already known is confirmed or upgraded, never
// contradicted or downgraded. A traits type `T` names:
//   Recuperacao, Consulta, Origem, Consultas           the types
//   TabelaRecuperacao, TabelaOrigem, ColunaOrigem,
//   ColunaRecuperacao (TTabelasEConf)                       the SQL names
//   Nome ("Recuperacao …")                              the texts
//   IDOrigemConsulta                                    a member pointer
//   Travar(origem, tx, consulta), Pedido(tentativa), Ler(tx, id, tentativa)
// TRecuperacoesJournalEConf<T> is the store of one event's recoveries; with
// Porta (the recovery flow's port), Situacao, ValidadorXML and Leitor named
// too, TFluxoRecuperacaoJournalEConf<T> is its flow.
//
// Thread: the caller's; a connection of the caller's own.
#include <QString>
#include <QStringList>
#include <memory>

#include "econf/CamposJournalEConf.h"
#include "econf/EConf.h"
#include "econf/TransacaoEConf.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/Identificador.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::Fiscal::RecuperacaoJournalEConf {

using JournalEConf::Registrado;

template <class C>
bool ComprovaRegistro(const C& c) {
    return c.Estado == u"CLASSIFICADA" && Registrado(c.Retorno.Tipo);
}

template <class T>
typename T::Recuperacao Carregar(BancoDados::TConexao* conexao, typename T::Origem& origem, const QString& id) {
    typename T::Recuperacao r;
    ExecutarTransacaoEConf(conexao, false, [&](BancoDados::TTransacao& tx) {
        const auto l = tx.ConsultarRegistro(QStringLiteral("select ID_TENTATIVA from ") + T::TabelaRecuperacao +
                                                QStringLiteral(" where ID = :ID"),
                                            {{"ID", id}});
        if (!l) throw Infraestrutura::EDatabaseError(T::Nome + QStringLiteral(" nao encontrada"));
        r = T::Ler(tx, id, origem.CarregarTentativaNaTransacao(tx, l->Texto("ID_TENTATIVA")));
    });
    return r;
}

// A query already applied gives its recovery back; every refusal writes nothing.
template <class T>
typename T::Recuperacao Aplicar(BancoDados::TConexao* conexao, typename T::Origem& origem,
                                typename T::Consultas& consultas, const QString& idConsulta) {
    using Infraestrutura::EDatabaseError;
    const typename T::Consulta antes = consultas.Carregar(idConsulta);
    if (!ComprovaRegistro(antes))
        throw EDatabaseError(QStringLiteral("Consulta EConf ainda nao comprova registro para recuperar"));
    typename T::Recuperacao r;
    ExecutarTransacaoEConf(conexao, true, [&](BancoDados::TTransacao& tx) {
        T::Travar(origem, tx, antes);
        const typename T::Consulta l = consultas.CarregarNaTransacao(tx, idConsulta);
        if (!ComprovaRegistro(l) || l.*T::IDOrigemConsulta != antes.*T::IDOrigemConsulta ||
            l.IDTentativa != antes.IDTentativa || l.HashXML != antes.HashXML || l.HashRetorno != antes.HashRetorno ||
            l.HashResultado != antes.HashResultado || T::Pedido(l.Tentativa) != T::Pedido(antes.Tentativa))
            throw EDatabaseError(QStringLiteral("Evidencia EConf mudou antes da recuperacao"));
        const auto s = origem.CarregarSituacaoNaTransacao(tx, l.IDTentativa);
        if (const auto existente = tx.ConsultarRegistro(QStringLiteral("select ID from ") + T::TabelaRecuperacao +
                                                            QStringLiteral(" where ID_CONSULTA = :C"),
                                                        {{"C", idConsulta}})) {
            r = T::Ler(tx, existente->Texto("ID"), s.Tentativa);
            return;
        }
        static const QStringList recuperaveis = {QStringLiteral("TRANSMITINDO"), QStringLiteral("DESCONHECIDO"),
                                                 QStringLiteral("DUPLICIDADE"), QStringLiteral("REGISTRADO"),
                                                 QStringLiteral("SEM_VINCULO")};
        if (!recuperaveis.contains(s.Estado))
            throw EDatabaseError(QStringLiteral("Situacao fiscal EConf exige conciliacao propria antes de recuperar"));
        if (Registrado(s.Retorno.Tipo)) {
            if (s.Retorno.Protocolo != l.Retorno.Protocolo)
                throw EDatabaseError(QStringLiteral("Protocolo da consulta EConf diverge do registro preservado"));
            if (s.Retorno.Tipo == TTipoRetornoEConf::reRegistradoVinculado &&
                l.Retorno.Tipo == TTipoRetornoEConf::reRegistradoSemVinculo)
                throw EDatabaseError(T::Nome + QStringLiteral(" nao pode rebaixar registro vinculado"));
        }
        const QString id = NovoIdentificador();
        const QString estado = TipoRetornoEConfParaEstado(l.Retorno.Tipo);
        tx.Executar(QStringLiteral("insert into ") + T::TabelaRecuperacao + QStringLiteral(" (ID, ") + T::ColunaOrigem +
                        QStringLiteral(", ID_TENTATIVA, ID_CONSULTA, ESTADO, PROTOCOLO, HASH_XML, HASH_RETORNO, "
                                       "HASH_RESULTADO) values (:ID, :O, :T, :C, :E, :PR, :HX, :HR, :HD)"),
                    {{"ID", id},
                     {"O", l.*T::IDOrigemConsulta},
                     {"T", l.IDTentativa},
                     {"C", idConsulta},
                     {"E", estado},
                     {"PR", l.Retorno.Protocolo},
                     {"HX", l.HashXML},
                     {"HR", l.HashRetorno},
                     {"HD", l.HashResultado}});
        if (tx.Executar(QStringLiteral("update ") + T::TabelaOrigem + QStringLiteral(" set ESTADO = :E, ") +
                            T::ColunaRecuperacao + QStringLiteral(" = :R where ID = :O and ESTADO = :ANTES"),
                        {{"E", estado}, {"R", id}, {"O", l.*T::IDOrigemConsulta}, {"ANTES", s.Estado}}) != 1)
            throw EDatabaseError(QStringLiteral("Situacao EConf mudou durante recuperacao"));
        r = T::Ler(tx, id, origem.CarregarTentativaNaTransacao(tx, l.IDTentativa));
    });
    return r;
}

} // namespace Kestro::PDV::Fiscal::RecuperacaoJournalEConf

namespace Kestro::PDV::Fiscal {

// The recoveries of one event, over its attempt journal `T::Origem` and its
// query journal `T::Consultas`, both built from the connection and the
// validators given.
template <class T>
class TRecuperacoesJournalEConf {
public:
    // EArgumentNilException "Conexao".
    template <class... V>
    explicit TRecuperacoesJournalEConf(std::shared_ptr<BancoDados::TConexao> conexao, V... validadores)
        : FConexao(JournalEConf::ExigirConexao(std::move(conexao))), FOrigem(FConexao, validadores...),
          FConsultas(FConexao, validadores...) {}

    typename T::Recuperacao Carregar(const QString& id) {
        return RecuperacaoJournalEConf::Carregar<T>(FConexao.get(), FOrigem, id);
    }
    // A query already applied gives its recovery back; "Consulta EConf ainda
    // nao comprova registro para recuperar", "Situacao fiscal EConf exige
    // conciliacao propria antes de recuperar", "Protocolo da consulta EConf
    // diverge do registro preservado", "<Recuperacao> nao pode rebaixar
    // registro vinculado" write nothing.
    typename T::Recuperacao Aplicar(const QString& idConsulta) {
        return RecuperacaoJournalEConf::Aplicar<T>(FConexao.get(), FOrigem, FConsultas, idConsulta);
    }

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
    typename T::Origem FOrigem;
    typename T::Consultas FConsultas;
};

// The recovery flow's port over the event's query journal, its recovery
// store and its attempt journal.
template <class T>
class TFluxoRecuperacaoJournalEConf final : public T::Porta {
public:
    template <class... V>
    explicit TFluxoRecuperacaoJournalEConf(const std::shared_ptr<BancoDados::TConexao>& conexao, V... validadores)
        : FConsultas(conexao, validadores...), FRecuperacoes(conexao, validadores...),
          FOrigem(conexao, validadores...) {}

    typename T::Consulta Iniciar(const QString& idTentativa, const QString& idConsulta,
                                 typename T::ValidadorXML* validador) override {
        return FConsultas.Iniciar(idTentativa, idConsulta, validador);
    }
    typename T::Consulta Carregar(const QString& id) override { return FConsultas.Carregar(id); }
    typename T::Consulta Capturar(const QString& id, const QString& xml, const QString& erro) override {
        return FConsultas.Capturar(id, xml, erro);
    }
    typename T::Consulta Classificar(const QString& id, typename T::Leitor* leitor) override {
        return FConsultas.Classificar(id, leitor);
    }
    typename T::Recuperacao Aplicar(const QString& idConsulta) override { return FRecuperacoes.Aplicar(idConsulta); }
    typename T::Situacao Situacao(const QString& idTentativa) override { return FOrigem.CarregarSituacao(idTentativa); }

private:
    typename T::Consultas FConsultas;
    TRecuperacoesJournalEConf<T> FRecuperacoes;
    typename T::Origem FOrigem;
};

} // namespace Kestro::PDV::Fiscal
