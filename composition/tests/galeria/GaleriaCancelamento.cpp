// The cancellation of a sale: the history of sales, the cancellation of a
// concluded sale and of one in payment, and the historic NFC-e with its
// refunds. The screens read a concluded sale of the gallery's shop from
// ports kept in memory (no authority is asked: the screens are only looked at).
#include "cancellation/historic/telas/TelaCancelamentoHistorico.h"
#include "cancellation/historic/telas/TelaCancelarDocumentoHistorico.h"
#include "cancellation/historic/telas/TelaDevolucaoHistorica.h"
#include "cancellation/historic/telas/TelaDevolverPagamentoHistorico.h"
#include "cancellation/screens/TelaCancelamentoEdicao.h"
#include "cancellation/screens/TelaCancelamentoVenda.h"
#include "cancellation/screens/TelaHistoricoCancelamentoVenda.h"
#include "composition/tests/galeria/Galeria.h"
#include "testsupport/sale/VendaTesteUtil.h"

namespace Kestro::PDV::Galeria {

using namespace Cancelamento;
using Vendas::TMeioPagamentoVenda;

namespace {

// Used by the sale itself, the history rows and the windows that open a sale by ID. The history
// rows count on its 36 characters when they replace the last one. At namespace scope, the lambdas
// below can use it without a capture.
const QString IdVenda = QStringLiteral("5F1C0D2A-77B1-4E0C-9D8E-2C4A6B8F0A11");

// A sale of three items (83,19) paid in cash and by card; concluded
// unless `emPagamento`.
Vendas::TDadosVenda VendaPaga(bool emPagamento) {
    // The sale goes through its own steps instead of having its final state filled in by hand:
    // items first, then IniciarPagamentos, then the approved payments, then the conclusion. The
    // result is read back from v, because the items and payments are added there and not to d.
    Vendas::TDadosVenda d = Vendas::Teste::VendaVazia(IdVenda);
    d.Terminal = Apresentacao::Teste::TerminalTela;
    d.CriadaEm = QDateTime(Apresentacao::Teste::DiaTela(), QTime(19, 47));
    Vendas::TVenda v(d);
    const char* const nomes[] = {"ARROZ TIPO 1 5KG", "FEIJAO PRETO 1KG", "CAFE TORRADO 500G"};
    for (int i = 0; i < 3; ++i) {
        // Item 0 has quantity 2 and the others quantity 1: 2 x 27.90 + 8.49 + 18.90 = 83.19. A
        // change to these figures must be carried to the two payments below and to the total in
        // the history rows. The last argument runs 10, 20, 30.
        Vendas::TItemVenda item = Vendas::Teste::Item(QStringLiteral("I%1").arg(i), i == 0 ? "2" : "1",
                                                      i == 0 ? "27.90" : i == 1 ? "8.49" : "18.90", 10 * (i + 1));
        item.Descricao = QString::fromLatin1(nomes[i]);
        v.AdicionarItem(item);
    }
    v.IniciarPagamentos();
    // Cash of 50.00 and a card payment of 33.19 add up to 83.19, so the sale is covered in full
    // before ConcluirNaoFiscal is reached.
    Vendas::Teste::Aprovar(v, Vendas::Teste::Pagamento(QStringLiteral("P-DINHEIRO"), TMeioPagamentoVenda::mpDinheiro,
                                                       "50.00", 1));
    Vendas::Teste::Aprovar(v, Vendas::Teste::Pagamento(QStringLiteral("P-CARTAO"), TMeioPagamentoVenda::mpSiTef,
                                                       "33.19", 3));
    // Skipped for the window that cancels a sale in payment: it gets the same items and both
    // approved payments, with the sale still not concluded.
    if (!emPagamento) v.ConcluirNaoFiscal();
    return v.Dados();
}

// Port of the concluded sale. The reads that matter to the picture give a real sale, the other
// operations give default results or do nothing, and Autorizar answers yes. No state is kept, so a
// request made on the screen does not change what the next read returns.
class TPortaCancelamentoVenda final : public ITelaCancelamentoVenda {
public:
    Vendas::TDadosVenda Venda(const QString&) override { return VendaPaga(false); }
    TPedidoFiscal Pedido(const QString&) override { return {}; }
    TPedidoFiscal Solicitar(const QString&, const QString&) override { return {}; }
    TResultadoCancelamentoVenda Processar(const QString&) override { return {}; }
    QString Diagnostico(const QString&) override { return {}; }
    // Origem and Venda ignore the ID and build equal sales, so the screen finds the same items and
    // payments whichever of the two it reads.
    Vendas::TDadosVenda Origem(const QString&) override { return VendaPaga(false); }
    TEstornoManual SolicitarManual(const QString&, const QString&) override { return {}; }
    TEstornoManual CarregarManual(const QString&, const QString&) override { return {}; }
    TEstornoManual ConfirmarManual(const QString&, const QString&, const QString&) override { return {}; }
    void EstornarSiTef(const QString&, const QString&, const QString&) override {}
    bool ReimprimirSiTef(const QString&, const QString&, int) override { return false; }
    bool Autorizar() override { return true; }
};

// Port of the sale in payment. Desfazer, Estornar and Cancelar have empty bodies, so a later
// Carregar still brings both payments as approved.
class TPortaCancelamentoEdicao final : public ICancelamentoEdicao {
public:
    Vendas::TDadosVenda Carregar(const QString&) override { return VendaPaga(true); }
    bool Autorizar() override { return true; }
    void Desfazer(const Vendas::TDadosVenda&, const Vendas::TPagamentoVenda&, Currency, const QString&) override {}
    void Estornar(const Vendas::TDadosVenda&, const QString&, const QString&) override {}
    void Cancelar(const Vendas::TDadosVenda&, const QString&) override {}
};

// One fixed historic document, used by the port as the origin of the request and by the window
// factory for the emission time it opens with. Taking both from here keeps them in agreement.
Fiscal::TDocumentoHistorico DocumentoHistorico() {
    Fiscal::TDocumentoHistorico d;
    d.ID = QStringLiteral("8B1F3C5D-0E2A-4B6C-8D0E-1F2A3B4C5D6E");
    d.CNPJ = QStringLiteral("12345678000195");
    // The 44-digit key repeats data held in other fields: it starts with 42, the code of SC, and
    // has the CNPJ above from its seventh digit, followed by model 65, series 001 and number 421.
    // Change them together.
    d.Chave = QStringLiteral("42260312345678000195650010000004211000004219");
    d.UF = QStringLiteral("SC");
    d.Protocolo = QStringLiteral("342260000004211");
    d.Terminal = Apresentacao::Teste::TerminalTela;
    d.Ambiente = 2;
    d.Operador = Apresentacao::Teste::OperadorTela;
    d.EmissaoOriginal = QDateTime(QDate(2025, 11, 3), QTime(17, 20, 5));
    d.PreservadoEm = QDateTime(Apresentacao::Teste::DiaTela(), QTime(9, 0));
    return d;
}

class TPortaHistorico final : public ITelaCancelamentoHistorico {
public:
    bool Autorizar() override { return true; }
    TPedidoCancelamentoHistorico Pedido(int terminal, const QDateTime&, const QString&) override {
        TPedidoCancelamentoHistorico p;
        p.Origem = DocumentoHistorico();
        // The terminal asked for replaces the document's own, so the request matches what the
        // screen opened. The date and the text argument are ignored.
        p.Origem.Terminal = terminal;
        return p;
    }
    TResultadoCancelamentoHistorico Processar(const QString&) override { return {}; }
    TSelecaoConciliacaoHistorica Selecao(const QString&) override { return {}; }
    TSituacaoConclusaoHistorica Situacao(const QString&) override { return {}; }
    TConclusaoHistorica Concluir(const QString&) override { return {}; }
    TConciliacaoTEFHistorica Conciliar(const QString&, const QString&, const QString&, int) override { return {}; }
    void Devolver(const QString&) override {}
    void Administrar() override {}
};

// Port of the refund window. Selecao has to offer at least one option for the window to have
// something to list; the two operations return default results.
class TPortaDevolucao final : public ITelaDevolucaoHistorica {
public:
    bool Autorizar() override { return true; }
    TSelecaoDevolucaoHistorica Selecao() override {
        TSelecaoDevolucaoHistorica s;
        // A single option, cash with 64.49 available. The amount is parsed from text, which keeps
        // a decimal value out of binary floating point.
        TOpcaoDevolucaoHistorica dinheiro;
        dinheiro.Finalizadora = 1;
        dinheiro.Meio = dhDinheiro;
        dinheiro.Disponivel = Currency::Parse(QStringLiteral("64.49"));
        s.Opcoes << dinheiro;
        return s;
    }
    TDevolucaoHistorica Solicitar(const QString&, int, TMeioDevolucaoHistorica) override { return {}; }
    TDevolucaoHistorica Concluir(const QString&, const QString&, bool) override { return {}; }
};

} // namespace

// Builds the catalogue without opening anything: the factories need a TAmbienteGaleria, which this
// function does not receive, so windows, ports and sales are made when a factory is called with
// one.
QList<TJanelaGaleria> JanelasCancelamento() {
    const QString cancelamento = QStringLiteral("Cancellation (Ctrl+X)");
    return {
        Janela<TFrmHistoricoCancelamentoVenda>(
            cancelamento, QStringLiteral("Ctrl+X with no sale open: the history of sales."),
            [](TAmbienteGaleria& a) {
                return std::make_unique<TFrmHistoricoCancelamentoVenda>(
                    a.Dono(),
                    [](const QDate&, const QDate&) {
                        QList<Vendas::TResumoVendaPDV> r;
                        for (int i = 0; i < 3; ++i) {
                            Vendas::TResumoVendaPDV v;
                            // Keeps 35 of the 36 characters and puts the row index last, giving
                            // IDs that end in 0A10, 0A11 and 0A12. The middle one equals IdVenda.
                            // The index must stay a single digit for the ID to keep its length.
                            v.ID = IdVenda.left(35) + QString::number(i);
                            v.Estado = i == 2 ? QStringLiteral("CANCELADA") : QStringLiteral("CONCLUIDA");
                            v.Terminal = Apresentacao::Teste::TerminalTela;
                            v.Operador = Apresentacao::Teste::OperadorTela;
                            v.NumeroFiscal = 421 + i;
                            v.SerieFiscal = 1;
                            // The rows fall at 19:47, 19:42 and 19:37. The minute stays valid up
                            // to index 9 (47 - 45 = 2); a longer list would need another way to
                            // space the times.
                            v.CriadaEm = QDateTime(Apresentacao::Teste::DiaTela(), QTime(19, 47 - 5 * i));
                            v.Total = Currency::Parse(QStringLiteral("83.19"));
                            r << v;
                        }
                        return r;
                    },
                    [](const QString&) { return false; });
            }),
        Janela<TFrmCancelamentoVenda>(cancelamento,
                                      QStringLiteral("\"Abrir venda\" on a concluded sale of the history."),
                                      [](TAmbienteGaleria& a) {
                                          // This window takes shared ownership of its port, so a
                                          // port made on the spot is enough. The historic windows
                                          // below receive a plain pointer and need another owner.
                                          return std::make_unique<TFrmCancelamentoVenda>(
                                              a.Dono(), IdVenda, std::make_shared<TPortaCancelamentoVenda>(),
                                              QStringLiteral("NFC-e 421 / serie 1"));
                                      }),
        Janela<TFrmCancelamentoEdicao>(
            cancelamento, QStringLiteral("Ctrl+X on the sale in progress with payments received."),
            [](TAmbienteGaleria& a) {
                return std::make_unique<TFrmCancelamentoEdicao>(a.Dono(), IdVenda,
                                                                std::make_shared<TPortaCancelamentoEdicao>());
            }),
        Janela<TFrmCancelamentoHistoricoPDV>(
            cancelamento,
            QStringLiteral("NFC-e maintenance (Alt+F9): \"Cancelar NFC-e\" on an NFC-e kept only in the coupon table."),
            [](TAmbienteGaleria& a) {
                // The window gets the address of the port and does not own it. Keeping the port as
                // a resource of the environment lets it outlive this factory; a local object would
                // leave the returned window with a dangling pointer.
                auto& porta = a.Recurso<TPortaHistorico>(QStringLiteral("porta-historico"),
                                                         [] { return std::make_shared<TPortaHistorico>(); });
                auto tela = std::make_unique<TFrmCancelamentoHistoricoPDV>(a.Dono(), &porta);
                // Opened before it is returned, with the terminal and the emission time
                // (2025-11-03 17:20:05) of the same document that the port gives as origin.
                tela->Abrir(Apresentacao::Teste::TerminalTela, DocumentoHistorico().EmissaoOriginal);
                return tela;
            }),
        Janela<TFrmDevolucaoHistorica>(cancelamento, QStringLiteral("\"Devolver\" on the historic cancellation."),
                                       [](TAmbienteGaleria& a) {
                                           // Held by the environment for the same reason as the
                                           // port above, under a resource name of its own.
                                           auto& porta = a.Recurso<TPortaDevolucao>(
                                               QStringLiteral("porta-devolucao"),
                                               [] { return std::make_shared<TPortaDevolucao>(); });
                                           return std::make_unique<TFrmDevolucaoHistorica>(a.Dono(), &porta);
                                       }),
    };
}

} // namespace Kestro::PDV::Galeria
