/*
 * Reserves, prints and settles administrative TEF receipt copies so that a copy is not printed
 * twice by accident. Executar commits a reservation through Reservar, prints with no transaction
 * open, then records the outcome through Finalizar. Both database steps validate the request, open
 * their own transaction and go through Localizar, which takes the row locks and rechecks the copy.
 * The attempt's key and version tie the two steps together, so a result is applied to the copy
 * only while its attempt still holds the reservation.
 */
#include "payments/tef/ImpressaoAdministrativaSiTef.h"

#include <QUuid>
#include <limits>

#include "foundation/core/PontoFalha.h"
#include "foundation/database/Transacao.h"
#include "payments/tef/AdministracaoSiTef.h"

namespace Kestro::PDV::TEF {

using namespace BancoDados;

namespace {

const QString Expirada = QStringLiteral("Reserva de impressao expirada");
// These two values are written both to ESTADO on the copy row and to RESULTADO on the attempt row,
// and Finalizar compares them across both. Some SQL texts below spell the states out, so the
// constants and those literals have to change together.
const QString Confirmada = QStringLiteral("CONFIRMADA");
const QString Incerta = QStringLiteral("INCERTA");
const QString Imprimindo = QStringLiteral("IMPRIMINDO");

// Being noreturn, it lets a check stand alone: after the null test on via in Localizar, for
// example, the pointer can be used without an else.
[[noreturn]] void Recusar(const char* mensagem) { throw EImpressaoAdministrativa(QString::fromUtf8(mensagem)); }

// An empty message becomes a default TValor instead of an empty text; a longer one is cut to its
// first 1000 characters.
TValor Erro(const QString& erro) { return erro.isEmpty() ? TValor() : TValor(erro.left(1000)); }

// The size test admits only the form without braces, which are added here for parsing. QUuid
// yields a null value for unparsable text, so isNull rejects that as well as the all-zero GUID.
bool Guid(const QString& t) { return t.size() == 36 && !QUuid(u'{' + t + u'}').isNull(); }

// The copy as the request finds it, its row locked.
struct TViaLocalizada {
    QString Texto, Hash, Estado, Tentativa;
    int64_t Versao = 0;
    bool Viva = false; // RESERVADA_ATE after the database's clock
};

// Locks in a fixed order: terminal, operation, copy. Reservar and Finalizar both come through
// here, so two requests for one terminal wait for each other instead of interleaving. The locks
// belong to tx, so what is returned holds only until that transaction ends.
TViaLocalizada Localizar(TTransacao& tx, const std::shared_ptr<TConexao>& conexao,
                         const TPedidoImpressaoAdministrativa& p) {
    TravarTerminalAdministrativo(tx, p.Terminal);
    if (!tx.ConsultarRegistro(
            QStringLiteral("select ID from TB_PDV_TEF_ADMIN where ID = :I and TERMINAL = :T with lock"),
            {{"I", p.Administracao}, {"T", p.Terminal}}))
        Recusar("Administracao nao pertence ao terminal");
    TRegistroAdministracaoSiTefFireDAC registro(conexao);
    const TAdministracaoSiTef a = registro.Carregar(tx, p.Administracao);
    // Owning the operation is not enough: the request must also name the CNPJ and route it ran
    // under, and the operation must have reached asConcluida.
    if (a.Pedido.CNPJ != p.CNPJ || a.Pedido.Rota != p.Rota || a.Estado != asConcluida)
        Recusar("Impressao exige contexto e administracao concluidos");
    // Points into vias, so that list has to stay alive and unchanged until the last use of via
    // below.
    const TViaAdministracaoSiTef* via = nullptr;
    const QList<TViaAdministracaoSiTef> vias = registro.Comprovantes(tx, p.Administracao, p.Terminal);
    for (const TViaAdministracaoSiTef& v : vias)
        if (v.Via == p.Via) via = &v;
    if (!via) Recusar("Via administrativa nao encontrada");
    // Expiry is decided by the database clock, so the workstation's clock has no influence. A null
    // RESERVADA_ATE makes the comparison unknown, and the case then yields 0, not live.
    const std::optional<TRegistro> r =
        tx.ConsultarRegistro(QStringLiteral("select TEXTO, RESPOSTA_HASH, ESTADO, VERSAO, TENTATIVA_ATUAL, "
                                            "case when RESERVADA_ATE > CURRENT_TIMESTAMP then 1 else 0 end as VIVA "
                                            "from TB_PDV_TEF_ADM_IMP where ID_ADMIN = :I and VIA = :V with lock"),
                             {{"I", p.Administracao}, {"V", p.Via}});
    // The locked row must still carry the text and hash that the journal returned for this copy;
    // otherwise the text to print would not be the one on record.
    if (!r || r->Texto("TEXTO") != via->Texto || r->Texto("RESPOSTA_HASH") != via->HashResposta)
        Recusar("Via mudou antes da reserva");
    return {r->Texto("TEXTO"),           r->Texto("RESPOSTA_HASH"), r->Texto("ESTADO"),
            r->Texto("TENTATIVA_ATUAL"), r->Inteiro64("VERSAO"),    r->Inteiro("VIVA") == 1};
}

// Any other state, PENDENTE and IMPRIMINDO included, is reported as busy.
TSituacaoImpressaoAdministrativa DoEstado(const QString& estado) {
    if (estado == Confirmada) return iaConfirmada;
    if (estado == Incerta) return iaIncerta;
    return iaOcupada;
}

} // namespace

void TPedidoImpressaoAdministrativa::Validar() const {
    // The route is trimmed only for the blank test; its limit of 64 counts surrounding spaces too.
    if (Administracao.size() != 36 || Chave.size() != 36 || CNPJ.size() != 14 || Rota.trimmed().isEmpty() ||
        Rota.size() > 64 || (Via != 1 && Via != 2) || Terminal < 1 || Terminal > 32767 || Operador <= 0)
        Recusar("Pedido de impressao administrativa invalido");
    // Compares with the plain characters 0 to 9, so digits of other scripts are refused. The check
    // digits are not computed.
    for (const QChar c : CNPJ)
        if (c < u'0' || c > u'9') Recusar("CNPJ de impressao invalido");
    if (!Guid(Administracao) || !Guid(Chave)) Recusar("Identidade de impressao invalida");
}

TImpressaoAdministrativaSiTefFireDAC::TImpressaoAdministrativaSiTefFireDAC(std::shared_ptr<TConexao> conexao)
    : FConexao(conexao ? std::move(conexao) : throw EArgumentNilException(QStringLiteral("Conexao"))) {}

TReservaImpressaoAdministrativa TImpressaoAdministrativaSiTefFireDAC::Reservar(const TPedidoImpressaoAdministrativa& p,
                                                                               int segundos) {
    p.Validar();
    if (segundos < 30 || segundos > 3600) Recusar("Prazo de impressao invalido");
    // The reservation must be committed before anything prints. Inside a caller's transaction it
    // could still be rolled back after the paper came out.
    if (FConexao->EmTransacao()) Recusar("Reserva exige transacao propria");
    TReservaImpressaoAdministrativa reserva;
    reserva.Pedido = p;
    reserva.Situacao = iaOcupada;
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Padrao());
    TViaLocalizada via = Localizar(tx, FConexao, p);
    reserva.Texto = via.Texto;
    reserva.HashResposta = via.Hash;

