// The checkout window's start and close: the terminal's configuration row
// applied when the operations arrive, the chores of the first show, the
// closing rules, and the two datasets that show the selected sale (the
// coupon header and its items).
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "cash/OperacoesPDV.h"
#include "checkout/GradeItensCupom.h"
#include "checkout/TelaPrincipal.h"
#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::Apresentacao {

using Infraestrutura::RegistrarLogPDV;
using Mensagens::TMensagemControl;

namespace {

// Reads one column of the first row. No rows and a missing column both give an empty string, so a
// setting the terminal's table lacks looks the same as one left blank.
QString Coluna(const Infraestrutura::TConsulta& consulta, const char* coluna) {
    if (consulta.Vazia() || !consulta.Primeiro().TemColuna(QString::fromLatin1(coluna))) return QString();
    return consulta.Primeiro().Texto(QString::fromLatin1(coluna));
}

} // namespace

// Stores the operations first, because the steps after that call them through the members. Most of
// them are optional and tested before use, so a window with few operations can still be prepared.
void TFrmKestroVevUVU::PrepararOperacao(const TOperacoesEdicaoVendaTela& edicao, const TOperacoesCatalogoTela& catalogo,
                                        const TOperacoesBalancaTela& balanca, const TOperacoesDadosTela& dados) {
    FEdicaoVenda = edicao;
    FCatalogoTela = catalogo;
    FBalanca = balanca;
    FDadosTela = dados;
    // Hands over the same dataset whose Sql() and Conexao() the item loading further down relies
    // on.
    if (FDadosTela.VincularItensCupom) FDadosTela.VincularItensCupom(FItensCupom);

    if (FTerminalTela.AbrirConfiguracao) {
        const Infraestrutura::TConsulta configuracao = FTerminalTela.AbrirConfiguracao();
        // Just "S" turns this on, with spaces and letter case ignored: " s " counts, while "N", a
        // blank or a missing column leaves it off.
        FTelaInteira = Coluna(configuracao, "TELA_INTEIRA").trimmed().compare(u"S", Qt::CaseInsensitive) == 0;
        AplicarTelaInteira();
        FTefConfigurado = Coluna(configuracao, "TEF_SITEF").trimmed().compare(u"S", Qt::CaseInsensitive) == 0;
        // A configured printer starts as "Sem teste" because nothing has been sent to it here; a
        // blank name gives "Sem config.".
        FImpressoraRodape = Coluna(configuracao, "IMPRESSORA").trimmed().isEmpty() ? QStringLiteral("Sem config.")
                                                                                   : QStringLiteral("Sem teste");
        CarregarLogomarcaLoja(Coluna(configuracao, "LOGOMARCA"));
    }
    if (FTerminalTela.ClicheEmpresa) {
        const QString cliche = FTerminalTela.ClicheEmpresa();
        lblClicheEmpresa->setText(cliche);
        // The header has room for the first line: "Loja\r\nRua" gives "Loja". The pattern accepts
        // line ends with or without the carriage return.
        FEmpresaCabecalho->setText(cliche.section(QRegularExpression(QStringLiteral("\r?\n")), 0, 0));
    }
    const QString nome = FConfigTerminal.NomeRepresentante ? FConfigTerminal.NomeRepresentante().trimmed() : QString();
    const QString telefone =
        FConfigTerminal.TelefoneRepresentante ? FConfigTerminal.TelefoneRepresentante().trimmed() : QString();
    QString rodape = nome;
    // The dash appears when both parts exist: "Nome" and "555" give "Nome - 555", and a phone
    // alone gives "555".
    if (!telefone.isEmpty()) rodape += (nome.isEmpty() ? QString() : QStringLiteral(" - ")) + telefone;
    // The default text needs both parts blank and REST not in use. A missing UsaREST counts as not
    // in use.
    if (rodape.isEmpty() && !(FConfigIntegracao.UsaREST && FConfigIntegracao.UsaREST()))
        rodape = QStringLiteral("Kestro Sistemas - suporte pelo canal do revendedor");
    lblNomeRodape->setText(rodape);
    if (FBalanca.ConfigurarEtiqueta) FBalanca.ConfigurarEtiqueta();
    PrepararEntradaItem();
    RedimensionarInterface();
}

