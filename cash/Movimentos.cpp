/*
 * Builds cash requests in memory and checks them before they are registered. A request starts in
 * Criar, which fixes its identity, terminal and shift, and then receives its lines.
 * ValidarPedidoOperacaoCaixa checks the header, then the receipt context, then each line with its
 * financial origin. Origin and context are optional: an empty one passes, but a single filled
 * field makes it count as filled, and then it must be complete. The first broken rule raises, so
 * one message can hide others.
 */
#include "cash/Movimentos.h"

#include <QMetaType>
#include <QSet>
#include <cmath>
#include <limits>

#include "payments/Intermediadores.h"
#include "sale/Valores.h"

namespace Kestro::PDV::Caixa {

using Vendas::ValidarValorMonetario;

namespace {

[[noreturn]] void Argumento(const char* mensagem) { throw EArgumentException(QString::fromUtf8(mensagem)); }

// Tab (9), line feed (10) and carriage return (13) pass, as ordinary text layout needs them. Other
// codes below 32 are refused, for example ESC (27), which introduces commands on receipt printers.
bool TemControleProibido(const QString& texto) {
    for (QChar c : texto) {
        const char16_t u = c.unicode();
        if (u < 32 && u != 9 && u != 10 && u != 13) return true;
    }
    return false;
}

} // namespace

QString CodigoTipoOperacao(TTipoOperacaoCaixa tipo) {
    switch (tipo) {
        case TTipoOperacaoCaixa::ocSangria:
            return QStringLiteral("SG");
        case TTipoOperacaoCaixa::ocSuprimento:
            return QStringLiteral("SP");
        case TTipoOperacaoCaixa::ocRecebimentoCliente:
            return QStringLiteral("NF");
    }
    // Reached only by a value outside the three enumerators, such as a bad cast. The switch has no
    // default, so a compiler can warn when a new kind lacks its code.
    throw EConvertError(QStringLiteral("Tipo de caixa invalido"));
}

// Inverse of CodigoTipoOperacao. The match is exact: "sg" or a code padded with blanks raises.
TTipoOperacaoCaixa TipoOperacaoDeCodigo(const QString& codigo) {
    if (codigo == u"SG") return TTipoOperacaoCaixa::ocSangria;
    if (codigo == u"SP") return TTipoOperacaoCaixa::ocSuprimento;
    if (codigo == u"NF") return TTipoOperacaoCaixa::ocRecebimentoCliente;
    throw EConvertError(QStringLiteral("Tipo de caixa invalido"));
}

// ---- financial origin -------------------------------------------------------

bool TOrigemFinanceiraCaixa::Preenchida() const {
    // A lone nonzero Troco is enough to count as filled, so Validar then refuses the half-filled
    // origin instead of skipping it.
    return !MeioFiscal.isEmpty() || Intermediador.PossuiDados() || !Recebido.IsZero() || !Troco.IsZero();
}

void TOrigemFinanceiraCaixa::Validar(Currency ValorLiquido) const {
    if (!Preenchida()) return;
    if (MeioFiscal.size() != 2) Argumento("Meio fiscal do recebimento deve ter dois digitos");
    for (QChar c : MeioFiscal)
        if (c < u'0' || c > u'9') Argumento("Meio fiscal do recebimento deve conter somente digitos");
    ValidarValorMonetario(Recebido);
    ValidarValorMonetario(Troco);
    ValidarValorMonetario(ValorLiquido);
    // The signs are settled before the subtraction below is compared: both amounts above zero, and
    // change from zero up to just under what was received.
    if (Recebido.Raw() <= 0 || ValorLiquido.Raw() <= 0 || Troco.IsNegative() || Troco >= Recebido)
        Argumento("Valores da origem financeira invalidos");
    // With 50.00 received and 12.50 change, only a line of 37.50 passes.
    if (ValorLiquido != Recebido - Troco) Argumento("Recebido menos troco diverge do valor lancado");
    Intermediador.Validar();
    // Without change, the equality above means any means other than "01" must receive exactly the
    // line's value.
    if (MeioFiscal != u"01" && !Troco.IsZero()) Argumento("Troco somente pode ser registrado para dinheiro");
    if (MeioFiscal == u"01" && Intermediador.PossuiDados()) Argumento("Dinheiro nao deve possuir intermediador");
}

TOrigemFinanceiraCaixa TOrigemFinanceiraCaixa::PrepararManual(const QString& UnidadeFederativa, int TipoFinalizadora,
                                                              Currency ValorRecebido, Currency ValorLiquido,
                                                              bool PermitirTroco, Currency LimiteTroco,
                                                              const TIdentidadeIntermediadorPagamento& Identidade) {
    TOrigemFinanceiraCaixa o;
    if (LimiteTroco.IsNegative()) Argumento("Limite de troco invalido");
    if (TipoFinalizadora == 1) {
        o.MeioFiscal = QStringLiteral("01");
    } else if (TipoFinalizadora == 8) {
        // Only the Pix branch checks the intermediary against the state. For cash, an identity
        // that holds data is still copied below and is refused by Validar.
        Pagamentos::ValidarIntermediadorPagamento(UnidadeFederativa, Vendas::TMeioPagamentoVenda::mpPixManual,
                                                  Identidade);
        o.MeioFiscal = QStringLiteral("20");
    } else {
        Argumento("Origem manual exige dinheiro ou Pix manual");
    }
    o.Intermediador = Identidade;
    o.Recebido = ValorRecebido;
    // Change is derived, not passed in: 100.00 received for 87.50 gives 12.50. Receiving less than
    // the value gives a negative change, which Validar refuses before the limit is looked at.
    o.Troco = ValorRecebido - ValorLiquido;
    o.Validar(ValorLiquido);
    // The limit is inclusive, so change equal to LimiteTroco passes. Zero change passes even when
    // PermitirTroco is false.
    if (o.Troco.Raw() > 0 && (!PermitirTroco || o.Troco > LimiteTroco))
        Argumento("Troco nao permitido ou acima do limite da finalizadora");
    return o;
}

// ---- customer receipt context -----------------------------------------------

bool TContextoRecebimentoCliente::Preenchido() const {
    // Tests for nonzero rather than positive, so a negative customer counts as filled and is
    // refused by Validar instead of passing as empty.
    return Cliente != 0 || !Titulos.isEmpty() || !Comprovante.isEmpty();
}

void TContextoRecebimentoCliente::Validar() const {
    if (!Preenchido()) return;
    if (Cliente <= 0 || Titulos.isEmpty() || Comprovante.trimmed().isEmpty())
        Argumento("Contexto do recebimento de cliente incompleto");
    QSet<int64_t> vistos;
    for (int64_t t : Titulos) {
        if (t <= 0) Argumento("Titulo do recebimento invalido");
        if (vistos.contains(t)) Argumento("Titulo repetido no recebimento");
        vistos.insert(t);
    }
    if (TemControleProibido(Comprovante)) Argumento("Comprovante do recebimento contem comando de controle");
}

Currency TContextoRecebimentoCliente::ValorNumerico(const QVariant& Valor) {
    if (!Valor.isValid() || Valor.isNull()) return {};
    // The stored type decides, not whether the content could be converted: a text such as "12.50"
    // raises, and only an empty text is taken as zero.
    const int tipo = Valor.metaType().id();
    if (tipo == QMetaType::QString && Valor.toString().isEmpty()) return {};
    Currency c;
    switch (tipo) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort: {
            bool ok = false;
            const qlonglong v = Valor.toLongLong(&ok);
            // Dividing the limits avoids a product that could overflow before it is compared. With
            // four decimals (scale 10000) the largest whole amount is 922337203685477.
            if (!ok || v > std::numeric_limits<int64_t>::max() / Currency::Escala ||
                v < std::numeric_limits<int64_t>::min() / Currency::Escala)
                throw EConflitoCaixa(QStringLiteral("Valor do recebimento deve ser numerico"));
            c = Currency::FromInt(v);
            break;
        }
        case QMetaType::ULongLong: {
            const qulonglong v = Valor.toULongLong();
            // Unsigned 64-bit values have their own branch because a large one could turn negative
            // as a signed number and slip past the range check.
            if (v > qulonglong(std::numeric_limits<int64_t>::max() / Currency::Escala))
                throw EConflitoCaixa(QStringLiteral("Valor do recebimento deve ser numerico"));
            c = Currency::FromInt(int64_t(v));
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            // The cell's number becomes money with four decimals, as a
            // currency variant does; a third decimal then fails below.
            const double d = Valor.toDouble() * double(Currency::Escala);
            // The bound sits just under the int64 maximum (about 9.22e18), since llround has no
            // defined result beyond it. NaN compares false with everything, so isfinite has to
            // catch it.
            if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
                throw EConflitoCaixa(QStringLiteral("Valor do recebimento deve ser numerico"));
            // Rounds to the nearest unit because a double holds 12.35 only approximately; it must
            // give 123500 units, where truncation could lose one.
            c = Currency::FromRaw(std::llround(d));
            break;
        }
        default:
            throw EConflitoCaixa(QStringLiteral("Valor do recebimento deve ser numerico"));
    }
    ValidarValorMonetario(c);
    return c;
}

