// The central module's part of the fiscal files: the EAD signer and its key,
// the row-count control of the fiscal tables, the PAF-NFC-e component and the
// complementary XML of a PAF text file.
#include <QFileInfo>

#include "composition/ModuloPDV.h"
#include "fiscal_files/AssinaturaEAD.h"
#include "fiscal_files/MenuFiscalPAFNFCe.h"
#include "foundation/config/ConfigFile.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"
#include "nfce/emission/terminal/ConfiguracaoTerminalNFCe.h"
#include "nfce/queue/ChaveAssinaturaEAD.h"
#include "nfce/sefaz/nfe/KacNFe.h"

namespace Kestro::PDV::Composicao {

void TDtmPDV::VincularAssinatura(Configuracao::TConfigFile& config) {
    Configuracao::TConfigFile* cfg = &config;
    const QString pasta = QFileInfo(config.FileName()).absolutePath();
    // Read for each signature: a key installed while the program runs counts.
    FEAD->OnGetChavePrivada = [cfg, pasta](QByteArray& chave) {
        chave = Fiscal::CarregarChaveAssinaturaEAD(Fiscal::TConfiguracaoChaveEAD::Ler(*cfg, pasta));
    };
    ConfigurarControleInEx(std::make_shared<const Fiscal::TControleInEx>(Fiscal::SalControleInEx(config.Credenciais()),
                                                                         &Fiscal::TKacEAD::MD5FromString));
}

void TDtmPDV::ConfigurarControleInEx(std::shared_ptr<const Fiscal::TControleInEx> controle) {
    FControleInEx = std::move(controle);
}

void TDtmPDV::ConfigurarKacPAFNFCe() {
    FPAFNFCe->OnGerarLog = [](const QString& linha, bool&) {
        Infraestrutura::RegistrarLogPDV(QStringLiteral("KACPafNFCe: ") + linha);
    };
    Fiscal::CopiarConfiguracaoNFeParaPAF(*FPAFNFCe, *FNFe);
}

bool TDtmPDV::GravarXMLComplementar(const QString& arquivo) {
    const QDateTime agora = FRelogio.Agora ? FRelogio.Agora() : QDateTime::currentDateTime();
    return Fiscal::GravarXMLComplementarPAF(*FPAFNFCe, IsNFCE(), arquivo, agora);
}

} // namespace Kestro::PDV::Composicao