    // Nothing releases an expired reservation in the background: the next request finds it.
    if (via.Estado == Imprimindo && !via.Viva) {
        // Closes the attempt only if it is still open and has the copy's version. Any count other
        // than 1 means the copy and its attempt disagree, and the request is refused before the
        // commit.
        if (tx.Executar(
                QStringLiteral("update TB_PDV_TEF_ADM_IMP_TENT set RESULTADO = 'INCERTA', CONCLUIDA_EM = "
                               "CURRENT_TIMESTAMP, ERRO = :E where ID = :K and ID_ADMIN = :I and VIA = :V "
                               "and VERSAO = :VER and RESULTADO is null and CONCLUIDA_EM is null"),
                {{"E", Expirada}, {"K", via.Tentativa}, {"I", p.Administracao}, {"V", p.Via}, {"VER", via.Versao}}) !=
            1)
            Recusar("Tentativa expirada inconsistente");
        tx.Executar(QStringLiteral("update TB_PDV_TEF_ADM_IMP set ESTADO = 'INCERTA', TENTATIVA_ATUAL = null, "
                                   "RESERVADA_ATE = null, ULTIMO_ERRO = :E where ID_ADMIN = :I and VIA = :V"),
                    {{"E", Expirada}, {"I", p.Administracao}, {"V", p.Via}});
        // The local state follows the update so that the decisions below see it: a plain request
        // now gets iaIncerta, while a reprint may reserve the copy in this same call.
        via.Estado = Incerta;
        via.Tentativa.clear();
    }

