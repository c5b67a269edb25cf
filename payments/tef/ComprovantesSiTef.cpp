/*
 * Keeps the customer and store copies of a card receipt in the database and prints each under a
 * reservation, so that an interrupted print leaves a recorded doubt and is not silently repeated.
 * Preparar stores the pair; Imprimir runs ImprimirViaSiTef, which reserves through Iniciar, prints
 * outside any transaction and closes with Confirmar or RegistrarFalha. A copy moves from PENDENTE
 * through IMPRIMINDO to CONFIRMADA or INCERTA. The class's writing methods lock the sale's row
 * first and compare the stored texts with the payment's recovery data. EvidenciaImpressao then
 * proves that both copies were printed.
 */
#include "payments/tef/ComprovantesSiTef.h"

#include "foundation/core/Hash.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/database/Transacao.h"
#include "sale/DataHora.h"
#include "sale/JsonCompacto.h"
#include "sale/VendaJSON.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"

namespace Kestro::PDV::TEF {

using BancoDados::TOpcoesTransacao;
using BancoDados::TRegistro;
using BancoDados::TTransacao;
using Vendas::TEstadoPagamento;

namespace {

const QString ReservaExpirada = QStringLiteral("Reserva expirou; verificar papel");
// These two words serve both as the copy's ESTADO and as the attempt's RESULTADO, so Finalizar
// writes one value to both tables.
const QString EstadoConfirmada = QStringLiteral("CONFIRMADA");
const QString EstadoIncerta = QStringLiteral("INCERTA");

[[noreturn]] void Recusar(const QString& mensagem) { throw EComprovanteSiTef(mensagem); }

// A failure text as the columns keep it: at most 1000 characters, null when empty.
BancoDados::TValor Erro(const QString& erro) {
    return erro.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(erro.left(1000));
}

TComprovanteSiTef Comprovante(const TRegistro& r) {
    TComprovanteSiTef c;
    c.Venda = r.Texto("ID_VENDA");
    c.Pagamento = r.Texto("ID_PAGAMENTO");
    c.HashAutorizacao = r.Texto("AUTORIZACAO_HASH");
    c.Texto = r.Texto("TEXTO");
    c.Estado = r.Texto("ESTADO");
    c.Via = r.Inteiro("VIA");
    c.Terminal = r.Inteiro("TERMINAL");
    c.PrimeiraConfirmacaoEm = r.DataHora("PRIMEIRA_CONFIRMACAO_EM");
    return c;
}

} // namespace

// What the payment's data say the receipts must be: the expected hash and texts, and whether
// missing copies may still be created. Stored copies are judged against it.
struct TComprovantesSiTefFireDAC::TLeitura {
    Vendas::TDadosVenda Venda;
    Pagamentos::TPedidoPagamento Pedido;
    QString Hash, ViaCliente, ViaLoja;
    bool PodeCriar = false;
};

TComprovantesSiTefFireDAC::TComprovantesSiTefFireDAC(std::shared_ptr<BancoDados::TConexao> conexao)
    : FConexao(std::move(conexao)) {
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    FVendas = std::make_unique<Vendas::TServicoVendas>(std::make_shared<Vendas::TArmazenamentoVendaFireDAC>(FConexao));
}

TComprovantesSiTefFireDAC::~TComprovantesSiTefFireDAC() = default;

// The default source of the receipts is the payment's authorization. A subclass replaces this
// method together with the table names and keeps the rest of the engine. The outputs are filled
// only after the checks have passed.
void TComprovantesSiTefFireDAC::LerComprovacao(const Vendas::TDadosVenda& venda,
                                               const Pagamentos::TPedidoPagamento& pedido, int terminal, QString& hash,
                                               QString& viaCliente, QString& viaLoja, bool& podeCriar) {
    const TDadosAutorizacaoSiTef a = TDadosAutorizacaoSiTef::DeJSON(pedido.Pagamento.DadosRecuperacao);
    a.Pedido.Conferir(pedido);
    if (a.Pedido.Terminal != terminal || pedido.Pagamento.IdentificacaoExterna != a.NSU)
        Recusar(QStringLiteral("Autorizacao diverge do pagamento ou terminal"));
    hash = Sha256Hex(a.IdentidadeAutorizacao());
    viaCliente = a.ComprovanteCliente;
    viaLoja = a.ComprovanteLoja;
    // New copies need a sale in payment, an unknown payment result and the phase AUTORIZADA. Only
    // Preparar looks at this flag, so existing copies can still be loaded and reprinted later.
    podeCriar = venda.Estado == Vendas::TEstadoVenda::evEmPagamento &&
                pedido.Pagamento.Estado == TEstadoPagamento::epResultadoDesconhecido && a.Fase == u"AUTORIZADA";
}

TComprovantesSiTefFireDAC::TLeitura TComprovantesSiTefFireDAC::Ler(const QString& venda, const QString& pagamento,
                                                                   int terminal) {
    TLeitura l;
    l.Venda = FVendas->Recuperar(venda);
    l.Pedido = {l.Venda.ID, Pagamentos::TResultadoProcessamentoPagamento::DeVenda(l.Venda, pagamento).Pagamento};
    LerComprovacao(l.Venda, l.Pedido, terminal, l.Hash, l.ViaCliente, l.ViaLoja, l.PodeCriar);
    return l;
}

// Runs corpo in one transaction that holds the sale's row, and commits when it returns. An
// exception skips the commit, but an early return does not: Iniciar relies on this when it marks
// an expired reservation and then returns vsIncerta.
template <typename F>
auto TComprovantesSiTefFireDAC::NaVenda(const QString& venda, int terminal, F&& corpo) {
    if (FConexao->EmTransacao()) Recusar(QStringLiteral("Impressao exige transacao propria"));
    if (venda.isEmpty() || terminal < 1) Recusar(QStringLiteral("Venda/terminal obrigatorios"));
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Padrao());
    // Assigning REVISAO to itself changes no value but locks the row until the transaction ends,
    // so calls on the same sale run one after the other. The count also ties the sale to the
    // terminal: with a wrong terminal 0 rows match and the call is refused.
    if (tx.Executar(QStringLiteral("update TB_PDV_VENDA set REVISAO = REVISAO where ID = :V and TERMINAL = :T"),
                    {{"V", venda}, {"T", terminal}}) != 1)
        Recusar(QStringLiteral("Venda nao pertence ao terminal"));
    // The result is held across the commit, so corpo cannot return void; this is why Finalizar's
    // body returns 0.
    auto resultado = corpo(tx);
    tx.Confirmar();
    return resultado;
}

