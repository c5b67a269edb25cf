/*
 * Takes one supervised correction of a rejected offline coupon through a chain of gates, any of
 * which can stop it before the coupon's XML is replaced. Request and document are checked in
 * memory, then the audit table is searched for the same request, then the coupon row is compared
 * with the document, and only then is the authority queried. The corrected XML is built after that
 * answer and goes to RestaurarXMLLegado with the hash by which a repeated request is recognised.
 * Failed checks leave by exception, while an inconclusive query is returned as a result. A
 * separate lookup finds a coupon's unreplaced correction.
 */
#include "nfce/corrections/CorrecaoOfflineLegada.h"

#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"
#include "nfce/corrections/GuardasCorrecaoXML.h"
#include "nfce/corrections/RestauracaoXMLLegado.h"
#include "nfce/legacy/ComunicacaoLegada.h"
#include "nfce/legacy/CupomLegado.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal::Correcoes {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;

namespace {

[[noreturn]] void Documento(const QString& m) { throw EDocumentoFiscal(m); }

// Request and document must agree on the ID, and the document must carry no trace of an
// authorisation: a protocol or an authorised XML disqualifies it even while its state still says
// rejected. A document marked Reconstruir is refused too, whatever its status code.
bool Qualifica(const TPedidoCorrecaoTotaisNFCe& p, const TDocumentoFiscal& d) {
    return p.Legado && d.TipoEmissao == TipoEmissaoOffline && d.Estado == EstadoDocumentoFiscal::Rejeitado &&
           d.ID == p.IDDocumento && d.Protocolo.isEmpty() && d.XMLAutorizado.isEmpty() && !d.Reconstruir &&
           RejeicaoCorrigivelPorArquivo(d.CStat);
}

// True when this request's audit row already exists with the same context.
bool JaRegistrada(TConexao& conexao, const TPedidoCorrecaoTotaisNFCe& p, const TDocumentoFiscal& d, int terminal,
                  const QDateTime& emissao, const QString& hash) {
    TUnidadeTrabalho u(conexao, nullptr, TOpcoesTransacao::Leitura());
    const auto a = u.Registro(QStringLiteral("select TERMINAL, EMISSAO_ORIGINAL, CHAVE, OPERADOR, AMBIENTE, CNPJ, "
                                             "NUMERO, SERIE, CSTAT_REJEICAO, XML_ANTERIOR, MOTIVO, HASH_PROPOSTO from "
                                             "TB_PDV_XML_RESTAURACAO where ID = :ID"),
                              {{"ID", p.ID}});
    if (!a)
        return false;
    // All twelve columns have to match for the row to count as a repeat. One difference, such as
    // another operator or another file hash, raises instead of returning false, so an ID that is
    // already used can never start a second correction.
    const bool mesmo = a->Inteiro("TERMINAL") == terminal && a->DataHora("EMISSAO_ORIGINAL") == emissao &&
                       a->Texto("CHAVE") == d.Chave && a->Inteiro("OPERADOR") == p.Operador &&
                       a->Inteiro("AMBIENTE") == d.Ambiente && a->Texto("CNPJ") == d.CNPJ &&
                       a->Inteiro("NUMERO") == d.Numero && a->Inteiro("SERIE") == d.Serie &&
                       a->Inteiro("CSTAT_REJEICAO") == d.CStat && a->Texto("XML_ANTERIOR") == d.XMLPreparado &&
                       a->Texto("MOTIVO") == p.Motivo && a->Texto("HASH_PROPOSTO") == hash;
    if (!mesmo)
        Documento(QStringLiteral("Pedido de correcao ja registrado com outro contexto ou arquivo"));
    return true;
}

// The coupon as the document describes it; its total.
Currency ConferirCupom(TConexao& conexao, const TDocumentoFiscal& d, int terminal, const QDateTime& emissao) {
    // The lookup yields the exact emission as text, which is bound to EXATA in the shared SQL
    // fragment; together with the terminal it selects the coupon row.
    const QString exata = LocalizarCupomLegado(conexao, terminal, d.Chave, {}, emissao, d.XMLPreparado);
    TUnidadeTrabalho u(conexao, nullptr, TOpcoesTransacao::Leitura());
    const auto c = u.Registro(QStringLiteral("select SITUACAO, DFE_MODELO, DFE_NFCE_OFFLINE, DFE_CHAVE, DFE_PROTOCOLO, "
                                             "DFE_STATUS, DFE_XML, VL_TOTAL from TB_CUPOM where ECF = :T and "
                                             "DT_EMISSAO = ") +
                                  SqlEmissaoExata,
                              {{"T", terminal}, {"EXATA", exata}});
    // Nulls are tested before the numbers are read, so a missing model or status is refused
    // instead of being compared as a number. The short text columns are trimmed, but DFE_XML must
    // equal the document's XML exactly, which detects a coupon rewritten since the document was
    // loaded.
    if (!c || c->Texto("SITUACAO").trimmed() != u"F" || c->Nulo("DFE_MODELO") || c->Inteiro("DFE_MODELO") != 65 ||
        c->Texto("DFE_NFCE_OFFLINE").trimmed() != u"S" || c->Texto("DFE_CHAVE").trimmed() != d.Chave ||
        !c->Texto("DFE_PROTOCOLO").trimmed().isEmpty() || c->Nulo("DFE_STATUS") ||
        c->Inteiro("DFE_STATUS") != d.CStat || c->Texto("DFE_XML") != d.XMLPreparado)
        Documento(QStringLiteral("Cupom mudou antes da correcao legada"));
    return c->Moeda("VL_TOTAL");
}

} // namespace

