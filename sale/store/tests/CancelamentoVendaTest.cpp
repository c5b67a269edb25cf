/*
 * Checks how a concluded sale is undone, in three settings: a cash sale with no fiscal document,
 * an NFC-e sale, and a SiTef card sale with no fiscal document. The order of steps is the same: a
 * request or link that photographs the concluded sale, the return of the payment with its proof,
 * then Cancelar, which settles coupon, stock and, under shift control, the cash movement. The sale
 * stays concluded until that last step. Refusal tests spoil one fact in the proof or the tables
 * and expect the matching message, some calling SetUp again to start from a fresh sale.
 */
#include <gtest/gtest.h>

#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"
#include "sale/JsonCompacto.h"
#include "sale/Venda.h"
#include "sale/VendaJSON.h"
#include "sale/store/CancelamentoComercialFireDAC.h"
#include "sale/store/MovimentoCancelamento.h"
#include "sale/store/VendasComerciais.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Vendas::Teste {
namespace {

using namespace BancoDados;
using E = TEstadoPagamento;
using Meio = TMeioPagamentoVenda;

const QString PedidoNF = "A1B2C3D4-0000-4000-8000-000000000001";
const QString PedidoFiscal = "A1B2C3D4-0000-4000-8000-0000000000F1";
const QString Motivo = "Cliente devolveu a mercadoria";

// The NFC-e cancellation register as the emission subsystem keeps it: a
// request of TB_PDV_CANCEL_NFCE counts as confirmed once it carries the
// cancellation protocol and time.
class TRegistroCancelamentoTeste final : public IRegistroCancelamentoNFCe {
public:
    // The confirmation is read from the table row alone and the reader argument is ignored, so a
    // test publishes a cancellation with a plain update.
    TConfirmacaoCancelamentoNFCe ObterConfirmacao(TUnidadeTrabalho& u, const QString& pedido,
                                                  ILeitorRetornoCancelamentoNFCe&) override {
        const auto r = u.Registro(
            "select ID, ID_DOCUMENTO, ID_VENDA, TERMINAL, CNPJ, CHAVE, PROTOCOLO_AUTORIZACAO, "
            "AMBIENTE, PROTOCOLO_CANCELAMENTO, CANCELADA_EM, XML_PREPARADO from TB_PDV_CANCEL_NFCE "
            "where ID = :P",
            {{"P", pedido}});
        // An unknown request, a missing protocol and a missing time give the same refusal, so a
        // half-filled row does not count as confirmed.
        if (!r || r->Texto("PROTOCOLO_CANCELAMENTO").isEmpty() || r->Nulo("CANCELADA_EM"))
            throw EInvalidOpException("Cancelamento fiscal ainda nao confirmado");
        TConfirmacaoCancelamentoNFCe c;
        // Filled by position, so the values must follow the order of the request's fields:
        // AMBIENTE goes before TERMINAL here although the select lists them the other way round.
        c.Pedido = {r->Texto("ID"),
                    r->Texto("ID_DOCUMENTO"),
                    r->Texto("ID_VENDA"),
                    r->Texto("CNPJ"),
                    r->Texto("CHAVE"),
                    r->Texto("PROTOCOLO_AUTORIZACAO"),
                    r->Inteiro("AMBIENTE"),
                    r->Inteiro("TERMINAL"),
                    r->Texto("PROTOCOLO_CANCELAMENTO"),
                    r->DataHora("CANCELADA_EM")};
        // A fixed answer; its 135 is what the coupon later shows in DFE_CANC_CSTAT.
        c.Retorno = {"Evento registrado e vinculado a NF-e", 135};
        c.XML = r->Texto("XML_PREPARADO");
        return c;
    }
};
// Only fills the dependency; the register above makes no call on it.
class TLeitorTeste final : public ILeitorRetornoCancelamentoNFCe {};

class CancelamentoNaoFiscalTest : public FixtureVenda {
protected:
    // Non-fiscal sale of 25.00: 30.00 cash (change 5.00).
    void SetUp() override {
        FixtureVenda::SetUp();
        // With shift control on and a shift open for terminal 3, the final cancellation has a cash
        // movement to write.
        Sql("update TB_ECF_CONFIGURACAO set CONTROLAR_TURNO = 'S'");
        Sql("insert into TB_CAIXA_TURNO (CAIXA_ID, DTHR_ABERTURA) values (3, '2026-03-20 08:00:00')");
        VendaConcluida(*FLoja.Servico, "V1", {Item("I1", "1", "25")}, "30", false);
    }
    // Read from the store at each call, so it carries the payment's current state.
    TPagamentoVenda PagamentoAtual() { return FLoja.Servico->Recuperar("V1").Pagamentos.first(); }
};

// The whole path of a cash cancellation. The request stores the sale as it was just before, as
// JSON and its hash, and leaves the state concluded. Cancelar is refused until the money is back,
// and then must match the request.
TEST_F(CancelamentoNaoFiscalTest, PedidoDevolucaoComprovadaEConclusao) {
    TServicoVendas& s = *FLoja.Servico;
    const TDadosVenda concluida = s.Recuperar("V1");
    const TDadosVenda pedida = s.SolicitarCancelamentoNaoFiscal("V1", "NF-1", PedidoNF, Operador, Motivo);
    EXPECT_EQ(pedida.Estado, TEstadoVenda::evConcluida);
    EXPECT_EQ(Valor("select ORIGEM from TB_PDV_CANCEL_NFISCAL").ComoTexto(), VendaParaJSON(concluida));
    EXPECT_EQ(Valor("select ORIGEM_HASH from TB_PDV_CANCEL_NFISCAL").ComoTexto(), Sha256Hex(VendaParaJSON(concluida)));

    // Nothing may be cancelled before the money is given back provably.
    EXPECT_RECUSA(s.Cancelar("V1", "CANC", Operador, Motivo), EVenda,
                  "Reconciliar e desfazer pagamentos antes de cancelar a venda");
    // The 5 is the change already handed over at the sale, so 30 - 5 = 25 goes back to the
    // customer.
    s.DesfazerManualAntesEnvio("V1", "DEV-1", PagamentoAtual(), Operador, M("5"), "Devolvido em especie");
    EXPECT_EQ(Valor("select TROCO from TB_PDV_VENDA").ComoMoeda(), M("5")); // the change stays as concluded
    // Operator and reason must repeat those of the request; here the operator differs.
    EXPECT_RECUSA(s.Cancelar("V1", "CANC", Operador + 1, Motivo), EConflitoVenda,
                  "Conclusao diverge do responsavel ou motivo do pedido nao fiscal");

    const TDadosVenda cancelada = s.Cancelar("V1", "CANC", Operador, Motivo);
    EXPECT_EQ(cancelada.Estado, TEstadoVenda::evCancelada);
    EXPECT_FALSE(Valor("select CONCLUIDA_EM from TB_PDV_CANCEL_NFISCAL").Nulo());
    // The coupon is the sale as concluded, marked cancelled and sent again.
    EXPECT_EQ(Valor("select SITUACAO || CANCELADO || '/' || VL_PAGO || '/' || VL_TROCO || '/' || COO || '/' || ENVIADO "
                    "|| SINCRONIZADO from TB_CUPOM")
                  .ComoTexto(),
              "CS/30.00/5.00/1/NN");
    EXPECT_EQ(Contar("TB_CUPOM_FINALIZADORA", "VL_LIQUIDO = 25"), 1);
    // The movement carries the net 25.00, not the 30.00 tendered, and names the request in OBS,
    // which ties the cash entry to its cancellation.
    EXPECT_EQ(Valor("select TIPO || '/' || FINALIZADORA || '/' || VALOR || '/' || OBS || '/' || COO from "
                    "TB_CAIXA_TURNO_MOVIMENTO")
                  .ComoTexto(),
              "C/DINHEIRO/25.00/CANCELAMENTO " + PedidoNF + "/1");
    EXPECT_EQ(Estoque(10), M("100"));
}

// The 30 inside the stored JSON becomes 300 while ORIGEM_HASH keeps its old value, so the next
// command finds the mismatch. The refund is refused and the payment stays approved.
TEST_F(CancelamentoNaoFiscalTest, FotografiaEditadaBloqueiaOsComandosSeguintes) {
    FLoja.Servico->SolicitarCancelamentoNaoFiscal("V1", "NF-1", PedidoNF, Operador, Motivo);
    Sql("update TB_PDV_CANCEL_NFISCAL set ORIGEM = replace(ORIGEM, '\"30\"', '\"300\"')");
    EXPECT_RECUSA(
        FLoja.Servico->DesfazerManualAntesEnvio("V1", "DEV-1", PagamentoAtual(), Operador, M("5"), "Devolvido"),
        EConflitoVenda, "Fotografia do cancelamento nao fiscal foi alterada");
    EXPECT_EQ(PagamentoAtual().Estado, E::epAprovado);
}

// Two rules meet here: declared change plus refund must equal the 30 paid, and the change must be
// the 5 of the original sale. 0 + 30 and -5 + 35 add up but declare the wrong change, 5 + 24 = 29
// falls short, and 5 + 25 passes.
TEST_F(CancelamentoNaoFiscalTest, ComprovacaoManualDeveFecharComOTrocoOriginal) {
    FLoja.Servico->SolicitarCancelamentoNaoFiscal("V1", "NF-1", PedidoNF, Operador, Motivo);
    const TPagamentoVenda p = PagamentoAtual();
    // Writes the proof by hand instead of through DesfazerManualAntesEnvio, so that change and
    // refund can be given wrong amounts independently.
    const auto prova = [&](const char* troco, const char* devolvido) {
        TEscritorJson e;
        e.IniciarObjeto();
        for (const auto& [k, v] : std::initializer_list<std::pair<const char16_t*, QString>>{
                 {u"origem", "DEVOLUCAO_MANUAL_NAO_FISCAL"},
                 {u"cancelamento_nao_fiscal", PedidoNF},
                 {u"venda", "V1"},
                 {u"pagamento", p.ID},
                 {u"valor_original", "30"},
                 {u"troco_entregue_declarado", troco},
                 {u"valor_devolvido", devolvido},
                 {u"comprovante", "Devolvido"},
                 {u"aprovacao_original", p.DadosRecuperacao},
                 {u"externo_original", p.IdentificacaoExterna}}) {
            e.Chave(QStringView(k));
            e.Texto(v);
        }
        // The operator is a JSON number, while the members written by the loop are all texts.
        e.Chave(u"operador");
        e.Numero(Operador);
        e.FimObjeto();
        return e.Resultado();
    };
    struct Caso {
        const char* troco;
        const char* devolvido;
        const char* mensagem; // null: accepted
    };
    const Caso casos[] = {
        {"0", "30", "Devolucao diverge do valor e troco da venda original"}, // the change was given already
        {"5", "24", "Devolucao diverge do valor e troco da venda original"},
        {"-5", "35", "Devolucao diverge do valor e troco da venda original"},
        {"5", "25", nullptr},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.devolvido);
        const QString texto = prova(c.troco, c.devolvido);
        // Both transitions belong to one command. When the proof is refused neither is stored, so
        // the next case starts again from the approved payment.
        const auto acao = [&](TVenda& v) {
            v.AtualizarPagamento(p.ID, E::epCancelamentoPendente, p.IdentificacaoExterna, texto);
            v.AtualizarPagamento(p.ID, E::epCancelado, p.IdentificacaoExterna, texto);
        };
        // Each case has its own key, and the key's digest serves as the content hash, which has to
        // be of full length.
        const QString chave = QString("MANUAL-%1").arg(++n);
        if (c.mensagem)
            EXPECT_RECUSA(FLoja.Armazenamento->Alterar("V1", chave, Sha256Hex(chave), acao), EConflitoVenda,
                          c.mensagem);
        else
            EXPECT_EQ(FLoja.Armazenamento->Alterar("V1", chave, Sha256Hex(chave), acao).Pagamentos[0].Estado,
                      E::epCancelado);
    }
}

