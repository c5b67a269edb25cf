/*
 * Keeps the print queue of corrected legacy coupons as a thin layer over the shared reservation
 * code, bound here to the correction's own tables. What is specific is the CorrecaoAtiva
 * condition, the row locks and the terminal filter for expiry; attempts and outcomes are left to
 * Reservas. Pendentes lists identifiers, Documento loads one, Iniciar reads it again under locks
 * and hands out a reservation, and Confirmar or RegistrarFalha closes that reservation. Listing
 * and loading share one condition, so an identifier that was listed can still be refused when its
 * coupon changed in between.
 */
#include "nfce/legacy/ImpressaoCorrecaoLegada.h"

#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/printing/ReservasImpressaoFireDAC.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;

namespace {

// The correction C is printable: authorised, its coupon still issued with
// this authorisation, and no cancellation answered in the legacy journal.
const QString CorrecaoAtiva = QStringLiteral(
    "C.ESTADO = 'AUTORIZADO' and exists (select 1 from TB_CUPOM K where K.ECF = C.TERMINAL and K.DT_EMISSAO = "
    "C.EMISSAO_ORIGINAL and K.SITUACAO = 'F' and K.DFE_CHAVE = C.CHAVE and K.DFE_PROTOCOLO = C.PROTOCOLO) and not "
    "exists (select 1 from TB_PDV_FISC_LEG_TENT J where J.CHAVE = C.CHAVE and J.AMBIENTE = C.AMBIENTE and "
    "J.CONCLUIDA_EM is not null and J.CSTAT in (101, 151, 155))");

// The one reservation type used here: Iniciar refuses offline documents before it reserves, so
// what reaches Reservar is an authorised correction.
const QString TipoAutorizada = QStringLiteral("AUTORIZADA");

} // namespace

// Documento takes the unit of work as a parameter so that the same query serves the plain read and
// the check inside Iniciar's locking transaction.
class TImpressaoCorrecaoLegada::TImpl {
public:
    explicit TImpl(std::shared_ptr<TConexao> conexao) : Reservas(std::move(conexao), TabelasImpressaoCorrecaoLegada) {}

    TReservasImpressao Reservas;

    // The condition is a fragment for a query built by Reservas: it needs that query to name the
    // reservation row I, and :T to be the terminal. With todas true, prints still in progress do
    // not wait for their time to run out.
    int ExpirarInterrompidas(int terminal, bool todas) {
        return Reservas.ExpirarInterrompidas(
            QStringLiteral("exists (select 1 from TB_PDV_LEG_DOC_CORR C where C.ID = I.ID_DOCUMENTO and C.TERMINAL = "
                           ":T)"),
            terminal, todas);
    }

    // An unknown identifier, a correction of another terminal and one that is no longer active all
    // give no row, and so the same refusal.
    TDocumentoImpressaoNFCe Documento(TUnidadeTrabalho& u, const QString& correcao, int terminal) {
        const auto r = u.Registro(
            QStringLiteral("select C.ID, C.CHAVE, C.PROTOCOLO, C.XML_AUTORIZADO from TB_PDV_LEG_DOC_CORR C where "
                           "C.ID = :ID and C.TERMINAL = :T and ") +
                CorrecaoAtiva,
            {{"ID", correcao}, {"T", terminal}});
        // CorrecaoAtiva only requires the protocol to equal the coupon's, and two empty texts are
        // equal, so emptiness has to be tested separately.
        if (!r || r->Texto("PROTOCOLO").isEmpty() || r->Texto("XML_AUTORIZADO").isEmpty())
            throw EImpressaoNFCe(QStringLiteral("Confirme autorizacao e situacao ativa da NFC-e antes de imprimir"));
        TDocumentoImpressaoNFCe d;
        // The correction's identifier also fills the sale, which is why Iniciar can pass the
        // request's Venda back to this query.
        d.ID = d.Venda = r->Texto("ID");
        d.Terminal = terminal;
        // Tells how the coupon was issued. It is separate from the Offline flag, which is not set
        // here and which Iniciar refuses.
        d.TipoEmissao = TipoEmissaoOffline;
        d.Chave = r->Texto("CHAVE");
        d.Protocolo = r->Texto("PROTOCOLO");
        d.XML = r->Texto("XML_AUTORIZADO");
        return d;
    }
};

TImpressaoCorrecaoLegada::TImpressaoCorrecaoLegada(std::shared_ptr<TConexao> conexao) {
    if (!conexao)
        throw EArgumentNilException(QStringLiteral("Conexao"));
    FImpl = std::make_unique<TImpl>(std::move(conexao));
}

// Defined here because the unique_ptr can destroy TImpl only where that type is complete.
TImpressaoCorrecaoLegada::~TImpressaoCorrecaoLegada() = default;

// Reads without locking, so the answer may be out of date by the time of printing; Iniciar checks
// it again.
TDocumentoImpressaoNFCe TImpressaoCorrecaoLegada::Documento(const QString& correcao, int terminal) {
    return FImpl->Reservas.Leitura([&](TUnidadeTrabalho& u) { return FImpl->Documento(u, correcao, terminal); });
}

