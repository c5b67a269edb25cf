#pragma once
// The cancellation of a pre-sale: a request recorded in the local control
// row TB_PDV_PREVENDA_CONTROLE ("LIVRE" -> "PENDENTE" -> "CONFIRMADA"), then
// applied on the back office by a gateway; a failed attempt stays pending
// for the origins scheduler.
#include <QString>
#include <functional>
#include <memory>

#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Vendas {

struct TCancelamentoPreVenda {
    QString ID;  // request GUID, 36
    QString Estado;
    QString Erro;
    int PreVenda = 0;
    int Terminal = 0;
    int Operador = 0;
};

class IRegistroCancelamentoPreVenda {
public:
    virtual ~IRegistroCancelamentoPreVenda() = default;
    virtual TCancelamentoPreVenda Solicitar(int preVenda, int terminal, int operador) = 0;
    virtual void RegistrarResultado(const TCancelamentoPreVenda& pedido, bool sucesso, const QString& erro) = 0;
};

class ICancelarPreVenda {
public:
    virtual ~ICancelarPreVenda() = default;
    virtual void Cancelar(int preVenda) = 0;
};

class TProcessarCancelamentoPreVenda {
public:
    // EArgumentNilException "Registro/Gateway".
    TProcessarCancelamentoPreVenda(std::shared_ptr<IRegistroCancelamentoPreVenda> registro,
                                   std::shared_ptr<ICancelarPreVenda> gateway);
    // The back office's failure is raised after it was recorded (the request stays "PENDENTE").
    TCancelamentoPreVenda Executar(int preVenda, int terminal, int operador);

private:
    std::shared_ptr<IRegistroCancelamentoPreVenda> FRegistro;
    std::shared_ptr<ICancelarPreVenda> FGateway;
};

// Calls cancelar(preVenda) only when autorizar() answers true.
void ExecutarSeAutorizado(int preVenda, const std::function<bool()>& autorizar,
                          const std::function<void(int)>& cancelar);

// Read committed, no wait, on a connection without a transaction
// (EInvalidOpException "Cancelamento exige conexao livre").
BancoDados::TTransacao IniciarTransacaoCancelamento(BancoDados::TConexao& conexao);

class TRegistroCancelamentoPreVendaFireDAC : public IRegistroCancelamentoPreVenda {
public:
    explicit TRegistroCancelamentoPreVendaFireDAC(BancoDados::TConexao* conexao);  // null: "Conexao"
    TCancelamentoPreVenda Solicitar(int preVenda, int terminal, int operador) override;
    void RegistrarResultado(const TCancelamentoPreVenda& pedido, bool sucesso, const QString& erro) override;

private:
    BancoDados::TConexao* FConexao;
};

} // namespace Kestro::PDV::Vendas