// The sale itself is non-fiscal, yet a single queue row pointing to it is enough to close this
// path, and no request is left behind.
TEST_F(CancelamentoNaoFiscalTest, VendaComFilaFiscalNaoUsaCancelamentoNaoFiscal) {
    Sql("insert into TB_PDV_FISCAL_PENDENCIA (ID, ID_VENDA) values ('F1', 'V1')");
    EXPECT_RECUSA(FLoja.Servico->SolicitarCancelamentoNaoFiscal("V1", "NF-1", PedidoNF, Operador, Motivo),
                  EConflitoVenda, "Venda possui pendencia fiscal e nao pode usar cancelamento nao fiscal");
    EXPECT_EQ(Contar("TB_PDV_CANCEL_NFISCAL"), 0);
}

// Calls the movement writer directly, without a cancellation around it. A positive result means a
// movement was written; 0 means that shift control is off and there was nothing to write.
TEST_F(CancelamentoNaoFiscalTest, MovimentoDoCancelamentoPorFinalizadora) {
    const TDadosVenda original = FLoja.Servico->Recuperar("V1");
    const QDateTime emissao = Valor("select LEGADO_EMISSAO from TB_PDV_VENDA").ComoDataHora();
    {
        TUnidadeTrabalho u(*FLoja.Conexao, nullptr);
        EXPECT_GT(RegistrarMovimentoCancelamento(u, original, "P-1", 1, emissao), 0);
        // The same emission time is refused a second movement even under another request, P-2, so
        // one coupon is not refunded twice in the shift.
        EXPECT_RECUSA(RegistrarMovimentoCancelamento(u, original, "P-2", 1, emissao), EConflitoVenda,
                      "Cancelamento anterior no turno exige conciliacao");
        // Change beyond every cash part (a card paid more than the balance).
        TDadosVenda semCobertura = original;
        // Turned into a card payment, the 30 leaves no cash part that could have given the 5 of
        // change. The emission time moves by one second so that the check for an earlier
        // cancellation does not answer first.
        semCobertura.Pagamentos[0].Meio = Meio::mpPOS;
        EXPECT_RECUSA(RegistrarMovimentoCancelamento(u, semCobertura, "P-3", 1, emissao.addSecs(1)), EConflitoVenda,
                      "Troco original sem cobertura");
    }
    Sql("update TB_ECF_CONFIGURACAO set CONTROLAR_TURNO = 'N'");
    TUnidadeTrabalho u(*FLoja.Conexao, nullptr);
    EXPECT_EQ(RegistrarMovimentoCancelamento(u, original, "P-4", 1, emissao), 0);
    Sql("delete from TB_CAIXA_TURNO_MOVIMENTO");
}