// Stores the pair without printing it. Passing the hash makes Preparar refuse if the payment's
// stored data no longer give the caller's authorization.
void TComprovantesSiTefFireDAC::Agendar(const TDadosAutorizacaoSiTef& autorizacao) {
    autorizacao.Validar();
    (void)Preparar(autorizacao.Pedido.Venda, autorizacao.Pedido.Pagamento, autorizacao.Pedido.Terminal,
                   Sha256Hex(autorizacao.IdentidadeAutorizacao()));
}

// Creates the pair on the first call and only checks it on later ones, so a repeat adds no rows. A
// stored text that differs is refused, not overwritten.
std::vector<TComprovanteSiTef> TComprovantesSiTefFireDAC::Preparar(const QString& venda, const QString& pagamento,
                                                                   int terminal, const QString& hashEsperado) {
    if (venda.isEmpty() || pagamento.isEmpty() || terminal < 1)
        Recusar(QStringLiteral("Identidade do comprovante incompleta"));
    if (FConexao->EmTransacao()) Recusar(QStringLiteral("Preparo dos comprovantes exige transacao propria"));
    {
        TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Padrao());
        // The same lock as in NaVenda. Without it, two first calls at once could both find no
        // copies and both insert them.
        if (tx.Executar(QStringLiteral("update TB_PDV_VENDA set REVISAO = REVISAO where ID = :V and TERMINAL = :T"),
                        {{"V", venda}, {"T", terminal}}) != 1)
            Recusar(QStringLiteral("Venda pertence a outro terminal ou nao existe"));
        const TLeitura l = Ler(venda, pagamento, terminal);
        if (!hashEsperado.isEmpty() && hashEsperado != l.Hash)
            Recusar(QStringLiteral("Autorizacao mudou antes do agendamento"));
        // Both texts are needed even if the caller wants one copy, because the pair is inserted as
        // a whole. A text of blanks counts as missing.
        if (l.ViaCliente.trimmed().isEmpty() || l.ViaLoja.trimmed().isEmpty())
            Recusar(QStringLiteral("Recupere as duas vias do comprovante SiTef antes de imprimir"));

        const Vendas::TPagamentoVenda& p = l.Pedido.Pagamento;
        const std::optional<TRegistro> linha = tx.ConsultarRegistro(
            QStringLiteral("select ID_VENDA, ESTADO, IDENTIFICACAO_EXTERNA, DADOS_RECUPERACAO from TB_PDV_PAGAMENTO "
                           "where ID = :P"),
            {{"P", pagamento}});
        // The payment is read by two paths, through the sale service and from its own row. Copies
        // are bound to it only when both agree on sale, state, external identification and
        // recovery data.
        if (!linha || linha->Texto("ID_VENDA") != venda ||
            linha->Texto("ESTADO") != Vendas::NomeEstadoPagamento(p.Estado) ||
            linha->Texto("IDENTIFICACAO_EXTERNA") != p.IdentificacaoExterna ||
            linha->Texto("DADOS_RECUPERACAO") != p.DadosRecuperacao)
            Recusar(QStringLiteral("Pagamento e snapshot divergem"));

        BancoDados::TResultado vias = tx.Consultar(
            QStringLiteral("select VIA, ID_VENDA, AUTORIZACAO_HASH, TEXTO from %1 where ID_PAGAMENTO = :P order by VIA")
                .arg(TabelaVias()),
            {{"P", pagamento}});
        int quantidade = 0;
        while (vias.Proximo()) {
            // The counter doubles as the expected VIA, thanks to the order of the query. A lone
            // store copy arrives as VIA 2 with the counter at 1 and is refused here; a lone
            // customer copy passes the loop and is refused by the count of 2 below.
            ++quantidade;
            const QString& esperado = quantidade == ViaClienteSiTef ? l.ViaCliente : l.ViaLoja;
            if (vias.Inteiro("VIA") != quantidade || vias.Texto("ID_VENDA") != venda ||
                vias.Texto("AUTORIZACAO_HASH") != l.Hash || vias.Texto("TEXTO") != esperado)
                Recusar(QStringLiteral("Comprovante persistido diverge da autorizacao"));
        }
        if (quantidade == 0) {
            if (!l.PodeCriar)
                Recusar(QStringLiteral("Criacao dos comprovantes exige autorizacao ainda nao confirmada"));
            for (const int via : {ViaClienteSiTef, ViaLojaSiTef})
                tx.Executar(QStringLiteral("insert into %1 (ID_PAGAMENTO, VIA, ID_VENDA, AUTORIZACAO_HASH, TEXTO) "
                                           "values (:P, :VIA, :V, :H, :T)")
                                .arg(TabelaVias()),
                            {{"P", pagamento},
                             {"VIA", via},
                             {"V", venda},
                             {"H", l.Hash},
                             {"T", via == ViaClienteSiTef ? l.ViaCliente : l.ViaLoja}});
        } else if (quantidade != 2) {
            Recusar(QStringLiteral("Conjunto de comprovantes persistidos incompleto"));
        }
        tx.Confirmar();
        PontoFalha("tef.vias.preparadas");
    }
    // The writing transaction has left its scope by now, so Carregar can start its own read
    // transaction.
    return Carregar(venda, pagamento, terminal);
}

