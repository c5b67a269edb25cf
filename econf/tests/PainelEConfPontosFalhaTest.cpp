// The reconciliation panel's send of event 110750 and then of its
// cancellation 110751, killed at every crash point it passes, in turn: the
// authority receives each event once at most, and an attempt committed but
// never sent ends by the panel's query and send (its reservation waited out),
// with both events registered. The second roads start from a first send cut
// before it left and kill the panel's query and second send: when both sends
// were cut before leaving, the supervisor closes the request (or the
// cancellation) as never registered once a query shows the NFC-e without the
// event, and a new one of the next sequence is registered. Every end is
// judged against the events the authority holds.
#include <gtest/gtest.h>

#include "econf/PainelEConfFireDAC.h"
#include "econf/tests/FixtureEConf.h"
#include "foundation/core/Excecao.h"
#include "testsupport/fiscal/MundoVendaSefaz.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Kestro::Teste::TExecucaoArmada;
using Kestro::Teste::TSaidaEstado;

class TMundoPainelEConf : public Kestro::Teste::TMundoVendaSefaz<Teste::FixtureEConf> {
public:
    TMundoPainelEConf() { FPedido = Registro().Solicitar(Pedido()).ID; }
    explicit TMundoPainelEConf(const QJsonObject& d) : TMundoVendaSefaz(d) {
        FPedido = Tomada("pedido");
        FDocumento = Tomada("documento");
        FChave = Tomada("chave");
        FContexto = {Tomada("cnpj"), QStringLiteral("SP"), 2, Vendas::Teste::Terminal, Vendas::Teste::Operador};
    }
    void DescreverMundo(QJsonObject& d) override {
        d.insert(QStringLiteral("pedido"), FPedido);
        d.insert(QStringLiteral("documento"), FDocumento);
        d.insert(QStringLiteral("chave"), FChave);
        d.insert(QStringLiteral("cnpj"), FContexto.CNPJ);
    }

    TExecucaoArmada Percorrer(const QString& ponto) override { return Painel(ponto); }

    // The panel opened again; the dead process's reservations waited out (aged here).
    void Reiniciar() override {
        for (const char* tabela : {"TB_PDV_ECONF_TENTATIVA", "TB_PDV_ECONF_CONSULTA", "TB_PDV_ECONF_CAN_TENTATIVA",
                                   "TB_PDV_ECONF_CAN_CONSULTA"})
            Sql(QStringLiteral("update %1 set INICIADA_EM = dateadd(-200 second to INICIADA_EM)")
                    .arg(QLatin1String(tabela)));
        for (const char* tabela : {"TB_PDV_ECONF_TENTATIVA", "TB_PDV_ECONF_CAN_TENTATIVA"})
            Sql(QStringLiteral("update %1 set REENVIADA_EM = dateadd(-200 second to REENVIADA_EM)")
                    .arg(QLatin1String(tabela)));
        for (const char* tabela : {"TB_PDV_ECONF_CONSULTA", "TB_PDV_ECONF_CAN_CONSULTA"})
            Sql(QStringLiteral("update %1 set CLASSIFICADA_EM = dateadd(-200 second to CLASSIFICADA_EM)")
                    .arg(QLatin1String(tabela)));
    }

    // Nothing sends by itself: the panel's row and the authority's counts.
    QString Rodada() override {
        const TResumoPainelEConf l = Linha();
        return QStringLiteral("%1|%2|%3|%4").arg(l.Estado, l.EstadoCancelamento).arg(Eventos()).arg(Eventos(110751));
    }