class CancelamentoFiscalTest : public FixtureVenda {
protected:
    // An NFC-e key has 44 digits. The same one goes into coupon, document and cancellation
    // request, which must agree.
    const QString Chave = QString(44, u'4');

    // Leaves an NFC-e sale of 2 x 10 = 20.00, paid exactly, with its cancellation request prepared
    // but not confirmed. Queue row F1, document D1 and the request point to each other and to V1,
    // so a test can break one link with a single update.
    void SetUp() override {
        FixtureVenda::SetUp();
        // The checkout's service as the composition builds it.
        TDependenciasVendasComerciais d;
        d.Conexao = FLoja.Conexao;
        d.PodeAdiarTributacao = [] { return true; };
        d.PreencherTributos = PreencherTributosTeste;
        d.ParcelasCrediario = ParcelasTeste;
        d.RegistroCancelamento = std::make_shared<TRegistroCancelamentoTeste>();
        d.LeitorCancelamento = std::make_shared<TLeitorTeste>();
        // Reads FAgora at every call, so moving it in a test also moves the service's clock.
        d.Relogio = [this] { return FAgora; };
        // The fixture's own store goes away together with its service. Armazenamento is null from
        // here on, so these tests must work through FLoja.Servico.
        FLoja.Armazenamento.reset();
        FLoja.Servico = CriarVendasComerciais(d);
        Sql("update TB_ECF_CONFIGURACAO set CONTROLAR_TURNO = 'S'");
        Sql("insert into TB_CAIXA_TURNO (CAIXA_ID, DTHR_ABERTURA) values (3, '2026-03-20 08:00:00')");
        VendaConcluida(*FLoja.Servico, "V1", {ItemFiscal("I1", "2", "10")}, "20", true);
        // What the fiscal queue leaves behind for an authorised NFC-e.
        Sql("update TB_PDV_FISCAL_PENDENCIA set ID = 'F1', ESTADO = 'CONCLUIDA'");
        Sql("insert into TB_PDV_FISCAL_DOCUMENTO (ID, ID_PENDENCIA, ESTADO, TP_EMISSAO, CHAVE, CNPJ, AMBIENTE, SERIE, "
            "NUMERO, PROTOCOLO, XML_AUTORIZADO, AUTORIZADO_EM, CSTAT) values ('D1', 'F1', 'AUTORIZADO', 1, :K, "
            "'11222333000181', 2, 1, 15, '135260000000001', '<nfeProc/>', '2026-03-20 10:16:00', 100)",
            {{"K", Chave}});
        Sql("update TB_CUPOM set DFE_CHAVE = :K, DFE_MODELO = 65, DFE_NUMERO = 15, DFE_SERIE = 1", {{"K", Chave}});
        // PROTOCOLO_CANCELAMENTO and CANCELADA_EM are left out on purpose: until Publicar fills
        // them the register treats the request as unconfirmed.
        Sql("insert into TB_PDV_CANCEL_NFCE (ID, ID_DOCUMENTO, ID_VENDA, TERMINAL, CNPJ, AMBIENTE, CHAVE, "
            "PROTOCOLO_AUTORIZACAO, XML_PREPARADO) values (:P, 'D1', 'V1', 3, '11222333000181', 2, :K, "
            "'135260000000001', '<procEventoNFe/>')",
            {{"P", PedidoFiscal}, {"K", Chave}});
    }
    // Two separate facts: the request receives its protocol and time, and the document becomes
    // CANCELADO. The link needs the first; the final Cancelar needs the second as well.
    void Publicar() {
        Sql("update TB_PDV_CANCEL_NFCE set PROTOCOLO_CANCELAMENTO = '135260000000099', "
            "CANCELADA_EM = '2026-03-20 11:00:00'");
        Sql("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'CANCELADO'");
    }
    // The refund takes two commands, first pending and then settled. The second is given the
    // payment returned by the first, not the approved one read at the start.
    void DevolverDinheiro() {
        TServicoVendas& s = *FLoja.Servico;
        const TPagamentoVenda p = s.Recuperar("V1").Pagamentos.first();
        const TDadosVenda pendente = s.SolicitarCancelamentoPagamento("V1", "EST-1", p, R"({"devolucao":"caixa"})");
        s.ConciliarPagamento("V1", "EST-2", pendente.Pagamentos.first(), E::epCancelado, p.IdentificacaoExterna,
                             R"({"devolucao":"caixa","confirmada":true})");
    }
};

