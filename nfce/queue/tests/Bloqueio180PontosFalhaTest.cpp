// The supervisor's release of the rejection-180 block, killed at every
// crash point in turn: the block is released whole, with the supervisor and
// the support reference, or stays active for the maintenance screen's
// release again.
#include <gtest/gtest.h>

#include <QJsonObject>

#include "foundation/database/Transacao.h"
#include "nfce/queue/FilaFiscal.h"
#include "nfce/queue/tests/Bloqueio180Teste.h"
#include "testsupport/EstradaPontosFalha.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/EsquemaTeste.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::TExecucaoArmada;
using Kestro::Teste::TSaidaEstado;

class TMundoBloqueio180 : public Kestro::Teste::IMundoEstrada {
public:
    TMundoBloqueio180() : FBanco(Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema())) {
        BancoDados::TConexao c = FBanco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        for (const char* chave : {"35261211222333000181650010000001801000001809", "X"})
            tx.Executar(QStringLiteral("insert into TB_PDV_BLOQUEIO_NFCE_180 (CNPJ, AMBIENTE, CHAVE) values (:C, 2, :K)"),
                        {{"C", CNPJBloqueio180}, {"K", QString::fromLatin1(chave)}});
        tx.Confirmar();
    }
    // Another process's world: its database.
    explicit TMundoBloqueio180(const QJsonObject& d)
        : FBanco(Kestro::Teste::TBancoTeste::Existente(d.value(QStringLiteral("banco")).toString(),
                                                       Kestro::Teste::ModeloEsquema().ConjuntoCaracteres)) {}
    QJsonObject Descricao() override { return {{QStringLiteral("banco"), FBanco.Caminho()}}; }
    TExecucaoArmada Percorrer(const QString& ponto) override {
        return Kestro::Teste::ExecutarComPontoFalha(QStringLiteral("kestro_nfce_bloqueio180_interrompido"),
                                                    {FBanco.Caminho()}, ponto);
    }
    void Reiniciar() override {}
    QString Rodada() override { return Linhas(); }
    // The fiscal sales stay stopped while a block is active: the maintenance screen says so.
    QString Estado() override {
        BancoDados::TConexao c = FBanco.Conectar();
        return CarregarBloqueioFiscal180(c, CNPJBloqueio180, 2).Quantidade > 0 ? QStringLiteral("fila.bloqueio_180")
                                                                              : QString();
    }
    QStringList Invariantes() override { return {}; }
    // Against the block's rows: each release names the supervisor and the support reference.
    QStringList FinsErrados() override {
        const QString l = Linhas();
        for (const QString& linha : l.split(u';', Qt::SkipEmptyParts))
            if (linha != QStringLiteral("%1|%2").arg(SupervisorBloqueio180).arg(ChamadoBloqueio180))
                return {QStringLiteral("liberacao sem supervisor ou referencia: ") + l};
        return {};
    }
    // "Liberar bloqueio fiscal" at the maintenance screen: the reference typed, the supervisor's password.
    void Liberar() {
        BancoDados::TConexao c = FBanco.Conectar();
        LiberarBloqueioFiscal180(c, CNPJBloqueio180, 2, CarregarBloqueioFiscal180(c, CNPJBloqueio180, 2),
                                 SupervisorBloqueio180, ChamadoBloqueio180);
    }

private:
    // "supervisor|reference" of each row, ';' between rows ("-|-" while active).
    QString Linhas() {
        BancoDados::TConexao c = FBanco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        QStringList r;
        BancoDados::TResultado l = tx.Consultar(QStringLiteral(
            "select coalesce(SUPERVISOR, '-'), coalesce(CHAMADO, '-') from TB_PDV_BLOQUEIO_NFCE_180 order by ID"));
        while (l.Proximo()) r << l.Texto(0).trimmed() + u'|' + l.Texto(1).trimmed();
        return r.join(u';');
    }

    Kestro::Teste::TBancoTeste FBanco;
};

} // namespace

TEST(EstradaPontosFalha, Bloqueio180) {
    const std::vector<TSaidaEstado<TMundoBloqueio180>> saidas{
        {QStringLiteral("fila.bloqueio_180"),
         QStringLiteral("Manutencao NFC-e: Liberar bloqueio fiscal (referencia do chamado, supervisor)"),
         QStringLiteral("referencia do atendimento de suporte; senha do supervisor"),
         [](TMundoBloqueio180& m) { m.Liberar(); }, QStringLiteral("o bloqueio liberado pelo supervisor"),
         [](TMundoBloqueio180& m) {
             return m.Estado().isEmpty() ? QStringList() : QStringList{QStringLiteral("o bloqueio continua ativo")};
         }},
    };
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoBloqueio180>(
        QStringLiteral("fila.bloqueio_180"), [] { return std::make_unique<TMundoBloqueio180>(); }, saidas,
        Kestro::Teste::MatrizInteira(), [](const QJsonObject& d) { return std::make_unique<TMundoBloqueio180>(d); }));
}

} // namespace Kestro::PDV::Fiscal::Teste
