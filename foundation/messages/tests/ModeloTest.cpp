#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/messages/Entrada.h"
#include "foundation/messages/Excecoes.h"
#include "foundation/messages/Historico.h"
#include "foundation/messages/Modelo.h"
#include "foundation/messages/ResumoProcessamento.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro::Mensagens;
using Kestro::PDV::Aplicacao::TResumoProcessamento;

namespace {

TBotaoMensagem Botao(const char* texto, TModalResult r) { return TBotaoMensagem::Criar(QString::fromUtf8(texto), r); }

QString ErroDeValidar(const TMensagem& m) {
    try {
        m.Validar();
    } catch (const EArgumentException& e) {
        return e.Mensagem();
    }
    return QString();
}

} // namespace

TEST(MensagemModelo, ValidarRecusaCadaRegraComSeuTexto) {
    struct Caso {
        const char* nome;
        std::function<void(TMensagem&)> montar;
        const char* erro;
    };
    const Caso casos[] = {
        {"quatro botoes",
         [](TMensagem& m) {
             for (int i = 1; i <= 4; ++i) m.AdicionarBotao(Botao("B", i));
         },
         "O dialogo admite ate tres acoes."},
        {"espera", [](TMensagem& m) { m.Tipo = tmAguardar; }, "Use a API de esperas para progresso."},
        {"prazo negativo", [](TMensagem& m) { m.SegundosLimite = -1; }, "Prazo deve estar entre zero e 86400 segundos."},
        {"prazo longo", [](TMensagem& m) { m.SegundosLimite = 86401; }, "Prazo deve estar entre zero e 86400 segundos."},
        {"prazo sobre acao destrutiva",
         [](TMensagem& m) {
             m.SegundosLimite = 30;
             m.ResultadoLimite = mrNo;
             m.AdicionarBotao(Botao("Sim", mrYes));
             auto d = Botao("Excluir", mrNo);
             d.Destrutivo = true;
             m.AdicionarBotao(d);
         },
         "O prazo precisa de uma acao habilitada e nao destrutiva."},
        {"preferencia em erro",
         [](TMensagem& m) {
             m.Tipo = tmErro;
             m.ChavePreferencia = QStringLiteral("x");
             m.AdicionarBotao(Botao("Entendido", mrOk));
         },
         "Preferencia admite somente mensagens informativas."},
        {"preferencia sem OK",
         [](TMensagem& m) {
             m.ChavePreferencia = QStringLiteral("x");
             m.AdicionarBotao(Botao("Fechar", mrCancel));
         },
         "Preferencia exige acao Entendido."},
        {"botao sem texto", [](TMensagem& m) { m.AdicionarBotao(Botao("  ", mrOk)); },
         "Botao precisa de texto e resultado."},
        {"botao sem resultado", [](TMensagem& m) { m.AdicionarBotao(Botao("OK", mrNone)); },
         "Botao precisa de texto e resultado."},
        {"padrao desabilitado",
         [](TMensagem& m) {
             auto b = Botao("OK", mrOk);
             b.Padrao = true;
             b.Habilitado = false;
             m.AdicionarBotao(b);
         },
         "Botao padrao ou cancelar precisa estar habilitado."},
        {"atalhos repetidos",
         [](TMensagem& m) {
             auto a = Botao("A", mrOk), b = Botao("B", mrCancel);
             a.Atalho = b.Atalho = Qt::Key_F12;
             m.AdicionarBotao(a);
             m.AdicionarBotao(b);
         },
         "Atalhos dos botoes precisam ser distintos."},
        {"resultados repetidos",
         [](TMensagem& m) {
             m.AdicionarBotao(Botao("A", mrOk));
             m.AdicionarBotao(Botao("B", mrOk));
         },
         "Resultados dos botoes precisam ser distintos."},
        {"nenhum habilitado",
         [](TMensagem& m) {
             auto b = Botao("A", mrOk);
             b.Habilitado = false;
             m.AdicionarBotao(b);
         },
         "Ao menos uma acao deve estar habilitada."},
        {"dois padroes",
         [](TMensagem& m) {
             m.AdicionarBotao(TBotaoMensagem::Criar(QStringLiteral("A"), mrOk, true));
             m.AdicionarBotao(TBotaoMensagem::Criar(QStringLiteral("B"), mrNo, true));
         },
         "Somente um botao padrao e um cancelar sao permitidos."},
    };
    for (const auto& c : casos) {
        TMensagem m = TMensagem::Criar(tmAviso, QStringLiteral("T"), QStringLiteral("D"));
        c.montar(m);
        EXPECT_EQ(ErroDeValidar(m).toStdString(), c.erro) << c.nome;
    }
}