// The link must photograph the sale as concluded, before the refund alters its payment. The refund
// follows, and Cancelar then closes coupon, cash shift, link row and stock together.
TEST_F(CancelamentoFiscalTest, VinculoPreservaOrigemEConclusaoGravaCaixaECupom) {
    TServicoVendas& s = *FLoja.Servico;
    const TDadosVenda concluida = s.Recuperar("V1");
    Publicar();
    // Given in lower case while the table holds it in upper case: the request must be found all
    // the same, and OBS further down shows the stored form.
    s.VincularCancelamentoFiscal("V1", "VINC", PedidoFiscal.toLower());
    EXPECT_EQ(Valor("select DADOS_ORIGINAIS from TB_PDV_CANCEL_COMERCIAL").ComoTexto(), VendaParaJSON(concluida));
    // Total 20.00 and no change, since the exact amount was paid.
    EXPECT_EQ(Valor("select REVISAO_ORIGEM || '/' || TOTAL || '/' || TROCO from TB_PDV_CANCEL_COMERCIAL").ComoTexto(),
              QString("%1/20.00/0.00").arg(concluida.Revisao));
    EXPECT_EQ(Contar("TB_PDV_CANCEL_TRAVA", "TERMINAL = 3"), 1);
    DevolverDinheiro();

    s.Cancelar("V1", "CANC", Operador, Motivo);
    // Status 135 and the protocol come from the confirmation the register returned, and ENVIADO is
    // N again.
    EXPECT_EQ(Valor("select SITUACAO || CANCELADO || '/' || DFE_CANC_CSTAT || '/' || DFE_CANC_NPROT || '/' || "
                    "ENVIADO from TB_CUPOM")
                  .ComoTexto(),
              "CS/135/135260000000099/N");
    EXPECT_EQ(Valor("select VALOR || '/' || OBS from TB_CAIXA_TURNO_MOVIMENTO").ComoTexto(),
              "20.00/CANCELAMENTO " + PedidoFiscal);
    // Closing the link row records operator 7, the reason, the shift that gave the money back and
    // the time of conclusion.
    EXPECT_EQ(
        Valor(
            "select ID_OPERADOR || '/' || MOTIVO || '/' || trim(iif(ID_TURNO is null, 'sem turno', 'turno')) || '/' || "
            "iif(CONCLUIDA_EM is null, 'aberta', 'concluida') from TB_PDV_CANCEL_COMERCIAL")
            .ComoTexto(),
        QString("7/%1/turno/concluida").arg(Motivo));
    EXPECT_EQ(Estoque(10), M("100"));
}

