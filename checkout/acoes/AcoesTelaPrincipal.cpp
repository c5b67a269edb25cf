/*
 * Binds the checkout window's named actions to the operations its composition supplies. Configurar
 * registers a closure for each action; apart from the two origin imports, the bodies run inside
 * one of three error styles, which decide how a failure is shown. Operations come from the
 * window's closure groups, and Exigir turns an empty one into an exception for the style to
 * report. The origin imports run through a wrapper of their own: a search dialog yields ids, the
 * preparation reads and enriches the documents, and the confirmation works on a command object
 * kept between calls.
 */
#include "checkout/acoes/AcoesTelaPrincipal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "cash/OperacoesPDV.h"
#include "cash/OperacoesTurno.h"
#include "cash/telas/FechamentoCaixa.h"
#include "cash/telas/TelaResumoTurno.h"
#include "checkout/SelecaoVendaCheckout.h"
#include "checkout/TelaClienteContaReceber.h"
#include "checkout/VerificacaoEstadoPDV.h"
#include "checkout/acoes/TelasCaixaCheckout.h"
#include "checkout/entrada/EntradaItemCheckout.h"
#include "checkout/entrada/ItemSelecionadoCheckout.h"
#include "checkout/entrada/TelaBuscaProduto.h"
#include "checkout/entrada/TelaItensVendidos.h"
#include "checkout/entrada/TelaProdutoGrade.h"
#include "checkout/origens/EsperaTela.h"
#include "checkout/origens/TelasBuscaOrigem.h"
#include "foundation/commercial/ComercialContratos.h"
#include "foundation/core/Identificador.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/messages/Control.h"
#include "foundation/messages/MensagensPDV.h"
#include "foundation/startup/Consulta.h"

namespace Kestro::PDV::Apresentacao {

using Caixa::TEstadoPDV;
using Mensagens::TMensagemControl;

namespace {

QString Indisponivel(const QString& operacao) { return operacao + QStringLiteral(" indisponivel nesta versao"); }

// Returns the closure itself, so check and call fit in one expression. An empty closure raises
// EInvalidOpException naming the operation; calling it directly would throw
// std::bad_function_call, which EstiloA and EstiloB do not catch. The result is a reference, so
// the closure passed in must outlive its use.
template <class F>
const F& Exigir(const F& f, const char* operacao) {
    if (!f) throw EInvalidOpException(Indisponivel(QString::fromUtf8(operacao)));
    return f;
}

// The chosen customer becomes the next sale's.
void DefinirClienteProximaVenda(Comercial::IClienteComercial& cliente, const Vendas::TConsumidorVenda& c,
                                const QString& situacao) {
    Vendas::CopiarConsumidorComercial(cliente, c);
    cliente.SetSituacao(situacao);
}

// Copies the rows out, so the list stays usable after the caller's local query object is gone.
QList<BancoDados::TRegistro> Linhas(const Infraestrutura::TConsulta& c) {
    return QList<BancoDados::TRegistro>(c.Registros().begin(), c.Registros().end());
}

} // namespace

// The window is the QObject parent and therefore deletes this object along with itself.
TAcoesTelaPrincipal::TAcoesTelaPrincipal(TFrmKestroVevUVU& tela, TDependenciasAcoesTela dependencias)
    : QObject(&tela), FTela(tela), FDependencias(std::move(dependencias)) {
    // Defaults fill only what the composition left empty. The window's item entry is looked up on
    // each call of UltimoItem, not here, so it may be created after this constructor; until then
    // the last item is empty text.
    if (!FDependencias.GerarComando) FDependencias.GerarComando = [] { return NovoIdentificador(); };
    // The window's own item entry, unless the composition gives its own.
    if (!FDependencias.UltimoItem)
        FDependencias.UltimoItem = [this] { return FTela.EntradaItem() ? FTela.EntradaItem()->UltimoItem() : QString(); };
}

// An inclusion given by the composition wins over the one of the window's item entry. The result
// is null when there is neither, and callers pass it on without testing it.
Vendas::TInclusaoItemCheckout* TAcoesTelaPrincipal::InclusaoPendente() const {
    if (FDependencias.InclusaoPendente) return FDependencias.InclusaoPendente;
    return FTela.EntradaItem() ? FTela.EntradaItem()->Inclusao() : nullptr;
}

// Runs an action body and shows its failure in a message box, calling FocarDigitacao first. EAbort
// ends the action without a message, and so does an error whose text contains "OPERATION ABORTED"
// in any letter case. Exceptions outside the Exception family pass through to the caller.
void TAcoesTelaPrincipal::EstiloA(const std::function<void()>& f) {
    try {
        f();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        if (e.Mensagem().contains(QStringLiteral("OPERATION ABORTED"), Qt::CaseInsensitive)) return;
        FTela.FocarDigitacao(true);
        TMensagemControl::ShowErro(e.Mensagem());
    }
}

// Differs from EstiloA in two ways: it leaves the focus alone, and it shows an "OPERATION ABORTED"
// text like any other error. EAbort still ends the action without a message.
void TAcoesTelaPrincipal::EstiloB(const std::function<void()>& f) {
    try {
        f();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        TMensagemControl::ShowErro(e.Mensagem());
    }
}

// Catches the whole std::exception family and leaves it to the window's TratarExcecao to decide
// what is shown. It makes no exception of its own for EAbort.
void TAcoesTelaPrincipal::EstiloC(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        FTela.TratarExcecao(e);
    }
}

// Raises an error instead of returning null, so callers use the reference without a test. Because
// of that, call it where an error style or another handler can report the exception.
Caixa::TMovimentacoesCaixaPDV& TAcoesTelaPrincipal::Movimentacoes() const {
    if (!FTela.CaixaETurno().Movimentacoes) throw EInvalidOpException(Indisponivel(QStringLiteral("Caixa")));
    return *FTela.CaixaETurno().Movimentacoes;
}

// The cash service is looked up inside the closure, so a locked terminal is reported first, even
// when that service is absent.
void TAcoesTelaPrincipal::ExigirCaixaLivre() {
    Caixa::ExigirCaixaLivre(FTela.Bloqueado(), [this] { return Movimentacoes().VendaAberta(); });
}

