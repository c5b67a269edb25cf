#pragma once
// The creation of a reconciliation request from an authorised NFC-e of the
// terminal: a provisional request that offers every preserved payment of
// the sale with the value, means, day and card data its own records prove
// (a payment that cannot be proven is offered with its reason and cannot be
// chosen), and the storing of what the operator completed through the
// request journal, which reserves the sequence and the event time.
//
// Thread: main, over the panel's own connection. Nothing is written here
// but by the journal.
#include <QString>
#include <memory>

#include "econf/EConf.h"
#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Fiscal {

class TCriarPedidoEConfFireDAC {
public:
    // EArgumentNilException "Conexao"; the context's own refusals;
    // EArgumentException "Empresa e UF devem ser validas" or "Versao do
    // aplicativo obrigatoria, ate 20 caracteres".
    TCriarPedidoEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao, QString versao,
                             TContextoOperacaoEConf contexto);

    // The provisional request of a key; the key is checked before the
    // database is read. "NFC-e nao encontrada nesta empresa, ambiente e
    // terminal", "A NFC-e deve estar autorizada antes de criar o EConf", "Ja
    // existe pedido EConf para esta NFC-e. Retome-o no painel.", "NFC-e sem
    // pagamentos preservados para conciliar".
    TRascunhoPedidoEConf Carregar(const QString& chave);
    // The operator's request, checked against the candidates read again, to
    // the journal; the stored request with its sequence and event time.
    TPedidoEConf Gravar(const TPedidoEConf& pedido);

private:
    TRascunhoPedidoEConf Ler(const QString& chave, bool permitirExistente);

    std::shared_ptr<BancoDados::TConexao> FConexao;
    TContextoOperacaoEConf FContexto;
    QString FVersao;
};

} // namespace Kestro::PDV::Fiscal
