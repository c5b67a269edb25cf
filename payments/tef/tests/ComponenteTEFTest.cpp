// The TEF component over the CliSiTef back end and the simulator library:
// its checks before the library is touched, the settings it locks, the
// pin-pad message, and how every operation ends.
#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

#include "testsupport/TesteUtil.h"
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"

using namespace Kestro::PDV::TEF;
using namespace Kestro::PDV::TEF::Teste;
using Kestro::Currency;
using Kestro::Teste::TrocaCliSiTef;

TEST(ComponenteTEF, InicializarExigeOsEventosAntesEDepoisDaBiblioteca) {
    {
        TComponenteTEFTeste t;
        t.TEF.QuandoFinalizarOperacao = nullptr;
        EXPECT_RECUSA(t.Inicializar(), EKacTEFAPIErro,
                      "Evento QuandoFinalizarOperacao não foi implementado na sua aplicação");
        EXPECT_TRUE(t.Ambiente.Registro().isEmpty()); // the library was not touched
        EXPECT_FALSE(t.TEF.Inicializado());
    }
    {
        TComponenteTEFTeste t;
        t.TEF.QuandoPerguntarCampo = nullptr;
        EXPECT_RECUSA(t.Inicializar(), EKacTEFAPIErro,
                      "Evento QuandoPerguntarCampo não foi implementado na sua aplicação");
        EXPECT_EQ(t.Ambiente.Chamadas("ConfiguraIntSiTefInterativoEx").size(), 1);
        EXPECT_FALSE(t.TEF.Inicializado());
        EXPECT_FALSE(t.CliSiTef().TEFCliSiTefAPI().Inicializada());
        // A later attempt with the event goes through.
        t.TEF.QuandoPerguntarCampo = [](const TKacTEFAPIDefinicaoCampo&, QString&, bool&, bool&) {};
        t.TEF.Inicializar();
        EXPECT_TRUE(t.TEF.Inicializado());
        EXPECT_EQ(t.TEF.ExibicaoQRCode, TKacTEFAPIExibicaoQRCode::qrapiExibirPinPad);
    }
}

TEST(ComponenteTEF, ConfiguracoesTravadasDepoisDeInicializado) {
    TComponenteTEFTeste t;
    t.Inicializar();
    const struct {
        const char* Nome;
        std::function<void()> Mudar;
    } casos[] = {
        {"Modelo", [&] { t.TEF.SetModelo(TKacTEFAPITipo::tefApiNenhum); }},
        {"DiretorioTrabalho", [&] { t.TEF.SetDiretorioTrabalho(t.Ambiente.Pasta + "/outro"); }},
        {"GravarRespostas", [&] { t.TEF.SetGravarRespostas(false); }},
        {"LimparRespostasQuandoNovoIdentificador", [&] { t.TEF.SetLimparRespostasQuandoNovoIdentificador(false); }},
        {"TratamentoTransacaoPendente",
         [&] { t.TEF.SetTratamentoTransacaoPendente(TKacTEFTratamentoTransacaoPendente::tefpenEstornar); }},
        {"TratamentoTransacaoInicalizacao",
         [&] { t.TEF.SetTratamentoTransacaoInicializacao(TKacTEFTratamentoTransacaoInicializacao::tefopiNenhum); }},
    };
    for (const auto& caso : casos)
        EXPECT_RECUSA(caso.Mudar(), EKacTEFAPIErro,
                      std::string(caso.Nome) + " não pode ser modificado após TEF Inicializado");
    EXPECT_EQ(t.TEF.Modelo(), TKacTEFAPITipo::tefApiCliSiTEF);
    // The same value changes nothing and logs nothing.
    const auto linhas = t.Log.size();
    t.TEF.SetModelo(TKacTEFAPITipo::tefApiCliSiTEF);
    t.TEF.SetGravarRespostas(true);
    EXPECT_EQ(t.Log.size(), linhas);
    t.TEF.DesInicializar();
    t.TEF.SetGravarRespostas(false);
    EXPECT_FALSE(t.TEF.GravarRespostas());
}

TEST(ComponenteTEF, MensagemDoPinPadEmDuasLinhasDe16) {
    TComponenteTEFTeste t;
    t.Inicializar();
    t.TEF.ExibirMensagemPinPad(QStringLiteral("PAGAMENTO|APROVADO"));
    t.TEF.ExibirMensagemPinPad(QStringLiteral("UMA MENSAGEM SEM BARRA MUITO LONGA"));
    const auto chamadas = t.Ambiente.Chamadas("EscreveMensagemPinPad");
    ASSERT_EQ(chamadas.size(), 2);
    EXPECT_EQ(chamadas[0]["argumentos"]["mensagem"].toString(), "PAGAMENTO       APROVADO");
    EXPECT_EQ(chamadas[1]["argumentos"]["mensagem"].toString(), "UMA MENSAGEM SEM BARRA MUITO LON");
    EXPECT_EQ(LinhasMensagemPinPad("PAGAMENTO|APROVADO"), "PAGAMENTO       \nAPROVADO        ");
}