// Reads the copies inside the caller's transaction. The joins tie copy, payment, sale and terminal
// together, so a wrong sale or terminal gives an empty list, not an error. CarregarViaNa indexes
// the list by VIA and so needs its order.
std::vector<TComprovanteSiTef> TComprovantesSiTefFireDAC::CarregarNa(TTransacao& tx, const QString& venda,
                                                                     const QString& pagamento, int terminal) {
    if (venda.isEmpty() || pagamento.isEmpty() || terminal < 1)
        Recusar(QStringLiteral("Identidade do comprovante incompleta"));
    std::vector<TComprovanteSiTef> copias;
    BancoDados::TResultado r =
        tx.Consultar(QStringLiteral("select I.ID_VENDA, I.ID_PAGAMENTO, I.VIA, I.AUTORIZACAO_HASH, I.TEXTO, I.ESTADO, "
                                    "I.PRIMEIRA_CONFIRMACAO_EM, V.TERMINAL from %1 I "
                                    "join TB_PDV_PAGAMENTO P on P.ID = I.ID_PAGAMENTO and P.ID_VENDA = I.ID_VENDA "
                                    "join TB_PDV_VENDA V on V.ID = P.ID_VENDA "
                                    "where I.ID_PAGAMENTO = :P and I.ID_VENDA = :V and V.TERMINAL = :T order by I.VIA")
                         .arg(TabelaVias()),
                     {{"P", pagamento}, {"V", venda}, {"T", terminal}});
    while (r.Proximo())
        copias.push_back(Comprovante(r));
    return copias;
}

