/*
 * Runs card-payment operations through a replaceable back end. The component logs each request,
 * refuses operations before initialisation or while another one is running, and hands the work to
 * the back end. When an operation ends, the interactive back end turns the result into the last
 * response, stores it if it succeeded, may confirm it automatically and then raises the finishing
 * event. Confirmation or reversal is a separate step that updates the stored response. Back end
 * and component share the response list and the last response, which are rebuilt on
 * initialisation, on shutdown and on a change of model.
 */
#include "payments/tef/ComponenteTEF.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <algorithm>

#include "foundation/core/PontoFalha.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "payments/tef/CliSiTef.h"
#include "payments/tef/internal/FlagEscopo.h"
#include "payments/tef/internal/TextoTEF.h"
#include "printing/danfe/RelatorioGrafico.h"

namespace Kestro::PDV::TEF {

using Interno::AjustarLargura;
using Interno::Para8Bits;
using Interno::ValorDuasCasas;

namespace {

QString EventoNaoImplementado(const QString& evento) {
    return QStringLiteral("Evento %1 não foi implementado na sua aplicação").arg(evento);
}

} // namespace

// Builds the two 16-column lines of the display. The first bar marks the break, and later bars
// stay in the second line; without a bar the text breaks after 16 characters, so a 20-character
// message gives 16 and 4. Both parts then pass through AjustarLargura, even when one is empty.
QString LinhasMensagemPinPad(const QString& mensagem) {
    const qsizetype barra = mensagem.indexOf(u'|');
    const QString l1 = barra >= 0 ? mensagem.left(barra) : mensagem.left(16);
    const QString l2 = barra >= 0 ? mensagem.mid(barra + 1) : mensagem.mid(16);
    return AjustarLargura(l1, 16) + u'\n' + AjustarLargura(l2, 16);
}

// Reduces a name to exactly eight characters: letters and digits only, in upper case, cut or
// filled with zeros on the right. "logo-1.png" gives LOGO1PNG and "pix" gives PIX00000. Applying
// it twice changes nothing, which ExibirQRCodePinPad relies on. Names that agree in their first
// eight letters and digits refer to the same image.
QString NomeImagemPinPad(const QString& nome) {
    QString r;
    for (const QChar c : nome)
        if (c.isLetterOrNumber()) r.append(c.toUpper());
    return r.left(8).leftJustified(8, u'0');
}

// --- Back ends -------------------------------------------------------------------------------

TKacTEFAPIComumClass::TKacTEFAPIComumClass(TKacTEFAPIComum* componente)
    : fpKacTEFAPI(componente), fpTEFRespClass([] { return std::make_unique<TKacTEFResp>(); }) {
    // Thrown directly rather than through DoException, since that method belongs to the component
    // that is absent here.
    if (!componente)
        throw EKacTEFAPIErro(QStringLiteral("O componente TKacTEFAPIComumClass, deve ser filho de TKacTEFAPIComum"));
}

// Ends in DoException with a text that is not blank, so it always throws. The return statements
// that follow it in the default methods are not reached and only satisfy the function signatures.
void TKacTEFAPIComumClass::NaoImplementado(const QString& operacao) const {
    fpKacTEFAPI->DoException(
        QStringLiteral("Método: %1 \r\nnão implementado para o TEF: %2").arg(operacao, NomeClasse()));
}

// Reads the running method, so it has to be called before FinalizarOperacao resets it; afterwards
// a payment would be labelled ADM. CancelarOuEstornarTransacoesDiretorioTrabalho later tells
// payments from other responses by the CRT value.
QString TKacTEFAPIComumClass::HeaderDaOperacao() const {
    switch (fpMetodoOperacao) {
    case TKacTEFAPIMetodo::tefmtdPagamento: return QStringLiteral("CRT");
    case TKacTEFAPIMetodo::tefmtdCancelamento: return QStringLiteral("CNC");
    default: return QStringLiteral("ADM");
    }
}

void TKacTEFAPIComumClass::IniciarOperacao(TKacTEFAPIMetodo metodo) { fpMetodoOperacao = metodo; }

// Returning to tefmtdNenhuma is what makes EmTransacao false and lets the next operation start.
void TKacTEFAPIComumClass::FinalizarOperacao() { fpMetodoOperacao = TKacTEFAPIMetodo::tefmtdNenhuma; }

// Default for a back end without its own interpreter. It leaves an unsuccessful last response, so
// ProcessarRespostaOperacao does not store or confirm it but still reports it to the finishing
// event.
void TKacTEFAPIComumClass::InterpretarRespostaAPI() {
    TKacTEFResp& r = fpKacTEFAPI->UltimaRespostaTEF();
    r.Clear();
    r.TextoEspecialOperador =
        QStringLiteral("%1.InterpretarDadosDaTransacao não implementado.").arg(fpKacTEFAPI->NomeClasse());
    r.Sucesso = false;
}

void TKacTEFAPIComumClass::CarregarRespostasPendentes(TKacTEFAPIRespostas& respostas) {
    respostas.CarregarRespostasDoDiretorioTrabalho();
}

// Closes an operation in a fixed order: interpret, label, save, store, confirm, notify. A failed
// operation skips storing and confirming, yet the event still fires so the application learns the
// outcome.
void TKacTEFAPIComumClass::ProcessarRespostaOperacao() {
    TKacTEFAPIComum& c = *fpKacTEFAPI;
    InterpretarRespostaAPI();
    TKacTEFResp& r = c.UltimaRespostaTEF();
    const QString header = HeaderDaOperacao();
    // The header goes into the content as well as the field, and before the rewrite below, so that
    // the rewritten content carries it too.
    r.Conteudo.GravaInformacao(Interno::Campo, Interno::Header, header);
    r.Header = header;
    // A backup name means the response is already tied to a file, which is written again now that
    // the header is known. Without one there is nothing to rewrite.
    if (!r.ArqBackup().isEmpty()) {
        GravarConteudoResposta(r);
        PontoFalha("tef.resposta.regravada");
    }
    // Whether the response was really added is judged by the count: going from 2 to 3 means new,
    // staying at 2 means the list did not take it as an extra entry. Only a new one is confirmed
    // automatically below, so a response the list already had is not confirmed a second time from
    // here.
    bool nova = false;
    if (r.Sucesso) {
        const int antes = c.RespostasTEF().Count();
        c.RespostasTEF().AdicionarRespostaTEF(r);
        nova = c.RespostasTEF().Count() > antes;
    }
    RespostaArmazenada();
    // Must come after the response is stored, because FinalizarTransacao looks it up in the list
    // and, if it is not found, neither updates an entry nor raises QuandoFinalizarTransacao.
    if (nova && r.Sucesso && c.ConfirmarTransacaoAutomaticamente && r.Confirmar)
        c.FinalizarTransacao(TKacTEFStatusTransacao::tefstsSucessoAutomatico);
    // The operation still counts as running while this handler executes. Starting another payment,
    // administrative operation or cancellation from inside it is refused by ExecutarOperacao.
    if (c.QuandoFinalizarOperacao) {
        c.GravarLog(QStringLiteral("  QuandoFinalizarOperacao"));
        c.QuandoFinalizarOperacao(c.UltimaRespostaTEF());
    }
}

// The flag is set last, so an exception from Autenticar leaves the back end not initialised.
void TKacTEFAPIComumClass::Inicializar() {
    Autenticar();
    fpInicializado = true;
}

void TKacTEFAPIComumClass::DesInicializar() { fpInicializado = false; }

// The payment, administrative and cancellation defaults report failure by returning false, whereas
// the finalising, resolving and aborting defaults below throw.
bool TKacTEFAPIComumClass::EfetuarPagamento(Currency, TKacTEFModalidadePagamento, const TKacTEFTiposCartao&,
                                            TKacTEFModalidadeFinanciamento, int, const QDate&, const QString&) {
    return false;
}

bool TKacTEFAPIComumClass::EfetuarAdministrativa(TKacTEFOperacao) { return false; }
bool TKacTEFAPIComumClass::EfetuarAdministrativa(const QString&) { return false; }

bool TKacTEFAPIComumClass::CancelarTransacao(const QString&, const QString&, const QDateTime&, Currency, const QString&,
                                             const QString&) {
    return false;
}

void TKacTEFAPIComumClass::FinalizarTransacao(const QString&, const QString&, const QString&, const QString&,
                                              TKacTEFStatusTransacao) {
    NaoImplementado(QStringLiteral("FecharOperacao"));
}

void TKacTEFAPIComumClass::ResolverTransacaoPendente(TKacTEFStatusTransacao) {
    NaoImplementado(QStringLiteral("ResolverOperacaoPendente"));
}

void TKacTEFAPIComumClass::AbortarTransacaoEmAndamento() {
    NaoImplementado(QStringLiteral("AbortarTransacaoEmAndamento"));
}

// The interactive back end processes the response before the reset, since the header depends on
// the running method. The reset happens on the error path too; without it EmTransacao would stay
// true and every later operation would be refused.
void TKacTEFAPIClass::FinalizarOperacao() {
    try {
        ProcessarRespostaOperacao();
    } catch (...) {
        TKacTEFAPIComumClass::FinalizarOperacao();
        throw;
    }
    TKacTEFAPIComumClass::FinalizarOperacao();
}

void TKacTEFAPIClass::ExibirMensagemPinPad(const QString&) { NaoImplementado(QStringLiteral("ExibirMensagemPinPad")); }

QString TKacTEFAPIClass::ObterDadoPinPad(TKacTEFAPIDadoPinPad, int, int, int) {
    NaoImplementado(QStringLiteral("ObterDadoPinPad"));
    return {};
}

int TKacTEFAPIClass::MenuPinPad(const QString&, const QStringList&, int) {
    NaoImplementado(QStringLiteral("MenuPinPad"));
    return -1;
}

uint8_t TKacTEFAPIClass::VerificarPresencaPinPad() {
    NaoImplementado(QStringLiteral("VerificarPresencaPinPad"));
    return 0;
}

void TKacTEFAPIClass::ObterListaImagensPinPad(QStringList&) {
    NaoImplementado(QStringLiteral("ObterListaImagensPinPad"));
}

// Does not throw like the other pin-pad defaults but supplies a 150 by 150 display, from which
// ExibirQRCodePinPad derives a 130-pixel code.
void TKacTEFAPIClass::ObterDimensoesVisorPinPad(uint16_t& largura, uint16_t& altura) {
    largura = 150;
    altura = 150;
}

void TKacTEFAPIClass::ExibirImagemPinPad(const QString&) { NaoImplementado(QStringLiteral("ExibirImagemPinPad")); }
void TKacTEFAPIClass::ApagarImagemPinPad(const QString&) { NaoImplementado(QStringLiteral("ApagarImagemPinPad")); }

void TKacTEFAPIClass::CarregarImagemPinPad(const QString&, const QByteArray&, TKacTEFAPIImagemPinPad) {
    NaoImplementado(QStringLiteral("CarregarImagemPinPad"));
}

QString TKacTEFAPIClass::VersaoAPI() {
    NaoImplementado(QStringLiteral("VersaoAPI"));
    return {};
}

// --- Component ---------------------------------------------------------------------------

TKacTEFAPIComum::TKacTEFAPIComum() : fpTEFAPIClass(std::make_unique<TKacTEFAPIComumClass>(this)) {
    // The back end has to exist by now, because the response factory comes from it.
    CriarObjetosResposta();
}

TKacTEFAPIComum::~TKacTEFAPIComum() = default;

// Replaces both the list and the last response, using the current folder and storage settings.
// References obtained earlier through UltimaRespostaTEF or RespostasTEF are invalid afterwards.
// The settings are handed over only here, so a changed value takes effect the next time these
// objects are built, at the latest in Inicializar.
void TKacTEFAPIComum::CriarObjetosResposta() {
    fRespostasTEF = std::make_unique<TKacTEFAPIRespostas>(fpTEFAPIClass->TEFRespClass(), DiretorioTrabalho(),
                                                          fGravarRespostas, fLimparRespostasQuandoNovoIdentificador);
    fUltimaRespostaTEF = fpTEFAPIClass->TEFRespClass()();
}

// Destroys the previous back end. Callers follow it with CriarObjetosResposta so that the
// responses come from the new back end's factory.
void TKacTEFAPIComum::TrocarBackEnd(std::unique_ptr<TKacTEFAPIComumClass> novo) { fpTEFAPIClass = std::move(novo); }

bool TKacTEFAPIComum::EmTransacao() const {
    return fpTEFAPIClass->OperacaoEmAndamento() != TKacTEFAPIMetodo::tefmtdNenhuma;
}

bool TKacTEFAPIComum::Inicializado() const { return fpTEFAPIClass->Inicializado(); }

void TKacTEFAPIComum::SetInicializado(bool valor) {
    if (valor)
        Inicializar();
    else
        DesInicializar();
}

// The setters call this only after finding that the value differs, so assigning the current value
// again is accepted even while initialised.
void TKacTEFAPIComum::RecusarSeInicializado(const QString& propriedade) {
    if (Inicializado())
        DoException(QStringLiteral("%1 não pode ser modificado após TEF Inicializado").arg(propriedade));
}

// Fills in the default folder on first use and keeps it, which is why a const method assigns the
// field. Later calls return the same path until SetDiretorioTrabalho changes it.
QString TKacTEFAPIComum::DiretorioTrabalho() const {
    if (fDiretorioTrabalho.isEmpty())
        fDiretorioTrabalho = Infraestrutura::DiretorioAplicativoPDV() + QStringLiteral("tef/");
    return fDiretorioTrabalho;
}

// The path is normalised before the comparison, so the same folder written without its final
// separator does not count as a change. An empty path goes back to the default, which
// DiretorioTrabalho works out again on its next call.
void TKacTEFAPIComum::SetDiretorioTrabalho(const QString& pasta) {
    const QString nova = pasta.isEmpty() ? QString() : Infraestrutura::ComBarraFinal(pasta);
    if (nova == fDiretorioTrabalho) return;
    RecusarSeInicializado(QStringLiteral("DiretorioTrabalho"));
    fDiretorioTrabalho = nova;
}

void TKacTEFAPIComum::SetGravarRespostas(bool valor) {
    if (valor == fGravarRespostas) return;
    RecusarSeInicializado(QStringLiteral("GravarRespostas"));
    fGravarRespostas = valor;
}

void TKacTEFAPIComum::SetLimparRespostasQuandoNovoIdentificador(bool valor) {
    if (valor == fLimparRespostasQuandoNovoIdentificador) return;
    RecusarSeInicializado(QStringLiteral("LimparRespostasQuandoNovoIdentificador"));
    fLimparRespostasQuandoNovoIdentificador = valor;
}

void TKacTEFAPIComum::SetTratamentoTransacaoPendente(TKacTEFTratamentoTransacaoPendente valor) {
    if (valor == fTratamentoTransacaoPendente) return;
    RecusarSeInicializado(QStringLiteral("TratamentoTransacaoPendente"));
    fTratamentoTransacaoPendente = valor;
}

void TKacTEFAPIComum::SetTratamentoTransacaoInicializacao(TKacTEFTratamentoTransacaoInicializacao valor) {
    if (valor == fTratamentoTransacaoInicializacao) return;
    RecusarSeInicializado(QStringLiteral("TratamentoTransacaoInicalizacao"));
    fTratamentoTransacaoInicializacao = valor;
}

// A blank message is neither logged nor thrown, and control returns to the caller. Code that
// counts on being interrupted here must pass a real text.
void TKacTEFAPIComum::DoException(const QString& mensagem) {
    if (mensagem.trimmed().isEmpty()) return;
    GravarLog(QStringLiteral("EKacTEFAPIErro: ") + mensagem);
    throw EKacTEFAPIErro(mensagem);
}

// The event sees the line first and can set tratado to keep it out of the file. A file that cannot
// be opened is ignored, so logging trouble does not interrupt a payment. The file is opened for
// each line and closed again on return.
void TKacTEFAPIComum::GravarLog(const QString& linha) {
    bool tratado = false;
    if (QuandoGravarLog) QuandoGravarLog(linha, tratado);
    if (tratado || ArqLOG.isEmpty()) return;
    QFile arquivo(ArqLOG);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    const QString texto = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy HH:mm:ss:zzz")) +
                          QStringLiteral(" - ") + linha + QStringLiteral("\r\n");
    arquivo.write(Para8Bits(texto));
}

// Required handlers are checked before the back end is started, so a missing one stops the call
// with nothing to undo. QuandoDetectarTransacaoPendente is demanded only when pending transactions
// are to be asked about.
void TKacTEFAPIComum::Inicializar() {
    GravarLog(QStringLiteral("Inicializar"));
    CriarObjetosResposta();
    if (!QuandoFinalizarOperacao) DoException(EventoNaoImplementado(QStringLiteral("QuandoFinalizarOperacao")));
    if (fTratamentoTransacaoPendente == TKacTEFTratamentoTransacaoPendente::tefpenPerguntar &&
        !QuandoDetectarTransacaoPendente)
        DoException(EventoNaoImplementado(QStringLiteral("QuandoDetectarTransacaoPendente")));
    // A bare file name such as "tef.log" is placed in the application folder; a value that already
    // contains a directory is left as it is.
    if (!ArqLOG.isEmpty() && QFileInfo(ArqLOG).fileName() == ArqLOG)
        ArqLOG = Infraestrutura::DiretorioAplicativoPDV() + ArqLOG;

    // Bound to this scope, so an exception also ends it. The pending-transaction methods read the
    // flag to choose between the statuses for start-up and those for normal running.
    const Interno::TFlagEscopo inicializando(fpInicializando);
    try {
        // Has to precede the handling of stored responses, as FinalizarTransacao and
        // CancelarTransacao refuse to run on a back end that is not initialised.
        fpTEFAPIClass->Inicializar();
        if (fTratamentoTransacaoInicializacao == TKacTEFTratamentoTransacaoInicializacao::tefopiCancelarOuEstornar) {
            CancelarOuEstornarTransacoesDiretorioTrabalho();
        } else {
            // Stored responses are loaded for both remaining settings, but they are only acted on
            // with tefopiProcessarPendentes. Otherwise they wait in the list for the application
            // to deal with them.
            fpTEFAPIClass->CarregarRespostasPendentes(*fRespostasTEF);
            if (fTratamentoTransacaoInicializacao == TKacTEFTratamentoTransacaoInicializacao::tefopiProcessarPendentes)
                VerificarTransacoesPendentes();
        }
    } catch (...) {
        // A failed initialisation leaves the component not initialised.
        if (fpTEFAPIClass->Inicializado()) fpTEFAPIClass->DesInicializar();
        throw;
    }
}

// Rebuilding the objects first drops the responses held in memory, including the last one, before
// the back end shuts down.
void TKacTEFAPIComum::DesInicializar() {
    GravarLog(QStringLiteral("DesInicializar"));
    CriarObjetosResposta();
    fpTEFAPIClass->DesInicializar();
}

// Frames a back-end call between IniciarOperacao and FinalizarOperacao. The closing step runs
// whether the call returns true, returns false or throws, so a failed operation also has its
// response processed by an interactive back end. The lambdas capture by reference, which works
// because they run before this function returns.
template <typename F>
bool TKacTEFAPIComum::ExecutarOperacao(TKacTEFAPIMetodo metodo, F&& operacao) {
    // An event handler starting another operation must not end the one running around it.
    if (EmTransacao()) DoException(QStringLiteral("Requisição anterior não concluida"));
    fpTEFAPIClass->IniciarOperacao(metodo);
    bool resultado = false;
    try {
        resultado = operacao();
    } catch (...) {
        fpTEFAPIClass->FinalizarOperacao();
        throw;
    }
    fpTEFAPIClass->FinalizarOperacao();
    return resultado;
}

// Instalments, pre-dated day and extra data appear in the log only when they are given, so the
// number of logged arguments varies between calls.
bool TKacTEFAPIComum::EfetuarPagamento(const QString& identificadorTransacao, Currency valorPagto,
                                       TKacTEFModalidadePagamento modalidade, const TKacTEFTiposCartao& cartoesAceitos,
                                       TKacTEFModalidadeFinanciamento financiamento, int parcelas,
                                       const QDate& dataPreDatado, const QString& dadosAdicionais) {
    QString linha = QStringLiteral("EfetuarPagamento( ") + identificadorTransacao + QStringLiteral(", ") +
                    ValorDuasCasas(valorPagto) + QStringLiteral(", ") + Nome(modalidade) + QStringLiteral(", ") +
                    Nome(financiamento) + QStringLiteral(", ") + Nome(cartoesAceitos);
    if (parcelas != 0) linha += QStringLiteral(", ") + QString::number(parcelas);
    if (dataPreDatado.isValid()) linha += QStringLiteral(", ") + dataPreDatado.toString(QStringLiteral("dd/MM/yyyy"));
    if (!dadosAdicionais.isEmpty()) linha += QStringLiteral(", ") + dadosAdicionais;
    GravarLog(linha + QStringLiteral(" )"));
    if (!Inicializado()) DoException(QStringLiteral("Componente não está inicializado"));
    // Set before the operation starts, so the identifier is in place by the time the response is
    // stored at the end.
    fRespostasTEF->SetIdentificadorTransacao(identificadorTransacao);
    return ExecutarOperacao(TKacTEFAPIMetodo::tefmtdPagamento, [&] {
        return fpTEFAPIClass->EfetuarPagamento(valorPagto, modalidade, cartoesAceitos, financiamento, parcelas,
                                               dataPreDatado, dadosAdicionais);
    });
}

bool TKacTEFAPIComum::EfetuarAdministrativa(TKacTEFOperacao operacao, const QString& identificadorTransacao) {
    GravarLog(QStringLiteral("EfetuarAdministrativa( %1, %2 )").arg(Nome(operacao), identificadorTransacao));
    if (!Inicializado()) DoException(QStringLiteral("Componente não está inicializado"));
    fRespostasTEF->SetIdentificadorTransacao(identificadorTransacao);
    return ExecutarOperacao(TKacTEFAPIMetodo::tefmtdAdministrativa,
                            [&] { return fpTEFAPIClass->EfetuarAdministrativa(operacao); });
}

// Same path as the overload above, but the operation is passed to the back end as free text
// instead of an enumerated value.
bool TKacTEFAPIComum::EfetuarAdministrativa(const QString& operacao, const QString& identificadorTransacao) {
    GravarLog(QStringLiteral("EfetuarAdministrativa( %1, %2 )").arg(operacao, identificadorTransacao));
    if (!Inicializado()) DoException(QStringLiteral("Componente não está inicializado"));
    fRespostasTEF->SetIdentificadorTransacao(identificadorTransacao);
    return ExecutarOperacao(TKacTEFAPIMetodo::tefmtdAdministrativa,
                            [&] { return fpTEFAPIClass->EfetuarAdministrativa(operacao); });
}

// Unlike payments and administrative operations, this leaves the identifier of the response list
// as it was.
bool TKacTEFAPIComum::CancelarTransacao(const QString& nsu, const QString& codigoAutorizacaoTransacao,
                                        const QDateTime& dataHoraTransacao, Currency valor,
                                        const QString& codigoFinalizacao, const QString& rede) {
    GravarLog(QStringLiteral("CancelarTransacao( %1, %2, %3, %4, %5, %6 )")
                  .arg(nsu, codigoAutorizacaoTransacao,
                       dataHoraTransacao.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), ValorDuasCasas(valor),
                       codigoFinalizacao, rede));
    if (!Inicializado()) DoException(QStringLiteral("Componente não está inicializado"));
    return ExecutarOperacao(TKacTEFAPIMetodo::tefmtdCancelamento, [&] {
        return fpTEFAPIClass->CancelarTransacao(nsu, codigoAutorizacaoTransacao, dataHoraTransacao, valor,
                                                codigoFinalizacao, rede);
    });
}

