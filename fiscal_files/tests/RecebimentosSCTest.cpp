// Receipts of the SC file: the payment row read against the sale snapshot,
// the day it counts for and its A2 movement.
#include <gtest/gtest.h>

#include "fiscal_files/RecebimentosSC.h"
#include "foundation/database/Transacao.h"
#include "payments/PagamentoPOS.h"
#include "sale/VendaJSON.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/sale/VendaTesteUtil.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::MensagemDaFalha;
using Vendas::TMeioPagamentoVenda;
using Vendas::Teste::M;

// Tests pass another CNPJ to make the intermediary invalid or different from the one in the POS
// voucher; the other fields stay the same.
Vendas::TIdentidadeIntermediadorPagamento Intermediador(const QString& cnpj = QStringLiteral("11222333000181")) {
    return {QStringLiteral("STONE"), QStringLiteral("Stone Pagamentos"), cnpj, QStringLiteral("EST-1"), 1};
}

// The amount and the acquirer's CNPJ come from the caller, so that the voucher can agree with the
// payment it is stored in.
Pagamentos::TDadosPagamentoPOS ComprovantePOS(const char* valor, const QString& cnpj) {
    Pagamentos::TDadosPagamentoPOS c;
    c.Tipo = QStringLiteral("D");
    c.NSU = QStringLiteral("123456");
    c.Autorizacao = QStringLiteral("AUT1");
    c.Bandeira = QStringLiteral("VISA");
    c.Adquirente = QStringLiteral("STONE");
    c.BandeiraFiscal = QStringLiteral("01");
    c.CNPJAdquirente = cnpj;
    c.IDBandeira = 1;
    c.IDAdquirente = 1;
    c.Valor = M(valor);
    c.DataHora = QDateTime(QDate(2026, 3, 20), QTime(10, 0));
    return c;
}

// A sale with cash P1 50.00, PIX P2 20.00 and a POS debit P3 30.00, all approved.
Vendas::TDadosVenda Venda() {
    // One item of 100 is covered exactly by the three payments: 50 + 20 + 30.
    Vendas::TVenda v = Vendas::Teste::VendaEmPagamento({Vendas::Teste::Item(QStringLiteral("I1"), "1", "100")});
    Vendas::Teste::Aprovar(v, Vendas::Teste::Pagamento(QStringLiteral("P1"), TMeioPagamentoVenda::mpDinheiro, "50"));
    Vendas::TPagamentoVenda pix =
        Vendas::Teste::Pagamento(QStringLiteral("P2"), TMeioPagamentoVenda::mpPixManual, "20", 2);
    // The intermediary has to be in place before the approval, because the payment is handed to
    // Aprovar as it stands.
    pix.Intermediador = Intermediador();
    Vendas::Teste::Aprovar(v, pix);
    Vendas::TPagamentoVenda pos = Vendas::Teste::Pagamento(QStringLiteral("P3"), TMeioPagamentoVenda::mpPOS, "30", 3);
    pos.Intermediador = Intermediador();
    // The voucher takes its CNPJ from the payment's own intermediary, so the two agree until a
    // test changes one of them.
    pos.DadosRecuperacao = ComprovantePOS("30", pos.Intermediador.CNPJ).ParaJSON();
    // This payment goes through its states one by one, created, in processing, then approved,
    // because the approval must also record the external identification and the voucher.
    v.CriarPagamento(pos);
    v.IniciarProcessamentoPagamento(pos.ID);
    v.AtualizarPagamento(pos.ID, Vendas::TEstadoPagamento::epAprovado, QStringLiteral("123456"), pos.DadosRecuperacao);
    // Payments keep the order in which they were added, so index 0 is P1 and index 1 is P2; the
    // tests rely on those positions.
    return v.Dados();
}