std::vector<TComprovanteSiTef> TComprovantesSiTefFireDAC::Carregar(const QString& venda, const QString& pagamento,
                                                                   int terminal) {
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    return CarregarNa(tx, venda, pagamento, terminal);
}

// Returns one copy, but only when the pair is complete and this copy still matches the payment's
// data. Iniciar, Finalizar and EvidenciaImpressao all pass through here, so the same checks apply
// before the print, after it and at the proof.
TComprovanteSiTef TComprovantesSiTefFireDAC::CarregarViaNa(TTransacao& tx, const QString& venda,
                                                           const QString& pagamento, int via, int terminal) {
    if (via != ViaClienteSiTef && via != ViaLojaSiTef) Recusar(QStringLiteral("Via SiTef invalida"));
    const std::vector<TComprovanteSiTef> copias = CarregarNa(tx, venda, pagamento, terminal);
    if (copias.size() != 2 || copias[0].Via != ViaClienteSiTef || copias[1].Via != ViaLojaSiTef)
        Recusar(QStringLiteral("Prepare as duas vias antes de imprimir"));
    const TLeitura l = Ler(venda, pagamento, terminal);
    const TComprovanteSiTef& c = copias[size_t(via - 1)];
    if (c.HashAutorizacao != l.Hash || c.Texto != (via == ViaClienteSiTef ? l.ViaCliente : l.ViaLoja))
        Recusar(QStringLiteral("Via diverge da autorizacao persistida"));
    // Finalizar writes the state CONFIRMADA and the first confirmation time in the same update, so
    // one without the other is refused.
    if (c.Estado == EstadoConfirmada && !c.PrimeiraConfirmacaoEm.isValid())
        Recusar(QStringLiteral("Via confirmada sem evidencia de impressao"));
    return c;
}

TComprovanteSiTef TComprovantesSiTefFireDAC::CarregarVia(const QString& venda, const QString& pagamento, int via,
                                                         int terminal) {
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    return CarregarViaNa(tx, venda, pagamento, via, terminal);
}

// Connects the class's methods to the general printing sequence. No transaction may be open,
// because the reservation and the outcome are committed separately, with the printing between
// them.
TSituacaoViaSiTef TComprovantesSiTefFireDAC::Imprimir(const TPedidoImpressaoSiTef& pedido,
                                                      IImpressoraTexto* impressora) {
    if (!impressora) throw EArgumentNilException(QStringLiteral("Impressora"));
    if (FConexao->EmTransacao()) Recusar(QStringLiteral("Impressao exige transacao propria"));
    return ImprimirViaSiTef(
        pedido, *impressora, [this](const TReservaImpressaoSiTef& r, const QString& e) { RegistrarFalha(r, e); },
        [this](const TReservaImpressaoSiTef& r) { Confirmar(r); },
        [this](const TPedidoImpressaoSiTef& p, TReservaImpressaoSiTef& r) { return Iniciar(p, r); },
        [this](const QString& v, const QString& p, int via, int t) { return CarregarVia(v, p, via, t); });
}