    // The current request's row as the operator reads it.
    QString Estado() override {
        const TResumoPainelEConf l = Linha();
        if (!l.Integro) return QStringLiteral("econf.nao_confere");
        if (l.Estado == u"REGISTRADO" && l.EstadoCancelamento == u"REGISTRADO") return {};
        if (l.EstadoConsulta == u"INICIADA" || l.EstadoConsultaCancelamento == u"INICIADA")
            return QStringLiteral("econf.consulta_iniciada");
        QString e = QStringLiteral("econf.") + l.Estado.toLower();
        if (l.EnvioEsgotado) e += QStringLiteral(".envios_esgotados");
        if (!l.EstadoCancelamento.isEmpty()) e += QStringLiteral(".cancelamento.") + l.EstadoCancelamento.toLower();
        if (l.CancelamentoEsgotado) e += QStringLiteral(".envios_esgotados");
        return e;
    }

    // The operator at the panel, the registration first, then its
    // cancellation: Enviar classifies an answer captured and never read;
    // where a send started, Consultar (the event found registered, or proven
    // absent: "A consulta nao comprovou um novo resultado"), then Enviar,
    // which goes out again only on that proof.
    void Conciliar() {
        TOperacoesEnvioPainelEConf envio(FConexao, {}, {}, QStringLiteral("Kestro 1.0"), &FNFe, FContexto);
        const auto situacao = [this](bool cancelamento) {
            const TResumoPainelEConf l = Linha();
            return std::pair{cancelamento ? l.EstadoCancelamento : l.Estado,
                             cancelamento ? l.RespostaCancelamentoPendente : l.RespostaEnvioPendente};
        };
        for (int vez = 0; vez < 6 && !Estado().isEmpty(); ++vez) {
            const bool cancelamento = Linha().Estado == u"REGISTRADO";
            const auto [estado, pendente] = situacao(cancelamento);
            if (!pendente && (estado == u"TRANSMITINDO" || estado == u"DESCONHECIDO")) {
                ConsultarNoPainel(cancelamento);
                if (situacao(cancelamento).first == u"REGISTRADO") continue;
            }
            (void)envio.Enviar(FPedido, cancelamento);
        }
    }

    // "Confirmar interrupcao da consulta" with the supervisor's reason, then
    // as the row reads: both sends spent, as EncerrarEConciliar; else as Conciliar.
    void InterromperEConciliar() {
        const TResumoPainelEConf l = Linha();
        (void)Consulta().FinalizarInterrompida(FPedido, l.EstadoConsulta != u"INICIADA",
                                               QStringLiteral("Caixa reiniciado durante a consulta"));
        const TResumoPainelEConf depois = Linha();
        if (depois.Estado == u"REGISTRADO" ? depois.CancelamentoEsgotado : depois.EnvioEsgotado)
            EncerrarEConciliar();
        else
            Conciliar();
    }

    // A request (or cancellation) closed as never registered: "Novo pedido
    // EConf" with every payment (a cancellation is made anew by Enviar), then as Conciliar.
    void NovoEConciliar() {
        if (Linha().Estado == QLatin1String(EstadoEConfNaoRegistrado)) FPedido = Criacao().Gravar(Pedido()).ID;
        Conciliar();
    }

    // Both sends spent: "Consultar"; found registered, as Conciliar; else
    // "Encerrar como nao registrado" (supervisor) and, for the registration,
    // "Novo pedido EConf" with every payment, then as Conciliar.
    void EncerrarEConciliar() {
        const bool cancelamento = !Linha().EnvioEsgotado;
        ConsultarNoPainel(cancelamento);
        const TResumoPainelEConf l = Linha();
        if (cancelamento ? l.CancelamentoEsgotado : l.EnvioEsgotado) {
            (void)Consulta().EncerrarNaoRegistrado(FPedido, cancelamento);
            if (!cancelamento) FPedido = Criacao().Gravar(Pedido()).ID;
        }
        Conciliar();
    }

    // Against the authority's counts: each event received once at most, both registered in the end.
    QStringList Invariantes() override {
        QStringList f;
        for (int tipo : {110750, 110751})
            if (const int n = Eventos(tipo); n != 1) f << QStringLiteral("%1 eventos %2 na SEFAZ").arg(n).arg(tipo);
        return f;
    }