// FVenda feeds both sides of the comparison, the columns of the row and the historical snapshot
// inside it. An untouched row therefore agrees with itself, and each refusal comes from the one
// thing a test changed.
class RecebimentosSC : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty schema is enough, since Linha builds its row from parameters and reads no table
        // of the application.
        FBanco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloVazio());
        FConexao = std::make_unique<BancoDados::TConexao>(FBanco.Conectar());
        FVenda = Venda();
    }
    // What a test may change in a row. The defaults describe P1 of FVenda, approved on 20 March in
    // SC.
    struct TLinha {
        QString Pagamento = QStringLiteral("P1");
        // Null means the snapshot of FVenda itself. The test is for null and not for empty, and
        // IDVenda follows the same rule.
        QString Snapshot;
        QString IDVenda;
        // Matches the terminal in the sale's snapshot; the case that uses 4 is refused.
        int Terminal = 3;
        // Changes the payment columns only. The snapshot is written from FVenda, so whatever is
        // altered here becomes a divergence between the two.
        std::function<void(Vendas::TPagamentoVenda&)> Alterar;
        // An invalid date is bound as NULL, which stands for a payment without a recorded approval
        // time. An empty UF is bound as NULL too.
        QDateTime Aprovacao = QDateTime(QDate(2026, 3, 20), QTime(10, 15));
        QString UF = QStringLiteral("SC");
    };
    // The row of the payments query, as the database hands it over.
    BancoDados::TRegistro Linha(TLinha l) {
        // An id that the sale does not have, such as P9, leaves this payment at its defaults; the
        // row still carries the requested id, because that comes from l.Pagamento.
        Vendas::TPagamentoVenda p;
        for (const auto& x : FVenda.Pagamentos)
            if (x.ID == l.Pagamento) p = x;
        // p is a copy, so the alteration does not reach FVenda or the snapshot taken from it.
        if (l.Alterar) l.Alterar(p);
        BancoDados::TTransacao tx = FConexao->IniciarTransacao();
        // A bare parameter in a select list has no type, so each cast gives its column one.
        // RDB$DATABASE holds a single row, hence exactly one record comes back.
        const auto r = tx.ConsultarRegistro(
            QStringLiteral("select cast(:ID as varchar(36)) as ID_PAGAMENTO, cast(:H as blob sub_type text) as "
                           "DADOS_HISTORICOS, cast(:V as varchar(36)) as ID_VENDA, cast(:T as integer) as TERMINAL, "
                           "cast(:K as varchar(64)) as CHAVE_COMANDO, cast(:F as integer) as ID_FINALIZADORA, "
                           "cast(:E as varchar(30)) as ESTADO_PAGAMENTO, cast(:VAL as numeric(18,4)) as VALOR, "
                           "cast(:X as varchar(200)) as IDENTIFICACAO_EXTERNA, cast(:R as blob sub_type text) as "
                           "DADOS_RECUPERACAO, cast(:I as blob sub_type text) as INTERMEDIADOR_JSON, cast(:A as "
                           "timestamp) as APROVADO_EM, cast(:UF as varchar(2)) as UF_EMISSAO from RDB$DATABASE"),
            {{"ID", l.Pagamento},
             {"H", l.Snapshot.isNull() ? Vendas::VendaParaJSON(FVenda) : l.Snapshot},
             {"V", l.IDVenda.isNull() ? FVenda.ID : l.IDVenda},
             {"T", l.Terminal},
             {"K", p.ChaveComando},
             {"F", p.IDFinalizadora},
             {"E", Vendas::NomeEstadoPagamento(p.Estado)},
             {"VAL", p.Valor},
             {"X", p.IdentificacaoExterna},
             {"R", p.DadosRecuperacao},
             {"I", Vendas::IntermediadorParaJSON(p.Intermediador)},
             {"A", l.Aprovacao.isValid() ? BancoDados::TValor(l.Aprovacao) : BancoDados::TValor()},
             {"UF", l.UF.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(l.UF)}});
        return *r;
    }
    // The common case: an unaltered row of the given payment, already read and checked against the
    // snapshot.
    TRecebimentoPersistidoSC Recebimento(const QString& pagamento) {
        TLinha l;
        l.Pagamento = pagamento;
        return LerRecebimentoPersistidoSC(Linha(l));
    }

    Kestro::Teste::TBancoTeste FBanco;
    // Declared after FBanco, so the connection goes away before the database object.
    std::unique_ptr<BancoDados::TConexao> FConexao;
    Vendas::TDadosVenda FVenda;
};

