#pragma once
// The canonical JSON documents of EConf (request, cancellation request,
// classified result) and their hashes. A document is one compact object, its
// members in a fixed order, pure ASCII (every character above 127 as \uXXXX
// in upper case); readers accept a text only when writing what they read
// gives the very same text, so a stored document and its hash have one form.
//
// Thread: any.
#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include "econf/EConf.h"

namespace Kestro::PDV::Fiscal {

[[nodiscard]] QString PedidoEConfParaJSON(const TPedidoEConf& pedido);
// EConvertError "Pedido EConf sem objeto JSON", "Versao do pedido EConf
// desconhecida", "Pagamento EConf invalido", "Pedido EConf fora da
// representacao canonica", or the conversion error of a missing or mistyped member.
[[nodiscard]] TPedidoEConf PedidoEConfDeJSON(const QString& texto);
// The document of a copy with Sequencia and DataEvento at 0, hashed: the
// request's identity without what the journal reserves.
[[nodiscard]] QString HashSolicitacaoEConf(const TPedidoEConf& pedido);

[[nodiscard]] QString CancelamentoEConfParaJSON(const TPedidoCancelamentoEConf& pedido);
[[nodiscard]] TPedidoCancelamentoEConf CancelamentoEConfDeJSON(const QString& texto);
[[nodiscard]] QString HashSolicitacaoCancelamentoEConf(const TPedidoCancelamentoEConf& pedido);

// XML and RegistradoEmUTC are not part of the document; the reader sets
// RegistradoEmUTC from DataRegistro.
[[nodiscard]] QString RetornoEConfParaJSON(const TRetornoEConf& retorno);
[[nodiscard]] TRetornoEConf RetornoEConfDeJSON(const QString& texto);

// SHA-256 of "<length>:<xml><length>:<erro>" (lengths in UTF-16 code units).
[[nodiscard]] QString HashEvidenciaEConf(const QString& xml, const QString& erro);
// SHA-256 of the UTF-8 bytes, lower-case hexadecimal.
[[nodiscard]] QString HashTextoEConf(const QString& texto);

// The number at the dotted path of an object ("a.b"); EConvertError when
// the member is missing or not a number.
[[nodiscard]] double LerNumeroJSON(const QJsonValue& valor, const QString& caminho);

// Date-time serials (days since 30 December 1899, local time) and back; an
// invalid date-time is 0 and 0 gives an invalid one.
[[nodiscard]] double SerialDeDataHora(const QDateTime& dataHora);
[[nodiscard]] QDateTime DataHoraDeSerial(double serial);
// ISO 8601 with offset to the UTC serial; 0 when it does not read.
[[nodiscard]] double SerialUTCDeISO8601(const QString& texto);

} // namespace Kestro::PDV::Fiscal
