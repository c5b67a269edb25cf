// The SiTef administration on a migrated database: the journal's steps and
// refusals on two connections, its integrity checks, the coordinator over
// the real library adapter and the CliSiTef simulator (a menu without and
// with a confirmation), the adapter's refusals, and the administrative
// copies printed under reservations on a loopback printer.
#include <QJsonArray>
#include <gtest/gtest.h>

#include "foundation/core/Hash.h"
#include "payments/tef/CliSiTef.h"
#include "payments/tef/RespostasTEF.h"
#include "payments/tef/tests/AdministracaoSiTefTeste.h"
#include "sale/JsonCompacto.h"

using namespace Kestro::PDV;
using namespace Kestro::PDV::TEF;
using namespace Kestro::PDV::TEF::Teste;

namespace {

// A journal whose MarcarIncerta fails, over the real one.
class TDiarioSemIncerta final : public TDiarioDelegado {
public:
    using TDiarioDelegado::TDiarioDelegado;
    // Replaces this one step. The earlier steps still reach the wrapped journal, which is why the
    // operation can be read back as asExecutando after the failure.
    void MarcarIncerta(const TPedidoAdministracaoSiTef&, const QString&) override {
        throw Kestro::Exception(QStringLiteral("banco fora do ar"));
    }
};

// The library's side answering from the test: a fixed answer or a failure.
class TGatewayTeste final : public IGatewayAdministracaoSiTef {
public:
    // Counts the call before it can fail, so Menus includes the menus that ended in an exception.
    TRespostaAdministracaoSiTef Executar(const TPedidoAdministracaoSiTef&) override {
        ++Menus;
        if (!Falha.isEmpty()) throw Kestro::Exception(Falha);
        return Resposta;
    }
    // Records that the coordinator asked for a confirmation; nothing is compared or sent.
    void Confirmar(const TPedidoAdministracaoSiTef&, const TRespostaAdministracaoSiTef&) override { ++Confirmacoes; }
    // The default answer needs no confirmation; a test assigns another one when it wants Confirmar
    // called.
    TRespostaAdministracaoSiTef Resposta = RespostaAdministrativa(false);
    // While not empty, Executar throws this text instead of answering; clearing it makes the same
    // gateway answer again.
    QString Falha;
    int Menus = 0, Confirmacoes = 0;
};

// The receipt printer refusing every text.
class TImpressoraSemPapel final : public Impressao::IImpressoraTexto {
public:
    // Accepts the text, so that the failure comes from the printing itself.
    void Validar(const QString&) override {}
    void Imprimir(const QString&) override { throw Impressao::EComprovanteSiTef(QStringLiteral("Sem papel")); }
};

// Counts the simulator's recorded start calls that carry this function code, which shows how often
// a menu really reached the library. A call without the argument would read as 0.
int Funcoes(const TAmbienteCliSiTef& a, int funcao) {
    int n = 0;
    for (const QJsonObject& c : a.Chamadas(QStringLiteral("IniciaFuncaoSiTefInterativo")))
        n += c.value(QStringLiteral("argumentos")).toObject().value(QStringLiteral("funcao")).toInt() == funcao;
    // The comparison adds 1 for a match and 0 otherwise.
    return n;
}

} // namespace

// Gives the shared fixture the suite name under which these tests run.
class AdministracaoSiTef : public FixtureAdministracao {};

