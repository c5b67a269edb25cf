/*
 * Applies the shared attempt journal to cancellations by giving it their tables, types, checks and
 * messages. An attempt goes through Iniciar, Capturar and Classificar in that order, and the later
 * steps need only its id because the state between them lives in the database. Each call builds a
 * short-lived Journal over the same connection and FReserva, the store that loads the prepared
 * XML. The calls to PontoFalha come after the step they name has returned.
 */
#include "econf/cancellation/JournalCancelamentoEConf.h"

#include "econf/EConfJSON.h"
#include "econf/LeitorRecuperacaoJournalEConf.h"
#include "econf/TransacaoEConf.h"
#include "econf/journal/TentativaJournalEConf.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TTransacao;
using Infraestrutura::EDatabaseError;

namespace {

// The recoveries of a cancellation, bound to it.
struct TLeituraRecuperacaoCancelamentoEConf : JournalEConf::TTabelasCancelamentoEConf {
    using Recuperacao = TRecuperacaoCancelamentoEConf;
    using Tentativa = TTentativaCancelamentoEConf;
    // These member pointers tell the shared reader which field holds the owner's id, in the
    // recovery and in the attempt, so the template needs no knowledge of either structure.
    static constexpr auto IDOrigemRecuperacao = &TRecuperacaoCancelamentoEConf::IDCancelamento;
    static constexpr auto IDOrigemTentativa = &TTentativaCancelamentoEConf::IDCancelamento;
    static inline const QString Nome = QStringLiteral("Recuperacao do cancelamento EConf");
    static inline const QString Objeto = QStringLiteral("recuperacao do cancelamento EConf");
    // The same check the gateway's reader applies to a fresh answer, so stored and new outcomes
    // are held to one rule.
    static void Conferir(const TPedidoCancelamentoEConf& p, const TRetornoEConf& r) {
        ConferirRetornoCancelamentoEConf(p, r);
    }
};

// The single send attempt of a cancellation (event 110751).
struct TTentativasCancelamentoEConf : JournalEConf::TTabelasCancelamentoEConf {
    using Tentativa = TTentativaCancelamentoEConf;
    using Resultado = TResultadoCancelamentoEConf;
    using Situacao = TSituacaoCancelamentoEConf;
    using Contexto = TRegistroCancelamentoEConfFireDAC;
    using Leitor = ILeitorRetornoCancelamentoEConf;
    static constexpr auto IDOrigem = &TTentativaCancelamentoEConf::IDCancelamento;
    // Designated initialisers must follow the declaration order of TTextos, so a reordering there
    // has to be repeated here. A text left out still compiles and takes the field's default.
    static inline const TentativaJournalEConf::TTextos Textos = {
        .NaoEncontrada = QStringLiteral("Tentativa de cancelamento EConf nao encontrada"),
        .EstadoDivergente = QStringLiteral("Estado da tentativa de cancelamento diverge do pedido"),
        .HashRetorno = QStringLiteral("Hash do retorno de cancelamento divergente"),
        .XMLDivergente = QStringLiteral("Tentativa diverge do XML de cancelamento preservado"),
        .RecuperacaoDivergente = QStringLiteral("Referencia corrente da recuperacao de cancelamento divergente"),
        .ResultadoAusente = QStringLiteral("Resultado do cancelamento ainda nao classificado"),
        .HashResultado = QStringLiteral("Hash do resultado de cancelamento ou vinculo ao retorno divergente"),
        .ClassificacaoDivergente = QStringLiteral("Classificacao preservada diverge do cancelamento"),
        .OutroRetorno = QStringLiteral("Tentativa de cancelamento ja possui outro retorno preservado"),
        .MudouCaptura = QStringLiteral("Tentativa de cancelamento mudou durante captura"),
        .OrigemMudouCaptura = QStringLiteral("Cancelamento mudou durante captura"),
        .Leitor = QStringLiteral("Leitor do retorno de cancelamento"),
        .SemResposta = QStringLiteral("Cancelamento sem resposta capturada para classificar"),
        .LeitorOutraResposta = QStringLiteral("Leitor do cancelamento devolveu outra resposta"),
        .MudouClassificacao = QStringLiteral("Tentativa de cancelamento mudou durante classificacao"),
        .OutroResultado = QStringLiteral("Cancelamento ja possui outro resultado preservado"),
        .OrigemMudouClassificacao = QStringLiteral("Cancelamento mudou durante classificacao"),
        .LeituraSemTransacao = QStringLiteral("Leitura composta de cancelamento exige transacao ativa"),
        .LeituraSemBloqueio = QStringLiteral("Leitura composta exige snapshot ou escrita com bloqueio"),
        .EnvioIniciado = QStringLiteral("Cancelamento ja possui envio iniciado; conciliar antes de reenviar"),
    };

