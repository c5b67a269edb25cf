#pragma once
// What the cancellation coordinator needs of the NFC-e cancellation register
// of the emission subsystem: the confirmed cancellation of a document, read
// and checked by that register (its reply reader and request validator are
// its own business).
#include <QDateTime>
#include <QString>
#include <memory>

#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Vendas {

struct TPedidoCancelamentoNFCe {
    QString ID;
    QString IDDocumento;
    QString IDVenda;
    QString CNPJ;
    QString Chave;
    QString ProtocoloAutorizacao;
    int Ambiente = 0;
    int Terminal = 0;
    QString ProtocoloCancelamento;
    QDateTime CanceladaEm;
};

struct TRetornoCancelamentoSubstituicao {
    QString Mensagem;
    int CStat = 0;
};

struct TConfirmacaoCancelamentoNFCe {
    TPedidoCancelamentoNFCe Pedido;
    TRetornoCancelamentoSubstituicao Retorno;
    QString XML;
};

// Reader of the tax authority's cancellation reply (emission subsystem).
class ILeitorRetornoCancelamentoNFCe {
public:
    virtual ~ILeitorRetornoCancelamentoNFCe() = default;
};

class IRegistroCancelamentoNFCe {
public:
    virtual ~IRegistroCancelamentoNFCe() = default;
    // The confirmation of a confirmed cancellation request, read inside the
    // caller's unit of work; EInvalidOpException ("Cancelamento fiscal ainda
    // nao confirmado", or an integrity message) when there is none.
    virtual TConfirmacaoCancelamentoNFCe ObterConfirmacao(TUnidadeTrabalho& unidade, const QString& pedido,
                                                          ILeitorRetornoCancelamentoNFCe& leitor) = 0;
};

} // namespace Kestro::PDV::Vendas