// ---- request ------------------------------------------------------------------

TPedidoOperacaoCaixa TPedidoOperacaoCaixa::Criar(const QString& ID, const QString& Chave, TTipoOperacaoCaixa Tipo,
                                                 int Terminal, int Operador, int Supervisor, bool ControlaTurno,
                                                 const std::function<int()>& ConsultarTurno) {
    TPedidoOperacaoCaixa p;
    p.ID = ID;
    p.Chave = Chave;
    p.Tipo = Tipo;
    p.Terminal = Terminal;
    p.Operador = Operador;
    p.Supervisor = Supervisor;
    if (ControlaTurno) {
        // A missing query counts as no open shift, so the request is refused rather than created
        // with shift 0.
        p.Turno = ConsultarTurno ? ConsultarTurno() : 0;
        if (p.Turno < 1) throw EInvalidOpException(QStringLiteral("Abra o turno antes da movimentacao"));
    }
    return p;
}

void TPedidoOperacaoCaixa::DefinirMovimentoEmDinheiro(int Finalizadora, Currency Valor) {
    // Replaces the lines already there, unlike AdicionarRetirada, which appends. The value is not
    // checked here; zero is refused by ValidarPedidoOperacaoCaixa.
    Linhas = {TLinhaOperacaoCaixa{Finalizadora, QStringLiteral("DINHEIRO"), Valor, {}}};
}

