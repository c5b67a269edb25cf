// Input requests of the message API.
#include "foundation/messages/Control.h"
#include "foundation/messages/ControlInterno.h"
#include "foundation/messages/EntradaDialogo.h"
#include "foundation/messages/Fundo.h"
#include "foundation/messages/Regional.h"

#include <optional>

namespace Kestro::Mensagens {

using namespace Interno;

namespace {

// Runs on the main thread; true with the typed text and index when confirmed.
bool ExecutarEntrada(const TEntradaMensagem& configuracao, QString& valor, int& indice) {
    // Checked before any state changes, so a call refused inside a callback leaves the modal depth
    // and the wait window as they were.
    VerificarGuarda();
    if (TMensagemControl::Terminando()) return false;
    auto& e = Estado();
    // While this count is above zero ExibirTopo returns at once. A worker that updates its wait
    // while the entry is open changes only the stored data, and no wait window appears over the
    // dialog.
    ++e.ProfundidadeModal;
    // Only waits in Esperas come back in liberar. A legacy wait has no entry there, so it stays
    // closed until the next ShowAguardar.
    DestruirJanelaEspera();
    QPointer<TfrmEntradaMensagemVCL> janela;
    QPointer<TfrmMensagemFundoVCL> fundo;
    QPointer<QWidget> donoAtivo;
    // Shared by the normal and the exception exit. The depth must drop before MostrarEsperaTopo,
    // which would otherwise show nothing. Deleting a pointer that is still null does nothing, so a
    // failure at any step above is covered.
    auto liberar = [&] {
        delete janela.data();
        delete fundo.data();
        --e.ProfundidadeModal;
        // The window the entry stood over takes the keyboard back.
        if (donoAtivo && donoAtivo->isVisible()) donoAtivo->window()->activateWindow();
        MostrarEsperaTopo();
    };
    bool confirmado = false;
    try {
        QWidget* dono = DonoAtual();
        donoAtivo = dono;
        QRect area = AreaMensagem(dono, false);
        TEntradaMensagem c = configuracao;
        if (c.ValidarTexto) {
            // The wrapper replaces the function it calls, so the original is held by value;
            // calling through c.ValidarTexto would recurse without end. The guard makes any API
            // call from the validator raise instead of opening a second window.
            auto original = c.ValidarTexto;
            c.ValidarTexto = [original](const QString& t) {
                TGuardaCallback guarda;
                return original(t);
            };
        }
        fundo = new TfrmMensagemFundoVCL;
        fundo->setGeometry(area);
        if (dono) {
            fundo->DefinirDonoPopup(dono);
            fundo->ExibirSemAtivar();
        }
        janela = new TfrmEntradaMensagemVCL(dono);
        // One short side is enough to leave the owner's area: a window 400 wide over an area of
        // 300 x 900 goes to the monitor's work area, although its height fits.
        if (area.width() < janela->width() || area.height() < janela->height()) {
            area = AreaTrabalho(dono);
            fundo->setGeometry(area);
        }
        janela->Configurar(c, area, LinhaContexto());
        if (janela->exec() == mrOk) {
            valor = janela->Valor();
            indice = janela->Indice();
            confirmado = true;
        }
    } catch (...) {
        liberar();
        throw;
    }
    liberar();
    return confirmado;
}

// The typed requests: the text confirmed, or nothing.
std::optional<QString> Pedir(const TEntradaMensagem& c) {
    // SolicitarEntrada overwrites ValorInicial with this argument, so it has to start from the
    // configured text or the field would lose its initial value.
    QString valor = c.ValorInicial;
    int indice = c.IndiceInicial;
    if (!TMensagemControl::SolicitarEntrada(c, valor, indice)) return std::nullopt;
    return valor;
}

} // namespace

bool TMensagemControl::SolicitarEntrada(const TEntradaMensagem& Configuracao, QString& Valor, int& Indice) {
    Configuracao.ValidarConfiguracao();
    TEntradaMensagem c = Configuracao;
    // The caller's Valor replaces any ValorInicial in the configuration. Indice is not treated
    // alike: the starting selection is IndiceInicial.
    c.ValorInicial = Valor;
    QString valor;
    int indice = -1;
    bool ok = false;
    // The results land in locals because nothing may run at all while the program is terminating;
    // ok then stays false and the caller's references keep their contents. Capturing by reference
    // holds since the call blocks until the work is done.
    NaPrincipal([&] { ok = ExecutarEntrada(c, valor, indice); });
    if (ok) {
        Valor = valor;
        Indice = indice;
    }
    return ok;
}

bool TMensagemControl::SolicitarTexto(const QString& Titulo, const QString& Instrucao, QString& Valor,
                                      bool Obrigatorio) {
    TEntradaMensagem c = TEntradaMensagem::Criar(teTexto, Titulo, Instrucao);
    c.Obrigatorio = Obrigatorio;
    c.ValorInicial = Valor;
    const auto r = Pedir(c);
    if (r) Valor = *r;
    return r.has_value();
}

bool TMensagemControl::SolicitarInteiro(const QString& Titulo, const QString& Instrucao, int& Valor, int Minimo,
                                        int Maximo) {
    TEntradaMensagem c = TEntradaMensagem::Criar(teInteiro, Titulo, Instrucao);
    c.Minimo = Minimo;
    c.Maximo = Maximo;
    c.ValorInicial = LocaleRegional().toString(Valor);
    const auto r = Pedir(c);
    if (!r) return false;
    // The confirmed text is read back with the regional rules it was written with; the old number
    // stands in if it cannot be read.
    Valor = int(LerInteiroRegional(r->trimmed()).value_or(Valor));
    return true;
}

bool TMensagemControl::SolicitarQuantidade(const QString& Titulo, const QString& Instrucao, double& Valor,
                                           double Minimo, double Maximo) {
    TEntradaMensagem c = TEntradaMensagem::Criar(teQuantidade, Titulo, Instrucao);
    c.Minimo = Minimo;
    c.Maximo = Maximo;
    c.ValorInicial = NumeroRegional(Valor);
    const auto r = Pedir(c);
    if (!r) return false;
    Valor = LerNumeroRegional(r->trimmed()).value_or(Valor);
    return true;
}

bool TMensagemControl::SolicitarValor(const QString& Titulo, const QString& Instrucao, Kestro::Currency& Valor,
                                      Kestro::Currency Minimo, Kestro::Currency Maximo) {
    TEntradaMensagem c = TEntradaMensagem::Criar(teValor, Titulo, Instrucao);
    // The bounds are only compared; the value itself is read exactly.
    c.Minimo = double(Minimo.Raw()) / double(Kestro::Currency::Escala);
    // Raw counts units of 1/Escala, so a raw value of 5 x Escala becomes the bound 5.0.
    c.Maximo = double(Maximo.Raw()) / double(Kestro::Currency::Escala);
    c.ValorInicial = ValorRegional(Valor);
    const auto r = Pedir(c);
    if (!r) return false;
    // A text that cannot be read as a value gives false and leaves Valor untouched, unlike the
    // integer and quantity requests, which fall back to the old number.
    const auto lido = LerValorRegional(*r);
    if (!lido) return false;
    Valor = *lido;
    return true;
}

bool TMensagemControl::SolicitarPercentual(const QString& Titulo, const QString& Instrucao, double& Valor) {
    TEntradaMensagem c = TEntradaMensagem::Criar(tePercentual, Titulo, Instrucao);
    c.ValorInicial = NumeroRegional(Valor);
    const auto r = Pedir(c);
    if (!r) return false;
    Valor = LerNumeroRegional(r->trimmed()).value_or(Valor);
    return true;
}

bool TMensagemControl::SolicitarData(const QString& Titulo, const QString& Instrucao, QDate& Valor) {
    TEntradaMensagem c = TEntradaMensagem::Criar(teData, Titulo, Instrucao);
    // An invalid QDate stands for "no date yet" and opens the field empty.
    c.ValorInicial = Valor.isValid() ? DataRegional(Valor) : QString();
    const auto r = Pedir(c);
    if (!r) return false;
    const auto data = LerDataRegional(r->trimmed());
    if (!data) return false;
    Valor = *data;
    return true;
}

bool TMensagemControl::SolicitarJustificativa(const QString& Titulo, const QString& Instrucao, QString& Valor,
                                              int TamanhoMinimo) {
    TEntradaMensagem c = TEntradaMensagem::Criar(teJustificativa, Titulo, Instrucao);
    c.TamanhoMinimo = TamanhoMinimo;
    c.ValorInicial = Valor;
    const auto r = Pedir(c);
    if (r) Valor = *r;
    return r.has_value();
}

bool TMensagemControl::SelecionarOpcao(const QString& Titulo, const QString& Instrucao, const QStringList& Opcoes,
                                       int& Indice) {
    TEntradaMensagem c = TEntradaMensagem::Criar(teSelecao, Titulo, Instrucao);
    c.Opcoes = Opcoes;
    c.IndiceInicial = Indice;
    QString valor;
    int indice = Indice;
    // Goes past Pedir, which returns only the text and would drop the chosen index. The text
    // received here is discarded.
    if (!SolicitarEntrada(c, valor, indice)) return false;
    Indice = indice;
    return true;
}

} // namespace Kestro::Mensagens
