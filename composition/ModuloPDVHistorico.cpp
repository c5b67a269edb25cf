// The central module's historic NFC-e cancellation: the order of a legacy
// coupon of this terminal and one run of its fiscal side on the interactive
// component and the commercial connection.
#include <QUuid>

#include "composition/ModuloPDV.h"
#include "foundation/core/Excecao.h"
#include "nfce/corrections/UsoComponenteNFe.h"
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

// Carries one legacy NFC-e of this terminal from its preserved document through the cancellation
// request, the fiscal run, the refunds and card reconciliation to the conclusion.
// PedidoCancelamentoHistorico finds or creates the request, and ProcessarCancelamentoHistorico
// runs it while holding the component. The later steps first pass through
// ValidarOperacaoHistorica, which refuses another thread, a busy terminal or a request of another
// context. The stores are built anew in each call over the shared FConexaoComercial, which
// VendasComerciais has to open first. CupomTemCancelamentoHistorico stands apart and asks the
// local database.
const TMensagensUsoNFe MensagensHistorico{QStringLiteral("Cancelamento exige thread da interface"),
                                          QStringLiteral("Aguarde o processamento fiscal ou bancario em andamento")};

// Gives an upper-case UUID of 36 characters, hyphens kept and braces dropped. The request and both
// identities of a fiscal run take this one form.
QString NovaIdentidade() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

} // namespace

