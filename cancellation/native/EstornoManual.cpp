/*
 * Keeps the proof of a refund made by hand as a JSON record in the payment's recovery data, and
 * moves it from requested to confirmed. Solicitar builds the record from the current payment and
 * the preserved sale, and Confirmar completes it; both write through callbacks given at
 * construction and return what Carregar reads back. Carregar is the common gate: it compares the
 * record with the payment and with the origin before anyone uses it. Confirmar works only after
 * Solicitar, since it starts by loading the record.
 */
#include "cancellation/native/EstornoManual.h"

#include <optional>

#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/core/RelogioPrograma.h"
#include "sale/DataHora.h"
#include "sale/JsonCompacto.h"
#include "sale/Valores.h"
#include "sale/Venda.h"

namespace Kestro::PDV::Cancelamento {

using namespace Vendas;
namespace F = FaseEstornoManual;

namespace {

const QString Origem = QStringLiteral("ESTORNO_MANUAL");

[[noreturn]] void Recusar(const char* texto) { throw EVenda(QString::fromLatin1(texto)); }
[[noreturn]] void Conflito(const char* texto) { throw EConflitoVenda(QString::fromLatin1(texto)); }

// The pointer refers into venda, so it is valid only while that sale lives and its payment list is
// unchanged; null means no such payment.
const TPagamentoVenda* Localizar(const TDadosVenda& venda, const QString& pagamento) {
    for (const TPagamentoVenda& p : venda.Pagamentos)
        if (p.ID == pagamento) return &p;
    return nullptr;
}

// The record's members, read strictly: a member absent or of another type stops the reading.
class TLeitorEstorno {
public:
    explicit TLeitorEstorno(const TValorJson& objeto) : FObjeto(objeto) {}