bool TImpressaoCorrecaoLegada::ConsultarPedido(const TDocumentoImpressaoNFCe& documento,
                                               const TPedidoImpressaoNFCe& pedido, TResultadoImpressaoNFCe& resultado) {
    return FImpl->Reservas.ConsultarPedido(documento, pedido, resultado);
}

void TImpressaoCorrecaoLegada::AdiarPreparo(const TDocumentoImpressaoNFCe& documento, const QString& erro) {
    FImpl->Reservas.AdiarPreparo(documento, erro);
}

// The checks that need no database come before the transaction. The reserva argument is written
// only when Reservar returns true; otherwise it keeps the caller's value and the result alone
// tells the outcome.
TResultadoImpressaoNFCe TImpressaoCorrecaoLegada::Iniciar(const TDocumentoImpressaoNFCe& documento,
                                                          const TPedidoImpressaoNFCe& pedido,
                                                          TReservaImpressaoNFCe& reserva) {
    TReservasImpressao::ExigirPedidoDoDocumento(documento, pedido);
    if (documento.Offline)
        throw EImpressaoNFCe(QStringLiteral("Fila legada imprime somente correcao autorizada"));
    return FImpl->Reservas.EmTransacaoPropria([&](TUnidadeTrabalho& u) -> TResultadoImpressaoNFCe {
        // Lock order: the coupon (it also keeps the legacy coupon flows
        // out), the correction, then its reservation row.
        // The emission instant is compared in the database: it keeps the
        // coupon's fraction of a millisecond.
        if (!u.Registro(QStringLiteral("select K.ECF from TB_CUPOM K where K.ECF = (select C.TERMINAL from "
                                       "TB_PDV_LEG_DOC_CORR C where C.ID = :D) and K.DT_EMISSAO = (select "
                                       "C.EMISSAO_ORIGINAL from TB_PDV_LEG_DOC_CORR C where C.ID = :D) and K.SITUACAO "
                                       "= 'F' with lock"),
                        {{"D", documento.ID}}))
            throw EImpressaoNFCe(QStringLiteral("Cupom nao esta ativo para impressao"));
        // The coupon query above only read the correction in subselects, so its row needs a lock
        // of its own before it is compared.
        if (!u.Registro(QStringLiteral("select ID from TB_PDV_LEG_DOC_CORR where ID = :D with lock"),
                        {{"D", documento.ID}}))
            throw EImpressaoNFCe(QStringLiteral("Documento fiscal nao encontrado"));
        // The caller loaded its document in an earlier transaction. Reading it again after both
        // locks catches a cancellation, a new key or a new protocol that arrived since, before
        // anything is reserved.
        TReservasImpressao::ExigirMesmoDocumento(FImpl->Documento(u, pedido.Venda, pedido.Terminal), documento);
        TResultadoImpressaoNFCe resposta;
        TReservaImpressaoNFCe nova;
        if (FImpl->Reservas.Reservar(u, documento, pedido, TipoAutorizada, resposta, nova))
            reserva = nova;
        return resposta;
    });
}

void TImpressaoCorrecaoLegada::Confirmar(const TReservaImpressaoNFCe& reserva) {
    FImpl->Reservas.Concluir(reserva, true, {});
}

void TImpressaoCorrecaoLegada::RegistrarFalha(const TReservaImpressaoNFCe& reserva, const QString& erro) {
    FImpl->Reservas.Concluir(reserva, false, erro);
}

int TImpressaoCorrecaoLegada::ExpirarInstanciaAnterior(int terminal) {
    return FImpl->ExpirarInterrompidas(terminal, true);
}

// Interrupted prints are expired before the list is read, as a separate step, so the read sees the
// state they were left in.
QStringList TImpressaoCorrecaoLegada::Pendentes(int terminal) {
    (void)FImpl->ExpirarInterrompidas(terminal, false);
    return FImpl->Reservas.Leitura([&](TUnidadeTrabalho& u) {
        // The oldest requests come first and the identifier settles ties, so the order is stable.
        // With 12 due rows a call answers 10; the other two appear once earlier ones stop being
        // pending or are put off to a later time.
        const auto linhas = u.Linhas(
            QStringLiteral("select first 10 C.ID from TB_PDV_LEG_IMPRESSAO I join TB_PDV_LEG_DOC_CORR C on C.ID = "
                           "I.ID_DOCUMENTO where I.ESTADO = 'PENDENTE' and I.PROXIMA_EXECUCAO <= current_timestamp "
                           "and C.TERMINAL = :T and ") +
                CorrecaoAtiva + QStringLiteral(" order by I.CRIADA_EM, C.ID"),
            {{"T", terminal}});
        QStringList correcoes;
        for (const TRegistro& r : linhas)
            correcoes << r.Texto("ID");
        return correcoes;
    });
}

} // namespace Kestro::PDV::Fiscal
