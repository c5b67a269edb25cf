// CliSiTef transactions: the function and menu restrictions of each
// payment, cancellations, the confirmation once per document, pending
// transactions at initialisation and the pin pad's capture.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

#include "testsupport/TesteUtil.h"
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"

using namespace Kestro::PDV::TEF;
using namespace Kestro::PDV::TEF::Teste;
using Kestro::Currency;
using Kestro::Teste::CampoCliSiTef;
using Kestro::Teste::TrocaCliSiTef;

namespace {

QJsonObject Repetido(const QJsonArray& trocas, int final = 0) {
    return QJsonObject{{"repetir", true}, {"trocas", trocas}, {"final", final}};
}

QJsonObject UltimoInicio(const TComponenteTEFTeste& t) {
    const auto chamadas = t.Chamadas("IniciaFuncaoSiTefInterativo");
    return chamadas.isEmpty() ? QJsonObject() : chamadas.last()["argumentos"].toObject();
}

} // namespace

TEST(CliSiTefTransacoes, FuncaoERestricoesDoPagamento) {
    const struct {
        const char* Nome;
        TKacTEFTiposCartao Cartoes;
        TKacTEFModalidadeFinanciamento Financiamento;
        QString Dados;
        int Funcao;
        QString Parametros;
    } casos[] = {
        {"debito",
         {TKacTEFTipoCartao::teftcDebito},
         TKacTEFModalidadeFinanciamento::tefmfNaoDefinido,
         {},
         2,
         "[10;19;3003;3024;3031]"},
        {"credito",
         {TKacTEFTipoCartao::teftcCredito},
         TKacTEFModalidadeFinanciamento::tefmfNaoDefinido,
         {},
         3,
         "[10;36;3004;3049;3052;3053;3480]"},
        {"debito a vista",
         {TKacTEFTipoCartao::teftcDebito},
         TKacTEFModalidadeFinanciamento::tefmfAVista,
         {},
         2,
         "[10;17;18;19;27;28;35;44;45;3003;3024;3031;3988]"},
        {"dados proprios",
         {TKacTEFTipoCartao::teftcDebito},
         TKacTEFModalidadeFinanciamento::tefmfNaoDefinido,
         "[3;1;3]",
         2,
         "[1;3]"},
        {"credito e debito",
         {TKacTEFTipoCartao::teftcCredito, TKacTEFTipoCartao::teftcDebito},
         TKacTEFModalidadeFinanciamento::tefmfNaoDefinido,
         {},
         0,
         ""},
        {"voucher", {TKacTEFTipoCartao::teftcVoucher}, TKacTEFModalidadeFinanciamento::tefmfNaoDefinido, {}, 5, "[10]"},
    };
    for (const auto& caso : casos) {
        TComponenteTEFTeste t;
        t.Inicializar(QJsonObject{{"funcoes", QJsonArray{Repetido({})}}});
        EXPECT_TRUE(t.TEF.EfetuarPagamento("DOC1", Currency::FromInt(10), TKacTEFModalidadePagamento::tefmpCartao,
                                           caso.Cartoes, caso.Financiamento, 0, {}, caso.Dados))
            << caso.Nome;
        const QJsonObject inicio = UltimoInicio(t);
        EXPECT_EQ(inicio["funcao"].toInt(), caso.Funcao) << caso.Nome;
        EXPECT_EQ(inicio["parametros"].toString(), caso.Parametros) << caso.Nome;
        EXPECT_EQ(inicio["documento"].toString(), "DOC1");
        EXPECT_EQ(inicio["valor"].toString(), "10,00");
        // The list served one payment.
        EXPECT_TRUE(t.CliSiTef().ParamAdicFuncao().Vazio()) << caso.Nome;
    }
    TComponenteTEFTeste t;
    t.Inicializar();
    // Nothing identifies the sale yet (an empty identifier over an empty one changes nothing).
    EXPECT_RECUSA(t.PagarCredito(QString(), Currency::FromInt(1)), EKacTEFAPIErro,
                  "IdentificadorVenda não pode ser vazio");
    EXPECT_RECUSA(t.PagarCredito("DOC1", Currency()), EKacTEFAPIErro, "Valor do Pagamento inválido");
    EXPECT_TRUE(t.Chamadas("IniciaFuncaoSiTefInterativo").isEmpty());
}

