#pragma once
// The emission of the soak's sales, shared by the soak and the queue process
// it kills: the sale service of a connection and the queue executor of one
// terminal over an NF-e component talking to the SEFAZ simulator.
#include <QDateTime>
#include <memory>

#include "nfce/queue/ExecutorFila.h"
#include "nfce/queue/emission/EmissaoVendaFireDAC.h"
#include "nfce/regularization/kac/GatewayNFCeComRegularizacao.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "sale/ServicoVendas.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/ComponenteNFCeTeste.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Fiscal::Teste {

// The sale was concluded a minute ago: its NFC-e is emitted now.
inline QDateTime Relogio() { return QDateTime::currentDateTime().addSecs(-60); }

inline std::shared_ptr<Vendas::TServicoVendas> ServicoVendas(const std::shared_ptr<BancoDados::TConexao>& conexao) {
    return std::make_shared<Vendas::TServicoVendas>(
        std::make_shared<Vendas::TArmazenamentoVendaFireDAC>(conexao, Vendas::TValidarNovaVenda{}, nullptr,
                                                             Vendas::Teste::CadeiaProjecao(true)),
        Relogio);
}

// The queue executor of one terminal: one NF-e component (made on the
// scheduler's thread, where it is used) and, per run, the emission of the
// sale over the run's connection.
inline std::shared_ptr<TExecutorFila> ExecutorEmissao(const QString& urlBase) {
    struct TComponente {
        std::unique_ptr<TKacNFe> NFe;
        std::shared_ptr<TGatewayNFCeComRegularizacao> Gateway;
    };
    auto componente = std::make_shared<TComponente>();
    return std::make_shared<TExecutorFila>(
        [componente, urlBase](const std::shared_ptr<BancoDados::TConexao>& conexao) {
            if (!componente->NFe) {
                componente->NFe = std::make_unique<TKacNFe>();
                Kestro::Teste::ConfigurarComponenteNFCeTeste(*componente->NFe, urlBase, 1000, NFe::tzSistema,
                                                             Kestro::Teste::PastaSchemas());
                componente->Gateway = std::make_shared<TGatewayNFCeComRegularizacao>(*componente->NFe);
            }
            auto emissao = std::make_shared<TEmissaoVendaFireDAC>(
                conexao, ServicoVendas(conexao), componente->Gateway,
                [] {
                    return TContextoEmissaoVenda::ParaPDV(Kestro::Teste::EmitenteNFCeTeste(), QStringLiteral("1.0.0"),
                                                          false, 1, 0);
                },
                [](const QString&, const Vendas::TPagamentoVenda& p) {
                    TDadosCartaoNFCe c;
                    c.IDPagamento = p.ID;
                    return c;
                });
            TExecucaoFila x;
            x.Emitir = [emissao](const QString& venda, const QString& trabalhador, bool somenteConsulta,
                                 bool regularizar, bool recompor, const TPrepararReassinaturaNFCe& reassinar) {
                return emissao->Executar(venda, trabalhador, somenteConsulta, regularizar, recompor, reassinar);
            };
            return x;
        },
        true);
}

} // namespace Kestro::PDV::Fiscal::Teste