TResultadoCorrecaoTotaisNFCe CorrigirNFCeOfflineLegada(const std::shared_ptr<TConexao>& conexao,
                                                       const TPedidoCorrecaoTotaisNFCe& p, const TDocumentoFiscal& d,
                                                       int terminal, const QDateTime& emissao,
                                                       const std::shared_ptr<IGatewayNFCe>& gateway,
                                                       const TPrepararCorrecaoTotais& preparar,
                                                       const std::function<void(const TRetornoFiscal&)>& validar) {
    // Starts as inconclusive so that the unproven query below only has to add its message.
    TResultadoCorrecaoTotaisNFCe resultado{ctInconclusiva, {}};
    if (!conexao || !gateway || !preparar || !validar)
        throw EArgumentNilException(QStringLiteral("Dependencias da correcao legada obrigatorias"));
    if (conexao->EmTransacao())
        Documento(QStringLiteral("Correcao exige conexao livre"));
    ValidarPedidoCorrecaoTotais(p);
    if (!Qualifica(p, d))
        Documento(QStringLiteral("Selecione uma NFC-e offline legada rejeitada sem autorizacao ou duplicidade"));
    QString hash;
    // The hash identifies what was proposed. With a supplied file it is that file's hash; without
    // one the recalculated XML does not exist yet, because it is built only after the query, so
    // the rejected XML stands in for it.
    if (!p.XMLCorrigido.isEmpty()) {
        ValidarCorrecaoOffline(d.XMLPreparado, p.XMLCorrigido);
        hash = Sha256Hex(p.XMLCorrigido);
    } else {
        ExigirRejeicaoDeSomatorioRegistrada(d.CStat);
        hash = Sha256Hex(d.XMLPreparado);
    }
    // Has to come before the coupon check: a completed correction has replaced the coupon's XML,
    // and a repeat would otherwise fail there as a changed coupon.
    if (JaRegistrada(*conexao, p, d, terminal, emissao, hash))
        return {ctJaRegistrada, QStringLiteral("Correcao ja registrada; consulte a autorizacao e o DANFE pendente.")};
    const Currency total = ConferirCupom(*conexao, d, terminal, emissao);

    TComunicacaoLegada journal(conexao);
    const TRetornoFiscal r = journal.ConsultarManual(d, terminal, emissao, gateway, validar, false, {});
    if (r.Tipo == rfAutorizado)
        return {ctAutorizada,
                QStringLiteral("SEFAZ confirmou autorizacao. XML preservado, sem correcao ou nova cobranca.")};
    // Both conditions are needed. Not located with 217 goes on; not located with another code, or
    // 217 under another result type, stops here before any XML is prepared.
    if (r.Tipo != rfNaoLocalizado || r.CStat != 217) {
        resultado.Mensagem = QStringLiteral("Consulta inconclusiva. XML e pagamentos preservados. ") + r.Mensagem;
        return resultado;
    }
    const TXMLPreparadoFiscal preparado = preparar(d, total);
    // The query proved the absence of this key only, so an XML under another key would not be
    // covered by that proof.
    if (preparado.Chave != d.Chave)
        Documento(QStringLiteral("Correcao nao pode alterar chave"));

    TPedidoRestauracaoXML pedido = TPedidoRestauracaoXML::DoDocumento(d, terminal, p.Operador, emissao, total);
    pedido.CorrecaoOffline = true;
    pedido.ConfirmouDANFEOriginal = p.ConfirmouDANFEOriginal;
    pedido.PedidoID = p.ID;
    pedido.Motivo = p.Motivo;
    pedido.HashProposto = hash;
    // The status that caused the rejection travels with the request, next to the old and the new
    // XML, so the restoration receives both sides of the change and its reason.
    pedido.StatusRevisao = d.CStat;
    pedido.Arquivo = OrigemCorrecaoOfflineXML;
    pedido.Anterior = d.XMLPreparado;
    pedido.Recuperado = preparado.XML;
    QString id;
    RestaurarXMLLegado(conexao, pedido, id);
    return {ctCorrigida,
            QStringLiteral("Correcao auditada; aguarda autorizacao e impressao do DANFE corrigido. Venda e "
                           "pagamentos preservados.")};
}

QString LocalizarCorrecaoLegada(TConexao& conexao, int terminal, const QString& chave, const QString& xml,
                                const QDateTime& emissao) {
    // Resolves the exact emission first, as the coupon check does, because the correction table is
    // searched by terminal and emission and not by key.
    const QString exata = LocalizarCupomLegado(conexao, terminal, chave, {}, emissao, xml);
    TUnidadeTrabalho u(conexao, nullptr, TOpcoesTransacao::Leitura());
    const auto r = u.Registro(QStringLiteral("select first 1 ID from TB_PDV_LEG_DOC_CORR where TERMINAL = :T and "
                                             "EMISSAO_ORIGINAL = ") +
                                  SqlEmissaoExata + QStringLiteral(" and ESTADO <> 'SUBSTITUIDO'"),
                              {{"T", terminal}, {"EXATA", exata}});
    // An empty string means that the coupon has no correction or only replaced ones.
    return r ? r->Texto("ID") : QString();
}

} // namespace Kestro::PDV::Fiscal::Correcoes
