/*
 * Brings an operator's cancellation order to canonical form, checks it, hashes both the order and
 * the stored request, and decides whether a send of unknown outcome may be repeated. Validar and
 * the order's Assinatura both start from Normalizado, so outer spaces or the letter case of a GUID
 * change neither result. The stored request is hashed from its fields as they are. Everything here
 * works on values in memory.
 */
#include "nfce/regularization/cancelamento/CancelamentoNFCe.h"

#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"
#include "nfce/regularization/ReenvioAposAusencia.h"
#include "sale/DataHora.h"
#include "sale/JsonCompacto.h"

#include <limits>

namespace Kestro::PDV::Fiscal {

namespace {

QString Canonica(const QUuid& u) { return u.toString(QUuid::WithoutBraces).toUpper(); }

// Closes the object the caller opened, so callers write every member first and leave FimObjeto to
// this function. Member names and their order are part of the hashed text: reordering them gives
// the same data another signature.
QString Assinar(Vendas::TEscritorJson& e) {
    e.FimObjeto();
    return Sha256Hex(e.Resultado());
}

} // namespace

QString NormalizarIdentificacaoPedido(const QString& id) {
    const QString t = id.trimmed();
    const QUuid u = QUuid::fromString(t);
    // The length test refuses the 38-character form with braces, which QUuid would accept. isNull
    // covers both unreadable text and the all-zero GUID.
    if (t.size() != 36 || u.isNull())
        throw EArgumentException(QStringLiteral("Identificacao do pedido invalida"));
    return Canonica(u);
}

TSolicitacaoCancelamentoNFCe TSolicitacaoCancelamentoNFCe::ParaVenda(const QUuid& identidade, int terminal,
                                                                     int operador, const QString& justificativa) {
    // IDDocumento stays empty here, so Validar refuses this value until the document is filled in.
    TSolicitacaoCancelamentoNFCe s;
    s.ID = Canonica(identidade);
    s.Terminal = terminal;
    s.Operador = operador;
    s.Justificativa = justificativa;
    return s;
}

TSolicitacaoCancelamentoNFCe TSolicitacaoCancelamentoNFCe::Normalizado() const {
    TSolicitacaoCancelamentoNFCe s = *this;
    s.ID = NormalizarIdentificacaoPedido(ID);
    s.IDDocumento = IDDocumento.trimmed();
    // Only a 36-character document is treated as a GUID. A shorter one keeps its letter case; an
    // empty or longer one passes here and is stopped by Validar.
    if (s.IDDocumento.size() == 36) {
        const QUuid u = QUuid::fromString(s.IDDocumento);
        if (u.isNull())
            throw EArgumentException(QStringLiteral("Identificacao do documento invalida"));
        s.IDDocumento = Canonica(u);
    }
    s.Justificativa = Justificativa.trimmed();
    return s;
}

void TSolicitacaoCancelamentoNFCe::Validar() const {
    // Lengths are measured on the trimmed copy: 14 letters and 2 trailing spaces count as 14 and
    // are refused.
    const TSolicitacaoCancelamentoNFCe s = Normalizado();
    if (s.IDDocumento.isEmpty() || s.IDDocumento.size() > 36 || s.Terminal <= 0 || s.Operador <= 0 ||
        s.Justificativa.size() < 15 || s.Justificativa.size() > 255)
        throw EArgumentException(QStringLiteral("Contexto da solicitacao de cancelamento invalido"));
    for (const QChar c : s.Justificativa)
        if (c.unicode() < 32 && c != u'\t' && c != u'\n' && c != u'\r')
            throw EArgumentException(QStringLiteral("Justificativa invalida"));
}

QString TSolicitacaoCancelamentoNFCe::Assinatura() const {
    const TSolicitacaoCancelamentoNFCe s = Normalizado();
    Vendas::TEscritorJson e;
    e.IniciarObjeto();
    e.Membro(u"versao", 1);
    e.Membro(u"id", s.ID);
    e.Membro(u"documento", s.IDDocumento);
    e.Membro(u"terminal", s.Terminal);
    e.Membro(u"operador", s.Operador);
    e.Membro(u"justificativa", s.Justificativa);
    return Assinar(e);
}

// Nothing is normalised first: one trailing space in the justification gives another hash.
QString TPedidoCancelamentoNFCe::Assinatura() const {
    Vendas::TEscritorJson e;
    e.IniciarObjeto();
    e.Membro(u"versao", 1);
    e.Membro(u"id", ID);
    e.Membro(u"documento", IDDocumento);
    e.Membro(u"venda", IDVenda);
    e.Membro(u"terminal", Terminal);
    e.Membro(u"operador", Operador);
    e.Membro(u"cnpj", CNPJ);
    e.Membro(u"uf", UF);
    e.Membro(u"chave", Chave);
    e.Membro(u"ambiente", Ambiente);
    e.Membro(u"evento", TipoEventoCancelamentoNFCe);
    e.Membro(u"sequencia", Sequencia);
    e.Membro(u"data_ms", Vendas::DataHoraParaMs(DataEvento));
    e.Membro(u"protocolo", ProtocoloAutorizacao);
    e.Membro(u"justificativa", Justificativa);
    return Assinar(e);
}

bool PodeReenviarCancelamentoNFCe(const TPedidoCancelamentoNFCe& pedido,
                                  const QList<TTentativaCancelamentoNFCe>& tentativas) {
    if (pedido.Estado != EstadoCancelamentoNFCe::Desconhecido || pedido.XMLPreparado.isEmpty())
        return false;
    QList<TTentativaEventoJornal> jornal;
    // The values are positional and must follow the member order of TTentativaEventoJornal; the
    // leading flag separates sends from queries.
    for (const TTentativaCancelamentoNFCe& t : tentativas)
        jornal.append({t.Acao == AcaoEnvioCancelamento, t.IniciadaEm, t.ReservadaAte, t.ConcluidaEm, t.XMLRetorno,
                       t.RetornoTardio});
    return PodeReenviarAposAusencia(jornal, {pedido.Chave, pedido.Ambiente, TipoEventoCancelamentoNFCe},
                                    std::numeric_limits<int>::max());
}

} // namespace Kestro::PDV::Fiscal