// At first there is no protocol and the link itself fails. Then the request gets protocol and time
// but the document stays AUTORIZADO: link and refund pass, and Cancelar is where the gap is
// caught, with no cash movement written and the coupon still F.
TEST_F(CancelamentoFiscalTest, SemCancelamentoPublicadoAVendaNaoTerminaCancelada) {
    TServicoVendas& s = *FLoja.Servico;
    EXPECT_RECUSA(s.VincularCancelamentoFiscal("V1", "VINC", PedidoFiscal), EInvalidOpException,
                  "Cancelamento fiscal ainda nao confirmado");
    Sql("update TB_PDV_CANCEL_NFCE set PROTOCOLO_CANCELAMENTO = '1', CANCELADA_EM = CURRENT_TIMESTAMP");
    s.VincularCancelamentoFiscal("V1", "VINC", PedidoFiscal);
    DevolverDinheiro();
    EXPECT_RECUSA(s.Cancelar("V1", "CANC", Operador, Motivo), EConflitoVenda,
                  "Publique o cancelamento fiscal antes de concluir a venda");
    EXPECT_EQ(Contar("TB_CAIXA_TURNO_MOVIMENTO"), 0);
    EXPECT_EQ(Valor("select SITUACAO from TB_CUPOM").ComoTexto(), "F");
}

