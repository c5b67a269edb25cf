/*
 * Checks the two kinds of EConf request field by field and throws at the first rule broken,
 * changing nothing and keeping no state. Small local checks for digits, text, CNPJ, UF, access key
 * and dates are shared; the registration also runs each payment through its own check, while the
 * cancellation checks the original's protocol and sequence. Cheap shape checks come before the NFe
 * helpers, which then get text of the right length.
 */
#include "econf/MontadorEConf.h"

#include <cmath>

#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/ConversaoNFeItens.h"
#include "nfce/document/ValidadorDocumentos.h"
#include "nfce/emission/GatewayNFCe.h"
#include "sale/Valores.h"

namespace Kestro::PDV::Fiscal {

namespace {

bool DigitosExatos(const QString& t, qsizetype n) {
    if (t.size() != n) return false;
    // Compared with '0' to '9' rather than QChar::isDigit, which also accepts digits of other
    // scripts.
    for (const QChar c : t)
        if (c < u'0' || c > u'9') return false;
    return true;
}

void ValidarTextoEConf(const QString& valor, const QString& rotulo, qsizetype minimo, qsizetype maximo) {
    // Length counts UTF-16 units. The isEmpty test keeps front and back from being called on empty
    // text. Code 32 is the space: refused at the ends, allowed inside.
    if (valor.size() < minimo || valor.size() > maximo ||
        (!valor.isEmpty() && (valor.front().unicode() <= 32 || valor.back().unicode() <= 32)))
        throw EPreparacaoNFCe(rotulo + QStringLiteral(": tamanho ou espacos externos invalidos"));
    for (const QChar c : valor)
        if (c.unicode() < 32) throw EPreparacaoNFCe(rotulo + QStringLiteral(": caractere invalido"));
}

void ValidarCNPJEConf(const QString& cnpj, const QString& rotulo) {
    if (!CNPJValidoEConf(cnpj)) throw EPreparacaoNFCe(rotulo + QStringLiteral(": informe CNPJ valido com 14 digitos"));
}

void ValidarCNPJUFEConf(const QString& cnpj, const QString& uf, const QString& rotulo) {
    // Both empty means the establishment was not given. A UF alone fails on the empty CNPJ, so the
    // pair is complete or absent.
    if (cnpj.isEmpty() && uf.isEmpty()) return;
    ValidarCNPJEConf(cnpj, rotulo);
    if (!UFValidaEConf(uf)) throw EPreparacaoNFCe(rotulo + QStringLiteral(": informe UF valida junto com o CNPJ"));
}

// 44 digits with a right check digit, the issuer's CNPJ, model 65, emission
// type 1 or 9, and the UF of its IBGE code.
bool ChaveNFCeDoEmitente(const QString& chave, const QString& cnpj, const QString& uf) {
    // The length test must stay first: it makes the fixed positions valid. Counting from 0, the UF
    // code is at 0-1, the CNPJ at 6-19, the model at 20-21 and the emission type at 34.
    return DigitosExatos(chave, 44) && NFe::ValidarChave(chave) && chave.mid(6, 14) == cnpj &&
           chave.mid(20, 2) == u"65" && (chave[34] == u'1' || chave[34] == u'9') &&
           NFe::CUFtoUF(chave.left(2).toInt()) == uf;
}

bool SerialPositivo(double d) { return std::isfinite(d) && d > 0; }

void ValidarPagamento(const TPagamentoEConf& p) {
    if (!p.Indicador.isEmpty() && p.Indicador != u"0" && p.Indicador != u"1")
        throw EPreparacaoNFCe(QStringLiteral("Indicador de pagamento EConf invalido"));
    // ok stays false when the code is not two digits, so the same throw covers a bad shape and an
    // unknown code.
    bool ok = false;
    if (DigitosExatos(p.Meio, 2)) (void)NFe::StrToFormaPagamento(ok, p.Meio);
    if (!ok) throw EPreparacaoNFCe(QStringLiteral("Meio de pagamento EConf invalido"));
    // Description and code 99 go together: 99 needs 2 to 60 characters, another code needs none.
    if (p.Meio == u"99" || !p.Descricao.isEmpty()) {
        if (p.Meio != u"99") throw EPreparacaoNFCe(QStringLiteral("Descricao do pagamento EConf somente para outros"));
        ValidarTextoEConf(p.Descricao, QStringLiteral("Descricao do meio de pagamento"), 2, 60);
    }
    Vendas::ValidarValorMonetario(p.Valor);
    // Zero is tied to code 90 both ways: 90 with 10.00 fails, and so does 01 with 0.00.
    if (p.Valor.IsZero() != (p.Meio == u"90"))
        throw EPreparacaoNFCe(QStringLiteral("Valor do pagamento EConf incoerente"));
    // A serial date holds the time in its fraction: 45000 passes, 45000.5 is refused.
    if (!SerialPositivo(p.DataPagamento) || p.DataPagamento != std::floor(p.DataPagamento))
        throw EPreparacaoNFCe(QStringLiteral("Dia do pagamento EConf deve estar comprovado, sem horario"));
    ValidarCNPJUFEConf(p.CNPJTransacional, p.UFTransacional, QStringLiteral("Estabelecimento transacional"));
    ValidarCNPJUFEConf(p.CNPJRecebedor, p.UFRecebedor, QStringLiteral("Estabelecimento recebedor"));
    if (!p.CNPJInstituicao.isEmpty()) ValidarCNPJEConf(p.CNPJInstituicao, QStringLiteral("Instituicao financeira"));
    if (!p.Bandeira.isEmpty()) {
        bool bandeira = false;
        if (DigitosExatos(p.Bandeira, 2)) (void)NFe::StrToBandeiraCartao(bandeira, p.Bandeira);
        if (!bandeira) throw EPreparacaoNFCe(QStringLiteral("Bandeira EConf invalida"));
    }
    if (!p.Autorizacao.isEmpty()) ValidarTextoEConf(p.Autorizacao, QStringLiteral("Autorizacao do pagamento"), 1, 128);
    if ((!p.CNPJInstituicao.isEmpty() || !p.Bandeira.isEmpty() || !p.Autorizacao.isEmpty()) &&
        p.CNPJTransacional.isEmpty())
        throw EPreparacaoNFCe(
            QStringLiteral("Dados financeiros EConf exigem estabelecimento transacional para o grupo completo"));
}

bool SemEspacosExternos(const QString& t) { return !t.isEmpty() && t.trimmed() == t; }

} // namespace

bool CNPJValidoEConf(const QString& cnpj) { return DigitosExatos(cnpj, 14) && NFe::ValidarCNPJ(cnpj); }

// The case comparison refuses "sp" before the table lookup, so the outcome does not depend on how
// the lookup treats case.
bool UFValidaEConf(const QString& uf) { return uf.size() == 2 && uf == uf.toUpper() && NFe::UFtoCUF(uf) != 0; }

void ValidarPedidoEConf(const TPedidoEConf& p) {
    if (p.ID.trimmed().isEmpty() || p.IDDocumento.trimmed().isEmpty() || p.Terminal <= 0 || p.Operador <= 0 ||
        (p.Ambiente != 1 && p.Ambiente != 2) || p.Sequencia < 1 || p.Sequencia > 99)
        throw EPreparacaoNFCe(QStringLiteral("Identidade do pedido EConf incompleta"));
    ValidarCNPJEConf(p.CNPJ, QStringLiteral("Emitente"));
    // This is also the only test of p.UF here: it must equal the UF derived from the key.
    if (!ChaveNFCeDoEmitente(p.Chave, p.CNPJ, p.UF))
        throw EPreparacaoNFCe(QStringLiteral("Chave EConf nao representa NFC-e do estabelecimento"));
    if (!SerialPositivo(p.DataEvento)) throw EPreparacaoNFCe(QStringLiteral("Data do evento EConf obrigatoria"));
    ValidarTextoEConf(p.VersaoAplicativo, QStringLiteral("Versao do aplicativo"), 1, 20);
    if (p.Pagamentos.isEmpty() || p.Pagamentos.size() > 100)
        throw EPreparacaoNFCe(QStringLiteral("EConf exige entre 1 e 100 pagamentos"));
    for (const TPagamentoEConf& g : p.Pagamentos)
        ValidarPagamento(g);
}

void ValidarPedidoCancelamentoEConf(const TPedidoCancelamentoEConf& p) {
    // The IDs must have no outer spaces, stricter than for a registration, where they need only
    // hold something besides spaces.
    if (!SemEspacosExternos(p.ID) || !SemEspacosExternos(p.IDPedidoEConf) || p.Terminal <= 0 || p.Operador <= 0 ||
        (p.Ambiente != 1 && p.Ambiente != 2) || p.Sequencia < 1 || p.Sequencia > 99 || p.SequenciaOriginal < 1 ||
        p.SequenciaOriginal > 99)
        throw EPreparacaoNFCe(QStringLiteral("Identidade do cancelamento EConf incompleta"));
    if (!CNPJValidoEConf(p.CNPJ))
        throw EPreparacaoNFCe(QStringLiteral("Emitente do cancelamento EConf deve possuir CNPJ valido"));
    if (!UFValidaEConf(p.UF) || !ChaveNFCeDoEmitente(p.Chave, p.CNPJ, p.UF))
        throw EPreparacaoNFCe(QStringLiteral("Cancelamento EConf exige chave NFC-e do estabelecimento e UF"));
    if (!DigitosExatos(p.ProtocoloEConf, 15) && !DigitosExatos(p.ProtocoloEConf, 17))
        throw EPreparacaoNFCe(QStringLiteral("Protocolo do EConf original deve conter 15 ou 17 digitos"));
    if (!SerialPositivo(p.DataEvento)) throw EPreparacaoNFCe(QStringLiteral("Data do cancelamento EConf obrigatoria"));
    // An empty version fails in SemEspacosExternos, which gives the lower limit of 1.
    if (!SemEspacosExternos(p.VersaoAplicativo) || p.VersaoAplicativo.size() > 20)
        throw EPreparacaoNFCe(QStringLiteral("Versao do aplicativo deve conter de 1 a 20 caracteres"));
    for (const QChar c : p.VersaoAplicativo)
        if (c.unicode() < 32) throw EPreparacaoNFCe(QStringLiteral("Versao do aplicativo contem caractere invalido"));
}

} // namespace Kestro::PDV::Fiscal
