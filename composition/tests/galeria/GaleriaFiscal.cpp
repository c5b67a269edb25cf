// The NFC-e maintenance and what it opens, and the fiscal menu's windows.
#include <QStackedWidget>

#include "composition/tests/galeria/Galeria.h"
#include "fiscal_files/telas/TelaGeracaoArquivo.h"
#include "fiscal_files/telas/TelaGeracaoSpedDF.h"
#include "fiscal_files/telas/TelaMenuFiscalNFCe.h"
#include "fiscal_files/telas/TelaProvaDiaPagamento.h"
#include "fiscal_maintenance/telas/TelaCorrecaoTotaisNFCe.h"
#include "fiscal_maintenance/telas/TelaInutilizarNFCe.h"
#include "fiscal_maintenance/telas/TelaItensNFCe.h"
#include "fiscal_maintenance/telas/TelaManutencaoNFCe.h"
#include "fiscal_maintenance/telas/TelaRelatorioNFCe.h"
#include "nfce/legacy/ConsultaFiscalNFCe.h"

namespace Kestro::PDV::Galeria {

using namespace Fiscal;
using namespace Fiscal::Manutencao;

namespace {

// Base of the coupon keys and key of the rejected document. Cupons cuts it by position, so its 44
// digits matter as much as its content.
const QString ChaveNFCe = QStringLiteral("42260312345678000195650010000004211000004219");

// Three NFC-e of the terminal today in the coupon table: authorised, offline, rejected.
void Cupons(TAmbienteGaleria& a) {
    // Guard against inserting the coupons twice. It works because Recurso hands back the same flag
    // for the same name, and because the flag is taken by reference: with a copy, the change below
    // would be lost.
    bool& feitos = a.Recurso<bool>(QStringLiteral("cupons"), [] { return std::make_shared<bool>(false); });
    if (feitos) return;
    // Set before the inserts, so a call made after a failure halfway does not insert the first
    // rows a second time.
    feitos = true;
    // The times count back from the moment of the insert: 421 is 50 minutes old, 422 is 35 and 423
    // is 20. The oldest is thus the authorised one, which is the row the items window picks when
    // it asks for the first by date.
    const struct {
        int Numero, Status, Minutos;
        const char* Offline;
        const char* Mensagem;
    } cupons[] = {{421, 100, 50, "N", "Autorizado o uso da NF-e"},
                  {422, 0, 35, "S", "Emitida em contingencia offline, aguardando envio"},
                  {423, 778, 20, "N", "Rejeicao: Informado NCM inexistente [nItem:1]"}};
    // The number fills both %3 markers with one arg call. The key is 34 characters of the base,
    // the number and the last 7, so a number of three digits keeps it at 44 and makes it different
    // in each row. The protocol is filled in just for status 100.
    for (const auto& c : cupons)
        a.Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, COO, SITUACAO, VL_TOTAL, DFE_MODELO, DFE_SERIE, "
                             "DFE_NUMERO, DFE_CHAVE, DFE_NFCE_OFFLINE, DFE_STATUS, DFE_STATUS_MSG, DFE_PROTOCOLO) "
                             "values (%1, dateadd(-%2 minute to current_timestamp), %3, 'F', 83.19, 65, 1, %3, '%4', "
                             "'%5', %6, '%7', '%8')")
                  .arg(Apresentacao::Teste::TerminalTela)
                  .arg(c.Minutos)
                  .arg(c.Numero)
                  .arg(ChaveNFCe.left(34) + QString::number(c.Numero) + ChaveNFCe.right(7), QLatin1String(c.Offline))
                  .arg(c.Status)
                  .arg(QLatin1String(c.Mensagem), c.Status == 100 ? QStringLiteral("342260000004211") : QString()));
}