// Each case starts from a published cancellation that could be linked and changes one column: the
// queue state, the document's key or the request's terminal. No link row may remain after the
// refusal.
TEST_F(CancelamentoFiscalTest, RecusasDaCoordenacaoFiscal) {
    struct Caso {
        const char* nome;
        const char* sql;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"fila em processamento", "update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'PROCESSANDO'",
         "Pendencia fiscal em outro contexto ou em processamento"},
        {"documento de outra chave", "update TB_PDV_FISCAL_DOCUMENTO set CHAVE = '1'",
         "Documento diverge da autorizacao cancelada"},
        {"prova de outra venda", "update TB_PDV_CANCEL_NFCE set TERMINAL = 4", "Prova fiscal pertence a outra venda"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Runs again for every case, because the previous one left its rows changed; V1 and the
        // command keys can then be used anew.
        SetUp();
        Publicar();
        Sql(c.sql);
        EXPECT_RECUSA(FLoja.Servico->VincularCancelamentoFiscal("V1", "VINC", PedidoFiscal), EConflitoVenda,
                      c.mensagem);
        EXPECT_EQ(Contar("TB_PDV_CANCEL_COMERCIAL"), 0);
    }
    // A hand-edited origin stops every later command of the sale.
    SetUp();
    Publicar();
    FLoja.Servico->VincularCancelamentoFiscal("V1", "VINC", PedidoFiscal);
    // A trailing blank leaves the JSON meaning the same, yet the command is refused: it is the
    // stored text that must be intact, not just its reading.
    Sql("update TB_PDV_CANCEL_COMERCIAL set DADOS_ORIGINAIS = DADOS_ORIGINAIS || ' '");
    const TPagamentoVenda p = FLoja.Servico->Recuperar("V1").Pagamentos.first();
    EXPECT_RECUSA(FLoja.Servico->SolicitarCancelamentoPagamento("V1", "EST-1", p, "{}"), EConflitoVenda,
                  "Origem comercial perdeu integridade");

    // Without a coordinator the link is refused.
    SetUp();
    // A store built with the default options lacks the register and reader that SetUp supplies.
    TLoja semCoordenacao = NovaLoja();
    EXPECT_RECUSA(semCoordenacao.Servico->VincularCancelamentoFiscal("V1", "VINC", PedidoFiscal), EConflitoVenda,
                  "Coordenacao fiscal do estorno nao configurada");
}

// Three outcomes: a coupon tied to a sale gives that sale, a concluded coupon with no sale gives
// an empty record, and a moment with no coupon is an error.
TEST_F(CancelamentoFiscalTest, DocumentoLocalizaAVendaDoCupom) {
    const QDateTime emissao = Valor("select LEGADO_EMISSAO from TB_PDV_VENDA").ComoDataHora();
    // The lookup receives the loading of the sale as a callback, so here it reads through the same
    // service as the other tests.
    const auto carregar = [&](const QString& id) { return FLoja.Servico->Recuperar(id); };
    EXPECT_EQ(LocalizarVendaDoDocumento(*FLoja.Conexao, Terminal, emissao, carregar).ID, "V1");
    Sql("insert into TB_CUPOM (ECF, DT_EMISSAO, SITUACAO) values (3, '2026-03-19 09:00:00', 'F')");
    EXPECT_TRUE(
        LocalizarVendaDoDocumento(*FLoja.Conexao, Terminal, QDateTime(QDate(2026, 3, 19), QTime(9, 0)), carregar)
            .ID.isEmpty());
    // One second earlier is already another document: the emission time must match exactly.
    EXPECT_RECUSA((void)LocalizarVendaDoDocumento(*FLoja.Conexao, Terminal, emissao.addSecs(-1), carregar),
                  EInvalidOpException, "Documento sem venda nativa ou origem historica concluida ativa");
}

} // namespace
} // namespace Kestro::PDV::Vendas::Teste

namespace Kestro::PDV::Vendas::Teste {
namespace {

// Builds the nested documents a SiTef refund leaves on the payment: the approval, a cancelamento
// object added to it and, inside that, the proof as text, which in turn quotes the document as it
// stood during execution. Shift control is not switched on here.
class EstornoSiTefNaoFiscalTest : public FixtureVenda {
protected:
    const QString Original = R"({"rede":"REDE","nsu":"123"})";

