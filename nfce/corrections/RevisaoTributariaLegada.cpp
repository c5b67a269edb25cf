/*
 * Turns a legacy coupon into the rejected document that the tax correction takes as input, and
 * hashes examination evidence. The coupon must pass every check, or an exception leaves and no
 * document is returned.
 */
#include "nfce/corrections/RevisaoTributariaLegada.h"

#include "foundation/core/Hash.h"

namespace Kestro::PDV::Fiscal::Correcoes {

TDocumentoFiscal DocumentoParaRevisaoTributariaLegada(const TCupomLegadoConsulta& cupom, int terminal,
                                                      const QString& cnpj, int ambiente) {
    const int cstat = RejeicaoTratavelLegada(cupom.Status, cupom.MensagemStatus);
    if (cstat == 0 || !cupom.Protocolo.trimmed().isEmpty() || cupom.NumeroAusente || cupom.SerieAusente)
        throw EDocumentoFiscal(
            QStringLiteral("Regularizacao exige cupom rejeitado, sem protocolo e com numero e serie comprovados"));
    if (cupom.Terminal != terminal)
        throw EDocumentoFiscal(QStringLiteral("A regularizacao pertence ao terminal de origem do cupom"));
    TDocumentoFiscal d;
    d.Estado = QStringLiteral("REJEITADO");
    d.Mensagem = cupom.MensagemStatus;
    d.CStat = cstat;
    d.CNPJ = cnpj;
    d.Ambiente = ambiente;
    d.Chave = cupom.Chave;
    d.Numero = cupom.Numero;
    d.Serie = cupom.Serie;
    d.Emissao = cupom.Emissao;
    // Index 34 is the emission type digit of the 44-digit access key. A shorter key or a non-digit
    // gives 0, which the check below refuses.
    const QChar tipo = cupom.Chave.size() > 34 ? cupom.Chave.at(34) : QChar();
    d.TipoEmissao = tipo.isDigit() ? tipo.digitValue() : 0;
    d.XMLPreparado = cupom.XML;
    // Type 9 is offline contingency and must agree with the coupon's flag: 9 with Offline false is
    // refused, and so is 1 with Offline true.
    if ((d.TipoEmissao != 1 && d.TipoEmissao != 9) || (d.TipoEmissao == 9) != cupom.Offline)
        throw EDocumentoFiscal(QStringLiteral("Confira a modalidade de emissao do cupom"));
    return d;
}

QString EvidenciaPagamento392(const QString& xmlPreparado, const QString& exame) { return Sha256Hex(xmlPreparado + exame); }

} // namespace Kestro::PDV::Fiscal::Correcoes
