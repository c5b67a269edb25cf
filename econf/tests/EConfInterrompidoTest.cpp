// The send and the query of event 110750 and of its cancellation 110751
// killed (SIGKILL) at each journaled point: what the next run may do is only
// what the journal allows — classify the captured answer, or query and
// recover — and the simulator never receives a second event. The database is reached through the loopback
// server, shared by the helper process and the test.
#include <gtest/gtest.h>

#include "econf/tests/ConsultaRecuperacaoEConfFixture.h"
#include "econf/tests/FixtureCancelamentoEConf.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/ServidorFirebird.h"

namespace Kestro::PDV::Fiscal {
namespace {

std::string S(const QString& t) { return t.toStdString(); }

// Runs the helper until it announces the point (or `pronto` says so) and kills it there.
void MatarAuxiliar(const BancoDados::TParametrosConexao& p, const QString& base, const QString& id, const char* marco,
                   const std::function<bool(const QByteArray&)>& pronto) {
    qputenv("KESTRO_TESTE_SENHA_BANCO", p.Senha.toUtf8());
    bool morto = false;
    const QByteArray saida = Kestro::Teste::MatarQuando(
        QStringLiteral("kestro_econf_interrompido"), {p.Banco, base, id, QString::fromLatin1(marco)},
        pronto ? pronto : [](const QByteArray& s) { return s.contains("MARCO"); }, &morto);
    qunsetenv("KESTRO_TESTE_SENHA_BANCO");
    ASSERT_TRUE(morto) << saida.toStdString();
}

class EConfInterrompido : public Teste::FixtureRecuperacaoEConf {
protected:
    BancoDados::TParametrosConexao ParametrosBanco() const override {
        return Kestro::Teste::ServidorFirebirdTeste().Parametros(FBanco.Caminho());
    }
    void Matar(const QString& pedido, const char* marco, const std::function<bool(const QByteArray&)>& pronto = {}) {
        MatarAuxiliar(ParametrosBanco(), Base(), pedido, marco, pronto);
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

class EConfCancelamentoInterrompido : public Teste::FixtureCancelamentoEConf {
protected:
    BancoDados::TParametrosConexao ParametrosBanco() const override {
        return Kestro::Teste::ServidorFirebirdTeste().Parametros(FBanco.Caminho());
    }
    void Matar(const QString& cancelamento, const char* marco,
               const std::function<bool(const QByteArray&)>& pronto = {}) {
        MatarAuxiliar(ParametrosBanco(), Base(), cancelamento, marco, pronto);
    }
    QString EstadoTentativa() {
        return Valor(QStringLiteral("select ESTADO from TB_PDV_ECONF_CAN_TENTATIVA")).ComoTexto();
    }
    TResultadoRecuperacaoCancelamentoEConf Consultar(const char* id) {
        return Recuperacao().Executar(QStringLiteral("TC1"), QString::fromLatin1(id));
    }
};

TEST_F(EConfCancelamentoInterrompido, DepoisDaRespostaAntesDaCaptura) {
    const TXMLPreparadoCancelamentoEConf x = Cancelamento();
    Matar(x.Pedido.ID, "cancelamento-respondida");
    EXPECT_EQ(S(Estado()), "TRANSMITINDO");
    EXPECT_EQ(S(EstadoTentativa()), "INICIADA");
    EXPECT_EQ(S(Consultar("CC1").Situacao.Estado), "REGISTRADO");
    EXPECT_EQ(Eventos(110751), 1);
}

TEST_F(EConfCancelamentoInterrompido, DepoisDaCapturaAntesDaClassificacao) {
    const TXMLPreparadoCancelamentoEConf x = Cancelamento();
    Matar(x.Pedido.ID, "cancelamento-capturada");
    EXPECT_EQ(S(Estado()), "DESCONHECIDO");
    EXPECT_EQ(S(EstadoTentativa()), "CAPTURADA");
    TLeitorRetornoCancelamentoEConfKac leitor(&FNFe);
    EXPECT_EQ(Journal().Classificar(QStringLiteral("TC1"), &leitor).Retorno.Tipo,
              TTipoRetornoEConf::reRegistradoVinculado);
    EXPECT_EQ(S(Estado()), "REGISTRADO");
    EXPECT_EQ(Eventos(110751), 1);
}

TEST_F(EConfCancelamentoInterrompido, DepoisQueOPedidoSaiu) {
    const TXMLPreparadoCancelamentoEConf x = Cancelamento();
    // Registered by the authority, the answer held back until after the kill.
    FSefaz->Programar(QStringLiteral("evento"), {QStringLiteral("atraso-8000")});
    Matar(x.Pedido.ID, "cancelamento-nenhum", [&](const QByteArray&) { return Eventos(110751) >= 1; });
    EXPECT_EQ(S(Estado()), "TRANSMITINDO");
    EXPECT_EQ(S(Consultar("CC1").Situacao.Estado), "REGISTRADO");
    EXPECT_EQ(Eventos(110751), 1);
}

// Cut before the request left: the one attempt is spent, nothing proves the
// cancellation and it stays TRANSMITINDO, never sent again.
TEST_F(EConfCancelamentoInterrompido, DepoisDaTentativaAntesDoEnvio) {
    const TXMLPreparadoCancelamentoEConf x = Cancelamento();
    Matar(x.Pedido.ID, "cancelamento-tentativa");
    EXPECT_EQ(S(EstadoTentativa()), "INICIADA");
    const TResultadoRecuperacaoCancelamentoEConf r = Consultar("CC1");
    EXPECT_EQ(r.Consulta.Retorno.Tipo, TTipoRetornoEConf::reDesconhecido);
    EXPECT_EQ(S(r.Situacao.Estado), "TRANSMITINDO");
    EXPECT_RECUSA((void)Enviar(x.Pedido.ID), Infraestrutura::EDatabaseError,
                  "Cancelamento ja possui envio iniciado; conciliar antes de reenviar");
    EXPECT_EQ(Eventos(110751), 0);
}

class EConfConsultaCancelamentoInterrompida : public EConfCancelamentoInterrompido {
protected:
    // A registered cancellation whose answer was lost.
    TXMLPreparadoCancelamentoEConf RespostaPerdida() {
        const TXMLPreparadoCancelamentoEConf x = Cancelamento();
        FSefaz->Comando(QStringLiteral("fechar-apos-receber=1"));
        (void)Enviar(x.Pedido.ID, QStringLiteral("TC1"));
        FSefaz->Comando(QStringLiteral("fechar-apos-receber=0"));
        EXPECT_EQ(S(Estado()), "DESCONHECIDO");
        return x;
    }
};

TEST_F(EConfConsultaCancelamentoInterrompida, DepoisDoInicio) {
    const TXMLPreparadoCancelamentoEConf x = RespostaPerdida();
    Matar(x.Pedido.ID, "cancelamento-consulta-iniciada");
    EXPECT_RECUSA((void)Recuperacao().Retomar(QStringLiteral("CC1")), EInvalidOpException,
                  "Consulta sem resposta capturada; confirmar interrupcao antes de retomar");
    EXPECT_RECUSA(
        (void)Consultar("CC2"), Infraestrutura::EDatabaseError,
        "Consulta de cancelamento EConf ja iniciada ou pendente; recuperar evidencia antes de outra consulta");
    EXPECT_EQ(S(Recuperacao()
                    .FinalizarInterrompida(QStringLiteral("CC1"), QStringLiteral("Caixa reiniciado durante a consulta"))
                    .Situacao.Estado),
              "DESCONHECIDO");
    EXPECT_EQ(S(Consultar("CC3").Situacao.Estado), "REGISTRADO");
    EXPECT_EQ(Eventos(110751), 1);
}

TEST_F(EConfConsultaCancelamentoInterrompida, DepoisDaCaptura) {
    const TXMLPreparadoCancelamentoEConf x = RespostaPerdida();
    Matar(x.Pedido.ID, "cancelamento-consulta-capturada");
    const TResultadoRecuperacaoCancelamentoEConf r = Recuperacao().Retomar(QStringLiteral("CC1"));
    EXPECT_EQ(S(r.Situacao.Estado), "REGISTRADO");
    EXPECT_FALSE(r.Recuperacao.ID.isEmpty());
    EXPECT_EQ(Eventos(110751), 1);
}

} // namespace
} // namespace Kestro::PDV::Fiscal
