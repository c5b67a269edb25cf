/*
 * Connects the events of a CliSiTef session to the operator's screen. The constructor claims the
 * session's four events, each event method passes its call to the screen and turns the answer into
 * the values the session expects, and the destructor gives back the events that are still its own.
 * One flag shared by the event methods refuses an event that arrives while another is being
 * answered. The session is held by raw pointer and must outlive the bridge.
 */
#include "payments/tef/InteracaoSiTef.h"

#include <utility>

#include "payments/tef/internal/FlagEscopo.h"

namespace Kestro::PDV::TEF {

namespace {

// An event handler that calls one method of a bridge; its type lets the
// bridge recognise, when it goes, which events are still its own.
template <auto Metodo>
struct TEventoPonte {
    // Not owned; the destructor of the bridge removes the handlers that point to it. Arguments are
    // forwarded as references, so answers written by the method reach the session's variables.
    TInteracaoSiTefKac* Ponte;
    template <class... A>
    void operator()(A&&... a) const {
        (Ponte->*Metodo)(std::forward<A>(a)...);
    }
};

// One event answered at a time: a handler that runs while the operator's
// screen of an earlier event is open is refused.
void ExigirLivre(bool atendendo) {
    if (atendendo) throw EInvalidOpException(QStringLiteral("Interacao SiTef ja em andamento"));
}

template <auto Metodo, class Evento>
void Soltar(Evento& evento, const TInteracaoSiTefKac* ponte) {
    // target gives null when the event holds another type of handler, so one installed by someone
    // else in the meantime is left in place.
    const auto* alvo = evento.template target<TEventoPonte<Metodo>>();
    if (alvo && alvo->Ponte == ponte) evento = nullptr;
}

} // namespace

TInteracaoSiTefKac::TInteracaoSiTefKac(TKacTEFAPI* API, std::shared_ptr<IInteracaoOperadorSiTef> Tela)
    : FAPI(API), FTela(std::move(Tela)) {
    if (!FAPI || !FTela) throw EArgumentNilException(QStringLiteral("API/Tela"));
    if (FAPI->Modelo() != TKacTEFAPITipo::tefApiCliSiTEF)
        throw EInvalidOpException(QStringLiteral("Interacao exige sessao CliSiTef"));
    // All four events are checked before the first is assigned, so a refused construction leaves
    // the session as it was.
    if (FAPI->QuandoExibirMensagem || FAPI->QuandoPerguntarMenu || FAPI->QuandoPerguntarCampo ||
        FAPI->QuandoEsperarOperacao)
        throw EInvalidOpException(QStringLiteral("Sessao SiTef ja possui interacao configurada"));
    FAPI->QuandoExibirMensagem = TEventoPonte<&TInteracaoSiTefKac::ExibirMensagem>{this};
    FAPI->QuandoPerguntarMenu = TEventoPonte<&TInteracaoSiTefKac::PerguntarMenu>{this};
    FAPI->QuandoPerguntarCampo = TEventoPonte<&TInteracaoSiTefKac::PerguntarCampo>{this};
    FAPI->QuandoEsperarOperacao = TEventoPonte<&TInteracaoSiTefKac::EsperarOperacao>{this};
}

TInteracaoSiTefKac::~TInteracaoSiTefKac() {
    Soltar<&TInteracaoSiTefKac::ExibirMensagem>(FAPI->QuandoExibirMensagem, this);
    Soltar<&TInteracaoSiTefKac::PerguntarMenu>(FAPI->QuandoPerguntarMenu, this);
    Soltar<&TInteracaoSiTefKac::PerguntarCampo>(FAPI->QuandoPerguntarCampo, this);
    Soltar<&TInteracaoSiTefKac::EsperarOperacao>(FAPI->QuandoEsperarOperacao, this);
}

void TInteracaoSiTefKac::ExibirMensagem(const QString& Mensagem, TKacTEFAPITela Terminal, int Milissegundos) {
    // The check has to come before the scope flag, which works on the same variable.
    ExigirLivre(FAtendendo);
    const Interno::TFlagEscopo atendendo(FAtendendo);
    FTela->Mensagem(Mensagem, Terminal, Milissegundos);
}

void TInteracaoSiTefKac::PerguntarMenu(const QString& Titulo, const QStringList& Opcoes, int& ItemSelecionado) {
    ExigirLivre(FAtendendo);
    const Interno::TFlagEscopo atendendo(FAtendendo);
    // Set before the screen opens, so an empty menu or an exception leaves -1.
    ItemSelecionado = -1;
    if (Opcoes.isEmpty()) return;
    const int escolha = FTela->Menu(Titulo, Opcoes);
    // With three options, 0 to 2 pass, and so do -1 and -2; 3 or -3 becomes -1.
    ItemSelecionado = escolha < -2 || escolha >= Opcoes.size() ? -1 : escolha;
}

void TInteracaoSiTefKac::PerguntarCampo(const TKacTEFAPIDefinicaoCampo& Definicao, QString& Resposta, bool& Validado,
                                        bool& Cancelado) {
    ExigirLivre(FAtendendo);
    const Interno::TFlagEscopo atendendo(FAtendendo);
    // Starts as cancelled, so an exception from the screen cannot leave a half-filled answer that
    // looks confirmed.
    Resposta = QStringLiteral(":-1");
    Validado = false;
    Cancelado = true;
    // The screen gets an altered copy; the session's definition stays untouched.
    TKacTEFAPIDefinicaoCampo definicao = Definicao;
    definicao.ValorMinimo = 0;
    definicao.ValorMaximo = 0;
    // These field types are always masked and numeric and start empty, whatever the session's
    // definition says.
    if (definicao.TipoCampo >= 512 && definicao.TipoCampo <= 514) {
        definicao.OcultarDadosDigitados = true;
        definicao.TipoDeEntrada = TKacTEFAPITiposEntrada::tedNumerico;
        definicao.ValorInicial.clear();
    }
    const TColetaCampoSiTef coleta = FTela->Campo(definicao);
    switch (coleta.Acao) {
    case TAcaoCampoSiTef::acsConfirmar:
        Resposta = coleta.Texto;
        Cancelado = false;
        // The screen's own validation counts only for the supervisor field; for any other type
        // Validado stays false.
        Validado = coleta.ValidadoLocalmente && definicao.TipoCampo == CampoSupervisorSiTef;
        break;
    case TAcaoCampoSiTef::acsVoltar:
        // Going back is sent as an answer, so Cancelado has to be false here.
        Resposta = QStringLiteral(":-2");
        Cancelado = false;
        break;
    // Keeps the cancelled values set at the start.
    case TAcaoCampoSiTef::acsCancelar: break;
    }
}

void TInteracaoSiTefKac::EsperarOperacao(TKacTEFAPIOperacaoAPI Operacao, bool& Cancelar) {
    ExigirLivre(FAtendendo);
    const Interno::TFlagEscopo atendendo(FAtendendo);
    // Cancelar goes to the screen by reference with no value set here, so it keeps what the
    // session passed unless the screen changes it.
    FTela->Esperar(Operacao, Cancelar);
}

} // namespace Kestro::PDV::TEF
