// F12 at the main window: open or resume a sale, or take the selected one
// through the payment screen and carry out what its outcome demands.
#include <QAction>
#include <QLabel>
#include <QLineEdit>

#include "cash/OperacoesPDV.h"
#include "checkout/FormatacaoTela.h"
#include "checkout/TelaPrincipal.h"
#include "foundation/core/Excecao.h"
#include "foundation/log/AoSair.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "sale/store/LiberacaoComPendenciaFiscal.h"

namespace Kestro::PDV::Apresentacao {

using Infraestrutura::RegistrarLogPDV;
using Mensagens::TMensagemControl;
using namespace Vendas;

namespace {
// Used by the guards that test an optional operation before calling it, so the operator reads a
// sentence instead of meeting an empty std::function. "Consulta da NFC-e" becomes "Consulta da
// NFC-e indisponivel nesta versao".
QString Indisponivel(const QString& operacao) { return operacao + QStringLiteral(" indisponivel nesta versao"); }

// Scope guard: f runs when the object is destroyed, on a normal return as well as during an
// exception. It must be a named local, since a temporary would run f at once, and it must not be
// copied, since each copy would run f again.
struct TRestaurar {
    std::function<void()> f;
    ~TRestaurar() { Infraestrutura::ExecutarAoSair("fechamento da venda", f); }
};
} // namespace

// Calls SelecionarVenda without testing it, so the caller has to make sure it is set, as
// AbrirVendaComercial does.
void TFrmKestroVevUVU::SelecionarVendaComercial(const TDadosVenda& dados) {
    FOperacoesFechamentoCheckout.SelecionarVenda(dados);
    FConsultarProduto = false;
}

// Resumes a sale through RetomarVenda or opens a new one through the opening dialog, then makes it
// the selected sale and redraws. Errors are thrown to ExecutarCupomAbrirFechar, which reports
// them.
void TFrmKestroVevUVU::AbrirVendaComercial() {
    const TOperacoesFechamentoCheckout& op = FOperacoesFechamentoCheckout;
    VerificarEstadoPDV({Caixa::TEstadoPDV::estDiaFechado, Caixa::TEstadoPDV::estPDVBloqueado,
                        Caixa::TEstadoPDV::estOperadorInformado});
    // All four operations are tested before anything is opened. Otherwise AbrirVenda could create
    // a sale and the missing SelecionarVenda would fail after it, leaving that sale unselected.
    if (!op.RetomarVenda || !op.SelecionarVenda || !op.AbrirVenda || !op.CriarContextoAbertura)
        throw EInvalidOpException(Indisponivel(QStringLiteral("Abertura da venda")));
    TDadosVenda dados;
    const bool tomada = AbrirOuRetomarVenda(
        VendaSelecionada(), op.RetomarVenda,
        [&](TDadosVenda& aberta) {
            AtualizarAvisoFiscal();
            TFrmCupomAbertura dialogo(this, op.CriarContextoAbertura());
            // A dialog left without mrOk returns false before AbrirVenda is called, so no sale is
            // created and aberta stays as it came.
            if (dialogo.exec() != Mensagens::mrOk) return false;
            aberta = op.AbrirVenda(dialogo.PedidoAbertura());
            return true;
        },
        dados, VendaAbertaNoCaixa());
    // A false result is not enough to stop: if dados came back with an ID, that sale is still
    // selected and shown. A false result with an empty ID ends here with the screen as it was.
    if (!tomada && dados.ID.isEmpty()) return;
    SelecionarVendaComercial(dados);
    AtualizarTela();
    MostrarAvisoOperacional(QStringLiteral("Venda salva. Inclua itens ou continue o pagamento."));
    FocarDigitacao(true);
}

// Supplies the steps of the fiscal emission as callbacks; TratarEmissaoFiscalCheckout chooses
// which of them run and returns the outcome. The callbacks hold venda by reference, so they are
// valid for the duration of this call and must not be stored.
TResultadoFiscalCheckout TFrmKestroVevUVU::ProcessarFiscalConclusao(const QString& venda) {
    if (!FFiscalCheckout.Emitir)
        throw EVenda(QStringLiteral("Emissao de NFC-e indisponivel nesta versao"));
    return TratarEmissaoFiscalCheckout(
        [&] {
            MostrarAvisoOperacional(QStringLiteral("Venda concluída. Consultando a SEFAZ. Aguarde a liberação do caixa."));
            // Draws the message immediately. An update() would wait for the event loop, which is
            // not reached between this line and the call to Emitir.
            repaint();
            return FFiscalCheckout.Emitir(venda);
        },
        [&] {
            if (!FFiscalCheckout.Imprimir) throw EInvalidOpException(Indisponivel(QStringLiteral("Impressao da NFC-e")));
            FImprimindoFechamento = true;
            const Mensagens::TIdEspera espera =
                TMensagemControl::IniciarEspera(QStringLiteral("Enviando DANFE para a impressora..."));
            // Created after the wait has started because it needs its id. From here on, a throw
            // from Imprimir still closes the wait message and clears FImprimindoFechamento.
            TRestaurar r{[this, espera] {
                TMensagemControl::ConcluirEspera(espera);
                FImprimindoFechamento = false;
            }};
            FFiscalCheckout.Imprimir(venda);
        },
        [&] { AcompanharEmissaoFiscal(venda); },
        [&](const QString& falha) {
            // A missing reopen operation is answered with fcIntervencao rather than an exception,
            // so the emission flow still receives a result it can act on.
            if (!FFiscalCheckout.ReabrirAntesEnvio)
                return TResultadoFiscalCheckout{fcIntervencao, Indisponivel(QStringLiteral("Retorno aos itens"))};
            const TRetornoItensAposFalhaFiscal r = FFiscalCheckout.ReabrirAntesEnvio(venda, falha);
            if (r.Resultado.Estado == fcReaberto) {
                TMensagemControl::ShowAviso(QStringLiteral("Venda retomada"), r.Aviso);
            } else {
                // When the sale was not reopened, the log gets r.Log and the operator gets
                // r.Aviso. Both branches return the same r.Resultado, so the caller tells them
                // apart by its Estado.
                RegistrarLogPDV(r.Log);
                TMensagemControl::ShowErro(r.Aviso);
            }
            return r.Resultado;
        },
        [](const QString& erro) { TMensagemControl::ShowErro(erro); },
        [&](bool& finalizado) {
            // Without ConsultarAviso the text is empty and finalizado keeps the value the caller
            // gave it.
            return FFiscalCheckout.ConsultarAviso ? FFiscalCheckout.ConsultarAviso(venda, finalizado) : QString();
        });
}

// With no sale selected this opens one and returns; otherwise the sale goes through the readiness
// check, the payment screen and the conclusion. Standard exceptions thrown inside the try end in
// the handler at the bottom and do not reach the caller.
void TFrmKestroVevUVU::ExecutarCupomAbrirFechar() {
    // The dialogs below run their own event loops, so F12 can arrive again while this call is
    // still active; that second call returns here. A missing FormularioAtivo counts as an active
    // form.
    if (FFechamentoEmAndamento || (FEstadoVCL.FormularioAtivo && !FEstadoVCL.FormularioAtivo())) return;
    FFechamentoEmAndamento = true;
    // Declared outside the try, so it is destroyed after the catch block: the flag still blocks a
    // second entry while the error message is on screen.
    TRestaurar fim{[this] { FFechamentoEmAndamento = false; }};
    const TOperacoesFechamentoCheckout& op = FOperacoesFechamentoCheckout;
    QString statusComercial;
    bool fiscalExecutado = false;
    try {
        if (VendaSelecionada().isEmpty()) {
            FDigitacao->setEnabled(false);
            // Lives inside the try, so after a throw the field is enabled and focused before the
            // handler runs. Enabling comes first because a disabled widget cannot take the focus.
            TRestaurar reativar{[this] {
                FDigitacao->setEnabled(true);
                FocarDigitacao(true);
            }};
            AbrirVendaComercial();
            return;
        }
        VerificarEstadoPDV({Caixa::TEstadoPDV::estDiaFechado, Caixa::TEstadoPDV::estPDVBloqueado,
                            Caixa::TEstadoPDV::estOperadorInformado});
        TDadosVenda dados = RecuperarVenda(VendaSelecionada());
        QString pendencia;
        const TConsultarPendenciasCheckout semPendencias = [](const TDadosVenda&) { return QString(); };
        // The answer picks the path: 1 means no items, 2 means fiscal data to correct, described
        // in pendencia, and 3 opens the payment screen. Other values skip the screen and go
        // straight to ConcluirAposPagamentos.
        const int prontidao = ConferirVendaParaPagamento(dados, op.Pendencias ? op.Pendencias : semPendencias, pendencia);
        if (prontidao == 1) {
            TMensagemControl::ShowAviso(QStringLiteral("Finalizar venda"),
                                        QStringLiteral("Inclua um item na venda antes de finalizar."));
            FocarDigitacao(true);
            return;
        }
        if (prontidao == 2) {
            TMensagemControl::ShowAviso(QStringLiteral("Corrija os dados fiscais antes de receber"),
                                        pendencia + QStringLiteral("\r\n\r\nRemova o item ou corrija o cadastro e inclua "
                                                                   "o produto novamente."));
            FocarDigitacao(true);
            return;
        }
        if (prontidao == 3) {
            if (!op.CriarContexto) throw EInvalidOpException(Indisponivel(QStringLiteral("Pagamentos da venda")));
            TContextoTelaFechamentoVenda contexto = op.CriarContexto();
            // Fills the drawer operation when the context brought none. The lambda keeps a raw
            // pointer, so the cash movements object must outlive the payment screen.
            if (!contexto.AbrirGavetaVenda && FCaixaETurno.Movimentacoes) {
                Caixa::TMovimentacoesCaixaPDV* caixa = FCaixaETurno.Movimentacoes;
                contexto.AbrirGavetaVenda = [caixa](const QString& venda) { caixa->AbrirGavetaVenda(venda); };
            }
            TFrmCupomFechamento tela(this, contexto);
            const QPoint origem = pnlGeral->mapTo(this, QPoint(0, 0));
            const int direita = pnlDireita->mapTo(this, QPoint(0, 0)).x() + pnlDireita->width();
            const int base = pnlBarraStatus->mapTo(this, QPoint(0, 0)).y() - 10;
            // QRect built from two points includes both corners, hence the -1. With origem (0,0),
            // direita 1024 and the status bar at y 700, base is 690 and the rectangle ends at
            // (1023,689), which is 1024 by 690.
            tela.Integrar(
                this, QRect(origem, QPoint(direita - 1, base - 1)),
                [&](const QString& venda, bool semEmissao) {
                    // Set before the work, so it stays true even if the printing or the emission
                    // throws. ConcluirAposPagamentos receives it to know that this step was
                    // already entered.
                    fiscalExecutado = true;
                    TResultadoFiscalCheckout r;
                    if (semEmissao) {
                        // The sale is read again because dados was loaded before the payments were
                        // taken.
                        ImprimirComprovanteVenda(RecuperarVenda(venda));
                        r = {fcLiberado, QStringLiteral("Venda concluida sem emissao fiscal.")};
                    } else {
                        r = ExecutarEmissaoCheckout([&] { return ProcessarFiscalConclusao(venda); }, [&] {
                            return op.NumeroDocumento ? op.NumeroDocumento(venda) : 0;
                        });
                    }
                    statusComercial = r.Mensagem;
                    return r;
                },
                [&](const QString& venda) {
                    if (!FFiscalCheckout.Consultar)
                        throw EInvalidOpException(Indisponivel(QStringLiteral("Consulta da NFC-e")));
                    const TResultadoFiscalCheckout r = FFiscalCheckout.Consultar(venda);
                    statusComercial = r.Mensagem;
                    return r;
                },
                [this] {
                    const QAction* manutencao = Acao(QStringLiteral("actNFCeManutencao"));
                    if (manutencao) const_cast<QAction*>(manutencao)->trigger();
                },
                bool(FFiscalCheckout.Emitir));
            tela.exec();
            // This way out returns without ConcluirAposPagamentos: the sale leaves the screen with
            // its fiscal pendency kept, and the till goes on to the next customer.
            if (tela.ContinuarComPendencia()) {
                const QString id = dados.ID;
                Caixa::ContinuarCaixaComPendencia(
                    [&] {
                        if (!op.ValidarSaidaPendente)
                            throw EInvalidOpException(Indisponivel(QStringLiteral("Conferencia da pendencia fiscal")));
                        op.ValidarSaidaPendente(id);
                    },
                    [&] {
                        RegistrarLogPDV(QStringLiteral("Venda ") + id +
                                        QStringLiteral(": operador continuou no caixa com pendencia fiscal preservada."));
                        // Recorded before the session is cleared and before AtualizarAvisoFiscal
                        // runs, so the id is already in place for both.
                        FVendaFiscalEmEspera = id;
                        if (op.LimparSessao) op.LimparSessao();
                        AtualizarTela();
                        AtualizarAvisoFiscal();
                    },
                    [&] {
                        if (op.SolicitarProcessamento) op.SolicitarProcessamento();
                    });
                FocarDigitacao(true);
                return;
            }
        }
        // Reached after the payment screen, or directly when the sale needed no payment step. The
        // Estado left in dados afterwards decides between releasing the till and keeping the sale
        // selected.
        ConcluirAposPagamentos(
            dados.ID, VendaSelecionada(), fiscalExecutado, op.RecuperarVenda,
            [&](const TDadosVenda& d) {
                statusComercial = ExecutarEmissaoCheckout([&] { return ProcessarFiscalConclusao(d.ID); }, [&] {
                                      return op.NumeroDocumento ? op.NumeroDocumento(d.ID) : 0;
                                  }).Mensagem;
            },
            [&](const TDadosVenda& d) { ImprimirComprovanteVenda(d); },
            [&] {
                if (op.EnviarDados) op.EnviarDados();
            },
            dados);
        // A concluded or cancelled sale is finished, so the session is cleared for the next one.
        // In other states the sale stays selected and its selection is refreshed.
        if (dados.Estado == TEstadoVenda::evConcluida || dados.Estado == TEstadoVenda::evCancelada) {
            if (op.LimparSessao) op.LimparSessao();
            AtualizarTela();
            if (op.SolicitarProcessamento) op.SolicitarProcessamento();
            if (!statusComercial.isEmpty()) MostrarAvisoOperacional(statusComercial);
            AtualizarAvisoFiscal();
        } else {
            if (op.AtualizarSelecao) op.AtualizarSelecao();
            AtualizarTela();
            if (!statusComercial.isEmpty()) MostrarAvisoOperacional(statusComercial);
        }
    } catch (const std::exception& e) {
        const QString msg = MensagemExcecao(e);
        RegistrarLogPDV(msg);
        // An abort, recognised by the EAbort type or by its text in any letter case, is logged but
        // shows no error box.
        if (!msg.contains(QLatin1String("OPERATION ABORTED"), Qt::CaseInsensitive) &&
            !dynamic_cast<const Kestro::EAbort*>(&e)) {
            FocarDigitacao(true);
            TMensagemControl::ShowErro(msg);
        }
    }
}

} // namespace Kestro::PDV::Apresentacao
