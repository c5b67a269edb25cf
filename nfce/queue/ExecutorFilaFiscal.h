#pragma once
// The ports through which every fiscal run of a sale reaches an NF-e
// component: the background batch, the checkout's emission and the NFC-e
// maintenance screen hold an executor and ask it for a run. One executor may
// offer several of them (ask with std::dynamic_pointer_cast).
//
// Thread: the caller's, with the caller's connection (it must have no open
// transaction); a run blocks on the database and on the tax authority. An
// executor serves one run at a time: its component is not shared.
#include <QString>
#include <functional>
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/queue/ProcessarNFCe.h"

namespace Kestro::PDV::Fiscal {

// One normal run: no operator, no re-signing, not a selected regularisation.
// Argument errors before any work; failures of the emission step propagate.
class IExecutorFilaFiscal {
public:
    virtual ~IExecutorFilaFiscal() = default;
    [[nodiscard]] virtual TResultadoProcessamentoNFCe Executar(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                               const QString& venda, const QString& trabalhador,
                                                               bool somenteConsulta) = 0;
};

// A selected regularisation (query first) by an operator.
// EArgumentException "Operador obrigatorio para regularizacao" below 1.
class IExecutorRegularizacaoSelecionada {
public:
    virtual ~IExecutorRegularizacaoSelecionada() = default;
    [[nodiscard]] virtual TResultadoProcessamentoNFCe
    RegularizarSelecionada(const std::shared_ptr<BancoDados::TConexao>& conexao, const QString& venda,
                           const QString& trabalhador, int operador) = 0;
};

// The supervisor's answer to a re-signing: the authorising operator, 0 or
// less when refused.
using TAutorizarReassinaturaNFCe = std::function<int(const TDocumentoFiscal&)>;

// A selected regularisation that may re-sign the normal NFC-e.
// EArgumentException "Operador e supervisao obrigatorios para reassinar".
class IExecutorReassinaturaSelecionada {
public:
    virtual ~IExecutorReassinaturaSelecionada() = default;
    [[nodiscard]] virtual TResultadoProcessamentoNFCe
    ReassinarSelecionada(const std::shared_ptr<BancoDados::TConexao>& conexao, const QString& venda,
                         const QString& trabalhador, int operador, const TAutorizarReassinaturaNFCe& autorizar) = 0;
};

// The legacy offline step of the fiscal cycle: its text (empty when clean).
class IExecutorOfflineLegado {
public:
    virtual ~IExecutorOfflineLegado() = default;
    [[nodiscard]] virtual QString ProcessarLegado(const std::shared_ptr<BancoDados::TConexao>& conexao, int terminal,
                                                  const std::function<bool()>& parar) = 0;
};

} // namespace Kestro::PDV::Fiscal
