/*
 * Turns CliSiTef response objects into authorization data and keeps their "sent" flag in step with
 * a confirmed payment. LerAutorizacaoSiTefKac is the strict reader; the local recovery feeds it
 * the one response file that matches the request, after setting aside interrupted or incomplete
 * ones. Once the payment is stored as confirmed, SincronizarBackupConfirmadoSiTef marks the
 * response in the session and then the file in the working folder. Responses are matched by
 * document and moment, plus the payment index when marking, and several matches are never resolved
 * by picking one.
 */
#include "payments/tef/RespostaSiTef.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <vector>

#include "foundation/core/ArquivoAtomico.h"
#include "foundation/core/Identificador.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/log/RegistroLog.h"
#include "payments/internal/JsonPagamento.h"
#include "payments/tef/RespostasTEF.h"
#include "sale/DataHora.h"

namespace Kestro::PDV::TEF {

using Vendas::EVenda;
using Vendas::TEstadoPagamento;
using Vendas::TPagamentoVenda;
namespace J = Pagamentos::Interno;

namespace {

// Matching compares these texts, so two moments are equal when they agree to the second;
// milliseconds are dropped.
const QString FormatoMomento = QStringLiteral("yyyyMMddHHmmss");
constexpr double LimiteValor = 1000000000000.0;

QString MomentoResposta(const TKacTEFResp& r) {
    return r.LeInformacao(Interno::Campo, Interno::Momento).AsString().trimmed();
}

// The KAC_SITEF record: the authorization as CliSiTef reported it.
QString RegistroKacSiTef(const TKacTEFResp& r) {
    Vendas::TEscritorJson e;
    J::IniciarRegistro(e, QStringLiteral("KAC_SITEF"));
    e.Membro(u"documento", r.DocumentoVinculado);
    e.Membro(u"data_documento", MomentoResposta(r));
    e.Membro(u"nsu", r.NSU);
    e.Membro(u"rede", r.Rede);
    e.Membro(u"autorizacao", r.CodigoAutorizacaoTransacao);
    e.Membro(u"finalizacao", r.Finalizacao);
    e.Membro(u"indice_pagamento", r.IdPagamento);
    // Amounts go out as invariant text taken from Currency, so the record carries no binary
    // rounding of a double.
    e.Membro(u"valor", ValorSiTefEmMoeda(r.ValorTotal).TextoInvariante());
    e.Membro(u"data_host_ms", Vendas::DataHoraParaMs(r.DataHoraTransacaoHost));
    e.Membro(u"codigo_bandeira", r.CodigoBandeiraPadrao);
    e.Membro(u"bandeira_fiscal", r.NFCeSAT.Bandeira);
    e.Membro(u"cnpj_credenciadora", r.NFCeSAT.CNPJCredenciadora);
    e.Membro(u"campo_950", r.LeInformacao(950).AsTexto().trimmed());
    e.Membro(u"administradora", r.NomeAdministradora);
    e.Membro(u"quantidade_parcelas", r.QtdParcelas);
    e.Chave(u"parcelas");
    e.IniciarLista();
    for (const TKacTEFRespParcela& p : r.Parcelas) {
        e.IniciarObjeto();
        e.Membro(u"nsu", p.NSUParcela);
        e.Membro(u"valor", ValorSiTefEmMoeda(p.Valor).TextoInvariante());
        e.Membro(u"vencimento", p.Vencimento.date().toString(QStringLiteral("yyyyMMdd")));
        e.FimObjeto();
    }
    e.FimLista();
    // Written only when true; a reader must take a missing member as not typed.
    if (r.LeInformacao(29).AsTexto().trimmed().compare(u"True", Qt::CaseInsensitive) == 0)
        J::EscreverLogico(e, u"cartao_digitado", true);
    e.FimObjeto();
    return e.Resultado();
}

// The document alone is not enough: the same number with another fiscal moment belongs to a
// different attempt.
bool LigadaAoPedido(const TKacTEFResp& r, const TDadosPedidoSiTef& p) {
    return r.DocumentoVinculado == p.Documento && MomentoResposta(r) == p.DataFiscal.toString(FormatoMomento);
}

// The stored request of the payment, proved to be its own and of this route.
TDadosPedidoSiTef PedidoConferido(const Pagamentos::TPedidoPagamento& pedido, const TConfiguracaoSessaoSiTef& config) {
    const TDadosPedidoSiTef p = TDadosPedidoSiTef::DeJSON(pedido.Pagamento.DadosRecuperacao);
    p.Conferir(pedido);
    config.ConferirRota(p);
    return p;
}

// Gate for the marking functions: data that fails validation, another route or an earlier phase
// all end in the same EConciliacaoSiTef, because the specific error is swallowed here.
void ConferirConfirmada(const TDadosAutorizacaoSiTef& a, const TConfiguracaoSessaoSiTef& config) {
    bool valida = true;
    try {
        a.Validar();
        config.ConferirRota(a.Pedido);
    } catch (const Kestro::Exception&) {
        valida = false;
    }
    if (!valida || a.Fase != u"CONFIRMADA")
        throw EConciliacaoSiTef(QStringLiteral("Backup exige confirmacao persistida"));
}

// The payment index narrows the match further than the local recovery does, which has no
// authorization to take an index from yet.
bool Pertence(const TKacTEFResp& r, const TDadosAutorizacaoSiTef& a) {
    return r.IdPagamento == a.IndicePagamento && LigadaAoPedido(r, a.Pedido);
}

// A copy with the flag cleared must read back to the confirmed identity.
void ConferirResposta(const TKacTEFResp& r, const TDadosAutorizacaoSiTef& a, const TConfiguracaoSessaoSiTef& config) {
    const std::unique_ptr<TKacTEFResp> copia = r.NovaInstancia();
    copia->Assign(r);
    // LerAutorizacaoSiTefKac refuses a response already marked as sent, so without this a marked
    // response could not be compared. Only the copy changes; r keeps its flag.
    copia->SetCNFEnviado(false);
    if (LerAutorizacaoSiTefKac(a.Pedido.CriarPedido(), copia.get(), config).IdentidadeAutorizacao() !=
        a.IdentidadeAutorizacao())
        throw EConciliacaoSiTef(QStringLiteral("Resposta diverge da autorizacao confirmada"));
}

// The responses of the folder that belong to the authorization, from a list of its own.
std::vector<int> Pertencentes(const TKacTEFAPIRespostas& lista, const TDadosAutorizacaoSiTef& a) {
    std::vector<int> indices;
    for (int i = 0; i < lista.Count(); ++i)
        if (Pertence(lista.Items(i), a)) indices.push_back(i);
    return indices;
}

// Each call reads the folder again, so the caller gets its own list and not the session's
// responses.
TKacTEFAPIRespostas ListaDaPasta(const QString& pasta) {
    TKacTEFAPIRespostas lista([] { return std::make_unique<TKacTEFRespCliSiTef>(); }, pasta, false, false);
    lista.CarregarRespostasDoDiretorioTrabalho();
    return lista;
}

void Relatar(const std::function<void(const QString&)>& relatar, const QString& mensagem) {
    if (!relatar) return;
    try {
        relatar(mensagem);
    } catch (...) {
        // Reporting never stops the payment that is already final.
    }
}

} // namespace

Currency ValorSiTefEmMoeda(double valor) {
    // NaN and infinity are stopped here because std::llround gives no defined result for them.
    if (std::isnan(valor) || std::isinf(valor) || std::fabs(valor) > LimiteValor)
        throw EVenda(QStringLiteral("Valor SiTef fora do intervalo"));
    const double escala = double(Currency::Escala);
    const int64_t bruto = std::llround(valor * escala);
    // The rounded amount is converted back and compared: a value with more decimals than Currency
    // can hold is refused instead of being silently rounded.
    if (std::fabs(valor - double(bruto) / escala) > 0.000001)
        throw EVenda(QStringLiteral("Precisao do valor SiTef invalida"));
    return Currency::FromRaw(bruto);
}

Currency ValorSiTefEmMoeda(Currency valor) {
    const Currency limite = Currency::FromInt(1000000000000LL);
    // Both ends are inclusive: exactly 1000000000000 passes, and so does its negative.
    if (valor > limite || valor < -limite) throw EVenda(QStringLiteral("Valor SiTef fora do intervalo"));
    return valor;
}

TDadosAutorizacaoSiTef LerAutorizacaoSiTefKac(const Pagamentos::TPedidoPagamento& pedido, const TKacTEFResp* resposta,
                                              const TConfiguracaoSessaoSiTef& config) {
    config.Validar();
    if (!resposta) throw EArgumentNilException(QStringLiteral("Resposta"));
    // The cast gives null for any other response class, which is refused even if its fields would
    // look right.
    const auto* r = dynamic_cast<const TKacTEFRespCliSiTef*>(resposta);
    if (!r) throw EVenda(QStringLiteral("Resposta nao pertence ao CliSiTef oficial"));

    TDadosAutorizacaoSiTef a;
    // The stored request is proved first, since the response is then compared with its document
    // and date.
    a.Pedido = PedidoConferido(pedido, config);
    if (!LigadaAoPedido(*r, a.Pedido))
        throw EVenda(QStringLiteral("Documento/data SiTef divergem do pedido persistido"));
    // Besides being approved, the response must still ask for confirmation and not have had it
    // sent; one already marked cannot become a new authorization.
    if (!r->Sucesso || !r->TransacaoAprovada() || !r->Confirmar || r->CNFEnviado())
        throw EVenda(QStringLiteral("Resposta SiTef nao representa autorizacao pendente de confirmacao"));
    // Equality catches both ambiguous cases, neither flag set and both set, so the choice of "C"
    // or "D" below has exactly one true side.
    if (r->Credito == r->Debito) throw EVenda(QString::fromLatin1(MensagemModalidadeAmbiguaSiTef));

    a.NSU = r->NSU;
    a.Rede = r->Rede;
    a.CodigoAutorizacao = r->CodigoAutorizacaoTransacao;
    a.CodigoFinalizacao = r->Finalizacao;
    a.IndicePagamento = r->IdPagamento;
    a.DataHost = r->DataHoraTransacaoHost;
    a.Valor = ValorSiTefEmMoeda(r->ValorTotal);
    a.Saque = ValorSiTefEmMoeda(r->Saque);
    a.Desconto = ValorSiTefEmMoeda(r->Desconto);
    a.TaxaServico = ValorSiTefEmMoeda(r->TaxaServico);
    a.Tipo = r->Credito ? QStringLiteral("C") : QStringLiteral("D");
    a.ComprovanteCliente = r->ImagemComprovante1aVia.join(u'\n');
    a.ComprovanteLoja = r->ImagemComprovante2aVia.join(u'\n');
    a.Fase = QString::fromLatin1(FaseAutorizada);
    a.RespostaOriginal = RegistroKacSiTef(*r);
    // Runs last, when every field it may look at has been filled, and before the caller sees the
    // data.
    a.Validar();
    return a;
}

// All three conditions matter: a safety copy with even one receipt line, or one marked as sent, is
// not treated as interrupted.
bool DialogoInterrompidoSemVias(const TKacTEFResp& r) {
    return r.LeInformacao(Interno::Campo, Interno::Funcao).AsInteger() == IndiceBackupTransacao &&
           r.QtdLinhasComprovante <= 0 && !r.CNFEnviado();
}

bool SomenteConsultaPendenciasSiTef(const TKacTEFResp& r) {
    // A response of function 130 that carries an NSU, a receipt line or a modality is more than a
    // query entry and goes on to the strict reader.
    return r.LeInformacao(Interno::Campo, Interno::Funcao).AsString().trimmed() == u"130" &&
           r.NSU.trimmed().isEmpty() && r.QtdLinhasComprovante <= 0 && r.ModalidadePagto.trimmed().isEmpty();
}

bool CopiaSegurancaSemDadosFiscais(const TKacTEFResp& r) {
    if (r.LeInformacao(Interno::Campo, Interno::Funcao).AsInteger() != IndiceBackupTransacao) return false;
    // One blank field is enough: with 950 and 951 filled and 952 empty the copy counts as
    // incomplete.
    for (const int campo : {950, 951, 952})
        if (r.LeInformacao(campo).AsTexto().trimmed().isEmpty()) return true;
    return false;
}

bool RecuperarAutorizacaoLocalSiTef(const Pagamentos::TPedidoPagamento& pedido, const TConfiguracaoSessaoSiTef& config,
                                    TDadosAutorizacaoSiTef& autorizacao) {
    // Comes before the folder check, so an invalid request or a wrong route throws even when there
    // is no folder to read.
    const TDadosPedidoSiTef p = PedidoConferido(pedido, config);
    if (!QDir(config.DiretorioTrabalho).exists()) return false;
    // Must outlive ligada, which points into this list.
    const TKacTEFAPIRespostas lista = ListaDaPasta(config.DiretorioTrabalho);
    const TKacTEFResp* ligada = nullptr;
    for (int i = 0; i < lista.Count(); ++i) {
        if (!LigadaAoPedido(lista.Items(i), p)) continue;
        // The scan goes on after the first match for this reason: a second one raises instead of
        // letting file order choose the authorization.
        if (ligada)
            throw EConciliacaoSiTef(QStringLiteral("Varias respostas locais para o mesmo pedido; exige analise"));
        ligada = &lista.Items(i);
    }
    // Tested before the two refusals below: a safety copy with no receipt lines and no fiscal
    // fields answers false, while one with receipt lines but a blank 950 throws.
    if (!ligada || DialogoInterrompidoSemVias(*ligada)) return false;
    if (SomenteConsultaPendenciasSiTef(*ligada))
        throw ETentativaSomenteConsultaSiTef(QString::fromLatin1(MensagemTentativaSomenteConsultaSiTef));
    // Confirming it would charge a card no NFC-e can carry.
    if (CopiaSegurancaSemDadosFiscais(*ligada))
        throw ETentativaSomenteConsultaSiTef(QString::fromLatin1(MensagemTentativaSemDadosFiscaisSiTef));
    autorizacao = LerAutorizacaoSiTefKac(pedido, ligada, config);
    return true;
}

bool TRecuperarSiTefKac::MarcarConfirmadaSessao(TKacTEFAPI& sessao, const TDadosAutorizacaoSiTef& autorizacao,
                                                const TConfiguracaoSessaoSiTef& config) {
    ConferirConfirmada(autorizacao, config);
    // Held until the function returns, so it covers the search, the comparison and the marking.
    const TReservaSessaoSiTef reserva(sessao, config);
    TKacTEFAPIRespostas& respostas = sessao.RespostasTEF();
    const std::vector<int> indices = Pertencentes(respostas, autorizacao);
    if (indices.size() > 1) throw EConciliacaoSiTef(QStringLiteral("Respostas SiTef ambiguas na sessao"));
    // No match is an ordinary answer, not an error; the caller can still mark the file.
    if (indices.empty()) return false;
    TKacTEFResp& r = respostas.Items(indices.front());
    // The identity is compared before the flag changes, so a response that differs from the
    // confirmed authorization is left unmarked.
    ConferirResposta(r, autorizacao, config);
    r.SetCNFEnviado(true);
    return true;
}

bool TRecuperarSiTefKac::MarcarConfirmadaLocal(const TDadosAutorizacaoSiTef& autorizacao,
                                               const TConfiguracaoSessaoSiTef& config) {
    ConferirConfirmada(autorizacao, config);
    if (!QDir(config.DiretorioTrabalho).exists()) return false;
    TKacTEFAPIRespostas lista = ListaDaPasta(config.DiretorioTrabalho);
    const std::vector<int> indices = Pertencentes(lista, autorizacao);
    if (indices.size() > 1) throw EConciliacaoSiTef(QStringLiteral("Backup SiTef ambiguo"));
    if (indices.empty()) return false;
    TKacTEFResp& r = lista.Items(indices.front());
    ConferirResposta(r, autorizacao, config);
    // A repeated call succeeds without rewriting the file, but only after the comparison above, so
    // a marked file with another identity still throws.
    if (r.CNFEnviado()) return true;
    r.SetCNFEnviado(true);
    const QString arquivo = r.ArqBackup();
    // The temporary is removed by the writer when the move does not happen.
    Kestro::TGravacaoAtomica gravacao(arquivo, QFileInfo(arquivo).fileName() + u'.' + NovoIdentificador() +
                                                   QStringLiteral(".tmp"));
    // Serialised after SetCNFEnviado, otherwise the file would be replaced by a copy that still
    // looks unconfirmed.
    gravacao.Escrever(r.Conteudo.ParaBytes());
    gravacao.Confirmar();
    PontoFalha("tef.resposta.marcada");
    return true;
}

bool TRecuperarSiTefKac::BackupPendente(const TDadosAutorizacaoSiTef& autorizacao,
                                        const TConfiguracaoSessaoSiTef& config) {
    ConferirConfirmada(autorizacao, config);
    if (!QDir(config.DiretorioTrabalho).exists()) return false;
    const TKacTEFAPIRespostas lista = ListaDaPasta(config.DiretorioTrabalho);
    const std::vector<int> indices = Pertencentes(lista, autorizacao);
    // Two matches answer false here, just like none, whereas MarcarConfirmadaLocal throws on two;
    // false therefore does not prove that the file was marked.
    return indices.size() == 1 && !lista.Items(indices.front()).CNFEnviado();
}

void SincronizarBackupPagamentoSiTef(const TPagamentoVenda& pagamento, TEstadoPagamento estado,
                                     const TOperacoesBackupSiTef& op) {
    // Other payment means and states are left alone without a report.
    if (pagamento.Meio != Vendas::TMeioPagamentoVenda::mpSiTef || pagamento.Estado != estado) return;
    try {
        // When loading fails, neither marking runs and the error goes to FalhaBackup.
        const TDadosAutorizacaoSiTef a = op.Carregar(pagamento);
        // The inner try keeps a session failure from skipping the file, which is what a later
        // folder scan reads.
        try {
            op.MarcarSessao(a);
        } catch (const std::exception& e) {
            Relatar(op.FalhaSessao, Kestro::MensagemExcecao(e));
        }
        op.MarcarBackup(a);
    } catch (const std::exception& e) {
        Relatar(op.FalhaBackup, Kestro::MensagemExcecao(e));
    }
}

void SincronizarBackupConfirmadoSiTef(const TPagamentoVenda& pagamento, TKacTEFAPI* sessao,
                                      const TConfiguracaoSessaoSiTef& config,
                                      const std::function<void(const QString&)>& registrar) {
    // An empty callback falls back to the NFC-e log, so failures are recorded either way.
    const std::function<void(const QString&)> log =
        registrar ? registrar : [](const QString& linha) { Infraestrutura::RegistrarLogNFCe(linha); };
    const QString id = pagamento.ID;
    TOperacoesBackupSiTef op;
    op.Carregar = [](const TPagamentoVenda& p) { return TDadosAutorizacaoSiTef::DeJSON(p.DadosRecuperacao); };
    op.MarcarSessao = [sessao, &config](const TDadosAutorizacaoSiTef& a) {
        // Without a session only the file is marked. The result is dropped because a session that
        // does not hold this response is no failure.
        if (sessao) (void)TRecuperarSiTefKac::MarcarConfirmadaSessao(*sessao, a, config);
    };
    op.MarcarBackup = [&](const TDadosAutorizacaoSiTef& a) {
        // A file that was not found is logged apart from a failed write, which arrives as an
        // exception through FalhaBackup.
        if (!TRecuperarSiTefKac::MarcarConfirmadaLocal(a, config))
            log(QStringLiteral("Backup SiTef confirmado nao localizado para pagamento ") + id);
    };
    op.FalhaSessao = [&](const QString& m) {
        log(QStringLiteral("Falha sincronizando sessao SiTef %1: %2").arg(id, m));
    };
    op.FalhaBackup = [&](const QString& m) {
        log(QStringLiteral("Falha sincronizando backup SiTef %1: %2").arg(id, m));
    };
    // The callbacks capture locals and config by reference; that holds because op is used only
    // during this call.
    SincronizarBackupPagamentoSiTef(pagamento, TEstadoPagamento::epAprovado, op);
}

} // namespace Kestro::PDV::TEF