// ---------------------------------------------------------------- coupon datasets

bool TFrmKestroVevUVU::CarregarProjecaoVenda(const QString& id) {
    // Loads the header first, because its terminal and issue date are the key of the item queries.
    // The items then take the short path of AtualizarItensGravados when it applies, or are read in
    // full.
    if (!FDadosTela.ProjetarCupom)
        throw EInvalidOpException(QStringLiteral("Projecao do cupom indisponivel nesta versao"));
    // Asked before anything is read: the rows read below are at least that recent.
    std::optional<Vendas::TItensGravadosVenda> gravados;
    try {
        if (FEdicaoVenda.ItensGravados) gravados = FEdicaoVenda.ItensGravados();
    } catch (const std::exception&) {
        gravados.reset(); // unknown: the rows are read in full
    }
    // The record of what is shown is taken away while the header loads and put back after it. If
    // ProjetarCupom throws, no record remains that could vouch for rows belonging to an earlier
    // state.
    const TItensMostrados mostrados = std::exchange(FItensMostrados, {});
    FDadosTela.ProjetarCupom(FCabecalhoCupom, id);
    FCabecalhoAberto = true;
    const auto& r = FCabecalhoCupom.Primeiro();
    const int terminal = r.Inteiro("ECF");
    const QDateTime emissao = r.DataHora("DT_EMISSAO");
    FItensMostrados = mostrados;
    if (!AtualizarItensGravados(id, terminal, emissao, gravados)) {
        // Cleared again before the full read, so a failure there also leaves no record behind.
        FItensMostrados = {};
        CarregarItensCupom(terminal, emissao);
    }
    // A revision is kept when it belongs to this sale; otherwise -1 is stored, which
    // AtualizarItensGravados refuses, so the next load is a full one. With 7 stored here, the next
    // short load needs revision 8.
    FItensMostrados = {id, terminal, emissao, gravados && gravados->Venda == id ? gravados->Revisao : -1};
    return true;
}

// Full read of the items. FItensAbertos goes down before the query and up after it has opened, so
// a failed read cannot be taken for usable rows by AtualizarItensGravados.
void TFrmKestroVevUVU::CarregarItensCupom(int terminal, const QDateTime& emissao) {
    FItensRelidos.Fechar();
    FItensCupom.Fechar();
    FItensAbertos = false;
    FItensCupom.Preparar(FItensCupom.Sql(),
                         {{QStringLiteral("ECF"), terminal}, {QStringLiteral("DT_EMISSAO"), emissao}});
    FItensCupom.Abrir();
    FItensAbertos = true;
    FModeloItens->Definir(FItensCupom.Registros(), Local());
    MostrarItensCupom();
}

// Shared by the full and the partial load. The last row is selected so the item with the highest
// position is in view; an empty coupon selects nothing.
void TFrmKestroVevUVU::MostrarItensCupom() {
    DimensionarColunasCupom();
    if (FModeloItens->rowCount() > 0) FGrade->selectRow(FModeloItens->rowCount() - 1);
    AtualizarResumoCupom();
}

namespace {

// BETWEEN includes both ends, and the order matters: the caller matches the rows to consecutive
// item numbers as they arrive.
const QString SqlItensRelidos =
    QStringLiteral("SELECT * FROM VW_CUPOM_ITEM\r\nWHERE\r\n  1=1\r\n  AND ECF=:ECF\r\n  AND DT_EMISSAO=:DT_EMISSAO\r\n"
                   "  AND ID_ITEM BETWEEN :DE AND :ATE\r\nORDER BY ID_ITEM");
// The item's key, then the view's columns that come from the catalogue, not
// from the coupon.
const char* const ColunasConferidas[] = {"ID_ITEM",         "DESCRICAO",   "DEPARTAMENTO", "PRODUTO_NCM",
                                         "IMPRIME_COZINHA", "IMPRIME_COPA"};
// Covers the whole coupon, but with few columns. It must return every name in ColunasConferidas,
// because the comparison looks those names up in these rows too.
const QString SqlProdutosItens =
    QStringLiteral("SELECT ID_ITEM, DESCRICAO, DEPARTAMENTO, PRODUTO_NCM, IMPRIME_COZINHA, IMPRIME_COPA "
                   "FROM VW_CUPOM_ITEM WHERE ECF=:ECF AND DT_EMISSAO=:DT_EMISSAO ORDER BY ID_ITEM");

} // namespace

