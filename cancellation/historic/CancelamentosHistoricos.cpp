/*
 * Stores historic cancellation orders and recomputes their signature whenever one is loaded, so a
 * row that no longer agrees with its document is refused instead of returned. Loading by ID is the
 * common path: the lookup by document, the locking and the creation of an order end in it too.
 * Creation and locking both read, lock and then read again, comparing signatures to catch a change
 * that slipped in before the lock. Refusals leave as exceptions before the commit is reached.
 */
#include "cancellation/historic/CancelamentosHistoricos.h"

#include "cancellation/historic/internal/Historico.h"

namespace Kestro::PDV::Cancelamento {

using namespace BancoDados;
using namespace Interno;
using Vendas::TUnidadeTrabalho;

// FConexao is declared before FDocumentos and so copies the pointer before it is moved away.
// Swapping the two declarations would leave FConexao empty.
TCancelamentosHistoricosFireDAC::TCancelamentosHistoricosFireDAC(std::shared_ptr<TConexao> conexao,
                                                                 std::shared_ptr<ILeitorDocumentoHistorico> leitor)
    : FConexao(conexao), FDocumentos(std::move(conexao), std::move(leitor)) {}

TPedidoCancelamentoHistorico TCancelamentosHistoricosFireDAC::Carregar(const QString& id) {
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    return Carregar(u, id);
}

TPedidoCancelamentoHistorico TCancelamentosHistoricosFireDAC::Carregar(TUnidadeTrabalho& u, const QString& id) {
    const auto r = u.Registro(QStringLiteral("select ID, ID_DOCUMENTO, TERMINAL, OPERADOR, JUSTIFICATIVA, ORIGEM_HASH, "
                                             "COMANDO_HASH, ESTADO, CRIADA_EM from TB_PDV_CANCEL_HIST where ID = :I"),
                              {{"I", id}});
    if (!r) Argumento(QStringLiteral("Cancelamento historico nao encontrado"));
    TPedidoCancelamentoHistorico p;
    p.Solicitacao.ID = r->Texto("ID");
    p.Solicitacao.Documento = r->Texto("ID_DOCUMENTO");
    p.Solicitacao.Terminal = r->Inteiro("TERMINAL");
    p.Solicitacao.Operador = r->Inteiro("OPERADOR");
    p.Solicitacao.Justificativa = r->Texto("JUSTIFICATIVA");
    p.Estado = r->Texto("ESTADO");
    p.Hash = r->Texto("COMANDO_HASH");
    p.CriadaEm = r->DataHora("CRIADA_EM");
    // The document is read in the same unit as the order, since the signature is computed over
    // both.
    p.Origem = FDocumentos.Carregar(u, p.Solicitacao.Documento);
    const TSolicitacaoCancelamentoHistorico normalizada = p.Solicitacao.Normalizada();
    // The signature must match the request as stored, so an ID that normalising would alter is
    // refused as well. SOLICITADO is the only state accepted; a row in another state cannot be
    // loaded at all.
    if (normalizada.ID != p.Solicitacao.ID || p.Solicitacao.Assinatura(p.Origem) != p.Hash ||
        r->Texto("ORIGEM_HASH") != p.Origem.XMLHash || p.Estado != u"SOLICITADO" || !Preenchida(p.CriadaEm))
        Operacao(QStringLiteral("Pedido historico perdeu integridade"));
    return p;
}

TPedidoCancelamentoHistorico TCancelamentosHistoricosFireDAC::PorDocumento(const QString& documento, int terminal) {
    const QString d = documento.trimmed();
    if (terminal < 1 || terminal > 32767 || d.isEmpty()) Argumento(QStringLiteral("Documento/terminal invalidos"));
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    // The terminal is left out of the condition on purpose of the check below: an order of another
    // terminal is reported as such and not as absent.
    const auto r = u.Registro(QStringLiteral("select ID from TB_PDV_CANCEL_HIST where ID_DOCUMENTO = :D"), {{"D", d}});
    if (!r) return {};
    TPedidoCancelamentoHistorico p = Carregar(u, r->Texto("ID"));
    if (p.Solicitacao.Terminal != terminal) Operacao(QStringLiteral("Pedido historico de outro terminal"));
    return p;
}

// The coupon row stays locked until the caller's transaction ends, so what is checked here still
// holds at the commit. An empty key on the coupon is accepted, because the XML must be identical
// anyway; a filled one must equal the document's.
void TCancelamentosHistoricosFireDAC::ConferirFonte(TUnidadeTrabalho& u, const TDocumentoHistorico& origem) {
    const auto c = u.Registro(QStringLiteral("select DFE_MODELO, DFE_CHAVE, DFE_XML from TB_CUPOM where ") +
                                  CupomDoDocumento + QStringLiteral(" with lock"),
                              {{"T", origem.Terminal}, {"D", origem.ID}});
    const QString chave = c ? c->Texto("DFE_CHAVE").trimmed() : QString();
    if (!c || c->Nulo("DFE_MODELO") || c->Inteiro("DFE_MODELO") != 65 || c->Texto("DFE_XML") != origem.XML ||
        (!chave.isEmpty() && chave != origem.Chave))
        Operacao(QStringLiteral("Origem historica mudou; confira antes de solicitar cancelamento"));
    // A sale linked to the same terminal and original issue time means the coupon has its own
    // cancellation path, so no historic order may be made for it.
    if (u.Registro(QStringLiteral("select first 1 1 from TB_PDV_VENDA V where V.LEGADO_ECF = :T and V.LEGADO_EMISSAO = "
                                  "(select DH.EMISSAO_ORIGINAL from TB_PDV_DOCUMENTO_HIST DH where DH.ID = :D)"),
                   {{"T", origem.Terminal}, {"D", origem.ID}}))
        Operacao(QStringLiteral("Origem pertence ao cancelamento comercial nativo"));
    if (!u.Registro(QStringLiteral("select ID from TB_PDV_DOCUMENTO_HIST where ID = :D with lock"), {{"D", origem.ID}}))
        Operacao(QStringLiteral("Origem preservada ausente"));
}

// Without conferirFonte the coupon is neither checked nor locked, only the preserved document and
// the order.
TPedidoCancelamentoHistorico TCancelamentosHistoricosFireDAC::Bloquear(TUnidadeTrabalho& u, const QString& id,
                                                                       bool conferirFonte) {
    if (!u.Ativa()) Operacao(QStringLiteral("Bloqueio exige transacao propria do comando"));
    // This first read only finds out which rows to lock. Another transaction may commit before the
    // locks are held, hence the second read and the comparison of hashes below.
    const TPedidoCancelamentoHistorico antes = Carregar(u, id);
    if (conferirFonte)
        ConferirFonte(u, antes.Origem);
    else if (!u.Registro(QStringLiteral("select ID from TB_PDV_DOCUMENTO_HIST where ID = :D with lock"),
                         {{"D", antes.Origem.ID}}))
        Operacao(QStringLiteral("Origem preservada ausente"));
    if (!u.Registro(QStringLiteral("select ID from TB_PDV_CANCEL_HIST where ID = :I with lock"),
                    {{"I", antes.Solicitacao.ID}}))
        Operacao(QStringLiteral("Pedido historico ausente"));
    TPedidoCancelamentoHistorico p = Carregar(u, antes.Solicitacao.ID);
    if (p.Hash != antes.Hash) Operacao(QStringLiteral("Pedido mudou durante o bloqueio"));
    return p;
}

TPedidoCancelamentoHistorico TCancelamentosHistoricosFireDAC::Solicitar(const TSolicitacaoCancelamentoHistorico& s) {
    // The signature, the search and the insert all use the normalised request, so two spellings
    // that normalise alike count as the same request.
    const TSolicitacaoCancelamentoHistorico n = s.Normalizada();
    ExigirSemTransacao(*FConexao, QStringLiteral("Solicitacao exige transacao propria"));
    TUnidadeTrabalho u(*FConexao, nullptr);
    const TDocumentoHistorico origem = FDocumentos.Carregar(u, n.Documento);
    const QString s1 = n.Assinatura(origem);
    ConferirFonte(u, origem);
    // The first signature was taken before the source was locked; signing a fresh read under the
    // lock shows whether the document changed in between.
    if (n.Assinatura(FDocumentos.Carregar(u, n.Documento)) != s1)
        Operacao(QStringLiteral("Origem mudou durante a solicitacao"));
    // Searching by either key can find two rows, one with this ID and another with this document,
    // and that is refused. A single row with the same signature is a repeated request and is
    // returned unchanged.
    const QList<TRegistro> existentes =
        u.Linhas(QStringLiteral("select ID from TB_PDV_CANCEL_HIST where ID = :I or ID_DOCUMENTO = :D"),
                 {{"I", n.ID}, {"D", n.Documento}});
    TPedidoCancelamentoHistorico p;
    if (!existentes.isEmpty()) {
        p = Carregar(u, existentes.front().Texto("ID"));
        if (existentes.size() > 1 || p.Hash != s1)
            Operacao(QStringLiteral("Documento ja tem outro pedido ou chave pertence a outra origem"));
    } else {
        // State and creation time are not supplied here, yet the load below demands both, so the
        // table has to fill them.
        u.Executar(
            QStringLiteral("insert into TB_PDV_CANCEL_HIST (ID, ID_DOCUMENTO, TERMINAL, OPERADOR, JUSTIFICATIVA, "
                           "ORIGEM_HASH, COMANDO_HASH) values (:I, :D, :T, :O, :J, :OH, :CH)"),
            {{"I", n.ID},
             {"D", n.Documento},
             {"T", n.Terminal},
             {"O", n.Operador},
             {"J", n.Justificativa},
             {"OH", origem.XMLHash},
             {"CH", s1}});
        // Reading back before the commit runs the integrity checks on what was really stored; if
        // they refuse, the insert is never confirmed.
        p = Carregar(u, n.ID);
    }
    u.Confirmar();
    return p;
}

} // namespace Kestro::PDV::Cancelamento
