/*
 * Proves the day on which a manual payment was approved, using the commands journaled for its
 * sale, and registers that proof. AnalisarNosCalendarios reads payment, sale snapshot and journal
 * on one transaction and runs the same analysis twice, on the issuing state's calendar and on the
 * times as stored. Loading and registering both go through Registrada, which accepts an existing
 * row if it equals either analysis, while a new row is written from the state's analysis alone.
 * Doubt about the payment itself ends in a refused result with its Motivo; disagreement between
 * stored records raises.
 */
#include "fiscal_files/ProvaDiaPagamento.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "fiscal_files/RecebimentosSC.h"
#include "foundation/core/Excecao.h"
#include "foundation/startup/DadosTerminal.h"
#include "nfce/document/FusoHorarioUF.h"
#include "sale/AssinaturasVenda.h"
#include "sale/VendaJSON.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TIsolamento;
using BancoDados::TOpcoesTransacao;
using BancoDados::TRegistro;
using BancoDados::TTransacao;
using Infraestrutura::EDatabaseError;
using Vendas::TEstadoPagamento;
using Vendas::TMeioPagamentoVenda;
using Vendas::TPagamentoVenda;

namespace {

// The reason in force before any check runs. The plain returns of the inner Analisar leave it in
// place, so it covers every refusal that sets no reason of its own.
const QString SemCadeia = QStringLiteral("Pagamento manual sem cadeia de comandos comprovada");

// A missing or mistyped key: the analysis calls it incomplete.
class EJsonProva : public Kestro::Exception {
public:
    using Kestro::Exception::Exception;
};

// A JSON null is present but has type Null, so it fails the type test and not the absence test.
// Both raise EJsonProva, which ends as "Prova manual incompleta".
QJsonValue Campo(const QJsonObject& o, const QString& chave, QJsonValue::Type tipo) {
    const QJsonValue v = o.value(chave);
    if (v.isUndefined()) throw EJsonProva(QStringLiteral("Campo JSON ausente: ") + chave);
    if (v.type() != tipo) throw EJsonProva(QStringLiteral("Campo JSON de tipo inesperado: ") + chave);
    return v;
}

QString CampoTexto(const QJsonObject& o, const QString& chave) {
    return Campo(o, chave, QJsonValue::String).toString();
}

// A text with a comma is refused even when FromString can read it. The EConvertError becomes
// "Prova manual invalida" in the public Analisar.
Currency CampoValor(const QJsonObject& o, const QString& chave) {
    const QString texto = CampoTexto(o, chave);
    const std::optional<Currency> valor = Currency::FromString(texto);
    // Invariant form only: "." as the decimal separator.
    if (!valor || texto.contains(u','))
        throw EConvertError(QStringLiteral("'%1' nao e um valor monetario valido").arg(texto));
    return *valor;
}

// A failed parse gives a null document, so empty text, broken JSON and a top-level array all
// return nothing here.
std::optional<QJsonObject> Objeto(const QString& texto) {
    const QJsonDocument d = QJsonDocument::fromJson(texto.toUtf8());
    if (!d.isObject()) return std::nullopt;
    return d.object();
}

// The one command of the journal with this signature; none or two: nothing.
std::optional<TComandoProvaPagamento> Unico(const QList<TComandoProvaPagamento>& comandos, const QString& assinatura) {
    std::optional<TComandoProvaPagamento> achado;
    for (const TComandoProvaPagamento& c : comandos) {
        if (c.Assinatura != assinatura) continue;
        // With two commands of one signature there is no telling whose time and revision count, so
        // the first match is not preferred.
        if (achado) return std::nullopt;
        achado = c;
    }
    return achado;
}

// Fills r only after the last check has passed. A plain return leaves it unproven with the reason
// it came with, and the exceptions of the Campo helpers are left to the public Analisar.
void Analisar(TProvaDiaPagamentoManual& r, const TPagamentoVenda& p, const QList<TComandoProvaPagamento>& comandos) {
    QString recuperacao = p.DadosRecuperacao;
    QString externo = p.IdentificacaoExterna;
    std::optional<QJsonObject> o = Objeto(recuperacao);
    if (!o) return;
    // The recovery data of an undone payment wraps the approval it had before. The wrapper must
    // name this sale, this payment and this value; then the original approval and external
    // identification replace the present ones, because the journal was signed with those. One
    // level is unwrapped: a wrapper inside a wrapper fails the origin test below.
    if (o->value(QStringLiteral("origem")) == QStringLiteral("DESFAZIMENTO_MANUAL_ANTES_ENVIO")) {
        if (CampoTexto(*o, QStringLiteral("venda")) != r.Venda || CampoTexto(*o, QStringLiteral("pagamento")) != p.ID ||
            CampoValor(*o, QStringLiteral("valor_original")) != p.Valor)
            return;
        recuperacao = CampoTexto(*o, QStringLiteral("aprovacao_original"));
        externo = CampoTexto(*o, QStringLiteral("externo_original"));
        o = Objeto(recuperacao);
        if (!o) return;
    }
    // From here a missing or mistyped key raises, while a well-formed key with another value just
    // returns. The two cases give different reasons in Motivo.
    if (CampoTexto(*o, QStringLiteral("origem")) != QStringLiteral("PAGAMENTO_MANUAL")) return;
    if (Campo(*o, QStringLiteral("versao"), QJsonValue::Double).toDouble() != 1) return;
    if (!Campo(*o, QStringLiteral("confirmado"), QJsonValue::Bool).toBool()) return;
    // The record keeps the payment means as the number of the enum value, so renumbering
    // TMeioPagamentoVenda would leave existing records unprovable.
    if (Campo(*o, QStringLiteral("meio"), QJsonValue::Double).toDouble() != static_cast<int>(p.Meio)) return;
    if (CampoValor(*o, QStringLiteral("valor")) != p.Valor) return;

    // The payment as created (the manual record is written before the
    // creation) and as it stood in processing.
    TPagamentoVenda criado = p;
    // The payment passed in carries its present state, not the one it had at each command. The
    // signatures are therefore recomputed from copies set back to created and to in processing,
    // both with the original approval data.
    criado.Estado = TEstadoPagamento::epCriado;
    criado.IdentificacaoExterna = externo;
    criado.DadosRecuperacao = recuperacao;
    TPagamentoVenda emProcessamento = criado;
    emProcessamento.Estado = TEstadoPagamento::epEmProcessamento;
    const auto criacao = Unico(comandos, Vendas::AssinaturaCriarPagamento(criado));
    const auto processamento = Unico(comandos, Vendas::AssinaturaIniciarProcessamentoPagamento(p.ID));
    const auto confirmacao = Unico(comandos, Vendas::AssinaturaConciliarPagamento(
                                                 emProcessamento, TEstadoPagamento::epAprovado, externo, recuperacao));
    if (!criacao || !processamento || !confirmacao) return;
    if (criacao->Chave.isEmpty() || processamento->Chave.isEmpty() || confirmacao->Chave.isEmpty()) return;
    if (!criacao->ExecutadoEm.isValid() || !processamento->ExecutadoEm.isValid() || !confirmacao->ExecutadoEm.isValid())
        return;
    // The three revisions must follow each other without a gap: 4, 5, 6 passes, while 4, 6, 7 is
    // refused.
    if (processamento->Revisao != criacao->Revisao + 1 || confirmacao->Revisao != processamento->Revisao + 1) return;
    // Equal times are accepted; only a step back in time refuses the proof.
    if (criacao->ExecutadoEm > processamento->ExecutadoEm || processamento->ExecutadoEm > confirmacao->ExecutadoEm)
        return;
    // Only processing and confirmation have to share a day. Creation at 23:58, processing at 00:01
    // and confirmation at 00:02 prove the later day, but processing at 23:59 and confirmation at
    // 00:01 prove none.
    if (processamento->ExecutadoEm.date() != confirmacao->ExecutadoEm.date()) {
        r.Motivo = QStringLiteral("Intervalo de aprovacao cruza meia-noite; dia nao comprovado");
        return;
    }
    r.Comprovada = true;
    r.Motivo.clear();
    r.Dia = confirmacao->ExecutadoEm.date();
    r.InicioProcessamento = processamento->ExecutadoEm;
    r.ComandoConfirmadoEm = confirmacao->ExecutadoEm;
    r.Criacao = *criacao;
    r.Processamento = *processamento;
    r.Confirmacao = *confirmacao;
}

// Builds a fresh result, so a refusal carries no day, times or commands.
TProvaDiaPagamentoManual Recusada(const QString& venda, const QString& pagamento, const QString& motivo) {
    TProvaDiaPagamentoManual r;
    r.Venda = venda;
    r.Pagamento = pagamento;
    r.Motivo = motivo;
    return r;
}

QString PagamentoObrigatorio(const QString& pagamento) {
    const QString id = pagamento.trimmed();
    if (id.isEmpty()) throw EArgumentException(QStringLiteral("Pagamento obrigatorio"));
    return id;
}

// The insert in GravarProvaDiaPagamento does not name VERSAO, yet ConferirProvaRegistrada accepts
// a row only when it reads 1 there.
std::optional<TRegistro> ProvaRegistrada(TTransacao& tx, const QString& pagamento) {
    return tx.ConsultarRegistro(
        QStringLiteral("select ID_PAGAMENTO, ID_VENDA, VERSAO, DIA, INICIO_PROCESSAMENTO, COMANDO_CONFIRMADO_EM, "
                       "COMANDO_CRIACAO, COMANDO_PROCESSAMENTO, COMANDO_CONFIRMACAO, HASH_CRIACAO, "
                       "HASH_PROCESSAMENTO, HASH_CONFIRMACAO, REVISAO_CRIACAO, REVISAO_PROCESSAMENTO, "
                       "REVISAO_CONFIRMACAO from TB_PDV_PAG_DIA_PROVA where ID_PAGAMENTO = :P"),
        {{"P", pagamento}});
}

} // namespace

