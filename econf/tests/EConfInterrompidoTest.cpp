// The send and the query of event 110750 and of its cancellation 110751
// killed (SIGKILL) at each journaled point: what the next run may do is only
// what the journal allows — classify the captured answer, query and recover,
// or send once more after a query proved the event absent — and the
// simulator never receives a second event. The database is reached through
// the loopback server, shared by the helper process and the test.
#include <gtest/gtest.h>

#include <QSet>

#include <type_traits>

#include "econf/PainelEConfFireDAC.h"
#include "econf/journal/TentativaJournalEConf.h"
#include "econf/tests/CamposPainelEConf.h"
#include "econf/tests/ConsultaRecuperacaoEConfFixture.h"
#include "econf/tests/FixtureCancelamentoEConf.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/ServidorFirebird.h"

namespace Kestro::PDV::Fiscal {
namespace {

std::string S(const QString& t) { return t.toStdString(); }

// Runs the helper's road until `pronto` (asked with what it printed) says so, and kills it there.
void MatarQuando(const BancoDados::TParametrosConexao& p, const QString& base, const QString& id, const char* caminho,
                 const std::function<bool(const QByteArray&)>& pronto) {
    qputenv("KESTRO_TESTE_SENHA_BANCO", p.Senha.toUtf8());
    bool morto = false;
    const QByteArray saida = Kestro::Teste::MatarQuando(
        QStringLiteral("kestro_econf_interrompido"), {p.Banco, base, id, QString::fromLatin1(caminho)}, pronto, &morto);
    qunsetenv("KESTRO_TESTE_SENHA_BANCO");
    ASSERT_TRUE(morto) << saida.toStdString();
}

// Runs the helper's road until it passes the named crash point.
void MatarNoPonto(const BancoDados::TParametrosConexao& p, const QString& base, const QString& id, const char* caminho,
                  const char* ponto) {
    const Kestro::Teste::TExecucaoArmada r = Kestro::Teste::ExecutarComPontoFalha(
        QStringLiteral("kestro_econf_interrompido"), {p.Banco, base, id, QString::fromLatin1(caminho)},
        QString::fromLatin1(ponto), {QStringLiteral("KESTRO_TESTE_SENHA_BANCO=") + p.Senha});
    ASSERT_TRUE(r.Morto) << r.Saida.toStdString() << r.Pontos.join(u' ').toStdString();
}

// What the resend tests need of either event.
struct TDadosReenvio {
    int Tipo;
    const char *Tentativas, *Consultas, *PontoEnvio, *PontoReenvio, *Recusa, *Caminho;
};

class EConfInterrompido : public Teste::FixtureRecuperacaoEConf {
protected:
    BancoDados::TParametrosConexao ParametrosBanco() const override {
        return Kestro::Teste::ServidorFirebirdTeste().Parametros(FBanco.Caminho());
    }
    void Matar(const QString& pedido, const char* caminho, const char* ponto) {
        MatarNoPonto(ParametrosBanco(), Base(), pedido, caminho, ponto);
    }
    void MatarAposSaida(const QString& pedido, const char* caminho) {
        MatarQuando(ParametrosBanco(), Base(), pedido, caminho, [&](const QByteArray&) { return Eventos() >= 1; });
    }
    QString EstadoTentativa() { return Valor(QStringLiteral("select ESTADO from TB_PDV_ECONF_TENTATIVA")).ComoTexto(); }
    TResultadoRecuperacaoEConf Consultar(const char* id) {
        return Recuperacao().Executar(QStringLiteral("T1"), QString::fromLatin1(id));
    }