// Decides under the sale's lock whether this request may print. Only vsIniciada fills reserva and
// permits it. The order matters: first the key, then a live or expired reservation, then the
// copy's state.
TSituacaoViaSiTef TComprovantesSiTefFireDAC::Iniciar(const TPedidoImpressaoSiTef& pedido,
                                                     TReservaImpressaoSiTef& reserva) {
    if (pedido.Pagamento.isEmpty() || pedido.Chave.isEmpty() || pedido.Chave.size() > 36 || pedido.Operador < 1 ||
        (pedido.Via != ViaClienteSiTef && pedido.Via != ViaLojaSiTef))
        Recusar(QStringLiteral("Pedido de impressao incompleto"));
    return NaVenda(pedido.Venda, pedido.Terminal, [&](TTransacao& tx) {
        const TComprovanteSiTef via = CarregarViaNa(tx, pedido.Venda, pedido.Pagamento, pedido.Via, pedido.Terminal);

        const std::optional<TRegistro> tentativa = tx.ConsultarRegistro(
            QStringLiteral("select ID_PAGAMENTO, VIA, OPERADOR, REIMPRESSAO, TEXTO_ENVIADO, RESULTADO from %1 "
                           "where ID = :K")
                .arg(TabelaTentativas()),
            {{"K", pedido.Chave}});
        // A key belongs to one request for good: a repeat must agree in payment, copy, operator,
        // reprint flag and text. An attempt without an outcome goes on to the reservation check
        // below.
        if (tentativa) {
            if (tentativa->Texto("ID_PAGAMENTO") != pedido.Pagamento || tentativa->Inteiro("VIA") != pedido.Via ||
                tentativa->Inteiro("OPERADOR") != pedido.Operador ||
                (tentativa->Inteiro("REIMPRESSAO") == 1) != pedido.Reimpressao ||
                tentativa->Texto("TEXTO_ENVIADO") != via.Texto)
                Recusar(QStringLiteral("Chave de impressao reutilizada com outro pedido"));
            // A retry with the same key never starts a second print.
            if (tentativa->Texto("RESULTADO") == EstadoConfirmada) return TSituacaoViaSiTef::vsConfirmada;
            if (tentativa->Texto("RESULTADO") == EstadoIncerta) return TSituacaoViaSiTef::vsIncerta;
        }

        // The database works out VIVA, so the reservation is judged by the clock that set it, not
        // by the station's. A null RESERVADA_ATE, or one equal to the current time, counts as
        // ended.
        const std::optional<TRegistro> linha =
            tx.ConsultarRegistro(QStringLiteral("select ESTADO, TENTATIVA_ATUAL, VERSAO, "
                                                "case when RESERVADA_ATE > CURRENT_TIMESTAMP then 1 else 0 end as VIVA "
                                                "from %1 where ID_PAGAMENTO = :P and VIA = :VIA")
                                     .arg(TabelaVias()),
                                 {{"P", pedido.Pagamento}, {"VIA", pedido.Via}});
        if (!linha) Recusar(QStringLiteral("Prepare as duas vias antes de imprimir"));
        QString estado = linha->Texto("ESTADO");
        if (estado == u"IMPRIMINDO") {
            if (linha->Inteiro("VIVA") == 1) return TSituacaoViaSiTef::vsOcupada;
            // Nothing releases an expired reservation in the background: the next request finds it.
            tx.Executar(QStringLiteral("update %1 set RESULTADO = 'INCERTA', CONCLUIDA_EM = CURRENT_TIMESTAMP, "
                                       "ERRO = :E where ID = :K and RESULTADO is null")
                            .arg(TabelaTentativas()),
                        {{"E", ReservaExpirada}, {"K", linha->Texto("TENTATIVA_ATUAL")}});
            // Paper may have come out before the reservation ran out, so the copy is marked as
            // doubtful along with its attempt, not returned to PENDENTE.
            tx.Executar(QStringLiteral("update %1 set ESTADO = 'INCERTA', RESERVADA_ATE = null, ULTIMO_ERRO = :E "
                                       "where ID_PAGAMENTO = :P and VIA = :VIA")
                            .arg(TabelaVias()),
                        {{"E", ReservaExpirada}, {"P", pedido.Pagamento}, {"VIA", pedido.Via}});
            estado = EstadoIncerta;
        }
        // A known key that gets here has no recorded outcome and no live reservation. Printing
        // again takes a new key.
        if (tentativa) return TSituacaoViaSiTef::vsIncerta;
        // Without Reimpressao, a CONFIRMADA or INCERTA copy only reports its state. With it, both
        // may be printed again, but a copy still PENDENTE has nothing to repeat.
        if (pedido.Reimpressao) {
            if (estado == u"PENDENTE") Recusar(QStringLiteral("Ainda nao existe impressao para repetir"));
        } else if (estado == EstadoConfirmada) {
            return TSituacaoViaSiTef::vsConfirmada;
        } else if (estado == EstadoIncerta) {
            return TSituacaoViaSiTef::vsIncerta;
        }

        // Each reservation raises the number by one: a copy at VERSAO 3 gives attempt 4, and both
        // rows carry the 4. Finalizar uses key and number to tell this reservation from a later
        // one.
        const int64_t versao = linha->Inteiro64("VERSAO") + 1;
        tx.Executar(QStringLiteral("insert into %1 (ID, ID_PAGAMENTO, VIA, VERSAO, OPERADOR, REIMPRESSAO, "
                                   "TEXTO_ENVIADO) values (:K, :P, :VIA, :VER, :O, :R, :T)")
                        .arg(TabelaTentativas()),
                    {{"K", pedido.Chave},
                     {"P", pedido.Pagamento},
                     {"VIA", pedido.Via},
                     {"VER", versao},
                     {"O", pedido.Operador},
                     {"R", pedido.Reimpressao ? 1 : 0},
                     {"T", via.Texto}});
        // A reservation made at 10:00:00 answers other requests with vsOcupada until just before
        // 10:02:00; from then on the next request may declare it expired.
        tx.Executar(QStringLiteral("update %1 set ESTADO = 'IMPRIMINDO', TENTATIVA_ATUAL = :K, VERSAO = :VER, "
                                   "RESERVADA_ATE = dateadd(120 second to CURRENT_TIMESTAMP), ULTIMO_ERRO = null "
                                   "where ID_PAGAMENTO = :P and VIA = :VIA")
                        .arg(TabelaVias()),
                    {{"K", pedido.Chave}, {"VER", versao}, {"P", pedido.Pagamento}, {"VIA", pedido.Via}});
        reserva = {pedido.Venda, pedido.Pagamento, pedido.Chave, pedido.Terminal, pedido.Via, versao};
        return TSituacaoViaSiTef::vsIniciada;
    });
}

