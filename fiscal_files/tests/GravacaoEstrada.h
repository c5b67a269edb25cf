#pragma once
// The export of the fiscal files road: a register file of 2,500 products
// written into `pasta` as `nome`, signed by a stand-in that appends its line,
// then its complementary XML signed with the test company's certificate, as
// the fiscal menu does. Shared by the road's helper and its way out.
#include <QDateTime>
#include <QFile>
#include <QString>

#include "fiscal_files/ExportadorPAFNFCe.h"
#include "fiscal_files/MenuFiscalPAFNFCe.h"
#include "foundation/core/ArquivoAtomico.h"
#include "foundation/core/RelogioPrograma.h"
#include "nfce/emission/terminal/ConfiguracaoTerminalNFCe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "testsupport/certificates/CertificadosTeste.h"

namespace Kestro::PDV::Fiscal::Teste {

// False when the complementary XML was not written.
inline bool ExportarArquivoEstrada(const QString& pasta, const QString& nome) {
    TKacNFe nfe;
    TKacPAFNFCe paf;
    ConfigurarGeralNFe(nfe);
    nfe.Configuracoes().Certificados().SetArquivoPFX(Kestro::Teste::CertificadosTeste().EmpresaPfx);
    nfe.Configuracoes().Certificados().SetSenha(Kestro::Teste::CertificadosTeste().Senha);
    CopiarConfiguracaoNFeParaPAF(paf, nfe);
    TExportadorPAFNFCe exportador(pasta, [](const QString& temporario) {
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
    exportador.GerarRegistros(nome);
    return GravarXMLComplementarPAF(paf, true, exportador.CaminhoArquivo(nome), Kestro::Relogio::Agora());
}

} // namespace Kestro::PDV::Fiscal::Teste
