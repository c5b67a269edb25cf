/*
 * Tells the kind of an XML change request from its flags and origin text, and refuses a bad
 * request before any transaction opens. ConferirPedidoRestauracaoXML drives the checks in order:
 * context, metadata of the kind, identity, signature, fiscal content, and last the coupon lookup,
 * whose exact emission text is the result. The Eh... predicates serve both these checks and the
 * transaction that writes the change, so altering one alters both. Building a request and revising
 * totals are separate entry points that the checks do not call.
 */
#include "nfce/corrections/RestauracaoXMLLegado.h"

#include <QUuid>

#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"
#include "nfce/document/model/NFe.h"
#include "nfce/emission/assembly/MontagemNFCe.h"
#include "nfce/corrections/GuardasCorrecaoXML.h"
#include "nfce/corrections/IdentidadeRestauracaoNFCe.h"
#include "nfce/corrections/PedidoCorrecaoTotais.h"
#include "nfce/legacy/ComunicacaoLegada.h"
#include "nfce/legacy/ConferenciaXMLLegado.h"
#include "nfce/legacy/CupomLegado.h"

namespace Kestro::PDV::Fiscal::Correcoes {

namespace {

// The minimum counts the trimmed text and the maximum the raw one: 14 letters padded with spaces
// are refused, and so are 870 letters followed by 20 spaces (890 is above 880).
bool MotivoValido(const QString& motivo) {
    return motivo.trimmed().size() >= TamanhoMinimoMotivo && motivo.size() <= TamanhoMaximoMotivo;
}

// An empty text passes here; the caller's test for exactly 64 characters is what refuses it.
bool SoHexadecimal(const QString& t) {
    for (const QChar c : t)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

// Qt regards 1899-12-30 00:00 as a valid date, so a date at or before it is refused explicitly as
// not filled in.
bool EmissaoValida(const QDateTime& emissao) {
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    return emissao.isValid() && emissao > zero;
}

void ConferirContexto(const TPedidoRestauracaoXML& p) {
    const bool valido = p.Terminal >= 1 && p.Terminal <= 32767 && p.Operador >= 1 && EmissaoValida(p.Emissao) &&
                        p.Numero >= 1 && p.Serie >= 0 && p.Serie <= 999 && !p.Arquivo.trimmed().isEmpty() &&
                        p.Arquivo.size() <= TamanhoMaximoOrigem;
    if (!valido)
        throw EArgumentException(QStringLiteral("Contexto de recuperacao XML invalido"));
}

void ConferirAutomatica(const TPedidoRestauracaoXML& p) {
    // The queue may do two things only: fill in an original copy where the previous XML is blank,
    // or apply a tax correction for rejection 532. Both need an offline key, no protocol and a
    // motive.
    const bool copiaOriginal =
        p.ExigeCopiaOriginal && p.Anterior.trimmed().isEmpty() && !EhCorrecao(p) && !EhReassinatura(p);
    const bool correcao532 = EhCorrecaoTributaria(p) && p.StatusRevisao == 532;
    if (!ChaveOffline(p.Chave) || !p.Protocolo.isEmpty() || !MotivoValido(p.Motivo) || !(copiaOriginal || correcao532))
        throw EInvalidOpException(QStringLiteral("Fila exige copia original ausente ou correcao 532 de NFC-e offline"));
}

// Each branch returns, so a request follows the rules of the first kind it matches. Totals
// revisions, re-signatures, journal requests and plain files reach the last test, which wants no
// request id, no proposed hash and, unless automatic, no motive.
void ConferirMetadados(const TPedidoRestauracaoXML& p) {
    if (EhCorrecaoOffline(p)) {
        if (QUuid::fromString(QStringLiteral("{") + p.PedidoID + u'}').isNull())
            throw EInvalidOpException(QStringLiteral("Identificador de correcao invalido"));
        // Only the form of the hash is checked here. The audit row stores it, and a repeated
        // request must bring the same one.
        if (!SoHexadecimal(p.HashProposto))
            throw EInvalidOpException(QStringLiteral("Hash do arquivo proposto invalido"));
        if (p.PedidoID.size() != 36 || !MotivoValido(p.Motivo) || p.HashProposto.size() != 64 ||
            !p.ConfirmouDANFEOriginal || !ChaveOffline(p.Chave) || !p.Protocolo.isEmpty() ||
            !RejeicaoCorrigivelPorArquivo(p.StatusRevisao))
            throw EInvalidOpException(QStringLiteral(
                "Correcao offline exige pedido, motivo, arquivo, rejeicao e conferencia do DANFE original"));
        return;
    }
    if (EhRegularizacaoCRT(p)) {
        // The origin is rebuilt from the status and the flag and must match to the letter: status
        // 180 with the offline flag gives REGULARIZACAO_CRT_180_OFFLINE, status 386 without it
        // gives REGULARIZACAO_CRT_386.
        const QString origem = PrefixoRegularizacaoCRT + QString::number(p.StatusRevisao) +
                               (p.RegularizacaoCRT180Offline ? QStringLiteral("_OFFLINE") : QString());
        if (ChaveOffline(p.Chave) != p.RegularizacaoCRT180Offline || p.Arquivo != origem ||
            (p.StatusRevisao != 180 && p.StatusRevisao != 386) || !p.Protocolo.isEmpty() || !MotivoValido(p.Motivo) ||
            p.HashProposto.size() != 64 || p.HashProposto != Sha256Hex(p.Recuperado))
            throw EInvalidOpException(
                QStringLiteral("Regularizacao CRT 180 exige modalidade, rejeicao, motivo e XML auditavel"));
        return;
    }
    if (EhCorrecaoTributaria(p)) {
        // Rejections 778 and 806 concern one item, so they need its number from 1 up; 382 and 532
        // go without it.
        const int s = p.StatusRevisao;
        if (!p.Protocolo.isEmpty() || (s != 382 && s != 532 && s != 778 && s != 806) ||
            ((s == 778 || s == 806) && p.ItemClassificacao < 1) || p.Anterior == p.Recuperado ||
            !MotivoValido(p.Motivo) || p.HashProposto != Sha256Hex(p.Recuperado))
            throw EInvalidOpException(QStringLiteral("Correcao tributaria exige rejeicao, motivo e XML auditavel"));
        return;
    }
    if (!p.PedidoID.isEmpty() || (!p.Automatica && !p.Motivo.isEmpty()) || !p.HashProposto.isEmpty())
        throw EInvalidOpException(QStringLiteral("Metadados da correcao exigem fluxo supervisionado"));
}

// The order matters: regularisations and tax corrections also satisfy EhCorrecao, so they are sent
// to their own validators first. The last branch is left with offline corrections and totals
// revisions under an offline key.
void ConferirConteudoFiscal(const TPedidoRestauracaoXML& p) {
    if (EhRegularizacaoCRT(p))
        ValidarRegularizacaoCRT180(p.Anterior, p.Recuperado, p.StatusRevisao);
    else if (EhCorrecaoTributaria(p))
        ValidarCorrecaoTributaria(p.Anterior, p.Recuperado, p.StatusRevisao, p.ItemClassificacao);
    else if (EhCorrecao(p) && ChaveOffline(p.Chave))
        ValidarCorrecaoOffline(p.Anterior, p.Recuperado);
}

} // namespace

// Index 34 is the emission type in the NF-e access key, 9 being the NFC-e offline contingency. The
// size test makes an empty or short key false instead of reading past its end.
bool ChaveOffline(const QString& chave) { return chave.size() > 34 && chave.at(34) == u'9'; }

bool EhCorrecaoOffline(const TPedidoRestauracaoXML& p) {
    return p.CorrecaoOffline || p.Arquivo == OrigemCorrecaoOfflineXML;
}
// An origin that looks like a regularisation is one, flag or not: it never
// passes as a plain file restoration.
bool EhRegularizacaoCRT(const TPedidoRestauracaoXML& p) {
    return p.RegularizacaoCRT180 || p.Arquivo.startsWith(PrefixoRegularizacaoCRT);
}
bool EhCorrecaoTributaria(const TPedidoRestauracaoXML& p) { return p.Arquivo == OrigemCorrecaoTributariaLegada; }
bool EhRevisaoTotais(const TPedidoRestauracaoXML& p) { return p.Arquivo == OrigemRevisaoTotaisXML; }
bool EhReassinatura(const TPedidoRestauracaoXML& p) { return p.Arquivo == OrigemReassinaturaXMLLegado; }
bool EhPedidoJournal(const TPedidoRestauracaoXML& p) {
    return p.Arquivo == OrigemJournalFiscalLegado || p.Arquivo == OrigemJournalAutorizadoLegado;
}
// Re-signatures and journal requests are not corrections, so code that must cover them as well
// tests them by name.
bool EhCorrecao(const TPedidoRestauracaoXML& p) {
    return EhRevisaoTotais(p) || EhCorrecaoOffline(p) || EhRegularizacaoCRT(p) || EhCorrecaoTributaria(p);
}

TPedidoRestauracaoXML MontarPedidoRestauracaoXML(int terminal, int terminalOperacional, int operador, int ambiente,
                                                 const QString& cnpj, const QString& origem, const QString& anterior,
                                                 const QString& recuperado,
                                                 const std::function<void(TPedidoRestauracaoXML&)>& preencherOrigem,
                                                 const std::function<int()>& lerStatus) {
    TPedidoRestauracaoXML p;
    p.Terminal = terminal;
    // The terminal is checked before the origin callback runs. CNPJ and environment are assigned
    // after it and so replace whatever it put there.
    p.ConferirTerminal(terminalOperacional);
    p.Operador = operador;
    if (preencherOrigem)
        preencherOrigem(p);
    p.CNPJ = cnpj;
    p.Ambiente = ambiente;
    p.DefinirOrigem(origem, lerStatus);
    p.Anterior = anterior;
    p.Recuperado = recuperado;
    return p;
}

void ExigirRejeicaoDeTotais(int status) { ExigirRejeicaoDeSomatorioRegistrada(status); }

void RevisarTotaisNFe(NFe::TNFe* nfe, Currency totalEsperado) {
    if (!nfe)
        throw EArgumentNilException(QStringLiteral("NFe"));
    // Either sign of authorisation is enough to refuse: a protocol number, or status 100 or 150
    // without one.
    const int cstat = nfe->procNFe.cStat;
    if (!nfe->procNFe.nProt.trimmed().isEmpty() || cstat == 100 || cstat == 150)
        throw EInvalidOpException(QStringLiteral("Documento autorizado nao permite revisao de totais"));
    if (nfe->Det.Count() == 0)
        throw EInvalidOpException(QStringLiteral("XML sem itens originais"));
    CalcularTotaisNFCe(*nfe);
    ConferirTotalEPagamentosNFe(nfe, totalEsperado);
}

QString ConferirPedidoRestauracaoXML(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                     const TPedidoRestauracaoXML& p) {
    if (!conexao)
        throw EArgumentNilException(QStringLiteral("Conexao"));
    ConferirContexto(p);
    // The restoration opens its own transaction on this same connection after these checks.
    if (conexao->EmTransacao())
        throw EInvalidOpException(QStringLiteral("Recuperacao exige transacao propria"));
    if (p.Arquivo == OrigemJournalFiscalLegado && !p.Protocolo.isEmpty())
        throw EInvalidOpException(QStringLiteral("A origem do journal deve corresponder ao protocolo registrado"));
    if (EhReassinatura(p)) {
        // Two XMLs without the element would compare equal, hence the separate test for empty.
        const QString antes = ElementoInfNFe(p.Anterior);
        if (antes.isEmpty() || antes != ElementoInfNFe(p.Recuperado))
            throw EInvalidOpException(QStringLiteral("Reassinatura deve preservar integralmente o conteudo fiscal"));
    }
    if (p.Automatica)
        ConferirAutomatica(p);
    ConferirMetadados(p);
    ValidarRestauracaoNFCe(p.Recuperado, p.CNPJ, p.Ambiente, p.Protocolo, p.Chave, p.Serie, p.Numero);
    // What is written becomes the coupon's fiscal record: it must be the issuer's signed document.
    ExigirAssinaturaNFCe(*conexao, p.Terminal, p.Recuperado, p.CNPJ, p.Emissao);
    ConferirConteudoFiscal(p);
    if (!p.Anterior.isEmpty())
        return LocalizarCupomLegado(*conexao, p.Terminal, p.Chave, p.Recuperado, p.Emissao, p.Anterior);
    // A coupon without XML is found by its null XML, and again, once
    // restored, by the XML written: a repeated request must reach the same row.
    const QString restaurado = LocalizarCupomLegado(*conexao, p.Terminal, p.Chave, {}, p.Emissao, p.Recuperado);
    // A text equal to the one derived from p.Emissao does not settle the matter here; the lookup
    // by empty XML then decides.
    if (restaurado != TextoDataEmissaoExata(p.Emissao))
        return restaurado;
    return LocalizarCupomLegado(*conexao, p.Terminal, p.Chave, {}, p.Emissao, {});
}

} // namespace Kestro::PDV::Fiscal::Correcoes