// Brings the shown items up to date by reading again just the span that was written, then compares
// the remaining rows with the catalogue columns. The work is done on a copy, so a refused check
// returns false with FItensCupom untouched and CarregarProjecaoVenda does the full read.
bool TFrmKestroVevUVU::AtualizarItensGravados(const QString& id, int terminal, const QDateTime& emissao,
                                              const std::optional<Vendas::TItensGravadosVenda>& gravados) {
    // Exactly one write of this store since the rows shown were read, on the
    // same coupon: any other writer would have left another revision.
    FItensRelidos.Fechar();
    const TItensMostrados& m = FItensMostrados;
    // With revision 7 on screen, 8 is accepted; 9 means a write in between was missed, and 7 means
    // there is no new write to apply. Terminal and issue date must match as well, since they are
    // the key of the rows kept.
    if (!FItensAbertos || !FInterfacePreparada || !gravados || gravados->Venda != id || m.Venda != id ||
        m.Revisao < 0 || gravados->Revisao != m.Revisao + 1 || m.Terminal != terminal || m.Emissao != emissao)
        return false;
    BancoDados::TConexao* conexao = FItensCupom.Conexao();
    if (!conexao) return false;
    const Infraestrutura::TParametrosConsulta chave{{QStringLiteral("ECF"), terminal},
                                                    {QStringLiteral("DT_EMISSAO"), emissao}};
    size_t de = 0, ate = 0; // the rows that may differ
    try {
        std::vector<BancoDados::TRegistro> linhas = FItensCupom.Registros();
        // Starts as an empty span at the end. If the write lists no items it stays empty, and the
        // loop below compares every row with the catalogue.
        de = ate = linhas.size();
        if (!gravados->Itens.isEmpty()) {
            const auto [menor, maior] = std::minmax_element(gravados->Itens.begin(), gravados->Itens.end());
            // Item numbers start at 1. With 3 rows shown, a write starting at item 4 appends, but
            // one starting at 5 would leave a hole at 4 and is refused.
            if (*menor < 1 || size_t(*menor) > linhas.size() + 1) return false;
            Infraestrutura::TParametrosConsulta p = chave;
            p.emplace_back(QStringLiteral("DE"), *menor);
            p.emplace_back(QStringLiteral("ATE"), *maior);
            FItensRelidos.DefinirConexao(*conexao);
            FItensRelidos.Abrir(SqlItensRelidos, std::move(p));
            const auto& novas = FItensRelidos.Registros();
            // Each number in the span must have come back. Items 2 and 4 written means the span 2
            // to 4 and 3 rows expected; fewer means a number is missing.
            if (novas.size() != size_t(*maior) - size_t(*menor) + 1) return false;
            // Turns the inclusive item numbers into a half-open range of indexes: items 2 to 4
            // give de 1 and ate 4.
            de = size_t(*menor - 1);
            ate = size_t(*maior);
            const int idNovas = novas.empty() ? -1 : novas.front().IndiceColuna(QStringLiteral("ID_ITEM"));
            for (size_t k = 0; k < novas.size(); ++k) {
                const size_t i = de + k;
                // Row i must hold item i + 1, because rows are placed by position alone. A gap or
                // another numbering ends the short path.
                if (novas[k].Inteiro(idNovas) != int(i + 1)) return false;
                // Rows inside the old length are replaced and later ones appended. With 3 rows
                // shown and items 3 and 4 written, index 2 is overwritten and item 4 becomes the
                // new last row.
                if (i < linhas.size())
                    linhas[i] = novas[k];
                else
                    linhas.push_back(novas[k]);
            }
        }
        // A product changed meanwhile (a catalogue load) shows in rows the write did not touch.
        FProdutosItens.DefinirConexao(*conexao);
        FProdutosItens.Abrir(SqlProdutosItens, chave);
        const auto& produtos = FProdutosItens.Registros();
        // A different count means the coupon gained or lost items outside the span just read,
        // which the short path cannot place.
        if (produtos.size() != linhas.size()) return false;
        // The shown rows may come from two readings of the same view: each
        // side finds its columns once per reading, not per row.
        BancoDados::TPosicoesColunas lidas(ColunasConferidas), mostradas(ColunasConferidas);
        for (size_t i = 0; i < linhas.size(); ++i) {
            const auto& p = lidas.De(produtos[i]);
            const auto& m = mostradas.De(linhas[i]);
            // The key is compared for all rows, including those just read, so both lists are known
            // to line up before their other columns are compared.
            if (produtos[i].Inteiro(p[0]) != linhas[i].Inteiro(m[0])) return false;
            // Rows in the span came fresh from the view a moment ago, so their catalogue columns
            // need no comparison.
            if (i >= de && i < ate) continue;
            // Starts at 1 because position 0 is ID_ITEM, already compared above.
            for (size_t c = 1; c < p.size(); ++c)
                if (!(produtos[i].Valor(p[c]) == linhas[i].Valor(m[c]))) return false;
        }
        // The dataset is replaced here, after all the checks have passed. linhas is moved from, so
        // later code reads the rows through FItensCupom.
        FItensCupom.Carregar(std::move(linhas));
    } catch (const std::exception&) {
        return false; // read in full, which reports its own error
    }
    // Passes the span along with the rows, telling the model which of them may differ; the full
    // read calls it without one.
    FModeloItens->Definir(FItensCupom.Registros(), Local(), de, ate);
    MostrarItensCupom();
    return true;
}