    // Against the events the authority holds for the key: each registration
    // and cancellation the panel shows registered is there with its
    // protocol, none closed as never registered is, and the authority holds
    // none the panel does not show registered.
    QStringList FinsErrados() override {
        QStringList f;
        QMap<QString, QString> sefaz; // "tipo:seq" -> protocol
        const QString eventos = FSefaz->Comando(QStringLiteral("eventos=") + FChave).mid(3);
        for (const QString& e : eventos.split(u',', Qt::SkipEmptyParts))
            sefaz.insert(e.section(u':', 0, 1), e.section(u':', 2));
        QMap<QString, QString> protocolos; // the panel's rows: "tipo:seq" -> protocol shown
        for (const TResumoPainelEConf& l : TPainelEConfFireDAC(FConexao, FContexto).Listar()) {
            if (!l.Protocolo.isEmpty()) protocolos.insert(QStringLiteral("110750:%1").arg(Sequencia(l.ID)), l.Protocolo);
            if (!l.ProtocoloCancelamento.isEmpty())
                protocolos.insert(QStringLiteral("110751:%1").arg(SequenciaCancelamento(l.IDCancelamento)),
                                  l.ProtocoloCancelamento);
        }
        for (const auto& [tipo, tabela] : {std::pair{110750, "TB_PDV_ECONF_PEDIDO"},
                                           std::pair{110751, "TB_PDV_ECONF_CANCELAMENTO"}}) {
            BancoDados::TConexao c(ParametrosBanco());
            c.Abrir();
            BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
            BancoDados::TResultado r =
                tx.Consultar(QStringLiteral("select SEQUENCIA, ESTADO from %1 where CHAVE = :C").arg(
                                 QLatin1String(tabela)),
                             {{"C", FChave}});
            while (r.Proximo()) {
                const QString chave = QStringLiteral("%1:%2").arg(tipo).arg(r.Inteiro("SEQUENCIA"));
                const QString estado = r.Texto("ESTADO");
                const bool registrado = estado == u"REGISTRADO" || estado == u"SEM_VINCULO";
                if (registrado && !sefaz.contains(chave))
                    f << QStringLiteral("evento %1 registrado no painel e ausente na SEFAZ").arg(chave);
                else if (registrado && protocolos.value(chave) != sefaz.value(chave))
                    f << QStringLiteral("evento %1 com o protocolo %2 no painel e %3 na SEFAZ")
                             .arg(chave, protocolos.value(chave), sefaz.value(chave));
                if (estado == QLatin1String(EstadoEConfNaoRegistrado) && sefaz.contains(chave))
                    f << QStringLiteral("evento %1 encerrado como nao registrado e registrado na SEFAZ").arg(chave);
                if (!registrado && estado != QLatin1String(EstadoEConfNaoRegistrado) && sefaz.contains(chave))
                    f << QStringLiteral("evento %1 registrado na SEFAZ e %2 no painel").arg(chave, estado);
                sefaz.remove(chave);
            }
        }
        for (auto e = sefaz.cbegin(); e != sefaz.cend(); ++e)
            f << QStringLiteral("evento %1 registrado na SEFAZ sem pedido no painel").arg(e.key());
        return f;
    }

    // What the authority holds as the way out's end: the current request
    // and its cancellation registered there, with the panel's protocols.
    QStringList ConferirRegistros() {
        QStringList f;
        const TResumoPainelEConf l = Linha();
        const QString eventos = FSefaz->Comando(QStringLiteral("eventos=") + FChave).mid(3);
        if (!eventos.split(u',').contains(QStringLiteral("110750:%1:%2").arg(Sequencia(l.ID)).arg(l.Protocolo)))
            f << QStringLiteral("o EConf do pedido corrente nao esta na SEFAZ: ") + eventos;
        if (!eventos.split(u',').contains(QStringLiteral("110751:%1:%2")
                                              .arg(SequenciaCancelamento(l.IDCancelamento))
                                              .arg(l.ProtocoloCancelamento)))
            f << QStringLiteral("o cancelamento corrente nao esta na SEFAZ: ") + eventos;
        return f;
    }

protected:
    TExecucaoArmada Painel(const QString& ponto, const QString& modo = {}) {
        QStringList argumentos{Base(), FPedido, FContexto.CNPJ};
        if (!modo.isEmpty()) argumentos << modo;
        return ExecutarAjudante(QStringLiteral("kestro_econf_painel_interrompido"), argumentos, ponto);
    }

