// Helper process of the interruption test: applies one command to a sale of
// the given database. The test arms the crash point where it must die.
#include <QCoreApplication>

#include "sale/ServicoVendas.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

using namespace Kestro;
using namespace Kestro::PDV::Vendas;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    BancoDados::TParametrosConexao p;
    p.Banco = QString::fromLocal8Bit(argv[1]);
    auto conexao = std::make_shared<BancoDados::TConexao>(p);
    conexao->Abrir();
    TServicoVendas servico(std::make_shared<TArmazenamentoVendaFireDAC>(
        conexao, TValidarNovaVenda{}, nullptr, Kestro::PDV::Vendas::Teste::CadeiaProjecao(true)));
    servico.AdicionarItem(QStringLiteral("V1"), QStringLiteral("C2"),
                          Kestro::PDV::Vendas::Teste::Item(QStringLiteral("I2"), "2", "10", 20));
    return 0;
}