TEST(ComponenteTEF, BackEndQueFalhaAindaFinalizaAOperacaoUmaVez) {
    TComponenteTEFTeste t;
    t.Inicializar(QJsonObject{
        {"funcoes", QJsonArray{QJsonObject{
                        {"trocas", QJsonArray{TrocaCliSiTef(1, 0, "AGUARDE"), TrocaCliSiTef(21, 0, "1:A;2:B")}}}}}});
    t.Menu = [](const QString&, const QStringList&) -> int { throw Kestro::EAbort(QStringLiteral("tela fechada")); };
    EXPECT_RECUSA(t.TEF.EfetuarPagamento("DOC1", Currency::FromInt(10), TKacTEFModalidadePagamento::tefmpCartao,
                                         {TKacTEFTipoCartao::teftcCredito},
                                         TKacTEFModalidadeFinanciamento::tefmfNaoDefinido, 3),
                  Kestro::EAbort, "tela fechada");
    EXPECT_EQ(t.OperacoesFinalizadas, 1);
    EXPECT_FALSE(t.TEF.EmTransacao());
    EXPECT_FALSE(t.CliSiTef().IniciouRequisicao());
    EXPECT_TRUE(t.CliSiTef().RespostasPorTipo().Vazio()); // the prepared 505 answer went with the dialogue
    ASSERT_FALSE(t.Mensagens.isEmpty());
    EXPECT_EQ(t.Mensagens.last().Texto, "");
    EXPECT_EQ(t.Mensagens.last().Tela, TKacTEFAPITela::telaTodas);
    EXPECT_EQ(t.LinhasLog("  QuandoFinalizarOperacao").size(), 1);
}

TEST(ComponenteTEF, FinalizarTransacaoNaoArmazenadaAindaChamaOBackEnd) {
    TComponenteTEFTeste t;
    t.Inicializar();
    t.TEF.RespostasTEF().SetIdentificadorTransacao(QStringLiteral("DOC7"));
    t.TEF.FinalizarTransacao(QStringLiteral("REDE"), QStringLiteral("404"), QString(), QStringLiteral("DOC7"),
                             TKacTEFStatusTransacao::tefstsSucessoManual);
    const auto finalizacoes = t.Ambiente.Chamadas("FinalizaFuncaoSiTefInterativo");
    ASSERT_EQ(finalizacoes.size(), 1);
    EXPECT_EQ(finalizacoes[0]["argumentos"]["confirma"].toInt(), 1);
    EXPECT_EQ(finalizacoes[0]["argumentos"]["documento"].toString(), "DOC7");
    EXPECT_EQ(t.TransacoesFinalizadas, 0);
}

TEST(ComponenteTEF, BackEndBaseNaoImplementaTransacoes) {
    TKacTEFAPI tef;
    tef.QuandoFinalizarOperacao = [](TKacTEFResp&) {};
    tef.QuandoExibirMensagem = [](const QString&, TKacTEFAPITela, int) {};
    tef.QuandoPerguntarMenu = [](const QString&, const QStringList&, int&) {};
    tef.QuandoPerguntarCampo = [](const TKacTEFAPIDefinicaoCampo&, QString&, bool&, bool&) {};
    tef.SetDiretorioTrabalho(Kestro::Teste::NovaPastaTemporaria());
    tef.SetTratamentoTransacaoInicializacao(TKacTEFTratamentoTransacaoInicializacao::tefopiNenhum);
    tef.Inicializar();
    EXPECT_RECUSA(tef.FinalizarTransacao(QStringLiteral("R"), QStringLiteral("1"), QString(), QString(),
                                         TKacTEFStatusTransacao::tefstsSucessoManual),
                  EKacTEFAPIErro, "Método: FecharOperacao \r\nnão implementado para o TEF: TKacTEFAPIClass");
    EXPECT_FALSE(tef.EfetuarPagamento("D", Currency::FromInt(1)));
    EXPECT_EQ(tef.UltimaRespostaTEF().TextoEspecialOperador,
              "TKacTEFAPI.InterpretarDadosDaTransacao não implementado.");
    EXPECT_RECUSA((void)TKacTEFAPIComumClass(nullptr), EKacTEFAPIErro,
                  "O componente TKacTEFAPIComumClass, deve ser filho de TKacTEFAPIComum");
}