TEST(CliSiTefTransacoes, CancelamentoPeloCodigoDeFinalizacao) {
    const struct {
        QString Finalizacao;
        int Funcao;
    } casos[] = {{"01000", 211}, {"02", 210}, {"", 200}, {"05", 200}};
    for (const auto& caso : casos) {
        TComponenteTEFTeste t;
        t.Inicializar(QJsonObject{{"funcoes", QJsonArray{Repetido({
                                                  QJsonObject{{"comando", 34}, {"campo", 146}, {"espera", "12,50"}},
                                                  QJsonObject{{"comando", 30}, {"campo", 515}, {"espera", "15032024"}},
                                                  QJsonObject{{"comando", 30}, {"campo", 516}, {"espera", "000777"}},
                                              })}}});
        EXPECT_TRUE(t.TEF.CancelarTransacao("000777", "AUT", QDateTime(QDate(2024, 3, 15), QTime(10, 0)),
                                            Currency::FromScaled(1250, 2), caso.Finalizacao, "REDE"));
        EXPECT_EQ(UltimoInicio(t)["funcao"].toInt(), caso.Funcao) << caso.Finalizacao.toStdString();
        EXPECT_TRUE(t.Campos.isEmpty()); // every answer was prepared
        EXPECT_EQ(t.TEF.UltimaRespostaTEF().Header, "CNC");
    }
}

TEST(CliSiTefTransacoes, UmaConfirmacaoPorDocumentoNaRequisicao) {
    const auto cenario = QJsonObject{
        {"funcoes", QJsonArray{RoteiroPagamentoAprovado(3, "000001"), RoteiroPagamentoAprovado(3, "000002")}}};
    {
        TComponenteTEFTeste t;
        t.TEF.ConfirmarTransacaoAutomaticamente = false;
        t.Inicializar(cenario);
        ASSERT_TRUE(t.PagarCredito("DOC1", Currency::FromInt(10)));
        t.TEF.FinalizarTransacao(TKacTEFStatusTransacao::tefstsSucessoAutomatico);
        t.TEF.FinalizarTransacao(TKacTEFStatusTransacao::tefstsSucessoAutomatico);
        EXPECT_EQ(t.Chamadas("FinalizaFuncaoSiTefInterativo").size(), 1);
        EXPECT_EQ(t.TransacoesFinalizadas, 2);
        EXPECT_EQ(t.Ambiente.Transacoes("confirmada").size(), 1);
        EXPECT_FALSE(QFile::exists(t.Ambiente.PastaTrabalho + "/Kac_999.tef"));
        TKacTEFRespCliSiTef arquivo;
        arquivo.LeArquivo(t.Ambiente.PastaTrabalho + "/Kac_000.tef");
        EXPECT_TRUE(arquivo.CNFEnviado());
    }
    {
        TComponenteTEFTeste t;
        t.TEF.ConfirmarTransacaoAutomaticamente = false;
        t.CliSiTef().FinalizarTransacaoIndividual = true;
        t.Inicializar(cenario);
        ASSERT_TRUE(t.PagarCredito("DOC1", Currency::FromInt(10)));
        t.TEF.FinalizarTransacao(TKacTEFStatusTransacao::tefstsSucessoAutomatico);
        t.TEF.FinalizarTransacao(TKacTEFStatusTransacao::tefstsErroDiverso);
        const auto finalizacoes = t.Chamadas("FinalizaFuncaoSiTefInterativo");
        ASSERT_EQ(finalizacoes.size(), 2);
        EXPECT_EQ(finalizacoes[0]["argumentos"]["parametros"].toString(), "{NumeroPagamentoCupom=1}");
        EXPECT_EQ(finalizacoes[1]["argumentos"]["confirma"].toInt(), 0);
        EXPECT_TRUE(t.CliSiTef().ParamAdicFinalizacao().Vazio());
    }
    {
        // A response that must not be confirmed (899-105 "False") sends nothing.
        TComponenteTEFTeste t;
        QJsonObject roteiro = RoteiroPagamentoAprovado();
        QJsonArray trocas = roteiro["trocas"].toArray();
        trocas.prepend(CampoCliSiTef(56, "X"));
        roteiro.insert("trocas", trocas);
        t.Inicializar(QJsonObject{{"funcoes", QJsonArray{roteiro}}});
        ASSERT_TRUE(t.PagarCredito("DOC1", Currency::FromInt(10)));
        t.TEF.FinalizarTransacao(QStringLiteral("REDE"), QStringLiteral("000123"), QString(), QStringLiteral("DOC1"),
                                 TKacTEFStatusTransacao::tefstsSucessoManual);
        EXPECT_TRUE(t.Chamadas("FinalizaFuncaoSiTefInterativo").isEmpty());
        EXPECT_FALSE(t.CliSiTef().IniciouRequisicao());
    }
}

