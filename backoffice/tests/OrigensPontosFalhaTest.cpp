// The origins of a concluded sale and the operator's cancellation of an open
// pre-sale killed at every crash point they pass, in turn (the control row's
// order, the back office's commit, each result): the next cycles of the
// origins queue finish what was left, the DAV and the pre-sales end as the
// sale and the operator asked, once each, and every row the terminal calls
// confirmed holds in the back office.
#include <gtest/gtest.h>

#include <QJsonObject>

#include "backoffice/OrigensRetaguarda.h"
#include "foundation/core/Identificador.h"
#include "foundation/database/Transacao.h"
#include "sale/VendaJSON.h"
#include "testsupport/EstradaPontosFalha.h"
#include "testsupport/backoffice/RetaguardaTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/database/ServidorFirebird.h"

using namespace Kestro;
using namespace Kestro::PDV::Retaguarda;
using namespace Kestro::Teste;

namespace {

class TMundoOrigens : public IMundoEstrada {
public:
    TMundoOrigens()
        : FLocalBanco(TBancoTeste::Novo(ModeloEsquema())), FRetParametros(NovoBancoRemoto(ModeloRetaguarda())) {
        Abrir();
        Kestro::PDV::Vendas::TDadosVenda d;
        d.ID = NovoIdentificador();
        d.Terminal = 7;
        d.Operador = 1;
        d.Vinculos.PreVenda = 501;
        Local("insert into TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, CRIADA_EM, "
              "DADOS_HISTORICOS) values (:ID, :K, 7, 1, 'CONCLUIDA', current_timestamp, :J)",
              {{"ID", d.ID}, {"K", d.ID}, {"J", Kestro::PDV::Vendas::VendaParaJSON(d)}});
        Local("insert into TB_DAV (ID_DAV, SITUACAO) values (11, 'L')");
        for (const auto& [tipo, id] : {std::pair{"DAV", 11}, std::pair{"PREVENDA", 501}})
            Local("insert into TB_PDV_ORIGEM_PENDENCIA (ID_VENDA, TIPO, ID_ORIGEM, REVISAO_ORIGEM, DESTINO, "
                  "PROXIMA_EXECUCAO) values (:V, :T, :ID, 1, 'F', dateadd(-1 minute to current_timestamp))",
                  {{"V", d.ID}, {"T", QString::fromLatin1(tipo)}, {"ID", id}});
        InserirPreVenda(*FRet, 500, 0);
        InserirPreVenda(*FRet, 501, 0);
        SoltarMundo();
    }
    // Another process's world: its local database and back office.
    explicit TMundoOrigens(const QJsonObject& d)
        : FLocalBanco(
              TBancoTeste::Existente(d.value(QStringLiteral("local")).toString(), ModeloEsquema().ConjuntoCaracteres)),
          FRetParametros(ServidorFirebirdTeste().Parametros(d.value(QStringLiteral("retaguarda")).toString(),
                                                            ModeloRetaguarda().ConjuntoCaracteres)) {}
    QJsonObject Descricao() override {
        return {{QStringLiteral("local"), FLocalBanco.Caminho()}, {QStringLiteral("retaguarda"), FRetParametros.Banco}};
    }
    // The embedded local database is held by one process at a time.
    void SoltarMundo() override {
        FLocal.reset();
        FRet.reset();
    }

    TExecucaoArmada Percorrer(const QString& ponto) override {
        return ExecutarComPontoFalha(
            QStringLiteral("kestro_backoffice_origens_interrompidas"),
            {FLocalBanco.Parametros().Banco, FRetParametros.Banco, FRetParametros.Usuario, FRetParametros.Senha},
            ponto);
    }

    void Reiniciar() override { Abrir(); }

    // One cycle of the origins scheduler, whatever waits due at once.
    QString Rodada() override {
        Local("update TB_PDV_ORIGEM_PENDENCIA set PROXIMA_EXECUCAO = dateadd(-1 second to current_timestamp) "
              "where ESTADO = 'PENDENTE'");
        Local("update TB_PDV_PREVENDA_CONTROLE set PROXIMA_EXECUCAO = dateadd(-1 second to current_timestamp) "
              "where ESTADO = 'PENDENTE'");
        (void)CicloOrigens(FLocalBanco.Parametros(), FRetParametros, [] { return false; });
        return Texto(*FLocal, "select list(TIPO || ':' || ESTADO) from TB_PDV_ORIGEM_PENDENCIA") + u'|' + Controle() +
               u'|' + Texto(*FLocal, "select SITUACAO from TB_DAV where ID_DAV = 11") + u'|' +
               SituacaoPreVenda(*FRet, 500) + SituacaoPreVenda(*FRet, 501);
    }