    // Searches by key alone, so a key already used for another copy or operation is found and
    // refused instead of failing at the insert.
    const std::optional<TRegistro> t = tx.ConsultarRegistro(
        QStringLiteral("select ID_ADMIN, VIA, VERSAO, OPERADOR, REIMPRESSAO, RESPOSTA_HASH, TEXTO_ENVIADO from "
                       "TB_PDV_TEF_ADM_IMP_TENT where ID = :K"),
        {{"K", p.Chave}});
    if (t) {
        // A retry with the same key never starts a second print.
        if (t->Texto("ID_ADMIN") != p.Administracao || t->Inteiro("VIA") != p.Via ||
            t->Inteiro("OPERADOR") != p.Operador || (t->Inteiro("REIMPRESSAO") == 1) != p.Reimpressao ||
            t->Texto("RESPOSTA_HASH") != via.Hash || t->Texto("TEXTO_ENVIADO") != via.Texto)
            Recusar("Chave de impressao ja pertence a outra tentativa");
        // Nova stays false, so Executar prints nothing and Finalizar would refuse this
        // reservation. The situation comes from the copy's present state: if the attempt has just
        // expired, the retry gets iaIncerta.
        reserva.Versao = t->Inteiro64("VERSAO");
        reserva.Situacao = DoEstado(via.Estado);
    } else if (via.Estado == Imprimindo) {
        reserva.Situacao = iaOcupada;
    } else if (!p.Reimpressao && (via.Estado == Confirmada || via.Estado == Incerta)) {
        reserva.Situacao = DoEstado(via.Estado);
    } else {
        // What reaches this point is a first print of a PENDENTE copy or a reprint; a reprint
        // needs an earlier attempt to repeat.
        if (p.Reimpressao && via.Estado == u"PENDENTE") Recusar("Via sem tentativa anterior; imprima normalmente");
        // Looks for a live reservation on any other copy of the terminal. One that has expired
        // does not block, even though its row still says IMPRIMINDO. The terminal lock keeps
        // another request from reserving between this query and the insert.
        const bool outra =
            tx.ConsultarRegistro(QStringLiteral("select first 1 I.ID_ADMIN from TB_PDV_TEF_ADM_IMP I join "
                                                "TB_PDV_TEF_ADMIN A on A.ID = I.ID_ADMIN where A.TERMINAL = :T and "
                                                "I.ESTADO = 'IMPRIMINDO' and I.RESERVADA_ATE > CURRENT_TIMESTAMP and "
                                                "not (I.ID_ADMIN = :I and I.VIA = :V)"),
                                 {{"T", p.Terminal}, {"I", p.Administracao}, {"V", p.Via}})
                .has_value();
        if (outra) {
            reserva.Situacao = iaOcupada;
        } else {
            // Guards the increment below against overflow.
            if (via.Versao < 0 || via.Versao == std::numeric_limits<int64_t>::max())
                Recusar("Versao de impressao invalida");
            // A copy at version 0 gets attempt version 1, so a real attempt is never 0, which is
            // the value Finalizar refuses.
            reserva.Versao = via.Versao + 1;
            tx.Executar(QStringLiteral("insert into TB_PDV_TEF_ADM_IMP_TENT (ID, ID_ADMIN, VIA, VERSAO, OPERADOR, "
                                       "REIMPRESSAO, RESPOSTA_HASH, TEXTO_ENVIADO) values (:K, :I, :V, :VER, :O, :R, "
                                       ":H, :T)"),
                        {{"K", p.Chave},
                         {"I", p.Administracao},
                         {"V", p.Via},
                         {"VER", reserva.Versao},
                         {"O", p.Operador},
                         {"R", p.Reimpressao ? 1 : 0},
                         {"H", via.Hash},
                         {"T", via.Texto}});
            // The seconds go into the SQL text, which is acceptable because they are an int
            // already limited to 30..3600; the other values are bound.
            tx.Executar(QStringLiteral("update TB_PDV_TEF_ADM_IMP set ESTADO = 'IMPRIMINDO', VERSAO = :VER, "
                                       "TENTATIVA_ATUAL = :K, RESERVADA_ATE = dateadd(%1 second to "
                                       "CURRENT_TIMESTAMP), ULTIMO_ERRO = null where ID_ADMIN = :I and VIA = :V")
                            .arg(segundos),
                        {{"VER", reserva.Versao}, {"K", p.Chave}, {"I", p.Administracao}, {"V", p.Via}});
            reserva.Situacao = iaReservada;
            reserva.Nova = true;
        }
    }
    // Also commits an expiry recorded above when no new attempt was created.
    tx.Confirmar();
    return reserva;
}