// Fills the coupon table first, then gathers the functions the maintenance window calls. The list
// comes from a real query on the environment's database; the rest are fixed answers, except the
// sale, which is asked of the environment at the moment of the call.
TContextoTelaManutencaoNFCe ContextoManutencao(TAmbienteGaleria& a) {
    Cupons(a);
    TContextoTelaManutencaoNFCe c;
    BancoDados::TConexao* conexao = &a.Conexao();
    // The screen passes the key before the dates and the query takes it after them, so the
    // arguments are reordered here.
    c.AbrirCupons = [conexao](int filtro, const QString& chave, const QDate& inicial, const QDate& final_) {
        return AbrirListaManutencaoNFCe(*conexao, filtro, inicial, final_, chave, 2);
    };
    c.OperadorAtual = [] { return Apresentacao::Teste::OperadorTela; };
    c.TerminalAtual = [] { return Apresentacao::Teste::TerminalTela; };
    // Holds a reference to the environment, which must therefore outlive the window and its
    // context.
    c.VendaSelecionada = [&a] { return a.Venda(); };
    c.ValidarSupervisor = [] { return true; };
    c.ValidarSupervisorObrigatorio = [] { return true; };
    c.CupomAbertoNoCaixa = [] { return true; };
    c.ExibeStatusFiscal = [] { return true; };
    c.DefinirExibicaoStatusFiscal = [](bool) {};
    c.CNPJEstabelecimento = [] { return QStringLiteral("12345678000195"); };
    c.AmbienteFiscal = [] { return 2; };
    c.ReferenciaTratamento = [] { return QDate::currentDate(); };
    c.ProcessamentoLegadoAtivo = [] { return false; };
    // Of the three coupons this confirms 421 alone: the offline one has status 0 and the rejected
    // one 778.
    c.StatusLegadoConfirmado = [](int cstat) { return cstat == 100; };
    c.LerXMLCupom = [](int, const QDateTime&) { return QString(); };
    c.BuscarVendaComercial = [](int, const QDateTime&) { return QString(); };
    c.ConsultarCancelamentoHistorico = [](int, const QDateTime&, bool) { return false; };
    c.ChaveBloqueioFiscal180 = [] { return QString(); };
    c.DiagnosticarChave = [](const QString&) { return QString(); };
    c.ResumirRegistrosDoCupom = [](int, const QDateTime&) { return QString(); };
    return c;
}

TContextoTelaInutilizacao ContextoInutilizacao(TAmbienteGaleria& a) {
    TContextoTelaInutilizacao c;
    // Copied now and captured by value, so the function below does not depend on this local
    // variable. When called, it overwrites all the parameters it is given with those of the
    // gallery's database.
    const auto parametros = a.Checkout.Conexao.Banco.Parametros();
    c.ConfigurarConexaoLocal = [parametros](BancoDados::TParametrosConexao& p) { p = parametros; };
    c.TerminalAtual = [] { return Apresentacao::Teste::TerminalTela; };
    c.OperadorAtual = [] { return Apresentacao::Teste::OperadorTela; };
    c.AmbienteFiscal = [] { return 2; };
    // The highest number inserted by Cupons, so the window starts from a number that exists in the
    // table.
    c.NumeroNFCe = [] { return 423; };
    c.UFFiscal = [] { return QStringLiteral("SC"); };
    return c;
}

// The document side of coupon 423: same number, series and status 778. Its ID is the one used to
// create the correction request, and the two must stay equal for the window to show a request and
// its own document.
TDocumentoFiscal DocumentoRejeitado() {
    TDocumentoFiscal d;
    d.ID = QStringLiteral("DOC-423");
    d.Chave = ChaveNFCe;
    d.Numero = 423;
    d.Serie = 1;
    d.CStat = 778;
    d.TipoEmissao = 1;
    d.Estado = QStringLiteral("REJEITADO");
    return d;
}