    // Non-fiscal sale of 25.00 paid by SiTef, with a non-fiscal cancellation asked.
    void Preparar() {
        TServicoVendas& s = *FLoja.Servico;
        s.Abrir("V1", "AB-V1", Terminal, Operador, 1);
        s.AdicionarItem("V1", "C1", Item("I1", "1", "25"));
        s.IniciarPagamentos("V1", "C2");
        s.CriarPagamento("V1", "C3", Pagamento("S1", Meio::mpSiTef, "25", 2));
        s.IniciarProcessamentoPagamento("V1", "C4", "S1");
        // Original becomes the approval that the later refund documents must still contain
        // unchanged.
        s.AtualizarPagamento("V1", "C5", "S1", E::epAprovado, "NSU-123", Original);
        s.ConcluirNaoFiscal("V1", "C6");
        s.SolicitarCancelamentoNaoFiscal("V1", "NF-1", PedidoNF, Operador, Motivo);
    }
    // The last two members are written only when there is a proof, as in a finished refund. The
    // proof goes in as JSON text, not as a nested object.
    static QString Cancelamento(const QString& id, const QString& fase, const QString& comprovacao = {}) {
        TEscritorJson e;
        e.IniciarObjeto();
        e.Chave(u"id");
        e.Texto(id);
        e.Chave(u"token");
        e.Texto(u"TK");
        e.Chave(u"fase");
        e.Texto(fase);
        if (!comprovacao.isEmpty()) {
            e.Chave(u"concluida_ms");
            e.Numero(1773999000000);
            e.Chave(u"comprovacao");
            e.Texto(comprovacao);
        }
        e.FimObjeto();
        return e.Resultado();
    }
    // Cuts the closing brace and appends the member, so the approval is kept character by
    // character: {"rede":"REDE","nsu":"123"} becomes
    // {"rede":"REDE","nsu":"123","cancelamento":{...}}. The document must end in its brace and
    // have at least one member, because a comma follows.
    static QString ComCancelamento(const QString& documento, const QString& cancelamento) {
        return documento.left(documento.size() - 1) + R"(,"cancelamento":)" + cancelamento + "}";
    }
    // The defaults describe a proof that is accepted, so a case needs to change just the field it
    // is about.
    struct TProva {
        QString Rede = "REDE";
        QString Valor = "25";
        QString IdSolicitacao = "CAN-1";
    };
    QString Comprovacao(const TProva& p) const {
        TEscritorJson e;
        e.IniciarObjeto();
        e.Chave(u"origem");
        e.Texto(u"SITEF_ESTORNO_COMPROVADO");
        e.Chave(u"versao");
        e.Numero(1);
        e.Chave(u"estorno_concluido");
        e.Logico(true);
        e.Chave(u"nsu_estorno");
        e.Texto(u"999");
        e.Chave(u"rede");
        e.Texto(p.Rede);
        e.Chave(u"resultado");
        e.Texto(u"ESTORNADO");
        e.Chave(u"finalizada_ms");
        e.Numero(1773999000000);
        e.Chave(u"valor");
        e.Texto(p.Valor);
        e.Chave(u"solicitacao");
        // The proof quotes the request in phase EM_EXECUCAO. Its id must be that of the outer
        // document, CAN-1.
        e.Texto(ComCancelamento(Original, Cancelamento(p.IdSolicitacao, "EM_EXECUCAO")));
        e.FimObjeto();
        return e.Resultado();
    }
    // Pending first, then cancelled with the final document. The keys E1 and E2 are fixed, so this
    // can run once for a sale.
    void Estornar(const QString& final) {
        TServicoVendas& s = *FLoja.Servico;
        s.AtualizarPagamento("V1", "E1", "S1", E::epCancelamentoPendente, "NSU-123",
                             ComCancelamento(Original, Cancelamento("CAN-1", "SOLICITADA")));
        s.AtualizarPagamento("V1", "E2", "S1", E::epCancelado, "NSU-123", final);
    }
};

// Network REDE, value 25 and request CAN-1 agree with the approval and the outer document, so the
// proof passes and Cancelar finds the payment undone.
TEST_F(EstornoSiTefNaoFiscalTest, EstornoComprovadoLiberaOCancelamento) {
    Preparar();
    Estornar(ComCancelamento(Original, Cancelamento("CAN-1", "CANCELADA", Comprovacao({}))));
    EXPECT_EQ(FLoja.Servico->Cancelar("V1", "CANC", Operador, Motivo).Estado, TEstadoVenda::evCancelada);
    EXPECT_EQ(Valor("select SITUACAO from TB_CUPOM").ComoTexto(), "C");
    // Without shift control no cash movement is written.
    EXPECT_EQ(Contar("TB_CAIXA_TURNO_MOVIMENTO"), 0);
}

// Each row departs from the accepted refund in one thing: the network in the proof, 20 against the
// 25 paid, CAN-2 quoted inside CAN-1, and an outer approval whose nsu is 124 instead of 123.
TEST_F(EstornoSiTefNaoFiscalTest, ProvasDivergentesSaoRecusadas) {
    struct Caso {
        const char* nome;
        TProva prova;
        QString externo; // outer document
        const char* mensagem;
    };
    const Caso casos[] = {
        {"outra rede", {"OUTRA", "25", "CAN-1"}, Original, "Rede do estorno SiTef diverge da autorizacao original"},
        {"valor divergente", {"REDE", "20", "CAN-1"}, Original, "Comprovacao SiTef incompleta ou divergente"},
        {"outra solicitacao", {"REDE", "25", "CAN-2"}, Original, "Comprovacao SiTef nao corresponde a solicitacao"},
        {"autorizacao alterada", {}, R"({"rede":"REDE","nsu":"124"})", "Autorizacao original SiTef foi alterada"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SetUp();
        Preparar();
        const QString final = ComCancelamento(c.externo, Cancelamento("CAN-1", "CANCELADA", Comprovacao(c.prova)));
        // This step carries the right document in every case, so it is the final one that gets
        // refused.
        FLoja.Servico->AtualizarPagamento("V1", "E1", "S1", E::epCancelamentoPendente, "NSU-123",
                                          ComCancelamento(Original, Cancelamento("CAN-1", "SOLICITADA")));
        // The proof is judged as soon as the payment is updated, not later at Cancelar. The
        // payment stays pending, which leaves room for a correct proof.
        EXPECT_RECUSA(FLoja.Servico->AtualizarPagamento("V1", "E2", "S1", E::epCancelado, "NSU-123", final),
                      EConflitoVenda, c.mensagem);
        EXPECT_EQ(FLoja.Servico->Recuperar("V1").Pagamentos[0].Estado, E::epCancelamentoPendente);
    }
}

// A reversal that ended with no refund gives the card its approval back:
// the order, with nothing given back, closes with no effect and the sale
// stands concluded with its coupon as it was, so a later cancellation opens
// an order of its own. Any other approval is refused.
TEST_F(EstornoSiTefNaoFiscalTest, EstornoSemDevolucaoEncerraOPedidoSemEfeito) {
    // The two approvals differ only in nsu, 123 against 124, so the comparison must look at the
    // content and not merely at the presence of an approval.
    const struct {
        const char* nome;
        QString aprovacao;
        const char* recusa; // null: accepted
    } casos[] = {
        {"a aprovacao original", Original, nullptr},
        {"outra aprovacao", R"({"rede":"REDE","nsu":"124"})",
         "Estorno SiTef encerrado sem devolucao deve restaurar a aprovacao original"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        SetUp();
        Preparar();
        TServicoVendas& s = *FLoja.Servico;
        // The refund is caught in mid-execution, under request CAN-0 and with no proof, which is
        // the state EncerrarCancelamentoPagamento has to resolve.
        const TDadosVenda pendente =
            s.AtualizarPagamento("V1", "P1", "S1", E::epCancelamentoPendente, "NSU-123",
                                 ComCancelamento(Original, Cancelamento("CAN-0", "EM_EXECUCAO")));
        if (c.recusa) {
            EXPECT_RECUSA(s.EncerrarCancelamentoPagamento("V1", "SEM", pendente.Pagamentos[0], c.aprovacao),
                          EConflitoVenda, c.recusa);
            EXPECT_EQ(s.Recuperar("V1").Pagamentos[0].Estado, E::epCancelamentoPendente);
            // The refusal also leaves the request open, so the right approval can still be given.
            EXPECT_EQ(Valor("select count(*) from TB_PDV_CANCEL_NFISCAL where CONCLUIDA_EM is null").ComoInteiro(), 1);
            continue;
        }
        // Ending the refund does three things at once: the payment is approved again, the sale
        // lets go of the request's ID, and the request is closed but kept in its table.
        const TDadosVenda encerrada = s.EncerrarCancelamentoPagamento("V1", "SEM", pendente.Pagamentos[0], c.aprovacao);
        EXPECT_EQ(encerrada.Estado, TEstadoVenda::evConcluida);
        EXPECT_TRUE(encerrada.IDCancelamentoNaoFiscal.isEmpty());
        EXPECT_EQ(encerrada.Pagamentos[0].Estado, E::epAprovado);
        EXPECT_EQ(Valor("select count(*) from TB_PDV_CANCEL_NFISCAL where ID = :ID and CONCLUIDA_EM is not null",
                        {{"ID", PedidoNF}})
                      .ComoInteiro(),
                  1);
        // F and N: still concluded, not cancelled.
        EXPECT_EQ(Valor("select SITUACAO || CANCELADO from TB_CUPOM").ComoTexto(), "FN");
        // A later cancellation: a new order, the card refunded once, the sale cancelled.
        const QString outro = "A1B2C3D4-0000-4000-8000-000000000002";
        // Accepted because the sale no longer holds a request; the new one has its own ID and its
        // own command key.
        EXPECT_EQ(s.SolicitarCancelamentoNaoFiscal("V1", "NF-2", outro, Operador, Motivo).IDCancelamentoNaoFiscal,
                  outro);
        // E1 and E2 are still free here, since the first attempt used the keys P1 and SEM.
        Estornar(ComCancelamento(Original, Cancelamento("CAN-1", "CANCELADA", Comprovacao({}))));
        EXPECT_EQ(s.Cancelar("V1", "CANC", Operador, Motivo).Estado, TEstadoVenda::evCancelada);
        EXPECT_EQ(Valor("select SITUACAO from TB_CUPOM").ComoTexto(), "C");
    }
}

} // namespace
} // namespace Kestro::PDV::Vendas::Teste
