// A new IBPT table stored over the old one, killed at every crash point of
// the write in turn: the database holds the old table whole (rows and
// header), which the operator loads again, or the new one whole.
#include <gtest/gtest.h>

#include <QJsonObject>

#include "fiscal_maintenance/PersistenciaIBPT.h"
#include "fiscal_maintenance/tests/TabelaIBPTTeste.h"
#include "foundation/database/Transacao.h"
#include "testsupport/EstradaPontosFalha.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/EsquemaTeste.h"

namespace {

using namespace Kestro;
using namespace Kestro::Teste;

class TMundoTabelaIBPT : public IMundoEstrada {
public:
    TMundoTabelaIBPT() : FBanco(TBancoTeste::Novo(ModeloEsquema())) {
        BancoDados::TConexao c = FBanco.Conectar();
        PDV::Fiscal::PersistirTabelaIBPT(c, TabelaIBPTInteira("26.1.A", 1), {}, {});
    }
    // Another process's world: its database.
    explicit TMundoTabelaIBPT(const QJsonObject& d)
        : FBanco(TBancoTeste::Existente(d.value(QStringLiteral("banco")).toString(),
                                        ModeloEsquema().ConjuntoCaracteres)) {}
    QJsonObject Descricao() override { return {{QStringLiteral("banco"), FBanco.Caminho()}}; }

    TExecucaoArmada Percorrer(const QString& ponto) override {
        TExecucaoArmada r = ExecutarComPontoFalha(QStringLiteral("kestro_fiscal_maintenance_ibpt_interrompido"),
                                                  {FBanco.Caminho()}, ponto);
        FConcluidaInformada = r.Saida.contains("TERMINOU");
        return r;
    }
    // Nothing resumes a table's load.
    void Reiniciar() override {}
    QString Rodada() override { return Conteudo(); }
    // The IBPT screen shows the version in force: the old one, the operator loads the new again.
    QString Estado() override { return Conteudo() == Antiga ? QStringLiteral("ibpt.tabela_antiga") : QString(); }
    QStringList Invariantes() override {
        const QString agora = Conteudo();
        if (agora == Antiga || agora == Nova) return {};
        return {QStringLiteral("tabela nem antiga nem nova inteira: ") + agora};
    }
    // A load the program told finished leaves the new table in force.
    QStringList FinsErrados() override {
        if (const QString agora = Conteudo(); FConcluidaInformada && agora != Nova)
            return {QStringLiteral("carga da tabela 26.1.B informada concluida, em vigor ") + agora};
        return {};
    }

    // The operator's update from the "Atualizar tabela IBPT" screen, which obtains the same table.
    void CarregarOutraVez() {
        BancoDados::TConexao c = FBanco.Conectar();
        PDV::Fiscal::PersistirTabelaIBPT(c, TabelaIBPTInteira("26.1.B", 2), {}, {});
        FConcluidaInformada = true;
    }
    QStringList ConferirCarga() {
        if (const QString agora = Conteudo(); agora != Nova) return {QStringLiteral("em vigor ") + agora};
        return {};
    }

private:
    // "version|rows|distinct rates".
    QString Conteudo() {
        BancoDados::TConexao c = FBanco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        auto r = tx.Consultar(QStringLiteral(
            "select (select VERSAO from TB_IBPT_TABELA where ID = 1), count(*), list(distinct ALI_NACIONAL || '/' "
            "|| ALIQ_ESTADUAL || '/' || ALIQ_MUNICIPAL) from TB_IBPT"));
        if (!r.Proximo()) return {};
        QString taxas = r.Texto(2).trimmed();
        const QStringList partes = taxas.split(u'/');
        if (partes.size() == 3 && partes[0] == partes[1] && partes[1] == partes[2]) taxas = partes[0];
        return QStringLiteral("%1|%2|%3").arg(r.Texto(0).trimmed(), r.Texto(1).trimmed(), taxas);
    }

    inline static const QString Antiga = QStringLiteral("26.1.A|500|1.0000");
    inline static const QString Nova = QStringLiteral("26.1.B|500|2.0000");
    TBancoTeste FBanco;
    bool FConcluidaInformada = false;
};

} // namespace

TEST(EstradaPontosFalha, TabelaIBPT) {
    const std::vector<TSaidaEstado<TMundoTabelaIBPT>> saidas{
        {QStringLiteral("ibpt.tabela_antiga"), QStringLiteral("Atualizar tabela IBPT outra vez (Atualizar)"),
         QStringLiteral("nenhuma"), [](TMundoTabelaIBPT& m) { m.CarregarOutraVez(); },
         QStringLiteral("a tabela 26.1.B em vigor inteira"), [](TMundoTabelaIBPT& m) { return m.ConferirCarga(); }},
    };
    ExigirSemFalhas(PercorrerEmCadaPonto<TMundoTabelaIBPT>(
        QStringLiteral("ibpt.tabela"), [] { return std::make_unique<TMundoTabelaIBPT>(); }, saidas, MatrizInteira(),
        [](const QJsonObject& d) { return std::make_unique<TMundoTabelaIBPT>(d); }));
}
