// The central module's historic NFC-e cancellation: the order of a legacy
// coupon of this terminal and one run of its fiscal side on the interactive
// component and the commercial connection.
#include <QUuid>

#include "composition/ModuloPDV.h"
#include "foundation/core/Excecao.h"
#include "nfce/queue/corrections/UsoComponenteNFe.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCeKac.h"
#include "nfce/regularization/cancelamento/ConsultaHistoricaKac.h"
#include "nfce/regularization/kac/EventoPersistido.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"

namespace Kestro::PDV::Composicao {

using Fiscal::Correcoes::TMensagensUsoNFe;
using Fiscal::Correcoes::TOcupacaoComponenteNFe;
using Fiscal::Correcoes::TUsoComponenteNFe;
using Fiscal::Correcoes::TUsoNFe;

namespace {

const TMensagensUsoNFe MensagensHistorico{QStringLiteral("Cancelamento exige thread da interface"),
                                          QStringLiteral("Aguarde o processamento fiscal ou bancario em andamento")};

QString NovaIdentidade() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

} // namespace

Cancelamento::TPedidoCancelamentoHistorico TDtmPDV::PedidoCancelamentoHistorico(int terminal, const QDateTime& emissao,
                                                                                const QString& justificativa) {
    if (!NaThreadPrincipal()) throw EInvalidOpException(MensagensHistorico.ForaDaInterface);
    if (!IsNFCE() || terminal != NumeroTerminal())
        throw EInvalidOpException(QStringLiteral("Selecione uma NFC-e deste terminal"));
    (void)VendasComerciais(); // opens the commercial connection
    const TContextoEmissaoPDV contexto = ContextoEmissaoPDV(FTerminal.LerEmitente());
    const QString cnpj = contexto.Emitente.CNPJ;
    const int ambiente = contexto.Producao ? 1 : 2;
    Cancelamento::TCancelamentosHistoricosFireDAC pedidos(FConexaoComercial,
                                                          std::make_shared<Fiscal::TLeitorDocumentoHistoricoKac>());
    if (const auto preservado = pedidos.Documentos().PorCupom(terminal, emissao)) {
        if (preservado->CNPJ != cnpj || preservado->Ambiente != ambiente)
            throw EInvalidOpException(QStringLiteral("Pedido historico de outro estabelecimento ou ambiente"));
        Cancelamento::TPedidoCancelamentoHistorico existente = pedidos.PorDocumento(preservado->ID, terminal);
        if (!existente.Solicitacao.ID.isEmpty()) {
            if (!justificativa.trimmed().isEmpty() && justificativa.trimmed() != existente.Solicitacao.Justificativa)
                throw EInvalidOpException(QStringLiteral("Justificativa do pedido existente nao pode ser alterada"));
            return existente;
        }
    }
    Cancelamento::TPedidoCancelamentoHistorico r;
    r.Origem = pedidos.Documentos().Preservar(terminal, emissao, cnpj, ambiente, OperadorAtual());
    if (justificativa.trimmed().isEmpty()) return r;
    Fiscal::TSolicitacaoCancelamentoHistorico s;
    s.ID = NovaIdentidade();
    s.Documento = r.Origem.ID;
    s.Terminal = terminal;
    s.Operador = OperadorAtual();
    s.Justificativa = justificativa;
    return pedidos.Solicitar(s);
}

Cancelamento::TResultadoCancelamentoHistorico TDtmPDV::ProcessarCancelamentoHistorico(const QString& pedido) {
    ExigirInterfaceCancelamento();
    if (!IsNFCE()) throw EInvalidOpException(QStringLiteral("Cancelamento historico exige modo NFC-e"));
    // The emission flag is held for the whole run, as for a native cancellation.
    TOcupacaoComponenteNFe ocupacao{FAndamentoFiscal.EmissaoNFCe, FAndamentoFiscal.EnvioOffline,
                                    FProcessandoSiTefComercial};
    const TUsoComponenteNFe guarda(
        ocupacao, TUsoNFe::unEmissaoComercial,
        [this] {
            FNFe->NotasFiscais().Clear();
            Fiscal::LimparEventosComponente(*FNFe);
        },
        MensagensHistorico);
    FAndamentoFiscal.EmissaoNFCe = true;
    struct TLiberar {
        bool& Flag;
        ~TLiberar() { Flag = false; }
    } liberar{FAndamentoFiscal.EmissaoNFCe};
    FNFe->NotasFiscais().Clear();
    Fiscal::LimparEventosComponente(*FNFe);

    (void)VendasComerciais();
    const TContextoEmissaoPDV contexto = ContextoEmissaoPDV(FTerminal.LerEmitente());
    auto documento = std::make_shared<Fiscal::TLeitorDocumentoHistoricoKac>();
    auto leitorConsulta = std::make_shared<Fiscal::TLeitorConsultaHistoricaKac>();
    auto validador = std::make_shared<Fiscal::TValidadorPedidoCancelamentoNFCe>();
    auto gateway = std::make_shared<Fiscal::TGatewayCancelamentoNFCeKac>(FNFe.get());
    Cancelamento::TProcessarCancelamentoHistorico processar(
        NumeroTerminal(), contexto.Producao ? 1 : 2, contexto.Emitente.CNPJ,
        std::make_shared<Cancelamento::TOrigensFinanceirasHistoricasFireDAC>(FConexaoComercial, documento),
        std::make_shared<Cancelamento::TConsultasHistoricasFireDAC>(FConexaoComercial, documento),
        std::make_shared<Fiscal::TGatewayConsultaHistoricaKac>(FNFe.get()), leitorConsulta,
        std::make_shared<Cancelamento::TPreparacoesCancelamentoHistoricoFireDAC>(FConexaoComercial, documento,
                                                                                 leitorConsulta, validador),
        gateway, gateway,
        std::make_shared<Cancelamento::TEnviosCancelamentoHistoricoFireDAC>(
            FConexaoComercial, documento, leitorConsulta, validador,
            std::make_shared<Fiscal::TLeitorRetornoCancelamentoNFCeKac>()));
    return processar.Executar(pedido, NovaIdentidade(), NovaIdentidade());
}

} // namespace Kestro::PDV::Composicao