// Empty identifiers and means other than cash or manual PIX are refused before any JSON is read.
// Only the two conversion failures are turned into a reason; other exceptions reach the caller.
TProvaDiaPagamentoManual TProvaDiaPagamentoManual::Analisar(const QString& Venda, const TPagamentoVenda& PagamentoVenda,
                                                            const QList<TComandoProvaPagamento>& Comandos) {
    TProvaDiaPagamentoManual r;
    r.Venda = Venda;
    r.Pagamento = PagamentoVenda.ID;
    r.Motivo = SemCadeia;
    if (Venda.isEmpty() || PagamentoVenda.ID.isEmpty() ||
        (PagamentoVenda.Meio != TMeioPagamentoVenda::mpDinheiro &&
         PagamentoVenda.Meio != TMeioPagamentoVenda::mpPixManual))
        return r;
    try {
        // The namespace qualifier is needed: inside this member the bare name would find the
        // static method itself and hide the helper.
        Fiscal::Analisar(r, PagamentoVenda, Comandos);
    } catch (const EJsonProva& e) {
        r = Recusada(Venda, PagamentoVenda.ID, QStringLiteral("Prova manual incompleta: ") + e.Mensagem());
    } catch (const EConvertError& e) {
        r = Recusada(Venda, PagamentoVenda.ID, QStringLiteral("Prova manual invalida: ") + e.Mensagem());
    }
    return r;
}