// Closes the datasets and resets their flags before looking at the interface, so it can also be
// called while the widgets are not prepared. Past that test the grid and the summary are emptied
// too.
void TFrmKestroVevUVU::LimparProjecaoVenda() {
    FCabecalhoCupom.Fechar();
    FCabecalhoAberto = false;
    FItensMostrados = {};
    // memCupomAfterClose: the items go with the header.
    FItensCupom.Fechar();
    FItensAbertos = false;
    if (!FInterfacePreparada) return;
    FModeloItens->Limpar();
    AtualizarResumoCupom();
}

// ---------------------------------------------------------------- first show

void TFrmKestroVevUVU::showEvent(QShowEvent* e) {
    TFrmBasico::showEvent(e);
    // Qt sends a show event each time the window is shown again; the flag keeps the connections
    // and the start-up chores to the first one.
    if (!FPrimeiraExibicao) return;
    FPrimeiraExibicao = false;
    AplicarTelaInteira();
    // A display change re-applies the full screen once it has finished.
    if (QWindow* janela = windowHandle()) {
        // Queued, so the mode is applied after the current event has been handled. The minimized
        // state is tested at that later moment, not when the display changed.
        const auto reaplicar = [this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!isMinimized()) AplicarTelaInteira();
                },
                Qt::QueuedConnection);
        };
        // Ties the window to the geometry of one screen. The null test covers a window that has no
        // screen at the moment.
        const auto vigiarTela = [this, reaplicar](QScreen* tela) {
            if (tela) connect(tela, &QScreen::geometryChanged, this, reaplicar);
        };
        // The current screen is watched right away, because screenChanged reports later moves and
        // not the screen the window started on.
        vigiarTela(janela->screen());
        connect(janela, &QWindow::screenChanged, this, [reaplicar, vigiarTela](QScreen* tela) {
            vigiarTela(tela);
            reaplicar();
        });
    }
    // The chores show dialogs: they run once the window is on screen.
    QMetaObject::invokeMethod(
        this, [this] { FormShow(); }, Qt::QueuedConnection);
}