TEST(CliSiTefTransacoes, PendentesDaConsulta130NaInicializacao) {
    TComponenteTEFTeste t;
    QDir().mkpath(t.Ambiente.PastaTrabalho);
    {
        QFile f(t.Ambiente.PastaTrabalho + "/Kac_000.tef");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("121-000 = VIA\r\n899-001 = S\r\n899-100 = CRT\r\n899-102 = D1\r\n899-106 = 20240301090000\r\n");
        QFile velha(t.Ambiente.PastaTrabalho + "/Kac_001.tef");
        ASSERT_TRUE(velha.open(QIODevice::WriteOnly));
        velha.write("133-000 = 1\r\n899-001 = S\r\n899-110 = 999\r\n");
    }
    t.TEF.SetTratamentoTransacaoInicializacao(TKacTEFTratamentoTransacaoInicializacao::tefopiNenhum);
    t.Inicializar(QJsonObject{
        {"pendentes_iniciais",
         QJsonArray{
             QJsonObject{{"documento", "D1"}, {"data", "20240301"}, {"hora", "090000"}, {"valor", 1000}},
             QJsonObject{
                 {"documento", "D2"}, {"data", "20240302"}, {"hora", "100000"}, {"valor", 2550}, {"indice", 2}}}}});
    // The confirmed safety copy is gone; its name went to the new response.
    ASSERT_EQ(t.TEF.RespostasTEF().Count(), 2);
    EXPECT_EQ(t.TEF.RespostasTEF().Items(1).ArqBackup(), t.Ambiente.PastaTrabalho + "/Kac_001.tef");
    const TKacTEFResp& nova = t.TEF.RespostasTEF().Items(1);
    EXPECT_EQ(nova.Header, "CRT");
    EXPECT_EQ(nova.DocumentoVinculado, "D2");
    EXPECT_EQ(nova.Finalizacao, "D2");
    EXPECT_EQ(nova.IdPagamento, 2);
    EXPECT_EQ(nova.ValorTotal, Currency::FromScaled(2550, 2));
    EXPECT_TRUE(nova.Confirmar);
    EXPECT_FALSE(nova.CNFEnviado());
    EXPECT_TRUE(QFile::exists(nova.ArqBackup()));

    // The next initialisation confirms it as pending (the component's own handling).
    t.TEF.DesInicializar();
    t.TEF.SetTratamentoTransacaoInicializacao(TKacTEFTratamentoTransacaoInicializacao::tefopiProcessarPendentes);
    t.TEF.Inicializar();
    const auto finalizacoes = t.Chamadas("FinalizaFuncaoSiTefInterativo");
    ASSERT_EQ(finalizacoes.size(), 1);
    EXPECT_EQ(finalizacoes[0]["argumentos"]["documento"].toString(), "D2");
    EXPECT_EQ(finalizacoes[0]["argumentos"]["data"].toString(), "20240302");
    EXPECT_EQ(t.Ambiente.Transacoes("confirmada").size(), 1);
    EXPECT_EQ(t.Ambiente.Transacoes("pendente").size(), 1); // D1, whose confirmation was recorded as sent
    EXPECT_EQ(t.Mensagens.last().Milissegundos, 0);
}