TEST(MensagemModelo, ValidarAceitaOsCasosPermitidos) {
    TMensagem preferencia = TMensagem::Criar(tmInformacao, QStringLiteral("T"), QStringLiteral("D"));
    preferencia.ChavePreferencia = QStringLiteral("x");
    preferencia.AdicionarBotao(Botao("Entendido", mrOk));
    EXPECT_NO_THROW(preferencia.Validar());

    TMensagem semAtalhos = TMensagem::Criar(tmAviso, QStringLiteral("T"), QStringLiteral("D"));
    semAtalhos.AdicionarBotao(Botao("A", mrOk));
    semAtalhos.AdicionarBotao(Botao("B", mrCancel));
    EXPECT_NO_THROW(semAtalhos.Validar());

    TMensagem prazo = TMensagem::Criar(tmAviso, QStringLiteral("T"), QStringLiteral("D"));
    prazo.SegundosLimite = 86400;
    prazo.ResultadoLimite = mrCancel;
    prazo.AdicionarBotao(Botao("Voltar", mrCancel));
    EXPECT_NO_THROW(prazo.Validar());
}

TEST(MensagemModelo, TextoDiagnostico) {
    TMensagem m = TMensagem::Criar(tmErro, QStringLiteral("Falha"), QStringLiteral("Nao gravou."));
    EXPECT_EQ(m.TextoDiagnostico(), QStringLiteral("Falha\r\n\r\nNao gravou."));
    m.Codigo = QStringLiteral("NFCE-539");
    m.Orientacao = QStringLiteral("Confira o cadastro.");
    m.Detalhes = QStringLiteral("cStat 539");
    EXPECT_EQ(m.TextoDiagnostico(), QStringLiteral("Falha\r\nReferencia: NFCE-539\r\n\r\nNao gravou.\r\n\r\n"
                                                   "Confira o cadastro.\r\n\r\nDetalhes:\r\ncStat 539"));
}

TEST(MensagemModelo, CriarDeixaCopiaEHistoricoLigados) {
    const TMensagem m = TMensagem::Criar(tmAviso, QStringLiteral("T"), QStringLiteral("D"));
    EXPECT_TRUE(m.PermitirCopiar);
    EXPECT_TRUE(m.RegistrarNoHistorico);
    EXPECT_FALSE(m.Tema.Ativo);
    const TTemaMensagem escuro = TTemaMensagem::Escuro();
    EXPECT_TRUE(escuro.Ativo);
    EXPECT_EQ(escuro.Fundo, QColor(40, 40, 40));
    EXPECT_EQ(escuro.TextoBotao, TTemaMensagem::Claro().TextoBotao);
}

class EntradaRegional : public ::testing::Test {
protected:
    void SetUp() override { Teste::UsarRegionalBrasil(); }
    static QString Erro(const TEntradaMensagem& e, const QString& texto, int indice = -1) {
        QString erro;
        const bool ok = e.ValidarValor(texto, indice, erro);
        EXPECT_EQ(ok, erro.isEmpty());
        return erro;
    }
};

TEST_F(EntradaRegional, PadroesPorTipo) {
    const auto inteiro = TEntradaMensagem::Criar(teInteiro, QString(), QString());
    EXPECT_EQ(inteiro.CasasDecimais, 0);
    EXPECT_EQ(inteiro.Minimo, -2147483648.0);
    EXPECT_EQ(inteiro.Maximo, 2147483647.0);
    const auto percentual = TEntradaMensagem::Criar(tePercentual, QString(), QString());
    EXPECT_EQ(percentual.CasasDecimais, 2);
    EXPECT_EQ(percentual.Maximo, 100.0);
    const auto texto = TEntradaMensagem::Criar(teTexto, QString(), QString());
    EXPECT_EQ(texto.TamanhoMaximo, 4096);
    EXPECT_EQ(texto.CasasDecimais, 3);
    EXPECT_EQ(texto.Minimo, -1e15);
    EXPECT_TRUE(texto.Obrigatorio);
}