    static TXMLPreparadoCancelamentoEConf CarregarXML(Contexto& reserva, TTransacao& tx, const QString& id) {
        return reserva.CarregarXMLNaTransacao(tx, id);
    }
    // Forwards to the function declared in the header and defined below, which the recovery store
    // calls too, so both read a recovery in one way.
    static TRecuperacaoCancelamentoEConf LerRecuperacao(TTransacao& tx, const QString& id, const Tentativa& t) {
        return LerRecuperacaoCancelamento(tx, id, t);
    }
    // Loading the prepared XML in a writing transaction locks the original
    // request and the cancellation.
    static QString TravarTentativa(Contexto& reserva, TTransacao& tx, const QString& id) {
        // Only the attempt's row tells which cancellation it belongs to, so this lookup has to
        // come before the load that takes the locks. It therefore fetches nothing but the owner's
        // id, which is used for that load; state that must be current belongs after it.
        const auto l = tx.ConsultarRegistro(
            QStringLiteral("select ID_CANCELAMENTO from TB_PDV_ECONF_CAN_TENTATIVA where ID = :ID"), {{"ID", id}});
        if (!l) throw EDatabaseError(QStringLiteral("Tentativa de cancelamento EConf nao encontrada"));
        (void)reserva.CarregarXMLNaTransacao(tx, l->Texto("ID_CANCELAMENTO"));
        return l->Texto("ID_CANCELAMENTO");
    }
    // Reusing TravarTentativa gives classification the same locks in the same order. The returned
    // id is dropped because t already carries it.
    static void TravarClassificacao(Contexto& reserva, TTransacao& tx, const Tentativa& t) {
        (void)TravarTentativa(reserva, tx, t.ID);
    }
    // Comparing the JSON texts covers every field the serialiser writes in one test. A new request
    // field takes part in this comparison only once it is written to the JSON.
    static bool MesmoPedido(const Tentativa& a, const Tentativa& b) {
        return CancelamentoEConfParaJSON(a.Preparado.Pedido) == CancelamentoEConfParaJSON(b.Preparado.Pedido);
    }
    static void Conferir(const TPedidoCancelamentoEConf& p, const TRetornoEConf& r) {
        ConferirRetornoCancelamentoEConf(p, r);
    }
};

using Journal = TentativaJournalEConf::TJournal<TTentativasCancelamentoEConf>;

} // namespace

TRecuperacaoCancelamentoEConf LerRecuperacaoCancelamento(TTransacao& tx, const QString& idRecuperacao,
                                                         const TTentativaCancelamentoEConf& tentativa) {
    return JournalEConf::LerRecuperacao<TLeituraRecuperacaoCancelamentoEConf>(tx, idRecuperacao, tentativa);
}

// The connection is copied, not moved, into both members. FConexao is declared first and so
// initialised first; a move there would leave FReserva with an empty pointer.
TJournalCancelamentoEConf::TJournalCancelamentoEConf(std::shared_ptr<BancoDados::TConexao> conexao,
                                                     std::shared_ptr<IValidadorPedidoEConf> original,
                                                     std::shared_ptr<IValidadorPedidoCancelamentoEConf> validador)
    : FConexao(conexao), FReserva(conexao, std::move(original), std::move(validador)) {}