// Runs the start-up chores in a fixed order: company data, backup, folder cleaning, the
// command-line cancellation, table import, and then the redraw and the notices. An exception that
// escapes one of them skips the rest, including the Iniciada signal.
void TFrmKestroVevUVU::FormShow() {
    RegistrarLogPDV(QStringLiteral("FormShow - Principal, inicializando"));
    FModoOffLineVisivel = true;
    FocarDigitacao(true);
    if (FTerminalTela.AbrirConfiguracao) (void)FTerminalTela.AbrirConfiguracao();
    if (FTerminalTela.AbrirEmpresa) {
        const Infraestrutura::TConsulta empresa = FTerminalTela.AbrirEmpresa();
        // Stays empty when the company query has no row or no CNPJ column.
        FCnpjEmpresa = Coluna(empresa, "CNPJ");
    }
    RegistrarLogPDV(QStringLiteral("Iniciando thread de backup de dados"));
    // Local validation mode starts no backup, even when the operation is available.
    if (!Infraestrutura::ModoValidacaoLocal() && FTerminalTela.IniciarBackup) FTerminalTela.IniciarBackup();
    RegistrarLogPDV(QStringLiteral("Limpando diretorios"));
    if (FTerminalTela.LimparDiretorio) {
        FTerminalTela.LimparDiretorio(Infraestrutura::DiretorioLogPDV(), QStringLiteral("*.*"), 180);
        FTerminalTela.LimparDiretorio(Infraestrutura::DiretorioArquivosPDV(), QStringLiteral("*.*"), 180);
        // For the backup folder the last argument comes from the configuration, with 15 when
        // QuantidadeBackups is not set.
        FTerminalTela.LimparDiretorio(Infraestrutura::DiretorioBackupPDV(), QStringLiteral("*.*"),
                                      FConfigTerminal.QuantidadeBackups ? FConfigTerminal.QuantidadeBackups() : 15);
        FTerminalTela.LimparDiretorio(Infraestrutura::DiretorioAplicativoPDV(), QStringLiteral("*-nfe.xml"), 0);
    }
    // FArgumentos, when set, takes the place of the process arguments.
    const QStringList argumentos = FArgumentos ? *FArgumentos : QCoreApplication::arguments();
    // Position 0 is the program, so the switch must come first after it. value(1) gives an empty
    // string when there is none, and "/cancela" works in any letter case.
    if (argumentos.value(1).toUpper() == u"/CANCELA") {
        RegistrarLogPDV(QStringLiteral("Cancelamento do cupom via parâmetro de cancelamento.... ( \"/CANCELA\" )"));
        ExecutarAcao(QStringLiteral("actCancelarCupom"));
    }
    RegistrarLogPDV(QStringLiteral("Importando tabelas"));
    if (FTerminalTela.ImportarTabelaCEST) FTerminalTela.ImportarTabelaCEST();
    RegistrarLogPDV(QStringLiteral("Atualizar tela do pdv na inicialização..."));
    AtualizarTela();
    PrepararPrimeiraLeitura();
    AvisoDiaAnterior();
    AvisarPendenciaSiTef();
    // Keys typed before this line met a window still starting.
    RegistrarLogPDV(QStringLiteral("Tela do PDV pronta para operar"));
    // Emitted after the last chore, so listeners find the screen refreshed and the start-up
    // notices already dealt with.
    emit Iniciada();
}