    // The pre-sale screen: a cancellation never ordered is the operator's to ask again; an origin or a
    // cancellation the queue cannot apply is shown for intervention.
    QString Estado() override {
        if (Controle().isEmpty() || Controle() == u"LIVRE") return QStringLiteral("origens.prevenda_nao_cancelada");
        if (Controle() != u"CONFIRMADA") return QStringLiteral("origens.cancelamento_") + Controle().toLower();
        if (const QString s = Texto(*FLocal, "select list(distinct ESTADO) from TB_PDV_ORIGEM_PENDENCIA");
            s != u"CONFIRMADA")
            return QStringLiteral("origens.") + s.toLower();
        return {};
    }

    // The sale's DAV and pre-sale finalised once, the cancelled pre-sale cancelled, nothing pending.
    QStringList Invariantes() override {
        QStringList f;
        if (Texto(*FLocal, "select SITUACAO from TB_DAV where ID_DAV = 11") != u"F")
            f << QStringLiteral("DAV da venda nao finalizado");
        if (SituacaoPreVenda(*FRet, 501) != u"F") f << QStringLiteral("pre-venda da venda nao finalizada");
        if (Controle() == u"CONFIRMADA" && SituacaoPreVenda(*FRet, 500) != u"C")
            f << QStringLiteral("cancelamento confirmado com a pre-venda em ") + SituacaoPreVenda(*FRet, 500);
        return f;
    }

    // Against the back office: a pre-sale cancelled there the terminal never ordered, or one the terminal
    // calls cancelled that is not.
    QStringList FinsErrados() override {
        QStringList f;
        if (SituacaoPreVenda(*FRet, 500) == u"C" && Controle().isEmpty())
            f << QStringLiteral("pre-venda cancelada na retaguarda sem pedido no PDV");
        if (Controle() == u"CONFIRMADA" && SituacaoPreVenda(*FRet, 500) != u"C")
            f << QStringLiteral("cancelamento confirmado que a retaguarda nao tem");
        return f;
    }

    // "Cancelar pre-venda" again on the pre-sale screen.
    void CancelarDeNovo() {
        SoltarMundo();
        (void)CancelarPreVendaAberta(FLocalBanco.Parametros(), FRetParametros, 500, 7, 3);
        Abrir();
    }
    QStringList ConferirCancelada() {
        if (Controle() != u"CONFIRMADA" || SituacaoPreVenda(*FRet, 500) != u"C")
            return {QStringLiteral("pre-venda 500 em %1, controle %2").arg(SituacaoPreVenda(*FRet, 500), Controle())};
        return {};
    }

private:
    void Abrir() {
        FLocal = std::make_unique<BancoDados::TConexao>(FLocalBanco.Conectar());
        FRet = std::make_unique<BancoDados::TConexao>(FRetParametros);
        FRet->Abrir();
    }
    void Local(const char* sql, BancoDados::TListaParametros p = {}) {
        BancoDados::TTransacao tx = FLocal->IniciarTransacao();
        tx.Executar(QString::fromLatin1(sql), p);
        tx.Confirmar();
    }
    static QString Texto(BancoDados::TConexao& c, const char* sql) {
        const BancoDados::TValor v = ValorConsulta(c, QString::fromLatin1(sql));
        return v.Nulo() ? QString() : v.ComoTexto().trimmed();
    }
    QString Controle() { return Texto(*FLocal, "select ESTADO from TB_PDV_PREVENDA_CONTROLE where ID_PREVENDA = 500"); }

    TBancoTeste FLocalBanco;
    BancoDados::TParametrosConexao FRetParametros;
    std::unique_ptr<BancoDados::TConexao> FLocal, FRet;
};

} // namespace

// Every pass of the origins queue's commits and of the pre-sale
// cancellation, and of the way out they leave, killed in turn.
TEST(EstradaPontosFalha, OrigensRetaguarda) {
    const std::vector<TSaidaEstado<TMundoOrigens>> saidas{
        {QStringLiteral("origens.prevenda_nao_cancelada"), QStringLiteral("Cancelar pre-venda outra vez"),
         QStringLiteral("nenhuma"), [](TMundoOrigens& m) { m.CancelarDeNovo(); },
         QStringLiteral("a pre-venda cancelada uma vez na retaguarda, o controle confirmado"),
         [](TMundoOrigens& m) { return m.ConferirCancelada(); }},
    };
    ExigirSemFalhas(PercorrerEmCadaPonto<TMundoOrigens>(
        QStringLiteral("retaguarda.origens"), [] { return std::make_unique<TMundoOrigens>(); }, saidas, true,
        [](const QJsonObject& d) { return std::make_unique<TMundoOrigens>(d); }));
}