// Takes one operation p through the journal in order (request, start, answer, confirmation intent,
// its return, conclusion) and tries steps too early, twice or with other data along the way. The
// second journal has its own connection, so what it refuses or accepts depends on what the first
// one stored.
TEST_F(AdministracaoSiTef, DiarioNaOrdemComRecusasEmDuasConexoes) {
    const TPedidoAdministracaoSiTef p = PedidoAdministrativo(Config);
    // No request is stored yet, and a start does not create one.
    EXPECT_RECUSA((void)Diario->Iniciar(p), EAdministracaoSiTef, "Contexto administrativo divergente ou ausente");
    EXPECT_EQ(Diario->Solicitar(p).Estado, asSolicitada);
    TPedidoAdministracaoSiTef outroOperador = p;
    // The ID is the same, but the operator is part of the stored context, so this is a conflict
    // and not a repetition.
    outroOperador.Operador = 8;
    EXPECT_RECUSA((void)Diario->Solicitar(outroOperador), EAdministracaoSiTef,
                  "Contexto administrativo divergente ou ausente");
    // A requested operation has not reached the library, so there is no attempt whose outcome
    // could be uncertain or answered.
    EXPECT_RECUSA(Diario->MarcarIncerta(p, QStringLiteral("x")), EAdministracaoSiTef,
                  "Nao ha tentativa administrativa iniciada");
    EXPECT_RECUSA((void)Diario->GravarResposta(p, RespostaAdministrativa(false)), EAdministracaoSiTef,
                  "Resposta exige tentativa iniciada");
    EXPECT_EQ(Diario->Iniciar(p).Estado, asExecutando);
    // A second start is refused and not accepted as a repetition, because it would let the menu
    // open twice for one operation.
    EXPECT_RECUSA((void)Diario->Iniciar(p), EAdministracaoSiTef, "Administracao ja iniciada; exige conciliacao");

    // Another process's journal: the operation left EXECUTANDO blocks the terminal, not another one.
    const TLoja outra = NovaLoja();
    // Uses the other connection, so the refusal of q below depends on p's start being visible
    // outside the connection that wrote it.
    TRegistroAdministracaoSiTefFireDAC segundo(outra.Conexao);
    const TPedidoAdministracaoSiTef q = PedidoAdministrativo(Config);
    (void)segundo.Solicitar(q);
    // The pending operation is checked at the start: q was requested without complaint and stays
    // in the journal as requested.
    EXPECT_RECUSA((void)segundo.Iniciar(q), EAdministracaoSiTef, "Terminal possui administracao pendente");
    const TPedidoAdministracaoSiTef deOutroTerminal = PedidoAdministrativo(Config, Kestro::NovoIdentificador(), 9);
    (void)segundo.Solicitar(deOutroTerminal);
    EXPECT_EQ(segundo.Iniciar(deOutroTerminal).Estado, asExecutando);
    // The copies are bound to the terminal that ran the operation, and p did not run on terminal
    // 9.
    EXPECT_RECUSA((void)segundo.Comprovantes(p.ID, 9), EAdministracaoSiTef, "Comprovantes de outro terminal");

    // The answer once; the same again is accepted, another never replaces it.
    const TRespostaAdministracaoSiTef r = RespostaAdministrativa(true);
    // This answer requires a confirmation, so storing it is not enough to conclude the operation.
    const TAdministracaoSiTef gravada = Diario->GravarResposta(p, r);
    EXPECT_EQ(gravada.Estado, asRespostaGravada);
    EXPECT_TRUE(gravada.Resposta == r);
    // An equal answer is accepted even from the other connection, so a caller unsure whether its
    // write arrived may repeat it.
    EXPECT_EQ(segundo.GravarResposta(p, r).Estado, asRespostaGravada);
    TRespostaAdministracaoSiTef outraResposta = r;
    // One different field is enough to make it another answer.
    outraResposta.NSU = QStringLiteral("000901");
    EXPECT_RECUSA((void)segundo.GravarResposta(p, outraResposta), EAdministracaoSiTef,
                  "Resposta administrativa imutavel");
    // The customer's and the shop's copies can be read as soon as the answer is stored, before the
    // conclusion.
    EXPECT_EQ(Diario->Comprovantes(p.ID, p.Terminal).size(), 2);
    // Concluding now would skip the confirmation the answer requires, and recording its return
    // needs the intent journaled first.
    EXPECT_RECUSA((void)Diario->Concluir(p), EAdministracaoSiTef, "Conclusao exige resposta e confirmacao apropriadas");
    EXPECT_RECUSA((void)Diario->RegistrarConfirmacaoEnviada(p), EAdministracaoSiTef,
                  "Retorno de confirmacao exige intencao e resposta apropriadas");
    // Journals the intent before the confirmation is sent, so a process that dies in between
    // leaves a trace of it. A second intent is refused, as the operation has left
    // asRespostaGravada.
    Diario->IniciarConfirmacao(p);
    EXPECT_RECUSA(Diario->IniciarConfirmacao(p), EAdministracaoSiTef,
                  "Confirmacao exige resposta gravada e identidade bancaria");
    // A required confirmation not sent proves nothing.
    EXPECT_RECUSA((void)Diario->RecuperarConclusao(p, 7), EAdministracaoSiTef,
                  "Sem comprovacao local suficiente; confira o resultado na adquirente sem repetir a chamada");
    // Zero does not identify an operator, and a recovery has to name the person who made it.
    EXPECT_RECUSA((void)Diario->RecuperarConclusao(p, 0), EAdministracaoSiTef,
                  "Identifique o operador da regularizacao");
    // Sets the flag and leaves the state at asConfirmando; it is Concluir that closes the
    // operation.
    const TAdministracaoSiTef enviada = Diario->RegistrarConfirmacaoEnviada(p);
    EXPECT_TRUE(enviada.ConfirmacaoEnviada);
    EXPECT_EQ(enviada.Estado, asConfirmando);
    EXPECT_EQ(Diario->Concluir(p).Estado, asConcluida);
    // Concluding again gives the same state instead of an error, unlike the start and the
    // confirmation intent.
    EXPECT_EQ(Diario->Concluir(p).Estado, asConcluida);
    // An uncertainty that arrives after the conclusion is ignored without an exception, so it
    // cannot reopen a finished operation.
    Diario->MarcarIncerta(p, QStringLiteral("tarde demais"));
    EXPECT_EQ(Diario->Carregar(p.ID).Estado, asConcluida);
    // Newest first.
    const QList<TAdministracaoSiTef> lista = Diario->Listar(p.Terminal);
    // The two are p and q, the latter requested but never started; the operation of terminal 9 is
    // left out.
    ASSERT_EQ(lista.size(), 2);
    EXPECT_RECUSA((void)Diario->Listar(0), EAdministracaoSiTef, "Terminal administrativo invalido");
}