// Deals with the notice about the previous day's movement. DecidirAvisoFechamento answers 0 for
// nothing to do and 2 for showing the text alone; other answers lead to the day-closing screen.
void TFrmKestroVevUVU::AvisoDiaAnterior() {
    const QString aviso = FCaixaTela.RetirarAvisoFechamento ? FCaixaTela.RetirarAvisoFechamento() : QString();
    // The two conditions are passed as functions, so they are evaluated if and when the decision
    // asks for them. A missing FecharDiaAnterior counts as yes.
    const int decisao = Infraestrutura::DecidirAvisoFechamento(
        aviso, [this] { return !FConfigTerminal.FecharDiaAnterior || FConfigTerminal.FecharDiaAnterior(); },
        [this] { return VendaAbertaNoCaixa(); });
    if (decisao == 0) return;
    if (decisao == 2) {
        TMensagemControl::ShowAviso(QStringLiteral("Fechamento do movimento anterior"), aviso);
        return;
    }
    if (!FCaixaETurno.ExibirFechamentoDia) {
        // The day-closing screen arrives with the cash closing.
        TMensagemControl::ShowAviso(QStringLiteral("Fechamento do movimento anterior"),
                                    aviso + QStringLiteral("\r\n\r\nFechamento do dia indisponivel nesta versao"));
        return;
    }
    // The window is redrawn when the closing screen returns true; otherwise it stays as it is.
    if (FCaixaETurno.ExibirFechamentoDia(this)) AtualizarTela();
}

void TFrmKestroVevUVU::AvisarPendenciaSiTef() {
    if (!FTEFTela.ConsultarPendencia) {
        // Static, so the missing operation is logged once per process however often this is
        // called.
        static bool registrado = false;
        if (!registrado) RegistrarLogPDV(QStringLiteral("Retomada do pagamento SiTef indisponivel nesta versao"));
        registrado = true;
        return;
    }
    try {
        bool semPendencias = true;
        const QString texto = FTEFTela.ConsultarPendencia(semPendencias);
        // The text decides: empty means nothing to tell the operator, and neither the selection
        // nor the screen is touched.
        if (texto.isEmpty()) return;
        // Done before the message box, so the selection is already refreshed while the operator
        // reads the notice.
        if (FOperacoesFechamentoCheckout.AtualizarSelecao) FOperacoesFechamentoCheckout.AtualizarSelecao();
        TMensagemControl::ShowAviso(QStringLiteral("Retomada do pagamento SiTef"), texto);
    } catch (const std::exception& e) {
        // A failed recovery is logged and shown but not thrown again, so FormShow goes on and
        // still announces that the window is ready.
        const QString msg = MensagemExcecao(e);
        RegistrarLogPDV(QStringLiteral("Falha ao recuperar SiTef na inicializacao: ") + msg);
        TMensagemControl::ShowAviso(QStringLiteral("Retomada do pagamento SiTef"), msg);
    }
}

// ---------------------------------------------------------------- close

bool TFrmKestroVevUVU::FormCloseQuery() {
    // The rule itself is in PodeFecharTela. This method supplies the two flags, the open-sale
    // question and the two dialogs as callbacks, so a dialog appears when the rule calls for it.
    // The confirmation counts as given for mrYes and for no other answer.
    return Caixa::PodeFecharTela(
        FDesligarComputador, FEncerramentoConfirmado, [this] { return VendaAbertaNoCaixa(); },
        [] {
            TMensagemControl::ShowInformacao(
                QStringLiteral("Fechar aplicativo"),
                QStringLiteral(
                    "Existe um cupom fiscal aberto, efetue o fechamento ou cancelamento antes de continuar."));
        },
        [] {
            return TMensagemControl::ShowConfirmacao(QStringLiteral("Deseja realmente fechar o aplicativo?")) ==
                   Mensagens::mrYes;
        });
}

void TFrmKestroVevUVU::closeEvent(QCloseEvent* e) {
    // A refused close is ignored before the services are asked to stop, so the till goes on
    // working with them running.
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    // FormClose: while a background service still runs, stay up and poll.
    if (FServicos.TentarEncerrar && !FServicos.TentarEncerrar()) {
        // The event is refused for now and the timer started, so closing can be tried again later
        // without blocking the interface.
        e->ignore();
        FTimerEncerramento->start();
        return;
    }
    // Reached when the close is certain. The refusals above leave both timers running, so a window
    // that stays open keeps its clock and its periodic work.
    FTimerRelogio->stop();
    FTimerRetaguarda->stop();
    e->accept();
    emit Encerrada();
}

bool TFrmKestroVevUVU::FormKeyDown(QKeyEvent* e) { return TFrmBasico::FormKeyDown(e); }

} // namespace Kestro::PDV::Apresentacao
