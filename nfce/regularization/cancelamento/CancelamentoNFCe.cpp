#include "nfce/regularization/cancelamento/CancelamentoNFCe.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"

namespace Kestro::PDV::Fiscal {

namespace {

QString Assinar(const QJsonObject& o) { return Sha256Hex(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

} // namespace

QString NormalizarIdentificacaoPedido(const QString& id) {
    const QString t = id.trimmed();
    const QUuid u = QUuid::fromString(t);
    if (t.size() != 36 || u.isNull())
        throw EArgumentException(QStringLiteral("Identificacao do pedido invalida"));
    return u.toString(QUuid::WithoutBraces).toUpper();
}

void TSolicitacaoCancelamentoNFCe::Normalizar() {
    ID = NormalizarIdentificacaoPedido(ID);
    IDDocumento = IDDocumento.trimmed();
    Justificativa = Justificativa.trimmed();
}

void TSolicitacaoCancelamentoNFCe::Validar() const {
    if (Terminal < 1 || Terminal > 32767)
        throw EArgumentException(QStringLiteral("Terminal invalido"));
    if (Operador <= 0)
        throw EArgumentException(QStringLiteral("Operador invalido"));
    if (Justificativa.trimmed().size() < 15 || Justificativa.size() > 255)
        throw EArgumentException(QStringLiteral("Justificativa do cancelamento deve ter entre 15 e 255 caracteres"));
}

QString TSolicitacaoCancelamentoNFCe::Assinatura() const {
    return Assinar({{QStringLiteral("versao"), 1},
                    {QStringLiteral("id"), ID},
                    {QStringLiteral("documento"), IDDocumento},
                    {QStringLiteral("terminal"), Terminal},
                    {QStringLiteral("operador"), Operador},
                    {QStringLiteral("justificativa"), Justificativa}});
}

QString TPedidoCancelamentoNFCe::Assinatura() const {
    return Assinar({{QStringLiteral("versao"), 1},
                    {QStringLiteral("id"), ID},
                    {QStringLiteral("documento"), IDDocumento},
                    {QStringLiteral("venda"), IDVenda},
                    {QStringLiteral("terminal"), Terminal},
                    {QStringLiteral("operador"), Operador},
                    {QStringLiteral("cnpj"), CNPJ},
                    {QStringLiteral("uf"), UF},
                    {QStringLiteral("chave"), Chave},
                    {QStringLiteral("ambiente"), Ambiente},
                    {QStringLiteral("tipoEvento"), TipoEventoCancelamentoNFCe},
                    {QStringLiteral("sequencia"), Sequencia},
                    {QStringLiteral("dataEvento"), QString::number(DataEvento.toMSecsSinceEpoch())},
                    {QStringLiteral("protocolo"), ProtocoloAutorizacao},
                    {QStringLiteral("justificativa"), Justificativa}});
}

} // namespace Kestro::PDV::Fiscal