namespace {

// The analysis on the issuing state's calendar, and the one on the computer's
// clock as the stored times read (how a proof registered before was made).
struct TAnalisesProva {
    // The result given to callers, and the only source of a new row.
    TProvaDiaPagamentoManual NaUF;
    // Serves to recognise a row registered earlier; nothing new is written from it.
    TProvaDiaPagamentoManual Gravada;
};

// The shared reading step of all three entry points. It raises when the transaction does not fit
// or the stored records contradict each other, and returns an unproven analysis when they agree
// but do not prove the day.
TAnalisesProva AnalisarNosCalendarios(TTransacao& Transacao, const QString& Pagamento) {
    if (!Transacao.Ativa()) throw EInvalidOpException(QStringLiteral("Leitura da prova exige transacao ativa"));
    const TOpcoesTransacao& opcoes = Transacao.Opcoes();
    const bool leituraConfirmada = opcoes.Isolamento == TIsolamento::LeituraConfirmada;
    // A snapshot shows one state to every query. Read committed does not, so it is accepted only
    // when it can write, as the lock below needs that.
    if (!(opcoes.Isolamento == TIsolamento::Instantaneo || (leituraConfirmada && !opcoes.SomenteLeitura)))
        throw EInvalidOpException(QStringLiteral("Prova exige snapshot ou leitura com venda travada"));
    const QString id = PagamentoObrigatorio(Pagamento);
    // The lock has to come before the other reads. Under read committed, another transaction could
    // otherwise change the sale between the query for the payment and the one for the journal.
    if (leituraConfirmada) {
        const auto venda = Transacao.ConsultarRegistro(
            QStringLiteral("select v.ID from TB_PDV_VENDA v where v.ID = (select p.ID_VENDA from TB_PDV_PAGAMENTO p "
                           "where p.ID = :P) with lock"),
            {{"P", id}});
        if (!venda) throw EDatabaseError(QStringLiteral("Pagamento sem venda para conferir prova"));
    }
    const auto linha = Transacao.ConsultarRegistro(
        QStringLiteral("select p.ID_VENDA, p.CHAVE_COMANDO, p.ID_FINALIZADORA, p.VALOR, p.ESTADO, "
                       "p.IDENTIFICACAO_EXTERNA, p.DADOS_RECUPERACAO, p.INTERMEDIADOR_JSON, v.DADOS_HISTORICOS, ") +
            ColunaUFEmissaoVenda() +
            QStringLiteral(" from TB_PDV_PAGAMENTO p join TB_PDV_VENDA v on v.ID = p.ID_VENDA where p.ID = :P"),
        {{"P", id}});
    if (!linha) throw EDatabaseError(QStringLiteral("Pagamento nao encontrado para prova historica"));
    const Vendas::TDadosVenda venda = Vendas::VendaDeJSON(linha->Texto("DADOS_HISTORICOS"));
    const TPagamentoVenda* pagamento = nullptr;
    for (const TPagamentoVenda& p : venda.Pagamentos) {
        if (p.ID != id) continue;
        if (pagamento) throw EDatabaseError(QStringLiteral("Pagamento duplicado no snapshot"));
        pagamento = &p;
    }
    // The payment row and the copy in the sale's JSON must agree in each of these columns, since
    // the signatures are recomputed from the copy. A difference raises instead of counting as
    // unproven.
    if (!pagamento || linha->Texto("ID_VENDA") != venda.ID ||
        linha->Texto("CHAVE_COMANDO") != pagamento->ChaveComando ||
        linha->Inteiro("ID_FINALIZADORA") != pagamento->IDFinalizadora || linha->Moeda("VALOR") != pagamento->Valor ||
        linha->Texto("ESTADO") != Vendas::NomeEstadoPagamento(pagamento->Estado) ||
        linha->Texto("IDENTIFICACAO_EXTERNA") != pagamento->IdentificacaoExterna ||
        linha->Texto("DADOS_RECUPERACAO") != pagamento->DadosRecuperacao ||
        linha->Texto("INTERMEDIADOR_JSON") != Vendas::IntermediadorParaJSON(pagamento->Intermediador))
        throw EDatabaseError(QStringLiteral("Pagamento normalizado diverge do snapshot da venda"));

    // No order is requested, because commands are found by signature and ordered by their
    // revisions.
    QList<TComandoProvaPagamento> comandos;
    BancoDados::TResultado r = Transacao.Consultar(
        QStringLiteral("select CHAVE, ASSINATURA, EXECUTADO_EM, REVISAO from TB_PDV_COMANDO where ID_VENDA = :V"),
        {{"V", venda.ID}});
    while (r.Proximo()) {
        const TRegistro c = r.Registro();
        comandos.append({c.Texto("CHAVE"), c.Texto("ASSINATURA"), c.DataHora("EXECUTADO_EM"), c.Inteiro("REVISAO")});
    }
    TAnalisesProva a;
    // Must run before the loop below, which overwrites the stored times in the same list.
    a.Gravada = TProvaDiaPagamentoManual::Analisar(venda.ID, *pagamento, comandos);
    const QString uf = UFEmissaoDaLinha(*linha);
    // Only the state's analysis is refused. The other one survives, so a row registered from the
    // stored times can still be confirmed.
    if (uf.isEmpty()) {
        a.NaUF = Recusada(venda.ID, id, QStringLiteral("Estado emissor do pagamento desconhecido"));
        return a;
    }
    // Each stored time is the instant it was; the day proven is the state's.
    for (TComandoProvaPagamento& c : comandos)
        c.ExecutadoEm = NFe::MomentoNaUF(uf, c.ExecutadoEm);
    // The shift can change the outcome both ways. For a state one hour behind the computer, 23:50
    // and 00:10 become 22:50 and 23:10 and now share a day, while 00:50 and 01:10 become 23:50 and
    // 00:10 and no longer do.
    a.NaUF = TProvaDiaPagamentoManual::Analisar(venda.ID, *pagamento, comandos);
    return a;
}

// Turns the raise into false so that Registrada can go on to its second comparison.
bool ConfereRegistrada(const TRegistro& registro, const TProvaDiaPagamentoManual& analise) {
    try {
        ConferirProvaRegistrada(registro, analise);
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

// The analysis a registered row equals: the state's, or the one it was
// registered by before (a registered proof keeps its day); raises otherwise.
TProvaDiaPagamentoManual Registrada(const TRegistro& registro, const TAnalisesProva& a) {
    // The state's analysis is tried first. The second check is not caught, so its exception
    // reaches the caller when the row equals neither.
    if (ConfereRegistrada(registro, a.NaUF)) return a.NaUF;
    ConferirProvaRegistrada(registro, a.Gravada);
    return a.Gravada;
}

} // namespace

TProvaDiaPagamentoManual AnalisarProvaDiaPagamento(TTransacao& Transacao, const QString& Pagamento) {
    return AnalisarNosCalendarios(Transacao, Pagamento).NaUF;
}

void ConferirProvaRegistrada(const TRegistro& Registro, const TProvaDiaPagamentoManual& Analise) {
    const auto& a = Analise;
    // An unproven analysis never matches, whatever the row holds. The times are compared along
    // with the day, so a row made on the other calendar differs even when both give the same date.
    const bool igual = a.Comprovada && !Registro.Nulo("VERSAO") && Registro.Inteiro("VERSAO") == 1 &&
                       Registro.Texto("ID_VENDA") == a.Venda && Registro.Texto("ID_PAGAMENTO") == a.Pagamento &&
                       Registro.Data("DIA") == a.Dia &&
                       Registro.DataHora("INICIO_PROCESSAMENTO") == a.InicioProcessamento &&
                       Registro.DataHora("COMANDO_CONFIRMADO_EM") == a.ComandoConfirmadoEm &&
                       Registro.Texto("COMANDO_CRIACAO") == a.Criacao.Chave &&
                       Registro.Texto("COMANDO_PROCESSAMENTO") == a.Processamento.Chave &&
                       Registro.Texto("COMANDO_CONFIRMACAO") == a.Confirmacao.Chave &&
                       Registro.Texto("HASH_CRIACAO") == a.Criacao.Assinatura &&
                       Registro.Texto("HASH_PROCESSAMENTO") == a.Processamento.Assinatura &&
                       Registro.Texto("HASH_CONFIRMACAO") == a.Confirmacao.Assinatura &&
                       Registro.Inteiro("REVISAO_CRIACAO") == a.Criacao.Revisao &&
                       Registro.Inteiro("REVISAO_PROCESSAMENTO") == a.Processamento.Revisao &&
                       Registro.Inteiro("REVISAO_CONFIRMACAO") == a.Confirmacao.Revisao;
    if (!igual) throw EDatabaseError(QStringLiteral("Prova de dia registrada diverge dos comandos preservados"));
}

TProvaDiaPagamentoManual CarregarProvaDiaPagamento(TTransacao& Transacao, const QString& Pagamento) {
    // The analysis comes first because under read committed it takes the sale lock, which then
    // also covers reading the registered row. It also rejects a blank identifier.
    const TAnalisesProva analises = AnalisarNosCalendarios(Transacao, Pagamento);
    const auto registrada = ProvaRegistrada(Transacao, Pagamento.trimmed());
    // Without a row the result stays unproven even when the analysis just made would prove the
    // day.
    if (!registrada) {
        TProvaDiaPagamentoManual r;
        r.Pagamento = Pagamento.trimmed();
        r.Motivo = QStringLiteral("Prova de dia ainda nao registrada");
        return r;
    }
    return Registrada(*registrada, analises);
}

TProvaDiaPagamentoManual GravarProvaDiaPagamento(BancoDados::TConexao* Conexao, const QString& Pagamento,
                                                 int32_t Terminal) {
    if (!Conexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    const QString id = PagamentoObrigatorio(Pagamento);
    // The commit at the end must close this registration alone, not work a caller had already
    // begun.
    if (Conexao->EmTransacao()) throw EInvalidOpException(QStringLiteral("Registro de prova exige transacao propria"));
    TTransacao tx = Conexao->IniciarTransacao(TOpcoesTransacao::Instantaneo());
    // AnalisarNosCalendarios takes no lock on a snapshot, so it is taken here. It keeps two
    // registrations for one sale from both finding no row and inserting.
    const auto venda = tx.ConsultarRegistro(
        QStringLiteral("select v.ID, v.TERMINAL from TB_PDV_VENDA v where v.ID = (select p.ID_VENDA from "
                       "TB_PDV_PAGAMENTO p where p.ID = :P) with lock"),
        {{"P", id}});
    if (!venda) throw EDatabaseError(QStringLiteral("Pagamento sem venda para registrar prova"));
    if (Terminal != 0 && venda->Inteiro("TERMINAL") != Terminal)
        throw EDatabaseError(QStringLiteral("Pagamento pertence a outro terminal"));
    const TAnalisesProva analises = AnalisarNosCalendarios(tx, id);
    TProvaDiaPagamentoManual a = analises.NaUF;
    // Either analysis is enough to go on, since an earlier row may rest on the stored times alone.
    // When both fail, the reason reported is the state's.
    if (!a.Comprovada && !analises.Gravada.Comprovada) throw EDatabaseError(a.Motivo);
    if (const auto registrada = ProvaRegistrada(tx, id)) {
        a = Registrada(*registrada, analises);
    } else {
        // With no row to confirm, the stored-time analysis no longer counts, so a new proof needs
        // the state's calendar.
        if (!a.Comprovada) throw EDatabaseError(a.Motivo);
        tx.Executar(
            QStringLiteral("insert into TB_PDV_PAG_DIA_PROVA (ID_PAGAMENTO, ID_VENDA, DIA, INICIO_PROCESSAMENTO, "
                           "COMANDO_CONFIRMADO_EM, COMANDO_CRIACAO, COMANDO_PROCESSAMENTO, COMANDO_CONFIRMACAO, "
                           "HASH_CRIACAO, HASH_PROCESSAMENTO, HASH_CONFIRMACAO, REVISAO_CRIACAO, "
                           "REVISAO_PROCESSAMENTO, REVISAO_CONFIRMACAO) values (:P, :V, :D, :I, :C, :KC, :KP, :KF, "
                           ":HC, :HP, :HF, :RC, :RP, :RF)"),
            {{"P", a.Pagamento},
             {"V", a.Venda},
             {"D", a.Dia},
             {"I", a.InicioProcessamento},
             {"C", a.ComandoConfirmadoEm},
             {"KC", a.Criacao.Chave},
             {"KP", a.Processamento.Chave},
             {"KF", a.Confirmacao.Chave},
             {"HC", a.Criacao.Assinatura},
             {"HP", a.Processamento.Assinatura},
             {"HF", a.Confirmacao.Assinatura},
             {"RC", a.Criacao.Revisao},
             {"RP", a.Processamento.Revisao},
             {"RF", a.Confirmacao.Revisao}});
    }
    // Also reached when an equal row already existed; it then ends the transaction and frees the
    // sale row with nothing written.
    tx.Confirmar();
    return a;
}

} // namespace Kestro::PDV::Fiscal
