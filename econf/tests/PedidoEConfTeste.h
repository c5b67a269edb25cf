/*
 * Builds one EConf request and a cancellation that refers to it from fixed values, so that a
 * refused variant can be traced to the field a test changed. The two share CNPJ, access key,
 * environment, terminal and operator. A further helper derives the cancellation from a stored
 * result instead.
 */
#pragma once
// A valid reconciliation request of the test shop (SP, homologation) and a
// cancellation of it, for the tests to change one field at a time.
#include <QDateTime>

#include "econf/EConf.h"
#include "nfce/document/ChaveAcesso.h"

namespace Kestro::PDV::Fiscal::Teste {

inline constexpr char CNPJEConfTeste[] = "11222333000181";

// The defaults agree with the records below: model 65 is the NFC-e and state code 35 is SP.
// Overriding one argument gives a key that contradicts them.
inline QString ChaveEConfTeste(int modelo = 65, const QString& cnpj = QString::fromLatin1(CNPJEConfTeste),
                               int cUF = 35) {
    return NFe::GerarChaveAcesso(cUF, cnpj, 1, QDateTime(QDate(2026, 12, 1), QTime(10, 0)), 123, 1, 12345678, modelo);
}

inline TPedidoEConf PedidoEConfTeste() {
    TPedidoEConf p;
    p.ID = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    p.IDDocumento = QStringLiteral("DOC-1");
    p.CNPJ = QString::fromLatin1(CNPJEConfTeste);
    p.UF = QStringLiteral("SP");
    p.Chave = ChaveEConfTeste();
    p.VersaoAplicativo = QStringLiteral("Kestro 1.0");
    p.Ambiente = 2;
    p.Sequencia = 1;
    p.Terminal = 7;
    p.Operador = 3;
    // Later than the payment's 46000 and earlier than the cancellation's 46000.75, so the three
    // dates stay in order.
    p.DataEvento = 46000.5;
    TPagamentoEConf g;
    g.IDPagamento = QStringLiteral("P1");
    g.Meio = QStringLiteral("01");
    g.Valor = Currency::Parse(u"10.50");
    g.DataPagamento = 46000;
    p.Pagamentos = {g};
    return p;
}

inline TPedidoCancelamentoEConf CancelamentoEConfTeste() {
    TPedidoCancelamentoEConf c;
    c.ID = QStringLiteral("7F9619FF-8B86-D011-B42D-00C04FC964FF");
    // Must equal the ID of the request above; the cancellation's own ID differs only in its first
    // character.
    c.IDPedidoEConf = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    c.CNPJ = QString::fromLatin1(CNPJEConfTeste);
    c.UF = QStringLiteral("SP");
    c.Chave = ChaveEConfTeste();
    c.ProtocoloEConf = QStringLiteral("135260000000001");
    c.VersaoAplicativo = QStringLiteral("Kestro 1.0");
    c.Ambiente = 2;
    c.Sequencia = 1;
    c.SequenciaOriginal = 1;
    c.Terminal = 7;
    c.Operador = 3;
    c.DataEvento = 46000.75;
    return c;
}

// The cancellation the panel builds from an original's registered result.
inline TPedidoCancelamentoEConf CancelamentoDoRegistro(const TResultadoEConf& r, const QString& id) {
    const TPedidoEConf& o = r.Tentativa.Preparado.Pedido;
    TPedidoCancelamentoEConf c;
    c.ID = id;
    c.IDPedidoEConf = o.ID;
    c.CNPJ = o.CNPJ;
    c.UF = o.UF;
    c.Chave = o.Chave;
    c.Ambiente = o.Ambiente;
    c.Terminal = o.Terminal;
    c.Operador = o.Operador;
    c.VersaoAplicativo = o.VersaoAplicativo;
    // The original's sequence goes into SequenciaOriginal. The cancellation's own Sequencia and
    // DataEvento are not set here and keep their defaults.
    c.SequenciaOriginal = o.Sequencia;
    c.ProtocoloEConf = r.Retorno.Protocolo;
    return c;
}

} // namespace Kestro::PDV::Fiscal::Teste