void TComprovantesSiTefFireDAC::Confirmar(const TReservaImpressaoSiTef& reserva) {
    Finalizar(reserva, EstadoConfirmada, QString());
}

void TComprovantesSiTefFireDAC::RegistrarFalha(const TReservaImpressaoSiTef& reserva, const QString& erro) {
    Finalizar(reserva, EstadoIncerta, erro);
}

// Closes an attempt once, writing the copy's row and the attempt's row in one transaction so that
// they cannot disagree.
void TComprovantesSiTefFireDAC::Finalizar(const TReservaImpressaoSiTef& reserva, const QString& resultado,
                                          const QString& erro) {
    // When Iniciar returns anything but vsIniciada, the reservation keeps an empty Tentativa and
    // is refused here.
    if (reserva.Tentativa.isEmpty() || reserva.Versao == 0) Recusar(QStringLiteral("Reserva de impressao obrigatoria"));
    NaVenda(reserva.Venda, reserva.Terminal, [&](TTransacao& tx) {
        const TComprovanteSiTef via =
            CarregarViaNa(tx, reserva.Venda, reserva.Pagamento, reserva.Via, reserva.Terminal);
        const std::optional<TRegistro> t = tx.ConsultarRegistro(
            QStringLiteral("select ID_PAGAMENTO, VIA, VERSAO, TEXTO_ENVIADO, RESULTADO, ERRO, CONCLUIDA_EM from %1 "
                           "where ID = :K")
                .arg(TabelaTentativas()),
            {{"K", reserva.Tentativa}});
        if (!t || t->Texto("ID_PAGAMENTO") != reserva.Pagamento || t->Inteiro("VIA") != reserva.Via ||
            t->Inteiro64("VERSAO") != reserva.Versao || t->Texto("TEXTO_ENVIADO") != via.Texto)
            Recusar(QStringLiteral("Tentativa de impressao divergente"));
        // The stored error was cut to 1000 characters, so the new one is cut before comparing: a
        // repeated failure with a text of 1500 characters still counts as the same outcome.
        if (!t->Nulo("CONCLUIDA_EM")) {
            // A repeated call with the same outcome changes nothing.
            if (t->Texto("RESULTADO") != resultado || t->Texto("ERRO") != erro.left(1000))
                Recusar(QStringLiteral("Resultado da impressao e imutavel"));
            return 0;
        }
        // The coalesce keeps the first confirmation time through later reprints. A failed reprint
        // turns the state to INCERTA but leaves that time in place.
        const QString confirmacao =
            resultado == EstadoConfirmada
                ? QStringLiteral(", CONFIRMADA_EM = CURRENT_TIMESTAMP, PRIMEIRA_CONFIRMACAO_EM = "
                                 "coalesce(PRIMEIRA_CONFIRMACAO_EM, CURRENT_TIMESTAMP)")
                : QString();
        // Only the current reservation can finish. RESERVADA_ATE is not tested, so a print that
        // took 150 seconds can still be confirmed if no other request has found it expired. Once
        // one has, the attempt is already closed as INCERTA and a confirmation is refused above.
        if (tx.Executar(QStringLiteral("update %1 set ESTADO = :R, RESERVADA_ATE = null, ULTIMO_ERRO = :E%2 "
                                       "where ID_PAGAMENTO = :P and VIA = :VIA and ESTADO = 'IMPRIMINDO' and "
                                       "TENTATIVA_ATUAL = :K and VERSAO = :VER")
                            .arg(TabelaVias(), confirmacao),
                        {{"R", resultado},
                         {"E", Erro(erro)},
                         {"P", reserva.Pagamento},
                         {"VIA", reserva.Via},
                         {"K", reserva.Tentativa},
                         {"VER", reserva.Versao}}) != 1)
            Recusar(QStringLiteral("Reserva de impressao substituida"));
        tx.Executar(QStringLiteral("update %1 set RESULTADO = :R, ERRO = :E, CONCLUIDA_EM = CURRENT_TIMESTAMP "
                                   "where ID = :K")
                        .arg(TabelaTentativas()),
                    {{"R", resultado}, {"E", Erro(erro)}, {"K", reserva.Tentativa}});
        return 0;
    });
}