// The fiscal menu at each of its pages; the first one pictured.
TJanelaGaleria MenuFiscal() {
    // Put together by hand instead of through Janela because one window gives several pictures:
    // the function receives exibida and calls it once for each page.
    return {QStringLiteral("TFrmMenuFiscalNFCe"), QStringLiteral("Fiscal menu (F2)"),
            QStringLiteral("F2 on the checkout window or on any dialog."),
            [](TAmbienteGaleria& a, const TExibida& exibida) {
                TContextoMenuFiscalNFCe c;
                c.ModoNFCe = true;
                c.UFEmpresa = [] { return QStringLiteral("SC"); };
                c.AnalisarPagamentosAntigos = [] {};
                c.DiretorioArquivos = [] { return QStringLiteral("/tmp"); };
                c.Identificacao = [] {
                    return QStringList{QStringLiteral("Razao social: MERCADO BOA VISTA LTDA"),
                                       QStringLiteral("CNPJ: 12.345.678/0001-95"),
                                       QStringLiteral("Aplicativo: KESTRO FRENTE DE CAIXA")};
                };
                auto tela = std::make_unique<TFrmMenuFiscalNFCe>(a.Dono(), c);
                // The window has to be on screen and settled before its pages are changed.
                // Assentar runs again after each change, so that the picture shows the new page
                // and not the one before.
                tela->show();
                Assentar();
                // Goes from the last page to the first, which leaves the window on its first page
                // at the end. The index is signed because the loop ends at -1; with no pages the
                // body does not run.
                for (int i = tela->pgcPaginas->count() - 1; i >= 0; --i) {
                    tela->MostrarPagina(i);
                    Assentar();
                    // The first page has no suffix and the others are numbered from 1: with three
                    // pages the calls carry "pagina 3", "pagina 2" and then an empty text. The
                    // pointer is good during the call only, since the window is destroyed when
                    // this function ends.
                    exibida(tela.get(), i == 0 ? QString() : QStringLiteral("pagina %1").arg(i + 1));
                }
                tela->hide();
            }};
}

} // namespace