// Tells the back end first and touches the stored response only if that call did not throw, so a
// failed confirmation stays pending in the list. When no stored response matches, the back end has
// still been told, but no event is raised.
void TKacTEFAPIComum::FinalizarTransacao(const QString& rede, const QString& nsu, const QString& codigoFinalizacao,
                                         const QString& documento, TKacTEFStatusTransacao status) {
    GravarLog(QStringLiteral("    FinalizarTransacao( %1, %2, %3, %4, %5 )")
                  .arg(rede, nsu, codigoFinalizacao, documento, Nome(status)));
    if (!Inicializado()) DoException(QStringLiteral("Componente não está inicializado"));
    fpTEFAPIClass->FinalizarTransacao(rede, nsu, codigoFinalizacao, documento, status);
    const int i = fRespostasTEF->AcharTransacao(rede, nsu, codigoFinalizacao, documento);
    if (i < 0) return;
    TKacTEFResp& resposta = fRespostasTEF->Items(i);
    fRespostasTEF->AtualizarTransacaoComTerceiraPerna(resposta);
    if (QuandoFinalizarTransacao) {
        GravarLog(QStringLiteral("      QuandoFinalizarTransacao"));
        QuandoFinalizarTransacao(resposta, status);
    }
}

// Applies the status to the last response, so that response must describe the intended transaction
// when this is called.
void TKacTEFAPIComum::FinalizarTransacao(TKacTEFStatusTransacao status) {
    GravarLog(QStringLiteral("  FinalizarTransacao( %1 )").arg(Nome(status)));
    const TKacTEFResp& r = UltimaRespostaTEF();
    FinalizarTransacao(r.Rede, r.NSU, r.Finalizacao, r.DocumentoVinculado, status);
}