// Raises unless both copies have a confirmed attempt, so there is no partial proof. A later
// reprint, even a failed one, does not alter the result: the lowest confirmed VERSAO is taken and
// the copy's current state is not part of the text.
QString TComprovantesSiTefFireDAC::EvidenciaImpressao(const QString& venda, const QString& pagamento, int terminal) {
    return NaVenda(venda, terminal, [&](TTransacao& tx) {
        Vendas::TEscritorJson e;
        e.IniciarObjeto();
        e.Membro(u"origem", OrigemEvidencia());
        e.Membro(u"versao", 1);
        e.Membro(u"venda", venda);
        e.Membro(u"pagamento", pagamento);
        e.Membro(u"terminal", terminal);
        e.Chave(u"vias");
        e.IniciarLista();
        for (const int numero : {ViaClienteSiTef, ViaLojaSiTef}) {
            const TComprovanteSiTef via = CarregarViaNa(tx, venda, pagamento, numero, terminal);
            // The earliest confirmed attempt: the same evidence on every call.
            const std::optional<TRegistro> t = tx.ConsultarRegistro(
                QStringLiteral("select first 1 ID, VERSAO, TEXTO_ENVIADO, CONCLUIDA_EM from %1 "
                               "where ID_PAGAMENTO = :P and VIA = :VIA and RESULTADO = 'CONFIRMADA' "
                               "and CONCLUIDA_EM is not null order by VERSAO")
                    .arg(TabelaTentativas()),
                {{"P", pagamento}, {"VIA", numero}});
            if (!t || t->Texto("TEXTO_ENVIADO") != via.Texto || !via.PrimeiraConfirmacaoEm.isValid())
                Recusar(QStringLiteral("As duas vias exigem evidencia persistida de impressao"));
            e.IniciarObjeto();
            e.Membro(u"via", numero);
            e.Membro(u"tentativa", t->Texto("ID"));
            e.Membro(u"versao", t->Inteiro64("VERSAO"));
            e.Membro(u"autorizacao_hash", via.HashAutorizacao);
            e.Membro(u"texto_hash", Sha256Hex(via.Texto));
            e.Membro(u"confirmada_ms", Vendas::DataHoraParaMs(t->DataHora("CONCLUIDA_EM")));
            e.FimObjeto();
        }
        e.FimLista();
        e.FimObjeto();
        return e.Resultado();
    });
}