    const TValorJson& Exigir(const char* nome) const {
        const TValorJson* v = FObjeto.Membro(QString::fromLatin1(nome));
        if (!v) throw EVenda(QStringLiteral("Campo obrigatorio ausente: %1").arg(QLatin1String(nome)));
        return *v;
    }
    QString Texto(const char* nome) const {
        const TValorJson& v = Exigir(nome);
        if (!v.EhTexto()) Invalido(nome);
        return v.Texto();
    }
    int64_t Inteiro(const char* nome) const {
        int64_t n = 0;
        if (!Exigir(nome).Inteiro(n)) Invalido(nome);
        return n;
    }
    Currency Valor(const char* nome) const {
        const QString t = Texto(nome);
        // A comma is refused before parsing, so "12,50" is invalid while "12.50" goes on to
        // Currency::FromString. The writer uses TextoInvariante for the same fields.
        const std::optional<Currency> c = t.contains(u',') ? std::nullopt : Currency::FromString(t);
        if (!c) Invalido(nome);
        return *c;
    }

private:
    [[noreturn]] static void Invalido(const char* nome) {
        throw EVenda(QStringLiteral("Valor invalido no campo %1").arg(QLatin1String(nome)));
    }
    // A reference, not a copy: the JSON value must outlive the reader, as raiz does in DeJSON.
    const TValorJson& FObjeto;
};

// Broader than its name: a completed refund counts too. True means the payment's recovery data
// should already hold a manual refund record.
bool Pendente(TEstadoPagamento e) {
    return e == TEstadoPagamento::epCancelamentoPendente || e == TEstadoPagamento::epCancelado;
}

QString NovaIdentidade(const std::function<QUuid()>& gerar) {
    // Without braces a UUID has 32 digits and 4 hyphens, the 36 characters that Validar demands of
    // ID.
    return (gerar ? gerar() : QUuid::createUuid()).toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// Runs before each write and after each read, so a record breaking these rules neither leaves
// ParaJSON nor comes out of DeJSON.
void TEstornoManual::Validar() const {
    ValidarValorMonetario(ValorOriginal);
    ValidarValorMonetario(ValorDevolver);
    // A refund of zero is allowed, but the original amount must be positive. For an original of
    // 50.00, refunds from 0.00 to 50.00 pass and 50.01 is refused.
    if (ID.size() != 36 || Venda.isEmpty() || Pagamento.isEmpty() || PedidoFiscal.size() != 36 ||
        ComandoOriginal.isEmpty() || Finalizadora <= 0 || OperadorPedido <= 0 || Meio == TMeioPagamentoVenda::mpSiTef ||
        ValorOriginal <= Currency() || ValorDevolver < Currency() || ValorDevolver > ValorOriginal ||
        !SolicitadaEm.isValid())
        Recusar("Contexto de estorno manual invalido");
    // The phase and the confirmation fields must agree: a pending record with any trace of a
    // confirmation is refused rather than read as half confirmed.
    if (Fase == F::Solicitado) {
        if (OperadorConfirmacao != 0 || ConfirmadaEm.isValid() || !Comprovante.isEmpty())
            Recusar("Estorno manual pendente possui confirmacao");
    } else if (Fase == F::Confirmado) {
        // The upper limit counts the text as given, the lower one the trimmed text: two letters
        // padded with spaces to six characters are still refused.
        if (OperadorConfirmacao <= 0 || Comprovante.size() > 255 || Comprovante.trimmed().size() < 3 ||
            !ConfirmadaEm.isValid())
            Recusar("Comprovacao manual incompleta");
    } else {
        Recusar("Fase de estorno manual invalida");
    }
}

QString TEstornoManual::ParaJSON() const {
    Validar();
    TEscritorJson e;
    e.IniciarObjeto();
    e.Membro(u"origem", Origem);
    e.Membro(u"versao", 1);
    e.Membro(u"id", ID);
    e.Membro(u"venda", Venda);
    e.Membro(u"pagamento", Pagamento);
    e.Membro(u"fiscal", PedidoFiscal);
    e.Membro(u"comando_original", ComandoOriginal);
    e.Membro(u"externo_original", ExternoOriginal);
    e.Membro(u"dados_originais", DadosOriginais);
    e.Membro(u"comprovante", Comprovante);
    e.Membro(u"fase", Fase);
    e.Membro(u"forma", Finalizadora);
    // The means is stored as its enumerator number, so renumbering TMeioPagamentoVenda would
    // change the meaning of records already written.
    e.Membro(u"meio", static_cast<int64_t>(Meio));
    e.Membro(u"operador_pedido", OperadorPedido);
    e.Membro(u"operador_confirmacao", OperadorConfirmacao);
    // Amounts are written as text because TLeitorEstorno::Valor accepts only a text member; a JSON
    // number would be refused on reading.
    e.Membro(u"valor_original", ValorOriginal.TextoInvariante());
    e.Membro(u"valor_devolver", ValorDevolver.TextoInvariante());
    e.Membro(u"solicitada_ms", DataHoraParaMs(SolicitadaEm));
    // Still unset in a pending record. The two conversion helpers must bring an unset time back as
    // invalid, or Validar would refuse the pending record on reading.
    e.Membro(u"confirmada_ms", DataHoraParaMs(ConfirmadaEm));
    e.FimObjeto();
    return e.Resultado();
}

TEstornoManual TEstornoManual::DeJSON(const QString& json) {
    TValorJson raiz;
    // Text that does not parse gets the same refusal as JSON that is not an object, so callers see
    // one error for a payment without a record.
    try {
        raiz = TValorJson::Ler(json);
    } catch (const Kestro::Exception&) {
        Recusar("Registro de estorno manual ausente");
    }
    if (!raiz.EhObjeto()) Recusar("Registro de estorno manual ausente");
    const TLeitorEstorno l(raiz);
    const TValorJson* origem = raiz.Membro(u"origem");
    const TValorJson* versao = raiz.Membro(u"versao");
    int64_t numeroVersao = 0;
    // Origin and version are settled before any other member is read, so foreign recovery data is
    // refused as such and not for a missing field.
    if (!origem || !origem->EhTexto() || origem->Texto() != Origem || !versao || !versao->Inteiro(numeroVersao) ||
        numeroVersao != 1)
        Recusar("Registro nao corresponde a estorno manual");
    TEstornoManual r;
    r.ID = l.Texto("id");
    r.Venda = l.Texto("venda");
    r.Pagamento = l.Texto("pagamento");
    r.PedidoFiscal = l.Texto("fiscal");
    r.ComandoOriginal = l.Texto("comando_original");
    r.ExternoOriginal = l.Texto("externo_original");
    r.DadosOriginais = l.Texto("dados_originais");
    r.Comprovante = l.Texto("comprovante");
    r.Fase = l.Texto("fase");
    r.Finalizadora = int(l.Inteiro("forma"));
    const int64_t meio = l.Inteiro("meio");
    // The number is checked before the cast, so only values from 0 to 9 other than SiTef become a
    // means of payment.
    if (meio < 0 || meio > 9 || meio == static_cast<int64_t>(TMeioPagamentoVenda::mpSiTef))
        Recusar("Meio de estorno manual invalido");
    r.Meio = static_cast<TMeioPagamentoVenda>(meio);
    r.OperadorPedido = int(l.Inteiro("operador_pedido"));
    r.OperadorConfirmacao = int(l.Inteiro("operador_confirmacao"));
    r.ValorOriginal = l.Valor("valor_original");
    r.ValorDevolver = l.Valor("valor_devolver");
    r.SolicitadaEm = MsParaDataHora(l.Inteiro("solicitada_ms"));
    r.ConfirmadaEm = MsParaDataHora(l.Inteiro("confirmada_ms"));
    r.Validar();
    return r;
}

TRegistroEstornoManual::TRegistroEstornoManual(TRecuperarVendaEstorno recuperarVenda,
                                               TSolicitarEstornoPagamento solicitarEstorno,
                                               TConciliarEstornoPagamento conciliarEstorno, TOrigemEstorno origem,
                                               std::function<QDateTime()> relogio,
                                               std::function<QUuid()> gerarIdentificador)
    : FRecuperarVenda(std::move(recuperarVenda)), FSolicitarEstorno(std::move(solicitarEstorno)),
      FConciliarEstorno(std::move(conciliarEstorno)), FOrigem(std::move(origem)), FAgora(std::move(relogio)),
      FGerarIdentificador(std::move(gerarIdentificador)) {
    // The first four callbacks are required. An empty clock falls back to the program clock, and
    // an empty identifier generator to QUuid::createUuid in NovaIdentidade.
    if (!FRecuperarVenda || !FSolicitarEstorno || !FConciliarEstorno || !FOrigem)
        throw EArgumentNilException(QStringLiteral("Vendas e origem"));
    if (!FAgora) FAgora = [] { return Kestro::Relogio::Agora(); };
}

// Computed from the sale passed in, which callers here take from the preserved origin, so later
// changes to the current sale do not alter the amount.
Currency TRegistroEstornoManual::ValorDevolver(const TDadosVenda& origem, const QString& pagamento) {
    return TVenda(origem).ValorDevolverManual(pagamento);
}

TRegistroEstornoManual::TAlvo TRegistroEstornoManual::CarregarAlvo(const QString& venda,
                                                                   const QString& pagamento) const {
    TAlvo a;
    a.Venda = FRecuperarVenda(venda);
    // A cancelled sale is accepted so that its finished refunds can still be loaded; Solicitar
    // itself goes on to require evConcluida for a new one.
    if ((a.Venda.Estado != TEstadoVenda::evConcluida && a.Venda.Estado != TEstadoVenda::evCancelada) ||
        a.Venda.IDCancelamentoFiscal.isEmpty())
        Recusar("Estorno manual exige venda vinculada ao cancelamento fiscal");
    const TPagamentoVenda* p = Localizar(a.Venda, pagamento);
    if (!p) Recusar("Pagamento nao encontrado");
    // The comparison relies on enumerator order: any means placed after mpDebitoManual is refused,
    // so a new enumerator's position decides whether it can be refunded here.
    if (p->Meio == TMeioPagamentoVenda::mpSiTef ||
        static_cast<int>(p->Meio) > static_cast<int>(TMeioPagamentoVenda::mpDebitoManual))
        Recusar("Meio exige outra rotina de estorno");
    a.Pagamento = *p;
    return a;
}

TEstornoManual TRegistroEstornoManual::Carregar(const QString& venda, const QString& pagamento) const {
    const TAlvo a = CarregarAlvo(venda, pagamento);
    const TPagamentoVenda& p = a.Pagamento;
    if (!Pendente(p.Estado)) Recusar("Estorno manual nao solicitado");
    const TEstornoManual r = TEstornoManual::DeJSON(p.DadosRecuperacao);
    // Every copied field must still equal the payment's. The last test ties phase to state: a
    // confirmed record on a payment still epCancelamentoPendente is a conflict, and so is the
    // reverse.
    if (r.Venda != a.Venda.ID || r.Pagamento != p.ID || r.PedidoFiscal != a.Venda.IDCancelamentoFiscal ||
        r.Meio != p.Meio || r.Finalizadora != p.IDFinalizadora || r.ValorOriginal != p.Valor ||
        r.ComandoOriginal != p.ChaveComando || r.ExternoOriginal != p.IdentificacaoExterna ||
        (r.Fase == F::Confirmado) != (p.Estado == TEstadoPagamento::epCancelado))
        Conflito("Registro manual diverge do pagamento");
    // The amount is recalculated from the origin instead of being taken from the record, so a
    // stored value that no longer matches is refused.
    const TDadosVenda origem = FOrigem(a.Venda.ID);
    if (origem.ID != a.Venda.ID || origem.Terminal != a.Venda.Terminal ||
        ValorDevolver(origem, p.ID) != r.ValorDevolver)
        Conflito("Valor manual diverge da origem comercial");
    const TPagamentoVenda* original = Localizar(origem, p.ID);
    // The record now occupies the payment's recovery data, so the approval's own data survives in
    // DadosOriginais and is compared with the origin.
    if (!original || original->DadosRecuperacao != r.DadosOriginais ||
        original->IdentificacaoExterna != r.ExternoOriginal)
        Conflito("Aprovacao original do estorno manual divergente");
    if (a.Venda.Estado == TEstadoVenda::evCancelada && r.Fase != F::Confirmado)
        Conflito("Venda cancelada com estorno manual pendente");
    return r;
}

TEstornoManual TRegistroEstornoManual::Solicitar(const QString& venda, const QString& pagamento, int operador) {
    if (operador < 1) Recusar("Informe operador do estorno");
    const TAlvo a = CarregarAlvo(venda, pagamento);
    const TPagamentoVenda& p = a.Pagamento;
    // A repeated request returns the stored record with its first identity and operator; the
    // operator given now is not recorded.
    if (Pendente(p.Estado)) return Carregar(venda, pagamento);
    const TDadosVenda origem = FOrigem(a.Venda.ID);
    // The origin must be the sale as it stood before the fiscal link, concluded and with no
    // cancellation ID, while the current sale is already linked.
    if (a.Venda.Estado != TEstadoVenda::evConcluida || p.Estado != TEstadoPagamento::epAprovado ||
        origem.ID != a.Venda.ID || origem.Terminal != a.Venda.Terminal || origem.Estado != TEstadoVenda::evConcluida ||
        !origem.IDCancelamentoFiscal.isEmpty())
        Conflito("Origem do estorno manual invalida");
    const TPagamentoVenda* original = Localizar(origem, p.ID);
    // The payment must match its approval in full before the request replaces its recovery data,
    // because Carregar later relies on the copies made below.
    if (!original || original->Estado != TEstadoPagamento::epAprovado || original->Valor != p.Valor ||
        original->Meio != p.Meio || original->IDFinalizadora != p.IDFinalizadora ||
        original->ChaveComando != p.ChaveComando || original->IdentificacaoExterna != p.IdentificacaoExterna ||
        original->DadosRecuperacao != p.DadosRecuperacao)
        Conflito("Pagamento atual diverge da aprovacao original");
    TEstornoManual r;
    // The identity is new each time this line is reached, and the command key contains it. A
    // repeated request is therefore recognised by the payment's state above, not by its key.
    r.ID = NovaIdentidade(FGerarIdentificador);
    r.Venda = a.Venda.ID;
    r.Pagamento = p.ID;
    r.PedidoFiscal = a.Venda.IDCancelamentoFiscal;
    r.ComandoOriginal = p.ChaveComando;
    r.ExternoOriginal = p.IdentificacaoExterna;
    r.DadosOriginais = p.DadosRecuperacao;
    r.Finalizadora = p.IDFinalizadora;
    r.Meio = p.Meio;
    r.ValorOriginal = p.Valor;
    r.ValorDevolver = ValorDevolver(origem, p.ID);
    r.OperadorPedido = operador;
    r.SolicitadaEm = FAgora();
    r.Fase = QString(F::Solicitado);
    (void)FSolicitarEstorno(a.Venda.ID, QStringLiteral("ESTORNO_MANUAL_SOL:") + r.ID, r.ParaJSON(), p);
    PontoFalha("estorno_manual.solicitado");
    // Reading back returns the stored record rather than the local one, after all the cross-checks
    // of Carregar.
    return Carregar(venda, pagamento);
}

TEstornoManual TRegistroEstornoManual::Confirmar(const QString& venda, const QString& pagamento, int operador,
                                                 const QString& comprovante) {
    TEstornoManual r = Carregar(venda, pagamento);
    const QString prova = comprovante.trimmed();
    // Repeating a confirmation with the same operator and proof returns the stored record and
    // writes nothing. The proof is compared trimmed, so "recibo 12" with spaces around it still
    // matches.
    if (r.Fase == F::Confirmado) {
        if (r.Comprovante != prova || r.OperadorConfirmacao != operador)
            Conflito("Estorno ja confirmado com outra comprovacao");
        return r;
    }
    const TAlvo a = CarregarAlvo(venda, pagamento);
    // These changes touch only the local copy; a refusal below leaves the stored record pending,
    // and the confirmation can be tried again.
    r.Fase = QString(F::Confirmado);
    r.OperadorConfirmacao = operador;
    r.Comprovante = prova;
    if (operador <= 0 || prova.size() < 3 || prova.size() > 255) Recusar("Comprovacao manual incompleta");
    // Must be set before ParaJSON, whose validation refuses a confirmed record without a time. The
    // external identification is passed on unchanged, as Carregar requires it to equal the
    // payment's.
    r.ConfirmadaEm = FAgora();
    (void)FConciliarEstorno(a.Venda.ID, QStringLiteral("ESTORNO_MANUAL_FIM:") + r.ID, r.ParaJSON(), r.ExternoOriginal,
                            TEstadoPagamento::epCancelado, a.Pagamento);
    return Carregar(venda, pagamento);
}

void ValidarEstornoNaInterface(bool naThreadPrincipal, bool ocupado) {
    if (!naThreadPrincipal) throw EInvalidOpException(QStringLiteral("Estorno exige thread da interface"));
    if (ocupado) throw EInvalidOpException(QStringLiteral("Aguarde o processamento fiscal ou bancario em andamento"));
}

QString PedidoCancelamentoDaVenda(const TDadosVenda& venda, int terminal) {
    // A sale of another terminal and a sale without a link get the same refusal, so the returned
    // ID is never empty.
    if (venda.Terminal != terminal || venda.IDCancelamentoFiscal.isEmpty())
        throw EInvalidOpException(QStringLiteral("Venda nao vinculada ao cancelamento neste terminal"));
    return venda.IDCancelamentoFiscal;
}

} // namespace Kestro::PDV::Cancelamento
