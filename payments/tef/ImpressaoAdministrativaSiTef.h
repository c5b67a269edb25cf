#pragma once
// The receipt copies of the SiTef administration printed under print
// reservations, on the copy rows of the journal (TB_PDV_TEF_ADM_IMP) with
// one row per attempt (TB_PDV_TEF_ADM_IMP_TENT):
//   PENDENTE -> IMPRIMINDO (the attempt's key, RESERVADA_ATE = the database
//   clock + the seconds) -> CONFIRMADA or INCERTA; an expired reservation
//   becomes INCERTA ("Reserva de impressao expirada") when the copy is next asked for.
// A copy prints by itself once; an uncertain one again only on a reprint;
// only one administrative copy of a terminal prints at a time; a result that
// arrives after its attempt lost the reservation changes only the attempt's
// late-result columns. Every step runs in a transaction of its own under the
// terminal's lock row; printing happens between the two. Only a CONCLUIDA
// operation whose CNPJ and route are the request's prints.
//
// Errors: EImpressaoAdministrativa for every refusal; EArgumentNilException
// "Conexao", "Registro/Impressora". Main thread only.
#include <QString>
#include <memory>

#include "foundation/core/Excecao.h"
#include "foundation/database/Conexao.h"
#include "printing/ImpressoraTexto.h"

namespace Kestro::PDV::TEF {

KESTRO_DECLARAR_EXCECAO(EImpressaoAdministrativa, Exception);

struct TPedidoImpressaoAdministrativa {
    QString Administracao; // the operation's ID
    QString Chave;         // the attempt's key: a new GUID text per attempt
    QString CNPJ;          // 14 digits
    QString Rota;          // route signature, 1..64
    int Terminal = 0;
    int Via = 0; // 1 customer, 2 shop
    int Operador = 0;
    bool Reimpressao = false;

    // "Pedido de impressao administrativa invalido", "CNPJ de impressao
    // invalido", "Identidade de impressao invalida".
    void Validar() const;
};

enum class TSituacaoImpressaoAdministrativa {
    iaReservada, // a new attempt may print now
    iaConfirmada,
    iaIncerta,
    iaOcupada
};
using enum TSituacaoImpressaoAdministrativa;

struct TReservaImpressaoAdministrativa {
    TPedidoImpressaoAdministrativa Pedido;
    QString Texto;
    QString HashResposta;
    int64_t Versao = 0;
    TSituacaoImpressaoAdministrativa Situacao = iaOcupada;
    bool Nova = false; // this call created the attempt
};

class IRegistroImpressaoAdministrativa {
public:
    virtual ~IRegistroImpressaoAdministrativa() = default;
    virtual TReservaImpressaoAdministrativa Reservar(const TPedidoImpressaoAdministrativa& pedido, int segundos) = 0;
    // False: a late result, kept only on the attempt.
    virtual bool Finalizar(const TReservaImpressaoAdministrativa& reserva, bool sucesso, const QString& erro) = 0;
};

class TImpressaoAdministrativaSiTefFireDAC final : public IRegistroImpressaoAdministrativa {
public:
    explicit TImpressaoAdministrativaSiTefFireDAC(std::shared_ptr<BancoDados::TConexao> conexao);

    // "Prazo de impressao invalido" outside 30..3600 s, "Reserva exige
    // transacao propria", "Administracao nao pertence ao terminal",
    // "Impressao exige contexto e administracao concluidos", "Via
    // administrativa nao encontrada", "Via mudou antes da reserva",
    // "Tentativa expirada inconsistente", "Chave de impressao ja pertence a
    // outra tentativa", "Via sem tentativa anterior; imprima normalmente",
    // "Versao de impressao invalida"; the journal's integrity errors.
    TReservaImpressaoAdministrativa Reservar(const TPedidoImpressaoAdministrativa& pedido, int segundos) override;
    // "Reserva de impressao invalida", "Finalizacao exige transacao
    // propria", "Retorno diverge da tentativa de impressao".
    bool Finalizar(const TReservaImpressaoAdministrativa& reserva, bool sucesso, const QString& erro) override;

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
};

class TImprimirAdministracaoSiTef {
public:
    TImprimirAdministracaoSiTef(std::shared_ptr<IRegistroImpressaoAdministrativa> registro,
                                std::shared_ptr<Impressao::IImpressoraTexto> impressora);
    // A 120-second reservation; an answer other than a new reservation
    // prints nothing. A printer failure (its validation included) is
    // recorded as uncertain and raised again; a failure to record it is
    // appended after " | Falha ao registrar a falha de impressao administrativa: ".
    TSituacaoImpressaoAdministrativa Executar(const TPedidoImpressaoAdministrativa& pedido);

private:
    std::shared_ptr<IRegistroImpressaoAdministrativa> FRegistro;
    std::shared_ptr<Impressao::IImpressoraTexto> FImpressora;
};

} // namespace Kestro::PDV::TEF
