/*
 * Decides which rejected NFC-e may be corrected, and checks the request that asks for it. A
 * request is created for a commercial sale or a legacy coupon, completed by
 * ConfirmarPedidoCorrecao with reason and confirmation, and checked again by
 * ValidarContextoCorrecao against the present operator. The cStat tests at the end are pure
 * functions that the Exigir guards turn into exceptions. Failures of the request itself raise
 * EArgumentException, while failures of context or document state mostly raise EDocumentoFiscal.
 */
#include "nfce/corrections/PedidoCorrecaoTotais.h"

#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"

#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"

namespace Kestro::PDV::Fiscal::Correcoes {
namespace {

[[noreturn]] void Argumento(const QString& m) { throw EArgumentException(m); }
[[noreturn]] void Documento(const QString& m) { throw EDocumentoFiscal(m); }

// The document must be a normal emission (type 1) with no trace of authorisation or of an offline
// print, and must still hold its prepared XML, which is the base of the correction.
bool PodeCorrigirNormal(const TDocumentoFiscal& d, int cStat) {
    return d.Estado == QLatin1String("REJEITADO") && d.CStat == cStat && d.TipoEmissao == 1 && !d.Reconstruir &&
           d.Protocolo.isEmpty() && d.XMLAutorizado.isEmpty() && !d.ImpressaoOfflineEm.isValid() &&
           !d.XMLPreparado.isEmpty();
}

} // namespace

// The request does not validate yet: Motivo is empty until ConfirmarPedidoCorrecao fills it. Each
// call draws a new ID, so a retry has to keep the same object to be recognised as a replay.
TPedidoCorrecaoTotaisNFCe TPedidoCorrecaoTotaisNFCe::CriarComercial(const QString& idVenda, const QString& idDocumento,
                                                                    int operador) {
    TPedidoCorrecaoTotaisNFCe p;
    p.ID = NovoIdentificadorFiscal();
    p.IDVenda = idVenda;
    p.IDDocumento = idDocumento;
    p.Operador = operador;
    return p;
}

TPedidoCorrecaoTotaisNFCe TPedidoCorrecaoTotaisNFCe::CriarLegado(const QString& chave, const QString& idDocumento,
                                                                 int operador) {
    // The prefix takes the place of a sale identifier, so IDVenda is never empty for a legacy
    // coupon and passes the same validation.
    TPedidoCorrecaoTotaisNFCe p = CriarComercial(QStringLiteral("LEGADO:") + chave, idDocumento, operador);
    p.Legado = true;
    return p;
}

void ValidarPedidoCorrecaoTotais(const TPedidoCorrecaoTotaisNFCe& p) {
    if (p.ID.trimmed().isEmpty() || p.ID.size() > 36 || p.IDVenda.isEmpty())
        Argumento(QStringLiteral("Contexto da recuperacao fiscal invalido. Feche e selecione novamente a NFC-e."));
    if (p.IDDocumento.isEmpty()) Argumento(QStringLiteral("Selecione uma NFC-e antes de preparar a recuperacao."));
    if (p.Operador <= 0) Argumento(QStringLiteral("Informe um operador antes de preparar a recuperacao."));
    // The minimum counts the trimmed text, so 14 letters padded with spaces are refused as 14. The
    // maximum below counts the text as it stands, spaces included.
    const auto aparado = p.Motivo.trimmed().size();
    if (aparado < 15)
        Argumento(QStringLiteral("Informe um motivo com pelo menos 15 caracteres (informados: %1).").arg(aparado));
    if (p.Motivo.size() > 1000) Argumento(QStringLiteral("O motivo da recuperacao deve ter no maximo 1000 caracteres."));
    if (p.Legado && p.Motivo.size() > 880) Argumento(QStringLiteral("Motivo da correcao legada deve ter ate 880 caracteres"));
    if (p.Legado && (p.Automatico || !p.ConfirmouDANFEOriginal))
        Argumento(QStringLiteral("Correcao legada exige conferencia do DANFE original e supervisao"));
    // The kinds of correction exclude each other: payment evidence cannot travel with a corrected
    // XML, a legacy coupon or the 180 regularisation, and is never automatic.
    if (!p.EvidenciaPagamento392.isEmpty() &&
        (p.Automatico || p.Legado || p.RegularizacaoRegime180 || !p.XMLCorrigido.isEmpty()))
        Argumento(QStringLiteral("Correcao de pagamento exige evidencia da venda comercial normal e supervisao"));
    if (!p.ClassificacaoConferida.CampoClassificacao.isEmpty() &&
        (p.Automatico || p.Legado || p.RegularizacaoRegime180 || !p.XMLCorrigido.isEmpty() ||
         !p.EvidenciaPagamento392.isEmpty() || !p.ClassificacaoConferida.PodeCorrigir()))
        Argumento(QStringLiteral("Classificacao exige proposta valida, supervisao e correcao especifica"));
    if (!p.XMLCorrigido.isEmpty()) {
        if (p.Automatico) Argumento(QStringLiteral("Arquivo corrigido exige revisao supervisionada"));
        if (p.XMLCorrigido.size() > TamanhoMaximoXMLCorrigido) Argumento(QStringLiteral("XML corrigido excede 5 MB"));
        // Leaves room for what DescreverPedidoCorrecao appends: 22 characters of label, 64
        // hexadecimal digits and the closing bracket make 87, so 880 becomes 967, within the 1000
        // allowed for a reason.
        if (p.Motivo.size() > 880)
            Argumento(QStringLiteral("Informe motivo com ate 880 caracteres para anexar a identificacao do arquivo"));
    }
}

void ConfirmarPedidoCorrecao(TPedidoCorrecaoTotaisNFCe& p, const QString& motivo, int rejeicao, bool jaIniciado,
                             bool confirmou) {
    // On a retry the reason and the DANFE confirmation of the first attempt stay, whatever the
    // dialog now holds. The request is changed before it is validated, so a refusal leaves the new
    // reason in it.
    if (!jaIniciado) {
        p.Motivo = motivo.trimmed();
        if (p.Legado) p.ConfirmouDANFEOriginal = confirmou;
    }
    ValidarPedidoCorrecaoTotais(p);
    if (p.XMLCorrigido.isEmpty() && p.EvidenciaPagamento392.isEmpty() && !RejeicaoDeSomatorio(rejeicao))
        Argumento(QStringLiteral("Selecione um XML corrigido para esta rejeicao antes de confirmar"));
    // Asked on retries too. For a first legacy attempt without confirmation, the validation above
    // refuses earlier, with its own DANFE message.
    if (!confirmou) Argumento(QStringLiteral("Confira a nota e marque a confirmacao"));
}

int ValidarContextoCorrecao(const TPedidoCorrecaoTotaisNFCe& p, bool threadInterface, bool processamentoEmAndamento,
                            int operadorAtual) {
    if (!threadInterface) Documento(QStringLiteral("Correcao exige thread da interface"));
    if (processamentoEmAndamento) Documento(QStringLiteral("Aguarde o processamento fiscal ou bancario em andamento"));
    // Validation comes before the operator comparison, so Operador is known to be positive and a
    // session without an operator (0) cannot match it.
    ValidarPedidoCorrecaoTotais(p);
    if (operadorAtual != p.Operador) Documento(QStringLiteral("Operador mudou; reabra a correcao"));
    return p.Operador;
}

bool RejeicaoCorrigivelPorArquivo(int c) {
    switch (c) {
    // These codes are refused although they are in the rejection range; from 200 upwards all
    // others pass. Codes below 200, such as 0 or 100, are not rejections and give false.
    case 204: case 217: case 301: case 302: case 303: case 539: case 562: case 656: return false;
    default: return c >= 200;
    }
}

bool CorrecaoOfflinePermitida(int tipoEmissao, int cStat) { return tipoEmissao == 9 && RejeicaoCorrigivelPorArquivo(cStat); }

// The bounds are inclusive: 538 is accepted, 539 is not.
bool RejeicaoDeSomatorio(int c) { return (c >= 531 && c <= 538) || c == 564 || (c >= 601 && c <= 604); }

bool PodeRegularizar180(const TDocumentoFiscal& d) { return PodeCorrigirNormal(d, 180); }
bool PodeCorrigir392(const TDocumentoFiscal& d) { return PodeCorrigirNormal(d, 392); }

void ExigirRejeicaoCorrigivel(int cStat) {
    if (cStat == 0)
        Documento(QStringLiteral("Correcao preparada: aguarde a autorizacao ou consulte a NFC-e antes de revisar novamente"));
    if (!RejeicaoCorrigivelPorArquivo(cStat))
        Documento(QStringLiteral("Rejeicao exige tratamento especifico, sem correcao por arquivo"));
}

void ExigirRejeicaoDeSomatorio(const QString& estado, int tipoEmissao, int cStat) {
    if (estado != QLatin1String("REJEITADO"))
        Documento(QStringLiteral("Selecione uma NFC-e rejeitada para corrigir somatorios"));
    // The exceptions are tried from the narrowest to the widest. Type 9 with 610 passes as an
    // offline correction, while type 1 with 610 reaches the last guard and is refused because it
    // is not a sum rejection. An offline 392 is admitted by the offline rule, not by the 392 line.
    if ((cStat == 778 || cStat == 806) && (tipoEmissao == 1 || tipoEmissao == 9)) return;
    if (cStat == 392 && tipoEmissao == 1) return;
    if (CorrecaoOfflinePermitida(tipoEmissao, cStat)) return;
    ExigirRejeicaoDeSomatorioRegistrada(cStat);
}

void ExigirRejeicaoDeSomatorioRegistrada(int cStat) {
    if (!RejeicaoDeSomatorio(cStat))
        throw EInvalidOpException(QStringLiteral(
            "Revisao de totais exige rejeicao de somatorio registrada; consulte e confira a nota original"));
}

void ExigirNFCeOfflineLegadaRejeitada(bool cupomSelecionado, const QString& dfeNFCeOffline, const QString& situacao,
                                      bool temProtocolo) {
    // Both flags are compared exactly, so a lower-case or empty value is refused like a wrong one.
    if (!cupomSelecionado || dfeNFCeOffline != QLatin1String("S") || situacao != QLatin1String("F") || temProtocolo)
        Documento(QStringLiteral("Selecione NFC-e offline legada rejeitada e confira o DANFE original"));
}

QString DescreverPedidoCorrecao(const TPedidoCorrecaoTotaisNFCe& p) {
    if (p.XMLCorrigido.isEmpty()) return p.Motivo;
    return p.Motivo + QStringLiteral(" [XML proposto SHA256=") + Sha256Hex(p.XMLCorrigido) + QLatin1Char(']');
}

} // namespace Kestro::PDV::Fiscal::Correcoes
