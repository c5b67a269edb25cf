// Helper process of the interruption tests: writes a register file into the
// folder given, signed by a stand-in that appends its line, then its
// complementary XML signed with the test company's certificate, as the
// fiscal menu does; the test arms a crash point (KESTRO_PONTO_FALHA) where it
// dies.
//   kestro_fiscal_files_gravacao_interrompida <folder> <file>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstdio>

#include "fiscal_files/ExportadorPAFNFCe.h"
#include "fiscal_files/MenuFiscalPAFNFCe.h"
#include "foundation/core/ArquivoAtomico.h"
#include "nfce/emission/terminal/ConfiguracaoTerminalNFCe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "testsupport/certificates/CertificadosTeste.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) return 2;
    using namespace Kestro::PDV::Fiscal;
    TKacNFe nfe;
    TKacPAFNFCe paf;
    ConfigurarGeralNFe(nfe);
    nfe.Configuracoes().Certificados().SetArquivoPFX(Kestro::Teste::CertificadosTeste().EmpresaPfx);
    nfe.Configuracoes().Certificados().SetSenha(Kestro::Teste::CertificadosTeste().Senha);
    CopiarConfiguracaoNFeParaPAF(paf, nfe);
    TExportadorPAFNFCe exportador(args.at(1), [](const QString& temporario) {
        QFile f(temporario);
        if (!f.open(QIODevice::Append) || f.write("EAD-TESTE\r\n") < 0) throw Kestro::EArquivo(temporario);
    });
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
    if (!GravarXMLComplementarPAF(paf, true, exportador.CaminhoArquivo(args.at(2)), QDateTime::currentDateTime()))
        return 3;
    std::printf("TERMINOU\n");
    return 0;
}