// Finds the coupon's cancellation request or creates it, so repeating the call returns the
// existing request instead of ordering a second one. While no request exists, a blank
// justification only preserves the document and returns a result with just Origem filled in.
Cancelamento::TPedidoCancelamentoHistorico TDtmPDV::PedidoCancelamentoHistorico(int terminal, const QDateTime& emissao,
                                                                                const QString& justificativa) {
    if (!NaThreadPrincipal()) throw EInvalidOpException(MensagensHistorico.ForaDaInterface);
    if (!IsNFCE() || terminal != NumeroTerminal())
        throw EInvalidOpException(QStringLiteral("Selecione uma NFC-e deste terminal"));
    (void)VendasComerciais(); // opens the commercial connection
    const TContextoEmissaoPDV contexto = ContextoEmissaoPDV(FTerminal.LerEmitente());
    const QString cnpj = contexto.Emitente.CNPJ;
    // 1 is production and 2 is homologation, as in the NF-e standard.
    // ValidarContextoPedidoHistorico later compares the stored value using the same mapping, so
    // the two must change together.
    const int ambiente = contexto.Producao ? 1 : 2;
    Cancelamento::TCancelamentosHistoricosFireDAC pedidos(FConexaoComercial,
                                                          std::make_shared<Fiscal::TLeitorDocumentoHistoricoKac>());
    // A document already preserved has to match the current CNPJ and environment before its
    // request is looked up. After a change of issuer or environment the call therefore throws
    // instead of handing back the older request.
    if (const auto preservado = pedidos.Documentos().PorCupom(terminal, emissao)) {
        if (preservado->CNPJ != cnpj || preservado->Ambiente != ambiente)
            throw EInvalidOpException(QStringLiteral("Pedido historico de outro estabelecimento ou ambiente"));
        Cancelamento::TPedidoCancelamentoHistorico existente = pedidos.PorDocumento(preservado->ID, terminal);
        // A preserved document may have no request yet, as an earlier call with a blank
        // justification leaves it. Control then falls through to Preservar, and a request is
        // created if a justification came this time.
        if (!existente.Solicitacao.ID.isEmpty()) {
            // Blank text just reads the existing request, while other text has to equal the stored
            // justification once trimmed. With "Erro de valor" stored, " Erro de valor " passes
            // and "Outro motivo" throws.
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

// Runs the fiscal side of a request that already exists. Thread and mode are checked before the
// component is taken, and the collaborators are created inside the guarded call, so they serve
// this run alone.
Cancelamento::TResultadoCancelamentoHistorico TDtmPDV::ProcessarCancelamentoHistorico(const QString& pedido) {
    ExigirInterfaceCancelamento();
    if (!IsNFCE()) throw EInvalidOpException(QStringLiteral("Cancelamento historico exige modo NFC-e"));
    // The emission flag is held for the whole run, as for a native cancellation.
    return ComComponenteCancelamento(MensagensHistorico, [&] {

        (void)VendasComerciais();
        // The issuer is read after the component is taken, so the environment and CNPJ handed to
        // the processor are those in force during the run.
        const TContextoEmissaoPDV contexto = ContextoEmissaoPDV(FTerminal.LerEmitente());
        auto documento = std::make_shared<Fiscal::TLeitorDocumentoHistoricoKac>();
        auto leitorConsulta = std::make_shared<Fiscal::TLeitorConsultaHistoricaKac>();
        auto validador = std::make_shared<Fiscal::TValidadorPedidoCancelamentoNFCe>();
        // One gateway object fills two consecutive parameters of the processor below. It receives
        // a raw pointer to the component, which FNFe goes on owning.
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
        // The request keeps its ID across runs, while the two other identities are new on each
        // call, so a retry does not reuse those of an earlier attempt.
        return processar.Executar(pedido, NovaIdentidade(), NovaIdentidade());
    });
}

// ---- the money and the conclusion ----

namespace {

// The stores of one call over the commercial connection, with the real readers.
struct TLojasHistoricas {
    // The stores made from one instance receive the same readers and the same connection.
    explicit TLojasHistoricas(const std::shared_ptr<BancoDados::TConexao>& conexao)
        : Documento(std::make_shared<Fiscal::TLeitorDocumentoHistoricoKac>()),
          Consulta(std::make_shared<Fiscal::TLeitorConsultaHistoricaKac>()),
          Validador(std::make_shared<Fiscal::TValidadorPedidoCancelamentoNFCe>()),
          Retorno(std::make_shared<Fiscal::TLeitorRetornoCancelamentoNFCeKac>()),
          Pagamentos(std::make_shared<Cancelamento::TLeitorPagamentosHistoricosKac>()), Conexao(conexao) {}

    Cancelamento::TDevolucoesHistoricasFireDAC Devolucoes() const {
        return {Conexao, Documento, Consulta, Validador, Retorno, Pagamentos};
    }
    Cancelamento::TConclusoesHistoricasFireDAC Conclusoes() const {
        return {Conexao, Documento, Consulta, Validador, Retorno, Pagamentos};
    }
    // Reconciliation is built without Pagamentos, which the refund and conclusion stores do take.
    Cancelamento::TConciliacoesTEFHistoricasFireDAC Conciliacoes() const {
        return {Conexao, Documento, Consulta, Validador, Retorno};
    }

    std::shared_ptr<Fiscal::TLeitorDocumentoHistoricoKac> Documento;
    std::shared_ptr<Fiscal::TLeitorConsultaHistoricaKac> Consulta;
    std::shared_ptr<Fiscal::TValidadorPedidoCancelamentoNFCe> Validador;
    std::shared_ptr<Fiscal::TLeitorRetornoCancelamentoNFCeKac> Retorno;
    std::shared_ptr<Cancelamento::TLeitorPagamentosHistoricosKac> Pagamentos;
    std::shared_ptr<BancoDados::TConexao> Conexao;
};

const QString OcupadoHistorico = QStringLiteral("Aguarde o processamento fiscal ou bancario em andamento");

} // namespace

// Loads the request and throws unless its terminal, CNPJ and environment are the current ones. It
// neither checks the thread nor opens the connection, so FConexaoComercial has to be open already;
// ValidarOperacaoHistorica sees to that.
Cancelamento::TPedidoCancelamentoHistorico TDtmPDV::ValidarContextoPedidoHistorico(const QString& pedido) {
    if (!IsNFCE()) throw EInvalidOpException(QStringLiteral("Conciliacao exige modo NFC-e"));
    Cancelamento::TCancelamentosHistoricosFireDAC pedidos(FConexaoComercial,
                                                          std::make_shared<Fiscal::TLeitorDocumentoHistoricoKac>());
    Cancelamento::TPedidoCancelamentoHistorico p = pedidos.Carregar(pedido);
    const TContextoEmissaoPDV contexto = ContextoEmissaoPDV(FTerminal.LerEmitente());
    if (p.Solicitacao.Terminal != NumeroTerminal() || p.Origem.CNPJ != contexto.Emitente.CNPJ ||
        p.Origem.Ambiente != (contexto.Producao ? 1 : 2))
        throw EInvalidOpException(QStringLiteral("Conciliacao pertence a outro contexto"));
    return p;
}

// Common entry check of the refund, reconciliation and conclusion methods. The order matters: the
// connection is opened before the context check, which loads the request through it. The busy
// state is only tested here, not held for the caller. The second parameter changes nothing but the
// text of the thread error.
Cancelamento::TPedidoCancelamentoHistorico TDtmPDV::ValidarOperacaoHistorica(const QString& pedido,
                                                                             const QString& foraDaInterface) {
    if (!NaThreadPrincipal()) throw EInvalidOpException(foraDaInterface);
    if (OcupadoFiscalOuBancario()) throw EInvalidOpException(OcupadoHistorico);
    (void)VendasComerciais(); // opens the commercial connection
    return ValidarContextoPedidoHistorico(pedido);
}

// The route is the signature of the SiTef configuration built from the current environment and DLL
// directory. The context check comes first, so a request of another terminal or issuer throws
// before that configuration is touched.
QString TDtmPDV::RotaSiTefHistorica(const QString& pedido) {
    (void)ValidarContextoPedidoHistorico(pedido);
    const TOpcoesSiTef opcoes = OpcoesSiTefComercial();
    return ConfiguracaoSiTefComercial(opcoes.Ambiente, opcoes.DiretorioDLL).Assinatura();
}

Cancelamento::TSituacaoConclusaoHistorica TDtmPDV::SituacaoConclusaoHistorica(const QString& pedido) {
    (void)ValidarOperacaoHistorica(pedido, QStringLiteral("Devolucao exige thread da interface"));
    return TLojasHistoricas(FConexaoComercial).Conclusoes().Situacao(pedido);
}

Cancelamento::TConclusaoHistorica TDtmPDV::ConcluirCancelamentoHistorico(const QString& pedido) {
    (void)ValidarOperacaoHistorica(pedido, QStringLiteral("Devolucao exige thread da interface"));
    return TLojasHistoricas(FConexaoComercial).Conclusoes().Concluir(pedido, OperadorAtual());
}

Cancelamento::TSelecaoDevolucaoHistorica TDtmPDV::SelecaoDevolucaoHistorica(const QString& pedido) {
    (void)ValidarOperacaoHistorica(pedido, QStringLiteral("Devolucao exige thread da interface"));
    return TLojasHistoricas(FConexaoComercial).Devolucoes().Selecao(pedido);
}

// The refund's id comes from the caller, unlike the request's ID, which is generated in
// PedidoCancelamentoHistorico.
Cancelamento::TDevolucaoHistorica TDtmPDV::SolicitarDevolucaoHistorica(const QString& id, const QString& pedido,
                                                                       int finalizadora,
                                                                       Cancelamento::TMeioDevolucaoHistorica meio) {
    (void)ValidarOperacaoHistorica(pedido, QStringLiteral("Devolucao exige thread da interface"));
    return TLojasHistoricas(FConexaoComercial).Devolucoes().Solicitar(id, pedido, finalizadora, meio, OperadorAtual());
}

// Closes a refund one way or the other: true in confirmar confirms it and false gives it up. Both
// outcomes pass on the receipt text and the current operator.
Cancelamento::TDevolucaoHistorica TDtmPDV::ConcluirDevolucaoHistorica(const QString& pedido, const QString& id,
                                                                      const QString& comprovante, bool confirmar) {
    const QString proprio =
        ValidarOperacaoHistorica(pedido, QStringLiteral("Devolucao exige thread da interface")).Solicitacao.ID;
    Cancelamento::TDevolucoesHistoricasFireDAC devolucoes = TLojasHistoricas(FConexaoComercial).Devolucoes();
    // The refund id and the request arrive separately, and the entry check covers only the
    // request. Comparing the refund's Pedido with the loaded ID keeps a refund of another request
    // from being closed through this one.
    if (devolucoes.Carregar(id).Pedido != proprio)
        throw EInvalidOpException(QStringLiteral("Devolucao pertence a outro pedido"));
    return confirmar ? devolucoes.Confirmar(id, comprovante, OperadorAtual())
                     : devolucoes.Desistir(id, comprovante, OperadorAtual());
}

Cancelamento::TSelecaoConciliacaoHistorica TDtmPDV::SelecaoConciliacaoHistorica(const QString& pedido) {
    (void)ValidarOperacaoHistorica(pedido, QStringLiteral("Conciliacao exige thread da interface"));
    // A coupon without card transactions needs no SiTef route (nor its library on this terminal).
    return TLojasHistoricas(FConexaoComercial).Conciliacoes().Selecao(pedido, [&] {
        return RotaSiTefHistorica(pedido);
    });
}

// The route is an argument here, so it is worked out before Conciliar starts, and a failure in
// obtaining it stops the call before reconciliation. SelecaoConciliacaoHistorica passes a callback
// instead.
Cancelamento::TConciliacaoTEFHistorica TDtmPDV::ConciliarTEFHistorico(const QString& pedido, const QString& nsu,
                                                                      const QString& administracao, int finalizadora) {
    (void)ValidarOperacaoHistorica(pedido, QStringLiteral("Conciliacao exige thread da interface"));
    return TLojasHistoricas(FConexaoComercial)
        .Conciliacoes()
        .Conciliar(pedido, nsu, administracao, RotaSiTefHistorica(pedido), finalizadora, OperadorAtual());
}

// Tells whether the coupon has a cancellation request. With somentePreparado the request must also
// have at least one event row, and TB_CUPOM must hold a coupon with exactly the preserved
// emission.
bool TDtmPDV::CupomTemCancelamentoHistorico(int terminal, const QDateTime& emissao, bool somentePreparado) {
    // The preserved emission keeps the coupon's finer fraction: the coupon's millisecond matches it.
    const QString sql =
        QStringLiteral("select first 1 1 from TB_PDV_DOCUMENTO_HIST D join TB_PDV_CANCEL_HIST H on H.ID_DOCUMENTO = "
                       "D.ID and H.TERMINAL = D.TERMINAL ") +
        (somentePreparado
             ? QStringLiteral("join TB_CUPOM C on C.ECF = D.TERMINAL and C.DT_EMISSAO = D.EMISSAO_ORIGINAL where "
                              "exists (select 1 from TB_PDV_CANCEL_HIST_EVT E where E.ID_PEDIDO = H.ID) and ")
             : QStringLiteral("where ")) +
        QStringLiteral("D.TERMINAL = :T and D.EMISSAO_ORIGINAL >= :E and D.EMISSAO_ORIGINAL < dateadd(1 millisecond "
                       "to cast(:E as timestamp))");
    TConsulta consulta = FPersistenciaLocal.CriarConsulta();
    // E feeds both ends of a window one millisecond wide, closed below and open above. For
    // 10:00:00.123 it accepts a stored 10:00:00.1234 and rejects 10:00:00.1240.
    consulta.Abrir(sql, {{QStringLiteral("T"), terminal}, {QStringLiteral("E"), emissao}});
    return !consulta.Vazia();
}

} // namespace Kestro::PDV::Composicao
