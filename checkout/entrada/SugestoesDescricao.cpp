/*
 * Runs a product search beside the typing and shows its rows in a list over the panel. Alterado
 * arms one timer, its expiry copies the inputs into a pool task, and a second timer polls the
 * future until ColetarResultado can take it. FEmVoo marks the task from its start to its
 * collection, and FTextoBusca keeps its term for comparison with the text then in the field. A
 * chosen row changes no text by itself: it sets FSelecionada, which LinhaParaEnter passes on when
 * it builds the line.
 */
#include "checkout/entrada/SugestoesDescricao.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "foundation/core/Excecao.h"
#include "foundation/log/RegistroLog.h"
#include "sale/TextoValores.h"
#include "sale/lookup/ConsultaProdutoFireDAC.h"

namespace Kestro::PDV::Apresentacao {

using Infraestrutura::RegistrarLogPDV;
using Vendas::TProdutoSugestaoDigitacao;

TSugestoesDescricao::TSugestoesDescricao(TDependenciasSugestoes dependencias, QObject* pai)
    : QObject(pai), F(std::move(dependencias)) {
    if (!F.Edicao || !F.PainelGeral) throw EArgumentNilException(QStringLiteral("Edicao"));
    if (!F.Buscar) F.Buscar = Vendas::BuscarSugestoesDescricao;
    lstSugestoesProduto = F.Lista ? F.Lista : new QListWidget(F.PainelGeral);
    if (!F.Lista) lstSugestoesProduto->setObjectName(QStringLiteral("lstSugestoesProduto"));
    // With no focus policy the list does not take the keyboard from the entry field when a row is
    // clicked.
    lstSugestoesProduto->setFocusPolicy(Qt::NoFocus);
    lstSugestoesProduto->hide();
    tmrBuscaDescricao = new QTimer(this);
    tmrBuscaDescricao->setObjectName(QStringLiteral("tmrBuscaDescricao"));
    // QTimer repeats by default, so PausaEsgotada and ColetarResultado have to stop their timers
    // themselves.
    tmrBuscaDescricao->setInterval(300);
    tmrResultadoBuscaDescricao = new QTimer(this);
    tmrResultadoBuscaDescricao->setObjectName(QStringLiteral("tmrResultadoBuscaDescricao"));
    tmrResultadoBuscaDescricao->setInterval(80);
    connect(tmrBuscaDescricao, &QTimer::timeout, this, [this] { PausaEsgotada(); });
    connect(tmrResultadoBuscaDescricao, &QTimer::timeout, this, [this] { ColetarResultado(); });
    connect(lstSugestoesProduto, &QListWidget::itemClicked, this, [this] { ListaClicada(); });
}

TSugestoesDescricao::~TSugestoesDescricao() {
    // The pool task holds only copies; waiting keeps it from outliving what it reports to.
    if (FEmVoo) FBusca.waitForFinished();
}

int TSugestoesDescricao::Medida(int n) const { return F.MedidaVisual ? F.MedidaVisual(n) : n; }

QString TSugestoesDescricao::TermoDigitado() const {
    return Vendas::TermoBuscaDescricao(F.Edicao->text(), F.Formato ? F.Formato() : QLocale());
}

bool TSugestoesDescricao::Ativa() const {
    return F.Edicao->isEnabled() && (!F.PainelDigitacao || F.PainelDigitacao->isVisible());
}

void TSugestoesDescricao::Alterado() {
    // Rows and selection belong to the earlier text, so they are dropped before an Enter could
    // apply them to the new one.
    OcultarSugestoes();
    // A running pause is not restarted: the search follows the keystroke that armed it.
    if (TermoDigitado().isEmpty())
        tmrBuscaDescricao->stop();
    else if (!tmrBuscaDescricao->isActive())
        tmrBuscaDescricao->start();
    if (FEmVoo && !tmrResultadoBuscaDescricao->isActive()) tmrResultadoBuscaDescricao->start();
}

void TSugestoesDescricao::PausaEsgotada() {
    tmrBuscaDescricao->stop();
    const QString termo = Vendas::TermoBuscaDescricaoAtivo(F.Edicao->text(), F.Formato ? F.Formato() : QLocale(),
                                                           Ativa(), FEmVoo);
    if (!termo.isEmpty()) {
        try {
            const BancoDados::TParametrosConexao parametros = F.Parametros ? F.Parametros() : BancoDados::TParametrosConexao{};
            if (parametros.Banco.trimmed().isEmpty()) {
                // Nothing to search on: said once, then the suggestions stay off.
                if (!FSemConexaoRegistrado)
                    RegistrarLogPDV(QStringLiteral("Sugestoes de produto desligadas: conexao da busca nao configurada"));
                FSemConexaoRegistrado = true;
                return;
            }
            const TBuscarSugestoes buscar = F.Buscar;
            FTextoBusca = termo;
            // The task works on captured copies and touches no member, since it runs off the main
            // thread. A std::exception becomes text in Erro, so result() has none to rethrow
            // later.
            FBusca = QtConcurrent::run([buscar, parametros, termo] {
                TResultado r;
                try {
                    r.Linhas = buscar(parametros, termo);
                } catch (const std::exception& e) {
                    r.Erro = MensagemExcecao(e);
                }
                return r;
            });
            // Set after run has returned: if starting the task raises, the flag is left as it was
            // and no timer is started for a task that does not exist.
            FEmVoo = true;
        } catch (const std::exception& e) {
            RegistrarLogPDV(QStringLiteral("Falha ao iniciar busca por descricao: ") + MensagemExcecao(e));
        }
    }
    if (FEmVoo && !tmrResultadoBuscaDescricao->isActive()) tmrResultadoBuscaDescricao->start();
}

void TSugestoesDescricao::ColetarResultado() {
    // Not finished yet: the timer keeps running and asks again 80 ms later, so the main thread
    // does not block in result().
    if (!FEmVoo || !FBusca.isFinished()) return;
    const TResultado r = FBusca.result();
    FBusca = {};
    FEmVoo = false;
    if (!r.Erro.isEmpty()) RegistrarLogPDV(QStringLiteral("Busca de produto por descricao: ") + r.Erro);
    tmrResultadoBuscaDescricao->stop();
    switch (Vendas::SituacaoResultadoBusca(FTextoBusca, TermoDigitado(), Ativa())) {
    // A failed search arrives with no rows, and MostrarSugestoes then just hides the list.
    case 1: MostrarSugestoes(r.Linhas); break;
    case 2:
        // The line changed while the search ran: search again for it.
        if (!tmrBuscaDescricao->isActive()) tmrBuscaDescricao->start();
        break;
    default: break;
    }
}

void TSugestoesDescricao::MostrarSugestoes(const QList<TProdutoSugestaoDigitacao>& linhas) {
    OcultarSugestoes();
    if (linhas.isEmpty() || !Ativa()) return;
    FSugestoes = linhas;
    const QLocale formato = F.Formato ? F.Formato() : QLocale();
    for (const auto& s : linhas)
        lstSugestoesProduto->addItem(QStringLiteral("%1 - %2  -  R$ %3")
                                         .arg(s.IDProduto)
                                         .arg(s.Descricao, Vendas::FormatarNumero(s.ValorUnitario, 2, 2, true, formato)));
    lstSugestoesProduto->setFont(F.Edicao->font());
    lstSugestoesProduto->setCurrentRow(-1);
    lstSugestoesProduto->clearSelection();
    const int altura = Medida(30);
    for (int i = 0; i < lstSugestoesProduto->count(); ++i)
        lstSugestoesProduto->item(i)->setSizeHint(QSize(0, altura));
    // Above the entry field, in the general panel's coordinates.
    const QPoint origem = F.Edicao->mapTo(F.PainelGeral, QPoint(0, 0));
    const int margem = Medida(4);
    // Whole rows that fit above the field, but at least one. At scale 1 with the field at y 200
    // and ten rows, (200 - 4) / 30 gives 6 rows, h is 184 and the top is 16. At y 20 one row
    // remains and the top is held at 0.
    const int visiveis = std::min(int(linhas.size()), std::max(1, (origem.y() - margem) / altura));
    const int h = margem + visiveis * altura;
    lstSugestoesProduto->setGeometry(origem.x(), std::max(0, origem.y() - h), F.Edicao->width(), h);
    lstSugestoesProduto->show();
    lstSugestoesProduto->raise();
}

void TSugestoesDescricao::OcultarSugestoes() {
    lstSugestoesProduto->hide();
    lstSugestoesProduto->clear();
    FSugestoes.clear();
    FSelecionada = false;
}

bool TSugestoesDescricao::MoverSelecao(bool paraBaixo) {
    // False leaves the key to the caller, as there is no visible row to move to.
    if (!lstSugestoesProduto->isVisible() || lstSugestoesProduto->count() == 0) return false;
    const int nova = Vendas::MoverSelecaoSugestao(lstSugestoesProduto->currentRow(), lstSugestoesProduto->count(),
                                                  paraBaixo);
    lstSugestoesProduto->setCurrentRow(nova);
    FSelecionada = nova >= 0;
    return true;
}

QString TSugestoesDescricao::LinhaParaEnter(const QString& linha) {
    tmrBuscaDescricao->stop();
    // Must come before OcultarSugestoes, which clears the rows, the current row and the selection
    // flag read here.
    const QString resultado =
        Vendas::LinhaComSugestao(linha, FSugestoes, lstSugestoesProduto->currentRow(), FSelecionada);
    OcultarSugestoes();
    return resultado;
}

void TSugestoesDescricao::ListaClicada() {
    // A click marks the row just as the arrow keys do; the line is still built by LinhaParaEnter.
    FSelecionada = lstSugestoesProduto->currentRow() >= 0;
    if (F.Edicao->isEnabled()) F.Edicao->setFocus();
}

} // namespace Kestro::PDV::Apresentacao