    QString FPedido; // the current request: the last one made for the NFC-e

private:
    // "Consultar": a captured query's answer is read first; where it proves
    // nothing (an interruption's), "Consultar" again asks the authority.
    void ConsultarNoPainel(bool cancelamento) {
        const auto capturada = [&] {
            const TResumoPainelEConf l = Linha();
            return (cancelamento ? l.EstadoConsultaCancelamento : l.EstadoConsulta) == u"CAPTURADA";
        };
        const bool retomada = capturada();
        (void)Consulta().Consultar(FPedido, cancelamento);
        const TResumoPainelEConf l = Linha();
        if (retomada && (cancelamento ? l.EstadoCancelamento : l.Estado) != u"REGISTRADO")
            (void)Consulta().Consultar(FPedido, cancelamento);
    }

    TOperacoesConsultaPainelEConf Consulta() { return TOperacoesConsultaPainelEConf(FConexao, &FNFe, FContexto); }

    TResumoPainelEConf Linha() {
        // A way out taken in another process may have made a new one.
        FPedido = Valor(QStringLiteral("select first 1 ID from TB_PDV_ECONF_PEDIDO where CHAVE = :C order by "
                                       "SEQUENCIA desc"),
                        {{"C", FChave}})
                      .ComoTexto();
        for (const TResumoPainelEConf& l : TPainelEConfFireDAC(FConexao, FContexto).Listar())
            if (l.ID == FPedido) return l;
        throw EInvalidOpException(QStringLiteral("o pedido corrente nao esta no painel EConf"));
    }
    int Sequencia(const QString& pedido) {
        return Valor(QStringLiteral("select SEQUENCIA from TB_PDV_ECONF_PEDIDO where ID = :I"), {{"I", pedido}})
            .ComoInteiro();
    }
    int SequenciaCancelamento(const QString& cancelamento) {
        if (cancelamento.isEmpty()) return 0;
        return Valor(QStringLiteral("select SEQUENCIA from TB_PDV_ECONF_CANCELAMENTO where ID = :I"),
                     {{"I", cancelamento}})
            .ComoInteiro();
    }
};

// The first send of the registration (or, once it is registered, of its
// cancellation) cut before it left and its reservation waited out; the road
// is the panel's query of it and its second send, then the rest.
class TMundoReenvioEConf : public TMundoPainelEConf {
public:
    explicit TMundoReenvioEConf(bool cancelamento) : FModo(cancelamento ? "reenvio-cancelamento" : "reenvio") {
        const TExecucaoArmada r =
            Painel(cancelamento ? QStringLiteral("econf.cancelamento_tentativa") : QStringLiteral("econf.tentativa"));
        if (!r.Morto) throw Kestro::Exception(QStringLiteral("o primeiro envio nao foi cortado: ") +
                                              QString::fromUtf8(r.Saida));
        Reiniciar();
    }
    explicit TMundoReenvioEConf(const QJsonObject& d) : TMundoPainelEConf(d), FModo(Tomada("modo")) {}
    TExecucaoArmada Percorrer(const QString& ponto) override { return Painel(ponto, FModo); }
    void DescreverMundo(QJsonObject& d) override {
        TMundoPainelEConf::DescreverMundo(d);
        d.insert(QStringLiteral("modo"), FModo);
    }

private:
    QString FModo;
};

