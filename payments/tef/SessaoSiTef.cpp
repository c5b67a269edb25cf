/*
 * Turns a checkout's card payment into a stored request bound to one SiTef route, and guards the
 * CliSiTef session that serves it. CriarSessaoSiTef freezes the configuration's signature in the
 * session, and InicializarSessaoSiTef starts the library once the caller has bound its handlers.
 * Preparing a request then copies the route and signature into it and takes its fiscal moment from
 * the component, after which CriarPedido renders it as the payment's recovery text. Later steps
 * read that text back and compare it with the configuration, the payment or the component's active
 * identifier. The reservation token in the session is the shared state that keeps two operations
 * from using it at once.
 */
#include "payments/tef/SessaoSiTef.h"

#include <QDir>
#include <QFile>

#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/core/Hash.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/Transacao.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "nfce/document/TextoXml.h"
#include "payments/FalhaPagamento.h"
#include "payments/internal/JsonPagamento.h"
#include "payments/internal/PedidoCriado.h"
#include "payments/tef/CliSiTef.h"
#include "sale/DataHora.h"
#include "sale/Valores.h"

namespace Kestro::PDV::TEF {

using Vendas::EConflitoVenda;
using Vendas::EVenda;
using Vendas::TEstadoPagamento;
using Vendas::TMeioPagamentoVenda;
using Vendas::TPagamentoVenda;
namespace J = Pagamentos::Interno;

namespace {

// Written as "origem" and required by DeJSON, so changing it makes the requests already stored
// unreadable.
const QString OrigemPedido = QStringLiteral("SITEF_PEDIDO");
// Stops at the second, so moments compared through it may differ in their milliseconds.
const QString FormatoMomento = QStringLiteral("yyyyMMddHHmmss");

// Empty text passes, as the loop finds nothing to refuse; ValidarRota therefore tests the length
// of 64 first.
bool Hexadecimal(const QString& texto) {
    for (const QChar c : texto)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
    return true;
}

bool EmBranco(const QString& texto) { return texto.trimmed().isEmpty(); }

bool Absoluto(const QString& pasta) { return !EmBranco(pasta) && QDir::isAbsolutePath(pasta); }

// Gives null both for a null session and for a component of another class. ConferirSessaoSiTef
// tests for null beforehand to report the two cases apart, while LiberarReservaSiTef treats them
// alike.
TSiTefComercial* Comercial(TKacTEFAPI* sessao) { return dynamic_cast<TSiTefComercial*>(sessao); }

[[noreturn]] void Divergente() {
    throw EConciliacaoSiTef(QStringLiteral("Sessao atual diverge da configuracao original"));
}

[[noreturn]] void ExternoDesativado() {
    throw EInvalidOpException(QStringLiteral("SiTef externo desativado na validacao local"));
}

// The local demonstration route of the validation mode and its CliSiTef.ini.
void ConferirRotaDemonstracao(const TConfiguracaoSessaoSiTef& c, const TValidacaoLocalSiTef& validacao) {
    const QString parametros = c.Parametros.trimmed();
    // One failed condition is enough to refuse. An unset variable reads as empty text, which
    // differs from "1", so the demonstration route has to be switched on explicitly.
    if (qgetenv("PDV_VALIDACAO_SITEF_DEMO") != "1" || c.Ambiente != TKacTEFAPIAmbiente::ambHomologacao ||
        c.Servidor.trimmed() != u"127.0.0.1" || c.Loja.trimmed() != u"00000000" ||
        !(parametros.isEmpty() || parametros == u"PortaPinPad=NENHUM"))
        ExternoDesativado();
    // A missing CliSiTef.ini is accepted; the content rules below apply to a file that exists.
    QFile ini(QDir(c.DiretorioDLL).filePath(QStringLiteral("CliSiTef.ini")));
    if (ini.exists()) {
        if (!ini.open(QIODevice::ReadOnly))
            throw EInvalidOpException(QStringLiteral("CliSiTef.ini invalido para o SitDemo local"));
        // Dropping carriage returns and trimming the ends lets a CR LF file or one with a final
        // line break match the forms below. Inside the text, the order of keys, blank lines and
        // spacing must still match exactly.
        const QString texto = QString::fromLatin1(ini.readAll()).remove(u'\r').trimmed();
        // The form with port 7 is accepted only together with a configuration that names port 7
        // and has no extra parameters, so file and configuration cannot point to different pin
        // pads.
        const bool aceito =
            texto == u"[PinPadCompartilhado]\nPorta=NENHUM" ||
            texto == u"[PinPadCompartilhado]\nPorta=NENHUM\n\n[Geral]\nTransacoesAdicionaisHabilitadas=29" ||
            (c.PortaPinPad.trimmed() == u"7" && c.Parametros.isEmpty() && texto == u"[PinPadCompartilhado]\nPorta=7");
        if (!aceito) throw EInvalidOpException(QStringLiteral("CliSiTef.ini invalido para o SitDemo local"));
    }
    // Runs whether or not the ini exists, and for both folders, since the library folder and the
    // working folder are configured separately.
    for (const QString& pasta : {c.DiretorioDLL, c.DiretorioTrabalho})
        Infraestrutura::ValidarBancoValidacaoLocal(validacao.Executavel,
                                                   QDir(pasta).filePath(QStringLiteral("contexto.fdb")));
}

} // namespace

// An undefined environment would also come out as HOMOLOGACAO. The callers here run the
// configuration's Validar beforehand, which refuses that value.
QString NomeAmbienteSiTef(TKacTEFAPIAmbiente ambiente) {
    return ambiente == TKacTEFAPIAmbiente::ambProducao ? QStringLiteral("PRODUCAO") : QStringLiteral("HOMOLOGACAO");
}

// ---- Configuration ----------------------------------------------------------------------------

void TConfiguracaoSessaoSiTef::Validar() const {
    // Length comes before content, so a punctuated CNPJ of 18 characters is refused for its length
    // and the digit test sees exactly 14 characters. The check digits are not computed.
    if (CNPJ.size() != 14 || CNPJSoftwareHouse.size() != 14)
        throw EArgumentException(QStringLiteral("CNPJ do estabelecimento/software house deve conter 14 digitos"));
    if (!Fiscal::NFe::EhSomenteDigitos(CNPJ) || !Fiscal::NFe::EhSomenteDigitos(CNPJSoftwareHouse))
        throw EArgumentException(QStringLiteral("CNPJ SiTef deve ser numerico"));
    // RazaoSocial, Operador, MensagemPinPad and Parametros are left out of this list and may be
    // blank.
    for (const QString* campo :
         {&Servidor, &Loja, &Terminal, &PortaPinPad, &NomeAplicacao, &NomeSoftwareHouse, &VersaoAplicacao})
        if (EmBranco(*campo)) throw EArgumentException(QStringLiteral("Configuracao SiTef incompleta"));
    // The field starts as ambNaoDefinido, so a configuration whose environment was never chosen
    // stops here instead of falling into one of the two.
    if (Ambiente != TKacTEFAPIAmbiente::ambHomologacao && Ambiente != TKacTEFAPIAmbiente::ambProducao)
        throw EArgumentException(QStringLiteral("Ambiente SiTef deve ser explicito"));
    if (!Absoluto(DiretorioTrabalho) || !Absoluto(DiretorioDLL))
        throw EArgumentException(QStringLiteral("Diretorios SiTef devem ser absolutos"));
}

QString TConfiguracaoSessaoSiTef::Assinatura() const {
    // An invalid configuration throws here, so no signature exists for an incomplete route.
    Validar();
    Vendas::TEscritorJson e;
    // Names, order and number format of these members are all hashed. Changing one alters the
    // signature of an unchanged configuration, and ConferirRota would then refuse the requests
    // already stored. Values go in untrimmed, so a trailing space in Servidor makes another route.
    e.IniciarObjeto();
    e.Membro(u"cnpj", CNPJ);
    e.Membro(u"cnpj_sh", CNPJSoftwareHouse);
    e.Membro(u"servidor", Servidor);
    e.Membro(u"loja", Loja);
    e.Membro(u"terminal", Terminal);
    e.Membro(u"ambiente", static_cast<int64_t>(Ambiente));
    e.Membro(u"pinpad", PortaPinPad);
    // The copy is needed because replace edits in place. "A=1\r\nB=2" and "A=1\nB=2" sign alike,
    // but an extra line break at the end still gives a different signature.
    e.Membro(u"parametros", QString(Parametros).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    e.FimObjeto();
    return Sha256Hex(e.Resultado());
}

void TConfiguracaoSessaoSiTef::ConferirRota(const TDadosPedidoSiTef& pedido) const {
    Validar();
    pedido.ValidarRota();
    // The signature is compared besides the plain fields because it also covers the software house
    // CNPJ, the pin pad port and the parameters, which the request does not store on their own.
    // The comparison is case-sensitive, although ValidarRota accepts hex digits in either case.
    if (pedido.CNPJEstabelecimento != CNPJ || pedido.Servidor != Servidor ||
        pedido.AmbienteSiTef != NomeAmbienteSiTef(Ambiente) || pedido.CodigoLoja != Loja ||
        pedido.TerminalSiTef != Terminal || pedido.AssinaturaRota != Assinatura())
        throw EVenda(QStringLiteral("Configuracao SiTef diverge da rota persistida; exige conciliacao"));
}

// ---- Request ----------------------------------------------------------------------------------

TDadosPedidoSiTef TDadosPedidoSiTef::IniciarNoCheckout(const QString& venda, int32_t terminal, int32_t finalizadora,
                                                       int32_t operacao, Currency valor,
                                                       const std::function<QString()>& gerarChave) {
    if (!gerarChave) throw EArgumentNilException(QStringLiteral("GerarChave"));
    // The result is not yet valid: document, store, SiTef terminal, finalizadora index and date
    // stay empty. The caller fills in all but the date before preparing, which supplies the date
    // and the route.
    TDadosPedidoSiTef p;
    p.Venda = venda;
    p.Pagamento = gerarChave();
    p.Chave = gerarChave();
    p.Terminal = terminal;
    p.Finalizadora = finalizadora;
    p.Operacao = operacao;
    p.Valor = valor;
    return p;
}

// One filled field is enough for true. That way a half-filled route is sent to ValidarRota and
// refused, rather than passing as a request with no route.
bool TDadosPedidoSiTef::PossuiRota() const {
    return !CNPJEstabelecimento.isEmpty() || !Servidor.isEmpty() || !AmbienteSiTef.isEmpty() ||
           !AssinaturaRota.isEmpty();
}

void TDadosPedidoSiTef::Validar() const {
    // Blankness is judged on trimmed text but length on the text as it stands, so surrounding
    // spaces count towards the limits of 36 and 100.
    if (EmBranco(Venda) || EmBranco(Pagamento) || EmBranco(Chave) || Venda.size() > 36 || Pagamento.size() > 36 ||
        Chave.size() > 100)
        throw EVenda(QStringLiteral("Pedido SiTef sem identidade comercial valida"));
    if (Terminal <= 0 || Finalizadora <= 0 || EmBranco(CodigoLoja) || EmBranco(TerminalSiTef) ||
        EmBranco(IndiceFinalizadora))
        throw EVenda(QStringLiteral("Loja, terminal e finalizadora SiTef obrigatorios"));
    if (Documento.isEmpty() || Documento.size() > 12 || Vendas::DataHoraParaMs(DataFiscal) <= 0 ||
        (Operacao != OperacaoSiTefQualquer && Operacao != OperacaoSiTefDebito && Operacao != OperacaoSiTefCredito))
        throw EVenda(QStringLiteral("Documento, data ou operacao SiTef invalidos"));
    // Digits are confirmed before the conversion, and at most 12 of them fit easily in 64 bits, so
    // the conversion cannot overflow. "000" passes this test and is refused by the next one as
    // zero.
    if (!Fiscal::NFe::EhSomenteDigitos(Documento)) throw EVenda(QStringLiteral("Documento SiTef deve ser numerico"));
    if (Documento.toLongLong() <= 0) throw EVenda(QStringLiteral("Documento SiTef deve ser positivo"));
    // Turns the money check's own exception into EVenda, so callers meet one type of refusal for a
    // bad request. The sign is tested separately afterwards, with the same message.
    try {
        Vendas::ValidarValorMonetario(Valor);
    } catch (const Vendas::EValorVenda&) {
        throw EVenda(QStringLiteral("Valor SiTef deve ser positivo"));
    }
    if (Valor.Raw() <= 0) throw EVenda(QStringLiteral("Valor SiTef deve ser positivo"));
    // A request with none of the four route fields passes, which keeps version 1 records readable.
    // Steps that need a route must call ValidarRota themselves.
    if (PossuiRota()) ValidarRota();
}

void TDadosPedidoSiTef::ValidarRota() const {
    if (CNPJEstabelecimento.size() != 14 || EmBranco(Servidor) ||
        (AmbienteSiTef != u"HOMOLOGACAO" && AmbienteSiTef != u"PRODUCAO") || AssinaturaRota.size() != 64)
        throw EVenda(QStringLiteral("Pedido SiTef sem rota persistida completa; exige analise"));
    if (!Fiscal::NFe::EhSomenteDigitos(CNPJEstabelecimento))
        throw EVenda(QStringLiteral("CNPJ da rota SiTef invalido"));
    if (!Hexadecimal(AssinaturaRota)) throw EVenda(QStringLiteral("Assinatura da rota SiTef invalida"));
}

// PrepararPedidoSiTefSessao refuses a request that has a date or a route field, so an earlier
// request goes through this copy before being prepared again. Identity, value, document, store and
// SiTef terminal are kept.
TDadosPedidoSiTef TDadosPedidoSiTef::SemVinculoDeRota() const {
    TDadosPedidoSiTef p = *this;
    p.DataFiscal = {};
    p.CNPJEstabelecimento.clear();
    p.Servidor.clear();
    p.AmbienteSiTef.clear();
    p.AssinaturaRota.clear();
    return p;
}

// Member order and formatting matter beyond reading: PodeRetomarCriado and RevalidarPedidoSiTef
// compare whole texts, so a rearranged member would look like a changed request.
QString TDadosPedidoSiTef::ParaJSON() const {
    Validar();
    Vendas::TEscritorJson e;
    e.IniciarObjeto();
    e.Membro(u"origem", OrigemPedido);
    // The signature alone can decide the version because Validar has just refused partial routes:
    // here the four fields are either all present or all empty.
    const bool versao2 = !AssinaturaRota.isEmpty();
    e.Membro(u"versao", versao2 ? 2 : 1);
    if (versao2) {
        e.Membro(u"cnpj_estabelecimento", CNPJEstabelecimento);
        e.Membro(u"servidor", Servidor);
        e.Membro(u"ambiente_sitef", AmbienteSiTef);
        e.Membro(u"assinatura_rota", AssinaturaRota);
    }
    e.Membro(u"venda", Venda);
    e.Membro(u"pagamento", Pagamento);
    e.Membro(u"chave", Chave);
    e.Membro(u"terminal", Terminal);
    e.Membro(u"finalizadora", Finalizadora);
    e.Membro(u"operacao", Operacao);
    e.Membro(u"documento", Documento);
    e.Membro(u"data_ms", Vendas::DataHoraParaMs(DataFiscal));
    e.Membro(u"valor", Valor.TextoInvariante());
    e.Membro(u"loja", CodigoLoja);
    e.Membro(u"terminal_sitef", TerminalSiTef);
    e.Membro(u"indice_finalizadora", IndiceFinalizadora);
    e.FimObjeto();
    return e.Resultado();
}

TDadosPedidoSiTef TDadosPedidoSiTef::DeJSON(const QString& texto) {
    const std::optional<J::TValorJson> o = J::LerObjeto(Pagamentos::ExtrairPedidoOriginal(texto));
    if (!o) throw EVenda(QStringLiteral("Pedido SiTef ilegivel"));
    const J::TValorJson* origem = o->Membro(u"origem");
    const J::TValorJson* versao = o->Membro(u"versao");
    // The version must be a JSON number; the string "2" is refused just below.
    const bool versao2 = versao && versao->EhNumero() && versao->Texto() == u"2";
    // The null tests stand before each use of the pointers and rely on short-circuit evaluation,
    // so a missing key gives the version error instead of a null access.
    if (!origem || !origem->EhTexto() || origem->Texto() != OrigemPedido || !versao || !versao->EhNumero() ||
        (versao->Texto() != u"1" && !versao2))
        throw EVenda(QStringLiteral("Versao do pedido SiTef nao suportada"));
    TDadosPedidoSiTef p;
    p.Venda = J::Texto(*o, u"venda");
    p.Pagamento = J::Texto(*o, u"pagamento");
    p.Chave = J::Texto(*o, u"chave");
    p.Terminal = J::Inteiro32(*o, u"terminal");
    p.Finalizadora = J::Inteiro32(*o, u"finalizadora");
    p.Operacao = J::Inteiro32(*o, u"operacao");
    p.Documento = J::Texto(*o, u"documento");
    p.DataFiscal = Vendas::MsParaDataHora(J::Inteiro(*o, u"data_ms"));
    p.Valor = J::Valor(*o, u"valor");
    p.CodigoLoja = J::Texto(*o, u"loja");
    p.TerminalSiTef = J::Texto(*o, u"terminal_sitef");
    p.IndiceFinalizadora = J::Texto(*o, u"indice_finalizadora");
    // Route keys are not read from a version 1 record. It comes back without a route, which
    // Validar accepts but CriarPedido and ConferirRota refuse.
    if (versao2) {
        p.CNPJEstabelecimento = J::Texto(*o, u"cnpj_estabelecimento");
        p.Servidor = J::Texto(*o, u"servidor");
        p.AmbienteSiTef = J::Texto(*o, u"ambiente_sitef");
        p.AssinaturaRota = J::Texto(*o, u"assinatura_rota");
        // Called directly because Validar skips the route when all four fields are empty; a
        // version 2 record with four empty texts would otherwise be accepted.
        p.ValidarRota();
    }
    p.Validar();
    return p;
}

Pagamentos::TPedidoPagamento TDadosPedidoSiTef::CriarPedido() const {
    Validar();
    // Validar alone lets a request without a route through. With this call the signature has 64
    // characters, so the text stored with a new payment is of version 2.
    ValidarRota();
    return Pagamentos::Interno::PedidoCriado(Venda, Pagamento, Chave, Finalizadora, TMeioPagamentoVenda::mpSiTef, Valor,
                                             QString(), ParaJSON());
}

// Compares the payment's own fields with this request; neither its state nor its recovery text is
// looked at.
void TDadosPedidoSiTef::Conferir(const Pagamentos::TPedidoPagamento& pedido) const {
    Validar();
    const TPagamentoVenda& p = pedido.Pagamento;
    if (pedido.Venda != Venda || p.ID != Pagamento || p.ChaveComando != Chave || p.IDFinalizadora != Finalizadora ||
        p.Valor != Valor || p.Meio != TMeioPagamentoVenda::mpSiTef)
        throw EVenda(QStringLiteral("Identidade SiTef diverge do pagamento persistido"));
}

// Identity is compared before state, so a started payment with another value throws instead of
// returning false. The recovery text includes the fiscal moment, so a created payment prepared
// again with a later stamp also throws, until RevalidarPedidoSiTef has stored the new date.
bool TDadosPedidoSiTef::PodeRetomarCriado(const TPagamentoVenda& persistido, const TPagamentoVenda& solicitado) {
    if (persistido.ChaveComando != solicitado.ChaveComando || persistido.IDFinalizadora != solicitado.IDFinalizadora ||
        persistido.Meio != solicitado.Meio || persistido.Valor != solicitado.Valor)
        throw EConflitoVenda(QStringLiteral("Pedido do checkout diverge do pagamento persistido"));
    if (persistido.Estado != TEstadoPagamento::epCriado) return false;
    if (persistido.DadosRecuperacao != solicitado.DadosRecuperacao)
        throw EConflitoVenda(QStringLiteral("Pedido SiTef mudou antes da retomada"));
    return true;
}

// ---- Session ----------------------------------------------------------------------------------

void TSiTefComercial::ProcessarTransacaoPendente(const QString& msgErro) {
    throw EConciliacaoSiTef(QStringLiteral("Pendencia SiTef exige conciliacao do pagamento persistido: ") + msgErro);
}

// The line to be logged is dropped and the call serves as the moment to blank the fields. The
// response is taken by reference so that the component's own object changes, not a copy.
void TSiTefComercial::GravarLog(const QString&) {
    // Typed card data never stays in the last response, whatever CliSiTef handed back.
    TKacTEFResp& ultima = UltimaRespostaTEF();
    for (const int campo : {512, 513, 514})
        ultima.Conteudo.GravaInformacao(campo, 0, QString());
}

std::unique_ptr<TSiTefComercial> CriarSessaoSiTef(const TConfiguracaoSessaoSiTef& config) {
    config.Validar();
    // The signature is computed once and kept with the session. If the configuration's route
    // settings change later, ConferirSessaoSiTef sees the difference and a new session has to be
    // created.
    auto s = std::make_unique<TSiTefComercial>(config.Assinatura());
    // Must come before the cast to TKacTEFAPIClassCliSiTef further down, which is unchecked and
    // relies on this model having been selected.
    s->SetModelo(TKacTEFAPITipo::tefApiCliSiTEF);
    // Empty on purpose of the start-up check: InicializarSessaoSiTef demands five handlers. This
    // one and the next are bound here; message, menu and field handlers are left to the caller.
    s->QuandoFinalizarOperacao = [](TKacTEFResp&) {};
    s->QuandoDetectarTransacaoPendente = [](TKacTEFResp&, const QString& mensagem) {
        throw EConciliacaoSiTef(QStringLiteral("Recupere a tentativa SiTef persistida: ") + mensagem);
    };
    // ConferirSessaoSiTef checks this setting again, along with the start-up handling, the storing
    // of responses and their keeping on a new identifier. A change to one of them here needs the
    // same change there, or each new session is refused as divergent.
    s->ConfirmarTransacaoAutomaticamente = false;
    s->SetTratamentoTransacaoInicializacao(TKacTEFTratamentoTransacaoInicializacao::tefopiNenhum);
    s->SetTratamentoTransacaoPendente(TKacTEFTratamentoTransacaoPendente::tefpenPerguntar);
    s->SetGravarRespostas(true);
    s->SetLimparRespostasQuandoNovoIdentificador(false);
    s->SetDiretorioTrabalho(config.DiretorioTrabalho);
    s->SetPathDLL(config.DiretorioDLL);

    s->DadosEstabelecimento.CNPJ = config.CNPJ;
    s->DadosEstabelecimento.SetRazaoSocial(config.RazaoSocial);
    s->DadosAutomacao.CNPJSoftwareHouse = config.CNPJSoftwareHouse;
    s->DadosAutomacao.SetNomeSoftwareHouse(config.NomeSoftwareHouse);
    s->DadosAutomacao.SetNomeAplicacao(config.NomeAplicacao);
    s->DadosAutomacao.SetVersaoAplicacao(config.VersaoAplicacao);
    s->DadosAutomacao.MensagemPinPad = config.MensagemPinPad;
    s->DadosTerminal.EnderecoServidor = config.Servidor;
    s->DadosTerminal.CodEmpresa = config.Loja;
    s->DadosTerminal.CodTerminal = config.Terminal;
    s->DadosTerminal.PortaPinPad = config.PortaPinPad;
    s->DadosTerminal.Operador = config.Operador;
    s->DadosTerminal.Ambiente = config.Ambiente;

    auto& cliSiTef = static_cast<TKacTEFAPIClassCliSiTef&>(s->TEF());
    cliSiTef.ParamAdicConfig().SetText(config.Parametros);
    cliSiTef.FinalizarTransacaoIndividual = false;
    return s;
}

void ConferirSessaoSiTef(TKacTEFAPI* sessao, const TConfiguracaoSessaoSiTef& config) {
    if (!sessao) throw EArgumentNilException(QStringLiteral("API"));
    config.Validar();
    const TSiTefComercial* s = Comercial(sessao);
    if (!s) throw EConciliacaoSiTef(QStringLiteral("Sessao SiTef nao foi criada pela configuracao comercial"));
    const TKacTEFAPIDadosTerminal& t = s->DadosTerminal;
    // The live fields are compared as well as the signature because they can be altered after
    // creation, while the signature still describes the settings the session was built from.
    if (s->AssinaturaRota() != config.Assinatura() || s->DadosEstabelecimento.CNPJ != config.CNPJ ||
        t.EnderecoServidor != config.Servidor || t.CodEmpresa != config.Loja || t.CodTerminal != config.Terminal ||
        t.Ambiente != config.Ambiente || s->DadosAutomacao.CNPJSoftwareHouse != config.CNPJSoftwareHouse ||
        t.PortaPinPad != config.PortaPinPad)
        Divergente();
    if (s->Modelo() != TKacTEFAPITipo::tefApiCliSiTEF || s->ConfirmarTransacaoAutomaticamente ||
        s->LimparRespostasQuandoNovoIdentificador() || !s->GravarRespostas() ||
        s->TratamentoTransacaoInicializacao() != TKacTEFTratamentoTransacaoInicializacao::tefopiNenhum)
        Divergente();
}

int ReservarSessaoSiTef(TKacTEFAPI* sessao, const TConfiguracaoSessaoSiTef& config) {
    ConferirSessaoSiTef(sessao, config);
    TSiTefComercial& s = *Comercial(sessao);
    // Atomic arithmetic wraps: a counter past the largest integer gives a token below 1.
    const int token = s.FSequenciaReserva.fetch_add(1) + 1;
    if (token <= 0) throw EConciliacaoSiTef(QStringLiteral("Recrie a sessao SiTef antes de continuar"));
    // The exchange succeeds only while the session is free and never waits. On failure it
    // overwrites this variable with the holder's token, hence a local. A refused attempt still
    // uses up a number: with token 1 holding, the second attempt draws 2 and fails, and the next
    // one draws 3.
    int livre = 0;
    if (!s.FReserva.compare_exchange_strong(livre, token))
        throw EConciliacaoSiTef(QStringLiteral("Sessao SiTef reservada por outra operacao"));
    // The reservation has to be given back by hand: when this throws inside the constructor of
    // TReservaSessaoSiTef, the object never exists and its destructor does not run.
    if (s.EmTransacao()) {
        LiberarReservaSiTef(sessao, token);
        throw EConciliacaoSiTef(QStringLiteral("SDK SiTef possui transacao ativa"));
    }
    return token;
}

void LiberarReservaSiTef(TKacTEFAPI* sessao, int token) {
    TSiTefComercial* s = Comercial(sessao);
    if (!s || token <= 0) throw EConciliacaoSiTef(QStringLiteral("Reserva SiTef invalida"));
    // The release works only if the stored token equals this one. With 3 holding, releasing 2
    // throws and leaves 3 in place; releasing 3 twice throws the second time, as the session is
    // then at 0.
    int esperado = token;
    if (!s->FReserva.compare_exchange_strong(esperado, 0))
        throw EConciliacaoSiTef(QStringLiteral("Reserva SiTef nao pertence a esta operacao"));
}

TReservaSessaoSiTef::TReservaSessaoSiTef(TKacTEFAPI& sessao, const TConfiguracaoSessaoSiTef& config)
    : FSessao(sessao), FToken(ReservarSessaoSiTef(&sessao, config)) {}

// Destructors are noexcept by default, so an exception leaving this one would end the program; a
// refused release is therefore swallowed.
TReservaSessaoSiTef::~TReservaSessaoSiTef() {
    try {
        LiberarReservaSiTef(&FSessao, FToken);
    } catch (const Kestro::Exception&) {
        // The token was taken here and is only ours to give back.
    }
}

TValidacaoLocalSiTef TValidacaoLocalSiTef::DoPrograma() {
    return {Infraestrutura::ModoValidacaoLocal(), Infraestrutura::CaminhoExecutavelPDV()};
}

void InicializarSessaoSiTef(TKacTEFAPI& sessao, const TConfiguracaoSessaoSiTef& config) {
    InicializarSessaoSiTef(sessao, config, TValidacaoLocalSiTef::DoPrograma());
}

void InicializarSessaoSiTef(TKacTEFAPI& sessao, const TConfiguracaoSessaoSiTef& config,
                            const TValidacaoLocalSiTef& validacao) {
    // Stands before the reservation and the library start, so in validation mode a refused route
    // never gets as far as Inicializar.
    if (validacao.Ativa) ConferirRotaDemonstracao(config, validacao);
    // Held until the function returns or throws. A caller that already holds the session's
    // reservation is refused here.
    const TReservaSessaoSiTef reserva(sessao, config);
    if (!sessao.QuandoExibirMensagem || !sessao.QuandoPerguntarMenu || !sessao.QuandoPerguntarCampo ||
        !sessao.QuandoFinalizarOperacao || !sessao.QuandoDetectarTransacaoPendente)
        throw EConciliacaoSiTef(QStringLiteral("Configure a interacao SiTef antes de inicializar a DLL"));
    // A second call skips the start but still goes through the checks around it.
    if (!sessao.Inicializado()) sessao.Inicializar();
    ConferirSessaoSiTef(&sessao, config);
}

TDadosPedidoSiTef PrepararPedidoSiTefSessao(TKacTEFAPI& sessao, const TDadosPedidoSiTef& novo,
                                            const TConfiguracaoSessaoSiTef& config) {
    ConferirSessaoSiTef(&sessao, config);
    // Demands a request without date or route, so an already prepared one cannot silently receive
    // a new moment. No reservation is taken here: the caller must hold one or use
    // PrepararPedidoSiTefReservado.
    if (novo.DataFiscal.isValid() || novo.PossuiRota() || sessao.EmTransacao() ||
        sessao.ConfirmarTransacaoAutomaticamente || sessao.LimparRespostasQuandoNovoIdentificador() ||
        sessao.Modelo() != TKacTEFAPITipo::tefApiCliSiTEF)
        throw EConciliacaoSiTef(QStringLiteral("Preparar exige pedido novo e sessao comercial sem operacao ativa"));
    TDadosPedidoSiTef p = novo;
    p.CNPJEstabelecimento = config.CNPJ;
    p.Servidor = config.Servidor;
    p.AmbienteSiTef = NomeAmbienteSiTef(config.Ambiente);
    p.AssinaturaRota = config.Assinatura();
    // A provisional moment, needed because Validar refuses a request without a date. The
    // component's own stamp replaces it below.
    p.DataFiscal = Kestro::Relogio::Agora();
    p.Validar();
    // Store and SiTef terminal come from the request, not from the configuration, so a mismatch is
    // caught here, before the component's identifier is touched.
    config.ConferirRota(p);
    sessao.RespostasTEF().SetIdentificadorTransacao(p.Documento);
    // The stamp exists only after the identifier has been set. Storing this exact moment is what
    // lets ConferirIdentificadorSiTef match request and component later.
    p.DataFiscal = sessao.RespostasTEF().DataHoraIdentificador();
    p.Validar();
    return p;
}

TDadosPedidoSiTef PrepararPedidoSiTefReservado(TKacTEFAPI& sessao, const TDadosPedidoSiTef& novo,
                                               const TConfiguracaoSessaoSiTef& config) {
    // Outlives the call below, so checks, identifier and stamp fall under one reservation. Calling
    // this while already holding the session throws; the unreserved function is meant for that
    // case.
    const TReservaSessaoSiTef reserva(sessao, config);
    return PrepararPedidoSiTefSessao(sessao, novo, config);
}

void ConferirIdentificadorSiTef(TKacTEFAPI& sessao, const TDadosPedidoSiTef& pedido,
                                const TConfiguracaoSessaoSiTef& config) {
    ConferirSessaoSiTef(&sessao, config);
    pedido.Validar();
    config.ConferirRota(pedido);
    const TKacTEFAPIRespostas& r = sessao.RespostasTEF();
    // Moments are compared as text down to the second: 10:15:30.120 and 10:15:30.900 match,
    // 10:15:31 does not.
    if (r.IdentificadorTransacao() != pedido.Documento ||
        r.DataHoraIdentificador().toString(FormatoMomento) != pedido.DataFiscal.toString(FormatoMomento))
        throw EConciliacaoSiTef(QStringLiteral("Identificador ativo do SDK diverge do pedido persistido"));
}

QString ProximoDocumentoSiTef(BancoDados::TConexao* conexao) {
    if (!conexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    BancoDados::TTransacao tx = conexao->IniciarTransacao();
    const int64_t valor = tx.ProximoValorGerador(QStringLiteral("GEN_PDV_SITEF_DOC"));
    // Confirmed before the range test, so a number refused below is already spent and the next
    // call draws another.
    tx.Confirmar();
    // The lower bound itself is refused: 100000000001 is the first number accepted and
    // 999999999999 the last. Each accepted number thus has exactly twelve digits, the most that
    // Validar allows in Documento.
    if (valor <= 100000000000LL || valor > 999999999999LL)
        throw EInvalidOpException(QStringLiteral("Sequencia de documentos SiTef fora do intervalo"));
    return QString::number(valor);
}

void RevalidarPedidoSiTef(Vendas::TServicoVendas* servico, const TDadosPedidoSiTef& novo,
                          Pagamentos::TPedidoPagamento& pedido) {
    if (!servico) throw EArgumentNilException(QStringLiteral("Servico"));
    novo.Validar();
    novo.ValidarRota();
    const Vendas::TDadosVenda dados = servico->Recuperar(novo.Venda);
    const TPagamentoVenda armazenado =
        Pagamentos::TResultadoProcessamentoPagamento::DeVenda(dados, novo.Pagamento).Pagamento;
    // The state is read from the sale just recovered, not from the caller's pedido, which may be
    // out of date. An external identification also counts as started, even if the state is still
    // epCriado.
    if (armazenado.Estado != TEstadoPagamento::epCriado || !armazenado.IdentificacaoExterna.isEmpty())
        throw EVenda(QStringLiteral("Pedido SiTef ja iniciou processamento; recupere a tentativa existente"));
    const TDadosPedidoSiTef gravado = TDadosPedidoSiTef::DeJSON(armazenado.DadosRecuperacao);
    // The caller's pedido is replaced before the remaining checks, so after a later refusal it
    // already holds the stored payment.
    pedido = {dados.ID, armazenado};
    gravado.Conferir(pedido);

    // Puts the new date into the stored request and compares the renderings: if they match, the
    // date was the only difference. A stored version 1 record fails this, because the new request
    // renders as version 2.
    TDadosPedidoSiTef comNovaData = gravado;
    comNovaData.DataFiscal = novo.DataFiscal;
    const QString renderizado = novo.ParaJSON();
    if (comNovaData.ParaJSON() != renderizado)
        throw EConflitoVenda(QStringLiteral("Revalidacao SiTef nao permite alterar identidade, valor ou rota"));
    // Same date as well, so nothing is written and pedido already carries the stored payment.
    if (gravado.ParaJSON() == renderizado) return;
    // Derived from the content, so repeating the same revalidation gives the same command, while
    // another date gives another. The prefix of 16 characters plus 48 hex digits makes 64.
    const QString comando = QStringLiteral("SITEF_REVALIDAR:") + Sha256Hex(renderizado).left(48);
    const Vendas::TDadosVenda depois = servico->RevalidarPagamentoCriado(dados.ID, comando, armazenado, renderizado);
    PontoFalha("tef.pagamento.revalidado");
    // Refilled from the sale returned by the update so that the caller continues with the new
    // recovery text; until this line pedido still holds the payment as read before the change.
    pedido = {depois.ID, Pagamentos::TResultadoProcessamentoPagamento::DeVenda(depois, novo.Pagamento).Pagamento};
}

} // namespace Kestro::PDV::TEF
