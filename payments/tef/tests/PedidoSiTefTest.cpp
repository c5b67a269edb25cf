// The SiTef request: its record, its checks, the route signature, the
// document sequence and the revalidation of a created payment.
#include <gtest/gtest.h>

#include "foundation/core/Hash.h"
#include "foundation/database/Transacao.h"
#include "payments/FalhaPagamento.h"
#include "payments/tef/tests/SiTefTeste.h"
#include "sale/DataHora.h"

namespace Kestro::PDV::TEF::Teste {
namespace {

using Kestro::Teste::MensagemDaFalha;
using Vendas::EConflitoVenda;
using Vendas::EVenda;

// The version is not set by the caller: it follows from the route. With the CNPJ, server,
// environment and signature the request is written as version 2, and without the four as version
// 1. Reading a text and writing it again must give the same characters, because the revalidation
// key is a hash of that text.
TEST(PedidoSiTef, VersoesSeRenderizamIgualDepoisDeLidas) {
    const TDadosPedidoSiTef v2 = PedidoTeste(ConfiguracaoFixa(), "10.50");
    const QString texto = v2.ParaJSON();
    EXPECT_TRUE(texto.startsWith(QStringLiteral(R"({"origem":"SITEF_PEDIDO","versao":2,"cnpj_estabelecimento":)")))
        << texto.toStdString();
    // The value loses its final zero, 10.50 becoming "10.5", while the comparison after reading is
    // still equal to 10.50.
    EXPECT_TRUE(texto.contains(QStringLiteral(R"("valor":"10.5","loja":"00000001","terminal_sitef":"SE000003",)"
                                              R"("indice_finalizadora":"4"})")))
        << texto.toStdString();
    const TDadosPedidoSiTef lido = TDadosPedidoSiTef::DeJSON(texto);
    EXPECT_EQ(lido, v2);
    EXPECT_EQ(lido.Valor, M("10.50"));
    EXPECT_EQ(lido.ParaJSON(), texto);

    // Clearing exactly these four fields leaves the older form, where the sale comes right after
    // the version.
    TDadosPedidoSiTef v1 = v2;
    v1.CNPJEstabelecimento.clear();
    v1.Servidor.clear();
    v1.AmbienteSiTef.clear();
    v1.AssinaturaRota.clear();
    // Only zeros after the decimal point are dropped: 10 stays "10" and does not become "1".
    v1.Valor = M("10");
    const QString texto1 = v1.ParaJSON();
    EXPECT_TRUE(texto1.startsWith(QStringLiteral(R"({"origem":"SITEF_PEDIDO","versao":1,"venda":"V1",)")))
        << texto1.toStdString();
    EXPECT_TRUE(texto1.contains(QStringLiteral(R"("valor":"10",)")));
    EXPECT_EQ(TDadosPedidoSiTef::DeJSON(texto1).ParaJSON(), texto1);
    // Also inside the payment-failure record a failed provider call leaves.
    EXPECT_EQ(TDadosPedidoSiTef::DeJSON(Pagamentos::RegistrarFalhaPagamento(texto1, {}, QStringLiteral("x"))), v1);

    // Midnight of 1 January 1900 is two days after 30 December 1899.
    TDadosPedidoSiTef antigo = v1;
    antigo.DataFiscal = QDateTime(QDate(1900, 1, 1), QTime(0, 0));
    // Two days of 86,400,000 ms each give 172,800,000.
    EXPECT_TRUE(antigo.ParaJSON().contains(QStringLiteral(R"("data_ms":172800000,)")))
        << antigo.ParaJSON().toStdString();
    EXPECT_EQ(TDadosPedidoSiTef::DeJSON(antigo.ParaJSON()).DataFiscal, antigo.DataFiscal);

    EXPECT_RECUSA((void)TDadosPedidoSiTef::DeJSON(QStringLiteral("nao e json")), EVenda, "Pedido SiTef ilegivel");
    // The other fields are still those of a valid version 2 text, so the refusal comes from the
    // number of the version alone.
    QString v3 = texto;
    v3.replace(QStringLiteral(R"("versao":2)"), QStringLiteral(R"("versao":3)"));
    EXPECT_RECUSA((void)TDadosPedidoSiTef::DeJSON(v3), EVenda, "Versao do pedido SiTef nao suportada");
    QString semChave = texto;
    // The text is still valid JSON but lacks one key. This ends in a conversion error, not in the
    // message used for text that is not JSON.
    semChave.replace(QStringLiteral(R"("chave":)"), QStringLiteral(R"("outra":)"));
    EXPECT_THROW((void)TDadosPedidoSiTef::DeJSON(semChave), EConvertError);
}

// Each case takes a valid request, makes a single change and compares the whole message, so a
// refusal by the wrong rule fails the test as well.
TEST(PedidoSiTef, RegrasDoPedido) {
    struct TCaso {
        const char* Nome;
        std::function<void(TDadosPedidoSiTef&)> Mudar;
        const char* Mensagem; // empty: passes
    };
    const char* identidade = "Pedido SiTef sem identidade comercial valida";
    const char* documento = "Documento, data ou operacao SiTef invalidos";
    const char* rota = "Pedido SiTef sem rota persistida completa; exige analise";
    // Several rows sit right at a limit. A document of 12 digits passes and one of 13 does not;
    // "10000000000A" has 12 characters, so it gets past the length and stops at the letter. The
    // signature of 63 letters "a" and a "g" has the right length of 64 and fails only for its last
    // character. A value of 10.005 gets the same message as zero, because more than two decimal
    // places are refused by that rule too.
    const TCaso casos[] = {
        {"venda de 37", [](auto& p) { p.Venda = QString(37, u'V'); }, identidade},
        {"chave em branco", [](auto& p) { p.Chave = QStringLiteral("  "); }, identidade},
        {"sem loja", [](auto& p) { p.CodigoLoja.clear(); }, "Loja, terminal e finalizadora SiTef obrigatorios"},
        {"documento de 12", [](auto& p) { p.Documento = QStringLiteral("999999999999"); }, ""},
        {"documento de 13", [](auto& p) { p.Documento = QStringLiteral("1000000000001"); }, documento},
        {"documento zero", [](auto& p) { p.Documento = QStringLiteral("0"); }, "Documento SiTef deve ser positivo"},
        {"documento com letra", [](auto& p) { p.Documento = QStringLiteral("10000000000A"); },
         "Documento SiTef deve ser numerico"},
        {"operacao 1", [](auto& p) { p.Operacao = 1; }, documento},
        {"qualquer cartao", [](auto& p) { p.Operacao = OperacaoSiTefQualquer; }, ""},
        {"sem data", [](auto& p) { p.DataFiscal = {}; }, documento},
        {"tres casas", [](auto& p) { p.Valor = M("10.005"); }, "Valor SiTef deve ser positivo"},
        {"valor zero", [](auto& p) { p.Valor = M("0"); }, "Valor SiTef deve ser positivo"},
        {"rota pela metade", [](auto& p) { p.Servidor.clear(); }, rota},
        {"ambiente minusculo", [](auto& p) { p.AmbienteSiTef = QStringLiteral("homologacao"); }, rota},
        {"cnpj com letra", [](auto& p) { p.CNPJEstabelecimento = QStringLiteral("1122233300018X"); },
         "CNPJ da rota SiTef invalido"},
        {"assinatura maiuscula", [](auto& p) { p.AssinaturaRota = p.AssinaturaRota.toUpper(); }, ""},
        {"assinatura nao hexadecimal", [](auto& p) { p.AssinaturaRota = QString(63, u'a') + u'g'; },
         "Assinatura da rota SiTef invalida"},
    };
    for (const TCaso& c : casos) {
        // A new request for each row keeps one change from reaching the next case.
        TDadosPedidoSiTef p = PedidoTeste(ConfiguracaoFixa());
        c.Mudar(p);
        // With no failure the message is empty, which is why the rows that must pass carry an
        // empty text.
        EXPECT_EQ(MensagemDaFalha([&] { p.Validar(); }), QString::fromUtf8(c.Mensagem)) << c.Nome;
    }
}

// The signature stands for the configuration that decides where a payment goes. The test separates
// what must change it from what must not, and then checks that ConferirRota refuses a request made
// under another configuration.
TEST(PedidoSiTef, AssinaturaDaRota) {
    const TConfiguracaoSessaoSiTef base = ConfiguracaoFixa();
    const QString assinatura = base.Assinatura();
    EXPECT_EQ(assinatura.size(), 64);
    EXPECT_EQ(assinatura, assinatura.toLower());

    TConfiguracaoSessaoSiTef c = base;
    // The two line endings must sign alike, otherwise saving the same parameters with another line
    // ending would look like a change of route.
    c.Parametros = QStringLiteral("A=1\r\nB=2");
    TConfiguracaoSessaoSiTef lf = base;
    lf.Parametros = QStringLiteral("A=1\nB=2");
    EXPECT_EQ(c.Assinatura(), lf.Assinatura());
    // Shows that the parameters do count, so the equality above does not come from leaving them
    // out.
    EXPECT_NE(c.Assinatura(), assinatura);

    // What does not reach SiTef's route keeps the signature.
    TConfiguracaoSessaoSiTef fora = base;
    fora.Operador = QStringLiteral("99");
    fora.RazaoSocial = QStringLiteral("OUTRA");
    fora.MensagemPinPad = QStringLiteral("BEM VINDO");
    fora.DiretorioTrabalho = QStringLiteral("/outra/pasta");
    EXPECT_EQ(fora.Assinatura(), assinatura);
    // Each change is made alone on a copy of the base, so each of these fields must alter the
    // signature by itself.
    for (const auto& mudar : std::vector<std::function<void(TConfiguracaoSessaoSiTef&)>>{
             [](auto& x) { x.PortaPinPad = QStringLiteral("1"); },
             [](auto& x) { x.Ambiente = TKacTEFAPIAmbiente::ambProducao; },
             [](auto& x) { x.Loja = QStringLiteral("00000002"); }}) {
        TConfiguracaoSessaoSiTef outra = base;
        mudar(outra);
        EXPECT_NE(outra.Assinatura(), assinatura);
    }

    TConfiguracaoSessaoSiTef invalida = base;
    // Without its punctuation this has 12 digits, two short of the 14 required. Computing the
    // signature is enough to trigger the check, with no separate call to Validar.
    invalida.CNPJ = QStringLiteral("11.222.333/0001");
    EXPECT_RECUSA((void)invalida.Assinatura(), EArgumentException,
                  "CNPJ do estabelecimento/software house deve conter 14 digitos");
    // Going back to the base removes the previous defect, which could otherwise be the one
    // reported.
    invalida = base;
    invalida.DiretorioDLL = QStringLiteral("CliSiTef");
    EXPECT_RECUSA(invalida.Validar(), EArgumentException, "Diretorios SiTef devem ser absolutos");
    invalida = base;
    invalida.Ambiente = TKacTEFAPIAmbiente::ambNaoDefinido;
    EXPECT_RECUSA(invalida.Validar(), EArgumentException, "Ambiente SiTef deve ser explicito");

    TDadosPedidoSiTef pedido = PedidoTeste(base);
    EXPECT_NO_THROW(base.ConferirRota(pedido));
    // The configuration differs from the base only in its parameters, and that is enough to refuse
    // the request.
    EXPECT_RECUSA(c.ConferirRota(pedido), EVenda, "Configuracao SiTef diverge da rota persistida; exige conciliacao");
}

// PodeRetomarCriado has three outcomes: true when the stored payment is still created and its
// request is the same, false when it has already left that state, and a conflict when the two
// disagree.
TEST(PedidoSiTef, RetomadaDoPagamentoCriado) {
    const TDadosPedidoSiTef pedido = PedidoTeste(ConfiguracaoFixa());
    const TPagamentoVenda solicitado = pedido.CriarPedido().Pagamento;
    EXPECT_EQ(solicitado.Meio, Vendas::TMeioPagamentoVenda::mpSiTef);
    EXPECT_EQ(solicitado.Estado, TEstadoPagamento::epCriado);
    EXPECT_TRUE(TDadosPedidoSiTef::PodeRetomarCriado(solicitado, solicitado));

    TPagamentoVenda persistido = solicitado;
    TDadosPedidoSiTef outraData = pedido;
    // Five seconds in the fiscal date are enough for a conflict while the payment is still
    // created.
    outraData.DataFiscal = outraData.DataFiscal.addSecs(5);
    persistido.DadosRecuperacao = outraData.ParaJSON();
    EXPECT_RECUSA((void)TDadosPedidoSiTef::PodeRetomarCriado(persistido, solicitado), EConflitoVenda,
                  "Pedido SiTef mudou antes da retomada");
    // The date still differs, but once processing has begun the answer is false instead of a
    // conflict: the attempt can no longer be resumed as a created one.
    persistido.Estado = TEstadoPagamento::epEmProcessamento;
    EXPECT_FALSE(TDadosPedidoSiTef::PodeRetomarCriado(persistido, solicitado));
    // The state is the same that gave false just above, so a different value is detected before
    // the state decides the answer.
    persistido.Valor = M("99");
    EXPECT_RECUSA((void)TDadosPedidoSiTef::PodeRetomarCriado(persistido, solicitado), EConflitoVenda,
                  "Pedido do checkout diverge do pagamento persistido");

    Pagamentos::TPedidoPagamento outro = pedido.CriarPedido();
    outro.Pagamento.IDFinalizadora = 9;
    EXPECT_RECUSA(pedido.Conferir(outro), EVenda, "Identidade SiTef diverge do pagamento persistido");

    // The counter shows the order in which identifiers are requested: the first goes to the
    // payment and the second to the key.
    int n = 0;
    const TDadosPedidoSiTef novo = TDadosPedidoSiTef::IniciarNoCheckout(
        QStringLiteral("V1"), 3, 4, OperacaoSiTefDebito, M("5"), [&] { return QStringLiteral("K%1").arg(++n); });
    EXPECT_EQ(novo.Pagamento, QStringLiteral("K1"));
    EXPECT_EQ(novo.Chave, QStringLiteral("K2"));
    // At the checkout the request has neither document nor route yet; both belong to the later
    // preparation.
    EXPECT_TRUE(novo.Documento.isEmpty());
    EXPECT_FALSE(novo.PossuiRota());
    // Removing the link to the route also clears the fiscal date, so the result must be prepared
    // again before it can pass validation.
    EXPECT_EQ(pedido.SemVinculoDeRota().PossuiRota(), false);
    EXPECT_FALSE(pedido.SemVinculoDeRota().DataFiscal.isValid());
}

class PedidoSiTefBanco : public FixtureSiTef {};

// The accepted documents have 12 digits and begin at 100000000001. Both ends are tested by moving
// the Firebird sequence just outside the range.
TEST_F(PedidoSiTefBanco, SequenciaDeDocumentos) {
    EXPECT_EQ(ProximoDocumentoSiTef(FLeitura.get()), QStringLiteral("100000000001"));
    Sql(QStringLiteral("alter sequence GEN_PDV_SITEF_DOC restart with 99999999999"));
    EXPECT_RECUSA((void)ProximoDocumentoSiTef(FLeitura.get()), EInvalidOpException,
                  "Sequencia de documentos SiTef fora do intervalo");
    // The refused call has used up its number, as a sequence does not go back, so the next call
    // already reaches the first valid document.
    EXPECT_EQ(ProximoDocumentoSiTef(FLeitura.get()), QStringLiteral("100000000001"));
    // This is the largest number with 12 digits; the sequence must refuse to go beyond it, not
    // return a document of 13 digits or start again.
    Sql(QStringLiteral("alter sequence GEN_PDV_SITEF_DOC restart with 999999999999"));
    EXPECT_RECUSA((void)ProximoDocumentoSiTef(FLeitura.get()), EInvalidOpException,
                  "Sequencia de documentos SiTef fora do intervalo");
    EXPECT_RECUSA((void)ProximoDocumentoSiTef(nullptr), EArgumentNilException, "Conexao");
}

// Between creation and processing only the fiscal date of a request may change. The number of
// stored commands shows whether a call wrote anything.
TEST_F(PedidoSiTefBanco, RevalidacaoSoTrocaAData) {
    const TDadosPedidoSiTef pedido = PedidoTeste(Config);
    const Pagamentos::TPedidoPagamento criado = pedido.CriarPedido();
    // Revalidation works on a stored payment, so it has to be created first.
    Servico()->CriarPagamento(Venda, QStringLiteral("PAG_CRIAR:PG-1"), criado.Pagamento);
    // The empty key counts the commands as a whole, while a key given further down counts only its
    // own.
    const int antes = Comandos(QString());

    Pagamentos::TPedidoPagamento lido;
    RevalidarPedidoSiTef(Servico().get(), pedido, lido);
    EXPECT_EQ(Comandos(QString()), antes) << "a mesma data nao envia comando";
    // The stored payment is returned through the last argument even when there was nothing to
    // write.
    EXPECT_EQ(lido.Pagamento.DadosRecuperacao, pedido.ParaJSON());

    for (const auto& mudar : std::vector<std::function<void(TDadosPedidoSiTef&)>>{
             [](auto& p) { p.Valor = M("90"); }, [](auto& p) { p.CodigoLoja = QStringLiteral("00000009"); }}) {
        TDadosPedidoSiTef outro = pedido;
        mudar(outro);
        // The date changes as well, so the permitted change must not carry a different value or
        // shop along with it.
        outro.DataFiscal = outro.DataFiscal.addSecs(60);
        EXPECT_RECUSA(RevalidarPedidoSiTef(Servico().get(), outro, lido), EConflitoVenda,
                      "Revalidacao SiTef nao permite alterar identidade, valor ou rota");
    }
    EXPECT_EQ(Comandos(QString()), antes);

    TDadosPedidoSiTef novaData = pedido;
    novaData.DataFiscal = pedido.DataFiscal.addSecs(60);
    RevalidarPedidoSiTef(Servico().get(), novaData, lido);
    // The key comes from the new text, so repeating the same revalidation gives the same key. The
    // prefix has 16 characters and 48 of the hash are used, which makes exactly 64.
    const QString chave = QStringLiteral("SITEF_REVALIDAR:") + Sha256Hex(novaData.ParaJSON()).left(48);
    EXPECT_EQ(chave.size(), 64);
    EXPECT_EQ(Comandos(chave), 1);
    EXPECT_EQ(lido.Pagamento.DadosRecuperacao, novaData.ParaJSON());
    // Read from the store again, to show that the change was saved and not only placed in the
    // returned request.
    EXPECT_EQ(Pagamento(QStringLiteral("PG-1")).DadosRecuperacao, novaData.ParaJSON());

    Servico()->IniciarProcessamentoPagamento(Venda, QStringLiteral("PAG_INICIAR:1"), QStringLiteral("PG-1"));
    // The request is identical to the stored one, so no change would be needed, yet it is refused:
    // once processing has begun the state alone closes this path.
    EXPECT_RECUSA(RevalidarPedidoSiTef(Servico().get(), novaData, lido), EVenda,
                  "Pedido SiTef ja iniciou processamento; recupere a tentativa existente");
    EXPECT_RECUSA(RevalidarPedidoSiTef(nullptr, novaData, lido), EArgumentNilException, "Servico");
}

} // namespace
} // namespace Kestro::PDV::TEF::Teste
