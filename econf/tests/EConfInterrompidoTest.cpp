// The send and the query of event 110750 killed (SIGKILL) at each journaled
// point: what the next run may do is only what the journal allows — classify
// the captured answer, or query and recover — and the simulator never
// receives a second 110750. The database is reached through the loopback
// server, shared by the helper process and the test.
#include <gtest/gtest.h>

#include "econf/tests/ConsultaRecuperacaoEConfFixture.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/ServidorFirebird.h"

namespace Kestro::PDV::Fiscal {
namespace {

std::string S(const QString& t) { return t.toStdString(); }

class EConfInterrompido : public Teste::FixtureRecuperacaoEConf {
protected:
    BancoDados::TParametrosConexao ParametrosBanco() const override {
        return Kestro::Teste::ServidorFirebirdTeste().Parametros(FBanco.Caminho());
    }
    // Runs the helper until it announces the point (or `pronto` says so) and kills it there.
    void Matar(const QString& pedido, const char* marco, const std::function<bool(const QByteArray&)>& pronto = {}) {
        const BancoDados::TParametrosConexao p = ParametrosBanco();
        qputenv("KESTRO_TESTE_SENHA_BANCO", p.Senha.toUtf8());
        bool morto = false;
        const QByteArray saida = Kestro::Teste::MatarQuando(
            QStringLiteral("kestro_econf_interrompido"), {p.Banco, Base(), pedido, QString::fromLatin1(marco)},
            pronto ? pronto : [](const QByteArray& s) { return s.contains("MARCO"); }, &morto);
        qunsetenv("KESTRO_TESTE_SENHA_BANCO");
        ASSERT_TRUE(morto) << saida.toStdString();
    }
    QString EstadoTentativa() { return Valor(QStringLiteral("select ESTADO from TB_PDV_ECONF_TENTATIVA")).ComoTexto(); }
    TResultadoRecuperacaoEConf Consultar(const char* id) {
        return Recuperacao().Executar(QStringLiteral("T1"), QString::fromLatin1(id));
    }
};

TEST_F(EConfInterrompido, DepoisDaRespostaAntesDaCaptura) {
    const TXMLPreparadoEConf x = Preparado();
    Matar(x.Pedido.ID, "respondida");
    EXPECT_EQ(S(EstadoPedido()), "TRANSMITINDO");
    EXPECT_EQ(S(EstadoTentativa()), "INICIADA");
    EXPECT_EQ(S(Consultar("C1").Situacao.Estado), "REGISTRADO");
    EXPECT_EQ(Eventos(), 1);
}

TEST_F(EConfInterrompido, DepoisDaCapturaAntesDaClassificacao) {
    const TXMLPreparadoEConf x = Preparado();
    Matar(x.Pedido.ID, "capturada");
    EXPECT_EQ(S(EstadoPedido()), "DESCONHECIDO");
    EXPECT_EQ(S(EstadoTentativa()), "CAPTURADA");
    TLeitorRetornoEConfKac leitor(&FNFe);
    EXPECT_EQ(Registro().ClassificarRetorno(QStringLiteral("T1"), &leitor).Retorno.Tipo,
              TTipoRetornoEConf::reRegistradoVinculado);
    EXPECT_EQ(S(EstadoPedido()), "REGISTRADO");
    EXPECT_EQ(Eventos(), 1);
}

TEST_F(EConfInterrompido, DepoisQueOPedidoSaiu) {
    const TXMLPreparadoEConf x = Preparado();
    // Registered by the authority, the answer held back until after the kill.
    FSefaz->Programar(QStringLiteral("evento"), {QStringLiteral("atraso-8000")});
    Matar(x.Pedido.ID, "nenhum", [&](const QByteArray&) { return Eventos() >= 1; });
    EXPECT_EQ(S(EstadoPedido()), "TRANSMITINDO");
    EXPECT_EQ(S(Consultar("C1").Situacao.Estado), "REGISTRADO");
    EXPECT_EQ(Eventos(), 1);
}

// Cut before the request left: the one attempt is spent and nothing proves
// the event, so the request stays TRANSMITINDO (a resend after proven
// absence is not done).
TEST_F(EConfInterrompido, DepoisDaTentativaAntesDoEnvio) {
    const TXMLPreparadoEConf x = Preparado();
    Matar(x.Pedido.ID, "tentativa");
    EXPECT_EQ(S(EstadoTentativa()), "INICIADA");
    for (const char* consulta : {"C1", "C2"}) {
        const TResultadoRecuperacaoEConf r = Consultar(consulta);
        EXPECT_EQ(r.Consulta.Retorno.Tipo, TTipoRetornoEConf::reDesconhecido);
        EXPECT_EQ(S(r.Situacao.Estado), "TRANSMITINDO");
    }
    EXPECT_EQ(Eventos(), 0);
}

class EConfConsultaInterrompida : public EConfInterrompido {
protected:
    // A registered event whose answer was lost.
    TXMLPreparadoEConf RespostaPerdida() {
        const TXMLPreparadoEConf x = Preparado();
        FSefaz->Comando(QStringLiteral("fechar-apos-receber=1"));
        (void)Enviar(x);
        FSefaz->Comando(QStringLiteral("fechar-apos-receber=0"));
        EXPECT_EQ(S(EstadoPedido()), "DESCONHECIDO");
        return x;
    }
};

TEST_F(EConfConsultaInterrompida, DepoisDoInicio) {
    const TXMLPreparadoEConf x = RespostaPerdida();
    Matar(x.Pedido.ID, "consulta-iniciada");
    EXPECT_RECUSA((void)Recuperacao().Retomar(QStringLiteral("C1")), EInvalidOpException,
                  "Consulta sem resposta capturada; confirmar interrupcao antes de retomar");
    EXPECT_EQ(S(Recuperacao()
                    .FinalizarInterrompida(QStringLiteral("C1"), QStringLiteral("Caixa reiniciado durante a consulta"))
                    .Situacao.Estado),
              "DESCONHECIDO");
    EXPECT_EQ(S(Consultar("C2").Situacao.Estado), "REGISTRADO");
    EXPECT_EQ(Eventos(), 1);
}

TEST_F(EConfConsultaInterrompida, DepoisDaCaptura) {
    const TXMLPreparadoEConf x = RespostaPerdida();
    Matar(x.Pedido.ID, "consulta-capturada");
    const TResultadoRecuperacaoEConf r = Recuperacao().Retomar(QStringLiteral("C1"));
    EXPECT_EQ(S(r.Situacao.Estado), "REGISTRADO");
    EXPECT_FALSE(r.Recuperacao.ID.isEmpty());
    EXPECT_EQ(Eventos(), 1);
}

} // namespace
} // namespace Kestro::PDV::Fiscal