// The printing sequence without any table of its own; storage is reached only through the
// functions passed in. The iniciar function must have committed its reservation when it returns,
// because printing follows at once.
TSituacaoViaSiTef
ImprimirViaSiTef(const TPedidoImpressaoSiTef& pedido, IImpressoraTexto& impressora,
                 const std::function<void(const TReservaImpressaoSiTef&, const QString&)>& registrarFalha,
                 const std::function<void(const TReservaImpressaoSiTef&)>& confirmar,
                 const std::function<TSituacaoViaSiTef(const TPedidoImpressaoSiTef&, TReservaImpressaoSiTef&)>& iniciar,
                 const TCarregarViaSiTef& carregarVia) {
    const TComprovanteSiTef via = carregarVia(pedido.Venda, pedido.Pagamento, pedido.Via, pedido.Terminal);
    // Done before the reservation, so a text that Validar rejects by raising leaves no attempt
    // behind.
    impressora.Validar(via.Texto);
    TReservaImpressaoSiTef reserva;
    const TSituacaoViaSiTef situacao = iniciar(pedido, reserva);
    if (situacao != TSituacaoViaSiTef::vsIniciada) return situacao;
    PontoFalha("tef.via.reservada");
    try {
        impressora.Imprimir(via.Texto);
    } catch (const std::exception& e) {
        // Under Imprimir this records INCERTA, since part of the text may already be on paper. The
        // printer's exception then goes on to the caller.
        registrarFalha(reserva, Kestro::MensagemExcecao(e));
        throw;
    }
    PontoFalha("tef.via.impressa");
    // This stands outside the try, so a failed confirmation is not recorded as a printer failure.
    // The copy then stays IMPRIMINDO, and a request after the reservation has ended turns it to
    // INCERTA.
    confirmar(reserva);
    PontoFalha("tef.via.confirmada");
    return TSituacaoViaSiTef::vsConfirmada;
}

// Ends the terminal's live reservations at once, so that copies left by an earlier run need not
// wait out their 120 seconds. It cannot tell whose reservation is live, so it must run before this
// terminal starts printing. Returns the number of copies affected in the three tables.
int ExpirarReservasViasSiTefInstanciaAnterior(BancoDados::TConexao& conexao, int terminal) {
    BancoDados::TTransacao tx = conexao.IniciarTransacao();
    // Only the time limit moves. ESTADO stays IMPRIMINDO, and for a sale's copies the next Iniciar
    // finds the reservation ended and records the doubt.
    const QString vivas = QStringLiteral("update %1 I set I.RESERVADA_ATE = current_timestamp where I.ESTADO = "
                                         "'IMPRIMINDO' and I.RESERVADA_ATE > current_timestamp and exists (%2)");
    const QString daVenda = QStringLiteral("select 1 from TB_PDV_VENDA V where V.ID = I.ID_VENDA and V.TERMINAL = :T");
    int64_t n = 0;
    for (const char* tabela : {"TB_PDV_TEF_IMPRESSAO", "TB_PDV_TEF_EST_IMP"})
        n += tx.Executar(vivas.arg(QLatin1String(tabela), daVenda), {{"T", terminal}});
    // Administrative copies hang from TB_PDV_TEF_ADMIN, not from a sale, so their terminal is
    // looked up there.
    n += tx.Executar(vivas.arg(QStringLiteral("TB_PDV_TEF_ADM_IMP"),
                               QStringLiteral("select 1 from TB_PDV_TEF_ADMIN A where A.ID = I.ID_ADMIN and "
                                              "A.TERMINAL = :T")),
                     {{"T", terminal}});
    tx.Confirmar();
    return int(n);
}

} // namespace Kestro::PDV::TEF