// The order of the entries counts: the maintenance window, which fills the coupon table through
// Cupons, comes before the items window, which reads that table without filling it.
QList<TJanelaGaleria> JanelasFiscais() {
    const QString manutencao = QStringLiteral("NFC-e maintenance (F1 > \"Manutenção de NFC-e\", Alt+F9)");
    // The same text as in MenuFiscal, which writes its own copy. Change both, or the menu and the
    // windows it opens end up under different names.
    const QString menu = QStringLiteral("Fiscal menu (F2)");
    return {
        Janela<TFrmNFCeManutencao>(manutencao, QStringLiteral("The terminal's NFC-e of the day, with their states."),
                                   [](TAmbienteGaleria& a) {
                                       return std::make_unique<TFrmNFCeManutencao>(a.Dono(), ContextoManutencao(a));
                                   }),
        Janela<TFrmNFCeItens>(manutencao, QStringLiteral("\"Exibir itens\" on an NFC-e."),
                              [](TAmbienteGaleria& a) {
                                  BancoDados::TConexao* conexao = &a.Conexao();
                                  // The items are found by terminal and exact emission time, and
                                  // the time is not known beforehand because Cupons takes it from
                                  // the database clock. It is therefore read back here. The ECF in
                                  // the query must agree with TerminalTela, used for the insert
                                  // and for the search below.
                                  const QDateTime emissao = a.Registros(QStringLiteral(
                                      "select first 1 DT_EMISSAO from TB_CUPOM where ECF = 7 order by DT_EMISSAO"))
                                                                .value(0)
                                                                .DataHora(0);
                                  // The time is captured by value and the connection as a pointer,
                                  // because the function may run after this factory has returned.
                                  // The connection belongs to the environment.
                                  return std::make_unique<TFrmNFCeItens>(a.Dono(), [conexao, emissao] {
                                      return ConsultarItensCupomNFCe(*conexao, Apresentacao::Teste::TerminalTela, emissao);
                                  });
                              }),
        Janela<TFrmRelNFCe>(manutencao, QStringLiteral("\"Relatório\" on the maintenance window."),
                            [](TAmbienteGaleria& a) { return std::make_unique<TFrmRelNFCe>(a.Dono(), a.Conexao()); }),
        Janela<TFrmNfeInutilizar>(manutencao, QStringLiteral("\"Inutilizar numeração\" on the maintenance window."),
                                  [](TAmbienteGaleria& a) {
                                      return std::make_unique<TFrmNfeInutilizar>(a.Dono(), ContextoInutilizacao(a));
                                  }),
        Janela<TFrmCorrecaoTotaisNFCe>(
            manutencao, QStringLiteral("\"Resolver pendência\" on a rejected NFC-e whose totals are to be reviewed."),
            [](TAmbienteGaleria& a) {
                // Ties the request to the gallery's sale and to the rejected document.
                // Authorisation is given, and the correction itself returns a default result, so
                // no document is issued.
                auto tela = std::make_unique<TFrmCorrecaoTotaisNFCe>(
                    a.Dono(),
                    Correcoes::TPedidoCorrecaoTotaisNFCe::CriarComercial(a.Venda(), QStringLiteral("DOC-423"), 3),
                    DocumentoRejeitado(), [] { return true; },
                    [](const Correcoes::TPedidoCorrecaoTotaisNFCe&) { return Correcoes::TResultadoCorrecaoTotaisNFCe{}; });
                // Added after construction, as text already formatted. The amounts in it are not
                // calculated, so they have to be kept at 83,19 by hand if the sale changes.
                tela->AcrescentarDocumento(
                    QStringLiteral("NFC-e 423 serie 1: total dos produtos R$ 83,19, total da nota R$ 83,19."));
                return tela;
            }),
        MenuFiscal(),
        Janela<TFrmDlgGeracaoArquivo>(menu, QStringLiteral("A fiscal file written by the menu."),
                                      [](TAmbienteGaleria& a) {
                                          auto tela = std::make_unique<TFrmDlgGeracaoArquivo>(a.Dono());
                                          tela->SetDescricao(QStringLiteral("Registros do Paf-NFC-e"));
                                          // Only a text for the screen to show: no file is written
                                          // to this path by the gallery.
                                          tela->SetPathArquivo(
                                              QStringLiteral("/var/lib/kestro/ARQUIVOS/PAF/12345678000195_20260320.txt"));
                                          return tela;
                                      }),
        Janela<TFrmSpedDFGeracao>(menu, QStringLiteral("F1 > \"Ferramentas\" > \"Geração Ato Cotepe ICMS 35/05\" (F4)."),
                                  [](TAmbienteGaleria& a) {
                                      return std::make_unique<TFrmSpedDFGeracao>(
                                          a.Dono(), [](const QDate&, const QDate&, const QDateTime&) { return QString(); });
                                  }),
        Janela<TFrmProvaDiaPagamento>(
            menu, QStringLiteral("\"Analisar pagamentos antigos\" on the fiscal menu (Santa Catarina)."),
            [](TAmbienteGaleria& a) {
                // The first function supplies one old payment, with a start time and a diagnosis
                // saying that its confirmation time is missing. That is the case the window exists
                // to present.
                return std::make_unique<TFrmProvaDiaPagamento>(
                    a.Dono(),
                    [] {
                        TResumoProvaDiaPagamento p;
                        p.Venda = QStringLiteral("5F1C0D2A-77B1-4E0C-9D8E-2C4A6B8F0A11");
                        p.Pagamento = QStringLiteral("P-CARTAO");
                        p.Meio = QStringLiteral("SiTef");
                        p.Estado = QStringLiteral("APROVADO");
                        p.Diagnostico = QStringLiteral("Sem horario de confirmacao registrado.");
                        p.Valor = Currency::Parse(QStringLiteral("40.00"));
                        p.Dia = QDate(2025, 11, 3);
                        // Built from p.Dia, so the day must be assigned first; with the two lines
                        // swapped, the start would be an invalid date and time.
                        p.Inicio = QDateTime(p.Dia, QTime(17, 19));
                        return QList<TResumoProvaDiaPagamento>{p};
                    },
                    [](const QString&) { return QString(); });
            }),
    };
}

} // namespace Kestro::PDV::Galeria
