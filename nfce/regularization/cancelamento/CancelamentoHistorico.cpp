/*
 * Brings a request to cancel a historical document into one canonical form, derives its
 * fingerprint, and converts query situations to text and back. Assinatura normalises first, so
 * requests that differ only in GUID letter case or in outer blanks get the same hash. The text of
 * each situation is written in one place, and the reverse conversion searches through it.
 */
#include "nfce/regularization/cancelamento/CancelamentoHistorico.h"

#include <QUuid>

#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"
#include "sale/DataHora.h"
#include "sale/JsonCompacto.h"

namespace Kestro::PDV::Fiscal {

// Only the hyphenated form without braces has 36 characters. Another length raises
// EArgumentException with `mensagem`; 36 characters that form no GUID, or the null GUID, raise
// EConvertError.
QString NormalizarIdentidadeHistorica(const QString& id, const QString& mensagem) {
    const QString t = id.trimmed();
    if (t.size() != 36)
        throw EArgumentException(mensagem);
    const QUuid u = QUuid::fromString(t);
    if (u.isNull())
        throw EConvertError(QStringLiteral("'%1' nao e um GUID valido").arg(t));
    return u.toString(QUuid::WithoutBraces).toUpper();
}

TSolicitacaoCancelamentoHistorico TSolicitacaoCancelamentoHistorico::Normalizada() const {
    const QString invalida = QStringLiteral("Identidade do cancelamento historico invalida");
    TSolicitacaoCancelamentoHistorico s = *this;
    s.ID = NormalizarIdentidadeHistorica(ID, invalida);
    s.Documento = NormalizarIdentidadeHistorica(Documento, invalida);
    s.Justificativa = Justificativa.trimmed();
    // The length is measured after trimming: 14 letters and three blanks count as 14 and are
    // refused.
    if (s.Terminal < 1 || s.Terminal > 32767 || s.Operador < 1 || s.Justificativa.size() < 15 ||
        s.Justificativa.size() > 255)
        throw EArgumentException(
            QStringLiteral("Informe terminal, operador e justificativa do cancelamento historico"));
    for (const QChar c : s.Justificativa)
        if (c.unicode() < 32 && c != u'\t' && c != u'\n' && c != u'\r')
            throw EArgumentException(QStringLiteral("Justificativa historica contem caractere invalido"));
    return s;
}

// The names, order and values of the members all enter the hash, so changing one of them gives the
// same request another signature. `origem.ID` must already be in upper case without braces,
// because it is compared with the normalised identity.
QString TSolicitacaoCancelamentoHistorico::Assinatura(const TDocumentoHistorico& origem) const {
    const TSolicitacaoCancelamentoHistorico s = Normalizada();
    if (s.Documento != origem.ID || s.Terminal != origem.Terminal)
        throw EArgumentException(QStringLiteral("Documento historico pertence a outro contexto"));
    Vendas::TEscritorJson e;
    e.IniciarObjeto();
    e.Membro(u"versao", 1);
    e.Membro(u"id", s.ID);
    e.Membro(u"documento", s.Documento);
    e.Membro(u"terminal", s.Terminal);
    e.Membro(u"operador", s.Operador);
    e.Membro(u"justificativa", s.Justificativa);
    e.Membro(u"cnpj", origem.CNPJ);
    e.Membro(u"ambiente", origem.Ambiente);
    e.Membro(u"uf", origem.UF);
    e.Membro(u"emissao_original_ms", Vendas::DataHoraParaMs(origem.EmissaoOriginal));
    e.Membro(u"chave", origem.Chave);
    e.Membro(u"xml_hash", origem.XMLHash);
    e.Membro(u"protocolo_informado", origem.Protocolo);
    e.FimObjeto();
    return Sha256Hex(e.Resultado());
}

// A value outside the enumeration also ends as INDEFINIDA.
QString TextoSituacaoConsultaHistorica(TSituacaoConsultaHistorica s) {
    switch (s) {
    case chAutorizacaoInformada: return QStringLiteral("AUTORIZACAO_INFORMADA");
    case chCancelamentoInformado: return QStringLiteral("CANCELAMENTO_INFORMADO");
    case chNaoLocalizada: return QStringLiteral("NAO_LOCALIZADA");
    case chIndefinida: break;
    }
    return QStringLiteral("INDEFINIDA");
}

// Matches the exact text, letter case included. For an unknown text it returns false and leaves
// `situacao` untouched.
bool SituacaoConsultaHistoricaDeTexto(const QString& texto, TSituacaoConsultaHistorica& situacao) {
    for (const TSituacaoConsultaHistorica s :
         {chIndefinida, chAutorizacaoInformada, chCancelamentoInformado, chNaoLocalizada})
        if (TextoSituacaoConsultaHistorica(s) == texto) {
            situacao = s;
            return true;
        }
    return false;
}

} // namespace Kestro::PDV::Fiscal