// Covers the two ways out of an unfinished operation. RecuperarConclusao needs proof in the
// journal, LiberarSupervisionada needs a supervisor and the acquirer's reference, and the release
// is refused where the proof exists.
TEST_F(AdministracaoSiTef, RegularizacaoComprovadaELiberacaoSupervisionada) {
    // An answer stored without a confirmation to send proves the outcome.
    const TPedidoAdministracaoSiTef p = PedidoAdministrativo(Config);
    (void)Diario->Solicitar(p);
    (void)Diario->Iniciar(p);
    (void)Diario->GravarResposta(p, RespostaAdministrativa(false));
    // Changes the state and keeps the stored answer, which is what allows the recovery below. The
    // text becomes the diagnosis.
    Diario->MarcarIncerta(p, QStringLiteral("Impressora desligada"));
    const TAdministracaoSiTef incerta = Diario->Carregar(p.ID);
    EXPECT_EQ(incerta.Estado, asIncerta);
    EXPECT_EQ(incerta.Diagnostico, QStringLiteral("Impressora desligada"));
    EXPECT_TRUE(incerta.Pendente());
    // Releasing would leave as uncertain an operation whose outcome the journal already knows.
    EXPECT_RECUSA((void)Diario->LiberarSupervisionada(p, 9, QStringLiteral("REF12345")), EAdministracaoSiTef,
                  "Operacao administrativa comprovada; recupere a conclusao");
    const TAdministracaoSiTef recuperada = Diario->RecuperarConclusao(p, 7);
    EXPECT_EQ(recuperada.Estado, asConcluida);
    EXPECT_EQ(recuperada.OperadorRegularizacao, 7);

    // Killed inside the menu: nothing stored proves anything; a supervisor releases it.
    const TPedidoAdministracaoSiTef q = PedidoAdministrativo(Config);
    (void)Diario->Solicitar(q);
    (void)Diario->Iniciar(q);
    // q was started but has no stored answer, so the journal cannot tell what happened in the
    // menu.
    EXPECT_RECUSA((void)Diario->RecuperarConclusao(q, 7), EAdministracaoSiTef,
                  "Sem comprovacao local suficiente; confira o resultado na adquirente sem repetir a chamada");
    EXPECT_RECUSA((void)Diario->LiberarSupervisionada(q, 0, QStringLiteral("REF12345")), EAdministracaoSiTef,
                  "Identifique o supervisor da liberacao");
    // The blanks around the reference do not count: this text has 9 characters but 7 after
    // trimming, one short of the minimum. "REF12345" has exactly 8 and passes.
    EXPECT_RECUSA((void)Diario->LiberarSupervisionada(q, 9, QStringLiteral(" REF1234 ")), EAdministracaoSiTef,
                  "Informe a referencia da adquirente (ao menos 8 caracteres)");
    const TPedidoAdministracaoSiTef nova = PedidoAdministrativo(Config);
    (void)Diario->Solicitar(nova);
    // q still holds the terminal. The refused start leaves the new request as it was, so it can
    // start once q is released.
    EXPECT_RECUSA((void)Diario->Iniciar(nova), EAdministracaoSiTef, "Terminal possui administracao pendente");
    // The release does not claim an outcome: the state stays asIncerta, and it is Liberada that
    // makes Pendente() false and frees the terminal.
    const TAdministracaoSiTef liberada = Diario->LiberarSupervisionada(q, 9, QStringLiteral("REF12345"));
    EXPECT_EQ(liberada.Estado, asIncerta);
    EXPECT_TRUE(liberada.Liberada);
    EXPECT_FALSE(liberada.Pendente());
    EXPECT_EQ(liberada.OperadorRegularizacao, 9);
    EXPECT_EQ(liberada.Diagnostico, QStringLiteral("Liberada sob supervisao; referencia da adquirente: REF12345"));
    // Without a stored answer there are no copies to print, released or not.
    EXPECT_TRUE(Diario->Comprovantes(q.ID, q.Terminal).isEmpty());
    // A released operation is no longer pending, so a second release cannot replace the supervisor
    // or the reference.
    EXPECT_RECUSA((void)Diario->LiberarSupervisionada(q, 9, QStringLiteral("REF12345")), EAdministracaoSiTef,
                  "Operacao administrativa nao exige liberacao");
    EXPECT_EQ(Diario->Iniciar(nova).Estado, asExecutando);
}

