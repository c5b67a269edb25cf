// Helper process of the interruption test: writes a register file into the
// folder given and stops, announcing it, while the file is being signed; the
// test kills it there.
#include <QCoreApplication>
#include <QStringList>

#include "fiscal_files/ExportadorPAFNFCe.h"
#include "testsupport/TesteUtil.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) return 2;
    using namespace Kestro::PDV::Fiscal;
    TExportadorPAFNFCe exportador(args.at(1), [](const QString&) { Kestro::Teste::AnunciarEAguardar("GRAVANDO"); });
    exportador.Identificacao.RegistroU1.CNPJ = QStringLiteral("11222333000181");
    exportador.Identificacao.RegistroU1.RAZAOSOCIAL = QStringLiteral("LOJA DE TESTE LTDA");
    exportador.Produtos.RegistroP1.CNPJ = QStringLiteral("11222333000181");
    for (int i = 1; i <= 2500; ++i) {
        TRegistroP2& p2 = exportador.Produtos.RegistroP2.New();
        p2.COD_MERC_SERV = QString::number(i);
        p2.DESC_MERC_SERV = QStringLiteral("PRODUTO %1").arg(i);
        p2.UN_MED = QStringLiteral("UN");
    }
    exportador.GerarRegistros(args.at(2));
    return 0;
}