// Works on the last response, which the caller has to load beforehand. With tefpenPerguntar
// nothing is settled here: the handler decides. The other two settings resolve at once, with a
// status that depends on start-up; a reversal uses tefstsErroEnergia while initialising and
// tefstsErroDiverso afterwards.
void TKacTEFAPIComum::ProcessarTransacaoPendente(const QString& msgErro) {
    GravarLog(QStringLiteral("ProcessarTransacaoPendente( %1 )").arg(msgErro));
    switch (fTratamentoTransacaoPendente) {
    case TKacTEFTratamentoTransacaoPendente::tefpenPerguntar:
        GravarLog(QStringLiteral("  QuandoDetectarTransacaoPendente"));
        if (QuandoDetectarTransacaoPendente) QuandoDetectarTransacaoPendente(UltimaRespostaTEF(), msgErro);
        break;
    case TKacTEFTratamentoTransacaoPendente::tefpenEstornar:
        ResolverTransacaoPendente(fpInicializando ? TKacTEFStatusTransacao::tefstsErroEnergia
                                                  : TKacTEFStatusTransacao::tefstsErroDiverso);
        break;
    case TKacTEFTratamentoTransacaoPendente::tefpenConfirmar:
        ResolverTransacaoPendente(fpInicializando ? TKacTEFStatusTransacao::tefstsSucessoManual
                                                  : TKacTEFStatusTransacao::tefstsSucessoAutomatico);
        break;
    }
}