TTentativaCancelamentoEConf TJournalCancelamentoEConf::Iniciar(const QString& idCancelamento,
                                                               const QString& idTentativa,
                                                               IValidadorXMLCancelamentoEConf* validador) {
    // Accepts 1 to 36 UTF-16 units with no space at either end. A GUID with hyphens has 36 and
    // passes; the same GUID in braces has 38 and is refused, as is " A1", whose trimmed form
    // differs.
    if (idTentativa.trimmed().isEmpty() || idTentativa.trimmed() != idTentativa || idTentativa.size() > 36)
        throw EArgumentException(
            QStringLiteral("Identificador da tentativa de cancelamento obrigatorio, ate 36 caracteres"));
    if (!validador) throw EArgumentNilException(QStringLiteral("Validador XML do cancelamento"));
    // This first load serves the validation, which runs before the transaction opens so that no
    // lock is held while it works. Its result is compared with a second load below.
    const TXMLPreparadoCancelamentoEConf antes = FReserva.CarregarXML(idCancelamento);
    // A cancellation can exist without its XML yet; that case stops here, before the validator is
    // given an empty text.
    if (antes.XML.isEmpty()) throw EDatabaseError(QStringLiteral("Cancelamento ainda nao preparado"));
    // The envelope is checked again before it may leave.
    validador->Validar(antes.Pedido, antes.XML);
    Journal::TAberta r;
    ExecutarTransacaoEConf(FConexao.get(), true, [&](TTransacao& tx) {
        // Another connection may have changed the preparation since it was validated. Requiring
        // the same XML and the same request JSON makes sure that what was validated is what the
        // attempt is opened for.
        const TXMLPreparadoCancelamentoEConf atual = FReserva.CarregarXMLNaTransacao(tx, idCancelamento);
        if (atual.XML != antes.XML ||
            CancelamentoEConfParaJSON(atual.Pedido) != CancelamentoEConfParaJSON(antes.Pedido))
            throw EDatabaseError(QStringLiteral("Preparacao de cancelamento mudou durante validacao"));
        // The hash passed is that of the copy loaded in this transaction, which ties the attempt
        // to exactly that XML.
        r = Journal(FConexao.get(), FReserva).Abrir(tx, idCancelamento, idTentativa, atual.Hash);
    });
    // Reenvio chooses only the name of the point; in both cases the caller gets the attempt that
    // Abrir returned. The point lies outside the transaction, so a failure raised here does not
    // undo it.
    if (r.Reenvio)
        PontoFalha("econf.cancelamento_reenvio");
    else
        PontoFalha("econf.cancelamento_tentativa");
    return r.Tentativa;
}

TTentativaCancelamentoEConf TJournalCancelamentoEConf::CarregarTentativa(const QString& id) {
    return Journal(FConexao.get(), FReserva).CarregarTentativa(id);
}

TTentativaCancelamentoEConf TJournalCancelamentoEConf::CarregarTentativaNaTransacao(TTransacao& tx, const QString& id) {
    return Journal(FConexao.get(), FReserva).CarregarTentativaNaTransacao(tx, id);
}

TTentativaCancelamentoEConf TJournalCancelamentoEConf::Capturar(const QString& id, const QString& xml,
                                                                const QString& erro) {
    const TTentativaCancelamentoEConf r = Journal(FConexao.get(), FReserva).Capturar(id, xml, erro);
    // A stop here leaves the answer stored but not classified; Classificar can then finish from
    // the stored text without another call to the authority.
    PontoFalha("econf.cancelamento_capturada");
    return r;
}

// Takes the attempt's id and a reader but no answer text: what is read is the captured answer, so
// the call can be repeated after a reader fails.
TResultadoCancelamentoEConf TJournalCancelamentoEConf::Classificar(const QString& id,
                                                                   ILeitorRetornoCancelamentoEConf* leitor) {
    return Journal(FConexao.get(), FReserva).Classificar(id, leitor);
}

TResultadoCancelamentoEConf TJournalCancelamentoEConf::CarregarResultado(const QString& id) {
    return Journal(FConexao.get(), FReserva).CarregarResultado(id);
}

void TJournalCancelamentoEConf::EncerrarNaoRegistrado(const QString& idTentativa) {
    Journal(FConexao.get(), FReserva).EncerrarNaoRegistrado(idTentativa);
    PontoFalha("econf.cancelamento_encerrado_nao_registrado");
}

TSituacaoCancelamentoEConf TJournalCancelamentoEConf::CarregarSituacao(const QString& idTentativa) {
    return Journal(FConexao.get(), FReserva).CarregarSituacao(idTentativa);
}

// Divides the reading between the reservation store, for the cancellations and their XML, and the
// shared attempt code, for attempts and results. Both use the same transaction and scope, so a
// listing does not mix two moments. Being static, it needs no journal object.
void TJournalCancelamentoEConf::LerEmConjuntoNaTransacao(TTransacao& tx, const TEscopoPedidosEConf& escopo) {
    TRegistroCancelamentoEConfFireDAC::LerEmConjuntoNaTransacao(tx, escopo);
    TentativaJournalEConf::LerEmConjunto<TTentativasCancelamentoEConf>(tx, escopo);
}

// Reads within the caller's transaction and opens none, so the situation agrees with whatever else
// the caller reads or writes there.
TSituacaoCancelamentoEConf TJournalCancelamentoEConf::CarregarSituacaoNaTransacao(TTransacao& tx,
                                                                                  const QString& idTentativa) {
    return Journal(FConexao.get(), FReserva).CarregarSituacaoNaTransacao(tx, idTentativa);
}

} // namespace Kestro::PDV::Fiscal