TEST_F(EntradaRegional, ConfiguracaoInutilizavelERecusada) {
    auto recusa = [](std::function<void(TEntradaMensagem&)> mudar, const char* erro) {
        TEntradaMensagem e = TEntradaMensagem::Criar(teQuantidade, QString(), QString());
        mudar(e);
        try {
            e.ValidarConfiguracao();
            ADD_FAILURE() << "aceitou: " << erro;
        } catch (const EArgumentException& ex) {
            EXPECT_EQ(ex.Mensagem().toStdString(), erro);
        }
    };
    const char* limites = "Limites de entrada invalidos.";
    recusa([](auto& e) { e.TamanhoMinimo = -1; }, limites);
    recusa([](auto& e) { e.TamanhoMinimo = 10, e.TamanhoMaximo = 5; }, limites);
    recusa([](auto& e) { e.TamanhoMaximo = 1048577; }, limites);
    recusa([](auto& e) { e.CasasDecimais = 7; }, limites);
    recusa([](auto& e) { e.Minimo = std::numeric_limits<double>::quiet_NaN(); }, limites);
    recusa([](auto& e) { e.Maximo = std::numeric_limits<double>::infinity(); }, limites);
    recusa([](auto& e) { e.Minimo = 2, e.Maximo = 1; }, limites);
    recusa([](auto& e) { e.Tipo = teSelecao; }, "Informe as opcoes de selecao.");
}

TEST_F(EntradaRegional, ValidarValorNumerosEDatas) {
    struct Caso {
        TTipoEntrada tipo;
        const char* texto;
        const char* erro;
    };
    const Caso casos[] = {
        {teValor, "12,345", "Use ate 2 casas decimais."},
        {teValor, "12,34", ""},
        {teValor, " 12,5 ", ""},
        {teValor, "12.345", "Informe um numero valido."},  // no thousands separator
        {teQuantidade, "1e3", "Use a notacao decimal."},
        {teQuantidade, "1,2345e2", "Use a notacao decimal."},
        {teQuantidade, "abc", "Informe um numero valido."},
        {tePercentual, "150", "Informe um valor entre 0 e 100."},
        {tePercentual, "99,99", ""},
        {teInteiro, "12,5", "Informe um numero inteiro."},
        {teInteiro, "3000000000", "Informe um valor entre -2147483648 e 2147483647."},
        {teInteiro, "-7", ""},
        {teData, "31/02/2026", "Informe uma data valida no formato regional."},
        {teData, "16/12/2026", ""},
        {teTexto, "", "Preencha este campo."},
        {teTexto, "   ", "Preencha este campo."},
    };
    for (const auto& c : casos) {
        const auto e = TEntradaMensagem::Criar(c.tipo, QString(), QString());
        EXPECT_EQ(Erro(e, QString::fromUtf8(c.texto)).toStdString(), c.erro) << c.texto;
    }
}

TEST_F(EntradaRegional, ValidarValorTamanhosESelecao) {
    auto texto = TEntradaMensagem::Criar(teTexto, QString(), QString());
    texto.TamanhoMaximo = 5;
    EXPECT_EQ(Erro(texto, QStringLiteral("abcd ")), QString());
    EXPECT_EQ(Erro(texto, QStringLiteral("abcde ")), QStringLiteral("Informe entre 0 e 5 caracteres."));
    texto.TamanhoMinimo = 3;
    EXPECT_EQ(Erro(texto, QStringLiteral(" ab ")), QStringLiteral("Informe entre 3 e 5 caracteres."));
    texto.Obrigatorio = false;
    EXPECT_EQ(Erro(texto, QString()), QString());

    auto selecao = TEntradaMensagem::Criar(teSelecao, QString(), QString());
    selecao.Opcoes = {QStringLiteral("a"), QStringLiteral("b")};
    selecao.Obrigatorio = false;
    EXPECT_EQ(Erro(selecao, QString(), -1), QStringLiteral("Selecione uma opcao."));
    EXPECT_EQ(Erro(selecao, QString(), 2), QStringLiteral("Selecione uma opcao."));
    EXPECT_EQ(Erro(selecao, QString(), 1), QString());
}