// Resolves the transaction held in the last response. As in FinalizarTransacao, the back end goes
// first, so an exception leaves the stored state unchanged and raises no event.
void TKacTEFAPIComum::ResolverTransacaoPendente(TKacTEFStatusTransacao status) {
    GravarLog(QStringLiteral("ResolverOperacaoPendente( %1 )").arg(Nome(status)));
    fpTEFAPIClass->ResolverTransacaoPendente(status);
    TKacTEFResp& ultima = UltimaRespostaTEF();
    fRespostasTEF->AtualizarTransacaoComTerceiraPerna(ultima);
    // The last response is a copy: the stored entry of the same file follows it.
    for (int i = 0; i < fRespostasTEF->Count(); ++i) {
        TKacTEFResp& r = fRespostasTEF->Items(i);
        // The empty check matters: without it, a last response that has no backup file would match
        // every stored entry that has none either, and all of them would be marked as confirmed.
        if (!ultima.ArqBackup().isEmpty() && r.ArqBackup() == ultima.ArqBackup()) r.SetCNFEnviado(true);
    }
    if (QuandoFinalizarTransacao) {
        GravarLog(QStringLiteral("      QuandoFinalizarTransacao"));
        QuandoFinalizarTransacao(ultima, status);
    }
}

// Loads through the back end, which may bring its own way of finding pending responses.
// CarregarRespostasDoDiretorioTrabalho goes straight to the list instead.
void TKacTEFAPIComum::CarregarRespostasPendentes() {
    GravarLog(QStringLiteral("CarregarRespostasPendentes"));
    fpTEFAPIClass->CarregarRespostasPendentes(*fRespostasTEF);
}

