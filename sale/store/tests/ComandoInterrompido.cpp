// Helper process of the interruption test: applies one command to a sale of
// the given database and stops, so that the test can kill it either inside
// the command's transaction ("durante": after every table of the command was
// written but before the journal row and the commit) or after the commit
// ("depois"). It announces the point reached on stdout and waits to be killed.
#include <QCoreApplication>
#include <QDateTime>

#include "sale/ServicoVendas.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

using namespace Kestro;
using namespace Kestro::PDV::Vendas;

namespace {

class TProjecaoInterrompida final : public IProjecaoVendaTransacional {
public:
    explicit TProjecaoInterrompida(std::shared_ptr<IProjecaoVendaTransacional> interna)
        : FInterna(std::move(interna)) {}
    void Salvar(TUnidadeTrabalho& u, const TDadosVenda& dados) override {
        FInterna->Salvar(u, dados);
        Kestro::Teste::AnunciarEAguardar("DENTRO");
    }

private:
    std::shared_ptr<IProjecaoVendaTransacional> FInterna;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    const bool durante = QString::fromLocal8Bit(argv[2]) == u"durante";
    BancoDados::TParametrosConexao p;
    p.Banco = QString::fromLocal8Bit(argv[1]);
    auto conexao = std::make_shared<BancoDados::TConexao>(p);
    conexao->Abrir();
    std::shared_ptr<IProjecaoVendaTransacional> projecao = Kestro::PDV::Vendas::Teste::CadeiaProjecao(true);
    if (durante) projecao = std::make_shared<TProjecaoInterrompida>(projecao);
    TServicoVendas servico(
        std::make_shared<TArmazenamentoVendaFireDAC>(conexao, TValidarNovaVenda{}, nullptr, projecao));
    servico.AdicionarItem(QStringLiteral("V1"), QStringLiteral("C2"),
                          Kestro::PDV::Vendas::Teste::Item(QStringLiteral("I2"), "2", "10", 20));
    Kestro::Teste::AnunciarEAguardar("FEITO");
}