TEST(CliSiTefTransacoes, DadoDoPinPadETempos) {
    const struct {
        int Tempo;
        const char* Enviado;
    } casos[] = {{30000, "30"}, {500, "5"}, {60, "60"}};
    for (const auto& caso : casos) {
        TComponenteTEFTeste t;
        t.Inicializar(QJsonObject{
            {"funcoes",
             QJsonArray{QJsonObject{
                 {"funcao", 789},
                 {"trocas", QJsonArray{QJsonObject{{"comando", 30}, {"campo", 2967}, {"espera", "7"}},
                                       QJsonObject{{"comando", 30}, {"campo", 2968}, {"espera", "11"}},
                                       QJsonObject{{"comando", 30}, {"campo", 2969}, {"espera", "11"}},
                                       QJsonObject{{"comando", 30}, {"campo", 2970}, {"espera", caso.Enviado}},
                                       CampoCliSiTef(2971, "12345678909")}}}}}});
        EXPECT_EQ(t.TEF.ObterDadoPinPad(TKacTEFAPIDadoPinPad::dpCPF, caso.Tempo), "12345678909") << caso.Tempo;
    }
    TComponenteTEFTeste t;
    t.Inicializar();
    EXPECT_RECUSA(t.TEF.ObterDadoPinPad(TKacTEFAPIDadoPinPad::dpNumeroCartao), EKacTEFAPIErro,
                  "Captura Tipo: dpNumeroCartao não suportada por: TKacTEFAPIClassCliSiTef");
    EXPECT_RECUSA(t.TEF.EfetuarAdministrativa(TKacTEFOperacao::tefopCancelamento), EKacTEFAPIErro,
                  "Função Administrativa: tefopCancelamento não suportada por: TKacTEFAPIClassCliSiTef");
    EXPECT_EQ(t.TEF.VerificarPresencaPinPad(), 1);
}

TEST(CliSiTefTransacoes, MenuAdministrativoComDocumentoDoMomento) {
    TComponenteTEFTeste t;
    t.Inicializar(QJsonObject{{"funcoes", QJsonArray{QJsonObject{{"funcao", 110}, {"trocas", QJsonArray{}}}}}});
    EXPECT_TRUE(t.TEF.EfetuarAdministrativa(TKacTEFOperacao::tefopAdministrativo));
    const QJsonObject inicio = UltimoInicio(t);
    EXPECT_EQ(inicio["funcao"].toInt(), 110);
    EXPECT_EQ(inicio["documento"].toString().size(), 15);
    EXPECT_EQ(inicio["valor"].toString(), "0,00");
    EXPECT_EQ(t.TEF.UltimaRespostaTEF().LeInformacao(899, 105).AsString(), "False");
}

TEST(CliSiTefTransacoes, InicializacaoQueCancelaOuEstornaOQueFicouNaPasta) {
    TComponenteTEFTeste t;
    QDir().mkpath(t.Ambiente.PastaTrabalho);
    const auto gravar = [&](const QString& nome, const QByteArray& conteudo) {
        QFile f(t.Ambiente.PastaTrabalho + nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    };
    // A confirmed card payment and an administrative copy never confirmed.
    gravar("/Kac_000.tef", "100-000 = 0200\r\n121-000 = VIA\r\n134-000 = 000555\r\n156-000 = REDE\r\n"
                           "899-001 = S\r\n899-100 = CRT\r\n899-102 = D5\r\n899-103 = 4000\r\n"
                           "899-106 = 20240305080000\r\n");
    gravar("/Kac_001.tef", "121-000 = ADM\r\n134-000 = 000556\r\n156-000 = REDE\r\n899-100 = ADM\r\n"
                           "899-102 = D6\r\n899-105 = True\r\n899-106 = 20240305090000\r\n");
    t.TEF.SetTratamentoTransacaoInicializacao(TKacTEFTratamentoTransacaoInicializacao::tefopiCancelarOuEstornar);
    t.Inicializar(QJsonObject{
        {"funcoes", QJsonArray{QJsonObject{
                        {"funcao", 210},
                        {"trocas", QJsonArray{QJsonObject{{"comando", 30}, {"campo", 516}, {"espera", "000555"}}}}}}}});
    const auto inicios = t.Ambiente.Chamadas("IniciaFuncaoSiTefInterativo");
    ASSERT_EQ(inicios.size(), 2); // the pending query, then the reversal of the confirmed payment
    EXPECT_EQ(inicios[1]["argumentos"]["funcao"].toInt(), 210);
    EXPECT_EQ(inicios[1]["argumentos"]["valor"].toString(), "40,00");
    const auto finalizacoes = t.Ambiente.Chamadas("FinalizaFuncaoSiTefInterativo");
    ASSERT_EQ(finalizacoes.size(), 1); // the administrative one, confirmed
    EXPECT_EQ(finalizacoes[0]["argumentos"]["documento"].toString(), "D6");
    EXPECT_EQ(finalizacoes[0]["argumentos"]["confirma"].toInt(), 1);
    EXPECT_FALSE(QFile::exists(t.Ambiente.PastaTrabalho + "/Kac_000.tef"));
    EXPECT_FALSE(QFile::exists(t.Ambiente.PastaTrabalho + "/Kac_001.tef"));
}
