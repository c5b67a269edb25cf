/*
 * Connects the cancellation screens to the central module. One routine picks the screen from the
 * sale's state and purpose; the other shows the terminal's history and comes back to the first for
 * the sale chosen there. The screens act through port objects that mostly forward to the module,
 * but turn a card reversal that did not finish into an exception. Success is not taken from the
 * dialog's result: the sale is read again after the window closes and its stored state decides.
 */
#include "composition/CancelamentoComercialVenda.h"

#include <QApplication>
#include <QUuid>

#include "cancellation/screens/TelaHistoricoCancelamentoVenda.h"
#include "foundation/messages/Tipos.h"
#include "foundation/startup/DtmConexao.h"
#include "nfce/document/FusoHorarioUF.h"
#include "sale/store/ConsultaVendas.h"

namespace Kestro::PDV::Composicao {

using Vendas::EVenda;
using Vendas::TDadosVenda;
using Vendas::TEstadoPagamento;
using Vendas::TEstadoVenda;

namespace {

// Gives a different key on each call: 36 characters, uppercase, with hyphens and without braces.
QString NovaChave() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Tries the caller's widget, then the interface's registered owner, then the active window. The
// result can still be null, and the dialog then opens without a parent.
QWidget* Dono(TDtmPDV& pdv, QWidget* dono) {
    if (dono) return dono;
    const auto& estado = pdv.EstadoInterface();
    if (estado.ProprietarioDialogo)
        if (auto* w = qobject_cast<QWidget*>(estado.ProprietarioDialogo())) return w;
    return QApplication::activeWindow();
}

// Gives 0 when the session has no operator closure, which callers treat as nobody identified.
int OperadorIdentificado(TDtmPDV& pdv) {
    const auto& s = pdv.SessaoComercial();
    return s.CodigoOperador ? s.CodigoOperador() : 0;
}

bool EstadoPagamentoCancelado(const Vendas::TPagamentoVenda& p) { return p.Estado == TEstadoPagamento::epCancelado; }

} // namespace

int TPortaCancelamento::Operador() const { return OperadorIdentificado(*FPDV); }

bool TPortaCancelamento::Supervisor() const {
    const auto& s = FPDV->SessaoComercial();
    // The session's own check takes precedence; the connection module asks just when the session
    // supplies none.
    return s.ValidarSupervisor ? s.ValidarSupervisor() : FConexao->ValidarSupervisor();
}

bool TPortaCancelamento::ReimprimirViaEstorno(const QString& venda, const QString& pagamento, int via) const {
    // The last argument selects the reversal's copies instead of the payment's. Every situation
    // other than vsConfirmada counts as not printed.
    return FPDV->ReimprimirSiTefComercial(venda, pagamento, via, true) == TEF::TSituacaoViaSiTef::vsConfirmada;
}

// ---- the NFC-e window's port ----

TDadosVenda TPortaCancelamentoPDV::Venda(const QString& id) { return FPDV->VendasComerciais().Recuperar(id); }

Cancelamento::TPedidoFiscal TPortaCancelamentoPDV::Pedido(const QString& venda) {
    return FPDV->LocalizarCancelamentoComercial(venda);
}

Cancelamento::TPedidoFiscal TPortaCancelamentoPDV::Solicitar(const QString& venda, const QString& justificativa) {
    return FPDV->SolicitarCancelamentoComercial(venda, justificativa);
}

Cancelamento::TResultadoCancelamentoVenda TPortaCancelamentoPDV::Processar(const QString& pedido) {
    return FPDV->ProcessarCancelamentoComercial(pedido, true);
}

QString TPortaCancelamentoPDV::Diagnostico(const QString& pedido) {
    return FPDV->DiagnosticoCancelamentoComercial(pedido);
}

TDadosVenda TPortaCancelamentoPDV::Origem(const QString& venda) { return FPDV->OrigemVendaParaEstorno(venda); }

Cancelamento::TEstornoManual TPortaCancelamentoPDV::SolicitarManual(const QString& venda, const QString& pagamento) {
    return FPDV->SolicitarEstornoManualComercial(venda, pagamento);
}

Cancelamento::TEstornoManual TPortaCancelamentoPDV::CarregarManual(const QString& venda, const QString& pagamento) {
    return FPDV->CarregarEstornoManualComercial(venda, pagamento);
}

Cancelamento::TEstornoManual TPortaCancelamentoPDV::ConfirmarManual(const QString& venda, const QString& pagamento,
                                                                    const QString& comprovante) {
    return FPDV->ConfirmarEstornoManualComercial(venda, pagamento, comprovante);
}

void TPortaCancelamentoPDV::EstornarSiTef(const QString& venda, const QString& pagamento, const QString& motivo) {
    // The call either reverses the payment or settles a reversal left open, and returns the
    // payment as it then stands. Anything but epCancelado raises, so the window cannot take a
    // pending reversal for a finished one.
    if (!EstadoPagamentoCancelado(FPDV->EstornarOuRegularizarSiTefComercial(venda, pagamento, motivo)))
        throw EVenda(QStringLiteral("Estorno SiTef ainda pendente; confira o resultado antes de repetir"));
}

// ---- the edit screen's port ----

TDadosVenda TPortaCancelamentoEdicao::Carregar(const QString& id) { return FPDV->VendasComerciais().Recuperar(id); }

void TPortaCancelamentoEdicao::Preparar(const TDadosVenda& venda, const QString& motivo) {
    Vendas::TServicoVendas& vendas = FPDV->VendasComerciais();
    // Decides on the stored sale, not on the screen's copy, which may be older.
    const TDadosVenda atual = vendas.Recuperar(venda.ID);
    if (atual.Estado != TEstadoVenda::evConcluida || atual.Finalidade != Vendas::TFinalidadeVenda::fvNaoFiscal)
        throw EVenda(QStringLiteral("Pedido exige venda nao fiscal concluida"));
    if (!atual.IDCancelamentoNaoFiscal.isEmpty()) {
        // A request already stored is resumed, not duplicated. The match is exact: one opened by
        // operator 7 with "Erro" is refused to operator 8, and also to operator 7 typing "erro".
        if (atual.OperadorCancelamento != Operador() || atual.MotivoCancelamento != motivo)
            throw EVenda(QStringLiteral("Retome o pedido com o operador e motivo originais"));
        return;
    }
    // Reached only when no request is stored. The same key is passed in both key positions of the
    // call.
    const QString pedido = NovaChave();
    (void)vendas.SolicitarCancelamentoNaoFiscal(atual.ID, pedido, pedido, Operador(), motivo);
}

// The command text comes from the payment's ID, so a repeat for payment "P1" sends
// "DESFAZER_MANUAL:P1" again instead of a new command.
void TPortaCancelamentoEdicao::Desfazer(const TDadosVenda& venda, const Vendas::TPagamentoVenda& pagamento,
                                        Currency troco, const QString& prova) {
    (void)FPDV->VendasComerciais().DesfazerManualAntesEnvio(venda.ID, QStringLiteral("DESFAZER_MANUAL:") + pagamento.ID,
                                                            pagamento, Operador(), troco, prova);
}

// Follows the same rule as the NFC-e port: unless the payment comes back cancelled, the exception
// stops the caller before it goes on to cancel the sale.
void TPortaCancelamentoEdicao::Estornar(const TDadosVenda& venda, const QString& pagamento, const QString& motivo) {
    if (!EstadoPagamentoCancelado(FPDV->EstornarOuRegularizarSiTefComercial(venda.ID, pagamento, motivo)))
        throw EVenda(QStringLiteral("Estorno SiTef pendente; concilie antes de continuar"));
}

// Each call carries a new key, so two calls are two distinct commands to the sales service.
void TPortaCancelamentoEdicao::Cancelar(const TDadosVenda& venda, const QString& motivo) {
    (void)FPDV->VendasComerciais().Cancelar(venda.ID, NovaChave(), Operador(), motivo);
}

// ---- the routines ----

bool AbrirCancelamentoVenda(TDtmPDV& pdv, Infraestrutura::TDtmConexao& conexao, const QString& venda, QWidget* dono) {
    if (OperadorIdentificado(pdv) <= 0)
        throw EVenda(QStringLiteral("Identifique o operador antes de cancelar a venda"));
    const TDadosVenda dados = pdv.VendasComerciais().Recuperar(venda);
    QWidget* pai = Dono(pdv, dono);
    // A concluded sale goes to the edit screen only when it is non-fiscal. A concluded fiscal sale
    // takes the NFC-e path below, and so does one that is already cancelled.
    const bool edicao =
        dados.Estado == TEstadoVenda::evEmEdicao || dados.Estado == TEstadoVenda::evEmPagamento ||
        (dados.Estado == TEstadoVenda::evConcluida && dados.Finalidade == Vendas::TFinalidadeVenda::fvNaoFiscal);
    if (edicao) {
        auto porta = std::make_shared<TPortaCancelamentoEdicao>(pdv, conexao);
        {
            // The inner block destroys the window before the sale is read again; the port is
            // shared and survives it for that reading.
            Cancelamento::TFrmCancelamentoEdicao tela(pai, dados.ID, porta);
            tela.exec();
        }
        return porta->Carregar(dados.ID).Estado == TEstadoVenda::evCancelada;
    }
    // Read before the window exists because its number and series form the caption, such as "NFC-e
    // 120 / serie 1". If this raises, no window opens.
    const Fiscal::TDocumentoFiscal documento = pdv.DocumentoPrincipalNFCeComercial(dados.ID);
    const QString nota = QStringLiteral("NFC-e %1 / serie %2").arg(documento.Numero).arg(documento.Serie);
    auto porta = std::make_shared<TPortaCancelamentoPDV>(pdv, conexao);
    {
        Cancelamento::TFrmCancelamentoVenda tela(pai, dados.ID, porta, nota);
        tela.exec();
    }
    return porta->Venda(dados.ID).Estado == TEstadoVenda::evCancelada;
}

bool AbrirHistoricoCancelamento(TDtmPDV& pdv, Infraestrutura::TDtmConexao& conexao, QWidget* dono) {
    if (OperadorIdentificado(pdv) <= 0)
        throw EVenda(QStringLiteral("Identifique o operador antes de consultar vendas"));
    const int terminal = pdv.MovimentacoesCaixa().TerminalAtual();
    // A local object, so the history's connection lives exactly as long as this call.
    BancoDados::TConexao banco = conexao.CriarConexaoLocal();
    banco.Abrir();
    QWidget* pai = Dono(pdv, dono);
    // The sales' times as the DANFE prints them: on the issuing state's clock.
    const QString uf = pdv.UFEstabelecimento();
    // The query closure borrows that connection by reference, so it must not be kept after Exibir
    // returns.
    return Cancelamento::TFrmHistoricoCancelamentoVenda::Exibir(
        pai,
        [&banco, terminal, uf](const QDate& inicio, const QDate& fim) {
            // Both dates become midnight: 3 and 5 March pass 3 March 00:00 and 5 March 00:00, so
            // the upper limit is the first instant of `fim`.
            QList<Vendas::TResumoVendaPDV> vendas = Vendas::ConsultarVendasTerminal(
                banco, terminal, 200, QDateTime(inicio, QTime(0, 0)), QDateTime(fim, QTime(0, 0)));
            // Changes the listed copies alone; the stored times stay as they are.
            for (Vendas::TResumoVendaPDV& v : vendas)
                v.CriadaEm = Fiscal::NFe::MomentoNaUF(uf, v.CriadaEm);
            return vendas;
        },
        [&pdv, &conexao, pai](const QString& venda) { return AbrirCancelamentoVenda(pdv, conexao, venda, pai); });
}

} // namespace Kestro::PDV::Composicao