void TKacTEFAPIComum::AbortarTransacaoEmAndamento() {
    GravarLog(QStringLiteral("AbortarTransacaoEmAndamento"));
    fpTEFAPIClass->AbortarTransacaoEmAndamento();
}

void TKacTEFAPIComum::LimparRespostasTEF() {
    GravarLog(QStringLiteral("LimparRespostasTEF"));
    fRespostasTEF->LimparRespostasTEF();
}

void TKacTEFAPIComum::CarregarRespostasDoDiretorioTrabalho() {
    GravarLog(QStringLiteral("CarregarRespostasDoDiretorioTrabalho"));
    fRespostasTEF->CarregarRespostasDoDiretorioTrabalho();
}

// A response is pending when it asks for confirmation and none has been sent. Each entry is copied
// into the last response first, because the methods called from here act on that one. After the
// loop the last response therefore holds the final entry visited, not the result of the latest
// operation.
void TKacTEFAPIComum::VerificarTransacoesPendentes() {
    GravarLog(QStringLiteral("VerificarTransacoesPendentes: %1").arg(fRespostasTEF->Count()));
    for (int i = 0; i < fRespostasTEF->Count(); ++i) {
        UltimaRespostaTEF().Assign(fRespostasTEF->Items(i));
        const TKacTEFResp& r = UltimaRespostaTEF();
        if (r.Confirmar && !r.CNFEnviado())
            ProcessarTransacaoPendente(QStringLiteral("Transação Pendente.\nRede: %1\nNSU: %2").arg(r.Rede, r.NSU));
    }
}