// Edits stored rows directly to show the two levels of checks: each copy against its own hash, and
// the whole answer, copies included, against the operation's.
TEST_F(AdministracaoSiTef, LinhasEditadasNoBancoSaoRecusadasNaLeitura) {
    const TAdministracaoSiTef a = Concluida();
    // Changes the text alone, so it no longer matches the hash beside it.
    Sql(QStringLiteral("update TB_PDV_TEF_ADM_IMP set TEXTO = 'OUTRO' where ID_ADMIN = :I and VIA = 1"),
        {{"I", a.Pedido.ID}});
    EXPECT_RECUSA((void)Diario->Carregar(a.Pedido.ID), EAdministracaoSiTef,
                  "Integridade da via administrativa invalida");
    // Now text and hash agree and the copy passes its own check; the answer's check still notices
    // that the copy is not the one stored with it.
    Sql(QStringLiteral("update TB_PDV_TEF_ADM_IMP set TEXTO = :T, TEXTO_HASH = :H where ID_ADMIN = :I and VIA = 1"),
        {{"T", QStringLiteral("OUTRO")},
         {"H", Kestro::Sha256Hex(QStringLiteral("OUTRO")).toLower()},
         {"I", a.Pedido.ID}});
    EXPECT_RECUSA((void)Diario->Carregar(a.Pedido.ID), EAdministracaoSiTef,
                  "Integridade da resposta administrativa invalida");
    const TAdministracaoSiTef b = Concluida();
    // This field belongs to the operation's row and not to a copy, and the answer's check covers
    // it too.
    Sql(QStringLiteral("update TB_PDV_TEF_ADMIN set REDE = 'OUTRA' where ID = :I"), {{"I", b.Pedido.ID}});
    // Listar makes the same checks, and a bad row makes the whole call fail instead of being left
    // out of the list.
    EXPECT_RECUSA((void)Diario->Listar(Vendas::Teste::Terminal), EAdministracaoSiTef,
                  "Integridade da resposta administrativa invalida");
}

// Each part uses a terminal of its own, because p and q stay pending and would block the next
// operation on theirs.
TEST_F(AdministracaoSiTef, CoordenadorMarcaIncertaENaoRepeteOMenu) {
    auto gateway = std::make_shared<TGatewayTeste>();
    TCoordenadorAdministracaoSiTef coordenador(Diario, gateway);
    const TPedidoAdministracaoSiTef p = PedidoAdministrativo(Config);
    gateway->Falha = QStringLiteral("Conexao com o SiTef perdida");
    // The caller gets the gateway's own failure, while the journal keeps its text as the
    // diagnosis.
    EXPECT_RECUSA((void)coordenador.Executar(p), Kestro::Exception, "Conexao com o SiTef perdida");
    const TAdministracaoSiTef a = Diario->Carregar(p.ID);
    EXPECT_EQ(a.Estado, asIncerta);
    EXPECT_EQ(a.Diagnostico, QStringLiteral("Conexao com o SiTef perdida"));
    gateway->Falha.clear();
    // The gateway would answer now, so the refusal comes from the journaled state, before any call
    // to the library.
    EXPECT_RECUSA((void)coordenador.Executar(p), EAdministracaoSiTef,
                  "Operacao administrativa iniciada exige conciliacao; nao repetir o menu");
    EXPECT_EQ(gateway->Menus, 1);

    // A failing journal of the uncertainty is reported with the original failure.
    const TPedidoAdministracaoSiTef q = PedidoAdministrativo(Config, Kestro::NovoIdentificador(), 9);
    gateway->Falha = QStringLiteral("Conexao com o SiTef perdida");
    TCoordenadorAdministracaoSiTef semIncerta(std::make_shared<TDiarioSemIncerta>(Diario), gateway);
    // Both messages are joined with " | ", so the failure of the journal does not hide what went
    // wrong at the library.
    EXPECT_RECUSA((void)semIncerta.Executar(q), EAdministracaoSiTef,
                  "Conexao com o SiTef perdida | Falha ao registrar a situacao incerta da administracao SiTef: "
                  "banco fora do ar");
    // The uncertainty could not be written, so q stays as started, which still counts as pending.
    EXPECT_EQ(Diario->Carregar(q.ID).Estado, asExecutando);

    // Neither copy: concluded without copy rows; run again, the stored one comes back.
    gateway->Falha.clear();
    // The second argument leaves out the copies; the answer still requires a confirmation, hence
    // the one counted below.
    gateway->Resposta = RespostaAdministrativa(true, false);
    const TPedidoAdministracaoSiTef r = PedidoAdministrativo(Config, Kestro::NovoIdentificador(), 10);
    EXPECT_EQ(coordenador.Executar(r).Estado, asConcluida);
    EXPECT_EQ(gateway->Confirmacoes, 1);
    EXPECT_TRUE(Diario->Comprovantes(r.ID, 10).isEmpty());
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_TEF_ADM_IMP"), QStringLiteral("ID_ADMIN = :I"), {{"I", r.ID}}), 0);
    EXPECT_EQ(coordenador.Executar(r).Estado, asConcluida);
    // One menu each for p, q and r: the refused retry of p and the second run of r opened none.
    EXPECT_EQ(gateway->Menus, 3);
    // A missing gateway is refused at construction, before an operation could be journaled without
    // a way to run it.
    EXPECT_RECUSA(TCoordenadorAdministracaoSiTef(Diario, nullptr), Kestro::EArgumentNilException, "Registro/Gateway");
}

