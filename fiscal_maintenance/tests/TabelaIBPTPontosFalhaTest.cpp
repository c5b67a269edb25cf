// A new IBPT table stored over the old one, killed at every crash point of
// the write in turn: the database holds the old table whole (rows and
// header) or the new one whole.
#include <gtest/gtest.h>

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

    TExecucaoArmada Percorrer(const QString& ponto) override {
        return ExecutarComPontoFalha(QStringLiteral("kestro_fiscal_maintenance_ibpt_interrompido"),
                                     {FBanco.Caminho()}, ponto);
    }
    // Nothing resumes a table's load: the operator loads it again.
    void Reiniciar() override {}
    QString Rodada() override { return Conteudo(); }
    QString Estado() override { return {}; }
    QStringList Invariantes() override {
        const QString agora = Conteudo();
        if (agora == QStringLiteral("26.1.A|500|1.0000") || agora == QStringLiteral("26.1.B|500|2.0000")) return {};
        return {QStringLiteral("tabela nem antiga nem nova inteira: ") + agora};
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

    TBancoTeste FBanco;
};

} // namespace

TEST(EstradaPontosFalha, TabelaIBPT) {
    ExigirSemFalhas(PercorrerEmCadaPonto<TMundoTabelaIBPT>(
        QStringLiteral("ibpt.tabela"), [] { return std::make_unique<TMundoTabelaIBPT>(); }, {}, MatrizInteira()));
}