void TKacTEFAPIComum::ConfirmarTransacoesPendentes() {
    GravarLog(QStringLiteral("ConfirmarTransacoesPendentes"));
    FinalizarTransacoesPendentes(fpInicializando ? TKacTEFStatusTransacao::tefstsSucessoManual
                                                 : TKacTEFStatusTransacao::tefstsSucessoAutomatico);
}

void TKacTEFAPIComum::EstornarTransacoesPendentes() {
    GravarLog(QStringLiteral("EstornarTransacoesPendentes"));
    FinalizarTransacoesPendentes(fpInicializando ? TKacTEFStatusTransacao::tefstsErroEnergia
                                                 : TKacTEFStatusTransacao::tefstsErroDiverso);
}

// Applies one status to every pending response and then closes the sale. Entries stay in the list,
// so the index can advance normally, and those already confirmed are passed over.
void TKacTEFAPIComum::FinalizarTransacoesPendentes(TKacTEFStatusTransacao status) {
    GravarLog(QStringLiteral("FinalizarTransacoesPendentes( %1 )").arg(Nome(status)));
    for (int i = 0; i < fRespostasTEF->Count(); ++i) {
        const TKacTEFResp& r = fRespostasTEF->Items(i);
        if (r.Confirmar && !r.CNFEnviado()) {
            // Copies are taken because FinalizarTransacao receives references and, while it runs,
            // updates the stored entry and calls a handler.
            const QString rede = r.Rede, nsu = r.NSU, finalizacao = r.Finalizacao, documento = r.DocumentoVinculado;
            FinalizarTransacao(rede, nsu, finalizacao, documento, status);
        }
    }
    FinalizarVenda();
}