// The registered handlers run after this method has returned, so they must not capture its local
// variables by reference; `t` and `caixa` are themselves references, and capturing them binds to
// the objects they name. The inner [&] closures may use the handler's locals because the style
// functions run them before returning.
void TAcoesTelaPrincipal::Configurar() {
    auto& t = FTela;
    const auto& caixa = t.OperacoesCaixa();

    t.DefinirAcao(QStringLiteral("actBloquearPdv"), [this, &t, &caixa] {
        EstiloA([&] {
            // The same action locks and unlocks, so the gate asks only that no sale is open.
            // Requiring estPDVBloqueado here would make a locked terminal impossible to unlock.
            // The operator is validated in both directions, and a refusal changes nothing.
            t.VerificarEstadoPDV({TEstadoPDV::estCupomFechado});
            if (!Exigir(caixa.ValidarOperador, "Validacao do operador")()) return;
            // Query mode is left before the lock is toggled, and actConsultarProdutoTela refuses
            // while locked, so neither action switches one mode on over the other.
            t.SetConsultarProduto(false);
            t.SetBloqueado(!t.Bloqueado());
            t.AtualizarTela();
        });
    });
    t.DefinirAcao(QStringLiteral("actConsultarProdutoTela"), [this, &t] {
        EstiloA([&] {
            t.VerificarEstadoPDV({TEstadoPDV::estPDVBloqueado});
            t.SetConsultarProduto(!t.ConsultarProduto());
            t.AtualizarTela();
        });
    });
    t.DefinirAcao(QStringLiteral("actRepetirUltimoItem"), [this, &t] {
        EstiloC([&] {
            // With no last item, or one made of blanks only, the action ends without asking for a
            // quantity.
            const QString ultimo = FDependencias.UltimoItem ? FDependencias.UltimoItem().trimmed() : QString();
            if (ultimo.isEmpty()) return;
            QString vezes = QStringLiteral("1");
            if (!SolicitarTextoPDV(QStringLiteral("Repetir item vendido"),
                                   QStringLiteral("Digite a quantidade de vezes que deseja repetir o item:"), vezes, 1, 4))
                return;
            // Each repetition is an ordinary reading of the entry field.
            Vendas::RepetirLeitura(vezes, [&] {
                // The text is set anew on every pass. sendEvent delivers the key before it
                // returns, so the handlers of one reading have run before the next pass starts,
                // and the event objects can live on the stack.
                t.Digitacao()->setText(ultimo);
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(t.Digitacao(), &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(t.Digitacao(), &release);
            });
        });
    });
    t.DefinirAcao(QStringLiteral("actGavetaAbrir"), [this] { EstiloB([&] { Movimentacoes().AbrirGaveta(); }); });
    t.DefinirAcao(QStringLiteral("actMenuFiscal"), [this, &t] {
        EstiloA([&] {
            Exigir(t.OperacoesFiscal().AbrirMenu, "Menu fiscal")();
            t.AtualizarTela();
        });
    });
    t.DefinirAcao(QStringLiteral("actTEFAdministracao"), [this, &t] {
        EstiloC([&] {
            t.VerificarEstadoPDV({TEstadoPDV::estPDVBloqueado});
            Exigir(t.OperacoesTEF().Administrar, "Menu administrativo TEF")();
        });
    });
    t.DefinirAcao(QStringLiteral("actNFCeManutencao"), [this, &t] {
        EstiloC([&] {
            Exigir(t.OperacoesFiscal().AbrirManutencao, "Manutenção de NFC-e")(&t);
            // The window may have taken a sale back to its items: the notice
            // goes on the window as refreshed.
            const auto& fechamento = t.OperacoesFechamento();
            // Read only after AbrirManutencao has returned, because the selection may have changed
            // meanwhile. Without a selected sale, or without a way to read it, the steps below are
            // skipped and only the refresh remains.
            const QString venda = fechamento.VendaSelecionada ? fechamento.VendaSelecionada() : QString();
            QString aviso;
            if (!venda.isEmpty() && fechamento.RecuperarVenda) {
                if (fechamento.AtualizarSelecao) fechamento.AtualizarSelecao();
                // The sale is read by its id after the selection was refreshed, so the branch
                // follows its current state. Editing and payment each give a notice; a concluded
                // or cancelled sale is dropped from the selection and the fiscal queue is
                // requested; other states change nothing.
                const Vendas::TEstadoVenda estado = fechamento.RecuperarVenda(venda).Estado;
                if (estado == Vendas::TEstadoVenda::evEmEdicao)
                    aviso = QStringLiteral("Venda retomada. Inclua itens ou continue o pagamento.");
                else if (estado == Vendas::TEstadoVenda::evEmPagamento)
                    aviso = QStringLiteral("Venda em pagamento. Resolva as pendências antes de voltar aos itens.");
                else if (estado == Vendas::TEstadoVenda::evConcluida || estado == Vendas::TEstadoVenda::evCancelada) {
                    t.LimparSelecaoVenda();
                    if (t.OperacoesDocumentos().SolicitarFilaFiscal) t.OperacoesDocumentos().SolicitarFilaFiscal();
                }
            }
            t.AtualizarTela();
            if (!aviso.isEmpty()) t.MostrarAvisoOperacional(aviso);
            t.FocarDigitacao(true);
        });
    });
    t.DefinirAcao(QStringLiteral("actCancelarCupom"), [this, &t] {
        EstiloA([&] {
            const auto& f = t.OperacoesFechamento();
            const QString venda = f.VendaSelecionada ? f.VendaSelecionada() : QString();
            t.VerificarEstadoPDV({TEstadoPDV::estPDVBloqueado, TEstadoPDV::estOperadorInformado});
            const auto& d = t.OperacoesDocumentos();
            // Without a selected sale the same action opens the cancellation of earlier documents.
            // The state gate above has already passed for both branches.
            if (venda.isEmpty()) {
                Exigir(d.AbrirHistoricoCancelamento, "Cancelamento de documentos anteriores")();
                t.AtualizarTela();
                return;
            }
            if (Exigir(d.AbrirCancelamentoVenda, "Cancelar cupom")(venda)) {
                // Done before the selection is cleared and while `venda` still names the cancelled
                // sale; an item inclusion left pending would refer to a sale that no longer takes
                // items.
                Vendas::TInclusaoItemCheckout::DescartarPendenciaVenda(InclusaoPendente(), venda);
                if (t.OperacoesEdicao().LimparSelecao) t.OperacoesEdicao().LimparSelecao();
                t.AtualizarTela();
                if (d.SolicitarFilaFiscal) d.SolicitarFilaFiscal();
            } else {
                // The selection is reloaded although the cancellation did not finish, so the
                // window shows the sale as it now stands. The notice comes after the refresh.
                if (f.AtualizarSelecao) f.AtualizarSelecao();
                t.AtualizarTela();
                t.MostrarAvisoOperacional(QStringLiteral("Cancelamento não concluído."));
            }
        });
    });

    t.DefinirAcao(QStringLiteral("actProcurarProduto"), [this, &t] {
        EstiloA([&] {
            t.VerificarEstadoPDV({TEstadoPDV::estPDVBloqueado});
            auto busca = Exigir(t.OperacoesCatalogo().CriarBuscaProduto, "Procurar produto")(&t);
            // A factory that exists but returns nothing is reported with the same message as a
            // missing factory, before exec would dereference the null pointer.
            if (!busca) throw EInvalidOpException(Indisponivel(QStringLiteral("Procurar produto")));
            // With a sale shown the chosen product is read as an ordinary line (a "3*" typed before applies).
            if (busca->exec() == QDialog::Accepted && t.CabecalhoAberto() && busca->Produto()) {
                // Appending keeps what was typed before: "3*" followed by the code 789 becomes
                // "3*789", and the key press then submits it as one reading.
                t.Digitacao()->setText(t.Digitacao()->text().trimmed() + busca->Produto()->Codigo());
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(t.Digitacao(), &press);
            }
            t.FocarDigitacao(false);
        });
    });

    t.DefinirAcao(QStringLiteral("actProcurarCliente"), [this, &t] {
        EstiloA([&] {
            t.VerificarEstadoPDV({TEstadoPDV::estPDVBloqueado});
            const auto& f = t.OperacoesFechamento();
            const auto& e = t.OperacoesEdicao();
            const auto selecionar = Exigir(t.OperacoesCatalogo().SelecionarCliente, "Procurar cliente");
            const QString venda = f.VendaSelecionada ? f.VendaSelecionada() : QString();
            if (!venda.isEmpty()) {
                // Both Exigir calls are arguments and are evaluated before the function starts, so
                // a missing operation is reported before the customer picker opens. The last
                // callback is empty because the selection and the window are refreshed right after
                // the call returns.
                Vendas::IdentificarConsumidorSelecionado(
                    venda, f.VendaSelecionada, Exigir(f.RecuperarVenda, "Leitura da venda"),
                    [&](Vendas::TConsumidorVenda& c) {
                        QString situacao;
                        const bool ok = selecionar(&t, c, situacao);
                        // Only the digits of the document are kept, so "12.345-6" becomes "123456"
                        // before the sale receives it.
                        QString digitos;
                        for (QChar ch : c.Documento)
                            if (ch.isDigit()) digitos += ch;
                        c.Documento = digitos.trimmed();
                        return ok;
                    },
                    [](const QString& nome) {
                        return TMensagemControl::ShowConfirmacao(
                                   QStringLiteral("Deseja utilizar o cliente \"%1\" nesta venda?").arg(nome)) ==
                               Mensagens::mrYes;
                    },
                    Exigir(e.IdentificarConsumidor, "Identificar consumidor"), [](const Vendas::TConsumidorVenda&) {});
                if (f.AtualizarSelecao) f.AtualizarSelecao();
                t.AtualizarTela();
                return;
            }
            // Without a sale: the customer of the next one.
            Vendas::TConsumidorVenda c;
            QString situacao;
            // A cancelled picker, or a terminal with no customer holder, ends the action without a
            // message and leaves the next sale's customer as it was.
            if (!selecionar(&t, c, situacao) || !e.Cliente) return;
            const auto cliente = e.Cliente();
            if (!cliente) return;
            DefinirClienteProximaVenda(*cliente, c, situacao);
        });
    });
    t.DefinirAcao(QStringLiteral("actContaReceberCliente"), [this, &t, &caixa] {
        EstiloC([&] {
            // Both operations are resolved before the context is filled, so a missing one is
            // reported without opening the screen.
            const auto abrir = Exigir(t.OperacoesFinanceiro().AbrirContasReceber, "Contas a Receber de Cliente");
            const auto selecionar = Exigir(t.OperacoesCatalogo().SelecionarCliente, "Procurar cliente");
            auto& m = Movimentacoes();
            const auto& e = t.OperacoesEdicao();
            Pagamentos::TContextoTelaContasReceber c;
            // This closure and others below hold references to locals of this handler. They are
            // valid only until `abrir` returns, so the screen must not keep the context and call
            // it later.
            c.SelecionarCliente = [&selecionar, &e](QWidget* dono) {
                Vendas::TConsumidorVenda consumidor;
                QString situacao;
                // A cancelled picker and a customer without a positive id both answer 0, and in
                // neither case is the next sale's customer touched. Otherwise the choice is also
                // stored for the next sale, and the id is returned.
                if (!selecionar(dono, consumidor, situacao) || consumidor.IDCliente < 1) return 0;
                if (const auto cliente = e.Cliente ? e.Cliente() : nullptr)
                    DefinirClienteProximaVenda(*cliente, consumidor, situacao);
                return consumidor.IDCliente;
            };
            c.LimparCliente = [&e] {
                if (const auto cliente = e.Cliente ? e.Cliente() : nullptr) cliente->Clear();
            };
            c.ConsultarPendentes = [&m](int cliente) { return m.RecebimentosPendentes(cliente); };
            c.Autorizar = caixa.ValidarSupervisor;
            c.Executar = [&m](const Caixa::TPedidoOperacaoCaixa& p, bool reimpressao) {
                return m.Executar(p, true, reimpressao);
            };
            c.AbrirGaveta = [&m] { m.AbrirGaveta(); };
            c.DiaAberto = caixa.DiaAberto;
            c.OperadorInformado = caixa.TemOperadorMovimento;
            c.ColunasRecibo = t.OperacoesImpressora().LerColunasRecibo;
            // Asks for the operator on each call instead of keeping the one present at opening.
            // Code 7 with the name CAIXA gives "7 - CAIXA"; no operator gives empty text.
            c.DescreverOperador = [&caixa] {
                const auto o = caixa.Operador ? caixa.Operador() : nullptr;
                return o ? QString::number(o->Codigo()) + QStringLiteral(" - ") + o->Nome() : QString();
            };
            c.NovoPedido = [&m](const QString& chave) {
                return m.NovoPedido(Caixa::TTipoOperacaoCaixa::ocRecebimentoCliente, chave);
            };
            c.MostrarPagamento = t.OperacoesFinanceiro().MostrarPagamento;
            abrir(&t, c);
            t.AtualizarTela();
        });
    });
    t.DefinirAcao(QStringLiteral("actAtualizarDadosPDV"), [this, &t] {
        EstiloC([&] {
            const auto& i = t.ConfiguracaoIntegracao();
            // Ends without a message unless the setting can be read and is on; the confirmation is
            // not even shown.
            if (!i.UsaRetaguarda || !i.UsaRetaguarda()) return;
            if (TMensagemControl::ShowConfirmacao(
                    QStringLiteral("Deseja realmente atualizar todos os dados de cadastros do PDV?")) != Mensagens::mrYes)
                return;
            const auto& s = t.Servicos();
            {
                // The block ties the wait notice to the load alone: it is destroyed before a
                // result message opens, and also when the load throws.
                TEsperaTela espera(QStringLiteral(
                    "Atualizando todos os dados de cadastros, aguarde esse processo pode ser demorado..."));
                Exigir(s.AtualizarCadastros, "Atualizar dados")();
            }
            if (s.ResumoCarga) {
                const Aplicacao::TResumoProcessamento r = s.ResumoCarga();
                // Runs before the totals are shown, so an exception from it goes to EstiloC and
                // the result message does not appear.
                r.Validar();
                TMensagemControl::ShowResultado(QStringLiteral("Carga - produtos e clientes"), r.Total, r.Sucessos,
                                                r.Avisos, r.Erros, r.Ocorrencias);
            } else {
                TMensagemControl::ShowInformacao(QStringLiteral("Atualizar"), QStringLiteral("Dados atualizados com sucesso!"));
            }
        });
    });

    // Items of the selected sale.
    t.DefinirAcao(QStringLiteral("actCancelarItem"), [this, &t, &caixa] {
        EstiloA([&] {
            const auto& f = t.OperacoesFechamento();
            const QString venda = f.VendaSelecionada ? f.VendaSelecionada() : QString();
            if (venda.isEmpty()) throw Vendas::EVenda(QStringLiteral("Selecione uma venda persistida para cancelar itens"));
            const auto recuperar = Exigir(f.RecuperarVenda, "Leitura da venda");
            // The selected sale and its items are checked before the state gate, so these two
            // messages take precedence over a locked terminal or a missing operator.
            if (recuperar(venda).Itens.isEmpty())
                throw Infraestrutura::EDatabaseError(QStringLiteral("Não foi vendido nenhum item, não é possível continuar."));
            t.VerificarEstadoPDV({TEstadoPDV::estPDVBloqueado, TEstadoPDV::estOperadorInformado});
            TContextoTelaCancelarItem c;
            // Reads the sale again on every call, so the list follows the cancellations made while
            // the dialog is open. The reader and the id are captured by value and do not depend on
            // this handler's locals.
            c.ItensCupom = [recuperar, venda] { return Vendas::LinhasItensCupom(recuperar(venda)); };
            c.EstiloCancelado = t.OperacoesDados().EstiloCancelado;
            c.VendaSelecionada = f.VendaSelecionada;
            c.Autorizar = caixa.ValidarSupervisor;
            c.Cancelar = Exigir(t.OperacoesEdicao().CancelarItem, "Cancelar item");
            c.AtualizarVenda = f.AtualizarSelecao;
            TFrmCupomItemCancelar tela(&t, c);
            tela.exec();
            // The refresh depends on OcorreuCancelamento and not on the result of exec, so a
            // cancellation counts however the dialog was closed.
            if (tela.OcorreuCancelamento()) t.AtualizarTela();
        });
    });
    t.DefinirAcao(QStringLiteral("actDescontoItemVendido"), [this, &t, &caixa] {
        EstiloB([&] {
            const auto& f = t.OperacoesFechamento();
            const QString venda = f.VendaSelecionada ? f.VendaSelecionada() : QString();
            const auto recuperar = f.RecuperarVenda;
            // The order matters: the reader is tested before it is called. A missing reader gets
            // the same message as a sale without items.
            if (venda.isEmpty() || !recuperar || recuperar(venda).Itens.isEmpty())
                throw Exception(QStringLiteral("Cupom fiscal não possui itens registrados, não é possível continuar."));
            if (!Exigir(caixa.ValidarSupervisor, "Validacao do supervisor")()) return;
            const auto& e = t.OperacoesEdicao();
            TContextoDescontoItemVendido c;
            c.ItensCupom = [recuperar, venda] { return Vendas::LinhasItensCupom(recuperar(venda)); };
            c.VendaSelecionada = f.VendaSelecionada;
            c.RecuperarVenda = recuperar;
            c.DefinirAjuste = Exigir(e.DefinirAjusteItem, "Desconto no item vendido");
            // The discount and surcharge holders are optional and go to the dialog as null when
            // the composition does not supply them.
            c.Desconto = e.Desconto ? e.Desconto() : nullptr;
            c.Acrescimo = e.Acrescimo ? e.Acrescimo() : nullptr;
            c.AtualizarVenda = f.AtualizarSelecao;
            TFrmDescontoItemVendido tela(&t, c);
            tela.exec();
            // Refreshes after the dialog whatever its result was; the selection is reloaded first
            // so that AtualizarTela draws the current sale.
            if (f.AtualizarSelecao) f.AtualizarSelecao();
            t.AtualizarTela();
        });
    });

    // Cash.
    t.DefinirAcao(QStringLiteral("actCaixaSangria"), [this, &t, &caixa] {
        EstiloB([&] {
            ExigirCaixaLivre();
            auto& m = Movimentacoes();
            TFrmCaixaSangria tela(
                &t,
                [&m, &caixa] {
                    // A balance query from the composition takes precedence. Without one, the cash
                    // service is asked with a null date.
                    if (caixa.ConsultarSaldosSangria) {
                        Infraestrutura::TConsulta c;
                        return caixa.ConsultarSaldosSangria(c);
                    }
                    return m.SaldosSangria(QDate());
                },
                Exigir(caixa.ValidarSupervisor, "Validacao do supervisor"),
                [&m](const QString& k) { return m.NovoPedido(Caixa::TTipoOperacaoCaixa::ocSangria, k); },
                [&m](const Caixa::TPedidoOperacaoCaixa& p) { (void)m.Executar(p, true, false); });
            tela.exec();
        });
    });
    t.DefinirAcao(QStringLiteral("actCaixaSuprimento"), [this, &t, &caixa] {
        EstiloB([&] {
            ExigirCaixaLivre();
            auto& m = Movimentacoes();
            TFrmCaixaSuprimento tela(&t, Exigir(caixa.ValidarSupervisor, "Validacao do supervisor"),
                                     [&m](Currency v, const QString& k) {
                                         (void)m.Dinheiro(Caixa::TTipoOperacaoCaixa::ocSuprimento, v, k, 0, true);
                                     });
            tela.exec();
        });
    });
    t.DefinirAcao(QStringLiteral("actAbrirDia"), [this, &t, &caixa] {
        EstiloB([&] {
            ExigirCaixaLivre();
            auto& m = Movimentacoes();
            Caixa::TTurno* turno = t.CaixaETurno().Turno;
            TContextoAberturaDia c;
            c.AbrirOperadores = [&caixa] {
                // Without an operator source the list stays empty and the dialog still opens.
                QList<TOperadorAbertura> r;
                if (!caixa.AbrirOperadores) return r;
                const Infraestrutura::TConsulta q = caixa.AbrirOperadores();
                for (const auto& l : q.Registros()) r.append({l.Inteiro("ID_USUARIO"), l.Texto("NOME")});
                return r;
            };
            // A terminal without a shift object counts as one that does not control shifts.
            // `turno` is a plain pointer captured by value, so the closures below share the same
            // possible null.
            c.ControlaTurno = [turno] { return turno && turno->GetControlaTurno(); };
            c.DiaAberto = [&m] { return m.EstadoDia().Aberto; };
            c.Autorizar = Exigir(caixa.ValidarSupervisor, "Validacao do supervisor");
            c.AbrirDia = [&m](int o, Currency f, const QString& k) { (void)m.AbrirDiaEAtualizarOperador(o, f, k, true); };
            // ControlaTurno already answers false when `turno` is null; the test here makes a call
            // that comes anyway end in a named error instead of a null dereference. Without a
            // supervisor source the supervisor code is 0.
            c.AbrirTurno = [turno, &caixa](int o, Currency f, const QString& k) {
                if (!turno) throw EInvalidOpException(Indisponivel(QStringLiteral("Abertura do turno")));
                (void)turno->AbrirTurno(caixa.CodigoSupervisor ? caixa.CodigoSupervisor() : 0, o, f, k, true);
            };
            TFrmDiaAbertura tela(&t, c);
            if (tela.exec() == QDialog::Accepted) t.AtualizarTela();
        });
    });
    t.DefinirAcao(QStringLiteral("actFecharDia"), [this, &t] {
        EstiloB([&] {
            ExigirCaixaLivre();
            if (Exigir(t.CaixaETurno().ExibirFechamentoDia, "Fechamento do dia")(&t)) t.AtualizarTela();
        });
    });
    t.DefinirAcao(QStringLiteral("actFecharTurno"), [this, &t] {
        EstiloB([&] {
            if (Exigir(t.CaixaETurno().ExibirFechamentoTurno, "Fechamento do Turno")(&t)) t.AtualizarTela();
        });
    });
    t.DefinirAcao(QStringLiteral("actReimprimirFechamentoDia"), [this, &t, &caixa] {
        EstiloB([&] {
            // Drops a second trigger that arrives while a reprint is still running, as can happen
            // when a dialog runs its own event loop. The member flag does this even if the action
            // object is not found and could not be disabled.
            if (FImprimindoFechamento) return;
            FImprimindoFechamento = true;
            t.SetImprimindoFechamento(true);
            QAction* a = t.Acao(QStringLiteral("actReimprimirFechamentoDia"));
            if (a) a->setEnabled(false);
            // The destructor undoes the flag, the window state and the disabled action on every
            // way out, including an exception on its way to EstiloB. A plain reset at the end
            // would be skipped by a failed reprint and leave the action blocked.
            struct TFim {
                TAcoesTelaPrincipal* s;
                TFrmKestroVevUVU& t;
                QAction* a;
                ~TFim() {
                    s->FImprimindoFechamento = false;
                    t.SetImprimindoFechamento(false);
                    if (a) a->setEnabled(true);
                }
            } fim{this, t, a};
            // The information box depends on a true result; with false the action ends without it.
            // A missing supervisor validation throws here, after `fim` exists, so the state is
            // still restored.
            if (Movimentacoes().ReimprimirFechamentoDia(Exigir(caixa.ValidarSupervisor, "Validacao do supervisor")))
                TMensagemControl::ShowInformacao(QStringLiteral("Fechamento do dia"),
                                                 QStringLiteral("Relatorio original enviado para impressao."));
        });
    });
    t.DefinirAcao(QStringLiteral("actOperadorEntrarSair"), [this, &t, &caixa] {
        EstiloC([&] {
            const auto operador = caixa.Operador ? caixa.Operador() : nullptr;
            const auto reportar = [](const QString& m) {
                TMensagemControl::ShowErro(QStringLiteral("Ocorreram erros ao efetuar a saída do usuário.<br>%1").arg(m));
            };
            const auto registrar = Exigir(caixa.RegistrarOperador, "Entrada do operador");
            // One action serves both ways: no operator, or a code below 1, means entering; a code
            // of 1 or more means leaving.
            if (!operador || operador->Codigo() < 1) {
                // The validation screen sets the validated operator as the current one.
                const bool ok = Exigir(caixa.ValidarOperador, "Validacao do operador")();
                EntrarOperador(ok, [&] {
                    // The operator is read again because the validation has just changed it;
                    // `operador` was taken earlier and may be null.
                    const auto atual = caixa.Operador ? caixa.Operador() : nullptr;
                    registrar(atual ? atual->Codigo() : 0, caixa.CodigoSupervisor ? caixa.CodigoSupervisor() : 0);
                }, [] {}, reportar);
            } else {
                Caixa::TTurno* turno = t.CaixaETurno().Turno;
                const bool saiu = SairOperador(
                    [this] { return Movimentacoes().VendaAberta(); }, [turno] { return turno && turno->GetControlaTurno(); },
                    [&t] { return Exigir(t.CaixaETurno().ExibirFechamentoTurno, "Fechamento do Turno")(&t); }, reportar,
                    [&] { registrar(0, 0); },
                    [&] {
                        // A code of 0 is what makes the next trigger take the entry branch above.
                        // The object is changed in place, so other holders of the same operator
                        // see it too.
                        operador->SetCodigo(0);
                        operador->SetNome(QString());
                    });
                // When the exit did not go through, the action stops here without refreshing the
                // window.
                if (!saiu) return;
            }
            t.AtualizarTela();
        });
    });
    t.DefinirAcao(QStringLiteral("actFlashMovimento"), [this] {
        EstiloC([&] {
            auto& m = Movimentacoes();
            TEsperaTela espera(QStringLiteral("Imprimindo resumo do movimento..."));
            // 48 columns apply only when the composition gives no column reader. The wait notice
            // lives to the end of the body and so covers both building and printing the report.
            const int colunas = FTela.CaixaETurno().LerColunasImpressao ? FTela.CaixaETurno().LerColunasImpressao() : 48;
            m.ImprimirRelatorio(m.ResumoDia().Texto(colunas, true), 1);
        });
    });

    t.DefinirAcao(QStringLiteral("actFlashMovimentoArquivo"), [this, &t] {
        EstiloB([&] {
            // One label and value per line (0 columns), UTF-8, under the time of the window's clock.
            QString caminho;
            {
                // `caminho` is declared outside the block because the message needs the path after
                // the wait notice has been destroyed.
                TEsperaTela espera(QStringLiteral("Gerando resumo do movimento..."));
                const QString texto = Movimentacoes().ResumoDia().Texto(0, true);
                // The window's clock takes precedence when one is set; otherwise the program's
                // clock gives the time.
                const QDateTime agora = t.RelogioTela().Agora ? t.RelogioTela().Agora() : Kestro::Relogio::Agora();
                Caixa::GravarResumoMovimento(Infraestrutura::DiretorioArquivosPDV(), texto, Caixa::EscreverResumoMovimento,
                                             caminho, agora);
            }
            TMensagemControl::ShowInformacao(QStringLiteral("Arquivo"),
                                             QStringLiteral("Arquivo gerado em <br><br><b>\"%1\"</b>").arg(caminho));
        });
    });
    t.DefinirAcao(QStringLiteral("actExibirTurnoAtual"), [this, &t] {
        EstiloC([&] {
            Caixa::TTurno* turno = t.CaixaETurno().Turno;
            if (!turno) throw EInvalidOpException(Indisponivel(QStringLiteral("Exibir Turno Atual")));
            // Passes 0 as the shift id, where the shift query below passes the id chosen from its
            // list.
            Caixa::TFrmTurnoPreview::ExibirTurno(Caixa::CriarContextoResumoTurno(Movimentacoes(), *turno), 0, &t);
        });
    });
    t.DefinirAcao(QStringLiteral("actExibirConsultaTurnos"), [this, &t] {
        EstiloC([&] {
            Caixa::TTurno* turno = t.CaixaETurno().Turno;
            if (!turno) throw EInvalidOpException(Indisponivel(QStringLiteral("Exibir Consulta de Turnos")));
            // The two callbacks show and print the chosen shift. Each builds its context when
            // called, so nothing from an earlier choice is carried over, and an absent cash
            // service is reported only at that moment.
            Exigir(t.OperacoesDados().ConsultarTurnos, "Exibir Consulta de Turnos")(
                [this, &t, turno](int id) {
                    Caixa::TFrmTurnoPreview::ExibirTurno(Caixa::CriarContextoResumoTurno(Movimentacoes(), *turno), id, &t);
                },
                [this, turno](int id) {
                    Caixa::TFrmTurnoPreview::ImprimirTurno(Caixa::CriarContextoResumoTurno(Movimentacoes(), *turno), id);
                });
        });
    });
    // The two financial menu entries: at most one at a time each.
    const auto financeiro = [this, &t, &caixa](bool& aberto, const std::function<void()>& (*qual)(const TOperacoesFinanceiroTela&),
                                               const char* nome) {
        // `aberto` is a member flag taken by reference, so it still blocks a second trigger that
        // arrives while the first one's screen is open. Each entry has its own flag, and one does
        // not block the other.
        if (aberto) return;
        aberto = true;
        // Created only after the early return above; otherwise a rejected second trigger would
        // clear the flag of the one still running. It also clears the flag when the body ends
        // early.
        struct TFim {
            bool& a;
            ~TFim() { a = false; }
        } fim{aberto};
        EstiloB([&] {
            t.VerificarEstadoPDV({TEstadoPDV::estPDVBloqueado});
            // The operation is picked and checked only after the supervisor has agreed; a refusal
            // ends the action without a message.
            if (Exigir(caixa.ValidarSupervisor, "Validacao do supervisor")()) Exigir(qual(t.OperacoesFinanceiro()), nome)();
        });
    };
    // `financeiro` is captured by value because it is a local of Configurar and is gone when the
    // action is triggered.
    t.DefinirAcao(QStringLiteral("ManterIntermediadores"), [this, financeiro] {
        financeiro(FIntermediadoresAberto,
                   [](const TOperacoesFinanceiroTela& f) -> const std::function<void()>& { return f.ManterIntermediadores; },
                   "Intermediadores de pagamento");
    });
    t.DefinirAcao(QStringLiteral("AnalisarEConf"), [this, financeiro] {
        financeiro(FAnaliseEConfAberta,
                   [](const TOperacoesFinanceiroTela& f) -> const std::function<void()>& { return f.AnalisarConciliacao; },
                   "Analise da conciliacao financeira");
    });

    // Origins.
    t.DefinirAcao(QStringLiteral("actRegistrarDAV"), [this, &t, &caixa] {
        ExecutarComandoImportacaoOrigem([this, &t, &caixa] {
            const auto& d = t.OperacoesDocumentos();
            TContextoBuscaDAV c;
            c.AbrirDAVsLiberados = [&d](const QDate& inicio, const QDate& fim) {
                Infraestrutura::TConsulta q;
                Exigir(d.ConsultarDAVLiberado, "Registrar DAV")(q, fim, inicio);
                return Linhas(q);
            };
            c.EstadoImpressao = [this](int dav) { return Movimentacoes().EstadoImpressaoDAV(dav); };
            c.ValidarSupervisor = caixa.ValidarSupervisor;
            c.Imprimir = Exigir(d.ImprimirDAV, "Imprimir DAV");
            TFrmDAVBusca busca(&t, c);
            // Leaving the search without accepting returns before ImportarOrigensComerciais, so no
            // import state is set and no command object is created.
            if (busca.exec() != QDialog::Accepted) return;
            QList<int> ids;
            for (const QString& s : busca.Selecionados()) ids.append(s.toInt());
            ImportarOrigensComerciais(QStringLiteral("DAV"), ids);
        });
    });
    t.DefinirAcao(QStringLiteral("actRegistrarPreVenda"), [this, &t, &caixa] {
        ExecutarComandoImportacaoOrigem([this, &t, &caixa] {
            const auto& d = t.OperacoesDocumentos();
            TContextoBuscaPreVenda c;
            c.AbrirPendentes = [&d] {
                Infraestrutura::TConsulta q;
                Exigir(d.ConsultarPreVendaAberta, "Registrar pré-venda")(q);
                return Linhas(q);
            };
            c.Autorizar = caixa.ValidarSupervisor;
            c.Cancelar = [this](int preVenda) {
                // A cancellation supplied by the composition replaces the cash service's own; only
                // one of the two runs.
                if (FDependencias.CancelarPreVenda)
                    FDependencias.CancelarPreVenda(preVenda);
                else
                    Movimentacoes().CancelarPreVenda(preVenda);
            };
            TFrmPreVendaBusca busca(&t, c);
            if (busca.exec() != QDialog::Accepted) return;
            ImportarOrigensComerciais(QStringLiteral("PREVENDA"), {busca.IdPreVenda});
        });
    });
}

// Supplies the steps of an import and leaves their sequence to ExecutarImportacaoOrigemCheckout.
// The command pointer is null until ImportarOrigensComerciais has run for the first time;
// afterwards the same command is passed on every call. FImportandoOrigem is a member, so its value
// lasts from one call to the next.
void TAcoesTelaPrincipal::ExecutarComandoImportacaoOrigem(const std::function<void()>& corpo) {
    ExecutarImportacaoOrigemCheckout(
        FImportacao.get(), [this] { ConfirmarImportacaoOrigem(); },
        [this] {
            FTela.VerificarEstadoPDV(
                {TEstadoPDV::estDiaFechado, TEstadoPDV::estPDVBloqueado, TEstadoPDV::estOperadorInformado});
        },
        corpo, [](const QString& m) { TMensagemControl::ShowErro(m); },
        [this] {
            // The counterpart of SetImportandoOrigem(true) in ImportarOrigensComerciais, which
            // does not reset the flag itself.
            FTela.SetImportandoOrigem(false);
            FTela.AtualizarTela();
            FTela.FocarDigitacao(true);
        },
        FImportandoOrigem);
}

// Needs an existing FImportacao, which it uses without a test, so it may run only once
// ImportarOrigensComerciais has created the command. The closing notice is reached only if the
// projection did not throw.
void TAcoesTelaPrincipal::ConfirmarImportacaoOrigem() {
    const auto& f = FTela.OperacoesFechamento();
    // ImportarOrigem is a factory: Exigir covers a missing factory, and the test after it covers a
    // factory that returned nothing.
    const auto importar = Exigir(FTela.OperacoesEdicao().ImportarOrigem, "Importacao de origem")();
    if (!importar) throw EInvalidOpException(Indisponivel(QStringLiteral("Importacao de origem")));
    FImportacao->ProjetarImportacaoPendente(importar, FImportacao->Venda(), [&](const Vendas::TDadosVenda&) {
        if (f.AtualizarSelecao) f.AtualizarSelecao();
        FTela.AtualizarTela();
    });
    FTela.MostrarAvisoOperacional(QStringLiteral("Origem importada e gravada. Continue os itens ou os pagamentos."));
}

// Completes one imported item from its product row, and asks the operator for the variation
// through a callback when EnriquecerItemImportado calls it. The item and the stock record are
// changed in place.
void TAcoesTelaPrincipal::EnriquecerItemOrigem(Vendas::TItemVenda& item, Vendas::TEstoqueImportacaoOrigem& estoque) {
    Infraestrutura::TConsulta q = Exigir(FTela.OperacoesCatalogo().CriarConsultaProduto, "Consulta de produto")();
    q.Abrir(QStringLiteral("select * from TB_PRODUTO where ID_PRODUTO = :P"), {{QStringLiteral("P"), item.IDProduto}});
    // A product that is not found becomes an empty optional, which leaves the handling of a
    // missing row to LerProdutoPedido.
    const std::optional<BancoDados::TRegistro> linha =
        q.Vazia() ? std::nullopt : std::optional<BancoDados::TRegistro>(q.Registros().front());
    // A missing setting counts as false, so zero quantities are not blocked by default.
    const bool exigir = FTela.OperacoesTerminal().BloquearQuantidadeZero && FTela.OperacoesTerminal().BloquearQuantidadeZero();
    Vendas::EnriquecerItemImportado(
        item, estoque, Vendas::LerProdutoPedido(linha, item.IDProduto), exigir,
        FTela.OperacoesEdicao().CapturarFiscalItem,
        [this](const Vendas::TItemVenda& i, QList<Vendas::TGradeItemVenda>& grade,
               std::function<Currency(int64_t)>& estoqueGrade) -> bool {
            int resposta = 0;
            std::shared_ptr<Vendas::TFrmProdutoGrade> tela =
                Exigir(FTela.OperacoesCatalogo().SelecionarGrade, "Selecao de grade")(&FTela, i.IDProduto, i.Descricao,
                                                                                     resposta);
            // No dialog, or an answer other than mrOk, returns false with `grade` and
            // `estoqueGrade` untouched. After mrOk the variations are copied only if some were
            // set, but the stock function is handed over either way.
            if (!tela || resposta != Mensagens::mrOk) return false;
            if (tela->GradeSetada()) grade = tela->SelecaoGrade();
            // The dialog's stock of each variation, to whole units (halves to even).
            estoqueGrade = [tela](int64_t id) {
                // The closure holds its own shared_ptr to the dialog, so the stock can still be
                // read after this callback has returned.
                const int64_t bruto = tela->EstoqueGrade(id).Raw();
                int64_t inteiro = bruto / Currency::Escala;
                const int64_t resto = bruto % Currency::Escala;
                // With a scale of 10000 as an example, raw 25000 splits into 2 and 5000, exactly
                // half, and stays at 2 because 2 is even; 35000 splits into 3 and 5000 and goes up
                // to 4; 25001 is over half and goes to 3.
                if (resto > Currency::Escala / 2 || (resto == Currency::Escala / 2 && inteiro % 2 != 0)) ++inteiro;
                // C++ division truncates toward zero, so a negative amount leaves a negative
                // remainder and needs this mirrored test: at the same scale -35000 becomes -4 and
                // -25000 stays -2.
                if (resto < -Currency::Escala / 2 || (resto == -Currency::Escala / 2 && inteiro % 2 != 0)) --inteiro;
                return Currency::FromInt(inteiro);
            };
            return true;
        });
}

// Fills the preparation with the window's operations and starts it for the given ids. Call it only
// inside ExecutarComandoImportacaoOrigem, whose last step clears the importing state set here and
// whose handler reports what this throws.
void TAcoesTelaPrincipal::ImportarOrigensComerciais(const QString& tipo, const QList<int>& ids) {
    FTela.SetImportandoOrigem(true);
    // Created on first use and then kept, so the next run receives the same command with whatever
    // state it still holds.
    if (!FImportacao) FImportacao = std::make_unique<Vendas::TImportacaoOrigemCheckout>(FDependencias.GerarComando);
    const auto& f = FTela.OperacoesFechamento();
    const auto& e = FTela.OperacoesEdicao();
    Vendas::TPreparoImportacaoOrigem p;
    p.Comando = FImportacao.get();
    p.InclusaoPendente = InclusaoPendente();
    p.Tipo = tipo;
    // This operation and AbrirVendaOrigem are checked here, so if either is missing the import
    // fails before the preparation starts.
    p.Ler = Exigir(e.LerDocumentoOrigem, "Leitura da origem");
    p.Enriquecer = [this](Vendas::TItemVenda& item, Vendas::TEstoqueImportacaoOrigem& estoque) {
        EnriquecerItemOrigem(item, estoque);
    };
    // The company's CNPJ is optional: without the operation, or with an empty result, the field
    // keeps its initial value.
    if (FTela.OperacoesTerminal().AbrirEmpresa) {
        const Infraestrutura::TConsulta empresa = FTela.OperacoesTerminal().AbrirEmpresa();
        if (!empresa.Vazia()) p.CNPJEmpresa = empresa.Registros().front().Texto("CNPJ");
    }
    p.Obter.VendaSelecionada = f.VendaSelecionada;
    // Here the check is made inside the closure, so a missing reader is reported only when a sale
    // has to be read.
    p.Obter.Recuperar = [&f](const QString& id) { return Exigir(f.RecuperarVenda, "Leitura da venda")(id); };
    // Without a resume operation the answer is false, the same as when the sale was not resumed.
    p.Obter.Retomar = [&f](Vendas::TDadosVenda& venda) { return f.RetomarVenda && f.RetomarVenda(venda); };
    p.Obter.AbrirVendaOrigem = Exigir(e.AbrirVendaOrigem, "Abertura da venda da origem");
    p.Obter.Selecionar = [&f](const Vendas::TDadosVenda& venda) {
        if (f.SelecionarVenda) f.SelecionarVenda(venda);
    };
    p.Confirmar = [this] { ConfirmarImportacaoOrigem(); };
    // The same three conditions as in ExecutarComandoImportacaoOrigem, handed over so that the
    // preparation can check them again at its own moment. Change both lists together, or the two
    // checks will disagree.
    p.VerificarEstado = [this] {
        FTela.VerificarEstadoPDV(
            {TEstadoPDV::estDiaFechado, TEstadoPDV::estPDVBloqueado, TEstadoPDV::estOperadorInformado});
    };
    Vendas::PrepararImportacaoOrigem(p, ids);
}

} // namespace Kestro::PDV::Apresentacao