// Runs the coordinator over the real adapter and the simulator with a menu that leaves nothing to
// confirm, so the stored answer leads straight to the conclusion.
TEST_F(AdministracaoSiTef, MenuSemConfirmacaoPelaBiblioteca) {
    Ambiente.Cenario(QJsonObject{{"funcoes", QJsonArray{RoteiroReimpressaoAdministrativa()}}});
    const std::unique_ptr<TSiTefComercial> sessao = SessaoTeste(Config);
    const TPedidoAdministracaoSiTef p = PedidoAdministrativo(Config);
    auto gateway = std::make_shared<TAdministrarSiTefKac>(sessao.get(), Config, p.Terminal);
    TCoordenadorAdministracaoSiTef coordenador(Diario, gateway);
    const TAdministracaoSiTef a = coordenador.Executar(p);
    EXPECT_EQ(a.Estado, asConcluida);
    EXPECT_FALSE(a.Resposta.ExigeConfirmacao);
    EXPECT_EQ(a.Resposta.ViaCliente, QStringLiteral("REIMPRESSAO\nVIA CLIENTE"));
    // Compares the raw text, so the order of the first keys matters as well as their values.
    EXPECT_TRUE(
        a.Resposta.Conteudo.startsWith(QStringLiteral(R"({"origem":"KAC_SITEF_ADMIN","versao":3,"pedido":")") + p.ID));
    EXPECT_EQ(Diario->Comprovantes(p.ID, p.Terminal).size(), 2);
    EXPECT_EQ(Funcoes(Ambiente, 110), 1);
    EXPECT_TRUE(Ambiente.Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo")).isEmpty());
    // With nothing to confirm, the session's reservation is already given back when the menu ends.
    EXPECT_EQ(sessao->Reserva(), 0);
    // One adapter, one operation; the same ID never opens the menu again.
    EXPECT_RECUSA((void)gateway->Executar(PedidoAdministrativo(Config)), EAdministracaoSiTef,
                  "Adaptador administrativo ja utilizado; concilie o resultado registrado");
    // A fresh adapter could open a menu, but p is already concluded and the coordinator returns
    // the stored operation. The count below therefore stays at 1.
    EXPECT_EQ(TCoordenadorAdministracaoSiTef(Diario, std::make_shared<TAdministrarSiTefKac>(sessao.get(), Config, 3))
                  .Executar(p)
                  .Estado,
              asConcluida);
    EXPECT_EQ(Funcoes(Ambiente, 110), 1);
    TPedidoAdministracaoSiTef outroOperador = PedidoAdministrativo(Config);
    // The adapter compares the request with its session's configuration, so another operator is
    // refused even without a journal.
    outroOperador.Operador = 8;
    EXPECT_RECUSA((void)TAdministrarSiTefKac(sessao.get(), Config, 3).Executar(outroOperador), EAdministracaoSiTef,
                  "Pedido administrativo diverge da sessao");
    EXPECT_RECUSA(TAdministrarSiTefKac(sessao.get(), Config, 0), EAdministracaoSiTef,
                  "Terminal administrativo invalido");
}

// Follows an answer that needs a confirmation to the library and checks that the single
// finalisation names the same document, date and time as the stored answer.
TEST_F(AdministracaoSiTef, MenuComConfirmacaoEnviaUmaFinalizacao) {
    Ambiente.Cenario(QJsonObject{{"funcoes", QJsonArray{RoteiroEstornoAdministrativo()}}});
    const std::unique_ptr<TSiTefComercial> sessao = SessaoTeste(Config);
    const TPedidoAdministracaoSiTef p = PedidoAdministrativo(Config);
    TCoordenadorAdministracaoSiTef coordenador(Diario, std::make_shared<TAdministrarSiTefKac>(sessao.get(), Config, 3));
    const TAdministracaoSiTef a = coordenador.Executar(p);
    ASSERT_EQ(a.Estado, asConcluida) << a.Diagnostico.toStdString();
    EXPECT_TRUE(a.Resposta.ExigeConfirmacao);
    EXPECT_TRUE(a.ConfirmacaoEnviada);
    EXPECT_EQ(a.Resposta.NSU, QStringLiteral("000900"));
    EXPECT_TRUE(a.Resposta.Conteudo.contains(QStringLiteral(R"("modalidade_cancelamento":"0200")")));
    const QList<QJsonObject> finalizacoes = Ambiente.Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo"));
    // Must stop the test on failure, as first() below needs an element.
    ASSERT_EQ(finalizacoes.size(), 1);
    const QJsonObject args = finalizacoes.first().value(QStringLiteral("argumentos")).toObject();
    // The moment is one run of digits, yyyyMMddHHmmss: "20300102030405" is sent as date "20300102"
    // and time "030405".
    const QString momento = Vendas::TValorJson::Ler(a.Resposta.Conteudo).Membro(u"data_documento")->Texto();
    EXPECT_EQ(args.value(QStringLiteral("confirma")).toInt(), 1);
    EXPECT_EQ(args.value(QStringLiteral("documento")).toString(), a.Resposta.Documento);
    EXPECT_EQ(args.value(QStringLiteral("data")).toString(), momento.left(8));
    EXPECT_EQ(args.value(QStringLiteral("hora")).toString(), momento.mid(8, 6));
    EXPECT_EQ(Ambiente.Transacoes(QStringLiteral("confirmada")).size(), 1);
    EXPECT_EQ(sessao->Reserva(), 0);

    // The stored answer of version 2 still compares with the library's response.
    QString v2 = a.Resposta.Conteudo;
    // Turns the stored content into its version 2 form: the older number, and no field for the
    // cancellation's kind.
    v2.replace(QStringLiteral(R"("versao":3)"), QStringLiteral(R"("versao":2)"));
    // The comma goes with the field, otherwise the text would no longer be valid JSON.
    v2.remove(QStringLiteral(R"("modalidade_cancelamento":"0200",)"));
    TRespostaAdministracaoSiTef antiga = a.Resposta;
    antiga.Conteudo = v2;
    // The confirmation marked the response as sent: compare with the one read before it.
    const std::unique_ptr<TKacTEFResp> copia = sessao->UltimaRespostaTEF().NovaInstancia();
    // Works on a separate instance, so clearing the flag does not touch the session's own
    // response.
    copia->Assign(sessao->UltimaRespostaTEF());
    copia->SetCNFEnviado(false);
    EXPECT_NO_THROW(ConferirRespostaAdministrativaSiTef(p, antiga, copia.get(), Config));
    // Accepting version 2 does not loosen the comparison: one changed digit in the NSU is still a
    // divergence.
    antiga.Conteudo.replace(QStringLiteral(R"("nsu":"000900")"), QStringLiteral(R"("nsu":"000901")"));
    EXPECT_RECUSA(ConferirRespostaAdministrativaSiTef(p, antiga, copia.get(), Config), EAdministracaoSiTef,
                  "Resposta atual do SDK diverge do registro administrativo");
}

// Calls the adapter directly, without coordinator or journal, so the refusals are its own. A
// confirmation needs the adapter that ran the menu, the answer it captured, and no other pending
// transaction in the session.
TEST_F(AdministracaoSiTef, ConfirmacaoRecusadaComOutraPendencia) {
    Ambiente.Cenario(QJsonObject{{"funcoes", QJsonArray{RoteiroEstornoAdministrativo()}}});
    const std::unique_ptr<TSiTefComercial> sessao = SessaoTeste(Config);
    const TPedidoAdministracaoSiTef p = PedidoAdministrativo(Config);
    TAdministrarSiTefKac gateway(sessao.get(), Config, 3);
    const TRespostaAdministracaoSiTef r = gateway.Executar(p);
    ASSERT_TRUE(r.ExigeConfirmacao);
    EXPECT_NE(sessao->Reserva(), 0); // kept for the confirmation
    // This adapter has the same session but ran no menu, so it has no answer of its own to
    // confirm.
    EXPECT_RECUSA(TAdministrarSiTefKac(sessao.get(), Config, 3).Confirmar(p, r), EAdministracaoSiTef,
                  "Administracao nao possui confirmacao exclusiva disponivel");
    // The refusal does not use up the adapter: its next call gets as far as the check for other
    // pending transactions.
    TRespostaAdministracaoSiTef outra = r;
    outra.NSU = QStringLiteral("000901");
    EXPECT_RECUSA(gateway.Confirmar(p, outra), EAdministracaoSiTef,
                  "Confirmacao diverge da resposta administrativa capturada");
    // Another transaction of the session awaiting its confirmation.
    std::unique_ptr<TKacTEFResp> pendente = sessao->UltimaRespostaTEF().NovaInstancia();
    // Starts from the last response to have a complete one, then gives it another document and NSU
    // so that it counts as a different transaction.
    pendente->Assign(sessao->UltimaRespostaTEF());
    pendente->Conteudo.GravaInformacao(899, 102, QStringLiteral("100000000009"));
    pendente->Conteudo.GravaInformacao(133, 0, QStringLiteral("SITEFPAG000555"));
    pendente->Conteudo.GravaInformacao(134, 0, QStringLiteral("000555"));
    // The copied path would still name the first response's file.
    pendente->SetArqBackup(QString());
    // Comes after the edits because the properties are filled from Conteudo; before them they
    // would keep the old document and NSU.
    pendente->ConteudoToProperty();
    sessao->RespostasTEF().AdicionarRespostaTEF(*pendente);
    // The answer is the right one this time; the added transaction alone causes the refusal.
    EXPECT_RECUSA(gateway.Confirmar(p, r), EAdministracaoSiTef,
                  "Outra transacao pendente impede confirmacao administrativa");
    EXPECT_TRUE(Ambiente.Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo")).isEmpty());
    // The reservation is given back although the confirmation was never sent.
    EXPECT_EQ(sessao->Reserva(), 0);
    // A new adapter over the session: the pending transaction stops the menu.
    EXPECT_RECUSA((void)TAdministrarSiTefKac(sessao.get(), Config, 3).Executar(PedidoAdministrativo(Config)),
                  EAdministracaoSiTef, "Sessao possui transacao pendente; concilie antes da administracao");
    // Still the first menu: the new adapter stopped before calling the library.
    EXPECT_EQ(Funcoes(Ambiente, 110), 1);
}

// Prints copy 1 through the whole use case and drives copy 2 by hand with Reservar and Finalizar,
// to control when its reservation expires. Then come a failing printer and operations that may not
// print.
TEST_F(AdministracaoSiTef, ViasImpressasSobReserva) {
    const TAdministracaoSiTef a = Concluida();
    const QString id = a.Pedido.ID;
    // Both terms, in seconds, fall outside the accepted range; the 120 used below falls inside it.
    for (const int segundos : {29, 3601})
        EXPECT_RECUSA((void)Vias->Reservar(PedidoVia(id, 1), segundos), EImpressaoAdministrativa,
                      "Prazo de impressao invalido");
    // An operation has copies 1 and 2, so 3 names none.
    TPedidoImpressaoAdministrativa invalido = PedidoVia(id, 3);
    EXPECT_RECUSA(invalido.Validar(), EImpressaoAdministrativa, "Pedido de impressao administrativa invalido");
    invalido = PedidoVia(id, 1);
    // The text has the full 14 characters, so its length is not what fails.
    invalido.CNPJ = QStringLiteral("1122233300018X");
    EXPECT_RECUSA(invalido.Validar(), EImpressaoAdministrativa, "CNPJ de impressao invalido");
    // The third argument asks for a reprint, which needs an earlier attempt of that copy.
    EXPECT_RECUSA((void)Vias->Reservar(PedidoVia(id, 2, true), 120), EImpressaoAdministrativa,
                  "Via sem tentativa anterior; imprima normalmente");

    TImprimirAdministracaoSiTef imprimir(Vias, Impressora.Texto);
    EXPECT_EQ(imprimir.Executar(PedidoVia(id, 1)), iaConfirmada);
    EXPECT_TRUE(Impressora.Recebeu(QByteArrayLiteral("VIA CLIENTE")));
    // The bytes received so far are the baseline: a plain repeat must not add any, a reprint must.
    const qsizetype impressos = Impressora.Recebido().size();
    // Printed once by itself; asking again prints nothing.
    EXPECT_EQ(imprimir.Executar(PedidoVia(id, 1)), iaConfirmada);
    EXPECT_EQ(Impressora.Recebido().size(), impressos);
    EXPECT_EQ(imprimir.Executar(PedidoVia(id, 1, true)), iaConfirmada);
    EXPECT_GT(Impressora.Recebido().size(), impressos);
    // The first print and the reprint; the plain repeat in between created no attempt.
    EXPECT_EQ(Contar(QStringLiteral("TB_PDV_TEF_ADM_IMP_TENT"), QStringLiteral("ID_ADMIN = :I"), {{"I", id}}), 2);

    // Only one administrative copy of a terminal prints at a time.
    const TReservaImpressaoAdministrativa viva = Vias->Reservar(PedidoVia(id, 2), 120);
    ASSERT_EQ(viva.Situacao, iaReservada);
    // The live reservation of copy 2 blocks copy 1 as well, even for a reprint.
    EXPECT_EQ(Vias->Reservar(PedidoVia(id, 1, true), 120).Situacao, iaOcupada);
    // The same key again reserves nothing new.
    const TReservaImpressaoAdministrativa repetida = Vias->Reservar(viva.Pedido, 120);
    // The key finds its own attempt, still within its term. Nova is false, so a repeated request
    // cannot take the reservation for its own and print a second time.
    EXPECT_FALSE(repetida.Nova);
    EXPECT_EQ(repetida.Situacao, iaOcupada);
    TPedidoImpressaoAdministrativa outraChave = viva.Pedido;
    // A key stands for one exact request; with another operator it is a conflict, not a
    // repetition.
    outraChave.Operador = 8;
    EXPECT_RECUSA((void)Vias->Reservar(outraChave, 120), EImpressaoAdministrativa,
                  "Chave de impressao ja pertence a outra tentativa");

    // Its reservation expires: the next request turns it uncertain; its late result is kept once.
    Sql(QStringLiteral("update TB_PDV_TEF_ADM_IMP set RESERVADA_ATE = dateadd(-1 second to CURRENT_TIMESTAMP) "
                       "where ID_ADMIN = :I and VIA = 2"),
        {{"I", id}});
    // The copy is not reserved again by itself, since the paper may have come out before the term
    // ended; a reprint has to be asked for.
    EXPECT_EQ(Vias->Reservar(PedidoVia(id, 2), 120).Situacao, iaIncerta);
    EXPECT_EQ(
        Valor(QStringLiteral("select ERRO from TB_PDV_TEF_ADM_IMP_TENT where ID = :K"), {{"K", viva.Pedido.Chave}})
            .ComoTexto(),
        QStringLiteral("Reserva de impressao expirada"));
    // False says that the result came too late to settle the copy. It is still noted on the
    // attempt.
    EXPECT_FALSE(Vias->Finalizar(viva, true, QString()));
    EXPECT_FALSE(Vias->Finalizar(viva, true, QStringLiteral("depois")));
    // The second late result brought an error text; the column stays null because the first one
    // had already been kept.
    EXPECT_TRUE(Valor(QStringLiteral("select ERRO_TARDIO from TB_PDV_TEF_ADM_IMP_TENT where ID = :K"),
                      {{"K", viva.Pedido.Chave}})
                    .Nulo());
    EXPECT_EQ(Valor(QStringLiteral("select RETORNO_TARDIO from TB_PDV_TEF_ADM_IMP_TENT where ID = :K"),
                    {{"K", viva.Pedido.Chave}})
                  .ComoTexto(),
              QStringLiteral("CONFIRMADA"));
    // The late success is information for a person and does not turn the copy into a confirmed
    // one.
    EXPECT_EQ(
        Valor(QStringLiteral("select ESTADO from TB_PDV_TEF_ADM_IMP where ID_ADMIN = :I and VIA = 2"), {{"I", id}})
            .ComoTexto(),
        QStringLiteral("INCERTA"));
    TReservaImpressaoAdministrativa velha = viva;
    // With Nova false it stands for a repeated request, which holds no reservation and so may not
    // finish one.
    velha.Nova = false;
    EXPECT_RECUSA((void)Vias->Finalizar(velha, true, QString()), EImpressaoAdministrativa,
                  "Reserva de impressao invalida");

    // A printer failure leaves the copy uncertain and raises.
    const TAdministracaoSiTef b = Concluida();
    TImprimirAdministracaoSiTef semPapel(Vias, std::make_shared<TImpressoraSemPapel>());
    EXPECT_RECUSA((void)semPapel.Executar(PedidoVia(b.Pedido.ID, 1)), Impressao::EComprovanteSiTef, "Sem papel");
    // This printer works, yet the plain request answers iaIncerta: after an uncertain attempt,
    // printing again takes an explicit reprint, as the next step does.
    EXPECT_EQ(imprimir.Executar(PedidoVia(b.Pedido.ID, 1)), iaIncerta);
    EXPECT_EQ(imprimir.Executar(PedidoVia(b.Pedido.ID, 1, true)), iaConfirmada);

    // Only a concluded operation of the same context prints.
    TPedidoImpressaoAdministrativa outroContexto = PedidoVia(id, 1, true);
    // Everything else matches the concluded operation, so the route alone makes it another
    // context.
    outroContexto.Rota = QStringLiteral("outra");
    EXPECT_RECUSA((void)Vias->Reservar(outroContexto, 120), EImpressaoAdministrativa,
                  "Impressao exige contexto e administracao concluidos");
    const TPedidoAdministracaoSiTef p = PedidoAdministrativo(Config, Kestro::NovoIdentificador(), 9);
    (void)Diario->Solicitar(p);
    (void)Diario->Iniciar(p);
    (void)Diario->GravarResposta(p, RespostaAdministrativa(false));
    // The answer and its copies are stored, but the operation is not concluded, and that is enough
    // to refuse the print.
    Diario->MarcarIncerta(p, QStringLiteral("x"));
    TPedidoImpressaoAdministrativa incerta = PedidoVia(p.ID, 1);
    // Sets the operation's own terminal, so the refusal is about its state; without this, the
    // terminal is refused first, as the last check shows.
    incerta.Terminal = 9;
    EXPECT_RECUSA((void)Vias->Reservar(incerta, 120), EImpressaoAdministrativa,
                  "Impressao exige contexto e administracao concluidos");
    EXPECT_RECUSA((void)Vias->Reservar(PedidoVia(p.ID, 1), 120), EImpressaoAdministrativa,
                  "Administracao nao pertence ao terminal");
}