template <class TMundo>
std::vector<TSaidaEstado<TMundo>> SaidasPainelEConf() {
    const auto conciliar = [](TMundo& m) { m.Conciliar(); };
    const auto registrados = [](TMundo& m) { return m.ConferirRegistros(); };
    const QString acao = QStringLiteral("Painel EConf: Consultar, depois Enviar");
    const QString nenhuma = QStringLiteral("nenhuma");
    const QString fim = QStringLiteral("EConf e cancelamento registrados uma vez na SEFAZ");
    const QString encerrar =
        QStringLiteral("Painel EConf: Consultar; sem o evento na SEFAZ, Encerrar como nao registrado (supervisor), "
                       "Novo pedido EConf, depois Enviar");
    const QString prova = QStringLiteral("senha do supervisor; a consulta mostrou a NFC-e sem o evento");
    std::vector<TSaidaEstado<TMundo>> s{
        {QStringLiteral("econf.consulta_iniciada"),
         QStringLiteral("Painel EConf: Confirmar interrupcao da consulta (supervisor), depois Consultar e Enviar"),
         QStringLiteral("senha do supervisor e o motivo"), [](TMundo& m) { m.InterromperEConciliar(); }, fim,
         registrados},
        {QStringLiteral("econf.transmitindo.envios_esgotados"), encerrar, prova,
         [](TMundo& m) { m.EncerrarEConciliar(); }, fim, registrados},
        {QStringLiteral("econf.nao_registrado"), QStringLiteral("Painel EConf: Novo pedido EConf, depois Enviar"),
         nenhuma, [](TMundo& m) { m.NovoEConciliar(); }, fim, registrados},
        {QStringLiteral("econf.registrado.cancelamento.nao_registrado"),
         QStringLiteral("Painel EConf: Cancelar EConf, depois Enviar"), nenhuma, [](TMundo& m) { m.NovoEConciliar(); },
         fim, registrados},
        {QStringLiteral("econf.registrado.cancelamento.transmitindo.envios_esgotados"),
         QStringLiteral("Painel EConf: Consultar cancelamento; sem o cancelamento na SEFAZ, Encerrar como nao "
                        "registrado (supervisor), depois Cancelar EConf"),
         prova, [](TMundo& m) { m.EncerrarEConciliar(); }, fim, registrados},
    };
    for (const char* estado : {"econf.transmitindo", "econf.desconhecido", "econf.registrado.cancelamento.transmitindo",
                               "econf.registrado.cancelamento.desconhecido"})
        s.push_back({QString::fromLatin1(estado), acao, nenhuma, conciliar, fim, registrados});
    return s;
}

} // namespace

TEST(EstradaPontosFalha, PainelEConf) {
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoPainelEConf>(
        QStringLiteral("econf.painel"), [] { return std::make_unique<TMundoPainelEConf>(); },
        SaidasPainelEConf<TMundoPainelEConf>(), false,
        [](const QJsonObject& d) { return std::make_unique<TMundoPainelEConf>(d); }));
}

TEST(EstradaPontosFalha, PainelEConfReenvio) {
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoReenvioEConf>(
        QStringLiteral("econf.painel.reenvio"), [] { return std::make_unique<TMundoReenvioEConf>(false); },
        SaidasPainelEConf<TMundoReenvioEConf>(), false,
        [](const QJsonObject& d) { return std::make_unique<TMundoReenvioEConf>(d); }));
}

TEST(EstradaPontosFalha, PainelEConfReenvioCancelamento) {
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoReenvioEConf>(
        QStringLiteral("econf.painel.reenvio_cancelamento"), [] { return std::make_unique<TMundoReenvioEConf>(true); },
        SaidasPainelEConf<TMundoReenvioEConf>(), false,
        [](const QJsonObject& d) { return std::make_unique<TMundoReenvioEConf>(d); }));
}

} // namespace Kestro::PDV::Fiscal