    static constexpr TDadosReenvio Reenvio{110750,
                                           "TB_PDV_ECONF_TENTATIVA",
                                           "TB_PDV_ECONF_CONSULTA",
                                           "econf.tentativa",
                                           "econf.reenvio",
                                           "EConf ja possui envio iniciado; conciliar antes de reenviar",
                                           "envio"};
    QString Preparar() { return Preparado().Pedido.ID; }
    QString EstadoConsultado(const char* consulta) { return Consultar(consulta).Situacao.Estado; }
    TTipoRetornoEConf EnviarDeNovo(const QString& id) {
        return Envio().Executar(id, QStringLiteral("T1")).Retorno.Tipo;
    }
    void Encerrar() { Registro().EncerrarNaoRegistrado(QStringLiteral("T1")); }
    QString EstadoDe(const QString& id) {
        return Valor(QStringLiteral("select ESTADO from TB_PDV_ECONF_PEDIDO where ID = :I"), {{"I", id}}).ComoTexto();
    }
    // A new request of the same NFC-e, prepared and sent: its sequence and what the authority answered.
    std::pair<int, TTipoRetornoEConf> NovoEnviado() {
        const TXMLPreparadoEConf x = Preparado();
        return {x.Pedido.Sequencia, Envio().Executar(x.Pedido.ID, QStringLiteral("T2")).Retorno.Tipo};
    }
};

TEST_F(EConfInterrompido, DepoisDaRespostaAntesDaCaptura) {
    const TXMLPreparadoEConf x = Preparado();
    Matar(x.Pedido.ID, "envio", "econf.respondida");
    EXPECT_EQ(S(EstadoPedido()), "TRANSMITINDO");
    EXPECT_EQ(S(EstadoTentativa()), "INICIADA");
    EXPECT_EQ(S(Consultar("C1").Situacao.Estado), "REGISTRADO");
    EXPECT_EQ(Eventos(), 1);
}

TEST_F(EConfInterrompido, DepoisDaCapturaAntesDaClassificacao) {
    const TXMLPreparadoEConf x = Preparado();
    Matar(x.Pedido.ID, "envio", "econf.capturada");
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
    MatarAposSaida(x.Pedido.ID, "envio");
    EXPECT_EQ(S(EstadoPedido()), "TRANSMITINDO");
    EXPECT_EQ(S(Consultar("C1").Situacao.Estado), "REGISTRADO");
    EXPECT_EQ(Eventos(), 1);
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
    Matar(x.Pedido.ID, "consulta", "econf.consulta_iniciada");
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
    Matar(x.Pedido.ID, "consulta", "econf.consulta_capturada");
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
    void Matar(const QString& cancelamento, const char* caminho, const char* ponto) {
        MatarNoPonto(ParametrosBanco(), Base(), cancelamento, caminho, ponto);
    }
    void MatarAposSaida(const QString& cancelamento, const char* caminho) {
        MatarQuando(ParametrosBanco(), Base(), cancelamento, caminho,
                    [&](const QByteArray&) { return Eventos(110751) >= 1; });
    }
    QString EstadoTentativa() {
        return Valor(QStringLiteral("select ESTADO from TB_PDV_ECONF_CAN_TENTATIVA")).ComoTexto();
    }
    TResultadoRecuperacaoCancelamentoEConf Consultar(const char* id) {
        return Recuperacao().Executar(QStringLiteral("TC1"), QString::fromLatin1(id));
    }

    static constexpr TDadosReenvio Reenvio{110751,
                                           "TB_PDV_ECONF_CAN_TENTATIVA",
                                           "TB_PDV_ECONF_CAN_CONSULTA",
                                           "econf.cancelamento_tentativa",
                                           "econf.cancelamento_reenvio",
                                           "Cancelamento ja possui envio iniciado; conciliar antes de reenviar",
                                           "cancelamento-envio"};
    QString Preparar() { return Cancelamento().Pedido.ID; }
    QString EstadoConsultado(const char* consulta) { return Consultar(consulta).Situacao.Estado; }
    TTipoRetornoEConf EnviarDeNovo(const QString& id) { return Enviar(id, QStringLiteral("TC1")).Retorno.Tipo; }
    void Encerrar() { Journal().EncerrarNaoRegistrado(QStringLiteral("TC1")); }
    QString EstadoDe(const QString& id) {
        return Valor(QStringLiteral("select ESTADO from TB_PDV_ECONF_CANCELAMENTO where ID = :I"), {{"I", id}})
            .ComoTexto();
    }
    std::pair<int, TTipoRetornoEConf> NovoEnviado() {
        const TPedidoCancelamentoEConf c = Journal().Reserva().Solicitar(Pedido(FOriginal));
        TGatewayCancelamentoEConfKac gateway(&FNFe);
        (void)Journal().Reserva().GravarXML(c.ID, MontarXMLAssinadoCancelamentoEConf(&FNFe, c), &gateway);
        return {c.Sequencia, Enviar(c.ID, QStringLiteral("TC2")).Retorno.Tipo};
    }
};

TEST_F(EConfCancelamentoInterrompido, DepoisDaRespostaAntesDaCaptura) {
    const TXMLPreparadoCancelamentoEConf x = Cancelamento();
    Matar(x.Pedido.ID, "cancelamento-envio", "econf.cancelamento_respondida");
    EXPECT_EQ(S(Estado()), "TRANSMITINDO");
    EXPECT_EQ(S(EstadoTentativa()), "INICIADA");
    EXPECT_EQ(S(Consultar("CC1").Situacao.Estado), "REGISTRADO");
    EXPECT_EQ(Eventos(110751), 1);
}

TEST_F(EConfCancelamentoInterrompido, DepoisDaCapturaAntesDaClassificacao) {
    const TXMLPreparadoCancelamentoEConf x = Cancelamento();
    Matar(x.Pedido.ID, "cancelamento-envio", "econf.cancelamento_capturada");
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
    MatarAposSaida(x.Pedido.ID, "cancelamento-envio");
    EXPECT_EQ(S(Estado()), "TRANSMITINDO");
    EXPECT_EQ(S(Consultar("CC1").Situacao.Estado), "REGISTRADO");
    EXPECT_EQ(Eventos(110751), 1);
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
    Matar(x.Pedido.ID, "cancelamento-consulta", "econf.cancelamento_consulta_iniciada");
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
    Matar(x.Pedido.ID, "cancelamento-consulta", "econf.cancelamento_consulta_capturada");
    const TResultadoRecuperacaoCancelamentoEConf r = Recuperacao().Retomar(QStringLiteral("CC1"));
    EXPECT_EQ(S(r.Situacao.Estado), "REGISTRADO");
    EXPECT_FALSE(r.Recuperacao.ID.isEmpty());
    EXPECT_EQ(Eventos(110751), 1);
}

// A send cut before it left, or one whose request left and whose answer was
// lost, of the event and of its cancellation: a query started after the
// send's reservation that proves the event absent lets the same signed event
// out once more, never a third time; after that, the supervisor closes it as
// never registered and a new one takes its place.
template <class F>
class ReenvioEConfInterrompido : public F {
protected:
    // The time of every send and query moves back past a send's reservation.
    void PassarReserva() {
        for (const char* tabela : {F::Reenvio.Tentativas, F::Reenvio.Consultas})
            this->Sql(QStringLiteral("update %1 set INICIADA_EM = dateadd(-200 second to INICIADA_EM)")
                          .arg(QLatin1String(tabela)));
        this->Sql(QStringLiteral("update %1 set REENVIADA_EM = dateadd(-200 second to REENVIADA_EM)")
                      .arg(QLatin1String(F::Reenvio.Tentativas)));
        this->Sql(QStringLiteral("update %1 set CLASSIFICADA_EM = dateadd(-200 second to CLASSIFICADA_EM)")
                      .arg(QLatin1String(F::Reenvio.Consultas)));
    }
    int Recebidos() { return this->Eventos(F::Reenvio.Tipo); }
    // The first send cut after its attempt, its reservation passed and a query proving the event absent.
    QString AusenciaProvada() {
        const QString id = this->Preparar();
        MatarEnvio(id, F::Reenvio.PontoEnvio);
        PassarReserva();
        EXPECT_EQ(S(this->EstadoConsultado("Q1")), "TRANSMITINDO");
        return id;
    }
    void MatarEnvio(const QString& id, const char* ponto) {
        MatarNoPonto(this->ParametrosBanco(), this->Base(), id, F::Reenvio.Caminho, ponto);
    }
    bool Reenviada() {
        return !this->Valor(QStringLiteral("select REENVIADA_EM from %1").arg(QLatin1String(F::Reenvio.Tentativas)))
                    .Nulo();
    }
    // The panel lists each request once, on its thread as Listar does: one
    // whose event was closed as never registered beside a registered new one
    // shows the new one's state.
    void ConferirListagemPainel() {
        TPainelEConfFireDAC painel(this->FConexao, this->FContexto);
        const QList<TResumoPainelEConf> esperadas = painel.Listar();
        const std::shared_ptr<IListagemPainelEConf> l = painel.AbrirListagem();
        const Teste::TListagemTerminada t = Teste::AguardarListagem(*l);
        ASSERT_TRUE(t.Terminou);
        ASSERT_EQ(t.Pendentes.size(), esperadas.size());
        QSet<QString> ids;
        for (int i = 0; i < esperadas.size(); ++i) {
            EXPECT_FALSE(ids.contains(esperadas[i].ID)) << S(esperadas[i].ID);
            ids.insert(esperadas[i].ID);
            EXPECT_NE(S(esperadas[i].EstadoCancelamento), "NAO_REGISTRADO");
            EXPECT_EQ(S(t.Pendentes[i].EstadoCancelamento), S(esperadas[i].EstadoCancelamento));
            EXPECT_EQ(S(Teste::CamposPainelEConf(t.Conferidas[i])), S(Teste::CamposPainelEConf(esperadas[i])));
        }
    }
};

using EventosEConf = ::testing::Types<EConfInterrompido, EConfCancelamentoInterrompido>;
struct NomeEvento {
    template <class F>
    static std::string GetName(int) {
        return std::is_same_v<F, EConfInterrompido> ? "Registro" : "Cancelamento";
    }
};
TYPED_TEST_SUITE(ReenvioEConfInterrompido, EventosEConf, NomeEvento);

TYPED_TEST(ReenvioEConfInterrompido, DepoisDaTentativaAntesDoEnvio) {
    const QString id = this->Preparar();
    this->MatarEnvio(id, TypeParam::Reenvio.PontoEnvio);
    EXPECT_EQ(S(this->EstadoTentativa()), "INICIADA");
    // Within the send's reservation a query proves nothing absent.
    EXPECT_EQ(S(this->EstadoConsultado("Q1")), "TRANSMITINDO");
    EXPECT_RECUSA((void)this->EnviarDeNovo(id), Infraestrutura::EDatabaseError, TypeParam::Reenvio.Recusa);
    EXPECT_FALSE(this->Reenviada());

    this->PassarReserva();
    EXPECT_EQ(S(this->EstadoConsultado("Q2")), "TRANSMITINDO");
    EXPECT_EQ(this->EnviarDeNovo(id), TTipoRetornoEConf::reRegistradoVinculado);
    EXPECT_EQ(this->Recebidos(), 1);
    EXPECT_TRUE(this->Reenviada());
    EXPECT_RECUSA((void)this->EnviarDeNovo(id), Infraestrutura::EDatabaseError, TypeParam::Reenvio.Recusa);
    EXPECT_EQ(this->Recebidos(), 1);
}

TYPED_TEST(ReenvioEConfInterrompido, ReenvioCortadoAntesDeSair) {
    const QString id = this->AusenciaProvada();
    this->MatarEnvio(id, TypeParam::Reenvio.PontoReenvio);
    EXPECT_TRUE(this->Reenviada());
    EXPECT_EQ(S(this->EstadoConsultado("Q2")), "TRANSMITINDO");
    EXPECT_RECUSA((void)this->EnviarDeNovo(id), Infraestrutura::EDatabaseError, TypeParam::Reenvio.Recusa);
    // Closing needs the absence proven after the second send's reservation.
    EXPECT_RECUSA(this->Encerrar(), EInvalidOpException, TentativaJournalEConf::EncerramentoRecusado.toStdString());
    // Both sends spent and the absence proven again: the supervisor is told what is left.
    this->PassarReserva();
    EXPECT_EQ(S(this->EstadoConsultado("Q3")), "TRANSMITINDO");
    EXPECT_RECUSA((void)this->EnviarDeNovo(id), Infraestrutura::EDatabaseError,
                  "Evento EConf enviado duas vezes sem registro na SEFAZ; o supervisor pode encerra-lo como nao "
                  "registrado");
    EXPECT_EQ(this->Recebidos(), 0);
    // Closed as never registered, the event gives way to a new one of the next sequence, registered once.
    this->Encerrar();
    EXPECT_EQ(S(this->EstadoDe(id)), "NAO_REGISTRADO");
    EXPECT_RECUSA(this->Encerrar(), EInvalidOpException, TentativaJournalEConf::EncerramentoRecusado.toStdString());
    EXPECT_RECUSA((void)this->EnviarDeNovo(id), Infraestrutura::EDatabaseError, TypeParam::Reenvio.Recusa);
    const auto [sequencia, retorno] = this->NovoEnviado();
    EXPECT_EQ(sequencia, 2);
    EXPECT_EQ(retorno, TTipoRetornoEConf::reRegistradoVinculado);
    EXPECT_EQ(this->Recebidos(), 1);
    EXPECT_EQ(S(this->EstadoDe(id)), "NAO_REGISTRADO");
    this->ConferirListagemPainel();
}

TYPED_TEST(ReenvioEConfInterrompido, ReenvioCortadoDepoisQueSaiu) {
    const QString id = this->AusenciaProvada();
    // Registered by the authority, the answer held back until after the kill.
    this->FSefaz->Programar(QStringLiteral("evento"), {QStringLiteral("atraso-8000")});
    this->MatarAposSaida(id, TypeParam::Reenvio.Caminho);
    this->FSefaz->Comando(QStringLiteral("limpar-programacao"));
    EXPECT_EQ(S(this->EstadoConsultado("Q2")), "REGISTRADO");
    EXPECT_RECUSA((void)this->EnviarDeNovo(id), Infraestrutura::EDatabaseError, TypeParam::Reenvio.Recusa);
    EXPECT_EQ(this->Recebidos(), 1);
}

} // namespace
} // namespace Kestro::PDV::Fiscal