bool TImpressaoAdministrativaSiTefFireDAC::Finalizar(const TReservaImpressaoAdministrativa& reserva, bool sucesso,
                                                     const QString& erro) {
    const TPedidoImpressaoAdministrativa& p = reserva.Pedido;
    p.Validar();
    // Only the call that created the attempt may settle it; a repeated request carries Nova false.
    if (!reserva.Nova || reserva.Versao == 0) Recusar("Reserva de impressao invalida");
    if (FConexao->EmTransacao()) Recusar("Finalizacao exige transacao propria");
    const QString resultado = sucesso ? Confirmada : Incerta;
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Padrao());
    const TViaLocalizada via = Localizar(tx, FConexao, p);
    const std::optional<TRegistro> t = tx.ConsultarRegistro(
        QStringLiteral("select ID_ADMIN, VIA, VERSAO, OPERADOR, REIMPRESSAO, RESPOSTA_HASH, TEXTO_ENVIADO, "
                       "RESULTADO, RETORNO_TARDIO from TB_PDV_TEF_ADM_IMP_TENT where ID = :K with lock"),
        {{"K", p.Chave}});
    // Text and hash must agree in three places: the attempt, the reservation in memory and the
    // copy row.
    if (!t || t->Texto("ID_ADMIN") != p.Administracao || t->Inteiro("VIA") != p.Via ||
        t->Inteiro64("VERSAO") != reserva.Versao || t->Inteiro("OPERADOR") != p.Operador ||
        (t->Inteiro("REIMPRESSAO") == 1) != p.Reimpressao || t->Texto("TEXTO_ENVIADO") != reserva.Texto ||
        reserva.Texto != via.Texto || t->Texto("RESPOSTA_HASH") != reserva.HashResposta ||
        reserva.HashResposta != via.Hash)
        Recusar("Retorno diverge da tentativa de impressao");

    const QString anterior = t->Nulo("RESULTADO") ? QString() : t->Texto("RESULTADO");
    bool registrado = false;
    if (anterior == resultado && via.Versao == reserva.Versao && via.Estado == resultado) {
        registrado = true; // the same call again
    } else if (!anterior.isEmpty() || via.Versao != reserva.Versao || via.Tentativa != p.Chave ||
               via.Estado != Imprimindo) {
        // Too late: the reservation went to another attempt or expired.
        if (anterior != Confirmada && t->Nulo("RETORNO_TARDIO"))
            tx.Executar(QStringLiteral("update TB_PDV_TEF_ADM_IMP_TENT set RETORNO_TARDIO = :R, ERRO_TARDIO = :E, "
                                       "RETORNO_TARDIO_EM = CURRENT_TIMESTAMP where ID = :K"),
                        {{"R", resultado}, {"E", Erro(erro)}, {"K", p.Chave}});
    } else {
        tx.Executar(QStringLiteral("update TB_PDV_TEF_ADM_IMP_TENT set RESULTADO = :R, ERRO = :E, CONCLUIDA_EM = "
                                   "CURRENT_TIMESTAMP where ID = :K"),
                    {{"R", resultado}, {"E", Erro(erro)}, {"K", p.Chave}});
        // The coalesce keeps the date of the first confirmation when a reprint is confirmed later.
        const QString confirmacao =
            sucesso ? QStringLiteral(", CONFIRMADA_EM = CURRENT_TIMESTAMP, PRIMEIRA_CONFIRMACAO_EM = "
                                     "coalesce(PRIMEIRA_CONFIRMACAO_EM, CURRENT_TIMESTAMP)")
                    : QString();
        tx.Executar(QStringLiteral("update TB_PDV_TEF_ADM_IMP set ESTADO = :R, TENTATIVA_ATUAL = null, RESERVADA_ATE "
                                   "= null, ULTIMO_ERRO = :E%1 where ID_ADMIN = :I and VIA = :V")
                        .arg(confirmacao),
                    {{"R", resultado}, {"E", Erro(erro)}, {"I", p.Administracao}, {"V", p.Via}});
        registrado = true;
    }
    tx.Confirmar();
    return registrado;
}