TEST_F(EntradaRegional, ValidarTextoDoChamadorRecebeOTextoDigitado) {
    auto e = TEntradaMensagem::Criar(teTexto, QString(), QString());
    QString recebido;
    e.ValidarTexto = [&](const QString& t) {
        recebido = t;
        return t.contains(QLatin1Char('x')) ? QStringLiteral("sem x") : QString();
    };
    EXPECT_EQ(Erro(e, QStringLiteral(" ax ")), QStringLiteral("sem x"));
    EXPECT_EQ(recebido, QStringLiteral(" ax "));
    // Not called when the value already failed.
    recebido.clear();
    EXPECT_EQ(Erro(e, QString()), QStringLiteral("Preencha este campo."));
    EXPECT_TRUE(recebido.isEmpty());
    e.ValidarTexto = [](const QString&) -> QString { throw Kestro::Exception(QStringLiteral("falhou")); };
    QString erro;
    EXPECT_THROW(e.ValidarValor(QStringLiteral("a"), -1, erro), Kestro::Exception);
}

TEST(HistoricoMensagens, LimiteDescartaOsMaisAntigos) {
    THistoricoMensagens h;
    EXPECT_EQ(h.Limite(), 100);
    h.SetLimite(3);
    for (int i = 1; i <= 4; ++i) h.Registrar({QDateTime(), tmAviso, QString::number(i), mrOk, 0});
    auto itens = h.Itens();
    ASSERT_EQ(itens.size(), 3);
    EXPECT_EQ(itens.first().Texto, QStringLiteral("2"));
    h.SetLimite(1);
    itens = h.Itens();
    ASSERT_EQ(itens.size(), 1);
    EXPECT_EQ(itens.first().Texto, QStringLiteral("4"));
    h.SetLimite(0);
    h.Registrar({QDateTime(), tmAviso, QStringLiteral("5"), mrOk, 0});
    EXPECT_TRUE(h.Itens().isEmpty());
    EXPECT_THROW(h.SetLimite(10001), EArgumentOutOfRangeException);
    EXPECT_THROW(h.SetLimite(-1), EArgumentOutOfRangeException);
    EXPECT_NO_THROW(h.SetLimite(10000));
}

TEST(ResumoProcessamento, IncluirEValidar) {
    using namespace Kestro::PDV::Aplicacao;
    TResumoProcessamento r;
    r.Incluir(riSucesso, 3, QStringLiteral("3 produtos"));
    r.Incluir(riErro, 0, QStringLiteral("Cliente recusado"));
    r.Incluir(riAviso, 1, QString());
    EXPECT_EQ(r.Total, 4);
    EXPECT_EQ(r.Sucessos, 3);
    EXPECT_EQ(r.Avisos, 1);
    EXPECT_EQ(r.Erros, 0);
    EXPECT_EQ(r.Ocorrencias, QStringLiteral("3 produtos\r\nCliente recusado"));
    EXPECT_NO_THROW(r.Validar());

    const TResumoProcessamento antes = r;
    EXPECT_THROW(r.Incluir(riErro, -1, QStringLiteral("x")), EArgumentException);
    EXPECT_THROW(r.Incluir(riErro, std::numeric_limits<qint32>::max(), QStringLiteral("x")), EArgumentException);
    EXPECT_EQ(r.Total, antes.Total);
    EXPECT_EQ(r.Ocorrencias, antes.Ocorrencias);

    r.Sucessos = 2;
    EXPECT_THROW(r.Validar(), EArgumentException);
    r.Sucessos = -1;
    r.Avisos = 2;
    r.Erros = 3;
    EXPECT_THROW(r.Validar(), EArgumentException);
}