// First a row that agrees, then one divergence at a time, then the rules for reading a list of
// rows.
TEST_F(RecebimentosSC, LinhaConfereComOSnapshot) {
    const TRecebimentoPersistidoSC r = Recebimento(QStringLiteral("P2"));
    EXPECT_EQ(r.IDVenda, FVenda.ID);
    EXPECT_EQ(r.Terminal, 3);
    // The whole payment is compared, so a field lost on the way through the row or the snapshot
    // would show here.
    EXPECT_EQ(r.Pagamento, FVenda.Pagamentos[1]);
    EXPECT_TRUE(r.AprovacaoDatada);
    // Approved at 10:15, it counts for midnight of the same day.
    EXPECT_EQ(r.DiaApuracao(), QDateTime(QDate(2026, 3, 20), QTime(0, 0)));

    // The repeated entry is identical to P1, so a reader that just took the first match would not
    // notice it. The rule is exactly one occurrence.
    Vendas::TDadosVenda dobrada = FVenda;
    dobrada.Pagamentos << dobrada.Pagamentos[0];
    // Each case changes a single input, so its message can be put down to that input. Identity of
    // the sale is refused with one message, the number of occurrences with another, and differing
    // payment columns share a third.
    const struct {
        const char* Caso;
        std::function<void(TLinha&)> Alterar;
        const char* Mensagem;
    } casos[] = {
        {"outra venda", [](TLinha& l) { l.IDVenda = QStringLiteral("V2"); },
         "Pagamento P1: Identidade da venda diverge da projecao"},
        {"outro terminal", [](TLinha& l) { l.Terminal = 4; }, "Pagamento P1: Identidade da venda diverge da projecao"},
        {"fora do snapshot", [](TLinha& l) { l.Pagamento = QStringLiteral("P9"); },
         "Pagamento P9: Pagamento deve ocorrer uma unica vez no historico"},
        {"duas vezes iguais", [&](TLinha& l) { l.Snapshot = Vendas::VendaParaJSON(dobrada); },
         "Pagamento P1: Pagamento deve ocorrer uma unica vez no historico"},
        {"valor", [](TLinha& l) { l.Alterar = [](auto& p) { p.Valor = M("50.01"); }; },
         "Pagamento P1: Pagamento diverge da projecao financeira"},
        {"estado", [](TLinha& l) { l.Alterar = [](auto& p) { p.Estado = Vendas::TEstadoPagamento::epCancelado; }; },
         "Pagamento P1: Pagamento diverge da projecao financeira"},
        {"chave", [](TLinha& l) { l.Alterar = [](auto& p) { p.ChaveComando += u'X'; }; },
         "Pagamento P1: Pagamento diverge da projecao financeira"},
        {"finalizadora", [](TLinha& l) { l.Alterar = [](auto& p) { p.IDFinalizadora = 9; }; },
         "Pagamento P1: Pagamento diverge da projecao financeira"},
        {"externo", [](TLinha& l) { l.Alterar = [](auto& p) { p.IdentificacaoExterna.clear(); }; },
         "Pagamento P1: Pagamento diverge da projecao financeira"},
        {"intermediador", [](TLinha& l) { l.Alterar = [](auto& p) { p.Intermediador = Intermediador(); }; },
         "Pagamento P1: Pagamento diverge da projecao financeira"},
        {"snapshot ilegivel", [](TLinha& l) { l.Snapshot = QStringLiteral("{}"); }, "Pagamento P1: "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        TLinha l;
        c.Alterar(l);
        const QString falha = MensagemDaFalha([&] { (void)LerRecebimentoPersistidoSC(Linha(l)); });
        // An expected text that ends in a colon and a space is a prefix only: the rest depends on
        // how the JSON reader words its failure. The other cases must match in full.
        if (QLatin1String(c.Mensagem).endsWith(QLatin1String(": ")))
            EXPECT_TRUE(falha.startsWith(QLatin1String(c.Mensagem)) && falha.size() > 13) << falha.toStdString();
        else
            EXPECT_EQ(falha, QString::fromLatin1(c.Mensagem));
    }
    // This row is used twice below: once next to P2, which is accepted although both belong to the
    // same sale, and once next to itself, which is refused.
    const BancoDados::TRegistro p1 = Linha({});
    TLinha p2;
    p2.Pagamento = QStringLiteral("P2");
    EXPECT_EQ(LerRecebimentosPersistidosSC({p1, Linha(p2)}).size(), 2);
    EXPECT_EQ(MensagemDaFalha([&] {
                  (void)LerRecebimentosPersistidosSC({p1, p1});
              }),
              QStringLiteral("Pagamento P1 repetido na coleta de SC"));
    // An empty record has no payment id, so this message carries no payment prefix.
    EXPECT_EQ(MensagemDaFalha([&] { (void)LerRecebimentoPersistidoSC({}); }),
              QStringLiteral("Recebimento de SC nao encontrado"));
}

// The day comes either from a dated approval or from a proof, and from exactly one of them. The
// test goes through neither, a badly formed proof, a good proof and both.
TEST_F(RecebimentosSC, DiaDoRecebimento) {
    TLinha semData;
    semData.Aprovacao = QDateTime();
    // A row without an approval date can still be read; the failure comes only when a day is asked
    // for.
    TRecebimentoPersistidoSC r = LerRecebimentoPersistidoSC(Linha(semData));
    EXPECT_FALSE(r.PossuiDiaComprovado());
    EXPECT_EQ(MensagemDaFalha([&] { (void)r.DiaApuracao(); }), QStringLiteral("Dia do recebimento nao comprovado"));
    // The movement fails with its own message, which names the payment and asks for
    // reconciliation, instead of passing on the one from DiaApuracao.
    EXPECT_EQ(MensagemDaFalha(
                  [&] { (void)MovimentoA2DoRecebimento(r, TTipoDocumentoRecebimentoSC::tdVendaVinculada, M("50")); }),
              QStringLiteral("Pagamento P1: Recebimento historico sem data de aprovacao; exige conciliacao"));
    // A proof from the command journal: a whole day only.
    r.IDProvaDia = QStringLiteral("PROVA-1");
    // The 10:30 makes the proof unusable even though the proof id is filled in.
    r.DiaProvenienteDoJournal = QDateTime(QDate(2026, 3, 19), QTime(10, 30));
    EXPECT_EQ(MensagemDaFalha([&] { (void)r.DiaApuracao(); }), QStringLiteral("Dia do recebimento nao comprovado"));
    // The same day at midnight is accepted, and the movement is dated 19 March.
    r.DiaProvenienteDoJournal = QDateTime(QDate(2026, 3, 19), QTime(0, 0));
    EXPECT_EQ(MovimentoA2DoRecebimento(r, TTipoDocumentoRecebimentoSC::tdVendaVinculada, M("50")).Data,
              r.DiaProvenienteDoJournal);
    // A dated approval and a proof at once.
    TRecebimentoPersistidoSC ambos = Recebimento(QStringLiteral("P1"));
    // With two sources nothing decides which one holds, so the receipt is refused instead of one
    // being preferred.
    ambos.IDProvaDia = QStringLiteral("PROVA-1");
    EXPECT_EQ(MensagemDaFalha([&] { (void)ambos.DiaApuracao(); }),
              QStringLiteral("Origem temporal do recebimento incoerente"));
}

// A payment approved at 23:40 of 31 December on the state's clock counts for
// that day, in SP and in AM, whatever zone the computer runs in (each a child
// process with its own database): the stored approval is the instant it was.
// A day stored for it before on the computer's clock still holds; no other
// does. Without an issuing state the day is not taken.
TEST_F(RecebimentosSC, DiaNoCalendarioDoEstadoEmQualquerFusoDoComputador) {
    // True means the child processes ran the body, each in its own zone, and this process has
    // nothing left to do.
    if (Kestro::Teste::RodarEmCadaFusoDoComputador()) return;
    struct TCaso {
        const char* UF;
        int Offset;
    };
    // The offsets are in seconds: -10800 for SP and -14400 for AM. In UTC the same 23:40 is 02:40
    // of 1 January for SP and 03:40 for AM.
    for (const TCaso c : {TCaso{"SP", -3 * 3600}, TCaso{"AM", -4 * 3600}}) {
        SCOPED_TRACE(c.UF);
        TLinha l;
        l.UF = QString::fromLatin1(c.UF);
        // The offset is given explicitly, so the instant does not depend on the zone the process
        // runs in.
        l.Aprovacao = QDateTime(QDate(2026, 12, 31), QTime(23, 40), Qt::OffsetFromUTC, c.Offset);
        const TRecebimentoPersistidoSC r = LerRecebimentoPersistidoSC(Linha(l));
        EXPECT_EQ(r.UF, l.UF);
        // QDateTime compares instants, so this holds even if the value comes back from the
        // database expressed in another zone.
        EXPECT_EQ(r.DataAprovacao, l.Aprovacao);
        EXPECT_EQ(r.DiaApuracao(), QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
        EXPECT_EQ(MovimentoA2DoRecebimento(r, TTipoDocumentoRecebimentoSC::tdVendaVinculada, M("50")).Data,
                  QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
        EXPECT_TRUE(r.DiaRegistradoConfere(QDate(2026, 12, 31)));
        // The date the computer's own clock shows at that instant: 1 January 2027 on a machine in
        // UTC, still 31 December on one that follows SP.
        const QDate doComputador = l.Aprovacao.toLocalTime().date();
        EXPECT_TRUE(r.DiaRegistradoConfere(doComputador));
        // At 02:40 or 03:40 UTC of 1 January, zones from UTC-12 to UTC+14 show either 31 December
        // or 1 January. 30 December and 2 January are thus wrong on any computer.
        EXPECT_FALSE(r.DiaRegistradoConfere(QDate(2026, 12, 30)));
        EXPECT_FALSE(r.DiaRegistradoConfere(QDate(2027, 1, 2)));
    }
    // The state read from a key's code, or none.
    TLinha codigo;
    // The numeric code is turned into the abbreviation while reading, so the rest of the code sees
    // AM either way.
    codigo.UF = QStringLiteral("13");
    EXPECT_EQ(LerRecebimentoPersistidoSC(Linha(codigo)).UF, QStringLiteral("AM"));
    TLinha sem;
    // Linha binds an empty UF as NULL. The approval is dated, but without a state there is no
    // calendar to place it in.
    sem.UF.clear();
    EXPECT_EQ(MensagemDaFalha([&] { (void)LerRecebimentoPersistidoSC(Linha(sem)).DiaApuracao(); }),
              QStringLiteral("Estado emissor do recebimento desconhecido"));
}

TEST_F(RecebimentosSC, MovimentoA2DeCadaMeio) {
    const auto venda = TTipoDocumentoRecebimentoSC::tdVendaVinculada;
    // The last argument is the net amount. For cash it may be lower than the approved value: here
    // 42.50 out of 50.00, with 7.50 given as change.
    const TPagamentoArquivoSC dinheiro = MovimentoA2DoRecebimento(Recebimento(QStringLiteral("P1")), venda, M("42.5"));
    EXPECT_EQ(dinheiro.Meio, QStringLiteral("01"));
    EXPECT_TRUE(dinheiro.Intermediador.isEmpty());
    EXPECT_EQ(dinheiro.Valor, M("42.5"));
    // The document type follows the second argument, not the payment: 1 for a linked sale, 3 for a
    // customer receipt, as the PIX movement below shows.
    EXPECT_EQ(dinheiro.TipoDocumento, 1);
    EXPECT_EQ(dinheiro.Data, QDateTime(QDate(2026, 3, 20), QTime(0, 0)));
    // Zero is a valid net amount, as when all the cash went back as change.
    EXPECT_EQ(MovimentoA2DoRecebimento(Recebimento(QStringLiteral("P1")), venda, M("0")).Valor, M("0"));
    const TPagamentoArquivoSC pix = MovimentoA2DoRecebimento(
        Recebimento(QStringLiteral("P2")), TTipoDocumentoRecebimentoSC::tdRecebimentoCliente, M("20"));
    EXPECT_EQ(pix.Meio, QStringLiteral("20"));
    EXPECT_EQ(pix.Intermediador, QStringLiteral("STONE"));
    EXPECT_EQ(pix.TipoDocumento, 3);
    // The net amount equals the approved 30, and the intermediary has the same CNPJ as the
    // voucher; both are needed for a POS payment to pass.
    const TPagamentoArquivoSC pos = MovimentoA2DoRecebimento(Recebimento(QStringLiteral("P3")), venda, M("30"));
    EXPECT_EQ(pos.Meio, QStringLiteral("04"));
    EXPECT_EQ(pos.Intermediador, QStringLiteral("STONE"));

    // Each case breaks one rule on a receipt that otherwise passes. Net amounts: 17.50 of a 20.00
    // PIX would imply change, which only cash can give; 50.01 exceeds the approved 50.00; 42.505
    // has a third decimal.
    const struct {
        const char* Caso;
        const char* Pagamento;
        // Applied after the row was read, so the comparison with the snapshot has already passed
        // and the refusal comes from the movement's own rules.
        std::function<void(Vendas::TPagamentoVenda&)> Alterar;
        const char* Liquido;
        const char* Mensagem;
    } recusas[] = {
        {"troco no Pix", "P2", nullptr, "17.5", "Pagamento P2: Troco somente pode reduzir recebimento em dinheiro"},
        {"liquido acima", "P1", nullptr, "50.01", "Pagamento P1: Valor liquido fora do recebimento aprovado"},
        {"tres casas", "P1", nullptr, "42.505",
         "Pagamento P1: Valor deve ser positivo ou zero com duas casas decimais"},
        {"nao aprovado", "P1", [](auto& p) { p.Estado = Vendas::TEstadoPagamento::epCancelado; }, "50",
         "Pagamento P1: Somente recebimento aprovado pode compor o total A2"},
        {"dinheiro com intermediador", "P1", [](auto& p) { p.Intermediador = Intermediador(); }, "50",
         "Pagamento P1: Dinheiro nao deve possuir intermediador bancario"},
        {"Pix sem intermediador", "P2", [](auto& p) { p.Intermediador = {}; }, "20",
         "Pagamento P2: Recebimento sem identidade preservada do intermediador"},
        {"CNPJ com digito errado", "P2",
         [](auto& p) { p.Intermediador = Intermediador(QStringLiteral("11222333000182")); }, "20",
         "Pagamento P2: CNPJ preservado do intermediador invalido"},
        {"credenciadora de outro CNPJ", "P3",
         [](auto& p) { p.Intermediador = Intermediador(QStringLiteral("33444555000181")); }, "30",
         "Pagamento P3: Credenciadora da operacao diverge do intermediador preservado"},
        {"outros meios", "P2", [](auto& p) { p.Meio = TMeioPagamentoVenda::mpCheque; }, "20",
         "Pagamento P2: Meio de recebimento sem classificacao fiscal"},
        {"intermediador incompleto", "P2", [](auto& p) { p.Intermediador.Nome.clear(); }, "20",
         "Pagamento P2: Identidade do intermediador: nome ausente ou invalido"},
    };
    for (const auto& c : recusas) {
        SCOPED_TRACE(c.Caso);
        // Read anew for each case, so that one alteration does not carry over into the next.
        TRecebimentoPersistidoSC r = Recebimento(QString::fromLatin1(c.Pagamento));
        // The cases that vary only the net amount have no alteration, and calling an empty
        // std::function would throw.
        if (c.Alterar) c.Alterar(r.Pagamento);
        EXPECT_EQ(MensagemDaFalha([&] {
                      (void)MovimentoA2DoRecebimento(r, venda, Currency::Parse(QString::fromLatin1(c.Liquido)));
                  }),
                  QString::fromLatin1(c.Mensagem));
    }
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