// Clears what an earlier run left behind, in two passes. The first settles everything except
// confirmed payments: pending payments are reversed and other pending responses confirmed. The
// second requests cancellation of the confirmed payments, so these new operations start only after
// the pending ones are dealt with.
void TKacTEFAPIComum::CancelarOuEstornarTransacoesDiretorioTrabalho() {
    GravarLog(QStringLiteral("CancelarOuEstornarTransacoesDiretorioTrabalho( %1 )").arg(DiretorioTrabalho()));
    fpTEFAPIClass->CarregarRespostasPendentes(*fRespostasTEF);
    // The loop walks a copy because cancellations are operations themselves and may add their own
    // responses to the main list; those must not be handled here as leftovers.
    TKacTEFAPIRespostas copia(fpTEFAPIClass->TEFRespClass(), DiretorioTrabalho(), false, false);
    copia.Assign(*fRespostasTEF);
    // With a confirmed payment A, a pending payment B and a pending ADM response C, pass 1 skips
    // A, reverses B at index 1, then confirms C, which has moved to index 1. Pass 2 cancels A at
    // index 0.
    for (int passo = 1; passo <= 2 && copia.Count() > 0; ++passo) {
        int i = 0;
        while (i < copia.Count()) {
            const TKacTEFResp r = copia.Items(i);
            const bool pagamento = r.Header == u"CRT";
            if (passo == 1 && pagamento && r.CNFEnviado()) {
                ++i;
                continue;
            }
            // A response that matches neither branch, such as one that needs no confirmation or a
            // confirmed ADM one, is just removed from the lists.
            if (r.CNFEnviado() && pagamento)
                CancelarTransacao(r.NSU, r.CodigoAutorizacaoTransacao, r.DataHoraTransacaoLocal, r.ValorTotal,
                                  r.Finalizacao, r.Rede);
            else if (!r.CNFEnviado() && r.Confirmar)
                FinalizarTransacao(r.Rede, r.NSU, r.Finalizacao, r.DocumentoVinculado,
                                   !pagamento        ? TKacTEFStatusTransacao::tefstsSucessoManual
                                   : fpInicializando ? TKacTEFStatusTransacao::tefstsErroEnergia
                                                     : TKacTEFStatusTransacao::tefstsErroDiverso);
            // Removing the same index from both lists keeps them aligned. The index is not
            // advanced, since the next entry has moved into this position.
            copia.ApagarRespostaTEF(i);
            fRespostasTEF->ApagarRespostaTEF(i);
        }
    }
    FinalizarVenda();
}

// With no responses in the list the back end is not called at all.
void TKacTEFAPIComum::FinalizarVenda() {
    if (fRespostasTEF->Count() == 0) return;
    GravarLog(QStringLiteral("FinalizarVenda"));
    fpTEFAPIClass->FinalizarVenda();
}

// --- Interactive component -------------------------------------------------------------------

TKacTEFAPI::TKacTEFAPI() {
    // The base constructor has already installed the non-interactive back end. It is replaced here
    // because TEF() needs the interactive type, and the response objects are then rebuilt from the
    // new factory.
    TrocarBackEnd(std::make_unique<TKacTEFAPIClass>(this));
    CriarObjetosResposta();
}

// The static_cast makes no run-time check, so any back end given to TrocarBackEnd in this class
// must derive from TKacTEFAPIClass.
TKacTEFAPIClass& TKacTEFAPI::TEF() const { return static_cast<TKacTEFAPIClass&>(*fpTEFAPIClass); }

// Choosing the current model again does nothing. The initialised check comes before the swap, so a
// refused change keeps the old back end. Models other than tefApiCliSiTEF get the generic one,
// whose pin-pad methods mostly throw.
void TKacTEFAPI::SetModelo(TKacTEFAPITipo modelo) {
    if (modelo == fTEFModelo) return;
    GravarLog(QStringLiteral("SetModelo( %1 )").arg(Nome(modelo)));
    RecusarSeInicializado(QStringLiteral("Modelo"));
    if (modelo == TKacTEFAPITipo::tefApiCliSiTEF)
        TrocarBackEnd(std::make_unique<TKacTEFAPIClassCliSiTef>(this));
    else
        TrocarBackEnd(std::make_unique<TKacTEFAPIClass>(this));
    fTEFModelo = modelo;
    RespostasTEF().LimparRespostasTEF();
    CriarObjetosResposta();
}

// The interface handlers are checked after the base initialisation, so the back end is already
// running when one is found missing and has to be shut down before the error goes on.
void TKacTEFAPI::Inicializar() {
    TKacTEFAPIComum::Inicializar();
    try {
        if (!QuandoExibirMensagem) DoException(EventoNaoImplementado(QStringLiteral("QuandoExibirMensagem")));
        if (!QuandoPerguntarMenu) DoException(EventoNaoImplementado(QStringLiteral("QuandoPerguntarMenu")));
        if (!QuandoPerguntarCampo) DoException(EventoNaoImplementado(QStringLiteral("QuandoPerguntarCampo")));
    } catch (...) {
        if (fpTEFAPIClass->Inicializado()) fpTEFAPIClass->DesInicializar();
        throw;
    }
    // Without a handler to show the QR code, the pin-pad is the remaining choice, and it replaces
    // whatever ExibicaoQRCode held.
    if (!QuandoExibirQRCode) ExibicaoQRCode = TKacTEFAPIExibicaoQRCode::qrapiExibirPinPad;
}

void TKacTEFAPI::ExibirMensagemPinPad(const QString& mensagem) {
    GravarLog(QStringLiteral("ExibirMensagemPinPad( %1 )").arg(mensagem));
    TEF().ExibirMensagemPinPad(LinhasMensagemPinPad(mensagem));
}

QString TKacTEFAPI::ObterDadoPinPad(TKacTEFAPIDadoPinPad tipoDado, int timeOut, int minLen, int maxLen) {
    GravarLog(
        QStringLiteral("ObterDadoPinPad( %1, %2, %3, %4 )").arg(Nome(tipoDado)).arg(timeOut).arg(minLen).arg(maxLen));
    const QString r = TEF().ObterDadoPinPad(tipoDado, timeOut, minLen, maxLen);
    GravarLog(QStringLiteral("   ") + r);
    return r;
}