void TPedidoOperacaoCaixa::AdicionarRetirada(int Finalizadora, const QString& Descricao, Currency Valor,
                                             Currency Disponivel) {
    if (Valor.Raw() <= 0) return;
    // Each call is compared only with its own Disponivel: of 80.00, 80.00 passes and 80.01 raises.
    // A form added twice is caught later, by ValidarPedidoOperacaoCaixa.
    if (Valor > Disponivel)
        throw Kestro::Exception(QStringLiteral("Retirada superior ao saldo disponivel da finalizadora."));
    Linhas.append({Finalizadora, Descricao, Valor, {}});
}

void TPedidoOperacaoCaixa::ValidarRecebimentoNaSessao(const std::function<int()>& TerminalAtual,
                                                      const std::function<int()>& OperadorAtual) const {
    Recebimento.Validar();
    // The terminal must be the request's own, but the operator only has to be present and may
    // differ from Pedido's. The empty-function tests come first so that neither is called when
    // missing.
    if (!Recebimento.Preenchido() || !TerminalAtual || !OperadorAtual || TerminalAtual() != Terminal ||
        OperadorAtual() <= 0)
        throw EInvalidOpException(QStringLiteral("Recebimento exige contexto, operador e terminal original"));
}

void ValidarPedidoOperacaoCaixa(const TPedidoOperacaoCaixa& p) {
    // Supervisor and Turno may be 0, meaning none; the operator may not. Lengths are measured with
    // surrounding blanks included.
    if (p.ID.trimmed().isEmpty() || p.ID.size() > 36 || p.Chave.trimmed().isEmpty() || p.Chave.size() > 64 ||
        p.Terminal < 1 || p.Terminal > 32767 || p.Operador <= 0 || p.Supervisor < 0 || p.Turno < 0 ||
        p.Linhas.isEmpty())
        Argumento("Operacao de caixa invalida");
    const bool recebimento = p.Tipo == TTipoOperacaoCaixa::ocRecebimentoCliente;
    p.Recebimento.Validar();
    if (p.Recebimento.Preenchido() && !recebimento) Argumento("Contexto de titulos exige recebimento de cliente");
    int64_t total = 0;
    for (qsizetype i = 0; i < p.Linhas.size(); ++i) {
        const TLinhaOperacaoCaixa& l = p.Linhas[i];
        if (l.Finalizadora < 1 || l.Valor.Raw() <= 0 || l.Descricao.trimmed().isEmpty() || l.Descricao.size() > 100)
            Argumento("Lancamento de caixa invalido");
        ValidarValorMonetario(l.Valor);
        if (l.OrigemFinanceira.Preenchida() && !recebimento)
            Argumento("Origem financeira exige recebimento de cliente");
        l.OrigemFinanceira.Validar(l.Valor);
        const int64_t centavos = Vendas::ValorEmCentavos(l.Valor);
        // Subtracting from the maximum keeps the sum from overflowing. Were the maximum 1000 and
        // the total 900, a line of 101 would be refused and one of 100 accepted.
        if (centavos > Vendas::MaximoCentavos - total) Argumento("Total da operacao excede o limite monetario");
        for (qsizetype j = 0; j < i; ++j)
            if (p.Linhas[j].Finalizadora == l.Finalizadora) Argumento("Finalizadora repetida na operacao");
        total += centavos;
    }
}

bool LocalizarRecebimentoPendente(const TPedidoOperacaoCaixa& Pedido, const QList<TOperacaoCaixa>& Pendentes,
                                  TOperacaoCaixa& Operacao) {
    // Cleared first, so a false answer never leaves an earlier operation in the output.
    Operacao = {};
    if (Pedido.ID.isEmpty() || Pedido.Tipo != TTipoOperacaoCaixa::ocRecebimentoCliente) return false;
    for (const TOperacaoCaixa& o : Pendentes) {
        const TPedidoOperacaoCaixa& p = o.Pedido;
        // Lines, titles, shift and receipt text are not compared, so the stored operation can
        // differ from the request in them.
        if (p.ID == Pedido.ID && p.Chave == Pedido.Chave && p.Tipo == TTipoOperacaoCaixa::ocRecebimentoCliente &&
            p.Terminal == Pedido.Terminal && p.Operador == Pedido.Operador &&
            p.Recebimento.Cliente == Pedido.Recebimento.Cliente) {
            Operacao = o;
            return true;
        }
    }
    return false;
}

} // namespace Kestro::PDV::Caixa
