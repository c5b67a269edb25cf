#pragma once
// The duties a concluded or cancelled sale leaves in TB_PDV_ORIGEM_PENDENCIA
// (finalise its DAVs and pre-sale, give back its pre-sale), applied one at a
// time with retries; the back-office side is the gateway's.
#include <QString>
#include <memory>

#include "foundation/core/Excecao.h"
#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Vendas {

struct TPendenciaOrigem {
    QString Venda;
    QString Tipo;  // "DAV" or "PREVENDA"
    QChar Destino; // 'F' finalise, 'C' cancel
    int ID = 0;
    int Revisao = 0;
};

enum class TSituacaoProcessamentoOrigem { poSemPendencia, poConfirmada, poAguardando, poIntervencao, poSuperada };

// The origin cannot be applied as asked: a person must look at it.
KESTRO_DECLARAR_EXCECAO(EOrigemInvalida, Exception);

class IArmazenamentoOrigens {
public:
    virtual ~IArmazenamentoOrigens() = default;
    virtual bool Proxima(TPendenciaOrigem& origem) = 0;
    // "CONFIRMADA", "INTERVENCAO" or "PENDENTE"; false when the row changed meanwhile.
    virtual bool RegistrarResultado(const TPendenciaOrigem& origem, const QString& estado, const QString& erro) = 0;
};

class IGatewayOrigens {
public:
    virtual ~IGatewayOrigens() = default;
    virtual void Aplicar(const TPendenciaOrigem& origem) = 0;
};

class TProcessarOrigens {
public:
    // EArgumentNilException "Armazenamento e gateway obrigatorios".
    TProcessarOrigens(std::shared_ptr<IArmazenamentoOrigens> armazenamento, std::shared_ptr<IGatewayOrigens> gateway);
    TSituacaoProcessamentoOrigem Executar();

private:
    std::shared_ptr<IArmazenamentoOrigens> FArmazenamento;
    std::shared_ptr<IGatewayOrigens> FGateway;
};

// The queue on the local connection; each call runs its own short transaction.
class TArmazenamentoOrigensFireDAC : public IArmazenamentoOrigens {
public:
    explicit TArmazenamentoOrigensFireDAC(BancoDados::TConexao* conexao);  // null: EArgumentNilException "Conexao"
    bool Proxima(TPendenciaOrigem& origem) override;
    bool RegistrarResultado(const TPendenciaOrigem& origem, const QString& estado, const QString& erro) override;

private:
    BancoDados::TConexao* FConexao;
};

} // namespace Kestro::PDV::Vendas