int TKacTEFAPI::MenuPinPad(const QString& titulo, const QStringList& opcoes, int timeOut) {
    GravarLog(QStringLiteral("MenuPinPad( %1\n%2 )").arg(titulo, opcoes.join(u'\n')));
    const int r = TEF().MenuPinPad(titulo, opcoes, timeOut);
    GravarLog(QStringLiteral("   %1").arg(r));
    return r;
}

uint8_t TKacTEFAPI::VerificarPresencaPinPad() {
    GravarLog(QStringLiteral("VerificarPresencaPinPad"));
    const uint8_t r = TEF().VerificarPresencaPinPad();
    GravarLog(QStringLiteral("   %1").arg(r));
    return r;
}

void TKacTEFAPI::ObterListaImagensPinPad(QStringList& lista) {
    GravarLog(QStringLiteral("ObterListaImagensPinPad"));
    // Emptied first, so names from an earlier call do not mix with the new ones.
    lista.clear();
    TEF().ObterListaImagensPinPad(lista);
    GravarLog(QStringLiteral("   ") + lista.join(u','));
}

void TKacTEFAPI::ObterDimensoesVisorPinPad(uint16_t& largura, uint16_t& altura) {
    GravarLog(QStringLiteral("ObterDimensoesVisorPinPad"));
    TEF().ObterDimensoesVisorPinPad(largura, altura);
    GravarLog(QStringLiteral("  Width: %1, Height: %2").arg(largura).arg(altura));
}

// Showing, deleting and loading all pass the name through NomeImagemPinPad, so an image loaded as
// "logo" is found again as LOGO0000. Skipping that in one of them would break the match.
void TKacTEFAPI::ExibirImagemPinPad(const QString& nomeImagem) {
    GravarLog(QStringLiteral("ExibirImagemPinPad( %1 )").arg(nomeImagem));
    TEF().ExibirImagemPinPad(NomeImagemPinPad(nomeImagem));
}

void TKacTEFAPI::ApagarImagemPinPad(const QString& nomeImagem) {
    GravarLog(QStringLiteral("ApagarImagemPinPad( %1 )").arg(nomeImagem));
    TEF().ApagarImagemPinPad(NomeImagemPinPad(nomeImagem));
}

void TKacTEFAPI::CarregarImagemPinPad(const QString& nomeImagem, const QByteArray& imagem,
                                      TKacTEFAPIImagemPinPad tipoImagem) {
    GravarLog(QStringLiteral("CarregarImagemPinPad( %1, %2 bytes )").arg(nomeImagem).arg(imagem.size()));
    TEF().CarregarImagemPinPad(NomeImagemPinPad(nomeImagem), imagem, tipoImagem);
}

// A blank path is ignored, while a path that cannot be read throws. The format is taken from the
// extension, not the content: "png" in any letter case gives imgPNG and everything else imgJPG.
// The overload above then does the sending.
void TKacTEFAPI::CarregarImagemPinPad(const QString& nomeImagem, const QString& arquivo) {
    GravarLog(QStringLiteral("CarregarImagemPinPad( %1, %2 )").arg(nomeImagem, arquivo));
    if (arquivo.trimmed().isEmpty()) return;
    QFile f(arquivo);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        DoException(QStringLiteral("Arquivo %1 não Encontrado").arg(arquivo));
    const auto tipo = QFileInfo(arquivo).suffix().compare(u"png", Qt::CaseInsensitive) == 0
                          ? TKacTEFAPIImagemPinPad::imgPNG
                          : TKacTEFAPIImagemPinPad::imgJPG;
    CarregarImagemPinPad(nomeImagem, f.readAll(), tipo);
}

// Blank data sends an empty message to the display instead of a code. Otherwise the code is drawn,
// encoded as PNG in memory, loaded and then shown; loading has to come first because display works
// by image name.
void TKacTEFAPI::ExibirQRCodePinPad(const QString& dadosQRCode, const QString& nomeImg, int tamanho) {
    if (dadosQRCode.trimmed().isEmpty()) {
        ExibirMensagemPinPad(QString());
        return;
    }
    if (tamanho <= 0) {
        uint16_t largura = 0, altura = 0;
        ObterDimensoesVisorPinPad(largura, altura);
        // The code is square, so the smaller side decides, less 20 pixels: a 128 by 64 display
        // gives 44.
        tamanho = std::min(largura, altura) - 20;
    }
    const QImage qr = Impressao::ImagemQRCode(dadosQRCode).scaled(tamanho, tamanho);
    QByteArray png;
    QBuffer saida(&png);
    saida.open(QIODevice::WriteOnly);
    qr.save(&saida, "PNG");
    // Zero filling gives an empty name a usable value, 00000000, and "qr" becomes QR000000. Longer
    // names are not cut here; the load and show calls shorten them in the same way.
    const QString nome = nomeImg.trimmed().leftJustified(8, u'0').toUpper();
    CarregarImagemPinPad(nome, png, TKacTEFAPIImagemPinPad::imgPNG);
    ExibirImagemPinPad(nome);
}

QString TKacTEFAPI::VersaoAPI() {
    GravarLog(QStringLiteral("VersaoAPI"));
    const QString r = TEF().VersaoAPI();
    GravarLog(QStringLiteral("   ") + r);
    return r;
}

} // namespace Kestro::PDV::TEF
