/*
 * Runs CliSiTef's administrative menu in a reserved session and settles the confirmation it may
 * leave owed. TAdministrarSiTefKac reserves the session, runs the menu once and turns the last
 * response into a record with a JSON content; Confirmar then compares the live responses with that
 * record before it confirms. RegularizarAdministracaoSiTef is the road after an interruption,
 * working from the journal row, the session's responses and the library's pending count. A
 * process-wide counter tells whether an adapter holds the session.
 */
#include "payments/tef/AdaptadoresAdministracaoSiTefKac.h"

#include <QDate>
#include <QDateTime>
#include <atomic>

#include "foundation/config/CodificacaoTexto.h"
#include "payments/tef/CliSiTef.h"
#include "payments/tef/RespostaSiTef.h"
#include "payments/tef/RespostasTEF.h"
#include "sale/JsonCompacto.h"

namespace Kestro::PDV::TEF {

using Infraestrutura::ConverterTextoAnsiSemPerda;

namespace {

// Adapters of this process holding the session for an operation.
std::atomic<int> EmCurso{0};

[[noreturn]] void Recusar(const char* mensagem) { throw EAdministracaoSiTef(QString::fromUtf8(mensagem)); }

QString Momento(const TKacTEFResp& r) { return r.LeInformacao(Interno::Campo, Interno::Momento).AsString().trimmed(); }

QString Via(const QStringList& linhas) {
    const QString texto = linhas.join(u'\n');
    return texto.trimmed().isEmpty() ? QString() : texto;
}

// Owed a confirmation: the response asks for one and none has been marked as sent. Every search
// for pending work in this file uses this test.
bool Pendente(const TKacTEFResp& r) { return r.Confirmar && !r.CNFEnviado(); }

void Logico(Vendas::TEscritorJson& e, QStringView nome, bool valor) {
    e.Chave(nome);
    e.Logico(valor);
}

// The content of a response at a version: version 2 lacks the cancellation
// modality; version 1 also the cancelled date, card kinds and SiTef session.
QString Conteudo(const TPedidoAdministracaoSiTef& p, const TKacTEFResp& r, const TConfiguracaoSessaoSiTef& c,
                 const QString& momento, int versao) {
    // The same function serves the first capture and later comparisons with a stored content, so
    // names, order and number forms at an existing version have to stay as they are; a change
    // would make older records differ from the very response they came from. A new member belongs
    // behind a higher version.
    Vendas::TEscritorJson e;
    e.IniciarObjeto();
    e.Membro(u"origem", QString::fromLatin1(OrigemKacAdministracao));
    e.Membro(u"versao", versao);
    e.Membro(u"pedido", p.ID);
    e.Membro(u"cnpj", p.CNPJ);
    e.Membro(u"rota", p.Rota);
    e.Membro(u"terminal", p.Terminal);
    e.Membro(u"operador", p.Operador);
    e.Membro(u"documento", r.DocumentoVinculado);
    e.Membro(u"data_documento", momento);
    Logico(e, u"sucesso", r.Sucesso);
    Logico(e, u"confirmar", r.Confirmar);
    e.Membro(u"rede", r.Rede);
    e.Membro(u"nsu", r.NSU);
    e.Membro(u"finalizacao", r.Finalizacao);
    e.Membro(u"funcao", r.LeInformacao(Interno::Campo, Interno::Funcao).AsString().trimmed());
    e.Membro(u"autorizacao", r.CodigoAutorizacaoTransacao);
    Logico(e, u"aprovada", r.TransacaoAprovada());
    Logico(e, u"cnf_enviado", r.CNFEnviado());
    e.Membro(u"valor_total", r.ValorTotal.TextoInvariante());
    e.Membro(u"valor_original", r.ValorOriginal.TextoInvariante());
    e.Membro(u"saque", r.Saque.TextoInvariante());
    e.Membro(u"desconto", r.Desconto.TextoInvariante());
    e.Membro(u"taxa_servico", r.TaxaServico.TextoInvariante());
    e.Membro(u"nsu_cancelado", r.NSUTransacaoCancelada);
    if (versao >= 3) e.Membro(u"modalidade_cancelamento", r.LeInformacao(110, 0).AsString().trimmed());
    if (versao >= 2) {
        e.Membro(u"data_cancelada", r.DataHoraTransacaoCancelada.isValid()
                                        ? r.DataHoraTransacaoCancelada.toString(QStringLiteral("yyyyMMdd"))
                                        : QString());
        Logico(e, u"credito", r.Credito);
        Logico(e, u"debito", r.Debito);
        e.Membro(u"ambiente_sitef", NomeAmbienteSiTef(c.Ambiente));
        e.Membro(u"servidor_sitef", c.Servidor);
        e.Membro(u"loja_sitef", c.Loja);
        e.Membro(u"terminal_sitef", c.Terminal);
    }
    e.Membro(u"mensagem_operador", r.TextoEspecialOperador);
    e.Membro(u"via_cliente", Via(r.ImagemComprovante1aVia));
    e.Membro(u"via_loja", Via(r.ImagemComprovante2aVia));
    e.FimObjeto();
    return e.Resultado();
}

// Builds the record of a live response and refuses whatever cannot be tied to the request: another
// CNPJ or route, a response of another backend, or none at all, since the cast of a null pointer
// is null too. The content is made near the end, from a moment and document already checked, at
// the version the caller asks for.
TRespostaAdministracaoSiTef Ler(const TPedidoAdministracaoSiTef& p, const TKacTEFResp* resposta,
                                const TConfiguracaoSessaoSiTef& c, int versao) {
    p.Validar();
    c.Validar();
    if (p.CNPJ != c.CNPJ || p.Rota != c.Assinatura()) Recusar("Resposta administrativa de outra rota");
    const auto* r = dynamic_cast<const TKacTEFRespCliSiTef*>(resposta);
    if (!r) Recusar("Resposta administrativa nao pertence ao CliSiTef oficial");
    const QString momento = Momento(*r);
    // Exactly 14 digits are required because the confirmation later cuts the text by position,
    // eight for the date and six for the time; the parse then refuses impossible moments such as
    // 20250230101500.
    if (momento.size() != 14) Recusar("Data administrativa ausente no SDK");
    for (const QChar ch : momento)
        if (ch < u'0' || ch > u'9') Recusar("Data administrativa invalida no SDK");
    if (!QDateTime::fromString(momento, QStringLiteral("yyyyMMddHHmmss")).isValid())
        Recusar("Data administrativa invalida no SDK");
    TRespostaAdministracaoSiTef a;
    a.Sucesso = r->Sucesso;
    a.ExigeConfirmacao = r->Confirmar;
    a.Documento = r->DocumentoVinculado.trimmed();
    if (a.Documento.isEmpty()) Recusar("Documento administrativo ausente no SDK");
    a.Rede = r->Rede;
    a.NSU = r->NSU;
    a.ViaCliente = Via(r->ImagemComprovante1aVia);
    a.ViaLoja = Via(r->ImagemComprovante2aVia);
    if (a.ExigeConfirmacao && (!r->TransacaoAprovada() || r->CNFEnviado()))
        Recusar("Resposta nao representa operacao administrativa pendente de confirmacao");
    a.Conteudo = Conteudo(p, *r, c, momento, versao);
    a.Validar();
    return a;
}

// The version of a stored content (3 when unreadable: the comparison then fails by itself).
int VersaoConteudo(const QString& conteudo) {
    try {
        const Vendas::TValorJson v = Vendas::TValorJson::Ler(conteudo);
        int64_t versao = 0;
        const Vendas::TValorJson* m = v.EhObjeto() ? v.Membro(u"versao") : nullptr;
        if (m && m->Inteiro(versao) && versao >= 1 && versao <= 3) return int(versao);
    } catch (const Kestro::Exception&) {}
    return 3;
}

// The moment "yyyymmddhhnnss" the content keeps for the confirmation.
QString DataDocumento(const QString& conteudo) {
    // Unlike VersaoConteudo this lets a parse error out; an object without the member, or with
    // another type in it, gives an empty text.
    const Vendas::TValorJson v = Vendas::TValorJson::Ler(conteudo);
    const Vendas::TValorJson* m = v.EhObjeto() ? v.Membro(u"data_documento") : nullptr;
    return m && m->EhTexto() ? m->Texto() : QString();
}

} // namespace

bool AdministracaoSiTefEmCurso() { return EmCurso.load() > 0; }

TRespostaAdministracaoSiTef LerRespostaAdministrativaSiTef(const TPedidoAdministracaoSiTef& p,
                                                           const TKacTEFResp* resposta,
                                                           const TConfiguracaoSessaoSiTef& c) {
    return Ler(p, resposta, c, 3);
}

void ConferirRespostaAdministrativaSiTef(const TPedidoAdministracaoSiTef& p, const TRespostaAdministracaoSiTef& a,
                                         const TKacTEFResp* resposta, const TConfiguracaoSessaoSiTef& c) {
    a.Validar();
    // The live response is read at the version the record was stored with, so a version 1 record
    // is not compared with a version 3 text.
    const TRespostaAdministracaoSiTef atual = Ler(p, resposta, c, VersaoConteudo(a.Conteudo));
    if (!(atual == a)) Recusar("Resposta atual do SDK diverge do registro administrativo");
}

// ---- The adapter ------------------------------------------------------------------------------

TAdministrarSiTefKac::TAdministrarSiTefKac(TKacTEFAPI* API, TConfiguracaoSessaoSiTef Config, int Terminal)
    : FAPI(API), FConfig(std::move(Config)), FTerminal(Terminal) {
    if (!FAPI) throw EArgumentNilException(QStringLiteral("API"));
    if (FTerminal < 1 || FTerminal > 32767) Recusar("Terminal administrativo invalido");
    FConfig.Validar();
    ConferirSessaoSiTef(FAPI, FConfig);
}

TAdministrarSiTefKac::~TAdministrarSiTefKac() {
    // Reached with a reservation still held when an answer awaiting confirmation was never
    // confirmed. An exception leaving a destructor would end the program, hence the catch.
    try {
        Liberar();
    } catch (...) {
        // The session goes with the module; nothing more to release here.
    }
}

void TAdministrarSiTefKac::Liberar() {
    // May be called repeatedly: the token and the count are settled before the release call, so if
    // that call throws, a second pass neither lowers the count again nor releases twice.
    if (FReserva == 0) return;
    const int token = FReserva;
    FReserva = 0;
    --EmCurso;
    LiberarReservaSiTef(FAPI, token);
}

void TAdministrarSiTefKac::ConferirPedido(const TPedidoAdministracaoSiTef& p) const {
    p.Validar();
    bool numero = false;
    // The operator is compared as a number, so "0007" in the configuration matches 7 in the
    // request, and a text that is no number is refused.
    const int operador = FConfig.Operador.trimmed().toInt(&numero);
    if (p.CNPJ != FConfig.CNPJ || p.Rota != FConfig.Assinatura() || p.Terminal != FTerminal || !numero ||
        p.Operador != operador)
        Recusar("Pedido administrativo diverge da sessao");
}

void TAdministrarSiTefKac::ExigirSessaoLivre() const {
    ConferirSessaoSiTef(FAPI, FConfig);
    if (FAPI->DadosTerminal.Operador != FConfig.Operador || !FAPI->Inicializado() || FAPI->EmTransacao())
        Recusar("Administracao exige sessao inicializada e livre do operador");
    // Confirmar repeats this cast without testing it and relies on this check having passed.
    auto* cliSiTef = dynamic_cast<TKacTEFAPIClassCliSiTef*>(&FAPI->BackEnd());
    if (!cliSiTef || !cliSiTef->TEFCliSiTefAPI().Inicializada()) Recusar("CliSiTef nao inicializado");
}

// Runs the menu at most once per adapter. FPedido is set just before the call and never cleared,
// so a run that failed midway cannot be started again here, while a refusal before that point
// releases the session and leaves the adapter usable. When the answer asks for confirmation the
// reservation is kept on return, because Confirmar requires it; in the other cases it is released.
TRespostaAdministracaoSiTef TAdministrarSiTefKac::Executar(const TPedidoAdministracaoSiTef& p) {
    ConferirPedido(p);
    if (FExecutando || !FPedido.isEmpty() || FReserva != 0)
        Recusar("Adaptador administrativo ja utilizado; concilie o resultado registrado");
    // Taken outside the try: if the reservation is refused, there is no token to release and no
    // count to lower.
    FReserva = ReservarSessaoSiTef(FAPI, FConfig);
    ++EmCurso;
    try {
        ExigirSessaoLivre();
        const TKacTEFAPIRespostas& respostas = FAPI->RespostasTEF();
        // A transaction still owed from before has to be settled first; once the menu had run,
        // Confirmar would refuse because of it.
        for (int i = 0; i < respostas.Count(); ++i)
            if (Pendente(respostas.Items(i)))
                Recusar("Sessao possui transacao pendente; concilie antes da administracao");
        FPedido = p.ID;
        FExecutando = true;
        bool ok = false;
        try {
            ok = FAPI->EfetuarAdministrativa(TKacTEFOperacao::tefopAdministrativo, p.ID);
        } catch (...) {
            FExecutando = false;
            throw;
        }
        FExecutando = false;
        if (FAPI->RespostasTEF().IdentificadorTransacao() != p.ID)
            Recusar("Identificador local mudou durante a administracao");
        TRespostaAdministracaoSiTef r = LerRespostaAdministrativaSiTef(p, &FAPI->UltimaRespostaTEF(), FConfig);
        if (ok != r.Sucesso) Recusar("Retorno administrativo diverge da resposta do SDK");
        FResposta = r;
        if (!r.ExigeConfirmacao) {
            // The last response asking for nothing does not prove that the earlier ones are
            // settled, so the whole list is looked at again.
            const TKacTEFAPIRespostas& depois = FAPI->RespostasTEF();
            for (int i = 0; i < depois.Count(); ++i)
                if (Pendente(depois.Items(i))) Recusar("Menu encerrou com transacao pendente; exige conciliacao");
            Liberar();
        }
        return r;
    } catch (...) {
        Liberar();
        throw;
    }
}

// Sends the one confirmation for the answer Executar captured. The record passed in must equal
// FResposta, and the live responses are compared with it again, so a session that moved on in
// between is refused. Whatever fails after the try begins releases the reservation, and with
// FReserva at 0 this adapter accepts no further attempt.
void TAdministrarSiTefKac::Confirmar(const TPedidoAdministracaoSiTef& p, const TRespostaAdministracaoSiTef& r) {
    ConferirPedido(p);
    r.Validar();
    if (FExecutando || FConfirmacaoIniciada || FReserva == 0 || FPedido != p.ID)
        Recusar("Administracao nao possui confirmacao exclusiva disponivel");
    if (!r.Sucesso || !r.ExigeConfirmacao || !(r == FResposta))
        Recusar("Confirmacao diverge da resposta administrativa capturada");
    try {
        ExigirSessaoLivre();
        TKacTEFAPIRespostas& respostas = FAPI->RespostasTEF();
        if (respostas.IdentificadorTransacao() != p.ID) Recusar("Sessao nao pertence mais a administracao");
        ConferirRespostaAdministrativaSiTef(p, r, &FAPI->UltimaRespostaTEF(), FConfig);
        int daResposta = -1;
        int quantas = 0;
        // Exactly one response must match by document, network and NSU. Settled responses of other
        // transactions are passed over, but another pending one stops the confirmation.
        for (int i = 0; i < respostas.Count(); ++i) {
            const TKacTEFResp& x = respostas.Items(i);
            if (x.DocumentoVinculado.trimmed() == r.Documento && x.Rede == r.Rede && x.NSU == r.NSU) {
                ConferirRespostaAdministrativaSiTef(p, r, &x, FConfig);
                daResposta = i;
                ++quantas;
            } else if (Pendente(x)) {
                Recusar("Outra transacao pendente impede confirmacao administrativa");
            }
        }
        if (quantas != 1) Recusar("Recupere a resposta administrativa unica antes de confirmar");

        const QString momento = DataDocumento(r.Conteudo);
        const QByteArray documento = ConverterTextoAnsiSemPerda(r.Documento);
        // "20250314153012" is cut into "20250314" and "153012".
        const QByteArray data = ConverterTextoAnsiSemPerda(momento.left(8));
        const QByteArray hora = ConverterTextoAnsiSemPerda(momento.mid(8, 6));
        const QByteArray parametros = ConverterTextoAnsiSemPerda(QString());
        auto* cliSiTef = dynamic_cast<TKacTEFAPIClassCliSiTef*>(&FAPI->BackEnd());
        // Set before the call: if the call throws, it is unknown whether the confirmation arrived,
        // and it must not be sent a second time from here.
        FConfirmacaoIniciada = true;
        cliSiTef->TEFCliSiTefAPI().FinalizaFuncaoSiTefInterativo(1, documento, data, hora, parametros);
        respostas.AtualizarTransacaoComTerceiraPerna(respostas.Items(daResposta));
    } catch (...) {
        Liberar();
        throw;
    }
    Liberar();
}

// ---- The supervised regularisation ----------------------------------------------------------

namespace {

// The pending query's entry (function 130, no file) of the library's
// transaction an administrative menu started, when nothing else of it
// survived: its document is the menu's start moment (yyMMddHHmmsszzz, never
// a payment's 12-digit number), not earlier than the journal's row; two
// such entries are ambiguous.
TKacTEFResp* SomenteNaConsultaDePendencias(TKacTEFAPIRespostas& respostas, const TAdministracaoSiTef& a) {
    // Leaves a minute of tolerance: for a row created at 10:00:30, entries from 09:59:30 on
    // qualify. Both moments are digit texts of equal length, so comparing them as text orders them
    // by time.
    const QString desde = a.CriadaEm.addSecs(-60).toString(QStringLiteral("yyyyMMddHHmmss"));
    TKacTEFResp* achada = nullptr;
    for (int i = 0; i < respostas.Count(); ++i) {
        TKacTEFResp& r = respostas.Items(i);
        const QString documento = r.DocumentoVinculado.trimmed();
        const QString momento = Momento(r);
        bool numerico = false;
        (void)documento.toLongLong(&numerico);
        // Document 250314153012123 has 15 digits; "20" plus its first twelve gives 20250314153012,
        // which must equal the entry's own moment.
        if (!SomenteConsultaPendenciasSiTef(r) || !Pendente(r) || documento.size() != 15 || !numerico ||
            momento.size() != 14 || QStringLiteral("20") + documento.left(12) != momento || momento < desde)
            continue;
        if (achada) Recusar("Respostas administrativas ambiguas na sessao");
        achada = &r;
    }
    return achada;
}

} // namespace

// Settles an operation whose end is not proven, taking the strongest evidence first. A stored
// answer or the operation's own response leads to the library's pending count, and then to a
// confirmation or to the proof that one arrived; a bare query entry still held is undone; failing
// these, the supervisor's reference closes the journal row. The session and journal checks come
// before the authorisation, and no journal row, response or library transaction is changed until
// it is given. raNenhuma means that a prompt was declined or not provided.
TRegularizacaoAdministracaoSiTef RegularizarAdministracaoSiTef(TRegistroAdministracaoSiTefFireDAC& registro,
                                                               TKacTEFAPI* API, const TConfiguracaoSessaoSiTef& Config,
                                                               const TAdministracaoSiTef& a,
                                                               const TOperacoesRegularizacaoAdministracaoSiTef& op) {
    if (!API) throw EArgumentNilException(QStringLiteral("API"));
    if (a.Estado == asSolicitada || a.Estado == asConcluida) Recusar("Operacao administrativa nao exige regularizacao");
    if (a.Comprovada()) Recusar("Operacao administrativa comprovada; recupere a conclusao");
    const bool gravada = !a.HashResposta.isEmpty();
    const TReservaSessaoSiTef reserva(*API, Config);
    ConferirSessaoSiTef(API, Config);
    auto* cliSiTef = dynamic_cast<TKacTEFAPIClassCliSiTef*>(&API->BackEnd());
    if (!API->Inicializado() || API->EmTransacao() || !cliSiTef || !cliSiTef->TEFCliSiTefAPI().Inicializada())
        Recusar("Administracao exige sessao inicializada e livre do operador");

    // The operation's own answer among the session's responses, still owed a confirmation.
    TKacTEFAPIRespostas& respostas = API->RespostasTEF();
    TKacTEFResp* propria = nullptr;
    for (int i = 0; i < respostas.Count(); ++i) {
        TKacTEFResp& r = respostas.Items(i);
        const bool daOperacao =
            r.LeInformacao(Interno::Campo, Interno::Identificador).AsString().trimmed() == a.Pedido.ID ||
            (gravada && r.DocumentoVinculado.trimmed() == a.Resposta.Documento && r.Rede == a.Resposta.Rede &&
             r.NSU == a.Resposta.NSU);
        if (!Pendente(r) || !daOperacao) continue;
        if (propria) Recusar("Respostas administrativas ambiguas na sessao");
        propria = &r;
    }
    if (!propria && !a.Pendente()) Recusar("Operacao administrativa nao exige regularizacao");
    // The weaker search by time runs only when both the stored answer and an own response are
    // lacking.
    TKacTEFResp* consulta = gravada || propria ? nullptr : SomenteNaConsultaDePendencias(respostas, a);

    int supervisor = 0;
    if (!op.AutorizarSupervisor || !op.AutorizarSupervisor(supervisor))
        return TRegularizacaoAdministracaoSiTef::raNenhuma;
    if (consulta) {
        // Killed between SiTef's NSU and the safety copy: nobody saw an answer,
        // so the library undoes it (as a payment in that state) before the journal lets it go.
        const QString documento = consulta->DocumentoVinculado.trimmed();
        const QString momento = Momento(*consulta);
        // Above 0 the transaction is still held and is undone; 0 and -13 go on as nothing held;
        // another negative result, say -5, stops before anything is erased.
        const int pendentes = cliSiTef->TEFCliSiTefAPI().ObtemQuantidadeTransacoesPendentes(
            QDate::fromString(momento.left(8), QStringLiteral("yyyyMMdd")), ConverterTextoAnsiSemPerda(documento));
        if (pendentes != 0 && pendentes != -13 && pendentes < 1)
            throw EAdministracaoSiTef(
                QStringLiteral("Consulta de pendencias da CliSiTef inconclusiva (%1); tente de novo").arg(pendentes));
        if (pendentes > 0)
            cliSiTef->DesfazerRequisicao(ConverterTextoAnsiSemPerda(documento),
                                         ConverterTextoAnsiSemPerda(momento.left(8)),
                                         ConverterTextoAnsiSemPerda(momento.mid(8, 6)));
        // The entry's file goes before the journal: a kill in between leaves the operation to the acquirer's road.
        respostas.ApagarRespostaTEF(*consulta);
        // Without an undoing the flow leaves this block, skips the next one, since there is
        // neither a stored answer nor an own response, and ends at the supervisor's reference.
        if (pendentes > 0) {
            (void)registro.LiberarDesfeita(a.Pedido, supervisor, documento);
            return TRegularizacaoAdministracaoSiTef::raDesfeita;
        }
        // Nothing left at the library (undone before a kill): the acquirer says what was done.
    }
    if (gravada || propria) {
        const TRespostaAdministracaoSiTef resposta =
            gravada ? a.Resposta : LerRespostaAdministrativaSiTef(a.Pedido, propria, Config);
        const QString momento = gravada ? DataDocumento(resposta.Conteudo) : Momento(*propria);
        const int pendentes = cliSiTef->TEFCliSiTefAPI().ObtemQuantidadeTransacoesPendentes(
            QDate::fromString(momento.left(8), QStringLiteral("yyyyMMdd")),
            ConverterTextoAnsiSemPerda(resposta.Documento));
        if (pendentes > 0) {
            // The library still waits for it: the confirmation the crash cut off, journaled before the call.
            if (!gravada) (void)registro.GravarRespostaRecuperada(a.Pedido, resposta, supervisor);
            // The journal must hold the answer and then the start of the confirmation before the
            // library is called, so that a stop right after the call is met later by the
            // asConfirmando branch below. A row already in that state is not started again.
            if (a.Estado != asConfirmando) registro.IniciarConfirmacao(a.Pedido);
            cliSiTef->TEFCliSiTefAPI().FinalizaFuncaoSiTefInterativo(
                1, ConverterTextoAnsiSemPerda(resposta.Documento), ConverterTextoAnsiSemPerda(momento.left(8)),
                ConverterTextoAnsiSemPerda(momento.mid(8, 6)), ConverterTextoAnsiSemPerda(QString()));
            if (propria) respostas.AtualizarTransacaoComTerceiraPerna(*propria);
            (void)registro.RegistrarConfirmacaoEnviada(a.Pedido);
            (void)registro.Concluir(a.Pedido);
            return TRegularizacaoAdministracaoSiTef::raConfirmada;
        }
        if (pendentes != 0 && pendentes != -13)
            throw EAdministracaoSiTef(
                QStringLiteral("Consulta de pendencias da CliSiTef inconclusiva (%1); tente de novo").arg(pendentes));
        if (a.Estado == asConfirmando) {
            // The confirmation was journaled before its call and the library holds nothing for the document:
            // the call reached it (nothing here undoes a stored answer). Concluded, so its copies print.
            if (propria) respostas.AtualizarTransacaoComTerceiraPerna(*propria);
            (void)registro.ConcluirConfirmacaoComprovada(a.Pedido, supervisor);
            return TRegularizacaoAdministracaoSiTef::raConfirmada;
        }
    }
    // Nothing the library still holds: what was done is the acquirer's to say
    // (an operation released before keeps the reference it was released with).
    if (a.Pendente()) {
        // Reached with a count of 0 or -13 and no proof of a confirmation, or with nothing found
        // in the session at all. Declining the reference leaves the journal row open for another
        // attempt.
        QString referencia;
        if (!op.PerguntarReferencia || !op.PerguntarReferencia(a, referencia))
            return TRegularizacaoAdministracaoSiTef::raNenhuma;
        (void)registro.LiberarSupervisionada(a.Pedido, supervisor, referencia);
    }
    // For an operation released earlier this is the one change made on this path: its leftover
    // response is updated and the journal row stays as it was.
    if (propria) respostas.AtualizarTransacaoComTerceiraPerna(*propria);
    return TRegularizacaoAdministracaoSiTef::raLiberada;
}

} // namespace Kestro::PDV::TEF