TImprimirAdministracaoSiTef::TImprimirAdministracaoSiTef(std::shared_ptr<IRegistroImpressaoAdministrativa> registro,
                                                         std::shared_ptr<Impressao::IImpressoraTexto> impressora)
    : FRegistro(std::move(registro)), FImpressora(std::move(impressora)) {
    // Tests the members, because the parameters have already been moved from.
    if (!FRegistro || !FImpressora) throw EArgumentNilException(QStringLiteral("Registro/Impressora"));
}

TSituacaoImpressaoAdministrativa TImprimirAdministracaoSiTef::Executar(const TPedidoImpressaoAdministrativa& p) {
    p.Validar();
    const TReservaImpressaoAdministrativa reserva = FRegistro->Reservar(p, 120);
    if (!reserva.Nova) return reserva.Situacao;
    // Outside the try: an exception here leaves the copy IMPRIMINDO until a request after the
    // deadline turns it into INCERTA.
    PontoFalha("tef.via_administrativa.reservada");
    try {
        FImpressora->Validar(reserva.Texto);
        FImpressora->Imprimir(reserva.Texto);
        PontoFalha("tef.via_administrativa.impressa");
        // If this throws, the paper may already be out; the handler then tries to record the
        // attempt as uncertain, not as unprinted.
        const bool registrada = FRegistro->Finalizar(reserva, true, QString());
        PontoFalha("tef.via_administrativa.confirmada");
        return registrada ? iaConfirmada : iaIncerta;
    } catch (const std::exception& e) {
        const QString mensagem = Kestro::MensagemExcecao(e);
        try {
            (void)FRegistro->Finalizar(reserva, false, mensagem);
        } catch (const std::exception& f) {
            throw EImpressaoAdministrativa(
                mensagem + QStringLiteral(" | Falha ao registrar a falha de impressao administrativa: ") +
                Kestro::MensagemExcecao(f));
        }
        // Rethrows the original exception with its own type; only a failure to record replaces it.
        throw;
    }
}

} // namespace Kestro::PDV::TEF
