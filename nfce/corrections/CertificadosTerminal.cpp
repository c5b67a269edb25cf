#include "nfce/corrections/CertificadosTerminal.h"

#include <QCryptographicHash>

#include "foundation/database/Transacao.h"
#include "nfce/sefaz/ssl/DadosCertificado.h"

namespace Kestro::PDV::Fiscal::Correcoes {

using namespace BancoDados;

QString ImpressaoCertificado(const QString& derBase64) {
    const auto der = QByteArray::fromBase64Encoding(derBase64.simplified().remove(u' ').toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!der || der.decoded.isEmpty())
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(der.decoded, QCryptographicHash::Sha256).toHex().toUpper());
}

void RegistrarCertificadoTerminal(TConexao& conexao, const TDadosCertificado& dados) {
    const QString impressao = ImpressaoCertificado(dados.DERBase64);
    if (impressao.isEmpty() || dados.CNPJ.size() != 14 || !dados.DataInicioValidade.isValid() ||
        !dados.DataVenc.isValid())
        return;
    TTransacao tx = conexao.IniciarTransacao();
    tx.Executar(QStringLiteral("update or insert into TB_PDV_CERTIFICADO_TERMINAL (SHA256, CNPJ, VALIDO_DE, "
                               "VALIDO_ATE) values (:H, :C, :DE, :ATE) matching (SHA256)"),
                {{"H", impressao}, {"C", dados.CNPJ}, {"DE", dados.DataInicioValidade}, {"ATE", dados.DataVenc}});
    tx.Confirmar();
}

std::optional<TCertificadoTerminal> CertificadoDoTerminal(TConexao& conexao, const QString& impressao) {
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    const auto r = tx.ConsultarRegistro(
        QStringLiteral("select CNPJ, VALIDO_DE, VALIDO_ATE from TB_PDV_CERTIFICADO_TERMINAL where SHA256 = :H"),
        {{"H", impressao}});
    tx.Desfazer();
    if (!r)
        return std::nullopt;
    return TCertificadoTerminal{r->Texto("CNPJ").trimmed(), r->DataHora("VALIDO_DE"), r->DataHora("VALIDO_ATE")};
}

} // namespace Kestro::PDV::Fiscal::Correcoes
